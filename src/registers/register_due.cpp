#include "registers/register_due.h"

#include <cstdlib>

#include "company/tablekit.h"
#include "ledger/action.h"
#include "ledger/deposit.h"
#include "masters/shippedlists.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "registers/register_kit.h"
#include "shell/wpstc_dates.h"

namespace tav::registers {

using dbf::Date;
using dbf::Table;
namespace kit = company::kit;
using namespace regkit;

namespace {

bool isSalary(const Run& run) { return kit::trim(run.section) == "192"; }

// The section tables a run reads: every one of the shipped list for the datewise
// registers, the chosen one for the sectionwise (none for salary).
std::vector<std::string> sectionsRead(bool datewise, const Run& run) {
    std::vector<std::string> out;
    if (datewise) {
        for (const masters::SectionEntry& e : masters::sectionList(kit::appFolder())) out.push_back(e.code);
    } else if (!isSalary(run)) {
        out.push_back(run.section);
    }
    return out;
}

// Appends, section by section, the rows of the year and the period that the category
// keeps and `wanted(table)` takes; then their section from the masters.
template <class Wanted>
void appendPayments(Table& out, const std::vector<std::string>& sections, const Run& run, const Masters& masters,
                    Wanted wanted) {
    const dbf::RowFill fill = fromMasters(out, masters, false);
    for (const std::string& code : sections) {
        const auto path = sectionTable(code);
        if (!path) continue;
        const bool nonResident = kit::trim(code) == "195";
        const Table src = Table::open(*path);
        const dbf::Predicate period = inPeriod(src, run);
        const dbf::Predicate take = wanted(src);
        const int oc = src.fieldIndex("ocode");
        const Category category = run.category;
        out.appendFrom(*path, [&](const dbf::RecordView& v) {
            if (!period(v) || !take(v)) return false;
            return category == Category::All || keeps(category, masterOf(masters, v.text(oc)), nonResident);
        }, fill);
    }
}

}  // namespace

bool isLate(const Date& due, const Date& deposited, const Date& today) {
    if (due.isEmpty()) return true;
    if (deposited.isEmpty()) return due < today;
    return due < deposited && !(today < due);
}

Delay lateDelay(const Date& due, const Date& deposited, const Date& today, Decimal totalTds) {
    if (due.isEmpty()) return {};
    const Date end = deposited.isEmpty() ? today : deposited;
    Delay d;
    d.days = int(end.julian() - due.julian());
    d.months = shell::latedpmo(due, end);
    // 1.5 % a month to the paisa, rounded once on the exact product
    const int64_t raw = (totalTds * Decimal(d.months * 15)).raw();   // ten-thousandths of a rupee, 1000 times over
    const int64_t paise = (std::llabs(raw) + 50000) / 100000;
    d.interest = Decimal::fromRaw((raw < 0 ? -paise : paise) * 100);
    return d;
}

Date marchDueDate(const std::string& year) { return Date(std::atoi(year.substr(0, 4).c_str()), 4, 30); }

namespace {

// One section table as a late run sees it: the March rows whose due date it sets, and
// the rows it lists, judged with the due dates so set.
struct LateScan {
    std::string path;
    std::vector<uint32_t> rewrite;
    std::vector<bool> listed;   // by record number
    bool any = false;
};

// `listing` empty: only the rows to rewrite are looked for.
LateScan scanSection(const std::string& path, const std::string& year, const Run* listing, const Masters* masters,
                     bool nonResident, const Date& today) {
    const Date march = marchDueDate(year);
    LateScan s;
    s.path = path;
    const Table t = Table::open(path);
    if (listing) s.listed.assign(size_t(t.recCount()) + 1, false);
    const int y = t.fieldIndex("year"), d = t.fieldIndex("date"), dd = t.fieldIndex("due_date"),
              dp = t.fieldIndex("dp_date"), oc = t.fieldIndex("ocode");
    t.forEach([&](const dbf::RecordView& v) {
        if (v.text(y) != year) return;
        const Date date = v.date(d);
        Date due = v.date(dd);
        if (!date.isEmpty() && date.month() == 3 && due != march) {
            s.rewrite.push_back(v.recno());
            due = march;
        }
        if (!listing || date < listing->from || listing->to < date || !isLate(due, v.date(dp), today)) return;
        if (listing->category != Category::All &&
            !keeps(listing->category, masterOf(*masters, v.text(oc)), nonResident))
            return;
        s.listed[v.recno()] = true;
        s.any = true;
    });
    return s;
}

// Stores the March due date on the rows found, as one write.
uint32_t storeDueDates(const std::string& year, const std::vector<LateScan>& scans) {
    const Date due = marchDueDate(year);
    uint32_t written = 0;
    for (const LateScan& s : scans) written += uint32_t(s.rewrite.size());
    if (written == 0) return 0;
    std::string current;
    try {
        dbf::WriteGroup group(ledger::companyFolder());
        for (const LateScan& s : scans) {
            if (s.rewrite.empty()) continue;
            current = s.path;
            Table t = Table::open(s.path);
            for (uint32_t r : s.rewrite) t.replace(r, "due_date", due);
        }
        current.clear();
        group.commit();
    } catch (const std::exception& e) {
        const std::string where = current.empty() ? std::string() : " in " + current;
        throw dbf::DbfError("The due dates of the March payments could not be stored" + where + ": " + e.what());
    }
    return written;
}

}  // namespace

uint32_t setMarchDueDates(const std::string& year, const std::vector<std::string>& sections) {
    std::vector<LateScan> scans;
    for (const std::string& code : sections)
        if (const auto path = sectionTable(code)) scans.push_back(scanSection(*path, year, nullptr, nullptr, false, {}));
    return storeDueDates(year, scans);
}

uint32_t buildDue(Register r, const Run& run) {
    const bool datewise = r == Register::DueDatewise;
    makeOtrans(false);
    Table out = Table::open(ledger::companyTable("otrans"), dbf::OpenMode::Exclusive);
    const int tds = out.fieldIndex("total_tds"), adj = out.fieldIndex("adj_amt");
    if (datewise || isSalary(run)) {
        addSalaryMonths(out, run, {.split = true, .firstLink = false, .bankcode = false, .depositDate = false});
        for (uint32_t k = 1; k <= out.recCount(); ++k) {
            const dbf::RecordView v = out.record(k);
            if (v.number(tds) == v.number(adj)) out.remove(k);
        }
    }
    const std::vector<std::string> sections = sectionsRead(datewise, run);
    if (!sections.empty()) {
        const Masters masters = mastersOf(run.year);
        // a deduction fully covered, or with nothing deducted and nothing adjusted, is not listed
        appendPayments(out, sections, run, masters, [](const Table& src) -> dbf::Predicate {
            const int st = src.fieldIndex("total_tds"), sa = src.fieldIndex("adj_amt");
            return [=](const dbf::RecordView& v) { return v.number(st) != v.number(sa); };
        });
    }
    const uint32_t n = out.liveCount();
    out.close();
    return n;
}

uint32_t buildLate(Register r, const Run& run) {
    const bool datewise = r == Register::LateDatewise;
    const Date today = clock::today();
    const Masters masters = mastersOf(run.year);
    // the stored change comes first, whatever is listed afterwards
    std::vector<LateScan> scans;
    for (const std::string& code : sectionsRead(datewise, run))
        if (const auto path = sectionTable(code))
            scans.push_back(scanSection(*path, run.year, &run, &masters, kit::trim(code) == "195", today));
    storeDueDates(run.year, scans);

    makeOtrans(false, {{"days", 'N', 4, 0, true}, {"INTR", 'N', 10, 2, true}, {"mo", 'N', 4, 0, true}});
    Table out = Table::open(ledger::companyTable("otrans"), dbf::OpenMode::Exclusive);
    const int due = out.fieldIndex("due_date"), dp = out.fieldIndex("dp_date"), tds = out.fieldIndex("total_tds");
    // the delay and its interest: on the late salary months once they are in, on each
    // payment as it is appended, with its section from the master
    if (datewise || isSalary(run)) {
        addSalaryMonths(out, run, {.split = false, .firstLink = true, .bankcode = false, .depositDate = true});
        for (uint32_t k = 1; k <= out.recCount(); ++k) {
            const dbf::RecordView v = out.record(k);
            if (!isLate(v.date(due), v.date(dp), today)) {
                out.remove(k);
                continue;
            }
            const Delay d = lateDelay(v.date(due), v.date(dp), today, v.number(tds));
            out.replace(k, {{"days", d.days}, {"mo", d.months}, {"INTR", d.interest}});
        }
    }
    const int days = out.fieldIndex("days"), mo = out.fieldIndex("mo"), intr = out.fieldIndex("INTR");
    const dbf::RowFill section = fromMasters(out, masters, false);
    const dbf::RowFill fill = [&](const dbf::RecordView& source, dbf::RowWriter& w) {
        const dbf::RecordView v = w.row();
        const Delay d = lateDelay(v.date(due), v.date(dp), today, v.number(tds));
        w.set(days, d.days);
        w.set(mo, d.months);
        w.set(intr, d.interest);
        section(source, w);
    };
    for (const LateScan& s : scans) {
        if (!s.any) continue;
        out.appendFrom(s.path, [&s](const dbf::RecordView& v) { return s.listed[v.recno()]; }, fill);
    }
    const uint32_t n = out.liveCount();
    out.close();
    return n;
}

}  // namespace tav::registers
