/*
 * Backs three windows that share one pattern: copy candidate rows to a work table, blank one
 * copied column to hold the tick, then act on the ticked rows in the real tables. Deductee masters
 * are deleted or brought over from last year, and employees are deleted. A list is a snapshot, so
 * each action finds its rows again and looks for payments, existing codes or deducted tax before
 * it writes. Company and working year are read from the globals at both steps and must stay the
 * same between them.
 */
#include "company/masterhousekeeping.h"
#include "shell/wpstc_format.h"

#include <QString>

#include <cctype>
#include <optional>
#include <set>

#include "company/tablekit.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/strings/strings.h"
#include "schema/layouts.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"

namespace tav::company {

using dbf::OpenMode;
using dbf::RecordView;
using dbf::Table;
using kit::trimmed;
using kit::upper;

namespace {

QString q(std::string_view s) { return ui::fromCp1252(s); }

// Gives codes one form where case must not matter: `ab1` and `AB1` both become `AB1`. The
// deletions compare the trimmed code as written instead.
std::string key(std::string_view code) { return upper(trimmed(code)); }


// The open company's folder; refused unless its code can name a folder.
std::string companyFolder() {
    const std::string code = trimmed(shell::globals().xccode);
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("company code", code));
    return kit::below({code});
}

// The field index is captured, so the predicate fits only tables with the layout of `t`. Just the
// field is trimmed; `year` has to arrive without padding or no row matches.
dbf::Predicate ofYear(const Table& t, const std::string& year) {
    const int y = t.fieldIndex("year");
    if (y < 0) throw dbf::DbfError("Table " + t.path() + " has no field year");
    return [y, year](const RecordView& r) { return trimmed(r.text(y)) == year; };
}

// The rows of `t` that pass, in record order (the rows a copy of them receives).
std::vector<uint32_t> passing(const Table& t, const dbf::Predicate& where) {
    std::vector<uint32_t> out;
    for (uint32_t r : t.rows())
        if (where(t.record(r))) out.push_back(r);
    return out;
}

// (of a pick list's own work table, copied from the masters for the window)
void blankColumn(const std::string& path, const char* field) {
    // The copied column still holds the masters' own values, which would read as ticks; blanking
    // it makes the table agree with the rows in memory, which start unticked.
    Table p = Table::open(path, OpenMode::Exclusive);
    p.markOutput();
    for (uint32_t r : p.rows()) p.replace(r, field, "");
}

int say(const ui::Ask& ask, const QString& text, int flags) { return ask(ui::toCp1252(text), flags); }

}  // namespace

// ---------------------------------------------------------------- pick list

PickList::PickList(std::string path, std::string markField, std::vector<PickRow> rows)
    : path_(std::move(path)), markField_(std::move(markField)), rows_(std::move(rows)) {}

// Rows are counted from zero in list order, while `recno` is the record in the work table; the two
// orders differ once a list follows an index. A row outside the list reads as not ticked.
bool PickList::ticked(int row) const { return row >= 0 && row < size() && rows_[size_t(row)].ticked; }

void PickList::setTicked(int row, bool on) {
    if (row < 0 || row >= size()) return;
    PickRow& r = rows_[size_t(row)];
    Table t = Table::open(path_);
    t.markOutput();   // the list's own work table
    // The table is written first: if that throws, the tick in memory keeps its old value.
    t.replace(r.recno, markField_, on ? "X" : "");
    t.close();
    r.ticked = on;
}

void PickList::toggle(int row) { setTicked(row, !ticked(row)); }

void PickList::setAll(bool on) {
    Table t = Table::open(path_);
    t.markOutput();   // the list's own work table
    for (PickRow& r : rows_) {
        t.replace(r.recno, markField_, on ? "X" : "");
        r.ticked = on;
    }
    t.close();
}

std::vector<PickRow> PickList::tickedRows() const {
    std::vector<PickRow> out;
    for (const PickRow& r : rows_)
        if (r.ticked) out.push_back(r);
    return out;
}

std::string capitalWords(std::string_view text) { return shell::proper(text); }

// ---------------------------------------------------------------- bdoth

