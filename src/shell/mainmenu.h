#pragma once
// The main menu `menu1` on the main window's menu bar. Its pads, popups and bars are
// one table (mainMenuPads()); the menu bar is built from it, and every bar runs an
// opener by name (see openers.h). Whether a pad or bar may be chosen is decided
// afresh each time it is shown, from the signed-in user, the open company, the year
// and the marker file it.txt of the application folder. A bar whose opener nobody
// has registered is shown greyed.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

class QMainWindow;

namespace tav::shell {

// When a pad or bar is greyed.
enum class MenuRule {
    Never,
    NoUser,              // `xuser` blank
    NoCompany,           // `xccode` blank
    YearNot2012_13,      // `xyear` is anything but "2012-13"
    YearUpTo2012_13,     // `xyear` is "2010-11", "2011-12" or "2012-13"
    NsdlCsiClosedYears,  // `xyear` is "2024-25" or a later year of the calendar
    NoItTxt,             // it.txt is not in the application folder
};

struct MenuItem {
    std::string prompt;               // shown exactly as it stands
    char access = 0;                  // the underlined letter; 0: none
    std::string hotKey;               // "Alt+2"; empty: none (a pad's Alt+letter comes with its access letter)
    MenuRule disabledWhile = MenuRule::Never;
    std::string opener;               // what the bar runs; empty for a popup
    std::string icon;                 // picture file of the application folder
    bool joinPrevious = false;        // no separator line between it and the bar before
    std::vector<MenuItem> items;      // the popup it opens; empty for a bar

    bool isPopup() const { return !items.empty(); }
};

// The pads, left to right, each with its popup.
const std::vector<MenuItem>& mainMenuPads();

// What the rules look at.
struct MenuState {
    std::string xuser;
    std::string xccode;
    std::string xyear;
    bool itTxt = false;   // it.txt present in the application folder
};
// The state now: the globals, and it.txt looked up in `xwdir` whatever its case.
MenuState currentMenuState();

bool ruleDisables(MenuRule rule, const MenuState& state);
using OpenerCheck = std::function<bool(std::string_view)>;
// A pad or popup follows its rule; a bar needs its rule to allow it and its opener
// to be registered (`registered` empty: hasOpener).
bool itemEnabled(const MenuItem& item, const MenuState& state, const OpenerCheck& registered = {});

// Why a greyed pad or bar is greyed, as its tip and a click on it say; empty while
// it may be chosen.
std::string greyedReason(const MenuItem& item, const MenuState& state);

struct MenuItemState {
    std::string path;   // "Report > Certificates > Form 16"
    bool enabled = false;
};
// Every pad, popup and bar of the menu, depth first, each by its own rule and opener
// (a bar of a greyed pad keeps its own answer).
std::vector<MenuItemState> menuItemStates(const MenuState& state, const OpenerCheck& registered = {});

// The prompt with '&' before its access letter: the first occurrence of the letter
// as given, else the first in the other case; a '&' of the prompt is doubled.
QString menuText(const std::string& prompt, char access);

// The main window the shell's menus and text screen belong to.
void setMainWindow(QMainWindow* window);
QMainWindow* mainWindow();
// Stops the window's menus from following the focus and the globals: the window's
// destructor calls it, before the window's layout and bar go.
void detachMenu(QMainWindow* window);

// `menu1`: clears the window's menu bar and builds every pad anew.
void installMainMenu(QMainWindow* window);
void installMainMenu();   // on mainWindow()
// The platform's standard menu bar (Ctrl+A) in place of the main menu.
void installStandardMenu(QMainWindow* window);
// True while the window's menu bar shows the main menu.
bool mainMenuShown(QMainWindow* window);
// Re-evaluates every pad and bar of the window's main menu now.
void refreshMainMenu(QMainWindow* window);

// A pad of a menu bar other than the main menu (the employee-mode bar): what it runs
// and when it may be chosen, asked afresh whenever the bar may be used.
struct OwnPad {
    std::string prompt;
    char access = 0;                  // underlined; Alt with it chooses the pad
    std::function<void()> run;
    std::function<bool()> enabled;    // empty: always
};
// Replaces whatever pads stand on the window's menu bar with these.
void installOwnMenu(QMainWindow* window, std::vector<OwnPad> pads);
// Re-evaluates the pads of such a bar now.
void refreshOwnMenu(QMainWindow* window);

}  // namespace tav::shell
