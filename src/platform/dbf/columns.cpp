#include "platform/dbf/columns.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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

// The first day and the length of months read lately, by the six bytes of year and
// month: a column's dates fall in a few months, and working a month out costs several
// times a look-up. An empty entry's key (0) is never the key of eight digits.
struct MonthMemo {
    uint64_t key;
    int32_t first;   // Julian day of the 1st; no day of a month that is none
    int32_t days;
};
thread_local MonthMemo tMonths[64];

// What detail::dateJulian gives, by way of the months' memo.
inline int32_t julianAt(const uint8_t* rec, const FieldSlot& s) {
    uint64_t w;
    std::memcpy(&w, rec + s.offset, 8);
    const uint64_t digits = w - 0x3030303030303030ULL;
    if ((w & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL || ((digits + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL))
        return 0;
    const uint64_t key = w & 0x0000FFFFFFFFFFFFULL;
    MonthMemo& m = tMonths[(key * 0x9E3779B97F4A7C15ULL) >> 58];
    if (m.key != key) {
        const int year = int(digits & 0xFF) * 1000 + int((digits >> 8) & 0xFF) * 100 + int((digits >> 16) & 0xFF) * 10 +
                         int((digits >> 24) & 0xFF);
        const int month = int((digits >> 32) & 0xFF) * 10 + int((digits >> 40) & 0xFF);
        m = {key, 0, 0};
        if (year != 0 && month >= 1 && month <= 12) {
            const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            m.first = detail::julianOf(year, month, 1);
            m.days = detail::kMonthDays[month] + (month == 2 && leap);
        }
    }
    const int day = int((digits >> 48) & 0xFF) * 10 + int((digits >> 56) & 0xFF);
    return unsigned(day - 1) < unsigned(m.days) ? m.first + day - 1 : 0;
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

#if defined(TAV_WIDE_VECTORS)
__attribute__((target("avx2"))) inline uint32_t notBlank32(const uint8_t* p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return ~uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '))));
}

// Texts of 17 to 32 bytes in one 32-byte window that ends with the field.
__attribute__((target("avx2"))) void texts32(const uint8_t* rec, uint32_t len, uint32_t n, uint32_t offset, int width,
                                              std::string_view* out) {
    const uint32_t keep = ~0u << (32 - width);
    const uint8_t* f = rec + offset;
    for (uint32_t k = 0; k < n; ++k, f += len) {
        const uint32_t m = notBlank32(f + width - 32) & keep;
        out[k] = std::string_view(reinterpret_cast<const char*>(f), m ? uint32_t(width - __builtin_clz(m)) : 0);
    }
}

// Texts of 33 to 64 bytes in two: the field's first 32 bytes and the 32 that end it.
__attribute__((target("avx2"))) void texts64(const uint8_t* rec, uint32_t len, uint32_t n, uint32_t offset, int width,
                                              std::string_view* out) {
    const int last = width - 32;
    const uint8_t* f = rec + offset;
    for (uint32_t k = 0; k < n; ++k, f += len) {
        const uint64_t m = uint64_t(notBlank32(f)) | (uint64_t(notBlank32(f + last)) << last);
        out[k] = std::string_view(reinterpret_cast<const char*>(f), m ? uint32_t(64 - __builtin_clzll(m)) : 0);
    }
}
#endif

// Numbers in the form this engine writes, from record `from` (0-based in the block)
// on; a bit for each record another reader must look at.
uint64_t plainNumbers(const uint8_t* rec, uint32_t len, uint32_t from, uint32_t n, const FieldSlot& s, Decimal* out) {
    uint64_t other = 0;
#if defined(__SSE2__)
    rec += size_t(from) * len;
    for (uint32_t k = from; k < n; ++k, rec += len) {
        int64_t raw = 0;
        other |= uint64_t(!detail::plainNumber(rec, s, raw)) << k;
        out[k] = Decimal::fromRaw(raw);
    }
#else
    (void)rec; (void)len; (void)s; (void)out;
    for (uint32_t k = from; k < n; ++k) other |= uint64_t(1) << k;
#endif
    return other;
}

#if defined(TAV_WIDE_VECTORS)
// The same two records at a time, each in one half of a 256-bit vector.
__attribute__((target("avx2"))) uint64_t plainNumbersWide(const uint8_t* rec, uint32_t len, uint32_t n, const FieldSlot& s,
                                                           Decimal* out) {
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
    uint64_t other = 0;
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
            other |= uint64_t(3) << k;
            continue;
        }
        const __m256i d = _mm256_and_si256(value, isDigit);
        const __m256i places = _mm256_or_si256(_mm256_slli_si256(_mm256_and_si256(d, below), 1), _mm256_and_si256(d, above));
        const __m256i fours = _mm256_madd_epi16(_mm256_maddubs_epi16(places, tens), hundreds);
        const __m256i eights = _mm256_madd_epi16(_mm256_packus_epi32(fours, fours), tenThousands);
        const uint64_t a = uint64_t(_mm256_extract_epi64(eights, 0)), b = uint64_t(_mm256_extract_epi64(eights, 2));
        out[k] = Decimal::fromRaw(int64_t((a & 0xFFFFFFFFu) * 100000000ULL + (a >> 32)) * scale);
        out[k + 1] = Decimal::fromRaw(int64_t((b & 0xFFFFFFFFu) * 100000000ULL + (b >> 32)) * scale);
    }
    return k < n ? other | plainNumbers(rec, len, k, n, s, out) : other;
}
#endif

enum Kind : uint8_t { kText = 1, kNumber = 2, kDate = 4, kBool = 8 };

// One field of records first..first+n-1 (n at most a block), decoded. `prefetch` is
// called between fields' worth of work; the readers that are not fast give the rest.
void decodeTexts(const detail::RecordLayout* l, uint32_t first, uint32_t n, int field, bool wide, std::string_view* out) {
    const FieldSlot& s = l->fieldReads[size_t(field)];
    const uint8_t* rec = l->records + size_t(first - 1) * l->recLen;
#if defined(__SSE2__)
    if (s.read == Read::Text) {
#if defined(TAV_WIDE_VECTORS)
        // a field of several windows: its width is where its last window ends
        const int width = s.at - int(s.offset) + 16;
        if (wide && s.chunks > 1 && width <= 64 && (width > 32 || s.offset + uint32_t(width) >= 32)) {
            if (width <= 32) texts32(rec, l->recLen, n, s.offset, width, out);
            else texts64(rec, l->recLen, n, s.offset, width, out);
            return;
        }
#else
        (void)wide;
#endif
        switch (s.chunks) {
            case 1: narrowTexts(rec, l->recLen, n, s, out); return;
            case 2: wideTexts<2>(rec, l->recLen, n, s, out); return;
            case 3: wideTexts<3>(rec, l->recLen, n, s, out); return;
            case 4: wideTexts<4>(rec, l->recLen, n, s, out); return;
            default:
                for (uint32_t k = 0; k < n; ++k, rec += l->recLen)
                    out[k] = std::string_view(reinterpret_cast<const char*>(rec + s.offset), detail::textLength(rec, s));
                return;
        }
    }
#endif
    (void)wide;
    for (uint32_t k = 0; k < n; ++k) out[k] = RecordView(l, first + k).text(field);
}

void decodeNumbers(const detail::RecordLayout* l, uint32_t first, uint32_t n, int field, bool wide, Decimal* out) {
    static_assert(ColumnScan::kBlock <= 64, "a bit per record of a block");
    const FieldSlot& s = l->fieldReads[size_t(field)];
    uint64_t other = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
    if (s.read == Read::Number) {
        const uint8_t* rec = l->records + size_t(first - 1) * l->recLen;
#if defined(TAV_WIDE_VECTORS)
        if (wide) other = plainNumbersWide(rec, l->recLen, n, s, out);
        else
#endif
            other = plainNumbers(rec, l->recLen, 0, n, s, out);
    }
    (void)wide;
    for (; other; other &= other - 1) {
        const uint32_t k = uint32_t(__builtin_ctzll(other));
        out[k] = RecordView(l, first + k).number(field);
    }
}

void decodeDates(const detail::RecordLayout* l, uint32_t first, uint32_t n, int field, Date* out) {
    const FieldSlot& s = l->fieldReads[size_t(field)];
    if (s.read == Read::Date) {
        const uint8_t* rec = l->records + size_t(first - 1) * l->recLen;
        for (uint32_t k = 0; k < n; ++k, rec += l->recLen) out[k] = Date::fromJulian(julianAt(rec, s));
    } else {
        for (uint32_t k = 0; k < n; ++k) out[k] = RecordView(l, first + k).date(field);
    }
}

void decodeBools(const detail::RecordLayout* l, uint32_t first, uint32_t n, int field, bool* out) {
    const FieldSlot& s = l->fieldReads[size_t(field)];
    if (s.read == Read::Logical) {
        const uint8_t* rec = l->records + size_t(first - 1) * l->recLen + s.offset;
        for (uint32_t k = 0; k < n; ++k, rec += l->recLen) {
            const int b = *rec | 0x20;
            out[k] = b == 't' || b == 'y';
        }
    } else {
        for (uint32_t k = 0; k < n; ++k) out[k] = RecordView(l, first + k).boolean(field);
    }
}

// Helper threads that run the items of one job at a time with the thread that asks,
// which returns when every item is done. An item is claimed under its job's number,
// so a helper late for one job never runs another's items with it.
class Helpers {
public:
    explicit Helpers(unsigned n) {
        for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { wait(); });
        for (auto& t : threads_) t.detach();   // they live as long as the process
    }
    size_t size() const { return threads_.size() + 1; }

    void run(uint32_t items, const std::function<void(uint32_t)>& job) {
        std::lock_guard<std::mutex> one(running_);   // scans of two threads take turns
        uint32_t number;
        {
            std::lock_guard<std::mutex> lock(m_);
            number = ++jobNumber_;
            job_ = &job;
            items_ = items;
            left_ = items;
            next_.store(uint64_t(number) << 32);
        }
        wake_.notify_all();
        work(number, items, &job);
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [&] { return left_ == 0; });
    }

