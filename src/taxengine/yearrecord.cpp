#include "taxengine/yearrecord.h"

#include <algorithm>

#include "platform/paths/paths.h"
#include "taxengine/rows.h"

namespace tav::taxengine {

YearRecord::YearRecord(const Run& run)
    : zarel_(run.zarel), company_(run.company),
      // found once: a table's own name is found by the table engine, whatever its case
      employeeFolder_(paths::resolve(paths::join({run.zarel, run.form, run.code}))),
      year_(run.year), code_(run.code) {}

YearRecord::Opened& YearRecord::at(const std::string& path, bool mustExist) {
    auto it = tables_.find(path);
    if (it != tables_.end()) return it->second;
    Opened o;
    if (mustExist || dbf::Table::exists(path)) o.table = dbf::Table::open(path);
    return tables_.emplace(path, std::move(o)).first->second;
}

YearRecord::Opened& YearRecord::of(const dbf::Table& t) {
    for (auto& [path, o] : tables_)
        if (o.table && &*o.table == &t) return o;
    throw dbf::DbfError("Table " + t.path() + " is not one of the run's tables");
}

dbf::Table& YearRecord::zarel(const std::string& name) { return *at(paths::join({zarel_, name}), true).table; }

std::optional<uint32_t> YearRecord::employeeRow(const std::string& name) {
    Opened& o = at(paths::join({zarel_, name}), true);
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

const std::vector<uint32_t>& YearRecord::ofYear(dbf::Table& t) {
    Opened& o = of(t);
    if (!o.year) o.year = rows::ofYear(t, year_);
    return *o.year;
}

uint32_t YearRecord::append(dbf::Table& t, const dbf::Assignments& values) {
    Opened& o = of(t);
    const uint32_t r = t.append(values);
    if (o.year) o.year->push_back(r);   // numbered after every row before it
    return r;
}

void YearRecord::remove(dbf::Table& t, uint32_t recno) {
    Opened& o = of(t);
    t.remove(recno);
    if (o.year) o.year->erase(std::remove(o.year->begin(), o.year->end(), recno), o.year->end());
}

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
