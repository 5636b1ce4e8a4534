/*
 * Makes up the employees once, then for each year writes their own tables while working out in
 * memory the tax of their months. The sums of that tax size the year's challans, these are shared
 * out over the employees as links, and the company tables are written last, from the same
 * in-memory amounts, so that they agree. One random generator feeds names, dates, amounts and
 * challan serials, so a draw added, dropped or moved changes the data made after it. Rows are only
 * appended, on tables that must already exist.
 */
#pragma once
// The salary side of a generated company: employees of two years with their month
// rows, income heads and deductions, their monthly tax in `empmast` and the company's
// `192` totals, and the salary challans of every month linked to that tax. Written
// through the table engine and the program's own table definitions, the same for the
// same seed.
//
// Links follow the salary adjustment's rules: every challan of a month, by deposit
// date, takes the month's pending tax of the employees in code order, the smaller of
// the pending tax and the challan's balance at a time. Through `ledger::linkSalary`
// that costs a pass over the company per link, so by default the links are worked
// out here and written as the function writes them; `linkEach` links through the
// function instead (the tests hold the two results equal).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ledger/sadjust.h"
#include "platform/dbf/table.h"
#include "schema/schema.h"

namespace tav::benchgen {

// E0000 ... E9999, then F0000 ... in base 36: five characters, in code order.
inline std::string employeeCode(int i) {
    char b[16];   // room for any int, though codes have five characters
    if (i < 10000) {
        std::snprintf(b, sizeof b, "E%04d", i);
        return b;
    }
    // Digits come before letters in ASCII as in this alphabet, and E before F, so string order
    // equals the order of i: 10000 gives F0000, 10035 gives F000Z, 10036 gives F0010. Four places
    // hold 36^4 = 1,679,616 values; beyond that the codes would repeat.
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int n = i - 10000;
    std::string s(4, '0');
    for (int k = 3; k >= 0; --k, n /= 36) s[size_t(k)] = digits[n % 36];
    return "F" + s;
}

// Stands in the PAN column of employees without a PAN; makePeople also compares against it, so
// that it is not handed on as the PAN of a person with two codes.
inline const char* const kNoPan = "PANNOTAVBL";

// A valid individual's PAN, distinct for every i below 26^3 * 9999: three letters and
// the digits from i, the fourth letter P, the fifth the surname's initial.
inline std::string panOf(int i, char initial, uint32_t seed) {
    // The serial runs from 1 to 9999, so 0000 does not occur, and the series steps up after it.
    // For i = 10000 the series is 1 and the serial 2; with seed 26 and initial S that gives
    // AABPS0002L.
    const int series = i / 9999, serial = 1 + i % 9999;
    std::string p(10, 'A');
    // The seed only shifts the first letter, modulo 26, so it does not disturb the distinctness
    // within one company; seeds 26 apart give the same PANs.
    p[0] = char('A' + (series / 676 + seed) % 26);
    p[1] = char('A' + series / 26 % 26);
    p[2] = char('A' + series % 26);
    p[3] = 'P';
    p[4] = initial;
    for (int k = 8, n = serial; k >= 5; --k, n /= 10) p[size_t(k)] = char('0' + n % 10);
    // Derived from i only to vary the last letter; it is not needed to keep the PANs apart. Below
    // the stated bound i * 7 stays within an int.
    p[9] = char('A' + (i * 7 + 3) % 26);
    return p;
}

// The choices that fix the generated data. The seed starts the random generator and also shifts
// the first letter of the PANs.
struct SalarySide {
    int employees = 5000;
    uint32_t seed = 26;
    bool linkEach = false;   // through ledger::linkSalary, one call per link
    // more than 1: every month's tax is deposited in that many challans a few days
    // apart, in place of the one a month (two in June, November short)
    int challansPerMonth = 1;
};

// What was written, for the checks and the benchmark's report.
struct SalaryTotals {
    // Challans and links are summed over the years written, while employees counts each generated
    // code once, however many years there are.
    int employees = 0, challans = 0, links = 0;
};

namespace salarygen {

using dbf::Assignments;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;
using dbf::Value;

// The accented letters are single bytes, not UTF-8. A literal is split where the next letter is a
// hex digit, as in "Ren\xE9""e", because the escape would otherwise swallow that letter too.
inline const char* const kFirst[] = {"Jos\xE9",  "Ren\xE9""e", "Anita",  "Rahul", "Zo\xEB",   "Fran\xE7ois",
                                     "Priya",   "Suresh",     "Ana\xEFs", "Kiran", "Lakshmi", "Andr\xE9",
                                     "Meena",   "Vikram",     "Chlo\xE9", "Arjun"};
// Keep the first character a plain capital letter: it becomes the fifth character of the PAN.
inline const char* const kSurname[] = {"Sharma", "D'Souza", "M\xFCller",   "Iyer",  "N\xFA\xF1""ez", "Patel",
                                       "Reddy",  "Gon\xE7""alves", "Kulkarni", "Fern\xE1ndez", "Menon",
                                       "Bose",   "Pereira", "Ghosh"};

// One amount of a challan set against one employee's tax of one month. The employee and the
// challan are indexes into the writer's lists, and the challan index holds only for the year being
// written, since the list is cleared for the next.
struct Link {
    size_t employee;
    int month;
    size_t challan;
    Decimal amount;
};

// The month is the financial-year month whose tax is deposited, 1 for April, not the month of the
// deposit date. What can be linked is tax and cess together.
struct Challan {
    std::string dno, serial;
    int month;
    Date date;
    Decimal tds, cess;
    Decimal adjustable() const { return tds + cess; }
};

// The arrays are indexed by financial-year month less one and hold one year at a time. adj is the
// part of the month's tax already linked to challans and does not exceed deducted(m).
struct Employee {
    std::string code, name, pan;
    Date joined, left;
    std::array<Decimal, 12> tax{}, cess{};
    std::array<Decimal, 12> adj{};
    Decimal deducted(int m) const { return tax[size_t(m - 1)] + cess[size_t(m - 1)]; }
};

// April is 1, December 9, January 10 and March 12.
inline int fyMonth(const Date& d) { return d.month() >= 4 ? d.month() - 3 : d.month() + 9; }

// The financial-year months the employee works in the year starting in April of `fy`.
inline std::pair<int, int> service(const Employee& e, int fy) {
    const Date start(fy, 4, 1), end(fy + 1, 3, 31);
    // The pair {1, 0} means no service in the year: loops from first to last then do nothing, and
    // first > last is the test for it.
    if ((!e.joined.isEmpty() && e.joined > end) || (!e.left.isEmpty() && e.left < start)) return {1, 0};
    // An empty joining date counts as there from the start, an empty leaving date as still there.
    // Joined on 10 June 2026 and not left gives {3, 12} for fy 2026.
    return {e.joined.isEmpty() || e.joined <= start ? 1 : fyMonth(e.joined),
            e.left.isEmpty() || e.left > end ? 12 : fyMonth(e.left)};
}

inline Date dateOfBirth(int i, std::mt19937& rng) {
    // the age bands on the year's last day, and the days either side of 60 and of 80
    switch (i % 200) {
        // Someone born on 1 April 1967 turns 60 on 1 April 2027, the day after the year 2026-27
        // ends. These four cases return before any random draw.
        case 3: return Date(1967, 4, 1);
        case 4: return Date(1967, 4, 2);
        case 5: return Date(1947, 4, 1);
        case 6: return Date(1947, 4, 2);
        default: break;
    }
    // Of ten employees, seven are born in 1968 to 2003, two in 1948 to 1965 and one in 1930 to
    // 1945. Days stop at 28 so that the date exists in any month.
    const int band = i % 10;
    const int year = band <= 6 ? 1968 + int(rng() % 36) : band <= 8 ? 1948 + int(rng() % 18) : 1930 + int(rng() % 16);
    return Date(year, 1 + int(rng() % 12), 1 + int(rng() % 28));
}

// A crude annual tax of a taxable figure: what a payroll would have deducted.
inline Decimal annualTax(Decimal taxable) {
    // A tenth of what exceeds 400,000, in whole rupees: 650,000 gives 25,000, and 400,000 or less
    // gives nothing.
    const Decimal over = taxable - Decimal(400000);
    return over > Decimal(0) ? (over / Decimal(10)).truncated(0) : Decimal(0);
}

// Meant for a single call of write, because the dates of birth, template names and totals are
// added to and not reset.
class Writer {
public:
    Writer(const std::string& app, const std::string& ccode, const SalarySide& side)
        : app_(app), ccode_(ccode), company_(app + "/" + ccode), zarel_(company_ + "/zarel"), side_(side),
          rng_(side.seed) {}

