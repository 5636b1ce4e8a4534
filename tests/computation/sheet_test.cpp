// The text computation sheet laid out from stored figures: two whole sheets byte for
// byte, then the rules of each section as tables of cases.
#include <gtest/gtest.h>

#include <algorithm>

#include "computation/sheet_inputs.h"

using namespace tav;
using namespace tav::computation;
using test::rupees;

namespace {

// The page as the report file holds it: each line as CR LF and its text.
template <size_t N>
std::string page(const char* const (&lines)[N]) {
    // The break goes in front of each line and none follows the last one, so the expected page
    // begins with CR LF and ends with its last character. Because whole pages are compared as
    // strings, a sheet that closes with a further line break, or drops the first one, fails even
    // when its text is right.
    std::string s;
    for (const char* l : lines) s += std::string("\r\n") + l;
    return s;
}

// The lines of a section that are not blank, without their trailing blanks.
std::vector<std::string> shown(const Lines& lines) {
    std::vector<std::string> out;
    // The loop takes each line by value because it trims the copy; the section under test stays as
    // the sheet code built it.
    for (std::string l : lines) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        // A line of blanks ends up as "" and is still added. Expected lists therefore need ""
        // wherever the section has an empty line, and positions in the result match positions in
        // the section.
        out.push_back(l);
    }
    return out;
}

// Whole lines are compared after trimming, so `line` must be written without trailing blanks or it
// can never be found. Leading blanks do count, which makes each such check a check of the columns
// as well.
bool has(const Lines& lines, const std::string& line) {
    const std::vector<std::string> s = shown(lines);
    return std::find(s.begin(), s.end(), line) != s.end();
}

// Columns `first` to `last` (counted from 1) of the first line holding `label`; "?"
// when no line holds it.
std::string cols(const Lines& lines, const std::string& label, int first, int last) {
    for (std::string l : lines)
        if (l.find(label) != std::string::npos) {
            // The copy is padded with blanks up to `last` before it is cut. Without this a short
            // line would give fewer characters than asked for, and substr would throw
            // std::out_of_range if the line ended before `first` - 1. The max keeps a longer line
            // from being cut here.
            l.resize(std::max(l.size(), size_t(last)), ' ');
            // Columns 51 to 60 become substr(50, 10): the start moves from counting at 1 to
            // counting at 0, and both ends are included. Amounts are right-aligned, so expected
            // values carry their leading blanks, as in "    360000".
            return l.substr(size_t(first - 1), size_t(last - first + 1));
        }
    return "?";
}
// Counts lines and not occurrences, so a line holding `label` twice counts once. The search
// respects case, and tests rely on that to tell "Net Salary" from "NET SALARY".
int count(const Lines& lines, const std::string& label) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(label) != std::string::npos; }));
}

// Sets the employer, the assessment year and the assessee's figures and leaves the rest of the
// input at its defaults. Each test then adds the rows of the one section it looks at, so a line
// that shows up unexpectedly can be traced to those few figures.
SheetInput employee(const char* year, std::initializer_list<std::pair<const char*, dbf::Value>> assessee) {
    SheetInput in;
    in.cname = "NORTHWIND LOGISTICS LLP";
    in.year = year;
    in.assessee = Figures(assessee);
    return in;
}

// AY 2020-21, old regime: a self-occupied house, three 80C items, the tax deducted
// equal to the tax payable.
const char* const kOldRegime2020[] = {
    "       \xD6""STERREICH & S\xD6""HNE TEXTILES PRIVATE LIMITED OF COIMBATORE TAMIL NADU INDIA.",
    "",
    "                                   COMPUTATION",
    "          ------------------------------------------------------------------------",
    "          | NAME OF EMPLOYEE     : JOS\xC9"" FERN\xC1""NDEZ                                |",
    "          | FATHER`S NAME        : ANTONIO FERN\xC1""NDEZ                             |",
    "          | ADDRESS              : 12 MG Road,Indiranagar, Bengaluru - 560038    |",
    "          | PERMANENT ACCOUNT NO.: ABCPF1234K                                    |",
    "          | DATE OF BIRTH        : 10/05/1962                                    |",
    "          | DATE OF JOINING      : 01/07/2015                                    |",
    "          | ASSESSMENT YEAR      : 2020-21                                       |",
    "          ------------------------------------------------------------------------",
    "          PARTICULARS                                                       AMOUNT",
    "                                                                             (Rs.)",
    "          SALARY                                                                  ",
    "          ------                                                                  ",
    "          FROM EARLIER EMPLOYER LTD",
    "                 Net Salary                                      102500",
    "          FROM \xD6""STERREICH & S\xD6""HNE TEXTILES PRIVATE",
    "",
    "                 Basic                                720000",
    "                 HOUSE RENT                           240000",
    "                                                  ----------",
    "                 GROSS SALARY                         960000",
    "",
    "                 Less : Allowances exempted u/s 10",
    "                 ---------------------------------",
    "                 HOUSE RENT                           100000",
    "                 Less : Employement tax                            2500",
    "                                                  ----------     857500",
    "                 Less : Standard Deduction                        50000",
    "                                                             ----------     910000",
    "          INCOME FROM HOUSE PROPERTY",
    "          --------------------------",
    "          FROM - Flat 4B, Lake View Apartments",
    "                 Whitefield (Self Occupied)",
    "          Deductions u/s 24",
    "          Intt.on borrowed capital                    200000",
    "          (Allowable u/s 24 Rs.200000)",
    "                                                  ----------               -200000",
    "                                                                        ----------",
    "                                       GROSS TOTAL INCOME                   710000",
    "",
    "          LESS : DEDUCTION UNDER CHAPTER VI",
    "",
    "          U/s 80 C",
    "          --------",
    "                 Provident Fund                        86400",
    "                 Life Insurance Premium                50000",
    "                 Public Provident Fund                 40000",
    "                                                  ----------",
    "                                                      176400     150000",
    "          U/s 80 D                                                24995",
    "                                                             ----------     174995",
    "                                                                        ==========",
    "                                    TOTAL INCOME CHARGEABLE TO TAX          535005",
    "                                                                        ==========",
    "                                    TOTAL INCOME ROUNDED OFF                535010",
    "",
    "           - TAX ON RETURNED INCOME",
    "                                    TAX                                      19501",
    "                                    EDUCATION CESS                             780",
    "                                                                        ----------",
    "                                    TOTAL TAX                                20281",
    "          TAX PAYABLE                                                        20281",
    "",
    "          TDS Deducted",
    "          ---------------------------------------",
    "          Month                       | Amount",
    "          ---------------------------------------",
    "          April                       |      1690",
    "          May                         |      1690",
    "          June                        |      1690",
    "          July                        |      1690",
    "          August                      |      1690",
    "          September                   |      1690",
    "          October                     |      1690",
    "          November                    |      1690",
    "          December                    |      1690",
    "          January                     |      1690",
    "          February                    |      1690",
    "          March                       |      1691",
    "                                      -----------                            20281",
};

