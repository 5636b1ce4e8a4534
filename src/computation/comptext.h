#pragma once
// The text computation sheet: for each picked employee, the engine rerun and then the
// computation of income and tax laid out as 82-column text, from the heading to the
// tax deducted month by month, followed by the annexure pages the sheet refers to.
//
// Each section is a plain function from the stored figures to its lines; the run
// reads the figures, joins the sections and sends the text to the report file (shown
// in the text viewer) or to the printer.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "certificates/picklist.h"
#include "computation/employee_rerun.h"
#include "platform/dbf/table.h"
#include "platform/money/decimal.h"
#include "platform/ui/messagebox.h"

namespace tav::report {
class TextPrinter;
}

namespace tav::computation {

// The text sheet's and the workbook's figures are two classes of one name: each in a
// namespace of its own, so that the two are never taken for one when linked.
inline namespace text {
// The fields of one stored row by name (lower case); a field the row lacks reads as
// 0, empty text, the empty date or false.
class Figures {
public:
    Figures() = default;
    // Tests: a row from named values.
    Figures(std::initializer_list<std::pair<const char*, dbf::Value>> values);
    // Every field of the row.
    static Figures of(const dbf::Table& t, uint32_t recno);

    Decimal n(std::string_view field) const;
    std::string t(std::string_view field) const;   // without trailing blanks
    dbf::Date d(std::string_view field) const;
    bool b(std::string_view field) const;
    void set(std::string_view field, dbf::Value v);

private:
    const dbf::Value* find(std::string_view field) const;
    using Names = std::map<std::string, size_t, std::less<>>;
    std::shared_ptr<const Names> names_;
    std::vector<dbf::Value> values_;
    std::map<std::string, dbf::Value, std::less<>> own_;   // set() and the tests' values
};
}  // namespace text

// Everything one employee's sheet shows, as stored.
struct SheetInput {
    std::string cname;   // the open company's name
    std::string year;    // the open assessment year, "2026-27"
    Figures assessee;    // the employee's row of the year
    std::optional<Figures> empmast;
    std::vector<Figures> salary;     // the rows of the year in table order
    std::vector<Figures> housepro;   // the rows of the year in year order
    // a row of a later year follows the year's last property in year order
    bool houseRowsAfter = false;
    std::optional<Figures> othersou;
    std::vector<Figures> dividend, interest, winnings, rentals, other;
    std::vector<Figures> rebate;
    std::optional<Figures> ded80;
    // the monthly tax deducted (April first) of every `empmast` row of the code, and of
    // the person's other codes in `assessee` order
    std::vector<std::array<Decimal, 12>> ownTds, otherCodesTds;
};

using Lines = std::vector<std::string>;

// ---- the sections ----
Lines headingLines(const SheetInput& in);
Lines salaryLines(const SheetInput& in);
Lines housePropertyLines(const SheetInput& in);

// The income from other sources the `assessee` row holds; the block is printed only
// when it is not 0.
Decimal otherSourcesTotal(const Figures& assessee);
enum class Annexure { Dividends, Interests, Winnings, Rentals, Others };
// `referred` gets each kind the block refers to an annexure, in the block's order.
Lines otherSourcesLines(const SheetInput& in, std::vector<Annexure>* referred = nullptr);
Lines annexureLines(const SheetInput& in, Annexure kind);

Decimal grossTotalIncome(const Figures& assessee);
Decimal totalIncome(const Figures& assessee);
Lines deductionLines(const SheetInput& in);
Lines taxLines(const SheetInput& in);

// The sheet's pages: the computation, then one page per annexure it refers to
// (dividends, interests, winnings, rentals, others). Each page is its lines, each
// written as CR LF and the line.
std::vector<std::string> sheetPages(const SheetInput& in);

// ---- reading ----

// The year's employees as persons: one person across codes only under a real PAN and
// the same name; every other employee a person alone.
class PersonIndex {
public:
    // Throws dbf::DbfError when `assessee` or `empmast` cannot be read.
    static PersonIndex read(const certificates::Context& c);
    // The months of the code's own `empmast` rows and of the person's other codes.
    struct Months {
        std::vector<std::array<Decimal, 12>> own, others;
    };
    Months monthsOf(const std::string& code) const;

private:
    std::map<std::string, std::string> personOf_;                     // code -> person key
    std::map<std::string, std::vector<std::string>> codesOf_;         // person key -> codes
    std::map<std::string, std::vector<std::array<Decimal, 12>>> tds_;  // code -> empmast months
};

// One employee's figures after the rerun. Throws dbf::DbfError (naming the table)
// when a table cannot be read; nothing when the year has no `assessee` row of the
// code.
std::optional<SheetInput> readSheet(const certificates::Context& c, const RunFolders& folders,
                                    const std::string& code, const PersonIndex& persons);

// ---- the run ----

using Progress = std::function<void(int done, int total)>;

struct RunResult {
    bool ran = false;      // false: refused, cancelled or stopped before any output
    int sheets = 0;
    std::string output;    // the text copy shown
    std::vector<std::string> leftOut;   // codes whose sheet could not be made
};

// `comput`: the sheets of `codes` in order. Printer mode (`printer` given): the
// printer dialog and the orientation check come first, and a printer set to
// landscape gets its message with nothing recomputed or printed; then each sheet
// starts a page, in Courier New 10 point bold. Otherwise report.rpt in the company's
// zarel folder, copied to <ccode>.txt and shown in the text viewer.
RunResult comput(const certificates::Context& c, const std::vector<std::string>& codes, int xcat,
                 report::TextPrinter* printer, const ui::Ask& ask, const Progress& progress = {});

// "pcompute" (the Computation window) and "comput".
void registerTextComputationOpeners();

}  // namespace tav::computation
