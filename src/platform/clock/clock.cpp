#include "platform/clock/clock.h"

namespace tav::clock {
namespace {
std::optional<std::time_t>& fixed() {
    static std::optional<std::time_t> f;
    return f;
}
}  // namespace

std::time_t now() { return fixed() ? *fixed() : std::time(nullptr); }

dbf::Date today() {
    std::time_t t = now();
    std::tm tm{};
    localtime_r(&t, &tm);
    return dbf::Date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

void setFixed(std::optional<std::time_t> moment) { fixed() = moment; }

void setFixedDate(const dbf::Date& day) {
    std::tm tm{};
    tm.tm_year = day.year() - 1900;
    tm.tm_mon = day.month() - 1;
    tm.tm_mday = day.day();
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    fixed() = std::mktime(&tm);
}

}  // namespace tav::clock
