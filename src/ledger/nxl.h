#pragma once
// The non-salary import: one quarter of payments, deductee masters and challans from
// the `^`-separated quarter file the outside workbook writes into sample\, appended
// to the open company's ledger of the open year. Imported documents and challans get
// E-numbers and are not linked. The import runs in two steps: stageOtherImport reads
// the file and makes the checks, totals and warnings that come before the question;
// writeOtherImport writes. A row that cannot be written safely is refused with its
// line, and nothing of it is written.
#include <optional>
#include <string>
#include <vector>

#include "ledger/importkit.h"
#include "platform/dbf/value.h"

namespace tav::ledger {

// "nxl": the quarter launcher of Transaction > Others > Import Excel Data TXT File.
void registerOtherImportOpeners();

// The quarter file of quarter 1..4 ("salshe.CDX" ...) and its launcher text.
std::string quarterFileName(int quarter);
std::string quarterListText(int quarter);
// The quarter the launcher preselects on a day; 0 on 1 August, 1 November, 1 February.
int preselectedQuarter(const dbf::Date& today, const std::string& year);
// The quarter file in sample\ of the application folder, when it exists.
std::optional<std::string> quarterFile(int quarter);

struct OtherNotice {
    std::string text;
    int icon = 0;   // messagebox style
};

struct OtherImportRow {
    enum class Kind { Master, Transport, Challan, Section } kind = Kind::Section;
    int line = 0;
    std::string section;   // section table (payments) or the challan's section
    std::string code, pan, name;
    Decimal rate, amount, tax;
    dbf::Date date;
    int month = 0;                                            // challans
    std::string bankName, bankAdd1, bankCode, serial;         // challans
    std::string masterSection;                                // MAST rows
};

struct OtherStage {
    int quarter = 0;
    std::string file;
    std::vector<OtherNotice> notices;      // shown in order before the question
    std::optional<std::string> stop;       // ends the import: nothing is written
    std::vector<importkit::Refusal> refused;
    std::vector<OtherImportRow> rows;      // what may be written, in file order
    dbf::Date start, end;
    int linesCut = 0;                      // lines with values beyond the last column
    static constexpr const char* kQuestion = " Continue Data Import in Software";
};

// Reads the quarter's file into the staging tables and makes every check before the
// question. Throws dbf::DbfError when a table or the file cannot be read.
OtherStage stageOtherImport(int quarter);

struct OtherResult {
    int masters = 0, transports = 0, challans = 0, payments = 0;
    std::vector<importkit::Refusal> refused;   // of staging and of writing
    std::vector<std::string> panMessages;       // malformed PANs of new masters
    std::string message;                        // what the user is told at the end
};

// Writes masters, transporters' payments, challans and section payments, in this
// order, then deletes the quarter file.
OtherResult writeOtherImport(const OtherStage& stage, const importkit::Progress& progress = {});

}  // namespace tav::ledger
