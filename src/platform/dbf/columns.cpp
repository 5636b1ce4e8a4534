#include "platform/dbf/columns.h"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TAV_WIDE_VECTORS 1
#endif

#include "platform/dbf/tabledata.h"

namespace tav::dbf {

using detail::FieldSlot;
using detail::Read;

struct ColumnScan::Column {
    uint64_t textBlock = 0, numberBlock = 0, dateBlock = 0, boolBlock = 0;
    std::string_view texts[kBlock];
    Decimal numbers[kBlock];
    Date dates[kBlock];
    bool bools[kBlock] = {};
};

namespace {

bool gWideAllowed = true;

// Julian days of dates read lately, by their eight bytes: a column's dates are few
// and repeat (the days of one year), and working one out costs several times a look-up.
// Eight NUL bytes, the key of an empty entry, are no date, which is day 0 too.
struct DateMemo {
    uint64_t key;
    int32_t jdn;
};
thread_local DateMemo tDates[512];

inline int32_t julianAt(const uint8_t* rec, const FieldSlot& s) {
    uint64_t w;
    std::memcpy(&w, rec + s.offset, 8);
    DateMemo& m = tDates[(w * 0x9E3779B97F4A7C15ULL) >> 55];
    if (m.key == w) return m.jdn;
    const int32_t j = detail::dateJulian(rec, s);
    m = {w, j};
    return j;
}

#if defined(__SSE2__)
// Texts of one window: the window ends with the field or begins with it.
void narrowTexts(const uint8_t* rec, uint32_t len, uint32_t n, const FieldSlot& s, std::string_view* out) {
    const int base = s.at - int(s.offset);
    const unsigned keep = s.keep;
    for (uint32_t k = 0; k < n; ++k, rec += len)
        out[k] = std::string_view(reinterpret_cast<const char*>(rec + s.offset),
                                  uint32_t(detail::endOf(detail::notBlank(rec + s.at) & keep, base)));
}

// Texts of 17 to 64 bytes: the windows' marks of what is not a blank in one word,
// the last window (which ends with the field) over the others.
template <int Windows>
void wideTexts(const uint8_t* rec, uint32_t len, uint32_t n, const FieldSlot& s, std::string_view* out) {
    const int last = s.at - int(s.offset);
    const uint8_t* f = rec + s.offset;
    for (uint32_t k = 0; k < n; ++k, f += len) {
        uint64_t m = uint64_t(detail::notBlank(f + last)) << last;
        for (int c = 0; c + 1 < Windows; ++c) m |= uint64_t(detail::notBlank(f + 16 * c)) << (16 * c);
        out[k] = std::string_view(reinterpret_cast<const char*>(f), m ? uint32_t(64 - __builtin_clzll(m)) : 0);
    }
}
#endif

// Numbers in the form this engine writes; `plain[k]` false where another reader must look.
void plainNumbers(const uint8_t* rec, uint32_t len, uint32_t n, const FieldSlot& s, Decimal* out, bool* plain) {
#if defined(__SSE2__)
    for (uint32_t k = 0; k < n; ++k, rec += len) {
        int64_t raw = 0;
        plain[k] = detail::plainNumber(rec, s, raw);
        out[k] = Decimal::fromRaw(raw);
    }
#else
    (void)rec; (void)len; (void)s; (void)out;
    std::fill(plain, plain + n, false);
#endif
}

#if defined(TAV_WIDE_VECTORS)
// The same two records at a time, each in one half of a 256-bit vector.
__attribute__((target("avx2"))) void plainNumbersWide(const uint8_t* rec, uint32_t len, uint32_t n, const FieldSlot& s,
                                                       Decimal* out, bool* plain) {
    const __m256i zero = _mm256_set1_epi8('0'), nine = _mm256_set1_epi8(9), blank = _mm256_set1_epi8(' ');
    const __m256i dot = _mm256_set1_epi8('.');
    const __m256i below = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.below)));
    const __m256i above = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.above)));
    const __m256i tens = _mm256_set1_epi16(0x010A);           // bytes 10, 1
    const __m256i hundreds = _mm256_set1_epi32(0x00010064);   // 100, 1
    const __m256i tenThousands = _mm256_set1_epi32(0x00012710);   // 10000, 1
    const uint32_t keep = uint32_t(s.keep) | (uint32_t(s.keep) << 16);
    const uint32_t point = uint32_t(s.point) | (uint32_t(s.point) << 16);
    const uint32_t lastWhole = uint32_t(s.lastWhole) | (uint32_t(s.lastWhole) << 16);
    const int64_t scale = s.scale;
    const uint8_t* w = rec + s.at;
    uint32_t k = 0;
    for (; k + 2 <= n; k += 2, w += 2 * size_t(len)) {
        const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(w + len), reinterpret_cast<const __m128i*>(w));
        const __m256i value = _mm256_sub_epi8(v, zero);
        const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(value, nine), value);
        const uint32_t digits = uint32_t(_mm256_movemask_epi8(isDigit)) & keep;
        const uint32_t blanks = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, blank))) | ~keep;
        const uint32_t points = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, dot)));
        const uint32_t rest = ~digits ^ blanks;
        // each half as the narrow reader checks it; a half of nothing but blanks
        // (which would carry into the other) has no last whole digit and fails anyway.
        // A pair that fails is left to the record views (no call here: a call would
        // cost every pair its vector registers).
        if ((rest ^ point) | (point & ~points) | (blanks & (blanks + 0x00010001u)) | (lastWhole & ~digits)) {
            plain[k] = plain[k + 1] = false;
            continue;
        }
        const __m256i d = _mm256_and_si256(value, isDigit);
        const __m256i places = _mm256_or_si256(_mm256_slli_si256(_mm256_and_si256(d, below), 1), _mm256_and_si256(d, above));
        const __m256i fours = _mm256_madd_epi16(_mm256_maddubs_epi16(places, tens), hundreds);
        const __m256i eights = _mm256_madd_epi16(_mm256_packus_epi32(fours, fours), tenThousands);
        const uint64_t a = uint64_t(_mm256_extract_epi64(eights, 0)), b = uint64_t(_mm256_extract_epi64(eights, 2));
        out[k] = Decimal::fromRaw(int64_t((a & 0xFFFFFFFFu) * 100000000ULL + (a >> 32)) * scale);
        out[k + 1] = Decimal::fromRaw(int64_t((b & 0xFFFFFFFFu) * 100000000ULL + (b >> 32)) * scale);
        plain[k] = plain[k + 1] = true;
    }
    if (k < n) plainNumbers(w - s.at, len, n - k, s, out + k, plain + k);
}
#endif

}  // namespace

