#pragma once
// The one calendar of the assessment years the program knows, oldest first, and the
// lookup of the rule rows that go with it. A rule row holds from its first year until
// the next row's first year, up to the calendar's last year; a year outside the
// calendar has no rule. Adding a year whose law is unchanged is one row here.
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/value.h"

namespace tav::calendar {

// An assessment year by its first year: 2026 for "2026-27".
using Ay = int;

// The e-TDS statements' layout: the older one, or the current one of AY 2014-15.
enum class StatementLayout { Older, Current };

struct Year {
    Ay ay;
    StatementLayout statementLayout;
    const char* validationUtility;   // the version of the file validation utility
    const char* excelBatch;          // the batch file that opens the year's workbook; "" for none

    std::string label() const;       // "2026-27"
    std::string fyLabel() const;     // the financial year's label, "2025-26"
    dbf::Date fyStart() const;       // 01/04/2025
    dbf::Date fyEnd() const;         // 31/03/2026
};

// The years, oldest first.
const std::vector<Year>& years();
const Year& first();
const Year& last();

// "2026-27" -> 2026 for any label of that shape, known or not.
std::optional<Ay> parse(std::string_view label);
std::string labelOf(Ay ay);   // 2026 -> "2026-27"

const Year* find(Ay ay);
const Year* find(std::string_view label);   // blanks around the label ignored
inline bool known(Ay ay) { return find(ay) != nullptr; }
inline bool known(std::string_view label) { return find(label) != nullptr; }

// The labels of the calendar, oldest first.
std::vector<std::string> labels();

// The rule row of `rows` (each with a member `from`, rising) for a year of the
// calendar: the last row whose `from` is not after it; nothing for a year outside the
// calendar or before the first row. `keep` picks among rows of several kinds.
template <class Rows, class Keep>
auto ruleFor(const Rows& rows, Ay ay, Keep keep) -> decltype(&*std::begin(rows)) {
    decltype(&*std::begin(rows)) found = nullptr;
    if (!known(ay)) return found;
    for (const auto& r : rows)
        if (r.from <= ay && keep(r)) found = &r;
    return found;
}
template <class Rows>
auto ruleFor(const Rows& rows, Ay ay) -> decltype(&*std::begin(rows)) {
    return ruleFor(rows, ay, [](const auto&) { return true; });
}
template <class Rows>
auto ruleFor(const Rows& rows, std::string_view label) -> decltype(&*std::begin(rows)) {
    const Year* y = find(label);
    return y ? ruleFor(rows, y->ay) : nullptr;
}

// A rule row of one value.
template <class T>
struct Rule {
    Ay from;
    T value;
    const char* source;
};

// Tests: a calendar in place of the shipped one while the object lives.
class ScopedCalendar {
public:
    explicit ScopedCalendar(std::vector<Year> years);
    ~ScopedCalendar();
    ScopedCalendar(const ScopedCalendar&) = delete;
    ScopedCalendar& operator=(const ScopedCalendar&) = delete;

private:
    const std::vector<Year>* previous_;
    std::vector<Year> years_;
};
// The shipped calendar with one more year after its last, of the same facts.
std::vector<Year> withNextYear();

}  // namespace tav::calendar
