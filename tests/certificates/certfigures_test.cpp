// Every certificate writer over one table of employees of AY 2026-27, whose annual
// rows the engine builds from their months: the Part B workbook in both layouts,
// Form 16 as text (Part A and B, Part B alone, the one-part form) and Form 12BA.
// Each printed total is checked against the sum of its printed parts, against the
// Form 24Q salary detail record of the same employee, and against figures worked
// out by hand; under the new regime the lines the Act allows nothing on read 0.
//
// E01 old regime: basic 60000 and house rent 20000 a month (rent paid 8000),
//     tax on employment 200, interest 12000 (80TTA 10000), 80C 150000, 80D 25000.
// E02 new regime: basic 100000 and house rent 10000 a month, interest on a
//     savings account 5000 (80TTA 5000 claimed), a let-out house at a loss of 30000.
// E03 new regime: basic 80000 and the employer's pension contribution 8000 a
//     month (80CCD(2)), interest on a self-occupied house 200000.
// E04 new regime: basic 80000 a month and 400000 from an earlier employer; a
//     stored name holding a line break.
// E05 new regime: total income 1200000, at the edge of the 87A rebate.
// E06 old regime: basic 500000 a month, a surcharge.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "certificates/form12ba.h"
#include "certificates/form16text.h"
#include "certificates/partb.h"
#include "certificates/partb_fixture.h"
#include "fixtures/qtapp.h"
#include "fixtures/xlsxread.h"
#include "shell/wpstc_format.h"
#include "statements/records.h"

using namespace tav;
using namespace tav::certificates;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

const char* const kJose = "JOS\xC9 M\xDCLLER";

// The figures of one employee that the test knows by hand.
struct Known {
    const char* code;
    bool newRegime;
    int64_t grossTotal, chapter, totalIncome, tax, rebate, surcharge, cess, net;
    int64_t salary12BA;   // Form 12BA item (6)
};
const Known kKnown[] = {
    // 960000 - 24000 HRA - 2400 - 50000 + 12000; 150000 + 25000 + 10000; 12500 + 20 % of 210600
    {"E01", false, 895600, 185000, 710600, 54620, 0, 0, 2185, 56805, 933600},
    // 1320000 - 75000 + 0 + 5000; 20000 + 40000 + 7500, relieved to the 50000 above 1200000
    {"E02", true, 1250000, 0, 1250000, 67500, 17500, 0, 2000, 52000, 1320000},
    // 1056000 - 75000; the pension contribution 96000; 20000 + 8500, all of it rebated
    {"E03", true, 981000, 96000, 885000, 28500, 28500, 0, 0, 0, 1056000},
    // 960000 + 400000 - 75000; 20000 + 40000 + 12750
    {"E04", true, 1285000, 0, 1285000, 72750, 0, 0, 2910, 75660, 960000},
    // 1275000 - 75000: 20000 + 40000, the whole of it rebated
    {"E05", true, 1200000, 0, 1200000, 60000, 60000, 0, 0, 0, 1275000},
    // 6000000 - 50000: 112500 + 30 % of 4950000; 10 % surcharge; 4 % cess
    {"E06", false, 5950000, 0, 5950000, 1597500, 0, 159750, 70290, 1827540, 6000000},
};

Decimal rupees(int64_t v) { return Decimal(v); }

class CertificateTable : public test::PartBFixture {
protected:
    void SetUp() override {
        PartBFixture::SetUp();
        staffTable();
    }

    // An employee with the same month every month, an empty own row for the run to
    // find, and the tax deducted in April and March.
    void salaried(const std::string& code, const std::string& name, const std::string& pan, int taxon,
                  const dbf::Assignments& month, const dbf::Assignments& assessee = {}) {
        dbf::Assignments a = {{"taxon", taxon}, {"sex", "M"}, {"dob", dbf::Date(1980, 1, 1)}, {"autosetoff", true}};
        a.insert(a.end(), assessee.begin(), assessee.end());
        employee(code, name, pan, 1, 24000, a);
        months(code, "msalary", "eno", month);
        folderRow(code, "salary", {{"eno", 9}});
    }
    void lender(const std::string& code, bool selfOccupied, int64_t total) {
        folderRow(code, "housepro", {{"code", code}, {"p_no", 1}, {"self_occ", selfOccupied}, {"letout", !selfOccupied},
                                     {"total", total}, {"nlender1", "STATE BANK OF INDIA"}, {"plender1", "AAACS8577K"}});
    }

