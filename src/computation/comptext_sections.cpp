// The sections of the text computation sheet: stored figures in, lines out.
#include <algorithm>
#include <cctype>

#include "computation/comptext.h"
#include "platform/strings/strings.h"
#include "shell/wpstc_format.h"
#include "taxengine/calc.h"

namespace tav::computation {

// ---------------------------------------------------------------- figures

Figures::Figures(std::initializer_list<std::pair<const char*, dbf::Value>> values) {
    // Goes through set(), so a name given twice keeps its last value. No layout is attached:
    // names_ stays null and lookups see these values alone.
    for (const auto& [name, v] : values) set(name, v);
}

// Splits a record into a shared name-to-position index and its own copy of the values in field
// order. The index is built once per distinct list of field names; a later record of the same
// layout takes the pointer and reads only its values.
Figures Figures::of(const dbf::Table& t, uint32_t recno) {
    // tables of one layout (every employee's `salary`, say) share one name index
    static std::map<std::string, std::shared_ptr<const Names>, std::less<>> layouts;
    const dbf::FieldList& fields = t.fields();
    std::string key;
    // The key is every field name in order, each closed by a comma. Without the comma the lists A,
    // BC and AB, C would give the same key and share a wrong index.
    for (const dbf::FieldDef& fd : fields) (key += fd.name) += ',';
    auto it = layouts.find(key);
    if (it == layouts.end()) {
        auto names = std::make_shared<Names>();
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string name = fields[i].name;
            // Names are indexed in lower case because the sections ask for them that way. The cast
            // keeps bytes above 127 from reaching tolower as negative numbers, which it does not
            // accept.
            for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            names->emplace(std::move(name), i);
        }
        it = layouts.emplace(std::move(key), std::move(names)).first;
    }
    Figures f;
    f.names_ = it->second;
    const dbf::RecordView v = t.record(recno);
    f.values_.reserve(fields.size());
    // Every field is read, in table order, because the positions stored in the index refer to
    // exactly this sequence. Skipping one would shift all figures after it.
    for (size_t i = 0; i < fields.size(); ++i) f.values_.push_back(v.field(int(i)));
    return f;
}

// Values set by hand win over the stored ones of the same name. The pointer leads into this
// object, so it holds only as long as the object lives and the value is not replaced.
const dbf::Value* Figures::find(std::string_view field) const {
    if (const auto o = own_.find(field); o != own_.end()) return &o->second;
    if (!names_) return nullptr;
    const auto it = names_->find(field);
    return it == names_->end() ? nullptr : &values_[it->second];
}

// A field the table does not have reads like a stored zero. The sections rely on this: they ask
// for a figure without checking that the column exists, and a misspelt name shows up as a line
// that is not printed.
Decimal Figures::n(std::string_view field) const {
    const dbf::Value* v = find(field);
    return v ? v->number() : Decimal();
}
// Trailing blanks are cut, so a field stored as blanks alone counts as empty in the callers'
// tests, such as the one that tells the employer's own salary row by its empty name.
std::string Figures::t(std::string_view field) const {
    const dbf::Value* v = find(field);
    // a stored line break (or the like) would split the sheet's line
    return v ? strings::cleanName(strings::rtrimmed(v->text())) : std::string();
}
dbf::Date Figures::d(std::string_view field) const {
    const dbf::Value* v = find(field);
    return v ? v->date() : dbf::Date();
}
// An absent field counts as false.
bool Figures::b(std::string_view field) const {
    const dbf::Value* v = find(field);
    return v && v->boolean();
}
// The name is stored as given, without lower-casing, so it must be in lower case to override a
// stored field. An earlier value under the same name is replaced.
void Figures::set(std::string_view field, dbf::Value v) { own_[std::string(field)] = std::move(v); }

namespace {

// ---------------------------------------------------------------- one line

// A line of the sheet: texts placed from a column (counted from 1), amounts right-
// aligned to the last column of their field. An amount wider than its field is
// printed whole, reaching further left.
class Line {
public:
    // Fills any gap before the column with blanks and overwrites what already stands there, so the
    // order of calls matters where texts overlap. For example at(11, "SALARY") on an empty line
    // gives ten blanks and six letters. A column below 1 is taken as 1.
    Line& at(int col, std::string_view text) {
        const size_t from = size_t(std::max(col, 1) - 1);
        if (s_.size() < from + text.size()) s_.resize(from + text.size(), ' ');
        s_.replace(from, text.size(), text);
        return *this;
    }
    // The value 1234 with last column 60 and width 10 becomes six blanks and four digits from
    // column 51. Twelve digits would start at column 49. The leading blanks are written too, so
    // they wipe out any earlier text that reaches into the field.
    Line& amount(int last, Decimal v, int width = 10) {
        const std::string digits = std::to_string(v.toInt());
        const int len = std::max(int(digits.size()), width);
        std::string field(size_t(len - int(digits.size())), ' ');
        return at(last - len + 1, field + digits);
    }
    // With the default count, rule(51) covers columns 51 to 60 and so underlines an amount(60); 62
    // pairs with 71, and 73 with 82.
    Line& rule(int first, int count = 10) { return at(first, std::string(size_t(count), '-')); }
    // Adds trailing blanks up to the length and never shortens the line.
    Line& widen(int length) {
        if (int(s_.size()) < length) s_.resize(size_t(length), ' ');
        return *this;
    }
    const std::string& str() const { return s_; }

private:
    std::string s_;
};

class Out {
public:
    // Keeps a reference, so the Lines passed in must outlive this object.
    explicit Out(Lines& lines) : lines_(lines) {}
    void add(const Line& l) { lines_.push_back(l.str()); }
    void add(std::string_view text = {}) { lines_.emplace_back(text); }

private:
    Lines& lines_;
};

bool nz(Decimal v) { return !v.isZero(); }

std::string head(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(s.size(), n))); }
// Cuts before filling, so that a long text cannot push or overwrite the columns after it.
std::string padded(std::string_view s, size_t n) { return strings::padded(head(s, n), n); }

// A year that cannot be read becomes 0, which lies before every later row of the year tables and
// so selects their first label.
int ayOf(const std::string& year) { return taxengine::ayOf(year).value_or(0); }

// ---------------------------------------------------------------- heading

const char* const kBoxRule = "----------------------------------------------------------------------------------------";

