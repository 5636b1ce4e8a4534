// The paper Form 24Q of AY 2014-15 on: page 1 with its challan table, the challan
// continuation pages, one Annexure I for every challan and, in quarter 4, Annexure II.
#include <functional>

#include "company/tablekit.h"
#include "registers/paper24q.h"
#include "registers/paperform.h"
#include "shell/wpstc_format.h"
#include "statements/form24q.h"

namespace tav::registers {

namespace kit = company::kit;
using statements::ChallanRowData;
using statements::salary::SalaryLinkRow;

std::vector<std::string> page24qVerification(const PaperContext& c, bool older) {
    std::vector<std::string> lines = verificationLines(c);
    // The older layout drops the character in column 187 (offset 186) of these four lines, and
    // what follows moves one column left. `erase` throws when the offset lies beyond the end, so
    // `verificationLines` must give at least six lines and keep these four at 186 characters or
    // more.
    if (older)
        for (size_t i : {size_t(0), size_t(2), size_t(3), size_t(5)}) lines[i].erase(186, 1);
    return lines;
}

// Page 1 of both layouts from the title to the page foot; the older layout has a
// shorter box and closes some of its lines one column earlier.
void writePage24q(PaperText& out, const PaperContext& c, bool older, const std::function<void(PaperText&)>& table) {
    out.line(centred("FORM NO. 24Q", 120));
    out.line(centred("[See section 192 and rule 31A]", 190));
    out.line(centred("Quarterly statement of deduction of tax under sub-section (3) of section 200 of I.T.Act,1961 in "
                     "respect of Salary for the quarter ended " +
                         c.period.vper,
                     190));
    out.line(std::string(187, '-') + "\xBF");
    auto put = [&](Line l) { out.line(framed(std::move(l))); };
    // Closes the line itself at column 187 instead of going through `framed`. The bars are written
    // last and so win over text in columns 1 and 187.
    auto put187 = [&](Line l) { out.line(l.widen(187).bar(1).bar(187)); };
    put(item(2, "1. (a) Tax Deduction Account Number", c.vtan)
            .at(93, "(d) Assessment Year")
            .at(174, ":")
            .at(176, fitted(c.year, 7)));
    put(item(5, "(b) Permanent Account Number", c.vpan_emr)
            .at(93, "(e) Has any statement been filed earlier for this quarter (Yes/No)")
            .at(174, ":"));
    put(item(5, "(c) Financial Year", fitted(c.finYear, 7))
            .at(93, "(f) If answer of (e) is 'Yes',then Provisional Receipt No. of original statement")
            .at(174, ":"));
    put(Line());
    put(Line().at(2, "2. Particulars of the deductor"));
    if (older) {
        put(item(5, "(a) Name", c.vcname));
        put(item(5, "(b) Type of deductor"));
        put(item(5, "(c) Branch/ division"));
    } else {
        put(item(5, "(a) Name of the employer", c.vcname));
        put(Line().at(5, "(b) Type of deductor"));
        put(item(9, "if Central/State Government Name"));
        put(item(9, "AIN Code of PAO/TO/CDDO"));
        put(item(5, "(c) TAN Registration No."));
    }
    // Serves both the deductor's block and the responsible person's, so a change here shows in
    // both.
    auto contact = [&] {
        if (older) {
            put(item(9, "Telephone No."));
            put(item(9, "E-mail"));
            return;
        }
        put(item(9, "Telephone No.").at(95, "Alternate Telephone No. :"));
        put(item(9, "E-mail").at(95, "Alternate email").at(119, ":"));
    };
    put(item(5, "(d) Address : Flat No.", c.vcadd[0]));
    put(item(9, "Name of Premises/Building", c.vcadd[1]));
    put(item(9, "Road/Street/Lane", c.vcadd[2]));
    put(item(9, "Area/Locality", c.vcadd[3]));
    // Only the deductor's pin code moves with the layout, its value at column 112 or 127; the
    // responsible person's below stays at 112 in both.
    if (older) put(item(9, "Town/City/District", c.vcadd[4]).at(101, "Pin Code :").at(112, c.vcpin));
    else put(item(9, "Town/City/District", c.vcadd[4]).at(101, "Pin Code").at(125, ":").at(127, c.vcpin));
    put(item(9, "State", c.vcstate));
    contact();
    put(Line());
    put(Line().at(2, "3. Particulars of the person responsible for deduction of tax"));
    put(item(5, "(a) Name", c.vc_r_per));
    put(item(5, "(b) Address : Flat No.", c.vc_r_ad[0]));
    put(item(9, "Name of Premises/Building", c.vc_r_ad[1]));
    put(item(9, "Road/Street/Lane", c.vc_r_ad[2]));
    put(item(9, "Area/Locality", c.vc_r_ad[3]));
    put(item(9, "Town/City/District", c.vc_r_ad[4]).at(101, "Pin Code :").at(112, c.vpin));
    put(item(9, "State", c.vc_r_state));
    contact();
    if (!older) put(item(9, "Mobile No."));
    put(Line());
    put(Line().at(2, "4. Details of tax deducted and paid to the credit of the Central Govenment :"));
    // The caller's function writes its rows straight to the sheet between items 4 and 5, so it
    // must write whole lines and no eject, which would split page 1.
    table(out);
    const char* const five[] = {
        "5. Details of salary paid and tax deducted thereon from the employees [(i) Enclose Annexure I along with "
        "each quarterly statement having details for the relevent quarter; (ii) Enclose",
        "Annexure II along with the last quarterly statement, i.e. for the quarter ending 31st March, having the "
        "details for the whole Financial Year"};
    if (older) {
        put187(Line().at(2, five[0]));
        put187(Line().at(5, five[1]));
    } else {
        put(Line().at(2, five[0]));
        put(Line().at(5, five[1]));
    }
    for (const std::string& l : page24qVerification(c, older)) out.line(l);
    out.rule(188);
    // Numbers the page and ejects it, so whatever the caller writes next begins a new sheet.
    out.foot();
}

namespace {

// The line of column numbers, 301 to 313. Page 1 and the continuation pages both pass it to
// `wideChallanHeadings`, which keeps their numbering the same.
constexpr const char* kNumbers =
    "|   |   301    |   302    |   303    |   304    |   305    |   306    |   307    |    308   |   309    |    310   |    311   |    312   |        313          |                            |";

// Opens a continuation page with the deductor's TAN and name above the table headings. `first` is
// set for the page that also carries the annexure titles and adds a blank line after the name.
void continuationHead(PaperText& out, const PaperContext& c, bool first) {
    out.line(std::string(187, '-') + "\xBF");
    out.line(framed(Line().at(5, "Tax Deduction Account Number").at(54, ":").at(56, c.vtan)));
    out.line(framed(Line()));
    out.line(framed(Line().at(5, "Name").at(54, ":").at(56, c.vcname)));
    if (first) out.line(framed(Line()));
    wideChallanHeadings(out, kNumbers, true);
}

// ---- Annexure I ----

constexpr int kBars[] = {1, 6, 15, 26, 62, 71, 82, 93, 104, 115, 126, 137, 148, 159, 170, 181, 192};
// 17 bars enclose 16 cells, and cell i is column 314 + i of the form: cell 7 is 321, cell 12 is
// 326.
constexpr int kCells = int(std::size(kBars)) - 1;
// The three heading lines of each cell, 314 to 329.
constexpr const char* kHeads[kCells][3] = {
    {"Sr.", "No.", ""},           {"Employee", "refer.", "no"}, {"PAN of", "the", "Employee"},
    {"Name of the Employee", "", ""}, {"Section", "Code", ""},    {"Date of", "Payment/", "Credit"},
    {"Date of", "Deduction", ""}, {"Amount", "Paid or", "Credited"}, {"TAX", "", ""},
    {"Surcharge", "", ""},        {"Education", "Cess", ""},    {"Total", "TDS", ""},
    {"Total", "TDS", "Deposited"}, {"Date of", "Deposit", ""},  {"Reason for", "Non Deduc/", "Lower Ded"},
    {"No. of", "Certificat", "u/s 197"},
};

// The columns strictly between two bars: cell 7 lies between 93 and 104, so it runs from 94 to 103
// and is 10 wide.
int from(int cell) { return kBars[cell] + 1; }
int to(int cell) { return kBars[cell + 1] - 1; }

// The empty row that the other rows are written over. A text no wider than its cell leaves the
// bars standing. The loop draws the left bars and the return adds the closing one at 192.
Line rowBars(bool dashes = false) {
    Line l;
    for (int i = 0; i < kCells; ++i) {
        l.bar(kBars[i]);
        if (dashes) l.dashes(from(i), to(i));
    }
    return l.bar(kBars[kCells]);
}

void anhead(PaperText& out) {
    out.line();
    out.rule(192);
    for (int k = 0; k < 3; ++k) {
        Line l = rowBars();
        for (int i = 0; i < kCells; ++i) l.at(from(i), centred(kHeads[i][k], to(i) - from(i) + 1));
        out.line(l);
    }
    out.line(rowBars());
    Line numbers = rowBars();
    for (int i = 0; i < kCells; ++i) numbers.at(from(i), centred(std::to_string(314 + i), to(i) - from(i) + 1));
    out.line(numbers);
    out.line(rowBars(true));
}

// What the totals row adds: the columns 321 to 326 of the rows printed.
struct Sums {
    Decimal paid, tax, sur, cess, tds, deposited;
};

class AnnexureOne {
public:
    AnnexureOne(PaperText& out, const PaperContext& c, Salary24Q& s) : out_(out), c_(c), s_(s) {
        // The closing text depends on the context alone, so it is made once and repeated under
        // every annexure. Its columns count on the 30 characters of `dotted`: the name from 117
        // and five dots end at 151, the designation takes 152 to 181 and the last dots start at
        // 182.
        const std::string person = dotted(c.vc_r_per), designation = dotted(c.vc_r_des);
        verification_ = {
            Line().at(1, "\"VERIFICATION\"").text(),
            Line().at(1, "I,").at(4, person).at(35, "hereby certify that all particulars furnished above are correct and complete.").text(),
            std::string(),
            std::string(),
            Line().at(1, "Place:").at(8, c.vplace).at(145, person + ".......").text(),
            Line().at(123, "Signature of person responsible for deducting tax at source").text(),
            Line()
                .at(45, "Name and Designation of person responsible for deducting tax at source:")
                .at(117, person + ".....")
                .at(152, designation)
                .at(182, "..")
                .text(),
            Line().at(2, "Date :").at(9, dateCell(c.vc_r_date)).text(),
        };
    }

