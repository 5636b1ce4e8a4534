// Form 16 Part B as a workbook: the particulars of the month rows, the block of each
// layout from figures given by hand (its conditions and edge cases), and runs over a
// small company whose annual rows the run's engine builds, read back from the sheet
// XML: the blocks, the two lists and their messages, the bad roads.
#include "certificates/partb.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "certificates/partb_fixture.h"
#include "fixtures/qtapp.h"
#include "fixtures/xlsxread.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::certificates;
using test::XlsxEdges;
using statements::Figures;
using workbook::Sheet;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// ---------------------------------------------------------------- particulars

TEST(PartBParticulars, ReceivedAndExemptAsTheMonthsGiveThem) {
    struct Case {
        std::vector<std::string> months;
        const char* received;
        const char* exempt;
    };
    const Case cases[] = {
        {{"Uniform", " Uniform ", "Uniform"}, " Uniform", "Uniform"},
        // renamed in the last two months: appended again on every later row
        {{"uniform", "uniform", "washing", "washing"}, "uniform washing washing", "uniformwashingwashing"},
        // back to the first name: the text still begins with it
        {{"uniform", "washing", "uniform"}, "uniform washing", "uniformwashinguniform"},
        {{"", "", "books"}, " books", "books"},
        {{"books", "", ""}, " books", "books"},
        {{"", ""}, "", "  "},
        {{}, "", "  "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(particularsReceived(c.months), c.received) << c.received;
        EXPECT_EQ(particularsExempt(c.months), c.exempt) << c.exempt;
    }
}

// ---------------------------------------------------------------- blocks by hand

std::string textAt(const Sheet& s, int row, int col) {
    const workbook::Cell* c = s.find(row, col);
    return c && c->value.kind == workbook::Value::Kind::Text ? c->value.text : std::string();
}
// A number's cell as text ("" for none), to compare with the figures written out.
std::string numberAt(const Sheet& s, int row, int col) {
    const workbook::Cell* c = s.find(row, col);
    if (!c || c->value.kind != workbook::Value::Kind::Number) return {};
    return std::to_string(c->value.number.toInt());
}
// The row whose column B (or A) holds exactly this text; 0 for none.
int rowOf(const Sheet& s, const std::string& text, int col = 2) {
    for (const auto& [row, cells] : s.rows())
        if (textAt(s, row, col) == text) return row;
    return 0;
}
std::vector<std::string> labelsFrom(const Sheet& s, int from, int to) {
    std::vector<std::string> out;
    for (int r = from; r <= to; ++r) out.push_back(textAt(s, r, 2));
    return out;
}

PartBHead headOf(const std::string& year = "2026-27") {
    PartBHead h;
    h.employer.cname = "ACME LTD";
    h.employer.tan = "MUMA12345B";
    h.employer.person = "R KUMAR";
    h.employer.design = "DIRECTOR";
    h.employer.son = "S KUMAR        ";
    h.employer.city = "MUMBAI";
    h.year = year;
    h.fy = year == "2026-27" ? "2025-26" : "2017-18";
    return h;
}

// An employee with one own row whose figures are all 0.
PartBEmployee plain() {
    PartBEmployee e;
    e.code = "E09";
    e.name = "ANITA RAO";
    e.pan = "ABCPR1234K";
    e.own.emplace();
    e.amtinv1Null = true;
    return e;
}

TEST(PartBBlock, WithNothingToItemiseEveryEmptyCaseHasItsRow) {
    PartBEmployee e = plain();
    e.own->set("perk_tax", Decimal(0));
    e.a.set("tot_in_tax", Decimal(2000));
    e.a.set("surcharge", Decimal(0));
    e.a.set("bf2", Decimal(80));
    int next = 0;
    const Sheet b = partBBlock(headOf(), e, next);
    // 1(a) carries the salary total on its own row; 1(b) its 0 on its own
    EXPECT_EQ(rowOf(b, "     a) Salary as per provisions contained in sec.17(1)"), 9);
    EXPECT_EQ(numberAt(b, 9, 5), "0");
    EXPECT_TRUE(b.find(9, 5)->format.bold);
    EXPECT_EQ(textAt(b, 10, 2), "     b) Value of perquisites u/s 17(2)");
    EXPECT_EQ(numberAt(b, 10, 5), "0");
    EXPECT_EQ(textAt(b, 11, 2), "     c) Profits in lieu of salary u/s 17(3)");
    EXPECT_EQ(numberAt(b, 11, 5), "0");
    // "- Clause" between 2(f) and 2(g)
    const int f = rowOf(b, "     f) Amount of any other exemption u/s 10");
    ASSERT_GT(f, 0);
    EXPECT_EQ(labelsFrom(b, f + 1, f + 2),
              (std::vector<std::string>{"          - Clause", "     g) Total amount of any other exemption u/s 10"}));
    EXPECT_EQ(numberAt(b, f + 1, 4), "");
    // no 80C line and no amount on the 80C rows
    const int a80c = rowOf(b, "          to provident fund etc. under section 80C");
    EXPECT_EQ(textAt(b, a80c + 1, 2), "     (b) Deduction in respect of contribution to certain Pension");
    EXPECT_EQ(numberAt(b, a80c, 6), "");
    // the 80D amount of a row without the premium stays empty
    const int d80 = rowOf(b, "          under section 80D");
    EXPECT_EQ(numberAt(b, d80, 4), "");
    EXPECT_EQ(b.find(d80, 4)->value.kind, workbook::Value::Kind::Blank);
    EXPECT_EQ(numberAt(b, d80, 6), "0");
    // two "- u/s " lines and 10(l) 0
    const int k = rowOf(b, "     (k) Amount deductible under any other provision(s) of Chapter VI-A");
    EXPECT_EQ(labelsFrom(b, k + 1, k + 3),
              (std::vector<std::string>{"          - u/s ", "          - u/s ",
                                        "     (l) Total of Amount deductible under any other provision(s) of Chapter VI-A"}));
    EXPECT_EQ(numberAt(b, k + 3, 6), "0");
    // no 87A rebate: item 15 follows item 14
    const int r14 = rowOf(b, "14. Rebate u/s 87A");
    EXPECT_EQ(textAt(b, r14 + 1, 2), "15. Surcharge");
    EXPECT_EQ(numberAt(b, rowOf(b, "17. Tax Payable ( 13+15+16-14 )"), 7), "2080");
    // no TDS reported: the block ends after the month rows
    const int months = rowOf(b, "Total Tax Deducted on Salary by ACME LTD", 1);
    EXPECT_EQ(textAt(b, months + 2, 7), "Mar (         0)");
    EXPECT_EQ(next, months + 4);
    EXPECT_EQ(textAt(b, months + 3, 1), "");
}

TEST(PartBBlock, WithoutAnOwnRowTheBlockGoesFromTheHeadingToItem7) {
    PartBEmployee e = plain();
    e.own.reset();
    int next = 0;
    const Sheet b = partBBlock(headOf(), e, next);
    EXPECT_EQ(textAt(b, 9, 2), "     a) Salary as per provisions contained in sec.17(1)");
    EXPECT_EQ(textAt(b, 10, 2), "7. Add: Any Other Income reported by the Employee u/s 192(2B)");
}

// 120 items of 80C: the block runs past its frame of 156 rows; the frame's lines
// stop at its last row and none above the end row is taken away.
TEST(PartBBlock, ABlockLongerThanItsFrameKeepsTheFrameAboveItsEnd) {
    PartBEmployee e = plain();
    e.a.set("tot_rebate", Decimal(150000));
    for (int i = 1; i <= 120; ++i) e.investments.push_back({"ITEM " + std::to_string(i), Decimal(1000), Decimal(1000)});
    int next = 0;
    const Sheet b = partBBlock(headOf(), e, next);
    const int frameLast = 8 + 155;
    ASSERT_GT(next, frameLast + 10);
    const XlsxEdges none{};
    auto edges = [&](int row, int col) {
        const workbook::Cell* c = b.find(row, col);
        const workbook::Edges x = c ? c->format.edges : workbook::Edges{};
        return XlsxEdges{x.left, x.top, x.bottom, x.right};
    };
    EXPECT_EQ(edges(frameLast, 1), (XlsxEdges{true, false, false, false}));
    EXPECT_EQ(edges(frameLast, 4), (XlsxEdges{false, false, false, true}));
    EXPECT_EQ(edges(frameLast, 7), (XlsxEdges{false, false, false, true}));
    EXPECT_EQ(edges(frameLast + 1, 1), none);
    EXPECT_EQ(edges(frameLast + 1, 7), none);
    EXPECT_EQ(edges(frameLast - 1, 1), (XlsxEdges{true, false, false, false}));
    // the line under the tax deducted rows stays
    const int months = rowOf(b, "Total Tax Deducted on Salary by ACME LTD", 1);
    EXPECT_TRUE(b.find(months + 2, 1)->format.edges.bottom);
}

// The block laid over the rows the one before left below its end: those rows keep
// what this block does not change.
TEST(PartBBlock, TheNextBlockLiesOverTheRowsBelowTheLastOnesEnd) {
    PartBEmployee e = plain();
    int next = 0;
    const Sheet first = partBBlock(headOf(), e, next);
    Sheet carried;
    for (const auto& [row, cells] : first.rows())
        if (row >= next)
            for (const auto& [col, cell] : cells) carried.at(row - next + 1, col) = cell;
    ASSERT_FALSE(carried.empty());
    int next2 = 0;
    const Sheet second = partBBlock(headOf(), e, next2, carried);
    // the head row's F takes the first block's frame font; its A is Arial 9 as always
    EXPECT_EQ(second.find(4, 6)->format.size, 8);
    EXPECT_EQ(second.find(4, 1)->format.size, 9);
    EXPECT_FALSE(second.find(4, 1)->format.edges.left);
    EXPECT_EQ(textAt(second, 4, 6), "MUMA12345B");
}

// ---------------------------------------------------------------- the earlier layout by hand

// The new regime: of the exemptions only those on retirement and the tax on
// perquisites stand under item 2, no chapter VI-A deduction but 80CCD(2), and every
// total is the sum of the lines above it.
TEST(EarlierPartBBlock, OneRunOfRowsWithTheRowsOfItsOwn) {
    PartBEmployee e = plain();
    e.newRegime = true;
    Figures& o = *e.own;
    o.set("salary", Decimal(598600));
    o.set("perk_tax", Decimal(7000));
    o.set("vrs_exm", Decimal(1500));
    o.set("allow_exm", Decimal(1500));
    o.set("n_taxable", Decimal(600000));
    o.set("a66", Decimal(900));
    o.set("allow_amt", Decimal(900));
    e.employerTax = Decimal(1500);
    e.perks[0] = Decimal(5500);
    e.ded.set("amtinv2", Decimal(8000));   // no 80D under the new regime
    e.ded.set("a80d", Decimal(8000));
    e.a.set("st_ded", Decimal(75000));
    e.a.set("lg4", Decimal(531500));
    e.a.set("tot_in_tax", Decimal(6575));
    e.a.set("tax_nr_rt", Decimal(19800));
    e.a.set("rebate_88", Decimal(6575));
    int next = 0;
    const Sheet b = earlierPartBBlock(headOf(), e, next);
    EXPECT_EQ(textAt(b, 1, 1), "ANITA RAO (E09)(ABCPR1234K)");
    EXPECT_EQ(textAt(b, 2, 1), "FORM NO 16");
    EXPECT_EQ(textAt(b, 5, 2), "1. Gross Salary");
    EXPECT_TRUE(b.pageBreaks().empty());
    const std::vector<std::string> expected = {
        "     a) Salary as per provisions contained in sec.17(1)",
        "          - Basic",
        "          - Washing Allowance",
        "     b) Value of perquisites u/s 17(2)",
        "          - Accomodation",
        "          - Tax on Perquisites ",
        "     c) Profits in lieu of salary u/s 17(3)",
        "     d) Total",
        "2. Less: Allowance to the extent exempt u/s 10",
        "          - Tax on perquisite(Sec 10)",
        "3. Balance (1-2)",
        "4. Deductions :",
        "     (a) Entertainment",
        "     (b) Tax on Employment",
        "     (c) Standard Deduction",
        "5. Aggregate of 4(a) to (c)",
        "6. Income Chargeable under the head \"Salaries\" (3-5)",
        "7. Add: Any Other Income reported by the Employee",
        "8. Gross Total Income ( 6+7 )",
        "9. Deductions under Chapter VI-A",
        "     (A) Section 80C,80CCC and 80CCD",
        "          (a) Section 80C",
        "          (b) Section 80CCC",
        "          (c) Section 80CCD",
        "     (B) Other sect(eg 80E,80G,80TTA etc)under Chapter VIA",
        "10. Aggregate of Deductible amount under Chapter VI-A",
        "11. Total Income ( 8-10 )",
        "12. Tax on Total Income",
        "      Rebate u/s 87A",
        "      After Rebate u/s 87A",
        "13. Education Cess",
        "14. Tax Payable ( 12+13 )",
        "15. Relief under section 89",
        "16. Tax payable( 14-15 )",
    };
    EXPECT_EQ(labelsFrom(b, 6, 6 + int(expected.size()) - 1), expected);
    const int r = 6;
    EXPECT_EQ(numberAt(b, r + 2, 5), "599500");     // the salary total
    EXPECT_EQ(numberAt(b, r + 5, 4), "1500");       // tax on perquisites
    EXPECT_EQ(numberAt(b, r + 5, 5), "7000");       // perk_tax less the profit in lieu
    EXPECT_EQ(numberAt(b, r + 7, 6), "606500");     // 1(d)
    EXPECT_EQ(numberAt(b, r + 9, 6), "1500");       // the exemption total on the last exempt line
    EXPECT_TRUE(b.find(r + 9, 6)->format.bold);
    EXPECT_EQ(numberAt(b, r + 10, 6), "605000");    // 606500 - 1500
    EXPECT_EQ(numberAt(b, r + 14, 4), "75000");
    EXPECT_EQ(numberAt(b, r + 16, 6), "530000");    // 3 - 5
    EXPECT_EQ(numberAt(b, r + 17, 6), "0");         // nothing under item 7
    EXPECT_EQ(numberAt(b, r + 18, 7), "530000");    // 8 = 6 + 7
    EXPECT_EQ(numberAt(b, r + 25, 7), "0");         // 10: no 80D
    EXPECT_EQ(numberAt(b, r + 26, 7), "530000");    // 11 = 8 - 10
    EXPECT_EQ(numberAt(b, r + 27, 7), "6575");      // the regime's tax, not tax_nr_rt
    EXPECT_EQ(numberAt(b, r + 29, 7), "0");
    EXPECT_EQ(numberAt(b, r + 33, 7), "0");
    EXPECT_TRUE(b.find(r + 33, 1)->format.edges.bottom);
}

TEST(EarlierPartBBlock, TheStandardDeductionRowFromAy201920AndTheOldRegimesFigures) {
    struct Case {
        const char* year;
        bool row;
    };
    for (const Case c : {Case{"2018-19", false}, Case{"2019-20", true}, Case{"2026-27", true}}) {
        PartBEmployee e = plain();
        e.own->set("salary", Decimal(440000));
        e.own->set("n_taxable", Decimal(440000));
        e.a.set("st_ded", Decimal(40000));
        e.a.set("t_salary", Decimal(400000));
        e.a.set("p_in_other", Decimal(5000));
        e.a.set("t_ded_us80", Decimal(30000));
        e.a.set("surcharge", Decimal(10));
        e.a.set("lg4", Decimal(999999));
        int next = 0;
        const Sheet b = earlierPartBBlock(headOf(c.year), e, next);
        EXPECT_EQ(rowOf(b, "     (c) Standard Deduction") > 0, c.row) << c.year;
        EXPECT_EQ(numberAt(b, rowOf(b, "5. Aggregate of 4(a) to (c)"), 5), "40000") << c.year;
        // the old regime: 400000 + 5000 - 30000; the surcharge in column A
        EXPECT_EQ(numberAt(b, rowOf(b, "11. Total Income ( 8-10 )"), 7), "375000") << c.year;
        const int s = rowOf(b, "    Surcharge", 1);
        ASSERT_GT(s, 0) << c.year;
        EXPECT_EQ(numberAt(b, s, 7), "10");
        EXPECT_EQ(textAt(b, s - 1, 2), "12. Tax on Total Income");
    }
}

// ---------------------------------------------------------------- runs

using PartB = test::PartBFixture;

TEST_F(PartB, TwoBlocksTheListsAndTheirMessagesAfterTheEnginesRun) {
    e01();
    e02();
    e03();
    const PartBRunResult r = run({"E01", "E03", "E02"});
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.blocks, 2);
    const std::string path = zarel() + "LED.XLSX";
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].path, path);

    // the lists' messages of E01 (Adjusted first), then E03's
    const std::string name = test::kRamesh;
    const std::vector<std::pair<std::string, int>> boxes = {
        {"Total T.D.S. is not completely Deposited or Adjusted in case of " + name +
             " (E01) !\rTax Deducted      12000\rTax Adjusted     10000",
         64},
        {"T.D.S. is not completely Deducted in case of " + name + " (E01) !\rTax Payable     15000\rTax Deducted      12000",
         64},
        {"Salary not yet entered for the Employee Code E03 !", 64},
    };
    EXPECT_EQ(asks.boxes, boxes);

    const test::Xlsx book = test::readXlsx(path);
    ASSERT_EQ(book.sheets.size(), 3u);
    EXPECT_EQ(book.sheets[0].name, "Form 16(PART B)");
    EXPECT_EQ(book.sheets[1].name, "TDS to be Deducted");
    EXPECT_EQ(book.sheets[2].name, "TDS to be Adjusted");
    const double headers[3] = {0.72, 21.6, 7.2};   // "not set": the spreadsheet's 0.3 inch
    for (int i = 0; i < 3; ++i) {
        const test::XlsxSheet& s = book.sheets[size_t(i)];
        SCOPED_TRACE(s.name);
        EXPECT_DOUBLE_EQ(s.top, 7.2);
        EXPECT_DOUBLE_EQ(s.bottom, 7.2);
        EXPECT_DOUBLE_EQ(s.left, 36);
        EXPECT_DOUBLE_EQ(s.right, 18);
        EXPECT_NEAR(s.header, headers[i], 0.001);
        EXPECT_NEAR(s.footer, headers[i], 0.001);
        EXPECT_EQ(s.paperSize, 9);
        EXPECT_EQ(s.orientation, "portrait");
        EXPECT_FALSE(s.printGridlines);
        const double widths[7] = {2, 25, 10, 13, 13, 13, 13};
        for (int c = 1; c <= 7; ++c) EXPECT_NEAR(s.widths.at(c), widths[c - 1], 0.8) << c;
    }

    const test::XlsxSheet& p = book.sheets[0];
    // E01 from row 4; page 2 after the break at 48; E02 three rows below the break at
    // 101 (E03 added no break); the break after E02
    EXPECT_EQ(p.breaks, (std::vector<int>{48, 101, 140, 188}));
    const std::string head01 = "RAM\u00C9SH KUMAR VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN SR (E01)(AAAPK1234C)";
    const std::string head02 = "ZO\u00CB PEREIRA D'MELLO FERN\u00C1NDEZ DE LA CRUZ Y GONSALVES NORO\u00D1 (E02)(ABCPP1234Q)";
    const std::map<std::string, std::string> cells = {
        {"A4", head01}, {"F4", "BLRM12345F"}, {"G4", "F.Y.-2025-26"}, {"A5", "FORM NO 16"},
        {"A48", head01}, {"A104", head02}, {"A140", head02},
        // E01: the components, both other allowances (R1), the perquisites (R2)
        {"B10", "          - Basic"}, {"D10", "600000"},
        {"B11", "          - Childern Education"}, {"D11", "1200"},
        {"B12", "          - House Rent"}, {"D12", "240000"},
        {"B13", "          - Uniform Washing Washing"}, {"D13", "24000"},
        {"B14", "          -  Books"}, {"D14", "12000"},
        {"B15", "          - Leave Encashment"}, {"D15", "50000"}, {"E15", "927200"},
        {"B17", "          - Accomodation"}, {"D17", "48000"},
        {"B18", "          - Club"}, {"D18", "6000"},
        {"B19", "          - Gym"}, {"D19", "6000"}, {"E19", "60000"},
        {"E20", "10000"},
        {"B21", "     d) Total"}, {"F21", "997200"},                          // 1(d)
        {"F22", "100000"},                                                    // 1(e): the earlier employer
        {"E27", "30000"}, {"E28", "120000"},
        {"B30", "          - Childern Education"}, {"D30", "1200"},
        {"B31", "          - Uniformwashingwashing"}, {"D31", "12000"},
        {"E32", "13200"},
        {"B33", "     h) Total amount exemption claimed u/s 10"}, {"F33", "163200"},   // 2(h)
        {"F34", "834000"}, {"D37", "2400"}, {"D38", "50000"}, {"E39", "52400"},
        {"B40", "6. Income Chargeable under the head \"Salaries\" (3+1(e)-5)"}, {"F40", "881600"},   // 6
        {"E43", "-30000"}, {"E44", "20000"}, {"F45", "-10000"},
        {"B46", "9. Gross Total Income ( 6+8 )"}, {"G46", "871600"},          // 9
        {"B57", "          - HOUSING LOAN PRINCIPAL"}, {"D57", "50000"}, {"E57", "20000"}, {"F57", "150000"},
        {"D63", "180000"}, {"F63", "150000"},
        {"D70", "25000"}, {"F70", "25000"},
        {"B78", "          - u/s 80U"}, {"E78", "75000"}, {"F79", "75000"},
        {"G80", "275000"},
        {"B81", "12. Total Income ( 9-11 )"}, {"G81", "596600"},              // 12
        {"B82", "13. Tax on Total Income"}, {"G82", "31820"},                 // 13
        {"G83", "0"}, {"G85", "1273"},
        {"B86", "17. Tax Payable ( 13+15+16-14 )"}, {"G86", "33093"},         // 17
        {"B88", "19. Net Tax payable( 17-18 )"}, {"G88", "33093"},            // 19
        {"C96", "12000"}, {"D96", "April (      1000)"}, {"G98", "Mar (      1000)"},
        {"A99", "Total TDS reported by employee"}, {"C99", "18093"},
        // E02, new regime: the salary detail's income and deductions, the 87A relief
        {"F114", "1285000"}, {"F125", "0"}, {"F132", "1210000"},
        {"G138", "1210000"},                                                  // 9
        {"B156", "          under section 80D"}, {"F156", "0"},
        {"G167", "0"},                                                        // 11
        {"G168", "1210000"},                                                  // 12
        {"G169", "61500"}, {"G170", "51500"},                                 // 13, 14
        {"B171", "     After Rebate u/s 87A"}, {"G171", "10000"},
        {"G173", "400"}, {"G174", "10400"}, {"G176", "10400"},                // 16, 17, 19
        {"D184", "April (     10400)"},
    };
    for (const auto& [ref, text] : cells) EXPECT_EQ(p.text(ref), text) << ref;
    EXPECT_EQ(p.type("D156"), "blank");   // the premium field without a value
    EXPECT_EQ(p.text("A187"), "");         // E02 reported no tax deducted by others
    EXPECT_EQ(p.type("C94"), "number");
    EXPECT_EQ(p.format("C94").numberFormat, "dd/mm/yyyy");
    EXPECT_EQ(p.format("D10").numberFormat, "");
    EXPECT_TRUE(p.format("F21").bold);
    EXPECT_TRUE(p.format("G86").bold);
    EXPECT_FALSE(p.format("G82").bold);
    // the frame, and the page-2 head row without it
    EXPECT_EQ(p.format("A30").edges, (XlsxEdges{true, false, false, false}));
    EXPECT_EQ(p.format("D30").edges, (XlsxEdges{false, false, false, true}));
    EXPECT_EQ(p.format("C30").edges, XlsxEdges{});
    EXPECT_EQ(p.format("B30").size, 8);
    EXPECT_EQ(p.format("A47").edges, XlsxEdges{});
    EXPECT_EQ(p.format("A48").edges, (XlsxEdges{false, false, true, false}));
    EXPECT_EQ(p.format("G48").edges, (XlsxEdges{false, false, true, false}));
    EXPECT_EQ(p.format("A5").fill, "FFC0C0C0");
    EXPECT_EQ(p.format("A89").fill, "FFC0C0C0");
    // below E01's end the frame is gone, the font stays; E02's own frame from its row 108
    EXPECT_EQ(p.format("A100").edges, XlsxEdges{});
    EXPECT_EQ(p.format("G102").edges, XlsxEdges{});
    EXPECT_EQ(p.format("F104").size, 8);
    EXPECT_EQ(p.format("A110").edges, (XlsxEdges{true, false, false, false}));

    // items 17 and 19 are the stored tot8 and tot10, in both regimes
    dbf::Table a = dbf::Table::open(zarel() + "assessee");
    for (uint32_t row : a.rows()) {
        const dbf::RecordView v = a.record(row);
        const std::string code = strings::trimmed(v.text("code"));
        if (code == "E01") {
            EXPECT_EQ(v.number("tot8"), Decimal(33093));
            EXPECT_EQ(v.number("tot10"), Decimal(33093));
            EXPECT_EQ(v.number("tot17"), Decimal(15000));
        } else if (code == "E02") {
            EXPECT_EQ(v.number("tot8"), Decimal(10400));
            EXPECT_EQ(v.number("tot10"), Decimal(10400));
        }
    }
    // E02's items 9, 11 and 12 are the Form 24Q salary detail's fields 19, 22 and 23
    {
        statements::SalaryDetailInputs in;
        in.assessmentYear = "2026-27";
        in.code = "E02";
        for (uint32_t row : a.rows())
            if (strings::trimmed(a.record(row).text("code")) == "E02") statements::readAssessee(a, row, in);
        statements::readEmployeeFolder(zarel() + "form2d/E02", in);
        const statements::SalaryDetail sd = statements::salaryDetail(in);
        ASSERT_FALSE(sd.records.empty());
        EXPECT_EQ(sd.records[0].fields[18], "1210000.00");
        EXPECT_EQ(sd.records[0].fields[21], "0.00");
        EXPECT_EQ(sd.records[0].fields[22], "1210000.00");
    }

    // the lists
    const test::XlsxSheet& d = book.sheets[1];
    const std::map<std::string, std::string> deducted = {
        {"A1", "TDS to be Deducted"}, {"B2", "Name"}, {"E2", "Tax Payable"}, {"F2", "Tax Deducted"}, {"G2", "Balance"},
        {"B4", std::string("RAM\u00C9SH KUMAR VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN SR  ( E01 )")},
        {"E4", "15000"}, {"F4", "12000"}, {"G4", "3000"}};
    for (const auto& [ref, text] : deducted) EXPECT_EQ(d.text(ref), text) << ref;
    EXPECT_EQ(d.lastRow(), 4);
    EXPECT_EQ(d.merges, (std::vector<std::string>{"A1:G1", "B4:D4"}));
    EXPECT_EQ(d.format("A1").halign, "center");
    const test::XlsxSheet& j = book.sheets[2];
    const std::map<std::string, std::string> adjusted = {
        {"A1", "TDS to be Adjusted"}, {"B2", "Name"}, {"E2", "Tax Deducted"}, {"F2", "Tax Adjusted"},
        {"E4", "12000"}, {"F4", "10000"}};
    for (const auto& [ref, text] : adjusted) EXPECT_EQ(j.text(ref), text) << ref;
    EXPECT_EQ(j.merges, (std::vector<std::string>{"A1:F1", "B4:D4"}));
    EXPECT_EQ(j.lastRow(), 4);

    // no salary row was deleted: the rows without taxable salary are only left out
    dbf::Table salary = dbf::Table::open(zarel() + "form2d/E01/salary");
    EXPECT_EQ(salary.recCount(), 4u);
    EXPECT_EQ(salary.liveCount(), 4u);
}

