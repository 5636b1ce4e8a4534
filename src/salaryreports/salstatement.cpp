/*
 * Builds the yearly salary statement of an employee as fixed-width text and sends it to a printer
 * or a file. Stored rows are read once per employee into a StatementInput; the dates of joining
 * and leaving become a range of months, and the header and table are then made as plain lines.
 * Year figures decide which rows appear, while month rows fill the twelve cells. The run over
 * several employees and the single statement share the same builder, which hands back either text
 * or a refusal message.
 */
#include "salaryreports/salstatement.h"

#include <functional>
#include <memory>

#include "platform/launch/launch.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "shell/textreport.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"

namespace tav::salaryreports {

using strings::rtrimmed;

// Months count from April, so a date is first placed against the limits of the year and only then
// turned into a month number. An empty joining date means in service from the start, an empty
// leaving date in service to the end. With only a joining date of 15 July 2026 in 2026-27 the
// result is {4, 12}; with only a leaving date before the year it is {0, 0}.
std::pair<int, int> monthsOfService(const dbf::Date& join, const dbf::Date& leave, const std::string& year) {
    const dbf::Date first = shell::fydate(year), last = shell::fcdate(year);
    const auto m = [](const dbf::Date& d) { return shell::amn(d.month()); };
    const bool j = !join.isEmpty(), l = !leave.isEmpty();
    if (!j && !l) return {1, 12};
    if (j && !l) {
        if (join < first) return {1, 12};
        if (join > last) return {0, 0};
        return {m(join), 12};
    }
    if (!j) {
        if (leave < first) return {0, 0};
        if (leave > last) return {1, 12};
        return {1, m(leave)};
    }
    if (join < first && leave < first) return {0, 0};
    if (join > last && leave > last) return {0, 0};
    if (join < first && leave > last) return {1, 12};
    if (join < first) return {1, m(leave)};
    // Reached only when the joining date is not before the year. Joining on 10 June 2026 and
    // leaving on 5 November 2026 gives {3, 8}; a later leaving date is cut to March by the last
    // return.
    if (!(leave > last)) return {m(join), m(leave)};
    return {m(join), 12};
}

namespace {

// ---------------------------------------------------------------- the table's lines

const char* const kHeading =
    "|                             |  April   |   May    |   June   |   July   |  August  | September| October  |"
    " November | December | January  | February |   March  |";

// Cuts or pads to exactly `width` characters, which keeps the column bars aligned whatever the
// length of a stored text.
std::string fit(std::string_view s, size_t width) {
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, ' ');
    return out;
}

using Cells = std::array<Decimal, 13>;   // [1] .. [12] the months; [0] unused

// Each full line is 174 characters: 31 for the bars and label, then 13 cells of 10 characters with
// a bar each (12 months and the year). It appends to the caller's vector through a reference, so
// that vector must outlive the table.
class Table174 {
public:
    explicit Table174(std::vector<std::string>& out) : out_(out) {}

