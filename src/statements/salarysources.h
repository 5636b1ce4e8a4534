#pragma once
// What the salary statement and the paper Form 24Q read of the employees of a year:
// their monthly tax and identity, the person a code belongs to, the company's
// payment dates, each employee's month salaries, and the links of the quarter's
// challans. Each table is read in one pass; an employee's month rows once per run.
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "company/tablekit.h"
#include "ledger/deposit.h"
#include "masters/employee.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "statements/form24q_sd.h"
#include "statements/ledgerread.h"

namespace tav::statements::salary {

namespace kit = company::kit;
using dbf::RecordView;
using dbf::Table;

inline std::string mField(const char* base, int m) { return base + std::to_string(m); }

struct Employee {
    uint32_t empmast = 0;
    dbf::Date joined, left;
    std::array<Decimal, 13> tds{}, tax{}, sur{}, cess{};
    Decimal yearTds() const {
        Decimal sum;
        for (const Decimal& d : tds) sum += d;
        return sum;
    }
};
struct Assessee {
    uint32_t recno = 0;
    std::string name, pan;
};
// An employee with salary in the year, as the batch header counts it.
struct ListedEmployee {
    std::string code;
    Decimal income;
};

// What the statement reads of the employees of the year, each table in one pass.
// Without `withIncomes` the gross total incomes of the batch header are not worked out
// (nor the chapter VI-A rows they need read).
class SalarySources {
public:
    explicit SalarySources(std::string year, bool withIncomes = true) : year_(std::move(year)) {
        const Table e = Table::open(masters::zarelTable("empmast"));
        for (uint32_t r : e.rows()) {
            const RecordView v = e.record(r);
            if (kit::trim(v.text("year")) != year_) continue;
            const std::string code = kit::trim(v.text("code"));
            if (employees_.count(code)) continue;
            Employee& x = employees_[code];
            x.empmast = r;
            x.joined = v.date("date_join");
            x.left = v.date("date_leave");
            for (int m = 1; m <= 12; ++m) {
                x.tds[size_t(m)] = v.number(mField("t_ded", m));
                x.tax[size_t(m)] = v.number(mField("tax", m));
                x.sur[size_t(m)] = v.number(mField("sur", m));
                x.cess[size_t(m)] = v.number(mField("cess", m));
            }
            order_.push_back(code);
        }
        assessee_ = Table::open(masters::zarelTable("assessee"));
        const Table& a = assessee_;
        for (uint32_t r : a.rows()) {
            const RecordView v = a.record(r);
            if (kit::trim(v.text("year")) != year_) continue;
            const std::string code = kit::trim(v.text("code"));
            if (assessees_.count(code)) continue;
            assessees_[code] = {r, kit::trim(v.text("name")), v.text("panno")};
            if (const Employee* e = employee(code); e && realPan(kit::trim(v.text("panno"))))
                personTax_[personKey(code)] += e->yearTds();
            if (withIncomes && !v.number("t_salary").isZero()) {
                const bool newRegime = v.number("taxon").toInt() == 2;
                Decimal gti;
                if (newRegime) {
                    // kept for the employee's salary detail, so that it is read once
                    const Figures& ded =
                        deductions_.emplace(code, readDeductions(masters::employeeFolder(code), year_)).first->second;
                    gti = v.number("lg4") + ded["a80hhe"];
                } else {
                    for (const char* f : {"f1", "f2", "bal_n_hous", "f3", "bal_n_busi", "cf_cy_busi", "f4", "f6",
                                          "club_in_2d"})
                        gti += v.number(f);
                }
                stored_.push_back({code, gti});
            }
        }
        byCode_ = stored_;
        std::stable_sort(byCode_.begin(), byCode_.end(),
                         [](const ListedEmployee& x, const ListedEmployee& y) { return x.code < y.code; });
        const Table pay = Table::open(ledger::companyTable("192"));
        for (uint32_t r : pay.rows()) {
            const RecordView v = pay.record(r);
            if (kit::trim(v.text("year")) != year_) continue;
            for (int m = 1; m <= 12; ++m) paid_[size_t(m)] = v.date(mField("d_date", m));
            break;
        }
    }

