/*
 * Tests how statement values become caret-separated lines and then a file. Each value struct goes
 * through its builder (file header, batch header, challan or deductee) into a Record whose fields
 * are numbered from 1; StatementLines numbers the records as they are added, notes amounts that
 * are too wide, and joins or writes the bytes. The tests follow that path from the formatters and
 * section codes, through the builders, to the file on disk. The sample functions return complete
 * values with stray blanks in them, and a test changes just the members it is about. Three things
 * recur as deciding factors: the form, the assessment year's layout and the rate choice.
 */
#include "statements/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "fixtures/fixtures.h"

namespace tav::statements {
namespace {

using dbf::Date;
using Fields = std::map<int, std::string>;

// The parse result is dereferenced unchecked, so pass only text that is a valid decimal.
Decimal dec(const char* s) { return *Decimal::parse(s); }

// The record has `size` fields; the ones named hold their text and every other field
// (the line number aside) is empty.
void expectFields(const Record& r, int size, const Fields& filled) {
    // Stops this helper before it reads a field that does not exist. The calling test carries on,
    // since a fatal assertion returns only from the function it is in.
    ASSERT_EQ(r.size(), size_t(size));
    // Starts at 2 because field 1 receives the line number when the record is added to
    // StatementLines, and these records have not been added yet. Fields absent from the map are
    // compared with empty text, so a value written into a wrong field fails too.
    for (int no = 2; no <= size; ++no) {
        auto it = filled.find(no);
        EXPECT_EQ(r.field(no), it == filled.end() ? "" : it->second) << "field " << no;
    }
}

size_t countOf(const std::string& s, char c) { return size_t(std::count(s.begin(), s.end(), c)); }

// Binary mode keeps the CR LF pairs as they are on disk. A file that cannot be opened reads as an
// empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// ---- line syntax ----

TEST(StatementLine, EveryFieldIsFollowedByCaretAndTheLineEndsCrLf) {
    // The caret closes a field rather than separating two, so five fields give five carets, and a
    // record of one empty field is a lone caret.
    EXPECT_EQ(lineText({"1", "FH", "", "", "x"}), "1^FH^^^x^\r\n");
    EXPECT_EQ(lineText({""}), "^\r\n");
    // FH fields 11 to 17 are seven carets in a row
    StatementLines lines;
    lines.add(fileHeader({Form::F26Q, Date(2025, 7, 5), "DELA12345B"}));
    // The line ends in eight carets: the first closes field 10 and the other seven are the empty
    // fields 11 to 17.
    EXPECT_EQ(lines.bytes(), "1^FH^NS1^R^05072025^1^D^DELA12345B^1^Tavrolenix^^^^^^^^\r\n");
}

// Covers the smallest complete statement: file header, batch header, one challan and its two
// deductees. The counts and record numbers are given by the caller; StatementLines supplies only
// the line numbers.
TEST(StatementLine, OneChallanWithTwoLinksGivesFiveNumberedLines) {
    StatementLines lines;
    lines.add(fileHeader({}));
    lines.add(batchHeader({}));
    ChallanValues cd;
    cd.assessmentYear = "2026-27";
    cd.recordNo = 1;
    cd.deducteeCount = 2;
    lines.add(challanDetail(cd));
    for (int i = 1; i <= 2; ++i) {
        DeducteeValues dd;
        dd.assessmentYear = "2026-27";
        dd.challanRecordNo = 1;
        dd.recordNo = i;
        // add() returns the number of the line it has just added. The two headers and the challan
        // took 1 to 3, so the deductees get 4 and 5.
        EXPECT_EQ(lines.add(deducteeDetail(dd)), 3 + i);
    }

    const std::string bytes = lines.bytes();
    std::istringstream in(bytes);
    const int sizes[] = {kFhFields, kBhFields, kCdFields, kDdFields, kDdFields};
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Keeps `sizes[n]` within its five entries if too many lines come out. The check on `n`
        // after the loop catches too few.
        ASSERT_LT(n, 5);
        ASSERT_GE(line.size(), 2u);
        // getline() removes the LF but leaves the CR, so a whole line ends here in a caret and a
        // CR.
        EXPECT_EQ(line.substr(line.size() - 2), "^\r") << "line " << n + 1;
        EXPECT_EQ(countOf(line, '^'), size_t(sizes[n])) << "line " << n + 1;
        EXPECT_EQ(line.substr(0, line.find('^')), std::to_string(n + 1));
        ++n;
    }
    EXPECT_EQ(n, 5);
    EXPECT_EQ(countOf(bytes, '\n'), 5u);
    EXPECT_EQ(countOf(bytes, '\r'), 5u);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "^\r\n");

    const auto& r = lines.records();
    EXPECT_EQ(r[2].field(4), "1");
    EXPECT_EQ(r[2].field(5), "2");
    EXPECT_EQ(r[3].field(4), "1");
    EXPECT_EQ(r[3].field(5), "1");
    EXPECT_EQ(r[4].field(4), "1");
    EXPECT_EQ(r[4].field(5), "2");
}

// ---- formatters ----

