/*
 * Turns numbers, dates, names and section codes into the fixed-width texts of reports and forms,
 * and checks amounts and PAN or TAN texts. Number output goes through numberText, so width,
 * padding and overflow behave alike in ssall, ssall2, sval2 and sval. The checks return true when
 * the value passes; except for npanchk, a refusal also shows a message box. The section lookups
 * open the table anew for each call, and their overloads without a folder take it from globals().
 * Only setstr changes shared state: it leaves its wrapped lines in the stm globals.
 */
#include "shell/wpstc_format.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"

namespace tav::shell {
namespace {

// Plain ASCII ranges, so the locale has no say. Bytes above 127 are neither digit nor letter, and
// formatPasses accepts them at any position.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string padLeft(const std::string& s, int w) {
    if (int(s.size()) >= w) return s;
    return std::string(size_t(w - int(s.size())), ' ') + s;
}

// n with `places` decimals; more decimals than a Decimal holds are zeros.
std::string decimalText(Decimal n, int places) {
    if (places <= Decimal::kScale) return n.toString(places);
    return n.toString(Decimal::kScale) + std::string(size_t(places - Decimal::kScale), '0');
}

// The number in w characters with up to d decimals: fewer decimals when they do not
// fit, asterisks when not even the whole part does.
std::string numberText(Decimal n, int w, int d) {
    if (w <= 0) return {};
    // With w = 6 and d = 2, 12345 is tried as "12345.00" (8) and "12345.0" (7) before "12345" fits
    // and gets one leading blank. The minus sign counts towards the width.
    for (int places = std::max(d, 0); places >= 0; --places) {
        std::string t = decimalText(n, places);
        if (int(t.size()) <= w) return padLeft(t, w);
    }
    return std::string(size_t(w), '*');
}

// Positions (1-based) of the ten that must not hold a digit; the rest must not hold
// a letter. Stops at the first position that breaks its rule.
bool formatPasses(std::string_view text, std::string_view letterPositions) {
    // A text shorter than ten is judged on the characters it has, so an empty one passes;
    // characters after the tenth are not looked at. The shape must supply ten characters.
    for (size_t i = 0; i < 10 && i < text.size(); ++i) {
        char c = text[i];
        bool wantsLetter = letterPositions[i] == 'X';
        if (wantsLetter ? isDigit(c) : isLetter(c)) return false;
    }
    return true;
}

// X marks a position that refuses digits; any other mark refuses letters. Blanks and punctuation
// pass at both kinds.
constexpr std::string_view kPanShape = "XXXXX1111X";
constexpr std::string_view kTanShape = "XXXX11111X";

void showCheck(const char* text) {
    // 40: the question icon with a value that names no button set; one OK button.
    ui::messagebox(QString::fromLatin1(text), 40);
}

// ---- the section table ----

std::optional<dbf::Table> openSectionTable(const std::string& appFolder) {
    // A missing table and one that fails with DbfError look the same to the lookups: each gets
    // nullopt and answers with blanks or an empty text.
    try {
        std::string path = paths::join({appFolder, "section"});
        if (!dbf::Table::exists(path)) return std::nullopt;
        return dbf::Table::open(path);
    } catch (const dbf::DbfError&) {
        return std::nullopt;
    }
}

constexpr size_t kSectionTextWidth = 45;

std::string firstChars(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

}  // namespace

// ---- numbers and dates ----

std::string ssall(Decimal n, int w) {
    // Zero prints as w blanks, not as "0"; a negative width counts as 0, since it would otherwise
    // become a huge size_t.
    if (n.isZero()) return std::string(size_t(std::max(w, 0)), ' ');
    return numberText(n, w, 0);
}

std::string ssall2(Decimal n, int w, int d) {
    if (n.isZero()) return std::string(size_t(std::max(w, 0)), ' ');
    return numberText(n, w, d);
}

std::string sdall(const dbf::Date& d) { return d.isEmpty() ? std::string(10, ' ') : d.dmy(); }

// Unlike ssall, zero is not blanked here, and a number longer than 10 characters becomes ten
// asterisks.
std::string sval2(Decimal n) { return numberText(n, 10, 0); }

// Reads blanks, one optional sign, then digits up to the first other character: " -12.5x" gives
// -13, "1,234" gives 1, and a text without a number gives 0.
Decimal sval1(std::string_view text) {
    // The largest whole number a Decimal holds comfortably; longer digit runs stop there.
    constexpr int kMaxDigits = 14;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t whole = 0;
    int wholeDigits = 0;
    bool saturated = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        // Leading zeros are skipped before counting, so they don't use up the 14 digits allowed.
        if (whole == 0 && text[i] == '0') continue;
        if (++wholeDigits > kMaxDigits) { saturated = true; continue; }
        whole = whole * 10 + (text[i] - '0');
    }
    // A longer run becomes fourteen nines and skips the rounding below. Otherwise "2.49" stays 2,
    // because its first decimal is 4, and ".5" becomes 1.
    if (saturated) whole = 99999999999999;
    // Rounding to the whole rupee looks only at the first decimal: half away from zero.
    else if (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1]) && text[i + 1] >= '5')
        ++whole;
    // The sign is applied after rounding the magnitude, which is what makes halves move away from
    // zero on both sides.
    return Decimal(negative ? -whole : whole);
}

