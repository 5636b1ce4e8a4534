/*
 * Shows the month's perquisites as a list of lines, most of which open a dialog that values one
 * head, all working on the `mperks` row of one employee, year and month. Opening checks the month,
 * year, page and tables first, then finds or creates the row. Dialogs write their amounts into the
 * row, for the greater part as boxes are left, and the list reads them from there and sums them
 * into `tot_tax`. Closing hands that total to the month page, then either opens the full and final
 * settlement or gives the salary form back.
 */
#include "salarysheets/perquisites.h"

#include "platform/dbf/together.h"

#include <stdexcept>

#include "company/tablekit.h"
#include "salarysheets/valuation.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/wpstc_dates.h"
#include "taxengine/rows.h"

namespace tav::salarysheets {

// Each entry is a caption, a box name, a field and a dialog number, in the order of display. A
// dialog number of 0 means the line opens nothing. Box and field are alike except for `Text16`,
// which stands for `o_amt_tax3`, so the row has to be reached through `field` and not through the
// box name.
const std::vector<PerquisiteLine> kPerquisiteLines = {
    {"ACCOMMODATION", "amt_tax1", "amt_tax1", 1},
    {"CARS", "amt_tax2", "amt_tax2", 2},
    {"SERVANTS", "amt_tax3", "amt_tax3", 3},
    {"GAS,ELECTRICITY,WATER", "amt_tax4", "amt_tax4", 4},
    {"INTEREST FREE OR CONCESSIONAL LOANS", "amt_tax5", "amt_tax5", 5},
    {"HOLIDAY EXPENSES", "amt_tax6", "amt_tax6", 6},
    {"FREE OR CONCESSIONAL TRAVEL", "amt_tax7", "amt_tax7", 7},
    {"FREE MEALS", "amt_tax8", "amt_tax8", 8},
    {"EDUCATION", "amt_tax9", "amt_tax9", 9},
    {"GIFTS,VOUCHERS ETC", "amt_tax10", "amt_tax10", 10},
    {"CREDIT CARD EXPENSES", "amt_tax11", "amt_tax11", 11},
    {"CLUB EXPENSES", "amt_tax12", "amt_tax12", 12},
    {"USE OF MOVABLE ASSETS BY EMPLOYEES", "amt_tax13", "amt_tax13", 13},
    {"TRANSFER OF ASSETS TO EMPLOYEES", "amt_tax14", "amt_tax14", 14},
    {"STOCK OPTIONS (non qualified options)", "amt_tax15", "amt_tax15", 15},
    {"OTHER BENEFITS OR AMENITIES + PF / NPS MORE THAN LIMIT", "o_amt_tax4", "o_amt_tax4", 16},
    {"PF / NPS MORE THAN LIMIT", "Text16", "o_amt_tax3", 0},
    {"PROFIT IN LIEU OF SALARY AS PER 17(3)", "p_in_lieu", "p_in_lieu", 0},
    {"TAX ON PERKS PAID BY EMPLOYER", "o_emp_4", "o_emp_4", 0},
    {"TOTAL TAXABLE", "tot_tax", "tot_tax", 0},
};

// Finds the row of the given month, first adding twelve rows with `eno` 1 to 12 when the year has
// none. The result is an empty Record when the table does not exist, and also when the year has
// rows but none for this month; nothing is added in that second case.
Record perquisiteRow(const taxengine::Run& run, int month) {
    dbf::StoredAtEnd storedAtEnd(run.company);   // whole, and a failed write heard
    const std::string path = run.employeeTable("mperks");
    if (!dbf::Table::exists(path)) return {};
    dbf::Table t = dbf::Table::open(path);
    std::vector<uint32_t> year = taxengine::rows::ofYear(t, run.year);
    if (year.empty()) {
        for (int m = 1; m <= 12; ++m)
            t.append({{"eno", m}, {"code", run.code}, {"form_no", run.form}, {"year", run.year}});
        // The list was read before the rows were added, so it is read again to pick up their
        // record numbers.
        year = taxengine::rows::ofYear(t, run.year);
    }
    // If several rows carry the same `eno`, the first one is taken.
    for (uint32_t r : year)
        if (t.record(r).number("eno") == Decimal(month)) return Record(t.path(), r);
    return {};
}

namespace {

// Gives 0 when `ayOf` does not know the year, so callers have to tell 0 apart from a real month.
int lastMonthOf(const taxengine::Run& run, const Record& empmast) {
    const auto ay = taxengine::ayOf(run.year);
    return ay ? lastMonthOfService(*ay, empmast.date("date_join"), empmast.date("date_leave")) : 0;
}

// ---- the heads valued as the employer's cost less the employee's payment ----

struct SimpleHead {
    // Also forms the field names: 3 gives `employer3`, `employee3` and `amt_tax3`.
    int number;
    const char* caption;
    const char* employerCaption;
    const char* note;
};
const char* const kByEmployer = "Amount Paid By Employer";
const char* const kLessDuties = "Amount Paid By Employer as reduced by the amount for discharge of official duties";

// The list is static because a SimplePerquisite keeps a reference to its entry, not a copy; a list
// built anew for each call would leave that reference dangling. The heads numbered 1, 2, 5, 15 and
// 16 are absent because they have dialogs of their own.
const std::vector<SimpleHead>& simpleHeads() {
    static const std::vector<SimpleHead> h = {
        {3, "SERVANT", kByEmployer, ""},
        {4, "Gas,Electric Energy or Water", kByEmployer, ""},
        {6, "HOLIDAY EXPENSES", kLessDuties, ""},
        {7, "FREE/CONCESSIONAL TRAVEL", kLessDuties, ""},
        {8, "FREE MEALS", kByEmployer,
         "Nothing  contained  in  this  sub  rule applies to  free meals provided  during office  hours or through  "
         "paid vouchers not transferrable and the value there of in either case is upto Rs.50/- per meal or to tea  "
         "or  snacks provided  during working hours provided in a remote area or an offshore installation"},
        {9, "EDUCATION", kByEmployer,
         "Nothing contained in this subrule shall apply if the cost of such education  or  the value ofsuch benefit "
         "per child does not exceed Rs.1000/-p.m."},
        {10, "GIFTS/VOUCHER/TOKEN", kByEmployer,
         "Where the value of such Gift,Voucher or Token , as the case  may be , is  below Rs.5000/- in the  aggregate  "
         "during the previous year , the value of perquisite shall be taken as nil"},
        {11, "CREDIT CARD EXPENSES", kByEmployer,
         "No Value of such Benefit shall be taken as  perquisite  where the  expenses are incurred  wholly  and  "
         "exclusively  for Official  Purpose  and  the  conditions specified are  fulfilled "},
        {12, "CLUB EXPENSES", kByEmployer,
         "Wherethe Employer hasobtained Corporate Membership and the facility is  enjoyed by the employee or his "
         "household member the value of perk shall not include the initial fee paid.No Valueofsuch Benefit shall be "
         "taken as  perquisite where the expenses  are   incurred   wholly   and exclusively for Business Purpose "
         "and the conditions specified are  fulfilled"},
        {13, "USE OF MOVABLE ASSETS", kByEmployer,
         "The Value  of  Benefit to the  Employee  resulting from the use by the  Employee or any member of his  "
         "household of  any movable asset(other than assets already specified in this  Rule and  other than laptops "
         "and computers) belonging to the employer  or  hired  by  him  shall be determined at 10 % p.a. of the  "
         "actual cost or rent or charge paid or payable"},
        {14, "TRANSFER OF ASSETS TO EMPLOYEES", kByEmployer,
         "The Value  of  Benefit to the  Employee arising from  transfer of any  moveable asset shall be determined "
         "tobethe amount rep. the actual cost as  reduced by the normal wear&tear calculated @10% of the such cost "
         "foreach completed year during which such asset was use bythe employer  Computers & Electronic items 50% "
         "and Motor Cars @20% reducing balance"},
    };
    return h;
}

// One dialog serves all the simple heads: the number picks the fields and the entry supplies the
// captions. Costs go into the row as their boxes are left, and so does the taxable amount, except
// for the travel head, where it is held back until Ok.
class SimplePerquisite : public Sheet {
public:
    SimplePerquisite(const SimpleHead& h, Record perks) : h_(h), perks_(std::move(perks)) {
        const std::string n = std::to_string(h.number);
        employer_ = "employer" + n;
        employee_ = "employee" + n;
        taxable_ = "amt_tax" + n;
        controls_ = {{"head", h.caption, Kind::Label},
                     {employer_, h.employerCaption},
                     {employee_, "Amount Paid By Employee"},
                     {taxable_, "Amount Taxable"}};
        if (*h.note) controls_.push_back({"note", h.note, Kind::Label});
        controls_.push_back({"Ok", "Ok", Kind::Button});
    }
    std::string title() const override { return h_.caption; }
    const std::vector<Control>& controls() const override { return controls_; }
    std::string text(const std::string& c) const override {
        // For the travel head the box stays blank until an amount is typed or computed in this
        // dialog, even if the row already holds one.
        if (c == taxable_ && unbound()) return local_ ? shown(*local_) : std::string();
        if (c == employer_ || c == employee_ || c == taxable_) return shown(perks_.num(c));
        return {};
    }
    // Leaving either cost box works the taxable amount out again and replaces one typed by hand:
    // 5000 from the employer less 2000 from the employee gives 3000. A taxable amount typed after
    // that stands until a cost box is left again. Text that does not read as whole rupees is
    // refused before the row is touched.
    bool leave(const std::string& c, const std::string& text) override {
        if (c != employer_ && c != employee_ && c != taxable_) return true;
        const auto v = wholeRupees(text);
        if (!v) return refuse(c, kWholeRupees);
        if (c == taxable_) {
            // The cast to void gives both arms of the conditional the same type, since `set`
            // returns nothing.
            unbound() ? void(local_ = *v) : perks_.set(c, *v);
            return true;
        }
        perks_.set(c, *v);
        const Decimal t = employerLessEmployee(perks_.num(employer_), perks_.num(employee_));
        unbound() ? void(local_ = t) : perks_.set(taxable_, t);
        return true;
    }
    void press(const std::string& c) override {
        if (c != "Ok") return;
        // the travel head's taxable box is not the row's: an untouched box keeps the stored amount
        if (unbound() && local_) perks_.set(taxable_, *local_);
        done = true;
    }

private:
    // True for the travel head. Its two cost boxes are still written to the row at once; just the
    // taxable amount waits.
    bool unbound() const { return h_.number == 7; }
    const SimpleHead& h_;
    Record perks_;
    std::string employer_, employee_, taxable_;
    // Empty until an amount is typed or computed here, which is how Ok tells an untouched box from
    // one that holds zero.
    std::optional<Decimal> local_;
    std::vector<Control> controls_;
};

// ---- motor car ----

class CarDialog : public Sheet {
public:
    CarDialog(Record perks, std::string year) : perks_(std::move(perks)), year_(std::move(year)) {
        controls_ = {{"kind", "", Kind::List,
                      {"Owned By Empolyer - Personal Use",
                       "Owned By Empolyer - Personal & Official (Exp.Met By Employer)",
                       "Owned By Empolyer - Personal & Official (Exp.Met By Employee)", "Owned By Empolyee",
                       "Any Other Motor Vehicle"}},
                     {"class", "", Kind::List,
                      {"Capacity < 1.6lt. w/o  Chauffeur", "Capacity < 1.6lt. with Chauffeur",
                       "Capacity > 1.6lt. w/o  Chauffeur", "Capacity > 1.6lt. with Chauffeur"}},
                     {"description", "", Kind::Label},
                     {"amt1", "Net Expenses Incurred"},
                     {"amt2", "Amount Recovered"},
                     {"amt_tax2", "Amount Taxable"},
                     {"Ok", "Ok", Kind::Button}};
        focusTo = "kind";
    }
    std::string title() const override { return "PERQUISITE CAR(s)"; }
    const std::vector<Control>& controls() const override { return controls_; }
    std::string text(const std::string& c) const override {
        if (c == "description") return carDescription(kind_, class_);
        if (c == "amt1" || c == "amt2" || c == "amt_tax2") return shown(perks_.num(c));
        return {};
    }
    // Kind and class are counted from 1 but list items from 0, so a kind of 0 comes out as -1, no
    // item.
    int choice(const std::string& c) const override {
        if (c == "kind") return kind_ - 1;
        if (c == "class") return class_ - 1;
        return -1;
    }
    bool visible(const std::string& c) const override {
        // Kinds 1 and 5 need no class, so their boxes appear at once. For kind 4 the two amount
        // boxes wait until a class is picked, and for kinds 2 and 3 they stay hidden because the
        // taxable amount is fixed.
        const bool plain = kind_ == 1 || kind_ == 5, sized = kind_ >= 2 && kind_ <= 4;
        if (c == "class") return sized;
        if (c == "description") return plain || (sized && classChosen_);
        if (c == "amt1" || c == "amt2") return plain || (kind_ == 4 && classChosen_);
        if (c == "amt_tax2") return kind_ != 0;
        return true;
    }
    void pick(const std::string& c, int item) override {
        if (c == "kind") {
            kind_ = item + 1;
            // A class picked for the former kind does not count for the new one, because the fixed
            // amount depends on both. The boxes that need a class hide again until one is picked,
            // while `class_` itself keeps its value and the amounts in the row are left alone.
            classChosen_ = false;
            focusTo = kind_ == 1 || kind_ == 5 ? "amt1" : "class";
        } else if (c == "class") {
            class_ = item + 1;
            classChosen_ = true;
            // Empty when there is no fixed amount for this kind and class; the row then keeps what
            // it has.
            const auto fixed = carFixedAmount(year_, kind_, class_);
            // For the employee's own car the fixed amount is what comes off the expenses, so it
            // goes into `amt2` and not into the taxable box. Focus moves to `amt1`, and leaving
            // that box works out the taxable amount.
            if (kind_ == 4) {
                if (fixed) perks_.set("amt2", *fixed);
                focusTo = "amt1";
            } else if (fixed) {
                perks_.set("amt_tax2", *fixed);
                focusTo = "Ok";
            }
        }
    }
    bool leave(const std::string& c, const std::string& text) override {
        if (c != "amt1" && c != "amt2" && c != "amt_tax2") return true;
        const auto v = wholeRupees(text);
        if (!v) return refuse(c, kWholeRupees);
        perks_.set(c, *v);
        // Leaving `amt1` or `amt2` replaces a taxable amount typed by hand; one typed into
        // `amt_tax2` itself stands until then.
        if (c != "amt_tax2") perks_.set("amt_tax2", carTaxable(perks_.num("amt1"), perks_.num("amt2")));
        return true;
    }
    void press(const std::string& c) override {
        if (c != "Ok") return;
        // A negative amount, such as -500, may sit in the row while the dialog is open; it is
        // turned into 0 here, at Ok.
        if (perks_.num("amt_tax2").isNegative()) perks_.set("amt_tax2", Decimal());
        done = true;
    }

private:
    Record perks_;
    std::string year_;
    // `kind_` is 0 until one is picked. `class_` starts at 1, so the list shows its first class
    // although `classChosen_` says that none has been picked.
    int kind_ = 0, class_ = 1;
    bool classChosen_ = false;
    std::vector<Control> controls_;
};

// ---- loans ----

const char* const kMonthCaptions[] = {"April",   "May",      "June",     "July",    "August",   "September",
                                      "October", "November", "December", "January", "February", "March"};
// These suffixes form the field names, so month 3 and kind 1 give `m3_oth`. Their order has to
// match the column headings and the indexes 0, 1 and 2 used when the balances are gathered.
const char* const kLoanKinds[] = {"_hou", "_oth", "_veh"};

// A grid of twelve months by three kinds of loan in which each amount box bears the name of its
// field in the row, so reading and storing need no table of names. The three rates are fixed when
// the dialog opens.
class LoanDialog : public Sheet {
public:
    LoanDialog(Record perks, Decimal housing, Decimal other, Decimal vehicle)
        : perks_(std::move(perks)), housing_(housing), other_(other), vehicle_(vehicle) {
        controls_ = {{"h_bal", "Monthly Aggregate Balance", Kind::Label, {}, 10, 0, 1},
                     {"h_hou", "H O U S I N G", Kind::Label, {}, 10, 1, 1},
                     {"h_oth", "O T H E R S", Kind::Label, {}, 10, 1, 2},
                     {"h_veh", "VEHICLE", Kind::Label, {}, 10, 1, 3}};
        // Grid rows 0 and 1 hold the headings, so month m sits in row m + 1 and the last month in
        // row 13; the interest line follows in row 14.
        for (int m = 1; m <= 12; ++m) {
            controls_.push_back({"l" + std::to_string(m), kMonthCaptions[m - 1], Kind::Label, {}, 10, m + 1, 0});
            for (int k = 0; k < 3; ++k) controls_.push_back({balance(m, k), "", Kind::Amount, {}, 10, m + 1, k + 1});
        }
        controls_.push_back({"l_int", "Total Interest Paid By employee", Kind::Label, {}, 10, 14, 0});
        controls_.push_back({"int5", "", Kind::Amount, {}, 10, 14, 1});
        controls_.push_back({"l_tax", "A M O U N T   T A X A B L E", Kind::Label, {}, 10, 15, 0});
        controls_.push_back({"amt_tax5", "", Kind::Amount, {}, 10, 15, 1});
        controls_.push_back({"Ok", "Ok", Kind::Button, {}, 10, 16, 3});
    }
    static std::string balance(int month, int kind) { return "m" + std::to_string(month) + kLoanKinds[kind]; }
    std::string title() const override { return "INTEREST FREE/CONCESSIONAL LOANS"; }
    const std::vector<Control>& controls() const override { return controls_; }
    std::string text(const std::string& c) const override {
        // Looking the name up among the amount boxes keeps labels and the button from being read
        // as fields of the row.
        for (const Control& k : controls_)
            if (k.name == c && k.kind == Kind::Amount) return shown(perks_.num(c));
        return {};
    }
    bool leave(const std::string& c, const std::string& text) override {
        if (!isBox(c)) return true;
        const auto v = wholeRupees(text);
        if (!v) return refuse(c, kWholeRupees);
        perks_.set(c, *v);
        if (c == "int5" || c == "amt_tax5") return true;
        // The value depends on the whole year's balances, so all 36 are read back from the row,
        // the one just stored included. That is why the `set` above has to come first. Fields
        // count months from 1 and the arrays from 0.
        LoanBalances b;
        for (int m = 1; m <= 12; ++m) {
            b.housing[size_t(m - 1)] = perks_.num(balance(m, 0));
            b.other[size_t(m - 1)] = perks_.num(balance(m, 1));
            b.vehicle[size_t(m - 1)] = perks_.num(balance(m, 2));
        }
        perks_.set("amt_tax5", loanTaxable(b, housing_, other_, vehicle_, perks_.num("int5")));
        return true;
    }
    void press(const std::string& c) override {
        if (c == "Ok") done = true;
    }

private:
    bool isBox(const std::string& c) const {
        for (const Control& k : controls_)
            if (k.name == c) return k.kind == Kind::Amount;
        return false;
    }
    Record perks_;
    Decimal housing_, other_, vehicle_;
    std::vector<Control> controls_;
};

// ---- stock options ----

class StockOptions : public Sheet {
public:
    explicit StockOptions(Record perks) : perks_(std::move(perks)) {
        controls_ = {{"head", "STOCK OPTIONS", Kind::Label}, {"no_shares", "Number of Shares"},
                     {"m_price", "Market Price", Kind::Amount, {}, 12},   {"o_price", "Offer  Price", Kind::Amount, {}, 12},
                     {"amt_tax15", "Amount Taxable"},                     {"Ok", "Ok", Kind::Button}};
    }
    std::string title() const override { return "STOCK OPTIONS"; }
    const std::vector<Control>& controls() const override { return controls_; }
    std::string text(const std::string& c) const override {
        if (c == "head" || c == "Ok") return {};
        return shown(perks_.num(c));
    }
    bool leave(const std::string& c, const std::string& text) override {
        if (c == "m_price" || c == "o_price") {
            const auto v = priceOf(text);
            if (!v) return refuse(c, kPriceRefused);
            perks_.set(c, *v);
        } else if (c == "no_shares" || c == "amt_tax15") {
            const auto v = wholeRupees(text);
            if (!v) return refuse(c, kWholeRupees);
            perks_.set(c, *v);
            // A taxable amount typed by hand is stored and the computation is skipped, or it would
            // be overwritten at once. It stands until the number of shares or a price is left
            // again.
            if (c == "amt_tax15") return true;
        } else {
            return true;
        }
        // the taxable field holds whole rupees
        perks_.set("amt_tax15", rupee(stockOptionTaxable(perks_.num("no_shares"), perks_.num("m_price"),
                                                         perks_.num("o_price"))));
        return true;
    }
    void press(const std::string& c) override {
        if (c == "Ok") done = true;
    }

private:
    Record perks_;
    std::vector<Control> controls_;
};

// ---- other benefits ----

class OtherBenefits : public Sheet {
public:
    explicit OtherBenefits(Record perks) : perks_(std::move(perks)) {
        controls_ = {{"h1", "Description", Kind::Label, {}, 10, 0, 1},
                     {"h2", "Amount Paid By Employer", Kind::Label, {}, 10, 0, 2},
                     {"h3", "Amount Paid By Employee", Kind::Label, {}, 10, 0, 3},
                     {"h4", "Amount Taxable", Kind::Label, {}, 10, 0, 4}};
        const char* rows[] = {"Perk I", "Perk II", "Perk III"};
        for (int i = 1; i <= 3; ++i) {
            const std::string n = std::to_string(i);
            controls_.push_back({"r" + n, rows[i - 1], Kind::Label, {}, 10, i, 0});
            controls_.push_back({"o_desc_" + n, "", Kind::Text, {}, 50, i, 1});
            controls_.push_back({"o_emp_" + n, "", Kind::Amount, {}, 10, i, 2});
            controls_.push_back({"o_empe_" + n, "", Kind::Amount, {}, 10, i, 3});
            controls_.push_back({"o_amt_tax" + n, "", Kind::Amount, {}, 10, i, 4});
        }
        controls_.push_back(
            {"note",
             "The Value of any other benefit / amenity service, right or  Privilege provided  by  the  Employer  shall  "
             "be  determined  on  the  basis of Cost to the  Employer under an arms length Nothing contained  in this "
             "sub - rule shall  apply  to  the  Expenses on Telephones including  Mobile Phone  actually incurred on "
             "behalf of the Employee by the Employer.",
             Kind::Label, {}, 10, 4, 0});
        controls_.push_back({"Ok", "Ok", Kind::Button, {}, 10, 5, 4});
    }
    std::string title() const override { return " OTHER BENEFITS OR AMENITIES"; }
    const std::vector<Control>& controls() const override { return controls_; }
    std::string text(const std::string& c) const override {
        // The description prefix has to be tested first, as it also begins with `o_` and would
        // otherwise be read as a number.
        if (c.rfind("o_desc_", 0) == 0) return perks_.text(c);
        if (c.rfind("o_", 0) == 0) return shown(perks_.num(c));
        return {};
    }
    // Box names end in the number of their line, so a final 3 disables the whole third line. The
    // test for an empty name must come first, because `back()` on an empty string is undefined.
    bool enabled(const std::string& c) const override { return c.empty() || c.back() != '3'; }
    // The last character of the box name gives the line, so leaving `o_emp_2` or `o_empe_2` works
    // out `o_amt_tax2`. A taxable amount typed by hand is stored as it is and stands until one of
    // the two costs on its line is left. The limit on descriptions counts bytes.
    bool leave(const std::string& c, const std::string& text) override {
        if (c.rfind("o_", 0) != 0 || c.back() == '3') return true;
        if (c.rfind("o_desc_", 0) == 0) {
            if (text.size() > 50) return refuse(c, "Description takes at most 50 characters");
            perks_.set(c, text);
            return true;
        }
        const auto v = wholeRupees(text);
        if (!v) return refuse(c, kWholeRupees);
        perks_.set(c, *v);
        if (c.rfind("o_amt_tax", 0) == 0) return true;
        const std::string n(1, c.back());
        perks_.set("o_amt_tax" + n, employerLessEmployee(perks_.num("o_emp_" + n), perks_.num("o_empe_" + n)));
        return true;
    }
    void press(const std::string& c) override {
        if (c != "Ok") return;
        // The sum includes the third line although it is not edited here: 1000, 500 and an excess
        // of 250 give 1750. The main sheet counts `o_amt_tax4` alone in its total, so the excess
        // is not added twice.
        perks_.set("o_amt_tax4", perks_.num("o_amt_tax1") + perks_.num("o_amt_tax2") + perks_.num("o_amt_tax3"));
        done = true;
    }

private:
    Record perks_;
    std::vector<Control> controls_;
};

// ---- accommodation ----

class AccommodationDialog : public Sheet {
public:
    AccommodationDialog(Record perks, Record tsalary, int xcat, std::string year, int month)
        : perks_(std::move(perks)), tsalary_(std::move(tsalary)), xcat_(xcat), year_(std::move(year)), month_(month) {
        const auto bands = populationBands(year_, month_);
        controls_ = {{"Rented", "Rented  [ Y/N ]", Kind::List, {"Rented", "Owned", "Hotel"}},
                     {"population", "Population Above ", Kind::List, {bands[0], bands[1], bands[2]}},
                     {"Annualrent", "Rent Paid"},
                     {"LicenseFee", "License Fee"},
                     {"Furnished", "Furnished  [ Y/N ]", Kind::List, {"YES", "NO"}},
                     {"Furniture", "Own [ Y/N ]", Kind::List, {"YES", "NO"}},
                     {"Cost_Furn", "Cost of Furniture"},
                     {"Rent_Furn", "Rent Paid of Furniture "},
                     {"Rent_F_Emp", "Rent Paid By Employee"},
                     {"Amt_Tax1", "Amount Taxable"},
                     {"cmdok", "Ok", Kind::Button}};
        // Both answers have to be set before `restoreChoices`, because its trial valuations read
        // `furniture_`.
        furnished_ = perks_.flag("furnished") ? 0 : 1;
        furniture_ = perks_.flag("furniture") ? 0 : 1;
        // Has to run before `valuate`, which overwrites the stored `amt_tax1` that the choices are
        // recognised by. In the other order the comparison would be made against a figure just
        // computed from the default choices.
        restoreChoices();
        valuate();
    }
    std::string title() const override { return "ACCOMMODATION"; }
    const std::vector<Control>& controls() const override { return controls_; }
    std::string text(const std::string& c) const override {
        if (c == "Amt_Tax1") return shown(value_);
        if (const char* f = fieldOf(c)) return shown(perks_.num(f));
        return {};
    }
    int choice(const std::string& c) const override {
        if (c == "Rented") return kind_;
        if (c == "population") return band_;
        if (c == "Furnished") return furnished_;
        if (c == "Furniture") return furniture_;
        return -1;
    }
    // The population list is for owned lodging and the rent box for the other two kinds. Cost and
    // hire of furniture share one place in the sequence: `costShown_` shows one and hides the
    // other.
    bool visible(const std::string& c) const override {
        if (c == "population") return kind_ == 1;
        if (c == "Annualrent") return kind_ != 1;
        if (c == "Cost_Furn") return costShown_;
        if (c == "Rent_Furn") return !costShown_;
        return true;
    }
    void enter(const std::string& c) override {
        // Reaching this list values the lodging again, which also replaces an amount typed by
        // hand.
        if (c == "Furnished") valuate();
        if (c == "Amt_Tax1") value_ = rupee(value_);
    }
    void pick(const std::string& c, int item) override {
        if (c == "Rented") {
            kind_ = item;
            focusTo = kind_ == 1 ? "population" : "Annualrent";
        } else if (c == "population") {
            band_ = item;
        } else if (c == "Furnished") {
            furnished_ = item;
            afterFurnished();
        } else if (c == "Furniture") {
            furniture_ = item;
            afterFurniture();
        }
        valuate();
    }
    // Typing into `Amt_Tax1` returns before the valuation at the end, which would otherwise
    // replace the typed figure straight away. Other boxes of this dialog that hold a field or a
    // furnishing answer fall through to it. Leaving the two furnishing lists without a new pick
    // still sets the next focus.
    bool leave(const std::string& c, const std::string& text) override {
        if (c == "Furnished") {
            afterFurnished();
        } else if (c == "Furniture") {
            afterFurniture();
        } else if (c == "Amt_Tax1") {
            const auto v = wholeRupees(text);
            if (!v) return refuse(c, kWholeRupees);
            value_ = *v;   // stands until the next valuation
            perks_.set("amt_tax1", *v);
            return true;
        } else if (const char* f = fieldOf(c)) {
            const auto v = wholeRupees(text);
            if (!v) return refuse(c, kWholeRupees);
            perks_.set(f, *v);
            if (c == "Annualrent") focusTo = "Furnished";
            if (c == "Cost_Furn" && furniture_ == 1) focusTo = "Rent_Furn";
            if (c == "Rent_Furn") {
                // Answering "Furnished" hides the cost box whatever the furniture answer is; for
                // owned lodging this puts the boxes back in line with that answer.
                if (kind_ == 1) costShown_ = furniture_ == 0;
                focusTo = "Rent_F_Emp";
            }
            if (c == "Rent_F_Emp") focusTo = "Amt_Tax1";
        } else {
            return true;
        }
        valuate();
        return true;
    }
    void press(const std::string& c) override {
        if (c != "cmdok") return;
        // Rounds once more, so the row gets whole rupees even if the amount box was not entered.
        value_ = rupee(value_);
        // Owned and hotel lodging are both stored as not rented, and the second and third bands
        // both as not the first. `restoreChoices` later tells them apart by the amount, so the
        // amount has to be stored along with the logicals.
        perks_.set({{"rented", kind_ == 0},
                    {"population", band_ == 0},
                    {"furnished", furnished_ == 0},
                    {"furniture", furniture_ == 0},
                    {"amt_tax1", value_}});
        done = true;
    }

private:
    // Maps the boxes that hold plain amounts to their fields, whose names are in lower case. The
    // result is null for the lists, the button and `Amt_Tax1`, which the callers handle by
    // themselves.
    static const char* fieldOf(const std::string& c) {
        static const std::pair<const char*, const char*> map[] = {
            {"Annualrent", "annualrent"}, {"LicenseFee", "licensefee"}, {"Cost_Furn", "cost_furn"},
            {"Rent_Furn", "rent_furn"},   {"Rent_F_Emp", "rent_f_emp"}};
        for (const auto& [box, field] : map)
            if (c == box) return field;
        return nullptr;
    }
    void afterFurnished() {
        focusTo = furnished_ == 0 ? "Furniture" : "Rent_F_Emp";
        costShown_ = false;
    }
    void afterFurniture() {
        costShown_ = furniture_ == 0;
        focusTo = costShown_ ? "Cost_Furn" : "Rent_Furn";
    }
    // Collects the facts for a valuation. Kind and band are parameters and not taken from the
    // members so that `restoreChoices` can try combinations without changing what is selected.
    // Both count from 0 here and from 1 in the valuation.
    AccommodationInput input(int kind, int band) const {
        AccommodationInput in;
        in.xcat = xcat_;
        in.kind = Lodging(kind + 1);
        in.band = band + 1;
        // lump sums paid on leaving (leave encashment, gratuity) are no salary for this
        for (const char* f : {"salary", "allow1_rcd", "bonus", "arrears", "annuity", "comm_amt", "allow_tax"})
            in.salaryBase += tsalary_.num(f);
        in.rentPaid = perks_.num("annualrent");
        in.licenceFee = perks_.num("licensefee");
        in.ownFurniture = furniture_ == 0;
        in.furnitureCost = perks_.num("cost_furn");
        in.furnitureHire = perks_.num("rent_furn");
        in.paidByEmployee = perks_.num("rent_f_emp");
        return in;
    }
    // The row keeps the kind and band in two logicals: "Rented" and band 1 come back as
    // they were; otherwise the choice whose value is the one stored is taken.
    void restoreChoices() {
        const bool rented = perks_.flag("rented"), first = perks_.flag("population");
        // These stand if no candidate below gives the stored amount: owned lodging, in the first
        // band or the second.
        kind_ = rented ? 0 : 1;
        band_ = first ? 0 : 1;
        if (rented) return;
        const Decimal stored = perks_.num("amt_tax1");
        // With the first band stored, owned and hotel are tried in that band. Otherwise owned is
        // tried in the second and third bands, then hotel. The first match wins, so if owned and
        // hotel both come to 18000 and that is the stored amount, owned is selected.
        std::vector<std::pair<int, int>> candidates;
        if (first) candidates.emplace_back(1, 0);
        else candidates = {{1, 1}, {1, 2}};
        candidates.emplace_back(2, band_);
        for (const auto& [kind, band] : candidates) {
            // The row holds whole rupees, so the trial value is rounded before it is compared.
            if (rupee(accommodationValue(year_, month_, input(kind, band))) == stored) {
                kind_ = kind;
                band_ = band;
                return;
            }
        }
    }
    void valuate() {
        value_ = accommodationValue(year_, month_, input(kind_, band_));
        // the field holds whole rupees; the box shows the figure until it is entered
        perks_.set("amt_tax1", rupee(value_));
    }

