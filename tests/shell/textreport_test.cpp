#include "shell/textreport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"
#include "platform/launch/launch.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/textscreen.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::shell;
using Key = ScriptedTextKeys::Key;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const Key kEnter{Qt::Key_Return, QStringLiteral("\r")};
Key letter(char c) { return {Qt::Key_A + (std::toupper(c) - 'A'), QString(QLatin1Char(c))}; }
Key arrow(Qt::Key k) { return {k, {}}; }

class TextReport : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        globals().xccode = "ABC12";
        launch::setLauncher(&launcher);
        setMainWindow(&window);
    }
    void TearDown() override {
        launch::setLauncher(nullptr);
        setMainWindow(nullptr);
        resetGlobals();
    }
    std::string at(const std::string& name) const { return dir.path() + "/" + name; }

    test::TempDir dir;
    launch::RecordingLauncher launcher;
    QMainWindow window;
};

}  // namespace

TEST_F(TextReport, ReportReachesTheViewerAsTheCompanysCopy) {
    installStandardMenu(&window);   // a report run while another menu bar is shown
    PrinterCodes codes;
    codes.bon = "\x1b" "E";
    codes.sqzon = "\x0f";
    ASSERT_TRUE(proff(&codes, dir.path()));
    EXPECT_TRUE(codes.bon.empty());
    EXPECT_TRUE(codes.sqzon.empty());
    reportLine("FORM NO. 16");
    reportLine();
    reportWrite("Total  1,200.00");
    reportLine();

    const std::string shown = prshow();

    const std::string expected = "FORM NO. 16\r\n\r\nTotal  1,200.00\r\n";
    EXPECT_EQ(shown, at("ABC12.txt"));
    EXPECT_EQ(bytesOf(at("report.rpt")), expected);
    EXPECT_EQ(bytesOf(at("ABC12.txt")), expected);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, launch::RecordingLauncher::Kind::ShowTextFile);
    EXPECT_EQ(launcher.calls[0].path, at("ABC12.txt"));
    EXPECT_TRUE(mainMenuShown(&window));
    EXPECT_FALSE(reportRunning());
}

TEST_F(TextReport, SecondReportReplacesTheFirstEverywhere) {
    std::ofstream(at("abc12.TXT")) << "an old copy of another spelling";
    ASSERT_TRUE(proff(nullptr, dir.path()));
    reportLine("a long first report with many characters");
    prshow();
    ASSERT_TRUE(proff(nullptr, dir.path()));
    reportLine("second");
    const std::string shown = prshow();

    EXPECT_EQ(bytesOf(at("report.rpt")), "second\r\n");
    EXPECT_EQ(bytesOf(shown), "second\r\n");
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"abc12.TXT", "report.rpt"}));
}

TEST_F(TextReport, WithoutAViewerTheMessageGivesTheCopysPath) {
    launcher.result = false;
    ui::ScriptedMessageBoxes boxes{ui::answer::Ok};
    ASSERT_TRUE(proff(nullptr, dir.path()));
    reportLine("x");
    EXPECT_EQ(prshow(), at("ABC12.txt"));
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].text.toStdString(),
              "The report is saved as " + at("ABC12.txt") + ", but no program could be started to show it.");
    EXPECT_EQ(boxes.records()[0].flags, 64);
}

TEST_F(TextReport, CompanyCodeThatIsNoFileNameIsRefused) {
    globals().xccode = "../X";
    ui::ScriptedMessageBoxes boxes{ui::answer::Ok};
    ASSERT_TRUE(proff(nullptr, dir.path()));
    reportLine("x");
    EXPECT_TRUE(prshow().empty());
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains("../X"));
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"report.rpt"});
    EXPECT_TRUE(mainMenuShown(&window));
}