PickList buildDeducteeDeletionList() {
    const std::string dir = companyFolder();
    const std::string year = shell::globals().xyear;
    const std::string pick = paths::join({dir, "t_mast"});
    // Record numbers in `ot_mast` of the copied rows. The copy receives them in the same order, so
    // record r of the work table came from `sources[r - 1]`: if masters 3, 7 and 9 pass, record 2
    // of the copy stands for master 7.
    std::vector<uint32_t> sources;
    {
        Table t = Table::open(paths::join({dir, "ot_mast"}));
        const dbf::Predicate inYear = ofYear(t, year);
        sources = passing(t, inYear);
        t.copyTo(pick, {}, inYear);
    }
    blankColumn(pick, "cert_no");
    Table p = Table::open(pick, OpenMode::Exclusive);
    p.createTag({"namesec", "section+name", ""});
    std::vector<PickRow> rows;
    // The index sets the order of display, but r is still a record number, so the lookup in
    // `sources` holds.
    for (uint32_t r : p.ordered("namesec")) {
        const RecordView v = p.record(r);
        rows.push_back({r, sources[r - 1], trimmed(v.text("ocode")), trimmed(v.text("name")), trimmed(v.text("section")), false});
    }
    return PickList(pick, "cert_no", std::move(rows));
}

DeletionResult deleteDeducteeMasters(const PickList& list, const ui::Ask& ask) {
    DeletionResult out;
    const std::vector<PickRow> ticked = list.tickedRows();
    if (ticked.empty()) {
        say(ask, QStringLiteral("Nothing has been selected"), ui::style::Information);
        out.nothingSelected = true;
        return out;
    }
    const std::string dir = companyFolder();
    const std::string year = shell::globals().xyear;
    const std::string masters = paths::join({dir, "ot_mast"});
    dbf::WriteGroup group(dir);   // the ticked masters go together, and a failed write is heard
    for (const PickRow& row : ticked) {
        // The section text becomes part of a file path, so it is checked against the known section
        // tables first; a master whose section gives no path is refused and the loop goes on.
        const auto part = paths::sectionPathPart(row.section, schema::sectionTables());
        if (!part) {
            say(ask, q(paths::refusedSectionMessage(row.section)), ui::style::Information);
            out.refused.push_back(row.code);
            continue;
        }
        bool named = false;
        try {
            const std::string payments = paths::join({dir, *part});
            if (Table::exists(payments)) {
                Table s = Table::open(payments);
                const dbf::Predicate inYear = ofYear(s, year);
                const int ocode = s.fieldIndex("ocode");
                // One payment of the working year under the code is enough to keep the master. A
                // section with no payment table, or with one lacking `ocode`, names nobody.
                named = ocode >= 0 && s.count([&](const RecordView& r) {
                    return inYear(r) && trimmed(r.text(ocode)) == row.code;
                }) > 0;
            }
        } catch (const dbf::DbfError& e) {
            // Unread payments might name the code, so a failed read counts as a refusal and not as
            // no entries.
            say(ask, "The payments of section " + q(row.section) + " could not be read, so " + q(row.code) +
                    " is kept.\n" + q(e.what()),
                ui::style::Exclamation);
            out.refused.push_back(row.code);
            continue;
        }
        if (named) {
            say(ask, "Entry exist for Code " + q(row.code) + " Name " + q(row.name) + "\nUnder Section " + q(row.section) +
                    "\nUnable to Delete",
                ui::style::Information);
            out.refused.push_back(row.code);
            continue;
        }
        Table m = Table::open(masters);
        // Checks a record number before it is used: since the list was built, the record may have
        // been deleted or may hold another master. Zero and numbers past the end are turned away
        // before the record is read.
        auto same = [&](uint32_t r) {
            if (r == 0 || r > m.recCount() || m.isDeleted(r)) return false;
            const RecordView v = m.record(r);
            return trimmed(v.text("year")) == year && trimmed(v.text("ocode")) == row.code &&
                   trimmed(v.text("section")) == row.section;
        };
        // The remembered record is tried first, which picks the ticked row itself when several
        // masters share code and section. Failing that, the first match in record order is taken.
        uint32_t target = same(row.source) ? row.source : 0;
        if (!target)
            for (uint32_t r : m.rows())
                if (same(r)) {
                    target = r;
                    break;
                }
        // A master that is gone by now lands in neither `deleted` nor `refused`.
        if (target) {
            m.remove(target);
            out.deleted.push_back(row.code);
        }
    }
    group.commit();
    return out;
}