// After ten blanks the line has 2 + 21 + 1 + 1 + 46 + 1 = 72 characters, the length to which the
// heading cuts the box rule. A change to either padding needs the same change there. An empty
// label gets a blank in place of the colon, for continuation lines.
std::string boxLine(std::string_view label, std::string_view value) {
    std::string s = std::string(10, ' ') + "| " + padded(label, 21) + (label.empty() ? " " : ":") + " ";
    s += padded(value, 46);
    return s + "|";
}

// The label stands on the first piece only. That piece is printed even when blank, so an item
// without a value keeps its label, while blank continuation pieces are dropped. wrapLines must
// return at least one piece, and its width must equal the value width in boxLine.
void boxItem(Out& out, std::string_view label, std::string_view value) {
    const shell::WrappedLines pieces = shell::wrapLines(value, 46);
    out.add(boxLine(label, pieces[0]));
    for (size_t i = 1; i < pieces.size(); ++i)
        if (!strings::trimmed(pieces[i]).empty()) out.add(boxLine({}, pieces[i]));
}

// Skips empty parts, so a person without a middle name does not get two blanks between the names.
std::string joined(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts)
        if (!p.empty()) s += (s.empty() ? "" : " ") + p;
    return s;
}

std::string address(const Figures& a) {
    // the office address when it is the one chosen; else the residence, which the
    // employee master fills (no window of the program sets the choice)
    const std::string choice = a.t("ret_add") == "O" ? "O" : "R";
    // The prefix turns add1 into o_add1 and so on, so both addresses are read by the same line.
    // Any stored choice other than O, an empty one included, leads to the residence.
    const std::string p = choice == "R" ? "" : "o_";
    std::string s = a.t(p + "add1") + "," + a.t(p + "add2") + ", " + a.t(p + "add3");
    const Decimal pin = a.n(choice == "R" ? "pinno" : "o_pinno");
    // A zero pin code means none is stored, and the dash is left out with it.
    if (nz(pin)) s += " - " + std::to_string(pin.toInt());
    return s;
}

}  // namespace

Lines headingLines(const SheetInput& in) {
    Lines lines;
    Out out(lines);
    const Figures& a = in.assessee;
    const std::string company = strings::upper1252(strings::trimmed(in.cname));
    // Centres the name in 90 columns: 20 characters get 35 blanks. The size is made an int first,
    // since an unsigned subtraction would wrap for a name longer than 90; such a name starts at
    // the margin instead.
    out.add(std::string(size_t(std::max(0, (90 - int(company.size())) / 2)), ' ') + company);
    out.add();
    out.add(std::string(35, ' ') + "COMPUTATION");
    // Takes the first 72 characters of the longer rule, to match the width of boxLine.
    const std::string rule = std::string(10, ' ') + std::string(kBoxRule, 72);
    out.add(rule);
    // Status 1 decides two things: whether the father's name may appear, and whether the date is
    // called one of birth or of constitution.
    const bool individual = a.n("status") == Decimal(1);
    boxItem(out, "NAME OF EMPLOYEE", joined({a.t("fname"), a.t("mname"), a.t("name")}));
    if (individual && !a.t("fathername").empty()) boxItem(out, "FATHER`S NAME", a.t("fathername"));
    boxItem(out, "ADDRESS", address(a));
    boxItem(out, "PERMANENT ACCOUNT NO.", a.t("panno"));
    boxItem(out, individual ? "DATE OF BIRTH" : "DATE OF CONSTITUTION", a.d("dob").dmy());
    // The employee record is optional, and each of its dates is printed only when filled.
    if (in.empmast) {
        if (!in.empmast->d("date_join").isEmpty()) boxItem(out, "DATE OF JOINING", in.empmast->d("date_join").dmy());
        if (!in.empmast->d("date_leave").isEmpty()) boxItem(out, "DATE OF LEAVING", in.empmast->d("date_leave").dmy());
    }
    boxItem(out, "ASSESSMENT YEAR", in.year);
    out.add(rule);
    // AMOUNT fills columns 77 to 82 and the unit below it 78 to 82, so both end where the
    // outermost amounts end.
    out.add(Line().at(11, "PARTICULARS").at(77, "AMOUNT"));
    out.add(Line().at(78, "(Rs.)"));
    return lines;
}

// ---------------------------------------------------------------- salary

