/*
 * Turns a fixed table of menu entries into a window's menu bar, greys the entries that may not be
 * chosen at the moment, and runs the chosen one through the opener registry. The table is built
 * once and lives until the program ends, because actions and click handlers keep plain pointers
 * into it. One controller object per window owns what the bar shows; an install function empties
 * the bar through it, then adds new pads. Greying is worked out from the globals on focus changes,
 * on input to the bar and when a popup is about to show, and once more just before a bar runs.
 */
#include "shell/mainmenu.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QPointer>

#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "schema/calendar.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/startup.h"

namespace tav::shell {
namespace {

using R = MenuRule;

// Leaves `items` empty, which is what isPopup() looks at to tell a bar from a popup.
MenuItem bar(std::string prompt, char access, std::string opener, MenuRule rule = R::Never) {
    MenuItem m;
    m.prompt = std::move(prompt);
    m.access = access;
    m.opener = std::move(opener);
    m.disabledWhile = rule;
    return m;
}

// `items` must not be empty: without entries isPopup() is false, and the entry would be handled as
// a bar with no opener name and stay greyed.
MenuItem popup(std::string prompt, char access, std::vector<MenuItem> items, MenuRule rule = R::Never) {
    MenuItem m;
    m.prompt = std::move(prompt);
    m.access = access;
    m.items = std::move(items);
    m.disabledWhile = rule;
    return m;
}

// Like the two helpers below it takes the item by value and hands back the changed copy, so the
// calls can be nested around bar() and popup() in the table.
MenuItem joined(MenuItem m) {
    m.joinPrevious = true;
    return m;
}

MenuItem withIcon(MenuItem m, std::string icon) {
    m.icon = std::move(icon);
    return m;
}

// addItems() makes the key a shortcut for a bar inside a popup. installMainMenu() does not read it
// for a pad, whose Alt+letter comes from the '&' that menuText() puts in.
MenuItem withHotKey(MenuItem m, std::string key) {
    m.hotKey = std::move(key);
    return m;
}

// Every bar after the first of a popup joined to the one before it.
std::vector<MenuItem> allJoined(std::vector<MenuItem> items) {
    // Starts at the second item, so a list of none or one comes back unchanged.
    for (size_t i = 1; i < items.size(); ++i) items[i].joinPrevious = true;
    return items;
}

// An item's rule covers that item alone and is not handed down to the entries of its popup. Most
// inner bars therefore carry no rule and rely on the greyed pad above them to keep their popup
// from opening.
std::vector<MenuItem> buildPads() {
    std::vector<MenuItem> pads;

    pads.push_back(withHotKey(popup("Company", 'C', {
        bar("New", 'N', "newcompany"),
        bar("Open", 'O', "yearselc"),
        bar("Modify", 'M', "yearselcm"),
        bar("Delete", 'D', "yearselcd"),
        popup("Preference", 'P', {
            bar("Bank Master", 0, "bankmaster"),
            bar("Last Date", 0, "lastdate"),
            bar("PF Setting", 0, "pfsetting"),
            bar("Salary Dates", 0, "sdates"),
            bar("Interest Rate", 0, "intrate"),
        }),
        bar("About", 'A', "about"),
        bar("Disclaimer", 'D', "disclaimer"),
        withIcon(bar("Exit", 'x', "exit"), "exit.ico"),
    }, R::NoUser), "Alt+C"));

    pads.push_back(withHotKey(popup("Masters", 'M', {
        withIcon(popup("Employees", 'E', {
            bar("New", 'N', "empmast"),
            bar("Modify / Delete", 'M', "empmastmd"),
        }), "salarymaster.ico"),
        withIcon(bar("Others", 'O', "secselcm"), "other.ico"),
    }, R::NoCompany), "Alt+M"));

    // Challan 281 repeats the NoCompany rule of its pad because Alt+2 reaches it without the pad
    // being opened; with the default rule it would run with no company chosen.
    pads.push_back(withHotKey(popup("Transaction", 'T', {
        popup("Salaries", 'S', {
            bar("Payment - Detailed", 'P', "employeemenu"),
            bar("Payment - Summary", 'P', "salarysummary"),
            bar("Summary Quarterly", 'S', "summary_s"),
            bar("Salary Checklist", 'S', "pyrrep"),
            bar("Deposits", 'D', "salarydeposits"),
            bar("Adjustment", 'A', "sadjust"),
            bar("Cancel Adjustment", 'C', "sunadjust"),
            bar("Prepare Excel", 'P', "runsfile"),
            joined(bar("Import Excel Data TXT File", 'I', "salaryimport")),
        }),
        popup("Others", 'O', {
            bar("Payment", 'P', "secselcpay"),
            bar("Summary Quarterly", 'S', "summary_q"),
            bar("Deposits", 'D', "otherdeposits"),
            bar("Adjustment", 'A', "secselcadj"),
            bar("Cancel Adjustment Entry wise", 'C', "secselccadj"),
            joined(bar("Cancel Adjustment Month wise", 'C', "secselccmadj")),
            joined(bar("Cancel Adjustment All", 'C', "secselccalladj")),
            bar("Prepare Excel", 'P', "yearworkbook"),
            joined(bar("Import Excel Data TXT File", 'I', "otherimport")),
            popup("Single Challan (Consolidate Deposit )", 'S', {
                bar("Deposit", 0, "consdeposit"),
                bar("Adjustment", 0, "consadjust"),
                bar("Cancel Adjustment", 0, "consunadjust"),
            }),
        }),
        withHotKey(bar("Challan 281", '2', "detail", R::NoCompany), "Alt+2"),
    }, R::NoCompany), "Alt+T"));

    // The two Form 16 bars depend on the year in opposite ways: for "2012-13" the first may be
    // chosen and PART B is greyed, for "2013-14" it is the reverse, and for "2011-12" both are
    // greyed.
    pads.push_back(withHotKey(popup("Report", 'R', {
        popup("E Return", 'E', {
            bar("Form 24Q", '4', "ereturn24q"),
            joined(bar("Salary Checklist", 0, "pyrrep")),
            joined(bar("Form 26Q", '6', "ereturn26q")),
            bar("Form 27Q", '7', "ereturn27q"),
        }),
        popup("Paper Return", 'P', {
            bar("Form 24Q", '4', "print24q"),
            joined(bar("Salary Checklist/Annex II", 0, "pyrrep")),
            bar("Form 26Q", '6', "print26q"),
            bar("Form 27Q", '7', "print27q"),
        }),
        popup("Summary Quarterly", 'S', {
            bar("Salary", 0, "summary_s"),
            bar("Other", 0, "summary_q"),
        }),
        popup("Masters", 'M', {
            bar("Employee Detail", 'E', "psdetail"),
            bar("Other's Detail", 'O', "podetail"),
        }),
        popup("Certificates", 'C', {
            bar("Form 16", 'F', "nprint16", R::YearNot2012_13),
            joined(bar("Form 16 - PART B", 'F', "printpartb", R::YearUpTo2012_13)),
            joined(bar("Form 12BA", '2', "pf12ba")),
            bar("Salary Detail", 'S', "psaldet"),
            bar("Year Salary", 'Y', "psal_det"),
            bar("Computation", 'C', "pcompute"),
        }),
        popup("Tax Deducted", 'T', {
            bar("Datewise", 'D', "ptdsdw"),
            bar("Sectionwise", 'S', "ptdssw"),
            bar("Deductee wise", 'D', "ptdspw"),
            bar("Lower Rate", 'L', "ptdslower"),
            bar("Transporter", 'T', "ptds94c"),
            bar("Summary", 'S', "summary"),
            bar("Employee wise", 'E', "ptdsemp"),
        }),
        popup("TDS Deposited", 'D', {
            bar("Datewise", 'D', "ptdsdpd"),
            bar("Sectionwise", 'S', "ptdsdps"),
        }),
        popup("TDS to be Deposited", 'b', {
            bar("Datewise", 'D', "ptbd_dw"),
            bar("Sectionwise", 'S', "ptbd_sw"),
        }),
        bar("Unadjusted Deposits", 'U', "ppend_ad"),
        bar("Employee's TDS to be Deducted", 'S', "ptdsm"),
        popup("Late Depositds", 'L', {
            bar("Datewise", 'D', "platedp"),
            bar("Sectionwise", 'S', "platedpsw"),
        }),
        bar("After Validation Tool", 'A', "repw"),
    }, R::NoCompany), "Alt+R"));

    pads.push_back(withHotKey(popup("Download CSI File", 'D', allJoined({
        bar("CSI - Income Tax Site", 0, "npcsi"),
        bar("CSI - NSDL Site", 0, "pcsi", R::NsdlCsiClosedYears),
    }), R::NoCompany), "Alt+D"));

    pads.push_back(withHotKey(popup("CPC - TRACES", 'P', {
        bar("Login", 0, "portallogin"),
        bar("Pan Verify", 'V', "panverify"),
        bar("Request Conso, Form 16A, Justi", 0, "requestnote"),
        bar("Download Conso, Form 16A, Justi", 0, "downcpc"),
        bar("Demand Status Download", 0, "demanddownload"),
        bar("Demand Status Show", 0, "demandshow"),
    }, R::NoUser), "Alt+P"));

    // No rule here, so this pad can be opened before anybody has signed in.
    pads.push_back(withHotKey(popup("NSDL Downloads", 'N', {
        bar("R P U", 0, "rpu"),
        bar("PDF Converter - Form 16/16A", 0, "pdfconv"),
        bar("Justification Report Utility", 0, "just"),
    }), "Alt+N"));

    // The Consolidate popup is the one entry whose rule looks at it.txt. It is inside a pad, so
    // the file need not be looked up for a refresh of the pads alone.
    pads.push_back(withHotKey(popup("Housekeeping", 'H', {
        bar("User/Passwords", 0, "userm"),
        bar("Indexing", 'I', "rindex"),
        popup("Bulk Master Delete", 'u', allJoined({
            bar("Employee Master", 0, "bdsal"),
            bar("Other Master", 0, "bdoth"),
        })),
        popup("Master Transfer from Last Year", 'M', {
            bar("Other Master", 0, "ytrans"),
        }),
        bar("Cancel All Adjustments ( Salary)", 'a', "cansal"),
        popup("Consolidate", 0, {
            bar("26q", 0, "cpdatf26q"),
        }, R::NoItTxt),
    }, R::NoCompany), "Alt+H"));

    // These last two are bars standing directly on the menu bar; installMainMenu() gives them a
    // plain action where the other pads get a menu.
    pads.push_back(withHotKey(bar("SUPPORT", 'S', "support"), "Alt+S"));
    pads.push_back(withHotKey(bar("Halvoric", 'a', "halvweb"), "Alt+A"));
    return pads;
}

// True for an empty string as well as for one of spaces, since in both cases nothing else is
// found. A tab counts as content.
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

using strings::trimmed;

// Adds an item before its children and goes on into a popup even when that popup is greyed. The
// path grows on the way down, as in "Transaction > Salaries > Deposits".
void collect(const std::vector<MenuItem>& items, const std::string& prefix, const MenuState& st,
             const OpenerCheck& registered, std::vector<MenuItemState>& out) {
    for (const MenuItem& it : items) {
        const std::string path = prefix.empty() ? it.prompt : prefix + " > " + it.prompt;
        out.push_back({path, itemEnabled(it, st, registered)});
        if (it.isPopup()) collect(it.items, path, st, registered, out);
    }
}

// The rules' view of the globals; it.txt is looked up only when asked for (the one
// rule that reads it belongs to a bar inside a popup).
MenuState stateFromGlobals(bool lookUpItTxt) {
    const Globals& g = globals();
    // When the file is not looked up, itTxt stays false and NoItTxt would grey its item. A caller
    // passing false must therefore not apply the result to an item with that rule.
    MenuState st{g.xuser, g.xccode, g.xyear, false};
    if (lookUpItTxt) {
        const std::string dir = g.xwdir.empty() ? paths::appDir() : g.xwdir;
        st.itTxt = paths::findExisting(paths::join({dir, "it.txt"})).has_value();
    }
    return st;
}

// ---- the menu bar ----

constexpr const char* kItemProperty = "tavMenuItem";
// The class has no Q_OBJECT macro, so findChild() cannot tell it from another QObject by type. The
// name does that, and no other direct child of the window may carry it.
constexpr const char* kControllerName = "tav_menu_controller";

// Gives null for an action that decorate() has not marked, such as a separator, and
// refreshActions() then leaves its state alone.
const MenuItem* itemOf(const QAction* a) {
    const QVariant v = a->property(kItemProperty);
    return v.isValid() ? reinterpret_cast<const MenuItem*>(v.value<quintptr>()) : nullptr;
}

// With `deep` it goes down into submenus, including those of greyed entries; without it just the
// given actions are done.
void refreshActions(const QList<QAction*>& actions, const MenuState& st, bool deep) {
    for (QAction* a : actions) {
        if (const MenuItem* item = itemOf(a)) {
            const bool on = itemEnabled(*item, st);
            a->setEnabled(on);
            // GreyedBars shows this same tip in its box, so the reason has to be set together with
            // the greying.
            a->setToolTip(on ? QString() : QString::fromStdString(greyedReason(*item, st)));
        }
        if (deep)
            if (QMenu* sub = a->menu()) refreshActions(sub->actions(), st, true);
    }
}

// Keeps what one window's menu bar shows and refreshes it whenever it may be used.
class MenuController : public QObject {
public:
    // The window is the parent, so the controller goes with it at the latest; detachMenu() can
    // remove it earlier.
    explicit MenuController(QMainWindow* window) : QObject(window), window_(window) {
        setObjectName(kControllerName);
        // the pads' greying follows the globals: refresh whenever the focus moves
        // (a window opened or closed) and before the bar reacts to a click or key
        connect(qApp, &QApplication::focusChanged, this, [this] { refreshLight(); });
    }

