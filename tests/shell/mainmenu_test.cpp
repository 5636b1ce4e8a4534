/*
 * Checks the main menu in two ways. The table and its rules are asked directly, with MenuState
 * values written out by hand, so that year, user, company and marker file can be varied one at a
 * time. Then the real bar is built in a QMainWindow and must follow the same rules through the
 * program's globals, the registered openers and a marker file in the working folder. Globals and
 * openers are shared by the whole process, so the fixture empties them around every test and
 * points the working folder at a temporary directory.
 */
#include "shell/mainmenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QEnterEvent>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"
#include "platform/paths/paths.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::shell;

namespace {

// The variable exists only so that the registration runs while statics are initialised, before the
// tests start. GoogleTest takes ownership of the environment, so nothing here deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Accepts any name, so that in the tests passing it a missing opener can never be the cause of a
// greyed bar and only the rules decide.
bool anyOpener(std::string_view) { return true; }

// Flattens the states into a map keyed by the whole path, such as "Report > Certificates > Form
// 16". Two equal paths would silently become one entry, which is why another test checks that
// paths are unique. The tests read it with at(), which throws on a path that does not exist, so a
// renamed bar fails its test instead of passing as greyed.
std::map<std::string, bool> statesOf(const MenuState& st, const OpenerCheck& registered = anyOpener) {
    std::map<std::string, bool> m;
    for (const auto& s : menuItemStates(st, registered)) m[s.path] = s.enabled;
    return m;
}

// The order counts: it is compared element by element with the table's pads. The number of entries
// is also the expected number of actions on a built bar.
const std::vector<std::string> kPads{"Company",      "Masters",        "Transaction",  "Report",  "Download CSI File",
                                     "CPC - TRACES", "NSDL Downloads", "Housekeeping", "SUPPORT", "Halvoric"};

// The bars of a built popup as their texts, "-" for a separator line.
std::vector<std::string> layoutOf(const QMenu* menu) {
    std::vector<std::string> out;
    for (const QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
}

// Compares the text with its access mark included, so callers write "&Report" and not "Report".
// Null comes back both when no pad matches and when the matching one has no popup.
QMenu* popupOf(QMenuBar* bar, const QString& text) {
    for (QAction* a : bar->actions())
        if (a->text() == text) return a->menu();
    return nullptr;
}

QMenu* popupOf(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a->menu();
    return nullptr;
}

// Returns the action itself, not its menu, so it serves plain bars and bars that open a further
// popup alike; "Consolidate" is looked up this way to read its enabled state.
QAction* barOf(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

class MainMenu : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        clearOpeners();
        // The trailing slash belongs to the value: start-up stores the application folder in the
        // same form, and the startup tests check that.
        globals().xwdir = dir.path() + "/";
    }
    // Openers have to go here because some tests register lambdas that capture their own local
    // variables by reference; kept any longer, those would refer to variables that no longer
    // exist.
    void TearDown() override {
        clearOpeners();
        resetGlobals();
    }
    test::TempDir dir;
};

}  // namespace

// Three pads are open to everyone, signing in adds Company and CPC - TRACES, and an open company
// enables the rest. A user or company code made only of blanks counts as none, because values from
// fixed-width columns can arrive padded.
TEST_F(MainMenu, PadsByUserAndCompany) {
    const std::set<std::string> always{"NSDL Downloads", "SUPPORT", "Halvoric"};
    const struct {
        const char* name;
        MenuState state;
        std::set<std::string> enabled;
    } cases[] = {
        {"before sign-in", {"", "", "2026-27", false}, always},
        {"blank user and code", {"     ", "     ", "2026-27", false}, always},
        {"signed in", {"ADMIN", "", "2026-27", false}, {"NSDL Downloads", "SUPPORT", "Halvoric", "Company", "CPC - TRACES"}},
        {"company open", {"ADMIN", "ABC12", "2026-27", false}, {kPads.begin(), kPads.end()}},
    };
    for (const auto& c : cases) {
        const auto states = statesOf(c.state);
        // Walks all the pads, not just the enabled ones, so a pad that is wrongly enabled fails as
        // surely as one that is wrongly greyed.
        for (const auto& pad : kPads)
            EXPECT_EQ(states.at(pad), c.enabled.count(pad) == 1) << c.name << ": " << pad;
    }
}