ColumnScan::ColumnScan(const Table& table) : table_(table) {
    count_ = table.recCount();   // refuses a closed table
    if (count_ > 0) layout_ = table.record(1).t_;
    columns_.resize(size_t(table.fieldCount()));
#if defined(TAV_WIDE_VECTORS)
    wide_ = gWideAllowed && __builtin_cpu_supports("avx2");
#endif
}

ColumnScan::~ColumnScan() = default;

bool ColumnScan::next() {
    const uint32_t start = first_ ? first_ + size_ : 1;
    if (start > count_ || start < first_) {
        first_ = count_ + 1;   // and stays past the end
        size_ = 0;
        return false;
    }
    first_ = start;
    size_ = std::min(kBlock, count_ - start + 1);
    ++block_;
    const uint64_t later = uint64_t(start) + 2 * kBlock;
    aheadLeft_ = 0;
    if (later <= count_) {
        const size_t records = std::min<uint64_t>(kBlock, count_ - later + 1);
        ahead_ = layout_->records + size_t(later - 1) * layout_->recLen;
        aheadLeft_ = records * layout_->recLen;
        const size_t lines = aheadLeft_ / 64 + 1, reads = std::max<size_t>(columns_.size(), 1);
        aheadSlice_ = (lines + reads - 1) / reads * 64;
    }
    return true;
}

void ColumnScan::prefetchSome() {
    const size_t n = std::min(aheadLeft_, aheadSlice_);
    for (size_t o = 0; o < n; o += 64) __builtin_prefetch(ahead_ + o);
    ahead_ += n;
    aheadLeft_ -= n;
}

ColumnScan::Column& ColumnScan::column(int field) {
    if (field < 0 || size_t(field) >= columns_.size())
        throw DbfError("Table " + table_.path() + " has no field number " + std::to_string(field));
    if (size_ == 0) throw DbfError("Table " + table_.path() + ": a column was read outside a block of its scan");
    auto& c = columns_[size_t(field)];
    if (!c) c = std::make_unique<Column>();
    prefetchSome();
    return *c;
}

