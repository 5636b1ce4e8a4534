#pragma once
// What every statement writer reads of the company rows and the ledger, and the
// messages they share: the header values, the quarter's challans, the links with
// their deductions and deductees, the rows without tax and the totals.
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "platform/strings/strings.h"
#include "platform/ui/messagebox.h"
#include "statements/records.h"

namespace tav::statements {

struct QuarterRange {
    int quarter = 1;
    dbf::Date first, last;
    int monthFrom = 0, monthTo = 0;   // challan months (1 = April), both included
};
QuarterRange quarterRange(int quarter, const std::string& year);

// A statement built in memory.
struct BuiltStatement {
    StatementLines lines;
    bool nil = false;
    int64_t deducteeRecords = 0;
    int64_t challanRecords = 0;
    Decimal amountPaid, taxDeducted, deposited;
    std::string tanNo;
    bool deductorWithoutPan = false;
    // deductions whose deductee has no master row in the year: "<section> <dno> <code>"
    std::vector<std::string> withoutMaster;
    // rows without tax left out: remark "A" and no certificate number; "<section> <dno> <code>"
    std::vector<std::string> withoutCertificate;
    // deductions of the quarter whose tax is not (all) linked to a challan, which no
    // statement carries, and the tax not linked
    int64_t unlinked = 0;
    Decimal unlinkedTax;
};

// The text of the totals message; `paidLabel` names the amounts paid.
std::string totalsText(const BuiltStatement& s, const char* paidLabel = "Total Amount Paid");

// The open company's rows of the open year in `company` and `company2`.
struct CompanyRows {
    std::optional<uint32_t> company, company2;
    dbf::Table companyTable, company2Table;
};
CompanyRows openCompanyRows();
std::string textOf(const dbf::Table& t, std::optional<uint32_t> r, const char* field);

// The batch header's values from the company rows.
BatchHeaderValues headerValues(const CompanyRows& c, Form form, int quarter, const std::string& receipt);
// The file date of the FH: the date of the return the parameter window stored.
dbf::Date returnDate(const CompanyRows& c);

// The statement's lines: FH and BH (with the challan count and deposit total of `s`)
// from the company rows and `header`, then the body.
void assemble(BuiltStatement& s, const CompanyRows& c, BatchHeaderValues header, std::vector<Record>& body);

// A nil challan record with `code` in field 21 and "0.00" in field 39, whatever the
// year.
Record nilChallanWithCode(const std::string& year, int64_t recordNo, int64_t deducteeCount,
                          const dbf::Date& quarterEnd, const std::string& code);

// The responsible person's mobile and PIN, without which no statement is written;
// each refusal is told to the user.
enum class PersonCheck { Ok, NoMobile, NoPin };
PersonCheck checkResponsiblePerson(const CompanyRows& rows, const ui::Ask& ask);

struct ChallanRowData {
    uint32_t recno = 0;
    std::string dno;
    dbf::Date dpDate;
    ChallanValues values;
};
// The challans of the open company of the quarter whose section `wanted` takes, by
// deposit date (equal dates in stored order).
std::vector<ChallanRowData> quarterChallans(const std::string& year, const QuarterRange& q,
                                            const std::function<bool(const std::string&)>& wanted);
// Those of them that hold a deposit, and what they hold together.
struct DepositedChallans {
    std::vector<ChallanRowData> challans;
    Decimal deposited;
};
DepositedChallans depositedChallans(const std::string& year, const QuarterRange& q,
                                    const std::function<bool(const std::string&)>& wanted);

// Everything the statement looks up in the current company's folder, each table
// read in one pass over its rows: a pass costs less than building the index tags a
// seek would need on a table not yet cached, and it finds the same rows (the first of
// equal keys in stored order).
class Sources {
public:
    explicit Sources(std::string year) : year_(std::move(year)) {}

    // The links of the year of these challans, each challan's in the order they
    // were made, and the deductions they name (in `onlyTable` whatever a link names,
    // when it is given).
    void readLinks(const std::vector<std::string>& challans, const std::string& onlyTable = {});
    const std::vector<uint32_t>& linksOf(size_t challan) const { return linksOf_[challan]; }
    const dbf::Table& links() const { return links_; }

    struct SectionTable {
        dbf::Table table;
        std::unordered_map<std::string, uint32_t> byNumber;   // 0: not found
    };
    // The section table of a code; nothing for a code that names no table.
    SectionTable* section(const std::string& code);
    // The live deduction of the year with this number in a section table.
    std::optional<uint32_t> deduction(const std::string& code, const std::string& dno);
    // The deductee of a code in the year: the first row.
    std::optional<dbf::RecordView> master(const std::string& code);

private:
    void readMasters();

    std::string year_;
    dbf::Table links_, masters_;
    std::vector<std::vector<uint32_t>> linksOf_;
    bool mastersRead_ = false;
    std::unordered_map<std::string, uint32_t> masterRows_;
    std::map<std::string, std::unique_ptr<SectionTable>> sections_;
};

// The rows of a section table without tax dated in the quarter, whatever their year,
// in year and number order.
std::vector<uint32_t> zeroTaxRows(const dbf::Table& t, const QuarterRange& q);
// The scratch copy `no_tds` of the zero-tax rows of one section table, which the
// registers share by name; made anew for each table.
void writeScratch(const dbf::Table& t, const std::vector<uint32_t>& rows);

// Counts into `s` the deductions of the year dated in the quarter, in these section
// tables, whose tax is more than what their links to challans hold.
void countUnlinked(BuiltStatement& s, Sources& src, const std::vector<std::string>& sections, const std::string& year,
                   const QuarterRange& q);

// "<section> <dno> <code>" of a deduction row, as the lists after a run name it.
std::string rowName(const std::string& section, const dbf::RecordView& d);

// ---- messages ----
// A path as the user reads it.
QString pathText(const std::string& path);
// The messages below go to `ask` as OK boxes.
// One message listing rows of the ledger, each "=> <row>"; nothing when empty.
void list(const char* heading, const std::vector<std::string>& rows, const ui::Ask& ask);
// An amount too wide for its field stops the writer: told, and true.
bool refusedAsOverwide(const BuiltStatement& s, const ui::Ask& ask);
// After a statement was written: the totals, the rows left out or written without
// their master, the NIL note and the note of a deposit above the tax deducted.
// `more` ends the totals message.
void sayTotals(const BuiltStatement& s, const ui::Ask& ask, const char* paidLabel = "Total Amount Paid",
               const std::string& more = {});
// The rows left out or written without their master, one message each.
void listLeftRows(const BuiltStatement& s, const ui::Ask& ask);
std::string rightAligned(const std::string& s, size_t width);
using strings::padded;
std::string wholeRupees(Decimal d);
inline std::string rtrim(std::string_view s) { return strings::rtrimmed(s); }
// The last seven letters or digits of the TAN.
std::string tan7(const std::string& tanNo);
// <company folder>/RETURN/<form>/<q><TAN7>.txt of the open company.
std::string statementPath(const char* form, int quarter, const std::string& tanNo);

}  // namespace tav::statements