std::string sval(std::string_view text) { return sval2(sval1(text)); }

// Zero-fills on the left to n characters: "7" with n = 3 gives "007". A longer text keeps its
// first n characters, and a blank one becomes all zeros.
std::string retsnum(std::string_view s, int n) {
    if (n <= 0) return {};
    std::string_view t = strings::trim(s);
    if (int(t.size()) >= n) return std::string(t.substr(0, size_t(n)));
    return std::string(size_t(n) - t.size(), '0') + std::string(t);
}

std::string wdisp(std::string_view text) {
    std::string out(text.substr(0, std::min<size_t>(1, text.size())));
    size_t len = strings::trim(text).size();
    // The blank goes before each character from the second on, so "ABC" gives "A B C" with none at
    // the end.
    for (size_t pos = 2; pos <= len; ++pos) {
        out += ' ';
        out += text[pos - 1];
    }
    return out;
}

// ---- names ----

bool iscompal(char c) { return c >= 'A' && c <= 'Z'; }

// Keeps capitals, digits and blanks after raising the case: "M/s Abc & Co." gives "MS ABC  CO",
// where both blanks around the dropped sign remain.
std::string wname(std::string_view text) {
    std::string out;
    for (char c : strings::trim(text)) {
        char u = upper(c);
        if (iscompal(u) || isDigit(u) || u == ' ') out += u;
    }
    // Trimmed again because dropping a closing sign can expose a blank, as in "ABC &".
    return std::string(strings::trim(out));
}

// ---- checks ----

bool npanchk(std::string_view pan) { return formatPasses(pan, kPanShape); }

bool panchk(std::string_view pan) {
    if (formatPasses(pan, kPanShape)) return true;
    showCheck(kPanFormatMessage);
    return false;
}

bool tanchk(std::string_view tan) {
    if (formatPasses(tan, kTanShape)) return true;
    showCheck(" TAN is not in Proper Format XXXX11111X");
    return false;
}

// Zero is accepted here, while nogets refuses it.
bool ngets(Decimal amount) {
    if (!amount.isNegative()) return true;
    ui::messagebox(QStringLiteral("Amount cannot be less than Zero !"), ui::style::Information);
    return false;
}

bool nogets(Decimal amount) {
    if (amount > Decimal(0)) return true;
    ui::messagebox(QStringLiteral("Amount must be greater than Zero !"), ui::style::Information);
    return false;
}

// ---- lookups ----

std::string decode(int status) {
    switch (status) {
        case 1: return "INDIVIDUAL";
        case 2: return "Hindu Undivided Family (02)";
        case 3: return "Hindu Undivided Family (03)";
        case 4: return "Un-Registered Firm";
        case 5: return "Registered Firm (Business)";
        case 6: return "Registered Firm (Professional)";
        case 7: return "Association of persons";
        case 8: return "Association of persons (Trust)";
        case 9: return "Body of Individuals";
        case 10: return "Artificial juriducal person";
        case 11: return "Co-operative society";
        case 12: return "Public Limited";
        case 13: return "Private Limited";
        case 16: return "Local Authority";
        // Codes without a case, 14 and 15 among them, give an empty text.
        default: return {};
    }
}

// Scans for the first record whose section field begins with the code, compared case by case, so a
// short code takes the first of several matches and an empty code takes the first record.
std::string nsconv(std::string_view code, const std::string& appFolder) {
    std::optional<dbf::Table> t = openSectionTable(appFolder);
    const std::string none(kSectionTextWidth, ' ');
    if (!t) return none;
    int sectionField = t->fieldIndex("section"), descField = t->fieldIndex("desc");
    if (sectionField < 0 || descField < 0) return none;
    // The tag decides which match comes first; without it the scan still works, in the order
    // rows() gives.
    std::vector<uint32_t> order = t->hasTag("sec") ? t->ordered("sec") : t->rows();
    for (uint32_t recno : order) {
        dbf::RecordView r = t->record(recno);
        if (r.raw(sectionField).starts_with(code)) return firstChars(r.raw(descField), kSectionTextWidth);
    }
    // No match gives blanks as wide as the description field, at most 45; a missing table or field
    // gives the full 45.
    return std::string(std::min<size_t>(kSectionTextWidth, size_t(t->fields()[size_t(descField)].width)), ' ');
}
std::string nsconv(std::string_view code) { return nsconv(code, globals().xwdir); }

