/*
 * Builds and writes the quarterly salary statement. The quarter's challans under section 192 each
 * become a challan record followed by one deductee record per salary link, with tax and salary
 * split in proportion to the linked amount; quarter 4 adds the salary detail of each listed
 * employee. `buildForm24Q` gathers records and totals in a `Statement24Q` and stops early with a
 * refusal text when figures cannot stand. `writeForm24Q` runs the checks first, then builds, shows
 * warnings or the refusal, and only after the statement is written packs the challans, writes the
 * side files and starts validation.
 */
#include "statements/form24q.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <unordered_map>

#include "company/tablekit.h"
#include "ledger/deposit.h"
#include "masters/employee.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "shell/globals.h"
#include "statements/form24q_sd.h"
#include "statements/fvu.h"
#include "statements/salarysources.h"

namespace tav::statements {

namespace kit = company::kit;
using dbf::RecordView;
using dbf::Table;

// Splits a month's figures for one link. A link of the whole month's tax takes them unrounded; a
// smaller or larger one takes its proportion in whole rupees. Link 1000 of month tax 3000 with
// cess 100 and salary 50000: cess 33, tax 1000 - 0 - 33 = 967, salary 16667.
SalaryLinkParts linkParts(Decimal linked, Decimal monthTds, Decimal tax, Decimal surcharge, Decimal cess,
                          Decimal monthSalary) {
    if (linked == monthTds) return {tax, surcharge, cess, monthTds, monthSalary};
    SalaryLinkParts p;
    p.deducted = linked.rounded(0);
    // No month tax means no proportion to take, and the division below would be by zero. The whole
    // link counts as tax, against the full month's salary.
    if (monthTds.isZero()) {
        p.tax = p.deducted;
        p.salary = monthSalary;
        return p;
    }
    auto share = [&](Decimal part) { return (part * linked / monthTds).rounded(0); };
    p.surcharge = share(surcharge);
    p.cess = share(cess);
    // Tax is what remains and is not rounded by itself, so tax, surcharge and cess add up exactly
    // to the amount deducted.
    p.tax = p.deducted - p.surcharge - p.cess;
    p.salary = share(monthSalary);
    return p;
}

Record salaryDeducteeDetail(const SalaryDeducteeValues& v) {
    Record r;
    r.fields.assign(size_t(kDdFields), std::string());
    // Field numbers count from 1 while the vector counts from 0, hence `f - 1`; a number outside
    // the record makes `at` throw.
    auto set = [&](int f, std::string s) { r.fields.at(size_t(f - 1)) = clean(s); };
    auto money = [&](int f, Decimal a) {
        set(f, amount(a));
        // An amount too wide is still set but its field is noted, so that `writeForm24Q` can
        // refuse the statement before a file is made.
        if (!amountFits(a)) r.overwideAmounts.push_back(f);
    };
    const bool current = currentLayout(v.assessmentYear);
    set(2, "DD");
    set(3, "1");
    set(4, count(v.challanRecordNo));
    set(5, count(v.recordNo));
    set(6, "O");
    set(7, count(v.employeeRecord));
    set(10, v.pan);
    set(13, deducteeName(v.name.substr(0, std::min<size_t>(40, v.name.size()))));
    money(14, v.parts.tax);
    money(15, v.parts.surcharge);
    money(16, v.parts.cess);
    money(17, v.parts.deducted);
    money(19, v.deposited);
    // A salary of zero or less is written as 1, so this field does not go out as zero or negative.
    money(22, v.parts.salary > Decimal() ? v.parts.salary : Decimal(1));
    set(23, date(v.paid));
    set(24, date(v.paid));
    set(25, date(v.deposit));
    // The fourth character of the PAN decides: with 'P' the field stays blank, with another letter
    // or a PAN under four characters it gets "C". "PANNOTAVBL" has 'N' there and so gets "C".
    // Records without tax are left out of this.
    if (!v.withoutTax && (v.pan.size() < 4 || v.pan[3] != 'P')) set(30, "C");
    if (current || v.withoutTax) set(33, "92B");
    return r;
}

namespace {

constexpr const char* kNoPanYet = "PANNOTAVBL";

void failed(const std::exception& e, const ui::Ask& ask) {
    ask(ui::toCp1252(QString::fromUtf8(e.what())), ui::style::Ok + ui::style::Stop);
}

using namespace salary;

// The months of the quarter whose salary tax deducted is more than the links of
// the year hold for that employee and month: how many, and the tax not linked.
void countUnlinkedSalaryTax(BuiltStatement& s, const SalarySources& src, const std::string& year, int quarter) {
    // Links are summed over the whole year and not just this quarter's challans, because a month's
    // tax may be linked to a challan of another quarter.
    std::map<std::pair<std::string, int>, Decimal> linked;
    const Table t = Table::open(ledger::companyTable("sdep_adj"));
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        if (kit::trim(v.text("year")) != year) continue;
        linked[{kit::trim(v.text("ecode")), int(v.number("month").toInt())}] += v.number("adj_amt");
    }
    // Months count from April as 1, so quarter 2 runs from 4 to 6 and quarter 4 from 10 to 12.
    for (int m = quarter * 3 - 2; m <= quarter * 3; ++m)
        for (const std::string& code : src.employeeOrder()) {
            // A month without links reads as zero from the map. Tax 5000 with links of 3000 adds
            // one month and 2000; a month linked in excess is skipped, so it does not offset
            // another's shortfall.
            const Decimal open = src.employee(code)->tds[size_t(m)] - linked[{code, m}];
            if (open <= Decimal()) continue;
            ++s.unlinked;
            s.unlinkedTax += open;
        }
}

std::string refusalText(const Assessee& a, const std::string& code, const SalaryLinkParts& p) {
    const std::string name = kit::trim(a.name.substr(0, std::min<size_t>(40, a.name.size())));
    return "Salary for Employee " + name + " (" + code + " )\rEntered Rs. " +
           rightAligned(wholeRupees(p.salary), 10) + "\rTax Deducted Rs. " + rightAligned(wholeRupees(p.deducted), 10) +
           "\r Please Rectify ";
}


}  // namespace

