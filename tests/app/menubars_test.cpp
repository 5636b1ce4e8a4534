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

TEST(MenuBars, ABarIsOfferedOnlyWhenItsWindowIsBuilt) {
    const auto bars = programBars();
    const struct {
        const char* path;
        bool offered;
    } cases[] = {
        // built windows, directly or through their procedures
        {"Company > New", true},
        {"Company > Preference > Salary Dates", true},
        {"Company > Disclaimer", true},
        {"Masters > Others", true},
        {"Transaction > Salaries > Payment - Detailed", true},
        {"Transaction > Salaries > Payment - Summary", true},
        {"Transaction > Salaries > Deposits", true},
        {"Transaction > Others > Payment", true},
        {"Transaction > Salaries > Import Excel Data TXT File", true},
        {"Transaction > Others > Import Excel Data TXT File", true},
        {"Transaction > Others > Deposits", true},
        {"Transaction > Others > Prepare Excel", true},
        {"Report > E Return > Form 24Q", true},
        {"Report > E Return > Form 26Q", true},
        {"Report > E Return > Form 27Q", true},
        {"CPC - TRACES > Login", true},
        {"CPC - TRACES > Request Conso, Form 16A, Justi", true},
        {"CPC - TRACES > Download Conso, Form 16A, Justi", true},
        {"CPC - TRACES > Pan Verify", true},
        {"Download CSI File > CSI - Income Tax Site", true},
        {"NSDL Downloads > R P U", true},
        {"NSDL Downloads > Justification Report Utility", true},
        {"Housekeeping > Indexing", true},
        {"Report > Certificates > Form 12BA", true},
        {"Report > Certificates > Form 16 - PART B", true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(bars.count(c.path)) << c.path;
        EXPECT_EQ(bars.at(c.path), c.offered) << c.path;
    }
}
