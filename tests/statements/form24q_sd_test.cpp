#include <gtest/gtest.h>

#include <map>
#include <string>

#include "statements/form24q_sd.h"

namespace tav::test {
namespace {

using statements::SalaryDetailInputs;
using statements::salaryDetail;

// An employee of the year with salary, perquisites, professional tax, the standard
// deduction, other income and an 87A rebate; no rent, no house loss.
SalaryDetailInputs employee(const std::string& year, bool newRegime) {
    SalaryDetailInputs in;
    in.assessmentYear = year;
    in.serial = 7;
    in.code = "E07";
    in.name = "Fran\xE7ois D'Souza";
    in.pan = "AAAPD1234F";
    in.sex = "M";
    in.dob = dbf::Date(1980, 8, 8);
    in.newRegime = newRegime;
    for (const auto& [f, v] : std::map<std::string, int>{{"n_taxable", 500000}, {"emp_tax", 2400}, {"salary", 480000},
                                                         {"allow_amt", 40000}, {"perk_tax", 9000}})
        in.own.set(f, Decimal(v));
    in.profitsInLieu = Decimal(1000);
    for (const auto& [f, v] : std::map<std::string, int>{{"st_ded", 50000}, {"t_salary", 470000}, {"tot_in_tax", 30000},
                                                         {"rebate_88", 12500}, {"p_in_other", 10000}, {"lg3", 7000}})
        in.assessee.set(f, Decimal(v));
    return in;
}

std::string fieldOf(const statements::Record& r, int f) { return f <= int(r.size()) ? r.field(f) : "(none)"; }

TEST(Form24QSalaryDetail, LayoutAndFiguresFollowTheAssessmentYear) {
    struct Case {
        const char* year;
        bool newRegime;
        size_t fields;
        size_t sec16;   // S16 records
        std::map<int, std::string> want;
    };
    const Case cases[] = {
        // before the current layout: the sum of the heads, other heads without the
        // other sources, nothing from field 31 on
        {"2013-14", false, 66, 2,
         {{13, "529000.00"}, {18, "0.00"}, {24, "30000.00"}, {31, ""}, {34, ""}, {35, ""}, {38, ""}, {39, ""}}},
        // taxable salary, no perquisites, tax less the rebate, the earlier employers' block
        {"2016-17", false, 66, 2,
         {{13, "502400.00"}, {18, "10000.00"}, {24, "17500.00"}, {34, "502400.00"}, {38, "N"}, {39, ""}}},
        {"2018-19", false, 87, 2, {{13, "502400.00"}, {31, ""}, {39, "N"}, {59, "N"}, {67, ""}, {79, ""}}},
        {"2020-21", false, 87, 2,
         {{13, "529000.00"}, {18, "10000.00"}, {31, "0.00"}, {34, "529000.00"}, {67, "520000.00"}, {68, "8000.00"},
          {69, "1000.00"}, {79, ""}, {80, ""}}},
        {"2022-23", false, 87, 2, {{18, "0.00"}, {79, "N"}, {80, ""}}},
        // the new regime before AY 2024-25: no section 16 item, the salary less nothing
        {"2022-23", true, 87, 0, {{15, "0"}, {16, "0.00"}, {17, "529000.00"}, {18, "7000.00"}, {79, "Y"}, {70, ""}}},
        {"2024-25", true, 87, 1, {{15, "1"}, {16, "50000.00"}, {17, "479000.00"}, {79, "N"}, {80, "0.00"}}},
        {"2024-25", false, 87, 2, {{15, "2"}, {16, "52400.00"}, {17, "470000.00"}, {79, "Y"}, {81, "0.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + (c.newRegime ? " new" : " old"));
        const auto sd = salaryDetail(employee(c.year, c.newRegime));
        ASSERT_TRUE(sd.refusal.empty()) << sd.refusal;
        ASSERT_EQ(sd.records.size(), 1 + c.sec16);
        EXPECT_EQ(sd.records[0].size(), c.fields);
        EXPECT_EQ(sd.records[0].field(2), "SD");
        EXPECT_EQ(sd.records[0].field(4), "7");
        for (const auto& [f, v] : c.want) EXPECT_EQ(fieldOf(sd.records[0], f), v) << "field " << f;
        for (size_t i = 1; i < sd.records.size(); ++i) EXPECT_EQ(sd.records[i].field(2), "S16");
    }
    EXPECT_FALSE(salaryDetail(employee("2027-28", false)).refusal.empty()) << "a year without rules is refused";
}

// Ages are reached on 1 April of the year the financial year ends, less the age; an
// unknown birth date is under 60.
TEST(Form24QSalaryDetail, CategoryByAgeAndSex) {
    struct Case {
        dbf::Date dob;
        const char* sex;
        const char* want;
    };
    const Case cases[] = {
        {dbf::Date(1966, 4, 1), "F", "S"}, {dbf::Date(1966, 4, 2), "F", "W"}, {dbf::Date(1946, 4, 1), "M", "O"},
        {dbf::Date(1946, 4, 2), "M", "S"}, {dbf::Date(), "F", "W"},           {dbf::Date(), "M", "G"},
    };
    for (const Case& c : cases) {
        SalaryDetailInputs in = employee("2026-27", false);
        in.dob = c.dob;
        in.sex = c.sex;
        EXPECT_EQ(salaryDetail(in).records.at(0).field(10), c.want) << c.dob.dtos() << " " << c.sex;
    }
}

TEST(Form24QSalaryDetail, RentLandlordsAndTheDeductionCap) {
    struct Case {
        const char* name;
        int rent, chapter;
        std::map<int, std::string> want;
        size_t chapterRows;
    };
    const Case cases[] = {
        {"rent of exactly the limit", 100000, 0, {{39, "N"}, {40, "0"}, {41, ""}, {42, ""}, {21, "0"}}, 0},
        {"rent above it: every slot as stored (accents by their base letters), complete ones counted", 100001, 0,
         {{39, "Y"}, {40, "1"}, {41, "ABCPL1234K"}, {42, "Rene Lal"}, {43, ""}, {44, "Kiran Rao"}}, 0},
        // the gross total income is 470000 + 10000
        {"deductions above the gross total income", 0, 600000, {{22, "480000.00"}, {23, "0.00"}, {21, "1"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SalaryDetailInputs in = employee("2026-27", false);
        in.own.set("a43", Decimal(c.rent));
        in.landlordPan[0] = "ABCPL1234K";
        in.landlordName[0] = "Ren\xE9 Lal";
        in.landlordName[1] = "Kiran^ Rao\r\n";   // as typed, and cannot add a field or a line
        in.assessee.set("t_ded_us80", Decimal(c.chapter));
        in.ded.set("a80u", Decimal(c.chapter));
        const auto sd = salaryDetail(in);
        ASSERT_TRUE(sd.refusal.empty()) << sd.refusal;
        ASSERT_EQ(sd.records.at(0).size(), 87u);
        for (const auto& [f, v] : c.want) EXPECT_EQ(sd.records.at(0).field(f), v) << "field " << f;
        EXPECT_EQ(sd.records.size(), 3 + c.chapterRows) << "SD, two S16, the C6A rows";
    }
}

// The header counts the engine's total income, which in the new regime is rounded to
// tens; only a figure beyond that rounding is told.
TEST(Form24QSalaryDetail, SalaryCheckAllowsForTheRoundedNewRegimeIncome) {
    struct Case {
        bool newRegime;
        int header;
        bool warned;
    };
    // old regime: 470000 + 10000 = 480000; new regime: 529000 - 50000 + 7000 + 10000 =
    // 496000, less 80CCD(2) 1234 is 494766, rounded 494770, counted back as 496004
    const Case cases[] = {
        {false, 480000, false}, {false, 480004, true}, {true, 496000, false},
        {true, 496004, false},  {true, 496014, true},  {true, 495996, true},
    };
    for (const Case& c : cases) {
        SalaryDetailInputs in = employee("2026-27", c.newRegime);
        in.ded.set("a80hhe", Decimal(1234));
        in.headerIncome = Decimal(c.header);
        const auto sd = salaryDetail(in);
        EXPECT_EQ(!sd.warning.empty(), c.warned) << c.newRegime << " " << c.header;
        EXPECT_EQ(sd.records.at(0).field(19), c.newRegime ? "496000.00" : "480000.00") << "its own figure";
    }
    SalaryDetailInputs in = employee("2026-27", false);
    in.headerIncome = Decimal(1);
    EXPECT_EQ(salaryDetail(in).warning, "Employee Fran\xE7ois D'Souza (E07 )\r Please Check Salary ");
}

TEST(Form24QSalaryDetail, OnlyTenCharacterPansOfThePatternAreReal) {
    for (const char* p : {"AAAPM1234C", "ZZZZZ9999Z"}) EXPECT_TRUE(statements::realPan(p)) << p;
    for (const char* p : {"PANNOTAVBL", "PANAPPLIED", "PANINVALID", "AAAPM1234", "AAAPM1234CC", "aaapm1234c",
                          "AAAP11234C", ""})
        EXPECT_FALSE(statements::realPan(p)) << p;
}

}  // namespace
}  // namespace tav::test
