// The portal windows' wiring: the request window's receipt follows its lists and
// keeps a typed receipt with the form and quarter it was typed under; the password
// never enters a box; the download window's question; the CSI window's checks; and
// one run against a stand-in portal program that records its arguments and reports
// a request back.
#include "portal/portal_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fixtures/qtapp.h"
#include "platform/clock/clock.h"
#include "platform/ui/boxes.h"
#include "portal/portal_fixture.h"

using namespace tav;
using namespace tav::portal;
using dbf::Date;
using ui::ScriptedMessageBoxes;
namespace fs = std::filesystem;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class Forms : public test::PortalFixture {
protected:
    void SetUp() override {
        PortalFixture::SetUp();
        clock::setFixedDate(Date(2026, 1, 9));
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        settle();
        PortalFixture::TearDown();
    }
};

}  // namespace

TEST_F(Forms, TheReceiptFollowsYearQuarterAndForm) {
    setCompanyField("2026-27", "P26Q1", "111111111111111");
    setCompanyField("2026-27", "P26Q3", "33333333333333");   // 14 characters
    setCompanyField("2026-27", "P24Q3", "243243243243243");
    ScriptedMessageBoxes quiet;
    RequestWindow w;
    ASSERT_TRUE(w.load());
    EXPECT_EQ(w.yearList()->currentText(), "2025-26");
    EXPECT_EQ(w.quarterList()->currentText(), "Quarter 1");
    EXPECT_EQ(w.formList()->currentText(), "26Q");
    EXPECT_EQ(w.receiptBox()->text(), "");   // nothing loaded before a list is used
    // the sign-in shown; the password only as a mask
    EXPECT_EQ(w.userBox()->text(), "ACMEUSER");
    EXPECT_TRUE(w.userBox()->isReadOnly());
    EXPECT_EQ(w.passwordBox()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.passwordBox()->text(), "********");
    EXPECT_EQ(w.passwordBox()->text().toStdString().find(test::kCpcPassword), std::string::npos);

    struct Step {
        const char* list;   // which list changes
        int index;
        const char* receipt;
    };
    const Step steps[] = {
        {"quarter", 2, "033333333333333"},   // every list reloads, not only Form
        {"form", 0, "243243243243243"},
        {"form", 1, "033333333333333"},
        {"quarter", 0, "111111111111111"},
        {"year", 1, ""},                      // 2024-25: no receipt in the 2025-26 row
    };
    for (const Step& s : steps) {
        QComboBox* list = std::string(s.list) == "year" ? w.yearList() : std::string(s.list) == "form" ? w.formList()
                                                                                                         : w.quarterList();
        list->setCurrentIndex(s.index);
        EXPECT_EQ(w.receiptBox()->text().toStdString(), s.receipt) << s.list << " " << s.index;
        EXPECT_EQ(w.request().receipt, s.receipt);
    }
    EXPECT_EQ(w.request().xxyear, "2024-25");
    EXPECT_EQ(w.request().quarter, 1);
    EXPECT_EQ(w.request().form, "26Q");
    EXPECT_TRUE(quiet.records().empty());

    // a receipt typed under 2025-26, 27Q, quarter 4 is stored there only, even when a list changes first
    w.yearList()->setCurrentIndex(0);
    w.formList()->setCurrentIndex(2);
    w.quarterList()->setCurrentIndex(3);
    w.receiptBox()->clear();
    QTest::keyClicks(w.receiptBox(), "274274274274274");
    w.quarterList()->setCurrentIndex(1);
    EXPECT_EQ(companyField("2026-27", "P27Q4"), "274274274274274");
    EXPECT_EQ(companyField("2026-27", "P27Q2"), "");
    EXPECT_TRUE(quiet.records().empty());
    EXPECT_EQ(w.receiptBox()->text(), "");   // quarter 2 of 27Q has none

    // leaving the box with a short or an empty receipt warns and keeps the stored one
    w.quarterList()->setCurrentIndex(3);
    ASSERT_EQ(w.receiptBox()->text(), "274274274274274");
    for (const char* typed : {"2742742742", "7"}) {
        w.receiptBox()->clear();
        QTest::keyClicks(w.receiptBox(), typed);
        if (std::string(typed) == "7") QTest::keyClick(w.receiptBox(), Qt::Key_Backspace);   // typed, and taken back
        w.quarterList()->setCurrentIndex(1);   // left for another quarter
        EXPECT_EQ(companyField("2026-27", "P27Q4"), "274274274274274") << "'" << typed << "'";
        w.quarterList()->setCurrentIndex(3);
        EXPECT_EQ(w.receiptBox()->text(), "274274274274274");
    }
    ASSERT_EQ(quiet.records().size(), 2u);
    EXPECT_EQ(quiet.records()[0].text, "Please Enter 15 Digit Proper Receipt NO");
}

TEST_F(Forms, AnEmptyCpcUserSendsToTheCompanyFormWhichLeavesTheCompanyOpen) {
    shell::globals().xuserid.clear();
    shell::globals().xpassword.clear();
    QPointer<QWidget> companyForm = new QWidget;
    shell::registerOpener("ncomp_signin", [&] {
        companyForm->setObjectName("ncomp");
        companyForm->show();
    });
    ScriptedMessageBoxes boxes{ui::answer::Ok};
    auto* w = new RequestWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<RequestWindow> alive(w);
    ASSERT_TRUE(w->load());
    w->show();
    settle();   // asked once the window is up
    EXPECT_EQ(boxes.texts(), QStringList{"Please Provide \"CPC USER ID\""});
    EXPECT_TRUE(companyForm->isVisible());
    EXPECT_EQ(w->passwordBox()->text(), "");   // no password stored: nothing shown
    // the form saved the sign-in and went; the company is still open and the window shows it
    shell::globals().xuserid = "TRACESUSER";
    delete companyForm;
    settle();
    ASSERT_TRUE(alive);
    EXPECT_EQ(w->userBox()->text(), "TRACESUSER");
    w->close();
}

