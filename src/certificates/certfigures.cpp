/*
 * Works out the lines of an employee's certificate from top to bottom: salary, exemptions, the
 * section 16 deductions, other income, chapter VI-A and the tax. The exemptions, the house and
 * other-source income and the chapter total come from the statements code, while the tax parts are
 * taken as stored in the assessee row. The later sums read fields set by earlier assignments, so
 * the order of the steps matters.
 */
#include "certificates/certfigures.h"

#include <stdexcept>

#include "platform/dbf/table.h"

namespace tav::certificates {

using statements::Figures;
using statements::SalaryDetailInputs;

// The own row is loaded by this list (readEmployeeRows does so), so a field newly read from it in
// certificateFigures has to be added here too.
const std::vector<const char*>& figureOwnFields() {
    static const std::vector<const char*> fields = [] {
        std::vector<const char*> v(statements::kComponentSalary.begin(), statements::kComponentSalary.end());
        v.insert(v.end(), {"perk_tax", "n_taxable", "emp_tax", "ent_allow", "a7", "a27", "a29", "a42", "a43", "a44",
                           "allow_exm", "uncom_exm", "grat_exm", "comu_exm", "leav_exm", "vrs_exm"});
        return v;
    }();
    return fields;
}

CertificateFigures certificateFigures(const SalaryDetailInputs& in) {
    const std::optional<statements::SalaryFigures> sd = statements::salaryFigures(in);
    if (!sd) throw std::invalid_argument(statements::salaryDetailYearFault(in.assessmentYear));
    const Figures& a = in.assessee;
    const Figures& own = in.own;
    const bool nr = in.newRegime;
    CertificateFigures f;
    f.newRegime = nr;

    f.salary = statements::componentSalary(own);
    // the profits in lieu of salary are part of the perquisites' value
    f.profitsInLieu = own["perk_tax"].isZero() ? Decimal() : in.profitsInLieu;
    // The profits are split out of perk_tax, not added to it: perk_tax 50000 with profits of 20000
    // gives perquisites of 30000, and the total counts the 50000 once.
    f.perquisites = own["perk_tax"] - f.profitsInLieu;
    f.total = f.salary + f.perquisites + f.profitsInLieu;
    f.otherEmployers = in.previousSalary;
    f.exempt = sd->exempt;
    f.balance = f.total - f.exempt.total;
    if (!nr) {
        f.entertainment = own["a27"] - own["a29"];
        f.employmentTax = own["emp_tax"];
    }
    f.standardDeduction = a["st_ded"];
    f.deductions16 = f.entertainment + f.employmentTax + f.standardDeduction;
    f.salaries = f.balance + f.otherEmployers - f.deductions16;
    f.ownSalaries = f.balance - f.entertainment - f.employmentTax;
    f.salaryOtherThanPerquisites = f.ownSalaries - f.perquisites - f.profitsInLieu;

    f.houseProperty = sd->house;
    f.otherSources = sd->sources;
    f.otherIncome = f.houseProperty + f.otherSources;
    f.grossTotal = f.salaries + f.otherIncome;

    if (nr) {
        f.deductions.set("a80hhe", in.ded["a80hhe"]);
    } else {
        f.deductions = in.ded;
        f.rebate80C = a["tot_rebate"];
    }
    // The gross total must be final by now, because it is passed in as the limit on the
    // deductions.
    f.chapterTotal = statements::chapterTotal(in, f.grossTotal);
    f.totalIncome = f.grossTotal - f.chapterTotal;

    f.tax = a["tot_in_tax"];
    f.rebate = a["rebate_88"];
    f.afterRebate = f.tax - f.rebate;
    f.surcharge = a["surcharge"];
    f.cess = a["bf2"];
    f.payable = f.afterRebate + f.surcharge + f.cess;
    f.relief = a["r_89_90_91"];
    f.net = f.payable - f.relief;
    return f;
}

}  // namespace tav::certificates
