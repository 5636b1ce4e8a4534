/*
 * Sends at most one message per save through `ask`; a workbook that no program could open still
 * counts as saved, so the result is true.
 */
#include "platform/workbook/opensaved.h"

#include "platform/launch/launch.h"

namespace tav::workbook {

bool openSavedWorkbook(const SaveResult& saved, const ui::Ask& ask) {
    if (!saved.ok) {
        ask(saved.message, ui::style::Stop);
        return false;
    }
    if (!launch::launcher().openDocument(saved.path))
        ask("The workbook is saved as " + saved.path + ", but no program could be started to open it.",
            ui::style::Information);
    return true;
}

}  // namespace tav::workbook
