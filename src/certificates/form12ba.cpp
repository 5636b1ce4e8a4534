/*
 * Produces the perquisites statement for a list of employees, either as fixed-width text to print
 * or view, or as blocks in a workbook. Both runs take the same path: check the company, read the
 * employer and the year's rows once, then fill a fresh statement for each code, add the employee's
 * own salary and perquisite tables, and lay it out. YearRows::fill has to come before
 * readEmployeeRows, which needs the code and regime it sets. Both layouts draw on one table of
 * sixteen kinds, whose index is also that of the statement's perks.
 */
#include "certificates/form12ba.h"

#include <cstdio>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/report/textprint.h"
#include "platform/strings/strings.h"
#include "platform/workbook/opensaved.h"
#include "shell/textreport.h"
#include "shell/wpstc_dates.h"
#include "certificates/certfigures.h"
#include "statements/form24q_sd.h"

namespace tav::certificates {

using dbf::RecordView;
using dbf::Table;
using strings::rtrimmed;
using strings::trimmed;

namespace {

// ---------------------------------------------------------------- text pieces

std::string padTo(std::string_view s, size_t width, char fill = ' ') {
    // The result has exactly width bytes, cut or filled on the right, which keeps the columns of
    // the text aligned: "abc" at width 5 becomes "abc" and two blanks.
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, fill);
    return out;
}

// Right-aligns a whole number in ten columns: 1250 comes out as six blanks and four digits. A
// number of more than ten characters is not cut, so it pushes the rest of its line to the right.
std::string amount10(Decimal d) {
    char b[32];
    std::snprintf(b, sizeof b, "%10lld", static_cast<long long>(d.toInt()));
    return b;
}

// Cuts a text of 80 or more characters to 80. A shorter one is filled to 80, the odd blank going
// to the right: 13 characters get 33 blanks before and 34 after.
std::string centred80(std::string_view text) {
    const std::string t = trimmed(text);
    if (t.size() >= 80) return t.substr(0, 80);
    const size_t pad = (80 - t.size()) / 2;
    return std::string(pad, ' ') + t + std::string(80 - pad - t.size(), ' ');
}

std::string cut(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(s.size(), n))); }

// The 16 kinds of perquisites: the text's first line of each (with the line that
// continues it, if any) and the workbook's name.
struct Kind {
    const char* text;
    // Null when the kind fits on one line of the text. The text's column is 37 wide with a leading
    // blank, so each piece may have at most 36 characters before padTo cuts it.
    const char* more;
    const char* sheet;
};
// The order is fixed: entry k belongs to s.perks[k] and to entry k of the field lists in
// readPerquisites, and k + 1 is the printed serial number. Moving an entry here alone would put
// amounts against the wrong kind.
const Kind kKinds[16] = {
    {"Accommodation", nullptr, "Accommodation"},
    {"Cars/Other automotive", nullptr, "Cars/Other automotive"},
    {"Sweeper,gardener,watchman or", "personal attendant", "Sweeper,gardener,watchman or personal attendant"},
    {"Gas, electricity, water", nullptr, "Gas, electricity, water"},
    {"Interest free or concessional loans", nullptr, "Interest free or concessional loans"},
    {"Holiday expenses", nullptr, "Holiday expenses"},
    {"Free or concessional travel", nullptr, "Free or concessional travel"},
    {"Free meals", nullptr, "Free meals"},
    {"Free Education", nullptr, "Free Education"},
    {"Gifts, vouchers etc.", nullptr, "Gifts, vouchers etc."},
    {"Credit card expenses", nullptr, "Credit card expenses"},
    {"Club expenses", nullptr, "Club expenses"},
    {"Use of movable assets by employees", nullptr, "Use of movable assets by employees"},
    {"Transfer of assets to employees", nullptr, "Transfer of assets to employees"},
    {"Value of any otherbenefits/amenities", " /services/privilege",
     "Value of any other benefits/amenities/services/privilege"},
    {"Stock options(non-qualified options)", nullptr, "Stock options(non-qualified options)"},
};

// Finds the first row of this company and year, comparing without outer blanks. A table lacking
// either key field gives the same empty result as one with no matching row.
std::optional<uint32_t> rowOf(const Table& t, const Context& c) {
    const int code = t.fieldIndex("ccode"), year = t.fieldIndex("year");
    if (code < 0 || year < 0) return std::nullopt;
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        if (trimmed(v.text(code)) == c.ccode && trimmed(v.text(year)) == c.year) return r;
    }
    return std::nullopt;
}

