#pragma once
// A check the program sets on whole-table work.
#include <functional>
#include <string>

namespace tav::dbf {

// Asked before a whole-table work (pack, zap, column changes, re-index, a table copied
// over another) with the table's file; it throws DbfError to refuse it. The program
// sets it so that such work runs only in the copy that holds the company.
using WholeTableCheck = std::function<void(const std::string& path)>;
void setWholeTableCheck(WholeTableCheck check);

// Asked before the first change of a stored table's rows in each write (append,
// replace, delete, recall) with the table's file; it throws DbfError to refuse it.
// Work tables are not asked. Empty (the default): every write goes ahead unasked.
using WriteCheck = std::function<void(const std::string& path)>;
void setWriteCheck(WriteCheck check);

}  // namespace tav::dbf
