/*
 * Builds the quarterly summary of tax deducted against tax deposited, and prints it. buildSummary
 * gathers the rows from the ledger and challan tables, writes them to the SUMMARY table and
 * returns them. renderSummary reads that table rather than the returned rows, so buildSummary has
 * to run first with the same kind, year and quarter. The months are financial-year numbers
 * throughout, 1 for April to 12 for March.
 */
#include "ledger/summary.h"

#include <unordered_map>

#include "company/tablekit.h"
#include "ledger/deposit.h"
#include "ledger/ledger.h"
#include "ledger/salarytotals.h"
#include "masters/employee.h"
#include "masters/shippedlists.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/report/layout.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"

namespace tav::ledger {

using dbf::Table;
namespace kit = company::kit;

namespace {

std::string summaryPath() { return paths::join({kit::appFolder(), "SUMMARY"}); }

// writeRows puts these names together again from the same prefixes and the digits 1 to 3, so a
// name changed here has to change there too.
dbf::FieldList summaryFields() {
    dbf::FieldList f = {{"section", 'C', 4, 0, false}};
    auto add = [&](const std::string& name, int width) { f.push_back({name, 'N', width, 0, false}); };
    for (int i = 1; i <= 3; ++i) add("month" + std::to_string(i), 2);
    for (const char* p : {"amt", "tds", "tax"})
        for (int i = 1; i <= 3; ++i) add(p + std::to_string(i), 14);
    for (const char* n : {"amt_ncorp", "tds_ncorp", "amt_corp", "tds_corp"}) add(n, 14);
    return f;
}

// The challans' deposited tax of the year by section (trimmed) and month.
std::unordered_map<std::string, std::array<Decimal, 13>> depositsOf(const std::string& year) {
    // Each array has 13 places so that the month number is the index; place 0 stays unused.
    std::unordered_map<std::string, std::array<Decimal, 13>> out;
    const Table t = Table::open(companyTable("dp_trans"));
    const int y = t.fieldIndex("year"), s = t.fieldIndex("section"), m = t.fieldIndex("month"),
              tds = t.fieldIndex("tds"), sur = t.fieldIndex("surcharge"), cess = t.fieldIndex("cess");
    t.forEach([&](const dbf::RecordView& r) {
        if (r.text(y) != year) return;
        const int64_t month = r.number(m).toInt();
        // A challan without a valid month is left out, which also keeps the index below within the
        // array.
        if (month < 1 || month > 12) return;
        // Only the first four characters count, the width of the summary's section field. Trimming
        // then makes the key match the trimmed codes that buildSummary looks up.
        std::string section(r.text(s).substr(0, 4));
        out[kit::trim(section)][size_t(month)] += r.number(tds) + r.number(sur) + r.number(cess);
    });
    return out;
}

void writeRows(const std::vector<SummaryRow>& rows) {
    // The table is created anew for each summary, so it holds the rows of one run only.
    Table::create(summaryPath(), summaryFields());
    Table t = Table::open(summaryPath(), dbf::OpenMode::Exclusive);
    for (const SummaryRow& r : rows) {
        dbf::Assignments a = {{"section", r.section},      {"amt_ncorp", r.amtNcorp}, {"tds_ncorp", r.tdsNcorp},
                              {"amt_corp", r.amtCorp},     {"tds_corp", r.tdsCorp}};
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            a.push_back({"month" + n, r.month[size_t(i)]});
            a.push_back({"amt" + n, r.amt[size_t(i)]});
            a.push_back({"tds" + n, r.tds[size_t(i)]});
            a.push_back({"tax" + n, r.tax[size_t(i)]});
        }
        t.append(a);
    }
    t.close();
}

SummaryOutput& output() {
    static SummaryOutput o;
    return o;
}

}  // namespace

std::string summaryTablePath() { return summaryPath(); }

dbf::FieldList summaryTableFields() { return summaryFields(); }

