/*
 * Reads an employee's figures for a year from the company's and the employee's tables and lays
 * them out as a sheet showing income, deductions and tax. CompRun::read gathers what the whole run
 * shares; readCompEmployee uses it to fill a CompEmployee, after adding to the ded_us80 table any
 * column it lacks; compBlock then builds the sheet from that employee alone, opening no table.
 * Amounts are mostly stored results fetched by field name through Figures, where an unknown name
 * reads as zero, and a zero usually means that a row is left out. The section functions share one
 * Block and its row counter, so each starts where the one before stopped and their order matters.
 */
#include "computation/compbook.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "schema/layouts.h"
#include "shell/wpstc_dates.h"
#include "statements/form24q_sd.h"
#include "shell/wpstc_format.h"
#include "taxengine/calc.h"
#include "taxengine/rows.h"

namespace tav::computation {

namespace rows = taxengine::rows;
using dbf::Table;

// Binary search over `sorted`, which holds positions in `names` ordered by name. The result is a
// position in `names`, not in `sorted`: with names {"b", "a"} and sorted {1, 0}, looking for "b"
// returns 0. The comparison is exact and namesOf stores small letters, so callers must ask in
// small letters.
int Figures::Names::find(std::string_view name) const {
    size_t lo = 0, hi = sorted.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int c = names[size_t(sorted[mid])].compare(name);
        if (c == 0) return sorted[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// Figures given by name go into the map alone; no table layout is attached to them.
Figures::Figures(std::initializer_list<std::pair<const std::string, Decimal>> f) : more_(f) {}

// The table's own fields are tried first and the map after them. A name found in neither gives
// zero and no error, so a misspelt field name shows up only as a missing row or a total that is
// too small.
Decimal Figures::operator[](std::string_view name) const {
    if (names_) {
        const int i = names_->find(name);
        if (i >= 0) return values_[size_t(i)];
    }
    const auto it = more_.find(name);
    return it == more_.end() ? Decimal() : it->second;
}

// A name that belongs to the layout is overwritten in place and anything else goes to the map.
// Lookup tries the layout first, so a layout field written to the map would never be seen again.
// The shared list of names is not touched, since other employees' figures may use it too.
void Figures::set(const std::string& name, Decimal v) {
    if (names_) {
        const int i = names_->find(name);
        if (i >= 0) {
            values_[size_t(i)] = v;
            return;
        }
    }
    more_[name] = v;
}

// Keeps the first appearance of each trimmed text, in order, and drops empty ones. Case counts: {"
// Gift ", "", "Gift", "gift"} gives {"Gift", "gift"}. The search is linear, which suits the few
// descriptions of one year.
std::vector<std::string> gathered(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& t : texts) {
        std::string s = rows::trimmed(t);
        if (!s.empty() && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
    }
    return out;
}

// Only t_salary decides: an employee with house property or other income but a zero t_salary has
// no block.
bool hasBlock(const CompEmployee& e) { return !e.a["t_salary"].isZero(); }

// ---------------------------------------------------------------- reading

namespace {

std::string lower(std::string s) {
    // The cast matters: std::tolower is undefined for a negative char, which a letter beyond ASCII
    // can be.
    for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// A field of any other type letter is left out of Figures, so asking for it there gives zero even
// though the table has the column.
bool numeric(const dbf::FieldDef& f) { return f.type == 'N' || f.type == 'F' || f.type == 'I'; }

// The table's file name without its extension, in small letters.
std::string tableName(const std::string& path) {
    std::string_view name(path);
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // Only the last extension is cut, so "a.b.dbf" gives "a.b". A name whose only dot is its first
    // character is kept whole, because cutting there would leave nothing.
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return lower(std::string(name));
}

// The numeric fields of the table's layout; every employee's table of a name has
// mostly the same layout, so the last layout of each name is kept with its names,
// and a table whose fields are those same fields shares them.
std::shared_ptr<const Figures::Names> namesOf(const Table& t) {
    struct Kept {
        dbf::FieldList layout;
        std::shared_ptr<const Figures::Names> names;
    };
    // Lives as long as the program, with one slot for each table name. Nothing here locks it, so
    // calls must not run at the same time on several threads.
    static std::map<std::string, Kept, std::less<>> kept;
    const dbf::FieldList& fields = t.fields();
    Kept& slot = kept[tableName(t.path())];
    // The whole layout is compared, not just the name, because the positions in `fields` are right
    // only for the same columns in the same order. When a different layout replaces the slot,
    // figures already made keep their own shared pointer to the old names.
    if (slot.names && slot.layout == fields) return slot.names;
    auto n = std::make_shared<Figures::Names>();
    for (size_t i = 0; i < fields.size(); ++i)
        if (numeric(fields[i])) {
            // `names` and `fields` grow together: names[k] is the name of table column fields[k].
            // The two differ in numbering as soon as a non-numeric column comes before a numeric
            // one.
            n->names.push_back(lower(fields[i].name));
            n->fields.push_back(int(i));
        }
    n->sorted.resize(n->names.size());
    for (size_t i = 0; i < n->sorted.size(); ++i) n->sorted[i] = int(i);
    // Positions are sorted and the names stay put. Sorting the names themselves would break their
    // match with `fields` and with the values that figuresOf and sumsOf store in the same order.
    std::sort(n->sorted.begin(), n->sorted.end(),
              [&](int a, int b) { return n->names[size_t(a)] < n->names[size_t(b)]; });
    slot.layout = fields;
    slot.names = std::move(n);
    return slot.names;
}

// Every numeric field of a row.
Figures figuresOf(const Table& t, uint32_t row) {
    auto names = namesOf(t);
    const auto r = t.record(row);
    // Runs parallel to the names, so the position that Names::find returns is also the position of
    // the value.
    std::vector<Decimal> values(names->fields.size());
    for (size_t k = 0; k < values.size(); ++k) values[k] = r.number(names->fields[k]);
    return Figures(std::move(names), std::move(values));
}

// The year sums of every numeric field.
Figures sumsOf(const Table& t, const std::vector<uint32_t>& rs) {
    auto names = namesOf(t);
    // Every sum starts at zero, so a year without rows gives zeros under all the table's names.
    // Two rows with 100 and 150 in a field give 250.
    std::vector<Decimal> sums(names->fields.size());
    for (uint32_t row : rs) {
        const auto r = t.record(row);
        for (size_t k = 0; k < sums.size(); ++k) sums[k] += r.number(names->fields[k]);
    }
    return Figures(std::move(names), std::move(sums));
}

// Tests for the column before reading it, so a table that lacks it gives empty text. It is meant
// for columns that not every table has; the others are read directly.
std::string textOr(const Table& t, uint32_t row, const char* field) {
    return t.hasField(field) ? t.record(row).text(field) : std::string();
}
Decimal numberOr(const Table& t, uint32_t row, const char* field) {
    return t.hasField(field) ? t.record(row).number(field) : Decimal();
}
// One index lookup serves both the test and the read; a missing column counts as false.
bool flagOr(const Table& t, uint32_t row, const char* field) {
    const int i = t.fieldIndex(field);
    return i >= 0 && t.record(row).boolean(i);
}

// Asks the schema which columns ded_us80 lacks and adds just those, so a second call on the same
// table finds nothing to do.
void addChapterColumn(const std::string& path) {
    dbf::FieldList add;
    {
        // The inner block closes this table before the exclusive open below, which could otherwise
        // be refused because of our own handle.
        Table d = Table::open(path);
        add = schema::columnsToAdd("ded_us80", schema::Folder::Employee, d.fields());
    }
    // The usual case ends here, with no exclusive open and no write.
    if (add.empty()) return;
    dbf::WriteGroup group(dbf::tableFolder(path));   // durable, and a failed write heard
    // The table is a temporary that is destroyed at the end of this statement, so it is closed
    // before the commit. If alter throws, the commit is not reached.
    Table::open(path, dbf::OpenMode::Exclusive).alter(add, {});
    group.commit();
}

}  // namespace

// Gathers the year's extra address lines by employee code in one pass, so that readCompEmployee
// need not search ass2 for each employee. If the table is absent the map stays empty, and the
// address simply has fewer parts.
CompRun CompRun::read(const certificates::Context& c) {
    CompRun run;
    run.folders = RunFolders::of(c);
    if (auto t = rows::openIfThere(paths::join({run.folders.zarel, "ass2"}))) {
        const int year = t->fieldIndex("year"), code = t->fieldIndex("code");
        const int add4 = t->fieldIndex("add4"), add5 = t->fieldIndex("add5");
        // Without a year and a code column no row can be matched to anyone, so the table is passed
        // over. add4 and add5 may each be missing and then count as empty.
        if (year >= 0 && code >= 0)
            for (uint32_t r : t->rows()) {
                const auto rec = t->record(r);
                if (rows::trimmed(rec.text(year)) != c.year) continue;
                // try_emplace keeps the first row of a code and ignores later ones. The key is
                // trimmed, so the code used to look it up must carry no blanks either.
                run.addresses.try_emplace(rows::trimmed(rec.text(code)),
                                          Address{add4 < 0 ? std::string() : rows::trimmed(rec.text(add4)),
                                                  add5 < 0 ? std::string() : rows::trimmed(rec.text(add5))});
            }
    }
    return run;
}

// Returns false when assessee has no row for this year and code. By then `e` may already hold
// dates, monthly deductions and address lines, so the caller must not print it. `e` is reset first
// and can be reused from one employee to the next. A missing empmast row is no failure: hasEmpmast
// keeps its default and reading goes on.
bool readCompEmployee(const certificates::Context& c, const CompRun& run, const std::string& code, CompEmployee& e) {
    e = CompEmployee{};
    e.code = code;
    const std::string& zarel = run.folders.zarel;
    const std::string folder = run.folders.employee(code);
    auto employeeTable = [&](const char* name) { return paths::join({folder, name}); };

    // the upgrade comes first, whatever the employee's salary
    if (Table::exists(employeeTable("ded_us80"))) addChapterColumn(employeeTable("ded_us80"));

    {
        Table m = Table::open(paths::join({zarel, "empmast"}));
        if (auto r = rows::firstOf(rows::ofEmployee(m, c.year, code))) {
            e.hasEmpmast = true;
            const auto rec = m.record(*r);
            e.joined = rec.date("date_join");
            e.left = rec.date("date_leave");
            // The fields run from t_ded1 to t_ded12 and the slots from 0 to 11. Slot 0 is the one
            // taxRows prints as April, so the order is that of the financial year.
            for (int i = 0; i < 12; ++i) e.deducted[size_t(i)] = rec.number("t_ded" + std::to_string(i + 1));
        }
    }
    if (const auto it = run.addresses.find(code); it != run.addresses.end()) {
        e.add4 = it->second.add4;
        e.add5 = it->second.add5;
    }
    {
        Table a = Table::open(paths::join({zarel, "assessee"}));
        const auto r = rows::firstOf(rows::ofEmployee(a, c.year, code));
        // The one way out with false. The addition of columns to ded_us80 above has already
        // happened for this employee.
        if (!r) return false;
        const auto rec = a.record(*r);
        e.name = rec.text("name");
        e.pan = rec.text("panno");
        e.fatherName = textOr(a, *r, "fathername");
        e.dob = rec.date("dob");
        e.add1 = rec.text("add1");
        e.add2 = rec.text("add2");
        e.add3 = rec.text("add3");
        e.pin = numberOr(a, *r, "pinno");
        const Decimal taxon = rec.number("taxon");
        // Reduces the stored number to 0, 1 or 2; anything unexpected becomes 0. taxRows shows the
        // new method for 2 and the old method for both others.
        e.taxon = taxon == Decimal(2) ? 2 : taxon == Decimal(1) ? 1 : 0;
        // Takes the whole row's numbers at once; the block later picks them from `a` by field
        // name.
        e.a = figuresOf(a, *r);
    }

    if (auto t = rows::openIfThere(employeeTable("salary"))) {
        bool ownSeen = false;
        for (uint32_t r : rows::ofYear(*t, c.year)) {
            // A blank employer name marks the company's own row; a named one is another employer.
            const std::string employer = rows::trimmed(t->record(r).text("name"));
            const Decimal taxable = t->record(r).number("n_taxable");
            if (employer.empty()) {
                // the first own row is the one; a second one is never printed
                if (!ownSeen && !taxable.isZero()) e.own = figuresOf(*t, r);
                // Set whether or not the row had an amount. If the first own row has zero
                // n_taxable and a second one has 500, e.own stays empty and the block has no part
                // for the company itself.
                ownSeen = true;
            } else if (!taxable.isZero()) {
                e.others.push_back({employer, taxable});
            }
        }
    }
    // a table is read only when the block shows something of it
    const Figures none;
    // Without an own row every figure reads as zero, so the tests below skip the perquisites and
    // other allowances with no separate check. `none` must stay in scope as long as this reference
    // is used.
    const Figures& own = e.own ? *e.own : none;
    if (auto t = own["perk_tax"].isZero() ? std::nullopt : rows::openIfThere(employeeTable("mperks"))) {
        const std::vector<uint32_t> rs = rows::ofYear(*t, c.year);
        e.perks = sumsOf(*t, rs);
        // The columns o_desc_1 to o_desc_3 go to slots 0 to 2, matching o_amt_tax1 to o_amt_tax3,
        // which ownReceived prints beside them. A description repeated in several rows is kept
        // once.
        for (int k = 0; k < 3; ++k) {
            std::vector<std::string> descs;
            const std::string field = "o_desc_" + std::to_string(k + 1);
            if (t->hasField(field))
                for (uint32_t r : rs) descs.push_back(t->record(r).text(field));
            e.benefitDescs[size_t(k)] = gathered(descs);
        }
    }
    // a53 opens the list of amounts received and a56 the list of amounts exempt, so the table is
    // skipped only when both are zero.
    if (auto t = own["a53"].isZero() && own["a56"].isZero() ? std::nullopt
                                                               : rows::openIfThere(employeeTable("o_all"))) {
        const std::vector<uint32_t> rs = rows::ofYear(*t, c.year);
        for (int n = 1; n <= 10; ++n) {
            CompEmployee::OtherAllowance& o = e.otherAllowances[size_t(n - 1)];
            // Builds the three field names of allowance n: for n = 1 they are oall1_d for the
            // text, oall1_a for the amount received and oall1_e for the amount exempt. Amounts are
            // added over the year's rows, while texts are gathered without repeats.
            const std::string p = "oall" + std::to_string(n);
            std::vector<std::string> descs;
            for (uint32_t r : rs) {
                const auto rec = t->record(r);
                descs.push_back(rec.text(p + "_d"));
                o.received += rec.number(p + "_a");
                o.exempt += rec.number(p + "_e");
            }
            o.descs = gathered(descs);
        }
    }
    // The same sum as housePropertyTotal, so the houses are read exactly when houseProperty will
    // print them. Change both together.
    if (auto t = (e.a["p_in_house"] + e.a["n_in_house"]).isZero() ? std::nullopt
                                                                    : rows::openIfThere(employeeTable("housepro")))
        for (uint32_t r : rows::ofYear(*t, c.year)) {
            CompEmployee::Property p;
            p.desc1 = textOr(*t, r, "p_desc1");
            p.desc2 = textOr(*t, r, "p_desc2");
            p.selfOccupied = flagOr(*t, r, "self_occ");
            p.unoccupied = flagOr(*t, r, "unoccupied");
            p.letOut = flagOr(*t, r, "letout");
            p.f = figuresOf(*t, r);
            e.houses.push_back(std::move(p));
        }
    // The same five fields as otherSourcesTotal, which decides whether that section is printed. A
    // field added to one must be added to the other.
    const bool otherIncome = !(e.a["in_winning"] + e.a["p_in_other"] + e.a["n_in_other"] + e.a["p_in_races"] +
                               e.a["n_in_races"])
                                  .isZero();
    if (auto t = otherIncome ? rows::openIfThere(employeeTable("othersou")) : std::nullopt)
        if (auto r = rows::firstOf(rows::ofYear(*t, c.year))) e.otherSources = figuresOf(*t, *r);
    // The two lists run in step: table rentals is read only when the field rentalinco is not zero.
    // The order must also match kKinds in otherSources, which uses the same index into e.items.
    static const char* const kItemTables[5] = {"dividend", "interest", "winnings", "rentals", "other"};
    static const char* const kKindAmounts[5] = {"dividend", "interest", "winnings", "rentalinco", "others"};
    for (size_t k = 0; k < 5; ++k)
        if (auto t = e.otherSources && !(*e.otherSources)[kKindAmounts[k]].isZero()
                         ? rows::openIfThere(employeeTable(kItemTables[k]))
                         : std::nullopt)
            for (uint32_t r : rows::ofYear(*t, c.year)) {
                // of the interest only the taxable kinds are listed
                if (k == 1 && !(numberOr(*t, r, "type") > Decimal(7))) continue;
                // The interest table keeps its text in `particular` and the other four in
                // `company`.
                e.items[k].push_back({textOr(*t, r, k == 1 ? "particular" : "company"), numberOr(*t, r, "amount")});
            }
    if (auto t = e.a["tot_rebate"].isZero() ? std::nullopt : rows::openIfThere(employeeTable("rebate")))
        for (uint32_t r : rows::ofYear(*t, c.year))
            e.rebates.push_back({textOr(*t, r, "nature"), numberOr(*t, r, "amt_inv"), numberOr(*t, r, "qlfy_amt")});
    // Read with no test on a total, because newMethod needs a80hhe from this row even when
    // t_ded_us80, the old method's total, is zero.
    if (auto t = rows::openIfThere(employeeTable("ded_us80")))
        if (auto r = rows::firstOf(rows::ofYear(*t, c.year))) e.ded80 = figuresOf(*t, *r);
    return true;
}


// ---------------------------------------------------------------- the block

namespace {

using workbook::HAlign;
using workbook::Range;

// Sheet columns count from 1. Column 2 has no name because nothing is written to it; compWidths
// makes it a narrow gap.
constexpr int A = 1, C = 3, D = 4, E = 5, F = 6, G = 7;
const char* const kRule = "---------------";
const char* const kLongRule = "----------------";

// The blanks become part of the cell's text and are not a cell format. `blanks` must not be
// negative, since the cast would turn it into a huge length.
std::string indent(int blanks, std::string_view label) { return std::string(size_t(blanks), ' ') + std::string(label); }

// Decides both whether compBlock adds the new method's part and whether taxRows compares two
// taxes, so the two agree. A year text that ayOf cannot read counts as a year without the new
// method.
bool newMethodYear(const std::string& year) {
    const auto ay = taxengine::ayOf(year);
    return ay && taxengine::hasNewRegime(*ay);
}

// The years whose new-method total income takes off the standard deduction; before
// them the engine stores one that it does not subtract, and the block shows none.
bool newMethodDeductsStandard(const std::string& year) {
    static const calendar::Rule<bool> rows[] = {{2010, false, "none in the new regime"},
                                                {2024, true, "s. 115BAC(2), Finance Act 2023"}};
    // A year for which no rule is found counts as false, so no standard deduction is shown for it.
    const calendar::Rule<bool>* r = calendar::ruleFor(rows, year);
    return r && r->value;
}

// Lays out rows as the sheet's row counter moves: `rn` is the current row; next()
// moves to a new row, skip() leaves one empty.
class Block {
public:
    workbook::Sheet s;
    // Begins on the first row itself, so the first title is written without a next().
    int rn = 1;

    int next() { return ++rn; }
    // Moves the counter exactly as next() does; what differs is what the caller does afterwards.
    // From row 5, skip() then next() leaves row 6 empty and writes on row 7, while skip() followed
    // directly by text() writes on row 6. Several sections rely on the second form.
    void skip() { ++rn; }

    // Bold is only ever switched on here. Writing again to a cell that is already bold without
    // asking for bold does not switch it off.
    void text(int col, std::string_view t, bool bold = false) {
        s.setText(rn, col, t);
        if (bold) s.setBold({rn, col, rn, col}, true);
    }
    void number(int col, Decimal n, bool bold = false) {
        s.setNumber(rn, col, n);
        if (bold) s.setBold({rn, col, rn, col}, true);
    }
    // The rule is plain text in the cell, not a border, so a number written later to the same cell
    // replaces it. It is right-aligned to line up with the figures.
    void rule(int col, const char* r = kRule) {
        s.setText(rn, col, r);
        s.setAlign({rn, col, rn, col}, HAlign::Right);
    }
    void grey(int col) { s.setFill({rn, col, rn, col}, workbook::kGrey); }
    void merged(int first, int last) { s.merge({rn, first, rn, last}); }
    // A row merged across A to G, Arial 11 bold, centred and grey.
    void title(std::string_view t) {
        // Leaves the counter on this row, so the caller must move on before writing anything else.
        const Range r{rn, A, rn, G};
        s.setText(rn, A, t);
        s.merge(r);
        s.setFont(r, "Arial", 11);
        s.setBold(r, true);
        s.setAlign(r, HAlign::Centre);
        s.setFill(r, workbook::kGrey);
    }
    // label in A, amount in `col`, on a new row
    void item(std::string_view label, Decimal amount, int col = E) {
        // Moves down before writing, so the counter ends on the item's own row. Callers use this
        // to put a total beside the last item.
        next();
        text(A, label);
        number(col, amount);
    }
};

// ---- heading

std::string joinedAddress(const CompEmployee& e) {
    // The parts go in the order add1, add4, add5, add2, add3 and then the PIN, with one blank
    // between those that are not empty. With add1 "X", add5 "Y" and PIN 110001 the text is "X Y
    // 110001", before proper() sets its letter case.
    std::string s = rows::trimmed(e.add1);
    for (const std::string* line : {&e.add4, &e.add5, &e.add2, &e.add3}) {
        const std::string t = rows::trimmed(*line);
        if (t.empty()) continue;
        if (!s.empty()) s += ' ';
        s += t;
    }
    if (!e.pin.isZero()) {
        // a blank between the city and the PIN
        if (!s.empty()) s += ' ';
        // Goes through a whole number so that the PIN shows no decimals.
        s += std::to_string(e.pin.toInt());
    }
    return shell::proper(s);
}

// Fills the top of the block and leaves the counter on the old method's title, which is why
// oldSalary starts with next(). The rows for father's name, address and dates appear only when
// there is something in them, so nothing below may count on a fixed row number.
void heading(Block& b, const certificates::Context& c, const CompEmployee& e) {
    b.title(rows::trimmed(c.cname));
    b.next();
    b.title("Computation of Income");
    b.next();
    b.text(A, "Name");
    b.text(C, e.name, true);
    b.merged(C, G);
    b.next();
    b.text(A, "PAN");
    b.text(C, e.pan, true);
    b.merged(C, D);
    if (!rows::trimmed(e.fatherName).empty()) {
        b.next();
        b.text(A, "Father's Name");
        b.text(C, e.fatherName, true);
        b.merged(C, G);
    }
    const std::string address = joinedAddress(e);
    if (!rows::trimmed(address).empty()) {
        b.next();
        b.text(A, "Address");
        b.text(C, address, true);
        b.merged(C, G);
        b.s.setFont({b.rn, C, b.rn, G}, "Arial", 8);
    }
    auto date = [&](int col, const dbf::Date& d) {
        b.s.setDate(b.rn, col, d);
        b.s.setBold({b.rn, col, b.rn, col}, true);
    };
    // The date of joining moves into column C when there is no date of birth; with both, it takes
    // the right half of the same row. With neither there is no such row.
    const bool birth = !e.dob.isEmpty(), joined = !e.joined.isEmpty();
    if (birth || joined) {
        b.next();
        b.text(A, birth ? "Date of Birth" : "Date of Joining");
        date(C, birth ? e.dob : e.joined);
        if (birth && joined) {
            b.text(E, "Date of Joining");
            b.merged(E, F);
            date(G, e.joined);
        }
    }
    if (!e.left.isEmpty()) {
        b.next();
        b.text(A, "Date of Leaving");
        date(C, e.left);
    }
    b.next();
    b.text(A, "Assessment Year");
    b.text(C, c.year, true);
    b.text(E, "Financial Year");
    b.merged(E, F);
    b.text(G, shell::prev(c.year), true);
    b.s.setAlign({b.rn, G, b.rn, G}, HAlign::Right);
    b.next();
    b.text(A, indent(10, "Particulars"));
    b.merged(A, F);
    b.text(G, "Amount");
    b.s.setAlign({b.rn, G, b.rn, G}, HAlign::Centre);
    b.s.setBold({b.rn, A, b.rn, G}, true);
    b.s.setFill({b.rn, A, b.rn, G}, workbook::kGrey);
    b.next();
    b.title("AS PER OLD METHOD");
}

// ---- salary

struct Head {
    const char* field;
    const char* label;
};
// The rows are printed in this order, and a head with a zero amount gets none.
const Head kSalaryHeads[] = {
    {"salary", "- Basic"},          {"allow1_rcd", "- D. A."},     {"annuity", "- D. P. / Grade Pay"},
    {"allow1_tax", "- NPS Employer Share"}, {"comm_amt", "- Commission"}, {"bonus", "- Bonus"},
    {"advance", "- Advance Salary"}, {"arrears", "- Arears of Salary"},
};

struct Allowance {
    const char* label;
    const char* received;
    const char* exempt;    // the exempt field itself, or nullptr
    const char* taxable;   // exempt = received - taxable, or nullptr
    // False for an allowance that has a received row but never an exempt row. When it is true,
    // either `exempt` or `taxable` must be given, because oldSalary looks up one of them by name.
    bool exemptRow;
};
const Allowance kAllowances[] = {
    {"- Academic Allowance", "a1", "a3", nullptr, true},
    {"- Travel Concession (LTC)", "a6", "a7", nullptr, true},
    {"- Childern Education", "a12", nullptr, "a14", true},
    {"- City Compensatory", "a15", nullptr, nullptr, false},
    {"- Transport", "a19", nullptr, "a20", true},
    {"- Counter Insurgency", "a21", nullptr, "a23", true},
    {"- Daily Allownace", "a24", nullptr, "a26", true},
    {"- Entertainment", "a27", nullptr, "a29", true},
    {"- Field Area", "a30", nullptr, "a31", true},
    {"- Foreign Allowance", "a32", nullptr, "a34", true},
    {"- Hill Compensatory", "a37", nullptr, "a38", true},
    {"- House Rent", "a42", nullptr, "a44", true},
    {"- Hostel Expenses", "a39", nullptr, "a41", true},
    {"- Medical", "a45", nullptr, nullptr, false},
    {"- Modified Field Area", "a49", nullptr, "a51", true},
    {"- Servant", "a55", nullptr, "a58", true},
    {"- Tiffin", "a59", nullptr, nullptr, false},
    {"- Travelling", "a61", nullptr, "a62", true},
    {"- Tribal Area", "a63", nullptr, "a65", true},
    {"- Washing Allowance", "a66", nullptr, "a68", true},
    {"- Uniform", "a69", nullptr, "a70", true},
};

// One entry serves two lists: the received amounts in ownReceived and the exempt amounts in both
// methods. A null exemptLabel means that the label depends on the kind of run and is chosen where
// the row is printed.
struct Retirement {
    const char* received;
    const char* receivedLabel;
    const char* exempt;
    const char* exemptLabel;
};
const Retirement kRetirement[] = {
    {"leav_encas", "- Leave Encashment", "leav_exm", "- Leave Encashment"},
    {"grat_rcd", "- Gratuity Received", "grat_exm", "- Gratuity"},
    {"uncom_rcd", "- Uncommuted Pension Received", "uncom_exm", "- Uncommuted Pension"},
    {"comu_rcd", "- Commuted Pension Received", "comu_exm", "- Commuted Pension"},
    {"vrs_rcd", "- V R S Received", "vrs_exm", nullptr},   // the label of the run
};

// Position k - 1 names the field amt_tax followed by k, so "Cars" belongs to amt_tax2. Reordering
// the list would put labels beside the wrong amounts.
const char* const kPerquisites[15] = {
    "Accomodation",     "Cars",           "Sweeper",         "Gas",
    "Interest Free Loan", "Holiday Expenses", "Free / Concessional Loan", "Free Meal",
    "Education",        "Gifts / Voucher", "Credit Card Expenses", "Club Expenses",
    "Use of Movable Assets", "Transfer of Assets", "Stock Options",
};

// The separator goes only between parts: {"Tea", "Snacks"} with a blank gives "Tea Snacks", and an
// empty list gives an empty text.
std::string joinedWith(const std::vector<std::string>& parts, const char* sep) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : sep) + p;
    return s;
}

// Adds the fields named in kComponentSalary, not the rows printed above. A component without a row
// of its own still counts, so when a head is added to the tables here, that list needs checking
// too.
Decimal grossPaid(const Figures& own) {
    Decimal g;
    for (const char* f : statements::kComponentSalary) g += own[f];
    return g;
}

Decimal othersTaxable(const CompEmployee& e) {
    Decimal s;
    for (const auto& o : e.others) s += o.taxable;
    return s;
}

// The own employer's rows up to "- Total Perks": the same in both methods.
void ownReceived(Block& b, const certificates::Context& c, const CompEmployee& e, const Figures& own, RunKind kind) {
    b.next();
    b.text(A, "FROM " + rows::trimmed(c.cname), true);
    b.merged(A, E);
    for (const Head& h : kSalaryHeads)
        if (!own[h.field].isZero()) b.item(indent(5, h.label), own[h.field]);
    for (const Allowance& al : kAllowances)
        if (!own[al.received].isZero()) b.item(indent(5, al.label), own[al.received]);
    // a53 decides whether the list is shown at all; within it, only allowances with a positive
    // amount get a row.
    if (!own["a53"].isZero())
        for (const auto& o : e.otherAllowances)
            if (o.received > Decimal()) b.item(indent(5, "- " + shell::proper(joinedWith(o.descs, " "))), o.received);
    for (const Retirement& r : kRetirement)
        if (!own[r.received].isZero()) b.item(indent(5, r.receivedLabel), own[r.received]);
    b.next();
    b.text(A, indent(5, "Gross Salary Paid"), true);
    b.rule(E);
    b.number(F, grossPaid(own), true);

    // Returns with the counter still on the "Gross Salary Paid" row. netTaxable depends on this
    // when it has to write over that row.
    if (own["perk_tax"].isZero()) return;
    b.next();
    b.text(A, indent(5, "Add : Perquiste"), true);
    for (int k = 1; k <= 15; ++k) {
        const Decimal v = e.perks["amt_tax" + std::to_string(k)];
        if (!v.isZero()) b.item(indent(5, std::string("- ") + kPerquisites[k - 1]), v);
    }
    if (!e.perks["p_in_lieu"].isZero()) b.item(indent(5, "- Profit in Lieu of Salary "), e.perks["p_in_lieu"]);
    if (kind == RunKind::OpenEmployee && !e.perks["o_emp_4"].isZero())
        b.item(indent(5, "- Tax on Perquisites "), e.perks["o_emp_4"]);
    // o_amt_tax4 only decides whether the three benefit rows are looked at; it is not printed
    // itself.
    if (!e.perks["o_amt_tax4"].isZero())
        for (int k = 1; k <= 3; ++k) {
            const Decimal v = e.perks["o_amt_tax" + std::to_string(k)];
            if (!v.isZero()) b.item(indent(5, "- " + joinedWith(e.benefitDescs[size_t(k - 1)], "")), v);
        }
    b.next();
    b.text(A, indent(5, "- Total Perks"), true);
    b.rule(E);
    // The total is the stored perk_tax, not a sum of the rows above it.
    b.number(F, own["perk_tax"], true);
}

// "Net Taxable Salary": on a new row, or over the "Gross Salary Paid" row when
// nothing was added or taken off.
void netTaxable(Block& b, bool newRow, Decimal amount) {
    if (newRow) {
        b.next();
        b.text(A, indent(5, "Net Taxable Salary"), true);
        b.rule(F);
    } else {
        // Reuses the row that shows the gross: the label in A is replaced and a blank takes the
        // place of the amount in F, so one row shows just the net amount in G. The counter must
        // still be on the gross row, or another row would be overwritten.
        b.text(A, indent(5, "Net Taxable Salary"), true);
        b.text(F, " ");
    }
    b.number(G, amount, true);
}

// The other employers, and the all-employers total when they add up to anything.
void otherEmployers(Block& b, const CompEmployee& e, Decimal allEmployers) {
    // Leaves an empty row whenever anything about an employer is printed, and none when there is
    // neither an own row nor another employer.
    if (e.own || !e.others.empty()) b.skip();
    for (const auto& o : e.others) {
        b.next();
        b.text(A, "FROM " + rows::trimmed(o.name), true);
        b.merged(A, E);
        b.number(G, o.taxable, true);
    }
    // With no other employers the net taxable amount already stands in G, and repeating it as a
    // total would add nothing.
    const Decimal others = othersTaxable(e);
    if (!others.isZero()) {
        b.next();
        b.rule(G);
        b.next();
        b.number(G, allEmployers, true);
    }
}

// `total` must already have the deduction taken off; nothing is subtracted here. A zero deduction
// leaves out its row and the rule below it. The closing skip() gives an empty row because the
// sections that follow begin with next().
void standardAndTotal(Block& b, Decimal standard, Decimal total) {
    if (!standard.isZero()) {
        b.next();
        b.text(A, indent(5, "Less : Standard Deduction"), true);
        b.number(G, standard, true);
        b.next();
        b.rule(G);
    }
    b.next();
    b.text(A, "Total Income from Salary", true);
    b.number(G, total, true);
    b.skip();
}

void oldSalary(Block& b, const certificates::Context& c, const CompEmployee& e, RunKind kind) {
    b.next();
    b.text(A, "Income from Salary", true);
    b.merged(A, C);
    if (e.own) {
        const Figures& own = *e.own;
        ownReceived(b, c, e, own, kind);
        const Decimal exempt = own["allow_exm"] + own["leav_exm"] + own["grat_exm"] + own["uncom_exm"] + own["comu_exm"];
        if (!exempt.isZero()) {
            b.next();
            b.text(A, indent(5, "Less - Allowances Exempted"), true);
        }
        for (const Allowance& al : kAllowances) {
            if (!al.exemptRow) continue;
            // Three cases meet here. Academic Allowance names its exempt field, a3, which is used
            // as it is. House Rent has only a taxable field, so a42 = 1000 received and a44 = 400
            // taxable gives 600 exempt. A result of zero prints no row.
            const Decimal v = al.exempt ? own[al.exempt] : own[al.received] - own[al.taxable];
            if (!v.isZero()) b.item(indent(5, al.label), v);
        }
        if (!own["a56"].isZero())
            for (const auto& o : e.otherAllowances)
                if (o.exempt > Decimal()) b.item(indent(5, "- " + joinedWith(o.descs, "")), o.exempt);
        for (const Retirement& r : kRetirement) {
            if (own[r.exempt].isZero()) continue;
            const char* label = r.exemptLabel ? r.exemptLabel
                                : kind == RunKind::OpenEmployee ? "- Tax on Perquisite (Sec 10)"
                                                                : "- V R S";
            b.item(indent(5, label), own[r.exempt]);
        }
        // There is no next() before it, so the total stands in F beside the last row printed.
        if (!exempt.isZero()) b.number(F, exempt, true);
        if (!own["emp_tax"].isZero()) {
            b.next();
            b.text(A, indent(5, "Less : Employment Tax"), true);
            b.number(F, own["emp_tax"], true);
        }
        // A new row is needed as soon as something was added to or taken off the gross. With no
        // exemption, no perquisites and an employment tax of 2500 the sum is 2500, and the net
        // gets its own row.
        netTaxable(b, !(exempt + own["perk_tax"] + own["emp_tax"]).isZero(), own["n_taxable"]);
    }
    // t_salary is stored after the standard deduction, so lga1 is added back to give the figure
    // before it. With lga1 50000 and t_salary 450000 the block shows 500000, less 50000, and then
    // 450000.
    otherEmployers(b, e, e.a["lga1"] + e.a["t_salary"]);
    standardAndTotal(b, e.a["lga1"], e.a["t_salary"]);
}

// ---- other heads, deductions and total income (old method)

Decimal otherSourcesTotal(const Figures& a) {
    return a["in_winning"] + a["p_in_other"] + a["n_in_other"] + a["p_in_races"] + a["n_in_races"];
}
Decimal housePropertyTotal(const Figures& a) { return a["p_in_house"] + a["n_in_house"]; }
Decimal oldGrossTotal(const Figures& a) { return otherSourcesTotal(a) + housePropertyTotal(a) + a["t_salary"]; }
// The four cf_cy_ figures are added with the sign they are stored with; only t_ded_us80 is
// subtracted. With a gross of 700000, cf_cy_busi at -20000 and deductions of 150000 the result is
// 530000. taxRows calls this too, so the income shown beside the tax is the same one.
Decimal oldTotalIncome(const Figures& a) {
    return oldGrossTotal(a) + a["cf_cy_busi"] + a["cf_cy_spec"] + a["cf_cy_capg"] + a["cf_cy_race"] - a["t_ded_us80"];
}

// Drops the sign, because the text around it already says that the amount is a deduction: -200000
// becomes "200000".
std::string wholeRupees(Decimal v) { return std::to_string(Decimal::abs(v).toInt()); }

void houseProperty(Block& b, const CompEmployee& e) {
    const Decimal total = housePropertyTotal(e.a);
    if (total.isZero()) return;
    b.next();
    b.text(A, "Income From House Property", true);
    for (const CompEmployee::Property& p : e.houses) {
        const Figures& f = p.f;
        b.next();
        b.text(A, indent(5, "From - " + p.desc1));
        // The first flag that is set wins, in the order self occupied, unoccupied, let out. With
        // none set the brackets stay empty.
        const char* occupancy = p.selfOccupied ? "Self Occupied" : p.unoccupied ? "Unoccupied" : p.letOut ? "Letout" : "";
        b.next();
        b.text(A, indent(12, rows::trimmed(p.desc2) + " (" + occupancy + ")"));
        const Decimal rent = f["actualrent"];
        // When there is rent, the highest of the rent, fair_value and mcd_value is shown: 100000,
        // 120000 and 90000 give 120000. Without rent the other two are ignored, and the rows for
        // local tax and employment tax are left out as well.
        const Decimal annual = rent > Decimal() ? Decimal::max(rent, Decimal::max(f["fair_value"], f["mcd_value"])) : rent;
        if (!annual.isZero()) {
            b.item(indent(6, "- Rent Received"), annual);
            if (!f["prop_tax"].isZero()) b.item(indent(6, "- Less: Taxes paid to local authority"), f["prop_tax"]);
            if (!f["emp_tax"].isZero()) b.item(indent(6, "- Less: Employement tax"), f["emp_tax"]);
        }
        Decimal s24;
        for (const char* k : {"p_repair", "insurance", "annual_chg", "groundrent", "p_interest", "land_rev", "vallowance",
                              "u_realrent"})
            s24 += f[k];
        // True when something besides the interest was deducted. Interest of 150000 and repairs of
        // 30000 make 180000, which needs a subtotal; interest alone is its own total, so the rule
        // and the sum are left out.
        const bool more = f["p_interest"] != s24;
        if (!s24.isZero()) {
            b.next();
            b.text(A, indent(6, "- Less: Deductions u/s 24"));
            auto row = [&](const char* field, const char* label) {
                if (!f[field].isZero()) b.item(indent(11, label), f[field], D);
            };
            row("p_repair", "- Repairs & rent collection");
            row("insurance", "- Insurance");
            row("annual_chg", "- Annual charge");
            row("groundrent", "- Ground rent");
            row("p_interest", "- Intt.on borrowed capital");
            // Explains why the interest shown is more than what was allowed. Interest of 250000
            // with a stored total of -200000 adds "Allowable u/s 24 Rs.200000"; interest of
            // exactly 200000 adds nothing.
            if (p.selfOccupied && f["p_interest"] > Decimal(200000)) {
                b.next();
                b.text(A, indent(11, "- (Allowable u/s 24 Rs." + wholeRupees(f["total"]) + ")"));
            }
            row("land_rev", "- Land revenue");
            row("vallowance", "- Vacancy allowance");
            row("u_realrent", "- Unrealised rent");
            if (more) {
                b.next();
                b.rule(D);
                b.number(E, s24);
            }
        }
        if (more) {
            b.next();
            b.rule(E);
        }
        // Goes in F on the current row: beside the new rule in E when there was a subtotal,
        // otherwise beside the last row printed for this house.
        b.number(F, f["total"]);
    }
    b.next();
    b.text(A, "Total Income from House Property", true);
    b.rule(F);
    // The stored total that the gross total income also uses, not a sum of the houses listed
    // above.
    b.number(G, total, true);
}

void otherSources(Block& b, const CompEmployee& e) {
    const Decimal total = otherSourcesTotal(e.a);
    if (total.isZero()) return;
    b.next();
    b.text(A, "Income From Other Sources", true);
    // Without a row in othersou there is no breakdown, and the heading is followed directly by the
    // total.
    if (e.otherSources) {
        const Figures& o = *e.otherSources;
        static const char* const kKinds[5][2] = {{"- Dividend", "dividend"},
                                                  {"- Interest", "interest"},
                                                  {"- Winnings", "winnings"},
                                                  {"- Rental Income", "rentalinco"},
                                                  {"- Other Income", "others"}};
        for (size_t k = 0; k < 5; ++k) {
            const Decimal amount = o[kKinds[k][1]];
            if (amount.isZero()) continue;
            b.next();
            b.text(A, indent(6, kKinds[k][0]));
            for (const CompEmployee::Item& i : e.items[k]) b.item(indent(11, "- " + i.particulars), i.amount);
            // Stands beside the last item of its kind, or on the kind's own row when no items were
            // read. The amount comes from othersou and is not added up from the items.
            b.number(F, amount);
        }
        if (!o["us57totald"].isZero()) {
            b.next();
            b.rule(F);
            b.next();
            b.text(A, indent(5, "Less: Deduction u/s 57"));
            b.number(F, o["us57totald"]);
        }
    }
    b.next();
    b.text(A, "Total Income from Other Sources", true);
    b.rule(F);
    b.number(G, total, true);
}

bool ttbYear(const std::string& year) {
    static const calendar::Rule<bool> rows[] = {{2010, false, "s. 80TTA"}, {2019, true, "s. 80TTB, Finance Act 2018"}};
    const calendar::Rule<bool>* r = calendar::ruleFor(rows, year);
    return r && r->value;
}

// This section keeps its counter differently from the others: each list row is written on the
// current row and the counter moves on afterwards, so skip() here ends a row and does not leave an
// empty one.
void chapterVIA(Block& b, const certificates::Context& c, const CompEmployee& e) {
    const Decimal total = e.a["t_ded_us80"];
    if (total.isZero()) return;
    b.next();
    b.text(A, "Deduction under chapter IV", true);
    b.text(D, "Amount");
    b.text(E, "Qualifying Amt");
    b.text(F, "Deduction");
    b.s.setAlign({b.rn, D, b.rn, F}, HAlign::Right);
    b.next();
    // each list row on the current row, the counter advanced after it
    if (!e.a["tot_rebate"].isZero()) {
        b.text(A, indent(5, "- u/s 80C"), true);
        b.skip();
        for (const CompEmployee::Rebate& r : e.rebates) {
            b.text(A, indent(10, r.nature));
            b.number(D, r.invested);
            b.number(E, r.qualifying);
            b.skip();
        }
        b.rule(D);
        b.rule(E);
        b.number(F, e.a["tot_rebate"]);
        b.skip();
    }
    if (e.ded80) {
        const Figures& d = *e.ded80;
        // Either of the two age tests is enough. It affects only the label of one section below,
        // and only in years when ttbYear is true.
        const bool senior = shell::ssenior(e.dob, c.year) || shell::susenior(e.dob, c.year);
        // `test` decides whether the section is printed, `shown` goes in D and `deduction` in F.
        // With showAmount false, D stays empty.
        struct Section {
            const char* label;
            Decimal test, shown, deduction;
            bool showAmount;
        };
        const Decimal d80 = d["amtinv1"] + d["amtinv2"];
        // Many field names do not match the section they feed: 80CCD comes from a80dda, 80CCD(2)
        // from a80hhe and 80GGC from a80m. Go by the label here, not by the field's name. Where
        // the hhea fields are used, the odd number holds the amount and the next even number the
        // deduction.
        const Section sections[] = {
            {"- u/s 80CCC", d["amtinv"], d["amtinv"], d["a80ccc"], true},
            {"- u/s 80CCD", d["a80dda"], d["a80dda"], d["a80dda"], true},
            {"- u/s 80CCD1B", d["hhea7"], d["hhea7"], d["hhea8"], true},
            {"- u/s 80CCD(2)", d["a80hhe"], d["a80hhe"], d["a80hhe"], true},
            {"- u/s 80CCG", d["hhea1"], d["hhea1"], d["hhea2"], true},
            {"- u/s 80D", d80, d80, d["a80d"], true},
            {"- u/s 80DD", d["a80dd"], Decimal(), d["a80dd"], false},
            {"- u/s 80DDB", d["amtinc"], d["amtinc"], d["a80ddb"], true},
            {"- u/s 80E", d["loanre"], d["loanre"], d["a80e"], true},
            {"- u/s 80EE", d["hhea5"], d["hhea5"], d["hhea6"], true},
            {"- u/s 80G", d["a80g"], d["a80g"], d["a80g"], true},
            {"- u/s 80GG", d["trent"], d["trent"], d["a80gg"], true},
            {"- u/s 80GGA", d["a80gga"], d["a80gga"], d["a80gga"], true},
            {"- u/s 80GGC", d["a80m"], d["a80m"], d["a80m"], true},
            {senior && ttbYear(c.year) ? "- u/s 80TTB" : "- u/s 80TTA", d["hhea3"], d["hhea3"], d["hhea4"], true},
            {"- u/s 80U", d["a80u"], Decimal(), d["a80u"], false},
        };
        for (const Section& s : sections) {
            // The test is on the amount paid where there is one, so a section with a payment but
            // no deduction still gets its row.
            if (s.test.isZero()) continue;
            b.text(A, indent(5, s.label), true);
            if (s.showAmount) b.number(D, s.shown);
            b.number(F, s.deduction);
            b.skip();
        }
    }
    // The counter already stands on a free row after the lists, so no next() is needed. The total
    // in G is the stored t_ded_us80.
    b.rule(F);
    b.text(A, "Less: Total Deduction under chapter IV", true);
    b.merged(A, C);
    b.number(G, total, true);
}

// Both income sections and chapterVIA print nothing when their totals are zero, and the gross
// total then follows the salary directly. The gross total has to come before chapterVIA, whose
// deductions are taken from it.
void oldOtherHeads(Block& b, const certificates::Context& c, const CompEmployee& e) {
    houseProperty(b, e);
    otherSources(b, e);
    b.next();
    b.rule(G);
    b.next();
    b.text(A, "Gross Total Income", true);
    b.grey(A);
    b.number(G, oldGrossTotal(e.a), true);
    chapterVIA(b, c, e);
    b.next();
    b.rule(G);
    b.next();
    b.text(A, "Total Income", true);
    b.grey(A);
    b.number(G, oldTotalIncome(e.a), true);
    b.next();
    b.rule(G, kLongRule);
}

// ---- new method

void newMethod(Block& b, const certificates::Context& c, const CompEmployee& e, RunKind kind) {
    const Figures& a = e.a;
    b.next();
    b.title("AS PER NEW METHOD (u/s 115BAC)");
    b.skip();
    // lg2 is the own employer's salary under the new method; other employers are added to it
    // below. When it is zero the whole salary part is left out. The first line is written without
    // next() because skip() has just moved to its row.
    const Decimal lg2 = a["lg2"];
    if (!lg2.isZero()) {
        b.text(A, "Income from Salary", true);
        b.merged(A, C);
        if (e.own) {
            const Figures& own = *e.own;
            ownReceived(b, c, e, own, kind);
            // Only the retirement heads are taken off here. allow_exm plays no part, and the
            // exempt rows of the allowances that oldSalary lists are not printed.
            const Decimal exempt = own["leav_exm"] + own["grat_exm"] + own["uncom_exm"] + own["comu_exm"] + own["vrs_exm"];
            if (!exempt.isZero()) {
                b.next();
                b.text(A, indent(5, "Less - Allowances Exempted"), true);
            }
            for (const Retirement& r : kRetirement) {
                if (own[r.exempt].isZero()) continue;
                const char* label = r.exemptLabel ? r.exemptLabel
                                    : kind == RunKind::OpenEmployee ? "- Tax on Perquisite(sec 10)"
                                                                    : "- V R S";
                b.item(indent(5, label), own[r.exempt]);
            }
            if (!exempt.isZero()) b.number(F, exempt, true);
            netTaxable(b, !(exempt + own["perk_tax"] + own["emp_tax"]).isZero(), lg2);
        }
        // lga2 is dropped for years whose total income does not take it off; passing zero also
        // removes its row.
        const Decimal standard = newMethodDeductsStandard(c.year) ? a["lga2"] : Decimal();
        otherEmployers(b, e, lg2 + othersTaxable(e));
        // With lg2 600000, other employers 100000 and a standard deduction of 50000, the total
        // before it is 700000 and this line shows 650000.
        standardAndTotal(b, standard, lg2 + othersTaxable(e) - standard);
    }
    if (!a["lg3"].isZero()) {
        b.next();
        b.text(A, "Total Income from House Property", true);
        b.rule(F);
        b.number(G, a["lg3"], true);
    }
    const Decimal os = otherSourcesTotal(a);
    if (!os.isZero()) {
        b.next();
        b.text(A, "Total Income from Other Sources", true);
        b.rule(F);
        b.number(G, os, true);
    }
    // A ded_us80 row wins whenever there is one, even if its amount is zero. Only without such a
    // row is the employee's own va80hhe used.
    const Decimal va80hhe = e.ded80 ? (*e.ded80)["a80hhe"] : e.va80hhe;
    b.next();
    b.rule(G);
    b.next();
    b.text(A, "Gross Total Income", true);
    b.grey(A);
    // lg4 is the income after the 80CCD(2) deduction, so the gross is worked out backwards by
    // adding it on again: 650000 and 40000 give 690000, then 40000 is taken off and 650000 remains
    // as the total.
    b.number(G, a["lg4"] + va80hhe, true);
    if (!va80hhe.isZero()) {
        b.next();
        b.text(A, indent(5, "Less : Deduction u/s 80CCD2"));
        b.number(G, va80hhe, true);
    }
    b.skip();
    b.next();
    b.text(A, "Total Income", true);
    b.grey(A);
    b.number(G, a["lg4"], true);
}

// ---- tax, prepaid taxes and TDS

void taxRows(Block& b, const certificates::Context& c, const CompEmployee& e) {
    const Figures& a = e.a;
    const bool both = newMethodYear(c.year);
    auto line = [&](std::string_view label, Decimal amount) {
        b.next();
        b.text(A, label, true);
        b.number(G, amount, true);
    };
    // The rule and the amount take a row each, so every subtotal uses two rows.
    auto subtotal = [&](Decimal amount) {
        b.next();
        b.rule(G);
        b.next();
        b.number(G, amount, true);
    };
    b.skip();
    b.next();
    b.title("TAX ON RETURNED INCOME");
    b.skip();
    // the old method's tax includes the tax at special rates, as the rows below do
    const Decimal oldTax = a["tax_nr_rt"] + a["tax_sp_rt"];
    // With two methods, both taxes go in F for comparison, and only the stored tot_in_tax goes in
    // G, where the later rows carry on from it. In other years the old method's tax stands in G at
    // once.
    if (both) {
        b.text(A, indent(10, "- Income Tax - Old Method on Taxable Income of Rs."), true);
        b.number(E, oldTotalIncome(a), true);
        b.number(F, oldTax, true);
        b.next();
        b.text(A, indent(10, "- Income Tax - New Method on Taxable Income of Rs."), true);
        b.number(E, a["lg4"], true);
        b.number(F, a["sg1"], true);
        b.skip();
        b.next();
        b.text(A, "- Income Tax Method Selected ", true);
        b.text(G, e.taxon == 2 ? "NEW METHOD" : "OLD METHOD", true);
        b.skip();
        line("- Income Tax", a["tot_in_tax"]);
    } else {
        b.text(A, "- Income Tax", true);
        b.number(G, oldTax, true);
    }
    if (!a["rebate_88"].isZero()) {
        line("- Less: Rebate u/s 87A", a["rebate_88"]);
        subtotal(a["tax_a_88_b"]);
    }
    if (!a["surcharge"].isZero()) line("- Add: Surcharge", a["surcharge"]);
    line("- Add: Education Cess", a["bf2"]);
    subtotal(a["tot8"]);
    if (!a["r_89_90_91"].isZero()) {
        line("- Less: Relief U/S 89", a["r_89_90_91"]);
        subtotal(a["tot10"]);
    }
    const Decimal self = a["slf_amt1"] + a["slf_amt2"] + a["slf_amt3"] + a["slf_amt4"];
    // Advance tax, tax deducted by others and the four self-assessment payments. The company's own
    // monthly deductions are not among them; they are counted further down.
    const Decimal prepaid = a["tot_ad_tax"] + a["tds"] + self;
    if (!prepaid.isZero()) {
        b.next();
        b.text(A, "- Prepaid Taxes", true);
        if (!a["tot_ad_tax"].isZero()) b.item("- Advance Tax", a["tot_ad_tax"], F);
        if (!a["tds"].isZero()) b.item("- TDS (Others)", a["tds"], F);
        if (!self.isZero()) b.item("- Self Assessment Tax ", self, F);
        b.next();
        b.rule(F);
        b.number(G, prepaid);
        b.next();
        b.rule(G);
    }
    const Decimal payable = a["tot17"], refund = a["tot18"];
    if (!payable.isZero()) {
        line("- Tax Payable", payable);
        b.skip();
    }
    if (!refund.isZero()) {
        line("- Refund Due", refund);
        b.skip();
    }
    Decimal deducted;
    for (const Decimal& m : e.deducted) deducted += m;
    // Without monthly deductions the payable or refund line above is already the final result, so
    // the rest is not needed.
    if (deducted.isZero()) return;
    b.next();
    b.text(A, "Tax Deducted at Souce", true);
    b.grey(A);
    static const char* const kMonths[12] = {"- April",   "- May",     "- June",     "- July",
                                            "- August",  "- September", "- October", "- November",
                                            "- December", "- January", "- February", "- March"};
    // Slot 0 is April, as readCompEmployee filled it. Months without a deduction get no row.
    for (size_t m = 0; m < 12; ++m)
        if (!e.deducted[m].isZero()) b.item(indent(6, kMonths[m]), e.deducted[m], C);
    b.next();
    b.rule(C);
    b.number(G, deducted, true);
    // Sets the year's deductions against the tax still payable. Payable 50000 and deducted 30000
    // leaves 20000 to be deducted.
    if (payable - deducted > Decimal()) line("- TDS to be Deducted", payable - deducted);
    // An earlier refund is added to any excess: payable 50000 and deducted 60000 gives 10000,
    // while no tax payable, a refund of 5000 and deductions of 20000 give 25000. When payable
    // equals the deductions and there is no refund, neither line is printed.
    if (payable - (refund + deducted) < Decimal()) line("- Refund Due", deducted + refund - payable);
}

}  // namespace

// Always builds from row 1 of a fresh sheet, and hands back in `next` the first row after the
// block. The order of the calls is the order on paper, and each section depends on where the one
// before left the counter.
workbook::Sheet compBlock(const certificates::Context& c, const CompEmployee& e, RunKind kind, int& next) {
    Block b;
    heading(b, c, e);
    oldSalary(b, c, e, kind);
    oldOtherHeads(b, c, e);
    if (newMethodYear(c.year)) newMethod(b, c, e, kind);
    taxRows(b, c, e);
    b.skip();
    next = b.rn;
    // A member of a local object is not moved on return by itself, so without std::move the whole
    // sheet would be copied.
    return std::move(b.s);
}

workbook::PageSetup compPageSetup() {
    workbook::PageSetup p;
    p.top = 18;
    p.bottom = 54;
    p.left = 36;
    p.right = 18;
    p.a4 = true;
    p.portrait = true;
    p.printGridlines = false;
    return p;
}

// One width for each column from A to G, in order. The titles are merged across all seven, so a
// column added to the layout needs a width here and a new last column in those merges.
std::vector<double> compWidths() { return {25, 2, 10, 13, 13, 13, 13}; }

}  // namespace tav::computation
