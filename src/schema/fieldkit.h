#pragma once
// Short forms for writing the schema's field lists (used by the definition files only).
#include <string>

#include "platform/dbf/field.h"

namespace tav::schema::kit {

inline dbf::FieldDef C(std::string name, int width, bool nullable = false) {
    return {std::move(name), 'C', width, 0, nullable};
}
inline dbf::FieldDef N(std::string name, int width, int decimals = 0, bool nullable = false) {
    return {std::move(name), 'N', width, decimals, nullable};
}
inline dbf::FieldDef D(std::string name) { return {std::move(name), 'D', 8, 0, false}; }
inline dbf::FieldDef L(std::string name) { return {std::move(name), 'L', 1, 0, false}; }

// prefix + from .. prefix + to, each with the shape of `like` ("t_ded1" .. "t_ded12").
inline void series(dbf::FieldList& out, const std::string& prefix, int from, int to, const dbf::FieldDef& like,
                   const std::string& suffix = {}) {
    for (int i = from; i <= to; ++i) {
        dbf::FieldDef f = like;
        f.name = prefix + std::to_string(i) + suffix;
        out.push_back(f);
    }
}

inline void append(dbf::FieldList& out, const dbf::FieldList& more) { out.insert(out.end(), more.begin(), more.end()); }

// Whole rupees: ten digits, as the entry boxes take them.
inline dbf::FieldDef amount(std::string name) { return N(std::move(name), 10); }

}  // namespace tav::schema::kit
