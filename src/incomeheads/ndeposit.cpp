/*
 * Checks, stores and sums up an employee's own tax payments. Each change to `ndeposit` is followed
 * by summarise(), which works out the advance-tax buckets again from all rows of the year and
 * writes them to `assessee` in the same write group. Self-assessment payments reach `assessee`
 * only in close(), which then runs the tax engine. The sums are rebuilt from the rows and not
 * adjusted, so a changed type, date or amount needs no special handling.
 */
#include "incomeheads/ndeposit.h"

#include <algorithm>

#include "platform/dbf/table.h"
#include "platform/dbf/together.h"
#include "shell/wpstc_dates.h"
#include "taxengine/rows.h"

namespace tav::incomeheads {

namespace rows = taxengine::rows;
using dbf::Date;
using dbf::Table;

// Any type other than self assessment gets the quarters.
std::vector<std::string> periodsOf(const std::string& type) {
    if (type == kSelfAssessment) return {"Full Year"};
    return {"Quarter 1", "Quarter 2", "Quarter 3", "Quarter 4"};
}

std::vector<Fault> depositFaults(const Deposit& d, const std::string& year, const Date& today) {
    std::vector<Fault> out;
    // The first fault found takes the first wording and those after it the later one: with bank
    // and BSR code both blank, the bank has its first wording and the code its later one.
    auto fail = [&](const char* first, const char* later, const char* box) {
        out.push_back({out.empty() ? first : later, box});
    };
    if (rows::trimmed(d.bank).empty()) fail("=> Name of Bank Empty ", "=> Name of Bank Empty ", "bank");
    if (rows::trimmed(d.bsr).size() < 7)
        fail("=> BSR code of Bank Empty  or not proper", "=> BSR code of Bank Empty or not proper ", "bsr");
    // The two ranges meet without overlap: advance tax runs from fbdate to fcdate with both days
    // included, self assessment from the day after fcdate up to today.
    if (d.type == kSelfAssessment) {
        if (d.date.isEmpty() || d.date <= shell::fcdate(year) || d.date > today)
            fail("=> Check Date of Tax Deposit ", "=> Check Date of Tax Deposit", "date");
    } else if (d.date.isEmpty() || d.date > shell::fcdate(year) || d.date < shell::fbdate(year)) {
        fail("=> Check Date of Tax Deposit", "=> Check Date of Tax Deposit ", "date");
    }
    if (rows::trimmed(d.serial).empty())
        fail("=> Bank Challan no can't be Blank ", "=> Bank Challan no can't be Blank ", "serial");
    if (d.amount <= Decimal())
        fail("=> Amount can't be less than or equal to Zero ", "=> Amount can't be less than or equal to Zero ", "amount");
    return out;
}

// Example with fcdate in 2024: 10 June 2023 goes to bucket 0 for status 12 and to bucket 1 for
// status 1; 16 March 2024 goes to bucket 4.
AdvanceBuckets advanceBuckets(const std::vector<Payment>& advance, const std::string& year, int xstatus) {
    const int y = shell::fcdate(year).year(), p = y - 1;
    const bool june = xstatus == 12 || xstatus == 13;
    // upper bounds, each included; the lower bound is the period before's upper one
    const std::array<Date, 5> upTo = {Date(p, 6, 15), Date(p, 9, 15), Date(p, 12, 15), Date(y, 3, 15), Date(y, 3, 31)};
    AdvanceBuckets b;
    for (const Payment& pay : advance) {
        int k = june ? 0 : 1;
        while (k < 5 && pay.date > upTo[size_t(k)]) ++k;
        // A skipped payment is missing from the total too, as that is summed from the buckets.
        if (k == 5) continue;   // after the year: no instalment of it
        b.amount[size_t(k)] += pay.amount;
        if (b.date[size_t(k)].isEmpty() || pay.date > b.date[size_t(k)]) b.date[size_t(k)] = pay.date;
    }
    for (const Decimal& a : b.amount) b.total += a;
    return b;
}

// Example: payments of 100, 200, 300, 400 and 500 give slots of 100, 200, 300 and 900, the last
// dated by the later of its two payments.
SelfSlots selfSlots(const std::vector<Payment>& payments) {
    SelfSlots s;
    for (size_t i = 0; i < payments.size(); ++i) {
        const size_t k = std::min<size_t>(i, 3);
        s.amount[k] += payments[i].amount;
        if (s.date[k].isEmpty() || payments[i].date > s.date[k]) s.date[k] = payments[i].date;
    }
    return s;
}

std::optional<std::string> TaxDeposits::open() {
    if (auto missing = missingEmployeeTable(run_, "ndeposit")) return missing;
    // Emptied first so that opening again does not double the list. Each payment adds its own
    // line, so a bank used twice appears twice.
    banks_.clear();
    const Table t = Table::open(path());
    const int name = t.fieldIndex("name"), bsr = t.fieldIndex("bsr");
    t.forEach([&](const dbf::RecordView& r) {
        banks_.push_back({rows::trimmed(r.text(name)), rows::trimmed(r.text(bsr))});
    });
    return std::nullopt;
}

// Each line keeps its record number, which modify() and remove() need after the sort has changed
// the order.
std::vector<DepositLine> TaxDeposits::lines() const {
    const Table t = Table::open(path());
    std::vector<DepositLine> out;
    for (uint32_t r : rows::ofYear(t, run_.year)) {
        const auto rec = t.record(r);
        Deposit d;
        d.type = rows::trimmed(rec.text("type"));
        d.period = rows::trimmed(rec.text("period"));
        d.bank = rows::trimmed(rec.text("name"));
        d.bsr = rows::trimmed(rec.text("bsr"));
        d.date = rec.date("date");
        const Decimal serial = rec.number("serial");
        // An empty serial is stored as 0 by fieldsOf(), so 0 is turned back into an empty text
        // here.
        d.serial = serial.isZero() ? std::string() : std::to_string(serial.toInt());
        d.amount = rec.number("amount");
        out.push_back({r, std::move(d)});
    }
    // Stable, so payments of one day keep their table order and latestBank() takes the last
    // entered of them.
    std::stable_sort(out.begin(), out.end(), [](const DepositLine& a, const DepositLine& b) { return a.d.date < b.d.date; });
    return out;
}

BankLine TaxDeposits::latestBank() const {
    const std::vector<DepositLine> l = lines();
    if (l.empty()) return {};
    return {l.back().d.bank, l.back().d.bsr};
}

namespace {

// Year and code are left out: add() supplies them, and modify() leaves those of the row as they
// are.
dbf::Assignments fieldsOf(const Deposit& d) {
    return {{"type", d.type},     {"name", d.bank},   {"bsr", d.bsr},
            {"period", d.period}, {"date", d.date},   {"serial", Decimal::parseOrZero(d.serial)},
            {"amount", d.amount}};
}

}  // namespace

void TaxDeposits::add(const Deposit& d) {
    // the deposit and assessee's advance-tax buckets, stored together
    dbf::WriteGroup group(run_.company);
    {
        Table t = Table::open(path());
        dbf::Assignments a = {{"year", run_.year}, {"code", run_.code}};
        const dbf::Assignments f = fieldsOf(d);
        a.insert(a.end(), f.begin(), f.end());
        t.append(a);
        // Closed before summarise() opens the same table to read the new row.
        t.close();
    }
    summarise();
    group.commit();
    // Comes after the commit, so a deposit that failed to store does not enter the bank list.
    banks_.push_back({d.bank, d.bsr});
}

void TaxDeposits::modify(uint32_t recno, const Deposit& d) {
    dbf::WriteGroup group(run_.company);
    {
        Table t = Table::open(path());
        t.replace(recno, fieldsOf(d));
        t.close();
    }
    summarise();
    group.commit();
}

// The row is removed before the summary, which then no longer counts it.
void TaxDeposits::remove(uint32_t recno) {
    dbf::WriteGroup group(run_.company);
    {
        Table t = Table::open(path());
        t.remove(recno);
        t.close();
    }
    summarise();
    group.commit();
}

std::vector<Payment> TaxDeposits::paymentsOf(const char* type) const {
    const Table t = Table::open(path());
    std::vector<Payment> out;
    for (uint32_t r : rows::ofYear(t, run_.year)) {
        const auto rec = t.record(r);
        if (rows::trimmed(rec.text("type")) == type) out.push_back({rec.date("date"), rec.number("amount")});
    }
    return out;
}

// All five buckets are written, empty ones as well, so that a removed or moved payment does not
// leave its old amount behind. With no `assessee` row the buckets are still returned but not
// stored.
AdvanceBuckets TaxDeposits::summarise() {
    const AdvanceBuckets b = advanceBuckets(paymentsOf(kAdvanceTax), run_.year, xstatus_);
    Table a = Table::open(run_.zarelTable("assessee"));
    if (auto r = rows::firstOf(rows::ofEmployee(a, run_.year, run_.code))) {
        dbf::Assignments v;
        for (int k = 0; k < 5; ++k) {
            v.push_back({"adv_amt" + std::to_string(k), b.amount[size_t(k)]});
            v.push_back({"adv_dat" + std::to_string(k), b.date[size_t(k)]});
        }
        v.push_back({"tot_ad_tax", b.total});
        a.replace(*r, v);
    }
    a.close();
    return b;
}

// The slots are numbered from 1 in the table, so s.amount[0] goes to slf_amt1, while the
// advance-tax fields start at 0.
std::vector<std::string> TaxDeposits::close() {
    const SelfSlots s = selfSlots(paymentsOf(kSelfAssessment));
    // the self-assessment slots and the year computed again, stored together
    dbf::WriteGroup group(run_.company);
    {
        Table a = Table::open(run_.zarelTable("assessee"));
        if (auto r = rows::firstOf(rows::ofEmployee(a, run_.year, run_.code))) {
            dbf::Assignments v;
            for (int k = 0; k < 4; ++k) {
                v.push_back({"slf_amt" + std::to_string(k + 1), s.amount[size_t(k)]});
                v.push_back({"slf_dat" + std::to_string(k + 1), s.date[size_t(k)]});
            }
            a.replace(*r, v);
        }
        a.close();
    }
    // Cleared so that the caller gets the messages of this computation alone. The engine runs
    // inside the group, after the slots are in place, and before the commit.
    run_.messages.clear();
    taxengine::ctax(run_);
    group.commit();
    return run_.messages;
}

}  // namespace tav::incomeheads