const bool* ColumnScan::deleted() {
    if (deletedBlock_ != block_) {
        const uint8_t* rec = layout_->records + size_t(first_ - 1) * layout_->recLen;
        for (uint32_t k = 0; k < size_; ++k, rec += layout_->recLen) deleted_[k] = rec[0] == '*';
        deletedBlock_ = block_;
    }
    return deleted_;
}

const std::string_view* ColumnScan::texts(int field) {
    Column& c = column(field);
    if (c.textBlock == block_) return c.texts;
    c.textBlock = block_;
    const FieldSlot& s = layout_->fieldReads[size_t(field)];
    const uint8_t* rec = layout_->records + size_t(first_ - 1) * layout_->recLen;
#if defined(__SSE2__)
    if (s.read == Read::Text) {
        switch (s.chunks) {
            case 1: narrowTexts(rec, layout_->recLen, size_, s, c.texts); return c.texts;
            case 2: wideTexts<2>(rec, layout_->recLen, size_, s, c.texts); return c.texts;
            case 3: wideTexts<3>(rec, layout_->recLen, size_, s, c.texts); return c.texts;
            case 4: wideTexts<4>(rec, layout_->recLen, size_, s, c.texts); return c.texts;
            default:
                for (uint32_t k = 0; k < size_; ++k, rec += layout_->recLen)
                    c.texts[k] = std::string_view(reinterpret_cast<const char*>(rec + s.offset), detail::textLength(rec, s));
                return c.texts;
        }
    }
#endif
    for (uint32_t k = 0; k < size_; ++k) c.texts[k] = RecordView(layout_, first_ + k).text(field);
    return c.texts;
}

const Decimal* ColumnScan::numbers(int field) {
    Column& c = column(field);
    if (c.numberBlock == block_) return c.numbers;
    c.numberBlock = block_;
    const FieldSlot& s = layout_->fieldReads[size_t(field)];
    bool plain[kBlock] = {};
    if (s.read == Read::Number) {
        const uint8_t* rec = layout_->records + size_t(first_ - 1) * layout_->recLen;
#if defined(TAV_WIDE_VECTORS)
        if (wide_) plainNumbersWide(rec, layout_->recLen, size_, s, c.numbers, plain);
        else
#endif
            plainNumbers(rec, layout_->recLen, size_, s, c.numbers, plain);
    }
    for (uint32_t k = 0; k < size_; ++k)
        if (!plain[k]) c.numbers[k] = RecordView(layout_, first_ + k).number(field);
    return c.numbers;
}

const Date* ColumnScan::dates(int field) {
    Column& c = column(field);
    if (c.dateBlock == block_) return c.dates;
    c.dateBlock = block_;
    const FieldSlot& s = layout_->fieldReads[size_t(field)];
    if (s.read == Read::Date) {
        const uint8_t* rec = layout_->records + size_t(first_ - 1) * layout_->recLen;
        for (uint32_t k = 0; k < size_; ++k, rec += layout_->recLen) c.dates[k] = Date::fromJulian(julianAt(rec, s));
    } else {
        for (uint32_t k = 0; k < size_; ++k) c.dates[k] = RecordView(layout_, first_ + k).date(field);
    }
    return c.dates;
}

const bool* ColumnScan::booleans(int field) {
    Column& c = column(field);
    if (c.boolBlock == block_) return c.bools;
    c.boolBlock = block_;
    const FieldSlot& s = layout_->fieldReads[size_t(field)];
    if (s.read == Read::Logical) {
        const uint8_t* rec = layout_->records + size_t(first_ - 1) * layout_->recLen + s.offset;
        for (uint32_t k = 0; k < size_; ++k, rec += layout_->recLen) {
            const int b = *rec | 0x20;
            c.bools[k] = b == 't' || b == 'y';
        }
    } else {
        for (uint32_t k = 0; k < size_; ++k) c.bools[k] = RecordView(layout_, first_ + k).boolean(field);
    }
    return c.bools;
}

namespace testing {
void allowWideVectors(bool allow) { gWideAllowed = allow; }
}  // namespace testing

}  // namespace tav::dbf
