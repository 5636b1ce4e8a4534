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

std::string particularsReceived(const std::vector<std::string>& months) {
    std::string text;
    for (const std::string& m : months) {
        const std::string part = trimmed(m), sofar = trimmed(text);
        if (!sofar.starts_with(part)) text = sofar + " " + part;
    }
    return text;
}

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

constexpr int A = 1, B = 2, C = 3, D = 4, E = 5, F = 6, G = 7;
constexpr int kFrameRows = 156, kEarlierFrameRows = 56;

std::string indent(int n, std::string_view text) { return std::string(size_t(n), ' ') + std::string(text); }

Range cells(int row, int from, int to) { return {row, from, row, to}; }
Range rowOf(int row) { return {row, A, row, G}; }

// An amount in 10 characters, as the month texts and the messages show it.
std::string amount10(Decimal d) { return shell::sval2(d); }

// The field's value, or 0 when a row of the table does not have it.
struct Fields {
    const Figures& f;
    Decimal operator()(const char* name) const { return f[name]; }
    Decimal less(const char* a, const char* b) const { return f[a] - f[b]; }
};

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
    if (first > last) return;
    b.setLeftEdge({first, A, last, A}, false);
    b.setRightEdges({first, D, last, G}, false);
}

void smallFont(Sheet& b, int row) { b.setFont({row, A, row + 8, G}, "Arial", 8); }

// From the verification to the end row; returns the exit row.
int closingRows(Sheet& b, int r, const PartBHead& h, const PartBEmployee& e, int frameLast) {
    const Employer& em = h.employer;
    b.setText(++r, A, "Verification");
    b.merge(rowOf(r));
    b.setAlign(rowOf(r), HAlign::Centre);
    b.setFill(rowOf(r), workbook::kGrey);
    b.setBottomEdge(rowOf(r), true);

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
    for (int m = 0; m < 12; ++m)
        b.setText(r + m / 4, D + m % 4, kMonths[m] + amount10(e.deducted[size_t(m)]) + ")");
    b.setRightEdge({r, B, r + 2, B}, true);
    b.setRightEdge({r, C, r + 2, C}, true);
    r += 2;
    b.setBottomEdge(rowOf(r), true);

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

// The salary components of item 1(a), as the current layout names them.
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
    {"- Childern Education", "a12"},
    {"- City Compensatory", "a15"},
    {"- Transport", "a19"},
    {"- Counter Insurgency", "a21"},
    {"- Daily Allownace", "a24"},
    {"- Entertainment", "a27"},
    {"- Field Area", "a30"},
    {"- Foreign Allowance", "a32"},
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

const Component kTerminal[] = {
    {"- Leave Encashment", "leav_encas"},
    {"- Graduity Received", "grat_rcd"},
    {"- Uncommuted Pension Received", "uncom_rcd"},
    {"- Commuted Pension Received", "comu_rcd"},
    {"- V R S Received", "vrs_rcd"},
};

const char* const kSalaryTotal[] = {"salary",   "allow1_rcd", "annuity",    "allow1_tax", "comm_amt",
                                    "bonus",    "advance",    "arrears",    "allow_amt",  "leav_encas",
                                    "grat_rcd", "uncom_rcd",  "comu_rcd",   "vrs_rcd"};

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
    const char* less;
};

const Exempt kExemptCurrent[] = {
    {"- Academic Allowance", "a3", nullptr},    {"- Childern Education", "a12", "a14"},
    {"- Transport", "a19", "a20"},              {"- Counter Insurgency", "a21", "a22"},
    {"- Daily Allownace", "a24", "a26"},        {"- Field Area", "a30", "a31"},
    {"- Foreign Allowance", "a32", "a34"},      {"- Hill Compensatory", "a37", "a38"},
    {"- Hostel Expenses", "a39", "a41"},        {"- Modified Field Area", "a49", "a51"},
    {"- Servent", "a55", "a58"},                {"- Travelling", "a61", "a62"},
    {"- Tribal Area", "a63", "a65"},            {"- U N O", "a66", nullptr},
    {"- Uniform", "a69", "a70"},
};
const Exempt kExemptCurrentAfter[] = {{"- Uncommuted Pension", "uncom_exm", nullptr}, {"- V R S", "vrs_exm", nullptr}};