// A field the table does not have reads as 0, so tables with fewer columns can still be used.
Decimal field(const RecordView& v, const Table& t, const char* name) {
    const int i = t.fieldIndex(name);
    return i < 0 ? Decimal() : v.number(i);
}

}  // namespace

// ---------------------------------------------------------------- reading

Employer readEmployer(const Context& c) {
    // what a stored text holds of line breaks and the like stays out of every line
    using strings::cleanName;
    Employer e;
    e.cname = cleanName(trimmed(c.cname));
    // Fifteen blanks are the value when company2 or its row is absent, the same width as a name
    // that was found, so the declaration line of the text keeps its shape.
    e.son = std::string(15, ' ');
    {
        const Table t = Table::open(paths::join({c.appDir, "company"}));
        if (const auto r = rowOf(t, c)) {
            const RecordView v = t.record(*r);
            // The stored fields are numbered from 1 and the array from 0: cadd1 goes to cadd[0]
            // and cadd5 to cadd[4].
            for (int i = 0; i < 5; ++i) e.cadd[i] = cleanName(rtrimmed(v.text("cadd" + std::to_string(i + 1))));
            e.tan = cleanName(trimmed(v.text("tan_no")));
            e.circle = cleanName(trimmed(v.text("tds_circle")));
            e.city = cleanName(trimmed(v.text("ccity")));
            e.state = cleanName(trimmed(v.text("cstate")));
            e.pin = cleanName(trimmed(v.text("cpin")));
            e.pan = cleanName(trimmed(v.text("cpan_no")));
            e.person = cleanName(trimmed(v.text("c_r_person")));
            e.design = cleanName(trimmed(v.text("c_r_design")));
            e.date = v.date("c_r_date");
        }
    }
    // This table is optional, unlike company above, which is opened without asking whether it
    // exists.
    const std::string second = paths::join({c.appDir, "company2"});
    if (Table::exists(second)) {
        const Table t = Table::open(second);
        if (const auto r = rowOf(t, c)) e.son = padTo(cleanName(t.record(*r).text("c_r_son")), 15);
    }
    return e;
}

// Works in three passes: the year's employees, the tax of each code, then the tax of each person.
// The last pass needs the results of both others. Rows of other years are skipped, so the maps
// hold a single year.
YearRows YearRows::read(const Context& c) {
    YearRows out;
    const std::string zarel = c.zarel();
    {
        const Table t = Table::open(paths::join({zarel, "assessee"}));
        const int year = t.fieldIndex("year"), code = t.fieldIndex("code");
        for (uint32_t r : t.rows()) {
            const RecordView v = t.record(r);
            if (trimmed(v.text(year)) != c.year) continue;
            const std::string k = trimmed(v.text(code));
            if (out.employees_.count(k)) continue;   // the first row of a code and year is the employee's
            Employee e;
            e.fname = strings::cleanName(rtrimmed(v.text("fname")));
            e.mname = strings::cleanName(rtrimmed(v.text("mname")));
            // The name stays uncleaned here because it becomes part of the person key below; fill
            // cleans it, and the PAN, when they are copied for printing.
            e.name = rtrimmed(v.text("name"));
            e.n1 = strings::cleanName(rtrimmed(v.text("n1")));
            e.pan = trimmed(v.text("panno"));
            const int taxon = t.fieldIndex("taxon");
            // The new regime is marked by 2 in taxon. Another value, or a table without the field,
            // leaves the employee under the old regime.
            e.newRegime = taxon >= 0 && v.number(taxon).toInt() == 2;
            // one person across codes only under a real PAN and the same name
            if (statements::realPan(e.pan)) e.personKey = e.pan + '\n' + e.name;
            out.employees_.emplace(k, std::move(e));
        }
    }
    {
        const Table t = Table::open(paths::join({zarel, "empmast"}));
        const int year = t.fieldIndex("year"), code = t.fieldIndex("code");
        int ded[12];
        // The field positions are looked up once, before the rows are read; a month whose field is
        // missing is left out of the sum.
        for (int m = 0; m < 12; ++m) ded[m] = t.fieldIndex("t_ded" + std::to_string(m + 1));
        for (uint32_t r : t.rows()) {
            const RecordView v = t.record(r);
            if (trimmed(v.text(year)) != c.year) continue;
            Decimal sum;
            for (int m = 0; m < 12; ++m)
                if (ded[m] >= 0) sum += v.number(ded[m]);
            // Adds instead of assigning, so several rows of one code in the year are summed.
            out.taxByCode_[trimmed(v.text(code))] += sum;
        }
    }
    for (const auto& [code, e] : out.employees_)
        if (!e.personKey.empty()) {
            const auto tax = out.taxByCode_.find(code);
            // Codes that share a person key are added together: if codes 12 and 40 carry the same
            // real PAN and name with tax of 3000 and 5000, both later show 8000 as the person's
            // tax and keep their own 3000 and 5000 as the code's. A code without empmast rows adds
            // 0 but still creates the entry.
            out.taxByPerson_[e.personKey] += tax == out.taxByCode_.end() ? Decimal() : tax->second;
        }
    return out;
}