namespace {

// Pairs a printed label with the field of the salary row that holds its amount. The order of the
// arrays is the order on the sheet, and a zero amount prints no line.
struct Head {
    const char* label;
    const char* field;
};

const Head kPayHeads[] = {{"Basic", "salary"},       {"D.P.", "annuity"},
                          {"Commission", "comm_amt"}, {"Bonus", "bonus"},
                          {"Advance Salary received", "advance"}, {"Arrears of Salary", "arrears"},
                          {"NPS EMPLOYER SHARE", "allow1_tax"}};

const Head kReceived[] = {
    {"ACADEMIC", "a1"},           {"Leave Travel (LTC)", "a6"},  {"COFFEE ALLOWANCE", "a9"},
    {"CHILDREN EDUCATION", "a12"}, {"CITY COMPENSATORY", "a15"}, {"CONVEYANCE", "a19"},
    {"COUNTER INSURGENCY", "a21"}, {"DAILY", "a24"},             {"ENTERTAINMENT", "a27"},
    {"FIELD AREA", "a30"},         {"FOREIGN", "a32"},           {"HIGH COURT JUDGE", "a35"},
    {"HILL COMPENSATORY", "a37"},  {"HOSTEL EXPENSES", "a39"},   {"HOUSE RENT", "a42"},
    {"MEDICAL", "a45"},            {"MODIFIED FIELD AREA", "a49"}, {"Other Allowances", "a53"},
    {"SERVANT", "a55"},            {"TIFFIN", "a59"},            {"TRAVELLING", "a61"},
    {"TRIBAL AREA", "a63"},        {"Washing Allowance", "a66"}, {"UNIFORM", "a69"}};

const Head kTerminal[] = {{"Leave Encashed", "leav_tax"}, {"Gratuity", "grat_tax"},
                          {"Uncommuted Pension", "uncom_tax"}, {"Commuted Pension", "comu_tax"},
                          {"V.R.S.", "vrs_tax"}};

// An exempt item: the received field less the taxable one (none: the exempt field
// itself); the description `a52` stands in for the label of the other allowances.
struct Exempt {
    const char* label;
    const char* field;
    const char* less;
};
const Exempt kExempt[] = {
    {"ACEDEMIC", "a3", nullptr},          {"Travel concession (LTC)", "a7", nullptr},
    {"CHILDREN EDUCATION", "a12", "a14"}, {"CONVEYANCE", "a19", "a20"},
    {"COUNTER INSURGENCY", "a21", "a23"}, {"DAILY", "a24", "a26"},
    {"FIELD AREA", "a71", nullptr},       {"FOREIGN", "a32", "a34"},
    {"HIGH COURT JUDGE", "a35", "a36"},   {"HILL COMPENSATORY", "a72", nullptr},
    {"HOSTEL EXPENSES", "a39", "a41"},    {"HOUSE RENT", "a74", nullptr},
    {"MEDICAL", "a46", nullptr},          {"MODIFIED FIELD AREA", "a50", nullptr},
    {nullptr, "a56", nullptr},            {"SERVANT", "a57", nullptr},
    {"TIFFIN", "a59", "a60"},             {"TRAVELLING", "a61", "a62"},
    {"TRIBAL AREA", "a64", nullptr},      {"Washing Allowance", "a67", nullptr},
    {"UNIFORM", "a69", "a70"}};

// Prints one salary row. The employer's own row, known by its empty name, gets the full breakdown;
// a row with a name gets no breakdown by head. Exemptions, perquisites and employment tax then
// follow for both kinds.
void salaryRow(Out& out, const SheetInput& in, const Figures& r) {
    const bool own = r.t("name").empty();
    if (own) {
        out.add(Line().at(11, strings::rtrimmed("FROM " + head(in.cname, 35))));
        out.add();
        for (const Head& h : kPayHeads)
            if (nz(r.n(h.field))) out.add(Line().at(18, h.label).amount(60, r.n(h.field)));
        // The single allowances appear only if their stored total is not zero. A negative one
        // still gets its line but shows 0.
        if (nz(r.n("allow_amt")))
            for (const Head& h : kReceived)
                if (nz(r.n(h.field))) out.add(Line().at(18, h.label).amount(60, Decimal::max(Decimal(), r.n(h.field))));
        for (const Head& h : kTerminal)
            if (nz(r.n(h.field))) out.add(Line().at(18, h.label).amount(60, r.n(h.field)));
    }
    const Decimal exm = r.n("allow_exm"), perk = r.n("perk_tax"), empTax = r.n("emp_tax");
    // Works back from the stored taxable salary to the gross. With 500000 taxable, 20000 exempt,
    // 5000 perquisites and 2500 employment tax it gives 517500; the lines below then subtract
    // 20000, add 5000 and subtract 2500, which leads to 500000 again.
    Decimal gross = r.n("n_taxable") + exm - perk + empTax;
    if (gross.isZero()) gross = r.n("n_taxable");
    // Chooses the layout. With exemptions or perquisites the gross is an inner figure at column 60
    // and the result follows in the last line at 71; without them the gross goes straight to
    // column 71.
    const bool either = nz(exm) || nz(perk);
    if (own && either) {
        out.add(Line().rule(51));
        out.add(Line().at(18, "GROSS SALARY").amount(60, gross));
        out.add();
    } else if (own) {
        out.add(Line().at(18, "NET SALARY").rule(51).amount(71, gross));
    } else if (!either) {
        out.add(Line().at(11, "FROM " + r.t("name")));
        out.add(Line().at(18, "Net Salary").amount(71, gross));
    }
    // The exemption a28 is not among the kExempt rows. If it is the whole exempt amount, the block
    // would have no items and is left out; the closing line of the row adds a28 back for the same
    // reason.
    if (nz(exm - r.n("a28"))) {
        out.add(Line().at(18, "Less : Allowances exempted u/s 10"));
        out.add(Line().at(18, std::string(33, '-')));
        for (const Exempt& e : kExempt) {
            const Decimal v = r.n(e.field), less = e.less ? r.n(e.less) : Decimal();
            // Skips an item only when both fields are zero. An allowance of 800 that is fully
            // taxable therefore still prints, with 0 as its exempt part.
            if (v.isZero() && less.isZero()) continue;
            Line l;
            // The free description starts further left and is cut to 25 characters, so it ends at
            // column 35, well before the amount field.
            if (e.label) l.at(18, e.label);
            else l.at(11, padded(r.t("a52"), 25));
            out.add(l.amount(60, v - less));
        }
    }
    if (nz(perk)) {
        out.add(Line().at(18, "Add  : Perqisites"));
        out.add(Line().at(18, "As per form 12BA attached").amount(60, perk));
    }
    if (nz(empTax)) out.add(Line().at(18, "Less : Employement tax").amount(71, empTax));
    // Closes the inner column opened by the gross line. It is needed only in the layout with
    // exemptions or perquisites, since the other one has already printed its result at column 71.
    if (either) out.add(Line().rule(51).amount(71, r.n("n_taxable") + r.n("a28")));
}

}  // namespace

Lines salaryLines(const SheetInput& in) {
    Lines lines;
    Out out(lines);
    const Figures& a = in.assessee;
    // The caption appears when there is a total or any row. The closing total further down stands
    // outside this test, so it is printed even when it is zero.
    if (nz(a.n("t_salary")) || !in.salary.empty()) {
        out.add(Line().at(11, "SALARY").widen(82));
        out.add(Line().at(11, "------").widen(82));
        bool ownSeen = false;
        for (const Figures& r : in.salary) {
            // a second own row of the year is a leftover: the first one is the employer's
            const bool own = r.t("name").empty();
            if (own && ownSeen) continue;
            // Set before the test for taxable salary, so a first own row with nothing taxable
            // still takes the employer's place and a second own row does not step in for it.
            ownSeen = ownSeen || own;
            // rows without taxable salary are left out (and stay stored)
            if (r.n("n_taxable").isZero()) continue;
            salaryRow(out, in, r);
        }
    }
    if (nz(a.n("lga1"))) out.add(Line().at(18, "Less : Standard Deduction").amount(71, a.n("lga1")));
    // The total is the stored t_salary, not a sum of the rows printed above.
    out.add(Line().rule(62).amount(82, a.n("t_salary")));
    return lines;
}