// ---------------------------------------------------------------- ytrans

PickList buildTransferList() {
    const std::string dir = companyFolder();
    const std::string previous = shell::prev(shell::globals().xyear);
    const std::string pick = paths::join({dir, "t_mast"});
    std::vector<uint32_t> sources;
    {
        Table t = Table::open(paths::join({dir, "ot_mast"}));
        const dbf::Predicate inYear = ofYear(t, previous);
        sources = passing(t, inYear);
        t.copyTo(pick, {"cert_no", "name", "ocode"}, inYear);
    }
    blankColumn(pick, "cert_no");
    Table p = Table::open(pick);
    std::vector<PickRow> rows;
    for (uint32_t r : p.rows()) {
        const RecordView v = p.record(r);
        // The section stays empty because the transfer finds the old master by year and code.
        rows.push_back({r, sources[r - 1], trimmed(v.text("ocode")), trimmed(v.text("name")), {}, false});
    }
    return PickList(pick, "cert_no", std::move(rows));
}

bool checkTransferSelection(const PickList& list, const ui::Ask& ask) {
    if (!list.tickedRows().empty()) return true;
    say(ask, QStringLiteral("Nothing has been Selected !"), ui::style::Question);
    return false;
}

namespace {

struct Rates {
    Decimal trate, cess, total;
};

// The working year's rate of a section, status and sub-status from `trate`.
std::optional<Rates> rateOf(const std::string& year, const std::string& section, const Decimal& status,
                            const Decimal& subStatus) {
    // A missing `trate` table and a missing row give the same empty result, which the transfer
    // turns into zero rates.
    const std::string path = paths::join({kit::appFolder(), "trate"});
    if (!Table::exists(path)) return std::nullopt;
    Table t = Table::open(path);
    std::optional<Rates> found;
    // first in the order of `ys`: equal keys keep record order
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        if (trimmed(v.text("year")) == year && trimmed(v.text("section")) == trimmed(section) && v.number("no") == status &&
            v.number("sno") == subStatus) {
            found = Rates{v.number("trate"), v.number("cess"), v.number("total_rat")};
            break;
        }
    }
    return found;
}

}  // namespace

TransferResult transferMasters(const PickList& list, const ui::Ask& ask) {
    TransferResult out;
    if (!checkTransferSelection(list, ask)) {
        out.nothingSelected = true;
        return out;
    }
    const shell::Globals& g = shell::globals();
    const std::string dir = companyFolder();
    const std::string year = g.xyear, previous = shell::prev(g.xyear);
    dbf::WriteGroup group(dir);   // every ticked master comes over, or none
    Table m = Table::open(paths::join({dir, "ot_mast"}));
    const dbf::Predicate inYear = ofYear(m, year), inPrevious = ofYear(m, previous);

    // Codes already in the working year, through `key`, so `ab1` is held to exist when `AB1` does.
    // Each transferred code is added below, which makes a second ticked row of the same code a
    // skip.
    std::set<std::string> have;
    m.forEach([&](const RecordView& r) {
        if (inYear(r)) have.insert(key(r.text("ocode")));
    });

    for (const PickRow& row : list.tickedRows()) {
        if (have.count(key(row.code))) {
            out.skipped.push_back(row.code);
            continue;
        }
        // Last year's master is looked up afresh by code, not through `source`; one that has gone
        // since the list was built is passed over and appears in neither result list.
        std::optional<uint32_t> old;
        for (uint32_t r : m.rows()) {
            const RecordView v = m.record(r);
            if (inPrevious(v) && trimmed(v.text("ocode")) == row.code) {
                old = r;
                break;
            }
        }
        if (!old) continue;
        const RecordView v = m.record(*old);
        dbf::Assignments a{{"year", year},
                           {"ccode", g.xccode},
                           {"ocode", key(v.text("ocode"))},
                           {"name", capitalWords(strings::ltrimmed(v.text("name")))}};
        // These are carried over unchanged, while year, company code, code and name above are set
        // anew or normalised. A field the table lacks is left out.
        for (const char* f : {"add1", "add2", "add3", "add4", "add5", "state", "statecode", "pinno", "remark", "panno",
                              "section", "status", "s_status", "tds_r_at"})
            if (m.hasField(f)) a.push_back({f, v.get(f)});
        // A `tds_r_at` of 1 takes the working year's rates from `trate`, with surcharge and
        // `lrate` at zero; another value copies last year's five figures. If the old rate was 10
        // and `trate` now says 5, the new master gets 5 under 1 and 10 otherwise.
        if (v.number("tds_r_at") == Decimal(1)) {
            const auto rates = rateOf(year, v.text("section"), v.number("status"), v.number("s_status"));
            a.push_back({"trate", rates ? rates->trate : Decimal(0)});
            a.push_back({"cess", rates ? rates->cess : Decimal(0)});
            a.push_back({"total_rat", rates ? rates->total : Decimal(0)});
            a.push_back({"surcharge", Decimal(0)});
            a.push_back({"lrate", Decimal(0)});
        } else {
            for (const char* f : {"trate", "surcharge", "cess", "total_rat", "lrate"}) a.push_back({f, v.get(f)});
        }
        m.append(a);
        have.insert(key(row.code));
        out.transferred.push_back(row.code);
    }
    m.close();
    group.commit();
    say(ask, QStringLiteral("Data Transfered"), ui::style::Information);
    return out;
}