    void staffTable() {
        salaried("E01", kJose, "AAAPM1234J", 1,
                 {{"salary", 60000}, {"a42", 20000}, {"a43", 8000}, {"allow_amt", 20000}, {"emp_tax", 200},
                  {"deduct", 200}, {"tds12", 80000}},
                 {{"p_in_other", 12000}});
        folderRow("E01", "rebate", {{"code", "E01"}, {"no", 1}, {"type", 1}, {"nature", "LIFE INSURANCE PREMIUM"},
                                    {"amt_inv", 150000}});
        folderRow("E01", "ded_us80", {{"code", "E01"}, {"a80d", 25000}, {"amtinv1", 0}, {"amtinv2", 25000},
                                      {"hhea3", 12000}, {"hhea4", 10000}});

        salaried("E02", test::kZoe, "ABCPP1234Q", 2,
                 {{"salary", 100000}, {"a42", 10000}, {"a43", 8000}, {"allow_amt", 10000}, {"tds12", 110000}},
                 {{"p_in_other", 5000}, {"n_in_house", -30000}});
        lender("E02", false, -30000);
        folderRow("E02", "ded_us80", {{"code", "E02"}, {"hhea3", 5000}, {"hhea4", 5000}, {"amtinv1", 0}});

        salaried("E03", "FA\xC7" "ADE KUMAR", "AAAPK4321K", 2, {{"salary", 80000}, {"allow1_tax", 8000}, {"tds12", 88000}},
                 {{"n_in_house", -200000}});
        lender("E03", true, -200000);
        folderRow("E03", "ded_us80", {{"code", "E03"}, {"amtinv1", 0}});

        salaried("E04", "ANIL\r\n KUMAR", "AAAPA1234A", 2, {{"salary", 80000}, {"tds12", 80000}}, {{"tds", 20000}});
        folderRow("E04", "salary", {{"eno", 1}, {"name", "EARLIER EMPLOYER LTD"}, {"n_taxable", 400000}, {"tds", 20000}});
        folderRow("E04", "ded_us80", {{"code", "E04"}, {"amtinv1", 0}});

        salaried("E05", "MEERA IYER", "AAAPI1234M", 2, {{"salary", 106250}, {"tds12", 106250}});
        folderRow("E05", "ded_us80", {{"code", "E05"}, {"amtinv1", 0}});

        salaried("E06", "VIKRAM SETH", "AAAPS1234V", 1, {{"salary", 500000}, {"tds12", 500000}});
        folderRow("E06", "ded_us80", {{"code", "E06"}, {"amtinv1", 0}});
    }
    std::vector<std::string> codes() const { return {"E01", "E02", "E03", "E04", "E05", "E06"}; }

    // The salary detail record of the employee as the Form 24Q writer makes it.
    statements::Record detail(const std::string& code) {
        const dbf::Table a = dbf::Table::open(zarel() + "assessee");
        statements::SalaryDetailInputs in;
        in.assessmentYear = "2026-27";
        in.code = code;
        for (uint32_t r : a.rows())
            if (strings::trimmed(a.record(r).text("code")) == code) statements::readAssessee(a, r, in);
        statements::readEmployeeFolder(zarel() + "form2d/" + code, in);
        const statements::SalaryDetail sd = statements::salaryDetail(in);
        EXPECT_TRUE(sd.refusal.empty()) << code << ": " << sd.refusal;
        return sd.records.empty() ? statements::Record{} : sd.records[0];
    }
    static Decimal field(const statements::Record& r, int no) {
        const std::string& s = r.fields.at(size_t(no - 1));
        return s.empty() ? Decimal() : Decimal(int64_t(std::stod(s)));
    }
};

// ---------------------------------------------------------------- reading a block back

// One employee's rows of "Form 16(PART B)", found by the labels in column B.
class Block {
public:
    Block(const test::XlsxSheet& s, const std::string& code) : s_(s) {
        const int last = s.lastRow();
        for (int r = 1; r <= last; ++r) {
            const std::string head = s.text("A" + std::to_string(r));
            const bool mine = head.find("(" + code + ")(") != std::string::npos;
            const bool other = !mine && head.find(")(") != std::string::npos && head.find(" (E0") != std::string::npos;
            if (mine && from_ == 0) from_ = r;
            if (other && from_ != 0) {
                to_ = r - 1;
                break;
            }
        }
        if (to_ == 0) to_ = last;
    }
    bool found() const { return from_ > 0; }
    // The first row of the block whose column B reads `label`; 0 for none.
    int row(const std::string& label, int after = 0) const {
        for (int r = std::max(from_, after + 1); r <= to_; ++r)
            if (s_.text("B" + std::to_string(r)) == label) return r;
        ADD_FAILURE() << "no row " << label;
        return 0;
    }
    int count(const std::string& label) const {
        int n = 0;
        for (int r = from_; r <= to_; ++r) n += s_.text("B" + std::to_string(r)) == label ? 1 : 0;
        return n;
    }
    int rowOr0(const std::string& label) const {
        for (int r = from_; r <= to_; ++r)
            if (s_.text("B" + std::to_string(r)) == label) return r;
        return 0;
    }
    // The number of a cell; 0 for an empty or a text cell.
    Decimal at(int row, char col) const {
        const std::string ref = std::string(1, col) + std::to_string(row);
        return s_.type(ref) == "number" ? Decimal(int64_t(std::stoll(s_.text(ref)))) : Decimal();
    }
    // The amounts of a column on the rows strictly between two rows.
    Decimal sum(int after, int before, char col) const {
        Decimal s;
        for (int r = after + 1; r < before; ++r) s += at(r, col);
        return s;
    }

private:
    const test::XlsxSheet& s_;
    int from_ = 0, to_ = 0;
};

