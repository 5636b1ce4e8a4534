// The support windows without the embedded browser (the web pages are stand-ins
// here; the browser's own behaviour is tested in tests/platform/web_test.cpp):
// settings, the about box, remote support, the toolbar, the news strip and the
// one window held by `owebform`.
#include "shell/support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"
#include "platform/dbf/table.h"
#include "platform/launch/launch.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "shell/support_form.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::shell;

namespace {

// Held in a variable only to have the Qt environment registered before the tests run; GoogleTest
// owns and deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Several rounds, because handling one event can post another. Objects given to deleteLater() need
// the extra call: processEvents() does not deliver their deletion, so without it a closed window
// would still exist when a test looks for it.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Creates the folders on the way, so a path such as Support/x works in an empty directory. The
// ASSERT needs a function returning void, and it leaves only this helper, not the test that called
// it.
void writeFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), qint64(text.size()));
}

// Leaves out hidden windows: one that has been closed but not yet deleted is still among the
// top-level widgets and must not be counted.
std::vector<QWidget*> visibleWindows(const QString& name) {
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) out.push_back(w);
    return out;
}

// Every text the window's labels show, joined by new lines.
std::string labelTexts(QWidget* w) {
    QStringList all;
    for (QLabel* l : w->findChildren<QLabel*>()) all << l->text();
    return all.join('\n').toStdString();
}

// Gives each test an application folder of its own and replaces web pages by labels, so the
// windows can be checked without a browser. The news strip is not removed here and can outlive the
// test that opened it.
class Support : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        app = dir.path() + "/";
        globals().xwdir = app;
        launch::setLauncher(&launcher);
        setWebContentFactory([this](const std::string& address, QWidget* parent) {
            addresses.push_back(address);
            auto* l = new QLabel(QString::fromStdString(address), parent);
            l->setObjectName("page");
            return l;
        });
    }
    void TearDown() override {
        // The factory captures the fixture and the launcher is one of its members, so both are
        // taken out before the fixture goes.
        setWebContentFactory({});
        launch::setLauncher(nullptr);
        // Deleted before the globals are reset, because the reset would drop the only reference to
        // the window and leave it open for the next test.
        if (globals().owebform) delete globals().owebform.data();
        resetGlobals();
        settle();
    }

    tav::test::TempDir dir;
    std::string app;
    launch::RecordingLauncher launcher;
    std::vector<std::string> addresses;
};

// ---- settings ----

TEST_F(Support, SettingsDefaultWithoutAFile) {
    const SupportSettings s = loadSupportSettings(app);
    const SupportSettings d = defaultSupportSettings();
    EXPECT_EQ(s.newsPage, d.newsPage);
    EXPECT_EQ(s.homePage, d.homePage);
    EXPECT_EQ(s.taxDiarySite, d.taxDiarySite);
    EXPECT_EQ(s.makerName, d.makerName);
    EXPECT_EQ(s.contactLines, d.contactLines);
    // The notice has five lines by default. The settings file replaces them singly by number, so
    // the count is part of the format.
    ASSERT_EQ(d.legalNotice.size(), 5u);
    EXPECT_EQ(s.legalNotice, d.legalNotice);
    // every default address is one the web view accepts
    for (const std::string& a : {d.newsPage, d.homePage, d.taxDiarySite}) EXPECT_TRUE(a.rfind("https://", 0) == 0) << a;
}