const Exempt kExemptEarlier[] = {
    {"- Academic Allowance", "a3", nullptr},    {"- Border or Remote Area", "a7", nullptr},
    {"- Childern Education", "a12", "a14"},     {"- Transport", "a19", "a20"},
    {"- Counter Insurgency", "a21", "a22"},     {"- Daily Allownace", "a24", "a26"},
    {"- Field Area", "a30", "a31"},             {"- Foreign Allowance", "a32", "a34"},
    {"- Hill Compensatory", "a37", "a38"},      {"- House Rent", "a42", "a44"},
    {"- Hostel Expenses", "a39", "a41"},        {"- Modified Field Area", "a49", "a51"},
    {"- Servent", "a55", "a58"},                {"- Travelling", "a61", "a62"},
    {"- Tribal Area", "a63", "a65"},            {"- Washing Allowance", "a66", nullptr},
    {"- Uniform", "a69", "a70"},
};
const Exempt kExemptEarlierAfter[] = {
    {"- Leave Encashment", "leav_exm", nullptr},   {"- Graduity", "grat_exm", nullptr},
    {"- Uncommuted Pension", "uncom_exm", nullptr}, {"- Commuted Pension", "comu_exm", nullptr},
    {"- Tax on perquisite(Sec 10)", "vrs_exm", nullptr},
};

// The lines of one block, written down the sheet from the row the cursor stands on.
class Lines {
public:
    Lines(Sheet& b, int row) : b_(b), r(row) {}

    // The next row: a label in B (with its indent) and, when given, an amount.
    void label(int ind, std::string_view text) { b_.setText(++r, B, indent(ind, text)); }
    void labelled(int ind, std::string_view text, int col, Decimal amount, bool bold = false) {
        label(ind, text);
        this->amount(col, amount, bold);
    }
    // An itemised line, written only when its amount is not 0.
    void item(std::string_view text, Decimal amount) {
        if (amount.isZero()) return;
        labelled(10, text, D, amount);
    }
    // An amount on the row the cursor stands on.
    void amount(int col, Decimal a, bool bold = false) {
        b_.setNumber(r, col, a);
        if (bold) b_.setBold(cells(r, col, col), true);
    }

    Sheet& b_;
    int r;
};

Decimal salaryTotal(const Figures& o) {
    Decimal t;
    for (const char* f : kSalaryTotal) t += o[f];
    return t;
}

// The own row's salary components, other allowances received and terminal benefits,
// with the salary total in E of the last row written.
Decimal salaryLines(Lines& l, const PartBEmployee& e, const Figures& o, PartBLayout layout) {
    const bool earlier = layout == PartBLayout::Earlier;
    for (const Component& c : kComponents) {
        std::string_view label = c.label;
        if (earlier) {
            const std::string_view field = c.field;
            if (field == "a15") continue;
            if (field == "a6") label = "- Border or Remote Area";
            if (field == "a66") label = "- Washing Allowance";
        }
        l.item(label, o[c.field]);
    }
    if (!o["a53"].isZero())
        for (const MonthlyItem& slot : e.allowances)
            if (slot.amount > Decimal()) l.labelled(10, "- " + shell::proper(particularsReceived(slot.particulars)), D, slot.amount);
    for (const Component& c : kTerminal) l.item(c.label, o[c.field]);
    const Decimal total = salaryTotal(o);
    l.amount(E, total, true);
    return total;
}

// Item 1(b) with its perquisite lines; returns the profit in lieu of salary.
Decimal perquisiteLines(Lines& l, const PartBEmployee& e, const Figures& o, PartBLayout layout) {
    l.label(5, "b) Value of perquisites u/s 17(2)");
    Decimal lieu;
    if (!o["perk_tax"].isZero()) {
        for (size_t n = 0; n < e.perks.size(); ++n) l.item(std::string("- ") + kPerquisites[n], e.perks[n]);
        if (!e.benefitsTotal.isZero())
            for (const MonthlyItem& k : e.benefits)
                if (!k.amount.isZero()) l.labelled(10, "- " + shell::proper(particularsExempt(k.particulars)), D, k.amount);
        if (layout == PartBLayout::Earlier) l.item("- Tax on Perquisites ", e.employerTax);
        lieu = e.profitsInLieu;
    }
    l.amount(E, o["perk_tax"] - lieu, true);
    return lieu;
}

void exemptLines(Lines& l, const PartBEmployee& e, const Figures& o, const Exempt* first, const Exempt* last,
                 const Exempt* afterFirst, const Exempt* afterLast) {
    for (const Exempt* x = first; x != last; ++x) l.item(x->label, x->less ? o[x->field] - o[x->less] : o[x->field]);
    if (!o["a56"].isZero())
        for (const MonthlyItem& slot : e.allowances)
            if (slot.exempt > Decimal()) l.labelled(10, "- " + shell::proper(particularsExempt(slot.particulars)), D, slot.exempt);
    for (const Exempt* x = afterFirst; x != afterLast; ++x) l.item(x->label, o[x->field]);
}