// Returns false and leaves the statement untouched when the code has no assessee row in the year;
// both runs then pass over that code.
bool YearRows::fill(const std::string& code, Statement12BA& s) const {
    const auto it = employees_.find(code);
    if (it == employees_.end()) return false;
    const Employee& e = it->second;
    s.code = code;
    s.fname = e.fname;
    s.mname = e.mname;
    s.name = strings::cleanName(e.name);
    s.n1 = e.n1;
    s.pan = strings::cleanName(e.pan);
    s.newRegime = e.newRegime;
    const auto own = taxByCode_.find(code);
    s.taxOfCode = own == taxByCode_.end() ? Decimal() : own->second;
    // The lookup cannot fail, since read made an entry for each employee with a key. Without a key
    // the person's tax is simply that of the code.
    s.taxOfPerson = e.personKey.empty() ? s.taxOfCode : taxByPerson_.at(e.personKey);
    return true;
}

namespace {
void readPerquisites(const Context& c, const std::string& folder, Statement12BA& s);
}  // namespace

// Expects a statement just filled by YearRows::fill and completes it with the director mark, the
// perquisites and the salary income. If the salary table is missing, the own row stays empty and
// the figures are still worked out.
void readEmployeeRows(const Context& c, Statement12BA& s) {
    const std::string folder = c.employeeFolder(s.code);
    // the salary of this employer as the certificates have it, for the regime
    statements::SalaryDetailInputs in;
    in.assessmentYear = c.year;
    in.code = s.code;
    in.newRegime = s.newRegime;

    const std::string salary = paths::join({folder, "salary"});
    if (Table::exists(salary)) {
        const Table t = Table::open(salary);
        const int year = t.fieldIndex("year"), name = t.fieldIndex("name");
        for (uint32_t r : t.rows()) {
            const RecordView v = t.record(r);
            // A row counts as this employer's own only when its name is blank; rows with a name
            // are passed over.
            if (trimmed(v.text(year)) != c.year || !trimmed(v.text(name)).empty()) continue;
            s.director = field(v, t, "nature") == Decimal(1);
            in.own.add(t, r, figureOwnFields());
            break;   // the first own row of the year
        }
    }
    // Has to run before the next line, which hands on the profits in lieu that it sums up.
    readPerquisites(c, folder, s);
    in.profitsInLieu = s.profitsInLieu;
    // Perquisites and profits enter the total and are taken off again, so they cancel out. Under
    // the old regime, salary 600000, perk_tax 50000, exemptions 40000 and employment tax 2400 give
    // 650000 - 40000 - 2400 - 50000 = 557600. The standard deduction and other employers' salary
    // are not part of this figure.
    s.salaryIncome = certificateFigures(in).salaryOtherThanPerquisites;
}

