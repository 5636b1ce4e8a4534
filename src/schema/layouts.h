#pragma once
// Older layouts of the tables and what brings them to the current one. A table made
// by an earlier release is recognised by its number of fields or by the width of a
// column; the upgrade adds the missing columns at the end or widens the column. The
// definitions of schema.h are always the current layout.
#include <string>
#include <string_view>
#include <vector>

#include "schema/schema.h"

namespace tav::schema {

// A table of `table` with exactly `fieldCount` fields is the older layout that lacks
// `add` (added at the end, in this order).
struct CountPatch {
    std::string table;
    Folder folder = Folder::App;
    int fieldCount = 0;
    dbf::FieldList add;
};

// A column narrower than `field` (text or number) is widened to it.
struct WidthPatch {
    std::string table;
    Folder folder = Folder::App;
    dbf::FieldDef field;
};

const std::vector<CountPatch>& countPatches();
const std::vector<WidthPatch>& widthPatches();

// The columns to add to an existing table with these fields: those of the patch whose
// count equals the table's number of fields, leaving out any the table already has.
// Empty when no patch applies. Names compare without regard to case.
dbf::FieldList columnsToAdd(std::string_view table, Folder folder, const dbf::FieldList& current);
// The columns of an existing table that are narrower than the current layout wants
// (a missing column is not reported).
dbf::FieldList columnsToWiden(std::string_view table, Folder folder, const dbf::FieldList& current);

// The deduction tables of the non-salary sections, named by their codes.
const std::vector<std::string>& sectionTables();
bool isSectionTable(std::string_view name);
// The field count by which a section table without `CHQ` is recognised; 0 for the
// sections that never lacked it.
int sectionCountBeforeChq(std::string_view section);

// The groups' own patches, defined beside their definitions; gathered by
// countPatches() and widthPatches().
std::vector<CountPatch> companyCountPatches();
std::vector<WidthPatch> companyWidthPatches();
std::vector<CountPatch> companyFolderCountPatches();
std::vector<WidthPatch> companyFolderWidthPatches();
std::vector<CountPatch> employeeCountPatches();
std::vector<WidthPatch> employeeWidthPatches();

}  // namespace tav::schema