private:
    // `job` is used only for an item claimed under `number`, while its job still waits
    void work(uint32_t number, uint32_t items, const std::function<void(uint32_t)>* job) {
        for (;;) {
            uint64_t v = next_.load();
            if (uint32_t(v >> 32) != number || uint32_t(v) >= items) return;
            if (!next_.compare_exchange_weak(v, v + 1)) continue;
            (*job)(uint32_t(v));
            std::lock_guard<std::mutex> lock(m_);
            if (--left_ == 0) done_.notify_all();
        }
    }
    void wait() {
        uint32_t seen = 0;
        for (;;) {
            uint32_t number, items;
            const std::function<void(uint32_t)>* job;
            {
                std::unique_lock<std::mutex> lock(m_);
                wake_.wait(lock, [&] { return jobNumber_ != seen; });
                seen = number = jobNumber_;
                items = items_;
                job = job_;   // alive until every item of its number is done
            }
            work(number, items, job);
        }
    }

    std::mutex running_, m_;
    std::condition_variable wake_, done_;
    uint32_t jobNumber_ = 0, items_ = 0, left_ = 0;
    const std::function<void(uint32_t)>* job_ = nullptr;
    std::atomic<uint64_t> next_{0};   // job number, next item
    std::vector<std::thread> threads_;
};

