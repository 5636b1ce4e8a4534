// The computation workbook's employee block, laid out from figures given here (no
// company, no engine), saved and read back from the file: the heading rows, the
// salary under both methods and both runs, house property, other sources, chapter
// VI-A, the new-method block by year, and the tax rows.
#include "computation/compbook.h"

#include <gtest/gtest.h>

#include "certificates/cert_fixture.h"
#include "fixtures/fixtures.h"
#include "fixtures/xlsxread.h"

using namespace tav;
using namespace tav::computation;
using dbf::Date;

namespace {

// The company name trimmed, as the FROM row and the title show it (UTF-8 in the file).
const std::string kFrom = "FROM M\u00DCLLER & S\u00D6HNE ENGINEERING WORKS PRIVATE LIMITED OF BENGALURU KARNATAKA IND";
// Drawn as text in a cell above a figure that closes a sum, so it turns up in the compared rows
// like any other value. The line under Total Income is one dash longer and is written out where it
// is expected.
const std::string kRule = "---------------";

// The company name gets three trailing blanks on purpose: the title and FROM rows are expected
// without them, so a block that stopped trimming would fail in nearly all the tests here.
certificates::Context context(const std::string& year) {
    certificates::Context c;
    c.ccode = "LED";
    c.year = year;
    c.cname = std::string(test::kCompanyName) + "   ";
    return c;
}

// Keeps the temporary folder, the parsed workbook and the row counter together, so the saved
// file's folder lives as long as the test looks at the result. sheet() throws if the workbook came
// back without a sheet.
struct Saved {
    test::TempDir dir;
    test::Xlsx book;
    int next = 0;
    const test::XlsxSheet& sheet() const { return book.sheets.at(0); }
};

// Takes the route of a real run: lay out the block, write it through the workbook writer, save,
// then parse the file again. The tests therefore see what reached the file, not what the block
// held in memory. The result is on the heap, so the address of its format table stays the same
// when the pointer is handed back.
std::unique_ptr<Saved> save(const CompEmployee& e, const std::string& year, RunKind kind = RunKind::Picked) {
    auto out = std::make_unique<Saved>();
    const certificates::Context c = context(year);
    // The counter goes into the block and stays in the result, where the tax test compares it with
    // the last row written.
    workbook::Sheet block = compBlock(c, e, kind, out->next);
    const std::string path = out->dir.path() + "/LED.XLSX";
    workbook::Writer w(path);
    w.addSheet("Computation", compPageSetup(), compWidths());
    w.write(block);
    const workbook::SaveResult r = w.save();
    // An EXPECT rather than an ASSERT, because gtest's ASSERT macros return without a value and
    // cannot be used in a function that returns one. After a failed save the reading below still
    // runs.
    EXPECT_TRUE(r.ok) << r.message;
    out->book = test::readXlsx(path);
    // A sheet finds its formats through a pointer, so it has to be aimed at the table now held in
    // the result before format() is used.
    for (test::XlsxSheet& x : out->book.sheets) x.formats = &out->book.formats;   // they moved
    return out;
}

// A row as "A|C|D|E|F|G" (B is a spacer), the trailing empty cells left off.
std::string line(const test::XlsxSheet& x, int row) {
    // Empty cells in the middle keep their separators, so the position of a value tells its
    // column: 550000 in G beside a label in A reads "Total Income|||||550000", and 480000 in E
    // reads "     - Basic|||480000". A wholly empty row gives an empty string.
    std::string s;
    for (const char* col : {"A", "C", "D", "E", "F", "G"}) {
        if (*col != 'A') s += '|';
        s += x.text(col + std::to_string(row));
    }
    while (!s.empty() && s.back() == '|') s.pop_back();
    return s;
}

// The first row whose A holds the text; 0 when none does.
int rowOf(const test::XlsxSheet& x, const std::string& a, int from = 1) {
    // The whole text must match, leading and trailing blanks included, so "Total Income" does not
    // stop at "Total Income from Salary". Labels recur in the old and the new method, which is why
    // callers can pass a later starting row.
    for (int r = from; r <= x.lastRow(); ++r)
        if (x.text("A" + std::to_string(r)) == a) return r;
    // Sheet rows count from 1, so 0 cannot be mistaken for a row that was found.
    return 0;
}

std::vector<std::string> lines(const test::XlsxSheet& x, int from, int count) {
    std::vector<std::string> out;
    for (int r = from; r < from + count; ++r) out.push_back(line(x, r));
    return out;
}

// From the row whose A holds `a`, as many rows as expected.
void expectRows(const test::XlsxSheet& x, const std::string& a, const std::vector<std::string>& expected,
                int from = 1) {
    // The assertion below leaves just this helper when the label is missing; the calling test goes
    // on. As many rows are compared as are expected, so a surplus row inside the range shows up as
    // a shift, while rows after it go unnoticed.
    const int r = rowOf(x, a, from);
    ASSERT_GT(r, 0) << "no row " << a;
    EXPECT_EQ(lines(x, r, int(expected.size())), expected);
}

// An employee of the old regime with a plain salary.
CompEmployee plain() {
    // The figures agree with one another, since the block prints totals it is given: 480000 +
    // 120000 = 600000 of salary, less 50000 gives 550000 in the old method, and less 75000 gives
    // 525000 in the new one. A test that changes one figure has to change the others it feeds.
    CompEmployee e;
    e.code = "E01";
    e.name = test::kRamesh;
    e.pan = "AAAPK1234C";
    e.dob = Date(1968, 5, 14);
    e.taxon = 1;
    e.own = Figures{{"salary", 480000}, {"allow1_rcd", 120000}, {"n_taxable", 600000}};
    e.a = Figures{{"t_salary", 550000}, {"lga1", 50000}, {"lg2", 600000}, {"lga2", 75000}, {"lg4", 525000}};
    e.hasEmpmast = true;
    return e;
}

// The rows of the heading come and go with the employee's data, so the row of everything below
// shifts. Joining shares the birth row, in columns E and G, when both dates are there; alone it
// moves to columns A and C. Dates appear as day serials, 24972 for 14 May 1968.
TEST(CompBook, HeadingRowsByWhatTheEmployeeHas) {
    struct Case {
        const char* what;
        Date dob, joined, left;
        std::string add1, add2, father;
        int64_t pin;
        std::vector<std::string> rows;   // rows 3 to "AS PER OLD METHOD"
    } cases[] = {
        {"both dates, address with PIN, father",
         Date(1968, 5, 14), Date(2019, 7, 1), Date(),
         "  12, m.g. ROAD ", "ashok nagar", "VENKATARAMANA IYER", 560001,
         {"Name|RAM\u00C9SH KUMAR VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN SR", "PAN|AAAPK1234C",
          "Father's Name|VENKATARAMANA IYER", "Address|12, M.g. Road Near Temple Block C Ashok Nagar 560001",
          "Date of Birth|24972||Date of Joining||43647", "Assessment Year|2026-27||Financial Year||2025-26",
          "          Particulars|||||Amount", "AS PER OLD METHOD"}},
        {"birth only, address without PIN, no father", Date(1968, 5, 14), Date(), Date(), "12, M.G. ROAD", "", "",
         0,
         {"Name|RAM\u00C9SH KUMAR VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN SR", "PAN|AAAPK1234C",
          "Address|12, M.g. Road Near Temple Block C", "Date of Birth|24972",
          "Assessment Year|2026-27||Financial Year||2025-26", "          Particulars|||||Amount", "AS PER OLD METHOD"}},
        {"joining and leaving only, no address", Date(), Date(2019, 7, 1), Date(2026, 1, 31), "", "", "", 0,
         {"Name|RAM\u00C9SH KUMAR VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN SR", "PAN|AAAPK1234C",
          "Date of Joining|43647", "Date of Leaving|46053", "Assessment Year|2026-27||Financial Year||2025-26",
          "          Particulars|||||Amount", "AS PER OLD METHOD"}},
        {"no dates", Date(), Date(), Date(), "", "", "", 0,
         {"Name|RAM\u00C9SH KUMAR VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN SR", "PAN|AAAPK1234C",
          "Assessment Year|2026-27||Financial Year||2025-26", "          Particulars|||||Amount",
          "AS PER OLD METHOD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompEmployee e = plain();
        e.dob = c.dob;
        e.joined = c.joined;
        e.left = c.left;
        e.add1 = c.add1;
        e.add2 = c.add2;
        e.fatherName = c.father;
        // A PIN of 0 stands for none and must not be printed after the address.
        e.pin = Decimal(c.pin);
        // The two further address parts are set only along with the first, so the cases without an
        // address have no part at all and must lose the Address row. In the first case the printed
        // order is add1, add4, add5, add2, PIN.
        if (!c.add1.empty()) e.add4 = "NEAR TEMPLE", e.add5 = "BLOCK C";
        const auto s = save(e, "2026-27");
        const test::XlsxSheet& x = s->sheet();
        EXPECT_EQ(line(x, 1), "M\u00DCLLER & S\u00D6HNE ENGINEERING WORKS PRIVATE LIMITED OF BENGALURU KARNATAKA IND");
        EXPECT_EQ(line(x, 2), "Computation of Income");
        EXPECT_EQ(lines(x, 3, int(c.rows.size())), c.rows);
        // The row right after the expected ones must open the salary part, which catches a heading
        // row too many.
        EXPECT_EQ(line(x, 3 + int(c.rows.size())), "Income from Salary");
    }

    // the formats, on the first case's rows
    CompEmployee e = plain();
    // Gives the same eight heading rows as the first case, so the fixed cell references below
    // hold: dates in row 7, years in row 8, the column heads in row 9 and the method's title in
    // row 10.
    e.joined = Date(2019, 7, 1);
    e.fatherName = "VENKATARAMANA IYER";
    e.add1 = "12, M.G. ROAD";
    e.pin = Decimal(560001);
    const auto s = save(e, "2026-27");
    const test::XlsxSheet& x = s->sheet();
    // The merges are compared in the order of the file, which here follows the rows from 1 to 10.
    // A merge added in the heading changes this list and also the positions the next test relies
    // on.
    const std::vector<std::string> merges(x.merges.begin(), x.merges.begin() + 10);
    EXPECT_EQ(merges, (std::vector<std::string>{"A1:G1", "A2:G2", "C3:G3", "C4:D4", "C5:G5", "C6:G6", "E7:F7", "E8:F8",
                                                "A9:F9", "A10:G10"}));
    // Both ends of a merged range are looked at, G1 as well as A1, because the format has to be
    // set on the covered cells too and not just on the one that holds the text.
    for (const char* ref : {"A1", "G1", "A2", "A10", "G10"}) {
        EXPECT_EQ(x.format(ref).font, "Arial") << ref;
        EXPECT_EQ(x.format(ref).size, 11) << ref;
        EXPECT_TRUE(x.format(ref).bold) << ref;
        EXPECT_EQ(x.format(ref).halign, "center") << ref;
        EXPECT_EQ(x.format(ref).fill, "FFC0C0C0") << ref;
    }
    EXPECT_FALSE(x.format("A3").bold);
    EXPECT_TRUE(x.format("C3").bold);
    EXPECT_EQ(x.format("C3").size, 10);
    EXPECT_EQ(x.format("C6").size, 8);   // the address
    EXPECT_EQ(x.format("G6").size, 8);
    // The value itself is a plain day serial, so without this number format the reader would see
    // 24972 instead of a date.
    EXPECT_EQ(x.format("C7").numberFormat, "dd/mm/yyyy");
    EXPECT_EQ(x.format("G7").numberFormat, "dd/mm/yyyy");
    EXPECT_TRUE(x.format("G7").bold);
    EXPECT_EQ(x.format("G8").halign, "right");
    EXPECT_EQ(x.type("C8"), "text");   // the year is text
    for (const char* ref : {"A9", "F9", "G9"}) {
        EXPECT_TRUE(x.format(ref).bold) << ref;
        EXPECT_EQ(x.format(ref).fill, "FFC0C0C0") << ref;
    }
    EXPECT_EQ(x.format("G9").halign, "center");
    // Row 11 is "Income from Salary", the first row below the shaded heading, and must have no
    // fill.
    EXPECT_EQ(x.format("A11").fill, "");
}

// With nothing to take off the salary, the rule stands in E, right under the amounts, and F holds
// a single blank. When there are exemptions or employment tax the rule moves to F, as the fuller
// employee's rows show.
TEST(CompBook, SalaryWithoutExemptionPerquisitesOrEmploymentTaxEndsOnTheNetRow) {
    const auto s = save(plain(), "2020-21");
    const test::XlsxSheet& x = s->sheet();
    expectRows(x, "Income from Salary",
               {"Income from Salary", kFrom, "     - Basic|||480000", "     - D. A.|||120000",
                "     Net Taxable Salary|||" + kRule + "| |600000", "", "     Less : Standard Deduction|||||50000",
                "|||||" + kRule, "Total Income from Salary|||||550000", ""});
    // A separate gross row appears only when something follows that is added to it or taken off
    // it.
    EXPECT_EQ(rowOf(x, "     Gross Salary Paid"), 0);
    const int net = rowOf(x, "     Net Taxable Salary");
    EXPECT_TRUE(x.format("A" + std::to_string(net)).bold);
    EXPECT_TRUE(x.format("G" + std::to_string(net)).bold);
    EXPECT_EQ(x.format("E" + std::to_string(net)).halign, "right");
    // Two rows above the net row is "- Basic", as the basic and D. A. rows come between the FROM
    // row and the net one. Its leading minus sign must not make a spreadsheet take it for a
    // formula.
    EXPECT_EQ(x.type("A" + std::to_string(net - 2)), "text");   // "- Basic" is text, not a formula
    // This employee has a birth date but no joining date, father or address, so the heading ends
    // in row 8 and has made seven merges, indices 0 to 6. The salary heading in row 9 is therefore
    // the eighth.
    EXPECT_EQ(x.merges.at(7), "A9:C9");     // "Income from Salary"
    EXPECT_EQ(x.merges.at(8), "A10:E10");   // FROM
}

// Allowances, other allowances over months, perquisites, terminal benefits, the
// employer-paid tax on perquisites, employment tax and an earlier employer.
CompEmployee full() {
    // The received amounts add up to 605200 and the perquisites to 66500. Old method: less 119000
    // exempt and 2400 employment tax gives 550300, plus 100000 from the earlier employer and less
    // 50000 gives 600300. New method: less 35000 exempt gives 636700, plus 100000 and less 75000
    // gives 661700.
    CompEmployee e = plain();
    e.own = Figures{{"salary", 360000},    {"bonus", 20000},     {"a15", 6000},       {"a19", 19200},
                    {"a20", 19200},        {"a42", 120000},      {"a44", 48000},      {"a53", 30000},
                    {"a56", 12000},        {"allow_amt", 175200}, {"leav_encas", 50000}, {"leav_exm", 30000},
                    {"vrs_exm", 5000},     {"allow_exm", 89000}, {"perk_tax", 66500}, {"emp_tax", 2400},
                    {"n_taxable", 550300}};
    // Two descriptions on one allowance show how they are joined: title-cased with a blank between
    // them among the amounts received, but run together as they stand among the exemptions.
    e.otherAllowances[0] = {{"conveyance reimb", "CAR MAINTENANCE"}, 30000, 12000};
    // An allowance with no amounts must leave no row, even though it has a description.
    e.otherAllowances[1] = {{"UNUSED"}, 0, 0};
    e.perks = Figures{{"amt_tax1", 36000}, {"amt_tax2", 21600}, {"o_emp_4", 5000}, {"o_amt_tax1", 3900},
                      {"o_amt_tax4", 3900}};
    e.benefitDescs[0] = {"Club", "GYM"};
    e.others = {{"EARLIER EMPLOYER LTD", 100000}};
    e.a = Figures{{"t_salary", 600300}, {"lga1", 50000}, {"lg2", 636700}, {"lga2", 75000}, {"lg4", 661700}};
    return e;
}

// The two kinds of run share nearly all rows, so the expected list is put together from common
// parts and the two places where they differ. House rent received is 120000 and its exempt part is
// shown as 72000, which is 120000 less the 48000 of a44.
TEST(CompBook, SalaryUnderTheOldMethodInBothRuns) {
    const std::vector<std::string> received = {
        "Income from Salary",
        kFrom,
        "     - Basic|||360000",
        "     - Bonus|||20000",
        "     - City Compensatory|||6000",
        "     - Transport|||19200",
        "     - House Rent|||120000",
        "     - Conveyance Reimb Car Maintenance|||30000",
        "     - Leave Encashment|||50000",
        "     Gross Salary Paid|||" + kRule + "|605200",
        "     Add : Perquiste",
        "     - Accomodation|||36000",
        "     - Cars|||21600",
    };
    const std::vector<std::string> rest = {
        "     - ClubGYM|||3900",
        "     - Total Perks|||" + kRule + "|66500",
        "     Less - Allowances Exempted",
        "     - House Rent|||72000",
        "     - conveyance reimbCAR MAINTENANCE|||12000",
        "     - Leave Encashment|||30000",
    };
    const std::vector<std::string> tail = {
        "     Less : Employment Tax||||2400",
        "     Net Taxable Salary||||" + kRule + "|550300",
        "",
        "FROM EARLIER EMPLOYER LTD|||||100000",
        "|||||" + kRule,
        "|||||650300",
        "     Less : Standard Deduction|||||50000",
        "|||||" + kRule,
        "Total Income from Salary|||||600300",
        "",
    };
    for (RunKind kind : {RunKind::OpenEmployee, RunKind::Picked}) {
        const bool open = kind == RunKind::OpenEmployee;
        SCOPED_TRACE(open ? "mcomput" : "ecomput");
        std::vector<std::string> expected = received;
        // Only the open-employee run lists this row. The perquisite total is 66500 in both runs,
        // so in the picked run the three listed amounts, 36000 + 21600 + 3900 = 61500, fall 5000
        // short of it.
        if (open) expected.push_back("     - Tax on Perquisites |||5000");
        expected.insert(expected.end(), rest.begin(), rest.end());
        // Same amount and same total, but the label depends on the run. The total of the
        // exemptions, 72000 + 12000 + 30000 + 5000 = 119000, stands in F of the last exemption row
        // rather than in a row of its own.
        expected.push_back(open ? "     - Tax on Perquisite (Sec 10)|||5000|119000" : "     - V R S|||5000|119000");
        expected.insert(expected.end(), tail.begin(), tail.end());
        const auto s = save(full(), "2020-21", kind);
        const test::XlsxSheet& x = s->sheet();
        expectRows(x, "Income from Salary", expected);
        // Four exemptions follow this heading, so the row four below it is the last one and
        // carries the total in bold, while the single amounts in E stay plain.
        const int exempt = rowOf(x, "     Less - Allowances Exempted");
        EXPECT_TRUE(x.format("A" + std::to_string(exempt)).bold);
        EXPECT_TRUE(x.format("F" + std::to_string(exempt + 4)).bold);   // the exempt total
        EXPECT_FALSE(x.format("E" + std::to_string(exempt + 1)).bold);
    }
}

// The row that would name this employer stays empty instead of being dropped, and the standard
// deduction is taken from the other employer's salary alone: 100000 - 50000 = 50000.
TEST(CompBook, AZeroTaxableOwnRowLeavesOnlyTheOtherEmployersAndTheTotal) {
    CompEmployee e = full();
    e.own.reset();   // its taxable salary was 0: not read
    e.a = Figures{{"t_salary", 50000}, {"lga1", 50000}};
    const auto s = save(e, "2020-21");
    expectRows(s->sheet(), "Income from Salary",
               {"Income from Salary", "", "FROM EARLIER EMPLOYER LTD|||||100000", "|||||" + kRule, "|||||100000",
                "     Less : Standard Deduction|||||50000", "|||||" + kRule, "Total Income from Salary|||||50000", ""});
}

// The three properties cover the ways one can be laid out. The first shows interest of 250000 with
// 200000 allowed. The let one shows 150000, the higher of its two rent figures, less 6000 and
// 43200, giving 100800. The last has no kind and no figures, so it shows empty brackets and 0.
// Together: -200000 + 100800 + 0 = -99200.
TEST(CompBook, HousePropertyByProperty) {
    CompEmployee e = plain();
    e.a.set("n_in_house", -99200);
    CompEmployee::Property own{"FLAT 12, PRESTIGE TOWERS", "  BENGALURU  ", true, false, false,
                               Figures{{"p_interest", 250000}, {"total", -200000}}};
    CompEmployee::Property shop{"SHOP 4", "MG ROAD", false, false, true,
                                Figures{{"actualrent", 120000}, {"mcd_value", 150000}, {"prop_tax", 6000},
                                        {"p_repair", 43200}, {"total", 100800}}};
    CompEmployee::Property plot{"PLOT 7", "HOSUR", false, false, false, Figures{}};
    e.houses = {own, shop, plot};
    const auto s = save(e, "2026-27");
    const test::XlsxSheet& x = s->sheet();
    expectRows(x, "Income From House Property",
               {"Income From House Property", "     From - FLAT 12, PRESTIGE TOWERS",
                "            BENGALURU (Self Occupied)", "      - Less: Deductions u/s 24",
                "           - Intt.on borrowed capital||250000", "           - (Allowable u/s 24 Rs.200000)||||-200000",
                "     From - SHOP 4", "            MG ROAD (Letout)", "      - Rent Received|||150000",
                "      - Less: Taxes paid to local authority|||6000", "      - Less: Deductions u/s 24",
                "           - Repairs & rent collection||43200", "||" + kRule + "|43200", "|||" + kRule + "|100800",
                "     From - PLOT 7", "            HOSUR ()||||0", "Total Income from House Property||||" + kRule + "|-99200",
                "|||||" + kRule, "Gross Total Income|||||450800"});
    // Only the label of the gross total is shaded; the amount in G is not, unlike in the heading
    // rows, where the shading runs on to G.
    const int total = rowOf(x, "Gross Total Income");
    EXPECT_EQ(x.format("A" + std::to_string(total)).fill, "FFC0C0C0");
    EXPECT_EQ(x.format("G" + std::to_string(total)).fill, "");

    // no income of the head: no rows, whatever the table holds
    e.a.set("n_in_house", 0);
    // The three properties are still set on the employee here, so it is the head's total of 0 that
    // suppresses the rows.
    const auto none = save(e, "2026-27");
    EXPECT_EQ(rowOf(none->sheet(), "Income From House Property"), 0);
    expectRows(none->sheet(), "Total Income from Salary", {"Total Income from Salary|||||550000", "", "|||||" + kRule});
}

// The items stand in E and the total of a kind in F beside its last item, so dividends read 3000,
// then 5000 with 8000. A kind without items has its amount in F of its own row. The head's total
// is 61000 + 25000 = 86000, the winnings being kept as a separate figure.
TEST(CompBook, OtherSourcesKindByKindWithTheirItems) {
    CompEmployee e = plain();
    e.a.set("p_in_other", 61000);
    e.a.set("in_winning", 25000);
    e.otherSources = Figures{{"dividend", 8000}, {"interest", 48000}, {"winnings", 25000}, {"others", 5000},
                             {"us57totald", 0}};
    e.items[0] = {{"INFOSYS LTD", 3000}, {"UTI MASTERSHARE", 5000}};   // every type listed
    e.items[1] = {{"SBI FD 2025", 48000}};                             // taxable kinds only were read
    e.items[2] = {{"LOTTERY", 25000}};
    const auto s = save(e, "2026-27");
    expectRows(s->sheet(), "Income From Other Sources",
               {"Income From Other Sources", "      - Dividend", "           - INFOSYS LTD|||3000",
                "           - UTI MASTERSHARE|||5000|8000", "      - Interest", "           - SBI FD 2025|||48000|48000",
                "      - Winnings", "           - LOTTERY|||25000|25000", "      - Other Income||||5000",
                "Total Income from Other Sources||||" + kRule + "|86000", "|||||" + kRule,
                "Gross Total Income|||||636000"});
    // the deduction u/s 57
    e.otherSources->set("us57totald", 2000);
    // The deduction adds two rows, but the total stays at 86000, because it comes from the
    // employee's computed figures, which were not changed, and not from adding up the rows above.
    const auto d = save(e, "2026-27");
    expectRows(d->sheet(), "      - Other Income",
               {"      - Other Income||||5000", "||||" + kRule, "     Less: Deduction u/s 57||||2000",
                "Total Income from Other Sources||||" + kRule + "|86000"});
}

// Amounts paid, qualifying amounts and deductions have a column each, D, E and F. The 80C items
// qualify for 100000 + 50000 = 150000; with 25000, 10000 and 75000 the deductions make 260000, and
// 550000 - 260000 = 290000 is the total income.
TEST(CompBook, ChapterSixADeductionsAndTheirLabels) {
    CompEmployee e = plain();
    e.dob = Date(1960, 3, 1);
    e.a.set("tot_rebate", 150000);
    e.a.set("t_ded_us80", 260000);
    e.rebates = {{"PUBLIC PROVIDENT FUND", 100000, 100000}, {"LIC PREMIUM", 80000, 50000}};
    e.ded80 = Figures{{"amtinv2", 25000}, {"a80d", 25000}, {"hhea3", 12000}, {"hhea4", 10000}, {"a80u", 75000}};
    const auto s = save(e, "2026-27");
    const test::XlsxSheet& x = s->sheet();
    expectRows(x, "Deduction under chapter IV",
               {"Deduction under chapter IV||Amount|Qualifying Amt|Deduction", "     - u/s 80C",
                "          PUBLIC PROVIDENT FUND||100000|100000", "          LIC PREMIUM||80000|50000",
                "||" + kRule + "|" + kRule + "|150000", "     - u/s 80D||25000||25000", "     - u/s 80TTB||12000||10000",
                "     - u/s 80U||||75000", "Less: Total Deduction under chapter IV||||" + kRule + "|260000",
                "|||||" + kRule, "Total Income|||||290000", "|||||----------------"});
    // Counted from this row, the total of the deductions is eight rows down: the 80C title, two
    // items, their sum and three further sections come between. Another deduction in the figures
    // would move the merge checked below.
    const int head = rowOf(x, "Deduction under chapter IV");
    EXPECT_EQ(x.format("D" + std::to_string(head)).halign, "right");
    EXPECT_EQ(x.format("F" + std::to_string(head)).halign, "right");
    EXPECT_NE(std::find(x.merges.begin(), x.merges.end(), "A" + std::to_string(head + 8) + ":C" + std::to_string(head + 8)),
              x.merges.end());

    // the savings-interest label by age and year
    struct Case {
        // The label turns on being 60 within the financial year, and only from assessment year
        // 2019-20 on. For 2026-27 the year ends on 31 March 2026: someone born on 1 April 1966
        // completes 60 years on that day and gets 80TTB, someone born a day later gets 80TTA. The
        // 1955 birth date gets 80TTA for 2018-19 despite the age.
        Date dob;
        const char* year;
        const char* label;
    } cases[] = {{Date(1955, 3, 1), "2019-20", "     - u/s 80TTB"}, {Date(1980, 3, 1), "2026-27", "     - u/s 80TTA"},
                 {Date(1955, 3, 1), "2018-19", "     - u/s 80TTA"}, {Date(1966, 4, 1), "2026-27", "     - u/s 80TTB"},
                 {Date(1966, 4, 2), "2026-27", "     - u/s 80TTA"}};
    for (const Case& c : cases) {
        e.dob = c.dob;
        const auto t = save(e, c.year);
        EXPECT_GT(rowOf(t->sheet(), c.label), 0) << c.year << " " << c.label;
    }
}

// The new method's block repeats the salary rows with fewer deductions, and its presence and
// standard deduction depend on the assessment year. The two cases with a block also take one kind
// of run each, so the label of the last exemption differs between them as well.
TEST(CompBook, NewMethodBlockByYear) {
    // AY 2020-21: no new method; the tax heading follows after one empty row
    {
        const auto s = save(plain(), "2020-21");
        const test::XlsxSheet& x = s->sheet();
        EXPECT_EQ(rowOf(x, "AS PER NEW METHOD (u/s 115BAC)"), 0);
        expectRows(x, "Total Income", {"Total Income|||||550000", "|||||----------------", "", "TAX ON RETURNED INCOME"});
    }
    struct Case {
        const char* year;
        RunKind kind;
        // The expected total income of the new method, after the 25000 under 80CCD2: 736700 -
        // 25000 = 711700 without a standard deduction, and 736700 - 75000 - 25000 = 636700 with
        // one.
        int64_t lg4;
        std::vector<std::string> tail;   // from the last exemption row on
    } cases[] = {
        // no standard deduction before AY 2024-25: the total adds up to the engine's figure
        {"2022-23", RunKind::Picked, 711700,
         {"     - V R S|||5000|35000", "     Net Taxable Salary||||" + kRule + "|636700", "",
          "FROM EARLIER EMPLOYER LTD|||||100000", "|||||" + kRule, "|||||736700", "Total Income from Salary|||||736700",
          "", "|||||" + kRule, "Gross Total Income|||||736700", "     Less : Deduction u/s 80CCD2|||||25000", "",
          "Total Income|||||711700"}},
        {"2026-27", RunKind::OpenEmployee, 636700,
         {"     - Tax on Perquisite(sec 10)|||5000|35000", "     Net Taxable Salary||||" + kRule + "|636700", "",
          "FROM EARLIER EMPLOYER LTD|||||100000", "|||||" + kRule, "|||||736700",
          "     Less : Standard Deduction|||||75000", "|||||" + kRule, "Total Income from Salary|||||661700", "",
          "|||||" + kRule, "Gross Total Income|||||661700", "     Less : Deduction u/s 80CCD2|||||25000", "",
          "Total Income|||||636700"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        CompEmployee e = full();
        e.ded80 = Figures{{"a80hhe", 25000}};
        // Replaces the 661700 that the shared employee carries, which does not allow for the 25000
        // set just above nor for the year without a standard deduction.
        e.a.set("lg4", Decimal(c.lg4));
        const auto s = save(e, c.year, c.kind);
        const test::XlsxSheet& x = s->sheet();
        // The searches that follow start from this row, since the old method's block above has the
        // same labels and would be found first.
        const int head = rowOf(x, "AS PER NEW METHOD (u/s 115BAC)");
        ASSERT_GT(head, 0);
        EXPECT_EQ(x.format("G" + std::to_string(head)).fill, "FFC0C0C0");
        EXPECT_EQ(line(x, head + 1), "Income from Salary");
        EXPECT_EQ(line(x, head + 2), kFrom);
        // the amounts received and perquisites as in the old method, the exemptions only of terminal benefits
        const int gross = rowOf(x, "     Gross Salary Paid", head);
        EXPECT_EQ(line(x, gross), "     Gross Salary Paid|||" + kRule + "|605200");
        // House rent and the other allowance drop out of the exemptions here, so leave encashment
        // comes first and the exempt total is 30000 + 5000 = 35000 instead of 119000.
        const int exempt = rowOf(x, "     Less - Allowances Exempted", head);
        EXPECT_EQ(line(x, exempt + 1), "     - Leave Encashment|||30000");
        EXPECT_EQ(lines(x, exempt + 2, int(c.tail.size())), c.tail);
        EXPECT_EQ(rowOf(x, "     Less : Employment Tax", head), 0);
        // Searched from the exemptions heading and not from the block's start, because house rent
        // is still listed among the amounts received higher up in the same block.
        EXPECT_EQ(rowOf(x, "     - House Rent", exempt), 0);
    }
    // nothing of this employer in the new method: the row after the heading stays empty
    CompEmployee e = plain();
    // The employer's own salary figures are still set on this employee, but lg2 and lga2 are not,
    // and the salary rows fall away. The 120000 of lg3 comes out as house property and is then the
    // whole income.
    e.a = Figures{{"t_salary", 550000}, {"lga1", 50000}, {"lg3", 120000}, {"lg4", 120000}};
    const auto s = save(e, "2026-27");
    expectRows(s->sheet(), "AS PER NEW METHOD (u/s 115BAC)",
               {"AS PER NEW METHOD (u/s 115BAC)", "", "Total Income from House Property||||" + kRule + "|120000",
                "|||||" + kRule, "Gross Total Income|||||120000", "", "Total Income|||||120000", "",
                "TAX ON RETURNED INCOME"});
}

// Each case gives the engine's figures and the tax deducted by month, and expects every row from
// the tax title to the end of the block. The closing row sets the months' total against what is
// payable or refundable: 30000 deducted against 16320 payable leaves a refund of 13680, against
// 50000 leaves 20000 to deduct, and 12000 deducted on top of a refund of 5000 gives 17000.
TEST(CompBook, TaxPrepaidTaxesBalanceAndTheTaxDeductedByMonth) {
    struct Case {
        const char* what;
        const char* year;
        int taxon;
        Figures a;
        std::array<Decimal, 12> deducted;
        std::vector<std::string> rows;   // from "TAX ON RETURNED INCOME" to the block's last row
    };
    // Index 0 is April and index 11 March, the order of the financial year. A month with nothing
    // deducted gets no row, and with twelve empty months the whole section is left out.
    std::array<Decimal, 12> none{}, even{}, refundMonths{};
    // Twelve months of 2500 make the 30000 expected under the list of months.
    even.fill(2500);
    refundMonths[0] = 12000;
    const Case cases[] = {
        {"AY 2020-21: one tax row, the rebate right after", "2020-21", 1,
         Figures{{"t_salary", 450000}, {"tax_nr_rt", 10000}, {"tot_in_tax", 10000}, {"rebate_88", 10000}},
         none,
         {"TAX ON RETURNED INCOME", "- Income Tax|||||10000", "- Less: Rebate u/s 87A|||||10000", "|||||" + kRule,
          "|||||0", "- Add: Education Cess|||||0", "|||||" + kRule, "|||||0"}},
        {"AY 2024-25 on the new method, prepaid taxes, payable, months", "2024-25", 2,
         Figures{{"t_salary", 850000}, {"t_ded_us80", 150000}, {"tax_nr_rt", 52500}, {"lg4", 780000}, {"sg1", 33000},
                 {"tot_in_tax", 33000}, {"tax_a_88_b", 33000}, {"bf2", 1320}, {"tot8", 34320}, {"tot10", 34320},
                 {"tot_ad_tax", 10000}, {"tds", 5000}, {"slf_amt1", 2000}, {"slf_amt3", 1000}, {"tot17", 16320}},
         even,
         {"TAX ON RETURNED INCOME", "          - Income Tax - Old Method on Taxable Income of Rs.|||700000|52500",
          "          - Income Tax - New Method on Taxable Income of Rs.|||780000|33000", "",
          "- Income Tax Method Selected |||||NEW METHOD", "", "- Income Tax|||||33000", "- Add: Education Cess|||||1320",
          "|||||" + kRule, "|||||34320", "- Prepaid Taxes", "- Advance Tax||||10000", "- TDS (Others)||||5000",
          "- Self Assessment Tax ||||3000", "||||" + kRule + "|18000", "|||||" + kRule, "- Tax Payable|||||16320", "",
          "Tax Deducted at Souce", "      - April|2500", "      - May|2500", "      - June|2500", "      - July|2500",
          "      - August|2500", "      - September|2500", "      - October|2500", "      - November|2500",
          "      - December|2500", "      - January|2500", "      - February|2500", "      - March|2500",
          "|" + kRule + "||||30000", "- Refund Due|||||13680"}},
        {"50000 payable, 30000 deducted; surcharge and relief; winnings in the old method's tax", "2026-27", 1,
         Figures{{"t_salary", 5200000}, {"tax_nr_rt", 1372500}, {"tax_sp_rt", 30000}, {"lg4", 5300000},
                 {"sg1", 1200000}, {"tot_in_tax", 1402500}, {"surcharge", 140250}, {"bf2", 61710},
                 {"tot8", 1604460}, {"r_89_90_91", 4460}, {"tot10", 1600000}, {"tot17", 50000}},
         [] {
             // Filled in a lambda because the list of cases is one constant initializer. Index 8
             // is December, the only month then listed.
             std::array<Decimal, 12> m{};
             m[8] = 30000;
             return m;
         }(),
         {"TAX ON RETURNED INCOME", "          - Income Tax - Old Method on Taxable Income of Rs.|||5200000|1402500",
          "          - Income Tax - New Method on Taxable Income of Rs.|||5300000|1200000", "",
          "- Income Tax Method Selected |||||OLD METHOD", "", "- Income Tax|||||1402500", "- Add: Surcharge|||||140250",
          "- Add: Education Cess|||||61710", "|||||" + kRule, "|||||1604460", "- Less: Relief U/S 89|||||4460",
          "|||||" + kRule, "|||||1600000", "- Tax Payable|||||50000", "", "Tax Deducted at Souce",
          "      - December|30000", "|" + kRule + "||||30000", "- TDS to be Deducted|||||20000"}},
        {"a refund, some tax deducted; no regime chosen", "2026-27", 0,
         Figures{{"t_salary", 300000}, {"tds", 5000}, {"tot18", 5000}}, refundMonths,
         {"TAX ON RETURNED INCOME", "          - Income Tax - Old Method on Taxable Income of Rs.|||300000|0",
          "          - Income Tax - New Method on Taxable Income of Rs.|||0|0", "",
          "- Income Tax Method Selected |||||OLD METHOD", "", "- Income Tax|||||0", "- Add: Education Cess|||||0",
          "|||||" + kRule, "|||||0", "- Prepaid Taxes", "- TDS (Others)||||5000", "||||" + kRule + "|5000",
          "|||||" + kRule, "- Refund Due|||||5000", "", "Tax Deducted at Souce", "      - April|12000",
          "|" + kRule + "||||12000", "- Refund Due|||||17000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompEmployee e = plain();
        // Without the employer's own salary the block holds little besides the tax rows; these
        // rest on the computed figures, so t_salary alone supplies the income, such as 850000 -
        // 150000 = 700000 taxable in the old method.
        e.own.reset();
        e.a = c.a;
        e.taxon = c.taxon;
        e.deducted = c.deducted;
        const auto s = save(e, c.year);
        const test::XlsxSheet& x = s->sheet();
        const int title = rowOf(x, "TAX ON RETURNED INCOME");
        ASSERT_GT(title, 0);
        EXPECT_EQ(lines(x, title, int(c.rows.size())), c.rows);
        const int last = title + int(c.rows.size()) - 1;
        // Nothing may follow the expected rows, which comparing the rows alone would not show.
        EXPECT_EQ(x.lastRow(), last);
        // one row past the last, as the row counter leaves it: the next block starts there
        const bool endsEmpty = c.rows.back().empty();
        EXPECT_EQ(s->next, endsEmpty ? last : last + 1);
        // The title is the last merged row of the block, so none of the tax rows below it may be
        // merged.
        EXPECT_EQ(x.merges.back(), "A" + std::to_string(title) + ":G" + std::to_string(title));
        // The exact match matters here: the indented rows for each method and the row naming the
        // selected method also contain these words.
        const int tax = rowOf(x, "- Income Tax", title);
        EXPECT_TRUE(x.format("A" + std::to_string(tax)).bold);
        EXPECT_TRUE(x.format("G" + std::to_string(tax)).bold);
    }
}

TEST(CompBook, DescriptionsAreGatheredOnceInTheOrderTheyFirstOccur) {
    // Blanks at the ends are cut before comparing, so the first and third entries are one, and
    // entries of blanks alone vanish. Upper and lower case count as different, which keeps
    // "conveyance" as an entry of its own.
    EXPECT_EQ(gathered({"  CONVEYANCE ", "", "CONVEYANCE", "   ", "CAR", "conveyance", "CAR"}),
              (std::vector<std::string>{"CONVEYANCE", "CAR", "conveyance"}));
    EXPECT_TRUE(gathered({"", "  "}).empty());
}

TEST(CompBook, PageSetupAndWidthsOfTheSheet) {
    const auto s = save(plain(), "2026-27");
    const test::XlsxSheet& x = s->sheet();
    EXPECT_DOUBLE_EQ(x.top, 18);
    EXPECT_DOUBLE_EQ(x.bottom, 54);
    EXPECT_DOUBLE_EQ(x.left, 36);
    EXPECT_DOUBLE_EQ(x.right, 18);
    // 9 is the spreadsheet format's code for A4.
    EXPECT_EQ(x.paperSize, 9);
    EXPECT_EQ(x.orientation, "portrait");
    EXPECT_FALSE(x.printGridlines);
    const double widths[] = {25, 2, 10, 13, 13, 13, 13};
    // Sheet columns count from 1 and the array from 0. The tolerance is there because a width read
    // back from a file can differ from the one asked for by a fraction of a character; the narrow
    // second column is the spacer B.
    for (int c = 1; c <= 7; ++c) EXPECT_NEAR(x.widths.at(c), widths[c - 1], 0.8) << c;
}

}  // namespace