// ---------------------------------------------------------------- house property

namespace {

// The position matters: deductionLabel has its labels in the same order, entry 4 is the interest
// that gets an extra line for self-occupied houses, and entry 6 has a computed label. The printing
// loop counts to 8, so a new entry must be added in all these places.
const char* const kDeductions24[] = {"p_repair", "insurance", "annual_chg", "groundrent",
                                     "p_interest", "land_rev", "vallowance", "u_realrent"};

std::string deductionLabel(const Figures& p, int i) {
    static const char* const kLabels[] = {"Repairs & rent collection", "Insurance premium", "Annual charge",
                                          "Ground rent", "Intt.on borrowed capital", "Land revenue", nullptr,
                                          "Unrealised rent"};
    if (kLabels[i]) return kLabels[i];
    // The vacant days are what remains of 365 after the let period: 300 days let gives 65, printed
    // as ( 65). Filling to three characters keeps the bracket in the same column.
    const std::string days = std::to_string((Decimal(365) - p.n("let_period")).toInt());
    return "Vacancy allowance (" + std::string(size_t(std::max(0, 3 - int(days.size()))), ' ') + days + ")";
}

}  // namespace

Lines housePropertyLines(const SheetInput& in) {
    Lines lines;
    Out out(lines);
    const Figures& a = in.assessee;
    const Decimal net = a.n("p_in_house") + a.n("n_in_house");
    // A net of zero alone does not drop the section, since houses whose results cancel out, or
    // come to nothing, are still listed.
    if (net.isZero() && in.housepro.empty()) return lines;
    out.add(Line().at(11, "INCOME FROM HOUSE PROPERTY"));
    out.add(Line().at(11, "--------------------------"));
    const size_t count = in.housepro.size();
    for (size_t k = 0; k < count; ++k) {
        const Figures& p = in.housepro[k];
        Decimal sum;
        int nonZero = 0;
        // The sum and the number of non-zero deductions choose the layout below: a single
        // deduction goes to column 60 without a total, several go to column 49 with their sum at
        // 60.
        for (const char* f : kDeductions24) {
            sum += p.n(f);
            if (nz(p.n(f))) ++nonZero;
        }
        out.add(Line().at(11, "FROM - ").at(18, p.t("p_desc1")));
        // The first flag set wins, in the order self-occupied, unoccupied, let out. With none set
        // the brackets stay empty.
        const char* kind = p.b("self_occ") ? "Self Occupied" : p.b("unoccupied") ? "Unoccupied" : p.b("letout") ? "Letout" : "";
        out.add(Line().at(18, p.t("p_desc2") + " (" + kind + ")"));
        const Decimal actual = p.n("actualrent"), fair = p.n("fair_value"), mcd = p.n("mcd_value");
        // When rent is received, the highest of the three values counts: 120000 received, 150000
        // fair value and 100000 municipal value give 150000. Without rent received the other two
        // are ignored and no rent line appears.
        const Decimal rent = actual > Decimal() ? Decimal::max(actual, Decimal::max(fair, mcd)) : actual;
        const Decimal propTax = p.n("prop_tax"), empTax = p.n("emp_tax"), aval = p.n("aval"), dso = p.n("d_so");
        if (nz(rent)) {
            // The label follows the value that was chosen, and on a tie the rent received goes
            // before the fair value, and that before the municipal one. Rent received moves out to
            // column 71 when no tax, self-occupation or other deduction follows to be set against
            // it.
            if (rent == actual)
                out.add(Line().at(11, "Rent received")
                            .amount(nz(propTax) || nz(empTax) || nz(dso) || nz(sum) ? 60 : 71, rent));
            else if (rent == fair)
                out.add(Line().at(11, "Fair Market Value").amount(60, rent));
            else
                out.add(Line().at(11, "MCD Value").amount(60, rent));
        }
        if (nz(propTax)) out.add(Line().at(11, "Less: Taxes paid to local authority").amount(60, propTax));
        if (nz(empTax)) out.add(Line().at(11, "Less: Employement tax").amount(60, empTax));
        if (nz(aval) || nz(dso)) {
            // The annual value gets its own line only if taxes were taken off before it; otherwise
            // it would just follow the rent with nothing between them.
            if ((nz(propTax) || nz(empTax)) && nz(aval)) {
                out.add(Line().rule(51));
                out.add(Line().at(11, "Annual value").amount(60, aval));
            }
            if (nz(dso)) {
                out.add(Line().at(11, "Deduction for self-occupation").amount(60, dso));
                out.add(Line().rule(51));
                out.add(Line().amount(60, aval - dso));
            }
        }
        const bool single = nonZero == 1;
        const Decimal total = p.n("total");
        if (nonZero > 0) {
            out.add(Line().at(11, "Deductions u/s 24"));
            for (int i = 0; i < 8; ++i) {
                const Decimal v = p.n(kDeductions24[i]);
                if (v.isZero()) continue;
                out.add(Line().at(11, deductionLabel(p, i)).amount(single ? 60 : 49, v));
                // Entry 4 is the interest on borrowed capital. For a self-occupied house the line
                // below it shows the size of the stored total, without its sign.
                if (i == 4 && p.b("self_occ"))
                    out.add(Line().at(11, "(Allowable u/s 24 Rs." + std::to_string(Decimal::abs(total).toInt()) + ")"));
            }
            if (!single) {
                Line l;
                l.at(11, "Total deduction u/s 24").rule(40).amount(60, sum);
                // The result of each house is printed only when several are listed; a single house
                // leads directly to the closing net line.
                if (count > 1) l.amount(81, total);
                out.add(l);
            } else if (count > 1) {
                out.add(Line().rule(51).amount(71, total));
            }
        }
        // Separates one house from the next. After the last one the blank line depends on
        // houseRowsAfter.
        if (k + 1 < count || in.houseRowsAfter) out.add();
    }
    // The rule stands under the column that was filled last: 51 to 60 for at most one house, 62 to
    // 71 when each house has printed a result of its own.
    out.add((count < 2 ? Line().rule(51) : Line().rule(62)).amount(82, net));
    return lines;
}

// ---------------------------------------------------------------- other sources