namespace {

// Adds to what the statement already holds, so it must be given a fresh one; a second call would
// double the amounts. Without an mperks table it changes nothing.
void readPerquisites(const Context& c, const std::string& folder, Statement12BA& s) {
    const std::string mperks = paths::join({folder, "mperks"});
    if (!Table::exists(mperks)) return;
    const Table t = Table::open(mperks);
    const int year = t.fieldIndex("year");
    // recovered and chargeable fields of rows 1 .. 16 (several fields are added)
    static const std::vector<std::vector<const char*>> kRecovered = {
        {"rent_f_emp"}, {"amt2"}, {"employee3"}, {"employee4"}, {"int5"}, {"employee6"}, {"employee7"},
        {"employee8"},  {"employee9"}, {"employee10"}, {"employee11"}, {"employee12"}, {"employee13"},
        {"employee14"}, {"o_empe_1", "o_empe_2", "o_empe_3"}, {}};
    // Field numbers and rows part ways after 14: row 15 adds the three o_amt_tax fields, and row
    // 16 reads amt_tax15. Row 16 has no recovered field, hence the empty list that ends the table
    // above.
    static const std::vector<std::vector<const char*>> kChargeable = {
        {"amt_tax1"},  {"amt_tax2"},  {"amt_tax3"},  {"amt_tax4"},  {"amt_tax5"}, {"amt_tax6"},
        {"amt_tax7"},  {"amt_tax8"},  {"amt_tax9"},  {"amt_tax10"}, {"amt_tax11"}, {"amt_tax12"},
        {"amt_tax13"}, {"amt_tax14"}, {"o_amt_tax1", "o_amt_tax2", "o_amt_tax3"}, {"amt_tax15"}};
    // Positions are resolved once for the whole table. A field that is missing stays in the list
    // as a negative position and is skipped when the rows are added up.
    std::array<std::vector<int>, 16> rec, chg;
    for (size_t k = 0; k < 16; ++k) {
        for (const char* f : kRecovered[k]) rec[k].push_back(t.fieldIndex(f));
        for (const char* f : kChargeable[k]) chg[k].push_back(t.fieldIndex(f));
    }
    const int lieu = t.fieldIndex("p_in_lieu"), paid = t.fieldIndex("o_emp_4");
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        // Several rows of the year are added together, for the sixteen kinds as well as for the
        // two amounts below.
        if (trimmed(v.text(year)) != c.year) continue;
        for (size_t k = 0; k < 16; ++k) {
            for (int i : rec[k])
                if (i >= 0) s.perks[k].recovered += v.number(i);
            for (int i : chg[k])
                if (i >= 0) s.perks[k].chargeable += v.number(i);
        }
        if (lieu >= 0) s.profitsInLieu += v.number(lieu);
        if (paid >= 0) s.employerTax += v.number(paid);
    }
}

}  // namespace

// ---------------------------------------------------------------- the text

