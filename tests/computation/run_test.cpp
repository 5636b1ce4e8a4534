// The text computation run over picked employees: the engine rerun of each, the
// sheets in the list's order into the report file or onto the printer's pages, the
// printer's orientation refused before anything changes, the person across codes,
// and employees left out with a message when their code or a table is bad.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "certificates/cert_fixture.h"
#include "computation/comptext.h"
#include "fixtures/asks.h"
#include "fixtures/qtapp.h"
#include "platform/report/textprint.h"
#include "shell/globals.h"

using namespace tav;
using namespace tav::computation;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// 58 characters, the width of `name`
const char* const kAsa = "\xC5SA NILSSON-FERN\xC1NDEZ OF THE MARKETING AND COMMUNICATIONS";

class ComputationRun : public test::CertificateFixture {
protected:
    void SetUp() override {
        CertificateFixture::SetUp();
        shell::globals().xccode = "LED";
        shell::globals().xcname = test::kCompanyName;
    }
    // An employee of the old regime with the same basic pay every month.
    void salaried(const std::string& code, const std::string& name, const std::string& pan, int monthly,
                  const dbf::Assignments& more = {}) {
        dbf::Assignments a = {{"taxon", 1}, {"status", 1}, {"dob", dbf::Date(1985, 3, 2)}, {"autosetoff", true},
                              {"sex", "F"}};
        a.insert(a.end(), more.begin(), more.end());
        employee(code, name, pan, 1, 0, a);
        for (int m = 1; m <= 12; ++m)
            folderRow(code, "msalary", {{"code", code}, {"eno", m}, {"salary", monthly}, {"tds12", monthly}});
    }
    std::string report() { return readFile(zarel() + "LED.txt"); }
    std::string bytes(const std::string& path) { return readFile(path); }
    Decimal stored(const std::string& code, const char* field) {
        dbf::Table t = dbf::Table::open(zarel() + "assessee");
        for (uint32_t r : t.rows())
            if (t.record(r).text("code") == code && t.record(r).text("year") == "2026-27") return t.record(r).number(field);
        return Decimal(-1);
    }
    RunResult run(const std::vector<std::string>& codes, report::TextPrinter* printer = nullptr) {
        return comput(ctx, codes, 9, printer, asks.ask());
    }
    static std::string lineWith(const std::string& text, const std::string& label, size_t from = 0) {
        const size_t at = text.find(label, from);
        if (at == std::string::npos) return "?";
        const size_t start = text.rfind('\n', at) + 1;
        return text.substr(start, text.find('\r', at) - start);
    }
    test::RecordedAsks asks;
};

TEST_F(ComputationRun, SheetsInListOrderWithTheTaxTheEngineStored) {
    salaried("E1", kAsa, "AAAPN1234C", 100000);
    salaried("E2", "BRUNO", "AAAPB1234D", 50000, {{"fname", "ZO\xCB"}});
    const RunResult r = run({"E2", "E1"});
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.sheets, 2);
    EXPECT_TRUE(asks.boxes.empty());
    const std::string text = report();
    ASSERT_EQ(text.substr(0, 2), "\r\n");   // the report starts with an empty line
    EXPECT_EQ(text.find('\f'), std::string::npos);
    const size_t second = text.find(std::string("NAME OF EMPLOYEE     : \xC5SA NILSSON"));
    const size_t first = text.find("NAME OF EMPLOYEE     : ZO\xCB BRUNO");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    // 600000 less 50000: 12500 + 10000, cess 900; 1200000 less 50000: 12500 + 100000 + 45000, cess 6300
    EXPECT_EQ(lineWith(text, "TOTAL TAX"), "                                    TOTAL TAX                                23400");
    EXPECT_EQ(lineWith(text, "TOTAL TAX", second), "                                    TOTAL TAX                               163800");
    EXPECT_EQ(lineWith(text, "EDUCATION CESS", second), "                                    EDUCATION CESS                            6300");
    EXPECT_EQ(stored("E1", "tot8"), Decimal(163800));
    EXPECT_EQ(stored("E2", "tot8"), Decimal(23400));
    // the report shown in the text viewer; no employee current afterwards
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(std::filesystem::path(launcher.calls[0].path).filename(), "LED.txt");
    EXPECT_EQ(shell::globals().xcode, "     ");
    EXPECT_EQ(shell::globals().xname, std::string(50, ' '));
    EXPECT_EQ(shell::globals().xsex, "F");
}

