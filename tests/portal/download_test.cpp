// The utility downloads against a local HTTPS server with a test certificate: the
// file written whole under its own name, the message and the folder shown; a 404, a
// body cut short and an http address write nothing and keep an earlier file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/fixtures.h"
#include "portal/portal_fixture.h"
#include "fixtures/qtapp.h"
#include "platform/launch/launch.h"
#include "platform/net/net.h"
#include "portal/https_server.h"
#include "portal/portal.h"

using namespace tav;
using namespace tav::portal;
namespace fs = std::filesystem;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// How long, in milliseconds, a download may stay idle. The limit on its whole duration is a
// separate, optional last argument of downloadUtility.
constexpr int kLimitMs = 5000;

// Shared set-up for the downloads: a local server, a launcher that records calls instead of
// opening anything, and the messages said. flagsSaid runs parallel to said only until a test
// clears said; after that the newest flag is flagsSaid.back().
class Downloads : public ::testing::Test {
protected:
    // The trusted certificates and the launcher are set for the whole process, so TearDown has to
    // undo both. The launcher is a member passed by address and must be unregistered before the
    // fixture is destroyed.
    void SetUp() override {
        net::setExtraTrustedCertificates({test::HttpsServer::certificate()});
        launch::setLauncher(&launcher);
        // Only the name is set; the folder does not exist yet. Tests that need an earlier file
        // create it themselves, and otherwise a successful download has to create it.
        folder = dir.path() + "/download";
    }
    void TearDown() override {
        launch::setLauncher(nullptr);
        net::setExtraTrustedCertificates({});
    }
    // Stands in for the message box: it notes the text and the style and answers Ok at once, so no
    // test waits for a user. It captures this and must not outlive the fixture.
    ui::Ask recorder() {
        return [this](const std::string& text, int flags) {
            said.push_back(text);
            flagsSaid.push_back(flags);
            return ui::answer::Ok;
        };
    }
    // The error code makes a missing folder give an empty list instead of an exception. The names
    // are sorted because directory order is unspecified.
    std::vector<std::string> filesIn() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    test::TempDir dir;
    std::string folder;
    test::HttpsServer server;
    launch::RecordingLauncher launcher;
    std::vector<std::string> said;
    std::vector<int> flagsSaid;
};

}  // namespace

TEST_F(Downloads, AUtilityIsWrittenWholeAndItsFolderShownTwice) {
    // The length is given because the data contains a zero byte; without it the array would end
    // after three bytes. The bytes E9 and FF would show up any text conversion on the way to disk.
    const QByteArray first("MZ\x90\x00 first setup \xE9\xFF", 19);
    server.answer("/e-TDS-TCS_RPU.exe", 200, first);
    ASSERT_TRUE(downloadUtility(utility("rpu"), server.site().toStdString(), folder, recorder(), kLimitMs));
    EXPECT_EQ(test::fileText(folder + "/e-TDS-TCS_RPU.exe"), first.toStdString());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "File downloaded in folder \"" + folder + "\" ");
    EXPECT_EQ(flagsSaid[0], ui::style::Information);

    // the second run replaces the file; nothing is ever started, the folder is shown each time
    const QByteArray second(4096, 'x');
    // The new body differs in length and content, so a file that was appended to or only partly
    // overwritten would not compare equal.
    server.answer("/e-TDS-TCS_RPU.exe", 200, second);
    // This time the site ends in a slash; the address must come out the same as without one.
    ASSERT_TRUE(downloadUtility(utility("rpu"), server.site().toStdString() + "/", folder, recorder(), kLimitMs));
    EXPECT_EQ(test::fileText(folder + "/e-TDS-TCS_RPU.exe"), second.toStdString());
    EXPECT_EQ(filesIn(), (std::vector<std::string>{"e-TDS-TCS_RPU.exe"}));
    ASSERT_EQ(launcher.calls.size(), 2u);
    for (const auto& c : launcher.calls) {
        EXPECT_EQ(c.kind, launch::RecordingLauncher::Kind::OpenFolder);
        EXPECT_EQ(c.path, folder);
    }
    EXPECT_EQ(server.requests(), 2);

    // a folder no file browser can show is said after the file is in place
    launcher.result = false;
    // Clears the messages of the two earlier runs. The download still returns true although the
    // folder cannot be shown, and the message about the file comes before the one about the
    // folder.
    said.clear();
    ASSERT_TRUE(downloadUtility(utility("rpu"), server.site().toStdString(), folder, recorder(), kLimitMs));
    EXPECT_EQ(said, (std::vector<std::string>{"File downloaded in folder \"" + folder + "\" ",
                                              "No file browser could be started to show the folder " + folder + "."}));
}

// Checks the table behind utility(): the path asked for, the name on disk and the wait text.
TEST_F(Downloads, EachUtilityHasItsPathAndFileName) {
    struct Case {
        const char* opener;
        const char* path;
        const char* file;
        const char* wait;
    };
    // The path and the file name are separate because they can differ: the converter is fetched as
    // .rar but saved as .zip. The wait texts are compared exactly, including the blank before the
    // comma that rpu lacks.
    const Case cases[] = {
        {"rpu", "/e-TDS-TCS_RPU.exe", "e-TDS-TCS_RPU.exe", "Downloading,Please wait"},
        {"pdfconv", "/TRACES-PDF-CONVERTER.rar", "TRACES-PDF-CONVERTER.zip", "Downloading ,Please wait"},
        {"just", "/TRACES-Justification-Report-Generation-Utility.xls",
         "TRACES-Justification-Report-Generation-Utility.xls", "Downloading ,Please wait"},
    };
    for (const Case& c : cases) {
        server.answer(c.path, 200, QByteArray("body of ") + c.opener);
        EXPECT_STREQ(utility(c.opener).waitText, c.wait);
        ASSERT_TRUE(downloadUtility(utility(c.opener), server.site().toStdString(), folder, recorder(), kLimitMs))
            << c.opener;
        EXPECT_EQ(test::fileText(folder + "/" + c.file), std::string("body of ") + c.opener);
    }
    // The server keeps its paths across the loop, so this also shows that each utility was
    // requested once and in order.
    EXPECT_EQ(server.paths(), (QStringList{"/e-TDS-TCS_RPU.exe", "/TRACES-PDF-CONVERTER.rar",
                                           "/TRACES-Justification-Report-Generation-Utility.xls"}));
}