Decimal otherSourcesTotal(const Figures& a) {
    // Used both to decide whether the section appears and as its closing total, so the two cannot
    // disagree.
    return a.n("in_winning") + a.n("p_in_other") + a.n("n_in_other") + a.n("p_in_races") + a.n("n_in_races");
}

namespace {

// Collects pointers to the rows of one kind, so the SheetInput must outlive the result. Both the
// section and the annexure page call this, which makes the rows counted there the same as the rows
// printed here.
std::vector<const Figures*> listed(const SheetInput& in, Annexure kind) {
    // Each kind must have its case in the switch, as the pointer is used right after it. A new
    // Annexure value also needs a title in annexureLines.
    const std::vector<Figures>* rows = nullptr;
    switch (kind) {
        case Annexure::Dividends: rows = &in.dividend; break;
        case Annexure::Interests: rows = &in.interest; break;
        case Annexure::Winnings: rows = &in.winnings; break;
        case Annexure::Rentals: rows = &in.rentals; break;
        case Annexure::Others: rows = &in.other; break;
    }
    std::vector<const Figures*> out;
    for (const Figures& r : *rows)
        // only the taxable kinds of interest, every other item
        if (kind != Annexure::Interests || r.n("type") > Decimal(7)) out.push_back(&r);
    return out;
}

std::string payer(const Figures& r, Annexure kind) {
    // Interest rows name the payer in another field than the rest. Twenty characters from column
    // 11 end at column 30, clear of the amounts.
    return padded(r.t(kind == Annexure::Interests ? "particular" : "company"), 20);
}

}  // namespace

// Prints the income kinds one after the other and notes in referred, if given, those with too many
// rows to list here. sheetPages then adds a page for each. When the total is zero nothing is
// printed or noted.
Lines otherSourcesLines(const SheetInput& in, std::vector<Annexure>* referred) {
    Lines lines;
    Out out(lines);
    const Figures& a = in.assessee;
    if (otherSourcesTotal(a).isZero()) return lines;
    out.add(Line().at(11, "INCOME FROM OTHER SOURCES"));
    out.add(Line().at(11, "-------------------------"));
    // Stands in when there is no othersou record: every figure then reads as zero. It is declared
    // first because o may refer to it for the rest of the function.
    const Figures none;
    const Figures& o = in.othersou ? *in.othersou : none;
    // The positions are used as numbers below, by alone, by kinds and by the index in each Kind.
    // Entry 5, the race horses, is last so that kinds(5) can leave it out.
    const Decimal six[6] = {o.n("dividend"), o.n("interest"), o.n("winnings"), o.n("rentalinco"), o.n("others"),
                            o.n("in_race_ho")};
    const bool noUs57 = o.n("us57totald").isZero() && o.n("us57_race").isZero();
    // True when entry k is the only income and no deduction u/s 57 exists. Its amount then goes
    // straight to the outer column 82, since nothing remains to be added to it or taken from it;
    // otherwise it goes to 71.
    auto alone = [&](int k) {
        for (int i = 0; i < 6; ++i)
            if (i != k && nz(six[i])) return false;
        return noUs57;
    };
    auto kinds = [&](int upto) {
        int n = 0;
        for (int i = 0; i < upto; ++i) n += nz(six[i]) ? 1 : 0;
        return n;
    };
    auto refer = [&](Annexure k) {
        if (referred) referred->push_back(k);
    };
    // dividends, interests, hire charges and other incomes share one layout
    struct Kind {
        // Index of the kind's amount in six.
        int index;
        Annexure annexure;
        const char* heading;
        const char* perAnnexure;
        bool emptyAfter;
    };
    const Kind listedKinds[] = {{0, Annexure::Dividends, "Dividends", "Dividend as per Annexure attached", true},
                                {1, Annexure::Interests, "Interests", "Interests as per Annexure attached", false}};
    // Kept apart from the first list because the winnings, which have a layout of their own, are
    // printed between the two.
    const Kind laterKinds[] = {{3, Annexure::Rentals, "Rentals", "Rental Income as per Annexure attached", false},
                               {4, Annexure::Others, "OTHERS", "Other Incomes as per Annexure attached", false}};
    auto kindBlock = [&](const Kind& k) {
        const Decimal amount = six[k.index];
        if (amount.isZero()) return;
        const std::vector<const Figures*> rows = listed(in, k.annexure);
        const size_t n = rows.size();
        const int single = alone(k.index) ? 82 : 71;
        // One row carries its amount in the result column. Two or three stand at column 60 and are
        // closed by a rule and the stored amount. From four rows on, a single line refers to the
        // annexure instead.
        if (n >= 1 && n <= 3) {
            out.add(Line().at(11, k.heading));
            for (const Figures* r : rows)
                out.add(Line().at(11, payer(*r, k.annexure)).amount(n > 1 ? 60 : single, r->n("amount")));
        }
        if (n > 3) {
            out.add(Line().at(11, k.perAnnexure).amount(71, amount));
            refer(k.annexure);
        }
        if (n == 2 || n == 3) out.add(Line().rule(51).amount(single, amount));
        if (k.emptyAfter) out.add();
    };
    for (const Kind& k : listedKinds) kindBlock(k);
    if (nz(six[2])) {
        const std::vector<const Figures*> rows = listed(in, Annexure::Winnings);
        if (rows.size() >= 1 && rows.size() <= 3) {
            out.add(Line().at(11, "Winnings"));
            for (const Figures* r : rows) out.add(Line().at(11, payer(*r, Annexure::Winnings)).amount(60, r->n("amount")));
        }
        if (rows.size() > 3) {
            out.add(Line().at(11, "Winnings as per Annexure attached").amount(60, o.n("twinnings")));
            refer(Annexure::Winnings);
        }
        // The exempt part is the difference between gross and taxable winnings: 12000 gross and
        // 7000 taxable print 5000 here and 7000 below. As this line always follows, the rows above
        // stay at column 60 even when there is just one.
        out.add(Line().at(11, "LESS : EXEMPTION U/S 10(3)").amount(60, o.n("twinnings") - o.n("winnings")));
        out.add(Line().rule(51).amount(alone(2) ? 82 : 71, six[2]));
    }
    for (const Kind& k : laterKinds) kindBlock(k);
    const Decimal us57 = o.n("us57totald"), race = six[5], us57race = o.n("us57_race");
    // A subtotal before the deduction is left out when exactly one kind was printed, because that
    // kind's amount already stands there.
    if (kinds(5) != 1 && nz(o.n("total")) && nz(us57)) {
        out.add(Line().rule(62));
        out.add(Line().amount(71, o.n("total")));
    }
    if (nz(us57)) out.add(Line().at(11, "Less:Deductions u/s 57").amount(71, us57));
    // The column depends on what follows: 82 if this is the only income, 60 if its own deduction
    // is still to come off, otherwise 71.
    if (nz(race)) out.add(Line().at(11, "Income from race horses").amount(alone(5) ? 82 : nz(us57race) ? 60 : 71, race));
    if (nz(us57race)) out.add(Line().at(11, "Less:Deductions u/s 57").amount(60, us57race));
    if (nz(o.n("net_in_rac")) && nz(race) && nz(us57race)) out.add(Line().rule(51).amount(71, o.n("net_in_rac")));
    // With exactly one kind of income its own line serves as the result and no total is added.
    // Unlike the subtotal above, this count includes the race horses.
    if (kinds(6) != 1) out.add(Line().rule(62).amount(82, otherSourcesTotal(a)));
    return lines;
}

