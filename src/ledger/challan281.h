#pragma once
// The challan 281 form: the printed bank challan by which a deductor pays tax deducted
// at source, for the open company. The entry is written as the one row of the shared
// table `challan` of the application folder (with the company's identity and the total
// in words) and the layout `tcs` prints it. Nothing of the TDS ledger is read or written.
#include <array>
#include <optional>
#include <string>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "platform/report/render.h"

namespace tav::ledger {

// "detail": the window of Transaction > Challan 281.
void registerChallan281Openers();

struct Challan281Section {
    const char* code;   // payment code
    const char* list;   // text of the section list
    const char* line;   // text shown under the list after a pick
};
inline constexpr int kChallan281Sections = 34;
const std::array<Challan281Section, kChallan281Sections>& challan281Sections();

enum class PaymentMode { Cash = 1, Debit = 2, Cheque = 3 };

struct Challan281Entry {
    bool companyDeductee = false;
    bool regularAssessment = false;   // type of payment 400 (false: 200)
    int section = 1;                  // 1 .. 34
    dbf::Date date;
    Decimal tax, surcharge, cess, interest, penalty;
    PaymentMode mode = PaymentMode::Cheque;
    std::string number;               // cheque or account number as typed
    std::string drawn;
    dbf::Date chequeDate;
    Decimal total() const { return tax + surcharge + cess + interest + penalty; }
};

// Which deductee type the form starts with for a deductor category: "Company" for the
// company category (K), "Non-Company" otherwise.
bool startsAsCompany(int xcat);

enum class Challan281Box { None, Date, Tax, ChequeDate, Number };
struct Challan281Fault {
    std::string text;
    Challan281Box focus = Challan281Box::None;
};
// The checks of "View", in their order; the first failing one.
std::optional<Challan281Fault> checkChallan281(const Challan281Entry& e);

// The total in words, one text per box of the printed challan, and as one phrase.
struct AmountInWords {
    std::string crore, lac, thousand, hundred, ten, units, words;
};
AmountInWords amountInWords(const Decimal& total);

// Empties `challan` (the window opening, "Cancel").
void emptyChallan281();
// Empties `challan` and writes the entry with the open company's data as its one row.
// Throws dbf::DbfError when a table cannot be read or written.
void writeChallan281(const Challan281Entry& e);
// Prints the row of `challan` with the layout `tcs`.
report::Rendered renderChallan281(const report::Target& target);

}  // namespace tav::ledger
