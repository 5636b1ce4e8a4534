#include "schema/calendar.h"

#include <cstdio>

namespace tav::calendar {
namespace {

using L = StatementLayout;

// Every assessment year the program knows. A later year whose law is unchanged is one
// more row here; a change of the law is a rule row beside the code that uses it.
const std::vector<Year>& shipped() {
    static const std::vector<Year> years = {
        {2010, L::Older, "9.2", ""},
        {2011, L::Older, "9.2", ""},
        {2012, L::Older, "9.2", ""},
        {2013, L::Older, "9.2", ""},
        {2014, L::Current, "9.2", ""},
        {2015, L::Current, "9.2", ""},
        {2016, L::Current, "9.2", ""},
        {2017, L::Current, "9.2", ""},
        {2018, L::Current, "9.2", "RUNFILE.BAT"},
        {2019, L::Current, "9.2", "RUNFILE18.BAT"},
        {2020, L::Current, "9.2", "RUNFILE19.BAT"},
        {2021, L::Current, "9.2", "RUNFILE20.BAT"},
        {2022, L::Current, "9.2", "RUNFILE21.BAT"},
        {2023, L::Current, "9.2", "RUNFILE22.BAT"},
        {2024, L::Current, "9.2", "RUNFILE23.BAT"},
        {2025, L::Current, "9.2", "RUNFILE24.BAT"},
        {2026, L::Current, "9.2", "RUNFILE25.BAT"},
    };
    return years;
}

const std::vector<Year>*& active() {
    static const std::vector<Year>* years = &shipped();
    return years;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string Year::label() const { return labelOf(ay); }
std::string Year::fyLabel() const { return labelOf(ay - 1); }
dbf::Date Year::fyStart() const { return dbf::Date(ay - 1, 4, 1); }
dbf::Date Year::fyEnd() const { return dbf::Date(ay, 3, 31); }

const std::vector<Year>& years() { return *active(); }
const Year& first() { return years().front(); }
const Year& last() { return years().back(); }

std::optional<Ay> parse(std::string_view s) {
    if (s.size() != 7 || s[4] != '-') return std::nullopt;
    int first = 0, second = 0;
    for (size_t i = 0; i < 7; ++i) {
        if (i == 4) continue;
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        (i < 4 ? first : second) = (i < 4 ? first : second) * 10 + (s[i] - '0');
    }
    if ((first + 1) % 100 != second) return std::nullopt;
    return first;
}

std::string labelOf(Ay ay) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d", ay, (ay + 1) % 100);
    return buf;
}

const Year* find(Ay ay) {
    for (const Year& y : years())
        if (y.ay == ay) return &y;
    return nullptr;
}

const Year* find(std::string_view label) {
    const std::optional<Ay> ay = parse(trimmed(label));
    return ay ? find(*ay) : nullptr;
}

std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const Year& y : years()) out.push_back(y.label());
    return out;
}

ScopedCalendar::ScopedCalendar(std::vector<Year> years) : previous_(active()), years_(std::move(years)) {
    active() = &years_;
}

ScopedCalendar::~ScopedCalendar() { active() = previous_; }

std::vector<Year> withNextYear() {
    std::vector<Year> out = years();
    Year next = out.back();
    next.ay += 1;
    out.push_back(next);
    return out;
}

}  // namespace tav::calendar