std::string f12baText(const Context& c, const Employer& e, const Statement12BA& s) {
    // The result is one page of CRLF lines closed by a form feed, so the pages of several
    // employees can be joined by plain appending, as f12ba does.
    std::string out;
    auto line = [&](std::string_view l) {
        out += l;
        out += "\r\n";
    };
    // The label with its five blanks fills 52 columns and the colon and blank take two more, so
    // values begin after column 54. The indent of 54 in the next helper has to follow if this
    // width changes.
    auto item = [&](std::string_view label, std::string_view value) {
        line(padTo(std::string("     ") + std::string(label), 52) + ": " + std::string(value));
    };
    auto more = [&](std::string_view value) { line(std::string(54, ' ') + std::string(value)); };

    const std::string employer = trimmed(cut(e.cname, 50));
    const std::string address = trimmed(e.cadd[0]) + "," + trimmed(e.cadd[1]) + "," + padTo(e.cadd[4], 25);
    std::string name;
    for (const std::string* part : {&s.fname, &s.mname})
        if (!trimmed(*part).empty()) name += trimmed(*part) + " ";
    // Blank first and middle names are left out together with their separating blank; the limit of
    // 40 applies to the joined name, so a long one loses its end.
    name = cut(name + trimmed(s.name), 40);

    line(centred80("FORM NO.12BA"));
    line(centred80("{See Rule 26A(2)(b)}"));
    line(centred80("Statement showing particulars of perquisites, other fringe benefits"));
    line(centred80("or amenities and profits in lieu of salary with value thereof"));
    line("");
    item("(1) Name and address of employer", employer);
    more(address.substr(0, 35));
    // The address goes on after its first 35 characters, for at most 70 more. The size test is
    // needed because substr throws when the start lies beyond the end; a shorter address gives an
    // empty line, which keeps the page's line count the same.
    more(address.size() > 35 ? address.substr(35, 70) : std::string());
    item("(2) TAN", e.tan);
    item("(3) TDS Assessment Range of the employer", e.circle);
    item("(4) Name,designation and PAN of employee", name);
    more(padTo(s.n1, 24) + "," + s.pan);
    line("     (5) Is the employee a director or a person");
    line(padTo(std::string(9, ' ') + "with substantial interest in company", 52) + ": " + (s.director ? "Yes" : "No"));
    item("(6) Income under the head `Salaries`", "Rs." + amount10(s.salaryIncome));
    item("(7) Financial Year", shell::prev(c.year));
    line("     (8) Valuation of Perquisites");

    const std::string rule = "     " + std::string(79, '-');
    line(rule);
    line("     |S.No|        Nature of Perquisite         | Value of |Amount, if | Amount of |");
    line("     |    |           (see rule 3)              |perquisite|   any     | perquisite|");
    line("     |    |                                     |  as per  | recovered | chargeable|");
    line("     |    |                                     |  rules   | from the  | to tax    |");
    line("     |    |                                     |          | employee  | col(3-4)  |");
    line("     |  1 |                 2                   |    3     |    4      |     5     |");
    line("     |----|-------------------------------------|----------|-----------|-----------|");
    // Writes one table line. Number 0 marks a continuation line with a blank serial number, and a
    // null perquisite leaves the three amount columns blank. The columns and bars add up to 79
    // characters, the length of the dashed rule, so a width changed here must be changed in the
    // headings and the rule too.
    auto body = [&](int no, std::string_view text, const Perquisite* p) {
        char num[16];
        if (no > 0)
            std::snprintf(num, sizeof num, "%3d.", no);
        else
            std::snprintf(num, sizeof num, "    ");
        std::string l = "     |" + std::string(num) + "|" + padTo(" " + std::string(text), 37) + "|";
        if (p)
            l += amount10(p->value()) + "|" + amount10(p->recovered) + " |" + amount10(p->chargeable) + " |";
        else
            l += std::string(10, ' ') + "|" + std::string(11, ' ') + "|" + std::string(11, ' ') + "|";
        line(l);
    };
    Perquisite total;
    for (int k = 0; k < 16; ++k) {
        body(k + 1, kKinds[k].text, &s.perks[size_t(k)]);
        // The second half of a long name gets its own line without amounts, since these already
        // stand on the first.
        if (kKinds[k].more) body(0, kKinds[k].more, nullptr);
        total.recovered += s.perks[size_t(k)].recovered;
        total.chargeable += s.perks[size_t(k)].chargeable;
    }
    body(17, "Other benefits or amenities", nullptr);
    body(18, "Total value of perquisites", &total);
    // The label takes two lines, and the amount is printed on the second.
    body(19, "Total value of profits in lieu of", nullptr);
    // Nothing is recovered on profits in lieu, so the whole sum is entered as chargeable.
    const Perquisite lieu{Decimal(), s.profitsInLieu};
    body(0, "salary as per 17(3)", &lieu);
    line(rule);

    line("     (9) Details of Tax :-");
    // A null amount prints the label and colon with nothing after them.
    auto tax = [&](std::string_view label, const Decimal* amount) {
        line("      " + padTo(label, 72) + ": " + (amount ? amount10(*amount) : std::string()));
    };
    // The text gives the tax of the person over their codes, and since (b) prints no amount, the
    // total in (c) is the same figure.
    tax("(a) Tax deducted from salary of the employee under section 192(1)", &s.taxOfPerson);
    tax("(b) Tax paid by employer on behalf of the employee under section 192(1A)", nullptr);
    tax("(c) Total Tax Paid", &s.taxOfPerson);
    tax("(d) Date of payment into Government treasury", nullptr);

    line("     DECLARATION BY EMPLOYER");
    line("     I " + padTo(e.person, 75));
    line("     S/o " + padTo(e.son, 15) + "  working as  " + padTo(e.design, 20) + " do hereby declare on behalf of ");
    line("     " + employer);
    line("     that the information given above is based on the books of account, documents and other ");
    line("     relevant records or information available with us  and  the details  of  value of each ");
    line("     such perquisite are in accordance with section 17 and rules framed thereunder and that");
    line("     such information is true and correct.");
    line("     Place : " + padTo(e.city, 15) + std::string(30, ' ') + std::string(32, '.'));
    // An empty date is replaced by ten blanks, so the words after it do not move to the left.
    line("     Date  : " + (e.date.isEmpty() ? std::string(10, ' ') : e.date.dmy()) + std::string(15, ' ') +
         "Signature of Person responsible for deduction of tax");
    line(std::string(38, ' ') + "Full Name    : " + padTo(e.person, 30, '.'));
    line(std::string(38, ' ') + "Designation  : " + padTo(e.design, 30, '.'));
    out += '\f';
    return out;
}

// ---------------------------------------------------------------- the workbook

workbook::PageSetup ef12baPageSetup() {
    workbook::PageSetup p;
    p.top = 18;
    p.bottom = 7.2;
    p.left = 54;
    p.right = 18;
    p.a4 = true;
    p.portrait = true;
    p.printGridlines = false;
    return p;
}

