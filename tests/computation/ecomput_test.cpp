// The workbook runs over a company: each employee rerun with its own settings and
// laid out, blocks one a page, continuation sheets past the page breaks of a sheet,
// rows past 9999, the chapter VI-A table upgraded, the stored new-method tax left as
// the engine keeps it, and a workbook that cannot be saved.
#include "computation/ecomput.h"

#include <gtest/gtest.h>

#include <fstream>

#include <chrono>
#include <filesystem>

#include "certificates/cert_fixture.h"
#include "computation/compbook.h"
#include "computation/employee_rerun.h"
#include "fixtures/asks.h"
#include "fixtures/qtapp.h"
#include "fixtures/xlsxread.h"
#include "schema/schema.h"
#include "shell/globals.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::computation;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class ComputationWorkbook : public test::CertificateFixture {
protected:
    void SetUp() override {
        CertificateFixture::SetUp();
        // the employee rows of zarel found through their tags, as a company keeps them
        for (const char* t : {"assessee", "empmast", "ass2"})
            schema::createTable(schema::table(t, schema::Folder::Zarel), zarel() + t, true);
    }

    // An employee paid `monthly` basic pay in each month of the year, with the tax
    // deducted of `taxPerMonth` a month.
    void salaried(const std::string& code, const std::string& name, int64_t monthly, dbf::Assignments more = {},
                  int64_t taxPerMonth = 0, const std::string& year = "2026-27", int64_t bonusInMarch = 0) {
        dbf::Assignments a = {{"year", year},          {"code", code},      {"name", name},
                              {"panno", "AAAPK1234C"}, {"sex", "M"},        {"dob", dbf::Date(1975, 6, 1)},
                              {"autosetoff", true},    {"status", 1}};
        for (auto& v : more) a.push_back(v);
        dbf::Table::open(zarel() + "assessee").append(a);
        dbf::Assignments m = {{"year", year}, {"code", code}, {"name", name}};
        for (int i = 1; i <= 12; ++i) m.push_back({"t_ded" + std::to_string(i), taxPerMonth});
        dbf::Table::open(zarel() + "empmast").append(m);
        if (!fs::exists(zarel() + "form2d/" + code)) {
            if (light) {
                // only the tables the rerun and the block need: many employees are made quickly
                ASSERT_TRUE(paths::makeDirs(zarel() + "form2d/" + code));
                for (const char* t : {"housepro", "salary", "msalary", "ded_us80", "setoff", "rebate"})
                    schema::createTable(schema::table(t, schema::Folder::Employee), zarel() + "form2d/" + code + "/" + t,
                                        false);
            } else {
                makeEmployeeFolder(code);
            }
        }
        dbf::Table s = dbf::Table::open(zarel() + "form2d/" + code + "/msalary");
        for (int eno = 1; eno <= 12; ++eno)
            s.append({{"year", year}, {"code", code}, {"eno", eno}, {"salary", monthly},
                      {"bonus", eno == 12 ? bonusInMarch : 0}, {"tds12", monthly + (eno == 12 ? bonusInMarch : 0)}});
    }

    std::string workbook() const { return zarel() + "LED.XLSX"; }
    bool light = false;

    // The first row at or after `from` whose A holds the text; 0 when none does.
    static int rowOf(const test::XlsxSheet& x, const std::string& a, int from = 1) {
        for (int r = from; r <= x.lastRow(); ++r)
            if (x.text("A" + std::to_string(r)) == a) return r;
        return 0;
    }
    static std::string cell(const char* col, int row) { return col + std::to_string(row); }

    test::RecordedAsks shown;
};

const std::string kTitle = "M\u00DCLLER & S\u00D6HNE ENGINEERING WORKS PRIVATE LIMITED OF BENGALURU KARNATAKA IND";