    Record perks_, tsalary_;
    int xcat_;
    std::string year_;
    int month_;
    // All four are list positions from 0. For kind that is rented, owned, hotel; for the two
    // furnishing answers 0 is YES and 1 is NO, the reverse of the usual reading of a flag.
    int kind_ = 1, band_ = 0, furnished_ = 1, furniture_ = 1;
    bool costShown_ = true;
    Decimal value_;
    std::vector<Control> controls_;
};

}  // namespace

// Builds the dialog for a line's number. The result is null when the number belongs to no head, or
// when the year has no usable rules, in which case the reason has already been told. `ask` is
// attached after construction, so the constructors cannot use it.
std::unique_ptr<Sheet> perquisiteDialog(int number, const PerquisiteSheet::Setup& s, const ui::Ask& ask) {
    std::unique_ptr<Sheet> d;
    switch (number) {
    case 1:
        try {
            // Called just to see whether it throws: the dialog's constructor makes the same call
            // and has no handler for it.
            populationBands(s.run.year, s.month);
        } catch (const std::runtime_error& e) {
            ask(e.what(), ui::style::Stop);
            return nullptr;
        }
        d = std::make_unique<AccommodationDialog>(s.perks, s.tsalary, s.xcat, s.run.year, s.month);
        break;
    case 2:
        try {
            // The amount itself is dropped. This trial brings out an exception here, where it can
            // be told, because the dialog calls the function while a class is being picked and
            // does not catch it.
            carFixedAmount(s.run.year, 2, 1);
        } catch (const std::runtime_error& e) {
            ask(e.what(), ui::style::Stop);
            return nullptr;
        }
        d = std::make_unique<CarDialog>(s.perks, s.run.year);
        break;
    case 5: d = std::make_unique<LoanDialog>(s.perks, s.rateHousing, s.rateOther, s.rateVehicle); break;
    case 15: d = std::make_unique<StockOptions>(s.perks); break;
    case 16: d = std::make_unique<OtherBenefits>(s.perks); break;
    default:
        // A number that is not in the list leaves `d` empty, and the caller then opens nothing.
        for (const SimpleHead& h : simpleHeads())
            if (h.number == number) d = std::make_unique<SimplePerquisite>(h, s.perks);
    }
    if (d) d->ask = ask;
    return d;
}

// ---- the sheet ----

PerquisiteSheet::PerquisiteSheet(Setup s) : s_(std::move(s)) {
    // `lastMonthOf` may give 0, and then the month is not below it and `yearly_` is true. With a
    // last month of 12, month 11 gives false and month 12 gives true.
    lastMonth_ = lastMonthOf(s_.run, s_.empmast);
    yearly_ = !(s_.month < lastMonth_);
    // Written at each opening, because the third line of the other benefits is reserved for this
    // excess and cannot be edited in its dialog.
    s_.perks.set("o_desc_3", kPfNpsExcess);
    for (const PerquisiteLine& l : kPerquisiteLines) controls_.push_back({l.box, l.caption});
}

const PerquisiteLine* PerquisiteSheet::lineOf(const std::string& box) const {
    for (const PerquisiteLine& l : kPerquisiteLines)
        if (box == l.box) return &l;
    return nullptr;
}

std::string PerquisiteSheet::text(const std::string& control) const {
    const PerquisiteLine* l = lineOf(control);
    return l ? shown(s_.perks.num(l->field)) : std::string();
}

// The loans and the tax paid by the employer are closed to entry in months before the last month
// of service. `leave` and `press` ask this as well, so a disabled line neither stores an amount
// nor opens its dialog.
bool PerquisiteSheet::enabled(const std::string& control) const {
    if (control == "amt_tax5" || control == "o_emp_4") return yearly_;
    return true;
}

// Adds up the fifteen heads, the other benefits, the profit in lieu and the tax paid by the
// employer. `o_amt_tax3` is left out because `o_amt_tax4` already contains it: 12000 for lodging,
// 3000 of other benefits with 1000 of excess inside, and 500 of tax give 15500, not 16500.
void PerquisiteSheet::recompute() {
    Decimal t;
    for (int i = 1; i <= 15; ++i) t += s_.perks.num("amt_tax" + std::to_string(i));
    t += s_.perks.num("o_amt_tax4") + s_.perks.num("p_in_lieu") + s_.perks.num("o_emp_4");
    s_.perks.set("tot_tax", t);
}

// Moving to any line brings the total up to date, which also covers amounts whose own boxes do not
// recompute when left.
void PerquisiteSheet::enter(const std::string& control) {
    if (lineOf(control)) recompute();
}

bool PerquisiteSheet::leave(const std::string& control, const std::string& text) {
    const PerquisiteLine* l = lineOf(control);
    if (!l || !enabled(control)) return true;
    const auto v = wholeRupees(text);
    if (!v) return refuse(control, kWholeRupees);
    s_.perks.set(l->field, *v);
    // The excess is part of the other benefits, so their sum is renewed before the total, which
    // reads `o_amt_tax4`. This replaces a sum typed by hand into that line.
    if (control == "Text16")
        s_.perks.set("o_amt_tax4",
                     s_.perks.num("o_amt_tax1") + s_.perks.num("o_amt_tax2") + s_.perks.num("o_amt_tax3"));
    // Leaving one of these renews the total at once; after the first eleven heads it waits until a
    // line is next entered. An amount typed into `tot_tax` itself is stored but lasts just until
    // the next recomputation.
    static const char* const recomputing[] = {"amt_tax12", "amt_tax13", "amt_tax14", "amt_tax15", "o_amt_tax4",
                                              "Text16",    "p_in_lieu", "o_emp_4"};
    for (const char* r : recomputing)
        if (control == r) recompute();
    return true;
}

void PerquisiteSheet::press(const std::string& control) {
    if (control == "tot_tax") {
        recompute();
        return;
    }
    // Lines with dialog number 0 and disabled lines do nothing when pressed.
    if (const PerquisiteLine* l = lineOf(control); l && l->dialog && enabled(control)) openLine(*l);
}

void PerquisiteSheet::openLine(const PerquisiteLine& l) {
    // A null dialog means there is nothing to open; any reason has been told by then.
    if (auto d = perquisiteDialog(l.dialog, s_, ask)) openDialog(std::move(d));
}

// Hands the results over and then decides who gets the focus: the settlement, or the salary form.
// A second call returns at once, so nothing is handed over or opened twice.
bool PerquisiteSheet::closeBox() {
    if (done) return true;
    s_.tsalary.set("vrs_exm", s_.perks.num("o_emp_4"));
    // The page is looked up again and may be gone, in which case the total stays in the perquisite
    // row alone.
    if (salaryform::MonthBoxes* page = pageOf(s_.month)) page->setValue("perk_tax", s_.perks.num("tot_tax"));
    done = true;
    // Read afresh instead of using the row from the opening, so that a leaving date entered in the
    // meantime counts.
    const Record empmast = empmastRow(s_.run);
    const int last = lastMonthOf(s_.run, empmast);
    // The settlement needs a known last month, this month being that one, and a leaving date that
    // is filled in. Without the date the last month of an ordinary year would open it too.
    if (last != 0 && s_.month == last && !empmast.date("date_leave").isEmpty()) {
        // the salary form stays disabled until the settlement closes
        shell::globals().msalshow = true;
        openedLeaves_ = shell::runOpener("leaves");
        if (openedLeaves_) return true;
        // The settlement did not open, so the flag is withdrawn before the form is given back
        // below.
        shell::globals().msalshow = false;
    }
    giveBackSalaryForm();
    if (salaryform::MonthBoxes* page = pageOf(s_.month)) page->focus("leav_encas");
    return true;
}

// Checks everything the sheet relies on before building it. Each refusal tells its reason, gives
// the salary form back and returns null, so the user is not left with a disabled form.
std::unique_ptr<PerquisiteSheet> openPerquisiteSheet(const ui::Ask& ask) {
    const shell::Globals& g = shell::globals();
    auto fail = [&](const std::string& why) -> std::unique_ptr<PerquisiteSheet> {
        ask(why, ui::style::Stop);
        giveBackSalaryForm();
        return nullptr;
    };
    // Comes first because the month is used further down to find the page and the row.
    if (g.xmnth < 1 || g.xmnth > 12) return fail("Month " + std::to_string(g.xmnth) + " is not a month of 1 to 12");
    if (!taxengine::ayOf(g.xyear)) return fail(taxengine::noTaxRulesMessage(g.xyear));
    PerquisiteSheet::Setup s;
    try {
        s.run = taxengine::runFor(company::kit::appFolder(), g.xccode, g.xyear, taxengine::rows::trimmed(g.xcode));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    s.month = g.xmnth;
    if (!pageOf(s.month)) return fail(kNoMonthPage);
    s.tsalary = tsalaryRow(s.run);
    if (!s.tsalary.valid()) return fail("The month being entered (tsalary) is missing for employee " + s.run.code);
    // `perquisiteRow` answers a missing table with an empty Record, so the table is tested
    // beforehand to give a clear message.
    if (!dbf::Table::exists(s.run.employeeTable("mperks")))
        return fail("The employee's table of perquisites (mperks) is missing for employee " + s.run.code);
    // May add the year's twelve rows, so it runs after the checks: a refused opening leaves the
    // table as it was.
    s.perks = perquisiteRow(s.run, s.month);
    s.empmast = empmastRow(s.run);
    s.xcat = g.xcat;
    // The loan rates are taken from the globals now and do not follow later changes while the
    // sheet is open.
    s.rateHousing = g.int_hou;
    s.rateOther = g.int_oth;
    s.rateVehicle = g.int_veh;
    auto sheet = std::make_unique<PerquisiteSheet>(std::move(s));
    // Has to be set before the sheet is used, as it is passed on to the dialogs the lines open.
    sheet->ask = ask;
    return sheet;
}

}  // namespace tav::salarysheets