    // People are made before the years so that code, name, PAN and service dates stay the same in
    // all of them. The list of years must not be empty.
    SalaryTotals write(const std::vector<std::string>& years) {
        for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Employee)) templates_.push_back(def->name);
        makePeople();
        for (const std::string& y : years) writeYear(y);
        {
            // One row per employee with the last year of the list, so the order in which the
            // caller gives the years matters.
            Table a2 = Table::open(zarel_ + "/ass2", OpenMode::Exclusive);
            for (const Employee& e : people_) a2.append({{"code", e.code}, {"year", years.back()}});
        }
        totals_.employees = int(people_.size());
        return totals_;
    }

private:
    void makePeople() {
        people_.resize(size_t(side_.employees));
        for (int i = 0; i < side_.employees; ++i) {
            Employee& e = people_[size_t(i)];
            e.code = employeeCode(i);
            const char* sur = kSurname[rng_() % std::size(kSurname)];
            e.name = std::string(kFirst[rng_() % std::size(kFirst)]) + " " + sur;
            // One employee in 19 goes without a PAN: 7, 26, 45 and so on.
            e.pan = i % 19 == 7 ? kNoPan : panOf(i, sur[0], side_.seed);
            // the same person under two codes: PAN and name of the one before
            if (i % 97 == 50 && people_[size_t(i - 1)].pan != kNoPan) {
                // Employee 50 is the first to repeat the one before. The name is copied along with
                // the PAN, which keeps its fifth letter true to the surname; the date of birth
                // stays the employee's own.
                e.pan = people_[size_t(i - 1)].pan;
                e.name = people_[size_t(i - 1)].name;
            }
            dob_.push_back(dateOfBirth(i, rng_));
            // One in 13 joins within 2026-27, between 1 April and 24 February, one in 13 exactly
            // on its first day, and the rest from 2000 to 2025. For 2025-26 the first two groups
            // have no service.
            e.joined = i % 13 == 0   ? Date(2026, 4, 1).addDays(int(rng_() % 330))
                       : i % 13 == 1 ? Date(2026, 4, 1)
                                     : Date(2000 + int(rng_() % 26), 1 + int(rng_() % 12), 1 + int(rng_() % 28));
            // One in 17 leaves within 2026-27, and one in 17 on 30 June 2027, which is full
            // service for 2026-27 but ends in month 3 of the next year.
            e.left = i % 17 == 0 ? Date(2026, 5, 15).addDays(int(rng_() % 280))
                     : i % 17 == 1 ? Date(2027, 6, 30)
                                   : Date();
            // Joining and leaving are drawn separately, so employees in both groups, such as 0 and
            // 221, could leave before they join; they then get 60 days.
            if (!e.left.isEmpty() && e.left < e.joined) e.left = e.joined.addDays(60);
        }
    }

