// The earlier one-part Form 16: boxes of 79 characters behind 10 blanks, the
// challan table, the verification and the annexures, each on a page of its own.
#include "certificates/form16lines.h"
#include "platform/strings/strings.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"

namespace tav::certificates {

using namespace f16;
using strings::rtrimmed;
using strings::trimmed;

namespace {

// The two strings below are built from this one during static initialisation, which follows the
// order of declaration within a source file, so it has to stay first. The challan table further
// down does not use it: that table is 83 characters wide and has a margin of eight blanks.
const std::string kIn(10, ' ');
const std::string kBorder = kIn + std::string(79, '-');
const std::string kSeparator = kIn + "|" + std::string(77, '-') + "|";

std::string centred90(std::string_view s) { return centred(s, 90); }
// An empty date still gives ten blanks, so the columns to its right stay in place.
std::string dateText(const dbf::Date& d) { return d.isEmpty() ? std::string(10, ' ') : d.dmy(); }

// The salary table of page 1: label 42, cells of 10, 10 and 12.
void row1(Text& t, std::string_view label, std::string_view a = {}, std::string_view b = {}, std::string_view c = {}) {
    // The cells and their bars add up to 79 (1+42+1+10+1+10+1+12+1), the width of kBorder. pad
    // also cuts, so a label or amount that is too long loses its end instead of pushing the right
    // edge out.
    t.line(kIn + "|" + pad(label, 42) + "|" + pad(a, 10) + "|" + pad(b, 10) + "|" + pad(c, 12) + "|");
}
// The table of page 2: label 44, an empty cell of 8, cells of 10 and 12.
void row2(Text& t, std::string_view label, std::string_view b = {}, std::string_view c = {}) {
    // This also comes to 79 (1+44+1+8+1+10+1+12+1). A column width can change only if another
    // gives way by the same amount.
    t.line(kIn + "|" + pad(label, 44) + "|" + std::string(8, ' ') + "|" + pad(b, 10) + "|" + pad(c, 12) + "|");
}
// The test is on toInt, so an amount can show as a dash without being exactly zero. Both results
// are ten wide for ordinary amounts, which keeps the cell aligned.
std::string dashCell(Decimal d) { return d.toInt() == 0 ? std::string("      -   ") : right(d, 10); }

// "0" and the acknowledgement number right-aligned in 15, or 15 blanks when it is
// blank or all zeros.
std::string ackCell(const std::string& ack) {
    // The result is 20 characters for any input: two blanks, the "0", 15 for the number and two
    // blanks. A stored "12345" becomes ten blanks and the five digits. An empty string also counts
    // as none, because find_first_not_of then returns npos.
    const std::string a = trimmed(ack);
    const bool none = a.find_first_not_of('0') == std::string::npos;
    // The cut to 15 has to come before the subtraction in the return line: sizes are unsigned, so
    // 15 less a longer length would wrap round to a huge count of blanks.
    const std::string digits = a.size() > 15 ? a.substr(0, 15) : a;
    return "  0" + (none ? std::string(15, ' ') : std::string(15 - digits.size(), ' ') + digits) + "  ";
}

}  // namespace

// Builds the whole certificate as one string: the salary page, then a page with the deductions,
// tax, challans and verification, then the annexures. The amounts of the numbered items arrive
// already worked out in s.f and are laid out here. The challan total is summed here and used again
// in the certified sum. acks is indexed by quarter, April to June first.
std::string pfile16Text(const Context& c, const Employer& e, const std::array<std::string, 4>& acks,
                        const Certificate& s) {
    Text t;
    const Figures& f = s.f;

    t.line();
    t.line(centred90("FORM NO 16"));
    t.line();
    t.line(centred90("[See Rule 31(1)(a)]"));
    t.line(centred90("Certificate under section 203 of the Income-Tax Act, 1961 for tax"));
    t.line(centred90("deducted at source from Income chargeable under the head \"Salaries\""));
    t.line(kBorder);
    t.line(kIn + "|Name and Address of the Employer          |Name & Designation of the Employee|");
    t.line(kIn + "|" + std::string(42, '-') + "|" + std::string(34, '-') + "|");
    // Padding to 81, three times 27, lets the employee column take three slices without substr
    // running past the end. A name longer than 81 characters is cut.
    const std::string name = pad(s.name, 81);
    // The second address line is split over two rows: its first 14 characters fill up the row of
    // cadd[0] (25+1+14 = 40), and the other 11 open the next row (11+4+25 = 40). The padding to 25
    // is what makes substr(14) valid for a short or empty address.
    const std::string cadd2 = pad(e.cadd[1], 25);
    const std::string employer[4] = {
        pad(strings::cleanName(c.cname), 40),
        pad(pad(e.cadd[0], 25) + " " + cadd2.substr(0, 14), 40),
        pad(pad(cadd2.substr(14), 11) + "    " + pad(e.cadd[2], 25), 40),
        pad(pad(e.cadd[3], 18) + " " + pad(e.pin, 6) + " " + pad(e.state, 14), 40)};
    const std::string employee[4] = {name.substr(0, 27), name.substr(27, 27), name.substr(54, 27), pad(s.n1, 27)};
    for (int i = 0; i < 4; ++i)
        t.line(kIn + "|" + employer[i] + "  |" + employee[i] + std::string(7, ' ') + "|");
    t.line(kSeparator);
    t.line(kIn + "| PAN/GIR No. " + pad(e.pan, 13) + "| TAN " + pad(e.tan, 10) + "| PAN/GIR No. " + pad(s.pan, 23) +
           "|");
    t.line(kSeparator);
    t.line(kIn + "| Acknowledgement Nos. of all quarterly    |        Period       | Assessment |");
    t.line(kIn + "| statement of TDS under sub-section (3) of|                     |            |");
    t.line(kIn + "| section 200 as provided by TIN           |                     |   Year     |");
    t.line(kIn + "| Facilitation Centre or NSDL web-site     |                     |            |");
    t.line(kIn + "|------------------------------------------|---------------------|------------|");
    t.line(kIn + "|      Quarter        |Acknowledgement No. |   From   |    To    |            |");
    // The quarters belong to the year before the assessment year. For 2026-27, yy is 25 and zz is
    // 26, so the first three quarters fall in 2025 and the last runs from 1-01-26 to 31-03-26.
    const std::string yy = shell::prev(c.year).substr(2, 2), zz = c.year.substr(2, 2);
    const std::string quarters[4] = {" 1-04-" + yy + " to 30-06-" + yy + " ", " 1-07-" + yy + " to 30-09-" + yy + " ",
                                     " 1-10-" + yy + " to 31-12-" + yy + " ", " 1-01-" + zz + " to 31-03-" + zz + " "};
    for (int q = 0; q < 4; ++q) {
        // The employee's period and the assessment year stand once for all four quarters, on the
        // second row. The other rows carry blanks of the same width (10, 10 and 12).
        const bool second = q == 1;
        t.line(kIn + "|" + pad(quarters[q], 21) + "|" + ackCell(acks[size_t(q)]) + "|" +
               (second ? dateText(s.from) : std::string(10, ' ')) + "|" +
               (second ? dateText(s.to) : std::string(10, ' ')) + "|" +
               (second ? "   " + pad(c.year, 7) + "  " : std::string(12, ' ')) + "|");
    }
    t.line(kBorder);
    t.line(centred90("DETAILS OF SALARY PAID AND ANY OTHER INCOME AND TAX DEDUCTED"));
    t.line(kBorder);
    t.line(kIn + "|                                          |   Rs.    |   Rs.    |     Rs.    |");

    row1(t, " 1. Gross Salary");
    row1(t, "    a) Salary as per provisions contained");
    row1(t, "       in sec.17(1)", cell10(f.f1a));
    row1(t, "    b) Value of perquisites u/s 17(2)", cell10(f.f1b));
    row1(t, "    c) Profits in lieu of salary u/s 17(3)", cell10(f.f1c));
    row1(t, "    d) Total", {}, cell10(f.f1d));
    // Left out when there is no other employer's salary, and the numbered items around it keep
    // their numbers. The standard deduction under item 4 is treated the same way.
    if (!f.f1e.isZero()) row1(t, "    e) Salary from Other Employer(s)", {}, cell10(f.f1e));
    row1(t, " 2. Less: Allowance to the extent", cell10(f.f2));
    row1(t, "          exempt under section 10");
    row1(t, " 3. Balance (1-2)", {}, cell10(f.f3));
    row1(t, " 4. Deductions :");
    row1(t, "    (a) Entertainment allowance", cell10(f.f4a));
    row1(t, "    (b) Tax on Employment", cell10(f.f4b));
    if (!f.f4c.isZero()) row1(t, "    (c) Standard Deduction", cell10(f.f4c));
    row1(t, " 5. Aggregate of 4(a) to (c)", {}, cell10(f.f5));
    row1(t, " 6. Income Chargeable under the head");
    row1(t, "    \"Salaries\" (3-5)", {}, {}, cell10(f.f6));
    row1(t, "");
    row1(t, " 7. Add: Any Other Income reported");
    row1(t, "         by the Employee", {}, {}, cell10(f.f7));
    row1(t, "");
    row1(t, " 8. Gross total income (6+7)", {}, {}, cell10(f.f8));
    row1(t, "");
    row1(t, " 9. Deductions under Chapter VI-A");
    row1(t, "    (A) Section 80C,80CCC and 80CCD");
    row1(t, "                                     Gross", {}, "Deductible");
    row1(t, "        (a) Section 80C             Amount", {}, "  Amount  ");
    // These labels carry the gross amounts inside the text, so the cells to the right stay empty;
    // the deductible total follows on the row below the dashes. The narrower nature width of 21
    // goes with the one-part form.
    for (const std::string& l : lines80C(s, 21)) row1(t, l);
    row1(t, "                                   -------", {}, cell10(f.f80c));
    row1(t, "        (b) Section 80CCC", {}, cell10(s.chapterVIA["a80ccc"]));
    row1(t, "        (c) Section 80CCD", {}, kZeroCell);
    t.line(kBorder);
    t.pageBreak();

    // The name heads the second page so that the sheet can be matched to its first page if the two
    // are separated.
    t.line(std::string(15, ' ') + s.name);
    t.line(kBorder);
    // The two blanks bring the ten-wide amount to the twelve of the last column. Page 1 gets the
    // same alignment from pad, which fills on the right.
    const auto last = [](Decimal d) { return cell10(d) + "  "; };
    row2(t, "    (B) Other section under Chapter VIA");
    row2(t, "                                       Gross", "Deductible");
    row2(t, "                                      Amount", "  Amount  ");
    // A line without an amount gets an empty cell, not the "--" of a zero amount, so an unused
    // line or the reference to the annexure does not read as a deduction of nil.
    for (const LineVIA& l : linesVIA(s, Form16Kind::OnePart, c.year))
        row2(t, l.label, l.hasAmount ? cell10(l.amount) : "");
    row2(t, "10. Aggregate of Deductible amount");
    row2(t, "    under Chapter VI-A", {}, last(f.f10));
    row2(t, "11. Total Income (8-10)", {}, last(f.f11));
    row2(t, "12. Tax on Total Income", {}, last(f.f12));
    // The surcharge is asked for with false because this layout prints it as item 13; with true it
    // would appear twice.
    for (const auto& [label, amount] : taxParts(f, false)) row2(t, label, {}, last(amount));
    row2(t, "13. Surcharge", {}, last(f.surcharge));
    row2(t, "14. Education Cess", {}, last(f.f13));
    row2(t, "15. Tax Payable (12+13+14)", {}, last(f.f14));
    row2(t, "16. Relief under section 89", cell10(f.f15));
    row2(t, "17. Tax payable( 15-16 )", {}, last(f.f16));
    row2(t, "18.Less: a. Tax Deducted at Source u/s192(1)", dashCell(s.deducted));
    row2(t, "         b. Tax paid by the employer on");
    row2(t, "            behalf of the employee under");
    row2(t, "            section 192(1a) on perquisites");
    row2(t, "            under section 17(2)", {}, dashCell(s.deducted) + "  ");
    // The result is negative when more was deducted than is payable: 50,000 payable and 52,000
    // deducted give -2,000, which is the refund.
    row2(t, "19.Tax Payable/Refundable (17-18)", {}, last(f.f16 - s.deducted));
    t.line(kBorder);

    // the challans: each link's own amount; the month's tax parts once, on the first
    // line of its code and month, so the table adds up to what was deposited
    t.line(centred90("DETAILS OF TAX DEDUCTED AND DEPOSITED INTO CENTRAL GOVERNMENT ACCOUNT"));
    const std::string in8(8, ' ');
    t.line(in8 + std::string(83, '-'));
    t.line(in8 + "|Sl|  TDS    |Surcharge|Education|Total Tax|Cheque / |BSR Code|Date on   |Transfer|");
    t.line(in8 + "|NO|         |         |  Cess   |deposited|DD No.   |of Bank |which tax |voucher/|");
    t.line(in8 + "|  |         |         |         |         |         |Branch  |deposited |challan |");
    t.line(in8 + "|  |         |         |         |         |         |        |          |id no.  |");
    const std::string split = in8 + "|" + std::string(81, '-') + "|";
    t.line(split);
    Decimal total;
    std::string lastMonth;
    for (size_t i = 0; i < s.challans.size(); ++i) {
        const ChallanEntry& l = s.challans[i];
        // Skipping before the lines below matters twice. The amount stays out of the total, and
        // lastMonth is not touched, so if a month's first link is nil its tax parts move to that
        // month's next printed link. With three links and a nil second one, the rows are numbered
        // 1 and 3.
        if (l.amount.toInt() == 0) continue;   // keeps its number
        total += l.amount;
        // The line break between code and month keeps different pairs apart: without it, code "1"
        // with month 12 and code "11" with month 2 would both give "112". The key is compared with
        // the previous printed row alone, so links of one code and month must be adjacent in
        // s.challans, or their tax parts print again.
        const std::string month = l.code + '\n' + std::to_string(l.month);
        const bool first = month != lastMonth;
        lastMonth = month;
        auto part = [&](Decimal d) { return first ? shell::ssall(d, 9) : std::string(9, ' '); };
        t.line(in8 + "|" + shell::ssall(Decimal(int64_t(i + 1)), 2) + "|" + part(l.tax) + "|" + part(l.sur) + "|" +
               part(l.cess) + "|" + shell::ssall(l.amount, 9) + "|" + shell::ssall(l.cheque, 9) + "|" + " " +
               pad(l.bsr, 7) + "|" + dateText(l.date) + "|" + pad(l.challan, 8) + "|");
    }
    // Without a printed challan there is no total row, and the closing rule follows the heading
    // directly.
    if (total > Decimal()) {
        t.line(split);
        t.line(in8 + "|  |         |         |         |" + shell::ssall(total, 9) +
               "|         |        |          |        |");
    }
    t.line(in8 + std::string(83, '-'));

    t.line();
    t.line(kIn + "I," + dotted(e.person, 30) + "son of " + dotted(e.son, 15) + " working in the capacity");
    t.line(kIn + "of " + dotted(e.design, 30) + "............. do hereby certify that a sum of ");
    // The certified sum is the total of the challan rows printed above, not s.deducted, so the
    // declaration agrees with the table even when part of the tax is not yet deposited.
    t.line(kIn + "Rs." + certifiedSum(total));
    t.line(kIn + "has been deducted at source and  paid  to the  credit  of Central  Government.");
    t.line(kIn + "I further certify,that  the  information given above is true and correct based");
    t.line(kIn + "on the book of accounts, documents and other available records.");
    t.line();
    t.line();
    t.line(kIn + "Place : " + pad(e.city, 15) + std::string(23, ' ') + std::string(32, '.'));
    t.line(kIn + "Date  : " + dateText(e.date) + std::string(29, ' ') + "Signature of Person responsible");
    t.line(kIn + std::string(58, ' ') + "for deduction of tax");
    t.line();
    t.line(kIn + std::string(33, ' ') + "Full Name    : " + dotted(e.person, 30));
    t.line(kIn + std::string(33, ' ') + "Designation  : " + dotted(e.design, 30));
    const Decimal tds = s.assessee["tds"];
    if (tds - f.otherEmployersTds > Decimal()) {
        t.line();
        t.line(kIn + "Tax Deducted by Others Rs." + right(tds, 10) + " informed by employee.");
    }
    t.pageBreak();

    salaryDetails(t, s, Form16Kind::OnePart);
    // The form has room for five 80C lines, so a sixth item is what brings the annexure. The same
    // holds below for chapter VI-A, where three lines are available and a fourth amount adds the
    // annexure. These limits must change together with lines80C and linesVIA.
    if (s.items80C.size() > 5) annexure80C(t, s, Form16Kind::OnePart);
    if (chapterVIACount(s, Form16Kind::OnePart, c.year) > 3) annexureVIA(t, s, Form16Kind::OnePart, c.year);
    return t.take();
}

}  // namespace tav::certificates