Lines annexureLines(const SheetInput& in, Annexure kind) {
    // Indexed by the number of the Annexure value, so the order must match that of the
    // enumeration.
    static const char* const kTitles[] = {"ANNEXURE OF DIVIDENDS", "ANNEXURE OF INTERESTS", "ANNEXURE OF WINNINGS",
                                          "ANNEXURE OF RENTALINCOMES", "ANNEXURE OF OTHER INCOMES"};
    Lines lines;
    Out out(lines);
    const std::string title = kTitles[int(kind)];
    // Centres the title in 82 columns: 21 characters get 30 blanks. The subtraction is unsigned,
    // so a title must not be longer than 82.
    out.add(std::string((82 - title.size()) / 2, ' ') + title);
    out.add();
    out.add(Line().at(11, "Particulars                            Amount(Rs.)"));
    out.add(Line().at(11, "-----------                            -----------"));
    const std::vector<const Figures*> rows = listed(in, kind);
    Decimal sum;
    for (const Figures* r : rows) {
        out.add(Line().at(1, payer(*r, kind)).amount(50, r->n("amount")));
        sum += r->n("amount");
    }
    // Only dividends and interests are closed with a sum, and only when there are rows.
    if ((kind == Annexure::Dividends || kind == Annexure::Interests) && !rows.empty()) {
        out.add(Line().rule(41));
        out.add(Line().amount(50, sum));
    }
    return lines;
}

// ---------------------------------------------------------------- deductions, total income

namespace {

// A name that is not in the record adds zero without any sign of it, so a new entry in these lists
// should be checked against the table's field names.
Decimal sumOf(const Figures& a, std::initializer_list<const char*> fields) {
    Decimal s;
    for (const char* f : fields) s += a.n(f);
    return s;
}

// A label that changed with the years: from its first assessment year until the next row.
struct YearLabel {
    int firstAy;
    const char* label;
};
// The last row whose first year has been reached wins, so rows must be in ascending order. For the
// employer's pension, 2014 gives the first label and 2016 the second. A year before all rows gets
// the first.
const char* labelFor(const YearLabel* rows, size_t n, int ay) {
    const char* label = rows[0].label;
    for (size_t i = 0; i < n; ++i)
        if (ay >= rows[i].firstAy) label = rows[i].label;
    return label;
}

// Section 80CCD(2) since AY 2015-16 (Finance Act 2015 renumbered it from 80CCF's place).
const YearLabel kEmployerPension[] = {{0, "U/s 80 CCF"}, {2015, "U/s 80 CCD(2)"}};
// Section 80TTB for senior citizens from AY 2019-20 (Finance Act 2018).
const YearLabel kSavingsSenior[] = {{0, "u/s 80 TTA"}, {2019, "u/s 80 TTB"}};

// A null label means the text depends on the year, and for one of them on age as well;
// deductionLines chooses it.
struct Ded80 {
    const char* label;
    const char* field;
};
// The field name does not always tell the section: the amount for 80 CCD is in a80dda, and several
// newer sections are in fields starting with hhea. The order here is the order on the sheet.
const Ded80 kChapterVIA[] = {
    {"U/s 80 CCC", "a80ccc"}, {"U/s 80 CCD", "a80dda"}, {"U/s 80 D", "a80d"},     {"U/s 80 DD", "a80dd"},
    {"U/s 80 DDB", "a80ddb"}, {"U/s 80 E", "a80e"},     {"U/s 80 G", "a80g"},     {"U/s 80 GG", "a80gg"},
    {"U/s 80 GGA", "a80gga"}, {"U/s 80 HH", "a80hh"},   {"U/s 80 HHA", "a80hha"}, {"U/s 80 HHB", "a80hhb"},
    {"U/s 80 HHC", "a80hhc"}, {"U/s 80 HHD", "a80hhd"}, {nullptr, "a80hhe"},      {"U/s 80 I", "a80i"},
    {"U/s 80 IA", "a80ia"},   {"U/s 80 J", "a80j"},     {"U/s 80 JJ", "a80jj"},   {"U/s 80 L", "a80l"},
    {"U/s 80 O", "a80o"},     {"U/s 80 P", "a80p"},     {"U/s 80 Q", "a80q"},     {"U/s 80 QQA", "a80qqa"},
    {"U/s 80 R", "a80r"},     {"U/s 80 RR", "a80rr"},   {"U/s 80 RRA", "a80rra"}, {"U/s 80 U", "a80u"},
    {"U/s 80 V", "a80v"},     {"u/s 80 CCG", "hhea2"},  {nullptr, "hhea4"},       {"u/s 80 EE", "hhea6"},
    {"u/s 80 EEA", "hhea9"},  {"u/s 80 EEB", "hhea10"}, {"u/s 80 CCD(1B)", "hhea8"}};

}  // namespace