// AY 2026-27, new regime: a dividend, four taxable interests (one tax-free left out),
// advance tax in two periods and 11000 deducted every month.
const char* const kNewRegime2026[] = {
    "                                 NORTHWIND LOGISTICS LLP",
    "",
    "                                   COMPUTATION",
    "          ------------------------------------------------------------------------",
    "          | NAME OF EMPLOYEE     : ZO\xCB"" D'SOUZA                                   |",
    "          | ADDRESS              : Tower B, Cyber City,, Gurugram - 122002       |",
    "          | PERMANENT ACCOUNT NO.: AAAPZ1234C                                    |",
    "          | DATE OF BIRTH        : 15/08/1990                                    |",
    "          | DATE OF JOINING      : 01/04/2021                                    |",
    "          | ASSESSMENT YEAR      : 2026-27                                       |",
    "          ------------------------------------------------------------------------",
    "          PARTICULARS                                                       AMOUNT",
    "                                                                             (Rs.)",
    "          SALARY                                                                  ",
    "          ------                                                                  ",
    "          FROM NORTHWIND LOGISTICS LLP",
    "",
    "                 Basic                               1800000",
    "                 NET SALARY                       ----------    1800000",
    "                 Less : Standard Deduction                        50000",
    "                                                             ----------    1750000",
    "          INCOME FROM OTHER SOURCES",
    "          -------------------------",
    "          Dividends",
    "          INFOSYS LTD                                             12000",
    "",
    "          Interests as per Annexure attached                      45000",
    "                                                             ----------      57000",
    "                                                                        ==========",
    "                                    TOTAL INCOME CHARGEABLE TO TAX         1807000",
    "                                                                        ==========",
    "                                    TOTAL INCOME ROUNDED OFF               1807000",
    "",
    "           - TAX ON RETURNED INCOME",
    "           As per Old Method Income    1807000  TAX     354600",
    "",
    "           As per New Method Income    1782000  TAX     156400",
    "",
    "           Income Tax Method Selected                              New Method",
    "",
    "                                    TAX                                     156400",
    "                                    EDUCATION CESS                            6256",
    "                                                                        ----------",
    "                                    TOTAL TAX                               162656",
    "           - PREPAID TAXES",
    "             ADVANCE TAX",
    "             15/06/2025                                15000",
    "             15/09/2025                                15000",
    "                                                  ----------      30000",
    "                                                             ----------      30000",
    "                                                                        ----------",
    "          TAX PAYABLE                                                       132656",
    "",
    "          TDS Deducted",
    "          ---------------------------------------",
    "          Month                       | Amount",
    "          ---------------------------------------",
    "          April                       |     11000",
    "          May                         |     11000",
    "          June                        |     11000",
    "          July                        |     11000",
    "          August                      |     11000",
    "          September                   |     11000",
    "          October                     |     11000",
    "          November                    |     11000",
    "          December                    |     11000",
    "          January                     |     11000",
    "          February                    |     11000",
    "          March                       |     11000",
    "                                      -----------                           132000",
    "",
    "          NET TAX PAYABLE                                                      656",
};

// The second page of the 2026-27 case. The four interests add up to 15000 + 10000 + 12000 + 8000 =
// 45000, the amount the first page prints on its reference line, and the tax-free one is in
// neither place. Amounts end in column 50 here, not in the columns of the sheet.
const char* const kInterestAnnexure[] = {
    "                              ANNEXURE OF INTERESTS",
    "",
    "          Particulars                            Amount(Rs.)",
    "          -----------                            -----------",
    "STATE BANK FD 1                              15000",
    "HDFC BANK FD                                 10000",
    "POST OFFICE RD                               12000",
    "ICICI BANK FD                                 8000",
    "                                        ----------",
    "                                             45000",
};

// Follows one set of figures through all sections. Salary is 960000 - 100000 - 2500 = 857500, with
// 102500 from the earlier employer and less 50000 it is 910000, and the house loss of 200000
// leaves 710000. The 80C items come to 176400 but count as 150000; with 24995 for 80D the total
// income is 535005, rounded to 535010. The months give 11 x 1690 + 1691 = 20281, exactly the tax,
// so the page ends there without a net line.
TEST(ComputationSheet, OldRegimeWithHousePropertyAnd80CItems) {
    const std::vector<std::string> pages = sheetPages(test::oldRegime2020());
    // An ASSERT stops the test here, since the next line reads pages[0] and must not do so on an
    // empty vector. The count also shows that no annexure was added.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], page(kOldRegime2020));
}

// Covers the lines the older year lacks: the comparison of both methods, prepaid taxes and a net
// line. The income is 1750000 + 57000 = 1807000. The tax of 162656 less 30000 paid in advance
// leaves 132656, and 12 x 11000 = 132000 deducted leaves the 656 of the last line.
TEST(ComputationSheet, NewRegimeWithOtherSourcesAdvanceTaxAndMonthlyTaxDeducted) {
    const std::vector<std::string> pages = sheetPages(test::newRegime2026());
    ASSERT_EQ(pages.size(), 2u);   // the interests refer to their annexure
    EXPECT_EQ(pages[0], page(kNewRegime2026));
    EXPECT_EQ(pages[1], page(kInterestAnnexure));
}

