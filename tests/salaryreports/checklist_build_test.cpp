// Building the checklist from the stored rows: the order, the rows read, the work
// tables written, and that no employee table changes.
#include <gtest/gtest.h>

#include <fstream>

#include "checklist_fixture.h"
#include "salaryreports/checklist.h"

namespace tav::test {
namespace {

using salaryreports::buildChecklist;
using salaryreports::Checklist;
using salaryreports::ChecklistRun;

// The staff are not created by SetUp. Each test that needs them calls staff() first, and the test
// of an empty year leaves it out. The amounts are chosen so that a row wrongly read or left out
// changes a figure the tests check.
class ChecklistBuild : public ChecklistFixture {
protected:
    // E02 and E01 share a name (listed by code); E03 has no salary; E04's own row
    // has no taxable salary.
    void staff() {
        // The stored 600800 is the first own salary of 600000 plus 300 and 500 from the two other
        // employers that have a taxable amount. The 30000 of tax is split by person() between
        // April and March.
        person("E02", "SITA DEVI", {{"panno", "AAAPD1234F"}, {"t_salary", 600800}, {"taxon", 1}}, 30000);
        ownSalary("E02", 600000, {{"perk_tax", 0}, {"plandlord1", "AAAPL9999L"}});
        // a second own row of the year is not the employer's
        ownSalary("E02", 999999);
        folderRow("E02", "salary", {{"name", "EARLIER EMPLOYER LTD"}, {"n_taxable", 300}});
        folderRow("E02", "salary", {{"name", "OLD FIRM"}, {"n_taxable", 0}});
        folderRow("E02", "salary", {{"name", "SECOND EMPLOYER"}, {"n_taxable", 500}});
        // Belongs to the year before. If it were read, column 339 would be 7800 instead of 800.
        folderRow("E02", "salary", {{"name", "LAST YEAR'S"}, {"n_taxable", 7000}}, "2025-26");
        folderRow("E02", "housepro", {{"plender1", "AAAPL1111A"}});
        folderRow("E02", "housepro", {{"plender1", "AAAPL2222B"}});
        // The last row has an empty PAN on purpose. The list must show that one and not fall back
        // to the row before.
        folderRow("E02", "housepro", {{"plender1", ""}});
        // The two months add up to 4000, which the list shows in column 337 and with a minus sign
        // in 336.
        folderRow("E02", "mperks", {{"eno", 1}, {"p_in_lieu", 2500}});
        folderRow("E02", "mperks", {{"eno", 2}, {"p_in_lieu", 1500}});
        person("E01", "SITA DEVI", {{"panno", "AAAPD5678G"}, {"t_salary", 250000}, {"taxon", 2}}, 12000);
        ownSalary("E01", 250000);
        person("E03", "ANAND", {{"t_salary", 0}, {"dob", dbf::Date(1981, 1, 1)}});
        person("E04", kRamesh, {{"t_salary", 100}, {"tds", 700}});
        ownSalary("E04", 0);
        // a row marked deleted stays in the table
        dbf::Table a = dbf::Table::open(zarel() + "assessee");
        const uint32_t gone = a.append({{"year", "2025-26"}, {"code", "E09"}, {"name", "LEFT LONG AGO"}});
        // Only marks the row, which still counts in allRows() but not in liveRows().
        a.remove(gone);
    }
};

TEST_F(ChecklistBuild, ReadsTheStoredRowsAndChangesNone) {
    staff();
    // Both counts are kept because the table holds a deleted row. Purging it would lower the
    // first, and marking another row deleted would lower the second.
    const uint32_t assessee = allRows(zarel() + "assessee"), liveAssessee = liveRows(zarel() + "assessee");
    // Nothing is deleted in these two tables, so one number serves below for the count of rows and
    // the count of live rows.
    const uint32_t salary2 = allRows(zarel() + "form2d/E02/salary"), salary4 = allRows(zarel() + "form2d/E04/salary");

    // The three kinds run one after another on the same company, so a change made by one would
    // also show in the figures of the next.
    for (ChecklistRun run : {ChecklistRun::Screen, ChecklistRun::Workbook, ChecklistRun::Older}) {
        const std::optional<Checklist> list = buildChecklist(ctx, run, recording());
        ASSERT_TRUE(list);
        EXPECT_TRUE(told.empty());
        std::vector<std::string> codes;
        for (const auto& r : list->rows) codes.push_back(r.code);
        // name, then code; the workbook leaves out the employee without salary
        if (run == ChecklistRun::Workbook)
            EXPECT_EQ(codes, (std::vector<std::string>{"E04", "E01", "E02"}));
        else
            EXPECT_EQ(codes, (std::vector<std::string>{"E03", "E04", "E01", "E02"}));

        // E02 comes last in each kind of run: the name sorts after the others, and E01, who shares
        // it, goes first by code.
        const auto& e02 = list->rows.back();
        EXPECT_EQ(e02.at(338), Decimal(600000));        // the first own row
        EXPECT_EQ(e02.at(339), Decimal(800));           // 300 and 500
        EXPECT_EQ(e02.at(337), Decimal(4000));
        EXPECT_EQ(e02.at(336), Decimal(-4000));
        EXPECT_EQ(e02.at(374), Decimal(30000));
        EXPECT_EQ(e02.panLender, "");                   // the last house property's, empty as it is
        EXPECT_EQ(e02.panHra, "AAAPL9999L");
        // The workbook leaves out E03, which moves E04 from position 1 to 0. E04 stays in although
        // the own row has nothing taxable.
        const auto& e04 = list->rows[run == ChecklistRun::Workbook ? 0 : 1];
        EXPECT_EQ(e04.code, "E04");
        EXPECT_TRUE(e04.at(338).isZero());
        EXPECT_EQ(e04.at(375), Decimal(700));
        if (run != ChecklistRun::Workbook) {
            // E03 has a date of birth in the assessee row, yet the list is expected to leave it
            // empty. The joining date is the one person() writes into empmast.
            EXPECT_TRUE(list->rows[0].dob.isEmpty());
            EXPECT_EQ(list->rows[0].doj, dbf::Date(2025, 4, 1));
        }
    }
    // nothing purged, nothing marked deleted
    EXPECT_EQ(allRows(zarel() + "assessee"), assessee);
    EXPECT_EQ(liveRows(zarel() + "assessee"), liveAssessee);
    EXPECT_EQ(allRows(zarel() + "form2d/E02/salary"), salary2);
    EXPECT_EQ(liveRows(zarel() + "form2d/E02/salary"), salary2);
    EXPECT_EQ(liveRows(zarel() + "form2d/E04/salary"), salary4);

    // t_ass: the year's rows in the order of name and code
    dbf::Table tass = dbf::Table::open(zarel() + "t_ass");
    ASSERT_TRUE(tass.hasTag("coname"));
    std::vector<std::string> order;
    // Read through the coname tag, so what is checked is the order of the index and not that of
    // the records.
    for (uint32_t r : tass.ordered("coname")) order.push_back(strings::trimmed(tass.record(r).text("code")));
    EXPECT_EQ(order, (std::vector<std::string>{"E03", "E04", "E01", "E02"}));
}

TEST_F(ChecklistBuild, TheScreenWorkTableKeepsTheColumnsWithAmounts) {
    staff();
    // The workbook run writes saltax with its 51 columns first. The screen run must then replace
    // that table, leaving the 20 columns listed below.
    ASSERT_TRUE(buildChecklist(ctx, ChecklistRun::Workbook, recording()));
    EXPECT_EQ(dbf::Table::open(zarel() + "saltax").fieldCount(), 51);
    const std::optional<Checklist> list = buildChecklist(ctx, ChecklistRun::Screen, recording());
    ASSERT_TRUE(list);
    dbf::Table t = dbf::Table::open(zarel() + "saltax");
    std::vector<std::string> fields;
    for (const auto& f : t.fields()) fields.push_back(strings::upper(f.name));
    // no exemptions, deductions or other TDS in this company; H R A 0 takes its PAN along
    const std::vector<std::string> expected = {"CODE", "NAME", "PAN",  "DOB",  "VMET", "V335", "V336",
                                               "V337", "V338", "V339", "V351", "V355", "V367", "V374",
                                               "V375", "V376", "V377", "TAXMETHOD", "DOJ", "DOL"};
    EXPECT_EQ(fields, expected);
    ASSERT_EQ(t.recCount(), 4u);
    // Record numbers count from 1, so 4 is the last row, E02, while 3 is E01 and 1 is E03.
    const dbf::RecordView last = t.record(4);
    EXPECT_EQ(last.text("code"), "E02");
    EXPECT_EQ(last.text("name"), "SITA DEVI");
    EXPECT_EQ(last.text("taxmethod"), "Old Method");
    EXPECT_EQ(last.text("vmet"), "");
    EXPECT_EQ(last.number("v339"), Decimal(800));
    EXPECT_EQ(last.date("doj"), dbf::Date(2025, 4, 1));
    EXPECT_EQ(t.record(3).text("taxmethod"), "New Method");
    EXPECT_EQ(t.record(1).text("taxmethod"), "Old Method");   // no choice: the engine's old regime
}

TEST_F(ChecklistBuild, ABadTemplateIsNamedAndNothingIsWritten) {
    staff();
    const std::string tpl = root + "sample/saltax.dbf";
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* inMessage;
    };
    // The cases run in this order on one template file: it is removed, then written anew as plain
    // text, then replaced by a readable table of another layout. That last one has no v335, and
    // the message has to name the column.
    const Case cases[] = {
        {"missing", [&] { std::filesystem::remove(tpl); }, "is missing"},
        {"damaged",
         [&] {
             std::ofstream(tpl, std::ios::binary | std::ios::trunc) << "not a table at all";
             dbf::Table::invalidate(tpl);
         },
         "cannot be read"},
        {"another table",
         [&] {
             dbf::Table::create(tpl, {{"code", 'C', 5, 0, false}, {"v360", 'D', 8, 0, false}});
         },
         "v335"},
    };
    for (const Case& c : cases) {
        // Work tables from an earlier pass are removed first, so that finding none afterwards
        // proves this pass wrote none.
        std::filesystem::remove(zarel() + "saltax.dbf");
        std::filesystem::remove(zarel() + "t_ass.dbf");
        c.spoil();
        // The messages pile up in the fixture, so they are emptied to let each case count its own
        // single one.
        told.clear();
        toldFlags.clear();
        EXPECT_FALSE(buildChecklist(ctx, ChecklistRun::Screen, recording())) << c.what;
        ASSERT_EQ(told.size(), 1u) << c.what;
        EXPECT_NE(told[0].find("sample"), std::string::npos) << told[0];
        EXPECT_NE(told[0].find("saltax"), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(c.inMessage), std::string::npos) << told[0];
        EXPECT_EQ(toldFlags[0], ui::style::Stop);
        EXPECT_FALSE(std::filesystem::exists(zarel() + "saltax.dbf")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(zarel() + "t_ass.dbf")) << c.what;
    }
}

TEST_F(ChecklistBuild, AYearWithoutEmployeesGivesAnEmptyChecklist) {
    const std::optional<Checklist> list = buildChecklist(ctx, ChecklistRun::Screen, recording());
    // No employees is not a failure. A checklist is returned with no rows, the work table is still
    // written, with no records, and no message appears. An empty optional is what the bad template
    // gives.
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->rows.empty());
    EXPECT_EQ(dbf::Table::open(zarel() + "saltax").recCount(), 0u);
    EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace tav::test
