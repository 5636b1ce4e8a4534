/*
 * Checks how dbf expressions compile against a field list and evaluate on a record, and that
 * sortKey gives byte strings in the order of the values. The ExprTest fixture sets up one record,
 * a field list in the same order and a resolver that looks variables up in a map. Its helpers
 * compile an expression anew on each call, run it on that record, and either return the value or
 * turn a DbfError into its message. Tests that hold an Expr themselves compile once, change the
 * record or a variable, and evaluate again. The resolver is installed through a free function
 * rather than given to an Expr, so it must be removed when a test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/dbf/expr.h"

using tav::Decimal;
using tav::dbf::Date;
using tav::dbf::DbfError;
using tav::dbf::Expr;
using tav::dbf::FieldAccess;
using tav::dbf::FieldDef;
using tav::dbf::FieldList;
using tav::dbf::Value;

namespace {

// One record held as values in field order.
struct Rec : FieldAccess {
    // The position is the field index, so this must have one entry per field in the same order.
    // at() throws on an index outside the vector; a negative one becomes a huge size_t and throws
    // too.
    std::vector<Value> values;
    bool isDeleted = false;
    uint32_t number = 0;
    Value field(int index) const override { return values.at(size_t(index)); }
    bool deleted() const override { return isDeleted; }
    uint32_t recno() const override { return number; }
};

Decimal dec(const char* text) { return Decimal::parse(text).value(); }
Value text(std::string s) { return Value(std::move(s)); }
const Value kNull{Value::Null{}};

struct Case {
    const char* expr;
    Value expected;
};

class ExprTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests overwrite record values by index (2 is Date, 4 is FLAG), so new fields belong at
        // the end. The names mix upper and lower case on purpose: expressions write them in other
        // cases and must still find them. NOTE and ndate, the two with the extra true, are the
        // ones whose values are null.
        fields = {{"YEAR", 'C', 7, 0},  {"DNO", 'C', 5, 0},  {"Date", 'D', 8, 0},     {"AMOUNT", 'N', 12, 2},
                  {"FLAG", 'L', 1, 0},  {"NAME", 'C', 20, 0}, {"LEAVE", 'D', 8, 0},   {"NOTE", 'C', 10, 0, true},
                  {"ndate", 'D', 8, 0, true}};
        // Text is padded to its field width as in a stored record: DNO fills 5 characters and NAME
        // 20, which the LEN, RIGHT and concatenation cases count on. LEAVE holds an empty date
        // while ndate holds null, and the two behave differently: leave + 5 stays an empty date,
        // ndate + 1 is null.
        rec.values = {text("2025-26"), text("D1   "), Value(Date(2025, 4, 15)), Value(dec("1000.50")),
                      Value(true), text("Ramesh Kumar        "), Value(Date()), kNull, kNull};
        rec.number = 42;
        // The keys must be upper case: the map compares exactly, and an expression's variable name
        // reaches the resolver in upper case, so xyear is looked up as XYEAR.
        variables = {{"XYEAR", text("2025-26")}, {"XSEC", text("194C")},  {"XNUM", Value(5)},
                     {"XTEXT", text("a  ")},     {"XDATE", Value(Date(2025, 3, 31))}};
        asked.clear();
        tav::dbf::setVariableResolver([this](std::string_view name) -> std::optional<Value> {
            // Recorded before the lookup, so names that are not found count as well; the IIF test
            // depends on this to see that NOSUCHVAR was asked for.
            asked.emplace_back(name);
            auto it = variables.find(std::string(name));
            // No value here makes the evaluation throw a DbfError that names the variable.
            if (it == variables.end()) return std::nullopt;
            return it->second;
        });
    }
    // The resolver's lambda holds this fixture's this pointer, and gtest destroys the fixture
    // after each test. Left installed, it would reach into a dead object at the next lookup.
    void TearDown() override { tav::dbf::setVariableResolver(nullptr); }

    // The record is read during the call, so a change to rec between two calls shows in the second
    // result.
    Value eval(const std::string& expr) { return Expr::compile(expr, fields).eval(rec); }
    // Unlike eval, this demands a logical result: text or a number throws, and null counts as
    // false.
    bool test(const std::string& expr) { return Expr::compile(expr, fields).test(rec); }

    // The message of the DbfError that compiling and running `expr` throws.
    std::string failure(const std::string& expr) {
        // Compiling and running share one try, so the message may come from either stage. An
        // exception of another type is not caught and fails the test.
        try {
            Expr::compile(expr, fields).eval(rec);
        } catch (const DbfError& e) {
            return e.what();
        }
        // Shares no wording with the messages the tests search for, so an expression that wrongly
        // succeeds fails the search and shows this text as what it gave.
        return "(no error)";
    }

    // Each expression, compiled against `fields` and run on `rec`, gives its value.
    void check(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            // Names the expression in a failure, since the line number reported is the same for
            // the whole table.
            SCOPED_TRACE(c.expr);
            // The try sits inside the loop so that one throwing case is reported and the remaining
            // cases still run.
            try {
                EXPECT_EQ(eval(c.expr), c.expected);
            } catch (const DbfError& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }

    FieldList fields;
    Rec rec;
    std::map<std::string, Value> variables;
    std::vector<std::string> asked;
};

// Plus keeps the blanks of both sides, so year+dno is 7 + 5 = 12 characters wide whatever the
// contents, and an empty date adds eight blanks through DTOS. Index keys built this way keep a
// fixed width.
TEST_F(ExprTest, FieldsConcatenationAndArithmetic) {
    // Minus on text moves the left side's trailing blanks to the end: name - dno joins 'Ramesh
    // Kumar' and 'D1', then puts 8 + 3 = 11 blanks after them, 25 characters in all. Division
    // rounds to four decimals at once, so 2 / 3 is 0.6667 and times 3 gives 2.0001. Dividing by
    // zero gives 0 instead of an error. A null operand makes the result null.
    check({
        {"year+dno", text("2025-26D1   ")},
        {"Year + DNO", text("2025-26D1   ")},
        {"year+DTOS(date)", text("2025-2620250415")},
        {"dtos(DATE)+year+'x'+\"y\"", text("202504152025-26xy")},
        {"year+DTOS(leave)", text("2025-26        ")},
        {"year", text("2025-26")},
        {"name - dno", text("Ramesh KumarD1           ")},
        {"'ab ' - 'cd '", text("abcd  ")},
        {"'ab' - 'cd'", text("abcd")},
        {"amount + 1", Value(dec("1001.50"))},
        {"amount * 2 - 1", Value(dec("2000"))},
        {"2 + 3 * 4", Value(14)},
        {"(2 + 3) * 4", Value(20)},
        {"10 - 4 - 3", Value(3)},
        {"10 / 4", Value(dec("2.5"))},
        {"2 / 3 * 3", Value(dec("2.0001"))},
        {"1 / 0", Value(0)},
        {"-amount", Value(dec("-1000.50"))},
        {"- 2 * 3", Value(-6)},
        {"-(-2)", Value(2)},
        {"+5", Value(5)},
        {".5 + 1.25", Value(dec("1.75"))},
        {"date + 30", Value(Date(2025, 5, 15))},
        {"30 + date", Value(Date(2025, 5, 15))},
        {"date - 15", Value(Date(2025, 3, 31))},
        {"date - CTOD('01/04/2025')", Value(14)},
        {"CTOD('01/04/2025') - date", Value(-14)},
        {"leave + 5", Value(Date())},
        {"[ab'c\"d]", text("ab'c\"d")},
        {"'say \"hi\"'", text("say \"hi\"")},
        {".T.", Value(true)},
        {".n.", Value(false)},
        {"flag", Value(true)},
        {"note", kNull},
        {"note + 'a'", kNull},
        {"ndate + 1", kNull},
    });
}

TEST_F(ExprTest, TextEqualityIgnoresTrailingBlanksButNeverMatchesAPrefix) {
    // A single = treats the shorter side as if filled with blanks, so '194 ' equals '194' but
    // 'RAMESH' does not equal 'RAM'. Leading blanks and letter case still count. == also compares
    // the length, so the 20-character name field differs from 'Ramesh Kumar'. <>, # and != are the
    // opposite of =, not of ==.
    check({
        {"'RAM' = 'RAMESH'", Value(false)},
        {"'RAMESH' = 'RAM'", Value(false)},
        {"'194 ' = '194'", Value(true)},
        {"'194' = '194   '", Value(true)},
        {"' 194' = '194'", Value(false)},
        {"'' = '   '", Value(true)},
        {"'194' == '194 '", Value(false)},
        {"'194' == '194'", Value(true)},
        {"'194 ' <> '194'", Value(false)},
        {"'A' # 'B'", Value(true)},
        {"'A' != 'A  '", Value(false)},
        {"name = 'Ramesh Kumar'", Value(true)},
        {"name = 'Ramesh'", Value(false)},
        {"name == 'Ramesh Kumar'", Value(false)},
        {"dno = 'D1'", Value(true)},
        {"year + dno = '2025-26D1'", Value(true)},
        {"'ramesh' = 'RAMESH'", Value(false)},
    });
}

TEST_F(ExprTest, Ordering) {
    // A comparison with null is false whichever operator is used, so note = 'x' and note <> 'x'
    // are both false. Hence NOT note = 'x' is true and cannot be swapped for note <> 'x'.
    check({
        {"'abc' < 'abd'", Value(true)},
        {"'ab' < 'ab!'", Value(true)},          // the shorter side counts as blanks, and ' ' < '!'
        {"'ab' > 'ab\x01'", Value(true)},       // ... and ' ' > "\x01"
        {"'ab' <= 'ab   '", Value(true)},
        {"'ab' >= 'ab   '", Value(true)},
        {"'ab' > 'ab   '", Value(false)},
        {"'\xE9' > 'z'", Value(true)},          // bytes compare unsigned
        {"'Z' < 'a'", Value(true)},
        {"'10' < '9'", Value(true)},
        {"10 < 9", Value(false)},
        {"amount > 1000", Value(true)},
        {"amount >= 1000.5", Value(true)},
        {"amount <= 1000.49", Value(false)},
        {"-1 < 0.0001", Value(true)},
        {"date > CTOD('31/03/2025')", Value(true)},
        {"date <= CTOD('14/04/2025')", Value(false)},
        {"leave < date", Value(true)},           // the empty date comes first
        {".F. < .T.", Value(true)},
        {".T. = .T.", Value(true)},
        {"note = 'x'", Value(false)},
        {"note <> 'x'", Value(false)},
        {"note < 'x'", Value(false)},
        {"NOT note = 'x'", Value(true)},
        {"ndate > date", Value(false)},
    });
}

TEST_F(ExprTest, LogicAndPrecedence) {
    // NOT binds looser than a comparison but tighter than AND, and AND tighter than OR. The
    // operands are picked so that a wrong grouping changes the result: NOT .F. AND .F. is false,
    // but would be true if NOT covered the whole AND; .T. OR .F. AND .F. is true, but false if
    // read strictly left to right. .F..OR..T. checks that touching dots are split into the right
    // words.
    check({
        {"NOT .F. AND .F.", Value(false)},
        {"!.F. .AND. .T.", Value(true)},
        {".T. OR .F. AND .F.", Value(true)},
        {".F. AND .T. OR .T.", Value(true)},
        {".F..OR..T.", Value(true)},
        {"NOT 1 = 2", Value(true)},
        {"! amount > 5000", Value(true)},
        {"year = '2025-26' and dno = 'D1' and flag", Value(true)},
        {"year = '2025-26'.AND.dno = 'D2'", Value(false)},
        {"not flag or .t.", Value(true)},
        {"NOT NOT flag", Value(true)},
        {"1 + 2 * 3 = 7 AND 'a' + 'b' = 'ab'", Value(true)},
        {"note = 'x' OR flag", Value(true)},
    });
}

// Most functions return null for a null argument, but EMPTY(note) is true, and IIF takes its third
// argument when the condition is null. Positions in SUBSTR and AT count from 1, so AT can use 0
// for not found.
TEST_F(ExprTest, Functions) {
    // STR defaults to width 10 with no decimals, rounds halves away from zero, and fills the width
    // with asterisks if the rounded number does not fit: 99.5 becomes 100, too wide for 2. PADL
    // and PADR both keep the left part of text that is too long. CTOD reads day/month/year with a
    // four-digit year and gives the empty date for anything else. In the UPPER and LOWER cases the
    // letter after the hex escape is z because a letter from a to f would be read as part of the
    // escape.
    check({
        {"DTOS(date)", text("20250415")},
        {"DTOS(leave)", text("        ")},
        {"STR(12)", text("        12")},
        {"STR(12.5)", text("        13")},
        {"STR(-2.5)", text("        -3")},
        {"STR(-0.4)", text("         0")},
        {"STR(2.345, 6, 2)", text("  2.35")},
        {"STR(-2.345, 6, 2)", text(" -2.35")},
        {"STR(amount, 12, 2)", text("     1000.50")},
        {"STR(7, 8, 6)", text("7.000000")},
        {"STR(12345, 5)", text("12345")},
        {"STR(123456, 5)", text("*****")},
        {"STR(-1234, 5)", text("-1234")},
        {"STR(-12345, 5)", text("*****")},
        {"STR(99.5, 2)", text("**")},          // rounds to 100 first
        {"STR(1.5, 3, 2)", text("***")},
        {"STR(5, 0)", text("")},
        {"UPPER('abc\xE9z')", text("ABC\xE9Z")},
        {"LOWER('ABC\xC9Z')", text("abc\xC9z")},
        {"UPPER(name)", text("RAMESH KUMAR        ")},
        {"ALLTRIM('  a b  ')", text("a b")},
        {"LTRIM('  a b  ')", text("a b  ")},
        {"RTRIM('  a b  ')", text("  a b")},
        {"TRIM(name) + '|'", text("Ramesh Kumar|")},
        {"ALLTRIM('\ta\t ')", text("\ta\t")},
        {"LEFT('abcdef', 3)", text("abc")},
        {"LEFT('abc', 10)", text("abc")},
        {"LEFT('abc', 0)", text("")},
        {"LEFT('abc', -1)", text("")},
        {"RIGHT('abcdef', 2)", text("ef")},
        {"RIGHT('ab', 5)", text("ab")},
        {"RIGHT(name, 3)", text("   ")},
        {"SUBSTR('abcdef', 2, 3)", text("bcd")},
        {"SUBSTR('abcdef', 4)", text("def")},
        {"SUBSTR('abc', 5)", text("")},
        {"SUBSTR('abc', 2, 10)", text("bc")},
        {"SUBSTR(year, 1, 4)", text("2025")},
        {"PADL('12', 5, '0')", text("00012")},
        {"PADR('ab', 4)", text("ab  ")},
        {"PADR('ab', 4, '*')", text("ab**")},
        {"PADL('abcdef', 3)", text("abc")},
        {"PADR('abcdef', 3)", text("abc")},
        {"PADL(ALLTRIM(STR(7)), 3, '0')", text("007")},
        {"VAL('12.5abc')", Value(dec("12.5"))},
        {"VAL('  -3')", Value(-3)},
        {"VAL('abc')", Value(0)},
        {"VAL('')", Value(0)},
        {"VAL('1,234')", Value(1)},
        {"VAL('0.12345')", Value(dec("0.1235"))},
        {"VAL(year)", Value(2025)},
        {"EMPTY('   ')", Value(true)},
        {"EMPTY('')", Value(true)},
        {"EMPTY(' a')", Value(false)},
        {"EMPTY(0)", Value(true)},
        {"EMPTY(0.01)", Value(false)},
        {"EMPTY(leave)", Value(true)},
        {"EMPTY(date)", Value(false)},
        {"EMPTY(.F.)", Value(true)},
        {"EMPTY(flag)", Value(false)},
        {"EMPTY(note)", Value(true)},
        {"EMPTY(name)", Value(false)},
        {"DELETED()", Value(false)},
        {"RECNO()", Value(42)},
        {"YEAR(date)", Value(2025)},
        {"MONTH(date)", Value(4)},
        {"DAY(date)", Value(15)},
        {"YEAR(leave)", Value(0)},
        {"IIF(flag, 'Y', 'N')", text("Y")},
        {"IIF(.F., 1, 2)", Value(2)},
        {"IIF(amount > 5000, 'big', 'small')", text("small")},
        {"IIF(note = 'x', 1, 2)", Value(2)},
        {"LEN(name)", Value(20)},
        {"LEN(TRIM(name))", Value(12)},
        {"LEN('')", Value(0)},
        {"AT('b', 'abc')", Value(2)},
        {"AT('x', 'abc')", Value(0)},
        {"AT('', 'abc')", Value(0)},
        {"AT('Kumar', name)", Value(8)},
        {"CTOD('05/01/2026')", Value(Date(2026, 1, 5))},
        {"CTOD('5/1/2026')", Value(Date(2026, 1, 5))},
        {"CTOD(' 29/02/2024 ')", Value(Date(2024, 2, 29))},
        {"CTOD('29/02/2025')", Value(Date())},
        {"CTOD('31/04/2025')", Value(Date())},
        {"CTOD('  /  /    ')", Value(Date())},
        {"CTOD('abc')", Value(Date())},
        {"CTOD('01/04/25')", Value(Date())},
        {"DTOC(date)", text("15/04/2025")},
        {"DTOC(leave)", text("  /  /    ")},
        {"DTOC(CTOD('01/12/1999'))", text("01/12/1999")},
        {"UPPER(note)", kNull},
        {"DTOS(ndate)", kNull},
    });
    // Set after the table, which expects DELETED() to be false.
    rec.isDeleted = true;
    EXPECT_EQ(eval("DELETED()"), Value(true));
}

TEST_F(ExprTest, IifRunsOnlyTheChosenBranch) {
    // An unknown name is not a compile error, so this passes as long as the branch not taken is
    // never evaluated.
    EXPECT_EQ(eval("IIF(flag, 1, nosuchvar)"), Value(1));
    EXPECT_EQ(eval("IIF(.T., 'a', m.nosuchvar)"), text("a"));
    // Index 4 is FLAG; turning it off sends the same expression into the branch with the unknown
    // variable.
    rec.values[4] = Value(false);
    EXPECT_THROW(eval("IIF(flag, 1, nosuchvar)"), DbfError);
    // Exactly one request: the first two evaluations must not have asked for the name, and the
    // third must have.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "NOSUCHVAR"), 1);
}

TEST_F(ExprTest, DtosKeysSortLikeTheirDates) {
    std::vector<Date> dates = {Date(2025, 4, 1), Date(), Date(1999, 12, 31), Date(2025, 3, 31), Date(2000, 2, 29),
                               Date(2025, 10, 1), Date(2025, 9, 30)};
    // Compiled once and run for each date, as an index build would do. The year part is the same
    // for all, so only the DTOS part decides the order.
    Expr key = Expr::compile("year+DTOS(date)", fields);
    std::vector<std::pair<std::string, Date>> keyed;
    for (Date d : dates) {
        rec.values[2] = Value(d);
        keyed.emplace_back(key.eval(rec).text(), d);
    }
    // Pairs sort by key first, and the dates all differ, so the order comes from the keys alone.
    // Zero-padded months matter here: 20250930 sorts before 20251001, whereas an unpadded 2025930
    // would come after 2025101.
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 1; i < keyed.size(); ++i) EXPECT_LT(keyed[i - 1].second, keyed[i].second);
    // The empty date comes first because its eight blanks sort below digits, which agrees with the
    // empty date being less than any real one.
    EXPECT_EQ(keyed.front().first, "2025-26        ");
}

TEST(SortKey, NumbersSortAsBytesInNumericOrder) {
    // Must stay in strictly ascending order, because the loop below compares neighbours. It
    // includes both ends of the raw range, steps of one ten-thousandth around zero, and 9.9999
    // next to 10, which plain digits would sort the wrong way round.
    std::vector<Decimal> numbers = {Decimal::fromRaw(INT64_MIN), dec("-100000000000"), dec("-10"), dec("-9.9999"),
                                    dec("-1"), dec("-0.0001"), Decimal(), dec("0.0001"), dec("1"), dec("9.9999"),
                                    dec("10"), dec("10.5"), dec("100000000000"), Decimal::fromRaw(INT64_MAX)};
    std::vector<std::string> keys;
    for (Decimal d : numbers) keys.push_back(tav::dbf::sortKey(Value(d)));
    for (size_t i = 1; i < keys.size(); ++i) {
        // Equal lengths mean that no number's key can be the beginning of another's.
        EXPECT_EQ(keys[i].size(), keys[0].size());
        EXPECT_LT(keys[i - 1], keys[i]) << numbers[i - 1].toString() << " vs " << numbers[i].toString();
    }
    // Trailing zeros in the source text must not reach the key, or equal numbers would get
    // different places in an index.
    EXPECT_EQ(tav::dbf::sortKey(Value(dec("2.50"))), tav::dbf::sortKey(Value(dec("2.5"))));
}

TEST(SortKey, OtherKinds) {
    using tav::dbf::sortKey;
    // Trailing blanks stay in the key, although = ignores them when comparing text.
    EXPECT_EQ(sortKey(Value("ab  ")), "ab  ");
    EXPECT_EQ(sortKey(Value(Date(2025, 4, 1))), "20250401");
    EXPECT_EQ(sortKey(Value(Date())), "        ");
    EXPECT_EQ(sortKey(Value(true)), "T");
    // F sorts below T, matching .F. < .T. in expressions.
    EXPECT_EQ(sortKey(Value(false)), "F");
    EXPECT_EQ(sortKey(Value()), "");
}

TEST_F(ExprTest, Variables) {
    // A bare name that is no field is taken as a variable; m. and M-> ask for a variable directly.
    // Variables keep their types: xtext - 'b' moves the two blanks to the end, and date - xdate
    // counts the 15 days from 31 March to 15 April.
    check({
        {"year = xyear", Value(true)},
        {"year = m.xyear", Value(true)},
        {"year = M->XYEAR", Value(true)},
        {"xsec + year", text("194C2025-26")},
        {"xnum + 1", Value(6)},
        {"xnum * amount", Value(dec("5002.5"))},
        {"xtext - 'b'", text("ab  ")},
        {"xdate + 1", Value(Date(2025, 4, 1))},
        {"date - xdate", Value(15)},
        {"m.xnum > 4 .and. m.xsec = '194C'", Value(true)},
    });
    // An alias always means a variable, even where a field has the name.
    variables["YEAR"] = text("1999-00");
    EXPECT_EQ(eval("m.year"), text("1999-00"));
    // Without an alias the field wins, even though a variable YEAR now exists.
    EXPECT_EQ(eval("year"), text("2025-26"));
    EXPECT_NE(std::find(asked.begin(), asked.end(), "XYEAR"), asked.end());

    EXPECT_FALSE(Expr::compile("year+dno", fields).usesVariables());
    EXPECT_TRUE(Expr::compile("year = xyear", fields).usesVariables());
    // The answer covers the whole expression, including a branch that would not run: xnum counts
    // although the condition is always true.
    EXPECT_TRUE(Expr::compile("IIF(.T., 1, xnum)", fields).usesVariables());

    // The value is read at each evaluation, not when compiling.
    Expr e = Expr::compile("year = xyear", fields);
    EXPECT_TRUE(e.test(rec));
    // Changed after compiling, so the same Expr must now give the other answer.
    variables["XYEAR"] = text("2024-25");
    EXPECT_FALSE(e.test(rec));
}

TEST_F(ExprTest, UnresolvedVariable) {
    Expr e = Expr::compile("year = xnothere", fields);   // compiles: it may exist when run
    try {
        e.eval(rec);
        // FAIL returns from the test, so the checks after the try do not run either.
        FAIL() << "no error";
    } catch (const DbfError& ex) {
        // Two separate searches, because the message holds the name in upper case as well as the
        // expression as it was written.
        EXPECT_NE(std::string(ex.what()).find("XNOTHERE"), std::string::npos) << ex.what();
        EXPECT_NE(std::string(ex.what()).find("year = xnothere"), std::string::npos) << ex.what();
    }
    // With no resolver at all, even a name that the map knows cannot be found, and the evaluation
    // must throw rather than yield null.
    tav::dbf::setVariableResolver(nullptr);
    EXPECT_THROW(Expr::compile("year = xyear", fields).eval(rec), DbfError);
}

TEST_F(ExprTest, CompileErrors) {
    struct Bad { const char* expr; const char* message; };
    // Positions count from 1, and a missing token at the end is placed one past the last
    // character: (year+dno has 9 characters, so ')' is expected at position 10. In year dno, the
    // stray word starts at position 6.
    for (Bad b : std::initializer_list<Bad>{
             {"year+dnox(", "expression \"year+dnox(\": unknown function DNOX"},
             {"(year+dno", "')' expected at position 10"},
             {"STR(amount, 12", "')' expected at position 15"},
             {"year+dtos(", "')' expected at position 11"},
             {"STR(amount,", "value expected at end"},
             {"year+", "value expected at end"},
             {"year dno", "unexpected 'dno' at position 6"},
             {"1 2", "unexpected '2'"},
             {"year + )", "value expected at position 8"},
             {"", "is empty"},
             {"   ", "is empty"},
             {"DTOS()", "DTOS needs 1 argument"},
             {"STR(1, 2, 3, 4)", "STR needs 1 to 3 arguments"},
             {"IIF(flag, 1)", "IIF needs 3 arguments"},
             {"RECNO(1)", "RECNO takes no arguments"},
             {"year + 1", "operator + needs"},
             {"'a' + 1", "operator + needs"},
             {"date + date", "operator + needs"},
             {"1 - date", "operator - needs"},
             {"year * 2", "operator * needs two numbers"},
             {"-year", "unary - needs a number"},
             {"year = 1", "cannot compare text with a number"},
             {"date = '20250415'", "cannot compare a date with text"},
             {"DTOS(year)", "DTOS needs a date as argument 1, not text"},
             {"STR(year)", "STR needs a number as argument 1"},
             {"LEFT(year, 'x')", "LEFT needs a number as argument 2"},
             {"IIF(1, 2, 3)", "IIF needs a logical value as argument 1"},
             {"amount AND flag", "AND needs a logical value"},
             {"NOT year", "NOT needs a logical value"},
             {"'abc", "text not closed"},
             {"[abc", "text not closed"},
             {"year $ dno", "unexpected character '$'"},
             {"x->year", "unknown alias X"},
             {"a.b", "unknown alias A"},
             {"m.", "'.'"},
             {"1 .XOR. 2", "unexpected '.'"},
         }) {
        std::string got = failure(b.expr);
        EXPECT_NE(got.find(b.message), std::string::npos) << b.expr << " gave: " << got;
        // rfind from position 0 can match only at the start, so this requires each message to open
        // with the quoted expression, as in: expression "year+": value expected at end.
        EXPECT_EQ(got.rfind("expression \"" + std::string(b.expr) + "\": ", 0), 0u) << got;
    }
}

TEST_F(ExprTest, RunTimeErrors) {
    // A variable's type is unknown until the resolver supplies it, so these mismatches can show up
    // only while evaluating. The variable is tried on either side of the operator because both
    // operands need the check.
    EXPECT_NE(failure("xnum + year").find("operator + needs"), std::string::npos);
    EXPECT_NE(failure("year + xnum").find("operator + needs"), std::string::npos);
    EXPECT_NE(failure("xtext = 1").find("cannot compare text with a number"), std::string::npos);
    EXPECT_NE(failure("DTOS(xtext)").find("DTOS needs a date"), std::string::npos);
    EXPECT_NE(failure("xnum AND flag").find("AND needs a logical value"), std::string::npos);
    EXPECT_NE(failure("IIF(xnum, 1, 2)").find("IIF needs a logical"), std::string::npos);

    try {
        // Evaluating this expression is fine; the error comes from test, which finds text where it
        // needs a logical value.
        test("year+dno");
        FAIL() << "no error";
    } catch (const DbfError& e) {
        EXPECT_STREQ(e.what(), "expression \"year+dno\": does not give a logical value");
    }
    EXPECT_THROW(test("xnum"), DbfError);
    EXPECT_TRUE(test("flag"));
    EXPECT_FALSE(test("note = 'x'"));
    rec.values[4] = kNull;   // a null logical is not true
    EXPECT_FALSE(test("flag"));
}

TEST_F(ExprTest, ArithmeticBeyondWhatAValueHoldsIsRefused) {
    // 15 April 2025 is 739,355 days after 1 January of the year 1 and 2,912,703 before 31 December 9999
    check({{"DTOS(date - 739355)", text("00010101")},
           {"DTOS(date + 2912703)", text("99991231")},
           {"DTOS(2912703 + date)", text("99991231")},
           {"date - leave", Value(0)},
           {"922337203685477 - 922337203685477", Value(0)}});
    // One day beyond each limit fails, as do offsets too large for 32 bits. 4294967296 is 2 to the
    // power 32: cut down to 32 bits it would become 0 and quietly return the date unchanged, so
    // the range must be checked before any narrowing.
    for (const char* e : {"DTOS(date - 2147483648)", "DTOS(date + 2147483648)", "date - 4294967296", "date + 4294967296",
                          "date - 739356", "date + 2912704", "99999999999 + date"})
        EXPECT_NE(failure(e).find("is not a date between the years 1 and 9999"), std::string::npos) << e << ": " << failure(e);
    // Each operand is valid by itself, as the subtraction giving 0 above shows; it is the sum,
    // about twice as large, that no longer fits and must raise an error instead of wrapping round.
    for (const char* e : {"922337203685477 + 922337203685477", "-922337203685477 - 922337203685477"})
        EXPECT_NE(failure(e).find("is larger than a number can hold"), std::string::npos) << e << ": " << failure(e);
}

TEST_F(ExprTest, CopiesAndTheEmptyExpression) {
    Expr a = Expr::compile("year+dno", fields);
    // The copy must stand alone: a is moved from two lines later, and b still has to evaluate
    // afterwards.
    Expr b = a;
    Expr c;
    c = std::move(a);
    EXPECT_EQ(b.eval(rec), text("2025-26D1   "));
    EXPECT_EQ(c.eval(rec), text("2025-26D1   "));
    EXPECT_EQ(c.text(), "year+dno");

    // A default Expr is the way to say no condition, since compiling empty or blank text throws.
    Expr none;
    EXPECT_EQ(none.text(), "");
    EXPECT_TRUE(none.eval(rec).isNull());
    // Here test is true although eval gives null, the reverse of a compiled expression, where a
    // null result counts as false.
    EXPECT_TRUE(none.test(rec));   // no condition: every record
    EXPECT_FALSE(none.usesVariables());
}

}  // namespace