TEST_F(ComputationWorkbook, PickedEmployeesGiveOneBlockAPageInTheWindowsOrderEachWithItsOwnSettings) {
    salaried("E03", "SITA DEVI", 40000, {{"taxon", 1}, {"bf4", 2}, {"sex", "F"}, {"dob", dbf::Date(1990, 2, 3)}});
    salaried("E01", test::kRamesh, 90000, {{"taxon", 2}}, 4000);
    salaried("E04", "NO SALARY YET", 0);
    salaried("E02", "=SUM(A1:A9)", 30000, {{"taxon", 2}});
    // the salary form showed someone else last
    shell::Globals& g = shell::globals();
    g.tax_on = 1;
    g.d80u = true;
    g.xsex = "F";

    const WorkbookRun r = ecomput(ctx, {"E03", "E01", "E04", "E02"}, 9, shown.ask());
    ASSERT_TRUE(r.saved);
    EXPECT_TRUE(shown.boxes.empty()) << shown.boxes.front().first;
    EXPECT_EQ(r.blocks, 3);
    EXPECT_EQ(r.output, workbook());
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, launch::RecordingLauncher::Kind::OpenDocument);
    EXPECT_EQ(launcher.calls[0].path, workbook());
    // the last picked employee's settings stay current
    EXPECT_EQ(g.tax_on, 2);
    EXPECT_FALSE(g.d80u);
    EXPECT_EQ(g.xsex, "M");
    EXPECT_EQ(g.xdob, dbf::Date(1975, 6, 1));

    const test::Xlsx book = test::readXlsx(workbook());
    ASSERT_EQ(book.sheets.size(), 1u);
    const test::XlsxSheet& x = book.sheet("Computation");
    // each block starts with the company's title row, the next one right under a page break
    std::vector<int> starts;
    for (int row = 1; row <= x.lastRow(); ++row)
        if (x.text(cell("A", row)) == kTitle) starts.push_back(row);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], 1);
    EXPECT_EQ(x.breaks, (std::vector<int>{starts[1], starts[2], x.lastRow() + 1}));
    EXPECT_EQ(x.text(cell("C", starts[0] + 2)), "SITA DEVI");
    EXPECT_EQ(x.text(cell("C", starts[1] + 2)), "RAM\u00C9SH KUMAR VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN SR");
    EXPECT_EQ(x.text(cell("C", starts[2] + 2)), "=SUM(A1:A9)");
    EXPECT_EQ(x.type(cell("C", starts[2] + 2)), "text");
    // each employee computed under its own regime
    const int first = rowOf(x, "- Income Tax Method Selected ");
    EXPECT_EQ(x.text(cell("G", first)), "OLD METHOD");
    EXPECT_LT(first, starts[1]);
    EXPECT_EQ(x.text(cell("G", rowOf(x, "- Income Tax Method Selected ", starts[1]))), "NEW METHOD");
    // the rerun stored what the sheet shows: 90000 a month, 75000 off in the new method
    EXPECT_EQ(x.text(cell("G", rowOf(x, "Total Income", rowOf(x, "AS PER NEW METHOD (u/s 115BAC)", starts[1])))),
              "1005000");
    // and its tax deducted, month by month
    const int tds = rowOf(x, "Tax Deducted at Souce", starts[1]);
    ASSERT_GT(tds, 0);
    EXPECT_EQ(x.text(cell("C", tds + 1)), "4000");
    EXPECT_EQ(x.text(cell("G", tds + 13)), "48000");
    EXPECT_EQ(x.paperSize, 9);
    EXPECT_NEAR(x.widths.at(1), 25, 0.8);
}

TEST_F(ComputationWorkbook, ADamagedTableLeavesOnlyThatEmployeeOutAndNamesHim) {
    salaried("E01", test::kRamesh, 90000);
    salaried("E02", "J\xD6RG M\xDCLLER", 50000);
    salaried("E03", "SITA DEVI", 40000);
    {
        std::ofstream garbage(zarel() + "form2d/E02/salary.dbf", std::ios::binary | std::ios::trunc);
        garbage << "not a table";
    }
    const WorkbookRun r = ecomput(ctx, {"E01", "E02", "E03"}, 9, shown.ask());
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.blocks, 2);
    EXPECT_EQ(r.leftOut, std::vector<std::string>{"E02"});
    ASSERT_EQ(shown.boxes.size(), 1u);
    const std::string& message = shown.boxes[0].first;
    EXPECT_EQ(message.rfind("The computation of these employees could not be made and is left out:\n=> E02: ", 0), 0u)
        << message;
    EXPECT_NE(message.find("salary"), std::string::npos) << message;
    // the others are in the workbook, which is opened
    ASSERT_EQ(launcher.calls.size(), 1u);
    const test::Xlsx book = test::readXlsx(workbook());
    const test::XlsxSheet& x = book.sheet("Computation");
    std::vector<std::string> names;
    for (int row = 1; row <= x.lastRow(); ++row)
        if (x.text(cell("A", row)) == "Name") names.push_back(x.text(cell("C", row)));
    EXPECT_EQ(names, (std::vector<std::string>{"RAM\u00C9SH KUMAR VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN SR",
                                               "SITA DEVI"}));
}