TEST_F(Support, SettingsFileReplacesWhatItGives) {
    // the file is found whatever the case of its name; a comma stays part of a text
    writeFile(app + "TAVROLENIX.INI",
              "[support]\n"
              "home_page=https://maker.example/home\n"
              "tax_diary_site=https://tax.example/\n"
              "maker_name=Maker, Sons & Co\n"
              "contact1=Phone 022 1234\n"
              "contact2=Mail help@maker.example\n"
              "notice2=Second line of our own\n"
              "[other]\n"
              "news_page=https://not.this.group/\n");
    const SupportSettings s = loadSupportSettings(app);
    const SupportSettings d = defaultSupportSettings();
    // Each key is merged by itself: those in the file win, the others keep their defaults.
    // news_page stands under another group in this file, so it does not count and the default page
    // remains.
    EXPECT_EQ(s.homePage, "https://maker.example/home");
    EXPECT_EQ(s.newsPage, d.newsPage);
    // The file gives only the site; the page and its query are added here. The site ends in a
    // slash and the result has no double one.
    EXPECT_EQ(taxDiaryAddress(s), "https://tax.example/Pages/deadline.aspx?lang=eng");
    EXPECT_EQ(s.makerName, "Maker, Sons & Co");
    // The contact lines are exactly the two given, with no default line left behind them, whereas
    // the notice lines below are replaced one at a time: notice2 changes index 1 and its
    // neighbours keep their defaults.
    EXPECT_EQ(s.contactLines, (std::vector<std::string>{"Phone 022 1234", "Mail help@maker.example"}));
    ASSERT_EQ(s.legalNotice.size(), 5u);
    EXPECT_EQ(s.legalNotice[0], d.legalNotice[0]);
    EXPECT_EQ(s.legalNotice[1], "Second line of our own");
    EXPECT_EQ(s.legalNotice[4], d.legalNotice[4]);
}

// ---- the about box ----

TEST_F(Support, AboutInfoFromTheVersionTable) {
    dbf::Table::create(app + "version", {{"version", 'N', 5, 2, false}, {"date", 'D', 8, 0, false}});
    dbf::Table::open(app + "version").append({{"version", Decimal::parseOrZero("3.5")}, {"date", dbf::Date(2026, 4, 1)}});
    // The content is no picture on purpose: aboutInfo only has to find the file, whatever the case
    // of its name, and does not decode it.
    writeFile(app + "INDEX.PNG", "not really a picture");
    const AboutInfo info = aboutInfo(app);
    // The version is given two decimals, so 3.5 becomes "3.50", here without the left padding used
    // for the globals. The date is written day first.
    EXPECT_EQ(info.version, "3.50");
    EXPECT_EQ(info.releaseDate, "01/04/2026");
    EXPECT_EQ(fs::path(info.picture).filename(), "INDEX.PNG");
    EXPECT_FALSE(info.softwarePath.empty());
    EXPECT_NE(info.machine.find(" / "), std::string::npos);

    // no table, no picture: empty values, the box still opens
    tav::test::TempDir empty;
    const AboutInfo none = aboutInfo(empty.path());
    EXPECT_EQ(none.version, "");
    EXPECT_EQ(none.releaseDate, "");
    EXPECT_EQ(none.picture, "");
}

TEST_F(Support, AboutBoxShowsItsTexts) {
    AboutInfo info{"3.50", "01/04/2026", "/srv/tds", "HOST / clerk", ""};
    SupportSettings s = defaultSupportSettings();
    s.makerName = "The Maker";
    s.contactLines = {"Line A", "Line B"};
    // The box has no parent, so the test owns it and deletes it.
    std::unique_ptr<QWidget> box(makeAboutBox(info, s));
    EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
    const std::string texts = labelTexts(box.get());
    // The texts are searched in all the labels joined together, so the layout may change freely
    // but not the wording, down to the double blank in the subtitle. The first and last notice
    // lines stand for the whole notice.
    for (const std::string& want : {std::string("Tavrolenix"), std::string("(Software on Tax  Deducted at Source)"),
                                    std::string("ver 3.50"), std::string("Release Date : 01/04/2026"),
                                    std::string("The Maker"), std::string("Line A"), std::string("Line B"),
                                    std::string("Software Path"), std::string("/srv/tds"),
                                    std::string("HOST / clerk"), s.legalNotice[0], s.legalNotice[4]})
        EXPECT_NE(texts.find(want), std::string::npos) << want;
}

