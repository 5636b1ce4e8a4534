/*
 * Reads, checks and writes the challan rows of `dp_trans` for the open company, and looks in
 * `dep_adj` to learn whether deductions are linked to one. Rows are turned into Challan values on
 * reading and back into field assignments on writing, with document numbers passed through
 * documentNumber so that comparisons use one form. checkChallan gathers all the faults of an entry
 * for display, while the add, modify and delete functions test their own conditions again just
 * before writing and return the first refusal. Each function opens its table afresh, so nothing is
 * cached between calls.
 */
#include "ledger/deposit.h"

#include <algorithm>

#include "ledger/action.h"
#include "company/tablekit.h"
#include "ledger/ledger.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "platform/strings/strings.h"
#include "schema/company_lists.h"
#include "schema/schema.h"
#include "shell/globals.h"

namespace tav::ledger {

namespace {

using dbf::Table;
using dbf::Value;
namespace kit = company::kit;

using strings::padded;

// The stored `amount` is not read here. Callers put it in ChallanRow beside the Challan, because
// it can differ from the sum that total() works out.
Challan challanOf(const dbf::RecordView& r) {
    Challan c;
    c.dno = kit::trim(r.text("dno"));
    c.month = int(r.number("month").toInt());
    c.dpDate = r.date("dp_date");
    c.bankName = kit::trim(r.text("bank_name"));
    c.bankAdd1 = kit::trim(r.text("bank_add1"));
    c.bankCode = kit::trim(r.text("bankcode"));
    c.serial = kit::trim(r.text("challan"));
    c.tds = r.number("tds");
    c.surcharge = r.number("surcharge");
    c.cess = r.number("cess");
    c.interest = r.number("interest");
    c.others = r.number("others");
    c.fee = r.number("fee");
    return c;
}

// Builds the assignments shared by adding and modifying. Without `withSums` the month, the amounts
// and the total are left out, which is how a linked challan is rewritten. Year and section are
// never included, so a modification cannot move a row; addChallan appends those two itself.
dbf::Assignments fieldsOf(const Challan& c, bool withSums) {
    dbf::Assignments a = {{"dno", Value(documentNumber(c.dno))}, {"dp_date", Value(c.dpDate)},
                          {"bank_name", Value(c.bankName)},    {"bank_add1", Value(c.bankAdd1)},
                          {"bankcode", Value(c.bankCode)},     {"challan", Value(c.serial)},
                          {"cheque", Value(0)}};
    if (withSums) {
        a.push_back({"month", Value(c.month)});
        a.push_back({"tds", Value(c.tds)});
        a.push_back({"surcharge", Value(c.surcharge)});
        a.push_back({"cess", Value(c.cess)});
        a.push_back({"interest", Value(c.interest)});
        a.push_back({"others", Value(c.others)});
        a.push_back({"fee", Value(c.fee)});
        a.push_back({"amount", Value(c.total())});
    }
    return a;
}

// The text carries the "=> " prefix of the fault list. Callers that show it alone cut those three
// characters off with substr(3).
std::string totalTooLarge() {
    return "=> Total Deposit can't be more than " + challanFieldLimit("amount").toString();
}

}  // namespace

Decimal challanFieldLimit(std::string_view field) {
    for (const dbf::FieldDef& f : schema::table("dp_trans", schema::Folder::Company).fields) {
        if (!kit::sameText(f.name, field)) continue;
        // A field with decimals loses one more place to the decimal point. A width of 12 with 2
        // decimals leaves 12 - 2 - 1 = 9 digits, so the limit is 999999999; a width of 9 without
        // decimals gives the same limit.
        const int digits = f.decimals > 0 ? f.width - f.decimals - 1 : f.width;
        int64_t limit = 0;
        for (int i = 0; i < digits; ++i) limit = limit * 10 + 9;
        return Decimal(limit);
    }
    throw dbf::DbfError("dp_trans has no field " + std::string(field));
}

// Signs, points and inner blanks are refused by the digit test, so "12.50" and "-5" both get the
// whole-rupees line, while " 250 " is trimmed and read as 250.
RupeeReading readRupees(std::string_view label, std::string_view text, Decimal limit) {
    const std::string t = kit::trim(text);
    if (t.empty()) return {};
    const bool digits = std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return {Decimal(), "=> " + std::string(label) + " takes whole rupees only"};
    const std::optional<Decimal> v = Decimal::parse(t);   // nothing beyond what it can hold
    // A run of digits too long for Decimal fails to parse and gets the same message as a value
    // above the limit.
    if (!v || *v > limit)
        return {Decimal(), "=> " + std::string(label) + " can't be more than " + limit.toString()};
    return {*v, {}};
}

std::string companyTable(std::string_view table) {
    const std::string& code = shell::globals().xccode;
    // The code becomes part of a path, so it is tested before the path is built. Table functions
    // here get their paths through this one, and so share the test.
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("company code", code));
    return kit::below({code, table});
}