// ---------------------------------------------------------------- heading

TEST(ComputationHeading, CompanyNameCentredOnNinetyColumns) {
    // The blanks are half of what the name leaves of 90, rounded down: 75 characters give (90 -
    // 75) / 2 = 7, and the 11 characters of the last case give 39. "  ACME  " gets the same 43 as
    // "ACME", so outer blanks are dropped before the name is measured.
    struct Case {
        const char* cname;
        size_t blanks;
    } cases[] = {{test::kCompany75, 7}, {"ACME", 43}, {"  ACME  ", 43}, {"m\xFCller & co", 39}};
    for (const Case& c : cases) {
        SheetInput in = employee("2026-27", {{"name", "A"}});
        // Replaces the name that employee() has set, since the name is what varies here.
        in.cname = c.cname;
        const std::string first = headingLines(in)[0];
        EXPECT_EQ(first.find_first_not_of(' '), c.blanks) << c.cname;
        // The case written with a small "co" also checks the capitals. The text holds one byte per
        // character, and \xFC has to become \xDC, which a conversion limited to ASCII letters
        // would leave as it is.
        if (std::string(c.cname).find("co") != std::string::npos) {
            EXPECT_EQ(first.substr(39), "M\xDCLLER & CO");
        }
    }
}

TEST(ComputationHeading, AddressByTheAddressChoice) {
    // The parts are joined as first, second, third and then " - " with the pin code. An empty
    // second part keeps both commas, giving "12 MG Road,, Bengaluru", while a pin of 0 drops the
    // dash along with the number. The choice is matched exactly: a small "r" is an unknown choice
    // and reaches the residence by the fallback.
    struct Case {
        const char* choice;
        const char* add2;
        int pin;
        const char* shown;
    } cases[] = {
        {"R", "Indiranagar", 560038, "12 MG Road,Indiranagar, Bengaluru - 560038"},
        {"R", "", 0, "12 MG Road,, Bengaluru"},
        {"O", "", 122002, "Tower B,Sector 62, Noida - 122002"},
        // no choice (the employee master makes none), or an unknown one: the residence
        {"X", "Indiranagar", 560038, "12 MG Road,Indiranagar, Bengaluru - 560038"},
        {"", "Indiranagar", 560038, "12 MG Road,Indiranagar, Bengaluru - 560038"},
        {"r", "", 0, "12 MG Road,, Bengaluru"},
    };
    for (const Case& c : cases) {
        // Both addresses are filled in for each case, so a wrong choice shows up as the other
        // address and not as an empty value. The pin goes into both, which means the text alone
        // tells which address was taken.
        SheetInput in = employee("2026-27", {{"name", "A"}, {"ret_add", c.choice}, {"add1", "12 MG Road"}, {"add2", c.add2},
                                             {"add3", "Bengaluru"}, {"pinno", c.pin}, {"o_add1", "Tower B"},
                                             {"o_add2", "Sector 62"}, {"o_add3", "Noida"}, {"o_pinno", c.pin}});
        // The value sits in columns 36 to 81, between the label with its colon and the closing bar
        // in column 82. Searching for the bar together with the label keeps the match to the start
        // of the box line.
        std::string value = cols(headingLines(in), "| ADDRESS ", 36, 81);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        EXPECT_EQ(value, c.shown) << c.choice << " " << c.add2;
    }
}

TEST(ComputationHeading, LongNameContinuesCutAtABlankAndOptionalLinesAsStored) {
    // 50 characters of last name: the whole name is 54
    SheetInput in = employee("2026-27", {{"fname", "SRI"}, {"name", "VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN SHARMA"},
                                         {"status", 2}, {"fathername", "K. IYER"}, {"panno", "AAACN1234F"},
                                         {"dob", dbf::Date(2001, 4, 1)}});
    const Lines lines = headingLines(in);
    // The part up to NARASIMHAN has 46 characters, exactly the width of columns 36 to 81, so the
    // bar follows without a blank. SHARMA no longer fits and moves to a line of its own, which
    // repeats no label.
    EXPECT_TRUE(has(lines, "          | NAME OF EMPLOYEE     : SRI VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN|"));
    EXPECT_TRUE(has(lines, "          |                         SHARMA                                       |"));
    // not an individual: no father's name, a date of constitution
    EXPECT_EQ(count(lines, "FATHER`S NAME"), 0);
    // The birth date field is the same `dob`; status 2 changes only the label it is printed under,
    // and the value stays in day/month/year order.
    EXPECT_TRUE(has(lines, "          | DATE OF CONSTITUTION : 01/04/2001                                    |"));
    // no empmast row: neither joining nor leaving
    EXPECT_EQ(count(lines, "DATE OF JOINING"), 0);
    // This row holds a leaving date and no joining date. Having the row is not enough for a line:
    // each of the two dates is printed only when it is itself filled in.
    in.empmast = Figures{{"date_leave", dbf::Date(2025, 12, 31)}};
    const Lines withRow = headingLines(in);
    EXPECT_EQ(count(withRow, "DATE OF JOINING"), 0);
    EXPECT_EQ(cols(withRow, "DATE OF LEAVING", 36, 45), "31/12/2025");
    // The bar picks out the lines with values, while the dashed rules of the box have none. All of
    // them must end in column 82, including the pair that carries the long name, or the right edge
    // of the box would be broken.
    for (const std::string& l : withRow)
        if (l.find('|') != std::string::npos) {
            EXPECT_EQ(l.size(), 82u) << l;
        }
}

