/*
 * Runs a month's allowance sheet and the dialogs behind its heads from two tables, one listing the
 * sheet's boxes, the other each dialog's boxes, list and storage fields. openAllowanceSheet checks
 * the globals and builds the sheet; entering or pressing a head goes through allowanceDialog,
 * which gives a table-driven dialog or, for number 17, the ten-line form. Sheet and dialogs work
 * on the same tsalary row, so an amount is stored as its box is left and the sheet reads it from
 * there. submit then sums the row into the month page and hands the salary form back.
 */
#include "salarysheets/allowances.h"

#include "platform/dbf/together.h"

#include <stdexcept>
#include <utility>

#include "company/tablekit.h"
#include "salarysheets/valuation.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"
#include "taxengine/rows.h"

namespace tav::salarysheets {

// Kept in screen order, which is not number order: HOSTEL EXPENSES (14) stands before HOUSE RENT
// (13), and no head has number 11. The field doubles as the name of the sheet's control, so it
// must be unique here. The number must be 17 or have an entry in headDialogs, or the head opens
// nothing.
const std::vector<AllowanceHead> kAllowanceHeads = {
    {"ACADEMIC", "a5", 1, true},
    {"Travel Concession/ Assistance u/s 10(5)", "a8", 2, true},
    {"CHILDREN EDUCATION", "a14", 3, true},
    {"CITY COMPENSATORY", "a18", 4, true},
    {"TRANSPORT", "a20", 5, true},
    {"COUNTER INSURGENCY", "a23", 6, true},
    {"DAILY", "a26", 7, true},
    {"ENTERTAINMENT", "a29", 8, true},
    {"FIELD AREA", "a31", 9, true},
    {"FOREIGN ALLOWANCE", "a34", 10, true},
    {"HILL COMPENSATORY", "a38", 12, true},
    {"HOSTEL EXPENSES", "a41", 14, false},
    {"HOUSE RENT", "a44", 13, false},
    {"MEDICAL", "a48", 15, false},
    {"MODIFIED FIELD AREA", "a51", 16, false},
    {"OTHER ALLOWANCE", "a54", 17, false},
    {"SERVANT", "a58", 18, false},
    {"TIFFIN", "a60", 19, false},
    {"TRAVELLING", "a62", 20, false},
    {"TRIBAL AREA", "a65", 21, false},
    {"WASHING ALLOWANCE", "a68", 22, false},
    {"UNIFORM", "a70", 23, false},
};

namespace {

// Tells the heads from the sheet's other controls: null means the name is a label, the total or
// Submit. The pointer goes into the table above and is not to be freed.
const AllowanceHead* headOf(const std::string& field) {
    for (const AllowanceHead& h : kAllowanceHeads)
        if (field == h.field) return &h;
    return nullptr;
}

// The lambda holds its own copy of the Record, so the reader does not depend on how long the
// caller's reference lives.
FieldReader readerOf(const Record& row) {
    return [row](std::string_view f) { return row.num(f); };
}

// ---- the dialog family ----

enum class Role { Input, Computed, Overtype };
// One amount box of a dialog. The field is both the tsalary field and the control's name, which
// lets text and leave use the control name directly on the row. Input boxes are typed, Computed
// ones are shut, and Overtype ones are filled by the rule but may be typed over.
struct Box {
    const char* field;
    const char* caption;
    Role role;
};

// The order of the boxes matters: the list is placed after the first one, and OK takes the last
// one as the taxable amount. The trailing strings default to empty and must not be null, because
// press looks at the first character of sheetField.
struct HeadDialog {
    HeadDialog(int n, const char* h, std::vector<Box> b, const char* o, std::vector<std::string> it = {},
         const char* lc = "", const char* lf = "", const char* sf = "")
        : number(n), head(h), boxes(std::move(b)), ok(o), items(std::move(it)), listCaption(lc), listField(lf),
          sheetField(sf) {}
    int number;
    const char* head;
    std::vector<Box> boxes;
    const char* ok;
    std::vector<std::string> items;   // the list, where the dialog has one
    const char* listCaption = "";
    const char* listField = "";
    const char* sheetField = "";      // where OK copies the taxable amount, when not its own box
};

const char* const kRcv = "Amount Received";
const char* const kExm = "Amount Exempted";
const char* const kTax = "Amount Taxable";
const char* const kSpent = "Amount Spent";

// Heads 1, 4 and 6 work out the taxable amount in one field and have OK copy it to the one the
// sheet shows, as ACADEMIC does from a4 to a5. For the others the last box is already the sheet's
// field, so it must agree with kAllowanceHeads.
const std::vector<HeadDialog>& headDialogs() {
    static const std::vector<HeadDialog> s = {
        {1, "ACADEMIC", {{"a1", kRcv, Role::Input}, {"a2", kSpent, Role::Input}, {"a3", kExm, Role::Computed},
                         {"a4", kTax, Role::Computed}}, "Ok", {}, "", "", "a5"},
        {2, "Travel Concession or Assistance u/s 10(5)",
         {{"a6", kRcv, Role::Input}, {"a7", kExm, Role::Input}, {"a8", kTax, Role::Computed}}, "Ok"},
        {3, "CHILDREN EDUCATION", {{"a12", kRcv, Role::Input}, {"a14", kTax, Role::Computed}}, "Ok",
         {"No Child", "01 Child", "More than 1"}, "No. of Children", "a13"},
        {4, "CITY COMPENSATORY", {{"a15", kRcv, Role::Input}, {"a16", kTax, Role::Computed}}, "Ok", {}, "", "",
         "a18"},
        {5, "TRANSPORT", {{"a19", "AMOUNT RECEIVED", Role::Input}, {"a20", "AMOUNT TAXABLE", Role::Computed}},
         "Ok"},
        {6, "COUNTER INSURGENCY", {{"a21", kRcv, Role::Input}, {"a22", kTax, Role::Computed}}, "Ok", {}, "", "",
         "a23"},
        {7, "DAILY", {{"a24", kRcv, Role::Input}, {"a25", kSpent, Role::Input}, {"a26", kTax, Role::Computed}},
         "Ok"},
        {8, "ENTERTAINMENT",
         {{"a27", kRcv, Role::Input}, {"a28", kExm, Role::Computed}, {"a29", kTax, Role::Computed}}, "Ok"},
        {9, "FIELD AREA", {{"a30", kRcv, Role::Input}, {"a71", kExm, Role::Input}, {"a31", kTax, Role::Computed}},
         "Ok"},
        {10, "FOREIGN ALLOWANCE", {{"a32", kRcv, Role::Input}, {"a34", kTax, Role::Overtype}}, "Ok", {"Yes", "No"},
         "Satisfy condition as per Sec.10(7)", "a33"},
        {12, "HILL COMPENSATORY",
         {{"a37", kRcv, Role::Input}, {"a72", kExm, Role::Input}, {"a38", kTax, Role::Computed}}, "Ok"},
        {13, "HOUSE RENT",
         {{"a42", kRcv, Role::Input}, {"a43", "Amount Paid", Role::Input}, {"a74", kExm, Role::Overtype},
          {"a44", kTax, Role::Computed}}, "Ok", {"YES", "NO"}, "Metro Citizen ", "a73"},
        {14, "HOSTEL EXPENSES", {{"a39", kRcv, Role::Input}, {"a41", kTax, Role::Computed}}, "Ok",
         {"No Child", "One Child", "More than one"}, "No. of Children", "a40"},
        {15, "MEDICAL", {{"a45", kRcv, Role::Input}, {"a48", kTax, Role::Computed}}, "Ok"},
        {16, "MODIFIED FIELD AREA",
         {{"a49", kRcv, Role::Input}, {"a50", kExm, Role::Input}, {"a51", kTax, Role::Computed}}, "Ok"},
        {18, "Servant Allowance",
         {{"a55", kRcv, Role::Input}, {"a57", kSpent, Role::Input}, {"a58", kTax, Role::Computed}}, "OK"},
        {19, "Tiffin Allowance", {{"a59", kRcv, Role::Input}, {"a60", kTax, Role::Computed}}, "OK"},
        {20, "Travelling Allowance",
         {{"a61", kRcv, Role::Input}, {"a17", kExm, Role::Input}, {"a62", kTax, Role::Computed}}, "OK"},
        {21, "Tribal Area", {{"a63", kRcv, Role::Input}, {"a64", kExm, Role::Input}, {"a65", kTax, Role::Computed}},
         "OK"},
        {22, "WASHING ALLOWANCE",
         {{"a66", kRcv, Role::Input}, {"a67", kExm, Role::Input}, {"a68", kTax, Role::Computed}}, "OK"},
        {23, "Uniform", {{"a69", kRcv, Role::Input}, {"a47", kExm, Role::Input}, {"a70", kTax, Role::Computed}},
         "Ok"},
    };
    return s;
}

// Null for 17, whose lines have a form of their own, and for a number not in the table.
const HeadDialog* headDialogOf(int number) {
    for (const HeadDialog& s : headDialogs())
        if (s.number == number) return &s;
    return nullptr;
}

inline constexpr const char* kCheckAmount = "Check AMOUNT";
inline constexpr const char* kHraExemptAboveReceived = "Amount Exempted can't be more than Amount Received";

// One class serves the table-driven heads: the definition decides the boxes and apply holds the
// arithmetic by head number. Amounts go into the row as boxes are left, so OK has little more to
// store than the list's choice and the sheet's copy, and nothing here puts earlier amounts back.
class AllowanceDialog : public Sheet {
public:
    AllowanceDialog(const HeadDialog& def, Record row, std::string year, bool disabled)
        : def_(def), row_(std::move(row)), year_(std::move(year)), disabled_(disabled) {
        controls_.push_back({"head", def_.head, Kind::Label});
        for (const Box& b : def_.boxes) {
            controls_.push_back({b.field, b.caption});
            // the list stands after the received amount (house rent: after the rent paid)
            if (!def_.items.empty() && b.field == std::string(def_.number == 13 ? "a43" : def_.boxes[0].field))
                controls_.push_back({"list", def_.listCaption, Kind::List, def_.items});
        }
        controls_.push_back({"Ok", def_.ok, Kind::Button});
        // the list as stored: logicals show their first item when true; positions 1..3
        if (def_.number == 10 || def_.number == 13) choice_ = row_.flag(def_.listField) ? 0 : 1;
        else if (!def_.items.empty()) {
            // Stored positions count from 1 and the list from 0: a stored 2 gives item 1, which is
            // "01 Child" for head 3. A stored 0 or a position past the end gives -1, nothing
            // chosen.
            const int p = int(row_.num(def_.listField).wholePart());
            choice_ = p >= 1 && p <= int(def_.items.size()) ? p - 1 : -1;
        }
    }

