// The program's own registrations against the main menu: a bar is offered only when
// the window it leads to exists, also where a menu procedure stands between the bar
// and that window.
#include "app/registry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace {

std::map<std::string, bool> programBars() {
    tav::shell::clearOpeners();
    tav::registerOpeners();
    // everything signed in and open, so that only the openers decide
    const tav::shell::MenuState all{"ADMIN", "ABC12", "2026-27", true};
    std::map<std::string, bool> out;
    for (const auto& s : tav::shell::menuItemStates(all)) out[s.path] = s.enabled;
    return out;
}

}  // namespace

TEST(MenuBars, ProceduresBeforeWindowsNotYetBuiltAreGreyed) {
    const auto bars = programBars();
    for (const char* path : {
             "Transaction > Salaries > Payment - Detailed",
             "Transaction > Salaries > Payment - Summary",
             "Transaction > Salaries > Import Excel Data TXT File",
             "Transaction > Others > Import Excel Data TXT File",
             "Report > E Return > Form 24Q",
             "Report > E Return > Form 27Q",
             "CPC - TRACES > Request Conso, Form 16A, Justi",
         }) {
        ASSERT_TRUE(bars.count(path)) << path;
        EXPECT_FALSE(bars.at(path)) << path;
    }
}

TEST(MenuBars, BarsOfBuiltWindowsAreOffered) {
    const auto bars = programBars();
    for (const char* path : {
             "Company > New",
             "Company > Preference > Salary Dates",
             "Company > Disclaimer",
             "Masters > Others",
             "Transaction > Salaries > Deposits",
             "Transaction > Others > Payment",
             "Transaction > Others > Deposits",
             "Transaction > Others > Prepare Excel",
             "Report > E Return > Form 26Q",
             "CPC - TRACES > Login",
             "Housekeeping > Indexing",
         }) {
        ASSERT_TRUE(bars.count(path)) << path;
        EXPECT_TRUE(bars.at(path)) << path;
    }
}
