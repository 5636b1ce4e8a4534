// The Computation window as a user drives it from the menu: the year's employees with
// salary, the output choice, and the run of the text sheet (or of the workbook) with
// the ticked codes in list order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

#include "certificates/cert_fixture.h"
#include "computation/comptext.h"
#include "computation/pcompute_form.h"
#include "fixtures/qtapp.h"
#include "platform/ui/messagebox.h"
#include "shell/openers.h"

using namespace tav;
using namespace tav::computation;

namespace {

// Registered while statics are initialised, so the Qt environment is set up before the first test
// opens a widget; gtest owns and deletes the object.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class ComputationWindowTest : public test::CertificateFixture {
protected:
    // The opener table is emptied first, so a test runs only with the openers set here. "ecomput"
    // is a stub that writes no workbook and just copies certificates::farr() into excel.
    void SetUp() override {
        CertificateFixture::SetUp();
        shell::Globals& g = shell::globals();
        g.xccode = "LED";
        g.xcname = test::kCompanyName;
        shell::clearOpeners();
        registerTextComputationOpeners();
        shell::registerOpener("ecomput", [this] { excel = certificates::farr(); });
        for (const auto& [code, name] : {std::pair{"E1", "BRUNO D\xC9SIR\xC9"}, std::pair{"E2", "ANITA"}}) {
            employee(code, name, "", 1, 0, {{"taxon", 1}, {"status", 1}});
            for (int m = 1; m <= 12; ++m) folderRow(code, "msalary", {{"code", code}, {"eno", m}, {"salary", 40000}});
        }
        employee("E3", "CHARU", "", 0, 0);   // no salary: not listed
    }
    void TearDown() override {
        // the window closed by its action goes
        QApplication::processEvents();
        // processEvents leaves deferred deletes alone, so a window waiting for one would outlive
        // its test without this explicit pass.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The "ecomput" opener holds a pointer to this fixture, so it must go before the fixture
        // does.
        shell::clearOpeners();
        CertificateFixture::TearDown();
    }
    // Hidden windows are passed over, since an earlier one may still be among the top-level
    // widgets. Null when none is visible, so callers assert before using the result.
    ComputationWindow* open() {
        EXPECT_TRUE(shell::runOpener("pcompute"));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<ComputationWindow*>(w); c && c->isVisible()) return c;
        return nullptr;
    }
    std::vector<std::string> excel;
};

TEST_F(ComputationWindowTest, NotePadRunsTheTextSheetOfTheTickedInListOrder) {
    ComputationWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Report Window");
    ASSERT_EQ(w->list().size(), 2);
    // E1 was entered first, yet E2 leads: the rows stand by name, ANITA before BRUNO.
    EXPECT_EQ(w->list().rows()[0].code, "E2");
    ASSERT_EQ(w->options().size(), 3u);
    EXPECT_TRUE(w->options()[2]->isChecked());
    EXPECT_EQ(w->actionButton()->text(), "View");
    w->chooseOutput(1);
    EXPECT_EQ(w->actionButton()->text(), "Print");
    w->chooseOutput(0);
    EXPECT_EQ(w->actionButton()->text(), "View");
    w->selectAllButton()->click();
    {
        // Takes the place of the real message boxes during this click only; an empty record shows
        // that the run had nothing to report.
        ui::ScriptedMessageBoxes boxes;
        w->actionButton()->click();
        EXPECT_TRUE(boxes.records().empty());
    }
    const std::string text = readFile(zarel() + "LED.txt");
    const size_t anita = text.find(": ANITA"), bruno = text.find(": BRUNO D\xC9SIR\xC9");
    ASSERT_NE(anita, std::string::npos);
    ASSERT_NE(bruno, std::string::npos);
    EXPECT_LT(anita, bruno);
    EXPECT_FALSE(shell::globals().xprints);
    EXPECT_TRUE(excel.empty());
}

TEST_F(ComputationWindowTest, ExcelHandsTheTickedToTheWorkbook) {
    ComputationWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->list().toggle(1);
    w->list().toggle(0);
    w->chooseOutput(2);
    EXPECT_EQ(w->actionButton()->text(), "Create");
    w->actionButton()->click();
    // Row 1 was ticked before row 0, yet the codes arrive in list order: E2 from row 0, then E1.
    EXPECT_EQ(excel, (std::vector<std::string>{"E2", "E1"}));
    EXPECT_FALSE(std::filesystem::exists(zarel() + "LED.txt"));
}

}  // namespace