    // Finds the window's controller or makes it on first use, so repeated installs share one set
    // of owned objects. Looking at direct children alone keeps the controller of a main window
    // nested inside this one out of the search.
    static MenuController* of(QMainWindow* window) {
        auto* c = window->findChild<MenuController*>(kControllerName, Qt::FindDirectChildrenOnly);
        return c ? c : new MenuController(window);
    }

    // Empties the bar; the menus it showed go once the event that led here is over.
    void clearBar() {
        QMenuBar* mb = window_->menuBar();
        // The filter is installed once per bar. Should the window have been given another menu bar
        // since, the new one is watched from here on.
        if (watched_ != mb) {
            mb->installEventFilter(this);
            watched_ = mb;
        }
        // Takes the actions off the bar at once, while the objects behind them are deleted later.
        // File > Main Menu shows why: its handler ends up here while its own menu is among the
        // owned objects.
        mb->clear();
        for (QObject* o : owned_)
            if (o) o->deleteLater();
        owned_.clear();
        ownPads_.clear();
        // Until installMainMenu() sets it again, refreshLight() treats the bar as one without
        // table items.
        mainShown_ = false;
    }

    // An empty `enabled` is stored too; refreshOwn() passes over it and the pad keeps the enabled
    // state a new action starts with.
    void addOwnPad(QAction* a, std::function<bool()> enabled) { ownPads_.push_back({a, std::move(enabled)}); }
    void refreshOwn() {
        for (auto& [a, enabled] : ownPads_)
            if (a && enabled) a->setEnabled(enabled());
    }