TEST_F(ComputationRun, PrinterGivesEachEmployeeItsPages) {
    salaried("E1", kAsa, "AAAPN1234C", 100000);
    salaried("E2", "BRUNO", "AAAPB1234D", 50000);
    report::RecordingPrinter printer;
    printer.lines = 500;
    const RunResult r = run({"E1", "E2"}, &printer);
    EXPECT_TRUE(r.ran);
    ASSERT_EQ(printer.pages.size(), 2u);
    EXPECT_TRUE(printer.pages[0].join("\n").contains(QStringLiteral("\u00C5SA NILSSON")));
    EXPECT_TRUE(printer.pages[1].join("\n").contains(QStringLiteral("BRUNO")));
    EXPECT_TRUE(printer.font.bold());
    EXPECT_EQ(printer.font.pointSizeF(), 10);
    EXPECT_FALSE(std::filesystem::exists(zarel() + "LED.txt"));
}

TEST_F(ComputationRun, LandscapeIsRefusedBeforeAnythingChanges) {
    salaried("E1", kAsa, "AAAPN1234C", 100000);
    const std::string assessee = bytes(zarel() + "assessee.dbf"), salary = bytes(zarel() + "form2d/E1/salary.dbf");
    const std::string msalary = bytes(zarel() + "form2d/E1/msalary.dbf");
    report::RecordingPrinter printer;
    printer.setTo = report::Orientation::Landscape;
    const RunResult r = run({"E1"}, &printer);
    EXPECT_FALSE(r.ran);
    ASSERT_EQ(asks.boxes.size(), 1u);
    EXPECT_EQ(asks.boxes[0].first, "Set orientation as PORTRAIT");
    EXPECT_EQ(asks.boxes[0].second, ui::style::Information);
    EXPECT_FALSE(printer.begun);
    EXPECT_EQ(bytes(zarel() + "assessee.dbf"), assessee);
    EXPECT_EQ(bytes(zarel() + "form2d/E1/salary.dbf"), salary);
    EXPECT_EQ(bytes(zarel() + "form2d/E1/msalary.dbf"), msalary);
    EXPECT_FALSE(std::filesystem::exists(zarel() + "LED.txt"));
}

TEST_F(ComputationRun, SalaryRowsWithoutTaxableSalaryAreLeftOutAndKept) {
    salaried("E1", kAsa, "AAAPN1234C", 100000);
    folderRow("E1", "salary", {{"eno", 1}, {"name", "EARLIER EMPLOYER LTD"}, {"n_taxable", 0}, {"tds", 0}});
    run({"E1"});
    EXPECT_EQ(report().find("EARLIER EMPLOYER"), std::string::npos);
    dbf::Table t = dbf::Table::open(zarel() + "form2d/E1/salary");
    int live = 0, earlier = 0;
    for (uint32_t row : t.rows(true)) {
        if (t.isDeleted(row)) continue;
        ++live;
        if (t.record(row).text("name") == "EARLIER EMPLOYER LTD") ++earlier;
    }
    EXPECT_EQ(earlier, 1);
    EXPECT_EQ(live, 2);   // with the own row the engine rolled up
}

TEST_F(ComputationRun, BadCodesAndUnreadableTablesLeaveOnlyThatEmployeeOut) {
    salaried("E1", kAsa, "AAAPN1234C", 100000);
    salaried("E3", "CARLA", "AAAPC1234E", 40000);
    salaried("E4", "DEV", "AAAPD1234F", 40000);
    {
        std::ofstream garbage(zarel() + "form2d/E3/othersou.dbf", std::ios::binary | std::ios::trunc);
        garbage << "not a table";
    }
    const RunResult r = run({"E1", "E/2", "E3", "E4"});
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.sheets, 2);
    EXPECT_EQ(r.leftOut, (std::vector<std::string>{"E/2", "E3"}));
    ASSERT_EQ(asks.boxes.size(), 1u);
    const std::string& message = asks.boxes[0].first;
    EXPECT_NE(message.find("=> E/2: "), std::string::npos) << message;
    EXPECT_NE(message.find("=> E3: "), std::string::npos) << message;
    EXPECT_NE(message.find("othersou"), std::string::npos) << message;
    const std::string text = report();
    EXPECT_NE(text.find("\xC5SA NILSSON"), std::string::npos);
    EXPECT_NE(text.find("DEV"), std::string::npos);
    EXPECT_EQ(text.find("CARLA"), std::string::npos);
}

