/*
 * Removes links between challans and deductions, and lists what is linked. A link is stored twice:
 * as a row of `dep_adj`, and as the fields `ddno`, `adj_amt` and `dp_date` in the deduction's row
 * of its section table. Each cancelling function therefore deletes the `dep_adj` rows first and
 * then clears the deduction's fields, both inside one write group whose commit is the last step.
 * The listing functions only read, and build the text lines with the same helper so that a single
 * refreshed line looks like the rest.
 */
#include "ledger/unadjust.h"

#include <algorithm>

#include "ledger/action.h"
#include "company/tablekit.h"
#include "ledger/ledger.h"
#include "platform/dbf/table.h"

namespace tav::ledger {

namespace {

using dbf::Table;
using dbf::Value;
namespace kit = company::kit;

// What a challan's links of the section sum to; a consolidated challan counts every
// section's.
Decimal linkedAmount(const Table& adj, std::string_view year, std::string_view xsec, std::string_view dno) {
    // For example, a challan with links of 100 under section 195 and 50 under another section
    // gives 100 when asked for 195, and 150 when asked for "CONS". No links give zero.
    const std::string section = storedSection(xsec);
    Decimal sum;
    for (uint32_t r : linksOf(adj, year, dno)) {
        const dbf::RecordView v = adj.record(r);
        if (section == "CONS" || kit::trim(v.text("section")) == section) sum += v.number("adj_amt");
    }
    return sum;
}

// Deletes the challan's `dep_adj` rows of the year that `take` accepts.
template <class Take>
int deleteLinks(Table& adj, std::string_view year, std::string_view ddno, Take&& take) {
    int n = 0;
    for (uint32_t r : linksOf(adj, year, ddno))
        if (take(adj.record(r))) {
            adj.remove(r);
            ++n;
        }
    return n;
}

// The table's value is trimmed and the caller's goes through storedSection, so a section passed
// with a trailing blank can still match.
bool ofSection(const dbf::RecordView& v, std::string_view xsec) {
    return kit::trim(v.text("section")) == storedSection(xsec);
}

}  // namespace

// The row is written only if something would change. With `ddno` blank, `adj_amt` 0, `dp_date`
// empty and `challan` "7", a call with `withSerial` true writes the row, while one with false
// leaves it alone and `challan` keeps "7".
void clearLink(Table& section, uint32_t recno, bool withSerial) {
    const dbf::RecordView v = section.record(recno);
    const bool serial = withSerial && !kit::trim(v.text("challan")).empty();
    if (kit::trim(v.text("ddno")).empty() && v.number("adj_amt").isZero() && v.date("dp_date").isEmpty() && !serial)
        return;
    dbf::Assignments a = {{"ddno", Value("")}, {"adj_amt", Value(0)}, {"dp_date", Value(dbf::Date())}};
    if (withSerial) a.push_back({"challan", Value("")});
    section.replace(recno, a);
}

std::string purgeZeroLinks() {
    try {
        dbf::WriteGroup group(companyFolder());   // stored whole, a failed write heard
        // Packing rewrites the table and so needs it exclusively. If another user has it open, the
        // open throws and the caller gets the message before any row is removed.
        Table adj = Table::open(companyTable("dep_adj"), dbf::OpenMode::Exclusive);
        // Rows deleted by earlier cancellations are packed away too: with 100 records, 3 already
        // deleted and 2 removed here, 95 live rows differ from 100 and the table is packed.
        for (uint32_t r : adj.rows())
            if (adj.record(r).number("adj_amt").isZero()) adj.remove(r);
        // packing a table with no deleted row would only rewrite it as it is
        if (adj.liveCount() != adj.recCount()) adj.pack();
        adj.close();
        group.commit();
    } catch (const dbf::DbfError& e) {
        return std::string("The links with no amount were not removed: ") + e.what();
    }
    return {};
}

namespace {
// `amount` is the total stored with the challan, while `adjusted` is summed afresh from `dep_adj`,
// so the line reflects the links as they are now.
LinkedChallanLine lineOf(const Table& adj, std::string_view year, std::string_view xsec, const ChallanRow& row) {
    const Challan& c = row.challan;
    LinkedChallanLine l{c.dno, c.dpDate, row.amount, linkedAmount(adj, year, xsec, c.dno), {}};
    l.text = textColumn(c.dno) + "|" + textColumn(c.dpDate.dmy()) + "|" + amountColumn(l.amount) + "|" +
             amountColumn(l.adjusted);
    return l;
}
}  // namespace

std::vector<LinkedChallanLine> linkedChallanLines(std::string_view year, std::string_view xsec) {
    std::vector<LinkedChallanLine> out;
    const std::vector<ChallanRow> challans = challansOf(year, xsec);
    // Without challans `dep_adj` is not opened at all. Otherwise it is opened once and shared by
    // all the lines.
    if (challans.empty()) return out;
    const Table adj = Table::open(companyTable("dep_adj"));
    for (const ChallanRow& row : challans) out.push_back(lineOf(adj, year, xsec, row));
    return out;
}

// Gives nothing when the number is not found in the year or the challan belongs to another
// section, and the caller then has to rebuild its list.
std::optional<LinkedChallanLine> linkedChallanLine(std::string_view year, std::string_view xsec,
                                                   std::string_view dno) {
    std::optional<uint32_t> r = findByNumber(Table::open(companyTable("dp_trans")), year, dno);
    const std::optional<ChallanRow> row = r ? challanAt(*r) : std::nullopt;
    if (!row || row->section != storedSection(xsec)) return std::nullopt;
    return lineOf(Table::open(companyTable("dep_adj")), year, xsec, *row);
}

ChallanLinks linkedDeductions(std::string_view year, std::string_view xsec, std::string_view challanDno) {
    ChallanLinks out;
    const std::string ddno = documentNumber(challanDno);
    // This first test takes links of any section. `NoLinks` thus means `dep_adj` has no row for
    // the challan, while `NoDeductions` means it has some but no deduction in this section's table
    // points to the challan.
    if (linksOf(Table::open(companyTable("dep_adj")), year, ddno).empty()) return out;
    out.state = ChallanLinks::NoDeductions;
    const Table t = Table::open(sectionTablePath(xsec));
    for (uint32_t r : linksOf(t, year, ddno)) {
        const dbf::RecordView v = t.record(r);
        // The amount comes from the deduction's own `adj_amt`, not from the `dep_adj` row.
        LinkedDeductionLine l{kit::trim(v.text("dno")), v.date("date"), v.number("adj_amt"), kit::trim(v.text("oname")),
                              {}};
        l.text = textColumn(l.dno) + "|" + textColumn(l.date.dmy()) + "|" + amountColumn(l.adjusted) + "|" + l.oname;
        out.lines.push_back(std::move(l));
    }
    // Names are compared byte by byte, so capitals sort before small letters. Deductions of the
    // same payee keep the order in which they were found.
    std::stable_sort(out.lines.begin(), out.lines.end(),
                     [](const LinkedDeductionLine& a, const LinkedDeductionLine& b) { return a.oname < b.oname; });
    if (!out.lines.empty()) out.state = ChallanLinks::Listed;
    return out;
}

int cancelEntry(std::string_view year, std::string_view xsec, std::string_view challanDno,
                std::string_view deductionDno) {
    const std::string ddno = documentNumber(challanDno), pdno = documentNumber(deductionDno);
    // A blank number has to stop here, since it would otherwise match `dep_adj` rows whose own
    // `pdno` is blank.
    if (pdno.empty()) return 0;
    dbf::WriteGroup group(companyFolder());   // one action: stored whole or not at all

    int deleted = 0;
    {
        Table adj = Table::open(companyTable("dep_adj"));
        // Both numbers are brought to the same form by documentNumber before they are compared.
        // The count can be 0 although the deduction's fields are cleared below, because the two
        // steps do not depend on each other.
        deleted = deleteLinks(adj, year, ddno, [&](const dbf::RecordView& v) {
            return ofSection(v, xsec) && documentNumber(v.text("pdno")) == pdno;
        });
    }
    Table t = Table::open(sectionTablePath(xsec));
    // a deduction linked meanwhile to another challan keeps that link
    if (const std::optional<uint32_t> r = findByNumber(t, year, pdno))
        if (documentNumber(t.record(*r).text("ddno")) == ddno) clearLink(t, *r, false);
    group.commit();
    return deleted;
}

int cancelMonth(std::string_view year, std::string_view xsec, int month) {
    const std::string section = storedSection(xsec);
    std::vector<std::string> challans;
    {
        const Table dp = Table::open(companyTable("dp_trans"));
        auto inMonth = [&](const dbf::RecordView& v) {
            return kit::trim(v.text("year")) == year && kit::trim(v.text("section")) == section &&
                   v.number("month") == Decimal(month);
        };
        // The scratch copy is made before the write group opens, and also when no challan matches,
        // so `tdp` always shows the result of the latest call that got this far.
        dp.copyTo(kit::below({"tdp"}), {}, inMonth);
        for (uint32_t r : dp.rows())
            if (inMonth(dp.record(r))) challans.push_back(kit::trim(dp.record(r).text("dno")));
    }
    if (challans.empty()) return 0;
    dbf::WriteGroup group(companyFolder());   // one action: stored whole or not at all
    {
        Table adj = Table::open(companyTable("dep_adj"));
        // The challan numbers collected above drive both passes: first their `dep_adj` rows of the
        // section, then every deduction that names one of them.
        for (const std::string& dno : challans)
            deleteLinks(adj, year, dno, [&](const dbf::RecordView& v) { return ofSection(v, xsec); });
    }
    Table t = Table::open(sectionTablePath(xsec));
    for (const std::string& dno : challans)
        for (uint32_t r : linksOf(t, year, dno)) clearLink(t, r, true);
    group.commit();
    // Counts the challans of the month, including those that had no links.
    return int(challans.size());
}

void cancelSection(std::string_view year, std::string_view xsec) {
    dbf::WriteGroup group(companyFolder());   // one action: stored whole or not at all
    {
        Table adj = Table::open(companyTable("dep_adj"));
        // Goes through the whole table instead of challan by challan, which is how links made by
        // consolidated challans are reached as well.
        for (uint32_t r : adj.rows()) {
            const dbf::RecordView v = adj.record(r);
            if (kit::trim(v.text("year")) == year && ofSection(v, xsec)) adj.remove(r);
        }
    }
    Table t = Table::open(sectionTablePath(xsec));
    // Each row of the year is offered to clearLink, which skips those already unlinked. `challan`
    // is left as it is.
    for (uint32_t r : t.rows())
        if (kit::trim(t.record(r).text("year")) == year) clearLink(t, r, false);
    group.commit();
}

std::string unadjusttext::askMonth(std::string_view xsec, int month) {
    // Month 1 gives "April" and 12 gives "March"; a number outside 1 to 12 gives an empty name
    // instead of reading past the array.
    const std::string name = month >= 1 && month <= 12 ? kFyMonths[month - 1] : "";
    return "This will CANCEL ALL Adjustment for all Deposit against Section '" + std::string(xsec) +
           "' for the month of '" + name + "' , Are you Sure";
}

}  // namespace tav::ledger