    // Hands the object over for deletion by the next clearBar(). Submenus need no entry, because
    // their parent menu deletes them.
    void own(QObject* o) { owned_.push_back(o); }
    void setMainShown(bool shown) { mainShown_ = shown; }
    bool mainShown() const { return mainShown_; }

    // The refresh for frequent events: it does the pads and the bars with a hot key, and leaves
    // the inside of popups to their aboutToShow handler.
    void refreshLight() {
        // a window in its destructor has lost its layout, and with it its bar
        if (!window_->layout()) return;
        if (!mainShown_) {
            refreshOwn();
            return;
        }
        QMenuBar* mb = window_->menuBar();
        // Passing false spares a file lookup on every focus change and click. No pad and no bar
        // with a hot key has the NoItTxt rule, so the missing answer is not used.
        const MenuState st = stateFromGlobals(false);
        refreshActions(mb->actions(), st, false);
        // bars with a hot key work without their popup being shown
        for (QAction* a : hotKeyed_)
            if (a)
                if (const MenuItem* item = itemOf(a)) a->setEnabled(itemEnabled(*item, st));
    }
    // Filled by addItems() while the menus are built. The install functions empty it separately,
    // since clearBar() does not touch it.
    void addHotKeyed(QAction* a) { hotKeyed_.push_back(a); }
    void clearHotKeyed() { hotKeyed_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == watched_) {
            switch (event->type()) {
                case QEvent::MouseButtonPress:
                case QEvent::Shortcut:
                case QEvent::KeyPress:
                case QEvent::Enter:
                    // Runs before the bar itself sees the event, so the bar reacts with current
                    // greying. The event is then passed on, not consumed.
                    refreshLight();
                    break;
                default:
                    break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMainWindow* window_;
    // Becomes null when the bar is destroyed, so clearBar() then sees a difference and installs
    // the filter on the bar it finds.
    QPointer<QMenuBar> watched_;
    // Guarded pointers, because a menu is also a child of the bar and may be deleted with it;
    // clearBar() skips those that have become null.
    std::vector<QPointer<QObject>> owned_;
    std::vector<QPointer<QAction>> hotKeyed_;
    std::vector<std::pair<QPointer<QAction>, std::function<bool()>>> ownPads_;
    bool mainShown_ = false;
};

void runBar(const MenuItem* item) {
    // a hot key reaches the bar without its popup being shown: ask the rule again
    if (!itemEnabled(*item, currentMenuState())) return;
    runOpener(item->opener);
}

// An empty name or a file that is not found gives a null icon, and decorate() then leaves the
// action without a picture. The folder is `xwdir`, or the application's own when that is empty.
QIcon iconFor(const std::string& file) {
    if (file.empty()) return {};
    if (auto found = paths::findExisting(paths::join({globals().xwdir.empty() ? paths::appDir() : globals().xwdir, file})))
        return QIcon(QString::fromStdString(*found));
    return {};
}

// Stores the address of `it`, not a copy. The item has to be an element of the lasting table; a
// temporary would leave a dangling pointer for the next refresh to read.
void decorate(QAction* a, const MenuItem& it) {
    a->setProperty(kItemProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&it)));
    const QIcon icon = iconFor(it.icon);
    if (!icon.isNull()) a->setIcon(icon);
}

// A click on a greyed bar says why it is greyed (its tip says so too).
class GreyedBars : public QObject {
public:
    explicit GreyedBars(QMenu* menu) : QObject(menu), menu_(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override {
        if (watched != menu_ || ev->type() != QEvent::MouseButtonRelease) return false;
        QAction* a = menu_->actionAt(static_cast<QMouseEvent*>(ev)->position().toPoint());
        // Leaves to the menu itself a click beside the entries, on an enabled one, on one that
        // opens a submenu or on one with no reason to show.
        if (!a || a->isEnabled() || a->menu() || a->toolTip().isEmpty()) return false;
        const QString why = a->toolTip();
        // the popups go first, so that the box has the keyboard
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        // Waits for the event loop, so the box opens after this mouse event and the closing of the
        // popups are over. The text is captured by value and the timer hangs on the application,
        // so neither needs the menu any longer.
        QTimer::singleShot(0, qApp, [why] { ui::messagebox(why, ui::style::Information); });
        return true;
    }

private:
    QMenu* menu_;
};

// Fills one popup and calls itself for those inside it. `items` must belong to the lasting table,
// since the click handlers and decorate() keep pointers to its elements.
void addItems(QMenu* menu, const std::vector<MenuItem>& items, MenuController* c) {
    // A QMenu does not show the tips of its actions unless told to, and the reason for the greying
    // would stay hidden.
    menu->setToolTipsVisible(true);
    new GreyedBars(menu);
    // Does this popup's own entries with the full state, it.txt included. A submenu has its own
    // connection and is refreshed when it opens in turn.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        refreshActions(menu->actions(), currentMenuState(), false);
    });
    bool first = true;
    for (const MenuItem& it : items) {
        // Entries are separated by a line unless joined: in Salaries, Import Excel Data stands
        // directly under Prepare Excel, while Prepare Excel has a line above it. The first entry
        // gets none.
        if (!first && !it.joinPrevious) menu->addSeparator();
        first = false;
        QAction* a;
        if (it.isPopup()) {
            // Parented to the enclosing menu, so deleting the top menu removes the whole tree.
            auto* sub = new QMenu(menuText(it.prompt, it.access), menu);
            addItems(sub, it.items, c);
            a = sub->menuAction();
            menu->addAction(a);
        } else {
            a = menu->addAction(menuText(it.prompt, it.access));
            const MenuItem* p = &it;
            QObject::connect(a, &QAction::triggered, a, [p] { runBar(p); });
            if (!it.hotKey.empty()) {
                a->setShortcut(QKeySequence(QString::fromStdString(it.hotKey)));
                a->setShortcutContext(Qt::WindowShortcut);
                // A disabled action ignores its shortcut, so this bar has to be kept current even
                // while its popup stays closed.
                c->addHotKeyed(a);
            }
        }
        decorate(a, it);
    }
}

// A guarded pointer: once the window is destroyed, mainWindow() returns null instead of a stale
// address.
QPointer<QMainWindow>& mainWindowStorage() {
    static QPointer<QMainWindow> w;
    return w;
}

// Asks the widget's meta-object for the slots by name, so a line edit and a text edit both qualify
// without their classes being listed. A null widget gives false.
bool hasEditCommands(const QWidget* w) {
    return w && w->metaObject()->indexOfSlot("selectAll()") >= 0 && w->metaObject()->indexOfSlot("paste()") >= 0;
}

// The box that had the focus last: choosing from the menu bar moves the focus to the
// main window, so the Edit commands work on the box the user left for it.
QPointer<QWidget>& lastEditBox() {
    static QPointer<QWidget> box;
    // The connection is made on the first call and once for the whole program. Focus moving to a
    // widget without edit commands leaves the remembered box as it was; a destroyed box turns into
    // null.
    static const bool watching = [] {
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
            if (hasEditCommands(now)) lastEditBox() = now;
        });
        return true;
    }();
    (void)watching;
    return box;
}