TEST_F(ComputationWorkbook, RowsRunPastNineThousandNineHundredAndNinetyNine) {
    light = true;
    for (int i = 0; i < 200; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "P%03d", i);
        salaried(code, std::string("EMPLOY\xC9 ") + code, 50000 + i, {}, 1000);
    }
    std::vector<std::string> codes;
    for (int i = 0; i < 200; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "P%03d", i);
        codes.push_back(code);
    }
    const WorkbookRun r = ecomput(ctx, codes, 9, shown.ask());
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.blocks, 200);
    const test::Xlsx book = test::readXlsx(workbook());
    const test::XlsxSheet& x = book.sheet("Computation");
    ASSERT_GT(x.lastRow(), 9999);
    ASSERT_EQ(x.breaks.size(), 200u);
    const int last = x.breaks[198];   // the last block's first row
    EXPECT_GT(last, 9999);
    EXPECT_EQ(x.text(cell("A", last)), kTitle);
    EXPECT_EQ(x.text(cell("C", last + 2)), "EMPLOY\u00C9 P199");
    EXPECT_EQ(x.text(cell("G", rowOf(x, "Total Income from Salary", last))), "552388");   // 12 x 50199 - 50000
}

TEST_F(ComputationWorkbook, PastTheLastPageBreakOfTheSheetBlocksGoOnOnASecondSheet) {
    salaried("E01", test::kRamesh, 60000);
    const std::vector<std::string> codes(1100, "E01");
    const WorkbookRun r = ecomput(ctx, codes, 9, shown.ask());
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.blocks, 1100);
    EXPECT_EQ(r.sheets, 2);
    const test::Xlsx book = test::readXlsx(workbook());
    ASSERT_EQ(book.sheets.size(), 2u);
    EXPECT_EQ(book.sheets[0].name, "Computation");
    EXPECT_EQ(book.sheets[1].name, "Computation (2)");
    EXPECT_EQ(book.sheets[0].breaks.size(), 1023u);
    EXPECT_EQ(book.sheets[1].breaks.size(), 77u);
    EXPECT_EQ(book.sheets[1].text("A1"), kTitle);
    EXPECT_EQ(book.sheets[1].text("C3"), "RAM\u00C9SH KUMAR VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN SR");
    EXPECT_DOUBLE_EQ(book.sheets[1].top, 18);
    EXPECT_NEAR(book.sheets[1].widths.at(4), 13, 0.8);
}

TEST_F(ComputationWorkbook, TheNewMethodTaxIsTheEnginesInBothRunsAndStaysStored) {
    // AY 2025-26, old regime: 790000 of salary, 715000 in the new method
    ctx.year = "2025-26";
    shell::globals().xyear = "2025-26";
    salaried("E01", test::kRamesh, 65000, {{"taxon", 1}}, 0, "2025-26", 10000);
    auto sg1 = [&] {
        dbf::Table a = dbf::Table::open(zarel() + "assessee");
        return a.record(1).number("sg1");
    };
    for (int run = 0; run < 2; ++run) {
        const WorkbookRun r = run == 0 ? mcomput(ctx, "E01", 9, shown.ask()) : ecomput(ctx, {"E01"}, 9, shown.ask());
        ASSERT_TRUE(r.saved) << run;
        const test::Xlsx book = test::readXlsx(workbook());
        const test::XlsxSheet& x = book.sheet("Computation");
        const int row = rowOf(x, "          - Income Tax - New Method on Taxable Income of Rs.");
        ASSERT_GT(row, 0);
        EXPECT_EQ(x.text(cell("E", row)), "715000") << run;
        EXPECT_EQ(x.text(cell("F", row)), "21500") << run;
        EXPECT_EQ(sg1(), Decimal(21500)) << run;
        EXPECT_EQ(x.breaks.size(), run == 0 ? 0u : 1u);   // the open-employee run has no page break
    }
}

TEST_F(ComputationWorkbook, AnEmployeeWithoutSalaryGivesAnEmptySheetInTheOpenEmployeeRun) {
    salaried("E01", test::kRamesh, 0);
    const WorkbookRun r = mcomput(ctx, "E01", 9, shown.ask());
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.blocks, 0);
    const test::Xlsx book = test::readXlsx(workbook());
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.sheets[0].name, "Computation");
    EXPECT_EQ(book.sheets[0].lastRow(), 0);
    EXPECT_EQ(launcher.calls.size(), 1u);
    // the picked run passes such an employee over (and one without rows, and a code
    // that cannot name a folder, which it tells), and still saves its sheet
    EXPECT_TRUE(ecomput(ctx, {"E01", "E99", "../E02"}, 9, shown.ask()).saved);
    EXPECT_EQ(test::readXlsx(workbook()).sheet("Computation").lastRow(), 0);
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_NE(shown.boxes[0].first.find("../E02"), std::string::npos) << shown.boxes[0].first;
}