TEST_F(Support, EscClosesTheAboutBoxBeforeItsTime) {
    // the wait would last a minute; Esc ends it, and a second About meanwhile shows nothing
    AboutEnd second = AboutEnd::TimedOut;
    // The timer fires from the event loop that the outer showAbout runs while it waits, so this
    // code acts while the first box is open. The inner call must return at once with AlreadyOpen;
    // the box count of one shows that it made no second window.
    QTimer::singleShot(0, [&] {
        second = showAbout(0);
        const auto boxes = visibleWindows("about");
        ASSERT_EQ(boxes.size(), 1u);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(boxes.front(), &esc);
    });
    // Closed, and not TimedOut, tells the caller that the user ended the wait. If Esc were
    // ignored, the test would hang for the full minute.
    EXPECT_EQ(showAbout(60000), AboutEnd::Closed);
    EXPECT_EQ(second, AboutEnd::AlreadyOpen);
    settle();
    EXPECT_TRUE(visibleWindows("about").empty());
}

TEST_F(Support, AboutBoxIsClosedByItsOpenerWhenTheTimeIsOver) {
    // A time of 0 ends the wait at the first chance. The second call further down shows that the
    // mark of an open box is taken back, or it would answer AlreadyOpen.
    EXPECT_EQ(showAbout(0), AboutEnd::TimedOut);
    settle();
    EXPECT_TRUE(visibleWindows("about").empty());
    // and it can be shown again
    EXPECT_EQ(showAbout(0), AboutEnd::TimedOut);
}

// ---- remote support and the toolbar ----

TEST_F(Support, RemoteSupportStartsTheProgramDirectly) {
    // An empty file is enough, since the recording launcher starts nothing. Its folder and name
    // are spelled otherwise than in the message for a missing program, so the lookup has to ignore
    // case.
    writeFile(app + "Support/AnyDesk.EXE", "");
    ui::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(startRemoteSupport(ui::boxes()));
    ASSERT_EQ(launcher.calls.size(), 1u);
    const auto& c = launcher.calls.front();
    EXPECT_EQ(c.kind, launch::RecordingLauncher::Kind::Start);
    // The path passed on has the spelling found on disk, which a file system that tells cases
    // apart requires.
    EXPECT_EQ(c.program, app + "Support/AnyDesk.EXE");
    EXPECT_TRUE(c.args.empty());
    EXPECT_EQ(c.workingDir, app);
    EXPECT_TRUE(boxes.records().empty());
}

TEST_F(Support, MissingRemoteSupportIsTold) {
    ui::ScriptedMessageBoxes boxes;
    // Nothing is started and the user gets a message naming the folder that was searched, so the
    // program can be put in the right place.
    EXPECT_FALSE(startRemoteSupport(ui::boxes()));
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(boxes.texts(),
              QStringList{QString::fromStdString("SUPPORT\\anydesk.exe is not in the application folder " + app +
                                                 ", so it cannot be started.")});
}

TEST_F(Support, ToolbarButtons) {
    writeFile(app + "SUPPORT/anydesk.exe", "");
    // The toolbar buttons work through openers, so the support ones are registered here, after any
    // left by another test are cleared.
    clearOpeners();
    registerSupportOpeners();
    QWidget* bar = openSupportBar();
    ASSERT_TRUE(bar);
    // A second call returns the window already open, so callers need not check for themselves.
    EXPECT_EQ(openSupportBar(), bar);   // one toolbar for the run
    EXPECT_TRUE(bar->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(bar->windowFlags() & Qt::FramelessWindowHint);

    auto* anydesk = bar->findChild<QPushButton*>("anydesk");
    auto* diary = bar->findChild<QPushButton*>("taxdiary");
    ASSERT_TRUE(anydesk && diary);
    EXPECT_EQ(anydesk->text(), "A N Y D E S K");
    EXPECT_EQ(diary->text(), "TAX DIARY");
    anydesk->click();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls.front().program, app + "SUPPORT/anydesk.exe");

    diary->click();
    ASSERT_TRUE(globals().owebform);
    EXPECT_EQ(globals().owebform->objectName(), "taxdiary");
    EXPECT_EQ(globals().owebform->windowTitle(), "IT");
    // No settings file exists in this test, so this is the default site with the deadline page
    // added.
    EXPECT_EQ(addresses.back(), "https://www.incometaxindia.gov.in/Pages/deadline.aspx?lang=eng");

    // it stays for the whole run
    EXPECT_FALSE(bar->close());
    EXPECT_TRUE(bar->isVisible());
    // The fixture's TearDown leaves the openers alone, so a test that registers them clears them
    // itself.
    clearOpeners();
}

