/*
 * Converts calendar dates to and from a Julian day number and to and from two text forms, and
 * lends out the text of a field value. A date is held as that single number, with 0 for the empty
 * date, so year, month and day are worked out again on each request. Both parsers check their
 * parts with isValid before building a date, which keeps a refused text (nothing) apart from a
 * blank one (the empty date).
 */
#include "platform/dbf/value.h"

namespace tav::dbf {
namespace {

constexpr int32_t kFirstJulian = Date::kFirstJulian;
constexpr int32_t kLastJulian = Date::kLastJulian;

// Years are counted from March, so a leap day falls at the end: January and February get a = 1 and
// become months 10 and 11 of the year before. For 2000-01-01, yy is 6799, mm is 10 and the month
// term is 306, giving 2451545.
constexpr int32_t toJulian(int y, int m, int d) {
    int a = (14 - m) / 12;
    int64_t yy = int64_t(y) + 4800 - a;
    int64_t mm = m + 12 * a - 3;
    return int32_t(d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045);
}

static_assert(toJulian(1, 1, 1) == kFirstJulian);
static_assert(toJulian(9999, 12, 31) == kLastJulian);
static_assert(toJulian(2000, 1, 1) == 2451545);

struct Ymd { int y, m, d; };

// Undoes toJulian by peeling off 400-year blocks of 146097 days, then four-year blocks of 1461. m
// counts from March, so m / 10 is 1 for January and February and moves them into the next year.
Ymd fromJulianParts(int32_t jdn) {
    int64_t a = int64_t(jdn) + 32044;
    int64_t b = (4 * a + 3) / 146097;
    int64_t c = a - 146097 * b / 4;
    int64_t d = (4 * c + 3) / 1461;
    int64_t e = c - 1461 * d / 4;
    int64_t m = (5 * e + 2) / 153;
    return {int(100 * b + d - 4800 + m / 10), int(m + 3 - 12 * (m / 10)), int(e - (153 * m + 2) / 5 + 1)};
}

// Fills from the right with leading zeros; digits beyond count are dropped.
void putDigits(char* out, int value, int count) {
    for (int i = count - 1; i >= 0; --i) { out[i] = char('0' + value % 10); value /= 10; }
}

}  // namespace

bool Date::isValid(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

int Date::daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2) {
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[month - 1];
}

Date::Date(int year, int month, int day) {
    if (isValid(year, month, day)) jdn_ = toJulian(year, month, day);
}

Date Date::addDays(int days) const {
    // Summed in 64 bits so that a large days cannot overflow before the range check.
    const int64_t jdn = int64_t(jdn_) + days;
    return isEmpty() || jdn < kFirstJulian || jdn > kLastJulian ? Date() : fromJulian(int32_t(jdn));
}

std::optional<Date> Date::fromDtos(std::string_view s) {
    // A zero-length text also counts as blank here.
    if (s.find_first_not_of(' ') == std::string_view::npos) return Date();
    if (s.size() != 8) return std::nullopt;
    int parts[3] = {0, 0, 0};
    static constexpr int kLen[3] = {4, 2, 2};
    size_t pos = 0;
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < kLen[p]; ++i, ++pos) {
            char c = s[pos];
            if (c < '0' || c > '9') return std::nullopt;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    if (!isValid(parts[0], parts[1], parts[2])) return std::nullopt;
    return Date(parts[0], parts[1], parts[2]);
}

std::optional<Date> Date::fromDmy(std::string_view s) {
    if (s.find_first_not_of(" /") == std::string_view::npos) return Date();
    int parts[3] = {0, 0, 0};
    size_t pos = 0;
    for (int p = 0; p < 3; ++p) {
        const size_t end = p < 2 ? s.find('/', pos) : s.size();
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view part = s.substr(pos, end - pos);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        // Day and month may have one digit, the year needs four: "5/3/2024" passes, "5/3/24" does
        // not.
        if (part.empty() || part.size() > (p < 2 ? 2u : 4u) || (p == 2 && part.size() != 4)) return std::nullopt;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            parts[p] = parts[p] * 10 + (c - '0');
        }
        pos = end + 1;
    }
    if (!isValid(parts[2], parts[1], parts[0])) return std::nullopt;
    return Date(parts[2], parts[1], parts[0]);
}

int Date::year() const { return isEmpty() ? 0 : fromJulianParts(jdn_).y; }
int Date::month() const { return isEmpty() ? 0 : fromJulianParts(jdn_).m; }
int Date::day() const { return isEmpty() ? 0 : fromJulianParts(jdn_).d; }

int Date::dayOfWeek() const {
    if (isEmpty()) return 0;
    // 2451545 gives 2451546 % 7 = 6, so 7, a Saturday.
    return (jdn_ + 1) % 7 + 1;  // day 0 of the count was a Monday
}

std::string Date::dtos() const {
    if (isEmpty()) return std::string(8, ' ');
    Ymd p = fromJulianParts(jdn_);
    std::string out(8, '0');
    putDigits(out.data(), p.y, 4);
    putDigits(out.data() + 4, p.m, 2);
    putDigits(out.data() + 6, p.d, 2);
    return out;
}

std::string Date::dmy() const {
    if (isEmpty()) return "  /  /    ";
    Ymd p = fromJulianParts(jdn_);
    std::string out = "00/00/0000";
    putDigits(out.data(), p.d, 2);
    putDigits(out.data() + 3, p.m, 2);
    putDigits(out.data() + 6, p.y, 4);
    return out;
}

const std::string& Value::text() const {
    // Static because the method returns a reference, which must outlive the call.
    static const std::string kEmpty;
    const std::string* s = std::get_if<std::string>(&v_);
    return s ? *s : kEmpty;
}

}  // namespace tav::dbf
