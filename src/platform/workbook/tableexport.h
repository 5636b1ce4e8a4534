#pragma once
// The rows of a table as a workbook: one sheet, row 1 the headings, then one row per
// record in the order given, the columns fitted to their contents while writing.
// Texts lose their trailing blanks and stay text, numbers are numbers, dates dates,
// logicals "T" or "F", nulls blank. The file is saved beside its target and renamed
// over it, so a failed export leaves an earlier file as it was.
//
//   workbook::TableExport x;
//   x.columns = {"dno", "date"};
//   x.headings = {"Document Number", "Date"};   // empty: the column names
//   x.boldHeadings = true;
//   workbook::SaveResult r = workbook::exportRows(path, table, table.rows(), x);
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/workbook/workbook.h"

namespace tav::workbook {

struct TableExport {
    std::string sheet = "MyData";
    std::vector<std::string> columns;    // field names, in order; empty: every field
    std::vector<std::string> headings;   // row 1 (Windows-1252); empty: the column names
    bool boldHeadings = false;
};

// Throws dbf::DbfError for a column the table lacks.
SaveResult exportRows(const std::string& path, const dbf::Table& table, const std::vector<uint32_t>& recnos,
                      const TableExport& spec);

}  // namespace tav::workbook
