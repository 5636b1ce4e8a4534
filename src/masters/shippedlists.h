#pragma once
// The lists shipped in the application folder (`section`, `trate`, `TTRATE`, `state`,
// `country`, `nature`): made from the readable lists of the data folder
// (<xwdir>/lists/<name>.csv), and read back for the deductee masters.
//
// A list file is comma-separated text: lines beginning with # are comments, the first
// other line names the fields, every further line is one row in table order. A value
// may stand in double quotes (a doubled quote inside stands for one); blanks around an
// unquoted value are dropped. The rows are checked before a table is made from them;
// a list that fails is reported and its table is not made, so no half list is shipped.
#include <string>
#include <string_view>
#include <vector>

#include "platform/money/decimal.h"
#include "platform/ui/messagebox.h"

namespace tav::masters {

// Makes every shipped list of the application folder that is missing or has no rows,
// from <xwdir>/lists/; lists that hold rows are left as they are (the index tags they
// lack are built). Faults go to `ask` in one message.
void makeShippedLists(const ui::Ask& ask);

struct ShippedListsReport {
    std::vector<std::string> made;     // tables made now
    std::vector<std::string> faults;   // one line each
};
ShippedListsReport makeShippedLists(const std::string& appFolder, const std::string& listFolder);

// ---- the list files ----
struct CsvRows {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;   // the line number of each row, for messages
};
// Throws std::runtime_error naming the line of a malformed row.
CsvRows parseCsv(std::string_view text);
// The rows of a list file as the builder checks them. An empty text when they pass,
// otherwise the first fault. `table` is a shipped list's name.
std::string checkList(std::string_view table, const CsvRows& rows);

// ---- reading the shipped tables (the application folder `appFolder`) ----
// A missing or unreadable table reads as empty.
struct SectionEntry {
    std::string code;   // four characters, as `xsec` holds it ("194 ", "194A")
    std::string desc;   // without trailing blanks
};
std::vector<SectionEntry> sectionList(const std::string& appFolder);
// The codes of `section`, trailing blanks removed (for the path check of a section).
std::vector<std::string> shippedSectionCodes(const std::string& appFolder);
std::vector<std::string> stateNames(const std::string& appFolder);
struct CountryEntry {
    int code = 0;
    std::string name;
};
std::vector<CountryEntry> countryList(const std::string& appFolder);
std::vector<std::string> natureList(const std::string& appFolder);

// A deductee category: a row of `trate`.
struct Category {
    int sno = 0;
    std::string descript;
    Decimal trate, surcharge, cess, total;
};
// The rows of the year, section and status in table order. Sections compare whole,
// without trailing blanks: "194 " takes the rows of 194 only, never those of 194A.
std::vector<Category> categories(const std::string& appFolder, std::string_view year, std::string_view section,
                                 int status);
bool sameSection(std::string_view a, std::string_view b);

}  // namespace tav::masters