// Returns early with `refusal` set when a salary is below its tax or the salary detail cannot
// stand. Such a result has not been through `assemble`, so test `refusal` before using its lines.
Statement24Q buildForm24Q(int quarter, const std::string& receipt) {
    const shell::Globals& g = shell::globals();
    const std::string year = kit::trim(g.xyear);
    const bool current = currentLayout(year);
    const QuarterRange q = quarterRange(quarter, year);
    // each employee's tables are read for the salary detail and not needed again
    const dbf::ReadOnce once(paths::join({masters::zarelFolder(), masters::kFormFolder}));
    const CompanyRows company = openCompanyRows();
    BatchHeaderValues header = headerValues(company, Form::F24Q, quarter, receipt);

    Statement24Q s;
    s.tanNo = header.tanNo;
    s.deductorWithoutPan = header.deductorPan.empty();

    DepositedChallans deposits =
        depositedChallans(year, q, [](const std::string& section) { return section == "192"; });
    std::vector<ChallanRowData>& challans = deposits.challans;
    s.deposited += deposits.deposited;

    SalarySources src(year);
    std::vector<Record> body;
    if (!challans.empty()) {
        for (const ListedEmployee& e : src.incomes(false)) s.checkText += amount(e.income) + "^\r\n";
        // The outer vector runs parallel to `challans`: `links[i]` belongs to `challans[i]`, so
        // the challans must not be reordered after this call.
        const std::vector<std::vector<SalaryLinkRow>> links = salaryLinks(year, challans);
        for (size_t i = 0; i < challans.size(); ++i) {
            ChallanValues cv = challans[i].values;
            cv.form = Form::F24Q;
            cv.assessmentYear = year;
            cv.deductorWithoutPan = s.deductorWithoutPan;
            cv.recordNo = int64_t(i) + 1;
            const bool last = i + 1 == challans.size();
            // In the older layout each challan but the last gets a section code here, which
            // depends on whether the deductor has a PAN. In the current layout it is left unset.
            if (!current && !last) cv.lastSectionCode = s.deductorWithoutPan ? "92A" : "92B";
            std::vector<Record> dds;
            auto valuesOf = [&](const Assessee& a, int month, const dbf::Date& deposit) {
                SalaryDeducteeValues v;
                v.assessmentYear = year;
                v.challanRecordNo = cv.recordNo;
                // The number comes from the records gathered so far, so call this before the push.
                // Numbering restarts at 1 for each challan, and links that were left out take no
                // number.
                v.recordNo = int64_t(dds.size()) + 1;
                v.employeeRecord = a.recno;
                v.pan = a.pan;
                v.name = a.name;
                v.paid = src.paid(month);
                v.deposit = deposit;
                return v;
            };
            for (const SalaryLinkRow& l : links[i]) {
                const Employee* e = src.employee(l.code);
                const Assessee* a = src.assessee(l.code);
                // The month indexes the employee's monthly figures, so a value outside 1 to 12
                // must be stopped here. The link is reported by challan and code, and adds nothing
                // to the totals of linked amounts or deductees.
                if (!e || !a || l.month < 1 || l.month > 12) {
                    s.withoutEmployee.push_back(rtrim(challans[i].values.challan) + " " + l.code);
                    continue;
                }
                const size_t m = size_t(l.month);
                const SalaryLinkParts p =
                    linkParts(l.amount, e->tds[m], e->tax[m], e->sur[m], e->cess[m], src.monthSalary(l.code, l.month));
                // Tax above the salary it was deducted from ends the whole build, not just this
                // record; the user gets the employee and both figures to correct.
                if (p.salary < p.deducted) {
                    s.refusal = refusalText(*a, l.code, p);
                    return s;
                }
                SalaryDeducteeValues v = valuesOf(*a, l.month, l.deposit);
                v.parts = p;
                v.deposited = l.amount;
                dds.push_back(salaryDeducteeDetail(v));
                // The deposit totals take the link's own amount while the tax parts below are the
                // figures from `linkParts`, which may be rounded. The challan's sums of tax thus
                // match its deductee records.
                cv.linkedDeposited += l.amount;
                cv.linkedTotal += l.amount;
                cv.linkedTax += p.tax;
                cv.linkedSurcharge += p.surcharge;
                cv.linkedCess += p.cess;
                s.amountPaid += p.salary;
                s.taxDeducted += p.deducted;
            }
            // Employees paid in the quarter without tax have no link to a challan, so they are put
            // under the last one, dated with its deposit. Those with a PAN still to come or no
            // salary in the month are passed over.
            if (last) {
                // quarter 1's challan months reach below April; its employee months do not
                for (int m = q.quarter * 3 - 2; m <= q.quarter * 3; ++m) {
                    for (const std::string& code : src.employeeOrder()) {
                        const Employee* e = src.employee(code);
                        const Assessee* a = src.assessee(code);
                        if (!a || !e->tax[size_t(m)].isZero() || kit::trim(a->pan) == kNoPanYet) continue;
                        const Decimal salary = src.monthSalary(code, m);
                        if (salary <= Decimal()) continue;
                        SalaryDeducteeValues v = valuesOf(*a, m, challans[i].dpDate);
                        v.parts.salary = salary;
                        v.withoutTax = true;
                        dds.push_back(salaryDeducteeDetail(v));
                        s.amountPaid += salary;
                    }
                }
            }
            // Counted after both loops, so that the last challan's number includes its records
            // without tax.
            cv.deducteeCount = int64_t(dds.size());
            s.deducteeRecords += cv.deducteeCount;
            Record cd = challanDetail(cv);
            if (!current && text(cv.bankCode).empty()) cd.fields.at(35).clear();
            // The challan record goes before its deductees but needs their count and sums, which
            // is why `dds` is collected first and moved in afterwards.
            body.push_back(std::move(cd));
            for (Record& r : dds) body.push_back(std::move(r));
        }
        s.challanRecords = int64_t(challans.size());
    } else {
        // A quarter without challans still carries one placeholder challan record with no
        // deductees.
        s.nil = true;
        body.push_back(nilChallanWithCode(year, 1, 0, q.last, current ? "" : "92A"));
        s.challanRecords = 1;
    }
    countUnlinkedSalaryTax(s, src, year, quarter);
    if (quarter == 4) {
        s.refusal = salaryDetailYearFault(year);
        if (!s.refusal.empty()) return s;
        const std::vector<ListedEmployee>& listed = src.incomes(s.nil);
        for (size_t i = 0; i < listed.size(); ++i) {
            const std::string& code = listed[i].code;
            SalaryDetailInputs in;
            in.assessmentYear = year;
            in.serial = int64_t(i) + 1;
            in.code = code;
            in.headerIncome = listed[i].income;
            readAssessee(src.assesseeTable(), src.assessee(code)->recno, in);
            if (const Employee* e = src.employee(code)) {
                in.joined = e->joined;
                in.left = e->left;
            }
            in.personTax = src.personTax(code);
            // An employee may have no deduction figures; the folder is then read without them.
            if (const Figures* ded = src.deductions(code)) readEmployeeFolder(masters::employeeFolder(code), in, *ded);
            else readEmployeeFolder(masters::employeeFolder(code), in);
            SalaryDetail sd = salaryDetail(in);
            // A warning is kept and the build goes on, whereas a refusal ends it; warnings
            // gathered before a refusal are still shown by `writeForm24Q`.
            if (!sd.warning.empty()) s.warnings.push_back(sd.warning);
            if (!sd.refusal.empty()) {
                s.refusal = sd.refusal;
                return s;
            }
            for (Record& r : sd.records) body.push_back(std::move(r));
            header.grossTotalIncome += listed[i].income;
        }
        header.salaryDetailCount = int64_t(listed.size());
        s.salaryRecords = header.salaryDetailCount;
    }
    // Must come last: in quarter 4 the header gets its gross income and salary detail count from
    // the loop above.
    assemble(s, company, header, body);
    return s;
}