// Adds the income heads and the adjustment fields such as bf_l_sp_ad. It shares its heads with
// totalIncome, so a head added to one list is needed in the other too.
Decimal grossTotalIncome(const Figures& a) {
    return sumOf(a, {"club_in_2d", "sp_ltcapg", "t_salary", "p_in_house", "n_in_house", "n_in_specu", "n_in_bus_o",
                     "t_bus_prof", "bf_l_sp_ad", "b_bu_l_adj", "b_al_b_adj", "bf_b_d_adj", "bf_l_o_adj", "n_scapgain",
                     "t_scapgain", "bf_c_l_adj", "n_lcapgain", "t_lcapgain", "in_winning", "p_in_other", "n_in_other",
                     "p_in_races", "n_in_races", "bf_l_r_adj"});
}

// Takes the same heads but, in place of the adjustment fields, the cf_cy amounts and pexpenses,
// and subtracts the Chapter VI deductions. It is computed anew on each call; the tax section calls
// it again and so shows the same income.
Decimal totalIncome(const Figures& a) {
    return sumOf(a, {"club_in_2d", "sp_ltcapg", "t_salary", "p_in_house", "n_in_house", "n_in_specu", "n_in_bus_o",
                     "t_bus_prof", "n_scapgain", "t_scapgain", "n_lcapgain", "t_lcapgain", "in_winning", "p_in_other",
                     "n_in_other", "p_in_races", "n_in_races", "cf_cy_busi", "cf_cy_spec", "cf_cy_capg", "cf_cy_race",
                     "pexpenses"}) -
           a.n("t_ded_us80");
}

Lines deductionLines(const SheetInput& in) {
    Lines lines;
    Out out(lines);
    const Figures& a = in.assessee;
    const Decimal deductions = a.n("t_ded_us80") + a.n("tot_rebate");
    // Each amount is tested by itself, so two that cancel each other still count as present.
    const bool carried = nz(sumOf(a, {"cf_cy_busi"})) || nz(a.n("cf_cy_spec")) || nz(a.n("cf_cy_capg")) ||
                         nz(a.n("cf_cy_race"));
    // Without deductions or carried amounts the gross total is left out, and the sheet goes
    // straight to the total income.
    if (nz(deductions) || carried) {
        out.add(Line().rule(73));
        out.add(Line().at(40, "GROSS TOTAL INCOME").amount(82, grossTotalIncome(a)));
        out.add();
    }
    if (nz(deductions)) {
        out.add(Line().at(11, "LESS : DEDUCTION UNDER CHAPTER VI"));
        if (nz(a.n("tot_rebate"))) {
            out.add();
            out.add(Line().at(11, "U/s 80 C"));
            out.add(Line().at(11, "--------"));
            Decimal sum;
            for (const Figures& r : in.rebate) {
                // The width of 7 is needed here: the description fills columns 18 to 53 and the
                // amount 54 to 60. The usual ten columns would start at 51 and blank out the end
                // of the description.
                out.add(Line().at(18, padded(r.t("nature"), 36)).amount(60, r.n("amt_inv"), 7));
                sum += r.n("amt_inv");
            }
            if (!in.rebate.empty()) {
                out.add(Line().rule(51));
                // The amounts invested are added up at column 60, and the stored tot_rebate stands
                // beside them at 71. The two may differ, so neither is derived from the other.
                out.add(Line().amount(60, sum).amount(71, a.n("tot_rebate")));
            }
        }
        if (in.ded80) {
            const int ay = ayOf(in.year);
            // Either of the two senior age classes is enough for the label of the savings
            // interest.
            const bool senior = taxengine::ssenior(a.d("dob"), ay) || taxengine::susenior(a.d("dob"), ay);
            for (const Ded80& d : kChapterVIA) {
                const Decimal v = in.ded80->n(d.field);
                if (v.isZero()) continue;
                const char* label = d.label;
                if (!label && std::string_view(d.field) == "a80hhe") label = labelFor(kEmployerPension, 2, ay);
                // The remaining null label belongs to hhea4. A senior in 2019 or later gets 80
                // TTB, while anyone else keeps 80 TTA whatever the year. The 2 passed to labelFor
                // must equal the number of rows in the table.
                if (!label) label = senior ? labelFor(kSavingsSenior, 2, ay) : kSavingsSenior[0].label;
                out.add(Line().at(11, label).amount(71, v));
            }
        }
        // The stored total of the deductions, the same figure that totalIncome subtracts.
        out.add(Line().rule(62).amount(82, a.n("t_ded_us80")));
    }
    const Decimal total = totalIncome(a);
    out.add(Line().at(73, "=========="));
    out.add(Line().at(37, "TOTAL INCOME CHARGEABLE TO TAX").amount(82, total));
    out.add(Line().at(73, "=========="));
    out.add(Line().at(37, "TOTAL INCOME ROUNDED OFF").amount(82, taxengine::roundToTen(total)));
    out.add();
    return lines;
}

// ---------------------------------------------------------------- tax

