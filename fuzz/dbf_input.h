#pragma once
// How one fuzzing input carries a table's three files: the lengths of the .dbf and
// the .fpt as 4-byte little-endian numbers, then the .dbf bytes, the .fpt bytes and
// the tag file's bytes (the rest). Lengths past the end are cut to what is there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tav::fuzz {

struct TableFiles {
    std::string_view dbf, fpt, tags;
};

inline TableFiles splitInput(const uint8_t* data, size_t size) {
    auto le32 = [](const uint8_t* p) {
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    };
    TableFiles f;
    if (size < 8) return f;
    size_t dbfLen = le32(data), fptLen = le32(data + 4);
    const char* p = reinterpret_cast<const char*>(data) + 8;
    size_t rest = size - 8;
    if (dbfLen > rest) dbfLen = rest;
    f.dbf = {p, dbfLen};
    p += dbfLen; rest -= dbfLen;
    if (fptLen > rest) fptLen = rest;
    f.fpt = {p, fptLen};
    p += fptLen; rest -= fptLen;
    f.tags = {p, rest};
    return f;
}

inline std::string joinInput(std::string_view dbf, std::string_view fpt, std::string_view tags) {
    std::string out;
    for (size_t n : {dbf.size(), fpt.size()})
        for (int i = 0; i < 4; ++i) out += char(uint8_t(n >> (8 * i)));
    out.append(dbf).append(fpt).append(tags);
    return out;
}

}  // namespace tav::fuzz
