/*
 * Compiles dBase-style expressions over table fields into a tree and runs that tree against
 * records. Expr::compile hands the text to a Compiler, which cuts it into tokens, parses by
 * precedence, turns field names into indexes, checks kinds and computes literal-only parts at
 * once. Expr::eval and Expr::test build a short-lived Evaluator that walks the finished tree,
 * reading fields through FieldAccess and variables through one process-wide resolver. Kinds not
 * known while compiling are checked again while running, by the same binaryKind rules and kFuncs
 * table. sortKey stands apart and turns a value into text that can be ordered by its bytes.
 */
#include "platform/dbf/expr.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace tav::dbf {
namespace {

// What a node gives, as far as it is known when the expression is compiled.
// Any: not known (a variable, or a function whose result depends on its branch).
enum class Kind : uint8_t { Any, Text, Number, Date, Bool };

// Evaluator::eval has its own cases for literals, names, operators and logic, and passes the rest,
// from Dtos on, to function(). An op added to that last group therefore also needs a row in kFuncs
// and a case in function().
enum class Op : uint8_t {
    Const, Field, Var,
    Concat,        // text parts appended in order (text + text ...)
    Add, Sub, Mul, Div, Neg,
    Eq, Exact, Ne, Lt, Le, Gt, Ge,
    And, Or, Not,
    Dtos, Str, Upper, Lower, Alltrim, Ltrim, Rtrim, Left, Right, Substr, Padl, Padr,
    Val, Empty, Deleted, Recno, Year, Month, Day, Iif, Len, At, Ctod, Dtoc,
};

// One step of the compiled tree, owning its operands by value, so moving a Node moves its whole
// subtree. Which members count depends on op: constant for Const, index for Field, name for Var,
// args for operators and functions.
struct Node {
    Op op = Op::Const;
    Kind kind = Kind::Any;
    // Position in the FieldList given to compile(). Only this number is kept, so records evaluated
    // later must number their fields in the same order.
    int index = -1;        // field index
    // Zero means unknown. The sum of these only sizes the reserve() in Evaluator::concat, so an
    // inexact width costs a reallocation or some memory but never changes a result.
    int width = 0;         // text width when known in advance (fields, literals, DTOS)
    Value constant;
    std::string name;      // variable name (upper case) or function name
    std::vector<Node> args;
};

// One callable function: the compiler reads the row to check the argument count and kinds, the
// evaluator reads it again for arguments whose kind was unknown until then.
struct FuncInfo {
    std::string_view name;
    Op op;
    int minArgs, maxArgs;
    Kind result;
    // Three slots match the three-element argument array in Evaluator::function, so maxArgs must
    // not exceed 3 without widening both.
    std::array<Kind, 3> argKinds;
};

// A within a function's argument range means the argument is not checked, as for EMPTY or the two
// branches of IIF. In slots past maxArgs it is only filler.
constexpr Kind T = Kind::Text, N = Kind::Number, D = Kind::Date, B = Kind::Bool, A = Kind::Any;

// Names must be upper case, because the lexer upper-cases what it looks up. Where two rows share
// an op, funcOf returns the first: TRIM and RTRIM both use Op::Rtrim, so a run-time fault in a
// TRIM call names RTRIM. A function whose result depends on the record rather than on its
// arguments must also be excluded in Compiler::fold, as DELETED and RECNO are.
constexpr FuncInfo kFuncs[] = {
    {"DTOS", Op::Dtos, 1, 1, T, {D, A, A}},
    {"STR", Op::Str, 1, 3, T, {N, N, N}},
    {"UPPER", Op::Upper, 1, 1, T, {T, A, A}},
    {"LOWER", Op::Lower, 1, 1, T, {T, A, A}},
    {"ALLTRIM", Op::Alltrim, 1, 1, T, {T, A, A}},
    {"LTRIM", Op::Ltrim, 1, 1, T, {T, A, A}},
    {"RTRIM", Op::Rtrim, 1, 1, T, {T, A, A}},
    {"TRIM", Op::Rtrim, 1, 1, T, {T, A, A}},
    {"LEFT", Op::Left, 2, 2, T, {T, N, A}},
    {"RIGHT", Op::Right, 2, 2, T, {T, N, A}},
    {"SUBSTR", Op::Substr, 2, 3, T, {T, N, N}},
    {"PADL", Op::Padl, 2, 3, T, {T, N, T}},
    {"PADR", Op::Padr, 2, 3, T, {T, N, T}},
    {"VAL", Op::Val, 1, 1, N, {T, A, A}},
    {"EMPTY", Op::Empty, 1, 1, B, {A, A, A}},
    {"DELETED", Op::Deleted, 0, 0, B, {A, A, A}},
    {"RECNO", Op::Recno, 0, 0, N, {A, A, A}},
    {"YEAR", Op::Year, 1, 1, N, {D, A, A}},
    {"MONTH", Op::Month, 1, 1, N, {D, A, A}},
    {"DAY", Op::Day, 1, 1, N, {D, A, A}},
    {"IIF", Op::Iif, 3, 3, A, {B, A, A}},
    {"LEN", Op::Len, 1, 1, N, {T, A, A}},
    {"AT", Op::At, 2, 2, N, {T, T, A}},
    {"CTOD", Op::Ctod, 1, 1, D, {T, A, A}},
    {"DTOC", Op::Dtoc, 1, 1, T, {D, A, A}},
};

// Matches the full name only, so abbreviated function names are unknown. The null result is what
// call() reports as an unknown function.
const FuncInfo* findFunc(std::string_view upperName) {
    for (const FuncInfo& f : kFuncs)
        if (f.name == upperName) return &f;
    return nullptr;
}

// Finds the row again from the op alone, since a Node does not keep a pointer to its FuncInfo.
const FuncInfo& funcOf(Op op) {
    for (const FuncInfo& f : kFuncs)
        if (f.op == op) return f;
    return kFuncs[0];  // not reached: every function op is in the table
}

// A function-local static is built on first use, so the resolver can be set even while other
// files' globals are still being initialised.
VariableResolver& resolver() {
    static VariableResolver r;
    return r;
}

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Text: return "text";
        case Kind::Number: return "a number";
        case Kind::Date: return "a date";
        case Kind::Bool: return "a logical value";
        case Kind::Any: break;
    }
    return "a value";
}

// Relies on the order of alternatives in Value's variant: 1 text, 2 number, 3 date, 4 logical.
// Reordering them would silently mislabel values here. Null falls to Any, which is why callers
// that need a real kind test isNull() first.
Kind kindOf(const Value& v) {
    switch (v.storage().index()) {
        case 1: return Kind::Text;
        case 2: return Kind::Number;
        case 3: return Kind::Date;
        case 4: return Kind::Bool;
        default: return Kind::Any;
    }
}