// The focused box comes first, then the remembered one if it is still visible and enabled. Null
// means there is nothing to edit, and the Edit menu greys its commands.
QWidget* editTarget() {
    QWidget* focus = QApplication::focusWidget();
    if (hasEditCommands(focus)) return focus;
    QWidget* last = lastEditBox();
    return last && last->isVisible() && last->isEnabled() ? last : nullptr;
}

// The box's own edit command (line edits, text edits and the like); the box gets
// the keyboard back, as after any other choice of the menu.
void editCommand(const char* slot) {
    QWidget* w = editTarget();
    if (!w) return;
    // Activation and focus come before the command, so that the box has the keyboard again when
    // the slot runs.
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    QMetaObject::invokeMethod(w, slot);
}

}  // namespace

// Built on first use and constant afterwards. Rebuilding or changing it would invalidate the item
// pointers held by actions that are still on a bar.
const std::vector<MenuItem>& mainMenuPads() {
    static const std::vector<MenuItem> pads = buildPads();
    return pads;
}

MenuState currentMenuState() { return stateFromGlobals(true); }

namespace {
// The NSDL site no longer gives challan status files from AY 2024-25.
constexpr calendar::Rule<bool> kNsdlCsiClosed[] = {{2010, false, "challan status from the NSDL site"},
                                                   {2024, true, "challan status from the income-tax site only"}};
// A null answer from the calendar counts as not closed, so the bar is then not greyed by this
// rule.
bool nsdlCsiClosed(const std::string& year) {
    const calendar::Rule<bool>* r = calendar::ruleFor(kNsdlCsiClosed, year);
    return r && r->value;
}
}  // namespace