// ---- the news strip ----

TEST_F(Support, NewsStripAtTheBottomOfTheScreen) {
    writeFile(app + "tavrolenix.ini", "[support]\nnews_page=https://news.example/today\n");
    // Set by hand so that the expected position does not depend on the real screen.
    globals().screenHeight = 1000;
    QWidget* strip = openNewsStrip();
    ASSERT_TRUE(strip);
    EXPECT_EQ(newsStrip(), strip);
    EXPECT_EQ(openNewsStrip(), strip);   // a second call opens no second strip
    // Only one address was asked for, so the second call above loaded no page either.
    ASSERT_EQ(addresses, (std::vector<std::string>{"https://news.example/today"}));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The strip starts 270 above the bottom of the given height: 1000 - 270 = 730 below the top of
    // the screen. Being 150 high it ends at 880, which leaves 120 free beneath it.
    EXPECT_EQ(strip->geometry().top(), screen.top() + 1000 - 270);
    EXPECT_EQ(strip->width(), screen.width());
    EXPECT_EQ(strip->findChild<QLabel*>("page")->height(), 150);
    EXPECT_TRUE(strip->windowFlags() & Qt::FramelessWindowHint);
    // close() returning false means that the strip refused to go: like the toolbar it stays for
    // the whole run.
    EXPECT_FALSE(strip->close());
    EXPECT_TRUE(strip->isVisible());
}

TEST_F(Support, NewsStripStandsInsideTheMainWindowAndSaysWhenItIsOffline) {
    // openNewsStrip hands back an existing strip, which would have no main window as its parent.
    // Deleting null does nothing, so the test also works when run alone.
    delete newsStrip();   // the strip of an earlier test
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QMainWindow main;
    main.setGeometry(screen);
    // Has to come before the strip is opened, because the parent is chosen at that moment.
    setMainWindow(&main);
    main.show();
    settle();
    globals().screenHeight = 1000;
    QWidget* strip = openNewsStrip();
    ASSERT_TRUE(strip);
    // a part of the main window, so every other window stands above it
    EXPECT_FALSE(strip->isWindow());
    EXPECT_EQ(strip->parentWidget(), &main);
    EXPECT_EQ(strip->mapToGlobal(QPoint(0, 0)).y(), screen.top() + 1000 - 270);
    EXPECT_EQ(strip->height(), 150);
    // The main window moves down by 40 while the strip must keep its place on the screen, so its
    // position inside the window has to change from 730 to 690.
    main.setGeometry(screen.adjusted(0, 40, 0, 0));
    settle();
    EXPECT_EQ(strip->mapToGlobal(QPoint(0, 0)).y(), screen.top() + 1000 - 270);

    QWidget* page = strip->findChild<QLabel*>("page");
    ASSERT_TRUE(page);
    auto* pane = strip->findChild<QStackedWidget*>("pageorline");
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->currentWidget(), page);
    // Called by hand in place of the browser's report. A failed load turns the stack to the line
    // of text, and a later successful one brings back the same page widget, so the strip recovers
    // without being reopened.
    pageLoaded(page, false);
    ASSERT_EQ(pane->currentWidget()->objectName(), "offline");
    EXPECT_EQ(static_cast<QLabel*>(pane->currentWidget())->text(), "The news page cannot be reached now.");
    pageLoaded(page, true);
    EXPECT_EQ(pane->currentWidget(), page);

    // Deleted while its parent still exists; the main window is a local variable, so the global
    // pointer to it is cleared before the test ends.
    delete strip;
    setMainWindow(nullptr);
}

// ---- the maker's page and the tax diary ----

