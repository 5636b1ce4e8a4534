#pragma once
// Fixed-point amounts and rates: four decimal places, exact addition and
// subtraction, and rounding only where the caller asks for it (half away from zero).
#include <compare>
#include <climits>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tav {

class Decimal {
public:
    static constexpr int kScale = 4;
    static constexpr int64_t kOne = 10000;

    constexpr Decimal() = default;
    constexpr Decimal(int v) : raw_(int64_t(v) * kOne) {}          // NOLINT: whole numbers convert freely
    // Refuses (std::overflow_error) a whole number beyond what four decimals leave room
    // for: about ±922 million crore.
    constexpr explicit Decimal(int64_t v) : raw_(checkedRaw(v)) {}
    static constexpr int64_t kMaxWhole = INT64_MAX / kOne;
    static constexpr Decimal fromRaw(int64_t raw) { Decimal d; d.raw_ = raw; return d; }

    // Parses "-12", "12.5", " 12.3456 ", "+.5". More than four decimals are rounded
    // half away from zero. Returns nothing for text that is not a number.
    static std::optional<Decimal> parse(std::string_view text);
    // Like parse, but blank or bad text gives zero (the way a numeric field reads).
    static Decimal parseOrZero(std::string_view text);

    constexpr int64_t raw() const { return raw_; }
    constexpr bool isZero() const { return raw_ == 0; }
    constexpr bool isNegative() const { return raw_ < 0; }

    // Rounds to `places` decimals (0..4), half away from zero.
    Decimal rounded(int places = 0) const;
    // Drops decimals beyond `places` (towards zero).
    Decimal truncated(int places = 0) const;
    // Whole part after rounding half away from zero.
    int64_t toInt() const { return rounded(0).raw_ / kOne; }
    // Whole part, decimals dropped.
    int64_t wholePart() const { return raw_ / kOne; }

    // Text with exactly `places` decimals (rounded half away from zero), no padding.
    std::string toString(int places) const;
    // Shortest text: no trailing zeros in the decimals, no point for whole numbers.
    std::string toString() const;

    constexpr Decimal operator-() const { return fromRaw(-raw_); }
    constexpr Decimal operator+(Decimal o) const { return fromRaw(raw_ + o.raw_); }
    constexpr Decimal operator-(Decimal o) const { return fromRaw(raw_ - o.raw_); }
    // Products and quotients are exact to four decimals, rounded half away from zero there.
    Decimal operator*(Decimal o) const;
    Decimal operator/(Decimal o) const;  // divisor zero gives zero
    Decimal& operator+=(Decimal o) { raw_ += o.raw_; return *this; }
    Decimal& operator-=(Decimal o) { raw_ -= o.raw_; return *this; }
    Decimal& operator*=(Decimal o) { return *this = *this * o; }
    Decimal& operator/=(Decimal o) { return *this = *this / o; }

    constexpr auto operator<=>(const Decimal&) const = default;
    constexpr bool operator==(const Decimal&) const = default;

    static Decimal abs(Decimal d) { return d.raw_ < 0 ? -d : d; }
    static Decimal max(Decimal a, Decimal b) { return a < b ? b : a; }
    static Decimal min(Decimal a, Decimal b) { return a < b ? a : b; }

private:
    static constexpr int64_t checkedRaw(int64_t v) {
        if (v > kMaxWhole || v < -kMaxWhole) throw std::overflow_error("The number " + std::to_string(v) + " is too large for an amount");
        return v * kOne;
    }
    int64_t raw_ = 0;
};

}  // namespace tav
