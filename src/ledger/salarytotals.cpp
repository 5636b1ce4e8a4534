/*
 * Gives the monthly salary tax totals of a year, taking the stored ones from `192` only if their
 * stamp equals one computed from the present `empmast` rows. Otherwise the totals are summed again
 * from `empmast`, and nothing is written back.
 */
#include "ledger/salarytotals.h"

#include <cstdio>

#include "company/tablekit.h"

namespace tav::ledger {

namespace kit = company::kit;

std::string employeeRowsStamp(const dbf::RecordsStamp& s) {
    // Row count and record length go into the stamp along with the sum. Changing any constant or
    // shift here makes every stored stamp stale and forces a recount.
    uint64_t h = s.sum ^ (uint64_t(s.count) * 0x9E3779B97F4A7C15ULL) ^ (uint64_t(s.recLen) << 40);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", (unsigned long long)h);
    return buf;
}

std::string employeeRowsStamp(const dbf::Table& empmast) { return employeeRowsStamp(empmast.recordsStamp()); }

MonthTotals recountSalaryTotals(const dbf::Table& empmast, std::string_view year) {
    MonthTotals out{};
    const int y = empmast.fieldIndex("year");
    int ded[12];
    for (int m = 0; m < 12; ++m) ded[m] = empmast.fieldIndex("t_ded" + std::to_string(m + 1));
    empmast.forEach([&](const dbf::RecordView& r) {
        if (kit::trim(r.text(y)) != year) return;
        // A month whose column is absent from the table keeps a total of zero.
        for (int m = 0; m < 12; ++m)
            if (ded[m] >= 0) out[size_t(m)] += r.number(ded[m]);
    });
    return out;
}

CheckedTotals checkedSalaryTotals(const std::string& table192, const std::string& empmast, std::string_view year) {
    CheckedTotals out;
    out.recounted = true;
    if (!dbf::Table::exists(empmast)) return out;   // no employees: nothing deducted
    const dbf::Table e = dbf::Table::open(empmast);
    const std::string now = employeeRowsStamp(e);
    if (dbf::Table::exists(table192)) {
        const dbf::Table t = dbf::Table::open(table192);
        const int y = t.fieldIndex("year"), st = t.fieldIndex("empstamp");
        for (uint32_t r : t.rows()) {
            const dbf::RecordView v = t.record(r);
            if (kit::trim(v.text(y)) != year) continue;
            // The first row of the year decides: without a stamp column, or with a different
            // stamp, the search ends and the totals are recounted.
            if (st < 0 || kit::trim(v.text(st)) != now) break;
            for (int m = 0; m < 12; ++m) out.tds[size_t(m)] = v.number("t_ded" + std::to_string(m + 1));
            out.recounted = false;
            return out;
        }
    }
    out.tds = recountSalaryTotals(e, year);
    return out;
}

}  // namespace tav::ledger
