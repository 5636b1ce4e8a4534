/*
 * Checks how the validation utility is started for a finished statement: the text of the batch
 * file first, then the launch itself. batchText turns the set of paths from validationFiles into
 * one command line, or gives nothing when a path cannot be quoted; launchValidation looks for the
 * utility and Java, leaves the batch file, tells the user and starts the program through the
 * current launcher. Most launch tests use a recording launcher and so start no process; the last
 * one runs a shell script to see the arguments as a real process receives them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"
#include "platform/clock/clock.h"
#include "platform/launch/launch.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"
#include "statements/fvu.h"

namespace tav::test {
namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using statements::batchText;
using statements::LaunchOutcome;
using statements::launchValidation;
using statements::validationFiles;

// Binary mode keeps the \r\n pairs as they are in the file, which the comparison with the batch
// text depends on.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ValidationBatch, LineBytesForTheStatementKinds) {
    struct Case {
        const char* what;
        std::string statement, csi, line;
    };
    // The .err and .fvu paths are the statement's path with its ending exchanged. A percent sign
    // is doubled because a batch file would otherwise take it as the start of a variable. An
    // absent challan file still gives an empty pair of quotes, so the arguments after it keep
    // their places.
    const std::vector<Case> cases = {
        {"with deposits", "C:\\TAV\\LED\\RETURN\\26\\2A12345B.txt", "C:\\TAV\\CSI\\MUMA12345B151025.csi",
         "start javaw -jar TDS_FVU_STANDALONE.jar \"C:\\TAV\\LED\\RETURN\\26\\2A12345B.txt\" "
         "\"C:\\TAV\\LED\\RETURN\\26\\2A12345B.err\" \"C:\\TAV\\LED\\RETURN\\26\\2A12345B.fvu\" \"0\" \"9.2\" \"1\" "
         "\"C:\\TAV\\CSI\\MUMA12345B151025.csi\" \"\"\r\n\r\n"},
        {"NIL statement", "/tav/LED/RETURN/26/2A12345B.txt", "",
         "start javaw -jar TDS_FVU_STANDALONE.jar \"/tav/LED/RETURN/26/2A12345B.txt\" "
         "\"/tav/LED/RETURN/26/2A12345B.err\" \"/tav/LED/RETURN/26/2A12345B.fvu\" \"0\" \"9.2\" \"1\" \"\" \"\"\r\n\r\n"},
        {"percent doubled", "/tav/A%B/RETURN/26/2A12345B.txt", "",
         "start javaw -jar TDS_FVU_STANDALONE.jar \"/tav/A%%B/RETURN/26/2A12345B.txt\" "
         "\"/tav/A%%B/RETURN/26/2A12345B.err\" \"/tav/A%%B/RETURN/26/2A12345B.fvu\" \"0\" \"9.2\" \"1\" \"\" "
         "\"\"\r\n\r\n"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> text = batchText(validationFiles(c.statement, c.csi));
        ASSERT_TRUE(text) << c.what;
        EXPECT_EQ(*text, c.line) << c.what;
    }
    // A quote would end the quoted argument early, and a line break would end the command, so such
    // a path gives no text at all instead of an altered one.
    for (const char* bad : {"/tav/A\"B/1.txt", "/tav/A\rB/1.txt", "/tav/A\nB/1.txt"})
        EXPECT_FALSE(batchText(validationFiles(bad, ""))) << bad;
    // The challan file's path is held to the same rule as the statement's.
    EXPECT_FALSE(batchText(validationFiles("/tav/1.txt", "/tav/CSI/\"x.csi")));
}

// Gives each test its own application folder with one statement in it, but neither a jar nor
// settings, so a test adds exactly the pieces it wants found. The launcher and the folder are
// global state and have to be put back afterwards.
class ValidationLaunch : public ::testing::Test {
protected:
    // The globals are reset before xwdir is set, as the reset would wipe it. root ends in a slash
    // because paths are formed by plain joining.
    void SetUp() override {
        shell::resetGlobals();
        root = dir.path() + "/";
        shell::globals().xwdir = root;
        paths::setAppDir(dir.path());
        launch::setLauncher(&launcher);
        statement = root + "LED/RETURN/26/2A12345B.txt";
        ASSERT_TRUE(paths::makeDirs(root + "LED/RETURN/26"));
        std::ofstream(statement) << "FH^\r\n";
    }
    // The launcher is a member of the test object, so the global pointer to it must be cleared
    // before the object is destroyed.
    void TearDown() override {
        launch::setLauncher(nullptr);
        paths::setAppDir("");
        shell::resetGlobals();
    }
    // Opening the stream empties the file, so a second call in a test replaces the Java path
    // instead of adding another.
    void settings(const std::string& java) {
        std::ofstream(root + "tavrolenix.ini") << "[validation]\njava_runtime=" << java << "\n";
    }
    // The name is in lower case while the messages and the batch line use capitals; on a file
    // system that tells case apart, the tests pass just because the search ignores it.
    void utility() { std::ofstream(root + "tds_fvu_standalone.jar") << "stand-in"; }

    TempDir dir;
    std::string root, statement;
    launch::RecordingLauncher launcher;
    ui::ScriptedMessageBoxes boxes;
};

TEST_F(ValidationLaunch, StartsTheUtilityDirectlyAndLeavesTheBatch) {
    utility();
    settings("/bin/true");
    // This file is never created, yet the launch succeeds: its path is passed on without a check
    // that it exists.
    const std::string csi = root + "CSI/MUMA12345B151025.csi";
    EXPECT_EQ(launchValidation(statement, csi, ui::boxes()), LaunchOutcome::Started);
    ASSERT_EQ(launcher.calls.size(), 1u);
    const auto& call = launcher.calls[0];
    EXPECT_EQ(call.program, "/bin/true");
    EXPECT_EQ(call.workingDir, root);
    const std::string stem = root + "LED/RETURN/26/2A12345B";
    // the jar is found whatever the case of its name
    EXPECT_EQ(call.args, (std::vector<std::string>{"-jar", root + "tds_fvu_standalone.jar", stem + ".txt", stem + ".err",
                                                   stem + ".fvu", "0", "9.2", "1", csi, ""}));
    // The batch file is left beside the direct start and holds the same command in quoted form.
    EXPECT_EQ(readAll(root + "TDS_FVU.bat"), *batchText(validationFiles(statement, csi)));
    // said once its pieces are there, before it starts
    EXPECT_EQ(boxes.texts(), QStringList{"File validation with FVU version 9.2 in progress"});
}

TEST_F(ValidationLaunch, MissingPiecesAreToldAndNothingStarts) {
    // Java is present here and the jar is not, so the outcome can come from the jar alone; the
    // next call turns that round.
    settings("/bin/true");
    EXPECT_EQ(launchValidation(statement, "", ui::boxes()), LaunchOutcome::NoUtility);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains("TDS_FVU_STANDALONE.jar was not found"));
    EXPECT_TRUE(boxes.texts()[0].contains(QString::fromStdString(root)));

    utility();
    settings(root + "jre/bin/java");
    EXPECT_EQ(launchValidation(statement, "", ui::boxes()), LaunchOutcome::NoJava);
    EXPECT_TRUE(boxes.texts().back().contains("Java runtime"));
    EXPECT_TRUE(boxes.texts().back().contains(QString::fromStdString(root + "jre/bin/java")));

    // A bare name, unlike the full path before it, has no folder to look in and must be refused
    // just the same.
    settings("no-such-java-runtime-here");
    EXPECT_EQ(launchValidation(statement, "", ui::boxes()), LaunchOutcome::NoJava);
    EXPECT_TRUE(launcher.calls.empty());
    // nothing said it was in progress
    for (const QString& t : boxes.texts()) EXPECT_FALSE(t.contains("in progress")) << t.toStdString();
}

TEST_F(ValidationLaunch, AQuoteInAPathWritesNoBatchAndStartsNothing) {
    // Both pieces are in place, so the refusal can come from the quote in the path alone.
    utility();
    settings("/bin/true");
    EXPECT_EQ(launchValidation(root + "LED/RETURN/26/2\"x.txt", "", ui::boxes()), LaunchOutcome::Refused);
    EXPECT_FALSE(std::filesystem::exists(root + "TDS_FVU.bat"));
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(boxes.texts().size(), 1);
}

// The real launcher with a stand-in utility: a script in place of Java that records
// the arguments it receives and writes the error file, as the utility does.
TEST_F(ValidationLaunch, StandInUtilityReceivesEachArgumentWhole) {
    // Takes out the recording launcher that SetUp put in, so the script really runs.
    launch::setLauncher(nullptr);
    utility();
    const std::string java = root + "stand-in-java";
    // The fourth argument is the .err path, after -jar, the jar and the statement. The script
    // writes args.txt before it, so once the .err file exists the arguments are complete. The
    // stream is a temporary and closes at the end of the statement, before the script is run.
    std::ofstream(java) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << root
                        << "args.txt\"\nprintf 'checked\\n' > \"$4\"\n";
    std::filesystem::permissions(java, std::filesystem::perms::owner_all);
    settings(java);
    // Percent, blanks and an ampersand mean something to a shell or a batch file. The direct start
    // must hand them over unchanged, with the percent sign single.
    const std::string odd = root + "A%B & C/RETURN/26/";
    ASSERT_TRUE(paths::makeDirs(odd));
    const std::string path = odd + "2A12345B.txt";
    std::ofstream(path) << "FH^\r\n";
    ASSERT_EQ(launchValidation(path, "", ui::boxes()), LaunchOutcome::Started);
    // The process runs on its own after the launch returns, so the test polls for its file and
    // gives up after 20 seconds.
    QElapsedTimer waited;
    waited.start();
    while (!std::filesystem::exists(odd + "2A12345B.err") && waited.elapsed() < 20000) QThread::msleep(20);
    // The shell creates the .err file before printf writes to it, so its existence does not yet
    // mean that the text is there.
    QThread::msleep(50);
    EXPECT_EQ(readAll(odd + "2A12345B.err"), "checked\n");
    // One line per argument: the two empty ones at the end, the challan file and the last, show as
    // two blank lines after the 1.
    EXPECT_EQ(readAll(root + "args.txt"), "-jar\n" + root + "tds_fvu_standalone.jar\n" + path + "\n" + odd +
                                             "2A12345B.err\n" + odd + "2A12345B.fvu\n0\n9.2\n1\n\n\n");
}

}  // namespace
}  // namespace tav::test