// A name and an address as an import may have stored them, with line breaks: each
// line of the box stays one line of 82 characters.
TEST(ComputationHeading, StoredLineBreaksStayOutOfTheBox) {
    // The breaks are placed to show what replaces them, which is nothing. "ANIL\r\n KUMAR" keeps
    // its own blank and becomes "ANIL KUMAR", while "RAM\nLAL" has none and becomes "RAMLAL".
    SheetInput in = employee("2026-27", {{"name", "ANIL\r\n KUMAR"}, {"status", 1}, {"fathername", "RAM\nLAL"},
                                         {"ret_add", "R"}, {"add1", "12 MG\r Road"}, {"panno", "AAAPA1234A"}});
    const Lines lines = headingLines(in);
    EXPECT_TRUE(has(lines, "          | NAME OF EMPLOYEE     : ANIL KUMAR                                    |"));
    EXPECT_TRUE(has(lines, "          | FATHER`S NAME        : RAMLAL                                        |"));
    for (const std::string& l : lines) {
        // CR LF is what separates the lines of the finished page, so one left inside a value would
        // turn a single box line into two. A lone CR or LF is refused as well, since find_first_of
        // matches either character.
        EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << l;
        if (l.find('|') != std::string::npos) {
            EXPECT_EQ(l.size(), 82u) << l;
        }
    }
}

// ---------------------------------------------------------------- salary

TEST(ComputationSalary, GrossOrNetLineByExemptionsAndEmployer) {
    // Without exempt allowances or perquisites the salary stands in the outer column 62-71 as a
    // net line. With either of them it moves in to 51-60 as a gross line and a subtotal follows.
    // With allowances, 600000 + 30000 = 630000 is shown and 630000 - 20000 = 610000 is the
    // subtotal; with perquisites the gross line stays at 600000 and the 45000 first appears in the
    // 645000.
    struct Case {
        const char* what;
        Figures row;
        const char* label;   // the line with the gross salary
        int first, last;     // its columns
        const char* amount;
        bool subtotal;       // a rule at 51-60 with a subtotal at 62-71
    } cases[] = {
        {"own, no exemption", Figures{{"salary", 600000}, {"emp_tax", 2400}, {"n_taxable", 597600}}, "NET SALARY", 62, 71,
         "    600000", false},
        {"own, exempt allowance",
         Figures{{"salary", 600000}, {"allow_amt", 30000}, {"a19", 30000}, {"a20", 10000}, {"allow_exm", 20000}, {"n_taxable", 610000}},
         "GROSS SALARY", 51, 60, "    630000", true},
        {"own, perquisites", Figures{{"salary", 600000}, {"perk_tax", 45000}, {"n_taxable", 645000}}, "GROSS SALARY", 51, 60,
         "    600000", true},
        {"own, nothing but a zero sum", Figures{{"salary", 1000}, {"allow_exm", -1000}, {"n_taxable", 0}}, "", 0, 0, "", false},
        {"other employer", Figures{{"name", "BL\xC9RIOT TRADERS"}, {"n_taxable", 240000}}, "Net Salary", 62, 71, "    240000",
         false},
    };
    for (const Case& c : cases) {
        // The value 1 fits none of the rows, so the amounts checked below must come from the row
        // itself. It must not be 0, however: without rows and with `t_salary` 0 the section has no
        // title either, as a later test shows, and the case that expects one would be less clear.
        SheetInput in = employee("2026-27", {{"t_salary", 1}});
        in.salary = {c.row};
        const Lines lines = salaryLines(in);
        if (!*c.label) {
            // n_taxable 0: the row is left out, the title stays
            EXPECT_EQ(count(lines, "FROM "), 0) << c.what;
            EXPECT_EQ(count(lines, "SALARY"), 1) << c.what;
            // The case without a label has columns 0 to 0 and must not reach cols(). An empty
            // label matches the first line, and a start of 0 - 1 turned into size_t would make
            // substr throw.
            continue;
        }
        EXPECT_EQ(cols(lines, c.label, c.first, c.last), c.amount) << c.what;
        // Exactly one of the three wordings may appear, so a row cannot print both a net and a
        // gross line. As the search respects case, no line is counted under two of them.
        EXPECT_EQ(count(lines, "Net Salary") + count(lines, "NET SALARY") + count(lines, "GROSS SALARY"), 1) << c.what;
        const std::string sub = std::to_string(c.row.n("n_taxable").toInt());
        // Builds the subtotal line by its columns: 50 blanks, the rule in 51-60, then the amount
        // right-aligned to column 71. For 610000 that is 10 - 6 + 1 = 5 blanks and six digits,
        // filling 61 to 71. Cases without a subtotal must not have this line at all.
        EXPECT_EQ(has(lines, std::string(50, ' ') + "----------" + std::string(10 - sub.size() + 1, ' ') + sub), c.subtotal)
            << c.what;
    }
}

TEST(ComputationSalary, AllowancesExemptionsAndTheEntertainmentDeduction) {
    SheetInput in = employee("2026-27", {{"t_salary", 905000}, {"lga1", 50000}});
    // The first row has no name and is the own employer's, the second belongs to another employer,
    // and the third has an empty name, which also makes it an own row. Its 999999 appears nowhere
    // else in the input, so finding it on the sheet would prove that a second own row was printed.
    in.salary = {Figures{{"salary", 800000},  {"allow_amt", 160000}, {"a6", -500},       {"a12", 5000},  {"a14", 5000},
                         {"a27", 15000},      {"a28", 5000},         {"a42", 140500},    {"a74", 60000}, {"a52", "SPECIAL DUTY"},
                         {"a53", 0},          {"a56", 1500},         {"allow_exm", 66500}, {"emp_tax", 2500},
                         {"n_taxable", 891000}},
                 Figures{{"name", "EARLIER LTD"}, {"n_taxable", 0}},
                 Figures{{"name", ""}, {"salary", 999999}, {"n_taxable", 999999}}};
    const Lines lines = salaryLines(in);
    // a negative allowance received shows 0
    EXPECT_EQ(cols(lines, "Leave Travel (LTC)", 51, 60), "         0");
    // exempt: a12 less a14 (both given) is 0; the description of other allowances from column 11
    EXPECT_EQ(count(lines, "CHILDREN EDUCATION"), 2);
    EXPECT_TRUE(has(lines, "                 CHILDREN EDUCATION                        0"));
    EXPECT_TRUE(has(lines, "          SPECIAL DUTY                                  1500"));
    // A label can stand twice on the sheet, first among the allowances received and again among
    // the exempt ones. cols() stops at the first line that matches, so this reads the amount
    // received.
    EXPECT_EQ(cols(lines, "HOUSE RENT", 51, 60), "    140500");
    // the entertainment deduction has no line and stays in the subtotal
    EXPECT_TRUE(has(lines, "                                                  ----------     896000"));
    // The standard deduction is printed from `lga1`. The closing line below takes 905000 from
    // `t_salary` as stored; 896000 - 50000 would be 846000, so the section does not add up its own
    // lines again.
    EXPECT_TRUE(has(lines, "                 Less : Standard Deduction                        50000"));
    EXPECT_TRUE(has(lines, "                                                             ----------     905000"));
    // the other employer without taxable salary and the second own row are left out
    EXPECT_EQ(count(lines, "EARLIER"), 0);
    EXPECT_EQ(count(lines, "999999"), 0);
}