bool ruleDisables(MenuRule rule, const MenuState& st) {
    // Spaces around the year are dropped because the cases below compare whole strings. An empty
    // year greys YearNot2012_13 but not YearUpTo2012_13.
    const std::string year = trimmed(st.xyear);
    switch (rule) {
        case R::Never: return false;
        case R::NoUser: return blank(st.xuser);
        case R::NoCompany: return blank(st.xccode);
        case R::YearNot2012_13: return year != "2012-13";
        case R::YearUpTo2012_13: return year == "2010-11" || year == "2011-12" || year == "2012-13";
        case R::NsdlCsiClosedYears: return nsdlCsiClosed(year);
        case R::NoItTxt: return !st.itTxt;
    }
    return false;
}

// The rule is asked first and can grey popups and bars alike. A popup that passes it is enabled
// without a look at its entries, so it opens even when they are greyed.
bool itemEnabled(const MenuItem& item, const MenuState& st, const OpenerCheck& registered) {
    if (ruleDisables(item.disabledWhile, st)) return false;
    if (item.isPopup()) return true;
    return registered ? registered(item.opener) : hasOpener(item.opener);
}

// Checks in the same order as itemEnabled(): first the rule, and when that does not grey the item,
// the opener. A change to one of the two functions has to be matched in the other, or a greyed bar
// shows the wrong reason.
std::string greyedReason(const MenuItem& item, const MenuState& st) {
    switch (item.disabledWhile) {
        case R::NoUser:
            if (blank(st.xuser)) return "Sign in first.";
            break;
        case R::NoCompany:
            if (blank(st.xccode)) return "Open a company first: Company > Open.";
            break;
        case R::NsdlCsiClosedYears:
            if (ruleDisables(item.disabledWhile, st))
                return "The NSDL site gives no CSI file for " + trimmed(st.xyear) +
                       ": download it through CSI - Income Tax Site.";
            break;
        case R::YearNot2012_13:
        case R::YearUpTo2012_13:
            // For Form 16 in the year "2013-14" this gives "Form 16 is not offered for 2013-14."
            if (ruleDisables(item.disabledWhile, st)) return item.prompt + " is not offered for " + trimmed(st.xyear) + ".";
            break;
        case R::NoItTxt:
            if (!st.itTxt) return item.prompt + " needs the file it.txt in the application folder.";
            break;
        case R::Never:
            break;
    }
    // The rule is no obstacle at this point, so a popup, or a bar whose opener is there, has
    // nothing to explain.
    if (item.isPopup() || hasOpener(item.opener)) return {};
    // The opener names that get the message about the portal program; a missing opener not listed
    // here gets the general message below.
    static const char* const kPortal[] = {"npcsi", "pcsi", "panverify", "downcpc", "requestcpc", "rpu", "pdfconv", "just"};
    for (const char* name : kPortal)
        if (item.opener == name)
            return item.prompt + " works through the portal program, which is not on this system.";
    return item.prompt + " is not part of this version of the program.";
}