// ---------------------------------------------------------------- reading a text back

// The rows of a text frame, in order: the label cell and the amount of the row (the
// one cell of the others that holds a figure; "--" reads 0), or none.
struct TextRow {
    std::string label;
    std::optional<Decimal> amount;
};
std::vector<TextRow> frameRows(const std::string& text, size_t indent) {
    std::vector<TextRow> out;
    for (std::string line : test::linesOf(text)) {
        if (!line.empty() && line[0] == '\f') line.erase(0, 1);
        if (line.size() <= indent || line[indent] != '|') continue;
        std::vector<std::string> cells;
        size_t at = indent + 1;
        while (at < line.size()) {
            const size_t bar = line.find('|', at);
            if (bar == std::string::npos) break;
            cells.push_back(line.substr(at, bar - at));
            at = bar + 1;
        }
        if (cells.size() < 4) continue;
        TextRow r;
        r.label = strings::rtrimmed(cells[0]);
        for (size_t i = 1; i < cells.size(); ++i) {
            const std::string c = strings::trimmed(cells[i]);
            const bool number = !c.empty() && c.find_first_not_of("-0123456789") == std::string::npos &&
                                c.find('-', 1) == std::string::npos && c != "-";
            if (c == "--" || c == "-") r.amount = Decimal();
            else if (number) r.amount = Decimal(int64_t(std::stoll(c)));
        }
        out.push_back(std::move(r));
    }
    return out;
}

class TextItems {
public:
    explicit TextItems(std::vector<TextRow> rows) : rows_(std::move(rows)) {}
    // The amount of the first row whose label is `label` (0 when it has none).
    Decimal operator[](const std::string& label) const {
        for (const TextRow& r : rows_)
            if (r.label == label) return r.amount.value_or(Decimal());
        ADD_FAILURE() << "no row " << label;
        return Decimal();
    }
    bool has(const std::string& label) const {
        for (const TextRow& r : rows_)
            if (r.label == label) return true;
        return false;
    }
    Decimal orZero(const std::string& label) const { return has(label) ? (*this)[label] : Decimal(); }
    // The amounts of the rows strictly between two rows.
    Decimal sumBetween(const std::string& from, const std::string& to) const {
        Decimal sum;
        bool in = false;
        for (const TextRow& r : rows_) {
            if (r.label == to) return sum;
            if (in && r.amount) sum += *r.amount;
            in = in || r.label == from;
        }
        ADD_FAILURE() << "no rows " << from << " to " << to;
        return sum;
    }
    // The amount of the row right after the row `label`.
    Decimal next(const std::string& label) const {
        for (size_t i = 0; i + 1 < rows_.size(); ++i)
            if (rows_[i].label == label) return rows_[i + 1].amount.value_or(Decimal());
        ADD_FAILURE() << "nothing after " << label;
        return Decimal();
    }
    // The amount of the first row without a label after the row `label`.
    Decimal after(const std::string& label) const {
        bool seen = false;
        for (const TextRow& r : rows_) {
            if (r.label == label) seen = true;
            else if (seen && r.label.empty() && r.amount) return *r.amount;
        }
        ADD_FAILURE() << "nothing after " << label;
        return Decimal();
    }

private:
    std::vector<TextRow> rows_;
};

// No stored text breaks a line, and every line of the frame of Part A and Part B (up
// to the annexures of deposits) is 99 characters.
void expectWholeFrame(const std::string& text, const std::string& code) {
    bool frame = true;
    for (const std::string& l : test::linesOf(text)) {
        const std::string line = !l.empty() && l[0] == '\f' ? l.substr(1) : l;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << code << ": " << line;
        frame = frame && line.find("ANNEXURE - A") == std::string::npos;
        if (frame && line.rfind("    |", 0) == 0) {
            EXPECT_EQ(line.size(), 99u) << code << ": " << line;
        }
    }
}