TEST_F(PartB, DeductionTablesOf249FieldsGetThePremiumOthersStayAndOneHeldElsewhereIsLeftOut) {
    e03();
    employee("E04", "ANIL", "AAAPA1111A", 1, 0);
    employee("E05", "BINA", "AAAPB1111B", 1, 0);
    employee("E06", "CHANDRA", "AAAPC1111C", 1, 0);
    deductionTableOf("E04", 249);
    deductionTableOf("E05", 248);
    deductionTableOf("E06", 250);
    for (const char* code : {"E04", "E05", "E06"}) folderRow(code, "salary", {{"eno", 1}});
    folderRow("E04", "ded_us80", {{"code", "E04"}, {"a80d", 100}});
    {
        const dbf::Table held = dbf::Table::open(zarel() + "form2d/E04/ded_us80");
        run({"E03", "E04", "E05", "E06"});
    }
    EXPECT_EQ(fieldsOf("E03", "ded_us80"), 250);   // although E03 is then left out
    EXPECT_EQ(fieldsOf("E04", "ded_us80"), 249);
    EXPECT_EQ(fieldsOf("E05", "ded_us80"), 248);
    EXPECT_EQ(fieldsOf("E06", "ded_us80"), 250);
    ASSERT_EQ(asks.boxes.size(), 2u);
    EXPECT_EQ(asks.boxes[0].first, "Salary not yet entered for the Employee Code E03 !");
    EXPECT_NE(asks.boxes[1].first.find("The deduction table of the Employee Code E04 cannot be brought up to date"),
              std::string::npos)
        << asks.boxes[1].first;
    EXPECT_EQ(asks.boxes[1].second, 48);
    const test::Xlsx book = test::readXlsx(zarel() + "LED.XLSX");
    const test::XlsxSheet& p = book.sheet("Form 16(PART B)");
    EXPECT_EQ(p.text("A4").substr(0, 13), "BINA (E05)(AA");
    EXPECT_EQ(p.breaks.size(), 4u);   // E05 and E06 only
    EXPECT_TRUE(book.sheet("TDS to be Adjusted").cells.empty());

    // the premium field of a row there before the upgrade holds no value
    deductionTableOf("E04", 249);
    folderRow("E04", "ded_us80", {{"code", "E04"}, {"a80d", 100}});
    run({"E04"});
    dbf::Table d = dbf::Table::open(zarel() + "form2d/E04/ded_us80");
    ASSERT_EQ(d.fieldCount(), 250);
    EXPECT_TRUE(d.record(1).isNull(d.fieldIndex("amtinv1")));
}