TEST_F(Support, MakersPageWindow) {
    writeFile(app + "tavrolenix.ini", "[support]\nmaker_name=The Maker\nhome_page=https://maker.example/\n");
    QWidget* w = openMakerPage();
    EXPECT_EQ(globals().owebform.data(), w);
    EXPECT_EQ(w->objectName(), "halvweb");
    EXPECT_EQ(w->windowTitle(), "The Maker");
    // 1280 by 768 where the screen has room, else as much as it has (this one is narrower)
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A condition of the test and not of the program: on a wider screen the window would have its
    // full 1280 and the shrinking would go untested.
    ASSERT_LT(screen.width(), 1280);
    // Equal minimum and maximum sizes are how Qt expresses a window that cannot be resized.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_LT(w->width(), screen.width());
    EXPECT_LE(w->height(), 768);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(addresses, (std::vector<std::string>{"https://maker.example/"}));
    // The page fills the whole window, so the fixed size of the window is also the size of the
    // page.
    EXPECT_EQ(w->findChild<QLabel*>("page")->size(), w->size());
}

// The two pages share one place in the globals, and opening either closes whatever is there. The
// QPointers turn null when their windows are deleted, so they show that the old window is really
// gone and not just hidden. Each check follows settle(), which carries out deletions that are
// still pending.
TEST_F(Support, OneWindowHeldByOwebform) {
    // opening the maker's page twice leaves one window, the second
    QPointer<QWidget> first = openMakerPage();
    QPointer<QWidget> second = openMakerPage();
    settle();
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(globals().owebform.data(), second.data());
    EXPECT_EQ(visibleWindows("halvweb").size(), 1u);

    // the tax diary closes the maker's page, and the other way round
    QPointer<QWidget> diary = openTaxDiary();
    settle();
    EXPECT_FALSE(second);
    EXPECT_EQ(globals().owebform.data(), diary.data());
    QPointer<QWidget> again = openMakerPage();
    settle();
    EXPECT_FALSE(diary);
    EXPECT_EQ(globals().owebform.data(), again.data());
    EXPECT_TRUE(visibleWindows("taxdiary").empty());

    // closing it by hand empties the global
    again->close();
    settle();
    // The global must not keep pointing at a deleted window, since the next opener looks there for
    // one to close.
    EXPECT_FALSE(globals().owebform);
}

// The address in the file is not a web address, so the window opens with a text in place of a
// page. The text names the settings file, which tells the user where to correct it.
TEST_F(Support, PageWithoutAUsableAddressSaysSo) {
    setWebContentFactory({});   // the program's own content: no browser is made for a bad address
    writeFile(app + "tavrolenix.ini", "[support]\nhome_page=javascript:alert(1)\n");
    QWidget* w = openMakerPage();
    auto* label = w->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_NE(label->text().toStdString().find("tavrolenix.ini"), std::string::npos);
}

// ---- openers ----

TEST_F(Support, OpenersUseTheMenusNames) {
    clearOpeners();
    registerSupportOpeners();
    // Start-up and the toolbar call these by name, and a misspelt name would only show as
    // something that never opens. Of the five, the two looked up in the menu table below are also
    // served by a bar.
    for (const char* name : {"about", "newfeature", "supportbar", "halvweb", "taxdiary"})
        EXPECT_TRUE(hasOpener(name)) << name;
    // the bars of the menu that these serve
    std::vector<std::string> menuOpeners;
    std::function<void(const std::vector<MenuItem>&)> walk = [&](const std::vector<MenuItem>& items) {
        for (const MenuItem& m : items) {
            // Popups carry no opener of their own and are skipped, but their items are still
            // walked.
            if (!m.opener.empty()) menuOpeners.push_back(m.opener);
            walk(m.items);
        }
    };
    walk(mainMenuPads());
    for (const char* name : {"about", "halvweb"})
        EXPECT_NE(std::find(menuOpeners.begin(), menuOpeners.end(), name), menuOpeners.end()) << name;

    // Running by name must end in the same window as calling openMakerPage directly, held by the
    // same global.
    EXPECT_TRUE(runOpener("halvweb"));
    ASSERT_TRUE(globals().owebform);
    EXPECT_EQ(globals().owebform->objectName(), "halvweb");
    clearOpeners();
}

}  // namespace
