/*
 * Builds the monthly salary slip as fixed-width text and runs it over the chosen employees. saldet
 * hands runOver a preparing step that reads the company heading and the year's employees once; the
 * writer it returns reads one employee's folder, fills a SlipInput and passes it to detls. detls
 * does no reading of its own: it lays out the lines from top to bottom and carries a running total
 * along, so the order of its blocks decides which amounts are inside the gross figure and which
 * come off before the net payment.
 */
#include "salaryreports/salslip.h"

#include <memory>

#include "platform/strings/strings.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"

namespace tav::salaryreports {

using strings::rtrimmed;

namespace {

// ---------------------------------------------------------------- the frame

const std::string kIndent(8, ' ');

// Cuts or pads to exactly the width, so that a long label cannot push the right-hand borders out
// of line.
std::string fit(std::string_view s, size_t width) {
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, ' ');
    return out;
}

// Amounts in 10 characters: blank when zero, or plain (0 shown).
std::string blankZero(Decimal d) { return shell::ssall(d, 10); }
std::string plain(Decimal d) { return shell::sval2(d); }

// The 66 characters are the two fields of 26 and 37 plus three borders, so a change to a column
// width must be made here, in innerRule and in row alike.
std::string fullRule() { return kIndent + std::string(66, '-'); }
std::string innerRule() { return kIndent + "|" + std::string(26, '-') + "|" + std::string(37, '-') + "|"; }

// A table line: the label field and the amount area (received, exempt, taxable in
// their columns; empty texts leave a column blank).
std::string row(std::string_view label, const std::string& received = {}, const std::string& exempt = {},
                const std::string& taxable = {}) {
    // The amount area adds up to 37: 1 + 10 + 3 + 10 + 2 + 10 + 1. A text that is given is not
    // padded, so it has to be 10 characters wide already.
    auto cell = [](const std::string& s) { return s.empty() ? std::string(10, ' ') : s; };
    return kIndent + "|" + fit(label, 26) + "|" + " " + cell(received) + "   " + cell(exempt) + "  " +
           cell(taxable) + " " + "|";
}

// Windows-1252 letters in small letters (the capitals of Latin-1 and the few of the
// 0x80 row); everything else as it is.
unsigned char lower1252(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // 0xD7 is the multiplication sign, which sits among the capitals and has no small form.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

// Each word with its first letter capital and the rest small.
std::string properCase(std::string_view s) {
    std::string out(s);
    bool start = true;
    for (char& ch : out) {
        const auto u = static_cast<unsigned char>(ch);
        ch = char(start ? strings::upper1252(u) : lower1252(u));
        // Just a blank starts a new word, so "D'SOUZA-RAO" becomes "D'souza-rao".
        start = ch == ' ';
    }
    return out;
}

// A heading line in capitals, centred on 72 columns.
std::string centred(std::string_view text) {
    const std::string t = rtrimmed(strings::upper1252(text));
    // A text of 20 characters gets 26 blanks before it, one of 21 gets 25 as the half is dropped;
    // 72 or more starts at the left edge without being cut.
    const int pad = t.size() < 72 ? int(72 - t.size()) / 2 : 0;
    return std::string(size_t(pad), ' ') + t;
}

// The numbers index Pay::a, so they must stay within 1 to 74.
struct Allowance {
    const char* label;
    int received, exempt, taxable;   // field numbers; exempt < 0: received less taxable
};
// Printed in this order, ahead of the employee's own other allowances, with kAfter following
// those. HOUSE RENT, for example, takes a42 as received, a74 as exempt and a44 as taxable.
const Allowance kBefore[] = {
    {"  ACEDEMIC", 1, 3, 5},          {"BORDER, REMOTE AREA", 6, 7, 8},   {"COFFEE ALLOWANCE", 9, 10, 11},
    {"CHILDREN EDUCATION", 12, -1, 14}, {"CITY COMPENSATORY", 15, -1, 18}, {"CONVEYANCE", 19, -1, 20},
    {"COUNTER INSURGENCY", 21, -1, 23}, {"DAILY", 24, -1, 26},             {"ENTERTAINMENT", 27, 28, 29},
    {"FIELD AREA", 30, 71, 31},       {"FOREIGN", 32, -1, 34},            {"HIGH COURT JUDGE", 35, -1, 36},
    {"HILL COMPENSATORY", 37, 72, 38}, {"HOSTEL EXPENSES", 39, -1, 41},   {"HOUSE RENT", 42, 74, 44},
    {"MEDICAL", 45, 46, 48},          {"MODIFIED FIELD AREA", 49, 50, 51},
};
const Allowance kAfter[] = {
    {"SERVANT", 55, 57, 58},   {"TIFFIN", 59, -1, 60},   {"TRAVELLING", 61, -1, 62},
    {"TRIBAL AREA", 63, 64, 65}, {"U.N.O.", 66, 67, 68}, {"UNIFORM", 69, -1, 70},
};

}  // namespace

// `total` first gathers everything received, then loses the deductions, and ends as the net
// payment. A line that is left out for zero amounts changes nothing in it.
std::vector<std::string> detls(const SlipInput& in) {
    std::vector<std::string> out;
    // A month without a row gives a slip of zero pay rather than a refusal.
    const Pay p = in.pay.value_or(Pay{});
    Decimal total;

    if (in.company.found) {
        out.push_back(centred(in.cname.substr(0, std::min<size_t>(50, in.cname.size()))));
        out.push_back(centred(in.company.cadd1));
        for (const std::string* a : {&in.company.cadd2, &in.company.cadd3})
            if (!rtrimmed(*a).empty()) out.push_back(centred(*a));
        out.push_back(centred(rtrimmed(in.company.ccity) + "  - " + in.company.cpin));
    }
    const int m = in.month;
    // Months count from April, so 10 to 12 are January to March and take the first four characters
    // of the year itself; 1 to 9 take those of the year before it. With a year beginning "2024",
    // month 10 prints 2024.
    const std::string calendarYear = (m >= 10 ? in.year : shell::prev(in.year)).substr(0, 4);
    out.push_back("");
    out.push_back(kIndent + "SALARY SLIP OF " + strings::upper1252(fullName(in.employee)) + ".");
    out.push_back(std::string(23, ' ') + properCase(in.employee.n1));
    out.push_back(kIndent + "for the month of " + strings::upper1252(rtrimmed(shell::mntconv(m))) + "  " +
                  calendarYear);

    out.push_back(fullRule());
    out.push_back(kIndent + "|" + std::string(26, ' ') + "|" + "  Received      Exempted     Taxable " + "|");
    out.push_back(innerRule());

    // These heads have no exempt part, so one amount is printed as both received and taxable.
    const std::pair<const char*, Decimal> heads[] = {
        {"Basic", p.salary},           {"D.A.", p.allow1_rcd},   {"Commission", p.comm_amt},
        {"Bonus", p.bonus},            {"Advance Salary received", p.advance},
        {"Arrears of Salary", p.arrears}, {"Annuity from the Employer", p.annuity},
        {"Employer Share NPS", p.allow1_tax},
    };
    for (const auto& [label, amount] : heads) {
        if (amount.isZero()) continue;
        out.push_back(row(label, blankZero(amount), {}, blankZero(amount)));
        out.push_back(innerRule());
        total += amount;
    }

    out.push_back(row("Allowances"));
    out.push_back(innerRule());
    const auto allowance = [&](const Allowance& a) {
        const Decimal received = p.a[size_t(a.received)], taxable = p.a[size_t(a.taxable)];
        // With no exempt field of its own, the exempt part is what is not taxed: received 1200 and
        // taxable 1000 give 200.
        const Decimal exempt = a.exempt < 0 ? received - taxable : p.a[size_t(a.exempt)];
        if (received.isZero() && exempt.isZero() && taxable.isZero()) return;
        // Negative amounts are shown as 0: received 500 and taxable 800 give an exempt part of
        // -300, printed as 0. The total below still takes the received amount as stored.
        const auto shown = [](Decimal d) { return plain(d.isNegative() ? Decimal() : d); };
        out.push_back(row(a.label, shown(received), shown(exempt), shown(taxable)));
        total += received;
    };
    for (const Allowance& a : kBefore) allowance(a);
    if (in.other)
        for (size_t n = 0; n < 10; ++n) {
            const Decimal received = in.other->a[n];
            // Unlike the allowances of the tables, a row here is dropped on a zero received amount
            // alone, whatever its exempt and taxable parts hold.
            if (received.isZero()) continue;
            // The description is cut to 25 characters and a blank added, which fills the 26 of the
            // label field.
            out.push_back(row(fit(in.other->d[n], 25) + " ", blankZero(received), blankZero(in.other->e[n]),
                              blankZero(in.other->t[n])));
            total += received;
        }
    for (const Allowance& a : kAfter) allowance(a);

    const struct {
        const char* label;
        Decimal received, exempt, taxable;
    } benefits[] = {
        {"Leave Encashed", p.leav_encas, p.leav_exm, p.leav_tax},
        {"Gratuity", p.grat_rcd, p.grat_exm, p.grat_tax},
        {"Uncommuted Pension", p.uncom_rcd, p.uncom_exm, p.uncom_tax},
        {"Commuted Pension", p.comu_rcd, p.comu_exm, p.comu_tax},
        {"V.R.S.", p.vrs_rcd, p.vrs_exm, p.vrs_tax},
    };
    for (const auto& b : benefits) {
        // One amount that is not zero is enough to print the line, and the zeros beside it are
        // then shown as figures.
        if (b.received.isZero() && b.exempt.isZero() && b.taxable.isZero()) continue;
        out.push_back(row(b.label, plain(b.received), plain(b.exempt), plain(b.taxable)));
        total += b.received;
    }

    // `deduct` decides for the whole block: when it is zero, neither line is printed and the
    // employment tax does not come off the total.
    if (!p.deduct.isZero()) {
        out.push_back(row("Deduction"));
        if (!p.ent_allow.isZero()) {
            // Shown in the taxable column and not taken off the total, since it is no money
            // withheld.
            out.push_back(row("ENTERTAINMENT ALLOW.", {}, {}, blankZero(p.ent_allow)));
            out.push_back(innerRule());
        }
        if (!p.emp_tax.isZero()) {
            out.push_back(row("EMPLOYEMENT TAX", {}, {}, blankZero(p.emp_tax)));
            out.push_back(innerRule());
            total -= p.emp_tax;
        }
    }
    out.push_back(innerRule());
    // The received figure is the running total, already less employment tax; the taxable one is
    // the stored n_taxable and is not added up from the lines above.
    out.push_back(row(std::string(13, ' ') + "GROSS SALARY ", blankZero(total), {}, blankZero(p.n_taxable)));
    out.push_back(innerRule());
    if (!p.pf_empe.isZero()) {
        out.push_back(row("PROVIDEND FUND", blankZero(p.pf_empe), {}, blankZero(p.pf_empe)));
        // What comes off from here on lowers the net payment but not the gross line. Received
        // 50000 with employment tax 200 prints a gross of 49800; provident fund 6000 and tax 1000
        // then leave 42800.
        total -= p.pf_empe;
    }
    if (!p.allow2_rcd.isZero()) {
        out.push_back(row("Additional PROVIDEND FUND", blankZero(p.allow2_rcd), {}, blankZero(p.allow2_rcd)));
        total -= p.allow2_rcd;
    }
    out.push_back(innerRule());
    if (!in.taxDeducted.isZero()) {
        out.push_back(row("Tax Deducted", blankZero(in.taxDeducted), {}, blankZero(in.taxDeducted)));
        total -= in.taxDeducted;
    }
    out.push_back(fullRule());

    out.push_back("");
    // 9 + 11 + 17 characters put the amount at offset 37, right under the Received column. A net
    // of zero is left blank.
    out.push_back(std::string(9, ' ') + "Net Payment" + std::string(17, ' ') + blankZero(total));
    out.push_back("");
    out.push_back("");
    out.push_back(kIndent + "for " + rtrimmed(in.cname));
    out.push_back("");
    out.push_back("");
    out.push_back("");
    out.push_back(kIndent + "Authorized Signatory ");
    return out;
}

RunResult saldet(const Context& c, const std::vector<std::string>& codes, int month, report::TextPrinter* printer,
                 const ui::Ask& ask, const Progress& progress) {
    // A month outside 1 to 12 falls back to 1, April, so the slot lookups below stay in range.
    const int m = month >= 1 && month <= 12 ? month : 1;
    return runOver(c, codes, printer, {report::Orientation::Portrait, 10}, ask, progress, [&]() -> OneEmployee {
        const CompanyHeading heading = readCompanyHeading(c);
        // Shared, so that copying the writer does not copy the map of all employees.
        auto employees = std::make_shared<YearEmployees>(YearEmployees::read(c));
        // Captured by value because the writer is called after this preparing step has returned
        // and its locals are gone.
        return [c, heading, employees, m](const std::string& code) -> Piece {
            const FolderRows rows = readFolder(c, code, m, false);
            // The year's own row decides whether there is a slip; a missing row for the month
            // alone does not refuse the employee.
            if (!rows.ownRow) return {{}, notEntered(code)};
            SlipInput in;
            in.cname = c.cname;
            in.company = heading;
            in.employee = employees->of(code);
            in.year = c.year;
            in.month = m;
            in.pay = rows.months[size_t(m)];
            in.other = rows.other[size_t(m)];
            in.taxDeducted = in.employee.taxDeducted[size_t(m)];
            // The form feed ends each slip, so the next employee starts on a new page.
            return {reportText(detls(in), true), {}};
        };
    });
}

}  // namespace tav::salaryreports
