// The detail sheets against the real month page: the page writes the transfer row and
// opens a sheet, the sheet's dialogs work on what the page wrote, the sheet hands its
// totals back through the page's boxes, and the page's SAVE stores the month so that
// the year's taxable salary follows.
#include "salarysheets/sheets_fixture.h"

#include "salaryform/monthpage_fixture.h"
#include "salarysheets/allowances.h"
#include "salarysheets/fullfinal.h"
#include "salarysheets/perquisites.h"

using namespace tav;
using namespace tav::test;
using tav::salaryform::MonthPageController;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr const char* kCode = "E1";

// The salary form around the page: disabling it is what the sheets give back.
class FormHost : public FakeHost {
public:
    void setFormEnabled(bool e) override {
        FakeHost::setFormEnabled(e);
        form.setEnabled(e);
    }
    QWidget form;
};

// One month page of an employee, with the sheets' openers kept by the test instead of a window.
struct RealMonth {
    explicit RealMonth(int eno, const dbf::Assignments& empmast = {}) : page(eno, host) {
        c.addFormEmployee(kCode, empmast);
        host.app = c.app;
        host.boxes = &boxes;
        shell::globals().msalary = &host.form;
        shell::registerOpener("allowances", [this] { allowances = salarysheets::openAllowanceSheet(ui::boxes()); });
        shell::registerOpener("perquisite", [this] { perquisites = salarysheets::openPerquisiteSheet(ui::boxes()); });
        shell::registerOpener("leaves", [this] { settlement = salarysheets::openFullFinal(ui::boxes()); });
        page.prepare();
        page.tabLoad();
    }
    ~RealMonth() { shell::globals().msalary = nullptr; }

    void type(const char* box, int v) {
        page.enter(box);
        page.type(box, v);
        page.leave(box);
    }
    // Basic 60000, DA 6000, grade pay 2000, commission 2000: a house rent salary of 70000.
    void typeHeads() {
        for (const auto& [box, v] : std::initializer_list<std::pair<const char*, int>>{
                 {"salary", 60000}, {"allow1_rcd", 6000}, {"annuity", 2000}, {"comm_amt", 2000}, {"emp_tax", 200},
                 {"pf_empe", 7200}, {"tax", 1000}, {"cess", 40}})
            type(box, v);
    }
    // SAVE, which tells its confirmation; the year's taxable salary the engine then holds.
    Decimal save() {
        const size_t before = boxes.records().size();
        page.save();
        EXPECT_EQ(boxes.records().size(), before + 1) << boxes.texts().join("|").toStdString();
        dbf::Table a = c.table("assessee");
        return a.record(*taxengine::rows::firstOf(taxengine::rows::ofEmployee(a, c.year, kCode))).number("t_salary");
    }
    Decimal stored(const char* field) { return c.number(kCode, "msalary", page.month(), field); }
    salarysheets::Record transfer() { return salarysheets::tsalaryRow(c.run(kCode, c.year)); }
    bool formUsable() const { return host.form.isEnabled() && shell::globals().msalshow; }
    // Nothing but the two saves' confirmations was told.
    void expectOnlySavesTold() const {
        ASSERT_EQ(boxes.records().size(), 2u) << boxes.texts().join("|").toStdString();
        for (const ui::MessageRecord& r : boxes.records())
            EXPECT_TRUE(r.text.startsWith(QStringLiteral("Salary Updated for "))) << r.text.toStdString();
    }

    PageCompany c;
    ui::ScriptedMessageBoxes boxes;
    FormHost host;
    MonthPageController page;
    std::unique_ptr<salarysheets::AllowanceSheet> allowances;
    std::unique_ptr<salarysheets::PerquisiteSheet> perquisites;
    std::unique_ptr<salarysheets::FullFinal> settlement;
};

// The page's figures stored in the month row under their own names.
void expectStoredAsOnPage(RealMonth& m, std::initializer_list<const char*> boxes) {
    for (const char* b : boxes) EXPECT_EQ(m.stored(b), m.page.value(b)) << b;
    EXPECT_EQ(m.stored("tds12"), m.page.value("pgross"));
}

// The transport dialog: 3000 received, all of it taxable for an employee who is not disabled.
void transport(salarysheets::AllowanceSheet& s) {
    Driver drive(s);
    s.enter("a20");
    ASSERT_TRUE(drive.dialog);
    Driver dialog(*drive.dialog);
    EXPECT_TRUE(dialog.type("a19", "3000"));
    drive.dialog->enter("Ok");
    drive.dialog->press("Ok");
    EXPECT_TRUE(drive.dialog->done);
    s.childClosed();
}

