#pragma once
// Rules every part of the TDS ledger shares: how document numbers are written and
// compared, which quarter and month a deduction or challan belongs to, and when a
// deduction counts as fully adjusted against a challan.
#include <optional>
#include <string>
#include <string_view>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::ledger {

// A document number as stored and compared: upper case, outer blanks removed.
std::string documentNumber(std::string_view typed);
// Numbers beginning with E are given only by the non-salary import.
bool isImportNumber(std::string_view dno);
// Up to 10 letters or digits.
bool isWellFormedNumber(std::string_view dno);
// A challan serial as typed: up to five digits, blanks around it ignored (a blank
// serial passes here; the challan's checks refuse it on their own).
bool isChallanSerial(std::string_view serial);

// The quarter of a challan follows its financial-year month (1 = April) alone.
int quarterOfMonth(int fyMonth);
// The quarter of a deduction follows its date: April-June 1 ... January-March 4.
int quarterOfDate(const dbf::Date& date);
// The month of a deduction: the calendar month of its date.
int monthOfDate(const dbf::Date& date);

// Tax was deducted (total not 0) and all of it is linked to a challan.
bool isFullyAdjusted(const Decimal& totalTds, const Decimal& adjusted);

// The file of a section table of the open company; a section that is not one of the
// shipped list throws dbf::DbfError with the refusal message.
std::string sectionTablePath(std::string_view xsec);

}  // namespace tav::ledger