    void writeYear(const std::string& year) {
        const int fy = std::stoi(year.substr(0, 4));
        // The people are kept from year to year, their amounts are not. Without this, an employee
        // with no service would carry over last year's tax, and the old adj would reduce what is
        // pending.
        for (Employee& e : people_) {
            e.tax = {};
            e.cess = {};
            e.adj = {};
        }
        // Tax of all employees has to be known before the challans are planned from its sums, and
        // the company rows need the linked amounts of that plan.
        for (size_t i = 0; i < people_.size(); ++i) writeEmployeeYear(i, year, fy);
        planLinks(year, fy);
        writeCompanyRows(year, fy);
    }

    // The employee's year tables, and the monthly tax they make.
    void writeEmployeeYear(size_t i, const std::string& year, int fy) {
        Employee& e = people_[i];
        const std::string folder = zarel_ + "/form2d/" + e.code;
        // The empty tables are copied in only when the folder is first made; a later year appends
        // to the same tables.
        if (!std::filesystem::exists(folder)) {
            std::filesystem::create_directories(folder);
            for (const std::string& t : templates_)
                dbf::copyTableFiles(app_ + "/sample/" + t + ".dbf", folder + "/" + t + ".dbf");
        }
        const auto [first, last] = service(e, fy);
        // the first employee at the annual fields' full width
        const Decimal basic = i == 0 ? Decimal(833333333) : Decimal(15000 + int(rng_() % 180000));
        const bool plain = i == 0;
        // A basic of 30,000 gives 12,000 here, a rent of 10,000, a transport allowance of 1,600
        // and a provident fund share of 3,600.
        const Decimal hra = plain ? Decimal(0) : (basic * Decimal(2) / Decimal(5)).truncated(0);
        const Decimal rent = plain || i % 4 == 1 ? Decimal(0) : (basic / Decimal(3)).truncated(0);
        const Decimal transport = plain ? Decimal(0) : Decimal(1600);
        const Decimal pf = plain ? Decimal(0) : (basic * Decimal(12) / Decimal(100)).truncated(0);
        Decimal gross;
        {
            Table m = Table::open(folder + "/msalary", OpenMode::Exclusive);
            // All twelve rows are written, those outside the service with zero amounts. The bonus,
            // one month's basic, falls in month 7, October, for one employee in three.
            for (int eno = 1; eno <= 12; ++eno) {
                const bool working = eno >= first && eno <= last;
                const Decimal z(0);
                const Decimal bonus = working && eno == 7 && i % 3 == 1 ? basic : z;
                const Decimal allow = working ? hra + transport : z;
                m.append({{"code", e.code}, {"year", year}, {"eno", eno}, {"salary", working ? basic : z},
                          {"bonus", bonus}, {"allow_amt", allow}, {"a42", working ? hra : z},
                          {"a43", working ? rent : z}, {"a19", working ? transport : z},
                          {"tds12", working ? basic + allow + bonus : z}, {"pf_type", 2},
                          {"pf_empe", working ? pf : z}, {"pf_empr", working ? pf : z}});
                if (working) gross += basic + allow + bonus;
            }
        }
        if (i % 7 == 3) {
            Table p = Table::open(folder + "/mperks", OpenMode::Exclusive);
            Assignments a = {{"code", e.code}, {"year", year}, {"eno", 1}, {"rented", true},
                             {"annualrent", Decimal(120000)}, {"amt_tax1", Decimal(60000)}, {"tot_tax", Decimal(60000)}};
            // Fields m1_hou to m12_hou, filled only for the months served; twelve times 5,000 is
            // the 60,000 of the year.
            for (int k = first; k <= last; ++k) a.emplace_back("m" + std::to_string(k) + "_hou", Decimal(5000));
            p.append(a);
            gross += Decimal(60000);
        }
        if (i % 5 == 2) {
            Table o = Table::open(folder + "/o_all", OpenMode::Exclusive);
            for (int k = first; k <= last; ++k)
                o.append({{"code", e.code}, {"year", year}, {"month", k}, {"oall1_d", "Uniform allowance"},
                          {"oall1_a", Decimal(2000)}, {"oall1_e", Decimal(1500)}, {"oall1_t", Decimal(500)}});
        }
        {
            Table s = Table::open(folder + "/salary", OpenMode::Exclusive);
            s.append({{"code", e.code}, {"year", year}, {"eno", 1}});
            // An earlier employer of the same year goes in as a second row. Its salary raises the
            // gross from which this employer's tax is worked out.
            if (i % 25 == 4) {
                const Decimal earlier(300000 + int(rng_() % 500000));
                s.append({{"code", e.code}, {"year", year}, {"eno", 2}, {"name", "Vorg\xE4nger Traders Pvt Ltd"},
                          {"address", "12 Caf\xE9 Road, Pune"}, {"salary", earlier}, {"n_taxable", earlier},
                          {"tds", annualTax(earlier)}, {"pf_type", 2}, {"pf_empe", Decimal(21600)}});
                gross += earlier;
            }
        }
        Decimal deductions;
        if (!plain) {
            Table d = Table::open(folder + "/ded_us80", OpenMode::Exclusive);
            const Decimal mediclaim(5000 + int(rng_() % 45000));
            Assignments a = {{"code", e.code}, {"year", year}, {"a80d", mediclaim}, {"amtinv", mediclaim}};
            if (i % 9 == 2) a.emplace_back("a80e", Decimal(40000));
            if (i % 11 == 5) a.emplace_back("a80g", Decimal(10000));
            d.append(a);
            // Of the deductions recorded here only this one lowers the figure that is taxed below;
            // the other two and the investments are just written.
            deductions += mediclaim;
            Table rb = Table::open(folder + "/rebate", OpenMode::Exclusive);
            rb.append({{"code", e.code}, {"year", year}, {"no", 1}, {"type", 1}, {"nature", "Life Insurance Premium"},
                       {"amt_inv", Decimal(10000 + int(rng_() % 90000))}});
            if (i % 2 == 0)
                rb.append({{"code", e.code}, {"year", year}, {"no", 2}, {"type", 2}, {"nature", "Public Provident Fund"},
                           {"amt_inv", Decimal(50000)}});
        }
        if (i % 6 == 1) {
            Table h = Table::open(folder + "/housepro", OpenMode::Exclusive);
            // Remainder 1 of 12 gets a self-occupied house with a loss of 180,000, remainder 7 a
            // let one: 240,000 less 12,000 is 228,000, less 30 % repairs of 68,400 leaves 159,600.
            if (i % 12 == 1)
                h.append({{"code", e.code}, {"year", year}, {"P_NO", 1}, {"p_desc1", "Flat 4, S\xE9quoia Towers"},
                          {"self_occ", true}, {"p_interest", Decimal(180000)}, {"total", Decimal(-180000)}});
            else
                h.append({{"code", e.code}, {"year", year}, {"P_NO", 1}, {"p_desc1", "Shop 2, Market Road"},
                          {"letout", true}, {"actualrent", Decimal(240000)}, {"aval", Decimal(240000)},
                          {"prop_tax", Decimal(12000)}, {"p_repair", Decimal(68400)}, {"total", Decimal(159600)}});
        }
        if (i % 4 == 2) {
            const Decimal interest(2000 + int(rng_() % 60000)), dividend(int(rng_() % 20000));
            Table o = Table::open(folder + "/othersou", OpenMode::Exclusive);
            o.append({{"code", e.code}, {"year", year}, {"interest", interest}, {"dividend", dividend},
                      {"total", interest + dividend}, {"net_income", interest + dividend}});
            // The interest is entered again as a detail row with the same amount, so the two
            // tables agree.
            Table it = Table::open(folder + "/interest", OpenMode::Exclusive);
            it.append({{"code", e.code}, {"year", year}, {"particular", "Savings bank"}, {"type", 1},
                       {"amount", interest}, {"net_income", interest}, {"slno", 1}});
            gross += interest + dividend;
        }
        // Leaves the tax at the zeros set by writeYear, and keeps the division below from dividing
        // by zero, since {1, 0} makes zero months.
        if (first > last) return;
        const Decimal annual = annualTax(gross - deductions);
        // An annual 25,000 over 12 months gives 2,083 a month; the 4 left over are not deducted.
        const Decimal each = (annual / Decimal(last - first + 1)).truncated(0);
        for (int k = first; k <= last; ++k) {
            // Splits off 4 % cess: 2,083 gives a tax of 2,003. The cess is taken as the
            // difference, 80, so that the two add up to the month's amount whatever the rounding.
            const Decimal tax = (each * Decimal(100) / Decimal(104)).rounded(0);
            e.tax[size_t(k - 1)] = tax;
            e.cess[size_t(k - 1)] = each - tax;
        }
    }

