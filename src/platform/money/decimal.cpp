#include "platform/money/decimal.h"

#include <cstdlib>

namespace tav {
namespace {

constexpr int64_t kPow10[] = {1, 10, 100, 1000, 10000};

// Divides rounding half away from zero.
__int128 divRound(__int128 num, __int128 den) {
    if (den < 0) { num = -num; den = -den; }
    __int128 q = num / den;
    __int128 r = num % den;
    if (r < 0) r = -r;
    if (2 * r >= den) q += (num < 0) ? -1 : 1;
    return q;
}

}  // namespace

std::optional<Decimal> Decimal::parse(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
    if (i == n) return std::nullopt;
    bool neg = false;
    if (s[i] == '-' || s[i] == '+') { neg = s[i] == '-'; ++i; }
    __int128 whole = 0;
    int digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        whole = whole * 10 + (s[i] - '0');
        if (whole > (__int128)INT64_MAX) return std::nullopt;
        ++i; ++digits;
    }
    __int128 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            if (fracDigits < kScale) { frac = frac * 10 + (s[i] - '0'); ++fracDigits; }
            else if (fracDigits == kScale) { roundUp = s[i] >= '5'; ++fracDigits; }
            ++i; ++digits;
        }
    }
    if (i != n || digits == 0) return std::nullopt;
    while (fracDigits < kScale) { frac *= 10; ++fracDigits; }
    __int128 raw = whole * kOne + frac + (roundUp ? 1 : 0);
    if (raw > (__int128)INT64_MAX) return std::nullopt;
    return fromRaw(neg ? -(int64_t)raw : (int64_t)raw);
}

Decimal Decimal::parseOrZero(std::string_view text) {
    auto d = parse(text);
    return d ? *d : Decimal();
}

Decimal Decimal::rounded(int places) const {
    if (places >= kScale) return *this;
    if (places < 0) places = 0;
    int64_t unit = kPow10[kScale - places];
    return fromRaw((int64_t)divRound(raw_, unit) * unit);
}

Decimal Decimal::truncated(int places) const {
    if (places >= kScale) return *this;
    if (places < 0) places = 0;
    int64_t unit = kPow10[kScale - places];
    return fromRaw(raw_ / unit * unit);
}

std::string Decimal::toString(int places) const {
    if (places < 0) places = 0;
    if (places > kScale) places = kScale;
    int64_t unit = kPow10[kScale - places];
    int64_t scaled = (int64_t)divRound(raw_, unit);  // value * 10^places
    bool neg = scaled < 0;
    uint64_t mag = neg ? uint64_t(-(scaled + 1)) + 1 : uint64_t(scaled);
    uint64_t div = (uint64_t)kPow10[places];
    std::string out = std::to_string(mag / div);
    if (places > 0) {
        std::string f = std::to_string(mag % div);
        out += '.';
        out.append(places - f.size(), '0');
        out += f;
    }
    if (neg) out.insert(out.begin(), '-');
    return out;
}

std::string Decimal::toString() const {
    std::string s = toString(kScale);
    auto dot = s.find('.');
    if (dot == std::string::npos) return s;
    size_t end = s.size();
    while (end > dot && s[end - 1] == '0') --end;
    if (end == dot + 1) end = dot;
    s.resize(end);
    if (s == "-0") s = "0";
    return s;
}

Decimal Decimal::operator*(Decimal o) const {
    return fromRaw((int64_t)divRound((__int128)raw_ * o.raw_, kOne));
}

Decimal Decimal::operator/(Decimal o) const {
    if (o.raw_ == 0) return Decimal();
    return fromRaw((int64_t)divRound((__int128)raw_ * kOne, o.raw_));
}

}  // namespace tav
