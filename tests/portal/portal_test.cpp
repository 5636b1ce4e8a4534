// The CSI downloads, the TRACES downloads and the PAN verification: what the portal
// programs are started with, the files deleted before a CSI download, the requests
// listed and marked.
#include "portal/portal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/qtapp.h"
#include "platform/clock/clock.h"
#include "portal/portal_fixture.h"

using namespace tav;
using namespace tav::portal;
using dbf::Date;
namespace fs = std::filesystem;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class Portal : public test::PortalFixture {
protected:
    Place place() const { return {root, "ABC12"}; }
    std::vector<std::string> said;
    ui::Ask recorder() {
        return [this](const std::string& text, int) {
            said.push_back(text);
            return ui::answer::Ok;
        };
    }
    std::vector<std::string> csiFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(root + "CSI")) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST(CsiRules, DateChecksInOrder) {
    struct Case {
        Date from, to;
        const char* message;   // empty: passes
        int box;
    };
    const Case cases[] = {
        {Date(), Date(), "From Date cannot be Blank !", 0},
        {Date(), Date(2026, 1, 5), "From Date cannot be Blank !", 0},
        {Date(2025, 4, 1), Date(), "Date cannot be Blank !", 1},
        {Date(2026, 1, 5), Date(2026, 1, 4), "Report Ending Date cannot be less than Starting Date !", 1},
        {Date(2026, 1, 5), Date(2026, 1, 5), "", 0},
        {Date(2025, 4, 1), Date(2026, 3, 31), "", 0},
    };
    for (const Case& c : cases) {
        const auto fault = csiDateFault(c.from, c.to);
        if (*c.message == 0) {
            EXPECT_FALSE(fault) << c.from.dmy() << " " << c.to.dmy();
            continue;
        }
        ASSERT_TRUE(fault) << c.message;
        EXPECT_EQ(fault->message, c.message);
        EXPECT_EQ(fault->box, c.box) << c.message;
    }
}

TEST(CsiRules, TanShape) {
    for (const char* good : {"DELA12345B", "mumx00001z"}) EXPECT_TRUE(isCsiTan(good)) << good;
    for (const char* bad : {"", "DELA1234B", "DELA123456B", "DEL*12345B", "DELA1234*B", "DELA12345*", "1ELA12345B",
                            "DELA1234BB", "../12345BB"})
        EXPECT_FALSE(isCsiTan(bad)) << bad;
}

TEST_F(Portal, CsiDownloadOfBothSites) {
    clock::setFixedDate(Date(2026, 3, 7));
    struct Case {
        CsiSite site;
        std::string program;
        std::vector<std::string> args;
    };
    const std::string csi = app() + "/CSI";
    const Case cases[] = {
        {CsiSite::Nsdl, "login.exe", {"8", csi, "DELA12345B", "05", "Jan", "2026", "07", "Mar", "2026"}},
        {CsiSite::IncomeTax,
         "main.exe",
         {"15", "-t", "DELA12345B", "-p", test::kItPassword, "-cof", csi + "/DELA12345B070326.csi", "-sd", "2026-01-05",
          "-ed", "2026-03-07"}},
    };
    for (const Case& c : cases) {
        // earlier files of this TAN go, the other TAN's and other names stay
        for (const char* f : {"DELA12345B070326.csi", "dela12345b010226.CSI", "DELA12345B.csi", "DELA12345B0703261.csi",
                              "MUMA12345B070326.csi", "DELA12345B-notes.txt"})
            test::writeText(root + "CSI/" + f, "old");
        launcher.calls.clear();
        ASSERT_TRUE(downloadCsi(c.site, Date(2026, 1, 5), Date(2026, 3, 7), recorder()));
        EXPECT_EQ(csiFiles(), (std::vector<std::string>{"DELA12345B-notes.txt", "DELA12345B.csi",
                                                        "DELA12345B0703261.csi", "MUMA12345B070326.csi"}));
        ASSERT_EQ(launcher.calls.size(), 1u);
        EXPECT_EQ(launcher.calls[0].program, app() + "/" + c.program);
        EXPECT_EQ(launcher.calls[0].args, c.args);
    }
    EXPECT_TRUE(said.empty());
    // the CSI file is where the e-returns look for it
    EXPECT_EQ(company::csiFilePath("DELA12345B"), root + "CSI/DELA12345B070326.csi");
}

