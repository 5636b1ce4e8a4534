#pragma once
// Finding an employee's rows: through the index tag where the table has it, by a pass
// over the rows where it does not.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/table.h"

namespace tav::taxengine::rows {

std::string padded(std::string_view s, size_t width);
std::string trimmed(std::string_view s);

// Visible rows of the year (tag `year`), in stored order.
std::vector<uint32_t> ofYear(const dbf::Table& t, const std::string& year);
// Visible rows of the year and code (tag `yearcode`), in stored order.
std::vector<uint32_t> ofEmployee(const dbf::Table& t, const std::string& year, const std::string& code);
std::optional<uint32_t> firstOf(const std::vector<uint32_t>& rows);

// A table of the employee that may be missing: open, or nothing.
std::optional<dbf::Table> openIfThere(const std::string& path);

// Sums of named numeric fields over rows.
Decimal sum(const dbf::Table& t, const std::vector<uint32_t>& rows, std::string_view field);

}  // namespace tav::taxengine::rows