// Needs both the tag and the field named "sec". The answer is the found record's field with its
// padding, cut to 45 characters, or an empty text if nothing is found.
std::string sconv(std::string_view code, const std::string& appFolder) {
    std::optional<dbf::Table> t = openSectionTable(appFolder);
    if (!t || !t->hasTag("sec") || !t->hasField("sec")) return {};
    std::optional<uint32_t> recno = t->seek("sec", dbf::Value(code));
    if (!recno) return {};
    return firstChars(t->record(*recno).raw(t->fieldIndex("sec")), kSectionTextWidth);
}
std::string sconv(std::string_view code) { return sconv(code, globals().xwdir); }

std::string sdconv(std::string_view text, const std::string& appFolder) {
    std::optional<dbf::Table> t = openSectionTable(appFolder);
    if (!t || !t->hasTag("secn") || !t->hasField("sec")) return {};
    std::optional<uint32_t> recno = t->seek("secn", dbf::Value(text));
    if (!recno) return {};
    std::string_view sec = strings::trimRight(t->record(*recno).raw(t->fieldIndex("sec")));
    if (sec.empty()) return {};
    // Takes up to four characters just before the last non-blank one: "ABCDEFG" has last = 6 and
    // start = 2, giving "CDEF". "AB" gives "A", and a single character gives an empty text.
    size_t last = sec.size() - 1;
    size_t start = last >= 4 ? last - 4 : 0;
    return std::string(sec.substr(start, last - start));
}
std::string sdconv(std::string_view text) { return sdconv(text, globals().xwdir); }

// Only trailing blanks are ignored; the comparison is case-sensitive, so "194A" gives an empty
// text.
std::string seccode(std::string_view code) {
    std::string_view c = strings::trimRight(code);
    if (c == "194a") return "94A";
    if (c == "194c") return "94C";
    return {};
}

// ---- wrapping ----

std::string proper(std::string_view text) {
    std::string out(text);
    bool wordStart = true;
    for (char& c : out) {
        const auto u = (unsigned char)c;
        if (u >= 'a' && u <= 'z' && wordStart) c = char(u - 32);
        else if (u >= 'A' && u <= 'Z' && !wordStart) c = char(u + 32);
        // Only a blank starts a new word: "ABC-DEF ltd" becomes "Abc-def Ltd".
        wordStart = c == ' ';
    }
    return out;
}

// Every line comes back exactly w characters long, blank-filled, and text left over after the last
// line is dropped.
WrappedLines wrapLines(std::string_view text, int width) {
    WrappedLines lines;
    size_t w = size_t(std::max(width, 0));
    for (auto& line : lines) line.assign(w, ' ');
    if (w == 0) return lines;
    std::string_view work = strings::trimRight(text);
    for (auto& line : lines) {
        if (work.empty()) break;
        size_t cut = std::min(w, work.size());
        // Back off while the cut would split a word; a word longer than the line is cut.
        if (cut < work.size()) {
            // "alpha beta gamma" at width 8 backs off from 8 to 6, just after the first blank,
            // giving "alpha", then "beta" and "gamma". If a blank follows the cut directly, it
            // opens the next line: "alpha beta" at width 5 gives "alpha" and " beta".
            size_t l = cut;
            while (l > 0 && work[l - 1] != ' ' && work[l] != ' ') --l;
            // At l = 0 no break was found, so the full-width cut stands; a cut of 0 would consume
            // nothing.
            if (l > 0) cut = l;
        }
        line.replace(0, cut, work.substr(0, cut));
        work.remove_prefix(cut);
    }
    return lines;
}

// Each call overwrites all five globals; unused lines arrive as blanks, so no text of an earlier
// call stays behind.
WrappedLines setstr(std::string_view text, int width) {
    WrappedLines lines = wrapLines(text, width);
    Globals& g = globals();
    g.stm1 = lines[0];
    g.stm2 = lines[1];
    g.stm3 = lines[2];
    g.stm4 = lines[3];
    g.stm5 = lines[4];
    return lines;
}

}  // namespace tav::shell