TEST_F(Downloads, AFailureSaysWhatFailedAndKeepsTheEarlierFile) {
    fs::create_directories(folder);
    // Puts a file under the target name, so a failed download that touched it would be noticed.
    test::writeText(folder + "/e-TDS-TCS_RPU.exe", "earlier setup");

    struct Case {
        const char* name;
        int status;
        bool cut;
        const char* told;   // part of the message
    };
    // Both cases send a body. With the 404 it must be ignored because of the status; in the second
    // the status is 200, and only the early end of the body marks the failure.
    const Case cases[] = {
        {"not found", 404, false, "the site answered 404"},
        {"cut short", 200, true, "failed"},
    };
    for (const Case& c : cases) {
        // Emptied for each case so that exactly one message can be expected. flagsSaid keeps
        // growing, which is why its last entry is read below.
        said.clear();
        server.answer("/e-TDS-TCS_RPU.exe", c.status, QByteArray(20000, 'n'), c.cut);
        EXPECT_FALSE(downloadUtility(utility("rpu"), server.site().toStdString(), folder, recorder(), kLimitMs)) << c.name;
        ASSERT_EQ(said.size(), 1u) << c.name;
        EXPECT_NE(said[0].find("The download of e-TDS-TCS_RPU.exe from " + server.site().toStdString() +
                               "/e-TDS-TCS_RPU.exe failed"),
                  std::string::npos)
            << said[0];
        EXPECT_NE(said[0].find(c.told), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("No file was written."), std::string::npos) << said[0];
        EXPECT_EQ(flagsSaid.back(), ui::style::Stop);
        // the earlier file as it was, and no part-file beside it
        EXPECT_EQ(test::fileText(folder + "/e-TDS-TCS_RPU.exe"), "earlier setup") << c.name;
        EXPECT_EQ(filesIn(), (std::vector<std::string>{"e-TDS-TCS_RPU.exe"})) << c.name;
    }
    EXPECT_TRUE(launcher.calls.empty());
    // Two cases and two requests: a failed download is not tried again.
    EXPECT_EQ(server.requests(), 2);
}

TEST_F(Downloads, AServerThatTricklesBytesIsCutOffAtTheWholeLimit) {
    fs::create_directories(folder);
    test::writeText(folder + "/TRACES-PDF-CONVERTER.zip", "earlier archive");
    // a byte every 50 ms: never idle for the 5 seconds allowed, done only after 20 seconds
    server.trickle("/TRACES-PDF-CONVERTER.rar", QByteArray(400, 'r'), 50);
    // The last argument limits the whole download to 1500 ms, which the message gives as 2
    // seconds. At one byte every 50 ms about 30 of the 400 bytes have been sent by then, so the
    // idle limit is not what stops it.
    EXPECT_FALSE(downloadUtility(utility("pdfconv"), server.site().toStdString(), folder, recorder(), kLimitMs, 1500));
    ASSERT_EQ(said.size(), 1u);
    // named as the site has it, with what stopped it
    EXPECT_EQ(said[0], "The download of TRACES-PDF-CONVERTER.rar from " + server.site().toStdString() +
                           "/TRACES-PDF-CONVERTER.rar failed: the download from 127.0.0.1 took longer than 2 seconds "
                           "and was stopped. No file was written.");
    EXPECT_EQ(test::fileText(folder + "/TRACES-PDF-CONVERTER.zip"), "earlier archive");
    EXPECT_EQ(filesIn(), (std::vector<std::string>{"TRACES-PDF-CONVERTER.zip"}));
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(Downloads, OnlyAnHttpsSiteWithATrustedCertificateIsAsked) {
    server.answer("/e-TDS-TCS_RPU.exe", 200, "setup");
    // an http address: refused before any request, naming the setting
    const std::string http = "http://127.0.0.1:" + std::to_string(server.port());
    // The http address uses the port of the running server, so a request sent in spite of the
    // scheme would reach it; the count of 0 below shows that none was.
    EXPECT_FALSE(downloadUtility(utility("rpu"), http, folder, recorder(), kLimitMs));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "The download site \"" + http +
                           "\" set as download_site in tavrolenix.ini is not an https address, so nothing was downloaded.");
    EXPECT_EQ(server.requests(), 0);

    // a certificate nobody trusts: the connection fails, nothing is written
    net::setExtraTrustedCertificates({});
    said.clear();
    // The site and the answer are those of a working download; only the trust given in SetUp is
    // gone. TearDown empties the list again, which does no harm.
    EXPECT_FALSE(downloadUtility(utility("rpu"), server.site().toStdString(), folder, recorder(), kLimitMs));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("No file was written."), std::string::npos) << said[0];
    EXPECT_FALSE(fs::exists(folder + "/e-TDS-TCS_RPU.exe"));
    EXPECT_TRUE(launcher.calls.empty());
}
