#pragma once
// The quarterly Form 26Q statement (tax deducted from payments other than salary to
// residents) of the open company and year: the quarter's challans with the
// deductions adjusted against them, the deductions of the quarter on which no tax was
// deducted, or a NIL statement when nothing was deposited. It changes no ledger data.
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "statements/ledgerread.h"
#include "statements/records.h"

namespace tav::statements {

using Statement26Q = BuiltStatement;

// The statement of the open company (`xccode`, `xyear`) for the quarter and the
// previous receipt text; reads the company rows and the company folder's tables.
// Throws dbf::DbfError when a table cannot be read.
Statement26Q buildForm26Q(int quarter, const std::string& receipt);

// Shared with the consolidated statement: the Form 26Q deductee records of the links
// of challan `challan` of `src` (its sums added to `cv`; `listedLayout` for the current
// layout whatever the year), and the records of the rows
// without tax of a section table for the quarter, numbered from `firstNo`.
// The values of a Form 26Q deductee record from a deduction row of `section` and its
// master (a row without master is named in `s.withoutMaster`).
DeducteeValues deducteeValues(Sources& src, const std::string& section, const dbf::RecordView& d,
                              BuiltStatement& s);
std::vector<Record> linkedDeducteeRecords(Sources& src, size_t challan, ChallanValues& cv, BuiltStatement& s,
                                          bool listedLayout = false);
std::vector<Record> zeroTaxRecords(Sources& src, const std::string& section, const QuarterRange& q,
                                   int64_t challanNo, int64_t firstNo, bool nil, BuiltStatement& s);

// <company folder>/RETURN/26/<q><TAN7>.txt and its copy <company folder>/RETURN/<yy>-26-Q<q>.txt.
struct Form26QFiles {
    std::string statement, copy;
};
Form26QFiles form26QFiles(int quarter, const std::string& tanNo, const std::string& year);

// The responsible person's mobile and PIN, which the statement cannot go without.
enum class Form26QOutcome { NoMobile, NoPin, NotWritten, Written };

// The whole run of the writer: the checks, the statement and its copy, the messages
// with the totals and the validation launch. The messages go to `ask`.
Form26QOutcome writeForm26Q(int quarter, const std::string& receipt, const ui::Ask& ask);

}  // namespace tav::statements