// ---------------------------------------------------------------- the workbook, current layout

TEST_F(CertificateTable, PartBWorkbookAddsUpLineByLineAndAgreesWithTheSalaryDetail) {
    const PartBRunResult run = partBWorkbook(ctx, 9, codes(), asks.ask());
    ASSERT_TRUE(run.ran);
    ASSERT_EQ(run.blocks, 6);
    const test::Xlsx book = test::readXlsx(zarel() + "LED.XLSX");
    const test::XlsxSheet& sheet = book.sheet("Form 16(PART B)");
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.code);
        const Block b(sheet, k.code);
        ASSERT_TRUE(b.found());
        const int a1 = b.row("     a) Salary as per provisions contained in sec.17(1)");
        const int b1 = b.row("     b) Value of perquisites u/s 17(2)");
        const int c1 = b.row("     c) Profits in lieu of salary u/s 17(3)");
        const int d1 = b.row("     d) Total");
        const int e1 = b.row("     e) Reported total amount of Salary received from Other Employer(s)");
        // the salary total on the last line of 1(a), the perquisites on the last of 1(b)
        EXPECT_EQ(b.at(b1 - 1, 'E'), b.sum(a1, b1, 'D'));
        EXPECT_EQ(b.at(c1 - 1, 'E'), b.sum(b1, c1, 'D'));
        EXPECT_EQ(b.at(d1, 'F'), b.at(b1 - 1, 'E') + b.at(c1 - 1, 'E') + b.at(c1, 'E'));

        const int a2 = b.row("     a) Travel concession or assistance u/s 10(5)");
        const int e2 = b.row("     e) House Rent allowance u/s 10(13A)");
        const int f2 = b.row("     f) Amount of any other exemption u/s 10");
        const int g2 = b.row("     g) Total amount of any other exemption u/s 10");
        const int h2 = b.row("     h) Total amount exemption claimed u/s 10");
        EXPECT_EQ(b.at(g2, 'E'), b.sum(f2, g2, 'D'));
        EXPECT_EQ(b.at(h2, 'F'), b.sum(a2 - 1, f2, 'E') + b.at(g2, 'E'));
        const int i3 = b.row("3. Total amount of salary received from current employer(1(d)-2(h))");
        EXPECT_EQ(b.at(i3, 'F'), b.at(d1, 'F') - b.at(h2, 'F'));
        const int a4 = b.row("     (a) Entertainment"), b4 = b.row("     (b) Tax on Employment");
        const int c4 = b.row("     (c) Standard Deduction");
        const int i5 = b.row("5. Total amount of deduction u/s 16");
        EXPECT_EQ(b.at(i5, 'E'), b.at(a4, 'D') + b.at(b4, 'D') + b.at(c4, 'D'));
        const int i6 = b.row("6. Income Chargeable under the head \"Salaries\" (3+1(e)-5)");
        EXPECT_EQ(b.at(i6, 'F'), b.at(i3, 'F') + b.at(e1, 'F') - b.at(i5, 'E'));
        const int a7 = b.row("     reported by employee offered for TDS");
        const int b7 = b.row("b) - Income under the head Other Sources offered for TDS");
        const int i8 = b.row("8. Total amount of other income reported by the employee [7(a)+7(b)]");
        const int i9 = b.row("9. Gross Total Income ( 6+8 )");
        EXPECT_EQ(b.at(i8, 'F'), b.at(a7, 'E') + b.at(b7, 'E'));
        EXPECT_EQ(b.at(i9, 'G'), b.at(i6, 'F') + b.at(i8, 'F'));

        // item 10: (a) to (c) make (d); the other provisions make (l); all of them 11
        const int a10 = b.row("     (a) Deduction in respect of life insurance premia,contribution");
        const int b10 = b.row("     (b) Deduction in respect of contribution to certain Pension");
        const int c10 = b.row("     (c) Deduction in respect of contribution by taxpayer to");
        const int d10 = b.row("     (d) Total Deduction u/s 80C,80CCC,80CCD(1)");
        const int e10 = b.row("     (e) Deduction in respect of amount paid/deposited to notified");
        const int k10 = b.row("     (k) Amount deductible under any other provision(s) of Chapter VI-A");
        const int l10 = b.row("     (l) Total of Amount deductible under any other provision(s) of Chapter VI-A");
        const int i11 = b.row("11. Aggregate of Deductible amount under Chapter VI-A");
        EXPECT_EQ(b.at(d10, 'F'), b.sum(a10 - 1, b10, 'F') + b.at(b10 + 1, 'F') + b.at(c10 + 1, 'F'));
        EXPECT_EQ(b.at(l10, 'F'), b.sum(k10, l10, 'E'));
        EXPECT_EQ(b.at(i11, 'G'), b.at(d10, 'F') + b.sum(e10 - 1, k10, 'F') + b.at(l10, 'F'));
        const int i12 = b.row("12. Total Income ( 9-11 )");
        EXPECT_EQ(b.at(i12, 'G'), b.at(i9, 'G') - b.at(i11, 'G'));
        const int i13 = b.row("13. Tax on Total Income"), i14 = b.row("14. Rebate u/s 87A");
        const int i15 = b.row("15. Surcharge"), i16 = b.row("16. Health and Education Cess");
        const int i17 = b.row("17. Tax Payable ( 13+15+16-14 )"), i18 = b.row("18. Relief under section 89");
        const int i19 = b.row("19. Net Tax payable( 17-18 )");
        EXPECT_EQ(b.at(i17, 'G'), b.at(i13, 'G') - b.at(i14, 'G') + b.at(i15, 'G') + b.at(i16, 'G'));
        EXPECT_EQ(b.at(i19, 'G'), b.at(i17, 'G') - b.at(i18, 'G'));
        if (k.rebate != 0) {
            EXPECT_EQ(b.at(b.row("     After Rebate u/s 87A"), 'G'), b.at(i13, 'G') - b.at(i14, 'G'));
        }

        // the figures worked out by hand
        EXPECT_EQ(b.at(i9, 'G'), rupees(k.grossTotal));
        EXPECT_EQ(b.at(i11, 'G'), rupees(k.chapter));
        EXPECT_EQ(b.at(i12, 'G'), rupees(k.totalIncome));
        EXPECT_EQ(b.at(i13, 'G'), rupees(k.tax));
        EXPECT_EQ(b.at(i14, 'G'), rupees(k.rebate));
        EXPECT_EQ(b.at(i15, 'G'), rupees(k.surcharge));
        EXPECT_EQ(b.at(i16, 'G'), rupees(k.cess));
        EXPECT_EQ(b.at(i19, 'G'), rupees(k.net));

        // and the salary detail record of the same employee
        const statements::Record sd = detail(k.code);
        EXPECT_EQ(b.at(d1, 'F') + b.at(e1, 'F'), field(sd, 13));
        EXPECT_EQ(b.at(i6, 'F'), field(sd, 17));
        EXPECT_EQ(b.at(i9, 'G'), field(sd, 19));
        EXPECT_EQ(b.at(i11, 'G'), field(sd, 22));
        EXPECT_EQ(b.at(i12, 'G'), field(sd, 23));
        EXPECT_EQ(b.at(i13, 'G'), field(sd, 24));
        EXPECT_EQ(b.at(i15, 'G'), field(sd, 25));
        EXPECT_EQ(b.at(i16, 'G'), field(sd, 26));
        EXPECT_EQ(b.at(i18, 'G'), field(sd, 27));
        EXPECT_EQ(b.at(i19, 'G'), field(sd, 28));
        EXPECT_EQ(b.at(h2, 'F'), field(sd, 76));

        if (k.newRegime) {
            // nothing the Act does not allow: house rent, deductions u/s 16 but the
            // standard one, a house loss, every deduction of chapter VI-A but 80CCD(2)
            EXPECT_EQ(b.at(e2, 'E'), Decimal());
            EXPECT_EQ(b.at(a4, 'D'), Decimal());
            EXPECT_EQ(b.at(b4, 'D'), Decimal());
            EXPECT_GE(b.at(a7, 'E'), Decimal());
            const int f10 = b.row("          to pension scheme under section 80CCD(2)");
            for (int r = a10; r < i11; ++r) {
                if (r == f10) continue;
                for (char col : {'D', 'E', 'F'}) EXPECT_EQ(b.at(r, col), Decimal()) << "row " << r << col;
            }
        }
    }
    // the new regime's savings interest and house loss: 7(a) 0, 10(j) 0, 11 0
    const Block e02(sheet, "E02");
    EXPECT_EQ(e02.at(e02.row("     reported by employee offered for TDS"), 'E'), Decimal());
    EXPECT_EQ(e02.at(e02.row("         account under section 80TTA"), 'F'), Decimal());
    // the old regime keeps them
    const Block e01(sheet, "E01");
    EXPECT_EQ(e01.at(e01.row("         account under section 80TTA"), 'F'), Decimal(10000));
    EXPECT_EQ(e01.at(e01.row("     e) House Rent allowance u/s 10(13A)"), 'E'), Decimal(24000));
    // the name's line break stays out of the head row
    EXPECT_EQ(sheet.text("A" + std::to_string(Block(sheet, "E04").row("1. Gross Salary") - 4)),
              "ANIL KUMAR (E04)(AAAPA1234A)");
}