bool gHelpersAllowed = true;
std::atomic<uint64_t> gChunksAhead{0};

// The process's helpers, made on first use; none on a machine of one processor, and
// none in a child forked after they were made (it has no threads but its own).
Helpers* helpers() {
    static const pid_t owner = ::getpid();
    static Helpers* const pool = [] {
        const unsigned cores = std::thread::hardware_concurrency();
        return cores > 1 ? new Helpers(std::min(cores - 1, 3u)) : nullptr;
    }();
    return gHelpersAllowed && ::getpid() == owner ? pool : nullptr;
}

// Records per chunk of blocks decoded ahead: enough work to share that waking the
// helpers costs little beside it.
constexpr uint32_t kChunkBlocks = 128;

}  // namespace

// The blocks of one chunk, decoded for the fields and kinds of the plan: a block's
// arrays lie one after another, and the blocks in order, so that reading them goes
// through memory in one direction (they were written by other processors' caches).
struct ColumnScan::Chunk {
    uint64_t index = UINT64_MAX;
    size_t blockBytes = 0;
    std::vector<size_t> at;                   // per entry: its array in a block's
    std::unique_ptr<std::byte[]> bytes;
    std::vector<std::exception_ptr> faults;   // per entry and block of the chunk
    std::byte* block(uint32_t b) { return bytes.get() + size_t(b) * blockBytes; }
};

namespace {
size_t valueSize(uint8_t kind) {
    switch (kind) {
        case kText: return sizeof(std::string_view);
        case kNumber: return sizeof(Decimal);
        case kDate: return sizeof(Date);
        default: return sizeof(bool);
    }
}
}  // namespace