std::string storedSection(std::string_view xsec) { return kit::trim(xsec); }

bool takesSurchargeAndCess(std::string_view xsec) {
    const std::string s = storedSection(xsec);
    return s == "192" || s == "195";
}

bool needsBank(int xcat) { return schema::needsBankAndCsi(xcat); }

// Finds the first live row that matches, whatever its section. A blank number is answered with
// nullopt before the table is opened, so it never counts as taken.
std::optional<std::string> sectionHoldingNumber(std::string_view year, std::string_view dno) {
    const std::string number = documentNumber(dno);
    if (number.empty()) return std::nullopt;
    Table t = Table::open(companyTable("dp_trans"));
    std::vector<uint32_t> rows;
    // The key is the year padded to 7 followed by the number padded to 10, and must agree with how
    // the tag is built. Without the tag all rows are walked instead. Either way the fields are
    // compared again below, so both routes apply the same test.
    if (t.hasTag("yeardno")) rows = t.seekAll("yeardno", Value(padded(year, 7) + padded(number, 10)));
    else rows = t.rows();
    for (uint32_t r : rows) {
        if (t.isDeleted(r)) continue;
        const dbf::RecordView v = t.record(r);
        if (kit::trim(v.text("year")) == year && documentNumber(v.text("dno")) == number)
            return kit::trim(v.text("section"));
    }
    return std::nullopt;
}

// Works as sectionHoldingNumber does, but on `dep_adj`, where the challan's number is in `ddno`.
// One live match is enough.
bool isLinked(std::string_view year, std::string_view dno) {
    const std::string number = documentNumber(dno);
    Table t = Table::open(companyTable("dep_adj"));
    std::vector<uint32_t> rows;
    if (t.hasTag("yearddno")) rows = t.seekAll("yearddno", Value(padded(year, 7) + padded(number, 10)));
    else rows = t.rows();
    for (uint32_t r : rows) {
        if (t.isDeleted(r)) continue;
        const dbf::RecordView v = t.record(r);
        if (kit::trim(v.text("year")) == year && kit::trim(v.text("ddno")) == number) return true;
    }
    return false;
}

std::vector<ChallanRow> challansOf(std::string_view year, std::string_view xsec) {
    const std::string section = storedSection(xsec);
    Table t = Table::open(companyTable("dp_trans"));
    std::vector<ChallanRow> out;
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        if (kit::trim(v.text("year")) != year || kit::trim(v.text("section")) != section) continue;
        out.push_back({r, section, challanOf(v), v.number("amount")});
    }
    // The sort is stable, so challans of the same date keep their table order.
    std::stable_sort(out.begin(), out.end(),
                     [](const ChallanRow& a, const ChallanRow& b) { return a.challan.dpDate < b.challan.dpDate; });
    return out;
}

