/*
 * Turns a text file with values separated by ^ into rows that can be checked one by one, and
 * supplies the number, date and text rules for those checks. stage loads the file through the
 * staging table and pairs each row with its line in the file, so a refusal can name the line. The
 * readers report unusable input through their result: no value, an empty date or zero.
 */
#include "ledger/importkit.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"

namespace tav::ledger::importkit {

// Returns a reference, so the text for a column beyond the values has to be static to outlive the
// call.
const std::string& StagedRow::at(size_t column) const {
    static const std::string empty;
    return column < values.size() ? values[column] : empty;
}

namespace {

// The file lines that become staged rows: the table engine skips empty lines and stops
// at an end-of-file mark, so the n-th staged row is the n-th line with content.
std::vector<int> contentLines(const std::string& file) {
    std::string p = file;
    if (auto f = paths::findExisting(p)) p = *f;
    std::ifstream in(p, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (auto eof = all.find('\x1A'); eof != std::string::npos) all.resize(eof);
    std::vector<int> out;
    // Empty lines are counted but not listed: A, an empty line and B give 1 and 3. A line holding
    // just a carriage return is empty too.
    int line = 0;
    size_t pos = 0;
    while (pos < all.size()) {
        ++line;
        size_t nl = all.find('\n', pos);
        size_t end = nl == std::string::npos ? all.size() : nl;
        size_t len = end - pos;
        if (len > 0 && all[end - 1] == '\r') --len;
        if (len > 0) out.push_back(line);
        pos = nl == std::string::npos ? all.size() : nl + 1;
    }
    return out;
}

}  // namespace

std::vector<StagedRow> stage(const std::string& stagingTable, const std::string& file, int* linesCut) {
    const std::vector<int> lines = contentLines(file);
    dbf::Table t = dbf::Table::open(stagingTable, dbf::OpenMode::Exclusive);
    t.markOutput();   // the import's work table, filled anew from the file each time
    t.zap();
    uint32_t cut = 0;
    t.appendDelimited(file, '^', &cut);
    if (linesCut) *linesCut = int(cut);
    std::vector<StagedRow> out;
    const std::vector<uint32_t> rows = t.rows();
    out.reserve(rows.size());
    const int n = t.fieldCount();
    for (size_t k = 0; k < rows.size(); ++k) {
        const dbf::RecordView r = t.record(rows[k]);
        StagedRow s;
        // The row's own number stands in when the table yields more rows than lines were counted.
        s.line = k < lines.size() ? lines[k] : int(k + 1);
        s.values.reserve(size_t(n));
        for (int f = 0; f < n; ++f) s.values.emplace_back(r.text(f));
        out.push_back(std::move(s));
    }
    t.close();
    return out;
}

std::string cutLinesNote(int linesCut) {
    if (linesCut <= 0) return {};
    return std::to_string(linesCut) + (linesCut == 1 ? " line had" : " lines had") +
           " values beyond the last column; those values were not imported";
}

// Works on raw integers so that rounding happens once, on the exact quotient. For 2 of 3 to 2
// decimals, unit is 100, num is 2e10 and den 3e6: q is 6666 with 2e6 left over, which rounds up to
// 6667 and gives 66.67.
Decimal percentOf(const Decimal& part, const Decimal& whole, int places) {
    if (whole.isZero()) return Decimal();
    places = std::clamp(places, 0, Decimal::kScale);
    int64_t unit = 1;   // raw units of the last place kept
    for (int k = places; k < Decimal::kScale; ++k) unit *= 10;
    // part.raw × 100 × kOne / whole.raw is the quotient's raw value; round it to `unit`
    const __int128 num = (__int128)part.raw() * 100 * Decimal::kOne;
    // Both terms need 128 bits, as a raw amount times 100 and kOne can pass the range of int64_t.
    const __int128 den = (__int128)whole.raw() * unit;
    __int128 q = num / den, rem = num % den;
    if (rem < 0) rem = -rem;
    const __int128 absDen = den < 0 ? -den : den;
    // The sign comes from num and den, since q may be 0 and then shows none.
    if (2 * rem >= absDen) q += (num < 0) != (den < 0) ? -1 : 1;
    return Decimal::fromRaw(int64_t(q * unit));
}

std::optional<Decimal> leadingNumber(std::string_view v) {
    size_t i = 0;
    while (i < v.size() && v[i] == ' ') ++i;
    const size_t start = i;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
    size_t digits = 0;
    while (i < v.size() && std::isdigit((unsigned char)v[i])) ++i, ++digits;
    if (i < v.size() && v[i] == '.') {
        ++i;
        while (i < v.size() && std::isdigit((unsigned char)v[i])) ++i;
    }
    // Only digits before the point are counted, leading zeros included; decimals do not make a
    // number too large.
    if (digits > 14) return std::nullopt;
    return Decimal::parseOrZero(v.substr(start, i - start));
}

// 5/4/2023 fills part with 5, 4 and 2023. An empty part, another character, a two-digit year or a
// day the calendar lacks gives the empty date.
dbf::Date dmyDate(std::string_view v) {
    const std::string s = trim(v);
    int part[3] = {0, 0, 0};
    int idx = 0;
    size_t len = 0;
    for (char c : s) {
        if (c == '/') {
            if (len == 0 || ++idx > 2) return {};
            len = 0;
        } else if (std::isdigit((unsigned char)c)) {
            part[idx] = part[idx] * 10 + (c - '0');
            if (++len > 4) return {};
        } else {
            return {};
        }
    }
    if (idx != 2 || len != 4) return {};
    if (!dbf::Date::isValid(part[2], part[1], part[0])) return {};
    return dbf::Date(part[2], part[1], part[0]);
}

// The sign and the decimal point take up width too: 1234 with 2 decimals is 1234.00, seven
// characters, and does not fit a width of 6.
bool fits(const Decimal& amount, int width, int decimals) {
    return amount.toString(decimals).size() <= size_t(width);
}

std::string fitText(const dbf::Table& t, std::string_view field, std::string_view v) {
    const int i = t.fieldIndex(field);
    if (i < 0) return std::string(v);
    const dbf::FieldDef& f = t.fields()[size_t(i)];
    return f.type == 'C' && v.size() > size_t(f.width) ? std::string(v.substr(0, size_t(f.width))) : std::string(v);
}

namespace {
unsigned char upperOf(unsigned char c) { return strings::upper1252(c); }
// Most accented capitals lie 32 below their small letters; 0xD7 is the multiplication sign and
// stays. The capitals at 0x8A, 0x8C, 0x8E and 0x9F need offsets of their own.
unsigned char lowerOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
    if (c == 0x9F) return 0xFF;
    return c;
}
}  // namespace

std::string upper1252(std::string_view text) { return strings::upper1252(text); }

// Only a blank starts a new word, so SALES-TAX OFFICE becomes Sales-tax Office.
std::string proper1252(std::string_view text) {
    std::string out(text);
    bool start = true;
    for (char& c : out) {
        if (c == ' ') {
            start = true;
            continue;
        }
        c = char(start ? upperOf((unsigned char)c) : lowerOf((unsigned char)c));
        start = false;
    }
    return out;
}

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

std::string padLeft(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace tav::ledger::importkit