TEST_F(ComputationWorkbook, AnOlderChapterSixATableGainsItsColumnAndANullPremiumCountsAsNothing) {
    salaried("E01", test::kRamesh, 70000);
    // the employee's table as older versions made it: 249 fields, `amtinv1` not among them
    schema::TableDef older = schema::table("ded_us80", schema::Folder::Employee);
    std::erase_if(older.fields, [](const dbf::FieldDef& f) { return f.name == "amtinv1"; });
    for (int i = 1; older.fields.size() < 249; ++i) older.fields.push_back({"old" + std::to_string(i), 'N', 12, 2});
    ASSERT_EQ(older.fields.size(), 249u);
    const std::string path = zarel() + "form2d/E01/ded_us80";
    schema::createTable(older, path, false);
    dbf::Table::open(path).append({{"year", "2026-27"}, {"code", "E01"}, {"amtinv2", 25000}, {"a80d", 25000}});

    const WorkbookRun r = ecomput(ctx, {"E01"}, 9, shown.ask());
    ASSERT_TRUE(r.saved);
    dbf::Table d = dbf::Table::open(path);
    ASSERT_TRUE(d.hasField("amtinv1"));
    EXPECT_TRUE(d.fields()[size_t(d.fieldIndex("amtinv1"))].nullable);
    d.close();
    // a null premium, as an older version leaves it
    {
        dbf::Table t = dbf::Table::open(path);
        t.replace(1, "amtinv1", dbf::Value(dbf::Value::Null{}));
        ASSERT_TRUE(t.record(1).isNull(t.fieldIndex("amtinv1")));
    }
    ASSERT_TRUE(ecomput(ctx, {"E01"}, 9, shown.ask()).saved);
    const test::Xlsx book = test::readXlsx(workbook());
    const test::XlsxSheet& x = book.sheet("Computation");
    const int row = rowOf(x, "     - u/s 80D");
    ASSERT_GT(row, 0);
    EXPECT_EQ(x.text(cell("D", row)), "25000");
    EXPECT_EQ(x.text(cell("F", row)), "25000");
}

TEST_F(ComputationWorkbook, AWorkbookThatCannotBeSavedLeavesTheEarlierOneAndOpensNothing) {
    salaried("E01", test::kRamesh, 70000);
    // a write error: the file beside the workbook cannot be made
    std::ofstream(workbook(), std::ios::binary) << "the earlier workbook";
    fs::create_directories(zarel() + "~LED.XLSX.saving/held");
    for (int run = 0; run < 2; ++run) {
        shown.boxes.clear();
        const WorkbookRun r = run == 0 ? ecomput(ctx, {"E01"}, 9, shown.ask()) : mcomput(ctx, "E01", 9, shown.ask());
        EXPECT_FALSE(r.saved);
        ASSERT_EQ(shown.boxes.size(), 1u);
        EXPECT_NE(shown.boxes[0].first.find(workbook()), std::string::npos) << shown.boxes[0].first;
        EXPECT_EQ(shown.boxes[0].second, ui::style::Stop);
        EXPECT_EQ(readFile(workbook()), "the earlier workbook");
        EXPECT_TRUE(launcher.calls.empty());
    }
    // the workbook's name held by something that will not give way: the rename fails
    fs::remove_all(zarel() + "~LED.XLSX.saving");
    fs::remove(workbook());
    fs::create_directories(workbook() + "/held");
    shown.boxes.clear();
    EXPECT_FALSE(ecomput(ctx, {"E01"}, 9, shown.ask()).saved);
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_NE(shown.boxes[0].first.find(workbook()), std::string::npos);
    EXPECT_TRUE(fs::exists(workbook() + "/held"));
    EXPECT_FALSE(fs::exists(zarel() + "~LED.XLSX.saving"));
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(ComputationWorkbook, TheEmployeesOwnSettingsComeFromItsRow) {
    salaried("E01", "SITA DEVI", 40000, {{"taxon", 2}, {"bf4", 2}, {"sex", "F"}, {"dob", dbf::Date(1950, 1, 1)}});
    salaried("E02", "RAVI", 40000, {{"taxon", 0}});
    const OwnSettings a = readOwnSettings(ctx, "E01");
    EXPECT_TRUE(a.found);
    EXPECT_EQ(a.taxOn, 2);
    EXPECT_TRUE(a.disabled);
    EXPECT_EQ(a.sex, "F");
    EXPECT_EQ(a.dob, dbf::Date(1950, 1, 1));
    const OwnSettings b = readOwnSettings(ctx, "E02");
    EXPECT_EQ(b.taxOn, 1);   // no regime chosen counts as the old one
    EXPECT_FALSE(b.disabled);
    EXPECT_FALSE(readOwnSettings(ctx, "E77").found);
}

}  // namespace
