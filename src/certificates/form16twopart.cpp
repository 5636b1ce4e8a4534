// Form 16 with Part A and Part B, and Part B alone: frames of 99 characters.
#include "certificates/form16lines.h"
#include "platform/strings/strings.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"
#include "taxengine/calc.h"

namespace tav::certificates {

using namespace f16;
using strings::rtrimmed;
using strings::trimmed;

namespace {

// The frame is 99 characters wide: 4 blanks and 95 dashes here, and 4 blanks, a bar, 93 dashes and
// a bar in the inner rule. A text line that is cut or grown by one character pushes its right edge
// out of this frame.
const std::string kOuterRule = "    " + std::string(95, '-');
const std::string kInnerRule = "    |" + std::string(93, '-') + "|";
const char* const kFormNo = "    |                                         FORM NO 16                                          |";
const char* const kDetails = "    | DETAILS OF SALARY PAID AND ANY OTHER INCOME AND TAX DEDUCTED                                |";

// A row of the Part B grid: the label column of 58 and columns A, B (10) and C (12).
void row(Text& t, std::string_view label, std::string_view a = {}, std::string_view b = {}, std::string_view c = {}) {
    // The parts add up to the 99 of the frame: 4 + 1 + 58 + 1 + 10 + 1 + 10 + 1 + 12 + 1. A new
    // column width has to be taken from another column.
    t.line("    |" + pad(label, 58) + "|" + pad(a, 10) + "|" + pad(b, 10) + "|" + pad(c, 12) + "|");
}

// An empty date still fills ten places, so the bars to its right stay where they are when an
// employee has no date to show.
std::string dateText(const dbf::Date& d) { return d.isEmpty() ? std::string(10, ' ') : d.dmy(); }

// An amount centred in 25 (blank when 0).
std::string centred25(Decimal d) { return d.toInt() == 0 ? std::string(25, ' ') : centred(whole(d), 25); }

// Part B alone: the tax on total income is taken after the 87A rebate, with the
// surcharge, in the years its form printed it so; the standard deduction has a row
// of its own in the years before it moved into the salary head of the new form.
const std::vector<YearRule> kTaxAfterRebate = {{2014, true, "s. 87A, Finance Act 2013"},
                                               {2024, false, "Part B of Form 16 as amended in 2023"}};
// The flag switches the row on from 2019 and off again from 2024. partB still prints the row
// outside these years when there is a standard deduction, so the table only decides whether a zero
// amount gets a line.
const std::vector<YearRule> kStandardDeductionRow = {{2019, true, "s. 16(ia), Finance Act 2018"},
                                                     {2024, false, "Part B of Form 16 as amended in 2023"}};

// Leaves the frame open: the last line is an inner rule, and npfile16Text goes on with the Part B
// caption directly under it.
void partA(Text& t, const Context& c, const Employer& e, const std::array<std::string, 4>& receipts,
           const Certificate& s) {
    t.line(kOuterRule);
    t.line(kFormNo);
    t.line("    |                                     [See Rule 31(1)(a)]                                     |");
    t.line("    |                                           PART A                                            |");
    t.line("    |Certificate under section 203 of the Income-Tax Act,1961 for Tax deducted at source on Salary|");
    t.line(kInnerRule);
    t.line("    |   Name and address of the Employer                |   Name and designation of the employee  |");
    t.line("    |---------------------------------------------------|-----------------------------------------|");
    t.line("    | " + pad(strings::cleanName(c.cname), 50) + "| " + pad(s.name, 40) + "|");
    t.line("    |" + pad(e.cadd[0], 25) + " " + pad(e.cadd[1], 25) + "|" + std::string(41, ' ') + "|");
    t.line("    |" + pad(e.cadd[2], 25) + " " + pad(e.cadd[3], 25) + "|" + std::string(41, ' ') + "|");
    // The last address line shares the 51 places of the left cell with the state and the PIN: 23 +
    // 1 + 20 + 1 + 6. That is why the address gets 23 places here and 25 in the lines above.
    t.line("    |" + pad(e.cadd[4], 23) + " " + pad(e.state, 20) + " " + pad(e.pin, 6) + "| " + pad(s.n1, 35) +
           std::string(5, ' ') + "|");
    t.line(kInnerRule);
    t.line("    |   PAN of the deductor          |     TAN of the deductor        |   PAN of the Employee     |");
    t.line("    |--------------------------------|--------------------------------|---------------------------|");
    t.line("    |       " + pad(e.pan, 10) + std::string(15, ' ') + "|         " + pad(e.tan, 10) +
           std::string(13, ' ') + "|       " + pad(s.pan, 10) + std::string(10, ' ') + "|");
    t.line(kInnerRule);
    // The three lines go into the left cell unpadded, so they must be 51 characters each, or the
    // assessment year and the period beside them move.
    const std::array<std::string, 3> cit = commissionerLines(e.tan);
    t.line("    |               CIT(TDS)                            |  Assessment Year |       Period         |");
    t.line("    |THE COMMISSIONER OF INCOME TAX ( TDS )             |------------------|----------------------|");
    t.line("    |" + cit[0] + "|                  |   From   |    To     |");
    t.line("    |" + cit[1] + "|      " + pad(c.year, 7) + "     |----------|-----------|");
    // The second date cell is one place wider than the first, hence the blank after the closing
    // date.
    t.line("    |" + cit[2] + "|                  |" + dateText(s.from) + "|" + dateText(s.to) + " |");
    t.line(kInnerRule);
    t.line("    |                Summary of tax deducted at source in respect of deductee                     |");
    t.line(kInnerRule);
    t.line("    | Quarter  | Receipt Numbers of original  |  Amount of tax deducted | Amount of tax deposited |");
    t.line("    |          | statementS of TDS under sub- |     in respect of the   | /remitted in respect of |");
    t.line("    |          | section (3) of section 200   |          deductee       |        deductee         |");
    const char* const split = "    |----------|------------------------------|-------------------------|-------------------------|";
    t.line(split);
    // Quarters count from 0 in the arrays and from 1 in print. An amount with no whole rupee
    // leaves its cell blank through centred25, so a quarter with 0.40 looks the same as one with
    // nothing.
    for (int q = 0; q < 4; ++q)
        t.line("    | Quarter" + std::to_string(q + 1) + " |         " + pad(receipts[size_t(q)], 15) + "      |" +
               centred25(s.deductedQ[size_t(q)]) + "|" + centred25(s.depositedQ[size_t(q)]) + "|");
    t.line(split);
    // The totals come ready from the certificate and are not summed from the four quarters here.
    // Whoever fills the certificate has to keep them in agreement.
    t.line("    |   Total  |                              |" + centred25(s.deducted) + "|" + centred25(s.deposited) + "|");
    t.line(kInnerRule);
}

// Part B from item 1 to item 16, in both layouts.
void partB(Text& t, const Context& c, const Certificate& s, Form16Kind kind) {
    // The two layouts share most rows, so a change to a row shows in both forms unless it is tied
    // to this flag. The flag governs the blank rows, the headings of item 9, the page break inside
    // it and the way the tax of item 12 is shown.
    const bool alone = kind == Form16Kind::PartB;
    const Figures& f = s.f;
    auto spaced = [&] {   // Part B alone leaves a blank row after some items
        if (alone) row(t, "");
    };
    row(t, " 1. Gross Salary");
    row(t, "    a) Salary as per provisions contained in sec.17(1)", cell10(f.f1a));
    spaced();
    row(t, "    b) Value of perquisites u/s 17(2)", cell10(f.f1b));
    spaced();
    row(t, "    c) Profits in lieu of salary u/s 17(3)", cell10(f.f1c));
    spaced();
    row(t, "    d) Total", {}, cell10(f.f1d));
    spaced();
    // the salary of other and earlier employers is salary, not other income
    if (!f.f1e.isZero()) {
        row(t, "    e) Salary from Other Employer(s)", {}, cell10(f.f1e));
        spaced();
    }
    row(t, " 2. Less: Allowance to the extent exempt under section 10");
    // The reference to the annexure follows the test f2 > 0, the same one npfile16Text uses to add
    // the salary details. In the two-part form the two must change together, or the form points to
    // an annexure that does not follow. The row itself is printed in either case.
    row(t, f.f2 > Decimal() ? "                   As per annexure attached" : "", cell10(f.f2));
    row(t, " 3. Balance (1-2)", {}, cell10(f.f3));
    spaced();
    row(t, " 4. Deductions :");
    row(t, "    (a) Entertainment allowance", cell10(f.f4a));
    row(t, "    (b) Tax on Employment", cell10(f.f4b));
    // item 5 counts the standard deduction: it has its line whenever there is one
    if ((alone && ruleFor(kStandardDeductionRow, c.year)) || !f.f4c.isZero())
        row(t, "    (c) Standard Deduction", cell10(f.f4c));
    row(t, " 5. Aggregate of 4(a) to (c)", {}, cell10(f.f5));
    spaced();
    row(t, " 6. Income Chargeable under the head \"Salaries\" (3-5)", {}, {}, cell10(f.f6));
    row(t, "");
    row(t, " 7. Add: Any Other Income reported by the Employee");
    // Only a zero is left out, so a loss from house property gets its line as well. Item 7 below
    // is printed in any case and takes its sum from f7, not from these two rows.
    if (!f.house.isZero()) row(t, "         Income chargeable under the head \"House Property\"", {}, cell10(f.house));
    if (!f.other.isZero()) row(t, "         Income chargeable under the head \"Other Sources\"", {}, cell10(f.other));
    row(t, "", {}, {}, cell10(f.f7));
    row(t, " 8. Gross total income (6+7)", {}, {}, cell10(f.f8));
    row(t, "");
    row(t, " 9. Deductions under Chapter VI-A");
    row(t, "    (A) Section 80C,80CCC and 80CCD");
    const std::string gross = std::string(53, ' ') + "Gross";
    if (!alone) row(t, gross, {}, "Deductible");
    // The heading ends flush with the label column: 52 places and the 6 letters of Amount make 58.
    // The word Gross above it gets there with 53 + 5, and the dashes under the items with 51 + 7.
    row(t, pad("        (a) Section 80C", 52) + "Amount", {}, "  Amount  ");
    for (const std::string& l : lines80C(s, 37)) row(t, l);
    row(t, std::string(51, ' ') + "-------", {}, cell10(f.f80c));
    row(t, "        (b) Section 80CCC", {}, cell10(s.chapterVIA["a80ccc"]));
    row(t, "        (c) Section 80CCD", {}, kZeroCell);
    if (alone) {
        row(t, "    (B) Other sect(eg 80E,80G,80TTA etc)under Chapter VIA");
    } else {
        // The two-part form breaks the page inside item 9: the frame is closed before the form
        // feed, and the employee's name and a new upper rule open the next page, so that a loose
        // second page can still be matched to its person. Part B alone runs on without a break.
        t.line(kOuterRule);
        t.pageBreak();
        t.line("     " + s.name);
        t.line("    " + std::string(95, '-') + " ");
        row(t, "    (B) Other section under Chapter VIA");
    }
    row(t, gross, {}, "Deductible");
    row(t, std::string(52, ' ') + "Amount", {}, "  Amount  ");
    // A line without an amount of its own gets an empty cell instead of a printed zero, which
    // would read as a deduction of nothing.
    for (const LineVIA& l : linesVIA(s, kind, c.year)) row(t, l.label, {}, l.hasAmount ? cell10(l.amount) : "");
    row(t, "10. Aggregate of Deductible amount under Chapter VI-A", {}, {}, cell10(f.f10));
    spaced();
    row(t, "11. Total Income (8-10)", {}, {}, cell10(f.f11));
    spaced();
    // Part B alone takes the tax after the rebate, with the surcharge, in the years its
    // form printed it so; otherwise the rebate and the surcharge have lines of their
    // own, so that item 14 is the sum of the lines above it
    const bool afterRebate = alone && ruleFor(kTaxAfterRebate, c.year);
    // With f12 at 10000, a surcharge of 500 and a rebate of 2000, the form that takes the tax
    // after the rebate shows 8500 here and the 2000 in the label below. Otherwise this row shows
    // 10000, and the rebate and surcharge follow as amounts.
    row(t, "12. Tax on Total Income", {}, {}, cell10(afterRebate ? f.f12 + f.surcharge - f.rebate : f.f12));
    // This branch writes its row even without a rebate, then as a blank one, so the height of the
    // form does not depend on the rebate.
    if (afterRebate) {
        // a rebate wider than its four places is shown in full
        row(t, f.rebate.isZero() ? std::string() : "    After Rebate 87A (" + right(f.rebate, 4) + ")");
    } else {
        for (const auto& [label, amount] : taxParts(f, true)) row(t, label, {}, {}, cell10(amount));
        // Without rebate and surcharge Part B alone gets one blank row here, the same height as in
        // the years that print the tax after the rebate.
        if (alone && f.rebate.isZero() && f.surcharge.isZero()) row(t, "");
    }
    row(t, "13. Education Cess", {}, {}, cell10(f.f13));
    spaced();
    row(t, "14. Tax Payable (12+13)", {}, {}, cell10(f.f14));
    spaced();
    row(t, "15. Relief under section 89", {}, cell10(f.f15));
    spaced();
    row(t, "16. Tax payable( 14-15 )", {}, {}, cell10(f.f16));
    // An inner rule and not the outer one, because verification writes its text into the same
    // frame and closes it.
    t.line(kInnerRule);
}

// The wording depends on the kind: Part B alone certifies the information given, while the other
// wording certifies a sum of money as well. Both share the signature block, which closes the frame
// opened before Part B.
void verification(Text& t, const Employer& e, const Certificate& s, Form16Kind kind) {
    t.line("    |                                             Verification                                    |");
    t.line("    |    I," + dotted(e.person, 30) + "son/daughter of " + dotted(e.son, 16) + " working in the capacity |");
    if (kind == Form16Kind::PartB) {
        t.line("    |    of " + dotted(e.design, 40) + ".................. do hereby certify that the |");
        t.line("    |    the  information given above is true, complete and correct and is based on the  book  of |");
        t.line("    |    accounts, documents, TDS Statements and other available records.                         |");
    } else {
        t.line("    |    of " + dotted(e.design, 40) + "............. do hereby certify that a sum of |");
        // The sum certified is the tax deposited, not the tax deducted, since the sentence states
        // that the money was paid to the Central Government. The 84 places with the 12 before and
        // the 3 after them fill the 99 of the frame.
        t.line("    |    Rs." + dotted(certifiedSum(s.deposited), 84) + "  |");
        t.line("    |    has been deducted at source and  paid  to the  credit  of Central  Government. I further |");
        t.line("    |    certify, that  the  information given above is true  and  correct based on the  book  of |");
        t.line("    |    accounts, documents and other available records.                                         |");
    }
    t.line("    |" + std::string(93, ' ') + "|");
    t.line("    |" + std::string(93, ' ') + "|");
    t.line("    | Place        : " + pad(e.city, 15) + "                          ................................    |");
    t.line("    | Date         : " + dateText(e.date) + "               Signature of Person responsible for deduction of tax|");
    t.line("    | Designation  : " + pad(rtrimmed(e.design), 25) + "Full Name    : " + dotted(e.person, 37) + "|");
    t.line(kOuterRule);
}

// Annexure A is fixed text that says the book entry does not apply; only Annexure B is filled from
// the certificate, out of its challan entries.
void annexuresAB(Text& t, const Certificate& s) {
    // The columns of these tables add up to 100 characters, one more than the Part B grid, hence
    // 96 dashes after the 4 blanks.
    const std::string rule = "    " + std::string(96, '-');
    t.line();
    t.line();
    t.line(centred("ANNEXURE - A", 100));
    t.line(centred("DETAILS OF TAX DEDUCTED AND DEPOSITED IN THE CENTRAL GOVERNMENT THRROUGH BOOK ENTRY", 100));
    t.line(rule);
    t.line("    | Sl. | Tax deposited in |                  Book identification number (BIN)                   |");
    t.line("    | No. |  respect of the  |---------------------------------------------------------------------|");
    t.line("    |     |     deductee     |Receipt numbers of form|DDO Sequence number in the|  Date on which   |");
    t.line("    |     |       (Rs.)      |        No 24G         |   Book Adjustment Mini   |  tax deposited   |");
    t.line("    |     |                  |                       |          Statement       |  tax deposited   |");
    t.line("    |-----|------------------|-----------------------|--------------------------|------------------|");
    t.line("    |     |                  |    N O T     A P P L I C A B L E                 |                  |");
    t.line(rule);
    t.line();
    t.line();
    t.line(centred("ANNEXURE - B", 96));
    t.line();
    t.line(centred("DETAILS OF TAX DEDUCTED AND DEPOSITED IN THE CENTRAL GOVERNMENT THRROUGH CHALLAN", 96));
    t.line(rule);
    t.line("    | Sl. | Tax deposited in |                  Challan identification number (CIN)                |");
    t.line("    | No. |  respect of the  |---------------------------------------------------------------------|");
    t.line("    |     |     deductee     |  BSR code of the bank |   Date on which tax      |  Challan serial  |");
    t.line("    |     |       (Rs.)      |        branch         |       deposited          |      number      |");
    const char* const split = "    |-----|------------------|-----------------------|--------------------------|------------------|";
    t.line(split);
    Decimal total;
    for (size_t i = 0; i < s.challans.size(); ++i) {
        const ChallanEntry& e = s.challans[i];
        // Entries of 500, 0 and 700 print as numbers 1 and 3 with a total of 1200. The test looks
        // at whole rupees, so an entry of 0.40 is neither shown nor added. The empty entry of a
        // person without challans falls out here too, which leaves a table with only its total
        // line.
        if (e.amount.toInt() == 0) continue;   // keeps its number
        total += e.amount;
        t.line("    |" + right(Decimal(int64_t(i + 1)), 5) + "|    " + right(e.amount, 10) + "    |        " +
               pad(e.bsr, 7) + "        |        " + dateText(e.date) + "        |     " + pad(e.challan, 8) +
               "     |");
    }
    t.line(split);
    t.line("    |Total|    " + shell::ssall(total, 10) + "    |" + std::string(69, ' ') + "|");
    t.line(kOuterRule);
}

std::string othersLine(Decimal tds) {
    return "    Tax Deducted by Others Rs." + right(tds, 10) + " informed by employee.";
}

}  // namespace

// Puts the certificate together in the order of the printed pages. partA, partB and verification
// write one continuous frame and cannot be reordered or used singly without mending its rules.
std::string npfile16Text(const Context& c, const Employer& e, const std::array<std::string, 4>& receipts,
                         const Certificate& s) {
    Text t;
    partA(t, c, e, receipts, s);
    t.line("    |                                             PART B                                          |");
    t.line(kDetails);
    t.line(kInnerRule);
    partB(t, c, s, Form16Kind::TwoPart);
    verification(t, e, s, Form16Kind::TwoPart);
    annexuresAB(t, s);
    const Decimal tds = s.assessee["tds"];
    // With a tds of 5000 of which 5000 stands on the salary rows of other employers, no line is
    // printed; with only 3000 there, the line appears and shows the whole 5000.
    if (tds - s.f.otherEmployersTds > Decimal()) t.line(othersLine(tds));
    t.pageBreak();
    if (s.f.f2 > Decimal()) salaryDetails(t, s, Form16Kind::TwoPart);
    // Annexures are added on the counts: six or more 80C items, or four or more chapter VI-A
    // amounts. The count is taken for the same kind and year as the lines in partB, because both
    // can change what is counted.
    if (s.items80C.size() > 5) annexure80C(t, s, Form16Kind::TwoPart);
    if (chapterVIACount(s, Form16Kind::TwoPart, c.year) > 3) annexureVIA(t, s, Form16Kind::TwoPart, c.year);
    t.pageBreak();
    return t.take();
}

std::string ppartbText(const Context& c, const Employer& e, const Certificate& s) {
    Text t;
    // The blanks around the company name are trimmed so that the TAN follows it directly. The year
    // is stepped back by one because c.year is the assessment year and the heading names the
    // financial year.
    const std::string heading1 =
        "    F.Y.-" + shell::prev(c.year) + "   " + trimmed(strings::cleanName(c.cname)) + "(" + e.tan + ")";
    const std::string heading2 = "    " + pad(s.name, 40) + "(" + s.code + ")" + std::string(37, ' ') + s.pan;
    t.line(heading1);
    t.line(heading2);
    t.line(kOuterRule);
    t.line(kFormNo);
    t.line("    |                                       PART B (Annexure)                                     |");
    t.line(kDetails);
    t.line(kInnerRule);
    partB(t, c, s, Form16Kind::PartB);
    verification(t, e, s, Form16Kind::PartB);
    t.line("    Total Tax Deducted " + shell::ssall(s.deposited, 10));
    const Decimal tds = s.assessee["tds"];
    // Unlike npfile16Text, this form prints the line for a tds above zero without comparing it
    // with the other employers' rows.
    if (tds > Decimal()) t.line(othersLine(tds));
    t.pageBreak();
    // The salary details are added when salary and taxable salary of the own row differ, so that
    // there is a difference to explain. The two-part form decides by f2 instead.
    const bool details = s.own["salary"] != s.own["n_taxable"];
    const bool items = s.items80C.size() > 5;
    const bool via = chapterVIACount(s, Form16Kind::PartB, c.year) > 3;
    // The headings are repeated once, ahead of whichever annexure comes first. Without an annexure
    // the text ends at the page break above, so no page with headings alone is printed.
    if (details || items || via) {
        t.line();
        t.line(heading1);
        t.line(heading2);
        t.line();
    }
    if (details) salaryDetails(t, s, Form16Kind::PartB);
    if (items) annexure80C(t, s, Form16Kind::PartB);
    if (via) annexureVIA(t, s, Form16Kind::PartB, c.year);
    return t.take();
}

}  // namespace tav::certificates