std::vector<MenuItemState> menuItemStates(const MenuState& st, const OpenerCheck& registered) {
    std::vector<MenuItemState> out;
    collect(mainMenuPads(), {}, st, registered, out);
    return out;
}

QString menuText(const std::string& prompt, char access) {
    QString text = QString::fromStdString(prompt);
    // Doubling comes before the access mark is inserted, otherwise that mark would be doubled too
    // and shown as a plain '&'.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (!access) return text;
    // The letter's case matters first: "Employee's TDS to be Deducted" with 'S' passes over the
    // small s and becomes "Employee's TD&S to be Deducted". A letter found in neither case leaves
    // the prompt unmarked.
    qsizetype at = text.indexOf(QLatin1Char(access), 0, Qt::CaseSensitive);
    if (at < 0) at = text.indexOf(QLatin1Char(access), 0, Qt::CaseInsensitive);
    if (at >= 0) text.insert(at, QLatin1Char('&'));
    return text;
}

void setMainWindow(QMainWindow* window) { mainWindowStorage() = window; }

void detachMenu(QMainWindow* window) {
    // Deletes at once, not later, so that the focus connection and the event filter are gone when
    // the call returns. Without a controller nothing happens, but `window` itself must not be
    // null.
    delete window->findChild<MenuController*>(kControllerName, Qt::FindDirectChildrenOnly);
}
QMainWindow* mainWindow() { return mainWindowStorage().data(); }

