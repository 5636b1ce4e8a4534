// The paper Form 24Q before AY 2014-15: a challan table of twelve cells, continuation
// pages of 30 challans, Annexure I with each month's whole tax and no rows without
// tax, Annexure II at 10 employees a page in 147 columns.
#include <vector>

#include "company/tablekit.h"
#include "registers/paper24q.h"
#include "registers/paperform.h"
#include "shell/wpstc_format.h"

namespace tav::registers {

namespace kit = company::kit;
using statements::ChallanRowData;
using statements::ChallanValues;
using statements::salary::SalaryLinkRow;

namespace {

// ---- the challan table ----

const char* const kPageHead[] = {
    "|   -----------------------------------------------------------------------------------------------------------------------------------------------\xBF                                       |",
    "|   |  Sr. No. |   TDS    |Surcharge | Education| Interest |  Others  |Total Tax | Cheque / | BSR Code | Date on  |Transfer  |Whether tds deposited|                                       |",
    "|   |          |          |          |    cess  |          |          | Deposited|  DD No.  |          | which tax|voucher / | by book entry?      |                                       |",
    "|   |          |          |          |          |          |          |          |          |          | deposited|challan no|      Yes / No       |                                       |",
    "|   |----------------------------------------------------------------------------------------------------------------------------------------------|                                       |",
    "|   |   301    |   302    |   303    |   304    |   305    |   306    |    307   |   308    |    309   |    310   |    311   |        312          |                                       |",
    "|   |----------------------------------------------------------------------------------------------------------------------------------------------|                                       |",
};
// Complete lines, printed as they stand in place of the value rows. In the second one the cells
// from surcharge to others (columns 28 to 70) are run together to hold the text.
const char* const kAnnexedRows[] = {
    "|   |          |          |          |          |          |          |          |          |          |          |          |                     |                                      |",
    "|   |          |          As per annexure Attached         |          |          |          |          |          |          |                     |                                      |",
};
const char* const kContinuationHead[] = {
    "|   -----------------------------------------------------------------------------------------------------------------------------------------------\xBF                                       |",
    "|   |  Sl. No. |   TDS    |Surcharge | Education| Interest |  Others  |Total Tax | Cheque / | BSR Code | Date on  |Transfer  |Whether tds deposited|                                       |",
    "|   |          |          |          |    cess  |          |          | Deposited|  DD No.  |          | which tax|voucher / | by book entry?      |                                       |",
    "|   |          |          |          |          |          |          |          |          |          | deposited|challan no|      Yes / No       |                                       |",
    "|   |----------------------------------------------------------------------------------------------------------------------------------------------|                                       |",
    "|   |   301    |   302    |    303   |   304    |   305    |    306   |   307    |   308    |    309   |    310   |   311    |        312          |                                       |",
    "|   |----------------------------------------------------------------------------------------------------------------------------------------------|                                       |",
};
// Thirteen bars for twelve cells, ten columns wide except the last, which runs from 127 to 147.
// The headings above draw these borders as literal text, and `row` and `close` name the cell
// ranges as numbers (17 to 26 after the bar at 16), so a border has to be moved in all of these
// places together.
constexpr int kBars[] = {5, 16, 27, 38, 49, 60, 71, 82, 93, 104, 115, 126, 148};

// `amount` is the challan's own figure and not a sum of the five parts made here. The table has no
// cell for a fee, so none is totalled.
struct Totals {
    Decimal tds, surcharge, cess, interest, others, amount;
    void add(const ChallanValues& v) {
        tds += v.tds;
        surcharge += v.surcharge;
        cess += v.cess;
        interest += v.interest;
        others += v.others;
        amount += v.amount;
    }
};

// A line of the table closed by "|" in column `end` (187 on page 1, 188 after it).
Line closed(Line l, int end) { return l.widen(end).bar(1).bar(end); }

Line tableBars() {
    Line l;
    for (int b : kBars) l.bar(b);
    return l;
}

// `serial` comes from the caller, who counts places in the list and not printed rows. The last
// cell, on deposit by book entry, is left blank.
void row(PaperText& out, size_t serial, const ChallanValues& v, int end) {
    Line l = tableBars();
    l.at(8, shell::ssall(Decimal(int64_t(serial)), 5))
        .amount(17, 26, v.tds)
        .amount(28, 37, v.surcharge)
        .amount(39, 48, v.cess)
        .amount(50, 59, v.interest)
        .amount(61, 70, v.others)
        .amount(72, 81, v.amount)
        .amount(83, 92, Decimal(v.cheque))
        .cell(94, 103, v.bankCode)
        .date(105, v.depositDate)
        .cell(116, 125, v.challan);
    out.line(closed(l, end));
}

// Formats the totals it is given, so it serves the running total at a page break as well as the
// grand total. `end` has to be the one used for the rows above, or the right-hand bars do not line
// up.
void close(PaperText& out, const Totals& t, int end) {
    out.line(closed(Line().bar(5).dashes(6, 147).bar(148), end));
    Line total = tableBars();
    total.at(8, "Total")
        .plain(17, 26, t.tds)
        .plain(28, 37, t.surcharge)
        .plain(39, 48, t.cess)
        .plain(50, 59, t.interest)
        .plain(61, 70, t.others)
        .plain(72, 81, t.amount);
    out.line(closed(total, end));
    out.line(closed(Line().dashes(5, 148), end));
}

void continuationHead(PaperText& out, const PaperContext& c) {
    out.line(std::string(187, '-') + "\xBF");
    out.line(framed(Line().at(5, "Tax Deduction Account Number").at(54, ":").at(56, c.vtan)));
    out.line(framed(Line()));
    out.line(framed(Line().at(5, "Name").at(54, ":").at(56, c.vcname)));
    for (const char* h : kContinuationHead) out.line(h);
}

// ---- Annexure I ----

const char* const kAnnexureHead[] = {
    "  ---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------",
    "  | Sr.|Employee|  PAN of  | Name of the Employee                   |  Date of | Taxable  |  TDS     | Surcharge|Education | Total Tax|Total Tax |Date of   |Date of   |Reason for|",
    "  | No.|  refer.|   the    |                                        | Payment/ | amount on|          |          |  Cess    | deducted | deposited|deduction | deposit  |non deduct|",
    "  |    |  no    | Employee |                                        |  credit  |which tax |          |          |          |          |          |          |          |-ion/lower|",
    "  |    |        |          |                                        |          |deducted  |          |          |          |          |          |          |          |          |",
    "  |313 |  314   |   315    |               316                      |   317    |   318    |   319    |   320    |   321    |   322    |    323   |   324    |    325   |   326    |",
    "  |----|--------|----------|----------------------------------------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
};
// Fifteen bars for the fourteen cells of columns 313 to 326. The last cell, for the reason (169 to
// 178), has its borders but no value is written to it.
constexpr int kRowBars[] = {3, 8, 17, 28, 69, 80, 91, 102, 113, 124, 135, 146, 157, 168, 179};

Line rowBars() {
    Line l;
    for (int b : kRowBars) l.bar(b);
    return l;
}

struct Sums {
    Decimal taxable, tax, sur, cess, tds, deposited;
};

// Prints one annexure for each call of `write`, with sums and serial numbers starting afresh. It
// keeps references to the output, the context and the salary data, so these have to outlive it;
// the verification lines are its own, because they are repeated under each challan.
class AnnexureOne {
public:
    AnnexureOne(PaperText& out, const PaperContext& c, Salary24Q& s, std::vector<std::string> verification)
        : out_(out), c_(c), s_(s), verification_(std::move(verification)) {}