    // The month's challans and what each links: one a month; two in June, the first
    // ending part-way through an employee's tax; November's short of the month's tax.
    void planLinks(const std::string& year, int fy) {
        challans_.clear();
        links_.clear();
        const std::string yy = year.substr(2, 2);
        for (int m = 1; m <= 12; ++m) {
            Decimal tax, cess;
            for (const Employee& e : people_) {
                tax += e.tax[size_t(m - 1)];
                cess += e.cess[size_t(m - 1)];
            }
            // A month without tax gets no challan and therefore no links.
            if ((tax + cess).isZero()) continue;
            const int calMonth = m <= 9 ? m + 3 : m - 9, calYear = m <= 9 ? fy : fy + 1;
            // The first of the month plus 36 days falls early in the next month: 7 May for April's
            // tax. That is one day before the due date written in writeCompanyRows; March has 30
            // April for both.
            const Date paid = m == 12 ? Date(fy + 1, 4, 30) : Date(calYear, calMonth, 1).addDays(36);
            char dno[16];
            // For month 3 of 2026-27 this is S2603A. The letter at index 5 is what tells several
            // challans of one month apart.
            std::snprintf(dno, sizeof dno, "S%s%02dA", yy.c_str(), m);
            const size_t firstChallan = challans_.size();
            if (side_.challansPerMonth > 1) {
                const int n = side_.challansPerMonth;
                // The last challan takes the remainder, so the parts sum to the month: 1,000 in
                // three is 333, 333 and 334. It is paid on the usual date and the others on the
                // days just before it.
                const Decimal partTax = (tax / Decimal(n)).truncated(0), partCess = (cess / Decimal(n)).truncated(0);
                for (int k = 0; k < n; ++k) {
                    dno[5] = char('A' + k);
                    const bool last = k + 1 == n;
                    challans_.push_back({dno, serialOf(), m, paid.addDays(k - n + 1),
                                         last ? tax - partTax * Decimal(n - 1) : partTax,
                                         last ? cess - partCess * Decimal(n - 1) : partCess});
                }
            } else if (m == 3) {
                const Decimal halfTax = (tax / Decimal(2)).truncated(0), halfCess = (cess / Decimal(2)).truncated(0);
                challans_.push_back({dno, serialOf(), m, paid.addDays(-5), halfTax, halfCess});
                dno[5] = 'B';
                challans_.push_back({dno, serialOf(), m, paid, tax - halfTax, cess - halfCess});
            } else if (m == 8) {
                // The cess is paid in full but only nine tenths of the tax: with 10,000 and 400
                // the challan is 9,400, and 1,000 stays pending for the last employees in code
                // order.
                challans_.push_back({dno, serialOf(), m, paid, (tax * Decimal(9) / Decimal(10)).truncated(0), cess});
            } else {
                challans_.push_back({dno, serialOf(), m, paid, tax, cess});
            }
            // Relies on the month's challans having been added in order of deposit date and on
            // people_ being in code order. With pending tax of 3,000 and 2,000, a first challan of
            // 4,000 links 3,000 and 1,000, and the next one starts with the 1,000 still open.
            for (size_t c = firstChallan; c < challans_.size(); ++c) {
                Decimal balance = challans_[c].adjustable();
                for (size_t i = 0; i < people_.size() && balance > Decimal(0); ++i) {
                    Employee& e = people_[i];
                    const Decimal pending = e.deducted(m) - e.adj[size_t(m - 1)];
                    const Decimal amount = Decimal::min(pending, balance).truncated(0);
                    // Passes over employees without tax in the month and those whom an earlier
                    // challan has already covered.
                    if (amount <= Decimal(0)) continue;
                    links_.push_back({i, m, c, amount});
                    e.adj[size_t(m - 1)] += amount;
                    balance -= amount;
                }
            }
        }
        totals_.challans += int(challans_.size());
        totals_.links += int(links_.size());
    }