// Can be called again on the same window: the old pads and hot keys go first, then the table is
// walked anew.
void installMainMenu(QMainWindow* window) {
    if (!window) return;
    MenuController* c = MenuController::of(window);
    c->clearBar();
    c->clearHotKeyed();
    QMenuBar* mb = window->menuBar();
    for (const MenuItem& pad : mainMenuPads()) {
        QAction* a;
        if (pad.isPopup()) {
            auto* menu = new QMenu(menuText(pad.prompt, pad.access), mb);
            addItems(menu, pad.items, c);
            // Just the top menu is handed over; the bar is its parent, but it has to go at the
            // next clearBar(), long before the bar does.
            c->own(menu);
            a = menu->menuAction();
            mb->addAction(a);
        } else {
            // parented to the controller, so clearing the bar never deletes an action
            // whose own trigger is still running
            a = new QAction(menuText(pad.prompt, pad.access), c);
            c->own(a);
            const MenuItem* p = &pad;
            QObject::connect(a, &QAction::triggered, a, [p] { runBar(p); });
            mb->addAction(a);
        }
        decorate(a, pad);
    }
    // Has to come before the refresh, which returns at once while the main menu is not marked as
    // shown.
    c->setMainShown(true);
    refreshMainMenu(window);
    mb->show();
}