// A second own salary row of the year (as an older release could leave one) is left
// out as the salary detail leaves it out: the block shows the employer's first row.
TEST_F(CertificateTable, ASecondOwnSalaryRowIsLeftOutAsTheSalaryDetailLeavesItOut) {
    folderRow("E05", "salary", {{"eno", 10}, {"salary", 120000}, {"n_taxable", 120000}});
    ASSERT_TRUE(partBWorkbook(ctx, 9, {"E05"}, asks.ask()).ran);
    const test::Xlsx book = test::readXlsx(zarel() + "LED.XLSX");
    const Block b(book.sheet("Form 16(PART B)"), "E05");
    ASSERT_TRUE(b.found());
    EXPECT_EQ(b.count("          - Basic"), 1);
    EXPECT_EQ(b.count("1. Gross Salary"), 1);
    EXPECT_EQ(b.at(b.row("          - Basic"), 'D'), Decimal(1275000));
    const int i9 = b.row("9. Gross Total Income ( 6+8 )");
    EXPECT_EQ(b.at(i9, 'G'), Decimal(1200000));
    EXPECT_EQ(b.at(i9, 'G'), field(detail("E05"), 19));
}

// ---------------------------------------------------------------- the workbook, earlier layout

TEST_F(CertificateTable, TheEarlierPartBLayoutAddsUpAndAgreesWithTheSalaryDetail) {
    ASSERT_TRUE(partBWorkbook(ctx, 9, codes(), asks.ask(), PartBLayout::Earlier).ran);
    const test::Xlsx book = test::readXlsx(zarel() + "LED.XLSX");
    const test::XlsxSheet& sheet = book.sheet("Form 16(PART B)");
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.code);
        const Block b(sheet, k.code);
        ASSERT_TRUE(b.found());
        const int d1 = b.row("     d) Total");
        const int i2 = b.row("2. Less: Allowance to the extent exempt u/s 10");
        const int i3 = b.row("3. Balance (1-2)");
        EXPECT_EQ(b.at(i3 - 1, 'F'), b.sum(i2 - 1, i3, 'D'));   // the exemptions on their last line
        EXPECT_EQ(b.at(i3, 'F'), b.at(d1, 'F') - b.at(i3 - 1, 'F'));
        const int i4 = b.row("4. Deductions :"), i5 = b.row("5. Aggregate of 4(a) to (c)");
        EXPECT_EQ(b.at(i5, 'E'), b.sum(i4, i5, 'D'));
        const int i6 = b.row("6. Income Chargeable under the head \"Salaries\" (3-5)");
        EXPECT_EQ(b.at(i6, 'F'), b.at(i3, 'F') - b.at(i5, 'E'));
        const int i7 = b.row("7. Add: Any Other Income reported by the Employee");
        const int i8 = b.row("8. Gross Total Income ( 6+7 )");
        EXPECT_EQ(b.at(i8 - 1, 'F'), b.sum(i7 - 1, i8, 'E'));
        EXPECT_EQ(b.at(i8, 'G'), b.at(i6, 'F') + b.at(i8 - 1, 'F'));
        const int i9 = b.row("9. Deductions under Chapter VI-A");
        const int i10 = b.row("10. Aggregate of Deductible amount under Chapter VI-A");
        EXPECT_EQ(b.at(i10, 'G'), b.sum(i9, i10, 'F'));
        const int i11 = b.row("11. Total Income ( 8-10 )");
        EXPECT_EQ(b.at(i11, 'G'), b.at(i8, 'G') - b.at(i10, 'G'));
        const int i12 = b.row("12. Tax on Total Income"), i13 = b.row("13. Education Cess");
        const int i14 = b.row("14. Tax Payable ( 12+13 )"), i16 = b.row("16. Tax payable( 14-15 )");
        const int rebate = b.rowOr0("      Rebate u/s 87A");
        Decimal surcharge;
        for (int r = i12 + 1; r < i13; ++r)
            if (sheet.text("A" + std::to_string(r)) == "    Surcharge") surcharge = b.at(r, 'G');
        EXPECT_EQ(b.at(i14, 'G'), b.at(i12, 'G') - (rebate ? b.at(rebate, 'G') : Decimal()) + surcharge + b.at(i13, 'G'));
        EXPECT_EQ(b.at(i16, 'G'), b.at(i14, 'G') - b.at(b.row("15. Relief under section 89"), 'G'));
        EXPECT_EQ(surcharge, rupees(k.surcharge));
        EXPECT_EQ(rebate ? b.at(rebate, 'G') : Decimal(), rupees(k.rebate));

        const statements::Record sd = detail(k.code);
        EXPECT_EQ(b.at(i8, 'G'), field(sd, 19));
        EXPECT_EQ(b.at(i10, 'G'), field(sd, 22));
        EXPECT_EQ(b.at(i11, 'G'), field(sd, 23));
        EXPECT_EQ(b.at(i12, 'G'), field(sd, 24));
        EXPECT_EQ(b.at(i16, 'G'), field(sd, 28));
        EXPECT_EQ(b.at(i11, 'G'), rupees(k.totalIncome));
    }
}