    std::string title() const override { return def_.head; }
    const std::vector<Control>& controls() const override { return controls_; }
    std::string text(const std::string& control) const override {
        if (control == "head" || control == "Ok" || control == "list") return {};
        return shown(row_.num(control));
    }
    int choice(const std::string& control) const override { return control == "list" ? choice_ : -1; }
    bool enabled(const std::string& control) const override {
        // The list and the button are not among the boxes, so they fall through to enabled.
        for (const Box& b : def_.boxes)
            if (control == b.field) return b.role != Role::Computed;
        return true;
    }

    // The text is checked before it is stored, so a refused entry leaves the row as it was. Only
    // then does apply rework the amounts that depend on it.
    bool leave(const std::string& control, const std::string& text) override {
        // Whoever moves away from Ok without pressing it must be checked afresh at the next press,
        // so the remembered refusal ends here.
        okRefused_ = false;
        if (control == "list") {
            apply(control);
            return true;
        }
        const Box* box = boxOf(control);
        if (!box || box->role == Role::Computed) return true;
        std::optional<Decimal> v = wholeRupees(text);
        // the washing allowance's exempt box corrects a negative amount to 0
        if (!v && def_.number == 22 && control == "a67") {
            // An entry of -5 becomes 0, while -5.5 stays refused because it is not a whole number.
            const auto negative = Decimal::parse(text);
            if (negative && negative->isNegative() && *negative == negative->truncated(0)) v = Decimal();
        }
        if (!v) return refuse(control, kWholeRupees);
        // With 10000 received, a typed exemption of 10000 is accepted and 10001 is refused before
        // it reaches the row.
        if (def_.number == 13 && control == "a74" && *v > row_.num("a42"))
            return refuse(control, kHraExemptAboveReceived);
        row_.set(control, *v);
        apply(control);
        return true;
    }

