#pragma once
// Values held in table fields: text (Windows-1252 bytes), numbers, dates, logicals.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "platform/money/decimal.h"

namespace tav::dbf {

// Every failure of the engine: bad files, refused operations, bad expressions.
// The message always names the file (or the expression) and what is wrong.
class DbfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A calendar date; the default is the empty date (blank in a table).
class Date {
public:
    constexpr Date() = default;
    Date(int year, int month, int day);           // invalid parts give the empty date
    // Julian day numbers of 0001-01-01 and 9999-12-31: the range a date can hold,
    // so that its text is always four digits of year. Others give the empty date.
    static constexpr int32_t kFirstJulian = 1721426, kLastJulian = 5373484;
    static Date fromJulian(int32_t jdn) {
        Date d;
        if (jdn >= kFirstJulian && jdn <= kLastJulian) d.jdn_ = jdn;
        return d;
    }
    // "YYYYMMDD"; blanks give the empty date, anything else invalid gives nothing.
    static std::optional<Date> fromDtos(std::string_view s);
    // "DD/MM/YYYY" as a date box holds it (each part may carry blanks); a box of
    // blanks and slashes gives the empty date, anything else invalid gives nothing.
    static std::optional<Date> fromDmy(std::string_view s);

    bool isEmpty() const { return jdn_ == 0; }
    int32_t julian() const { return jdn_; }
    int year() const;
    int month() const;
    int day() const;
    int dayOfWeek() const;   // 1 Sunday .. 7 Saturday
    std::string dtos() const;        // "YYYYMMDD", eight blanks when empty
    std::string dmy() const;         // "DD/MM/YYYY", blanks when empty
    Date addDays(int days) const;   // the empty date when the result is beyond the calendar
    static bool isValid(int year, int month, int day);
    static int daysInMonth(int year, int month);

    auto operator<=>(const Date&) const = default;
    bool operator==(const Date&) const = default;

private:
    int32_t jdn_ = 0;
};

// A field's value. A C or M field gives Text, N/F/I give Number, D gives Date,
// L gives Bool; a nullable field that holds .NULL. gives Null.
class Value {
public:
    struct Null { bool operator==(const Null&) const = default; };
    using Storage = std::variant<Null, std::string, Decimal, Date, bool>;

    Value() = default;
    Value(Null) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Decimal d) : v_(d) {}
    Value(int n) : v_(Decimal(n)) {}
    Value(int64_t n) : v_(Decimal(n)) {}
    Value(Date d) : v_(d) {}
    Value(bool b) : v_(b) {}

    bool isNull() const { return std::holds_alternative<Null>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isNumber() const { return std::holds_alternative<Decimal>(v_); }
    bool isDate() const { return std::holds_alternative<Date>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }

    // Accessors convert leniently: a null or other kind gives the empty value of the
    // asked kind ("" / 0 / empty date / false).
    const std::string& text() const;
    Decimal number() const { return isNumber() ? std::get<Decimal>(v_) : Decimal(); }
    Date date() const { return isDate() ? std::get<Date>(v_) : Date(); }
    bool boolean() const { return isBool() && std::get<bool>(v_); }

    const Storage& storage() const { return v_; }
    bool operator==(const Value&) const = default;

private:
    Storage v_;
};

}  // namespace tav::dbf
