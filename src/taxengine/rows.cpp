/*
 * Turns a year, or a year and an employee code, into record numbers of a dbf table and adds up
 * figures over them. Numbers found through a tag are sorted, so both ways of searching give stored
 * order and firstOf picks the earliest record.
 */
#include "taxengine/rows.h"

#include <algorithm>

namespace tav::taxengine::rows {

std::string padded(std::string_view s, size_t width) {
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, ' ');
    return out;
}

std::string trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    // Without this return an all-blank text would pass npos to substr, which throws.
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

std::vector<uint32_t> ofYear(const dbf::Table& t, const std::string& year) {
    std::vector<uint32_t> out;
    if (t.hasTag("year")) {
        out = t.seekAll("year", dbf::Value(year));
        std::sort(out.begin(), out.end());
        return out;
    }
    const int y = t.fieldIndex("year");
    for (uint32_t r : t.rows())
        if (trimmed(t.record(r).text(y)) == year) out.push_back(r);
    return out;
}

std::vector<uint32_t> ofEmployee(const dbf::Table& t, const std::string& year, const std::string& code) {
    std::vector<uint32_t> out;
    if (t.hasTag("yearcode")) {
        // The year fills exactly seven places, so the code starts at the eighth: "2018" becomes
        // "2018" and three spaces, then the code.
        out = t.seekAll("yearcode", dbf::Value(padded(year, 7) + code));
        std::sort(out.begin(), out.end());
        return out;
    }
    const int y = t.fieldIndex("year"), c = t.fieldIndex("code");
    for (uint32_t r : t.rows()) {
        const auto rec = t.record(r);
        if (trimmed(rec.text(y)) == year && trimmed(rec.text(c)) == code) out.push_back(r);
    }
    return out;
}

std::optional<uint32_t> firstOf(const std::vector<uint32_t>& rows) {
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::optional<dbf::Table> openIfThere(const std::string& path) { return dbf::Table::openIfExists(path); }

Decimal sum(const dbf::Table& t, const std::vector<uint32_t>& rows, std::string_view field) {
    const int i = t.fieldIndex(field);
    Decimal s;
    // A table without the field sums to 0.
    if (i < 0) return s;
    for (uint32_t r : rows) s += t.record(r).number(i);
    return s;
}

}  // namespace tav::taxengine::rows