// Each of the first three quarters stays current for one month after it ends: 31 July still gives
// 1 and 1 August gives 2. Any day from 1 February on gives 4, with no upper limit, and a day
// before the year starts gives 0.
int summaryQuarter(const dbf::Date& today, const std::string& year) {
    const int y = shell::fydate(year).year();
    if (today < dbf::Date(y, 4, 1)) return 0;
    if (today < dbf::Date(y, 8, 1)) return 1;
    if (today < dbf::Date(y, 11, 1)) return 2;
    if (today < dbf::Date(y + 1, 2, 1)) return 3;
    return 4;
}

// Needs a quarter from 1 to 4, because callers use the resulting months as array positions.
// Quarter 4 gives months 10, 11 and 12; for 10, (10 + 2) % 12 + 1 is 1, so January, and being
// above 9 it falls in the next calendar year.
QuarterPeriod quarterPeriod(const std::string& year, int quarter) {
    QuarterPeriod p;
    const int y = shell::fydate(year).year();
    for (int i = 0; i < 3; ++i) {
        const int fy = 3 * quarter - 2 + i;
        const int calMonth = (fy + 2) % 12 + 1;
        const int calYear = fy <= 9 ? y : y + 1;
        p.months[size_t(i)] = fy;
        p.monthStart[size_t(i)] = dbf::Date(calYear, calMonth, 1);
        p.monthEnd[size_t(i)] = dbf::Date(calYear, calMonth, dbf::Date::daysInMonth(calYear, calMonth));
    }
    p.start = p.monthStart[0];
    p.end = p.monthEnd[2];
    return p;
}