TEST(ComputationSalary, NoSalaryAtAllStillClosesWithTheIncome) {
    // No rows and an income of 0 leave neither a title nor an employer. The comparison is of the
    // whole section, so an added line, even a blank one, fails it.
    const Lines lines = salaryLines(employee("2026-27", {{"t_salary", 0}}));
    EXPECT_EQ(shown(lines), (std::vector<std::string>{"                                                             ----------          0"}));
}

// ---------------------------------------------------------------- house property

TEST(ComputationHouseProperty, ColumnsByDeductionsAndPropertyCount) {
    SheetInput in = employee("2026-27", {{"p_in_house", 96000}});
    // The first property runs through all steps: 360000 - 12000 = 348000 annual value, then 104400
    // + 150000 = 254400 of deductions, leaving 93600. The second has no deductions and a total of
    // 2400. Together they make the 96000 stored as the income of the head.
    in.housepro = {Figures{{"p_desc1", "Plot 7, Anna Nagar"}, {"p_desc2", "Chennai"}, {"letout", true}, {"actualrent", 360000},
                           {"prop_tax", 12000}, {"aval", 348000}, {"p_repair", 104400}, {"p_interest", 150000},
                           {"total", 93600}},
                   Figures{{"p_desc1", "Shop 3"}, {"p_desc2", "Madurai"}, {"actualrent", 100000}, {"fair_value", 120000},
                           {"mcd_value", 150000}, {"vallowance", 20000}, {"let_period", 300}, {"total", 2400}}};
    const Lines lines = housePropertyLines(in);
    EXPECT_EQ(cols(lines, "Rent received", 51, 60), "    360000");
    EXPECT_EQ(cols(lines, "Less: Taxes paid to local authority", 51, 60), "     12000");
    EXPECT_EQ(cols(lines, "Annual value", 51, 60), "    348000");
    EXPECT_TRUE(has(lines, "          Repairs & rent collection        104400"));
    EXPECT_TRUE(has(lines, "          Intt.on borrowed capital         150000"));
    // two deductions: their sum at 51-60, and with two properties the property's total at 72-81
    EXPECT_TRUE(has(lines, "          Total deduction u/s 24       ----------     254400                93600"));
    // The field is wider than its text, so two trailing blanks belong to the expected value.
    // `letout` supplies the word in brackets.
    EXPECT_EQ(cols(lines, "Letout", 18, 35), "Chennai (Letout)  ");
    // the second: the municipal value is the largest, the vacancy line names the days
    EXPECT_EQ(cols(lines, "MCD Value", 51, 60), "    150000");
    // The rent line is printed once per property under the name of the figure it uses. The second
    // property takes 150000, the largest of 100000, 120000 and 150000, so its line is "MCD Value"
    // and "Rent received" is left to the first.
    EXPECT_EQ(count(lines, "Rent received"), 1);
    // This row sets no flag for its use, and the brackets are still printed, empty.
    EXPECT_TRUE(has(lines, "                 Madurai ()"));
    // The days are those not let: 365 - 300 = 65, right-aligned in three places.
    EXPECT_TRUE(has(lines, "          Vacancy allowance ( 65)                      20000"));
    EXPECT_TRUE(has(lines, "                                                  ----------       2400"));
    // two properties close with the rule at 62-71
    EXPECT_EQ(shown(lines).back(), "                                                             ----------      96000");
}

TEST(ComputationHouseProperty, RentLineAndTheBlockItself) {
    // no rent received: no rent line at all, whatever the municipal value
    SheetInput in = employee("2026-27", {});
    // The municipal value is larger than the missing rent and would win the comparison used for
    // the second property above. The received rent decides first whether there is a line at all.
    in.housepro = {Figures{{"p_desc1", "Flat 1"}, {"mcd_value", 90000}}};
    Lines lines = housePropertyLines(in);
    EXPECT_EQ(count(lines, "MCD Value") + count(lines, "Rent received"), 0);
    // A single property closes with its rule in 51-60 and the income in 73-82. The 0 is printed
    // and not left blank.
    EXPECT_EQ(shown(lines).back(), "                                                  ----------                     0");
    // rent alone goes to 62-71
    in.housepro = {Figures{{"actualrent", 90000}}};
    // With no taxes to subtract and no deductions, the rent needs no inner column and stands one
    // column further out than the 360000 of the previous test.
    EXPECT_EQ(cols(housePropertyLines(in), "Rent received", 62, 71), "     90000");
    // neither rows nor income: no block; income without rows: title and closing line
    in.housepro.clear();
    EXPECT_TRUE(housePropertyLines(in).empty());
    // A loss is kept in a figure of its own, apart from `p_in_house`, and already carries its
    // sign. It is enough to bring back the title and the closing line although the row list is
    // empty.
    in.assessee.set("n_in_house", -30000);
    EXPECT_EQ(shown(housePropertyLines(in)),
              (std::vector<std::string>{"          INCOME FROM HOUSE PROPERTY", "          --------------------------",
                                        "                                                  ----------                -30000"}));
}

// ---------------------------------------------------------------- other sources