// ---------------------------------------------------------------- the texts

TEST_F(CertificateTable, EveryTextCertificateAddsUpAndAgreesWithTheSalaryDetail) {
    // the engine's rows, as the run of the workbook leaves them
    ASSERT_TRUE(partBWorkbook(ctx, 9, codes(), asks.ask()).ran);
    const Employer employer = readEmployer(ctx);
    const Form16Year year = Form16Year::read(ctx, true);
    const dbf::Table assessee = dbf::Table::open(zarel() + "assessee");
    const std::array<std::string, 4> receipts{};
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.code);
        Certificate s;
        ASSERT_TRUE(readCertificate(ctx, year, assessee, k.code, s, asks.ask()));
        const statements::Record sd = detail(k.code);
        for (Form16Kind kind : {Form16Kind::TwoPart, Form16Kind::PartB}) {
            SCOPED_TRACE(kind == Form16Kind::TwoPart ? "two-part" : "Part B alone");
            const std::string text = kind == Form16Kind::TwoPart ? npfile16Text(ctx, employer, receipts, s)
                                                                 : ppartbText(ctx, employer, s);
            expectWholeFrame(text, k.code);
            const TextItems t(frameRows(text, 4));
            const Decimal d1 = t["    d) Total"];
            EXPECT_EQ(d1, t["    a) Salary as per provisions contained in sec.17(1)"] +
                              t["    b) Value of perquisites u/s 17(2)"] + t["    c) Profits in lieu of salary u/s 17(3)"]);
            const Decimal e1 = t.orZero("    e) Salary from Other Employer(s)");
            const Decimal exempt = t.next(" 2. Less: Allowance to the extent exempt under section 10");
            EXPECT_EQ(t[" 3. Balance (1-2)"], d1 + e1 - exempt);
            const Decimal i5 = t[" 5. Aggregate of 4(a) to (c)"];
            EXPECT_EQ(i5, t["    (a) Entertainment allowance"] + t["    (b) Tax on Employment"] +
                              t.orZero("    (c) Standard Deduction"));
            const Decimal i6 = t[" 6. Income Chargeable under the head \"Salaries\" (3-5)"];
            EXPECT_EQ(i6, t[" 3. Balance (1-2)"] - i5);
            const Decimal house = t.orZero("         Income chargeable under the head \"House Property\"");
            const Decimal other = t.orZero("         Income chargeable under the head \"Other Sources\"");
            const Decimal i7 = t.after(" 7. Add: Any Other Income reported by the Employee");
            EXPECT_EQ(i7, house + other);
            const Decimal i8 = t[" 8. Gross total income (6+7)"];
            EXPECT_EQ(i8, i6 + i7);
            const Decimal i10 = t["10. Aggregate of Deductible amount under Chapter VI-A"];
            // the deductions listed (none of these employees needs the annexure)
            EXPECT_EQ(i10, t.sumBetween("    (A) Section 80C,80CCC and 80CCD",
                                        "10. Aggregate of Deductible amount under Chapter VI-A"));
            EXPECT_EQ(t["11. Total Income (8-10)"], i8 - i10);
            const Decimal i12 = t["12. Tax on Total Income"], i13 = t["13. Education Cess"];
            const Decimal rebate = t.orZero("    Less: Rebate u/s 87A"), surcharge = t.orZero("    Add: Surcharge");
            EXPECT_EQ(t["14. Tax Payable (12+13)"], i12 - rebate + surcharge + i13);
            EXPECT_EQ(t["16. Tax payable( 14-15 )"], t["14. Tax Payable (12+13)"] - t["15. Relief under section 89"]);
            EXPECT_EQ(rebate, rupees(k.rebate));
            EXPECT_EQ(surcharge, rupees(k.surcharge));

            EXPECT_EQ(i6, field(sd, 17));
            EXPECT_EQ(i8, field(sd, 19));
            EXPECT_EQ(i10, field(sd, 22));
            EXPECT_EQ(t["11. Total Income (8-10)"], field(sd, 23));
            EXPECT_EQ(i12, field(sd, 24));
            EXPECT_EQ(i13, field(sd, 26));
            EXPECT_EQ(t["16. Tax payable( 14-15 )"], field(sd, 28));
            EXPECT_EQ(t["16. Tax payable( 14-15 )"], rupees(k.net));
            if (k.newRegime) {
                EXPECT_EQ(t["    (a) Entertainment allowance"], Decimal());
                EXPECT_EQ(t["    (b) Tax on Employment"], Decimal());
                EXPECT_EQ(t["        (b) Section 80CCC"], Decimal());
                EXPECT_GE(house, Decimal());
            }
        }

        // the one-part form, page 1 and page 2 of its boxes
        const std::string one = pfile16Text(ctx, employer, receipts, s);
        expectWholeFrame(one, k.code);
        const TextItems t(frameRows(one, 10));
        const Decimal d1 = t["    d) Total"];
        EXPECT_EQ(d1, t["       in sec.17(1)"] + t["    b) Value of perquisites u/s 17(2)"] +
                          t["    c) Profits in lieu of salary u/s 17(3)"]);
        const Decimal i3 = t[" 3. Balance (1-2)"];
        EXPECT_EQ(i3, d1 + t.orZero("    e) Salary from Other Employer(s)") - t[" 2. Less: Allowance to the extent"]);
        const Decimal i5 = t[" 5. Aggregate of 4(a) to (c)"];
        EXPECT_EQ(i5, t["    (a) Entertainment allowance"] + t["    (b) Tax on Employment"] +
                          t.orZero("    (c) Standard Deduction"));
        const Decimal i6 = t["    \"Salaries\" (3-5)"], i8 = t[" 8. Gross total income (6+7)"];
        EXPECT_EQ(i6, i3 - i5);
        EXPECT_EQ(i8, i6 + t["         by the Employee"]);
        const Decimal i10 = t["    under Chapter VI-A"], i11 = t["11. Total Income (8-10)"];
        EXPECT_EQ(i10, t.sumBetween("    (A) Section 80C,80CCC and 80CCD", "10. Aggregate of Deductible amount"));
        EXPECT_EQ(i11, i8 - i10);
        const Decimal i15 = t["15. Tax Payable (12+13+14)"];
        EXPECT_EQ(i15, t["12. Tax on Total Income"] - t.orZero("    Less: Rebate u/s 87A") + t["13. Surcharge"] +
                           t["14. Education Cess"]);
        EXPECT_EQ(t["17. Tax payable( 15-16 )"], i15 - t["16. Relief under section 89"]);
        EXPECT_EQ(i8, field(sd, 19));
        EXPECT_EQ(i11, field(sd, 23));
        EXPECT_EQ(t["13. Surcharge"], field(sd, 25));
        EXPECT_EQ(t["17. Tax payable( 15-16 )"], field(sd, 28));
    }
}

