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

}  // namespace tav::dbf
