/*
 * Computes one tax line per employee and sets the lines out as a ruled text table of fixed-width
 * cells. Both runs first read all employees, then let vtaxstat choose which are listed, once for
 * the count and again while the text is built. One run shows a wide table without pages; the other
 * makes a narrower paged table that is printed or shown. The viewer path opens the output, writes
 * the text and then shows it, in that order. An empty result from it means the run did not
 * succeed.
 */
#include "salaryreports/checklist_text.h"

#include <cstdio>

#include "platform/report/textprint.h"
#include "platform/strings/strings.h"
#include "shell/textreport.h"
#include "shell/wpstc_dates.h"

namespace tav::salaryreports {

TaxLine taxLine(const EmployeeSources& s) {
    const AssesseeFigures& a = s.a;
    const Deductions d = s.ded.value_or(Deductions{});
    TaxLine l;
    l.code = s.code;
    l.name = a.name;
    l.pan = a.panno;
    // The date 1 January 1981 counts as no date of birth, and dateCell() then prints the blank
    // pattern.
    l.dob = a.dob == dbf::Date(1981, 1, 1) ? dbf::Date() : a.dob;
    l.taxable = (s.own ? s.own->n_taxable : Decimal()) - a.st_ded;
    l.previous = s.previousEmployers;
    l.house = a.p_in_house + a.n_in_house;
    l.other = a.p_in_other + a.n_in_other + a.in_winning;
    l.gross = l.taxable + l.previous + l.house + l.other;
    l.group80c = a.tot_rebate + d.a80ccc + d.a80dda;
    l.d80 = d.a80d;
    l.tta = d.hhea4;
    // The remainder, so that the four deduction columns add up to t_ded_us80. With 200000 in all,
    // 150000 in group80c, 25000 in d80 and 10000 in tta, 15000 is left. The whole t_ded_us80 then
    // comes off the gross in the next step.
    l.otherDed = a.t_ded_us80 - l.group80c - l.d80 - l.tta;
    l.total = l.gross - a.t_ded_us80;
    l.net = a.tot10;
    l.deducted = s.taxDeducted;
    l.reported = a.tds;
    // Positive is still payable, negative a refund: 50000 - 42000 - 3000 leaves 5000 payable.
    l.balance = l.net - l.deducted - l.reported;
    return l;
}

// A balance of exactly 0 is in neither list 2 nor list 3; values other than these two list
// everyone.
bool filterLists(int vtaxstat, const TaxLine& l) {
    switch (vtaxstat) {
        case 2: return l.balance > Decimal();
        case 3: return l.balance < Decimal();
        default: return true;
    }
}

namespace {

struct Column {
    const char* head[3];
    size_t width;
    bool wide;   // only in the wide table
};

// The position in this table is the cell number in employeeLines(), so a column added or moved
// here needs the same change there and in the count of 19. The narrow widths sum to 147, and 18
// bars make the 165 characters of its rule.
const Column kColumns[19] = {
    {{"No.", "", ""}, 3, false},
    {{"Code", "", ""}, 5, false},
    {{" Name", "", ""}, 25, false},
    {{"   DOB", "", ""}, 10, true},
    {{" PAN No", "", ""}, 10, true},
    {{"Taxable", "Salary", ""}, 8, false},
    {{"Salary", "Previous", "Employer"}, 8, false},
    {{"House", "Property", ""}, 8, false},
    {{"Other", "Income", ""}, 8, false},
    {{"Gross", "Income", ""}, 8, false},
    {{"Section", "80C+CCC+", "80CCD"}, 8, false},
    {{"Section", "  80D", ""}, 8, false},
    {{"Section", " 80TTA", ""}, 8, false},
    {{" Other", " Ded.", "Ch VI-A"}, 8, false},
    {{"Total", "Income", ""}, 8, false},
    {{"Net Tax", "Payable", ""}, 8, false},
    {{" Tax", "Deducted", ""}, 8, false},
    {{"  TDS", "reported", "Employee"}, 8, false},
    {{"PAYABLE(+)", "REFUND (-)", ""}, 10, false},
};

std::string fill(std::string_view s, size_t width) {
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, ' ');
    return out;
}

// Right-aligned without decimals; a figure wider than its cell is written whole.
std::string amount(Decimal d, size_t width) {
    std::string s = std::to_string(d.toInt());
    // The size test comes first because the subtraction is unsigned and would wrap for a long
    // figure.
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// The blank pattern has 10 characters, the width of its column, since this cell is not padded
// afterwards.
std::string dateCell(const dbf::Date& d) { return d.isEmpty() ? std::string("  /  /    ") : d.dmy(); }

// One line of cells, each followed by "|", the line beginning with "|".
template <class Cell>
std::string ruled(bool wide, Cell&& cell) {
    std::string out = "|";
    for (size_t i = 0; i < 19; ++i) {
        // A skipped column still uses up its number, so cell 5 is the taxable salary in both
        // tables.
        if (kColumns[i].wide && !wide) continue;
        out += cell(i, kColumns[i].width);
        out += '|';
    }
    return out;
}

std::string filterText(int vtaxstat) {
    return vtaxstat == 1 ? " ( ALL )" : vtaxstat == 2 ? " ( PAYABLE )" : " ( REFUNDABLE )";
}

class Lines {
public:
    void line(std::string_view s) {
        out_ += s;
        out_ += "\r\n";
    }
    void eject() { out_ += '\f'; }
    // Moves the text out, so it is called once, at the end.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

void heads(Lines& out, bool wide) {
    for (int k = 0; k < 3; ++k) out.line(ruled(wide, [&](size_t i, size_t w) { return fill(kColumns[i].head[k], w); }));
    out.line(ruled(wide, [](size_t, size_t w) { return std::string(w, '-'); }));
}

void employeeLines(Lines& out, bool wide, int serial, const TaxLine& l) {
    // Cells 5 to 18 take figures 0 to 13 in this order; cell 18 is figures[13], the balance.
    const Decimal figures[14] = {l.taxable,  l.previous, l.house, l.other,    l.gross,    l.group80c, l.d80,
                                 l.tta,      l.otherDed, l.total, l.net,      l.deducted, l.reported, l.balance};
    out.line(ruled(wide, [&](size_t i, size_t w) -> std::string {
        switch (i) {
            case 0: return amount(Decimal(serial), w);
            case 1: return fill(l.code, w);
            case 2: return fill(l.name, w);
            case 3: return dateCell(l.dob);
            case 4: return fill(l.pan, w);
            default: return amount(figures[i - 5], w);
        }
    }));
    out.line(ruled(wide, [](size_t, size_t w) { return std::string(w, ' '); }));
}

}  // namespace

std::string taxChecklistText(const Context& c, const std::vector<TaxLine>& lines, int vtaxstat, bool wide,
                             bool ejects) {
    Lines out;
    const std::string cname = strings::rtrimmed(c.cname);
    const std::string title = "Salary Tax checklist" + filterText(vtaxstat) + " for the Financial Year " + shell::prev(c.year);
    // Counts only the employees listed, and runs on from page to page.
    int serial = 0;
    if (wide) {
        out.line("      " + cname);
        out.line("      " + title);
        out.line(std::string(186, '-'));
        heads(out, true);
        for (const TaxLine& l : lines)
            if (filterLists(vtaxstat, l)) employeeLines(out, true, ++serial, l);
        out.line(std::string(186, '-'));
        return out.take();
    }
    // Each employee takes two lines, so a full page has 7 heading lines, 52 employee lines and the
    // closing rule, 60 in all.
    constexpr int kPerPage = 26;
    auto heading = [&] {
        out.line(" " + cname);
        out.line(" " + title);
        out.line(std::string(165, '-'));
        heads(out, false);
    };
    heading();
    int onPage = 0;
    for (const TaxLine& l : lines) {
        if (!filterLists(vtaxstat, l)) continue;
        employeeLines(out, false, ++serial, l);
        if (++onPage == kPerPage) {
            out.line(std::string(165, '-'));
            // Form feeds are for the printer only; on screen the pages follow one another.
            if (ejects) out.eject();
            heading();
            onPage = 0;
        }
    }
    out.line(std::string(165, '-'));
    return out.take();
}

namespace {

// Returns nullopt only for a refused company, after telling the user; a company without employees
// gives an empty list and still gets a report. The list keeps everyone, while `listed` counts
// those that pass the filter, which is also the last serial number in the text.
std::optional<std::vector<TaxLine>> readLines(const Context& c, const ui::Ask& ask, int vtaxstat, int& listed) {
    const std::string fault = certificates::refusedCompany(c);
    if (!fault.empty()) {
        ask(fault, ui::style::Stop);
        return std::nullopt;
    }
    std::vector<TaxLine> out;
    for (const EmployeeSources& s : readEmployees(c, false)) out.push_back(taxLine(s));
    listed = 0;
    for (const TaxLine& l : out) listed += filterLists(vtaxstat, l) ? 1 : 0;
    return out;
}

// Gives an empty string when the output cannot be opened, which both callers take as not run.
std::string show(const std::string& folder, const std::string& text) {
    if (!shell::proff(nullptr, folder)) return {};
    shell::reportWrite(text);
    return shell::prshow();
}

}  // namespace

TextRunResult fyrrep(const Context& c, int vtaxstat, const ui::Ask& ask) {
    TextRunResult out;
    const auto lines = readLines(c, ask, vtaxstat, out.listed);
    if (!lines) return out;
    writeTass(c);
    out.output = show(c.zarel(), taxChecklistText(c, *lines, vtaxstat, true, false));
    out.ran = !out.output.empty();
    return out;
}

TextRunResult yrrep(const Context& c, int vtaxstat, report::TextPrinter* printer, const ui::Ask& ask) {
    TextRunResult out;
    const auto lines = readLines(c, ask, vtaxstat, out.listed);
    if (!lines) return out;
    if (printer) {
        const std::string landscape = report::orientationMessage(report::Orientation::Landscape);
        // Adds the request only to the message about landscape, recognised by its exact text;
        // others pass through unchanged.
        const ui::Ask told = [&](const std::string& text, int flags) {
            return ask(text == landscape ? text + "\rPlease do it again" : text, flags);
        };
        const std::string text = taxChecklistText(c, *lines, vtaxstat, false, true);
        const report::PrintOutcome o = report::printText(
            text, {report::Orientation::Landscape, 7, true, ui::style::Exclamation}, *printer, told);
        // When printing, writeTass() waits for a print that succeeded, while the path below calls
        // it before the text is shown. `output` stays as it was, since no file is shown.
        out.ran = o == report::PrintOutcome::Printed;
        if (out.ran) writeTass(c);
        return out;
    }
    writeTass(c);
    out.output = show(c.appDir, taxChecklistText(c, *lines, vtaxstat, false, false));
    out.ran = !out.output.empty();
    return out;
}

}  // namespace tav::salaryreports