    const Employee* employee(const std::string& code) const {
        auto it = employees_.find(code);
        return it == employees_.end() ? nullptr : &it->second;
    }
    // The employee's chapter VI-A figures when they were read for the listing.
    const Figures* deductions(const std::string& code) const {
        auto it = deductions_.find(code);
        return it == deductions_.end() ? nullptr : &it->second;
    }
    const Assessee* assessee(const std::string& code) const {
        auto it = assessees_.find(code);
        return it == assessees_.end() ? nullptr : &it->second;
    }
    const std::vector<std::string>& employeeOrder() const { return order_; }
    // The employees with salary in the year with their gross total income, by code
    // or in the order the assessee rows are stored.
    const std::vector<ListedEmployee>& incomes(bool stored) const { return stored ? stored_ : byCode_; }
    const Table& assesseeTable() const { return assessee_; }
    // The tax deducted in the year of the person an employee is: under every code of
    // the same real PAN and name, or the employee's own.
    Decimal personTax(const std::string& code) const {
        const Assessee* a = assessee(code);
        if (a && realPan(kit::trim(a->pan))) {
            auto it = personTax_.find(personKey(code));
            return it == personTax_.end() ? Decimal() : it->second;
        }
        const Employee* e = employee(code);
        return e ? e->yearTds() : Decimal();
    }
    const dbf::Date& paid(int m) const { return paid_[size_t(m)]; }

    // n_taxable + allow_exm - perk_tax + emp_tax of the employee's month row.
    Decimal monthSalary(const std::string& code, int m) { return months(code).salary[size_t(m)]; }
    // n_taxable alone of that row.
    Decimal monthTaxable(const std::string& code, int m) { return months(code).taxable[size_t(m)]; }

private:
    struct MonthRows {
        std::array<Decimal, 13> salary{}, taxable{};
    };
    // The employee's month rows of the year, read on the first call for the code.
    const MonthRows& months(const std::string& code) {
        auto it = salaries_.find(code);
        if (it == salaries_.end()) {
            MonthRows s;
            const std::string path = paths::join({masters::employeeFolder(code), "msalary"});
            if (Table::exists(path)) {
                const Table t = Table::open(path);
                for (uint32_t r : t.rows()) {
                    const RecordView v = t.record(r);
                    if (kit::trim(v.text("year")) != year_) continue;
                    const int64_t m2 = v.number("eno").toInt();
                    if (m2 < 1 || m2 > 12) continue;
                    s.taxable[size_t(m2)] = v.number("n_taxable");
                    s.salary[size_t(m2)] =
                        v.number("n_taxable") + v.number("allow_exm") - v.number("perk_tax") + v.number("emp_tax");
                }
            }
            it = salaries_.emplace(code, s).first;
        }
        return it->second;
    }

    std::string personKey(const std::string& code) const {
        const Assessee& a = assessees_.at(code);
        return kit::trim(a.pan) + '\n' + a.name;
    }

    std::string year_;
    std::unordered_map<std::string, Employee> employees_;
    std::unordered_map<std::string, Assessee> assessees_;
    std::vector<std::string> order_;
    Table assessee_;
    std::vector<ListedEmployee> stored_, byCode_;
    std::unordered_map<std::string, Decimal> personTax_;
    std::array<dbf::Date, 13> paid_{};
    std::unordered_map<std::string, MonthRows> salaries_;
    std::unordered_map<std::string, Figures> deductions_;   // chapter VI-A of the year, by code, as read
};

struct SalaryLinkRow {
    std::string code;
    int month = 0;
    Decimal amount;
    dbf::Date deposit;
};

// The links of the year of each challan, in the order they were recorded.
inline std::vector<std::vector<SalaryLinkRow>> salaryLinks(const std::string& year, const std::vector<ChallanRowData>& cs) {
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < cs.size(); ++i) index.emplace(cs[i].dno, i);
    std::vector<std::vector<SalaryLinkRow>> out(cs.size());
    const Table t = Table::open(ledger::companyTable("sdep_adj"));
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        if (kit::trim(v.text("year")) != year) continue;
        auto it = index.find(rtrim(v.text("ddno")));
        if (it == index.end()) continue;
        out[it->second].push_back({kit::trim(v.text("ecode")), int(v.number("month").toInt()), v.number("adj_amt"),
                                   v.date("dp_date")});
    }
    return out;
}

}  // namespace tav::statements::salary