// The company code becomes a folder name, so an unfit code throws before a path is made from it. A
// year starting "2024" with quarter 2 gives the copy "24_24_Q2.txt" and the check file "2chk.txt".
Form24QFiles form24QFiles(int quarter, const std::string& tanNo, const std::string& year) {
    const std::string code = shell::globals().xccode;
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("company code", code));
    const std::string q = std::to_string(quarter);
    const std::string y = kit::trim(year);
    const std::string yy = y.size() >= 4 ? y.substr(2, 2) : y;
    return {statementPath("24", quarter, tanNo),
            paths::join({kit::below({code, "RETURN"}), yy + "_24_Q" + q + ".txt"}),
            paths::join({kit::below({code, "RETURN", "24"}), q + "chk.txt"})};
}

Form24QOutcome writeForm24Q(int quarter, const std::string& receipt, const ui::Ask& ask) {
    const shell::Globals& g = shell::globals();
    const int info = ui::style::Ok + ui::style::Information;
    Statement24Q s;
    Form24QFiles files;
    try {
        // Checked before the build, so a missing mobile number or PIN ends the run before the
        // quarter's tables are read.
        switch (checkResponsiblePerson(openCompanyRows(), ask)) {
        case PersonCheck::NoMobile: return Form24QOutcome::NoMobile;
        case PersonCheck::NoPin: return Form24QOutcome::NoPin;
        case PersonCheck::Ok: break;
        }
        s = buildForm24Q(quarter, receipt);
        // Kept inside the `try` because a refused company code throws here too, and the run then
        // ends before a file is touched.
        files = form24QFiles(quarter, s.tanNo, g.xyear);
    } catch (const dbf::DbfError& e) {
        failed(e, ask);
        return Form24QOutcome::NotWritten;
    }
    for (const std::string& w : s.warnings) ask(w, info);
    if (!s.refusal.empty()) {
        ask(s.refusal, info);
        return Form24QOutcome::Refused;
    }
    if (refusedAsOverwide(s, ask)) return Form24QOutcome::NotWritten;
    // `writeTo` returns an error text, empty on success.
    if (!s.lines.writeTo(files.statement).empty()) {
        // an old statement of the quarter must never reach the utility in its place
        ask("Not Able To Create Computer Media File", ui::style::Ok + ui::style::Stop);
        return Form24QOutcome::NotWritten;
    }
    // removed challans go for good only once the statement stands
    try {
        // The group is opened before the table and committed after it is closed. A throw in
        // between skips the commit, and the run goes on, as the statement does not depend on the
        // pack.
        dbf::WriteGroup group(dbf::tableFolder(ledger::companyTable("dp_trans")));   // the pack stored whole
        Table dp = Table::open(ledger::companyTable("dp_trans"), dbf::OpenMode::Exclusive);
        dp.pack();
        dp.close();
        group.commit();
    } catch (const dbf::DbfError&) {
        // another window holds the challans: they are packed on a later run
    }
    sayTotals(s, ask, "Total Salary Paid",
              quarter == 4 ? "\r\r\r\rTotal Number of Salary Record " + rightAligned(std::to_string(s.salaryRecords), 10)
                           : std::string());
    list("These links name an employee without a master row of the year and were left out:", s.withoutEmployee,
         ask);
    // From here a failed copy or check file gives a message and no more: the statement itself
    // stands, so the outcome remains `Written`.
    if (!s.lines.writeTo(files.copy).empty())
        ask("The copy " + ui::toCp1252(pathText(files.copy)) + " could not be written", info);
    if (!writeWholeFile(files.check, s.checkText).empty())
        ask("The check file " + ui::toCp1252(pathText(files.check)) + " could not be written", info);
    const std::string shown = ui::toCp1252(pathText(files.statement));
    ask("E Return Created in Folder \r" + shown, info);
    // Comes after the files are written because validation works on the statement on disk. Without
    // a deductor PAN an empty challan status path is passed.
    launchValidation(files.statement, s.deductorWithoutPan ? std::string() : dayChallanStatusPath(s.tanNo), ask,
                     g.xyear);
    return Form24QOutcome::Written;
}

}  // namespace tav::statements