ColumnScan::ColumnScan(const Table& table) : table_(table) {
    count_ = table.recCount();   // refuses a closed table
    if (count_ > 0) layout_ = table.record(1).t_;
    columns_.resize(size_t(table.fieldCount()));
    kindsRead_.assign(columns_.size(), 0);
    entryOf_.assign(columns_.size() * 4, -1);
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
    const uint64_t chunk = (start - 1) / kBlock / kChunkBlocks;
    if (chunk > 0 && !plan_.empty() && (!chunk_ || chunk_->index != chunk)) decodeChunk(chunk);
    const uint64_t later = uint64_t(start) + 2 * kBlock;
    aheadLeft_ = 0;
    if (chunk_ && chunk_->index == chunk) {
        // the next block's decoded arrays, a slice per column read
        const uint32_t b = (start - 1) / kBlock % kChunkBlocks;
        if (b + 1 < kChunkBlocks && uint64_t(start) + kBlock <= count_) {
            ahead_ = reinterpret_cast<const uint8_t*>(chunk_->block(b + 1));
            aheadLeft_ = chunk_->blockBytes;
            aheadSlice_ = (chunk_->blockBytes / 64 / plan_.size() + 1) * 64;
        }
    } else if (later <= count_) {
        const size_t records = std::min<uint64_t>(kBlock, count_ - later + 1);
        ahead_ = layout_->records + size_t(later - 1) * layout_->recLen;
        aheadLeft_ = records * layout_->recLen;
        const size_t lines = aheadLeft_ / 64 + 1, reads = std::max<size_t>(columns_.size(), 1);
        aheadSlice_ = (lines + reads - 1) / reads * 64;
    }
    return true;
}

void ColumnScan::decodeChunk(uint64_t chunk) {
    Helpers* pool = helpers();
    if (!pool) return;
    if (!chunk_) {
        chunk_ = std::make_unique<Chunk>();
        for (const auto& entry : plan_) {
            chunk_->at.push_back(chunk_->blockBytes);
            chunk_->blockBytes += (valueSize(entry.second) * kBlock + 63) / 64 * 64;
        }
        chunk_->bytes.reset(new std::byte[chunk_->blockBytes * kChunkBlocks]);
        chunk_->faults.resize(plan_.size() * kChunkBlocks);
    }
    Chunk& c = *chunk_;
    c.index = UINT64_MAX;   // until decoded whole
    std::fill(c.faults.begin(), c.faults.end(), nullptr);
    const uint32_t firstBlock = uint32_t(chunk * kChunkBlocks);
    const uint32_t blocks = std::min<uint32_t>(kChunkBlocks, (count_ - 1) / kBlock + 1 - firstBlock);
    const uint32_t parts = uint32_t(std::min<size_t>(pool->size(), blocks));
    const detail::RecordLayout* l = layout_;
    const bool wide = wide_;
    const uint32_t count = count_;
    // each part a run of blocks, decoded block by block (a block's records stay in the
    // cache for all its fields) with the block after next fetched meanwhile
    std::function<void(uint32_t)> job = [&](uint32_t part) {
        const uint32_t from = blocks * part / parts, to = blocks * (part + 1) / parts;
        for (uint32_t b = from; b < to; ++b) {
            const uint32_t first = (firstBlock + b) * kBlock + 1;
            const uint32_t n = std::min(kBlock, count - first + 1);
            const uint8_t* later = nullptr;
            size_t laterBytes = 0, slice = 0;
            if (b + 2 < to) {
                later = l->records + size_t(first - 1 + 2 * kBlock) * l->recLen;
                laterBytes = size_t(std::min(kBlock, count - (first + 2 * kBlock) + 1)) * l->recLen;
                slice = (laterBytes / 64 / plan_.size() + 1) * 64;
            }
            for (size_t e = 0; e < plan_.size(); ++e) {
                const size_t bytes = std::min(slice, laterBytes);
                for (size_t o = 0; o < bytes; o += 64) __builtin_prefetch(later + o, 0, 2);
                later += bytes;
                laterBytes -= bytes;
                const auto [field, kind] = plan_[e];
                std::byte* out = c.block(b) + c.at[e];
                try {
                    switch (kind) {
                        case kText: decodeTexts(l, first, n, field, wide, reinterpret_cast<std::string_view*>(out)); break;
                        case kNumber: decodeNumbers(l, first, n, field, wide, reinterpret_cast<Decimal*>(out)); break;
                        case kDate: decodeDates(l, first, n, field, reinterpret_cast<Date*>(out)); break;
                        default: decodeBools(l, first, n, field, reinterpret_cast<bool*>(out)); break;
                    }
                } catch (...) {
                    c.faults[e * kChunkBlocks + b] = std::current_exception();
                }
            }
        }
    };
    pool->run(parts, job);
    c.index = chunk;
    gChunksAhead.fetch_add(1);
}