std::vector<SummaryRow> buildSummary(SummaryKind kind, const std::string& year, int quarter) {
    const QuarterPeriod p = quarterPeriod(year, quarter);
    const auto deposits = depositsOf(year);
    auto depositsFor = [&](const std::string& section, SummaryRow& row) {
        row.month = p.months;
        const auto it = deposits.find(section);
        if (it == deposits.end()) return;
        for (int i = 0; i < 3; ++i) row.tax[size_t(i)] = it->second[size_t(p.months[size_t(i)])];
    };
    std::vector<SummaryRow> rows;

    if (kind == SummaryKind::Salary) {
        SummaryRow row;
        row.section = "192";
        // the stored totals only while they still sum the employees' rows
        const CheckedTotals totals = checkedSalaryTotals(companyTable("192"), masters::zarelTable("empmast"), year);
        // The totals start at position 0 for April, hence the minus one; the deposits are indexed
        // by the month number itself.
        for (int i = 0; i < 3; ++i) row.tds[size_t(i)] = totals.tds[size_t(p.months[size_t(i)] - 1)];
        depositsFor("192", row);
        // The salary row depends on tax deducted alone: with none in the quarter it is dropped
        // even if there were deposits. The table is still written, then without rows.
        if (row.tds[0] + row.tds[1] + row.tds[2] != Decimal()) rows.push_back(row);
        writeRows(rows);
        return rows;
    }

    // the deductees' section and status, by code
    struct Master {
        std::string section;
        int status = 0;
    };
    std::unordered_map<std::string, Master> masters;
    {
        const Table m = Table::open(companyTable("ot_mast"));
        const int y = m.fieldIndex("year"), c = m.fieldIndex("ocode"), s = m.fieldIndex("section"),
                  st = m.fieldIndex("status");
        m.forEach([&](const dbf::RecordView& r) {
            if (r.text(y) != year) return;
            // emplace keeps the first master found for a code and ignores later ones with the same
            // code.
            masters.emplace(kit::trim(r.text(c)), Master{kit::trim(r.text(s)), int(r.number(st).toInt())});
        });
    }
    for (const std::string& code : masters::shippedSectionCodes(kit::appFolder())) {
        SummaryRow row;
        row.section = kit::trim(code);
        const std::string path = sectionTablePath(row.section);
        // A section without a table still gets a row, since challans may have been deposited under
        // it.
        if (Table::exists(path)) {
            const Table t = Table::open(path);
            const int y = t.fieldIndex("year"), d = t.fieldIndex("date"), a = t.fieldIndex("amount"),
                      tds = t.fieldIndex("total_tds"), oc = t.fieldIndex("ocode");
            const bool nonResident = row.section == "195";
            t.forEach([&](const dbf::RecordView& r) {
                if (r.text(y) != year) return;
                const dbf::Date date = r.date(d);
                if (date.isEmpty() || date < p.start || date > p.end) return;
                const Decimal amount = r.number(a), tax = r.number(tds);
                // The months are tried in order and the first one ending on or after the date
                // takes the amount. In quarter 1, 15 May is past 30 April but not 31 May, so it
                // goes to the second month. The range check above ensures that one of them
                // matches.
                for (int i = 0; i < 3; ++i)
                    if (date <= p.monthEnd[size_t(i)]) {
                        row.amt[size_t(i)] += amount;
                        row.tds[size_t(i)] += tax;
                        break;
                    }
                // a deductee without a master counts as non-corporate, as a new master is
                const auto it = masters.find(kit::trim(r.text(oc)));
                const int status = it == masters.end() ? 1 : it->second.status;
                // the non-resident master's status 1 is a company
                const bool corporate = nonResident ? status == 1 : status == 2;
                const bool nonCorporate = nonResident ? status != 1 : status == 1;
                // Outside section 195 a status other than 1 or 2 enters neither group, so the two
                // group totals can be less than the sum of the three months.
                if (nonCorporate) {
                    row.amtNcorp += amount;
                    row.tdsNcorp += tax;
                } else if (corporate) {
                    row.amtCorp += amount;
                    row.tdsCorp += tax;
                }
            });
        }
        depositsFor(row.section, row);
        rows.push_back(row);
    }
    // CONS has no deductions read for it here; its row carries deposits only.
    SummaryRow cons;
    cons.section = "CONS";
    depositsFor("CONS", cons);
    rows.push_back(cons);
    // The amounts paid are not part of this test, so a section with payments but no tax deducted
    // or deposited in the quarter is dropped.
    std::erase_if(rows, [](const SummaryRow& r) {
        return r.tds[0] + r.tds[1] + r.tds[2] + r.tax[0] + r.tax[1] + r.tax[2] == Decimal();
    });
    // Writing comes after the filter, so the table and the returned rows agree.
    writeRows(rows);
    return rows;
}

report::Rendered renderSummary(SummaryKind kind, const std::string& year, int quarter, const report::Target& target) {
    const shell::Globals& g = shell::globals();
    const QuarterPeriod p = quarterPeriod(year, quarter);
    const Table t = Table::open(summaryPath());
    const report::Layout layout =
        report::loadLayout(report::layoutPath(kind == SummaryKind::Salary ? "SUMMARY_s" : "SUMMARY_q"), t.fields());
    report::Params params = {{"company", dbf::Value(kit::trim(g.xcname))},
                             {"code", dbf::Value(kit::trim(g.xccode))},
                             {"year", dbf::Value(year)},
                             {"quarter", dbf::Value("Quarter " + std::to_string(quarter))},
                             {"vsdate", dbf::Value(p.start)},
                             {"vedate", dbf::Value(p.end)}};
    // The layout receives the month names as month1name, month2name and month3name, in the order
    // of the quarter.
    for (int i = 0; i < 3; ++i)
        params["month" + std::to_string(i + 1) + "name"] = dbf::Value(kit::trim(shell::mntconv(p.months[size_t(i)])));
    return report::render(layout, report::RowSource::recordOrder(t), params, target);
}

void setSummaryOutput(SummaryOutput o) { output() = std::move(o); }

const SummaryOutput& summaryOutput() { return output(); }

}  // namespace tav::ledger
