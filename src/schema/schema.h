#pragma once
// Every table of the program defined once: its folder, fields, index tags and the
// tests by which older layouts are recognised. Creating a table, its tags and its
// template all come from these definitions.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/table.h"

namespace tav::schema {

// Where a table lives, relative to the application folder.
enum class Folder {
    App,        // the application folder
    Company,    // <ccode>/
    Zarel,      // <ccode>/zarel/
    Employee,   // <ccode>/zarel/FORM2D/<code>/ (templates kept in sample/)
};

struct TableDef {
    std::string name;                 // file name without extension, as the program spells it
    Folder folder = Folder::App;
    dbf::FieldList fields;
    std::vector<dbf::TagDef> tags;    // the tags the re-index routines build
    dbf::Format format = dbf::Format::VisualFoxPro;
};

// All definitions (built once, on first use).
const std::vector<TableDef>& tables();
// The definition of a table of a folder; names compare without regard to case.
// Throws dbf::DbfError when there is none.
const TableDef& table(std::string_view name, Folder folder);
const TableDef* find(std::string_view name, Folder folder);
std::vector<const TableDef*> tablesIn(Folder folder);

// Makes the table empty at `path` (replacing one there), with or without its tags.
void createTable(const TableDef& def, const std::string& path, bool withTags);
// (Re)builds the named tags of the table at `path` (all of the definition's tags when
// `names` is empty); the table must not be open elsewhere.
void buildTags(const TableDef& def, const std::string& path, const std::vector<std::string>& names = {});

}  // namespace tav::schema
