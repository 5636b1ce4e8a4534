/*
 * Opens the tables of a run on demand and copies one employee's year out of them into an
 * EmployeeYear. YearRecord holds one entry per path, with the year's row numbers filled in at the
 * first request and adjusted by append() and remove(). Figures stores a row's numbers in the order
 * of a FieldNames shared by rows of the same layout, so names are sorted once and not per row.
 * Table pointers and row lists handed out stay good only until close().
 */
#include "taxengine/yearrecord.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/paths/paths.h"
#include "taxengine/rows.h"

namespace tav::taxengine {

// Sorting parts a name's place from its column, which is why the column is stored with it. Columns
// ENO (N), NAME (C), BASIC (N) become basic with column 2 at place 0 and eno with column 0 at
// place 1.
FieldNames::FieldNames(const dbf::FieldList& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto& f = fields[i];
        if (f.type != 'N' && f.type != 'F') continue;
        std::string n = f.name;
        for (char& c : n) c = char(std::tolower((unsigned char)c));
        f_.emplace_back(std::move(n), int(i));
    }
    std::sort(f_.begin(), f_.end());
}

// A binary search that compares case as it stands, so the name must be given in lower case.
size_t FieldNames::find(std::string_view n) const {
    auto it = std::lower_bound(f_.begin(), f_.end(), n, [](const auto& e, std::string_view k) { return e.first < k; });
    return it != f_.end() && it->first == n ? size_t(it - f_.begin()) : f_.size();
}

// The result lines up with `names`; a name the table lacks takes size() as its place, which must
// be tested before use as a slot.
std::vector<size_t> FieldNames::places(const std::vector<std::string_view>& names) const {
    std::vector<size_t> out;
    out.reserve(names.size());
    for (std::string_view n : names) out.push_back(find(n));
    return out;
}

// Each thread has its own list, so no lock is needed. A layout pushed out of the list lives on
// while a Figures still shares it.
std::shared_ptr<const FieldNames> fieldNamesOf(const dbf::FieldList& fields) {
    // the few layouts seen last, the latest first: a batch meets one or two
    thread_local std::vector<std::pair<dbf::FieldList, std::shared_ptr<const FieldNames>>> seen;
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i].first == fields) {
            // Moves the hit to the front and shifts the ones before it: a b c with i = 2 becomes c
            // a b.
            if (i) std::rotate(seen.begin(), seen.begin() + long(i), seen.begin() + long(i) + 1);
            return seen.front().second;
        }
    constexpr size_t kLayouts = 8;
    if (seen.size() == kLayouts) seen.pop_back();
    seen.emplace(seen.begin(), fields, std::make_shared<const FieldNames>(fields));
    return seen.front().second;
}

// The size is taken from names_, already initialised because it is declared before v_; the
// parameter has been moved from by then. Null names give no slots.
Figures::Figures(std::shared_ptr<const FieldNames> names) : names_(std::move(names)), v_(names_ ? names_->size() : 0) {}

Figures::Figures(const dbf::RecordView& r, std::shared_ptr<const FieldNames> names) : Figures(std::move(names)) {
    for (size_t k = 0; k < v_.size(); ++k) v_[k] = r.number(names_->field(k));
}

// Without names_, at() puts the values into more_; a name given twice keeps the last value.
Figures::Figures(std::initializer_list<std::pair<std::string_view, Decimal>> values) {
    for (const auto& [n, v] : values) at(n) = v;
}

Decimal Figures::operator[](std::string_view n) const {
    if (names_)
        if (size_t k = names_->find(n); k < v_.size()) return v_[k];
    for (const auto& [name, v] : more_)
        if (name == n) return v;
    return Decimal();
}

// A name not found is added with zero, unlike operator[], which adds nothing. Such a reference can
// dangle once another new name is added, since more_ may reallocate.
Decimal& Figures::at(std::string_view n) {
    if (names_)
        if (size_t k = names_->find(n); k < v_.size()) return v_[k];
    for (auto& [name, v] : more_)
        if (name == n) return v;
    return more_.emplace_back(std::string(n), Decimal()).second;
}