TEST_F(PartB, AWorkbookThatCannotBeSavedLeavesTheEarlierOneAndOpensNothing) {
    e02();
    const std::string path = zarel() + "LED.XLSX";
    std::ofstream(path, std::ios::binary) << "the earlier workbook";
    fs::create_directories(zarel() + "~LED.XLSX.saving/held");
    const PartBRunResult r = run({"E02"});
    EXPECT_FALSE(r.ran);
    ASSERT_EQ(asks.boxes.size(), 1u);
    EXPECT_NE(asks.boxes[0].first.find(path), std::string::npos) << asks.boxes[0].first;
    EXPECT_EQ(asks.boxes[0].second, 16);
    EXPECT_EQ(readFile(path), "the earlier workbook");
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(PartB, TheEarlierLayoutStartsEachBlockOnItsBreakAndShowsTheRegimesFigures) {
    e01();
    e02();
    const PartBRunResult r = run({"E01", "E02"}, PartBLayout::Earlier);
    ASSERT_TRUE(r.ran);
    const test::Xlsx book = test::readXlsx(zarel() + "LED.XLSX");
    const test::XlsxSheet& p = book.sheet("Form 16(PART B)");
    ASSERT_EQ(p.breaks.size(), 2u);
    const int second = p.breaks[0];
    EXPECT_TRUE(p.text("A1").starts_with("RAM\u00C9SH KUMAR")) << p.text("A1");
    EXPECT_TRUE(p.text("A" + std::to_string(second)).starts_with("ZO\u00CB PEREIRA"));
    auto rowOfText = [&](const std::string& text, int from) {
        for (int row = from; row <= p.lastRow(); ++row)
            if (p.text("B" + std::to_string(row)) == text) return row;
        return 0;
    };
    // E01: other income under item 7 in E, their sum in F; items 11 and 12 of the old regime
    const int seven = rowOfText("7. Add: Any Other Income reported by the Employee", 1);
    EXPECT_EQ(p.text("B" + std::to_string(seven + 1)), "           - Salary from Other Employer");
    EXPECT_EQ(p.text("E" + std::to_string(seven + 1)), "100000");
    EXPECT_EQ(p.text("E" + std::to_string(seven + 2)), "-30000");
    EXPECT_EQ(p.text("F" + std::to_string(seven + 3)), "90000");
    EXPECT_EQ(p.text("G" + std::to_string(rowOfText("11. Total Income ( 8-10 )", 1))), "596600");
    EXPECT_EQ(p.text("G" + std::to_string(rowOfText("14. Tax Payable ( 12+13 )", 1))), "33093");
    // E02: lg4 and the new regime's tax, its 87A rows
    const int eleven = rowOfText("11. Total Income ( 8-10 )", second);
    EXPECT_EQ(p.text("G" + std::to_string(eleven)), "1210000");
    EXPECT_EQ(p.text("G" + std::to_string(eleven + 1)), "61500");
    EXPECT_EQ(p.text("B" + std::to_string(eleven + 2)), "      Rebate u/s 87A");
    EXPECT_EQ(p.text("G" + std::to_string(eleven + 3)), "10000");
    EXPECT_EQ(p.text("G" + std::to_string(eleven + 5)), "10400");
    // E01's block is longer than its frame of 56 rows (5 to 60): the lines stop at
    // its last row, the verification's
    EXPECT_EQ(p.text("A60"), "Verification");
    EXPECT_EQ(p.format("A59").edges, (XlsxEdges{true, false, true, false}));
    EXPECT_EQ(p.format("A60").edges, (XlsxEdges{true, false, true, false}));
    EXPECT_EQ(p.format("G60").edges, (XlsxEdges{false, false, true, true}));
    EXPECT_EQ(p.format("A61").edges, XlsxEdges{});
    EXPECT_EQ(p.format("G62").edges, XlsxEdges{});
    EXPECT_GT(second, 62);
}

}  // namespace