TEST_F(TextReport, MessageTextIsLaidOutOnOneOrThreeRows) {
    const std::string words = "Not Able To Create Computer Media File because the folder is missing or read only now";
    const struct {
        std::string text;
        std::vector<int> rows;
    } cases[] = {
        {std::string(38, 'a'), {4}},
        {std::string(30, 'a') + " " + std::string(8, 'b'), {2, 4}},
        {words, {2, 4, 6}},
    };
    for (const auto& c : cases) {
        TextWindow w(TextWindowKind::Message, c.text);
        std::vector<int> rows;
        for (const auto& [offset, line] : w.textRows()) {
            rows.push_back(offset);
            EXPECT_EQ(line.size(), 38) << c.text;
        }
        EXPECT_EQ(rows, c.rows) << c.text;
    }
    // no word is split, and the words come back in order
    TextWindow w(TextWindowKind::Message, words);
    QStringList back;
    for (const auto& [offset, line] : w.textRows()) back << line.trimmed();
    EXPECT_EQ(back.join(' ').toStdString(), words);

    // 120 characters: the last 6 are never shown
    TextWindow cut(TextWindowKind::Message, std::string(114, 'x') + "TAIL!!");
    EXPECT_EQ(cut.text().size(), 114);
    EXPECT_FALSE(cut.text().contains('T'));
}

TEST_F(TextReport, MessageWindowIsFramedAndPutsTheScreenBack) {
    std::vector<std::vector<Tone>> rung;
    setBellHandler([&](const std::vector<Tone>& t) { rung.push_back(t); });
    ScriptedTextKeys keys{{Qt::Key_X, "x"}, kEnter};
    keys.cells().put(12, 30, "UNDER");

    messes("This code does not exist !");

    setBellHandler({});
    ASSERT_EQ(keys.texts(), QStringList{"This code does not exist !"});
    const auto& s = keys.shown()[0].screen;
    EXPECT_EQ(s[10].mid(20, 41), QChar(0x2554) + QString(12, QChar(0x2550)) + "<< Message >>" + QString(14, QChar(0x2550)) +
                                     QChar(0x2557));
    EXPECT_EQ(s[18].mid(25, 31), "<< Press ENTER to continue.. >>");
    EXPECT_EQ(s[14].mid(22, 38).trimmed(), "This code does not exist !");
    EXPECT_EQ(s[12].mid(21, 39).trimmed(), "");   // the window is cleared inside
    EXPECT_EQ(keys.frames().size(), 2u);           // another key draws it again in place
    EXPECT_EQ(keys.cells().text(12, 30, 5), "UNDER");
    EXPECT_FALSE(keys.cells().at(10, 20).drawn);
    EXPECT_EQ(rung, (std::vector<std::vector<Tone>>{{{600, 3}, {450, 2}}}));
    EXPECT_TRUE(keys.notes().isEmpty());
}

TEST_F(TextReport, ArrowsMoveTheWindowButNotOffTheScreen) {
    TextWindow w(TextWindowKind::Message, "x");
    for (int i = 0; i < 15; ++i) w.key(Qt::Key_Up, {});
    EXPECT_EQ(w.top(), 0);
    for (int i = 0; i < 30; ++i) w.key(Qt::Key_Right, {});
    EXPECT_EQ(w.right(), 79);
    for (int i = 0; i < 30; ++i) w.key(Qt::Key_Down, {});
    EXPECT_EQ(w.bottom(), 24);
    w.key(Qt::Key_Left, {});
    EXPECT_EQ(w.left(), 38);
    EXPECT_EQ(w.key(Qt::Key_Enter, {}), TextWindow::Result::Close);

    // the long message moves for no key
    TextWindow d(TextWindowKind::LongMessage, "x");
    EXPECT_EQ(d.key(Qt::Key_Up, {}), TextWindow::Result::Stay);
    EXPECT_EQ(d.top(), 10);
}