TEST(ComputationOtherSources, ColumnsByKindsAndTheAnnexureThreshold) {
    // The columns depend on how many sums still follow. One row of a single kind goes straight to
    // 73-82; several rows, or a second kind, push the single amounts in to 51-60 so that their
    // sums have room outside. Up to three rows of a kind are listed on the sheet, and with four a
    // single reference line takes their place.
    struct Case {
        const char* what;
        Figures othersou;
        int dividends, interests;   // rows of each
        const char* line;           // a line that holds this
        int first, last;
        const char* amount;
        bool closing;               // the rule at 62-71 with the head's total
        bool annexure;
    } cases[] = {
        {"one foreign dividend alone", Figures{{"dividend", 5000}}, 1, 0, "DIVIDEND 1", 73, 82, "      5000", false, false},
        {"one dividend of an Indian company alone: listed too", Figures{{"dividend", 5000}}, 1, 0, "Dividends", 11, 19,
         "Dividends", false, false},
        {"two dividends with interest", Figures{{"dividend", 10000}, {"interest", 3000}}, 2, 1, "DIVIDEND 2", 51, 60,
         "      5000", true, false},
        {"three interests alone", Figures{{"interest", 9000}}, 0, 3, "INTEREST 3", 51, 60, "      3000", false, false},
        {"four interests alone", Figures{{"interest", 12000}}, 0, 4, "Interests as per Annexure attached", 62, 71,
         "     12000", false, true},
        // a single kind with a deduction: neither the sum line nor the closing line
        {"four dividends with a deduction u/s 57", Figures{{"dividend", 20000}, {"us57totald", 1000}, {"total", 20000}}, 4, 0,
         "Less:Deductions u/s 57", 62, 71, "      1000", false, true},
    };
    for (const Case& c : cases) {
        // 4242 matches no sum of the rows below. When the closing line appears with it, the line
        // has been taken from the stored income and not added up from the dividends and interests.
        SheetInput in = employee("2026-27", {{"p_in_other", 4242}});
        in.othersou = c.othersou;
        for (int i = 1; i <= c.dividends; ++i)
            in.dividend.push_back(Figures{{"company", ("DIVIDEND " + std::to_string(i)).c_str()}, {"type", i == 1 ? 3 : 1},
                                          {"amount", 5000}});
        for (int i = 1; i <= c.interests; ++i)
            in.interest.push_back(Figures{{"particular", ("INTEREST " + std::to_string(i)).c_str()}, {"type", 10},
                                          {"amount", 3000}});
        // The section reports the annexures it refers to through this list, one entry per kind
        // that was moved out. Other tests call it without the argument when they need the lines
        // alone.
        std::vector<Annexure> referred;
        const Lines lines = otherSourcesLines(in, &referred);
        EXPECT_EQ(cols(lines, c.line, c.first, c.last), c.amount) << c.what;
        EXPECT_EQ(has(lines, "                                                             ----------       4242"), c.closing)
            << c.what;
        EXPECT_EQ(referred.size(), c.annexure ? 1u : 0u) << c.what;
        if (c.annexure) {
            // Rows moved to an annexure must be gone from the sheet, or the same income would be
            // listed twice. The capitals and the blank in "DIVIDEND " keep the heading "Dividends"
            // out of the count.
            EXPECT_EQ(count(lines, "DIVIDEND ") + count(lines, "INTEREST "), 0) << c.what;
        }
    }
}

TEST(ComputationOtherSources, WinningsRaceHorsesAndAMissingSummaryRow) {
    SheetInput in = employee("2026-27", {{"in_winning", 50000}});
    // Winnings print their exemption line even when it is 0. As the head's only kind, their total
    // goes straight to 73-82 without a separate closing line.
    in.othersou = Figures{{"winnings", 50000}, {"twinnings", 50000}};
    in.winnings = {Figures{{"company", "DREAM LOTTERY"}, {"amount", 50000}}};
    EXPECT_EQ(shown(otherSourcesLines(in)),
              (std::vector<std::string>{"          INCOME FROM OTHER SOURCES", "          -------------------------",
                                        "          Winnings", "          DREAM LOTTERY                                50000",
                                        "          LESS : EXEMPTION U/S 10(3)                       0",
                                        "                                                  ----------                 50000"}));
    in = employee("2026-27", {{"p_in_races", 70000}});
    // The line of income shows 90000 and the deduction 20000, leaving the stored 70000, which
    // stands in 62-71. The fresh input from employee() has dropped the winnings, so race horses
    // are the only kind here.
    in.othersou = Figures{{"in_race_ho", 90000}, {"us57_race", 20000}, {"net_in_rac", 70000}};
    EXPECT_EQ(shown(otherSourcesLines(in)),
              (std::vector<std::string>{"          INCOME FROM OTHER SOURCES", "          -------------------------",
                                        "          Income from race horses                      90000",
                                        "          Less:Deductions u/s 57                       20000",
                                        "                                                  ----------      70000"}));
    // no summary row: the title and the closing line
    in.othersou.reset();
    // The amount comes from the assessee's `p_in_races`, which is still set. Income without its
    // summary row is thus shown as a bare total and not lost.
    EXPECT_EQ(shown(otherSourcesLines(in)),
              (std::vector<std::string>{"          INCOME FROM OTHER SOURCES", "          -------------------------",
                                        "                                                             ----------      70000"}));
    // parts adding up to 0: no block
    in.assessee.set("n_in_other", -70000);
    // The income of the head is the sum of its parts, here 70000 - 70000 = 0. A zero sum with no
    // summary row leaves out the title too, although neither part is zero.
    EXPECT_TRUE(otherSourcesLines(in).empty());
}

