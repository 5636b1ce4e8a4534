#pragma once
// The quarterly Form 27Q statement (tax deducted from payments to non-residents) of
// the open company and year: the quarter's challans of section 195 with the payments
// of table 195 adjusted against them, the quarter's payments without tax under the
// last challan, or a NIL statement of one nil challan when nothing was deposited.
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "statements/ledgerread.h"
#include "statements/records.h"

namespace tav::statements {

// One payment of table 195 to a non-resident, with its deductee's master.
struct NonResidentValues {
    std::string assessmentYear;
    int64_t challanRecordNo = 0;
    int64_t recordNo = 0;              // within the CD
    // the payment
    Decimal tax, surcharge, cess, totalTds, amount, totalRate;
    dbf::Date date;
    std::string narration;             // narr: the Form 15CA acknowledgement
    Decimal deposited;                 // adj_amt of the link; 0 for a payment without tax
    // the section-195 master
    int status = 0;                    // 1 to 10
    std::string pan, name;
    int rateChoice = 1;                // tds_r_at: 1 full, 2 low, 3 no TDS, 4 treaty rate
    std::string certificate;           // cert_no
    std::string underSection;          // ussec
    int nature = 0;                    // position in the list of natures
    int64_t country = 0;               // the country's code
    std::string email, contact, address, taxId;
};

// The DD record of a Form 27Q statement (53 fields).
Record nonResidentDeducteeDetail(const NonResidentValues& v);

// Assessment years whose DD carries the non-resident fields 33 to 38 (and so a country).
bool carriesNonResidentFields(const std::string& assessmentYear);

// In the masters of the assessment years that split 194LC, the stored under-section
// 194LC becomes LC1. Returns the number of rows changed. Throws dbf::DbfError.
int rewriteUnderSections();

struct Statement27Q : BuiltStatement {
    // deductees whose record needs a country the shipped list does not give: "<code> <name>"
    std::vector<std::string> withoutCountry;
};

// The statement of the open company (`xccode`, `xyear`) for the quarter and the
// previous receipt text; `countryCodes` are the codes of the shipped country list.
// Throws dbf::DbfError when a table cannot be read.
Statement27Q buildForm27Q(int quarter, const std::string& receipt, const std::vector<int64_t>& countryCodes);

enum class Form27QOutcome { NoMobile, NoPin, NoCountry, NotWritten, Written };

// The whole run of the writer: the under-section rewrite, the checks, the statement
// in RETURN/27, the messages with the totals and the validation launch. The
// messages go to `ask`.
Form27QOutcome writeForm27Q(int quarter, const std::string& receipt, const ui::Ask& ask);

}  // namespace tav::statements
