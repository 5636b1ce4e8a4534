#pragma once
// What the two import programs share: reading a `^`-separated file into its staging
// table with the file line of every staged row, numbers and dates as the files write
// them, and the lines an import refuses.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::dbf {
class Table;
}

namespace tav::ledger::importkit {

// A row of an import file that was not written, with its line in the file (1 = first).
struct Refusal {
    int line = 0;
    std::string reason;
    std::string text() const { return "Line " + std::to_string(line) + ": " + reason; }
};

// One staged row: its line in the file and its values (trailing blanks removed).
struct StagedRow {
    int line = 0;
    std::vector<std::string> values;
    const std::string& at(size_t column) const;   // empty beyond the last value
};

// Empties the staging table (exclusive), appends the file into it and returns its rows,
// each with its file line. Values beyond the table's last column are dropped; the
// number of lines that lost some goes into `linesCut`. Throws dbf::DbfError when the
// file or the table cannot be read.
std::vector<StagedRow> stage(const std::string& stagingTable, const std::string& file, int* linesCut = nullptr);
// The message line for lines that lost values beyond the last column; empty for none.
std::string cutLinesNote(int linesCut);

// The number at the start of a value ("12.5 Rs" reads 12.5; "Rs 12" reads 0). Nothing
// when the digits are more than an amount can hold.
std::optional<Decimal> leadingNumber(std::string_view value);
// Day/month/year with a four-digit year; anything else gives the empty date.
dbf::Date dmyDate(std::string_view value);

// part × 100 / whole to `places` decimals (0..4), rounded half away from zero on the
// exact quotient; 0 when the whole is 0.
Decimal percentOf(const Decimal& part, const Decimal& whole, int places);

// Whether a whole-rupee amount fits a numeric field of that width and decimals.
bool fits(const Decimal& amount, int width, int decimals);

// A text cut to the width of a text field of the table (other values unchanged).
std::string fitText(const dbf::Table& t, std::string_view field, std::string_view value);

// Upper and lower case of Windows-1252 letters, accented ones included.
std::string upper1252(std::string_view text);
// Each word capitalised, the rest in small letters, accented letters included.
std::string proper1252(std::string_view text);

std::string trim(std::string_view s);
// Right-aligned in `width` characters.
std::string padLeft(const std::string& s, size_t width);

// Progress of long work: a caption text, called now and then.
using Progress = std::function<void(const std::string&)>;
// How far a step of long work is: `done` of `total`.
using HowFar = std::function<void(int done, int total)>;

}  // namespace tav::ledger::importkit