Lines taxLines(const SheetInput& in) {
    Lines lines;
    Out out(lines);
    const Figures& a = in.assessee;
    const int ay = ayOf(in.year);
    out.add(Line().at(12, "- TAX ON RETURNED INCOME"));
    // The tax under the old method, at normal and special rates together. Where both regimes exist
    // it serves only for the comparison line.
    const Decimal oldTax = a.n("tax_nr_rt") + a.n("tax_sp_rt"), rebate = a.n("rebate_88");
    // Years without the new regime get a plain tax block. Later ones first set both methods side
    // by side with income and tax, then name the chosen one and go on with its stored figures.
    if (!taxengine::hasNewRegime(ay)) {
        out.add(Line().at(37, "TAX").amount(82, oldTax));
        if (nz(rebate)) {
            out.add(Line().at(37, "Less : Rebate u/s 87A").amount(82, rebate));
            out.add(Line().rule(73));
            out.add(Line().at(37, "TAX").amount(82, oldTax - rebate));
        }
    } else {
        out.add(Line().at(12, "As per Old Method Income").amount(46, taxengine::roundToTen(totalIncome(a))).at(49, "TAX").amount(62, oldTax));
        out.add();
        out.add(Line().at(12, "As per New Method Income").amount(46, a.n("lg4")).at(49, "TAX").amount(62, a.n("sg1")));
        out.add();
        // the engine takes an empty regime for the old one, and so does the sheet
        out.add(Line().at(12, "Income Tax Method Selected").at(68, a.n("taxon") == Decimal(2) ? "New Method" : "Old Method"));
        out.add();
        out.add(Line().at(37, "TAX").amount(82, a.n("tot_in_tax")));
        if (nz(rebate)) {
            out.add(Line().at(37, "Less : Rebate u/s 87A").amount(82, rebate));
            out.add(Line().rule(73));
            // The tax after rebate is a stored figure here, while the branch for earlier years
            // subtracts the rebate itself.
            out.add(Line().at(37, "TAX").amount(82, a.n("tax_a_88_b")));
        }
    }
    if (nz(a.n("surcharge"))) out.add(Line().at(37, "Surcharge").amount(82, a.n("surcharge")));
    out.add(Line().at(37, "EDUCATION CESS").amount(82, a.n("bf2")));
    out.add(Line().rule(73));
    out.add(Line().at(37, "TOTAL TAX").amount(82, a.n("tot8")));
    if (nz(a.n("r_89_90_91"))) out.add(Line().at(12, "- RELEIF U/S 89/90/91").amount(82, a.n("r_89_90_91")));

    const Decimal advance = a.n("tot_ad_tax"), others = a.n("tds");
    // Adds the four self-assessment payments; they are shown as one line without dates.
    const Decimal self = sumOf(a, {"slf_amt1", "slf_amt2", "slf_amt3", "slf_amt4"});
    if (nz(advance) || nz(others) || nz(self)) {
        out.add(Line().at(12, "- PREPAID TAXES"));
        if (nz(advance)) {
            out.add(Line().at(14, "ADVANCE TAX"));
            // Builds the field names adv_amt0 to adv_amt4 and the matching adv_dat names, so
            // amount and date always come from the same number. The total below is the stored one.
            for (int k = 0; k <= 4; ++k) {
                const Decimal v = a.n("adv_amt" + std::to_string(k));
                if (nz(v)) out.add(Line().at(14, a.d("adv_dat" + std::to_string(k)).dmy()).amount(60, v));
            }
            out.add(Line().rule(51).amount(71, advance));
        }
        if (nz(others)) out.add(Line().at(14, "TAX DEDUCTED AT SOURCE (Others)").amount(71, others));
        if (nz(self)) out.add(Line().at(14, "SELF ASSESSMENT TAX").amount(71, self));
        out.add(Line().rule(62).amount(82, advance + others + self));
        out.add(Line().rule(73));
    }
    const Decimal payable = a.n("tot17"), refund = a.n("tot18");
    if (nz(payable)) out.add(Line().at(11, "TAX PAYABLE").amount(82, payable));
    if (nz(refund)) out.add(Line().at(11, "Refund Due").amount(82, refund));

    // The year starts in April, so element 0 of every monthly row must be April's amount and
    // element 11 that of March.
    static const char* const kMonths[] = {"April",   "May",      "June",     "July",    "August",   "September",
                                          "October", "November", "December", "January", "February", "March"};
    out.add();
    out.add(Line().at(11, "TDS Deducted"));
    out.add(Line().at(11, std::string(39, '-')));
    out.add(Line().at(11, "Month").at(39, "| Amount"));
    out.add(Line().at(11, std::string(39, '-')));
    // the months of a list of empmast rows; their sum
    auto monthLines = [&](const std::vector<std::array<Decimal, 12>>& rows) {
        // Adds up while printing. Each call therefore writes its lines at the current place on the
        // sheet, and cannot be used merely to find out the sum.
        Decimal sum;
        for (const auto& months : rows)
            for (int m = 0; m < 12; ++m)
                if (nz(months[size_t(m)])) {
                    out.add(Line().at(11, kMonths[m]).at(39, "|").amount(49, months[size_t(m)]));
                    sum += months[size_t(m)];
                }
        return sum;
    };
    // the balance sets this code's own deductions against its tax; the person's other
    // codes are listed apart, as each of their sheets sets them against its own tax
    const Decimal deducted = monthLines(in.ownTds);
    // The dashes close the month list, and the sum goes to the outer column only if something was
    // deducted.
    Line close;
    close.at(39, std::string(11, '-'));
    if (nz(deducted)) close.amount(82, deducted);
    out.add(close);
    // Looks for any amount first, so that rows of zeros do not leave a heading with nothing below
    // it. The sum cannot answer this, as monthLines would print before the heading.
    bool othersListed = false;
    for (const auto& months : in.otherCodesTds)
        for (const Decimal& m : months) othersListed = othersListed || nz(m);
    if (othersListed) {
        out.add(Line().at(11, "Other codes of the same PAN"));
        const Decimal others = monthLines(in.otherCodesTds);
        out.add(Line().at(39, std::string(11, '-')));
        out.add(Line().at(11, "Total of the other codes").at(39, "|").amount(49, others));
    }
    // With 50000 payable and 42000 deducted this prints 8000. The deductions under other codes
    // take no part, here or in the refund below.
    if (payable - deducted > Decimal()) {
        out.add();
        out.add(Line().at(11, "NET TAX PAYABLE").amount(82, payable - deducted));
    }
    // A stored refund and the deducted tax are added up: nothing payable, 3000 refund and 10000
    // deducted give 13000. If the tax payable equals the deductions and no refund is stored,
    // neither closing line appears.
    if (payable - (refund + deducted) < Decimal()) {
        out.add();
        out.add(Line().at(11, "REFUND DUE").amount(82, deducted + refund - payable));
    }
    return lines;
}

// ---------------------------------------------------------------- the sheet

namespace {

// The line break comes before each line, so a page starts with one and does not end with one.
// Empty sections add nothing.
std::string pageOf(const std::vector<Lines>& parts) {
    std::string s;
    for (const Lines& part : parts)
        for (const std::string& l : part) {
            s += "\r\n";
            s += l;
        }
    return s;
}

}  // namespace

std::vector<std::string> sheetPages(const SheetInput& in) {
    std::vector<Annexure> referred;
    std::vector<std::string> pages;
    // The sections are evaluated in the order written, as a braced list guarantees, and the whole
    // first page is built before the loop below. This matters because otherSourcesLines fills
    // referred on the way.
    pages.push_back(pageOf({headingLines(in), salaryLines(in), housePropertyLines(in), otherSourcesLines(in, &referred),
                            deductionLines(in), taxLines(in)}));
    // One page per annexure, in the order in which the first page refers to them.
    for (Annexure k : referred) pages.push_back(pageOf({annexureLines(in, k)}));
    return pages;
}

}  // namespace tav::computation
