#pragma once
// Reading a table a block of records at a time, column by column: the fastest way
// through every row of a large table. Each column read decodes one field of every
// record of the block, deleted ones included, into an array the scan keeps until it
// moves on; the values are those the record views give (the same general readers
// take every form the fast ones do not).
//
//     ColumnScan scan(table);
//     while (scan.next()) {
//         const bool* gone = scan.deleted();
//         const Decimal* tds = scan.numbers(fTds);
//         for (uint32_t k = 0; k < scan.size(); ++k)
//             if (!gone[k]) total += tds[k];
//     }
//
// The table must stay open and must not be written while the scan is in use.
//
// Past its first chunk of blocks, a large table's later chunks are decoded ahead for
// the fields and kinds the first chunk read, on a few helper threads at once; that
// happens only inside next(), never while the caller's own code runs. A fault met
// ahead (a number too large to hold) is thrown when that field of that block is read.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/dbf/table.h"

namespace tav::dbf {

class ColumnScan {
public:
    static constexpr uint32_t kBlock = 64;   // records per block: a block stays in the first cache

    explicit ColumnScan(const Table& table);
    ~ColumnScan();
    ColumnScan(const ColumnScan&) = delete;
    ColumnScan& operator=(const ColumnScan&) = delete;

    // Moves to the next block (the first on the first call); false when none is left.
    bool next();
    uint32_t first() const { return first_; }   // record number of the block's first record
    uint32_t size() const { return size_; }     // records in the block

    // Per record of the block. An array stays valid until next(); reading the same
    // field again in one block gives the same array.
    const bool* deleted();
    const std::string_view* texts(int field);   // without trailing blanks
    const Decimal* numbers(int field);           // a number too large to hold is a DbfError
    const Date* dates(int field);
    const bool* booleans(int field);

private:
    struct Column;
    struct Chunk;
    Column& column(int field);
    void prefetchSome();
    // The arrays of this block decoded ahead for (field, kind), or none.
    const void* decodedAhead(int field, uint8_t kind);
    void noteRead(int field, uint8_t kind);
    void decodeChunk(uint64_t chunk);

    const Table& table_;
    const detail::RecordLayout* layout_;
    uint32_t count_ = 0;     // records of the table when the scan began
    uint32_t first_ = 0, size_ = 0;
    uint64_t block_ = 0;     // blocks begun, for telling arrays of this block from stale ones
    bool wide_ = false;      // the processor has 256-bit integer vectors
    std::vector<std::unique_ptr<Column>> columns_;   // per field
    bool deleted_[kBlock] = {};
    uint64_t deletedBlock_ = 0;
    // the block after next is fetched from memory a slice per column read, so that it
    // is in the cache by the time it is decoded
    const uint8_t* ahead_ = nullptr;
    size_t aheadLeft_ = 0, aheadSlice_ = 0;
    // What the first chunk of blocks read (kinds by field, in the order first read):
    // later chunks of a large table are decoded ahead by several threads at once.
    std::vector<uint8_t> kindsRead_;
    std::vector<std::pair<int, uint8_t>> plan_;
    std::vector<int> entryOf_;   // per field and kind, its entry in the plan, or -1
    std::unique_ptr<Chunk> chunk_;
};

}  // namespace tav::dbf