// The rows stand on both sides of each turning year. Form 16 gives way to Form 16 - PART B between
// 2012-13 and 2013-14, and the NSDL site bar goes grey between 2023-24 and 2024-25. Consolidate
// follows the marker file: greyed in the row of 2023-24 without it, enabled in 2025-26 with it.
TEST_F(MainMenu, BarsByYearAndMarkerFile) {
    const struct {
        const char* year;
        bool itTxt;
        std::map<std::string, bool> expected;
    } cases[] = {
        {"2012-13", false, {{"Report > Certificates > Form 16", true}, {"Report > Certificates > Form 16 - PART B", false}}},
        {"2013-14", false, {{"Report > Certificates > Form 16", false}, {"Report > Certificates > Form 16 - PART B", true}}},
        {"2010-11", false, {{"Report > Certificates > Form 16 - PART B", false}, {"Report > Certificates > Form 12BA", true}}},
        {"2023-24", false, {{"Download CSI File > CSI - NSDL Site", true}, {"Housekeeping > Consolidate", false}}},
        {"2024-25", false, {{"Download CSI File > CSI - NSDL Site", false}, {"Download CSI File > CSI - Income Tax Site", true}}},
        {"2025-26", true, {{"Download CSI File > CSI - NSDL Site", false}, {"Housekeeping > Consolidate", true}}},
        {"2026-27", true, {{"Download CSI File > CSI - NSDL Site", false}, {"Housekeeping > Consolidate > 26q", true}}},
    };
    for (const auto& c : cases) {
        // User and company are filled in for every row, so the pad rules are met and only the year
        // and the marker can change the result.
        const auto states = statesOf({"ADMIN", "ABC12", c.year, c.itTxt});
        for (const auto& [path, enabled] : c.expected) EXPECT_EQ(states.at(path), enabled) << c.year << ": " << path;
    }
}

// The check passed in knows one name, "yearselc". Company > Open stays enabled through it, while
// Company > New goes grey although its rule is met, so a plain bar needs both its rule and its
// opener.
TEST_F(MainMenu, UnregisteredOpenerGreysItsBar) {
    const auto states = statesOf({"ADMIN", "ABC12", "2026-27", false},
                                 [](std::string_view name) { return name == "yearselc"; });
    EXPECT_TRUE(states.at("Company > Open"));
    EXPECT_FALSE(states.at("Company > New"));
    EXPECT_TRUE(states.at("Company > Preference"));   // a popup follows only its rule
    EXPECT_FALSE(states.at("Company > Preference > Bank Master"));
}

TEST_F(MainMenu, MarkerFileIsFoundWhateverItsCase) {
    EXPECT_FALSE(currentMenuState().itTxt);
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // the state is read again. It stays empty: only its presence matters, not its content.
    std::ofstream(dir.path() + "/IT.TXT") << "";
    EXPECT_TRUE(currentMenuState().itTxt);
}