TEST(ComputationOtherSources, AnnexuresFollowTheSheetInKindOrder) {
    SheetInput in = employee("2026-27", {{"p_in_other", 1}});
    in.othersou = Figures{{"dividend", 20000}, {"others", 8000}};
    // Four rows of each kind are one more than the sheet lists, so both kinds are moved to an
    // annexure.
    for (int i = 0; i < 4; ++i) {
        in.dividend.push_back(Figures{{"company", "D\xC9VA CORP"}, {"type", 1}, {"date", dbf::Date(2025, 7, 1)}, {"amount", 5000}});
        in.other.push_back(Figures{{"company", "TUITION"}, {"amount", 2000}});
    }
    const std::vector<std::string> pages = sheetPages(in);
    // The sheet comes first, then one page per annexure. The count is asserted because pages[1]
    // and pages[2] are read below.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[1].find("ANNEXURE OF DIVIDENDS"), std::string::npos);
    // every type of dividend is listed, with the sum
    EXPECT_NE(pages[1].find("\r\nD\xC9VA CORP                                     5000"), std::string::npos);
    // The sum is 4 x 5000 = 20000. Including the CR LF in the search ties the text to the start of
    // a line, so its column is checked and not just its presence.
    EXPECT_NE(pages[1].find("\r\n                                             20000"), std::string::npos);
    EXPECT_NE(pages[2].find("ANNEXURE OF OTHER INCOMES"), std::string::npos);
    // The searched text is the rule in columns 41 to 50 that stands above a sum in the annexure of
    // interests. Its absence shows that this page ends with its rows.
    EXPECT_EQ(pages[2].find("\r\n" + std::string(40, ' ') + "----------"), std::string::npos);   // no sum for other incomes
}

// ---------------------------------------------------------------- deductions and total income

TEST(ComputationTotalIncome, RoundedToTensHalfAwayFromZero) {
    // The negative cases tell this rounding from adding 5 and rounding down. That method would
    // take -15 to -10, while here it must become -20. -14 is less than half way and goes to -10.
    // The exact amount is printed unchanged on its own line in each case.
    struct Case {
        int salary;
        const char* exact;
        const char* tens;
    } cases[] = {{523455, "    523455", "    523460"}, {523454, "    523454", "    523450"}, {-15, "       -15", "       -20"},
                 {-14, "       -14", "       -10"}};
    for (const Case& c : cases) {
        const Lines lines = deductionLines(employee("2026-27", {{"t_salary", c.salary}}));
        EXPECT_EQ(cols(lines, "TOTAL INCOME CHARGEABLE TO TAX", 73, 82), c.exact) << c.salary;
        EXPECT_EQ(cols(lines, "TOTAL INCOME ROUNDED OFF", 73, 82), c.tens) << c.salary;
        // With no deductions the gross and the chargeable income would be the same figure, so the
        // gross line is left out.
        EXPECT_EQ(count(lines, "GROSS TOTAL INCOME"), 0);
    }
}

TEST(ComputationDeductions, SectionLabelsByYearAndAge) {
    // Two rules are crossed. The savings label is 80 TTB for a person of 60 from 2019-20 on: a
    // birth on 1 April 1959 counts, one a day later does not, and a missing date counts as
    // younger. In 2018-19 even someone born in 1940 gets 80 TTA. The pension label changes between
    // 2014-15 and 2015-16.
    struct Case {
        const char* year;
        dbf::Date dob;
        const char* savings;
        const char* pension;
    } cases[] = {
        {"2019-20", dbf::Date(1959, 4, 1), "u/s 80 TTB", "U/s 80 CCD(2)"},
        {"2019-20", dbf::Date(1959, 4, 2), "u/s 80 TTA", "U/s 80 CCD(2)"},
        {"2019-20", dbf::Date(), "u/s 80 TTA", "U/s 80 CCD(2)"},
        {"2018-19", dbf::Date(1940, 1, 1), "u/s 80 TTA", "U/s 80 CCD(2)"},
        {"2015-16", dbf::Date(1990, 1, 1), "u/s 80 TTA", "U/s 80 CCD(2)"},
        {"2014-15", dbf::Date(1990, 1, 1), "u/s 80 TTA", "U/s 80 CCF"},
    };
    for (const Case& c : cases) {
        SheetInput in = employee(c.year, {{"t_salary", 800000}, {"dob", c.dob}, {"t_ded_us80", 68000}});
        // 10000 + 58000 makes the 68000 stored in `t_ded_us80`, and 800000 - 68000 = 732000. The 5
        // in `a80m` is outside that sum, so the total below follows the stored deduction.
        in.ded80 = Figures{{"hhea4", 10000}, {"a80hhe", 58000}, {"a80m", 5}};
        const Lines lines = deductionLines(in);
        EXPECT_EQ(cols(lines, c.savings, 62, 71), "     10000") << c.year;
        EXPECT_EQ(cols(lines, c.pension, 62, 71), "     58000") << c.year;
        EXPECT_EQ(cols(lines, "GROSS TOTAL INCOME", 73, 82), "    800000") << c.year;
        EXPECT_EQ(cols(lines, "TOTAL INCOME CHARGEABLE", 73, 82), "    732000") << c.year;
    }
}

TEST(ComputationDeductions, An80CAmountWiderThanItsFieldIsPrintedWhole) {
    SheetInput in = employee("2026-27", {{"t_salary", 20000000}, {"tot_rebate", 150000}, {"t_ded_us80", 150000}});
    // The long description is cut to 35 characters, columns 18 to 52, and the eight digits fill 53
    // to 60 right behind it with no blank between. Losing a digit instead would print a different
    // amount. The sum 12345678 + 1500 = 12347178 is also shown whole, beside the 150000 taken from
    // `tot_rebate`.
    in.rebate = {Figures{{"nature", "HOUSING LOAN PRINCIPAL REPAYMENT TO HDFC BANK"}, {"amt_inv", 12345678}},
                 Figures{{"nature", "PPF"}, {"amt_inv", 1500}}};
    const Lines lines = deductionLines(in);
    EXPECT_TRUE(has(lines, "                 HOUSING LOAN PRINCIPAL REPAYMENT TO12345678"));
    EXPECT_TRUE(has(lines, "                 PPF                                    1500"));
    EXPECT_TRUE(has(lines, "                                                    12347178     150000"));
}

// ---------------------------------------------------------------- tax

