#pragma once
#include <string>
#include <vector>

namespace tav::dbf {

// One column of a table. Types: C text, N and F numbers (width, decimals),
// D date (8), L logical (1), I integer (4), M memo (4, Visual FoxPro .fpt).
struct FieldDef {
    std::string name;      // up to 10 characters; compared without regard to case
    char type = 'C';
    int width = 10;
    int decimals = 0;
    bool nullable = false;  // Visual FoxPro tables only (the hidden _NullFlags column)

    bool operator==(const FieldDef&) const = default;
};

using FieldList = std::vector<FieldDef>;

// A named index tag: a key expression and an optional filter (empty: every row).
struct TagDef {
    std::string name;
    std::string key;
    std::string filter;
    bool operator==(const TagDef&) const = default;
};

}  // namespace tav::dbf
