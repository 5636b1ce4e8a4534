// The employee picker: its search on every key, and a pick with what it sets and the
// tables it tops up.
#include "salaryform/msalary_frame_fixture.h"

#include <QMainWindow>

#include "fixtures/qtapp.h"
#include "platform/ui/text.h"
#include "salaryform/empselc.h"
#include "schema/schema.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "taxengine/rows.h"

using namespace tav;
using namespace tav::test;
using salaryform::EmployeePicker;
using salaryform::PickRow;

namespace {

// Exercises the picker's logic without its window. Typed text narrows the rows, a pick writes the
// employee into the shell globals, and finished() runs the "msalary" opener if something was
// picked. For a real company the order is open, pick, finished, and the employee's tables are
// brought up to date along the way from the company's own copies. The search test skips open and
// hands its rows over with setRows.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);
namespace rows = taxengine::rows;

// shown() holds indexes into all(), so narrowing leaves the full list untouched and the codes have
// to be looked up through it.
std::vector<std::string> shownCodes(const EmployeePicker& p) {
    std::vector<std::string> out;
    for (int i : p.shown()) out.push_back(p.all()[size_t(i)].code);
    return out;
}

TEST(EmployeePicker, SearchNarrowsTheListOnEveryKey) {
    EmployeePicker p(nullptr);
    std::vector<PickRow> list;
    for (auto [code, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"E0001", "Rahul Kumar"}, {"E0002", "Priya Raman"}, {"E0003", "Jos\xE9 Andr\xE9"}, {"E0004", "ANITA RAO"}})
        list.push_back({code, name, "", "M ", {}, 0, 0, {}});
    p.setRows(std::move(list));
    const std::vector<std::string> all = {"E0001", "E0002", "E0003", "E0004"};
    EXPECT_EQ(shownCodes(p), all);
    EXPECT_TRUE(p.listVisible());

    // One picker takes these in order, so an entry also tests the step from the one before it. In
    // each entry closeAllowed is the opposite of visible and intoList equals it: with the list
    // hidden the picker may close, and Tab or Enter has no list to go to.
    const struct {
        QString typed;
        std::vector<std::string> shown;
        bool visible, closeAllowed, intoList;
    } keys[] = {
        {"r", {"E0001", "E0002", "E0003", "E0004"}, true, false, true},
        {"ra", {"E0001", "E0002", "E0004"}, true, false, true},
        {"  ra ", {"E0001", "E0002", "E0004"}, true, false, true},
        {"a r", {"E0002", "E0004"}, true, false, true},            // a blank between two words is kept
        {QString::fromUtf8("JOS\u00C9"), {"E0003"}, true, false, true},   // case ignored, accents too
        {"andr", {"E0003"}, true, false, true},                     // anywhere in the name
        {"zz", {}, false, true, false},
        {"zzr", {}, false, true, false},                            // more keys never bring matches back
        {"z", {}, false, true, false},
        {"", all, false, true, false},                              // erased: every row, list hidden
        {"k", {"E0001"}, true, false, true},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.typed.toStdString());
        p.typed(k.typed);
        EXPECT_EQ(shownCodes(p), k.shown);
        EXPECT_EQ(p.listVisible(), k.visible);
        EXPECT_EQ(p.closeAllowed(), k.closeAllowed);
        EXPECT_EQ(p.tabOrEnter(), k.intoList);
    }
    // leaving the box narrows once more and leaves the list as it stood
    p.typed("zz");
    // "zz" has just hidden the list, so three matching rows and a hidden list stand side by side
    // here.
    p.searchLeft("ra");
    EXPECT_EQ(shownCodes(p), (std::vector<std::string>{"E0001", "E0002", "E0004"}));
    EXPECT_FALSE(p.listVisible());
    // a row that is not shown cannot be picked
    EXPECT_FALSE(p.pick(3));
    // pick counts positions among the shown rows. Three are shown, at 0 to 2, so 3 is refused even
    // though all() has a fourth row, and a refused pick leaves nothing picked.
    EXPECT_FALSE(p.picked());
}

// A company whose own folder holds the tables that a pick copies to an employee. The year and
// company name set here reappear in the row filter and the window title.
class PickerCompany : public ModeCompany {
public:
    PickerCompany() {
        shell::globals().xyear = "2026-27";
        shell::globals().xcname = "Gr\xFCn Traders";
        // tds16a is defined in lower case but filed as TDS16A, and the employee's copy is looked
        // up under that same spelling, which matters where file names are case-sensitive.
        for (const char* t : {"ndeposit", "tds16a"})
            schema::createTable(schema::table(t, schema::Folder::Employee),
                                zarelPath(std::string(t) == "tds16a" ? "TDS16A" : t), true);
        schema::createTable(schema::table("nnsc", schema::Folder::Employee), zarelPath("nnsc"), false);
        dbf::Table n = table("nnsc");
        // The amount 1 marks a row as coming from the company's copy, so it can be told from an
        // amount carried over from the employee's older table.
        for (const dbf::Date& d : periods) n.append({{"prv_f_date", d}, {"amt", 1}});
    }
    // Declared below the constructor yet ready for its loop, because member initializers run
    // before the constructor body.
    const std::vector<dbf::Date> periods = {{2019, 4, 1}, {2020, 4, 1}};
};

