/*
 * Checks the window that offers a company's statement, error and report files, using small files
 * put on disk beforehand. One test walks through returns and quarters and compares the three
 * buttons and the line of missing files with what the folders hold. The other presses the buttons,
 * follows a document to the recording launcher and a statement into its editor and back to disk,
 * then removes a file behind the window's back. Both drive the boxes through choose, as setting an
 * index alone does not count as a user's choice.
 */
#include "statement_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>

#include "fixtures/qtapp.h"
#include "statements/viewer_form.h"

namespace tav::test {
namespace {

// The variable exists only so that the call runs during static initialization, before the tests
// start. The test framework owns the environment and deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using statements::ResultViewer;

// Files of one company as the writers and the utility leave them: a valid Form 26Q
// of quarter 2 (its report in capitals, as another system may name it), an invalid
// Form 27Q of quarter 3 and a consolidated Form 26Q of quarter 2 not yet validated.
class ViewerTest : public StatementFixture {
protected:
    // The folder of return 24 stays empty, which gives the tests a return with nothing to open.
    void SetUp() override {
        StatementFixture::SetUp();
        for (const char* form : {"24", "26", "27"}) ASSERT_TRUE(paths::makeDirs(companyDir() + "RETURN/" + form));
        put("RETURN/26/2A12345B.txt", "1^FH^\r\n");
        put("RETURN/26/2A12345B.HTML", "<html/>");
        // The byte FC is a u umlaut in a single-byte Western encoding; in UTF-8 it would take two
        // bytes.
        put("RETURN/27/3A12345B.txt", "1^FH^\r\n2^BH^M\xFC" "ller^\r\n");
        put("RETURN/27/3A12345Berr.html", "<html/>");
        put("RETURN/26/C2A12345B.txt", "1^FH^\r\n");
    }
    void put(const std::string& rel, const std::string& bytes) {
        // Binary mode keeps the line ends as given on every platform. The temporary stream closes
        // at the end of the statement, so the file is complete when put returns.
        std::ofstream(companyDir() + rel, std::ios::binary) << bytes;
    }
    static void choose(QComboBox* box, int index) {
        // Qt sends activated only when a user picks an entry, not when code sets the index, so it
        // is emitted by hand.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
};

TEST_F(ViewerTest, ButtonsFollowTheFilesOfTheChosenReturnAndQuarter) {
    ResultViewer w;
    EXPECT_EQ(w.windowTitle(), "After Validation Tools");
    EXPECT_EQ(w.vret(), 24) << "the first return is preselected";
    EXPECT_EQ(w.quarter(), 2) << "the quarter that ended last";
    struct Case {
        // The return is an index into the box: 0 to 2 for 24, 26 and 27, and 3 for the
        // consolidated one. The quarter counts from 1.
        int ret, quarter;
        bool input, error, report;
        const char* missing;
    };
    // The first row is the state the window opens in. From then on each row differs from the one
    // before in the return or the quarter alone, so both boxes are seen to refresh the buttons by
    // themselves. The last row returns to an earlier choice to show that buttons come back on.
    const Case cases[] = {
        {0, 2, false, false, false, "Not found: 2A12345B.txt, 2A12345Berr.html, 2A12345B.html"},
        {1, 2, true, false, true, "Not found: 2A12345Berr.html"},
        {2, 2, false, false, false, "Not found: 2A12345B.txt, 2A12345Berr.html, 2A12345B.html"},
        {2, 3, true, true, false, "Not found: 3A12345B.html"},
        {1, 3, false, false, false, "Not found: 3A12345B.txt, 3A12345Berr.html, 3A12345B.html"},
        {3, 3, false, false, false, "Not found: C3A12345B.txt, C3A12345Berr.html, C3A12345B.html"},
        {3, 2, true, false, false, "Not found: C2A12345Berr.html, C2A12345B.html"},
        {1, 2, true, false, true, "Not found: 2A12345Berr.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ret) + " quarter " + std::to_string(c.quarter));
        if (w.returns()->currentIndex() != c.ret) choose(w.returns(), c.ret);
        if (w.quarter() != c.quarter) choose(w.period(), c.quarter - 1);
        EXPECT_EQ(w.inputButton()->isEnabled(), c.input);
        EXPECT_EQ(w.errorButton()->isEnabled(), c.error);
        EXPECT_EQ(w.reportButton()->isEnabled(), c.report);
        EXPECT_EQ(w.missing()->text(), c.missing);
    }
}

TEST_F(ViewerTest, ReportsOpenInTheBrowserAndTheStatementInAnEditorThatSavesIt) {
    ResultViewer w;
    choose(w.returns(), 2);
    // Index 2 of the period box is quarter 3.
    choose(w.period(), 2);
    w.errorButton()->click();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, launch::RecordingLauncher::Kind::OpenDocument);
    EXPECT_EQ(launcher.calls[0].path, companyDir() + "RETURN/27/3A12345Berr.html");

    w.inputButton()->click();
    // The editor is a window of its own, so it is looked for among the top-level widgets by object
    // name. The cast of the null pointer gives both returns of the lambda the same type.
    auto* editor = qobject_cast<statements::StatementEditor*>(
        [] {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->objectName() == "statementeditor") return t;
            return static_cast<QWidget*>(nullptr);
        }());
    ASSERT_NE(editor, nullptr);
    // The single byte FC arrives as one character, CRLF as a plain line break, and the final line
    // end adds no empty line.
    EXPECT_EQ(editor->edit()->toPlainText(), QString("1^FH^\n2^BH^M\u00FCller^"));
    editor->edit()->setPlainText(QString("1^FH^\n2^BH^M\u00FCller Stra\u00DFe^"));
    ASSERT_TRUE(editor->save());
    // Saving restores CRLF, ends the last line although the edited text did not, and writes one
    // byte per accented letter. The literal is split after DF because the e that follows is a hex
    // digit and would be read as part of the escape.
    EXPECT_EQ(readFile(companyDir() + "RETURN/27/3A12345B.txt"), "1^FH^\r\n2^BH^M\xFCller Stra\xDF" "e^\r\n");
    editor->close();
    // No event loop runs here, so a deletion posted by the closing is delivered by hand. The
    // editor pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // a report removed after the buttons were set: the press opens nothing and says so
    std::filesystem::remove(companyDir() + "RETURN/27/3A12345Berr.html");
    // The earlier opening is forgotten, so an empty list proves that the second press launched
    // nothing.
    launcher.calls.clear();
    w.errorButton()->click();
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_FALSE(w.errorButton()->isEnabled());
    EXPECT_EQ(w.missing()->text(), "Not found: 3A12345Berr.html, 3A12345B.html");
}

}  // namespace
}  // namespace tav::test
