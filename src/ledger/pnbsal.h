#pragma once
// The salary import: one month of salaries for many employees from sample\EXEMPTED.CDX,
// the `^`-separated file the outside salary workbook writes. It creates the employees it
// does not know, writes the month's salary heads, other allowances and tax (and, when
// asked, the heads into the later months), then recomputes every employee it wrote
// through the tax engine. stageSalaryImport reads the file and gives the control totals
// before the question; writeSalaryImport writes. A row whose employee code cannot be a
// folder name is refused with its line; nothing of it is written.
#include <optional>
#include <string>
#include <vector>

#include "ledger/importkit.h"

namespace tav::ledger {

// "pnbsal": the month launcher of Transaction > Salaries > Import Excel Data TXT File.
void registerSalaryImportOpeners();

// sample\EXEMPTED.CDX of the application folder, when it exists.
std::optional<std::string> salaryImportFile();

struct SalaryStage {
    std::string file;
    std::string totals;   // the control totals message
    std::vector<importkit::Refusal> refused;
    std::vector<importkit::StagedRow> masters, salaries;   // MAST rows with a code; 192 rows with a gross
    int linesCut = 0;                                      // lines with values beyond the last column
    static constexpr const char* kQuestion = " Continue Data Import in Software";
    static constexpr const char* kLaterMonths = " Copy data to consequitive month also ?";
};

// Reads the file into EXSTRF and its splits. Throws dbf::DbfError when the file or a
// table cannot be read.
SalaryStage stageSalaryImport();

struct SalaryResult {
    int created = 0, written = 0, recomputed = 0;
    std::vector<importkit::Refusal> refused;
    // Months whose new tax is below what is already linked to challans: left unchanged.
    std::vector<std::string> keptMonths;
    // Employees left out of the recomputation, and what the engine said.
    std::vector<std::string> notes;
    std::string message;
};

// `month` is the financial-year month (1 = April); `laterMonths` copies the heads into
// the months after it. Deletes the import file at the end.
// `howFar` hears how far each of its three steps is (the masters, the months, the
// recomputation).
SalaryResult writeSalaryImport(const SalaryStage& stage, int month, bool laterMonths,
                               const importkit::Progress& progress = {}, const importkit::HowFar& howFar = {});

// "Z" followed by four digits after the last Z code of the year; nothing after Z9999.
std::optional<std::string> nextZCode(const std::string& lastZCode);
// The text without surrounding blanks, zero-filled on the left to n characters or cut to n.
std::string retsnum(const std::string& text, size_t n);

}  // namespace tav::ledger
