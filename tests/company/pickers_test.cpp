// The year-and-company pickers, their company list, and the road from sign-in to an
// open company.
#include "company/pickers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>

#include "company/dupcheck.h"
#include "company/pickers_form.h"
#include "company_fixture.h"
#include "fixtures/qtapp.h"
#include "shell/mainmenu.h"
#include "shell/users.h"
#include "shell/users_form.h"

using namespace tav;
using namespace tav::company;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;

namespace {

// Exercises company picking at two levels: plain functions that return a PickerView or change the
// shell globals, and real CompanyPicker windows driven offscreen. Both levels meet in shared
// state: the open year and company code in shell::globals(), and the company list table that a
// rebuild rewrites from the company table. Tests therefore set the year or the fixed date first,
// then open a picker, then read the globals and the list back. The last test joins the steps, from
// password entry to a titled main window. The test framework takes ownership of the environment
// registered here, so nothing deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Seeds two live companies in 2026-27, a third that is deleted, and one in 2024-25. The row counts
// in the tests follow from this: 2 for 2026-27, 1 for 2024-25 and 0 for other years until a test
// adds a company.
class Pickers : public test::CompanyFixture {
protected:
    void SetUp() override {
        CompanyFixture::SetUp();
        // ZETA is made before ALPHA on purpose: record order and name order then differ, so a list
        // that skipped sorting would fail.
        makeCompany("Z0001", "ZETA WORKS");
        makeCompany("A0001", "ALPHA STORES");
        makeCompany("B0001", "BETA GONE");
        makeCompany("G0001", "GAMMA OLD", "2024-25");
        {
            // The inner block closes this exclusive handle before anything else opens the company
            // table. Record 3 is B0001, the third company made.
            Table t = Table::open(root + "company", OpenMode::Exclusive);
            t.remove(3);
        }
        // With this flag true no first-open indexing is due when a test opens the company. The
        // year has to match the row, and only G0001 belongs to 2024-25.
        for (const char* code : {"Z0001", "A0001", "G0001"}) setL1(code, code[0] == 'G' ? "2024-25" : "2026-27", true);
        shell::globals().xccode.clear();
        // The viewer does nothing, so a duplicate report raises no window during a test; TearDown
        // puts an empty one back.
        setDupReportViewer([] {});
    }
    void TearDown() override {
        // Pickers started through an opener outlive the test body, so they are deleted here,
        // before the base fixture is torn down. The loop walks a returned copy of the widget list,
        // which deletion does not alter.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<CompanyPicker*>(w)) delete w;
        setDupReportViewer({});
        CompanyFixture::TearDown();
    }

    // Reads the list table without naming a tag, so the comparison covers the order in which the
    // rows were stored, not just which rows are there.
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        Table t = Table::open(complistPath());
        for (uint32_t r : t.rows()) out.push_back(t.record(r).text("ccode") + " " + t.record(r).text("cname"));
        return out;
    }
    // Only a visible window counts. A picker that has hidden itself after handing over therefore
    // gives nullptr, just like one that was never opened.
    CompanyPicker* findPicker(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) return dynamic_cast<CompanyPicker*>(w);
        return nullptr;
    }
};

TEST_F(Pickers, TheCompanyListHoldsTheLiveCompaniesOfTheYearInNameOrder) {
    // The second round drops the company table's tags first: the list has to come out the same
    // whether or not an index is there to help.
    for (bool withTag : {true, false}) {
        if (!withTag) {
            Table t = Table::open(root + "company", OpenMode::Exclusive);
            t.deleteAllTags();
        }
        EXPECT_EQ(rebuildComplist("2026-27"), 2);
        EXPECT_EQ(listed(), (std::vector<std::string>{"A0001 ALPHA STORES", "Z0001 ZETA WORKS"}));
        EXPECT_EQ(rebuildComplist("2024-25"), 1);
        // A year without companies must also clear the row that the 2024-25 rebuild left behind.
        EXPECT_EQ(rebuildComplist("2019-20"), 0);
        EXPECT_TRUE(listed().empty());
    }
}

TEST_F(Pickers, YearBoxes) {
    const std::vector<std::string> open = pickerYears(PickerKind::Open);
    // From 2010-11 to 2026-27 inclusive is 2026 - 2010 + 1 = 17 years. The Open picker lists the
    // newest first, the Modify picker the oldest first.
    ASSERT_EQ(open.size(), 17u);
    EXPECT_EQ(open.front(), "2026-27");
    EXPECT_EQ(open.back(), "2010-11");
    EXPECT_EQ(pickerYears(PickerKind::Modify).front(), "2010-11");
    EXPECT_EQ(pickerYears(PickerKind::Delete).back(), "2026-27");
}