// An unlisted type letter gives Any, so such a field compiles in any position and its value is
// checked when a record is read.
Kind kindOfFieldType(char type) {
    switch (type) {
        case 'C': case 'M': case 'V': return Kind::Text;
        case 'N': case 'F': case 'I': case 'Y': case 'B': return Kind::Number;
        case 'D': return Kind::Date;
        case 'L': return Kind::Bool;
        default: return Kind::Any;
    }
}

// Changes ASCII letters only and ignores the locale, so names compare the same way on every
// machine and other bytes stay as they are.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Folds both sides a character at a time, so looking a name up among the fields makes no temporary
// strings.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Returns a view into the caller's text, which must outlive the result. Blanks alone are removed,
// not tabs, and text made up of blanks becomes empty.
std::string_view rtrimmed(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

std::string_view ltrimmed(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

// Text order: bytes as unsigned, the shorter side padded with blanks.
int compareText(std::string_view a, std::string_view b) {
    size_t common = std::min(a.size(), b.size());
    // memcmp compares bytes as unsigned, so characters above 127 sort after ASCII whether or not
    // char is signed. The zero-length case is kept away from memcmp, as an empty view may hold a
    // null pointer.
    int c = common ? std::memcmp(a.data(), b.data(), common) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    // The common part is equal, so the tail of the longer side is compared with imaginary blanks.
    // "AB" and "AB  " tie. "ABC" is greater than "AB", but "AB" followed by a tab is less than
    // "AB", because a tab is below a blank.
    std::string_view rest = a.size() > common ? a.substr(common) : b.substr(common);
    int sign = a.size() > common ? 1 : -1;
    for (unsigned char ch : rest)
        if (ch != ' ') return ch < ' ' ? -sign : sign;
    return 0;
}

const char* opText(Op op) {
    switch (op) {
        case Op::Add: case Op::Concat: return "+";
        case Op::Sub: return "-";
        case Op::Mul: return "*";
        case Op::Div: return "/";
        default: return "?";
    }
}

// The kind an operator gives for operand kinds, or nothing with `fault` set when the
// operands do not fit. Any on either side is checked again when the expression runs.
std::optional<Kind> binaryKind(Op op, Kind a, Kind b, std::string& fault) {
    // With an unknown side the checks are loose on purpose: text + variable is taken as Text,
    // while variable + variable stays Any and is settled by the same function at run time, when
    // both kinds are known.
    bool known = a != Kind::Any && b != Kind::Any;
    switch (op) {
        case Op::Add: case Op::Concat:
            if (!known) return (a == Kind::Text || b == Kind::Text) ? Kind::Text : Kind::Any;
            if (a == b && (a == Kind::Text || a == Kind::Number)) return a;
            if ((a == Kind::Date && b == Kind::Number) || (a == Kind::Number && b == Kind::Date)) return Kind::Date;
            fault = "operator + needs two texts, two numbers, or a date and a number, not ";
            break;
        case Op::Sub:
            if (!known) return a == Kind::Text || b == Kind::Text ? Kind::Text : Kind::Any;
            if (a == b && (a == Kind::Text || a == Kind::Number)) return a;
            if (a == Kind::Date && b == Kind::Number) return Kind::Date;
            if (a == Kind::Date && b == Kind::Date) return Kind::Number;
            fault = "operator - needs two texts, two numbers, two dates, or a date and a number, not ";
            break;
        case Op::Mul: case Op::Div:
            // Unlike + and -, the result here is a number whatever an unknown side turns out to
            // be, and a known wrong kind on either side is refused at once.
            if ((a == Kind::Number || a == Kind::Any) && (b == Kind::Number || b == Kind::Any)) return Kind::Number;
            fault = std::string("operator ") + opText(op) + " needs two numbers, not ";
            break;
        default:  // comparisons
            // A comparison gives a logical value even when a side is unknown; Evaluator::compare
            // then rejects unequal kinds.
            if (!known || a == b) return Kind::Bool;
            fault = "cannot compare ";
            fault += kindName(a);
            fault += " with ";
            fault += kindName(b);
            return std::nullopt;
    }
    // The arithmetic messages end in "not ", so the two kinds complete the sentence. The
    // comparison message is built whole above and returns before this point.
    fault += kindName(a);
    fault += " and ";
    fault += kindName(b);
    return std::nullopt;
}

// Stands in for a record while literals are folded. Folding reaches only nodes whose operands are
// all Const, so field() is not consulted for a real value.
class NoRecord : public FieldAccess {
public:
    Value field(int) const override { return Value(); }
};

// Runs a compiled tree against one record.
class Evaluator {
public:
    // Keeps a view of the text and a reference to the record, copying neither. Both must outlive
    // the evaluator, which holds here because one is built for a single evaluation.
    Evaluator(std::string_view exprText, const FieldAccess& rec) : text_(exprText), rec_(rec) {}

    // Marked noreturn so that value-returning methods may end in a call to it without a return
    // statement after it.
    [[noreturn]] void fail(const std::string& message) const {
        throw DbfError("expression \"" + std::string(text_) + "\": " + message);
    }

    // Recursive walk of the tree. Null passes through arithmetic, concatenation and most functions
    // as null, but turns into false in comparisons and logic. It does not change the node, so one
    // tree can be run for record after record.
    Value eval(const Node& n) const {
        switch (n.op) {
            case Op::Const: return n.constant;
            case Op::Field: return rec_.field(n.index);
            case Op::Var: return variable(n);
            case Op::Concat: return concat(n);
            case Op::Add: case Op::Sub: case Op::Mul: case Op::Div:
                return arithmetic(n.op, eval(n.args[0]), eval(n.args[1]));
            case Op::Neg: {
                Value v = eval(n.args[0]);
                if (v.isNull()) return v;
                if (!v.isNumber()) fail(std::string("unary - needs a number, not ") + kindName(kindOf(v)));
                return Value(-v.number());
            }
            case Op::Eq: case Op::Exact: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
                return Value(compare(n.op, eval(n.args[0]), eval(n.args[1])));
            case Op::And:
                // The C++ && and || give short-circuit evaluation: a right side that would fail,
                // such as an undefined variable, goes unnoticed when the left side already decides
                // the result.
                return Value(truth(n.args[0], "AND") && truth(n.args[1], "AND"));
            case Op::Or:
                return Value(truth(n.args[0], "OR") || truth(n.args[1], "OR"));
            case Op::Not:
                // As null counts as false, NOT of a null value is true. Likewise NOT (x = 1) is
                // true when x is null, since the comparison gives false.
                return Value(!truth(n.args[0], "NOT"));
            default:
                return function(n);
        }
    }

    // A logical operand; null counts as false.
    bool truth(const Node& n, const char* what) const {
        // Null has to be accepted before failing, since kindOf cannot tell it apart from an
        // unknown kind.
        Value v = eval(n);
        if (v.isBool()) return v.boolean();
        if (v.isNull()) return false;
        fail(std::string(what) + " needs a logical value, not " + kindName(kindOf(v)));
    }

private:
    Value variable(const Node& n) const {
        const VariableResolver& r = resolver();
        std::optional<Value> v;
        // The resolver is asked at each evaluation, so a changed variable or a newly set resolver
        // affects expressions compiled earlier. No resolver and no answer from it end in the same
        // error, while an answer that holds null is a defined variable and is passed on.
        if (r) v = r(n.name);
        if (!v) fail("variable " + n.name + " is not defined");
        return std::move(*v);
    }

    // Appends one part of a concatenation; false when the part is null.
    bool append(const Node& n, std::string& out) const {
        switch (n.op) {
            case Op::Const:
                // No kind check is needed: the compiler puts a literal into a Concat only after
                // binaryKind has accepted it as text.
                out += n.constant.text();
                return true;
            // DTOS is written straight into the output to save a temporary string per record,
            // which helps for keys such as NAME + DTOS(DAY). This skips function(), so its null
            // and kind checks are repeated here.
            case Op::Dtos: {
                Value d = eval(n.args[0]);
                if (d.isNull()) return false;
                if (!d.isDate()) fail(std::string("DTOS needs a date, not ") + kindName(kindOf(d)));
                appendDtos(d.date(), out);
                return true;
            }
            default: {
                Value v = eval(n);
                // Borrowing the string from the variant avoids a copy. Another kind can turn up
                // here when the part was Any at compile time, for instance a variable holding a
                // number.
                if (const std::string* s = std::get_if<std::string>(&v.storage())) {
                    out += *s;
                    return true;
                }
                if (v.isNull()) return false;
                fail(std::string("operator + needs two texts, two numbers, or a date and a number, not text and ") +
                     kindName(kindOf(v)));
            }
        }
    }

    static void appendDtos(Date d, std::string& out) {
        // An empty date takes eight blanks, so the parts that follow stay in their columns.
        if (d.isEmpty()) { out.append(8, ' '); return; }
        int y = d.year(), m = d.month(), day = d.day();
        char buf[8];
        // Digits are filled from the right, which gives leading zeros: year 987 becomes "0987". A
        // DTOS call outside a concatenation uses Date::dtos() instead, so both must produce the
        // same text.
        for (int i = 3; i >= 0; --i) { buf[i] = char('0' + y % 10); y /= 10; }
        buf[4] = char('0' + m / 10); buf[5] = char('0' + m % 10);
        buf[6] = char('0' + day / 10); buf[7] = char('0' + day % 10);
        out.append(buf, 8);
    }

    Value concat(const Node& n) const {
        std::string out;
        out.reserve(size_t(n.width));
        // One null part makes the whole result null, and the parts after it are not evaluated.
        for (const Node& part : n.args)
            if (!append(part, out)) return Value();
        return Value(std::move(out));
    }

    // A date moved by a number of days; a date beyond the calendar is refused.
    Value shifted(Date d, Decimal days, bool back) const {
        // An empty date stays empty however many days are added, so records with a blank date do
        // not raise an error.
        if (d.isEmpty()) return Value(Date());
        const int64_t n = days.toInt();
        // Worked out in 64 bits and range-checked before narrowing; cast straight to 32 bits, a
        // huge day count could wrap round to a plausible date. Results outside the range become an
        // empty date, so they meet the same refusal as those fromJulian turns down.
        const int64_t jdn = back ? int64_t(d.julian()) - n : int64_t(d.julian()) + n;
        Date out = jdn >= INT32_MIN && jdn <= INT32_MAX ? Date::fromJulian(int32_t(jdn)) : Date();
        if (out.isEmpty())
            fail(d.dtos() + (back ? " - " : " + ") + days.toString() + " days is not a date between the years 1 and 9999");
        return Value(out);
    }

    Decimal sum(Decimal a, Decimal b, bool minus) const {
        int64_t raw;
        // Both raw amounts carry the same scale, so adding them as integers is exact. The builtins
        // report overflow instead of wrapping, and the message shows both operands.
        if (minus ? __builtin_sub_overflow(a.raw(), b.raw(), &raw) : __builtin_add_overflow(a.raw(), b.raw(), &raw))
            fail(a.toString() + (minus ? " - " : " + ") + b.toString() + " is larger than a number can hold");
        return Decimal::fromRaw(raw);
    }

    // Handles kinds proven at compile time and kinds seen only now. The binaryKind call repeats
    // the compile-time rule on the real values; once it has passed, the cases below can infer the
    // second kind from the first.
    Value arithmetic(Op op, const Value& a, const Value& b) const {
        if (a.isNull() || b.isNull()) return Value();
        Kind ka = kindOf(a), kb = kindOf(b);
        std::string fault;
        if (!binaryKind(op, ka, kb, fault)) fail(fault);
        switch (op) {
            case Op::Add:
                // Reached when neither side was known to be text while compiling, such as variable
                // + variable. Otherwise the compiler would have built a Concat node.
                if (ka == Kind::Text) {
                    std::string s;
                    s.reserve(a.text().size() + b.text().size());
                    s += a.text();
                    s += b.text();
                    return Value(std::move(s));
                }
                if (ka == Kind::Number && kb == Kind::Number) return Value(sum(a.number(), b.number(), false));
                if (ka == Kind::Date) return shifted(a.date(), b.number(), false);
                // The number stands on the left here, so the operands are swapped: 5 + date moves
                // the date just as date + 5 does.
                return shifted(b.date(), a.number(), false);
            case Op::Sub:
                if (ka == Kind::Text) {
                    // dBase's "-" on text: the left side's trailing blanks move to the end.
                    std::string_view left = a.text();
                    // The total length is kept. "AB  " - "CD" has core "AB" and two blanks to
                    // move, giving "ABCD  ".
                    std::string_view core = rtrimmed(left);
                    std::string s;
                    s.reserve(left.size() + b.text().size());
                    s.append(core);
                    s.append(b.text());
                    s.append(left.size() - core.size(), ' ');
                    return Value(std::move(s));
                }
                if (ka == Kind::Number) return Value(sum(a.number(), b.number(), true));
                if (kb == Kind::Number) return shifted(a.date(), b.number(), true);
                // A day count from or to an empty date is defined as 0, not as a distance to the
                // empty date's julian number.
                if (a.date().isEmpty() || b.date().isEmpty()) return Value(0);
                return Value(int64_t(a.date().julian()) - b.date().julian());
            case Op::Mul: return Value(a.number() * b.number());
            default: return Value(a.number() / b.number());
        }
    }

    // A null on either side makes the answer false for each operator, so both x = y and x <> y are
    // false when x is null.
    bool compare(Op op, const Value& a, const Value& b) const {
        if (a.isNull() || b.isNull()) return false;
        Kind ka = kindOf(a), kb = kindOf(b);
        if (ka != kb) {
            std::string fault;
            // Both kinds are known and differ, so binaryKind is certain to fill in the message;
            // its result is not needed.
            binaryKind(op, ka, kb, fault);
            fail(fault);
        }
        int c = 0;
        switch (ka) {
            case Kind::Text:
                if (op == Op::Exact) return a.text() == b.text();
                // Equality ignores trailing blanks, as fields are padded to their width: "AB" =
                // "AB   " is true, while == compares the full length. Comparing the outcome with
                // (op == Op::Eq) flips it for Ne.
                if (op == Op::Eq || op == Op::Ne) return (rtrimmed(a.text()) == rtrimmed(b.text())) == (op == Op::Eq);
                c = compareText(a.text(), b.text());
                break;
            case Kind::Number: c = a.number() < b.number() ? -1 : a.number() == b.number() ? 0 : 1; break;
            case Kind::Date: c = a.date() < b.date() ? -1 : a.date() == b.date() ? 0 : 1; break;
            default: c = int(a.boolean()) - int(b.boolean()); break;
        }
        switch (op) {
            case Op::Eq: case Op::Exact: return c == 0;
            case Op::Ne: return c != 0;
            case Op::Lt: return c < 0;
            case Op::Le: return c <= 0;
            case Op::Gt: return c > 0;
            default: return c >= 0;
        }
    }

    // Limits lengths and widths to 0..65535 before they become size_t. A negative count would
    // otherwise turn into an enormous one; it now means zero characters.
    static int clampCount(Decimal d) {
        int64_t n = d.toInt();
        return int(std::clamp<int64_t>(n, 0, 65535));
    }

    // Empty by kind: text with nothing but blanks, tabs or line ends, zero, an empty date, false.
    // The default branch makes null empty too.
    static bool isEmptyValue(const Value& v) {
        switch (kindOf(v)) {
            case Kind::Text:
                return v.text().find_first_not_of(" \t\r\n") == std::string::npos;
            case Kind::Number: return v.number().isZero();
            case Kind::Date: return v.date().isEmpty();
            case Kind::Bool: return !v.boolean();
            default: return true;
        }
    }

    static std::string str(Decimal n, int width, int decimals) {
        decimals = std::clamp(decimals, 0, 255);
        // toString is asked for no more decimals than the type stores; places beyond kScale are
        // filled with zeros on the next line.
        std::string s = n.toString(std::min(decimals, Decimal::kScale));
        if (decimals > Decimal::kScale) s.append(size_t(decimals - Decimal::kScale), '0');
        // A number that does not fit is shown as asterisks, not cut, because a shortened number
        // would look valid: STR(12345, 3) gives "***". The subtraction below depends on this test,
        // or it would wrap.
        if (int(s.size()) > width) return std::string(size_t(width), '*');
        s.insert(0, size_t(width) - s.size(), ' ');
        return s;
    }

    static Decimal val(std::string_view s) {
        // Cuts out the longest numeric start and leaves its conversion to parseOrZero: from "
        // -12.5kg" it passes on "-12.5". Text with no number at its start passes on an empty
        // piece.
        size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t start = i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i < s.size() && s[i] == '.') {
            ++i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        }
        return Decimal::parseOrZero(s.substr(start, i - start));
    }

    // "DD/MM/YYYY" (one or two digits of day and month; / - or . between them).
    static Date ctod(std::string_view s) {
        // Outer blanks are dropped first, so a padded field still ends right after the year, as
        // the last check demands.
        s = rtrimmed(ltrimmed(s));
        int parts[3] = {0, 0, 0};
        size_t i = 0;
        for (int p = 0; p < 3; ++p) {
            size_t begin = i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') parts[p] = parts[p] * 10 + (s[i++] - '0');
            size_t len = i - begin;
            if (p < 2) {
                // The two separators need not match. "1/2/2024" is read as day 1, month 2;
                // "1/2/24" gives an empty date because the year must have four digits. Malformed
                // text leads to an empty date, not to an error.
                if (len < 1 || len > 2 || i >= s.size() || (s[i] != '/' && s[i] != '-' && s[i] != '.')) return Date();
                ++i;
            } else if (len != 4 || i != s.size()) {
                return Date();
            }
        }
        return Date(parts[2], parts[1], parts[0]);
    }

    Value function(const Node& n) const {
        // These ops come first because they must not go through the general argument loop: DELETED
        // and RECNO read the record, EMPTY has to see null itself, and IIF may evaluate only the
        // branch it takes.
        switch (n.op) {
            case Op::Deleted: return Value(rec_.deleted());
            case Op::Recno: return Value(int64_t(rec_.recno()));
            case Op::Empty: return Value(isEmptyValue(eval(n.args[0])));
            case Op::Iif: {
                Value c = eval(n.args[0]);
                if (!c.isBool() && !c.isNull()) fail(std::string("IIF needs a logical condition, not ") + kindName(kindOf(c)));
                // Only the chosen branch runs, so the other one may contain something that would
                // fail for this record.
                return eval(n.args[c.boolean() ? 1 : 2]);
            }
            default: break;
        }
        const FuncInfo& f = funcOf(n.op);
        std::array<Value, 3> a;
        // Arguments are evaluated from left to right. The first null ends the call with null,
        // before later arguments are evaluated or their kinds checked, so the cases below can use
        // number(), text() and date() directly.
        for (size_t i = 0; i < n.args.size(); ++i) {
            a[i] = eval(n.args[i]);
            if (a[i].isNull()) return Value();
            Kind want = f.argKinds[i];
            // Repeats the check made in Compiler::call, for arguments whose kind was Any at that
            // time.
            if (want != Kind::Any && kindOf(a[i]) != want)
                fail(std::string(f.name) + " needs " + kindName(want) + " as argument " + std::to_string(i + 1) +
                     ", not " + kindName(kindOf(a[i])));
        }
        switch (n.op) {
            case Op::Dtos: return Value(a[0].date().dtos());
            case Op::Dtoc: return Value(a[0].date().dmy());
            case Op::Str: {
                // STR defaults to width 10 and no decimals. Clamping happens in 64 bits before the
                // cast to int, so a huge argument becomes 255.
                int width = n.args.size() > 1 ? int(std::clamp<int64_t>(a[1].number().toInt(), 0, 255)) : 10;
                int dec = n.args.size() > 2 ? int(std::clamp<int64_t>(a[2].number().toInt(), 0, 255)) : 0;
                return Value(str(a[0].number(), width, dec));
            }
            case Op::Upper: case Op::Lower: {
                std::string s = a[0].text();
                char from = n.op == Op::Upper ? 'a' : 'A';
                // Upper and lower case ASCII letters differ only in bit 0x20, so one XOR converts
                // either way: 'a' (0x61) becomes 'A' (0x41). The range test keeps other bytes,
                // accented letters included, as they are.
                for (char& c : s)
                    if (c >= from && c <= from + 25) c = char(c ^ 0x20);
                return Value(std::move(s));
            }
            case Op::Alltrim: return Value(rtrimmed(ltrimmed(a[0].text())));
            case Op::Ltrim: return Value(ltrimmed(a[0].text()));
            case Op::Rtrim: return Value(rtrimmed(a[0].text()));
            case Op::Left: {
                std::string_view s = a[0].text();
                return Value(s.substr(0, size_t(clampCount(a[1].number()))));
            }
            case Op::Right: {
                std::string_view s = a[0].text();
                // Limits the count to the text length, as the subtraction below would wrap for a
                // larger one.
                size_t k = std::min(s.size(), size_t(clampCount(a[1].number())));
                return Value(s.substr(s.size() - k));
            }
            case Op::Substr: {
                std::string_view s = a[0].text();
                // Positions count from 1, and a lower start is taken as 1 without shortening the
                // length: SUBSTR("ABC", 0, 2) gives "AB".
                int64_t start = std::max<int64_t>(a[1].number().toInt(), 1);
                // Must come before substr, which throws when its start lies beyond the end. With
                // no third argument, npos takes the rest of the text.
                if (start > int64_t(s.size())) return Value("");
                size_t len = n.args.size() > 2 ? size_t(clampCount(a[2].number())) : std::string_view::npos;
                return Value(s.substr(size_t(start - 1), len));
            }
            case Op::Padl: case Op::Padr: {
                std::string_view s = a[0].text();
                size_t width = size_t(clampCount(a[1].number()));
                // Only the first byte of the third argument is used, and an empty one means a
                // blank.
                char fill = n.args.size() > 2 && !a[2].text().empty() ? a[2].text()[0] : ' ';
                // Both functions cut overlong text on the right: PADL("ABCD", 2) gives "AB", not
                // "CD". Shorter text is filled on the side the name tells: PADL("7", 3, "0") gives
                // "007".
                if (s.size() >= width) return Value(s.substr(0, width));
                std::string out;
                out.reserve(width);
                if (n.op == Op::Padl) out.append(width - s.size(), fill);
                out.append(s);
                if (n.op == Op::Padr) out.append(width - s.size(), fill);
                return Value(std::move(out));
            }
            case Op::Val: return Value(val(a[0].text()));
            case Op::Year: return Value(a[0].date().year());
            case Op::Month: return Value(a[0].date().month());
            case Op::Day: return Value(a[0].date().day());
            case Op::Len: return Value(int64_t(a[0].text().size()));
            case Op::At: {
                const std::string& needle = a[0].text();
                // find() would report an empty needle at offset 0, hence position 1; it is defined
                // as not found instead.
                if (needle.empty()) return Value(0);
                size_t at = a[1].text().find(needle);
                // Turns the zero-based offset into a position from 1 and leaves 0 for not found:
                // AT("C", "ABC") finds offset 2 and gives 3.
                return Value(at == std::string::npos ? int64_t(0) : int64_t(at) + 1);
            }
            case Op::Ctod: return Value(ctod(a[0].text()));
            default: break;
        }
        // Reached only if an op was added to the table without a case above.
        fail("internal fault: unknown operation");
    }

    std::string_view text_;
    const FieldAccess& rec_;
};

// ---- compiling ----

enum class Tok : uint8_t {
    End, Number, String, Name, Var, True, False,
    LParen, RParen, Comma, Plus, Minus, Star, Slash,
    Eq, Exact, Ne, Lt, Le, Gt, Ge, And, Or, Not,
};

// pos and len describe the source as typed, so messages can quote the user's own spelling, while
// text is prepared for lookup.
struct Token {
    Tok type = Tok::End;
    size_t pos = 0;     // offset in the text
    size_t len = 0;
    std::string text;   // names upper-cased; text literals as written
    Decimal number;
};

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Used once per expression: lex() fills tokens_ completely, then the parse methods consume them
// from the loosest binding (OR) down to single values. tokens_ no longer grows by then, so
// references and pointers to tokens stay valid through the recursion.
class Compiler {
public:
    Compiler(std::string_view text, const FieldList& fields) : text_(text), fields_(fields) {}

    Node run() {
        lex();
        // lex() ends with an End token even for blank text, so a single token means there was
        // nothing to parse.
        if (tokens_.size() == 1) fail("is empty");
        Node root = parseOr();
        // The parser stops at the first token it cannot attach. Without this test the second value
        // in "1 2" would be dropped silently.
        if (peek().type != Tok::End) fail("unexpected " + describe(peek()) + at(peek()));
        return root;
    }

    // True once a variable has been parsed, even if it stood in an IIF branch that was then
    // discarded because its condition was a literal.
    bool usesVariables() const { return usesVariables_; }

private:
    [[noreturn]] void fail(const std::string& message) const {
        throw DbfError("expression \"" + std::string(text_) + "\": " + message);
    }

    // Offsets count from 0 inside and from 1 in messages.
    std::string at(size_t pos) const { return " at position " + std::to_string(pos + 1); }
    std::string at(const Token& t) const { return at(t.pos); }

    std::string describe(const Token& t) const {
        if (t.type == Tok::End) return "end of expression";
        return "'" + std::string(text_.substr(t.pos, t.len)) + "'";
    }

    // ---- tokens ----

    // ".AND." and the like at `i`: the token type and its length, or End.
    std::pair<Tok, size_t> dotWord(size_t i) const {
        static constexpr std::pair<std::string_view, Tok> kWords[] = {
            {"AND", Tok::And}, {"OR", Tok::Or}, {"NOT", Tok::Not}, {"T", Tok::True},
            {"F", Tok::False}, {"Y", Tok::True}, {"N", Tok::False}};
        if (i >= text_.size() || text_[i] != '.') return {Tok::End, 0};
        size_t j = i + 1;
        while (j < text_.size() && isNameStart(text_[j])) ++j;
        if (j >= text_.size() || text_[j] != '.') return {Tok::End, 0};
        std::string word = upper(text_.substr(i + 1, j - i - 1));
        // The returned length covers both dots, so .AND. counts 5. The words are matched in full:
        // .TRUE. is not a known word.
        for (auto& [w, t] : kWords)
            if (w == word) return {t, j + 1 - i};
        return {Tok::End, 0};
    }

    size_t readName(size_t i) const {
        while (i < text_.size() && isNameChar(text_[i])) ++i;
        return i;
    }

    // The order of the tests matters. Digits are tried before a lone dot, so .5 is a number and
    // .AND. a word, and names come before the operator switch.
    void lex() {
        size_t i = 0, n = text_.size();
        auto push = [&](Tok type, size_t pos, size_t len, std::string text = {}) {
            Token t;
            t.type = type; t.pos = pos; t.len = len; t.text = std::move(text);
            tokens_.push_back(std::move(t));
        };
        while (i < n) {
            char c = text_[i];
            size_t start = i;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') { ++i; continue; }
            if (isNameStart(c)) {
                i = readName(i);
                std::string name = upper(text_.substr(start, i - start));
                bool arrow = i + 1 < n && text_[i] == '-' && text_[i + 1] == '>';
                // A dot after a name is ambiguous. In M.COUNT it introduces a variable, but in
                // X.AND.Y it opens an operator, so the name ends there if dotWord recognises a
                // dotted word.
                bool dot = i + 1 < n && text_[i] == '.' && isNameStart(text_[i + 1]) && dotWord(i).first == Tok::End;
                if (arrow || dot) {
                    if (name != "M")
                        fail("unknown alias " + name + at(start) + " (only M for variables)");
                    // Skips the separator, two characters for -> and one for a dot. Spaces are not
                    // allowed on either side of it.
                    size_t nameStart = i + (arrow ? 2 : 1);
                    if (nameStart >= n || !isNameStart(text_[nameStart])) fail("name expected" + at(nameStart));
                    i = readName(nameStart);
                    push(Tok::Var, start, i - start, upper(text_.substr(nameStart, i - nameStart)));
                } else if (name == "AND") {
                    // AND, OR and NOT are reserved without dots too, so a field of that name
                    // cannot be reached; a variable can, as M->AND.
                    push(Tok::And, start, i - start);
                } else if (name == "OR") {
                    push(Tok::Or, start, i - start);
                } else if (name == "NOT") {
                    push(Tok::Not, start, i - start);
                } else {
                    push(Tok::Name, start, i - start, std::move(name));
                }
                continue;
            }
            if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text_[i + 1]))) {
                while (i < n && isDigit(text_[i])) ++i;
                // The dot is taken only when a digit follows, which keeps 1.AND.2 readable as a
                // number and an operator. A sign is not part of the number; it becomes its own
                // token.
                if (i + 1 < n && text_[i] == '.' && isDigit(text_[i + 1])) {
                    ++i;
                    while (i < n && isDigit(text_[i])) ++i;
                }
                auto value = Decimal::parse(text_.substr(start, i - start));
                if (!value) fail("number too large" + at(start));
                push(Tok::Number, start, i - start);
                tokens_.back().number = *value;
                continue;
            }
            if (c == '.') {
                auto [type, len] = dotWord(i);
                if (type == Tok::End) fail("unexpected '.'" + at(i));
                push(type, i, len);
                i += len;
                continue;
            }
            if (c == '"' || c == '\'' || c == '[') {
                char close = c == '[' ? ']' : c;
                // There is no escape character: the text runs to the first closing mark. To
                // include one kind of quote, another delimiter must be used, such as [it's].
                size_t end = text_.find(close, i + 1);
                if (end == std::string_view::npos) fail("text not closed" + at(i));
                push(Tok::String, i, end + 1 - i, std::string(text_.substr(i + 1, end - i - 1)));
                i = end + 1;
                continue;
            }
            auto two = [&](char second) { return i + 1 < n && text_[i + 1] == second; };
            switch (c) {
                case '(': push(Tok::LParen, i, 1); break;
                case ')': push(Tok::RParen, i, 1); break;
                case ',': push(Tok::Comma, i, 1); break;
                case '+': push(Tok::Plus, i, 1); break;
                case '-': push(Tok::Minus, i, 1); break;
                case '*': push(Tok::Star, i, 1); break;
                case '/': push(Tok::Slash, i, 1); break;
                case '#': push(Tok::Ne, i, 1); break;
                // Two-character operators are tested before their one-character beginnings;
                // otherwise == would be read as two equals signs.
                case '=': two('=') ? push(Tok::Exact, i, 2) : push(Tok::Eq, i, 1); break;
                case '!': two('=') ? push(Tok::Ne, i, 2) : push(Tok::Not, i, 1); break;
                case '<':
                    if (two('>')) push(Tok::Ne, i, 2);
                    else if (two('=')) push(Tok::Le, i, 2);
                    else push(Tok::Lt, i, 1);
                    break;
                case '>': two('=') ? push(Tok::Ge, i, 2) : push(Tok::Gt, i, 1); break;
                default: fail(std::string("unexpected character '") + c + "'" + at(i));
            }
            // Moves on by the length just pushed, so the lengths given in the switch must equal
            // the characters consumed.
            i += tokens_.back().len;
        }
        push(Tok::End, n, 0);
    }

    const Token& peek() const { return tokens_[pos_]; }
    // Stays on the final End token instead of running past it, so peek() remains valid after
    // premature ends such as "1 +".
    const Token& next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    bool accept(Tok t) {
        if (peek().type != t) return false;
        next();
        return true;
    }
    void expect(Tok t, const char* what) {
        if (!accept(t)) fail(std::string(what) + " expected" + at(peek()));
    }

    // ---- tree ----

    struct DepthGuard {
        Compiler& c;
        explicit DepthGuard(Compiler& compiler) : c(compiler) {
            if (++c.depth_ > 200) c.fail("nested too deeply");
        }
        ~DepthGuard() { --c.depth_; }
    };

    // Kind and width are read before the value is moved into the node; afterwards v must not be
    // used.
    static Node constant(Value v) {
        Node n;
        n.op = Op::Const;
        n.kind = kindOf(v);
        if (n.kind == Kind::Text) n.width = int(v.text().size());
        n.constant = std::move(v);
        return n;
    }

    // Replaces a node whose operands are all literals by its value.
    Node fold(Node n) const {
        // One non-literal operand is enough to keep the node for run time. A node without operands
        // passes this loop, so DELETED and RECNO need the next test, or they would be frozen to
        // NoRecord's answers.
        for (const Node& a : n.args)
            if (a.op != Op::Const) return n;
        if (n.op == Op::Deleted || n.op == Op::Recno) return n;
        NoRecord none;
        // Uses the run-time code itself, so folded and unfolded expressions agree. Errors between
        // literals, such as a sum too large to hold, thereby appear when compiling.
        return constant(Evaluator(text_, none).eval(n));
    }

    Node binary(Op op, Node l, Node r, const Token& where) {
        std::string fault;
        std::optional<Kind> kind = binaryKind(op, l.kind, r.kind, fault);
        if (!kind) fail(fault + at(where));
        // If either side is known to be text the sum becomes a Concat, and an unknown other side
        // is checked in append(). The rest keeps its own op.
        if (op == Op::Add && *kind == Kind::Text) return concat(std::move(l), std::move(r));
        Node n;
        n.op = op;
        n.kind = *kind;
        n.args.push_back(std::move(l));
        n.args.push_back(std::move(r));
        return fold(std::move(n));
    }

    // Text + text: one flat list of parts, neighbouring literals joined.
    Node concat(Node l, Node r) {
        Node n;
        n.op = Op::Concat;
        n.kind = Kind::Text;
        for (Node* side : {&l, &r}) {
            std::vector<Node> parts;
            // A side that is already a Concat gives up its parts, so a + b + c becomes one node
            // with three parts and is built in a single buffer, without a string for each partial
            // sum.
            if (side->op == Op::Concat) parts = std::move(side->args);
            else parts.push_back(std::move(*side));
            for (Node& p : parts) {
                // Joins literals that have become neighbours: NAME + "-" + "X" ends up as NAME and
                // "-X". The order is untouched.
                if (p.op == Op::Const && !n.args.empty() && n.args.back().op == Op::Const) {
                    std::string joined = n.args.back().constant.text() + p.constant.text();
                    n.args.back() = constant(Value(std::move(joined)));
                } else {
                    n.args.push_back(std::move(p));
                }
            }
        }
        // When both sides were literals a single joined one remains and replaces the Concat, so
        // enclosing nodes can fold further.
        if (n.args.size() == 1 && n.args[0].op == Op::Const) return std::move(n.args[0]);
        // Parts of unknown width are guessed at 16. A character field of width 10, a DTOS (8) and
        // an UPPER call (16) reserve 34.
        for (const Node& p : n.args) n.width += p.width > 0 ? p.width : 16;
        return n;
    }

    // Each level loops and makes the result so far the left operand, so operators of equal rank
    // group from the left: 1 - 2 - 3 is (1 - 2) - 3.
    Node parseOr() {
        Node l = parseAnd();
        while (peek().type == Tok::Or) {
            const Token& t = next();
            l = logical(Op::Or, std::move(l), parseAnd(), t);
        }
        return l;
    }

    Node parseAnd() {
        Node l = parseNot();
        while (peek().type == Tok::And) {
            const Token& t = next();
            l = logical(Op::And, std::move(l), parseNot(), t);
        }
        return l;
    }

    void needLogical(const Node& n, const char* what, const Token& where) const {
        // Any is let through, because Evaluator::truth tests the value when the expression runs.
        if (n.kind != Kind::Any && n.kind != Kind::Bool)
            fail(std::string(what) + " needs a logical value, not " + kindName(n.kind) + at(where));
    }

    Node logical(Op op, Node l, Node r, const Token& where) {
        const char* what = op == Op::And ? "AND" : "OR";
        needLogical(l, what, where);
        needLogical(r, what, where);
        Node n;
        n.op = op;
        n.kind = Kind::Bool;
        n.args.push_back(std::move(l));
        n.args.push_back(std::move(r));
        return fold(std::move(n));
    }

    Node parseNot() {
        if (peek().type == Tok::Not) {
            const Token& t = next();
            DepthGuard guard(*this);
            // Calls itself so that NOT NOT x works, then drops to comparisons. NOT therefore binds
            // more loosely than =, and NOT a = b means NOT (a = b).
            Node operand = parseNot();
            needLogical(operand, "NOT", t);
            Node n;
            n.op = Op::Not;
            n.kind = Kind::Bool;
            n.args.push_back(std::move(operand));
            return fold(std::move(n));
        }
        return parseComparison();
    }

    Node parseComparison() {
        Node l = parseAdditive();
        // Comparisons may be chained, but each result is a logical value: 1 < 2 = .T. reads as (1
        // < 2) = .T., while 1 < 2 < 3 is refused for comparing a logical value with a number.
        for (;;) {
            Op op;
            switch (peek().type) {
                case Tok::Eq: op = Op::Eq; break;
                case Tok::Exact: op = Op::Exact; break;
                case Tok::Ne: op = Op::Ne; break;
                case Tok::Lt: op = Op::Lt; break;
                case Tok::Le: op = Op::Le; break;
                case Tok::Gt: op = Op::Gt; break;
                case Tok::Ge: op = Op::Ge; break;
                default: return l;
            }
            const Token& t = next();
            l = binary(op, std::move(l), parseAdditive(), t);
        }
    }

    Node parseAdditive() {
        Node l = parseMultiplicative();
        while (peek().type == Tok::Plus || peek().type == Tok::Minus) {
            const Token& t = next();
            l = binary(t.type == Tok::Plus ? Op::Add : Op::Sub, std::move(l), parseMultiplicative(), t);
        }
        return l;
    }

    Node parseMultiplicative() {
        Node l = parseUnary();
        while (peek().type == Tok::Star || peek().type == Tok::Slash) {
            const Token& t = next();
            l = binary(t.type == Tok::Star ? Op::Mul : Op::Div, std::move(l), parseUnary(), t);
        }
        return l;
    }

    Node parseUnary() {
        if (peek().type == Tok::Minus || peek().type == Tok::Plus) {
            const Token& t = next();
            DepthGuard guard(*this);
            Node operand = parseUnary();
            if (operand.kind != Kind::Any && operand.kind != Kind::Number)
                fail(std::string("unary ") + (t.type == Tok::Minus ? "-" : "+") + " needs a number, not " +
                     kindName(operand.kind) + at(t));
            // Unary plus leaves no node behind. An operand of unknown kind is therefore passed on
            // as it is, without a number check at run time.
            if (t.type == Tok::Plus) return operand;
            Node n;
            n.op = Op::Neg;
            n.kind = Kind::Number;
            n.args.push_back(std::move(operand));
            return fold(std::move(n));
        }
        return parsePrimary();
    }

    Node parsePrimary() {
        DepthGuard guard(*this);
        const Token& t = next();
        switch (t.type) {
            case Tok::Number: return constant(Value(t.number));
            case Tok::String: return constant(Value(t.text));
            case Tok::True: return constant(Value(true));
            case Tok::False: return constant(Value(false));
            case Tok::LParen: {
                Node inner = parseOr();
                expect(Tok::RParen, "')'");
                return inner;
            }
            case Tok::Var: return variable(t.text);
            case Tok::Name:
                // A parenthesis after a name always means a function, so a field that shares a
                // function's name is still usable without one.
                if (peek().type == Tok::LParen) return call(t);
                // Fields win over variables of the same name, and the first match counts; writing
                // M. or M-> before the name skips this search.
                for (size_t i = 0; i < fields_.size(); ++i) {
                    if (equalsNoCase(fields_[i].name, t.text)) {
                        Node n;
                        n.op = Op::Field;
                        n.index = int(i);
                        n.kind = kindOfFieldType(fields_[i].type);
                        // Only type C declares its text length here. A memo is text as well, but
                        // its width stays 0 and is guessed in concat().
                        if (n.kind == Kind::Text && fields_[i].type == 'C') n.width = fields_[i].width;
                        return n;
                    }
                }
                // A name that is neither field nor function call is assumed to be a variable, so a
                // misspelt field compiles and fails only when evaluated.
                return variable(t.text);
            case Tok::End: fail("value expected at end of expression");
            default: fail("value expected" + at(t) + ", not " + describe(t));
        }
    }

    // Leaves the kind at Any, which postpones the kind checks on this value to the evaluator.
    Node variable(const std::string& name) {
        usesVariables_ = true;
        Node n;
        n.op = Op::Var;
        n.name = name;
        return n;
    }

    Node call(const Token& nameToken) {
        const FuncInfo* f = findFunc(nameToken.text);
        if (!f) fail("unknown function " + nameToken.text);
        expect(Tok::LParen, "'('");
        Node n;
        n.op = f->op;
        n.kind = f->result;
        n.name = nameToken.text;
        std::vector<const Token*> argTokens;
        // Text that ends right after the opening parenthesis skips the loop, so the error is the
        // missing ')' and not a missing value.
        if (peek().type != Tok::RParen && peek().type != Tok::End) {
            do {
                // Remembers where the argument begins before parsing it, so that a kind error can
                // point at the argument and not at the function name.
                argTokens.push_back(&peek());
                n.args.push_back(parseOr());
            } while (accept(Tok::Comma));
        }
        expect(Tok::RParen, "')'");
        int count = int(n.args.size());
        // The count is checked before the kinds because argKinds holds only three entries and is
        // indexed by argument below.
        if (count < f->minArgs || count > f->maxArgs) {
            std::string want = f->minArgs == f->maxArgs ? std::to_string(f->minArgs)
                                                        : std::to_string(f->minArgs) + " to " + std::to_string(f->maxArgs);
            if (f->maxArgs == 0) fail(nameToken.text + " takes no arguments" + at(nameToken));
            fail(nameToken.text + " needs " + want + (f->maxArgs == 1 ? " argument" : " arguments") + at(nameToken) +
                 ", not " + std::to_string(count));
        }
        for (int i = 0; i < count; ++i) {
            Kind want = f->argKinds[size_t(i)];
            Kind got = n.args[size_t(i)].kind;
            if (want != Kind::Any && got != Kind::Any && got != want)
                fail(std::string(f->name) + " needs " + kindName(want) + " as argument " + std::to_string(i + 1) +
                     ", not " + kindName(got) + at(*argTokens[size_t(i)]));
        }
        switch (f->op) {
            case Op::Dtos: n.width = 8; break;
            case Op::Dtoc: n.width = 10; break;
            case Op::Iif:
                // IIF has a known kind only if both branches agree; otherwise it stays Any from
                // the table and is checked by whatever uses it.
                if (n.args[1].kind == n.args[2].kind) n.kind = n.args[1].kind;
                if (n.args[0].op == Op::Const) {
                    // With a literal condition the chosen branch replaces the call, even when it
                    // is not a literal itself, which fold() could not do. The other branch was
                    // parsed and checked, then is dropped.
                    Node chosen = std::move(n.args[n.args[0].constant.boolean() ? 1 : 2]);
                    return chosen;
                }
                break;
            default: break;
        }
        return fold(std::move(n));
    }

    std::string_view text_;
    const FieldList& fields_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    int depth_ = 0;
    bool usesVariables_ = false;
};

}  // namespace