    void separator() {
        std::string s = "|" + std::string(29, '-') + "|";
        for (int i = 0; i < 13; ++i) s += "----------|";
        out_.push_back(std::move(s));
    }
    // A main row (one blank before the label) or a row within a section (four).
    void row(std::string_view label, const Cells& months, Decimal year, bool within = false) {
        std::string s = label_(label, within);
        for (int m = 1; m <= 12; ++m) s += shell::sval2(months[size_t(m)]) + "|";
        // The year's figure is handed in and not added up here, because some rows print the stored
        // year column and others the sum of their months.
        s += shell::sval2(year) + "|";
        out_.push_back(std::move(s));
    }
    void heading(std::string_view label) {
        std::string s = label_(label, false);
        for (int i = 0; i < 13; ++i) s += std::string(10, ' ') + "|";
        out_.push_back(std::move(s));
    }
    void line(std::string s) { out_.push_back(std::move(s)); }

private:
    static std::string label_(std::string_view label, bool within) {
        // A row within a section has 29 - 4 = 25 characters left for its label, the width to which
        // descriptions are cut elsewhere.
        return "|" + fit(std::string(within ? 4 : 1, ' ') + std::string(label), 29) + "|";
    }
    std::vector<std::string>& out_;
};

Decimal sum(const Cells& c) {
    Decimal s;
    for (int m = 1; m <= 12; ++m) s += c[size_t(m)];
    return s;
}

// Turns one value of each month's row into table cells. A month without a row stays at zero, so
// callers need not test for missing months.
template <class T, class F>
Cells cellsOf(const Months<T>& months, F value) {
    Cells c{};
    for (int m = 1; m <= 12; ++m)
        if (months[size_t(m)]) c[size_t(m)] = value(*months[size_t(m)]);
    return c;
}

// An allowance of the statement: its label and its amount on a month or year row.
struct Allowance {
    // A null label marks the place in the list where the ten free-text allowances are printed; the
    // loops must test it before calling `amount`, which is empty there.
    const char* label;
    std::function<Decimal(const Pay&)> amount;   // empty: the other allowances' place
};
Allowance field(const char* label, int n) {
    return {label, [n](const Pay& p) { return p.a[size_t(n)]; }};
}
// Used where the exempt part is derived and not read from a column of its own: 1600 received with
// 400 taxable prints 1200.
Allowance difference(const char* label, int received, int taxable) {
    return {label, [received, taxable](const Pay& p) { return p.a[size_t(received)] - p.a[size_t(taxable)]; }};
}

// The order of this list is the order of the printed rows. It is built on the first call and
// shared afterwards.
const std::vector<Allowance>& received() {
    static const std::vector<Allowance> k = {
        field("Academic", 1),           field("Border,Remote Area", 6),   field("Coffee Allowance", 9),
        field("Children Education", 12), field("City Compensatory", 15), field("Conveyance", 19),
        field("Counter Insurgency", 21), field("Daily", 24),              field("Entertainment", 27),
        field("Field Area", 30),        field("Foreign", 32),             field("High Court Judge", 35),
        field("Hill Compensatory", 37), field("Hostel Expenses", 39),     field("House Rent", 42),
        field("Medical", 45),           field("Modified Field Area", 49), {nullptr, {}},
        field("Servant", 55),           field("Tiffin", 59),              field("Travelling", 61),
        field("Tribal Area", 63),       field("U.N.O.", 66),              field("Uniform", 69),
    };
    return k;
}

// Follows the order of the received list, without Coffee Allowance. The indexes differ from that
// list: they point to the exempt amount, or to the received and taxable pair from which it is
// worked out.
const std::vector<Allowance>& exempted() {
    static const std::vector<Allowance> k = {
        field("Academic", 3),
        field("Border,Remote Area", 7),
        difference("Children Education", 12, 14),
        difference("City Compensatory", 15, 18),
        difference("Conveyance", 19, 20),
        difference("Counter Insurgency", 21, 23),
        difference("Daily", 24, 26),
        field("Entertainment", 28),
        field("Field Area", 71),
        difference("Foreign", 32, 34),
        difference("High Court Judge", 35, 36),
        field("Hill Compensatory", 72),
        difference("Hostel Expenses", 39, 41),
        field("House Rent", 74),
        field("Medical", 46),
        field("Modified Field Area", 50),
        {nullptr, {}},
        field("Servant", 57),
        difference("Tiffin", 59, 60),
        difference("Travelling", 61, 62),
        field("Tribal Area", 64),
        field("U.N.O.", 67),
        difference("Uniform", 69, 70),
    };
    return k;
}

// The position is the key: entry k - 1 names `Perks::tax[k]`, so moving a name would put it on
// another perquisite's amounts.
const char* const kPerks[15] = {
    "Accomodation",       "Cars",           "Sweeper",           "Gas",
    "Interest Free Loan", "Holiday Expenses", "Free / Concessional Loan", "Free Meal",
    "Education",          "Gifts / Voucher", "Credit Card Expenses", "Club Expenses",
    "Use of Movable Assets", "Transfer of Assets", "Stock Options",
};

// The label of other-allowance slot i: its first description that is not blank.
std::string otherLabel(const Months<OtherAllowances>& other, size_t i) {
    for (int m = 1; m <= 12; ++m)
        if (other[size_t(m)] && !rtrimmed(other[size_t(m)]->d[i]).empty()) return fit(other[size_t(m)]->d[i], 25);
    return std::string(25, ' ');
}

}  // namespace

