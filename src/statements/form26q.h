#pragma once
// The quarterly Form 26Q statement (tax deducted from payments other than salary to
// residents) of the open company and year: the quarter's challans with the
// deductions adjusted against them, the deductions of the quarter on which no tax was
// deducted, or a NIL statement when nothing was deposited. It changes no ledger data.
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "statements/records.h"

namespace tav::statements {

struct QuarterRange {
    int quarter = 1;
    dbf::Date first, last;
    int monthFrom = 0, monthTo = 0;   // challan months (1 = April), both included
};
QuarterRange quarterRange(int quarter, const std::string& year);

// A statement built in memory.
struct Statement26Q {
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
};

// The statement of the open company (`xccode`, `xyear`) for the quarter and the
// previous receipt text; reads the company rows and the company folder's tables.
// Throws dbf::DbfError when a table cannot be read.
Statement26Q buildForm26Q(int quarter, const std::string& receipt);

// <company folder>/RETURN/26/<q><TAN7>.txt and its copy <company folder>/RETURN/<yy>-26-Q<q>.txt.
struct Form26QFiles {
    std::string statement, copy;
};
Form26QFiles form26QFiles(int quarter, const std::string& tanNo, const std::string& year);

// The responsible person's mobile and PIN, which the statement cannot go without.
enum class Form26QOutcome { NoMobile, NoPin, NotWritten, Written };

// The whole run of the writer: the checks, the statement and its copy, the messages
// with the totals and the validation launch.
Form26QOutcome writeForm26Q(int quarter, const std::string& receipt);

// The text of the totals message.
std::string totalsText(const Statement26Q& s);

}  // namespace tav::statements
