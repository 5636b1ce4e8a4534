#pragma once
// How the typed readers of a record find and read its fields. Each field's way of
// reading is worked out once, when the table's structure is known; the readers'
// fast paths, for the forms this engine writes, are inline so that a loop over every
// field of every row costs no call per field. Every other form goes to the general
// readers (table.cpp), which give the same values.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tav::dbf::detail {

enum class Read : uint8_t {
    General,   // the general reader
    Text,      // C, not nullable
    Number,    // N or F, not nullable, in at most 16 bytes, no overflow possible
    Date,      // D, not nullable
    Logical,   // L, not nullable
};

struct FieldSlot {
    uint32_t offset = 0;   // in the record; byte 0 is the deletion flag
    Read read = Read::General;
    uint8_t decimals = 0;
    uint8_t chunks = 0;    // text: sixteen-byte windows read
    uint16_t keep = 0;     // text, number: bits of the last window that are the field's bytes
    int32_t at = 0;        // text, number: where the last window begins in the record
    uint16_t point = 0;    // number: the bit of the point's byte, 0 without decimals
    uint16_t lastWhole = 0;   // number: the bit of the last whole digit's byte
    // number: 0xFF for the window's bytes of the field before the point, and after it
    // (without decimals, all the field's bytes are after it)
    uint8_t below[16] = {}, above[16] = {};
    int64_t scale = 1;     // number: raw units of the last digit
};

// What a record view reads through. `records` follows the record bytes wherever
// they move (a table that grows may move them).
struct RecordLayout {
    const uint8_t* records = nullptr;   // record 1
    uint32_t recLen = 0;
    std::vector<FieldSlot> fieldReads;       // per visible field
};

#if defined(__SSE2__)
// A bit for each of sixteen bytes that is not a blank.
inline unsigned notBlank(const uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & 0xFFFFu;
}

// One past the highest bit of `m`, plus `base`; 0 when `m` is 0. Without a branch:
// whether a window holds text varies from row to row.
inline int endOf(unsigned m, int base) { return (base + 32 - __builtin_clz(m | 1)) & -int(m != 0); }

// The length of a text field without its trailing blanks.
inline uint32_t textLength(const uint8_t* rec, const FieldSlot& s) {
    int n = endOf(notBlank(rec + s.at) & s.keep, s.at - int(s.offset));
    if (s.chunks > 1) {
        const uint8_t* f = rec + s.offset;
        for (int i = 0; i + 1 < s.chunks; ++i) n = std::max(n, endOf(notBlank(f + 16 * i), 16 * i));
    }
    return uint32_t(n);
}

// A number as this engine writes it (blanks, digits, then for a field with decimals
// a point and exactly that many digits) in raw units; false for any other form (a
// negative number among them: rare in these tables, and each test for one costs every
// number of a scan), left to the general reader.
[[gnu::always_inline]] inline bool plainNumber(const uint8_t* rec, const FieldSlot& s, int64_t& out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rec + s.at));
    const __m128i value = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(9)), value);
    // a bit per byte of the window; the bytes before the field count as blanks
    const unsigned digits = unsigned(_mm_movemask_epi8(isDigit)) & s.keep;
    const unsigned blanks = (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) | ~unsigned(s.keep)) & 0xFFFFu;
    const unsigned points = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
    // blanks first, then digits with the point (if any) where it belongs and a whole
    // digit before it
    const unsigned rest = (~digits & 0xFFFFu) ^ blanks;   // neither a digit nor a blank
    if ((rest ^ s.point) | (s.point & ~points) | (blanks & (blanks + 1)) | (s.lastWhole & ~digits)) return false;
    // the digits, the point taken out (those before it move up a byte), as sixteen places
    const __m128i d = _mm_and_si128(value, isDigit);
    const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.below));
    const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.above));
    const __m128i places = _mm_or_si128(_mm_slli_si128(_mm_and_si128(d, below), 1), _mm_and_si128(d, above));
    // pairs, fours, eights of places as numbers
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set1_epi32(0x0001000A);   // 16-bit weights 10, 1
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(places, zero), tens),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(places, zero), tens));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));   // 100, 1
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));   // 10000, 1
    const uint64_t two = uint64_t(_mm_cvtsi128_si64(eights));
    out = int64_t((two & 0xFFFFFFFFu) * 100000000ULL + (two >> 32)) * s.scale;
    return true;
}

#endif

// Days before each month in a year that begins in March; days of each month.
inline constexpr int kMarchDaysBefore[13] = {0, 306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
inline constexpr uint8_t kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The Julian day number of a valid date.
constexpr int32_t julianOf(int year, int month, int day) {
    const unsigned y = unsigned(year + 4800 - (month <= 2));
    return int32_t(unsigned(day + kMarchDaysBefore[month]) + 365 * y + y / 4 - y / 100 + y / 400) - 32045;
}
static_assert(julianOf(1, 1, 1) == 1721426 && julianOf(2000, 1, 1) == 2451545 && julianOf(2000, 2, 29) == 2451604 &&
              julianOf(2000, 3, 1) == 2451605 && julianOf(1900, 3, 1) == 2415080 && julianOf(9999, 12, 31) == 5373484);

// A date field's Julian day number; 0 for a blank or an invalid date.
inline int32_t dateJulian(const uint8_t* rec, const FieldSlot& s) {
    uint64_t w;
    std::memcpy(&w, rec + s.offset, 8);
    const uint64_t digits = w - 0x3030303030303030ULL;
    if ((w & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL || ((digits + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL))
        return 0;
    const uint64_t pairs = digits * 10 + (digits >> 8);   // bytes 0, 2, 4, 6: the two-digit parts
    const int year = int(pairs & 0xFF) * 100 + int((pairs >> 16) & 0xFF);
    const int month = int((pairs >> 32) & 0xFF), day = int((pairs >> 48) & 0xFF);
    if ((year == 0) | (unsigned(month - 1) >= 12) | (day == 0)) return 0;
    if (day > kMonthDays[month]) {   // the 29th of February in a leap year, or no date
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (!(month == 2 && day == 29 && leap)) return 0;
    }
    return julianOf(year, month, day);
}

}  // namespace tav::dbf::detail
