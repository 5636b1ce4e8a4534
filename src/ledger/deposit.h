#pragma once
// Challans: the deposits of tax deducted, one `dp_trans` row each, for every section
// of the open company and year (salary "192" included). A challan's number is unique
// over all sections of the year. Once a deduction is linked to it (a `dep_adj` row),
// its month and amounts are frozen and it cannot be deleted; only the date, bank,
// BSR code and challan serial may still change. Tables that cannot be read or
// written throw dbf::DbfError.
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::ledger {

struct Challan {
    std::string dno;
    int month = 1;   // financial-year month, 1 = April ... 12 = March
    dbf::Date dpDate;
    std::string bankName, bankAdd1, bankCode, serial;
    Decimal tds, surcharge, cess, interest, others, fee;
    // Everything deposited.
    Decimal total() const { return tds + surcharge + cess + interest + others + fee; }
    // What deductions can be linked to.
    Decimal adjustable() const { return tds + surcharge + cess; }
};

struct ChallanRow {
    uint32_t recno = 0;
    std::string section;
    Challan challan;
    Decimal amount;   // the stored total
};

// Path of a company-folder table of the open company; throws dbf::DbfError when the
// company code is not fit for a path.
std::string companyTable(std::string_view table);

// Section code as stored: trailing blanks removed ("192 " -> "192").
std::string storedSection(std::string_view xsec);
// Surcharge and cess are entered only for salary and section 195.
bool takesSurchargeAndCess(std::string_view xsec);
// The deductor categories that must name a bank and BSR code.
bool needsBank(int xcat);

// The section of the live challan of the year with this number (any section).
std::optional<std::string> sectionHoldingNumber(std::string_view year, std::string_view dno);
// Whether any deduction of the year is linked to the challan.
bool isLinked(std::string_view year, std::string_view dno);

// The challans of the year and section, in order of deposit date.
std::vector<ChallanRow> challansOf(std::string_view year, std::string_view xsec);
std::optional<ChallanRow> challanAt(uint32_t recno);
// The number of the last challan of the year and section in stored order.
std::string lastNumber(std::string_view year, std::string_view xsec);

// A message shown by the number check when the month box is entered.
struct ChallanNotice {
    std::string text;
    int icon = 0;
    bool backToNumber = false;
};
// The number check of add mode, in its order (E warning, taken, blank).
std::vector<ChallanNotice> numberNotices(std::string_view year, std::string_view dno);

enum class ChallanBox { None, Number, Month, Date, Bank, Bsr, Serial, Tds, Surcharge, Cess, Interest, Fee, Others };

// The money boxes of the window: whole rupees, each held by its `dp_trans` field.
struct MoneyBox {
    ChallanBox box;
    const char* label;
    const char* field;
};
inline constexpr MoneyBox kMoneyBoxes[] = {
    {ChallanBox::Tds, "TDS", "tds"},          {ChallanBox::Surcharge, "Surcharge", "surcharge"},
    {ChallanBox::Cess, "Cess", "cess"},       {ChallanBox::Interest, "Interest", "interest"},
    {ChallanBox::Fee, "Fee-u/s 234E", "fee"}, {ChallanBox::Others, "Others", "others"},
};
// The largest whole amount a number field of `dp_trans` holds ("amount" for the total).
Decimal challanFieldLimit(std::string_view field);

// What a money box holds: blank is 0; anything but whole rupees up to `limit` is
// refused with a line naming the box (and the value is 0).
struct RupeeReading {
    Decimal value;
    std::string fault;
    bool ok() const { return fault.empty(); }
};
RupeeReading readRupees(std::string_view label, std::string_view text, Decimal limit);
struct ChallanFaults {
    QStringList lines;
    ChallanBox focus = ChallanBox::None;
    bool ok() const { return lines.isEmpty(); }
    QString text() const { return lines.join("\r\n"); }
};
enum class ChallanMode { Add, Modify };
// The fault list of Add (every check) or Modify (all but the number's).
ChallanFaults checkChallan(const Challan& c, ChallanMode mode, std::string_view year, int xcat, dbf::Date today);

// The outcome of a write: empty when written, else the message shown.
struct ChallanRefusal {
    std::string text;
    bool ok() const { return text.empty(); }
};

// Appends the challan after checkChallan passed (repeats the number and total
// checks so a duplicate or an unstorable total can never be written).
ChallanRefusal addChallan(std::string_view year, std::string_view xsec, const Challan& c);
// Rewrites the row. Refused when the total falls below the stored one or beyond
// what the table holds, or when the challan is linked and its number, month or
// amounts would change.
ChallanRefusal modifyChallan(std::string_view year, uint32_t recno, const Challan& c);
// Deletes the row (marked); refused when the challan is linked.
ChallanRefusal deleteChallan(std::string_view year, uint32_t recno);

namespace deposittext {
inline constexpr const char* Reserved = "Document no starting with \"E\" is reserved for EXCEL Import";
inline constexpr const char* Exists = "This document already exists in section ";
inline constexpr const char* Blank = "Document no can't be blank ";
inline constexpr const char* Adjusted = "This Document is already adjusted !";
inline constexpr const char* OnlyModify =
    "This Document is already adjusted !,You can only modify \"DATE\",\"BSR Code\",\"Challan No.\"";
inline constexpr const char* Lower = "Amount can't be less than previous amount !";
inline constexpr const char* NumberChars = "Document no. can hold only letters and digits, up to 10";
inline constexpr const char* SerialChars = "Bank Challan no can hold only digits, up to 5";
}  // namespace deposittext

// The windows' openers: "deposit", "secselcdep", "secselcadj" and "oadjust".
void registerDepositOpeners();

}  // namespace tav::ledger