// One width for each of the columns A to E that ef12baBlock fills; a column added there needs a
// width here.
std::vector<double> ef12baWidths() { return {5, 41, 13, 13, 13}; }

workbook::Sheet ef12baBlock(const Context& c, const Employer& e, const Statement12BA& s, int& next) {
    using workbook::HAlign;
    using workbook::Range;
    using workbook::VAlign;
    workbook::Sheet b;
    constexpr int A = 1, B = 2, C = 3, D = 4, E = 5;
    // Just enough for the longest block: with five address lines and the tax row, the last row is
    // 54, which is 3 + 51. A row added to the layout needs a larger number here, or it would fall
    // outside the frame's edges and font.
    constexpr int kFrameRows = 51;
    auto row = [](int r) { return Range{r, A, r, E}; };
    // Puts a value in column C and merges it through E. It is also called with an empty text, to
    // merge the cells of rows that have no value.
    auto ce = [&](int r, std::string_view text) {
        b.setText(r, C, text);
        b.merge({r, C, r, E});
    };

    b.setText(1, A, "FORM NO.12BA");
    b.merge(row(1));
    b.setText(2, A, "[See Rule 26A(2)(b)]");
    b.merge(row(2));
    b.setText(3, A,
              "Statement showing particulars of perquisites, other fringe benefits or amenities and profits in "
              "lieu of salary with value thereof");
    b.merge(row(3));
    b.setFont({1, A, 2, E}, "Arial", 9);
    b.setFont(row(3), "Arial", 8);
    b.setAlign({1, A, 3, E}, HAlign::Centre);
    b.setFill(row(1), workbook::kGrey);
    b.setTopEdge(row(1), true);
    b.setLeftEdge({1, A, 3, A}, true);
    b.setRightEdge({1, E, 3, E}, true);
    b.setBottomEdge(row(3), true);

    // the frame of the block, drawn first and taken back below the block's end
    const Range frame{4, A, 3 + kFrameRows, E};
    b.setLeftEdge(frame, true);
    b.setRightEdges(frame, true);
    b.setFont(frame, "Arial", 8);

    // From here r is the row last written and moves on by ++r before each new row. Address lines
    // and the tax row are optional, so positions further down cannot be fixed numbers.
    int r = 4;
    b.setText(r, A, "1.");
    b.setText(r, B, "Name and address of employer");
    ce(r, e.cname);
    b.setWrap({r, C, r, E}, true);
    // Blank address lines take no row, so an employer with two filled lines has a block three rows
    // shorter than one with five.
    for (const std::string& a : e.cadd)
        if (!trimmed(a).empty()) ce(++r, trimmed(a));
    b.setText(++r, A, "2.");
    b.setText(r, B, "TAN");
    ce(r, e.tan);
    b.setText(++r, A, "3.");
    b.setText(r, B, "TDS Assessment Range of the employer");
    ce(r, e.circle);
    b.setText(++r, A, "4.");
    b.setText(r, B, "Name,designation and PAN of employee");
    ce(r, trimmed(s.name));
    ce(++r, trimmed(s.n1));
    ce(++r, s.pan);
    b.setText(++r, A, "5.");
    b.setText(r, B, "Is the employee a director or a person");
    ce(r, "");
    b.setText(++r, B, "with substantial interest in company");
    ce(r, s.director ? "Yes" : "No");
    b.setText(++r, A, "6.");
    b.setText(r, B, "Income under the head \"Salaries\"(other than perquisites)");
    ce(r, "Rs." + amount10(s.salaryIncome));
    b.setAlign({r, C, r, E}, HAlign::Left);
    b.setText(++r, A, "7.");
    b.setText(r, B, "Financial Year");
    ce(r, shell::prev(c.year));
    b.setText(++r, A, "8.");
    b.setText(r, B, "Valuation of Perquisites");
    ce(r, "");
    b.setBottomEdge(row(r), true);

    ++r;
    b.setText(r, A, "S.No");
    b.setText(r, B, "Nature of Perquisite (see rule 3)");
    b.setText(r, C, "Value of perquisite as per rules (Rs.)");
    b.setText(r, D, "Amount, if any recovered from the employee (Rs.)");
    b.setText(r, E, "Amount of perquisite chargeable to tax col(3-4) (Rs.)");
    b.setWrap(row(r), true);
    b.setVAlign(row(r), VAlign::Top);
    b.setAlign(row(r), HAlign::Centre);
    b.setFill(row(r), workbook::kGrey);
    b.setBottomEdge(row(r), true);
    ++r;
    for (int k = 1; k <= 5; ++k) b.setText(r, k, std::to_string(k));
    b.setAlign(row(r), HAlign::Centre);
    b.setBottomEdge(row(r), true);

    Perquisite total;
    for (int k = 0; k < 16; ++k) {
        const Perquisite& p = s.perks[size_t(k)];
        b.setText(++r, A, std::to_string(k + 1) + ".");
        b.setText(r, B, kKinds[k].sheet);
        b.setNumber(r, C, p.value());
        b.setNumber(r, D, p.recovered);
        b.setNumber(r, E, p.chargeable);
        total.recovered += p.recovered;
        total.chargeable += p.chargeable;
    }
    b.setText(++r, A, "17.");
    b.setText(r, B, "Other benefits or amenities");
    // The tax row appears only for a positive amount; at zero the block is one row shorter.
    const bool paid = s.employerTax > Decimal();
    if (paid) {
        b.setText(++r, B, "Tax on Perquisite");
        b.setNumber(r, C, s.employerTax);
        b.setNumber(r, E, s.employerTax);
        b.setBottomEdge(row(r), true);
    }
    // Keeps row 18 equal to the rows printed above it: with 30000 chargeable and 5000 of tax paid
    // by the employer, the chargeable total is 35000. The recovered total is left as it is,
    // because the tax row has no amount in that column.
    const Decimal extra = paid ? s.employerTax : Decimal();
    b.setText(++r, A, "18.");
    b.setText(r, B, "Total value of perquisites");
    b.setNumber(r, C, total.value() + extra);
    b.setNumber(r, D, total.recovered);
    b.setNumber(r, E, total.chargeable + extra);
    b.setText(++r, A, "19.");
    b.setText(r, B, "Total value of profits in lieu of salary as per 17(3)");
    b.setNumber(r, C, s.profitsInLieu);
    b.setNumber(r, D, Decimal());
    b.setNumber(r, E, s.profitsInLieu);
    b.setBottomEdge(row(r), true);

    // Merges B to D for the label and leaves E free for the amount.
    auto bd = [&](int at, std::string_view text) {
        b.setText(at, B, text);
        b.merge({at, B, at, D});
    };
    b.setText(++r, A, "9.");
    bd(r, "Details of Tax :-");
    bd(++r, "(a) Tax deducted from salary of the employee under section 192(1)");
    // The employer's part is taken off here so that (a) and (b) add up to (c): with 12000 for the
    // code and 2000 paid by the employer, the rows read 10000, 2000 and 12000. Unlike the text,
    // these rows use the tax of this code alone.
    b.setNumber(r, E, s.taxOfCode - s.employerTax);
    bd(++r, "(b) Tax paid by employer on behalf of the employee under section 192(1A)");
    b.setNumber(r, E, s.employerTax);
    bd(++r, "(c) Total Tax Paid");
    b.setNumber(r, E, s.taxOfCode);
    bd(++r, "(d) Date of payment into Government treasury");
    b.setBottomEdge(row(r), true);

    b.setText(++r, A, "DECLARATION BY EMPLOYER");
    b.merge(row(r));
    b.setAlign(row(r), HAlign::Centre);
    b.setBottomEdge(row(r), true);
    ++r;
    // The declaration is one cell merged over four rows; r is moved on by 3 afterwards to stand on
    // the last of them.
    const Range declaration{r, A, r + 3, E};
    b.setText(r, A,
              "I, " + trimmed(e.person) + "..son/daughter of " + trimmed(e.son) + "..working as " +
                  trimmed(e.design) + "..do hereby declare on behalf " + trimmed(cut(e.cname, 60)) +
                  ".....of that the information given above is based on the books of account, documents and other "
                  "relevant records or information available with us  and  the details  of  value of each such "
                  "perquisite are in accordance with section 17 and rules framed" +
                  " there under and that such information is true and correct.");
    b.merge(declaration);
    b.setAlign(declaration, HAlign::Justify);
    b.setVAlign(declaration, VAlign::Top);
    b.setWrap(declaration, true);
    r += 3;
    b.setBottomEdge({r, A, r, B}, true);

    b.setText(++r, A, "Place ");
    b.setText(r, B, e.city);
    ce(r, "");
    b.setText(++r, A, "Date ");
    b.setDate(r, B, e.date);
    b.setAlign({r, B, r, B}, HAlign::Left);
    ce(r, "Signature of Person responsible for deduction of tax");
    b.setText(++r, A, "Desi");
    b.setText(r, B, trimmed(e.design));
    ce(r, "Full Name : " + trimmed(e.person));
    b.setBottomEdge(row(r), true);

    // the frame's edges go again below the block
    if (r + 1 <= frame.lastRow) {
        // Without address lines and tax row the block ends at row 48, so the edges of rows 49 to
        // 54 are removed. The longest block ends at 54 and has nothing to remove.
        const Range rest{r + 1, A, frame.lastRow, E};
        b.setLeftEdge(rest, false);
        b.setRightEdges(rest, false);
    }
    // Tells the caller where to go on, two rows past the last one used: 50 for the shortest block,
    // 56 for the longest.
    next = r + 2;
    return b;
}

