/*
 * Switches the main window between the company's menu and the short employee menu. The openers are
 * registered first, since the employee menu starts the picker by its name; leaving clears the
 * chosen employee from the shared globals and puts the main menu back.
 */
#include "salaryform/employeemode.h"

#include <filesystem>

#include <QMainWindow>

#include "company/tablekit.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "salaryform/empselc.h"
#include "salaryform/empselc_form.h"
#include "salaryform/msalary_form.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace tav::salaryform {

namespace {
// Read through the globals at each call, so the entries follow the current `emp` flag.
bool padsOffered() { return shell::globals().emp; }
}  // namespace

void installEmployeeMenu() {
    shell::installOwnMenu(shell::mainWindow(), {
                                                   {"Select Employee", 'S', [] { shell::runOpener("empselc"); }, padsOffered},
                                                   {"Back", 'B', [] { leaveEmployeeMode(); }, padsOffered},
                                               });
}

void leaveEmployeeMode() {
    shell::Globals& g = shell::globals();
    std::error_code ec;
    std::filesystem::current_path(company::kit::appFolder(), ec);
    // A failed change of folder is reported but does not stop the return to the main menu.
    if (ec) ui::boxes()("The folder " + company::kit::appFolder() + " could not be entered.", ui::style::Exclamation);
    // The globals outlive the employee mode, so the last employee's details are reset here.
    g.xcode.clear();
    g.xname.clear();
    g.xsex = "M";
    g.xdob = {};
    g.d80u = false;
    QMainWindow* w = shell::mainWindow();
    if (w) w->setWindowTitle(ui::fromCp1252(companyCaption(g.xcname, g.xccode, g.xyear)));
    shell::installMainMenu(w);
}

void registerSalaryFormOpeners() {
    shell::registerOpener("menu2", [] { installEmployeeMenu(); });
    shell::registerOpener("empselc", [] { openPicker(); }, {"msalary"});
    shell::registerOpener("msalary", [] { openSalaryForm(); });
}

}  // namespace tav::salaryform