std::vector<std::string> fprn(const StatementInput& in) {
    std::string name = fullName(in.employee);
    // Only shorter names are padded; a longer one is printed whole and not cut to 81.
    if (name.size() < 81) name.resize(81, ' ');
    return {
        "Code/Name of the Employee    : ( " + fit(in.code, 5) + " ) " + name,
        "PAN No. of the Employee      : " + in.employee.panno,
        "Financial Year               : " + shell::prev(in.year),
    };
}

// A row's year figure decides whether it is printed, so heads without an amount in the year take
// no line. The service months limit the perquisite details only; the other sections take whatever
// month rows exist.
std::vector<std::string> grs_det(const StatementInput& in, int stm, int edm) {
    std::vector<std::string> out;
    Table174 t(out);
    const Pay& y = in.rows.year;
    const Months<Pay>& months = in.rows.months;
    const auto monthly = [&](Decimal Pay::*f) { return cellsOf(months, [f](const Pay& p) { return p.*f; }); };

    // Without month rows the column heading and sections A to F are left out, but deductions, net
    // taxable salary and tax deducted are still printed from what there is.
    if (in.rows.anyMonth) {
        const Cells da = monthly(&Pay::allow1_rcd);
        // The month rows hold salary and D.A. apart, while the year's salary is treated as
        // containing both. With 420000 for the year and 12 x 5000 D.A., Basic shows 420000 - 60000
        // = 360000.
        const Decimal yearDa = sum(da);
        // The top rule is 163 long, 11 less than the table, because the heading has no title above
        // the year column.
        t.line(std::string(163, '-'));
        t.line(kHeading);
        t.separator();

        // A: salary heads
        if (!y.salary.isZero()) t.row("Basic", monthly(&Pay::salary), y.salary - yearDa);
        if (!yearDa.isZero()) t.row("D.A.", da, yearDa);
        // `allow1_tax` is printed as the employer's NPS share, despite its name, and is also part
        // of the monthly gross salary below.
        const std::pair<const char*, Decimal Pay::*> heads[] = {
            {"Commission", &Pay::comm_amt},
            {"Bonus", &Pay::bonus},
            {"Advance Salary Received", &Pay::advance},
            {"Arrears of Salary", &Pay::arrears},
            {"Annuity from the Employer", &Pay::annuity},
            {"Employer Share NPS", &Pay::allow1_tax},
        };
        for (const auto& [label, f] : heads)
            if (!(y.*f).isZero()) t.row(label, monthly(f), y.*f);

        // B: allowances received
        const Months<OtherAllowances>& other = in.rows.other;
        if (!y.allow_amt.isZero()) {
            t.heading("ALLOWANCES  RECEIVED");
            for (const Allowance& a : received()) {
                if (!a.label) {
                    if (y.a[53].isZero() || !in.rows.anyOther) continue;
                    for (size_t i = 0; i < 10; ++i) {
                        const std::string label = otherLabel(other, i);
                        const Cells c = cellsOf(other, [i](const OtherAllowances& o) { return o.a[i]; });
                        // A slot with a description is printed even when its amounts are zero; one
                        // without needs a positive sum. The year's figure is that sum, as these
                        // allowances come from month rows only.
                        if (!rtrimmed(label).empty() || sum(c) > Decimal()) t.row(label, c, sum(c), true);
                    }
                    continue;
                }
                if (!a.amount(y).isZero()) t.row(a.label, cellsOf(months, a.amount), a.amount(y), true);
            }
        }

        // C: retirement benefits
        if (!y.leav_tax.isZero()) t.row("Leave Encashed", monthly(&Pay::leav_encas), y.leav_encas);
        if (!y.grat_tax.isZero()) t.row("Gratuity", monthly(&Pay::grat_rcd), y.grat_rcd);
        if (!y.uncom_tax.isZero()) t.row("Uncommuted Pension", monthly(&Pay::uncom_rcd), sum(monthly(&Pay::uncom_rcd)));
        if (!y.comu_tax.isZero()) t.row("Commuted Pension", monthly(&Pay::comu_rcd), sum(monthly(&Pay::comu_rcd)));
        if (!y.vrs_tax.isZero()) t.row("V.R.S.", monthly(&Pay::vrs_rcd), y.vrs_rcd);

        // D: gross salary
        t.separator();
        // The months add up the heads, while the year is worked back from the net taxable figure.
        // With 487500 net, 20000 exempt, 10000 perquisites, 2500 employment tax and no excess, it
        // gives 487500 + 20000 - 10000 + 2500 = 500000. A new salary head has to be added to the
        // monthly sum as well.
        t.row("G R O S S  S A L A R Y", cellsOf(months, [](const Pay& p) {
                  return p.salary + p.allow1_rcd + p.comm_amt + p.bonus + p.advance + p.arrears + p.annuity +
                         p.allow_amt + p.leav_encas + p.grat_rcd + p.uncom_rcd + p.comu_rcd + p.vrs_rcd + p.allow1_tax;
              }),
              y.n_taxable + y.allow_exm - y.perk_tax + y.emp_tax - y.excess);
        t.separator();

        // E: allowances exempted
        if (!y.allow_exm.isZero()) {
            t.heading("ALLOWANCES EXEMPTED");
            for (const Allowance& a : exempted()) {
                if (!a.label) {
                    if (y.a[56].isZero()) continue;
                    for (size_t i = 0; i < 10; ++i) {
                        const Cells c = cellsOf(other, [i](const OtherAllowances& o) { return o.e[i]; });
                        // Unlike the received section, a description alone is not enough here.
                        // Without rows of other allowances the cells are all zero and nothing is
                        // printed.
                        if (sum(c) > Decimal()) t.row(otherLabel(other, i), c, sum(c), true);
                    }
                    continue;
                }
                if (!a.amount(y).isZero()) t.row(a.label, cellsOf(months, a.amount), a.amount(y), true);
            }
            t.separator();
            // The total is the stored column, not a sum of the rows printed above it.
            t.row("Total", monthly(&Pay::allow_exm), y.allow_exm, true);
            t.separator();
        }

        // F: perquisites, only for the months of service
        if (!y.perk_tax.isZero()) {
            if (in.rows.anyPerks) {
                Months<Perks> served;
                // Copies only the months in service; the rest stay empty and count as zero.
                // Service from July copies 4 to 12, and {0, 0} makes the loop run from 1 to 0, so
                // nothing is copied.
                for (int m = std::max(stm, 1); m <= std::min(edm, 12); ++m) served[size_t(m)] = in.rows.perks[size_t(m)];
                t.heading("Perquisites");
                const auto slot = [&](const std::string& label, const std::function<Decimal(const Perks&)>& f) {
                    const Cells c = cellsOf(served, f);
                    if (sum(c) > Decimal()) t.row(fit(label, 25), c, sum(c), true);
                };
                for (size_t k = 1; k <= 15; ++k) slot(kPerks[k - 1], [k](const Perks& p) { return p.tax[k]; });
                for (size_t k = 1; k <= 4; ++k) {
                    std::string label;
                    // Searches back from March. As `fit` returns 25 characters even for a blank
                    // text, the search ends at the latest served month that has a row, whatever
                    // its description holds.
                    for (int m = 12; m >= 1 && label.empty(); --m)
                        if (served[size_t(m)]) label = fit(served[size_t(m)]->desc[k], 25);
                    slot(label, [k](const Perks& p) { return p.other[k]; });
                }
                slot("Profit in Lieu of Salary", [](const Perks& p) { return p.inLieu; });
            }
            t.separator();
            t.row("Total", monthly(&Pay::perk_tax), y.perk_tax, true);
            t.separator();
        }
    }

    // G: deductions
    if (!y.deduct.isZero()) {
        t.heading("DEDUCTION");
        if (!y.ent_allow.isZero()) t.row("Entertainment Allowance", monthly(&Pay::ent_allow), y.ent_allow);
        if (!y.emp_tax.isZero()) t.row("Employment Tax", monthly(&Pay::emp_tax), y.emp_tax);
    }
    // Stands outside the deduction test because the excess raises the taxable amount; the gross
    // formula above subtracts it again.
    if (!y.excess.isZero()) t.row("Excess of employer PF Share", monthly(&Pay::excess), y.excess);

    // H: net taxable
    t.separator();
    t.row("N E T  T A X A B L E", monthly(&Pay::n_taxable), y.n_taxable);
    t.separator();

    // I: tax deducted
    Cells tax{};
    // These amounts come from the employee's record and not from the salary rows, so they can be
    // printed without any month row.
    for (int m = 1; m <= 12; ++m) tax[size_t(m)] = in.employee.taxDeducted[size_t(m)];
    if (const Decimal txded = sum(tax); !txded.isZero()) t.row("TAX DEDUCTED", tax, txded);
    t.line(std::string(174, '-'));
    return out;
}