    // Writes the challan's box, a row for each usable link, under the last challan also the
    // employees paid without tax, then the totals and the verification. It ends with `eject` and
    // not `foot`, so these sheets carry no page number and leave the counter as it is.
    void write(const ChallanRowData& ch, const std::vector<SalaryLinkRow>& links, bool last, bool quarterDeposited) {
        const statements::ChallanValues& v = ch.values;
        out_.line(centred("Annexure I - Deductee wise break-up of TDS", 185));
        out_.line();
        out_.line(centred("Details of salary paid and tax deducted thereon from the employees ", 185));
        out_.line();
        out_.line(Line().at(6, "Tax Deduction Account Number").at(55, ":").at(57, c_.vtan));
        out_.line();
        out_.line(Line().at(6, "Name of Employer").at(55, ":").at(57, c_.vcname));
        out_.line();
        Decimal allocated;
        // Summed ahead of the rows because the box that shows it stands above the table.
        for (const SalaryLinkRow& l : links) allocated += l.amount;
        out_.rule(67);
        auto box = [&](int col, const char* label, const std::string& value) {
            Line l;
            l.bar(1).at(col, label).at(51, ":").at(53, fitted(value, 10)).bar(67);
            out_.line(l);
        };
        box(3, "BSR Code of the branch where tax is deposited", v.bankCode);
        box(3, "Date on which challan deposited", dateCell(v.depositDate));
        box(3, "Challan Serial No.", v.challan);
        box(3, "Amount as per Challan", shell::ssall(v.tds + v.surcharge + v.cess, 10));
        // This label takes two lines, so the first is drawn without a colon and a value; the next
        // call of `box` completes it.
        out_.line(Line().bar(1).at(3, "Total TDS to be allocated among deductees as in").bar(67));
        box(4, "the vertical total of col. 326", shell::ssall(allocated, 10));
        box(3, "Interest", shell::ssall(v.interest, 10));
        out_.rule(67);
        anhead(out_);

        Sums sums;
        int serial = 0;
        for (const SalaryLinkRow& l : links) {
            if (!s_.safe(l.code)) continue;
            const statements::salary::Employee* e = s_.src.employee(l.code);
            const statements::salary::Assessee* a = s_.src.assessee(l.code);
            // The month is tested before it serves as an index into the employee's arrays, which
            // are read at 1 to 12 and not from 0. A skipped link uses up no serial number, since
            // `serial` is raised only for a printed row.
            if (!e || !a || l.month < 1 || l.month > 12) continue;
            const size_t m = size_t(l.month);
            const Decimal paid = s_.src.monthSalary(l.code, l.month);
            // Splits the link's amount with the help of the month's deduction, its tax, surcharge
            // and cess, and the salary paid. The parts fill columns 322 to 325, while 326 takes
            // the link's amount itself.
            const statements::SalaryLinkParts p =
                statements::linkParts(l.amount, e->tds[m], e->tax[m], e->sur[m], e->cess[m], paid);
            Line row = employeeRow(++serial, l.code, a, l.month, paid);
            // `plain` prints a nil figure as 0, unlike `amount` in the totals row, which leaves it
            // blank.
            row.plain(from(8), to(8), p.tax)
                .plain(from(9), to(9), p.surcharge)
                .plain(from(10), to(10), p.cess)
                .plain(from(11), to(11), p.deducted)
                .plain(from(12), to(12), l.amount)
                .date(from(13), l.deposit);
            out_.line(row);
            sums.paid += paid;
            sums.tax += p.tax;
            sums.sur += p.surcharge;
            sums.cess += p.cess;
            sums.tds += p.deducted;
            sums.deposited += l.amount;
        }
        // These rows come from no link, so they are tied to the last challan to appear once in the
        // whole form.
        if (last && quarterDeposited) {
            // The three months of the quarter: quarter 3 gives 7 to 9. The month is the outer
            // loop, so an employee who qualifies in all three gets three rows, one in each month's
            // group.
            for (int m = c_.vperiod * 3 - 2; m <= c_.vperiod * 3; ++m)
                for (const std::string& code : s_.src.employeeOrder()) {
                    // The employee is read without a null test, so each code of `employeeOrder`
                    // must have one.
                    if (!s_.src.employee(code)->tax[size_t(m)].isZero()) continue;
                    const statements::salary::Assessee* a = s_.src.assessee(code);
                    // An employee with this PAN text gets no row here, but one without an assessee
                    // record does, with PAN and name blank.
                    if (a && kit::trim(a->pan) == "PANNOTAVBL") continue;
                    // Asked after the tax and PAN tests, so a code dropped by those is not put to
                    // `safe` here.
                    if (!s_.safe(code)) continue;
                    const Decimal paid = s_.src.monthSalary(code, m);
                    if (paid <= Decimal()) continue;
                    // Serial numbers go on from the rows above. Only the salary is filled in and
                    // added up; the cells from column 322 on stay blank.
                    out_.line(employeeRow(++serial, code, a, m, paid));
                    sums.paid += paid;
                }
        }
        out_.line(rowBars(true));
        Line total = rowBars();
        total.amount(from(7), to(7), sums.paid)
            .amount(from(8), to(8), sums.tax)
            .amount(from(9), to(9), sums.sur)
            .amount(from(10), to(10), sums.cess)
            .amount(from(11), to(11), sums.tds)
            .amount(from(12), to(12), sums.deposited);
        out_.line(total);
        out_.rule(193);
        for (const std::string& l : verification_) out_.line(l);
        out_.eject();
    }

private:
    // Cells 314 to 321 of an employee's month; the rest blank.
    Line employeeRow(int serial, const std::string& code, const statements::salary::Assessee* a, int month,
                     Decimal paid) {
        Line row = rowBars();
        // The code cell is 8 wide: two blanks, the code cut or filled to 5, and one blank. Columns
        // 319 and 320 both show the month's payment date.
        row.plain(from(0), to(0), Decimal(int64_t(serial)))
            .at(from(1), "  " + fitted(code, 5) + " ")
            .cell(from(2), to(2), a ? a->pan : std::string())
            .cell(from(3), to(3), a ? a->name : std::string())
            .at(from(4) + 2, "92B")
            .date(from(5), s_.src.paid(month))
            .date(from(6), s_.src.paid(month))
            .plain(from(7), to(7), paid);
        return row;
    }