TEST_F(MainMenu, ThePicturesAndTextsNamedAreShipped) {
    const std::string data = std::string(TAV_SOURCE_DIR) + "/data/";
    // Pictures that no menu item names are listed by hand; those of the table are added by the
    // walk below.
    std::vector<std::string> pictures = {"doc.ico", "342.JPG", "index.png"};
    // A lambda cannot call itself by its own auto name, so it is held in a std::function and
    // captured by reference. It goes down through the popups, so an icon at any depth is found.
    std::function<void(const std::vector<MenuItem>&)> icons = [&](const std::vector<MenuItem>& items) {
        for (const MenuItem& it : items) {
            if (!it.icon.empty()) pictures.push_back(it.icon);
            icons(it.items);
        }
    };
    icons(mainMenuPads());
    // Three listed by hand and three from the table. The number has to change whenever an icon is
    // added to or dropped from the menu; it also shows that the walk really found some.
    EXPECT_EQ(pictures.size(), 6u);
    // A QImage is null when the file is missing and also when it cannot be decoded, so a damaged
    // picture fails too.
    for (const std::string& p : pictures) EXPECT_FALSE(QImage(QString::fromStdString(data + p)).isNull()) << p;
    // Opened in binary mode so that the line ends arrive unchanged: the check below looks for the
    // carriage return and line feed after the heading.
    std::ifstream disclaimer(data + "disclaim.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(disclaimer), {}};
    EXPECT_NE(text.find("DISCLAIMER\r\n"), std::string::npos);
}

// Uses a state with user, company and marker all present, though uniqueness concerns the paths and
// not whether they are enabled. The second part demands an opener name for each bar that is not a
// popup; without one a bar could never run anything.
TEST_F(MainMenu, TableHoldsEveryBarWithAnOpenerAndUniquePaths) {
    std::set<std::string> paths;
    // insert() reports false in its second member when the path is already in the set, so the
    // failure names the repeated path.
    for (const auto& s : menuItemStates({"ADMIN", "ABC12", "2026-27", true}, anyOpener))
        EXPECT_TRUE(paths.insert(s.path).second) << s.path;
    std::function<void(const std::vector<MenuItem>&)> walk = [&](const std::vector<MenuItem>& items) {
        for (const auto& it : items) {
            if (it.isPopup()) walk(it.items);
            else EXPECT_FALSE(it.opener.empty()) << it.prompt;
        }
    };
    walk(mainMenuPads());
    std::vector<std::string> pads;
    for (const auto& p : mainMenuPads()) pads.push_back(p.prompt);
    EXPECT_EQ(pads, kPads);
}

// The mark goes before the first letter that matches in the same case. In "Employee's TDS to be
// Deducted" with 'S', the small s of "Employee's" is passed over and the S of "TDS" is marked. An
// access letter of 0 leaves the text unmarked. An ampersand in the prompt itself is doubled, since
// Qt would otherwise take it for a mark: "A & B" becomes "A && &B".
TEST_F(MainMenu, AccessLetters) {
    const struct {
        const char* prompt;
        char access;
        const char* text;
    } cases[] = {
        {"Company", 'C', "&Company"},
        {"Halvoric", 'a', "H&alvoric"},
        {"Exit", 'x', "E&xit"},
        {"TDS to be Deposited", 'b', "TDS to &be Deposited"},
        {"Employee's TDS to be Deducted", 'S', "Employee's TD&S to be Deducted"},
        {"Cancel All Adjustments ( Salary)", 'a', "C&ancel All Adjustments ( Salary)"},
        {"Challan 281", '2', "Challan &281"},
        {"Form 12BA", '2', "Form 1&2BA"},
        {"Bulk Master Delete", 'u', "B&ulk Master Delete"},
        {"Login", 0, "Login"},
        {"Pan Verify", 'V', "Pan &Verify"},
        {"A & B", 'B', "A && &B"},
    };
    for (const auto& c : cases) EXPECT_EQ(menuText(c.prompt, c.access).toStdString(), c.text) << c.prompt;
}

// Compares whole layouts, so a separator too many or too few is caught as well as a wrong text.
// Neighbours that run together have no line between them, as Form 24Q, Salary Checklist and Form
// 26Q, while a line comes before Form 27Q.
TEST_F(MainMenu, BuiltBarWithSeparatorsWhereBarsDoNotRunTogether) {
    QMainWindow w;
    installMainMenu(&w);
    QMenuBar* mb = w.menuBar();
    std::vector<std::string> pads;
    for (const QAction* a : mb->actions()) pads.push_back(a->text().toStdString());
    EXPECT_EQ(pads, (std::vector<std::string>{"&Company", "&Masters", "&Transaction", "&Report", "&Download CSI File",
                                              "C&PC - TRACES", "&NSDL Downloads", "&Housekeeping", "&SUPPORT",
                                              "H&alvoric"}));

    QMenu* transaction = popupOf(mb, "&Transaction");
    ASSERT_NE(transaction, nullptr);
    EXPECT_EQ(layoutOf(popupOf(transaction, "&Salaries")),
              (std::vector<std::string>{"&Payment - Detailed", "-", "&Payment - Summary", "-", "&Summary Quarterly", "-",
                                        "&Salary Checklist", "-", "&Deposits", "-", "&Adjustment", "-",
                                        "&Cancel Adjustment", "-", "&Prepare Excel", "&Import Excel Data TXT File"}));
    QMenu* report = popupOf(mb, "&Report");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(layoutOf(popupOf(report, "&E Return")),
              (std::vector<std::string>{"Form 2&4Q", "Salary Checklist", "Form 2&6Q", "-", "Form 2&7Q"}));
    EXPECT_EQ(layoutOf(popupOf(mb, "&Download CSI File")),
              (std::vector<std::string>{"CSI - Income Tax Site", "CSI - NSDL Site"}));
    QAction* challan = barOf(transaction, "Challan &281");
    ASSERT_NE(challan, nullptr);
    // The access letter does double duty: the '2' marked in the text also becomes the hot key
    // Alt+2, which works without opening the popup.
    EXPECT_EQ(challan->shortcut(), QKeySequence(QStringLiteral("Alt+2")));
}

// A popup's bars are not settled for good when the bar is built: each time it is about to show,
// the rules and the openers are asked again. Without that, a marker file created while the program
// runs would go unnoticed.
TEST_F(MainMenu, PopupsAskTheRulesEachTimeTheyAreShown) {
    for (const char* name : {"cpdatf26q", "rindex"}) registerOpener(name, [] {});
    globals().xuser = "ADMIN";
    globals().xccode = "ABC12";
    QMainWindow w;
    installMainMenu(&w);
    QMenu* housekeeping = popupOf(w.menuBar(), "&Housekeeping");
    ASSERT_NE(housekeeping, nullptr);
    QAction* consolidate = barOf(housekeeping, "Consolidate");
    ASSERT_NE(consolidate, nullptr);

    // Emitting the signal runs whatever is connected to it, without a popup having to appear on
    // the screen.
    emit housekeeping->aboutToShow();
    EXPECT_FALSE(consolidate->isEnabled());
    EXPECT_TRUE(barOf(housekeeping, "&Indexing")->isEnabled());
    EXPECT_FALSE(barOf(housekeeping, "User/Passwords")->isEnabled());   // nobody registered "userm"

    std::ofstream(dir.path() + "/it.txt") << "";
    emit housekeeping->aboutToShow();
    // The pointer taken before the file existed is still the one checked, so the action is updated
    // in place and not replaced.
    EXPECT_TRUE(consolidate->isEnabled());
}

// Setting a global sends no signal to the menu bar in this test; the pointer entering the bar is
// what makes the pads ask their rules again, before a click could meet a stale state.
TEST_F(MainMenu, PadsFollowTheGlobalsBeforeTheBarReacts) {
    QMainWindow w;
    installMainMenu(&w);
    // Company is the first pad of the table. It is greyed to begin with because the fixture has
    // left the user empty.
    QAction* company = w.menuBar()->actions().front();
    EXPECT_FALSE(company->isEnabled());

    globals().xuser = "ADMIN";   // the sign-in window sets it
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // sendEvent delivers at once and does not take the event over, so the event can live on the
    // stack and the result can be checked on the next line.
    QCoreApplication::sendEvent(w.menuBar(), &enter);
    EXPECT_TRUE(company->isEnabled());
}

// The rule is asked twice: when the state of the bar is set, and again when the bar is triggered.
TEST_F(MainMenu, BarsRunTheirOpenersOnlyWhileTheirRulesAllow) {
    int opened = 0;
    registerOpener("detail", [&] { ++opened; });
    globals().xuser = "ADMIN";
    globals().xccode = "ABC12";
    QMainWindow w;
    installMainMenu(&w);
    QAction* challan = barOf(popupOf(w.menuBar(), "&Transaction"), "Challan &281");
    ASSERT_NE(challan, nullptr);
    ASSERT_TRUE(challan->isEnabled());
    challan->trigger();
    EXPECT_EQ(opened, 1);

    // its hot key reaches it without the popup being shown: the company has closed since
    globals().xccode.clear();
    // QAction::trigger() does nothing on a disabled action, so the bar is enabled by force here.
    // Otherwise the count would stay at 1 for the wrong reason, and the check made at trigger time
    // would not be tested.
    challan->setEnabled(true);
    challan->trigger();
    EXPECT_EQ(opened, 1);
}

// Installing must clear the bar first. Were the pads merely added, the second call would give 20
// actions in place of 10, and "stray" would survive the first.
TEST_F(MainMenu, InstallingAgainReplacesWhateverBarWasShown) {
    QMainWindow w;
    installStandardMenu(&w);
    EXPECT_FALSE(mainMenuShown(&w));
    w.menuBar()->addAction("stray");
    installMainMenu(&w);
    EXPECT_TRUE(mainMenuShown(&w));
    EXPECT_EQ(w.menuBar()->actions().size(), qsizetype(kPads.size()));
    installMainMenu(&w);
    EXPECT_EQ(w.menuBar()->actions().size(), qsizetype(kPads.size()));
}

namespace {

// Goes down one level for each prompt in the path. An empty path gives null, and where a level
// holds the same prompt twice the last one wins. The result points into the vector passed in, so
// it is good only as long as that vector lives.
const MenuItem* itemAt(const std::vector<MenuItem>& items, const std::vector<std::string>& path) {
    const std::vector<MenuItem>* level = &items;
    const MenuItem* found = nullptr;
    for (const std::string& step : path) {
        // Cleared at each level, so that a prompt not found there gives null and not the match of
        // the level above.
        found = nullptr;
        for (const MenuItem& it : *level)
            if (it.prompt == step) found = &it;
        if (!found) return nullptr;
        level = &found->items;
    }
    return found;
}

TEST_F(MainMenu, AGreyedBarSaysWhy) {
    // This is the only opener registered, so the first row has no reason to be grey, while the
    // last two rows meet their rules and are greyed for want of an opener.
    registerOpener("ereturn26q", [] {});
    // The reasons have an order: without a user the answer is to sign in, and the company is asked
    // for only once there is one. The empty text means that the bar is not greyed.
    const struct {
        std::vector<std::string> path;
        MenuState state;
        const char* why;
    } cases[] = {
        {{"Report", "E Return", "Form 26Q"}, {"ADMIN", "ABC12", "2026-27", false}, ""},
        {{"Report"}, {"ADMIN", "", "2026-27", false}, "Open a company first: Company > Open."},
        {{"Company"}, {"", "", "2026-27", false}, "Sign in first."},
        {{"Download CSI File", "CSI - NSDL Site"}, {"ADMIN", "ABC12", "2025-26", false},
         "The NSDL site gives no CSI file for 2025-26: download it through CSI - Income Tax Site."},
        {{"Download CSI File", "CSI - Income Tax Site"}, {"ADMIN", "ABC12", "2026-27", false},
         "CSI - Income Tax Site works through the portal program, which is not on this system."},
        {{"Report", "Unadjusted Deposits"}, {"ADMIN", "ABC12", "2026-27", false},
         "Unadjusted Deposits is not part of this version of the program."},
    };
    for (const auto& c : cases) {
        const MenuItem* item = itemAt(mainMenuPads(), c.path);
        ASSERT_NE(item, nullptr) << c.path.back();
        EXPECT_EQ(greyedReason(*item, c.state), c.why) << c.path.back();
    }
}

// The Edit commands must reach the box that had the focus before the menu bar took it away, not
// whatever holds the focus when the command runs. The accented letter in the text shows that
// cutting and undoing keep characters outside ASCII.
TEST_F(MainMenu, TheStandardBarEditsTheBoxLeftForItAndLeadsBackToTheMainMenu) {
    QMainWindow main;
    installStandardMenu(&main);
    main.show();
    QWidget form;
    auto* box = new QLineEdit(&form);
    (new QVBoxLayout(&form))->addWidget(box);
    box->setText(QString::fromUtf8("Jos\u00e9 Fernandes"));
    form.show();
    QApplication::setActiveWindow(&form);
    box->setFocus(Qt::OtherFocusReason);
    // Starts with nothing selected, so the selection checked later can only come from Select All.
    box->deselect();
    QCoreApplication::processEvents();
    // the menu bar takes the focus to the main window
    QApplication::setActiveWindow(&main);
    // From here the box no longer has the focus, which is the situation a user creates by going to
    // the menu.
    main.setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    QMenu* edit = popupOf(main.menuBar(), "&Edit");
    ASSERT_NE(edit, nullptr);
    QAction* all = barOf(edit, "Select &All");
    ASSERT_NE(all, nullptr);
    all->trigger();
    EXPECT_EQ(box->selectedText(), QString::fromUtf8("Jos\u00e9 Fernandes"));
    // Cut works on the selection made by Select All, so the box must end up empty; Undo then has
    // to bring back the whole text.
    barOf(edit, "Cu&t")->trigger();
    EXPECT_EQ(box->text(), "");
    barOf(edit, "&Undo")->trigger();
    EXPECT_EQ(box->text(), QString::fromUtf8("Jos\u00e9 Fernandes"));

    QMenu* file = popupOf(main.menuBar(), "&File");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(mainMenuShown(&main));
    // This puts the main menu in place of the bar that the action belongs to, so no pointer taken
    // from the old bar is used after it.
    barOf(file, "&Main Menu")->trigger();
    EXPECT_TRUE(mainMenuShown(&main));
    EXPECT_EQ(main.menuBar()->actions().size(), qsizetype(kPads.size()));
    // the windows go without the focus on them
    box->clearFocus();
    main.clearFocus();
    form.hide();
    main.hide();
}

}  // namespace