// The two employees start from opposite ends: E0001 lacks some tables and has others in an older
// form, while E0002 already has its own, which must survive the pick.
TEST(EmployeePicker, APickSetsTheEmployeeAndTopsUpTheTables) {
    PickerCompany co;
    co.addEmployee("E0001", "2026-27", {{"sex", "F "}, {"dob", dbf::Date(1990, 5, 6)}, {"taxon", 2}, {"bf4", 2}});
    co.addEmployee("E0002", "2026-27", {{"taxon", 0}});
    co.addEmployee("E0003", "2025-26");   // another year: not listed
    // E0001: an older nsc table and mperks of the first layout
    schema::createTable(schema::table("nsc", schema::Folder::Employee), co.employeePath("E0001", "nsc"), false);
    co.appendTo("E0001", "nsc", {{"prv_f_date", dbf::Date(2019, 4, 1)}, {"amt", 5000}});
    co.appendTo("E0001", "nsc", {{"prv_f_date", dbf::Date(2020, 4, 1)}, {"amt", 0}});
    // The company's nnsc has periods for 2019 and 2020 only, so this 2021 amount finds no row to
    // go to and the result stays at two rows.
    co.appendTo("E0001", "nsc", {{"prv_f_date", dbf::Date(2021, 4, 1)}, {"amt", 7000}});
    {
        schema::TableDef old = schema::table("mperks", schema::Folder::Employee);
        old.fields.resize(old.fields.size() - 13);
        // Pins the older layout at 103 fields; with the 13 removed ones added back the pick must
        // bring it to 116.
        ASSERT_EQ(old.fields.size(), 103u);
        schema::createTable(old, co.employeePath("E0001", "mperks"), true);
    }
    // E0002 already has its tables: they stay as they are
    for (const char* t : {"ndeposit", "tds16a", "nnsc"})
        schema::createTable(schema::table(t, schema::Folder::Employee), co.employeePath("E0002", t), false);
    co.appendTo("E0002", "ndeposit", {{"year", "2026-27"}, {"amount", 4321}});
    // One row of 77 against the company's two rows of 1: an overwrite would change the amount, and
    // a merge would change the row count.
    co.appendTo("E0002", "nnsc", {{"prv_f_date", dbf::Date(2019, 4, 1)}, {"amt", 77}});

    QMainWindow main;
    shell::setMainWindow(&main);
    int formsOpened = 0;
    shell::clearOpeners();
    // The opener only counts its calls, so no form is needed. It refers to a local, which is why
    // the openers are cleared before the test returns.
    shell::registerOpener("msalary", [&] { ++formsOpened; });

    // The second round finds the tables already made and must end with the same contents, so a
    // repeated pick neither adds rows nor loses carried amounts.
    for (int round = 0; round < 2; ++round) {
        EmployeePicker p(nullptr);
        ASSERT_TRUE(p.open());
        ASSERT_EQ(p.all().size(), 2u);
        // In the second round E0001 is still current from the first, so this shows that open()
        // clears the earlier employee.
        EXPECT_TRUE(shell::globals().xcode.empty());
        ASSERT_TRUE(p.pick(0));
        const shell::Globals& g = shell::globals();
        EXPECT_EQ(rows::trimmed(g.xcode), "E0001");
        EXPECT_EQ(taxengine::rows::trimmed(g.xsex), "F");
        EXPECT_EQ(g.xdob, dbf::Date(1990, 5, 6));
        EXPECT_EQ(g.tax_on, 2);
        EXPECT_TRUE(g.d80u);
        EXPECT_TRUE(g.va80hhe.isZero());
        EXPECT_EQ(main.windowTitle(),
                  ui::fromCp1252("Gr\xFCn Traders - (TAX01) | 2026-27 |  Employee  -   " + rows::trimmed(g.xname) +
                                 " (E0001)"));
        EXPECT_TRUE(dbf::Table::exists(co.employeePath("E0001", "ndeposit")));
        EXPECT_TRUE(dbf::Table::exists(co.employeePath("E0001", "TDS16A")));
        p.finished();
        EXPECT_EQ(formsOpened, round + 1);
        EXPECT_EQ(co.employeeTable("E0001", "mperks").fieldCount(), 116);
        const dbf::Table n = co.employeeTable("E0001", "nnsc");
        const auto r = n.rows();
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(n.record(r[0]).number("amt"), Decimal(5000));   // carried over
        EXPECT_EQ(n.record(r[1]).number("amt"), Decimal(1));      // the template's: 0 is not carried
    }

    EmployeePicker p(nullptr);
    ASSERT_TRUE(p.open());
    ASSERT_TRUE(p.pick(1));
    p.finished();
    const dbf::Table d = co.employeeTable("E0002", "ndeposit");
    ASSERT_EQ(d.rows().size(), 1u);
    EXPECT_EQ(d.record(d.rows()[0]).number("amount"), Decimal(4321));
    const dbf::Table n = co.employeeTable("E0002", "nnsc");
    ASSERT_EQ(n.rows().size(), 1u);
    EXPECT_EQ(n.record(n.rows()[0]).number("amt"), Decimal(77));
    // E0001 left tax_on at 2 and d80u true, so these values show that a pick replaces the previous
    // employee's settings.
    EXPECT_EQ(shell::globals().tax_on, 0);
    EXPECT_FALSE(shell::globals().d80u);

    // closed without a pick: no salary form
    EmployeePicker none(nullptr);
    ASSERT_TRUE(none.open());
    none.finished();
    // Two rounds and the pick of E0002 make three; closing without a pick adds none.
    EXPECT_EQ(formsOpened, 3);
    EXPECT_TRUE(shell::globals().xcode.empty());
    shell::setMainWindow(nullptr);
    shell::clearOpeners();
}

}  // namespace