TEST(StatementFormat, Amounts) {
    // Halves round away from zero on both sides: 2.345 gives 2.35 and -2.345 gives -2.35. Rounding
    // is done once on the full value, so 2.3449 stays at 2.34. A negative amount that rounds to
    // nothing loses its sign, as -0.004 does.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1500", "1500.00"}, {"0", "0.00"},       {"12.5", "12.50"},   {"-12", "-12.00"},
        {"2.345", "2.35"},   {"-2.345", "-2.35"}, {"2.3449", "2.34"},  {"0.005", "0.01"},
        {"-0.005", "-0.01"}, {"-0.004", "0.00"},  {"999999999.995", "1000000000.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(amount(dec(c.in)), c.out) << c.in;
}

// The limit applies to the text as written, counting the sign, the point and both decimals.
// 999999999999.99 has exactly 15 characters and fits, but the same digits with a minus sign have
// 16. Adding half a paisa makes 1000000000000.00, also 16, so the width has to be measured after
// rounding.
TEST(StatementFormat, AmountsWiderThanFifteenCharactersDoNotFit) {
    const struct {
        const char* value;
        bool fits;
    } cases[] = {
        {"9999999999", true},   // the widest challan amount
        {"3000000000", true},        {"999999999999.99", true},  {"-99999999999.99", true},
        {"1000000000000", false},    {"-999999999999.99", false},
        {"999999999999.995", false},  // rounds up past the width
    };
    for (const auto& c : cases) EXPECT_EQ(amountFits(dec(c.value)), c.fits) << c.value;
    // Three thousand million is above 2147483647, the largest signed 32-bit integer, so an amount
    // passed through such a type would not come out right here.
    EXPECT_EQ(amount(dec("3000000000")), "3000000000.00");
}

TEST(StatementFormat, RatesDatesYearsAndCounts) {
    // Rates have four decimals where amounts have two, and 1.23456 rounds up to 1.2346.
    EXPECT_EQ(rate(Decimal(10)), "10.0000");
    EXPECT_EQ(rate(dec("0.75")), "0.7500");
    EXPECT_EQ(rate(Decimal(0)), "0.0000");
    EXPECT_EQ(rate(dec("1.23456")), "1.2346");

    EXPECT_EQ(date(Date(2025, 7, 5)), "05072025");
    EXPECT_EQ(date(Date(2026, 12, 31)), "31122026");
    // A date that is not set becomes eight blanks, the width of DDMMYYYY, and not an empty field.
    EXPECT_EQ(date(Date()), "        ");

    EXPECT_EQ(yearDigits("2026-27"), "202627");
    EXPECT_EQ(yearDigits(" 2025-26 "), "202526");
    EXPECT_EQ(yearDigits(""), "");

    EXPECT_EQ(count(0), "0");
    EXPECT_EQ(count(3), "3");
    EXPECT_EQ(count(120), "120");
}

// text() trims both ends; textRight() trims only the right, so a leading blank that belongs to the
// stored value survives. Both remove carets and line breaks without putting a blank in their
// place, which is why the two words of the last case run together.
TEST(StatementFormat, Texts) {
    const struct {
        const char* in;
        const char* trimmed;
        const char* right;
    } cases[] = {
        {"  12 Main Road  ", "12 Main Road", "  12 Main Road"},
        {" 9", "9", " 9"},  // a stored state code
        {"", "", ""},
        {"   ", "", ""},
        {"A^B", "AB", "AB"},
        {" Line\r\nTwo ", "LineTwo", " LineTwo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(c.in), c.trimmed) << c.in;
        EXPECT_EQ(textRight(c.in), c.right) << c.in;
    }
}

TEST(StatementFormat, TanNamesAndPanReferences) {
    // Keeps letters and digits only and does not change their case, so a lower-case number stays
    // lower-case.
    EXPECT_EQ(tanLetters("DELA-1234 5B"), "DELA12345B");
    EXPECT_EQ(tanLetters(" dela12345b^"), "dela12345b");

    EXPECT_EQ(deducteeName("M/s. ABC Traders"), "MS ABC TRADERS");
    // The ampersand is removed but the blanks on either side of it stay, hence the two blanks in
    // the result. Names are also turned into capitals here.
    EXPECT_EQ(deducteeName("Sharma & Sons (HUF)"), "SHARMA  SONS HUF");
    EXPECT_EQ(deducteeName(" ravi^kumar\r\n"), "RAVIKUMAR");

    // The reference is always ten characters in these cases: K12 gets seven leading zeros, and a
    // longer code is cut after its tenth character. Cleaning comes before padding, so A^7 counts
    // as two characters and gets eight zeros.
    EXPECT_EQ(panReference("K12"), "0000000K12");
    EXPECT_EQ(panReference(" A7 "), "00000000A7");
    EXPECT_EQ(panReference("ABCDEFGHIJKL"), "ABCDEFGHIJ");
    EXPECT_EQ(panReference("ABCDEFGHIJ"), "ABCDEFGHIJ");
    EXPECT_EQ(panReference("A^7"), "00000000A7");

    EXPECT_TRUE(isPanPlaceholder("PANNOTAVBL"));
    EXPECT_TRUE(isPanPlaceholder("PANINVALID "));
    EXPECT_TRUE(isPanPlaceholder("PANAPPLIED"));
    EXPECT_FALSE(isPanPlaceholder("ABCDE1234F"));
    EXPECT_FALSE(isPanPlaceholder(""));
}

// ---- section codes ----

TEST(StatementSectionCodes, ByTableRateChoiceAndYear) {
    // Most tables map to one fixed code. 194I gives 4IA only for rate choice 1 with a rate up to
    // and including 2, and 4IB otherwise, whatever the year. 194J is split into 4JA and 4JB only
    // for 2021-22 to 2026-27, with 94J on both sides of that range. Trailing blanks and letter
    // case do not matter, and an unknown table gives an empty code.
    const struct {
        const char* table;
        const char* year;
        const char* rate;
        int choice;
        const char* code;
    } cases[] = {
        {"193", "2026-27", "10", 1, "193"},      {"194", "2026-27", "10", 1, "194"},
        {"194A", "2026-27", "10", 1, "94A"},     {"194B", "2026-27", "30", 1, "94B"},
        {"194C", "2026-27", "1", 1, "94C"},      {"194D", "2026-27", "5", 1, "94D"},
        {"194H", "2026-27", "2", 1, "94H"},      {"194Q", "2026-27", "0.1", 1, "94Q"},
        {"194R", "2026-27", "10", 1, "94R"},     {"194S", "2026-27", "1", 1, "94S"},
        {"194T", "2026-27", "10", 1, "94T"},     {"4LBA", "2026-27", "10", 1, "4BA"},
        {"4LBB", "2026-27", "10", 1, "LBB"},     {"94IC", "2026-27", "10", 1, "4IC"},
        {"194I", "2026-27", "2", 1, "4IA"},      {"194I", "2026-27", "2.0001", 1, "4IB"},
        {"194I", "2026-27", "10", 1, "4IB"},     {"194I", "2010-11", "10", 1, "4IB"},
        {"194I", "2026-27", "1", 2, "4IB"},      {"194I", "2010-11", "2", 1, "4IA"},
        {"194J", "2021-22", "2", 1, "4JA"},      {"194J", "2026-27", "2", 1, "4JA"},
        {"194J", "2021-22", "10", 1, "4JB"},     {"194J", "2021-22", "2", 3, "4JB"},
        {"194J", "2020-21", "2", 1, "94J"},      {"194J", "2027-28", "2", 1, "94J"},
        {"194C ", "2026-27", "1", 1, "94C"},     {"194c", "2026-27", "1", 1, "94C"},
        {"192", "2026-27", "10", 1, ""},         {"194E", "2026-27", "10", 1, ""},
        {"", "2026-27", "10", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sectionCode(c.table, c.year, dec(c.rate), c.choice), c.code)
            << c.table << " " << c.year << " " << c.rate << " " << c.choice;
}

// The current layout runs from 2014-15 to 2026-27 with both ends included. Blanks around the year
// are ignored, while an empty or incomplete year counts as outside, so its records take the older
// layout.
TEST(StatementSectionCodes, CurrentLayoutYears) {
    for (const char* y : {"2014-15", "2020-21", "2026-27", " 2026-27 "}) EXPECT_TRUE(currentLayout(y)) << y;
    for (const char* y : {"2013-14", "2027-28", "", "2026"}) EXPECT_FALSE(currentLayout(y)) << y;
}

// ---- file header ----

TEST(StatementRecords, FileHeaderOfEachForm) {
    // Only the 24Q header carries SL1 in field 3; the other three forms carry NS1. The number in
    // field 8 loses its blanks but keeps its case.
    const Record r = fileHeader({Form::F26Q, Date(2026, 4, 30), " dela 12345b "});
    expectFields(r, kFhFields,
                 {{2, "FH"}, {3, "NS1"}, {4, "R"}, {5, "30042026"}, {6, "1"}, {7, "D"},
                  {8, "dela12345b"}, {9, "1"}, {10, "Tavrolenix"}});
    EXPECT_EQ(fileHeader({Form::F24Q, {}, ""}).field(3), "SL1");
    EXPECT_EQ(fileHeader({Form::F27Q, {}, ""}).field(3), "NS1");
    EXPECT_EQ(fileHeader({Form::Consolidated26Q, {}, ""}).field(3), "NS1");
    EXPECT_EQ(fileHeader({}).field(5), "        ");
}

// ---- batch header ----

BatchHeaderValues sampleBatch() {
    BatchHeaderValues v;
    v.challanCount = 3;
    v.previousReceipt = "123456789012345";
    v.tanNo = "DELA12345B";
    v.deductorPan = " ABCDE1234F ";
    v.assessmentYear = "2026-27";
    v.quarter = 2;
    v.name = " Acme Traders ";
    v.category = "K ";
    v.address = {"12 Main Road ", " Karol Bagh", "", "New Delhi", ""};
    v.stateCode = " 9";
    v.pin = "110005";
    v.email = "a@b.in";
    v.stdCode = "011";
    v.telephone = "2345678";
    v.addressChanged = true;
    v.personName = "Ravi Kumar";
    v.personDesignation = "Manager";
    v.personAddress = {"1 Park St", "", "", "", "Delhi"};
    v.personStateCode = "09";
    v.personPin = "110001";
    v.personMobile = "9876543210";
    v.personAddressChanged = false;
    v.depositTotal = dec("15000.5");
    v.paoCode = "P1  ";
    v.ddoCode = " D1 ";
    v.ministry = 0;
    v.otherMinistry = "";
    v.personPan = "ABCDE1234G";
    v.paoRegistration = "PR ";
    v.ddoRegistration = "DR ";
    v.accountOffice = "AIN1 ";
    v.gstn = "07ABCDE1234F1Z5";
    return v;
}

// Blank handling differs by field: the PAN in field 15 is trimmed on both sides, but field 56
// keeps its leading blank. Field 17 is the year before field 16, so 2026-27 also yields 202526.
// Empty address parts leave fields 23 and 25 empty without moving later parts up, and a ministry
// of 0 leaves field 57 empty.
TEST(StatementRecords, BatchHeaderFieldByField) {
    expectFields(batchHeader(sampleBatch()), kBhFields,
                 {{2, "BH"},          {3, "1"},           {4, "3"},
                  {5, "26Q"},         {9, "123456789012345"},
                  {13, "DELA12345B"}, {15, "ABCDE1234F"}, {16, "202627"},
                  {17, "202526"},     {18, "Q2"},         {19, "ACME TRADERS"},
                  {20, "Head Office"},{21, "12 Main Road"},{22, "Karol Bagh"},
                  {24, "New Delhi"},  {26, "9"},          {27, "110005"},
                  {28, "a@b.in"},     {29, "011"},        {30, "2345678"},
                  {31, "Y"},          {32, "K"},          {33, "Ravi Kumar"},
                  {34, "Manager"},    {35, "1 Park St"},  {39, "Delhi"},
                  {40, "09"},         {41, "110001"},     {43, "9876543210"},
                  {46, "N"},          {47, "15000.50"},   {51, "N"},
                  {52, "Y"},          {55, "P1"},         {56, " D1"},
                  {59, "ABCDE1234G"}, {60, "PR"},         {61, "DR"},
                  {68, "AIN1"},       {69, "07ABCDE1234F1Z5"}});
}

// A blank deductor PAN is replaced by PANNOTREQD. The constant for no previous receipt empties
// field 9 and turns field 52 to N. The responsible person's PAN is cleaned but not trimmed, so its
// leading blank remains.
TEST(StatementRecords, BatchHeaderDeductorVariants) {
    BatchHeaderValues v = sampleBatch();
    v.deductorPan = "  ";
    v.previousReceipt = std::string(kNoPreviousReceipt);
    v.ministry = 12;
    v.otherMinistry = "Other ";
    v.personPan = " ABCDE1234G";  // written as stored
    v.addressChanged = false;
    v.personAddressChanged = true;
    Record r = batchHeader(v);
    EXPECT_EQ(r.field(15), "PANNOTREQD");
    EXPECT_EQ(r.field(9), "");
    EXPECT_EQ(r.field(52), "N");
    EXPECT_EQ(r.field(57), "12");
    EXPECT_EQ(r.field(58), "Other");
    EXPECT_EQ(r.field(59), " ABCDE1234G");
    EXPECT_EQ(r.field(31), "N");
    EXPECT_EQ(r.field(46), "Y");

    v.previousReceipt = "";  // a blank receipt text is not the fifteen zeros
    EXPECT_EQ(batchHeader(v).field(52), "Y");

    // S, E, H and N put 9 into field 54; the other categories tried leave it empty. Field 20
    // depends on the category separately: M alone among those checked gives Branch.
    for (const char* cat : {"S", "E", "H", "N"}) {
        v.category = cat;
        r = batchHeader(v);
        EXPECT_EQ(r.field(54), "9") << cat;
        EXPECT_EQ(r.field(20), "Head Office") << cat;
    }
    for (const char* cat : {"M", "A", "K", ""}) {
        v.category = cat;
        EXPECT_EQ(batchHeader(v).field(54), "") << cat;
    }
    v.category = "M";
    EXPECT_EQ(batchHeader(v).field(20), "Branch");
}

// The account office in field 68 is written for 26Q and 24Q but not for 27Q or the consolidated
// statement, although the latter also calls itself 26Q in field 5.
TEST(StatementRecords, BatchHeaderOfOtherForms) {
    BatchHeaderValues v = sampleBatch();
    v.form = Form::F27Q;
    Record r = batchHeader(v);
    EXPECT_EQ(r.field(5), "27Q");
    EXPECT_EQ(r.field(68), "");
    EXPECT_EQ(r.field(49), "");
    v.form = Form::Consolidated26Q;
    r = batchHeader(v);
    EXPECT_EQ(r.field(5), "26Q");
    EXPECT_EQ(r.field(68), "");

    // For 24Q, field 49 holds a count even when it is 0, which is quarter 2's case here. Fields
    // 50, 70 and 71 are filled only in quarter 4, where the income 1234567.891 is written as
    // 1234567.89.
    v.form = Form::F24Q;
    r = batchHeader(v);
    EXPECT_EQ(r.field(5), "24Q");
    EXPECT_EQ(r.field(68), "AIN1");
    EXPECT_EQ(r.field(49), "0");
    EXPECT_EQ(r.field(50), "");
    EXPECT_EQ(r.field(70), "");
    EXPECT_EQ(r.field(71), "");
    v.quarter = 4;
    v.salaryDetailCount = 7;
    v.grossTotalIncome = dec("1234567.891");
    r = batchHeader(v);
    ASSERT_EQ(r.size(), size_t(kBhFields));
    EXPECT_EQ(r.field(18), "Q4");
    EXPECT_EQ(r.field(49), "7");
    EXPECT_EQ(r.field(50), "1234567.89");
    EXPECT_EQ(r.field(70), "0");
    EXPECT_EQ(r.field(71), "0.00");
}

// ---- challan detail ----

ChallanValues sampleChallan() {
    ChallanValues v;
    v.assessmentYear = "2026-27";
    v.recordNo = 2;
    v.deducteeCount = 4;
    v.challan = " 0012345 ";
    v.bankCode = " 0510308123 ";
    v.depositDate = Date(2025, 7, 7);
    v.tds = dec("1000");
    v.surcharge = dec("10.5");
    v.cess = dec("40.42");
    v.interest = dec("5");
    v.others = dec("1");
    v.amount = dec("1056.92");
    v.fee = dec("200");
    v.cheque = 4711;
    v.linkedDeposited = dec("1050.92");
    v.linkedTax = dec("1000");
    v.linkedSurcharge = dec("10.5");
    v.linkedCess = dec("40.42");
    v.linkedTotal = dec("1050.92");
    v.lastSectionCode = "94C";
    return v;
}

// The challan number is trimmed first and then cut to its first five characters, so " 0012345 "
// gives 00123; the bank code is cut to seven in the same way. Interest and others appear twice, in
// fields 25 and 26 and again in 34 and 35. The cheque number and section code are set in the
// sample but left out under this year's layout.
TEST(StatementRecords, ChallanDetailFieldByField) {
    expectFields(challanDetail(sampleChallan()), kCdFields,
                 {{2, "CD"},        {3, "1"},         {4, "2"},         {5, "4"},
                  {6, "N"},         {12, "00123"},    {16, "0510308"},  {18, "07072025"},
                  {22, "1000.00"},  {23, "10.50"},    {24, "40.42"},    {25, "5.00"},
                  {26, "1.00"},     {27, "1056.92"},  {29, "1050.92"},  {30, "1000.00"},
                  {31, "10.50"},    {32, "40.42"},    {33, "1050.92"},  {34, "5.00"},
                  {35, "1.00"},     {37, "N"},        {39, "200.00"},   {40, "200"}});
}

// Without a deductor PAN the serial number moves from field 12 to field 14, field 37 becomes Y and
// field 40 is emptied. The flag has this effect for 26Q, the sample's form.
TEST(StatementRecords, ChallanDetailOfDeductorWithoutPan) {
    ChallanValues v = sampleChallan();
    v.deductorWithoutPan = true;
    Record r = challanDetail(v);
    EXPECT_EQ(r.field(12), "");
    EXPECT_EQ(r.field(14), "00123");
    EXPECT_EQ(r.field(37), "Y");
    EXPECT_EQ(r.field(40), "");

    // Form 27Q and the consolidated statement keep the serial number whatever the PAN
    for (Form f : {Form::F27Q, Form::Consolidated26Q}) {
        v.form = f;
        r = challanDetail(v);
        EXPECT_EQ(r.field(12), "00123");
        EXPECT_EQ(r.field(14), "");
        EXPECT_EQ(r.field(37), "N");
        EXPECT_EQ(r.field(40), "200");
    }
}

// The older layout writes the last section code in field 21 and the cheque number in field 36, and
// leaves field 40 empty. The fee in field 39 is written in both layouts. Going back to 2026-27
// with the same values shows that the year alone decides about field 36.
TEST(StatementRecords, ChallanDetailOutsideTheCurrentYears) {
    ChallanValues v = sampleChallan();
    v.assessmentYear = "2013-14";
    Record r = challanDetail(v);
    ASSERT_EQ(r.size(), size_t(kCdFields));
    EXPECT_EQ(r.field(21), "94C");
    EXPECT_EQ(r.field(36), "4711");
    EXPECT_EQ(r.field(40), "");
    EXPECT_EQ(r.field(39), "200.00");
    v.lastSectionCode = "";
    EXPECT_EQ(challanDetail(v).field(21), "");

    v.assessmentYear = "2026-27";
    r = challanDetail(v);
    EXPECT_EQ(r.field(21), "");
    EXPECT_EQ(r.field(36), "");
}

TEST(StatementRecords, NilChallanDetail) {
    // The members are, in order, the year, the challan's record number, its deductee count, the
    // date and the section table. A nil challan has Y in field 6, where an ordinary one has N, and
    // has no serial number or bank code.
    NilChallanValues v{"2026-27", 1, 3, Date(2025, 9, 30), "194C"};
    Fields zeros = {{2, "CD"}, {3, "1"}, {4, "1"}, {5, "3"}, {6, "Y"}, {18, "30092025"}, {39, "0.00"}};
    for (int f : {22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35}) zeros[f] = "0.00";
    expectFields(nilChallanDetail(v), kCdFields, zeros);

    // The older layout drops the fee in field 39 and adds a section code in field 21. This code is
    // looked up apart from sectionCode(): 194I gives an undivided 94I here, and 194J gives
    // nothing.
    v.assessmentYear = "2012-13";
    zeros.erase(39);
    const struct {
        const char* table;
        const char* code;
    } codes[] = {{"194C", "94C"}, {"194A", "94A"}, {"193", "193"}, {"194I", "94I"}, {"194J", ""}};
    for (const auto& c : codes) {
        v.sectionTable = c.table;
        // Copied for each table so that one table's code in field 21 does not carry over to the
        // next.
        Fields f = zeros;
        if (*c.code) f[21] = c.code;
        SCOPED_TRACE(c.table);
        expectFields(nilChallanDetail(v), kCdFields, f);
    }
}

// ---- deductee detail ----

DeducteeValues sampleDeductee() {
    DeducteeValues v;
    v.assessmentYear = "2026-27";
    v.challanRecordNo = 2;
    v.recordNo = 3;
    v.sectionTable = "194C";
    v.deducteeCode = "A7";
    v.tax = dec("100");
    v.surcharge = dec("0");
    v.cess = dec("4");
    v.totalTds = dec("104");
    v.amount = dec("10400");
    v.date = Date(2025, 6, 15);
    v.totalRate = dec("1");
    v.deposited = dec("104");
    v.status = 2;
    v.pan = " ABCDE1234F ";
    v.name = "Sharma & Sons (HUF)";
    v.rateChoice = 1;
    v.certificate = "CERT9 ";
    v.yearEnd = Date(2026, 3, 31);
    return v;
}

// The status is turned round on its way into field 8: stored 2 becomes 1, and stored 1 becomes 2.
// Fields 23 and 24 carry the same date. Field 12 stays empty because the PAN is a real one.
TEST(StatementRecords, DeducteeDetailFieldByField) {
    expectFields(deducteeDetail(sampleDeductee()), kDdFields,
                 {{2, "DD"},          {3, "1"},          {4, "2"},
                  {5, "3"},           {6, "O"},          {8, "1"},
                  {10, "ABCDE1234F"}, {13, "SHARMA  SONS HUF"},
                  {14, "100.00"},     {15, "0.00"},      {16, "4.00"},
                  {17, "104.00"},     {19, "104.00"},    {22, "10400.00"},
                  {23, "15062025"},   {24, "15062025"},  {26, "1.0000"},
                  {33, "94C"}});
}

// Field 30 is chosen in order: a placeholder PAN gives C, then rate choice 2 gives A, and
// otherwise it is empty. The certificate follows the rate choice and not the remark, so it is
// written beside C as well. The deductee's reference fills field 12 only when the PAN is a
// placeholder.
TEST(StatementRecords, DeducteeDetailCodesRemarksAndCertificate) {
    DeducteeValues v = sampleDeductee();
    v.status = 1;
    EXPECT_EQ(deducteeDetail(v).field(8), "2");

    v.pan = "PANNOTAVBL";
    v.rateChoice = 2;  // the missing PAN wins over the lower rate
    Record r = deducteeDetail(v);
    EXPECT_EQ(r.field(10), "PANNOTAVBL");
    EXPECT_EQ(r.field(12), "00000000A7");
    EXPECT_EQ(r.field(30), "C");
    EXPECT_EQ(r.field(34), "CERT9");

    v.pan = "ABCDE1234F";
    r = deducteeDetail(v);
    EXPECT_EQ(r.field(12), "");
    EXPECT_EQ(r.field(30), "A");
    EXPECT_EQ(r.field(34), "CERT9");

    v.rateChoice = 3;
    r = deducteeDetail(v);
    EXPECT_EQ(r.field(30), "");
    EXPECT_EQ(r.field(34), "");

    v.sectionTable = "194J";
    v.totalRate = dec("2");
    v.rateChoice = 1;
    EXPECT_EQ(deducteeDetail(v).field(33), "4JA");
}

// In the older layout field 28 tells whether the date is the last day of the year, and fields 33
// to 38 stay empty. The certificate is therefore not written even for rate choice 2, though its
// remark A still is. The current layout leaves field 28 empty even on the last day.
TEST(StatementRecords, DeducteeDetailOutsideTheCurrentYears) {
    DeducteeValues v = sampleDeductee();
    v.assessmentYear = "2013-14";
    v.rateChoice = 2;
    Record r = deducteeDetail(v);
    ASSERT_EQ(r.size(), size_t(kDdFields));
    EXPECT_EQ(r.field(28), "N");
    for (int f = 33; f <= 38; ++f) EXPECT_EQ(r.field(f), "") << f;
    EXPECT_EQ(r.field(30), "A");
    v.date = v.yearEnd;
    EXPECT_EQ(deducteeDetail(v).field(28), "Y");

    v.assessmentYear = "2026-27";
    EXPECT_EQ(deducteeDetail(v).field(28), "");
}

// A zero-tax row differs from an ordinary deductee line in three ways: field 12 carries the
// reference beside a real PAN, field 24 stays empty, and the remark in field 30 depends on the
// table, the nil flag, the rate choice and the certificate.
TEST(StatementRecords, ZeroTaxDeducteeDetail) {
    DeducteeValues base = sampleDeductee();
    base.tax = base.cess = base.totalTds = Decimal(0);
    base.deposited = Decimal(0);
    base.pan = "ABCDE1234F";

    const struct {
        const char* table;
        bool nil;
        int choice;
        const char* certificate;
        const char* remark;
        // Zero-tax rows do not split codes by rate: 194I gives 4IB even with the sample's rate of
        // 1 and choice 1, where sectionCode() would give 4IA, and 194J gives 94J in a year for
        // which sectionCode() divides it.
        const char* code;
        // Remark A carries the certificate and T does not. With B it depends on the rate choice:
        // choice 3 writes it and choice 1 leaves it out.
        const char* written;  // field 34
    } cases[] = {
        {"194C", false, 1, "CERT9", "A", "94C", "CERT9"},   // "A" always carries the certificate
        {"194C", false, 2, "CERT9", "A", "94C", "CERT9"},
        {"194C", false, 2, "", "T", "94C", ""},
        {"194C", true, 2, "CERT9", "T", "94C", ""},
        {"194A", false, 1, "CERT9", "B", "94A", ""},
        {"194A", false, 2, "CERT9", "A", "94A", "CERT9"},
        {"194A", true, 3, "CERT9", "B", "94A", "CERT9"},
        {"194I", false, 1, "CERT9", "B", "4IB", ""},
        {"194I", false, 3, "CERT9", "B", "4IB", "CERT9"},
        {"194J", false, 1, "CERT9", "A", "94J", "CERT9"},
        {"194J", false, 2, "CERT9", "A", "94J", "CERT9"},
        {"193", true, 2, "CERT9", "A", "193", "CERT9"},
        {"193", false, 1, "CERT9", "B", "193", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.nil ? " nil " : " ") + std::to_string(c.choice));
        DeducteeValues v = base;
        v.sectionTable = c.table;
        v.rateChoice = c.choice;
        v.certificate = c.certificate;
        // With 194C and rate choice 2, a certificate gives A on an ordinary challan, but the nil
        // flag turns the same row into T.
        const ZeroTaxRecord z = zeroTaxDetail(v, c.nil);
        EXPECT_FALSE(z.withoutCertificate);
        ASSERT_TRUE(z.record.has_value());
        const Record& r = *z.record;
        expectFields(r, kDdFields,
                     {{2, "DD"},        {3, "1"},         {4, "2"},         {5, "3"},
                      {6, "O"},         {8, "1"},         {10, "ABCDE1234F"},
                      {12, "00000000A7"},{13, "SHARMA  SONS HUF"},
                      {14, "0.00"},     {15, "0.00"},     {16, "0.00"},     {17, "0.00"},
                      {19, "0.00"},     {22, "10400.00"}, {23, "15062025"}, {26, "1.0000"},
                      {30, c.remark},   {33, c.code},     {34, c.written}});
    }

    // Some tables have no zero-tax row: 194J on a nil challan, and 194H. The record is then absent
    // while withoutCertificate stays false, so a caller can tell this from a row held back for
    // want of a certificate.
    DeducteeValues v = base;
    v.sectionTable = "194J";
    EXPECT_FALSE(zeroTaxDetail(v, true).record.has_value());
    v.sectionTable = "194H";
    EXPECT_FALSE(zeroTaxDetail(v, false).record.has_value());
    EXPECT_FALSE(zeroTaxDetail(v, false).withoutCertificate);

    v.sectionTable = "194A";
    v.assessmentYear = "2013-14";
    const auto old = zeroTaxDetail(v, false).record;
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->field(28), "N");
    EXPECT_EQ(old->field(33), "");
    EXPECT_EQ(old->field(30), "B");
}

// A row whose remark would be A is left out when its certificate is empty or only blanks, and the
// flag says so. 194C with rate choice 2 escapes this, because without a certificate its remark
// becomes T. Remark B needs no certificate, so those rows are written.
TEST(StatementRecords, ZeroTaxRowWithRemarkANeedsTheCertificate) {
    DeducteeValues base = sampleDeductee();
    base.tax = base.cess = base.totalTds = Decimal(0);
    const struct {
        const char* table;
        bool nil;
        int choice;
        const char* certificate;
        const char* year;
        bool leftOut;
        const char* remark;   // when written
    } cases[] = {
        {"194A", false, 2, "", "2026-27", true, ""},
        {"194I", false, 2, "   ", "2026-27", true, ""},
        {"193", true, 2, "", "2026-27", true, ""},
        {"194J", false, 1, "", "2026-27", true, ""},
        {"194J", false, 2, "", "2026-27", true, ""},
        {"194A", false, 2, "", "2013-14", true, ""},   // whatever the layout
        {"194A", false, 3, "", "2026-27", false, "B"},
        {"194A", false, 1, "", "2026-27", false, "B"},
        {"194C", false, 2, "", "2026-27", false, "T"},
        {"194C", true, 2, "", "2026-27", false, "T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.choice) + " " + c.year);
        DeducteeValues v = base;
        v.sectionTable = c.table;
        v.rateChoice = c.choice;
        v.certificate = c.certificate;
        v.assessmentYear = c.year;
        const ZeroTaxRecord z = zeroTaxDetail(v, c.nil);
        EXPECT_EQ(z.withoutCertificate, c.leftOut);
        ASSERT_EQ(z.record.has_value(), !c.leftOut);
        // Rows that were left out have no record, and reading the empty optional would be
        // undefined.
        if (z.record) {
            EXPECT_EQ(z.record->field(30), c.remark);
        }
    }
}

// ---- stored text cannot break a record ----

TEST(StatementRecords, CaretsAndLineBreaksInStoredTextCannotAddFieldsOrLines) {
    // Cleaning leaves " ABC " with its outer blanks, so the three kinds of trimming can still be
    // told apart: ABC, " ABC" with the left blank, or both blanks kept.
    const std::string bad = " A^B\r\nC\r^\n ";
    BatchHeaderValues bh = sampleBatch();
    for (std::string* s : {&bh.previousReceipt, &bh.tanNo, &bh.deductorPan, &bh.name, &bh.category,
                           &bh.stateCode, &bh.pin, &bh.email, &bh.stdCode, &bh.telephone,
                           &bh.personName, &bh.personDesignation, &bh.personStateCode,
                           &bh.personPin, &bh.personMobile, &bh.paoCode, &bh.ddoCode,
                           &bh.otherMinistry, &bh.personPan, &bh.paoRegistration,
                           &bh.ddoRegistration, &bh.accountOffice, &bh.gstn})
        *s = bad;
    for (auto& a : bh.address) a = bad;
    for (auto& a : bh.personAddress) a = bad;
    ChallanValues cd = sampleChallan();
    cd.challan = cd.bankCode = cd.lastSectionCode = bad;
    // The older layout is needed here because only it writes the last section code, which would
    // otherwise never reach the line.
    cd.assessmentYear = "2013-14";
    DeducteeValues dd = sampleDeductee();
    dd.pan = dd.name = dd.deducteeCode = dd.certificate = dd.sectionTable = bad;
    // Rate choice 2 makes the certificate part of the record, so its text is put to the test as
    // well.
    dd.rateChoice = 2;
    // The section table stays at 194C, since an unknown one would give no record. The certificate
    // is not blank once cleaned, so the row with choice 2 is written with remark A, and the
    // dereference further down relies on that.
    DeducteeValues zero = sampleDeductee();
    zero.certificate = zero.deducteeCode = zero.name = zero.pan = bad;
    zero.rateChoice = 2;

    StatementLines lines;
    lines.add(fileHeader({Form::F26Q, {}, bad}));
    lines.add(batchHeader(bh));
    lines.add(challanDetail(cd));
    lines.add(deducteeDetail(dd));
    lines.add(*zeroTaxDetail(zero, false).record);
    const std::string bytes = lines.bytes();
    EXPECT_EQ(countOf(bytes, '\n'), 5u);
    EXPECT_EQ(countOf(bytes, '\r'), 5u);
    // One caret closes each field, so the total has to equal the field counts of the five records.
    // A single caret slipping through from the stored text would raise it.
    EXPECT_EQ(countOf(bytes, '^'), size_t(kFhFields + kBhFields + kCdFields + 2 * kDdFields));

    const Record& b = lines.records()[1];
    EXPECT_EQ(b.field(21), "ABC");
    EXPECT_EQ(b.field(59), " ABC ");  // untrimmed, still cleaned
    EXPECT_EQ(lines.records()[2].field(12), "ABC");
    // The certificate is trimmed on the right only, so its leading blank survives, whereas the
    // challan number above is trimmed on both sides before it is cut.
    EXPECT_EQ(lines.records()[4].field(34), " ABC");
}

// ---- lines and files ----

TEST(StatementFile, WritesTheExactBytesAndReplacesAnOldFile) {
    // The old file is longer than the new one, so bytes left over at its end would show up in the
    // comparison. Its stream is closed by the end of its block before writeTo() opens the same
    // path.
    test::TempDir dir;
    const std::string path = dir.path() + "/226DELA1234.txt";
    { std::ofstream(path, std::ios::binary) << "an older and much longer statement\r\n\r\n"; }
    StatementLines lines;
    lines.add(fileHeader({Form::F26Q, Date(2025, 7, 5), "DELA12345B"}));
    lines.add(nilChallanDetail({"2026-27", 1, 0, Date(2025, 9, 30), "194C"}));
    // An empty string means success; on failure writeTo() returns the message for the user.
    EXPECT_EQ(lines.writeTo(path), "");
    EXPECT_EQ(readFile(path), lines.bytes());
}

// The parent folders do not exist, and writeTo() does not make them. It reports the full path and
// leaves nothing behind.
TEST(StatementFile, ReportsAFileThatCannotBeCreated) {
    test::TempDir dir;
    const std::string path = dir.path() + "/missing/folder/226DELA1234.txt";
    StatementLines lines;
    lines.add(fileHeader({}));
    const std::string msg = lines.writeTo(path);
    EXPECT_NE(msg.find("could not be created"), std::string::npos) << msg;
    EXPECT_NE(msg.find(path), std::string::npos) << msg;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(StatementFile, RefusesAmountsTooWideAndKeepsTheOldFile) {
    test::TempDir dir;
    const std::string path = dir.path() + "/226DELA1234.txt";
    { std::ofstream(path, std::ios::binary) << "old"; }
    StatementLines lines;
    lines.add(fileHeader({}));
    lines.add(batchHeader(sampleBatch()));
    ChallanValues cd = sampleChallan();
    // With its decimals this is 1000000000000.00, 16 characters, one more than fits. Only this
    // amount is raised, so exactly one fault is expected, at field 22 of the third line.
    cd.tds = dec("1000000000000");
    lines.add(challanDetail(cd));
    ASSERT_EQ(lines.faults().size(), 1u);
    // A result of 0 from rfind() with start position 0 means that the text begins with this
    // prefix.
    EXPECT_EQ(lines.faults()[0].rfind("=> Line 3 field 22:", 0), 0u) << lines.faults()[0];
    // The fault was noted when the record was added, and writeTo() returns it without touching the
    // file, so an earlier statement survives.
    const std::string msg = lines.writeTo(path);
    EXPECT_NE(msg.find("=> Line 3 field 22"), std::string::npos) << msg;
    EXPECT_EQ(readFile(path), "old");
}

}  // namespace
}  // namespace tav::statements

namespace tav::statements {
namespace {

// Statement files are ASCII: each accented letter by its base letter or letters,
// anything else outside printable ASCII dropped; names keep only A-Z, digits, blanks.
TEST(AsciiText, AccentedLettersBecomeTheirBaseLetters) {
    // Some literals are split because a hex escape takes in all hex digits that follow: "\xC4"
    // joined to "CKEREI" would swallow the C as part of the number.
    const struct {
        const char* stored;   // Windows-1252, as the tables hold it
        const char* cleaned;
        const char* name;
    } cases[] = {
        {"Jos\xE9 Fernandes", "Jose Fernandes", "JOSE FERNANDES"},
        {"B\xC4" "CKEREI M\xDC" "LLER", "BACKEREI MULLER", "BACKEREI MULLER"},
        {"\xC9" "COLE \xC9L\xC8VE", "ECOLE ELEVE", "ECOLE ELEVE"},
        {"Stra\xDF" "e 5", "Strasse 5", "STRASSE 5"},
        {"\xC6" "THELRED \xE6", "AETHELRED ae", "AETHELRED AE"},
        {"S\xF8ren \xD8stergaard", "Soren Ostergaard", "SOREN OSTERGAARD"},
        {"Nu\xF1" "ez \xDE" "or", "Nunez THor", "NUNEZ THOR"},
        {"\x8A" "koda \x9C" "uvre \x9F", "Skoda oeuvre Y", "SKODA OEUVRE Y"},
        // typed as a letter the code page lacks (the table holds "?"), a sign, a byte of no letter
        {"?ukasz \xD7 2\x81\xA9", "?ukasz  2", "UKASZ  2"},
        {"A^B\r\nC\tD", "ABCD", "ABCD"},
    };
    for (const auto& c : cases) {
        // One letter may become two, as sharp s gives ss and the AE ligature gives AE, so the
        // cleaned text can be longer than the stored one. Dropped signs leave the blanks around
        // them, hence the two blanks before the 2.
        EXPECT_EQ(clean(c.stored), c.cleaned) << c.stored;
        // The name is made from the base letters and then put in capitals, so the split letters
        // come out as capitals too. It also drops the question mark, which clean() keeps as
        // printable ASCII.
        EXPECT_EQ(deducteeName(c.stored), c.name) << c.stored;
    }
    EXPECT_EQ(text("  Caf\xE9  "), "Cafe");
    EXPECT_EQ(ascii("x^y"), "x^y") << "the field mark is clean()'s own affair";
}

}  // namespace
}  // namespace tav::statements
