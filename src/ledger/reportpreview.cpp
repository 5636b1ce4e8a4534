/*
 * Paints a layout into a print preview and shows it only after the painting succeeded.
 */
#include "ledger/reportpreview.h"

#include <QMainWindow>
#include <QPrintPreviewDialog>

#include "platform/ui/messagebox.h"
#include "shell/mainmenu.h"

namespace tav::ledger {

void previewReport(const std::function<void(const report::Target&)>& render) {
    auto* dialog = new QPrintPreviewDialog(shell::mainWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(ui::productName());
    try {
        render(dialog);
    } catch (...) {
        // Delete-on-close never fires for a dialog that was not shown, so it is freed here.
        delete dialog;
        throw;
    }
    dialog->show();
}

}  // namespace tav::ledger