TEST(ComputationTax, LinesByYearAndRegime) {
    // The year decides whether both methods are compared and `taxon` which one is named: 2 gives
    // the new method, and a missing value the old one. `lg4` and `sg1` fill the new method's line.
    // Rebate and surcharge lines appear only when there is an amount. The last case adds up to
    // 1612500 + 161250 + 70950 = 1844700.
    struct Case {
        const char* what;
        const char* year;
        std::initializer_list<std::pair<const char*, dbf::Value>> figures;
        std::vector<std::string> lines;   // from "- TAX ON RETURNED INCOME" to "TOTAL TAX"
    } cases[] = {
        {"AY 2020-21 with a rebate", "2020-21",
         {{"tax_nr_rt", 7500}, {"rebate_88", 7500}, {"tot_in_tax", 7500}, {"tot8", 0}},
         {"           - TAX ON RETURNED INCOME", "                                    TAX                                       7500",
          "                                    Less : Rebate u/s 87A                     7500",
          "                                                                        ----------",
          "                                    TAX                                          0",
          "                                    EDUCATION CESS                               0",
          "                                                                        ----------",
          "                                    TOTAL TAX                                    0"}},
        {"AY 2026-27 new regime, the rebate covering the tax", "2026-27",
         {{"t_salary", 1150000}, {"taxon", 2}, {"tax_nr_rt", 157500}, {"lg4", 1125000}, {"sg1", 52500},
          {"tot_in_tax", 52500}, {"rebate_88", 52500}, {"tax_a_88_b", 0}},
         {"           - TAX ON RETURNED INCOME",
          "           As per Old Method Income    1150000  TAX     157500", "",
          "           As per New Method Income    1125000  TAX      52500", "",
          "           Income Tax Method Selected                              New Method", "",
          "                                    TAX                                      52500",
          "                                    Less : Rebate u/s 87A                    52500",
          "                                                                        ----------",
          "                                    TAX                                          0",
          "                                    EDUCATION CESS                               0",
          "                                                                        ----------",
          "                                    TOTAL TAX                                    0"}},
        {"AY 2026-27 without a regime, surcharge", "2026-27",
         {{"t_salary", 6000000}, {"tax_nr_rt", 1612500}, {"lg4", 5925000}, {"sg1", 1417500}, {"tot_in_tax", 1612500},
          {"tax_a_88_b", 1612500}, {"surcharge", 161250}, {"bf2", 70950}, {"tot8", 1844700}},
         {"           - TAX ON RETURNED INCOME",
          "           As per Old Method Income    6000000  TAX    1612500", "",
          "           As per New Method Income    5925000  TAX    1417500", "",
          "           Income Tax Method Selected                              Old Method", "",
          "                                    TAX                                    1612500",
          "                                    Surcharge                               161250",
          "                                    EDUCATION CESS                           70950",
          "                                                                        ----------",
          "                                    TOTAL TAX                              1844700"}},
    };
    for (const Case& c : cases) {
        SheetInput in = employee(c.year, c.figures);
        const std::vector<std::string> all = shown(taxLines(in));
        // The block is cut at the first "TOTAL TAX", as the lines after it depend on prepaid and
        // deducted tax and are tested elsewhere. Asserting that it was found is needed because end
        // + 1 below would otherwise run past the end.
        const auto end = std::find_if(all.begin(), all.end(), [](const std::string& l) { return l.find("TOTAL TAX") != std::string::npos; });
        ASSERT_NE(end, all.end()) << c.what;
        EXPECT_EQ(std::vector<std::string>(all.begin(), end + 1), c.lines) << c.what;
        // None of the cases has prepaid tax, so its heading must be missing and not stand over an
        // empty list.
        EXPECT_EQ(count(taxLines(in), "PREPAID"), 0) << c.what;
    }
}

TEST(ComputationTax, NetLinesAfterTheTaxDeducted) {
    std::array<Decimal, 12> months{};
    for (auto& m : months) m = rupees(2500);
    // The deduction is 12 x 2500 = 30000 in each case. Tax payable of 50000 leaves 20000 to pay; a
    // refund of 5000 grows to 35000; 30000 is used up exactly and no net line follows. `tot17`
    // holds tax payable and `tot18` a refund, both as positive amounts.
    struct Case {
        int tot17, tot18;
        std::vector<std::string> tail;   // after the month lines
    } cases[] = {
        {50000, 0, {"                                      -----------                            30000", "",
                    "          NET TAX PAYABLE                                                    20000"}},
        {0, 5000, {"                                      -----------                            30000", "",
                   "          REFUND DUE                                                         35000"}},
        {30000, 0, {"                                      -----------                            30000"}},
    };
    for (const Case& c : cases) {
        SheetInput in = employee("2026-27", {{"tot17", c.tot17}, {"tot18", c.tot18}});
        in.ownTds = {months};
        const std::vector<std::string> all = shown(taxLines(in));
        // The bar in the search text limits the count to the month lines; the total below them has
        // none.
        EXPECT_EQ(count(taxLines(in), "|      2500"), 12);
        // Two blanks after the dashes single out the line with the total. The other rules consist
        // of dashes alone once shown() has trimmed them, so they cannot match.
        const auto close = std::find_if(all.begin(), all.end(), [](const std::string& l) { return l.find("-----------  ") != std::string::npos; });
        ASSERT_NE(close, all.end());
        EXPECT_EQ(std::vector<std::string>(close, all.end()), c.tail) << c.tot17 << " " << c.tot18;
    }
    // nothing deducted: no month, no total, the net line repeats the tax payable
    SheetInput in = employee("2026-27", {{"tot17", 4000}});
    const std::vector<std::string> all = shown(taxLines(in));
    // Without a total the closing rule has no blanks after it and the search used above would find
    // nothing. The tail is therefore counted from the end: four heading lines, the rule, an empty
    // line and the net line make seven.
    const std::vector<std::string> tail(all.end() - 7, all.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"          TDS Deducted", "          ---------------------------------------",
                                              "          Month                       | Amount",
                                              "          ---------------------------------------",
                                              "                                      -----------", "",
                                              "          NET TAX PAYABLE                                                     4000"}));
}

}  // namespace
