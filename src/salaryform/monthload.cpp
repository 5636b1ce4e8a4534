/*
 * Moves a month's figures between the stored tables and the page's boxes. loadMonth() reads the
 * month's row of `msalary` and the tax columns of `empmast`, and can remake `tsalary`, the one-row
 * table the detail sheets work on. writeTransferHeads() puts the page's unsaved heads into that
 * row before a sheet opens. serviceMonths() reads the joining and leaving dates. Table errors are
 * left for the caller to catch.
 */
#include "salaryform/monthload.h"

#include "platform/dbf/together.h"

#include "platform/dbf/table.h"
#include "taxengine/calc.h"
#include "taxengine/rows.h"

namespace tav::salaryform {

namespace {

using dbf::Table;
namespace rows = taxengine::rows;

// Month columns carry the number at the end: col("t_ded", 3) gives "t_ded3".
std::string col(const char* stem, int m) { return stem + std::to_string(m); }

// The first row of the year whose `eno` is the month.
std::optional<uint32_t> monthRow(const Table& t, const std::string& year, int eno) {
    for (uint32_t r : rows::ofYear(t, year))
        if (t.record(r).number("eno").toInt() == eno) return r;
    return std::nullopt;
}

// The filter lets through the single record with this number, so the copy has exactly one row.
void remakeTransfer(const Table& months, uint32_t row, const std::string& path) {
    months.copyTo(path, {}, [row](const dbf::RecordView& v) { return v.recno() == row; });
}

const char* const kHeads[] = {"salary",     "allow3_rcd", "allow3_exm", "allow1_rcd", "allow1_tax",
                              "annuity",    "comm_amt",   "bonus",      "advance",    "arrears"};

}  // namespace

const char* const kRowBoxes[] = {"salary",   "allow3_rcd", "allow3_exm", "allow1_rcd", "allow1_tax", "annuity",
                                 "comm_amt", "bonus",      "advance",    "arrears",    "allow_amt",  "allow_exm",
                                 "allow_tax", "perk_tax",  "leav_encas", "leav_exm",   "leav_tax",   "grat_tax",
                                 "uncom_tax", "comu_tax",  "vrs_tax",    "grat_rcd",   "uncom_rcd",  "comu_rcd",
                                 "vrs_rcd",  "emp_tax",    "n_taxable",  "pf_empe",    "allow2_rcd"};
const size_t kRowBoxCount = std::size(kRowBoxes);

// The two halves are independent: a month without a row still brings its tax figures, and an
// employee missing from `empmast` still brings the month's boxes.
MonthLoad loadMonth(const taxengine::Run& run, int eno, bool remake) {
    MonthLoad out;
    if (auto months = rows::openIfThere(run.employeeTable("msalary"))) {
        if (auto r = monthRow(*months, run.year, eno)) {
            const dbf::RecordView v = months->record(*r);
            Boxes b;
            for (const char* f : kRowBoxes) b[f] = v.number(f);
            // a percentage of 0 or below shows as 0
            for (const char* f : {"allow3_rcd", "allow3_exm"})
                if (!(b[f] > Decimal(0))) b[f] = Decimal(0);
            // Only types 1 to 4 are kept; a stored 5 or a negative number loads as 0.
            const int64_t pf = v.number("pf_type").toInt();
            out.pfType = pf >= 1 && pf <= 4 ? int(pf) : 0;
            out.row = std::move(b);
            if (remake) remakeTransfer(*months, *r, run.employeeTable("tsalary"));
        }
    }
    // Opened without asking whether it is there, unlike `msalary` above.
    const Table e = Table::open(run.zarelTable("empmast"));
    if (auto r = rows::firstOf(rows::ofEmployee(e, run.year, run.code))) {
        const dbf::RecordView v = e.record(*r);
        MonthLoad::Tax t;
        t.tds = v.number(col("t_ded", eno));
        t.tax = v.number(col("tax", eno));
        t.surcharge = v.number(col("sur", eno));
        t.cess = v.number(col("cess", eno));
        // Locked needs both figures: a t_ded of 500 with an adj of 0 stays open.
        t.locked = !t.tds.isZero() && !v.number(col("adj", eno)).isZero();
        out.tax = t;
    }
    return out;
}

// Changes only the heads and leaves the other columns of an existing row as they are. The boxes
// must include each name in kHeads, since at() throws on a missing one.
void writeTransferHeads(const taxengine::Run& run, int eno, const Boxes& boxes, bool withAllowTax) {
    dbf::StoredAtEnd storedAtEnd(run.company);   // whole, and a failed write heard
    const std::string path = run.employeeTable("tsalary");
    std::optional<uint32_t> row;
    // The block ends the reading table's life before the file may be made again below.
    if (Table::exists(path)) {
        const Table t = Table::open(path);
        row = rows::firstOf(t.rows());
    }
    if (!row) {
        // the sheets need the month's row to work on
        const Table months = Table::open(run.employeeTable("msalary"));
        if (auto r = monthRow(months, run.year, eno)) {
            remakeTransfer(months, *r, path);
        } else {
            // With no month row to copy, the table gets the structure of `msalary` and one row
            // holding just its keys.
            months.copyStructure(path);
            Table t = Table::open(path);
            t.append({{"year", run.year}, {"code", run.code}, {"form_no", run.form}, {"eno", eno}});
        }
    }
    Table t = Table::open(path);
    // A row is certain here: it was found, copied or appended above.
    const uint32_t r = *rows::firstOf(t.rows());
    dbf::Assignments a;
    for (const char* f : kHeads) a.emplace_back(f, boxes.at(f));
    if (withAllowTax) a.emplace_back("allow_tax", boxes.at("allow_tax"));
    t.replace(r, a);
    t.close();
}

taxengine::ServiceMonths serviceMonths(const taxengine::Run& run) {
    // The answer for an unreadable year or a missing employee: months 1 to 12, the whole year.
    taxengine::ServiceMonths all{1, 12};
    const std::optional<taxengine::Ay> ay = taxengine::ayOf(run.year);
    if (!ay) return all;
    const Table e = Table::open(run.zarelTable("empmast"));
    if (auto r = rows::firstOf(rows::ofEmployee(e, run.year, run.code))) {
        const dbf::RecordView v = e.record(*r);
        return taxengine::monthsOfService(*ay, v.date("date_join"), v.date("date_leave"));
    }
    return all;
}

}  // namespace tav::salaryform
