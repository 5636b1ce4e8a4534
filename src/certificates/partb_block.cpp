/*
 * Lays out one employee's Part B block on an in-memory sheet, in the current two-page form or the
 * earlier single run of rows. Both block functions take the certificate figures, write the head
 * and title rows, draw a frame of fixed length and then move one row cursor down through the
 * numbered items, so the order of the calls is the order of the rows. Tables of labels and field
 * names drive the itemised lines, and partBOwnFields gathers the own-row fields from the same
 * tables. closingRows ends a block, trims the unused frame and gives the row where the next block
 * starts.
 */
#include <algorithm>
#include <iterator>

#include "certificates/partb.h"
#include "platform/strings/strings.h"
#include "shell/wpstc_format.h"
#include "taxengine/calc.h"

namespace tav::certificates {

using statements::Figures;
using strings::trimmed;
using workbook::HAlign;
using workbook::Range;
using workbook::Sheet;
using workbook::VAlign;

// For "Shift", "Shift", "Night" the text becomes " Shift", stays so for the repeat, and ends as
// "Shift Night", because the second append trims the text first. An empty row adds nothing, since
// any text begins with the empty string.
std::string particularsReceived(const std::vector<std::string>& months) {
    std::string text;
    for (const std::string& m : months) {
        const std::string part = trimmed(m), sofar = trimmed(text);
        if (!sofar.starts_with(part)) text = sofar + " " + part;
    }
    return text;
}

// The test runs the other way round from particularsReceived: here the new part must begin with
// the text so far to be left out. "Shift", "Shift", "Night" gives "ShiftNight". The two starting
// blanks make the first filled row pass the test, as a trimmed part cannot begin with a blank.
// When no row has particulars, the two blanks are returned.
std::string particularsExempt(const std::vector<std::string>& months) {
    std::string text = "  ";
    for (const std::string& m : months) {
        const std::string part = trimmed(m);
        if (part.empty()) continue;
        if (!part.starts_with(text)) text = trimmed(text) + part;
    }
    return text;
}

namespace {

// Sheet columns count from 1, so the month grid can reach D to G by adding 0 to 3 to D.
constexpr int A = 1, B = 2, C = 3, D = 4, E = 5, F = 6, G = 7;
// Rows framed in advance, counted from the "1. Gross Salary" row. The current layout frames rows 8
// to 163 (8 + 156 - 1), the earlier one rows 5 to 60 (5 + 56 - 1).
constexpr int kFrameRows = 156, kEarlierFrameRows = 56;

// n must not be negative: the cast to size_t would turn it into a huge length.
std::string indent(int n, std::string_view text) { return std::string(size_t(n), ' ') + std::string(text); }

Range cells(int row, int from, int to) { return {row, from, row, to}; }
Range rowOf(int row) { return {row, A, row, G}; }

// An amount in 10 characters, as the month texts and the messages show it.
std::string amount10(Decimal d) { return shell::sval2(d); }


// ---------------------------------------------------------------- rows every block has

// Name, code and PAN over A to E; the TAN; the financial year.
void headRow(Sheet& b, int row, const PartBHead& h, const PartBEmployee& e) {
    b.setText(row, A, e.name + " (" + e.code + ")(" + e.pan + ")");
    b.merge(cells(row, A, E));
    b.setText(row, F, h.employer.tan);
    b.setText(row, G, "F.Y.-" + h.fy);
    b.setFont(cells(row, A, A), "Arial", 9);
    b.setFont(cells(row, G, G), "Arial", 9);
}

// The title, subtitle and details rows from `row`.
void titleRows(Sheet& b, int row) {
    // The three rows form one box: the top edge is set on the first row, the bottom edge on the
    // last, and the side edges on all three. The caller starts the items on the row right after
    // them.
    b.setText(row, A, "FORM NO 16");
    b.merge(rowOf(row));
    b.setFont(rowOf(row), "Arial", 10);
    b.setAlign(rowOf(row), HAlign::Centre);
    b.setFill(rowOf(row), workbook::kGrey);
    b.setTopEdge(rowOf(row), true);
    b.setLeftEdge(rowOf(row), true);
    b.setRightEdge(rowOf(row), true);
    ++row;
    b.setText(row, A, "PART B (Annexure)");
    b.merge(rowOf(row));
    b.setFont(rowOf(row), "Arial", 10);
    b.setAlign(rowOf(row), HAlign::Centre);
    b.setLeftEdge(rowOf(row), true);
    b.setRightEdge(rowOf(row), true);
    ++row;
    b.setText(row, B, "Details of Salary paid and any other income and tax deducted");
    b.merge(cells(row, B, G));
    b.setFont(cells(row, B, G), "Arial", 9);
    b.setLeftEdge(rowOf(row), true);
    b.setRightEdge(rowOf(row), true);
    b.setBottomEdge(rowOf(row), true);
}

// The frame's lines and fonts: columns A to G are Arial already, B to G get size 8.
void drawFrame(Sheet& b, int first, int last) {
    b.setLeftEdge({first, A, last, A}, true);
    b.setRightEdges({first, D, last, G}, true);
    b.setFont({first, B, last, G}, "Arial", 8);
}

void removeFrameLines(Sheet& b, int first, int last) {
    // An empty span is left alone. Only the lines drawn by drawFrame are taken away here; the font
    // size it set stays on the rows.
    if (first > last) return;
    b.setLeftEdge({first, A, last, A}, false);
    b.setRightEdges({first, D, last, G}, false);
}

// Covers nine rows, column A included, which drawFrame leaves at its own size. Called on the net
// tax row n before the closing rows are filled, it reaches n + 8, the row that holds the "Total
// Tax Deducted" text. A change in the number of closing rows has to be matched here.
void smallFont(Sheet& b, int row) { b.setFont({row, A, row + 8, G}, "Arial", 8); }

// From the verification to the end row; returns the exit row.
int closingRows(Sheet& b, int r, const PartBHead& h, const PartBEmployee& e, int frameLast) {
    // r comes in by value as the last row written, so the caller's cursor does not move. With the
    // net tax on row 120, the verification is on 121, the certificate on 122 to 124, place, date
    // and designation on 125 to 127, and the tax deducted on 128 to 130. The end row is then 131
    // and 132 is returned, or 132 and 133 when the employee reported TDS.
    const Employer& em = h.employer;
    b.setText(++r, A, "Verification");
    b.merge(rowOf(r));
    b.setAlign(rowOf(r), HAlign::Centre);
    b.setFill(rowOf(r), workbook::kGrey);
    b.setBottomEdge(rowOf(r), true);

    // The declaration is one merged cell three rows high. Its text is in the top left cell and
    // wraps, and r then has to step over all three rows before the next line is written.
    const Range certificate{r + 1, A, r + 3, G};
    b.setText(r + 1, A,
              "I, " + trimmed(em.person) + ".........son/daughter of " + trimmed(em.son) +
                  "..........working in the capacity of " + trimmed(em.design) +
                  "..........do hereby certify that the the information given above is true,complete and correct "
                  "and is based on the book of accounts, documents, TDS Statements and other available records.");
    b.merge(certificate);
    b.setAlign(certificate, HAlign::Justify);
    b.setVAlign(certificate, VAlign::Top);
    b.setWrap(certificate, true);
    r += 3;
    b.setBottomEdge(cells(r, A, D), true);

    b.setText(++r, A, "Place ");
    b.setText(r, C, em.city);
    b.merge(cells(r, C, D));
    b.merge(cells(r, E, G));
    b.setText(++r, A, "Date ");
    b.setDate(r, C, em.date);
    b.merge(cells(r, C, D));
    b.setAlign(cells(r, C, D), HAlign::Left);
    b.setText(r, E, "Signature of Person responsible for deduction of tax");
    b.merge(cells(r, E, G));
    b.setText(++r, A, "Designation");
    b.setText(r, C, trimmed(em.design));
    b.merge(cells(r, C, D));
    b.setText(r, E, "Full Name : " + trimmed(em.person));
    b.merge(cells(r, E, G));
    b.setBottomEdge(rowOf(r), true);

    ++r;
    const Range by{r, A, r + 2, B};
    b.setText(r, A, "Total Tax Deducted on Salary by " + trimmed(em.cname));
    b.merge(by);
    b.setWrap(by, true);
    b.setAlign(by, HAlign::Justify);
    b.setVAlign(by, VAlign::Top);
    b.setNumber(r, C, e.txded);
    b.setAlign({r, C, r + 2, C}, HAlign::Centre);
    static const char* const kMonths[12] = {"April (", "May (", "June (", "Jul (", "Aug (", "Sep (",
                                            "Oct (",   "Nov (", "Dec (",  "Jan (", "Feb (", "Mar ("};
    // Twelve months fill a grid of three rows by four columns, from D to G. September is m = 5, so
    // it goes to the second row (5 / 4 = 1) in column E (5 % 4 = 1); March, m = 11, goes to the
    // third row in G.
    for (int m = 0; m < 12; ++m)
        b.setText(r + m / 4, D + m % 4, kMonths[m] + amount10(e.deducted[size_t(m)]) + ")");
    b.setRightEdge({r, B, r + 2, B}, true);
    b.setRightEdge({r, C, r + 2, C}, true);
    r += 2;
    b.setBottomEdge(rowOf(r), true);

    // This amount comes from the assessee row and is separate from txded, the sum of the twelve
    // months above. When it is zero the row is not written and the block is one row shorter.
    const Decimal reported = e.a["tds"];
    if (!reported.isZero()) {
        b.setText(++r, A, "Total TDS reported by employee");
        b.merge(cells(r, A, B));
        b.setNumber(r, C, reported);
        b.setAlign(cells(r, C, C), HAlign::Centre);
        smallFont(b, r);
        b.setBottomEdge(rowOf(r), true);
    }
    // the end row: the frame goes no further; a block longer than its frame keeps
    // every line above this row
    ++r;
    if (r <= frameLast) {
        // The frame was drawn at full length before the number of lines was known. Its unused part
        // has to be cleared because the rows below the returned one can be carried into the next
        // block, where leftover lines would show among its cells.
        removeFrameLines(b, r, frameLast);
        b.setBottomEdge(rowOf(frameLast), false);
    }
    return r + 1;
}

// ---------------------------------------------------------------- items 1 and 2

struct Component {
    const char* label;
    const char* field;
};

// The salary components of item 1(a), as the current layout names them; every head
// of the allowances received has its line, so the lines add up to the salary total.
const Component kComponents[] = {
    {"- Basic", "salary"},
    {"- D. A.", "allow1_rcd"},
    {"- D. P. / Grade Pay", "annuity"},
    {"- NPS Employer Share", "allow1_tax"},
    {"- Commission", "comm_amt"},
    {"- Bonus", "bonus"},
    {"- Advance Salary", "advance"},
    {"- Arears of Salary", "arrears"},
    {"- Academic Allowance", "a1"},
    {"- Travel Concession (LTC)", "a6"},
    {"- Coffee Allowance", "a9"},
    {"- Childern Education", "a12"},
    {"- City Compensatory", "a15"},
    {"- Transport", "a19"},
    {"- Counter Insurgency", "a21"},
    {"- Daily Allownace", "a24"},
    {"- Entertainment", "a27"},
    {"- Field Area", "a30"},
    {"- Foreign Allowance", "a32"},
    {"- High Court Judge", "a35"},
    {"- Hill Compensatory", "a37"},
    {"- House Rent", "a42"},
    {"- Hostel Expenses", "a39"},
    {"- Medical", "a45"},
    {"- Modified Field Area", "a49"},
    {"- Servent", "a55"},
    {"- Tiffin", "a59"},
    {"- Travelling", "a61"},
    {"- Tribal Area", "a63"},
    {"- U N O", "a66"},
    {"- Uniform", "a69"},
};

// Receipts printed after the monthly components and the other allowances. They sit in column D
// like those, and the salary total follows on the last line written.
const Component kTerminal[] = {
    {"- Leave Encashment", "leav_encas"},
    {"- Graduity Received", "grat_rcd"},
    {"- Uncommuted Pension Received", "uncom_rcd"},
    {"- Commuted Pension Received", "comu_rcd"},
    {"- V R S Received", "vrs_rcd"},
};

// The order is fixed by the data: entry n labels perks[n], which is amt_tax(n + 1), so "Sweeper"
// belongs to amt_tax3. Moving a name here would put it beside another perquisite's amount.
const char* const kPerquisites[15] = {"Accomodation",        "Cars",
                                      "Sweeper",             "Gas",
                                      "Interest Free Loan",  "Holiday Expenses",
                                      "Free / Concessional Loan", "Free Meal",
                                      "Education",           "Gifts / Voucher",
                                      "Credit Card Expenses", "Club Expenses",
                                      "Use of Movable Assets", "Transfer of Assets",
                                      "Stock Options"};

// An exempt amount: a field, less another where one is named.
struct Exempt {
    const char* label;
    const char* field;
    // Null when `field` already holds the exempt amount. Otherwise the two are subtracted: for
    // {"a12", "a14"} with 2,400 and 1,200 the line shows 1,200, and with equal amounts the
    // difference is zero and the line is dropped.
    const char* less;
};

// The exempt parts of the allowances under 2(f), each head whose exemption the
// stored exemption total holds; the washing (U N O) allowance's exempt part is its
// own field.
const Exempt kExemptCurrent[] = {
    {"- Academic Allowance", "a3", nullptr},    {"- Childern Education", "a12", "a14"},
    {"- City Compensatory", "a15", "a18"},      {"- Transport", "a19", "a20"},
    {"- Counter Insurgency", "a21", "a22"},     {"- Daily Allownace", "a24", "a26"},
    {"- Field Area", "a30", "a31"},             {"- Foreign Allowance", "a32", "a34"},
    {"- High Court Judge", "a35", "a36"},       {"- Hill Compensatory", "a37", "a38"},
    {"- Hostel Expenses", "a39", "a41"},        {"- Medical", "a46", nullptr},
    {"- Modified Field Area", "a49", "a51"},    {"- Servent", "a55", "a58"},
    {"- Tiffin", "a59", "a60"},                 {"- Travelling", "a61", "a62"},
    {"- Tribal Area", "a63", "a65"},            {"- U N O", "a67", nullptr},
    {"- Uniform", "a69", "a70"},
};
// Gratuity, commuted pension and leave encashment are not in this list because items 2(b) to 2(d)
// of the current layout print them on lines of their own. Adding them here would show them twice.
const Exempt kExemptCurrentAfter[] = {{"- Uncommuted Pension", "uncom_exm", nullptr}, {"- V R S", "vrs_exm", nullptr}};
// the new regime keeps the tax on perquisites paid by the employer alone among them
const Exempt kExemptCurrentNew[] = {{"- V R S", "vrs_exm", nullptr}};

// Holds two heads more than the current list, a7 and house rent (a42 less a44). The current layout
// prints travel concession and house rent under 2(a) and 2(e), while this layout has no fixed
// lines for them.
const Exempt kExemptEarlier[] = {
    {"- Academic Allowance", "a3", nullptr},    {"- Border or Remote Area", "a7", nullptr},
    {"- Childern Education", "a12", "a14"},     {"- City Compensatory", "a15", "a18"},
    {"- Transport", "a19", "a20"},              {"- Counter Insurgency", "a21", "a22"},
    {"- Daily Allownace", "a24", "a26"},        {"- Field Area", "a30", "a31"},
    {"- Foreign Allowance", "a32", "a34"},      {"- High Court Judge", "a35", "a36"},
    {"- Hill Compensatory", "a37", "a38"},      {"- House Rent", "a42", "a44"},
    {"- Hostel Expenses", "a39", "a41"},        {"- Medical", "a46", nullptr},
    {"- Modified Field Area", "a49", "a51"},    {"- Servent", "a55", "a58"},
    {"- Tiffin", "a59", "a60"},                 {"- Travelling", "a61", "a62"},
    {"- Tribal Area", "a63", "a65"},            {"- Washing Allowance", "a67", nullptr},
    {"- Uniform", "a69", "a70"},
};
const Exempt kExemptEarlierAfter[] = {
    {"- Leave Encashment", "leav_exm", nullptr},   {"- Graduity", "grat_exm", nullptr},
    {"- Uncommuted Pension", "uncom_exm", nullptr}, {"- Commuted Pension", "comu_exm", nullptr},
    {"- Tax on perquisite(Sec 10)", "vrs_exm", nullptr},
};
// the new regime's exemptions: those on retirement and the tax on perquisites
const Exempt kExemptEarlierNew[] = {
    {"- Leave Encashment", "leav_exm", nullptr},   {"- Graduity", "grat_exm", nullptr},
    {"- Commuted Pension", "comu_exm", nullptr},   {"- Tax on perquisite(Sec 10)", "vrs_exm", nullptr},
};

// The lines of one block, written down the sheet from the row the cursor stands on.
class Lines {
public:
    // The cursor r is the row last written, not the next free one. A block that starts Lines on
    // row 9 gets its first label on row 10, while amount() called before any label still writes on
    // row 9.
    Lines(Sheet& b, int row) : b_(b), r(row) {}