    // One draw per challan, so another number of challans also changes the random amounts of the
    // years after.
    std::string serialOf() { return std::to_string(10000 + int(rng_() % 90000)); }

    void writeCompanyRows(const std::string& year, int fy) {
        {
            Table a = Table::open(zarel_ + "/assessee", OpenMode::Exclusive);
            for (size_t i = 0; i < people_.size(); ++i) {
                const Employee& e = people_[i];
                a.append({{"code", e.code}, {"year", year}, {"name", e.name}, {"form_no", "FORM2D"}, {"panno", e.pan},
                          {"sex", i % 2 ? "F" : "M"}, {"dob", dob_[i]}, {"taxon", i % 3 == 0 ? 1 : 2},
                          {"autosetoff", true}, {"bf5", 2}, {"resi_india", 1}});
            }
        }
        // When the function is to make the links, the adj fields here and the link rows are left
        // out, because it writes them itself.
        const bool batched = !side_.linkEach;
        {
            Table t = Table::open(zarel_ + "/empmast", OpenMode::Exclusive);
            for (const Employee& e : people_) {
                Assignments a = {{"code", e.code}, {"year", year}, {"name", e.name}, {"date_join", e.joined}};
                if (!e.left.isEmpty()) a.emplace_back("date_leave", e.left);
                for (int m = 1; m <= 12; ++m) {
                    const std::string k = std::to_string(m);
                    if (e.deducted(m).isZero()) continue;
                    a.insert(a.end(), {{"t_ded" + k, e.deducted(m)}, {"tax" + k, e.tax[size_t(m - 1)]},
                                       {"cess" + k, e.cess[size_t(m - 1)]}});
                    if (batched && !e.adj[size_t(m - 1)].isZero()) a.emplace_back("adj" + k, e.adj[size_t(m - 1)]);
                }
                t.append(a);
            }
        }
        {
            Table dp = Table::open(company_ + "/dp_trans", OpenMode::Exclusive);
            for (const Challan& c : challans_)
                dp.append({{"ccode", ccode_}, {"year", year}, {"section", ledger::kSalarySection}, {"dno", c.dno},
                           {"month", c.month}, {"dp_date", c.date}, {"bank_name", "B\xC4NK OF P\xDCNE"},
                           {"bank_add1", "Caf\xE9 Road"}, {"bankcode", "0510002"}, {"challan", c.serial},
                           {"tds", c.tds}, {"cess", c.cess}, {"amount", c.adjustable()}});
        }
        // The totals of the `192` row are summed from the same amounts as the `empmast` rows and
        // the links. For November linked stays below deducted.
        std::array<Decimal, 12> deducted{}, linked{};
        for (const Employee& e : people_)
            for (int m = 1; m <= 12; ++m) deducted[size_t(m - 1)] += e.deducted(m);
        for (const Link& l : links_) linked[size_t(l.month - 1)] += l.amount;
        {
            Table s = Table::open(company_ + "/192", OpenMode::Exclusive);
            Assignments a = {{"ccode", ccode_}, {"year", year}};
            for (int m = 1; m <= 12; ++m) {
                const std::string k = std::to_string(m);
                const int calMonth = m <= 9 ? m + 3 : m - 9, calYear = m <= 9 ? fy : fy + 1;
                a.emplace_back("due" + k, m == 12 ? Date(fy + 1, 4, 30) : Date(calYear, calMonth, 1).addDays(37));
                a.emplace_back("t_ded" + k, deducted[size_t(m - 1)]);
                if (batched && !linked[size_t(m - 1)].isZero()) a.emplace_back("adj" + k, linked[size_t(m - 1)]);
            }
            // A month with several challans adds its field once per challan, the latest date last.
            for (const Challan& c : challans_) a.emplace_back("d_date" + std::to_string(c.month), c.date);
            s.append(a);
        }
        // The tables above are closed by now, each at the end of its own braces. The function is
        // given no amount and finds it from what is still pending, so the calls must keep the
        // order of links_.
        if (batched) writeLinks(year);
        else
            for (const Link& l : links_)
                ledger::linkSalary(year, challans_[l.challan].dno, l.month, people_[l.employee].code);
    }

