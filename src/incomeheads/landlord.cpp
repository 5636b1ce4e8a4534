/*
 * Keeps the names and PANs of up to four landlords in an employee's `salary` table and decides how
 * their boxes open one after another. LandlordEntry follows the typing: its methods get the
 * current texts and answer with a box name or nothing, while it remembers which pairs are enabled
 * and whether the window may close. Reading and storing both go through ownRow(), so they meet the
 * same row. Pairs count from 0 in the code but from 1 in box and field names.
 */
#include "incomeheads/landlord.h"

#include "incomeheads/tds16a.h"
#include "platform/dbf/table.h"
#include "platform/dbf/together.h"
#include "salaryform/empselc.h"
#include "shell/wpstc_format.h"
#include "taxengine/rows.h"

namespace tav::incomeheads {

namespace rows = taxengine::rows;
using dbf::Table;

// Right-aligns the rent in ten places: 96000 gets five blanks in front. A longer number is kept
// whole.
std::string landlordCaption(Decimal rent) {
    std::string n = std::to_string(rent.toInt());
    if (n.size() < 10) n.insert(0, 10 - n.size(), ' ');
    return "LANDLOARD DETAILS - TOTAL RENT PAID Rs. " + n;
}

bool Landlords::complete(int pair) const {
    return !rows::trimmed(name[size_t(pair)]).empty() && !rows::trimmed(pan[size_t(pair)]).empty();
}

LandlordEntry::LandlordEntry(const Landlords& stored) {
    // A pair opens when the one before it has both name and PAN: with pairs 0 and 1 complete, 1
    // and 2 are enabled.
    for (int k = 1; k < 4; ++k) enabled_[size_t(k)] = stored.complete(k - 1);
}

std::optional<std::string> LandlordEntry::leftName(int pair, const Landlords& now) {
    // A first name without a PAN blocks closing until leftPan() finds both.
    if (pair == 0) closable_ = rows::trimmed(now.name[0]).empty();
    return std::nullopt;
}

std::optional<std::string> LandlordEntry::leftPan(int pair, const Landlords& now) {
    const bool named = !rows::trimmed(now.name[size_t(pair)]).empty();
    const bool panned = !rows::trimmed(now.pan[size_t(pair)]).empty();
    if (pair == 0 && named && !panned) {
        closable_ = false;
        return std::string("nlandlord1");
    }
    if (named && panned) {
        if (pair == 0) closable_ = true;
        // The last pair, 3, has no successor to open.
        if (pair < 3) enabled_[size_t(pair + 1)] = true;
    }
    return std::nullopt;
}

std::optional<std::string> LandlordEntry::enteredName(int pair, const Landlords& now) const {
    // The zero-based `pair` equals the one-based number of the pair before: for 2 the empty
    // `pan[1]` is box "plandlord2".
    if (pair > 0 && rows::trimmed(now.pan[size_t(pair - 1)]).empty()) return "plandlord" + std::to_string(pair);
    return std::nullopt;
}

std::optional<std::string> LandlordEntry::enteredPan(int pair, const Landlords& now) const {
    if (rows::trimmed(now.name[size_t(pair)]).empty()) return "nlandlord" + std::to_string(pair + 1);
    return std::nullopt;
}

namespace {

// The first unnamed row of the year: the own row, whatever follows it.
std::optional<uint32_t> ownRow(const Table& t, const std::string& year) {
    for (uint32_t r : rows::ofYear(t, year))
        if (rows::trimmed(t.record(r).text("name")).empty()) return r;
    return std::nullopt;
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

std::optional<Landlords> readLandlords(const taxengine::Run& run) {
    if (auto missing = missingEmployeeTable(run, "salary")) throw dbf::DbfError(*missing);
    const std::string path = Table::resolve(run.employeeTable("salary"));
    // The table opened for the count is released before the columns are added, and the file is
    // opened anew below to see them.
    if (Table::open(path).fieldCount() == 230) salaryform::addColumnsAtCount(path, "salary", 230);
    const Table t = Table::open(path);
    if (!t.hasField("nlandlord4") || !t.hasField("plandlord4"))
        throw dbf::DbfError("The table salary of employee " + run.code + " has no landlord fields.");
    const auto r = ownRow(t, run.year);
    if (!r) return std::nullopt;
    const auto rec = t.record(*r);
    Landlords l;
    for (int i = 0; i < 4; ++i) {
        l.name[size_t(i)] = trimRight(rec.text("nlandlord" + std::to_string(i + 1)));
        l.pan[size_t(i)] = trimRight(rec.text("plandlord" + std::to_string(i + 1)));
    }
    return l;
}

bool storeLandlords(const taxengine::Run& run, const Landlords& l) {
    dbf::WriteGroup group(run.company);   // a failed write is heard, not swallowed
    Table t = Table::open(run.employeeTable("salary"));
    const auto r = ownRow(t, run.year);
    // Without an own row nothing is written or committed.
    if (!r) return false;
    dbf::Assignments v;
    for (int i = 0; i < 4; ++i) {
        v.push_back({"nlandlord" + std::to_string(i + 1), l.name[size_t(i)]});
        v.push_back({"plandlord" + std::to_string(i + 1), l.pan[size_t(i)]});
    }
    t.replace(*r, v);
    // Closed before the commit, so the group ends with the table's write finished.
    t.close();
    group.commit();
    return true;
}

}  // namespace tav::incomeheads