std::optional<ChallanRow> challanAt(uint32_t recno) {
    Table t = Table::open(companyTable("dp_trans"));
    // The range is tested before isDeleted, so the table is not asked about a row outside 1 to
    // recCount. Record number 0 stands for no row and gives nullopt.
    if (recno == 0 || recno > t.recCount() || t.isDeleted(recno)) return std::nullopt;
    const dbf::RecordView v = t.record(recno);
    return ChallanRow{recno, kit::trim(v.text("section")), challanOf(v), v.number("amount")};
}

std::string lastNumber(std::string_view year, std::string_view xsec) {
    const std::string section = storedSection(xsec);
    Table t = Table::open(companyTable("dp_trans"));
    std::string last;
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        // Each match overwrites the one before, so the result is the last row met and not the
        // highest number: rows 101, 205, 150 give "150". With no match it stays empty.
        if (kit::trim(v.text("year")) == year && kit::trim(v.text("section")) == section) last = kit::trim(v.text("dno"));
    }
    return last;
}

// More than one notice can come back, for instance a reserved number that is also taken. The blank
// notice alone does not ask for a return to the number box.
std::vector<ChallanNotice> numberNotices(std::string_view year, std::string_view dno) {
    const std::string number = documentNumber(dno);
    std::vector<ChallanNotice> out;
    if (isImportNumber(number))
        out.push_back({deposittext::Reserved, ui::style::Information, true});
    if (std::optional<std::string> s = sectionHoldingNumber(year, number))
        out.push_back({std::string(deposittext::Exists) + *s, ui::style::Stop, true});
    if (number.empty()) out.push_back({deposittext::Blank, ui::style::Stop, false});
    return out;
}

ChallanFaults checkChallan(const Challan& c, ChallanMode mode, std::string_view year, int xcat, dbf::Date today) {
    ChallanFaults f;
    // Adds a line and points the focus at the first faulty box only; later faults leave it alone.
    // The two texts differ in their trailing blanks, depending on whether the line opens the list.
    auto fault = [&](const char* first, const char* following, ChallanBox box) {
        f.lines << QString::fromStdString(f.lines.isEmpty() ? first : following);
        if (f.focus == ChallanBox::None) f.focus = box;
    };
    const std::string number = documentNumber(c.dno);
    if (mode == ChallanMode::Add) {
        if (std::optional<std::string> s = sectionHoldingNumber(year, number)) {
            f.lines << QString::fromStdString("=> " + std::string(deposittext::Exists) + *s);
            f.focus = ChallanBox::Number;
        } else if (number.empty()) {
            fault("=> Document no. can't be blank", "=> Document no. can't be blank", ChallanBox::Number);
        } else if (!isWellFormedNumber(number)) {
            const std::string line = std::string("=> ") + deposittext::NumberChars;
            fault(line.c_str(), line.c_str(), ChallanBox::Number);
        }
    }
    if (needsBank(xcat)) {
        if (kit::trim(c.bankName).empty()) fault("=> Name of Bank Empty ", "=> Name of Bank Empty", ChallanBox::Bank);
        if (kit::trim(c.bankCode).size() < 7)
            fault("=> BSR code of Bank Empty  or not proper", "=> BSR code of Bank Empty or not proper ", ChallanBox::Bsr);
    }
    // Today's date is accepted; only a later one, or none, is a fault.
    if (c.dpDate.isEmpty() || c.dpDate > today)
        fault("=> Check Date of Tax Deposit", "=> Check Date of Tax Deposit ", ChallanBox::Date);
    if (kit::trim(c.serial).empty()) {
        fault("=> Bank Challan no can't be Blank ", "=> Bank Challan no can't be Blank ", ChallanBox::Serial);
    } else if (!isChallanSerial(c.serial)) {
        const std::string line = std::string("=> ") + deposittext::SerialChars;
        fault(line.c_str(), line.c_str(), ChallanBox::Serial);
    }
    if (c.total() <= Decimal(0))
        fault("=> Amount can't be less than or equal to Zero ", "=> Amount can't be less than or equal to Zero ",
              ChallanBox::Tds);
    // Needed besides the limit of each box, since amounts that fit their own fields can add up to
    // more than `amount` holds.
    if (c.total() > challanFieldLimit("amount")) {
        const std::string line = totalTooLarge();
        fault(line.c_str(), line.c_str(), ChallanBox::Tds);
    }
    return f;
}

