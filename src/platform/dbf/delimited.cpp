// Appending delimited text to a table: the text is read whole, converted to the
// tables' Windows-1252, checked line by line, and appended only when every line is
// sound, so that a refused file leaves the table as it was.
#include <algorithm>
#include <cctype>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <variant>

#include "platform/dbf/table.h"
#include "platform/dbf/tabledata.h"
#include "platform/paths/paths.h"

namespace tav::dbf {
namespace {

// Unicode of the bytes 0x80..0x9F of Windows-1252 (0: the byte has no character).
constexpr char32_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// The Windows-1252 byte of a character, or -1 when it has none.
int cp1252Of(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == c) return 0x80 + i;
    return -1;
}

// The characters of UTF-8 text; nothing when the bytes are not UTF-8.
std::optional<std::u32string> fromUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (n < 0 || s.size() - i <= size_t(n)) return std::nullopt;
        char32_t cp = n == 0 ? c : char32_t(c & (0x3F >> n));
        for (int k = 1; k <= n; ++k) {
            unsigned char cc = (unsigned char)s[i + size_t(k)];
            if ((cc & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += size_t(n) + 1;
    }
    return out;
}

// The characters of UTF-16 text (after its byte-order mark).
std::optional<std::u32string> fromUtf16(std::string_view s, bool bigEndian) {
    if (s.size() % 2) return std::nullopt;
    std::u32string out;
    out.reserve(s.size() / 2);
    auto unit = [&](size_t i) {
        unsigned a = (unsigned char)s[i], b = (unsigned char)s[i + 1];
        return char32_t(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    for (size_t i = 0; i < s.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < s.size()) {
            char32_t lo = unit(i + 2);
            if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
            i += 2;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            out.push_back(u);
        }
    }
    return out;
}

struct Problems {
    std::vector<std::string> lines;
    void add(size_t line, const std::string& what) { lines.push_back("line " + std::to_string(line) + ": " + what); }
};

// The file's text in Windows-1252. UTF-16 (with its byte-order mark) and UTF-8 are
// converted; other text is taken as Windows-1252 already. A character Windows-1252
// has no form for is a problem of its line.
std::string toCp1252(std::string bytes, Problems& problems) {
    std::optional<std::u32string> chars;
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
        chars = fromUtf16(std::string_view(bytes).substr(2), false);
        if (!chars) throw DbfError("is not sound UTF-16 text");
    } else if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFE && (unsigned char)bytes[1] == 0xFF) {
        chars = fromUtf16(std::string_view(bytes).substr(2), true);
        if (!chars) throw DbfError("is not sound UTF-16 text");
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        chars = fromUtf8(std::string_view(bytes).substr(3));
        if (!chars) throw DbfError("is not sound UTF-8 text");
    } else if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c >= 0x80; })) {
        chars = fromUtf8(bytes);   // Windows-1252 text with letters beyond ASCII is almost never valid UTF-8
    }
    if (!chars) return bytes;
    std::string out;
    out.reserve(chars->size());
    size_t line = 1;
    for (size_t i = 0; i < chars->size(); ++i) {
        char32_t c = (*chars)[i];
        if (c == '\n' || (c == '\r' && (i + 1 == chars->size() || (*chars)[i + 1] != '\n'))) ++line;
        int b = cp1252Of(c);
        if (b < 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", unsigned(c));
            problems.add(line, std::string("the character ") + hex + " has no Windows-1252 form");
            b = '?';
        }
        out += char(b);
    }
    return out;
}

// The values of one line: separated by `delim`, each possibly in double quotes. A
// value that opens a quote never closed before a separator or the line's end makes
// the line unreadable: `unclosed` gets the value's number (from 1) and the values
// read so far are returned; taking the rest of the line as that value would move
// every later value into it.
std::vector<std::string> splitLine(const std::string& line, char delim, size_t& unclosed) {
    unclosed = 0;
    std::vector<std::string> values;
    size_t i = 0;
    while (i <= line.size()) {
        std::string v;
        if (i < line.size() && line[i] == '"') {
            size_t close = line.find('"', i + 1);
            while (close != std::string::npos && close + 1 < line.size() && line[close + 1] != delim)
                close = line.find('"', close + 1);
            if (close == std::string::npos) {
                unclosed = values.size() + 1;
                return values;
            } else {
                v = line.substr(i + 1, close - i - 1);
                i = close + 2;
            }
        } else {
            size_t d2 = line.find(delim, i);
            v = line.substr(i, d2 == std::string::npos ? std::string::npos : d2 - i);
            i = d2 == std::string::npos ? line.size() + 1 : d2 + 1;
        }
        values.push_back(std::move(v));
    }
    return values;
}