TEST_F(Portal, CsiDownloadRefusesATanOfAnotherShape) {
    test::writeText(root + "CSI/DELA12345B070326.csi", "old");
    for (const char* tan : {"", "DEL*12345B"}) {
        shell::globals().xtanno = tan;
        EXPECT_FALSE(downloadCsi(CsiSite::Nsdl, Date(2026, 1, 5), Date(2026, 3, 7), recorder()));
        EXPECT_EQ(said.back(), std::string("The TAN \"") + tan +
                                   "\" of this company is not four letters, five digits and a letter, so no CSI file "
                                   "can be downloaded for it. Correct it through Company > Modify.");
    }
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(csiFiles(), (std::vector<std::string>{"DELA12345B070326.csi"}));
    // a wildcard in the TAN deletes nothing either
    EXPECT_EQ(deleteCsiFiles(root + "CSI", "*"), 0);
    EXPECT_EQ(csiFiles().size(), 1u);
}

TEST_F(Portal, AMissingPortalProgramIsTold) {
    fs::remove(root + "main.exe");
    EXPECT_FALSE(downloadCsi(CsiSite::IncomeTax, Date(2026, 1, 5), Date(2026, 3, 7), recorder()));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "main.exe is not in the application folder " + app() +
                           ", so it cannot be started.");
    EXPECT_TRUE(launcher.calls.empty());
    // an empty income-tax password still starts it, with an empty password
    test::writeText(root + "MAIN.EXE", "");
    shell::globals().xitpassword.clear();
    ASSERT_TRUE(downloadCsi(CsiSite::IncomeTax, Date(2026, 1, 5), Date(2026, 3, 7), recorder()));
    EXPECT_EQ(launcher.calls[0].program, app() + "/MAIN.EXE");
    EXPECT_EQ(launcher.calls[0].args[4], "");
}

TEST_F(Portal, DownloadAndPanVerifyArguments) {
    const std::string traces = tracesFolder(app());
    EXPECT_EQ(traces, app() + "/traces");
    EXPECT_TRUE(fs::is_directory(traces));
    ASSERT_TRUE(company::portalCall(downloadCall(traces, "  22222222 "), recorder()));
    ASSERT_TRUE(company::portalCall(panVerifyCall(app(), "aaapk1234k"), recorder()));
    ASSERT_TRUE(company::portalCall(panVerifyCall(app(), ""), recorder()));
    ASSERT_EQ(launcher.calls.size(), 3u);
    const std::string pw = test::kCpcPassword;
    EXPECT_EQ(launcher.calls[0].args,
              (std::vector<std::string>{"6", traces, traces, "ACMEUSER", pw, "DELA12345B", "22222222"}));
    EXPECT_EQ(launcher.calls[1].args,
              (std::vector<std::string>{"2", app(), app(), "ACMEUSER", pw, "DELA12345B", "AAAPK1234K"}));
    EXPECT_EQ(launcher.calls[2].args, (std::vector<std::string>{"2", app(), app(), "ACMEUSER", pw, "DELA12345B", ""}));
    EXPECT_TRUE(said.empty());
}

TEST_F(Portal, PendingRequestsAndTheirMark) {
    for (const char* no : {"11111111", "22222222", "33333333"})
        add("reqcpc", {{"finyr", "2025-26"}, {"formno", "26Q"}, {"qrtr", "Q3"}, {"requestty", "Conso File"},
                       {"requestno", no}, {"requestdt", "05-01-2026"}});
    ASSERT_TRUE(markDownloaded(place(), "22222222", Date(2026, 1, 9)));
    EXPECT_FALSE(markDownloaded(place(), "22222222", Date(2026, 1, 10)));   // not pending any more
    EXPECT_FALSE(markDownloaded(place(), "99999999", Date(2026, 1, 10)));
    const auto rows = pendingRequests(place());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].requestno, "11111111");
    EXPECT_EQ(rows[1].requestno, "33333333");
    EXPECT_EQ(rows[1].finyr, "2025-26");
    EXPECT_EQ(rows[1].formno, "26Q");
    EXPECT_EQ(rows[1].qrtr, "Q3");
    EXPECT_EQ(rows[1].requestty, "Conso File");
    EXPECT_EQ(rows[1].requestdt, "05-01-2026");
    dbf::Table t = dbf::Table::open(companyDir() + "reqcpc");
    EXPECT_TRUE(t.record(2).get("download").boolean());
    EXPECT_EQ(t.record(2).date("downloaddt"), Date(2026, 1, 9));
    EXPECT_FALSE(t.record(1).get("download").boolean());
    EXPECT_TRUE(t.record(1).date("downloaddt").isEmpty());
    EXPECT_EQ(downloadQuestion("33333333"), "Have you successfully download the File for Request No. 33333333");
}