TEST_F(TextReport, LongMessageIsCutWithoutRegardToWords) {
    const std::string text = std::string(39, 'a') + " bcdefghij" + std::string(120, 'c');
    TextWindow w(TextWindowKind::LongMessage, text);
    ASSERT_EQ(w.textRows().size(), 4u);
    EXPECT_EQ(w.textRows()[0].second, QString(39, 'a') + " ");
    EXPECT_EQ(w.textRows()[1].second.left(9), "bcdefghij");
    EXPECT_EQ(w.textRows()[3].first, 8);
    EXPECT_EQ(w.text().size(), 160);

    TextWindow shortText(TextWindowKind::LongMessage, std::string(40, 'z'));
    ASSERT_EQ(shortText.textRows().size(), 1u);
    EXPECT_EQ(shortText.textRows()[0].first, 4);
}

TEST_F(TextReport, QuestionsTakeOnlyYesOrNo) {
    std::vector<std::vector<Tone>> rung;
    setBellHandler([&](const std::vector<Tone>& t) { rung.push_back(t); });
    {
        ScriptedTextKeys keys{letter('x'), kEnter, arrow(Qt::Key_Left), letter('y'), kEnter};
        EXPECT_EQ(quest("Overwrite ?"), 'Y');
        // Enter with X gave the notice, shown before the next key
        ASSERT_EQ(keys.frames().size(), 5u);
        EXPECT_TRUE(keys.frames()[2][1].contains("Enter Y-Yes or N-No !"));
        EXPECT_FALSE(keys.frames()[3][1].contains("Enter Y-Yes or N-No !"));
        EXPECT_TRUE(keys.frames()[1][18].contains("<< Press [ Y - Yes, N - No ]   >>X"));
        EXPECT_TRUE(keys.notes().isEmpty());
    }
    EXPECT_EQ(rung, (std::vector<std::vector<Tone>>{{{600, 10}}}));
    setBellHandler({});
    {
        ScriptedTextKeys keys{letter('x'), kEnter, letter('n'), kEnter};
        EXPECT_EQ(p_quest("Print ?"), 'N');
        EXPECT_EQ(keys.frames().size(), 4u);   // X was not taken: Enter stayed
        EXPECT_TRUE(keys.frames()[1][24].startsWith("Print ? "));
    }
    {
        ScriptedTextKeys keys;   // nothing scripted: the question gets N
        EXPECT_EQ(quest("Go on ?"), 'N');
        EXPECT_FALSE(keys.notes().isEmpty());
    }
}

TEST_F(TextReport, BellsSwitchTheBell) {
    std::vector<std::vector<Tone>> rung;
    setBellHandler([&](const std::vector<Tone>& t) { rung.push_back(t); });
    bells();
    EXPECT_FALSE(bellOn());
    bel();
    EXPECT_TRUE(bellOn());
    setBellHandler({});
    EXPECT_EQ(rung.size(), 2u);
    EXPECT_EQ(rung[1], (std::vector<Tone>{{600, 3}, {450, 2}}));
}

TEST_F(TextReport, WaitBoxComesAndGoes) {
    ScriptedTextKeys keys;
    waits("Please wait");
    EXPECT_TRUE(keys.cells().row(1).endsWith(QString("Please wait ") + QChar(u'\u2502')));
    waitsoff();
    EXPECT_FALSE(keys.cells().anyDrawn());
}

// The widget itself: the window is drawn on the main window's character screen and
// Enter typed there closes it.
TEST_F(TextReport, MessageOnTheRealScreenClosesOnEnter) {
    setBellHandler([](const std::vector<Tone>&) {});
    auto* screen = new ui::TextScreen;
    window.setCentralWidget(screen);
    window.show();
    bool drawn = false;
    QTimer::singleShot(0, screen, [screen, &drawn] {
        drawn = screen->cells().row(14).contains("Saved");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QCoreApplication::sendEvent(screen, &enter);
    });
    messes("Saved");
    setBellHandler({});
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(screen->cells().anyDrawn());
}