    // The choice stays in choice_ until OK writes it, but the amounts that follow from it go into
    // the row at once.
    void pick(const std::string& control, int item) override {
        if (control != "list") return;
        choice_ = item;
        apply(control);
        if (def_.number == 3) focusTo = "Ok";
    }

    // Head 10 is checked on arrival at Ok, and okRefused_ carries the result to press. With 1000
    // received and 1500 taxable, a click first arrives here and gives the message; the press of
    // the same click then only clears the flag, so the user is not told twice.
    void enter(const std::string& control) override {
        if (control == "Ok" && def_.number == 10) okRefused_ = !checkForeign();
    }

    void press(const std::string& control) override {
        if (control != "Ok") return;
        // a click that brought the keyboard to Ok has had its message already
        if (std::exchange(okRefused_, false)) return;
        // Covers a press with no fresh arrival at Ok, such as a second one after a refusal.
        if (def_.number == 10 && !checkForeign()) return;
        // Works the taxable part out again from the stored amounts: 3000 received less 1000 exempt
        // gives 2000.
        if (def_.number == 22) row_.set("a68", row_.num("a66") - row_.num("a67"));
        // the list's choice is stored by OK
        if (def_.number == 10 || def_.number == 13) row_.set(def_.listField, choice_ == 0);
        else if (!def_.items.empty()) row_.set(def_.listField, choice_ + 1);
        // Relies on the taxable box being last in the definition. An empty sheetField means that
        // box is itself the sheet's field and needs no copy.
        const char* taxable = def_.boxes.back().field;
        if (*def_.sheetField) row_.set(def_.sheetField, row_.num(taxable));
        done = true;
    }