namespace {

// The columns a row is read by; a table without one is refused when a row is read.
struct Columns {
    const dbf::Table& t;
    std::vector<std::pair<const char*, int>> at;
    // The order of `names` fixes the numbers used later: for the month rows c[2] is a73.
    Columns(const dbf::Table& table, std::initializer_list<const char*> names) : t(table) {
        for (const char* n : names) at.emplace_back(n, table.fieldIndex(n));
    }
    // The missing column is reported on use, so a table with no rows for the year passes without
    // it.
    int operator[](size_t k) const {
        if (at[k].second < 0) throw dbf::DbfError("Table " + t.path() + " has no field " + at[k].first);
        return at[k].second;
    }
};

}  // namespace

// The year is dereferenced unchecked, so it must be one that ayOf() knows. A missing table in the
// employee's folder just leaves its part of the result empty.
EmployeeYear readEmployeeYear(const Run& run, YearRecord& y) {
    EmployeeYear e;
    e.ay = *ayOf(run.year);
    e.year = run.year;
    e.code = run.code;
    e.form = run.form;
    e.xcat = run.xcat;
    e.msalshow = run.msalshow;

    if (auto row = y.employeeRow("assessee")) {
        const auto r = y.zarel("assessee").record(*row);
        e.assessee = EmployeeYear::Options{r.date("dob"), int(r.number("bf4").toInt()), int(r.number("bf5").toInt()),
                                           int(r.number("taxon").toInt())};
    }
    if (auto row = y.employeeRow("empmast")) {
        const auto r = y.zarel("empmast").record(*row);
        e.service = monthsOfService(e.ay, r.date("date_join"), r.date("date_leave"));
    }

    if (dbf::Table* ms = y.employee("msalary")) {
        // Set even when the year has no rows, so that null means a missing table and nothing else.
        e.monthFields = fieldNamesOf(ms->fields());
        const Columns c(*ms, {"eno", "a33", "a73", "a52"});
        for (uint32_t r : y.ofYear(*ms)) {
            const auto rec = ms->record(r);
            EmployeeYear::Month m;
            m.recno = r;
            m.eno = int(rec.number(c[0]).toInt());
            m.amounts = Figures(rec, e.monthFields);
            m.a33 = rec.field(c[1]).boolean();
            m.a73 = rec.field(c[2]).boolean();
            m.a52 = std::string(rec.text(c[3]));
            e.months.push_back(std::move(m));
        }
    }

    if (dbf::Table* sal = y.employee("salary")) {
        e.salaryFields = fieldNamesOf(sal->fields());
        const Columns c(*sal, {"name", "eno", "n_taxable", "pf_empe", "pf_type"});
        std::optional<uint32_t> own;
        for (uint32_t r : y.ofYear(*sal)) {
            const auto rec = sal->record(r);
            EmployeeYear::SalaryRow s;
            s.recno = r;
            // Only the first row with a blank name counts as own; a later blank one is kept in the
            // list with own false.
            s.own = !own && rows::trimmed(rec.text(c[0])).empty();
            if (s.own) own = r;
            s.eno = int(rec.number(c[1]).toInt());
            s.n_taxable = rec.number(c[2]);
            s.pf_empe = rec.number(c[3]);
            s.pf_type = int(rec.number(c[4]).toInt());
            e.salary.push_back(s);
        }
        if (own) {
            const auto rec = sal->record(*own);
            e.own = Figures(rec, e.salaryFields);
            // Name and PAN must stand under the same number: nlandlord1 with plandlord2 alone does
            // not count. The loop stops at the first full pair.
            for (int i = 1; i <= 4 && !e.landlordKnown; ++i)
                e.landlordKnown = !rows::trimmed(rec.text("nlandlord" + std::to_string(i))).empty() &&
                                  !rows::trimmed(rec.text("plandlord" + std::to_string(i))).empty();
        } else {
            // Zeros on the table's own fields, so places from salaryFields remain valid slots
            // without an own row.
            e.own = Figures(e.salaryFields);
        }
    }

    if (dbf::Table* d = y.employee("ded_us80")) {
        e.hasDeductionTable = true;
        if (auto r = rows::firstOf(y.ofYear(*d))) {
            const auto rec = d->record(*r);
            e.deductions = EmployeeYear::Deductions{*r, rec.number("a80hhe"), rec.number("a80ccc"), rec.number("a80dda")};
        }
    }

    if (dbf::Table* rb = y.employee("rebate")) {
        e.hasRebateTable = true;
        for (uint32_t r : y.ofYear(*rb)) {
            const auto rec = rb->record(r);
            e.rebate.push_back({r, int(rec.number("no").toInt()), rec.number("type"), rec.number("amt_inv"),
                                rec.number("docs"), rec.text("nature")});
        }
    }
    return e;
}