TEST_F(ComputationRun, TaxDeductedOfThePersonUnderARealPanOnly) {
    // E01 and E02 one person; E03 and E04 the same name without a PAN; E05 the PAN under another name
    staff();
    const PersonIndex persons = PersonIndex::read(ctx);
    auto total = [](const std::vector<std::array<Decimal, 12>>& rows) {
        Decimal s;
        for (const auto& months : rows)
            for (Decimal m : months) s += m;
        return s;
    };
    struct Case {
        const char* code;
        int own, others;
    } cases[] = {{"E01", 3500, 4000}, {"E02", 4000, 3500}, {"E03", 1200, 0}, {"E04", 800, 0}, {"E05", 10000, 0}};
    for (const Case& c : cases) {
        const PersonIndex::Months m = persons.monthsOf(c.code);
        EXPECT_EQ(total(m.own), Decimal(c.own)) << c.code;
        EXPECT_EQ(total(m.others), Decimal(c.others)) << c.code;
    }
    // the other codes apart from the code's own: E02's April under E01
    EXPECT_EQ(persons.monthsOf("E01").own.size(), 1u);
    EXPECT_EQ(persons.monthsOf("E01").others.at(0)[0], Decimal(2000));
}

// One person under two codes: each sheet sets against its own tax only the tax
// deducted under its own code, and lists the other code's months apart, so the two
// balances add up to the person's one. E07: 900000 less 50000, tax 12500 + 70000 and
// cess 3300, 90000 deducted; E08: 240000, no tax, 6000 deducted. The person: 85800
// against 96000, 10200 to refund.
TEST_F(ComputationRun, TwoCodesOfOnePersonEachSetTheirOwnTaxDeductedAgainstTheirTax) {
    salaried("E07", "KAVITA RAO", "AAAPR1234K", 75000);
    salaried("E08", "KAVITA RAO", "AAAPR1234K", 20000);
    {
        dbf::Table e = dbf::Table::open(zarel() + "empmast");
        for (uint32_t r : e.rows()) {
            const std::string code = strings::trimmed(e.record(r).text("code"));
            dbf::Assignments months;
            for (int m = 1; m <= 12; ++m) months.emplace_back("t_ded" + std::to_string(m), code == "E07" ? 7500 : 500);
            e.replace(r, months);
        }
    }
    ASSERT_TRUE(run({"E07", "E08"}).ran);
    const std::string text = report();
    const size_t second = text.find("NAME OF EMPLOYEE", text.find("NAME OF EMPLOYEE") + 1);
    ASSERT_NE(second, std::string::npos);
    // the last figure of a line
    auto amount = [](const std::string& line) {
        const size_t end = line.find_last_not_of(' ');
        const size_t start = line.find_last_of(' ', end) + 1;
        return std::stoll(line.substr(start, end + 1 - start));
    };
    struct Sheet {
        size_t from;
        int64_t payable, own, others, refund;
    } sheets[] = {{0, 85800, 90000, 6000, 4200}, {second, 0, 6000, 90000, 6000}};
    int64_t refunds = 0;
    for (const Sheet& sh : sheets) {
        SCOPED_TRACE(sh.from);
        const size_t tds = text.find("TDS Deducted", sh.from);
        ASSERT_NE(tds, std::string::npos);
        if (sh.payable != 0) {
            EXPECT_EQ(amount(lineWith(text, "TAX PAYABLE", sh.from)), sh.payable);
        }
        // the code's own months close with their total in the balance column
        const std::string close = lineWith(text, "-----------  ", tds);
        EXPECT_EQ(amount(close), sh.own);
        EXPECT_EQ(amount(lineWith(text, "Total of the other codes", tds)), sh.others);
        const std::string refund = lineWith(text, "REFUND DUE", tds);
        EXPECT_EQ(amount(refund), sh.refund);
        refunds += amount(refund);
        EXPECT_EQ(text.find("NET TAX PAYABLE", tds), std::string::npos);
    }
    EXPECT_EQ(refunds, 10200);
}

}  // namespace
