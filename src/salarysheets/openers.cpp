/*
 * Registers by name the functions that open the three salary detail sheets; when one of them gets
 * no sheet back, nothing is shown and no window is stored.
 */
#include "salarysheets/openers.h"

#include "salarysheets/allowances.h"
#include "salarysheets/fullfinal.h"
#include "salarysheets/perquisites.h"
#include "salarysheets/sheetwindow.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace tav::salarysheets {

void registerSheetOpeners() {
    shell::registerOpener("allowances", [] {
        if (auto sheet = openAllowanceSheet(ui::boxes())) shell::globals().allowances = showSheet(std::move(sheet));
    });
    shell::registerOpener("perquisite", [] {
        if (auto sheet = openPerquisiteSheet(ui::boxes())) shell::globals().perquisite = showSheet(std::move(sheet));
    });
    // The settlement's window is not kept in the globals, unlike the other two.
    shell::registerOpener("leaves", [] {
        if (auto d = openFullFinal(ui::boxes())) showSheet(std::move(d));
    });
}

}  // namespace tav::salarysheets