TEST(RealMonthPage, AllowanceSheetHandsBackAndSaveStoresTheMonthAndTheYear) {
    enum Exit { Submit, CloseBox };
    struct Case {
        const char* what;
        int month;
        bool metro;
        Exit exit;
        int exempt;         // the month's house rent exemption, on the page's salary of 70000
        int yearExempt;     // the year's, with the metro answer of March's row
    } cases[] = {
        // rent 40000 less a tenth of 70000 = 33000; half of 70000 = 35000; received 30000
        {"metro, Submit", 4, true, Submit, 30000, 28000},
        // 40 % of 70000 = 28000
        {"not metro, close box", 4, false, CloseBox, 28000, 28000},
        {"metro in March, close box", 12, true, CloseBox, 30000, 30000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RealMonth m(k.month);
        m.typeHeads();
        const Decimal yearBefore = m.save();
        const Decimal gross = m.page.value("gross"), pgross = m.page.value("pgross");
        ASSERT_EQ(gross, Decimal(70000));

        m.page.enter("allow_amt");
        ASSERT_TRUE(m.allowances);
        EXPECT_FALSE(m.host.form.isEnabled());
        salarysheets::AllowanceSheet& s = *m.allowances;
        transport(s);
        // house rent on the salary the page wrote into the transfer row
        Driver drive(s);
        s.press("a44");
        ASSERT_TRUE(drive.dialog);
        Driver dialog(*drive.dialog);
        EXPECT_TRUE(dialog.type("a42", "30000"));
        drive.dialog->pick("list", k.metro ? 0 : 1);
        EXPECT_TRUE(drive.dialog->leave("list", k.metro ? "0" : "1"));
        EXPECT_TRUE(dialog.type("a43", "40000"));
        drive.dialog->enter("Ok");
        drive.dialog->press("Ok");
        EXPECT_TRUE(drive.dialog->done);
        s.childClosed();
        s.enter("Submit");
        if (k.exit == Submit) s.press("Submit");
        else EXPECT_TRUE(s.closeBox());
        EXPECT_TRUE(s.done);
        EXPECT_TRUE(m.formUsable());

        const Decimal taxable = Decimal(33000 - k.exempt);
        EXPECT_EQ(m.page.value("allow_amt"), Decimal(33000));
        EXPECT_EQ(m.page.value("allow_exm"), Decimal(k.exempt));
        EXPECT_EQ(m.page.value("allow_tax"), taxable);
        EXPECT_EQ(m.page.value("gross"), gross + taxable);
        EXPECT_EQ(m.page.value("n_taxable"), gross + taxable - Decimal(200));
        EXPECT_EQ(m.page.value("net_salary"), gross + taxable - Decimal(200 + 7200 + 1040));
        EXPECT_EQ(m.page.value("pgross"), pgross + Decimal(33000));

        const Decimal yearAfter = m.save();
        expectStoredAsOnPage(m, {"salary", "allow1_rcd", "allow_amt", "allow_exm", "allow_tax", "n_taxable", "pf_empe"});
        for (const auto& [field, v] : std::initializer_list<std::pair<const char*, int>>{
                 {"a19", 3000}, {"a20", 3000}, {"a42", 30000}, {"a43", 40000}, {"a74", k.exempt},
                 {"a44", 30000 - k.exempt}})
            EXPECT_EQ(m.stored(field), Decimal(v)) << field;
        EXPECT_EQ(m.c.monthRows(kCode, "msalary").at(k.month).at("a73"), k.metro ? "T" : "F");
        EXPECT_EQ(yearAfter - yearBefore, Decimal(33000 - k.yearExempt));
        m.expectOnlySavesTold();
    }
}

TEST(RealMonthPage, PerquisitesOnTheAllowancesHandedBackThenSave) {
    RealMonth m(6);
    m.typeHeads();
    m.type("bonus", 4000);
    m.type("arrears", 1000);
    const Decimal yearBefore = m.save();
    const Decimal gross = m.page.value("gross");

    m.page.enter("allow_amt");
    ASSERT_TRUE(m.allowances);
    transport(*m.allowances);
    m.allowances->press("Submit");
    ASSERT_EQ(m.page.value("allow_tax"), Decimal(3000));

    m.page.click("perk_tax");
    ASSERT_TRUE(m.perquisites);
    EXPECT_FALSE(m.host.form.isEnabled());
    salarysheets::PerquisiteSheet& s = *m.perquisites;
    Driver drive(s);
    s.press("amt_tax1");
    ASSERT_TRUE(drive.dialog);
    // owned, second population band (7.5 %) of the salary the page wrote, taxable allowances
    // included: 60000 + 6000 + 4000 + 1000 + 2000 + 2000 + 3000 = 78000 -> 5850; hired
    // furniture 250, the employee pays 1000
    salarysheets::Sheet& d = *drive.dialog;
    d.pick("Rented", 1);
    d.pick("population", 1);
    d.pick("Furniture", 1);
    EXPECT_TRUE(d.leave("Rent_Furn", "250"));
    EXPECT_TRUE(d.leave("Rent_F_Emp", "1000"));
    d.press("cmdok");
    EXPECT_TRUE(d.done);
    s.childClosed();
    EXPECT_TRUE(drive.type("p_in_lieu", "700"));
    EXPECT_TRUE(s.closeBox());
    EXPECT_FALSE(s.openedLeaves());
    EXPECT_TRUE(m.formUsable());

    const Decimal perks = Decimal(5850 + 250 - 1000 + 700);
    EXPECT_EQ(m.page.value("perk_tax"), perks);
    EXPECT_EQ(m.page.value("gross"), gross + Decimal(3000) + perks);
    EXPECT_EQ(m.page.value("n_taxable"), m.page.value("gross") - Decimal(200));
    EXPECT_EQ(m.page.value("net_salary"), m.page.value("n_taxable") - Decimal(7200 + 1040));

    const Decimal yearAfter = m.save();
    expectStoredAsOnPage(m, {"bonus", "arrears", "allow_amt", "allow_tax", "perk_tax", "n_taxable"});
    EXPECT_EQ(m.c.number(kCode, "mperks", 6, "amt_tax1"), Decimal(5100));
    EXPECT_EQ(m.c.number(kCode, "mperks", 6, "tot_tax"), perks);
    EXPECT_EQ(yearAfter - yearBefore, Decimal(3000) + perks);
    m.expectOnlySavesTold();
}

TEST(RealMonthPage, TheLeavingMonthSettlesIntoThePageAndTheYear) {
    // joined 1 January 2010, left 20 September 2025: 5741 days, 15.73 years
    RealMonth m(6, {{"date_join", dbf::Date(2010, 1, 1)}, {"date_leave", dbf::Date(2025, 9, 20)}});
    m.typeHeads();
    const Decimal yearBefore = m.save();
    const Decimal gross = m.page.value("gross"), pgross = m.page.value("pgross");

    m.page.click("perk_tax");
    ASSERT_TRUE(m.perquisites);
    Driver drive(*m.perquisites);
    EXPECT_TRUE(drive.type("amt_tax3", "1000"));
    EXPECT_TRUE(drive.type("p_in_lieu", "700"));
    EXPECT_TRUE(m.perquisites->closeBox());
    EXPECT_TRUE(m.perquisites->openedLeaves());
    ASSERT_TRUE(m.settlement);
    EXPECT_EQ(m.page.value("perk_tax"), Decimal(1700));
    // the form waits for the settlement
    EXPECT_FALSE(m.host.form.isEnabled());

    salarysheets::FullFinal& f = *m.settlement;
    // leave: 15 completed years, none taken, average 20000 -> 300000 earned; ten months 200000
    EXPECT_TRUE(f.leave("allow2_exm", "0"));
    EXPECT_TRUE(f.leave("allow2_tax", "20000"));
    EXPECT_TRUE(f.leave("leav_encas", "300000"));
    // gratuity under the Act: 16 years at 15/26 of the last 26000 -> 240000
    f.pick("grat_type", 0);
    EXPECT_TRUE(f.leave("grat_type", "0"));
    EXPECT_TRUE(f.leave("allow3_tax", "26000"));
    EXPECT_TRUE(f.leave("grat_rcd", "500000"));
    EXPECT_TRUE(f.leave("uncom_rcd", "9000"));
    EXPECT_TRUE(f.leave("uncom_exm", "1000"));
    EXPECT_TRUE(f.leave("comu_rcd", "50000"));
    EXPECT_TRUE(f.leave("comu_exm", "20000"));
    EXPECT_TRUE(f.closeBox());
    EXPECT_TRUE(m.formUsable());

    for (const auto& [box, v] : std::initializer_list<std::pair<const char*, int>>{
             {"leav_encas", 300000}, {"leav_exm", 200000}, {"leav_tax", 100000}, {"grat_rcd", 500000},
             {"grat_tax", 260000}, {"uncom_rcd", 9000}, {"uncom_tax", 8000}, {"comu_rcd", 50000},
             {"comu_tax", 30000}, {"vrs_rcd", 0}, {"vrs_tax", 0}})
        EXPECT_EQ(m.page.value(box), Decimal(v)) << box;
    const Decimal taxable = Decimal(1700 + 100000 + 260000 + 8000 + 30000);
    EXPECT_EQ(m.page.value("gross"), gross + taxable);
    EXPECT_EQ(m.page.value("n_taxable"), gross + taxable - Decimal(200));
    EXPECT_EQ(m.page.value("net_salary"), gross + taxable - Decimal(200 + 7200 + 1040));
    EXPECT_EQ(m.page.value("pgross"), pgross + Decimal(300000 + 500000 + 9000 + 50000));

    const Decimal yearAfter = m.save();
    expectStoredAsOnPage(m, {"perk_tax", "leav_encas", "leav_exm", "leav_tax", "n_taxable"});
    // the terminal benefits without a stored box of the page come from the transfer row
    for (const char* field : {"grat_rcd", "grat_exm", "grat_tax", "uncom_rcd", "uncom_exm", "uncom_tax", "comu_rcd",
                              "comu_exm", "comu_tax", "allow2_tax", "allow3_tax"})
        EXPECT_EQ(m.stored(field), m.transfer().num(field)) << field;
    EXPECT_EQ(m.stored("grat_exm"), Decimal(240000));
    EXPECT_EQ(yearAfter - yearBefore, taxable);
    m.expectOnlySavesTold();
}

}  // namespace
