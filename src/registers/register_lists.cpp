/*
 * Builds the scratch tables behind five registers. Each builder makes its table afresh, takes the
 * source rows of the run's period or year, writes the ones that qualify, closes the table and
 * returns how many rows the register has. The payment registers choose rows by date through
 * `inPeriod`; the master listings compare the `year` field and walk the rows through `inOrder`.
 * The two employee builders share the table `temp`, so it holds the result of whichever ran last.
 * `withoutPan` decides who belongs in a Without PAN listing, and `Misshapen` collects the badly
 * formed numbers for one message at the end.
 */
#include "registers/register_lists.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "company/tablekit.h"
#include "ledger/deposit.h"
#include "ledger/summary.h"
#include "masters/employee.h"
#include "masters/shippedlists.h"
#include "platform/dbf/table.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "registers/register_kit.h"
#include "shell/wpstc_format.h"

namespace tav::registers {

using dbf::Date;
using dbf::Table;
namespace kit = company::kit;
using namespace regkit;

namespace {

// The rows in the order of a tag, or of the field itself where the table lacks it.
std::vector<uint32_t> inOrder(const Table& t, const char* tag) {
    if (t.hasTag(tag)) return t.ordered(tag);
    std::vector<uint32_t> rows = t.rows();
    const int f = t.fieldIndex(tag);
    // Stable, so rows with equal text keep their table order. The comparison is of text, not of
    // numbers: "10" comes before "9".
    std::stable_sort(rows.begin(), rows.end(),
                     [&](uint32_t a, uint32_t b) { return t.record(a).text(f) < t.record(b).text(f); });
    return rows;
}

}  // namespace

// Only trailing blanks are cut; a leading one counts towards the length. The placeholders are ten
// characters long and would pass the length test, so they are matched by name before the PAN
// check, which keeps them out of the message. `misshapen` is only ever set to true here: the
// caller must start it at false.
bool withoutPan(std::string_view panno, bool* misshapen) {
    std::string_view p = panno;
    while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
    if (p == "PANAPPLIED" || p == "PANNOTAVBL" || p == "PANINVALID") return true;
    if (p.size() < 10) return true;   // empty or short
    if (shell::npanchk(p)) return false;
    if (misshapen) *misshapen = true;
    return true;
}

namespace {
// The misshapen PANs of a Without PAN listing, told once after the run.
class Misshapen {
public:
    // True when the row belongs in the listing. A line for the message is kept only for a PAN the
    // check refused, not for an empty, short or placeholder one.
    bool test(const dbf::RecordView& v, int code, int name, int pan) {
        bool bad = false;
        if (!withoutPan(v.text(pan), &bad)) return false;
        if (bad)
            lines_.push_back("=> " + kit::trim(std::string(v.text(code))) + " " + kit::trim(std::string(v.text(name))) +
                             ": " + kit::trim(std::string(v.text(pan))));
        return true;
    }
    // Runs as the builder returns, by which time the builder has already closed its table, so the
    // open box does not hold the table.
    ~Misshapen() {
        if (lines_.empty()) return;
        std::string text = std::string(shell::kPanFormatMessage) + ":";
        for (const std::string& l : lines_) text += "\n" + l;
        ui::messagebox(ui::fromCp1252(text), 40);   // the PAN check's own icon, one OK
    }

private:
    std::vector<std::string> lines_;
};
}  // namespace

uint32_t buildTransporter(const Run& run) {
    // Made before the section table is looked for: a company without a 194C table gets an empty
    // register and a count of 0, not the rows of an earlier run.
    makeOtrans(false);
    Table out = Table::open(ledger::companyTable("otrans"), dbf::OpenMode::Exclusive);
    if (const auto path = sectionTable("194C")) {
        const Table src = Table::open(*path);
        out.appendFrom(*path, inPeriod(src, run));
    }
    // Record numbers start at 1. The rows all come from the one table, so the section is a
    // constant and no master has to be looked up.
    for (uint32_t k = 1; k <= out.recCount(); ++k) out.replace(k, "section", "194C");
    out.createTag({"date", "date", ""});
    const uint32_t n = out.liveCount();
    out.close();
    return n;
}

uint32_t buildSummary(const Run& run) {
    // the scratch table starts empty like every register's; the sums come from one
    // pass over each section table
    makeOtrans(false);
    // Read once and used for all the sections, since the same deductee may be paid under several.
    const Masters masters = mastersOf(run.year);
    struct Row {
        std::string section;
        Decimal amtNcorp, tdsNcorp, amtCorp, tdsCorp;
    };
    std::vector<Row> rows;
    for (const masters::SectionEntry& e : masters::sectionList(kit::appFolder())) {
        // Trimmed, because the code is compared with "195" below and written to the summary as it
        // stands here.
        Row row{kit::trim(e.code), {}, {}, {}, {}};
        const auto path = sectionTable(e.code);
        if (!path) continue;
        const Table t = Table::open(*path);
        const dbf::Predicate period = inPeriod(t, run);
        const int a = t.fieldIndex("amount"), tds = t.fieldIndex("total_tds"), oc = t.fieldIndex("ocode");
        const bool nonResident = row.section == "195";
        t.forEach([&](const dbf::RecordView& v) {
            if (!period(v)) return;
            // as the statements code the deductee: resident status 1 is not a company,
            // a non-resident's status 1 is; a deductee without a master is coded as
            // the statements code it (a company in Form 26Q, not one in Form 27Q)
            const Master* m = masterOf(masters, v.text(oc));
            const bool statusOne = m && m->status == 1;
            // Status 1 under 194C adds to the non-corporate pair, under 195 to the corporate pair.
            // Status 2 does the reverse in both.
            const bool corporate = nonResident ? statusOne : !statusOne;
            if (corporate) {
                row.amtCorp += v.number(a);
                row.tdsCorp += v.number(tds);
            } else {
                row.amtNcorp += v.number(a);
                row.tdsNcorp += v.number(tds);
            }
        });
        // The test is on the tax of both pairs together: payments of 50,000 with no tax leave no
        // row, while tax of 0 and 500 leaves one. The amounts of untaxed payments still count in a
        // section that is kept.
        if (!(row.tdsCorp + row.tdsNcorp).isZero()) rows.push_back(std::move(row));
    }
    const std::string path = ledger::summaryTablePath();
    Table::create(path, ledger::summaryTableFields());
    Table s = Table::open(path, dbf::OpenMode::Exclusive);
    s.markOutput();   // the register's own work table
    for (const Row& r : rows)
        s.append({{"section", r.section},
                  {"amt_ncorp", r.amtNcorp},
                  {"tds_ncorp", r.tdsNcorp},
                  {"amt_corp", r.amtCorp},
                  {"tds_corp", r.tdsCorp}});
    s.close();
    return uint32_t(rows.size());
}

uint32_t buildEmployeeMonth(Register r, const Run& run) {
    // Keeps the field name made below within the twelve monthly fields: month 0 reads as 1 and 13
    // as 12. For month 4 the field is `t_ded4` or `t_tobd4`.
    const int month = std::clamp(run.month, 1, 12);
    const std::string field = (r == Register::EmployeeMonth ? "t_ded" : "t_tobd") + std::to_string(month);
    const std::string path = masters::zarelTable("temp");
    const Table e = Table::open(masters::zarelTable("empmast"));
    e.copyStructure(path, {"code", "name", field});
    Table out = Table::open(path, dbf::OpenMode::Exclusive);
    out.markOutput();   // the register's own work table
    out.alter({{"TDS", 'N', 10, 0, false}}, {});
    const int y = e.fieldIndex("year"), c = e.fieldIndex("code"), n = e.fieldIndex("name"), f = e.fieldIndex(field);
    for (uint32_t k : inOrder(e, run.criteria == Criteria::CodeWise ? "code" : "name")) {
        const dbf::RecordView v = e.record(k);
        if (v.text(y) != run.year) continue;
        const Decimal tax = v.number(f);
        // Zero and negative tax are both left out, so the count is of employees with something to
        // show.
        if (!(tax > Decimal())) continue;
        // The month's field keeps the exact tax and `TDS` the whole amount: 1234.60 is stored
        // beside 1235.
        out.append({{"code", v.field(c)}, {"name", v.field(n)}, {field, tax}, {"TDS", tax.rounded(0)}});
    }
    const uint32_t count = out.liveCount();
    out.close();
    return count;
}

uint32_t buildEmployeeDetail(const Run& run) {
    const std::string path = masters::zarelTable("temp");
    const Table a = Table::open(masters::zarelTable("assessee"));
    a.copyStructure(path, {"code", "name", "panno", "n1"});
    Table out = Table::open(path, dbf::OpenMode::Exclusive);
    out.markOutput();   // the register's own work table
    out.alter({{"date_join", 'D', 8, 0, false}, {"date_leave", 'D', 8, 0, false}}, {});

    // the dates by code: each employee row of the year sets them, so the last one holds
    std::unordered_map<std::string, std::pair<Date, Date>> dates;
    const std::string empmast = masters::zarelTable("empmast");
    // Without this table the listing is still made, with the dates left blank.
    if (Table::exists(empmast)) {
        const Table m = Table::open(empmast);
        const int y = m.fieldIndex("year"), c = m.fieldIndex("code"), j = m.fieldIndex("date_join"),
                  l = m.fieldIndex("date_leave");
        m.forEach([&](const dbf::RecordView& v) {
            if (v.text(y) == run.year) dates[std::string(v.text(c))] = {v.date(j), v.date(l)};
        });
    }
    std::unordered_set<std::string> dated;   // the first listed row of a code takes them
    const int y = a.fieldIndex("year"), c = a.fieldIndex("code"), n = a.fieldIndex("name"),
              p = a.fieldIndex("panno"), d = a.fieldIndex("n1");
    Misshapen misshapen;
    // Only Code wise goes by code; Name wise and Without PAN both go by name.
    for (uint32_t k : inOrder(a, run.criteria == Criteria::CodeWise ? "code" : "name")) {
        const dbf::RecordView v = a.record(k);
        if (v.text(y) != run.year) continue;
        if (run.criteria == Criteria::WithoutPan && !misshapen.test(v, c, n, p)) continue;
        dbf::Assignments row = {{"code", v.field(c)}, {"name", v.field(n)}, {"panno", v.field(p)}, {"n1", v.field(d)}};
        const std::string code(v.text(c));
        const auto it = dates.find(code);
        // `insert` reports true only the first time, so a code listed twice has its dates on the
        // first row and blanks on the second. The `find` test comes first, so a code without dates
        // is never marked.
        if (it != dates.end() && dated.insert(code).second) {
            row.push_back({"date_join", it->second.first});
            row.push_back({"date_leave", it->second.second});
        }
        out.append(row);
    }
    const uint32_t count = out.liveCount();
    out.close();
    return count;
}

uint32_t buildOtherDetail(const Run& run) {
    const std::string path = ledger::companyTable("tot_mast");
    const Table m = Table::open(ledger::companyTable("ot_mast"));
    m.copyStructure(path, {"ocode", "name", "panno", "section"});
    Table out = Table::open(path, dbf::OpenMode::Exclusive);
    out.markOutput();   // the register's own work table
    const std::string want = kit::trim(run.section);
    // An empty section means the same as "ALL": no row is deleted below.
    const bool every = want.empty() || want == "ALL";
    const int y = m.fieldIndex("year"), c = m.fieldIndex("ocode"), n = m.fieldIndex("name"),
              p = m.fieldIndex("panno"), s = m.fieldIndex("section");
    Misshapen misshapen;
    for (uint32_t k : inOrder(m, run.criteria == Criteria::CodeWise ? "ocode" : "name")) {
        const dbf::RecordView v = m.record(k);
        if (v.text(y) != run.year) continue;
        if (run.criteria == Criteria::WithoutPan && !misshapen.test(v, c, n, p)) continue;
        // Appended before the section is tested, because the deletion needs the new row's record
        // number.
        const uint32_t r =
            out.append({{"ocode", v.field(c)}, {"name", v.field(n)}, {"panno", v.field(p)}, {"section", v.field(s)}});
        // another section's deductee stays in the table, deleted: "194" is not "194A"
        if (!every && kit::trim(std::string(v.text(s))) != want) out.remove(r);
    }
    // Counts live rows only, so the deductees deleted above are not in the result.
    const uint32_t count = out.liveCount();
    out.close();
    return count;
}

}  // namespace tav::registers