TEST_F(Pickers, TheYearAndCompanyPickerStartsOnTheDefaultYear) {
    struct Case {
        Date today;
        const char* year;
        int rows;
        PickerFocus focus;
    };
    // The default year moves on 1 June: 31 May 2025 still gives 2025-26, the next day gives
    // 2026-27. The first has no company, so focus goes to the New button; the second has two, so
    // it goes to the grid.
    const Case cases[] = {
        {Date(2025, 5, 31), "2025-26", 0, PickerFocus::NewCompany},
        {Date(2025, 6, 1), "2026-27", 2, PickerFocus::Grid},
    };
    for (const Case& c : cases) {
        clock::setFixedDate(c.today);
        // A year that neither case expects, so the check below proves that opening the picker
        // overwrote the global.
        shell::globals().xyear = "2019-20";
        const PickerView v = openPicker(PickerKind::Open);
        EXPECT_EQ(v.boxYear, c.year);
        EXPECT_EQ(shell::globals().xyear, c.year);
        EXPECT_EQ(v.rows, c.rows);
        EXPECT_EQ(v.buttonsEnabled, c.rows > 0);
        EXPECT_EQ(v.noCompanyHeading, c.rows == 0);
        EXPECT_EQ(v.focus, c.focus);
    }
    // a company of 2025-26: the list has rows, the focus starts in the year box
    makeCompany("C0001", "CEE", "2025-26");
    // Back on 31 May the default is 2025-26 again, which now has one row. Opening then stops at
    // the year box, whereas choosing a year explicitly, as below, moves on to the grid.
    clock::setFixedDate(Date(2025, 5, 31));
    EXPECT_EQ(openPicker(PickerKind::Open).focus, PickerFocus::YearBox);

    const PickerView chosen = chooseYear(PickerKind::Open, "2024-25");
    EXPECT_EQ(shell::globals().xyear, "2024-25");
    EXPECT_EQ(chosen.rows, 1);
    EXPECT_EQ(chosen.focus, PickerFocus::Grid);
}

TEST_F(Pickers, TheModifyPickerListsTheOpenYearWhateverItsBoxShows) {
    shell::globals().xyear = "2024-25";
    // The box shows 2026-27 while the list is built from the global year 2024-25. One row instead
    // of two tells them apart, and the two agree only once a year is chosen.
    const PickerView v = openPicker(PickerKind::Modify);
    EXPECT_EQ(v.boxYear, "2026-27");
    EXPECT_EQ(v.rows, 1);
    EXPECT_EQ(listed(), std::vector<std::string>{"G0001 GAMMA OLD"});
    EXPECT_EQ(shell::globals().xyear, "2024-25");
    const PickerView chosen = chooseYear(PickerKind::Modify, "2026-27");
    EXPECT_EQ(chosen.rows, 2);
    EXPECT_EQ(shell::globals().xyear, "2026-27");
    EXPECT_EQ(openPicker(PickerKind::Delete).focus, PickerFocus::Grid);
}

TEST_F(Pickers, HandingACompanyToTheCompanyForm) {
    shell::Globals& g = shell::globals();
    // Set beforehand so that the clearing done by the refused hand-over can be seen.
    g.xccode = "A0001";
    EXPECT_FALSE(handToCompanyForm(2, "", ui::boxes()));
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].text, "No Company Exists");
    EXPECT_EQ(boxes.records()[0].flags, 48);
    // the company that was open is no longer open
    EXPECT_EQ(g.xccode, "");

    EXPECT_TRUE(handToCompanyForm(3, "Z0001", ui::boxes()));
    EXPECT_EQ(g.xccode, "Z0001");
    EXPECT_EQ(g.xchoice, 3);
    // Choosing a new company changes only the choice number; the code handed over before stays in
    // place.
    newCompanyChoice();
    EXPECT_EQ(g.xchoice, 1);
    EXPECT_EQ(g.xccode, "Z0001");
}