// ---------------------------------------------------------------- bdsal

PickList buildEmployeeDeletionList() {
    const std::string dir = companyFolder();
    const std::string zarel = paths::resolve(paths::join({dir, "zarel"}));
    const std::string year = shell::globals().xyear;
    // Two copies are made: this one in `zarel` keeps every column of the qualifying employees, in
    // name order when `assessee` has that tag; the one below holds three columns and takes the
    // ticks.
    const std::string emast = paths::join({zarel, "t_emast"});
    {
        Table a = Table::open(paths::join({zarel, "assessee"}));
        const dbf::Predicate inYear = ofYear(a, year);
        const int salary = a.fieldIndex("t_salary");
        const dbf::Predicate untaxed = [&](const RecordView& r) {
            return inYear(r) && (salary < 0 || r.number(salary).isZero());
        };
        a.selectInto(emast, {}, untaxed, a.hasTag("name") ? "name" : "");
    }
    const std::string pick = paths::join({kit::appFolder(), "t_mast"});
    Table::open(emast).copyTo(pick, {"RET_ADD", "NAME", "CODE"});
    blankColumn(pick, "RET_ADD");
    Table p = Table::open(pick);
    std::vector<PickRow> rows;
    for (uint32_t r : p.rows()) {
        const RecordView v = p.record(r);
        // The source is 0 because an employee is found by code, across two tables and two years,
        // and not by record number.
        rows.push_back({r, 0, trimmed(v.text("CODE")), trimmed(v.text("NAME")), {}, false});
    }
    return PickList(pick, "RET_ADD", std::move(rows));
}