    PaperText& out_;
    const PaperContext& c_;
    Salary24Q& s_;
    std::vector<std::string> verification_;
};

}  // namespace

PaperOutput npfile24q(const PaperContext& c) {
    const std::vector<ChallanRowData> list = challans24q(c);
    // The limit counts nil challans too, though they are not printed. Up to nine challans go into
    // the table of page 1; from ten on they go to the continuation pages.
    const bool annexed = list.size() >= 10;
    // Must be complete before `writePage24q` runs, because the function passed to it closes the
    // table with these totals.
    ChallanTotals all;
    for (const ChallanRowData& ch : list)
        if (!ch.values.amount.isZero()) all.add(ch.values);

    PaperText out;
    writePage24q(out, c, false, [&](PaperText& o) {
        wideChallanHeadings(o, kNumbers, false);
        if (annexed) {
            wideAnnexedRows(o);
        } else {
            // The number is the place in the list, not a count of printed rows: when the second of
            // three challans is nil, the rows are numbered 1 and 3.
            for (size_t i = 0; i < list.size(); ++i)
                if (!list[i].values.amount.isZero()) wideChallanRow(o, i + 1, list[i].values);
        }
        wideChallanClose(o, all, 159);
    });
    if (annexed) {
        out.line(centred("ANNEXURE To Sl. No 4", 120));
        out.line(centred("Details of tax deducted and paid to the credit of the Central Govenment", 135));
        continuationHead(out, c, true);
        // Not reset at a page break, so each full page closes with the sum from the first challan
        // on.
        ChallanTotals running;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].values.amount.isZero()) {
                wideChallanRow(out, i + 1, list[i].values);
                running.add(list[i].values);
            }
            // Breaks by place in the list, nil challans included, so a page that has some shows
            // fewer than 50 rows.
            if ((i + 1) % 50 == 0) {
                wideChallanClose(out, running, 158, true);
                out.rule(188);
                out.foot();
                continuationHead(out, c, false);
            }
        }
        wideChallanClose(out, all, 158, true);
        out.rule(188);
        out.foot();
    }

    // One salary object serves both annexures, so its message is read only after both are written.
    Salary24Q s(c.year);
    // Runs parallel to `list`: links[i] holds the links of list[i].
    const std::vector<std::vector<SalaryLinkRow>> links = links24q(c, list);
    AnnexureOne annexure(out, c, s);
    // Nil challans get an annexure too, though they have no row in the challan table. With an
    // empty list nothing is written here, so the employees paid without tax are not listed either.
    for (size_t i = 0; i < list.size(); ++i)
        annexure.write(list[i], links[i], i + 1 == list.size(), !all.v[6].isZero());
    if (c.vperiod == 4) anii(out, c, annexureTwoRows(c, s));
    PaperOutput result;
    result.text = out.bytes();
    // The message goes to `afterwards` and stays out of the form's text; when it is empty nothing
    // is added.
    if (std::string m = s.refusedMessage(); !m.empty()) result.afterwards.push_back(m);
    return result;
}

}  // namespace tav::registers