// Does nothing when no main window has been set or it is already gone.
void installMainMenu() { installMainMenu(mainWindow()); }

// The controller stays marked as not showing the main menu, so focus changes and clicks leave
// these two menus alone.
void installStandardMenu(QMainWindow* window) {
    if (!window) return;
    MenuController* c = MenuController::of(window);
    c->clearBar();
    c->clearHotKeyed();
    QMenuBar* mb = window->menuBar();

    auto* file = new QMenu(QStringLiteral("&File"), mb);
    c->own(file);
    QAction* back = file->addAction(QStringLiteral("&Main Menu"));
    QObject::connect(back, &QAction::triggered, back, [window] { installMainMenu(window); });
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("E&xit\tCtrl+Q"));
    QObject::connect(quit, &QAction::triggered, quit, [] { quitProgram(0); });
    mb->addMenu(file);

    auto* edit = new QMenu(QStringLiteral("&Edit"), mb);
    c->own(edit);
    const struct { const char* text; const char* slot; } commands[] = {
        {"&Undo", "undo"}, {"&Redo", "redo"}, {"Cu&t", "cut"},
        {"&Copy", "copy"}, {"&Paste", "paste"}, {"Select &All", "selectAll"},
    };
    lastEditBox();   // starts following the focus
    for (const auto& cmd : commands) {
        // Copies the pointer because the handler outlives the local array; the string literal it
        // points to lasts as long as the program.
        const char* slot = cmd.slot;
        QAction* a = edit->addAction(QString::fromLatin1(cmd.text));
        QObject::connect(a, &QAction::triggered, a, [slot] { editCommand(slot); });
    }
    // offered while there is a box to work on
    QObject::connect(edit, &QMenu::aboutToShow, edit, [edit] {
        // Decided for the six commands together, by whether there is a box, not by whether it has
        // something to undo or copy.
        const bool box = editTarget() != nullptr;
        for (QAction* a : edit->actions()) a->setEnabled(box);
    });
    mb->addMenu(edit);
    mb->show();
}

// Looks the controller up without of(), so that asking does not create one.
bool mainMenuShown(QMainWindow* window) {
    if (!window) return false;
    auto* c = window->findChild<MenuController*>(kControllerName, Qt::FindDirectChildrenOnly);
    return c && c->mainShown();
}

// Replaces the main menu or an earlier set of own pads. The actions belong to the controller, so a
// pad whose handler installs another menu is deleted after that handler has returned.
void installOwnMenu(QMainWindow* window, std::vector<OwnPad> pads) {
    if (!window) return;
    MenuController* c = MenuController::of(window);
    c->clearBar();
    c->clearHotKeyed();
    QMenuBar* mb = window->menuBar();
    for (OwnPad& pad : pads) {
        auto* a = new QAction(menuText(pad.prompt, pad.access), c);
        c->own(a);
        // the access letter gives the pad its Alt+letter, as the main menu's pads have
        std::function<bool()> enabled = pad.enabled;
        std::function<void()> run = std::move(pad.run);
        // a hot key reaches the pad without the bar being refreshed: ask again
        QObject::connect(a, &QAction::triggered, a, [enabled, run] {
            if ((!enabled || enabled()) && run) run();
        });
        // The click handler already holds its own copy of `enabled`, so it can be moved into the
        // refresh list here.
        c->addOwnPad(a, std::move(enabled));
        mb->addAction(a);
    }
    // Sets the first greying; new actions start out enabled.
    c->refreshOwn();
    mb->show();
}

// Without a controller there is nothing to do, and on a bar with no own pads the list is empty.
void refreshOwnMenu(QMainWindow* window) {
    if (!window) return;
    if (auto* c = window->findChild<MenuController*>(kControllerName, Qt::FindDirectChildrenOnly)) c->refreshOwn();
}

// Goes through the submenus as well, with it.txt looked up, and does nothing while another menu
// stands on the bar.
void refreshMainMenu(QMainWindow* window) {
    if (!mainMenuShown(window)) return;
    refreshActions(window->menuBar()->actions(), currentMenuState(), true);
}

}  // namespace tav::shell