YearRecord::YearRecord(const Run& run)
    : zarel_(run.zarel), company_(run.company),
      // found once: a table's own name is found by the table engine, whatever its case
      employeeFolder_(paths::resolve(paths::join({run.zarel, run.form, run.code}))),
      year_(run.year), code_(run.code) {}

// A missing optional table is remembered as missing until close(). Map entries do not move when
// others are added, so pointers to earlier tables survive later openings.
YearRecord::Opened& YearRecord::at(const std::string& path, bool mustExist) {
    auto it = tables_.find(path);
    if (it != tables_.end()) return it->second;
    Opened o;
    if (mustExist) o.table = dbf::Table::open(path);
    else o.table = dbf::Table::openIfExists(path);
    return tables_.emplace(path, std::move(o)).first->second;
}

// Matches by address, so a copy of a table or one opened elsewhere is refused even with the same
// path.
YearRecord::Opened& YearRecord::of(const dbf::Table& t) {
    for (auto& [path, o] : tables_)
        if (o.table && &*o.table == &t) return o;
    throw dbf::DbfError("Table " + t.path() + " is not one of the run's tables");
}

dbf::Table& YearRecord::zarel(const std::string& name) { return *at(paths::join({zarel_, name}), true).table; }

std::optional<uint32_t> YearRecord::employeeRow(const std::string& name) {
    Opened& o = at(paths::join({zarel_, name}), true);
    // The outer optional says whether the search was made, the inner one whether a row was found;
    // an absent row is thus searched for once.
    if (!o.mine) o.mine = rows::firstOf(rows::ofEmployee(*o.table, year_, code_));
    return *o.mine;
}

dbf::Table* YearRecord::employee(const std::string& name) {
    Opened& o = at(paths::join({employeeFolder_, name}), false);
    return o.table ? &*o.table : nullptr;
}

dbf::Table* YearRecord::company(const std::string& name) {
    Opened& o = at(paths::join({company_, name}), false);
    return o.table ? &*o.table : nullptr;
}

// The list is the live one: append() and remove() change it, so a loop that calls them must run
// over a copy.
const std::vector<uint32_t>& YearRecord::ofYear(dbf::Table& t) {
    Opened& o = of(t);
    if (!o.year) o.year = rows::ofYear(t, year_);
    return *o.year;
}

uint32_t YearRecord::append(dbf::Table& t, const dbf::Assignments& values) {
    Opened& o = of(t);
    const uint32_t r = t.append(values);
    // When the list has not been asked for yet, nothing is added; ofYear() will build it from the
    // table.
    if (o.year) o.year->push_back(r);   // numbered after every row before it
    return r;
}

void YearRecord::remove(dbf::Table& t, uint32_t recno) {
    Opened& o = of(t);
    t.remove(recno);
    if (o.year) o.year->erase(std::remove(o.year->begin(), o.year->end(), recno), o.year->end());
}

// A failure does not stop the loop: if the second of three tables fails, the third is still closed
// before the error is thrown.
void YearRecord::close() {
    std::optional<dbf::DbfError> failed;
    for (auto& [path, o] : tables_) {
        if (!o.table) continue;
        try {
            o.table->close();
        } catch (const dbf::DbfError& e) {
            if (!failed) failed = e;
        }
    }
    tables_.clear();
    if (failed) throw *failed;
}

}  // namespace tav::taxengine