    // Runs the head's rule after `control` was left or picked.
    void apply(const std::string& control) {
        const Record& r = row_;
        auto in = [&](const char* f) { return r.num(f); };
        switch (def_.number) {
        case 1: {
            const Split s = academic(in("a1"), in("a2"));
            r.set({{"a3", s.exempt}, {"a4", s.taxable}});
            break;
        }
        // An exemption at or above the received amount gives 0, so the result can't go below zero:
        // 5000 received with 3000 exempt leaves 2000, with 6000 exempt it leaves 0.
        case 2: r.set("a8", in("a7") >= in("a6") ? Decimal() : in("a6") - in("a7")); break;
        case 3:
        case 14: {
            // These rules take the list position from 1, so with nothing chosen they are given 0.
            // When the rule returns no value, the taxable field keeps its earlier amount.
            const auto t = def_.number == 3 ? childrenEducationTaxable(in("a12"), choice_ + 1)
                                             : hostelTaxable(in("a39"), choice_ + 1);
            if (t) r.set(def_.number == 3 ? "a14" : "a41", *t);
            break;
        }
        case 4: r.set("a16", in("a15")); break;
        case 5:
            // The year's rule can throw. Caught here, it is told at the received box and a20 stays
            // as it stood, instead of the exception escaping from the handling of a left box.
            try {
                r.set("a20", transportTaxable(year_, disabled_, in("a19")));
            } catch (const std::runtime_error& e) {
                refuse("a19", e.what());
            }
            break;
        case 6: r.set("a22", counterInsurgencyTaxable(in("a21"))); break;
        case 7: r.set("a26", lessUpTo(in("a24"), in("a25"))); break;
        case 8:
            // No exemption is worked out for this head: 4000 received stores 0 exempt and 4000
            // taxable.
            if (control == "a27") r.set({{"a28", Decimal()}, {"a29", in("a27")}});
            break;
        case 9: r.set("a31", lessUpTo(in("a30"), in("a71"))); break;
        case 10:
            // Leaving a34 itself must not run the rule, or the amount just typed would be replaced
            // at once. Leaving a32 or touching the list does replace it.
            if (control != "a34") r.set("a34", foreignTaxable(in("a32"), choice_ == 0));
            break;
        case 12: r.set("a38", lessUpTo(in("a37"), in("a72"))); break;
        case 13:
            // A typed exemption is kept and only the remainder follows: 10000 received less 4000
            // exempt leaves 6000. Leaving the received or paid amount, or touching the list, works
            // the exemption out again and overwrites a typed one.
            if (control == "a74") {
                r.set("a44", in("a42") - in("a74"));
            } else {
                // The salary base comes from the same tsalary row, so these four amounts must be
                // stored there before the rent is entered; a later change to them does not rework
                // the exemption by itself.
                const Decimal base = in("salary") + in("allow1_rcd") + in("annuity") + in("comm_amt");
                const Split s = houseRent(in("a42"), in("a43"), base, choice_ == 0);
                // the amount fields hold whole rupees: the exemption is stored to the
                // nearest rupee and the taxable part is what remains of the allowance
                const Decimal exempt = rupee(s.exempt);
                // With 5000 received and an exemption of 3333.33, a74 gets 3333 and a44 gets 1667,
                // so the two still add up to the amount received.
                r.set({{"a74", exempt}, {"a44", in("a42") - exempt}});
            }
            break;
        case 15: r.set("a48", in("a45")); break;
        case 16: r.set("a51", lessUpTo(in("a49"), in("a50"))); break;
        case 18: r.set("a58", lessUpTo(in("a55"), in("a57"))); break;
        case 19: r.set("a60", in("a59")); break;
        case 20: r.set("a62", lessUpTo(in("a61"), in("a17"))); break;
        case 21: r.set("a65", lessUpTo(in("a63"), in("a64"))); break;
        case 22:
            // A new received amount starts out wholly exempt: 3000 gives 3000 exempt and 0
            // taxable. Leaving the exempt box or any other control passes its figure through
            // washingExempt and taxes the rest.
            if (control == "a66") {
                r.set({{"a67", in("a66")}, {"a68", Decimal()}});
            } else {
                const Decimal e = washingExempt(in("a66"), in("a67"));
                r.set({{"a67", e}, {"a68", in("a66") - e}});
            }
            break;
        case 23: r.set("a70", lessUpTo(in("a69"), in("a47"))); break;
        default: break;
        }
    }

private:
    const Box* boxOf(const std::string& field) const {
        for (const Box& b : def_.boxes)
            if (field == b.field) return &b;
        return nullptr;
    }
    // True when Ok may go on. A taxable amount equal to the received one passes; only a larger one
    // is refused, at the taxable box.
    bool checkForeign() {
        if (row_.num("a34") > row_.num("a32")) return refuse("a34", kCheckAmount);
        return true;
    }