const void* ColumnScan::decodedAhead(int field, uint8_t kind) {
    if (!chunk_ || chunk_->index != (first_ - 1) / kBlock / kChunkBlocks) return nullptr;
    const int e = entryOf_[size_t(field) * 4 + size_t(__builtin_ctz(kind))];
    if (e >= 0) {
        const uint32_t b = (first_ - 1) / kBlock % kChunkBlocks;
        const std::exception_ptr& fault = chunk_->faults[size_t(e) * kChunkBlocks + b];
        if (fault) std::rethrow_exception(fault);
        prefetchSome();
        return chunk_->block(b) + chunk_->at[size_t(e)];
    }
    return nullptr;
}

// The first chunk makes the plan: what a scan reads there it reads in every block.
void ColumnScan::noteRead(int field, uint8_t kind) {
    if ((first_ - 1) / kBlock >= kChunkBlocks || (kindsRead_[size_t(field)] & kind)) return;
    kindsRead_[size_t(field)] |= kind;
    entryOf_[size_t(field) * 4 + size_t(__builtin_ctz(kind))] = int(plan_.size());
    plan_.emplace_back(field, kind);
}

void ColumnScan::prefetchSome() {
    const size_t n = std::min(aheadLeft_, aheadSlice_);
    for (size_t o = 0; o < n; o += 64) __builtin_prefetch(ahead_ + o, 0, 2);
    ahead_ += n;
    aheadLeft_ -= n;
}

ColumnScan::Column& ColumnScan::column(int field) {
    if (field < 0 || size_t(field) >= columns_.size())
        throw DbfError("Table " + table_.path() + " has no field number " + std::to_string(field));
    if (size_ == 0) throw DbfError("Table " + table_.path() + ": a column was read outside a block of its scan");
    auto& c = columns_[size_t(field)];
    if (!c) c = std::make_unique<Column>();
    return *c;
}

const bool* ColumnScan::deleted() {
    if (size_ == 0) throw DbfError("Table " + table_.path() + ": a column was read outside a block of its scan");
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
    if (const void* p = decodedAhead(field, kText)) return static_cast<const std::string_view*>(p);
    noteRead(field, kText);
    prefetchSome();
    decodeTexts(layout_, first_, size_, field, wide_, c.texts);
    c.textBlock = block_;
    return c.texts;
}

const Decimal* ColumnScan::numbers(int field) {
    Column& c = column(field);
    if (c.numberBlock == block_) return c.numbers;
    if (const void* p = decodedAhead(field, kNumber)) return static_cast<const Decimal*>(p);
    noteRead(field, kNumber);
    prefetchSome();
    decodeNumbers(layout_, first_, size_, field, wide_, c.numbers);
    c.numberBlock = block_;
    return c.numbers;
}

const Date* ColumnScan::dates(int field) {
    Column& c = column(field);
    if (c.dateBlock == block_) return c.dates;
    if (const void* p = decodedAhead(field, kDate)) return static_cast<const Date*>(p);
    noteRead(field, kDate);
    prefetchSome();
    decodeDates(layout_, first_, size_, field, c.dates);
    c.dateBlock = block_;
    return c.dates;
}

const bool* ColumnScan::booleans(int field) {
    Column& c = column(field);
    if (c.boolBlock == block_) return c.bools;
    if (const void* p = decodedAhead(field, kBool)) return static_cast<const bool*>(p);
    noteRead(field, kBool);
    prefetchSome();
    decodeBools(layout_, first_, size_, field, c.bools);
    c.boolBlock = block_;
    return c.bools;
}

namespace testing {
void allowWideVectors(bool allow) { gWideAllowed = allow; }
void allowScanHelpers(bool allow) { gHelpersAllowed = allow; }
uint64_t chunksDecodedAhead() { return gChunksAhead.load(); }
}  // namespace testing

}  // namespace tav::dbf