// Holds what evaluation needs once the Compiler is gone. The field list is not kept, since the
// tree stores indexes.
struct Expr::Impl {
    std::string text;
    Node root;
    bool usesVariables = false;
};

Expr::Expr() = default;
Expr::~Expr() = default;
// Copies share one Impl through the shared pointer, so copying an Expr is cheap and does not
// duplicate the tree.
Expr::Expr(const Expr&) = default;
Expr& Expr::operator=(const Expr&) = default;
Expr::Expr(Expr&&) noexcept = default;
Expr& Expr::operator=(Expr&&) noexcept = default;

Expr Expr::compile(std::string_view text, const FieldList& fields) {
    auto impl = std::make_shared<Impl>();
    impl->text = std::string(text);
    // The compiler views the stored copy of the text, not the caller's. If run() throws, the
    // half-built Impl is released and no Expr comes out.
    Compiler c(impl->text, fields);
    impl->root = c.run();
    impl->usesVariables = c.usesVariables();
    Expr e;
    e.impl_ = std::move(impl);
    return e;
}

Value Expr::eval(const FieldAccess& rec) const {
    // A default-constructed Expr has no tree and gives null, whereas test() accepts the record.
    if (!impl_) return Value();
    return Evaluator(impl_->text, rec).eval(impl_->root);
}