std::vector<std::string> statementLines(const StatementInput& in) {
    std::vector<std::string> out = fprn(in);
    // without an empmast row both dates are empty: in service the whole year
    const auto [stm, edm] = monthsOfService(in.employee.join, in.employee.leave, in.year);
    for (std::string& l : grs_det(in, stm, edm)) out.push_back(std::move(l));
    return out;
}

namespace {

// The statement of one employee, or why there is none.
Piece statementOf(const Context& c, const YearEmployees& employees, const std::string& code, bool eject) {
    StatementInput in;
    in.rows = readFolder(c, code, 0, true);
    // The refusal comes before any line is built. Callers tell the two outcomes apart by whether
    // the `refusal` part is empty.
    if (!in.rows.ownRow) return {{}, notEntered(code)};
    in.code = code;
    in.year = c.year;
    in.employee = employees.of(code);
    return {reportText(statementLines(in), eject), {}};
}

}  // namespace

RunResult sal_det(const Context& c, const std::vector<std::string>& codes, report::TextPrinter* printer,
                  const ui::Ask& ask, const Progress& progress) {
    return runOver(c, codes, printer, {report::Orientation::Landscape, 7}, ask, progress, [&]() -> OneEmployee {
        // The employees are read once for the run. The shared pointer and the copied context keep
        // both alive in the returned function after this lambda has ended.
        auto employees = std::make_shared<YearEmployees>(YearEmployees::read(c));
        return [c, employees](const std::string& code) { return statementOf(c, *employees, code, true); };
    });
}