// ---------------------------------------------------------------- runs

namespace {

// Shows the reason and returns true when the company may not have this form. Both runs ask this
// first, before they read a table or create a file, and then return an empty result.
bool refused(const Context& c, const ui::Ask& ask) {
    const std::string fault = refusedCompany(c);
    if (fault.empty()) return false;
    ask(fault, ui::style::Stop);
    return true;
}

}  // namespace

RunResult f12ba(const Context& c, const std::vector<std::string>& codes, report::TextPrinter* printer,
                const ui::Ask& ask, const Progress& progress) {
    RunResult out;
    if (refused(c, ask)) return out;
    const Employer employer = readEmployer(c);
    const YearRows rows = YearRows::read(c);
    const dbf::ReadOnce once(paths::join({c.zarel(), c.form}));   // each employee's tables read once
    std::string text;
    for (const std::string& code : codes) {
        // Made anew for each code, because the perquisites are added to what the statement holds
        // and would otherwise carry over from the employee before.
        Statement12BA s;
        if (!rows.fill(code, s)) continue;
        readEmployeeRows(c, s);
        text += f12baText(c, employer, s);
        ++out.statements;
        // Skipped codes are not counted, so the progress may end below the total: two statements
        // out of three codes end at 2 of 3.
        if (progress) progress(out.statements, int(codes.size()));
    }
    // With a printer the joined pages go straight to it, and the run counts as done only if they
    // were printed. Without one the text is written as a report and shown.
    if (printer) {
        out.ran = report::printText(text, {report::Orientation::Portrait, 10, true}, *printer, ask) ==
                  report::PrintOutcome::Printed;
        return out;
    }
    // If this step is declined the run ends with ran still false, although the statements have
    // been counted.
    if (!shell::proff(nullptr, c.appDir)) return out;
    shell::reportWrite(text);
    out.output = shell::prshow();
    // An empty name from the viewer step means that there is no output, and the run is not
    // reported as done.
    out.ran = !out.output.empty();
    return out;
}