    // The next row: a label in B (with its indent) and, when given, an amount.
    void label(int ind, std::string_view text) { b_.setText(++r, B, indent(ind, text)); }
    void labelled(int ind, std::string_view text, int col, Decimal amount, bool bold = false) {
        label(ind, text);
        this->amount(col, amount, bold);
    }
    // An itemised line, written only when its amount is not 0.
    void item(std::string_view text, Decimal amount) {
        // A zero amount leaves the cursor where it was, so no gap appears in the list. Only an
        // exact zero is skipped; a negative amount is printed.
        if (amount.isZero()) return;
        labelled(10, text, D, amount);
    }
    // An amount on the row the cursor stands on.
    void amount(int col, Decimal a, bool bold = false) {
        // Does not move the cursor, so several amounts can share the row of one label. After a
        // list it lands on the last line written, or on the heading when the list wrote nothing.
        b_.setNumber(r, col, a);
        if (bold) b_.setBold(cells(r, col, col), true);
    }

    // The sheet is held by reference and must outlive this object. Callers also write to it
    // directly, using r to find the current row.
    Sheet& b_;
    int r;
};

// The own row's salary components, other allowances received and terminal benefits,
// with the salary total in E of the last row written.
void salaryLines(Lines& l, const PartBEmployee& e, const Figures& o, const CertificateFigures& fig,
                 PartBLayout layout) {
    const bool earlier = layout == PartBLayout::Earlier;
    for (const Component& c : kComponents) {
        std::string_view label = c.label;
        if (earlier) {
            // The view makes the comparisons below compare characters; comparing the const char*
            // itself with a literal would compare addresses. In the earlier layout a6 and a66 keep
            // their amounts and change only their labels.
            const std::string_view field = c.field;
            if (field == "a6") label = "- Border or Remote Area";
            if (field == "a66") label = "- Washing Allowance";
        }
        l.item(label, o[c.field]);
    }
    // The own row's a53 decides whether the slots are listed at all. Within the list a slot needs
    // an amount above zero, so unlike the fixed components a negative one is left out.
    if (!o["a53"].isZero())
        for (const MonthlyItem& slot : e.allowances)
            if (slot.amount > Decimal()) l.labelled(10, "- " + shell::proper(particularsReceived(slot.particulars)), D, slot.amount);
    for (const Component& c : kTerminal) l.item(c.label, o[c.field]);
    // The total is taken from the certificate figures and not added up from the lines above. If no
    // component was written it stands in E on the heading of item 1(a).
    l.amount(E, fig.salary, true);
}

// Item 1(b) with its perquisite lines and its amount.
void perquisiteLines(Lines& l, const PartBEmployee& e, const Figures& o, const CertificateFigures& fig) {
    l.label(5, "b) Value of perquisites u/s 17(2)");
    // Without taxable perquisites in the own row no detail is listed, not even the tax paid by the
    // employer. The heading and its total in E are still written.
    if (!o["perk_tax"].isZero()) {
        for (size_t n = 0; n < e.perks.size(); ++n) l.item(std::string("- ") + kPerquisites[n], e.perks[n]);
        if (!e.benefitsTotal.isZero())
            for (const MonthlyItem& k : e.benefits)
                if (!k.amount.isZero()) l.labelled(10, "- " + shell::proper(particularsExempt(k.particulars)), D, k.amount);
        // the tax the employer paid on them is part of their value
        l.item("- Tax on Perquisites ", e.employerTax);
    }
    l.amount(E, fig.perquisites, true);
}

template <size_t N, size_t M>
void exemptLines(Lines& l, const PartBEmployee& e, const Figures& o, const CertificateFigures& fig,
                 const Exempt (&old)[N], const Exempt (&after)[M]) {
    // The regime is read from the figures, and the callers choose the `after` list by the same
    // flag. Under the new regime the `old` list and the other allowances are skipped, so `after`
    // must then hold just the exemptions that regime keeps.
    if (!fig.newRegime) {
        for (const Exempt& x : old) l.item(x.label, x.less ? o[x.field] - o[x.less] : o[x.field]);
        if (!o["a56"].isZero())
            for (const MonthlyItem& slot : e.allowances)
                if (slot.exempt > Decimal())
                    l.labelled(10, "- " + shell::proper(particularsExempt(slot.particulars)), D, slot.exempt);
    }
    // Unlike the first loop, this one does not look at `less`. An entry in an `after` list
    // therefore has to name a field that holds the exempt amount itself.
    for (const Exempt& x : after) l.item(x.label, o[x.field]);
}

// Item 10's 80C rows: the items (with the deduction on the last one written) when
// the regime allows a deduction.
void investmentLines(Lines& l, const PartBEmployee& e, const CertificateFigures& fig, int indentOf, const char* dash,
                     Decimal* invested) {
    // Nothing is written or added to `invested` when no 80C deduction results. The heading then
    // stands alone and the caller's sum does not count investments that are not on the sheet.
    if (fig.rebate80C.isZero()) return;
    for (const Investment& i : e.investments) {
        l.labelled(indentOf, dash + i.nature, D, i.invested);
        l.amount(E, i.qualifying);
        if (invested) *invested += i.invested;
    }
    l.amount(F, fig.rebate80C);
}

// The tax rows of both layouts that follow the tax on total income.
void rebateRows(Lines& l, const CertificateFigures& fig, int ind) {
    if (!fig.rebate.isZero()) l.labelled(ind, "After Rebate u/s 87A", G, fig.afterRebate);
}

}  // namespace

// Has to agree with the pageBreakAbove calls of the block functions: one in partBBlock, none in
// earlierPartBBlock.
int partBBreaksInBlock(PartBLayout layout) { return layout == PartBLayout::Current ? 1 : 0; }

const std::vector<const char*>& partBOwnFields() {
    // Built on the first call and kept for the rest of the run. The pointers taken from the tables
    // here are string literals, so they stay valid.
    static const std::vector<const char*> fields = [] {
        // the figures' fields, then every field a line of either layout shows
        std::vector<const char*> f = figureOwnFields();
        f.push_back("a53");
        f.push_back("a56");
        for (const Component& c : kComponents) f.push_back(c.field);
        for (const Component& c : kTerminal) f.push_back(c.field);
        auto exempt = [&](const auto& list) {
            for (const Exempt& x : list) {
                f.push_back(x.field);
                if (x.less) f.push_back(x.less);
            }
        };
        // The two lists for the new regime are not passed because their fields all occur in the
        // matching "After" lists. A field added to a new-regime list alone would have to be added
        // here as well, or it would be missing from the fields that are read.
        exempt(kExemptCurrent);
        exempt(kExemptCurrentAfter);
        exempt(kExemptEarlier);
        exempt(kExemptEarlierAfter);
        // Both comparisons work on the text, since the same name can come from different tables at
        // different addresses. Sorting has to come first because std::unique removes only
        // neighbouring duplicates.
        std::sort(f.begin(), f.end(), [](const char* a, const char* b) { return std::string_view(a) < b; });
        f.erase(std::unique(f.begin(), f.end(), [](const char* a, const char* b) { return std::string_view(a) == b; }),
                f.end());
        return f;
    }();
    return fields;
}

CertificateFigures figuresOf(const std::string& year, const PartBEmployee& e) {
    statements::SalaryDetailInputs in;
    in.assessmentYear = year;
    in.code = e.code;
    in.newRegime = e.newRegime;
    in.assessee = e.a;
    // Without an own salary row `own` keeps its initial value and the figures are still worked out
    // from the assessee row, the deductions and the other employers' salary.
    if (e.own) in.own = *e.own;
    in.ded = e.ded;
    in.previousSalary = e.otherSalary;
    in.profitsInLieu = e.profitsInLieu;
    return certificateFigures(in);
}

// ---------------------------------------------------------------- the current layout

Sheet partBBlock(const PartBHead& h, const PartBEmployee& e, int& next, Sheet carried) {
    // The block is written over the carried rows, not on an empty sheet. Rows 1 to 3 are not
    // written in this layout, so whatever the block before left there stays visible above the head
    // row.
    Sheet b = std::move(carried);
    // Figures worked out during the reading are reused; otherwise they are computed here for the
    // head's year.
    const CertificateFigures fig = e.figures ? *e.figures : figuresOf(h.year, e);
    // The head is on row 4 and the titles on 5 to 7, so the items start on row 8.
    const int headAt = 4;
    headRow(b, headAt, h, e);
    titleRows(b, headAt + 1);
    const int s = headAt + 4;
    const int frameLast = s + kFrameRows - 1;
    drawFrame(b, s, frameLast);
    b.setText(s, B, "1. Gross Salary");
    b.merge(cells(s, B, C));
    b.setText(s + 1, B, indent(5, "a) Salary as per provisions contained in sec.17(1)"));
    b.merge(cells(s + 1, B, D));

    // The cursor starts on the 1(a) heading, which is already written, so the first component goes
    // on the row below it.
    Lines l(b, s + 1);
    // Without an own row, items 1(b) to 6 are left out and item 7 follows right below the 1(a)
    // heading. The later items still print the figures of the year.
    if (e.own) {
        const Figures& o = *e.own;
        const statements::SalaryExemptions& x = fig.exempt;
        salaryLines(l, e, o, fig, PartBLayout::Current);
        perquisiteLines(l, e, o, fig);
        l.labelled(5, "c) Profits in lieu of salary u/s 17(3)", E, fig.profitsInLieu, true);
        l.labelled(5, "d) Total", F, fig.total, true);
        l.labelled(5, "e) Reported total amount of Salary received from Other Employer(s)", F, fig.otherEmployers);

        l.label(0, "2. Less: Allowance to the extent exempt u/s 10");
        l.labelled(5, "a) Travel concession or assistance u/s 10(5)", E, x.travel);
        l.labelled(5, "b) Death-cum-retirement gratuity u/s 10(10)", E, x.gratuity);
        l.labelled(5, "c) Commuted value of pension u/s 10(10A)", E, x.commuted);
        l.labelled(5, "d) Cash equivalent of Leave salary Encashment u/s 10(10AA)", E, x.leave);
        l.labelled(5, "e) House Rent allowance u/s 10(13A)", E, x.houseRent);
        l.label(5, "f) Amount of any other exemption u/s 10");
        if (fig.newRegime) exemptLines(l, e, o, fig, kExemptCurrent, kExemptCurrentNew);
        else exemptLines(l, e, o, fig, kExemptCurrent, kExemptCurrentAfter);
        // Keeps a line under 2(f) when there is no other exemption to list.
        if (x.others.isZero()) l.label(10, "- Clause");
        l.labelled(5, "g) Total amount of any other exemption u/s 10", E, x.others);
        l.labelled(5, "h) Total amount exemption claimed u/s 10", F, x.total, true);
        l.labelled(0, "3. Total amount of salary received from current employer(1(d)-2(h))", F, fig.balance, true);
        l.label(0, "4. Less : Deductions u/s 16");
        l.labelled(5, "(a) Entertainment", D, fig.entertainment);
        l.labelled(5, "(b) Tax on Employment", D, fig.employmentTax);
        l.labelled(5, "(c) Standard Deduction", D, fig.standardDeduction);
        l.labelled(0, "5. Total amount of deduction u/s 16", E, fig.deductions16);
        l.labelled(0, "6. Income Chargeable under the head \"Salaries\" (3+1(e)-5)", F, fig.salaries, true);
    }

    l.label(0, "7. Add: Any Other Income reported by the Employee u/s 192(2B)");
    l.label(0, "a) - Income(or admissaible loss) from House Property");
    l.labelled(5, "reported by employee offered for TDS", E, fig.houseProperty);
    l.labelled(0, "b) - Income under the head Other Sources offered for TDS", E, fig.otherSources);
    l.labelled(0, "8. Total amount of other income reported by the employee [7(a)+7(b)]", F, fig.otherIncome);
    l.labelled(0, "9. Gross Total Income ( 6+8 )", G, fig.grossTotal, true);
    // An alias of the cursor, so a step made here with r is seen by the next call on l.
    int& r = l.r;
    b.setBottomEdge(rowOf(r), true);

    // page 2
    removeFrameLines(b, r + 1, r + 2);
    r += 2;
    b.pageBreakAbove(r);
    b.setTopEdge(rowOf(r), false);
    b.setBottomEdge(rowOf(r), true);
    headRow(b, r, h, e);
    l.label(0, "10. Deductions under Chapter VI-A");
    b.setText(r, D, "Amount");
    b.setText(r, E, "Qualifying Amt");
    b.setText(r, F, "Deduction");
    b.setAlign(cells(r, D, F), HAlign::Right);

    const Figures& d = fig.deductions;
    l.label(5, "(a) Deduction in respect of life insurance premia,contribution");
    l.label(10, "to provident fund etc. under section 80C");
    // Filled by investmentLines for the total in (d), and left at zero when no 80C deduction is
    // allowed.
    Decimal invested;
    investmentLines(l, e, fig, 10, "- ", &invested);
    l.label(5, "(b) Deduction in respect of contribution to certain Pension");
    l.labelled(10, "Funds under section 80CCC", D, d["amtinv"]);
    l.amount(F, d["a80ccc"]);
    l.label(5, "(c) Deduction in respect of contribution by taxpayer to");
    l.labelled(10, "Pension scheme under section 80CCD(1)", D, d["a80dda"]);
    l.amount(F, d["a80dda"]);
    ++r;
    // the total of (a) to (c) as they stand above it
    l.labelled(5, "(d) Total Deduction u/s 80C,80CCC,80CCD(1)", D, d["a80dda"] + d["amtinv"] + invested);
    l.amount(F, d["a80dda"] + d["a80ccc"] + fig.rebate80C, true);
    ++r;
    l.label(5, "(e) Deduction in respect of amount paid/deposited to notified");
    l.labelled(10, "pension scheme under section 80CCD(1B)", D, d["hhea7"]);
    l.amount(F, d["hhea8"]);
    l.label(5, "(f) Deduction in respect of contribution by Employer");
    l.labelled(10, "to pension scheme under section 80CCD(2)", D, d["a80hhe"]);
    l.amount(F, d["a80hhe"]);
    l.label(5, "(g) Deduction in respect of health insurance premium");
    l.label(10, "under section 80D");
    // Without a stored first premium D stays empty, but the deduction in F is still written.
    if (!e.amtinv1Null) l.amount(D, d["amtinv1"] + d["amtinv2"]);
    l.amount(F, d["a80d"]);
    l.label(5, "(h) Deduction in respect of interest on loan taken for");
    l.labelled(9, "higher education under section 80E", D, d["loanre"]);
    l.amount(F, d["a80e"]);
    l.label(5, "(i) Total Deduction in respect of donation to certain funds,");
    l.labelled(9, "charitable institutions etc. under section 80G", D, d["a80g"]);
    l.amount(F, d["a80g"]);
    l.label(5, "(j) Deduction in respect of interest on deposit in saving");
    l.labelled(9, "account under section 80TTA", D, d["hhea3"]);
    l.amount(F, d["hhea4"]);
    l.label(5, "(k) Amount deductible under any other provision(s) of Chapter VI-A");
    struct Other {
        const char* label;
        // The field that decides whether the line appears. It need not be the one printed: 80EEA
        // appears when hhea9 is not zero and shows d6 as its gross amount.
        const char* when;
        const char* gross;   // none: no amount in D
        const char* deduction;
    };
    // every other deduction the aggregate holds has its line
    static const Other kOthers[] = {
        {"- u/s 80CCG", "hhea1", "hhea1", "hhea2"},   {"- u/s 80DD", "a80dd", nullptr, "a80dd"},
        {"- u/s 80DDB", "amtinc", "amtinc", "a80ddb"}, {"- u/s 80EE", "hhea5", "hhea5", "hhea6"},
        {"- u/s 80EEA", "hhea9", "d6", "hhea9"},       {"- u/s 80EEB", "hhea10", "d7", "hhea10"},
        {"- u/s 80GG", "trent", "trent", "a80gg"},     {"- u/s 80GGA", "a80gga", "a80gga", "a80gga"},
        {"- u/s 80GGC", "a80m", "a80m", "a80m"},       {"- u/s 80U", "a80u", nullptr, "a80u"},
    };
    Decimal others;
    for (const Other& o : kOthers) {
        if (d[o.when].isZero()) continue;
        l.label(10, o.label);
        if (o.gross) l.amount(D, d[o.gross]);
        // Single deductions go in E because F is kept for their total in (l), which is the sum
        // built up in this loop.
        l.amount(E, d[o.deduction]);
        others += d[o.deduction];
    }
    // When these deductions come to zero, two section lines without a number or amount are written
    // before the total.
    if (others.isZero()) {
        l.label(10, "- u/s ");
        l.label(10, "- u/s ");
    }
    l.labelled(5, "(l) Total of Amount deductible under any other provision(s) of Chapter VI-A", F, others);
    l.labelled(0, "11. Aggregate of Deductible amount under Chapter VI-A", G, fig.chapterTotal, true);
    l.labelled(0, "12. Total Income ( 9-11 )", G, fig.totalIncome, true);

    l.labelled(0, "13. Tax on Total Income", G, fig.tax);
    l.labelled(0, "14. Rebate u/s 87A", G, fig.rebate);
    rebateRows(l, fig, 5);
    l.labelled(0, "15. Surcharge", G, fig.surcharge);
    l.labelled(0, "16. Health and Education Cess", G, fig.cess);
    l.labelled(0, "17. Tax Payable ( 13+15+16-14 )", G, fig.payable, true);
    l.labelled(0, "18. Relief under section 89", G, fig.relief);
    l.labelled(0, "19. Net Tax payable( 17-18 )", G, fig.net);
    b.setBottomEdge(rowOf(r), true);
    smallFont(b, r);

    // Runs last, as it needs the final cursor row to know how much of the frame is unused. `next`
    // is set to the row after the end row.
    next = closingRows(b, r, h, e, frameLast);
    return b;
}

// ---------------------------------------------------------------- the earlier layout

namespace {

// The standard deduction row of item 4(c): years from which it is shown (or not),
// each holding until the next entry, up to the last year of the tax rules.
struct StandardRow {
    taxengine::Ay from;
    bool shown;
    const char* source;
};
const StandardRow kStandardRow[] = {
    {2010, false, "no deduction u/s 16(ia) before it was brought back"},
    {2019, true, "section 16(ia), inserted by the Finance Act 2018"},
};

bool showsStandardDeduction(const std::string& year) {
    const StandardRow* s = calendar::ruleFor(kStandardRow, year);
    // A year that the table does not cover gives no entry, and the row is then not shown. The year
    // "2026-27" falls under the 2019 entry and shows it.
    return s && s->shown;
}

}  // namespace

Sheet earlierPartBBlock(const PartBHead& h, const PartBEmployee& e, int& next, Sheet carried) {
    Sheet b = std::move(carried);
    const CertificateFigures fig = e.figures ? *e.figures : figuresOf(h.year, e);
    // This layout has no blank rows above it: the head is on row 1, the titles on 2 to 4 and the
    // items start on row 5.
    headRow(b, 1, h, e);
    titleRows(b, 2);
    const int s = 5;
    const int frameLast = s + kEarlierFrameRows - 1;
    drawFrame(b, s, frameLast);
    b.setText(s, B, "1. Gross Salary");
    b.merge(cells(s, B, C));
    b.setText(s + 1, B, indent(5, "a) Salary as per provisions contained in sec.17(1)"));
    b.merge(cells(s + 1, B, C));

    Lines l(b, s + 1);
    int& r = l.r;
    if (e.own) {
        const Figures& o = *e.own;
        salaryLines(l, e, o, fig, PartBLayout::Earlier);
        perquisiteLines(l, e, o, fig);
        l.labelled(5, "c) Profits in lieu of salary u/s 17(3)", E, fig.profitsInLieu, true);
        l.labelled(5, "d) Total", F, fig.total, true);

        l.label(0, "2. Less: Allowance to the extent exempt u/s 10");
        if (fig.newRegime) exemptLines(l, e, o, fig, kExemptEarlier, kExemptEarlierNew);
        else exemptLines(l, e, o, fig, kExemptEarlier, kExemptEarlierAfter);
        l.amount(F, fig.exempt.total, true);
        l.labelled(0, "3. Balance (1-2)", F, fig.balance);
        l.label(0, "4. Deductions :");
        l.labelled(5, "(a) Entertainment", D, fig.entertainment);
        l.labelled(5, "(b) Tax on Employment", D, fig.employmentTax);
        // The row depends on the year and not on the amount, so a zero deduction is still printed
        // in the years that have it.
        if (showsStandardDeduction(h.year)) l.labelled(5, "(c) Standard Deduction", D, fig.standardDeduction);
        l.labelled(0, "5. Aggregate of 4(a) to (c)", E, fig.deductions16);
        // this employer's salary; the other employers' comes under item 7
        l.labelled(0, "6. Income Chargeable under the head \"Salaries\" (3-5)", F, fig.balance - fig.deductions16, true);
    }

    l.label(0, "7. Add: Any Other Income reported by the Employee");
    // A zero source gets no line. The sum in F then stands on the last line written, or on the
    // heading of item 7 when all three are zero.
    auto other = [&](std::string_view text, Decimal amount) {
        if (!amount.isZero()) l.labelled(10, text, E, amount);
    };
    other(" - Salary from Other Employer", fig.otherEmployers);
    other(" - Income from House Property", fig.houseProperty);
    other(" - Income from Other Sources", fig.otherSources);
    // Other employers' salary is counted here because item 6 leaves it out. With a balance of
    // 900,000 and deductions of 50,000, item 6 shows 850,000; other employers' 100,000 and other
    // income of 20,000 make 120,000 here, so 6 + 7 is 970,000.
    l.amount(F, fig.otherEmployers + fig.otherIncome);
    l.labelled(0, "8. Gross Total Income ( 6+7 )", G, fig.grossTotal);
    l.label(0, "9. Deductions under Chapter VI-A");
    l.label(5, "(A) Section 80C,80CCC and 80CCD");
    b.setText(r, D, "Amount");
    b.setText(r, E, "Qualifying Amt");
    b.setText(r, F, "Deduction");
    b.setAlign(cells(r, D, F), HAlign::Right);
    l.label(10, "(a) Section 80C");
    investmentLines(l, e, fig, 15, "-", nullptr);
    const Figures& d = fig.deductions;
    l.labelled(10, "(b) Section 80CCC", D, d["amtinv"]);
    l.amount(F, d["a80ccc"]);
    l.labelled(10, "(c) Section 80CCD", D, d["a80dda"]);
    l.amount(F, d["a80dda"]);
    l.label(5, "(B) Other sect(eg 80E,80G,80TTA etc)under Chapter VIA");
    struct Other {
        const char* label;
        const char* when;
        const char* gross;
        const char* deduction;
    };
    // Holds more sections than the table of the current layout, because 80CCD(1B), 80CCD(2), 80D,
    // 80E, 80G and 80TTA have no fixed lines here. The deductions go straight to F and are not
    // summed, as this layout has no subtotal for them.
    static const Other kOthers[] = {
        {"- u/s 80CCD1B", "hhea7", "hhea7", "hhea8"},   {"- u/s 80CCD(2)", "a80hhe", "a80hhe", "a80hhe"},
        {"- u/s 80CCG", "hhea1", "hhea1", "hhea2"},     {"- u/s 80D", nullptr, nullptr, "a80d"},
        {"- u/s 80DD", "a80dd", nullptr, "a80dd"},      {"- u/s 80DDB", "amtinc", "amtinc", "a80ddb"},
        {"- u/s 80E", "loanre", "loanre", "a80e"},      {"- u/s 80EE", "hhea5", "hhea5", "hhea6"},
        {"- u/s 80EEA", "hhea9", "d6", "hhea9"},        {"- u/s 80EEB", "hhea10", "d7", "hhea10"},
        {"- u/s 80G", "a80g", "a80g", "a80g"},          {"- u/s 80GG", "trent", "trent", "a80gg"},
        {"- u/s 80GGA", "a80gga", "a80gga", "a80gga"},  {"- u/s 80GGC", "a80m", "a80m", "a80m"},
        {"- u/s 80TTA", "hhea3", "hhea3", "hhea4"},     {"- u/s 80U", "a80u", nullptr, "a80u"},
    };
    for (const Other& o : kOthers) {
        // A null `when` marks the 80D entry, whose condition rests on two fields. It must be
        // handled before the general test below, which would use the null pointer as a field name.
        if (!o.when) {
            // 80D: the two premiums; a premium field without a value leaves the line out
            const Decimal premiums = d["amtinv1"] + d["amtinv2"];
            if (e.amtinv1Null || premiums.isZero()) continue;
            l.labelled(10, o.label, D, premiums);
            l.amount(F, d[o.deduction]);
            continue;
        }
        if (d[o.when].isZero()) continue;
        l.label(10, o.label);
        if (o.gross) l.amount(D, d[o.gross]);
        l.amount(F, d[o.deduction]);
    }
    l.labelled(0, "10. Aggregate of Deductible amount under Chapter VI-A", G, fig.chapterTotal);
    l.labelled(0, "11. Total Income ( 8-10 )", G, fig.totalIncome);
    l.labelled(0, "12. Tax on Total Income", G, fig.tax);
    // Here the rebate and the tax after it take no rows when the rebate is zero, whereas the
    // current layout prints its item 14 in any case.
    if (!fig.rebate.isZero()) {
        l.labelled(6, "Rebate u/s 87A", G, fig.rebate);
        rebateRows(l, fig, 6);
    }
    if (!fig.surcharge.isZero()) {
        // Written without Lines::label because that puts its text in column B and this label goes
        // in A. The cursor therefore has to be moved by hand before the amount is set.
        b.setText(++r, A, indent(4, "Surcharge"));
        l.amount(G, fig.surcharge);
    }
    l.labelled(0, "13. Education Cess", G, fig.cess);
    l.labelled(0, "14. Tax Payable ( 12+13 )", G, fig.payable);
    l.labelled(0, "15. Relief under section 89", G, fig.relief);
    l.labelled(0, "16. Tax payable( 14-15 )", G, fig.net);
    b.setBottomEdge(rowOf(r), true);
    smallFont(b, r);

    // The same closing rows as in the current layout, measured against this layout's shorter
    // frame, which ends on row 60.
    next = closingRows(b, r, h, e, frameLast);
    return b;
}

}  // namespace tav::certificates