// ---------------------------------------------------------------- Form 12BA

TEST_F(CertificateTable, Form12BAsSalaryIsTheCertificatesOtherThanPerquisites) {
    ASSERT_TRUE(partBWorkbook(ctx, 9, codes(), asks.ask()).ran);
    const test::Xlsx book = test::readXlsx(zarel() + "LED.XLSX");
    const test::XlsxSheet& sheet = book.sheet("Form 16(PART B)");
    const YearRows rows = YearRows::read(ctx);
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.code);
        Statement12BA s;
        ASSERT_TRUE(rows.fill(k.code, s));
        readEmployeeRows(ctx, s);
        EXPECT_EQ(s.salaryIncome, rupees(k.salary12BA));
        // Part B's item 3 less the deductions u/s 16 but the standard one, less 1(b) and 1(c)
        const Block b(sheet, k.code);
        const Decimal partB = b.at(b.row("3. Total amount of salary received from current employer(1(d)-2(h))"), 'F') -
                              b.at(b.row("     (a) Entertainment"), 'D') - b.at(b.row("     (b) Tax on Employment"), 'D') -
                              b.at(b.row("     c) Profits in lieu of salary u/s 17(3)"), 'E') -
                              b.at(b.row("     c) Profits in lieu of salary u/s 17(3)") - 1, 'E');
        EXPECT_EQ(s.salaryIncome, partB);
        const std::string text = f12baText(ctx, readEmployer(ctx), s);
        expectWholeFrame(text, k.code);
        EXPECT_NE(text.find("(6) Income under the head `Salaries`           : Rs." + shell::sval2(rupees(k.salary12BA))),
                  std::string::npos);
    }
}

}  // namespace