RunResult sal_det_b(const Context& c, const std::string& code, const ui::Ask& ask) {
    RunResult out;
    const std::string fault = certificates::refusedCompany(c);
    // The code becomes part of a file name below, so it is checked before anything is read or
    // written.
    if (!fault.empty() || !paths::isSafeCode(code)) {
        ask(!fault.empty() ? fault : paths::refusedCodeMessage("employee code", code), ui::style::Stop);
        return out;
    }
    Piece piece;
    // A table that cannot be read becomes a refusal like a missing salary row. In both cases the
    // text is empty, yet the report is still written and shown.
    try {
        piece = statementOf(c, YearEmployees::read(c), code, false);
    } catch (const dbf::DbfError& e) {
        piece = {{}, unreadable(code, e.what())};
    }
    if (!piece.refusal.empty()) ask(piece.refusal, ui::style::Information);
    const std::string zarel = c.zarel();
    if (!shell::proff(nullptr, zarel)) return out;
    // The text has to be written between opening the report with `proff` and closing it with
    // `prclose`, whose result is the path to copy from.
    shell::reportWrite(piece.text);
    const std::string report = shell::prclose();
    const std::string target = paths::join({zarel, code + ".txt"});
    if (report.empty() || !paths::copyFile(report, target, true)) {
        ask("The statement could not be copied to " + target + ".", ui::style::Stop);
        return out;
    }
    out.printed = piece.refusal.empty() ? 1 : 0;
    out.output = paths::findExisting(target).value_or(target);
    // Set once the copy exists. A viewer that does not start only leads to a message, since the
    // file is already saved.
    out.ran = true;
    if (!launch::launcher().showTextFile(out.output))
        ask("The statement is saved as " + out.output + ", but no program could be started to show it.",
            ui::style::Information);
    return out;
}

}  // namespace tav::salaryreports