std::string upperName(std::string s) {
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The value a number field takes from text, or why it cannot.
std::variant<Decimal, std::string> numberFor(const FieldDef& def, const std::string& text) {
    std::string v = trimmed(text);
    if (v.empty()) return Decimal();
    auto n = Decimal::parse(v);
    if (!n) {
        // digits with a sign and a point that still do not parse: too many of them
        size_t i = v[0] == '-' || v[0] == '+' ? 1 : 0;
        size_t point = v.find('.', i);
        bool plain = v.find_first_not_of("0123456789.", i) == std::string::npos && v.find('.', point + 1) == std::string::npos &&
                     v.find_first_of("0123456789") != std::string::npos;
        if (plain) return v + " is larger than field " + def.name + " can hold";
        return "\"" + v + "\" is not a number for field " + def.name;
    }
    if (def.type == 'I') {
        if (n->rounded(0) != *n) return "\"" + v + "\" is not a whole number for integer field " + def.name;
        if (n->toInt() < INT32_MIN || n->toInt() > INT32_MAX)
            return v + " is beyond the range of integer field " + def.name + " (" + std::to_string(INT32_MIN) + " to " +
                   std::to_string(INT32_MAX) + ")";
        return *n;
    }
    Decimal r = n->rounded(std::min(def.decimals, Decimal::kScale));
    if (r.toString(def.decimals).size() > size_t(def.width))
        return v + " does not fit field " + def.name + " (" + std::to_string(def.width) + " wide, " +
               std::to_string(def.decimals) + " decimals)";
    return r;
}

// Takes back rows appended after the first `keep`, with what they added to the memo text.
void dropAppended(TableData& d, uint32_t keep, size_t memoSize, const std::array<uint8_t, 4>& memoNext) {
    for (auto& t : d.tags) {
        if (!t.built) continue;
        t.delta.erase(std::remove_if(t.delta.begin(), t.delta.end(), [&](const TagEntry& e) { return e.recno > keep; }),
                      t.delta.end());
        for (size_t i = 0; i < t.main.size(); ++i)
            if (t.main[i].recno > keep && !t.dead[i]) t.dead[i] = 1, ++t.deadCount;
        compact(t);
        forgetMembers(t);
    }
    d.recs.resize(size_t(keep) * d.recLen);
    if (d.hashes.of.size() > keep) d.hashes = {};   // rows written there again hash afresh
    d.dirtyMark.resize(keep);
    d.count = keep;
    if (d.memo.size() > memoSize) {
        d.memo.resize(memoSize);
        std::copy(memoNext.begin(), memoNext.end(), d.memo.begin());
    }
}

}  // namespace

uint32_t Table::appendDelimited(const std::string& textPath, char delim, uint32_t* linesCut) {
    requireOpen();
    TableData& d = *d_;
    std::string p = textPath;
    if (!std::ifstream(p)) if (auto f = paths::findExisting(p)) p = *f;
    std::ifstream in(p, std::ios::binary);
    if (!in) throw DbfError("The file " + textPath + " cannot be read");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string refused = "The file " + p + " was not appended to " + d.path + ": ";
    Problems problems;
    std::string all;
    try {
        all = toCp1252(std::move(bytes), problems);
    } catch (const DbfError& e) {
        throw DbfError(refused + "it " + e.what());
    }
    if (auto eof = all.find('\x1A'); eof != std::string::npos) all.resize(eof);

    // every line checked before any is appended
    if (linesCut) *linesCut = 0;
    std::vector<Assignments> rows;
    size_t pos = 0, lineNo = 0;
    while (pos < all.size()) {
        ++lineNo;
        size_t end = all.find_first_of("\r\n", pos);
        std::string line = all.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? all.size() : end + (all.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (line.empty()) continue;
        size_t unclosed = 0;
        std::vector<std::string> values = splitLine(line, delim, unclosed);
        if (unclosed) {
            problems.add(lineNo, "value " + std::to_string(unclosed) +
                                     (unclosed <= d.defs.size() ? " (field " + upperName(d.defs[unclosed - 1].name) + ")" : "") +
                                     " opens a double quote that is not closed");
            continue;
        }
        // values past the last field are dropped when empty; others would be lost
        size_t given = values.size();
        while (given > d.defs.size() && trimmed(values[given - 1]).empty()) --given;
        if (given > d.defs.size() && linesCut) {
            ++*linesCut;
            given = d.defs.size();
        }
        if (given > d.defs.size()) {
            problems.add(lineNo, std::to_string(given) + " values for a table of " + std::to_string(d.defs.size()) + " fields");
            continue;
        }
        Assignments a;
        a.reserve(std::min(values.size(), d.defs.size()));
        for (size_t f = 0; f < d.defs.size() && f < values.size(); ++f) {
            const FieldDef& def = d.defs[f];
            const std::string& v = values[f];
            switch (def.type) {
                case 'C': a.push_back({def.name, Value(v.substr(0, size_t(def.width)))}); break;
                case 'M': a.push_back({def.name, Value(v)}); break;
                case 'N': case 'F': case 'I': {
                    auto n = numberFor(def, v);
                    if (const std::string* why = std::get_if<std::string>(&n)) problems.add(lineNo, *why);
                    else a.push_back({def.name, Value(std::get<Decimal>(n))});
                    break;
                }
                default: a.push_back({def.name, convertValue(Value(v), def)}); break;
            }
        }
        rows.push_back(std::move(a));
    }
    if (!problems.lines.empty()) {
        std::string msg = refused;
        const size_t shown = std::min<size_t>(problems.lines.size(), 10);
        for (size_t i = 0; i < shown; ++i) msg += (i ? "; " : "") + problems.lines[i];
        if (problems.lines.size() > shown) msg += "; and " + std::to_string(problems.lines.size() - shown) + " more";
        throw DbfError(msg);
    }
    const uint32_t before = d.count;
    const size_t memoSize = d.memo.size();
    std::array<uint8_t, 4> memoNext{};
    if (memoSize >= 4) std::copy(d.memo.begin(), d.memo.begin() + 4, memoNext.begin());
    try {
        for (const auto& a : rows) append(a);
    } catch (...) {
        dropAppended(d, before, memoSize, memoNext);
        throw;
    }
    return uint32_t(rows.size());
}

}  // namespace tav::dbf