namespace {

// The year in which tax was deducted from the employee or linked to a challan;
// nothing when neither happened in these years.
std::optional<std::string> taxYear(const std::string& dir, const std::string& zarel, const std::string& code,
                                   const std::vector<std::string>& years) {
    auto inYears = [&](std::string_view y) {
        for (const std::string& year : years)
            if (trimmed(y) == year) return true;
        return false;
    };
    const std::string empmast = paths::join({zarel, "empmast"});
    if (Table::exists(empmast)) {
        Table e = Table::open(empmast);
        std::vector<int> amounts;
        // Up to sixty columns, `t_ded1` to `adj12`, are looked for, and those the table lacks are
        // left out. Later a single amount other than zero, even a negative one, settles the year.
        for (const char* prefix : {"t_ded", "tax", "sur", "cess", "adj"})
            for (int mth = 1; mth <= 12; ++mth)
                if (int i = e.fieldIndex(prefix + std::to_string(mth)); i >= 0) amounts.push_back(i);
        for (uint32_t r : e.rows()) {
            const RecordView v = e.record(r);
            if (!inYears(v.text("year")) || trimmed(v.text("code")) != code) continue;
            for (int i : amounts)
                if (!v.number(i).isZero()) return trimmed(v.text("year"));
        }
    }
    const std::string links = paths::join({dir, "sdep_adj"});
    if (Table::exists(links)) {
        Table s = Table::open(links);
        for (uint32_t r : s.rows()) {
            const RecordView v = s.record(r);
            if (inYears(v.text("year")) && trimmed(v.text("ecode")) == code) return trimmed(v.text("year"));
        }
    }
    return std::nullopt;
}

// Deletes the employee's rows of these years from both tables and packs them; both
// are opened first, so a table held elsewhere stops the deletion before anything
// is deleted.
void removeEmployeeRows(const std::string& zarel, const std::string& code, const std::vector<std::string>& years) {
    dbf::WriteGroup group(zarel);   // gone from both tables or from neither
    // Packing drops the deleted records and renumbers the rest, so both tables are held for
    // exclusive use.
    std::vector<Table> tables;
    for (const char* name : {"assessee", "empmast"}) {
        const std::string path = paths::join({zarel, name});
        if (Table::exists(path)) tables.push_back(Table::open(path, OpenMode::Exclusive));
    }
    for (Table& t : tables) {
        for (uint32_t r : t.rows()) {
            const RecordView v = t.record(r);
            if (trimmed(v.text("code")) != code) continue;
            const std::string y = trimmed(v.text("year"));
            // The caller has to pass two years. They are the ones `taxYear` searched, so rows of
            // years nobody checked stay.
            if (y == years[0] || y == years[1]) t.remove(r);
        }
        t.pack();
    }
    group.commit();
}

}  // namespace

// Each employee is checked, confirmed and deleted in turn, with a write group of its own, so a
// refusal or a failed table affects that one and leaves earlier deletions in place.
DeletionResult deleteEmployees(const PickList& list, const ui::Ask& ask) {
    DeletionResult out;
    const std::vector<PickRow> ticked = list.tickedRows();
    if (ticked.empty()) {
        say(ask, QStringLiteral("Nothing has been Selected !"), ui::style::Question);
        out.nothingSelected = true;
        return out;
    }
    shell::Globals& g = shell::globals();
    const std::string dir = companyFolder();
    const std::string zarel = paths::resolve(paths::join({dir, "zarel"}));
    // Tax in either the working year or the next keeps the employee, and a deletion takes the rows
    // of both.
    const std::vector<std::string> years = {g.xyear, shell::nyear(g.xyear)};
    for (const PickRow& row : ticked) {
        // Set before the checks, so after the loop the global names the last ticked employee even
        // if that one was kept.
        g.xcode = row.code;
        std::optional<std::string> taxed;
        try {
            taxed = taxYear(dir, zarel, row.code, years);
        } catch (const dbf::DbfError& e) {
            say(ask, "The tax deducted from " + q(row.code) + " could not be read, so the employee is kept.\n" + q(e.what()),
                ui::style::Exclamation);
            out.refused.push_back(row.code);
            continue;
        }
        if (taxed) {
            say(ask, "Tax has been deducted from Employee " + q(row.code) + " " + q(row.name) + " in " + q(*taxed) +
                    "\nUnable to Delete",
                ui::style::Information);
            out.refused.push_back(row.code);
            continue;
        }
        // An answer other than Yes leaves the employee in neither result list.
        if (say(ask, "Are you Sure to delete " + q(row.code), ui::style::YesNo + ui::style::Question) !=
            ui::answer::Yes)
            continue;
        try {
            removeEmployeeRows(zarel, row.code, years);
            // Recorded once the commit has returned, so a deletion that throws is listed as
            // refused instead.
            out.deleted.push_back(row.code);
        } catch (const dbf::DbfError& e) {
            say(ask, "The employee " + q(row.code) + " could not be deleted.\n" + q(e.what()), ui::style::Exclamation);
            out.refused.push_back(row.code);
        }
    }
    return out;
}

}  // namespace tav::company