    // Only a reference is kept, so the definition must outlive the dialog; the entries of the
    // static table in headDialogs do.
    const HeadDialog& def_;
    Record row_;
    std::string year_;
    bool disabled_;
    int choice_ = -1;
    bool okRefused_ = false;
    std::vector<Control> controls_;
};

// ---- other allowances: ten free lines of the month in `o_all` ----

inline constexpr const char* kParticularsTooLong = "Particulars take at most 25 characters";
inline constexpr const char* kLinesTooLarge = "The total of the lines can't be more than 9999999999";

std::string lineField(int n, char part) { return "oall" + std::to_string(n) + "_" + part; }

// Works on two rows. Entries go to line_, the month's o_all row, as they are left, while only OK
// writes the sums to row_, the tsalary row. Until OK succeeds the month's totals are the earlier
// ones, even where lines have changed.
class OtherAllowances : public Sheet {
public:
    OtherAllowances(Record line, Record row) : line_(std::move(line)), row_(std::move(row)) {
        controls_ = {{"h_d", "Particulars", Kind::Label, {}, 25, 0, 0},
                     {"h_a", "Received", Kind::Label, {}, 10, 0, 1},
                     {"h_e", "Exempted", Kind::Label, {}, 10, 0, 2},
                     {"h_t", "Taxable", Kind::Label, {}, 10, 0, 3}};
        // Row 0 holds the headings, rows 1 to 10 the lines and row 11 the button. The loop in
        // press runs over the same ten lines and must change with this one.
        for (int n = 1; n <= 10; ++n) {
            controls_.push_back({lineField(n, 'd'), "", Kind::Text, {}, 25, n, 0});
            controls_.push_back({lineField(n, 'a'), "", Kind::Amount, {}, 10, n, 1});
            controls_.push_back({lineField(n, 'e'), "", Kind::Amount, {}, 10, n, 2});
            controls_.push_back({lineField(n, 't'), "", Kind::Amount, {}, 10, n, 3});
        }
        controls_.push_back({"OK", "OK", Kind::Button, {}, 10, 11, 3});
    }
    std::string title() const override { return "OTHER ALLOWANCE"; }
    const std::vector<Control>& controls() const override { return controls_; }
    std::string text(const std::string& control) const override {
        if (control.rfind("oall", 0) != 0) return {};
        return control.back() == 'd' ? line_.text(control) : shown(line_.num(control));
    }
    // Shuts the taxable column, which leave fills. The button's name ends in a capital K and so
    // stays enabled.
    bool enabled(const std::string& control) const override { return control.back() != 't'; }
    bool leave(const std::string& control, const std::string& text) override {
        if (control.rfind("oall", 0) != 0 || control.back() == 't') return true;
        if (control.back() == 'd') {
            if (text.size() > 25) return refuse(control, kParticularsTooLong);
            line_.set(control, text);
            return true;
        }
        const auto v = wholeRupees(text);
        if (!v) return refuse(control, kWholeRupees);
        line_.set(control, *v);
        // Takes the line number from between "oall" and the last two characters: oall3_a has 7
        // characters, so one is taken, "3"; oall10_a has 8, so two are taken, "10".
        const std::string n = control.substr(4, control.size() - 6);
        const Decimal received = line_.num("oall" + n + "_a"), exempt = line_.num("oall" + n + "_e");
        line_.set("oall" + n + "_t", lessUpTo(received, exempt));
        return true;
    }
    void press(const std::string& control) override {
        if (control != "OK") return;
        Decimal a, e, t;
        for (int n = 1; n <= 10; ++n) {
            a += line_.num(lineField(n, 'a'));
            e += line_.num(lineField(n, 'e'));
            t += line_.num(lineField(n, 't'));
        }
        // the month's fields hold ten digits, as each line does
        const Decimal most(int64_t(9999999999));
        // Ten lines of ten digits can add up to eleven: two of 6000000000 make 12000000000. The
        // check comes before the sums are stored, so a refusal leaves the month's totals
        // untouched.
        if (a > most || e > most) {
            refuse(lineField(1, 'a'), kLinesTooLarge);
            return;
        }
        row_.set({{"a53", a}, {"a56", e}, {"a54", t}});
        done = true;
    }

private:
    Record line_, row_;
    std::vector<Control> controls_;
};

// Finds the month's line in o_all, making the year's rows first if there are none. Null means the
// reason has already been told through ask.
std::unique_ptr<Sheet> otherAllowances(const taxengine::Run& run, int month, const Record& row, const ui::Ask& ask) {
    dbf::StoredAtEnd storedAtEnd(run.company);   // whole, and a failed write heard
    const std::string path = run.employeeTable("o_all");
    if (!dbf::Table::exists(path)) {
        ask("The employee's table of other allowances (o_all) is missing", ui::style::Stop);
        return nullptr;
    }
    dbf::Table t = dbf::Table::open(path);
    std::vector<uint32_t> year = taxengine::rows::ofYear(t, run.year);
    // All twelve months are added together, so the other months find their rows later. The list of
    // rows is read again because it was taken before the appends. A year that already has some
    // rows gets no more, and a missing month is told below.
    if (year.empty()) {
        for (int m = 1; m <= 12; ++m)
            t.append({{"month", m}, {"code", run.code}, {"form_no", run.form}, {"year", run.year}});
        year = taxengine::rows::ofYear(t, run.year);
    }
    for (uint32_t r : year)
        if (t.record(r).number("month") == Decimal(month)) return std::make_unique<OtherAllowances>(Record(t.path(), r), row);
    ask("The other allowances of " + run.year + " have no row for " + taxengine::rows::trimmed(shell::mntconv(month)),
        ui::style::Stop);
    return nullptr;
}

}  // namespace

// ask is set only after construction, so the dialogs' constructors must not use it. A number
// without a definition gives null and no message.
std::unique_ptr<Sheet> allowanceDialog(int number, const taxengine::Run& run, int month, const Record& row,
                                       bool disabled, const ui::Ask& ask) {
    if (number == 17) {
        auto d = otherAllowances(run, month, row, ask);
        if (d) d->ask = ask;
        return d;
    }
    const HeadDialog* def = headDialogOf(number);
    if (!def) return nullptr;
    if (number == 5) {
        // the transport rule is the year's: a year without one opens nothing
        try {
            // Called with a zero amount only to see whether it throws; the result is dropped.
            transportTaxable(run.year, disabled, Decimal());
        } catch (const std::runtime_error& e) {
            ask(e.what(), ui::style::Stop);
            return nullptr;
        }
    }
    auto d = std::make_unique<AllowanceDialog>(*def, row, run.year, disabled);
    d->ask = ask;
    return d;
}

// ---- the sheet ----

AllowanceSheet::AllowanceSheet(taxengine::Run run, int month, Record row, bool disabled)
    : run_(std::move(run)), month_(month), row_(std::move(row)), disabled_(disabled) {
    for (const AllowanceHead& h : kAllowanceHeads) controls_.push_back({h.field, h.caption});
    controls_.push_back({"L T C", "L T C", Kind::Label});
    controls_.push_back({"NEW", "NEW", Kind::Label});
    controls_.push_back({"Total Taxable", "Total Taxable"});
    controls_.push_back({"Submit", "Submit", Kind::Button});
    totalShown_ = totalTaxable(readerOf(row_));
    // the keyboard starts on Submit, so that no head's dialog opens by itself
    focusTo = "Submit";
}

std::string AllowanceSheet::text(const std::string& control) const {
    // The total is a remembered figure, not read from the row, so it can differ from the heads
    // until it is worked out again.
    if (control == "Total Taxable") return shown(totalShown_);
    if (headOf(control)) return shown(row_.num(control));
    return {};
}

void AllowanceSheet::enter(const std::string& control) {
    if (control == "Submit") {
        totalShown_ = totalTaxable(readerOf(row_));
        return;
    }
    // Heads that open on focus do so here and the rest in press, so each has one way in. The focus
    // has to go elsewhere when a dialog closes, since coming back to such a head would open it
    // again.
    if (const AllowanceHead* h = headOf(control); h && h->opensOnFocus) openHead(*h);
}

// A head's taxable amount can be typed straight into the sheet; it goes into the row, but the
// dialog's received and exempt fields stay as they were. A typed total is for show only, since
// submit sums the row afresh.
bool AllowanceSheet::leave(const std::string& control, const std::string& text) {
    const bool head = headOf(control) != nullptr;
    if (!head && control != "Total Taxable") return true;
    const auto v = wholeRupees(text);
    if (!v) return refuse(control, kWholeRupees);
    if (head) row_.set(control, *v);
    else totalShown_ = *v;   // stands until Submit next receives the focus
    return true;
}

void AllowanceSheet::press(const std::string& control) {
    if (control == "Submit") {
        submit();
        return;
    }
    if (const AllowanceHead* h = headOf(control); h && !h->opensOnFocus) openHead(*h);
}

// No dialog means nothing opens and the sheet stays as it is.
void AllowanceSheet::openHead(const AllowanceHead& h) {
    if (auto d = allowanceDialog(h.dialog, run_, month_, row_, disabled_, ask)) openDialog(std::move(d));
}

// The close box takes the same way out as Escape and the Submit button, so closing the sheet also
// writes the totals.
bool AllowanceSheet::closeBox() {
    submit();
    return true;
}

// Several controls lead here, and done keeps a second call from writing the totals and handing the
// form back again.
void AllowanceSheet::submit() {
    if (done) return;
    const AllowanceTotals t = allowanceTotals(readerOf(row_));
    totalShown_ = t.taxable;
    // Without a month page the totals have nowhere to go and are skipped, but the form is still
    // handed back and the sheet still closes.
    if (salaryform::MonthBoxes* page = pageOf(month_)) {
        page->setValue("allow_tax", t.taxable);
        page->setValue("allow_amt", t.received);
        page->setValue("allow_exm", t.exempt);
        page->focus("perk_tax");
    }
    giveBackSalaryForm();
    done = true;
}

// Each refusal goes through fail, which tells the reason and hands the salary form back; a new
// check must leave by it too, not by a bare return.
std::unique_ptr<AllowanceSheet> openAllowanceSheet(const ui::Ask& ask) {
    const shell::Globals& g = shell::globals();
    auto fail = [&](const std::string& why) -> std::unique_ptr<AllowanceSheet> {
        ask(why, ui::style::Stop);
        giveBackSalaryForm();
        return nullptr;
    };
    // Comes first because the month later selects the page and the o_all row.
    if (g.xmnth < 1 || g.xmnth > 12) return fail("Month " + std::to_string(g.xmnth) + " is not a month of 1 to 12");
    taxengine::Run run;
    try {
        run = taxengine::runFor(company::kit::appFolder(), g.xccode, g.xyear, taxengine::rows::trimmed(g.xcode));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (!pageOf(g.xmnth)) return fail(kNoMonthPage);
    Record row = tsalaryRow(run);
    if (!row.valid()) return fail("The month being entered (tsalary) is missing for employee " + run.code);
    // g.d80u becomes the sheet's disabled flag, which is passed on to the dialogs for the
    // transport rule.
    auto sheet = std::make_unique<AllowanceSheet>(run, g.xmnth, row, g.d80u);
    sheet->ask = ask;
    return sheet;
}

}  // namespace tav::salarysheets