bool Expr::test(const FieldAccess& rec) const {
    if (!impl_) return true;  // no condition: every record
    // A null result rejects the record. Other non-logical kinds are errors here and not at compile
    // time, so an expression may be compiled before it is known whether it serves as a condition.
    Value v = Evaluator(impl_->text, rec).eval(impl_->root);
    if (v.isBool()) return v.boolean();
    if (v.isNull()) return false;
    throw DbfError("expression \"" + impl_->text + "\": does not give a logical value");
}

const std::string& Expr::text() const {
    // Static, so that the reference returned for an Expr without a tree stays valid after the
    // call.
    static const std::string kEmpty;
    return impl_ ? impl_->text : kEmpty;
}

bool Expr::usesVariables() const { return impl_ && impl_->usesVariables; }

// Keys are comparable only within one kind, as nothing in them marks the kind. Text is used
// unchanged, "F" sorts before "T", and null gives an empty key that precedes the others.
std::string sortKey(const Value& v) {
    switch (kindOf(v)) {
        case Kind::Text: return v.text();
        case Kind::Date: return v.date().dtos();
        case Kind::Bool: return v.boolean() ? "T" : "F";
        case Kind::Number: {
            // The raw amount with its sign bit flipped orders as an unsigned number;
            // thirteen base-32 digits (ASCII ascending) hold its 64 bits.
            static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
            // Raw 0 becomes "8000000000000" and raw -1 becomes "7VVVVVVVVVVVV", so negatives come
            // first. Thirteen digits offer 65 bits, so the first digit carries only the top four.
            uint64_t u = uint64_t(v.number().raw()) ^ (uint64_t(1) << 63);
            std::string out(13, '0');
            // Fills from the last digit backwards, five bits at a time. The fixed length is
            // essential: without leading zeros, a byte comparison would not follow the numeric
            // order.
            for (int i = 12; i >= 0; --i) { out[size_t(i)] = kDigits[u & 31]; u >>= 5; }
            return out;
        }
        default: return std::string();
    }
}

// Replaces the one resolver shared by all expressions, including those already compiled. Passing
// an empty function leaves every variable undefined.
void setVariableResolver(VariableResolver r) { resolver() = std::move(r); }

}  // namespace tav::dbf