TEST_F(Pickers, AYearWithoutCompaniesThenOneWithThem) {
    clock::setFixedDate(Date(2025, 5, 31));   // starts on 2025-26, which has none
    CompanyPicker picker(PickerKind::Open);
    EXPECT_FALSE(picker.openButton()->isEnabled());
    EXPECT_FALSE(picker.modifyButton()->isEnabled());
    EXPECT_FALSE(picker.deleteButton()->isEnabled());
    EXPECT_TRUE(picker.newButton()->isEnabled());
    EXPECT_EQ(picker.heading()->text(), "        Select Assessment Year");
    EXPECT_EQ(picker.yearBox()->currentText(), "2025-26");

    const int at = picker.yearBox()->findText("2026-27");
    picker.yearBox()->setCurrentIndex(at);
    // Qt emits activated only for a user's own selection, not for setCurrentIndex, so the test
    // emits it to make the picker reload its list.
    emit picker.yearBox()->activated(at);
    EXPECT_TRUE(picker.openButton()->isEnabled());
    EXPECT_EQ(picker.grid()->model()->rowCount(), 2);
    EXPECT_EQ(picker.currentCode(), "A0001");
    EXPECT_EQ(picker.heading()->text(), "        Select Assessment Year");
    EXPECT_EQ(shell::globals().xyear, "2026-27");
}

TEST_F(Pickers, ModifyAndNewHandOverToTheCompanyForm) {
    int formOpened = 0;
    // A counter stands in for the company form, so each hand-over can be counted without building
    // that window.
    shell::registerOpener("ncomp", [&] { ++formOpened; });
    {
        CompanyPicker picker(PickerKind::Modify);
        picker.show();
        EXPECT_EQ(picker.windowTitle(), "Modify Company");
        // Row 1 is the second company by name, Z0001; the picker would otherwise stay on A0001.
        picker.grid()->setCurrentIndex(picker.grid()->model()->index(1, 1));
        EXPECT_EQ(picker.currentCode(), "Z0001");
        picker.modifyButton()->click();
        EXPECT_EQ(shell::globals().xccode, "Z0001");
        EXPECT_EQ(shell::globals().xchoice, 2);
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(formOpened, 1);
    }
    CompanyPicker picker(PickerKind::Open);
    picker.show();
    picker.newButton()->click();
    EXPECT_EQ(shell::globals().xchoice, 1);
    // The code is still the one from the Modify hand-over above, since New does not touch it.
    EXPECT_EQ(shell::globals().xccode, "Z0001");
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(formOpened, 2);

    // the year-and-company picker has no close control of its own
    CompanyPicker stays(PickerKind::Open);
    stays.show();
    // The Open picker ignores the close request and stays on screen; the local object's destructor
    // removes it at the end.
    stays.close();
    EXPECT_TRUE(stays.isVisible());
}

TEST_F(Pickers, FromSignInToAnOpenCompanyWithAFullMenu) {
    // Switched on before the user is added, so both storing and checking the password use the
    // quick hash, and switched back at the end because the setting outlives the test.
    secrets::setFastHashForTests(true);
    ASSERT_TRUE(shell::addUser("ADMIN", "secret1", "secret1").ok);
    shell::registerUserOpeners();
    registerCompanyPickerOpeners();
    for (const char* name : {"yearselc", "yearselcm", "yearselcd", "rindex"}) EXPECT_TRUE(shell::hasOpener(name)) << name;
    shell::installMainMenu(&window);
    window.show();

    shell::runOpener("user");
    shell::UserWindow* signIn = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "user" && w->isVisible()) signIn = dynamic_cast<shell::UserWindow*>(w);
    ASSERT_NE(signIn, nullptr);
    signIn->nameBox()->setText("ADMIN");
    signIn->passwordBox()->setText("secret1");
    // Emitting the signal stands for pressing Enter. It signs the user in and also brings up the
    // year picker, which the test looks for next without opening it itself.
    emit signIn->passwordBox()->returnPressed();
    ASSERT_EQ(shell::globals().xuser, "ADMIN");

    CompanyPicker* picker = findPicker("yearselc");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->yearBox()->currentText(), "2026-27");
    picker->grid()->setCurrentIndex(picker->grid()->model()->index(1, 0));
    picker->openButton()->click();

    EXPECT_EQ(shell::globals().xccode, "Z0001");
    EXPECT_EQ(findPicker("yearselc"), nullptr);
    EXPECT_TRUE(window.windowTitle().startsWith("ZETA WORKS - (Z0001) | MUMA12345B | 2026-27 |"));
    // Entries without a submenu are skipped; those with one must all be enabled once a company is
    // open.
    for (QAction* a : window.menuBar()->actions()) {
        if (a->menu()) {
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }
    }
    const auto states = shell::menuItemStates(shell::currentMenuState());
    for (const auto& s : states) {
        if (s.path == "Housekeeping > Indexing" || s.path == "Company > Open") {
            EXPECT_TRUE(s.enabled) << s.path;
        }
    }
    secrets::setFastHashForTests(false);
}

}  // namespace
