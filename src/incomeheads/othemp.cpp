/*
 * Maintains the named rows of an employee's `salary` table, one per other employer, and recomputes
 * the year's tax when the window closes. open() comes first: it removes empty rows and sets the
 * serial that add() stores. lines() supplies the record numbers that load() and modify() work on,
 * while find() and remove() go by serial. Writes sit in a write group on the company that is
 * committed as the last step.
 */
#include "incomeheads/othemp.h"

#include "incomeheads/tds16a.h"
#include "platform/dbf/table.h"
#include "platform/dbf/together.h"
#include "taxengine/recompute.h"
#include "taxengine/rows.h"

namespace tav::incomeheads {

namespace rows = taxengine::rows;
using dbf::Table;

std::optional<std::string> OtherEmployers::open() {
    if (auto missing = missingEmployeeTable(run_, "salary")) return missing;
    {
        dbf::WriteGroup group(run_.company);   // the clean-up stored whole, a failure heard
        Table t = Table::open(path(), dbf::OpenMode::Exclusive);
        bool ownSeen = false;
        for (uint32_t r : rows::ofYear(t, run_.year)) {
            const auto rec = t.record(r);
            const bool named = !rows::trimmed(rec.text("name")).empty();
            // Only the first unnamed row of the year is spared. With two unnamed rows at 0/0 and a
            // named row with `tds` 500, the first stays, the second goes and the named one stays
            // for its tax.
            if (!named && !ownSeen) {
                ownSeen = true;   // the own row stays whatever it holds
                continue;
            }
            if (rec.number("n_taxable").isZero() && rec.number("tds").isZero()) t.remove(r);
        }
        // Comparing the counts also catches rows that remove() marked in an earlier session, not
        // just those marked above. Packing is why the table is opened exclusively.
        if (t.liveCount() != t.recCount()) t.pack();
        t.close();
        group.commit();
    }
    const std::vector<EmployerLine> named = lines();
    // A last named row with `eno` 4 gives 5. The last row in entry order counts, not the highest
    // serial.
    newSerial_ = named.empty() ? 2 : named.back().eno + 1;
    return std::nullopt;
}

std::vector<EmployerLine> OtherEmployers::lines() const {
    const Table t = Table::open(path());
    std::vector<EmployerLine> out;
    for (uint32_t r : rows::ofYear(t, run_.year)) {
        const auto rec = t.record(r);
        std::string name = rows::trimmed(rec.text("name"));
        if (name.empty()) continue;
        out.push_back({r, std::move(name), rec.number("n_taxable"), int(rec.number("eno").toInt())});
    }
    return out;
}

std::optional<uint32_t> OtherEmployers::find(int serial) const {
    for (const EmployerLine& l : lines())
        if (l.eno == serial) return l.recno;
    return std::nullopt;
}

OtherEmployer OtherEmployers::load(uint32_t recno) const {
    const Table t = Table::open(path());
    const auto r = t.record(recno);
    OtherEmployer e;
    e.name = rows::trimmed(r.text("name"));
    e.address = rows::trimmed(r.text("address"));
    e.town = rows::trimmed(r.text("allow1"));
    // Only trailing blanks are cut here, so the text can match an entry of the drop-down.
    e.state = r.text("allow2");
    while (!e.state.empty() && e.state.back() == ' ') e.state.pop_back();
    e.statePos = int(r.number("allow2_rcd").toInt());
    e.pin = r.number("allow1_rcd");
    e.pan = rows::trimmed(r.text("allow3"));
    e.category = int(r.number("category").toInt());
    e.salary = r.number("salary");
    e.total = r.number("n_taxable");
    e.tds = r.number("tds");
    return e;
}

namespace {

// The same column mapping as load(), so the two must change together. `year`, `code`, `form_no`
// and `eno` are left out, which lets modify() rewrite a row without touching its identity.
dbf::Assignments fieldsOf(const OtherEmployer& e) {
    return {{"name", e.name},     {"address", e.address},      {"allow1", e.town},   {"allow2", e.state},
            {"allow2_rcd", e.statePos}, {"allow1_rcd", e.pin}, {"allow3", e.pan},   {"category", e.category},
            {"salary", e.salary}, {"n_taxable", e.total},      {"tds", e.tds}};
}

}  // namespace

void OtherEmployers::add(const OtherEmployer& e) {
    dbf::WriteGroup group(run_.company);   // a failed write is heard, not swallowed
    Table t = Table::open(path());
    dbf::Assignments a = {{"year", run_.year}, {"code", run_.code}, {"form_no", run_.form}, {"eno", newSerial_}};
    const dbf::Assignments f = fieldsOf(e);
    a.insert(a.end(), f.begin(), f.end());
    t.append(a);
    t.close();
    group.commit();
}

void OtherEmployers::modify(uint32_t recno, const OtherEmployer& e) {
    dbf::WriteGroup group(run_.company);
    Table t = Table::open(path());
    t.replace(recno, fieldsOf(e));
    t.close();
    group.commit();
}

void OtherEmployers::remove(int serial) {
    // The list is read before the table is opened for deleting, and its record numbers stay valid
    // because deleting only marks rows.
    const std::vector<EmployerLine> named = lines();
    dbf::WriteGroup group(run_.company);   // every line of the employer goes, or none
    Table t = Table::open(path());
    for (const EmployerLine& l : named)
        if (l.eno == serial) t.remove(l.recno);
    t.close();
    group.commit();
}

std::vector<std::string> OtherEmployers::close() {
    // assessee's tax deducted by others and the year computed again, stored together
    return dbf::storedTogether(run_.company, [&] {
        // Written first, so that the recomputation below starts from the new figure.
        writeTaxDeductedByOthers(run_);
        // the salary form is still disabled: the roll-up asks for no landlords from here
        run_.msalshow = false;
        // Drops what the run gathered earlier, before it is handed to the engine.
        run_.messages.clear();
        return taxengine::recompute(run_).messages;
    });
}

}  // namespace tav::incomeheads