TEST_F(Forms, ClosingAfterADoubleClickAsksOnceAndYesMarksTheRow) {
    for (const char* no : {"11111111", "22222222"})
        add("reqcpc", {{"finyr", "2025-26"}, {"formno", "26Q"}, {"qrtr", "Q3"}, {"requestty", "Conso File"},
                       {"requestno", no}, {"requestdt", "05-01-2026"}});
    ScriptedMessageBoxes boxes{ui::answer::Yes};
    auto* w = new DownloadWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    ASSERT_TRUE(w->load());
    w->show();
    ASSERT_EQ(w->list()->rowCount(), 2);
    EXPECT_EQ(w->list()->horizontalHeaderItem(4)->text(), "Request No");
    EXPECT_EQ(w->hintBox()->text(), "Double Click on Request No to Download");
    w->startDownload(1);
    EXPECT_EQ(w->pending(), "22222222");
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].args[0], "6");
    EXPECT_EQ(launcher.calls[0].args.back(), "22222222");
    w->close();
    settle();
    EXPECT_EQ(boxes.texts(), QStringList{"Have you successfully download the File for Request No. 22222222"});
    EXPECT_TRUE(boxes.notes().isEmpty());
    const auto rows = pendingRequests({root, "ABC12"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].requestno, "11111111");

    // a No keeps the row listed and the question pending
    ScriptedMessageBoxes no{ui::answer::No};
    DownloadWindow again;
    ASSERT_TRUE(again.load());
    again.startDownload(0);
    again.askPending();
    EXPECT_EQ(again.pending(), "11111111");
    EXPECT_EQ(again.list()->rowCount(), 1);
    EXPECT_EQ(no.records().size(), 1u);
}

TEST_F(Forms, CsiWindowChecksItsDatesBeforeDownloading) {
    ScriptedMessageBoxes boxes;
    CsiWindow w(CsiSite::Nsdl);
    ASSERT_TRUE(w.load());
    EXPECT_EQ(w.fromBox()->date(), Date(2025, 4, 1));
    EXPECT_EQ(w.toBox()->date(), Date(2026, 1, 9));
    w.show();
    w.toBox()->setDate(Date(2025, 3, 31));
    w.downloadButton()->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Report Ending Date cannot be less than Starting Date !"});
    EXPECT_TRUE(launcher.calls.empty());
    w.toBox()->setDate(Date(2026, 1, 9));
    w.downloadButton()->click();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].args, (std::vector<std::string>{"8", app() + "/CSI", "DELA12345B", "01", "Apr", "2025",
                                                                "09", "Jan", "2026"}));

    // the income-tax site asks for its password first, says where it goes, and opens all the same
    shell::globals().xitpassword.clear();
    bool form = false;
    shell::registerOpener("ncomp_signin", [&] { form = true; });
    CsiWindow it(CsiSite::IncomeTax);
    ASSERT_TRUE(it.load());
    settle();
    EXPECT_TRUE(form);
    EXPECT_EQ(boxes.texts().last(), "Please enter IT Portal Password\rIt is the box IT Password of the company form "
                                    "(Company > Modify), which opens now.");
}

TEST_F(Forms, AStandInPortalProgramGetsEachValueAsOneArgument) {
    // the real launcher and a script in place of login.exe: it records its arguments
    // one per line and reports a placed request in request.txt
    launch::setLauncher(nullptr);
    const std::string script = root + "login.exe";
    test::writeText(script,
                    "#!/bin/sh\n"
                    "for a in \"$@\"; do printf '%s\\n' \"[$a]\"; done > \"$2/argv.txt.part\"\n"
                    "printf '2025-26^26Q^Q3^Conso File^61234567^09-01-2026\\r\\n' > \"$2/request.txt\"\n"
                    "mv \"$2/argv.txt.part\" \"$2/argv.txt\"\n");
    fs::permissions(script, fs::perms::owner_all);
    add("dp_trans", {{"year", "2026-27"}, {"dno", "D"}, {"section", "194J"}, {"month", 9}, {"bankcode", "0510308"},
                     {"challan", "123"}, {"dp_date", Date(2026, 1, 5)}, {"amount", Decimal(250)}});
    setCompanyField("2026-27", "P26Q3", "012345678901234");

    ScriptedMessageBoxes boxes;
    auto* w = new RequestWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    ASSERT_TRUE(w->load());
    w->quarterList()->setCurrentIndex(2);
    w->button(kModeConsolidated)->click();
    const std::string argv = root + "argv.txt";
    for (int i = 0; i < 100 && !fs::exists(argv); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(argv));
    EXPECT_EQ(test::fileText(argv), "[4]\n[" + app() + "]\n[" + app() + "]\n[ACMEUSER]\n[" + test::kCpcPassword +
                                        "]\n[DELA12345B]\n[2025]\n[Q3]\n[26Q]\n[012345678901234]\n[0510308]\n"
                                        "[05-Jan-2026]\n[00123]\n[250.00]\n[]\n[0.00]\n[]\n[0.00]\n[]\n[0.00]\n");
    w->close();
    settle();
    EXPECT_TRUE(boxes.records().empty());
    const auto rows = pendingRequests({root, "ABC12"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].requestno, "61234567");
    // nothing but the stand-in's own record holds the password
    EXPECT_EQ(test::filesContaining(root, test::kCpcPassword), (std::set<std::string>{"argv.txt"}));
}