RunResult ef12ba(const Context& c, const std::vector<std::string>& codes, const ui::Ask& ask,
                 const Progress& progress) {
    RunResult out;
    if (refused(c, ask)) return out;
    const Employer employer = readEmployer(c);
    const YearRows rows = YearRows::read(c);
    const dbf::ReadOnce once(paths::join({c.zarel(), c.form}));   // each employee's tables read once
    // The file is named after the company code alone, so the 12BA workbook of a later run in the
    // same folder has the same path.
    const std::string target = paths::join({c.zarel(), c.ccode + ".XLSX"});
    workbook::Writer writer(target);
    workbook::BlockWriter blocks(writer, "FORM 12BA", ef12baPageSetup(), ef12baWidths());
    for (const std::string& code : codes) {
        Statement12BA s;
        if (!rows.fill(code, s)) continue;
        readEmployeeRows(c, s);
        int next = 0;
        workbook::Sheet block = ef12baBlock(c, employer, s, next);
        // The block is moved, not copied, and goes in with the row number that ef12baBlock
        // returned for it.
        blocks.add(std::move(block), next);
        ++out.statements;
        if (progress) progress(out.statements, int(codes.size()));
    }
    // The blocks are finished before the writer saves, so that the sheet is complete when the file
    // is written.
    blocks.finish();
    const workbook::SaveResult saved = writer.save();
    // If the saved workbook is not opened, the result keeps the count of statements but has
    // neither ran nor a path set.
    if (!openSaved(saved, ask)) return out;
    out.ran = true;
    out.output = saved.path;
    return out;
}

bool openSaved(const workbook::SaveResult& saved, const ui::Ask& ask) { return workbook::openSavedWorkbook(saved, ask); }

}  // namespace tav::certificates
