#pragma once
// The registers of tax still to be deposited and of late deposits: what they gather
// into `otrans`, and the delay and interest of a late deposit. The late-deposit run
// is the one register that writes the ledger: it first sets the due date of the
// year's March payments in the section tables it reads.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "registers/register.h"

namespace tav::registers {

// Whether a payment counts as deposited late: deposited after its due date (a due date
// still to come aside), or not deposited although the due date has passed. A payment
// without a due date is listed.
bool isLate(const dbf::Date& due, const dbf::Date& deposited, const dbf::Date& today);

// Delay and interest of a late payment: counted to the deposit date, or to today when
// there is none; the interest is 1.5 % of the whole tax for each month counted, to
// the paisa. Without a due date all three are 0.
struct Delay {
    int days = 0, months = 0;
    Decimal interest;
};
Delay lateDelay(const dbf::Date& due, const dbf::Date& deposited, const dbf::Date& today, Decimal totalTds);

// The due date of a March payment of the year: 30 April of the year the financial
// year ends in (30/04/2026 for "2026-27").
dbf::Date marchDueDate(const std::string& year);

// Sets that due date on every live row of the year dated in March, in the section
// tables of the open company named (shipped codes; a missing table is passed over),
// as one write. A row that holds it already is not written. Returns the rows written;
// throws dbf::DbfError naming the table when the change cannot be stored, and then
// nothing of it is.
uint32_t setMarchDueDates(const std::string& year, const std::vector<std::string>& sections);

// `ptbd_dw`, `ptbd_sw` and `platedp`, `platedpsw`: fill `otrans`, return its rows.
uint32_t buildDue(Register r, const Run& run);
uint32_t buildLate(Register r, const Run& run);

}  // namespace tav::registers
