/*
 * Gathers an employee's stored figures for the year into an IncomeDetail and pairs them with their
 * captions. incomeDetail takes the salary rows first, then the chapter VI-A row, then the
 * employee's assessee row, and derives the totals from what it found; incomeDetailLines arranges
 * the result for display.
 */
#include "taxengine/incomewindow.h"

#include "platform/dbf/table.h"
#include "taxengine/calc.h"
#include "taxengine/rows.h"

namespace tav::taxengine {

IncomeDetail incomeDetail(const Run& run, Decimal stored80ccd2) {
    IncomeDetail d;
    if (auto sal = rows::openIfThere(run.employeeTable("salary"))) {
        bool ownSeen = false;
        for (uint32_t r : rows::ofYear(*sal, run.year)) {
            const auto rec = sal->record(r);
            // Rows with a name are summed: two of them with 100000 and 50000 in n_taxable give
            // 150000.
            if (!rows::trimmed(rec.text("name")).empty()) {
                d.previousEmployers += rec.number("n_taxable");
            } else if (!ownSeen) {
                // the first own row is the one the roll-up keeps
                ownSeen = true;
                d.grossSalary = rec.number("tds12");
                d.section10 = rec.number("tds10");
            }
        }
    }
    d.ded80ccd2 = stored80ccd2;
    // A row for the year wins over the caller's amount, even when it holds zero.
    if (auto ded = rows::openIfThere(run.employeeTable("ded_us80")))
        if (auto r = rows::firstOf(rows::ofYear(*ded, run.year))) d.ded80ccd2 = ded->record(*r).number("a80hhe");

    dbf::Table a = dbf::Table::open(run.zarelTable("assessee"));
    const auto row = rows::firstOf(rows::ofEmployee(a, run.year, run.code));
    if (!row) {
        // With no assessee row there are no totals to explain, so these two are cleared as well.
        d.previousEmployers = Decimal();
        d.ded80ccd2 = Decimal();
        return d;
    }
    const auto r = a.record(*row);
    d.netCurrent = r.number("lg2");
    d.totalSalary = d.netCurrent + d.previousEmployers;
    // the new regime's, from the year's table as the roll-up takes it
    const auto ay = ayOf(run.year);
    // A year without rules gets no deduction, so taxable salary equals the total.
    d.standardDeduction = ay && hasTaxRules(*ay) ? standardDeduction(*ay, d.totalSalary).newRegime : Decimal();
    d.salaryTaxable = d.totalSalary - d.standardDeduction;
    d.letOut = r.number("lg3");
    for (const char* f : {"in_winning", "p_in_other", "n_in_other", "p_in_races", "n_in_races", "bf_l_r_adj"})
        d.otherSources += r.number(f);
    d.netTotal = r.number("lg4");
    // lg4 is shown as the net figure, so the gross is worked backwards: 900000 net with 50000
    // deducted gives 950000.
    d.grossTotal = d.netTotal + d.ded80ccd2;
    return d;
}

std::array<std::pair<const char*, Decimal>, 12> incomeDetailLines(const IncomeDetail& d) {
    return {{{"Gross Salary Income", d.grossSalary},
             {"Less :-  Gratuity/VRS/Leave Encashment (Sec 10)", d.section10},
             {"Net Salary Income Current Employer", d.netCurrent},
             {"Salary Income Previous Employer", d.previousEmployers},
             {"Total Salary Income", d.totalSalary},
             {"Standard Deduction", d.standardDeduction},
             {"Income from Salary - Taxable", d.salaryTaxable},
             {"Income From House Property - Letout", d.letOut},
             {"Income From Other Sources", d.otherSources},
             {"Gross Total Income", d.grossTotal},
             {"Less : Deduction u/s 80CCD2", d.ded80ccd2},
             {"Net Total Income", d.netTotal}}};
}

}  // namespace tav::taxengine