ChallanRefusal addChallan(std::string_view year, std::string_view xsec, const Challan& c) {
    const std::string number = documentNumber(c.dno);
    if (number.empty()) return {deposittext::Blank};
    if (!isWellFormedNumber(number)) return {deposittext::NumberChars};
    if (!isChallanSerial(c.serial)) return {deposittext::SerialChars};
    if (std::optional<std::string> s = sectionHoldingNumber(year, number)) return {deposittext::Exists + *s};
    if (c.total() > challanFieldLimit("amount")) return {totalTooLarge().substr(3)};
    Challan stored = c;
    // Cleared on the copy before the fields are built, so the stored total leaves them out too.
    // With TDS 1000 and cess 40 in a section that takes no cess, the row gets an amount of 1000.
    if (!takesSurchargeAndCess(xsec)) stored.surcharge = stored.cess = Decimal(0);
    dbf::Assignments a = fieldsOf(stored, true);
    a.push_back({"year", Value(year)});
    a.push_back({"section", Value(storedSection(xsec))});
    dbf::WriteGroup group(companyFolder());   // a failed write is heard, not swallowed
    Table t = Table::open(companyTable("dp_trans"));
    t.append(a);
    t.close();
    group.commit();
    return {};
}

// The row is read again by record number, so the rules are applied to what is stored now and not
// to what the caller last displayed.
ChallanRefusal modifyChallan(std::string_view year, uint32_t recno, const Challan& c) {
    const std::optional<ChallanRow> old = challanAt(recno);
    if (!old) return {"The challan is no longer in the table."};
    Challan next = c;
    next.dno = old->challan.dno;   // the number is never changed
    if (!takesSurchargeAndCess(old->section)) next.surcharge = next.cess = Decimal(0);
    const bool linked = isLinked(year, old->challan.dno);
    if (linked && old->section == "CONS") return {deposittext::Adjusted};   // frozen whole while linked
    if (linked) {
        const Challan& o = old->challan;
        // Compared after the number and the surcharge and cess have been settled above, so `next`
        // is exactly what would be written.
        if (next.month != o.month || next.tds != o.tds || next.surcharge != o.surcharge || next.cess != o.cess ||
            next.interest != o.interest || next.others != o.others || next.fee != o.fee)
            return {deposittext::OnlyModify};
    }
    // A stored serial that does not meet the present format may stay as it is; only a changed one
    // is tested.
    if (kit::trim(next.serial) != kit::trim(old->challan.serial) && !isChallanSerial(next.serial))
        return {deposittext::SerialChars};
    // Measured against the stored total: with 5000 stored, 4800 is refused and 5000 passes. Linked
    // challans skip both total tests because their amounts were just found unchanged and are not
    // written.
    if (!linked && next.total() < old->amount) return {deposittext::Lower};
    if (!linked && next.total() > challanFieldLimit("amount")) return {totalTooLarge().substr(3)};
    dbf::WriteGroup group(companyFolder());   // a failed write is heard, not swallowed
    Table t = Table::open(companyTable("dp_trans"));
    t.replace(recno, fieldsOf(next, !linked));
    t.close();
    group.commit();
    return {};
}

ChallanRefusal deleteChallan(std::string_view year, uint32_t recno) {
    const std::optional<ChallanRow> old = challanAt(recno);
    if (!old) return {"The challan is no longer in the table."};
    // The link is looked up again at the moment of deletion, whatever the window found earlier.
    if (isLinked(year, old->challan.dno)) return {deposittext::Adjusted};
    dbf::WriteGroup group(companyFolder());   // a failed write is heard, not swallowed
    Table t = Table::open(companyTable("dp_trans"));
    t.remove(recno);
    t.close();
    group.commit();
    return {};
}

}  // namespace tav::ledger