// The other income: house property and other sources of the assessee row.
Decimal houseProperty(const Figures& a) { return a["p_in_house"] + a["n_in_house"]; }
Decimal otherSources(const Figures& a) {
    return a["in_winning"] + a["p_in_other"] + a["n_in_other"] + a["p_in_races"] + a["n_in_races"];
}
Decimal carriedIncome(const Figures& a) {
    return a["cf_cy_busi"] + a["cf_cy_spec"] + a["cf_cy_capg"] + a["cf_cy_race"];
}

}  // namespace

int partBBreaksInBlock(PartBLayout layout) { return layout == PartBLayout::Current ? 1 : 0; }

// ---------------------------------------------------------------- the current layout

Sheet partBBlock(const PartBHead& h, const PartBEmployee& e, int& next, Sheet carried) {
    Sheet b = std::move(carried);
    const Figures& a = e.a;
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

    Lines l(b, s + 1);
    for (const Figures& o : e.own) {
        const Fields f{o};
        const Decimal total = salaryLines(l, e, o, PartBLayout::Current);
        const Decimal lieu = perquisiteLines(l, e, o, PartBLayout::Current);
        const Decimal gross = total + f("perk_tax");
        l.labelled(5, "c) Profits in lieu of salary u/s 17(3)", E, lieu, true);
        l.labelled(5, "d) Total", F, gross, true);
        l.labelled(5, "e) Reported total amount of Salary received from Other Employer(s)", F, e.otherSalary);

        const Decimal entertainment = f.less("a27", "a29"), rent = f.less("a42", "a44");
        const Decimal otherExempt = f("allow_exm") + f("uncom_exm") - entertainment - rent - f("a7");
        const Decimal exemptTotal =
            f("allow_exm") + f("leav_exm") + f("grat_exm") + f("uncom_exm") + f("comu_exm") - entertainment;
        l.label(0, "2. Less: Allowance to the extent exempt u/s 10");
        l.labelled(5, "a) Travel concession or assistance u/s 10(5)", E, f("a7"));
        l.labelled(5, "b) Death-cum-retirement gratuity u/s 10(10)", E, f("grat_exm"));
        l.labelled(5, "c) Commuted value of pension u/s 10(10A)", E, f("comu_exm"));
        l.labelled(5, "d) Cash equivalent of Leave salary Encashment u/s 10(10AA)", E, f("leav_exm"));
        l.labelled(5, "e) House Rent allowance u/s 10(13A)", E, rent);
        l.label(5, "f) Amount of any other exemption u/s 10");
        exemptLines(l, e, o, std::begin(kExemptCurrent), std::end(kExemptCurrent), std::begin(kExemptCurrentAfter),
                    std::end(kExemptCurrentAfter));
        if (otherExempt.isZero()) l.label(10, "- Clause");
        l.labelled(5, "g) Total amount of any other exemption u/s 10", E, otherExempt);
        l.labelled(5, "h) Total amount exemption claimed u/s 10", F, exemptTotal, true);
        l.labelled(0, "3. Total amount of salary received from current employer(1(d)-2(h))", F, gross - exemptTotal, true);
        l.label(0, "4. Less : Deductions u/s 16");
        l.labelled(5, "(a) Entertainment", D, entertainment);
        l.labelled(5, "(b) Tax on Employment", D, f("emp_tax"));
        l.labelled(5, "(c) Standard Deduction", D, a["st_ded"]);
        l.labelled(0, "5. Total amount of deduction u/s 16", E, entertainment + f("emp_tax") + a["st_ded"]);
        const Decimal chargeable = f("n_taxable") - a["st_ded"] + e.otherSalary;
        l.labelled(0, "6. Income Chargeable under the head \"Salaries\" (3+1(e)-5)", F, chargeable, true);
    }

    const Decimal house = houseProperty(a), sources = otherSources(a);
    l.label(0, "7. Add: Any Other Income reported by the Employee u/s 192(2B)");
    l.label(0, "a) - Income(or admissaible loss) from House Property");
    l.labelled(5, "reported by employee offered for TDS", E, house);
    l.labelled(0, "b) - Income under the head Other Sources offered for TDS", E, sources);
    l.labelled(0, "8. Total amount of other income reported by the employee [7(a)+7(b)]", F, house + sources);
    // the new regime's income and deductions as the Form 24Q salary detail has them
    const Decimal gross = e.newRegime ? e.detailGross : house + sources + a["t_salary"];
    const Decimal chapter = e.newRegime ? e.detailChapter : a["t_ded_us80"];
    const Decimal income = e.newRegime ? e.detailGross - e.detailChapter : gross + carriedIncome(a) - chapter;
    l.labelled(0, "9. Gross Total Income ( 6+8 )", G, gross, true);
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

    const Figures& d = e.ded;
    l.label(5, "(a) Deduction in respect of life insurance premia,contribution");
    l.label(10, "to provident fund etc. under section 80C");
    Decimal invested, qualifying;
    if (!a["tot_rebate"].isZero()) {
        for (const Investment& i : e.investments) {
            l.labelled(10, "- " + i.nature, D, i.invested);
            l.amount(E, i.qualifying);
            invested += i.invested;
            qualifying += i.qualifying;
        }
        l.amount(F, a["tot_rebate"]);
    }
    l.label(5, "(b) Deduction in respect of contribution to certain Pension");
    l.labelled(10, "Funds under section 80CCC", D, d["amtinv"]);
    l.amount(F, d["a80ccc"]);
    l.label(5, "(c) Deduction in respect of contribution by taxpayer to");
    l.labelled(10, "Pension scheme under section 80CCD(1)", D, d["a80dda"]);
    l.amount(F, d["a80dda"]);
    ++r;
    l.labelled(5, "(d) Total Deduction u/s 80C,80CCC,80CCD(1)", D, d["a80dda"] + d["amtinv"] + invested);
    l.amount(F, d["a80dda"] + d["a80ccc"] + qualifying, true);
    ++r;
    l.label(5, "(e) Deduction in respect of amount paid/deposited to notified");
    l.labelled(10, "pension scheme under section 80CCD(1B)", D, d["hhea7"]);
    l.amount(F, d["hhea8"]);
    l.label(5, "(f) Deduction in respect of contribution by Employer");
    l.labelled(10, "to pension scheme under section 80CCD(2)", D, d["a80hhe"]);
    l.amount(F, d["a80hhe"]);
    l.label(5, "(g) Deduction in respect of health insurance premium");
    l.label(10, "under section 80D");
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
        const char* when;
        const char* gross;   // none: no amount in D
        const char* deduction;
    };
    static const Other kOthers[] = {
        {"- u/s 80CCG", "hhea1", "hhea1", "hhea2"},   {"- u/s 80DD", "a80dd", nullptr, "a80dd"},
        {"- u/s 80DDB", "amtinc", "amtinc", "a80ddb"}, {"- u/s 80EE", "hhea5", "hhea5", "hhea6"},
        {"- u/s 80GG", "trent", "trent", "a80gg"},     {"- u/s 80GGA", "a80gga", "a80gga", "a80gga"},
        {"- u/s 80GGC", "a80m", "a80m", "a80m"},       {"- u/s 80U", "a80u", nullptr, "a80u"},
    };
    Decimal others;
    for (const Other& o : kOthers) {
        if (d[o.when].isZero()) continue;
        l.label(10, o.label);
        if (o.gross) l.amount(D, d[o.gross]);
        l.amount(E, d[o.deduction]);
        others += d[o.deduction];
    }
    if (others.isZero()) {
        l.label(10, "- u/s ");
        l.label(10, "- u/s ");
    }
    l.labelled(5, "(l) Total of Amount deductible under any other provision(s) of Chapter VI-A", F, others);
    l.labelled(0, "11. Aggregate of Deductible amount under Chapter VI-A", G, chapter, true);
    l.labelled(0, "12. Total Income ( 9-11 )", G, income, true);

    // the tax of the employee's regime, as stored
    const Decimal tax = a["tot_in_tax"], rebate = a["rebate_88"];
    const Decimal payable = tax + a["surcharge"] + a["bf2"] - rebate;
    l.labelled(0, "13. Tax on Total Income", G, tax);
    l.labelled(0, "14. Rebate u/s 87A", G, rebate);
    if (!rebate.isZero()) l.labelled(5, "After Rebate u/s 87A", G, tax - rebate);
    l.labelled(0, "15. Surcharge", G, a["surcharge"]);
    l.labelled(0, "16. Health and Education Cess", G, a["bf2"]);
    l.labelled(0, "17. Tax Payable ( 13+15+16-14 )", G, payable, true);
    l.labelled(0, "18. Relief under section 89", G, a["r_89_90_91"]);
    l.labelled(0, "19. Net Tax payable( 17-18 )", G, payable - a["r_89_90_91"]);
    b.setBottomEdge(rowOf(r), true);
    smallFont(b, r);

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
    return s && s->shown;
}

}  // namespace