    void write(const ChallanValues& v, const std::vector<SalaryLinkRow>& links) {
        out_.line(centred("Annexure I - Deductee wise break-up of TDS", 135));
        out_.line(centred("Details of salary paid and tax deducted thereon from the employees ", 186));
        out_.line();
        out_.line("  " + std::string(188, '-'));
        out_.line(Line().bar(3).at(7, "Tax Deduction Account Number").at(56, ":").at(58, c_.vtan).bar(190).at(191, " "));
        out_.line(Line().bar(3).bar(190));
        out_.line(Line().bar(3).at(7, "Name of Employer").at(56, ":").at(58, c_.vcname).bar(190));
        out_.line("  " + std::string(188, '-'));
        out_.line("  " + std::string(67, '-'));
        auto box = [&](int col, const char* label, const std::string& value) {
            out_.line(Line().bar(3).at(col, label).at(53, ":").at(55, fitted(value, 10)).bar(69));
        };
        box(5, "BSR Code of the branch where tax is deposited", v.bankCode);
        box(5, "Date on which tax deposited", dateCell(v.depositDate));
        box(5, "Challan Serial No.", v.challan);
        out_.line("  | Section under which payment made                : 192           |");
        out_.line("  | Total TDS to be allocated among deductees as in                 |");
        // The figure set against col. 323 is tax, surcharge and cess without interest and others:
        // 10000, 0 and 300 give 10300. It is computed from the challan, while the total under the
        // rows is added up from the links; the two are not compared here.
        box(6, "the vertical total of col. 323", shell::ssall(v.tds + v.surcharge + v.cess, 10));
        box(5, "Interest", shell::ssall(v.interest, 10));
        box(5, "Others", shell::ssall(v.others, 10));
        box(5, "Total of the above", shell::ssall(v.amount, 10));
        out_.line("  " + std::string(67, '-'));
        for (const char* h : kAnnexureHead) out_.line(h);

        Sums sums;
        int serial = 0;
        for (const SalaryLinkRow& l : links) {
            // Runs ahead of the lookups, so a code turned down by `safe` prints no row and takes
            // no serial number. pfile24q fetches the message about refusals at its end.
            if (!s_.safe(l.code)) continue;
            const statements::salary::Employee* e = s_.src.employee(l.code);
            const statements::salary::Assessee* a = s_.src.assessee(l.code);
            // The month has to be tested before it serves as an index: the employee's arrays are
            // addressed with 1 to 12 directly, without subtracting 1. A link without employee or
            // assessee record is passed over too, and since `serial` is raised later, the printed
            // numbers have no gaps.
            if (!e || !a || l.month < 1 || l.month > 12) continue;
            const size_t m = size_t(l.month);
            // Columns 318 to 322 show the employee's whole month, whatever part of it this challan
            // covers. If a month's tax of 1000 is paid by links of 600 and 400 under two challans,
            // both annexures print 1000 as deducted, with 600 on one and 400 on the other as
            // deposited. Adding column 322 across annexures would count that month twice.
            const Decimal taxable = s_.src.monthTaxable(l.code, l.month);
            Line r = rowBars();
            // Payment date and deduction date are both the month's pay date. The deposit date is
            // the link's own and not the one printed in the box above.
            r.plain(4, 7, Decimal(int64_t(++serial)))
                .at(9, "  " + fitted(l.code, 5) + " ")
                .cell(18, 27, a->pan)
                .cell(29, 68, a->name)
                .date(70, s_.src.paid(l.month))
                .plain(81, 90, taxable)
                .plain(92, 101, e->tax[m])
                .plain(103, 112, e->sur[m])
                .plain(114, 123, e->cess[m])
                .plain(125, 134, e->tds[m])
                .plain(136, 145, l.amount)
                .date(147, s_.src.paid(l.month))
                .date(158, l.deposit);
            out_.line(r);
            sums.taxable += taxable;
            sums.tax += e->tax[m];
            sums.sur += e->sur[m];
            sums.cess += e->cess[m];
            sums.tds += e->tds[m];
            sums.deposited += l.amount;
        }
        // Element 6 is the ruled line under the column numbers, used again above the totals; the
        // index has to follow if heading lines are added before it.
        out_.line(kAnnexureHead[6]);
        Line total = rowBars();
        total.amount(81, 90, sums.taxable)
            .amount(92, 101, sums.tax)
            .amount(103, 112, sums.sur)
            .amount(114, 123, sums.cess)
            .amount(125, 134, sums.tds)
            .amount(136, 145, sums.deposited);
        out_.line(total);
        out_.line("  " + std::string(177, '-'));
        for (const std::string& l : verification_) out_.line(l);
        // Ends the page, so the next challan, or Annexure II after the last one, begins on a new
        // one.
        out_.eject();
    }

private:
    PaperText& out_;
    const PaperContext& c_;
    Salary24Q& s_;
    std::vector<std::string> verification_;
};

// ---- Annexure II ----

const char* const kPartOne[] = {
    "---------------------------------------------------------------------------------------------------------------------------------------------------",
    "|Serial|Permanent | Name of the Employee              |  Write \"W\"   |  Date from which    | Total    |  Total   | Income   |  Income  | Gross    |",
    "|Number|Account   |                                   |  for woman   |   employed with     | amount   | deduction|chargeable|under any |  total   |",
    "|      |Number of |                                   |   \"S\" for    |  current employer   |   of     |u/s 16(ii)|under the |head other| income   |",
    "|      |employee  |                                   |senior citizen|                     |  salary  |   and    |  head    |than the  |(Total of |",
    "|      |          |                                   |\"G\" for others|                     |          |  16(iii) |\"Salaries\"|\"Salaries\"|col. 334  |",
    "|      |          |                                   |              |                     |          |          |          |sec192(2B)|and 335)  |",
    "|      |          |                                   |              |Date from | Date to  |          |          |          |          |          |",
    "|------|----------|-----------------------------------|--------------|----------|----------|----------|----------|----------|----------|----------|",
    "|  327 |   328    |              329                  |    330       |         331         |    332   |   333    |   334    |    335   |    336   |",
    "|------|----------|-----------------------------------|--------------|----------|----------|----------|----------|----------|----------|----------|",
};
const char* const kPartTwo[] = {
    "---------------------------------------------------------------------------------------------------------------------------------------------------",
    "|Serial|Aggregate | Amount   |  Total   |  Total   |  Total   |(ii)      |(iii)     | Income   | Net tax  |Total amount of tax | Shortfall in tax |",
    "|Number|amount of |deductible| amount   | taxable  |   Tax    | surcharge| education|   tax    |  payable |deducted at source  | deduction (+)/   |",
    "|      |deductions|under any |deductible|  income  |(i) income|          |   cess   | Relief   |(col. 341 |for the whole year  | Excess tax       |",
    "|      |80C,80CCC | other    |under ch. |col. 336  | tax on   |          |          |  under   |+342+343  |[ aggregate of the  | deduction(-)     |",
    "|      |  80CCD   |provision |VIA (Total|  minus   |  total   |          |          | Sec. 89  | -344)    |amount in col. 322  |                  |",
    "|      |          |of ch. VIA|of 337&338|col. 339) |  income  |          |          |          |          |of the Ann I for all| [Col. 345 - 346] |",
    "|      |          |          |          |          |          |          |          |          |          |the four quarter ]  |                  |",
    "|------|----------|----------|----------|----------|----------|----------|----------|----------|----------|--------------------|------------------|",
    "|  327 |   337    |   338    |   339    |   340    |   341    |    342   |   343    |   344    |   345    |         346        |        347       |",
    "|------|----------|----------|----------|----------|----------|----------|----------|----------|----------|--------------------|------------------|",
};

// The printed (rounded) amounts of an employee's line: 332 to 336, 337 to 347.
struct Printed {
    Decimal one[5], two[11];
};
// Everything is computed from exact amounts, and each result is rounded by itself at the end.
// Printed columns can therefore differ by one: 100.40 and 200.40 print as 100 and 200, but their
// total of 300.80 as 301.
Printed printed(const AnnexureTwoRow& r) {
    const Decimal c334 = r.own, c335 = r.otherHeads + r.previous, c336 = c334 + c335, c339 = r.chapterVIA;
    // `own` is taken as the salary with both deductions already off, so column 332 adds them back:
    // own 480000 and profTax 2400 give 482400, 2400 and 480000 in columns 332 to 334.
    const Decimal one[5] = {r.own + r.profTax + r.entertainment, r.profTax + r.entertainment, c334, c335, c336};
    // Column 338 is what remains of chapterVIA after column 337, so the two add up to 339: 150000
    // with tot_rebate 90000 and a80ccc 10000 gives 100000 and 50000. Column 347 is net less tax
    // deducted: 12000 against 12500 gives -500, an excess.
    const Decimal two[11] = {r.tot_rebate + r.a80ccc, r.chapterVIA - (r.a80ccc + r.tot_rebate), c339, c336 - c339,
                             r.tax, r.surcharge, r.cess, r.relief, r.net, r.personTds, r.net - r.personTds};
    Printed p;
    for (int i = 0; i < 5; ++i) p.one[i] = one[i].rounded(0);
    for (int i = 0; i < 11; ++i) p.two[i] = two[i].rounded(0);
    return p;
}

// Borders of the two parts, both 147 columns wide. The first has eleven cells, the second twelve,
// whose last two are wider (20 and 18 columns) than the ten-column money cells.
constexpr int kOneBars[] = {1, 8, 19, 55, 70, 81, 92, 103, 114, 125, 136, 147};
constexpr int kTwoBars[] = {1, 8, 19, 30, 41, 52, 63, 74, 85, 96, 107, 128, 147};

template <size_t N>
Line barsOf(const int (&bars)[N]) {
    Line l;
    for (int b : bars) l.bar(b);
    return l;
}

// Prints the employees in groups of up to ten. Part one is printed as the loop goes, and the
// figures wait in `page` until the group is full or the rows end; then come the totals, part two
// for the same employees and its totals. With no rows, the title, part one's headings and the
// signature are all that is printed.
void annexureTwo(PaperText& out, const PaperContext& c, const std::vector<AnnexureTwoRow>& rows) {
    out.line(centred("ANNEXURE II", 148));
    out.line(centred("Detail of salary paid / credited during the Financial Year " + c.finYear + " and net tax payable",
                     148));
    for (const char* h : kPartOne) out.line(h);
    // Not reset between pages, so each total row is the sum so far and the last one covers all
    // employees. It adds the rounded figures and so agrees with the columns as printed.
    Printed total;
    std::vector<Printed> page;
    for (size_t i = 0; i < rows.size(); ++i) {
        const AnnexureTwoRow& r = rows[i];
        const Printed p = printed(r);
        for (int k = 0; k < 5; ++k) total.one[k] += p.one[k];
        for (int k = 0; k < 11; ++k) total.two[k] += p.two[k];
        Line l = barsOf(kOneBars);
        // The age mark is set between 5 and 8 blanks: with one character it exactly fills the 14
        // columns between the bars at 55 and 70.
        l.amount(2, 7, Decimal(int64_t(i + 1)))
            .cell(9, 18, r.pan)
            .cell(20, 54, r.name)
            .at(56, "     " + r.age + "        ")
            .date(71, r.from)
            .date(82, r.to);
        for (int k = 0; k < 5; ++k) l.amount(93 + 11 * k, 102 + 11 * k, p.one[k]);
        out.line(l);
        page.push_back(p);
        // The group is closed at ten employees or at the last row. With 23 rows that happens at i
        // = 9, 19 and 22.
        if (page.size() < 10 && i + 1 < rows.size()) continue;
        out.line("|" + std::string(145, '-') + "|");
        Line t1 = Line("|" + std::string(90, ' ') + "|");
        for (int k = 0; k < 5; ++k) t1.at(93 + 11 * k, shell::ssall(total.one[k], 10) + "|");
        out.line(t1);
        out.rule(147);
        out.line();
        out.line();
        for (const char* h : kPartTwo) out.line(h);
        // Index of the group's first employee: at i = 19 with ten on the page it is 10, so part
        // two numbers them from 11, as part one did.
        const size_t first = i + 1 - page.size();
        for (size_t k = 0; k < page.size(); ++k) {
            Line l2 = barsOf(kTwoBars);
            l2.amount(2, 7, Decimal(int64_t(first + k + 1)));
            for (int j = 0; j < 9; ++j) l2.amount(9 + 11 * j, 18 + 11 * j, page[k].two[j]);
            l2.at(108, std::string(10, ' ') + shell::ssall(page[k].two[9], 10));
            l2.at(129, std::string(8, ' ') + shell::ssall(page[k].two[10], 10));
            out.line(l2);
        }
        out.line(kPartTwo[8]);
        Line t2("|      |");
        for (int j = 0; j < 9; ++j) t2.at(9 + 11 * j, shell::ssall(total.two[j], 10) + "|");
        t2.at(108, shell::ssall(total.two[9], 20) + "|").at(129, shell::ssall(total.two[10], 18) + "|");
        out.line(t2);
        out.rule(147);
        page.clear();
        // Applies between groups; after the last one the signature follows on the same page. Later
        // pages repeat part one's headings but not the title.
        if (i + 1 < rows.size()) {
            out.eject();
            for (const char* h : kPartOne) out.line(h);
        }
    }
    writeAnnexureTwoSignature(out, c);
}

}  // namespace

PaperOutput pfile24q(const PaperContext& c) {
    const std::vector<ChallanRowData> list = challans24q(c);
    // Page 1 lists up to two challans itself; with three or more it refers to the annexure.
    // Entries with a zero amount count here, although they get no row.
    const bool annexed = list.size() >= 3;
    Totals all;
    // Summed up before anything is printed, because page 1 shows the grand total even when the
    // rows come on later pages.
    for (const ChallanRowData& ch : list)
        if (!ch.values.amount.isZero()) all.add(ch.values);

    PaperText out;
    std::vector<std::string> verification;
    writePage24q(out, c, true, [&](PaperText& o) {
        for (const char* h : kPageHead) o.line(h);
        if (annexed) {
            for (const char* h : kAnnexedRows) o.line(h);
        } else {
            // The serial number is the place in the list, so a skipped zero entry leaves a gap: if
            // the first of two is zero, the other is printed as 2.
            for (size_t i = 0; i < list.size(); ++i)
                if (!list[i].values.amount.isZero()) row(o, i + 1, list[i].values, 187);
        }
        close(o, all, 187);
    });
    if (annexed) {
        out.line(centred("ANNEXURE To Sl. No 4", 120));
        out.line(centred("Details of tax deducted and paid to the credit of the Central Govenment", 135));
        continuationHead(out, c);
        // Carried across pages, so the total at each page break is the sum up to there. At the end
        // it agrees with `all`, as both leave out the zero amounts.
        Totals running;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].values.amount.isZero()) {
                row(out, i + 1, list[i].values, 188);
                running.add(list[i].values);
            }
            // Counts places in the list, zero entries included, so a page can hold fewer than 30
            // rows. With 65 challans the breaks come after the 30th and the 60th.
            if ((i + 1) % 30 == 0) {
                close(out, running, 188);
                out.rule(188);
                out.foot();
                continuationHead(out, c);
            }
        }
        close(out, all, 188);
        out.rule(188);
        out.foot();
    }

    // page 1's verification one column further left, without its frame
    for (std::string l : page24qVerification(c, true)) {
        l.erase(l.size() - 1, 1);
        l.erase(0, 1);
        verification.push_back(l);
    }
    // One object serves both annexures, so what it refuses in either can be reported in one
    // message at the end.
    Salary24Q s(c.year);
    const std::vector<std::vector<SalaryLinkRow>> links = links24q(c, list);
    AnnexureOne annexure(out, c, s, verification);
    // links[i] belongs to list[i]. Zero-amount entries are not skipped here and get an annexure of
    // their own.
    for (size_t i = 0; i < list.size(); ++i) annexure.write(list[i].values, links[i]);
    PaperOutput result;
    // The offset has to be taken before annexureTwo writes, as it marks the first byte of Annexure
    // II. In other quarters neither of the two later fields is set.
    if (c.vperiod == 4) {
        // the printer's font grows for Annexure II, to the end of the print
        result.laterFrom = out.bytes().size();
        result.laterPointSize = 8;
        annexureTwo(out, c, annexureTwoRows(c, s));
    }
    result.text = out.bytes();
    // Asked for last, since annexureTwoRows also works with `s`; an empty message adds nothing.
    if (std::string m = s.refusedMessage(); !m.empty()) result.afterwards.push_back(m);
    return result;
}

}  // namespace tav::registers