    // The rows `ledger::linkSalary` writes for each link, in its order.
    void writeLinks(const std::string& year) {
        Table adj = Table::open(company_ + "/dep_adj", OpenMode::Exclusive);
        Table sadj = Table::open(company_ + "/sdep_adj", OpenMode::Exclusive);
        for (const Link& l : links_) {
            // A link becomes two rows, one in `dep_adj` with the month as text in pdno and the
            // employee in cert_no, one in `sdep_adj` with a numeric month and ecode. Both repeat
            // the challan's date, serial and bank, which must stay the same as in its `dp_trans`
            // row.
            const Challan& c = challans_[l.challan];
            const Assignments copy = {{"dp_date", c.date},       {"challan", c.serial},       {"bankcode", "0510002"},
                                      {"bank_name", "B\xC4NK OF P\xDCNE"}, {"bank_add1", "Caf\xE9 Road"},
                                      {"bank_add2", ""}};
            const std::string& code = people_[l.employee].code;
            Assignments a = {{"ccode", ccode_},        {"year", year},
                             {"section", ledger::kSalarySection}, {"ddno", c.dno},
                             {"pdno", std::to_string(l.month)}, {"adj_amt", l.amount},
                             {"cert_no", code}};
            a.insert(a.end(), copy.begin(), copy.end());
            adj.append(a);
            Assignments s = {{"ccode", ccode_}, {"year", year},           {"ecode", code},
                             {"ddno", c.dno},   {"month", Decimal(l.month)}, {"adj_amt", l.amount}};
            s.insert(s.end(), copy.begin(), copy.end());
            sadj.append(s);
        }
    }

    // Members are initialised in the order declared here: zarel_ is built from company_, and rng_
    // from side_, so they must stay behind them.
    std::string app_, ccode_, company_, zarel_;
    SalarySide side_;
    std::mt19937 rng_;
    std::vector<std::string> templates_;
    std::vector<Employee> people_;
    // Runs parallel to people_, one date for the employee at the same index.
    std::vector<Date> dob_;
    std::vector<Challan> challans_;
    std::vector<Link> links_;
    SalaryTotals totals_;
};

}  // namespace salarygen

// Writes the salary side of the company `ccode` of the prepared application folder
// `app` (its company tables made, the globals on the company) for the years given.
inline SalaryTotals writeSalarySide(const std::string& app, const std::string& ccode,
                                    const std::vector<std::string>& years, const SalarySide& side) {
    // A new writer starts the generator afresh from the seed. Calling this twice for the same
    // company would add all the rows a second time.
    return salarygen::Writer(app, ccode, side).write(years);
}

}  // namespace tav::benchgen