Sheet earlierPartBBlock(const PartBHead& h, const PartBEmployee& e, int& next, Sheet carried) {
    Sheet b = std::move(carried);
    const Figures& a = e.a;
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
    for (const Figures& o : e.own) {
        const Fields f{o};
        const Decimal total = salaryLines(l, e, o, PartBLayout::Earlier);
        const Decimal lieu = perquisiteLines(l, e, o, PartBLayout::Earlier);
        const Decimal gross = total + f("perk_tax");
        l.labelled(5, "c) Profits in lieu of salary u/s 17(3)", E, lieu, true);
        l.labelled(5, "d) Total", F, gross, true);

        const Decimal entertainment = f.less("a27", "a29");
        const Decimal exemptTotal =
            f("allow_exm") + f("leav_exm") + f("grat_exm") + f("uncom_exm") + f("comu_exm") - entertainment;
        l.label(0, "2. Less: Allowance to the extent exempt u/s 10");
        exemptLines(l, e, o, std::begin(kExemptEarlier), std::end(kExemptEarlier), std::begin(kExemptEarlierAfter),
                    std::end(kExemptEarlierAfter));
        l.amount(F, exemptTotal, true);
        l.labelled(0, "3. Balance (1-2)", F, gross - exemptTotal);
        l.label(0, "4. Deductions :");
        l.labelled(5, "(a) Entertainment", D, entertainment);
        l.labelled(5, "(b) Tax on Employment", D, f("emp_tax"));
        if (showsStandardDeduction(h.year)) l.labelled(5, "(c) Standard Deduction", D, a["st_ded"]);
        l.labelled(0, "5. Aggregate of 4(a) to (c)", E, entertainment + f("emp_tax") + a["st_ded"]);
        const Decimal chargeable = f("n_taxable") - a["st_ded"];
        l.labelled(0, "6. Income Chargeable under the head \"Salaries\" (3-5)", F, chargeable, true);
    }

    const Decimal house = houseProperty(a), sources = otherSources(a);
    l.label(0, "7. Add: Any Other Income reported by the Employee");
    auto other = [&](std::string_view text, Decimal amount) {
        if (!amount.isZero()) l.labelled(10, text, E, amount);
    };
    other(" - Salary from Other Employer", e.otherSalary);
    other(" - Income from House Property", house);
    other(" - Income from Other Sources", sources);
    l.amount(F, e.otherSalary + house + sources);
    l.labelled(0, "8. Gross Total Income ( 6+7 )", G, house + sources + a["t_salary"]);
    l.label(0, "9. Deductions under Chapter VI-A");
    l.label(5, "(A) Section 80C,80CCC and 80CCD");
    b.setText(r, D, "Amount");
    b.setText(r, E, "Qualifying Amt");
    b.setText(r, F, "Deduction");
    b.setAlign(cells(r, D, F), HAlign::Right);
    l.label(10, "(a) Section 80C");
    if (!a["tot_rebate"].isZero()) {
        for (const Investment& i : e.investments) {
            l.labelled(15, "-" + i.nature, D, i.invested);
            l.amount(E, i.qualifying);
        }
        l.amount(F, a["tot_rebate"]);
    }
    const Figures& d = e.ded;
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
    l.labelled(0, "10. Aggregate of Deductible amount under Chapter VI-A", G, a["t_ded_us80"]);
    const Decimal income = e.newRegime ? a["lg4"] : house + sources + a["t_salary"] + carriedIncome(a) - a["t_ded_us80"];
    l.labelled(0, "11. Total Income ( 8-10 )", G, income);
    const Decimal tax = a["tot_in_tax"], rebate = a["rebate_88"];
    l.labelled(0, "12. Tax on Total Income", G, tax);
    if (!rebate.isZero()) {
        l.labelled(6, "Rebate u/s 87A", G, rebate);
        l.labelled(6, "After Rebate u/s 87A", G, tax - rebate);
    }
    if (!a["surcharge"].isZero()) {
        b.setText(++r, A, indent(4, "Surcharge"));
        l.amount(G, a["surcharge"]);
    }
    l.labelled(0, "13. Education Cess", G, a["bf2"]);
    const Decimal payable = tax + a["surcharge"] + a["bf2"] - rebate;
    l.labelled(0, "14. Tax Payable ( 12+13 )", G, payable);
    l.labelled(0, "15. Relief under section 89", G, a["r_89_90_91"]);
    l.labelled(0, "16. Tax payable( 14-15 )", G, payable - a["r_89_90_91"]);
    b.setBottomEdge(rowOf(r), true);
    smallFont(b, r);

    next = closingRows(b, r, h, e, frameLast);
    return b;
}

}  // namespace tav::certificates
