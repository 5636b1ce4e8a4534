/*
 * Holds what both deductee masters share: searches and deletion in the `ot_mast` table, and the
 * state behind an entry window. The constructor takes company, year and section from the globals,
 * readMasters() fills the list, showMaster() loads one of its rows into the boxes and writeRow()
 * stores the boxes. The mode, the record number and the code of the row shown tell what the boxes
 * stand for. Steps that lead the user return the box to go to next. Both writers work inside a
 * WriteGroup and commit after closing the table, so an exception on the way skips the commit.
 */
#include "masters/otmastcommon.h"

#include <QString>

#include <algorithm>
#include <cctype>

#include "masters/shippedlists.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "platform/strings/strings.h"
#include "shell/globals.h"
#include "shell/wpstc_format.h"

namespace tav::masters {

namespace {

using strings::rtrimmed;

// The section as `xsec` and the `section` field hold it: four characters.
std::string fourCharacters(std::string_view code) {
    // Longer codes are cut and shorter ones padded: "194LBB" becomes "194L", "195" becomes "195 "
    // and an empty code becomes four blanks.
    std::string s(code.substr(0, std::min<size_t>(4, code.size())));
    s.resize(4, ' ');
    return s;
}

std::string companyFolder(const std::string& app, const std::string& ccode) {
    // The code becomes part of a path, so a refused one throws before a path is built from it.
    if (!paths::isSafeCode(ccode)) throw dbf::DbfError(paths::refusedCodeMessage("company code", ccode));
    return paths::join({app, ccode});
}

}  // namespace

// ---------------------------------------------------------------- rules

std::string properCase(std::string_view text) { return shell::proper(trimmed(text)); }

bool isPanPlaceholder(std::string_view pan) {
    const std::string p = trimmed(pan);
    // Letter case counts in this comparison, so a PAN should be put in capitals first, as
    // leavePan() does.
    return std::find(kPanPlaceholders.begin(), kPanPlaceholders.end(), p) != kPanPlaceholders.end();
}

// ---------------------------------------------------------------- table steps

std::vector<MasterRow> mastersOf(const std::string& otMastPath, std::string_view year, std::string_view section,
                                 bool byCode) {
    std::vector<MasterRow> out;
    // A company without the table yet has an empty list; that is not an error.
    if (!dbf::Table::exists(otMastPath)) return out;
    const dbf::Table t = dbf::Table::open(otMastPath);
    const int y = t.fieldIndex("year"), s = t.fieldIndex("section"), c = t.fieldIndex("ocode"),
              n = t.fieldIndex("name");
    const std::string wantYear = trimmed(year);
    t.forEach([&](const dbf::RecordView& r) {
        if (trimmed(r.text(y)) != wantYear || !sameSection(r.text(s), section)) return;
        // The record number is kept so that showMaster() can open this very row later.
        out.push_back({r.recno(), trimmed(r.text(c)), trimmed(r.text(n))});
    });
    // Rows with equal keys keep their table order. The comparison goes by bytes, so "Z" comes
    // before "a".
    std::stable_sort(out.begin(), out.end(), [byCode](const MasterRow& a, const MasterRow& b) {
        return byCode ? a.code < b.code : a.name < b.name;
    });
    return out;
}

// No section is asked for: a code counts as used in a year whatever section it stands under. The
// first matching row answers, with its section as stored, which checkCode() adds to its message.
std::optional<std::string> sectionOfCode(const std::string& otMastPath, std::string_view year, std::string_view code) {
    if (!dbf::Table::exists(otMastPath)) return std::nullopt;
    const dbf::Table t = dbf::Table::open(otMastPath);
    const int y = t.fieldIndex("year"), s = t.fieldIndex("section"), c = t.fieldIndex("ocode");
    const std::string wantYear = trimmed(year), wantCode = trimmed(code);
    for (uint32_t recno : t.rows()) {
        const dbf::RecordView r = t.record(recno);
        if (trimmed(r.text(y)) == wantYear && trimmed(r.text(c)) == wantCode) return std::string(r.raw(s));
    }
    return std::nullopt;
}

bool paymentExists(const std::string& appFolder, const std::string& ccode, std::string_view section,
                   std::string_view year, std::string_view code) {
    const std::optional<std::string> part = paths::sectionPathPart(section, shippedSectionCodes(appFolder));
    // A refused section throws instead of returning false, because false would be read as "no
    // payments".
    if (!part) throw dbf::DbfError(paths::refusedSectionMessage(section));
    const std::string path = paths::join({companyFolder(appFolder, ccode), *part});
    // A payment table that does not exist, or lacks one of the two columns, holds no payment for
    // the code and gives false.
    if (!dbf::Table::exists(path)) return false;
    const dbf::Table t = dbf::Table::open(path);
    const int y = t.fieldIndex("year"), c = t.fieldIndex("ocode");
    if (y < 0 || c < 0) return false;
    const std::string wantYear = trimmed(year), wantCode = trimmed(code);
    return t.count([&](const dbf::RecordView& r) {
               return trimmed(r.text(y)) == wantYear && trimmed(r.text(c)) == wantCode;
           }) > 0;
}

int deleteMasterRows(const std::string& otMastPath, std::string_view year, std::string_view section,
                     std::string_view code) {
    dbf::WriteGroup group(dbf::tableFolder(otMastPath));   // every row of the master goes, or none
    dbf::Table t = dbf::Table::open(otMastPath);
    const int y = t.fieldIndex("year"), s = t.fieldIndex("section"), c = t.fieldIndex("ocode");
    const std::string wantYear = trimmed(year), wantCode = trimmed(code);
    int n = 0;
    for (uint32_t recno : t.rows()) {
        const dbf::RecordView r = t.record(recno);
        // The section is part of the match, so rows with the same year and code under another
        // section stay.
        if (trimmed(r.text(y)) == wantYear && trimmed(r.text(c)) == wantCode && sameSection(r.text(s), section)) {
            t.remove(recno);
            ++n;
        }
    }
    // The table is closed first, so that the commit comes after the last change to it. With no
    // match the group is still committed and 0 is returned.
    t.close();
    group.commit();
    return n;
}

// A column the table does not have reads as empty, so a row of a table with fewer columns can
// still be shown; number() gives a default Decimal then.
std::string StoredMaster::text(const char* field) const {
    const int i = table_.fieldIndex(field);
    return i < 0 ? std::string() : trimmed(record_.text(i));   // a null reads as empty
}

Decimal StoredMaster::number(const char* field) const {
    const int i = table_.fieldIndex(field);
    return i < 0 ? Decimal() : record_.number(i);
}

// ---------------------------------------------------------------- the master

std::string DeducteeMaster::Faults::text() const {
    std::string out;
    for (const std::string& l : lines) {
        if (!out.empty()) out += '\n';
        out += l;
    }
    return out;
}

DeducteeMaster::DeducteeMaster(const Rules& rules, ui::Ask ask) : rules_(rules), ask_(std::move(ask)) {
    const shell::Globals& g = shell::globals();
    // The globals are copied here, so later changes to them do not reach this object through these
    // fields. A working folder that is set comes before the program folder.
    app_ = g.xwdir.empty() ? paths::appDir() : g.xwdir;
    ccode_ = g.xccode;
    year_ = g.xyear;
    section_ = fourCharacters(g.xsec);
    desc_ = rtrimmed(g.xsecd);
}

std::string DeducteeMaster::otMastPath() const { return paths::join({companyFolder(app_, ccode_), "ot_mast"}); }

void DeducteeMaster::readMasters() { masters_ = mastersOf(otMastPath(), year_, section_, sortByCode); }

Step DeducteeMaster::readyForEntry() {
    // Set before readMasters(), which sorts by this flag; the list is back in name order.
    sortByCode = false;
    readMasters();
    mode_ = Mode::Add;
    listEnabled = true;
    return {Box::Code};
}

void DeducteeMaster::clearToAdd() {
    MasterBoxes& b = entry();
    b.code.clear();
    b.name.clear();
    b.pan.clear();
    b.certNo.clear();
    clearOwnBoxes();
    placeholdersShown = false;
    mode_ = Mode::Add;
    // Record number 0 stands for no stored row; writeRow() takes it as a row to append.
    shown_ = 0;
    listEnabled = true;
}

Step DeducteeMaster::backToAdding() {
    clearToAdd();
    sortByCode = false;
    readMasters();
    return {Box::List};
}

// ---- boxes

void DeducteeMaster::leaveCode() { entry().code = upper(trimmed(entry().code)); }

Step DeducteeMaster::enterName() {
    // Just a new master needs this check; in the other modes the code came from a stored row.
    if (mode_ == Mode::Add && trimmed(entry().code).empty()) {
        say(otmasttext::CodeBlank, ui::style::Exclamation);
        return {Box::Code};
    }
    return {};
}

Step DeducteeMaster::leaveName() {
    // The name is tested as typed, and one that passes is then put in proper case.
    if (!strings::isCleanName(entry().name)) {
        say(strings::uncleanNameMessage(otmasttext::NameBox), ui::style::Exclamation);
        return {Box::Name};
    }
    entry().name = properCase(entry().name);
    return {rules_.afterName};
}

Step DeducteeMaster::leavePan() {
    MasterBoxes& b = entry();
    b.pan = upper(trimmed(b.pan));
    // An empty PAN opens the placeholder list at its first entry, and the status follows from the
    // empty text; by status195FromPan() that would be 10.
    if (b.pan.empty()) {
        placeholdersShown = true;
        placeholderPos = 1;
        status = rules_.statusFromPan(b.pan);
        return {Box::Placeholders};
    }
    // A placeholder is let through without panchk(), which is there for real PANs. If panchk()
    // refuses, the focus returns to the box and the status keeps its former value.
    if (!isPanPlaceholder(b.pan) && !shell::panchk(b.pan)) return {Box::Pan};
    status = rules_.statusFromPan(b.pan);
    return {rules_.afterPan};
}

Step DeducteeMaster::pickPlaceholder(int position) {
    // Positions count from 1, so 2 takes array entry 1. One outside the list, such as 0, falls
    // back to the first entry.
    if (position < 1 || position > int(kPanPlaceholders.size())) position = 1;
    placeholderPos = position;
    entry().pan = std::string(kPanPlaceholders[size_t(position - 1)]);
    placeholdersShown = false;
    status = rules_.statusFromPan(entry().pan);
    return {Box::Status};
}

// ---- checks

void DeducteeMaster::checkCode(Faults& f) {
    const std::string code = upper(trimmed(entry().code));
    if (code.empty()) {
        f.add(otmasttext::CodeBlank, Box::Code);
        return;
    }
    if (std::optional<std::string> used = sectionOfCode(otMastPath(), year_, code)) {
        f.add(otmasttext::CodeUsed + *used, Box::Code);
        // The code is cleared after the message is made, so the user starts again with an empty
        // box. This is why the method, unlike checkName(), is not const.
        entry().code.clear();
    }
}

void DeducteeMaster::checkName(Faults& f) const {
    if (trimmed(entry().name).empty()) f.add(otmasttext::NameBlank, Box::Name);
    else if (!strings::isCleanName(entry().name))
        f.add("=> " + strings::uncleanNameMessage(otmasttext::NameBox), Box::Name);
}

// The answer tells the caller whether there is a PAN to examine further, so a blank one need not
// gather more than this fault.
bool DeducteeMaster::checkPanGiven(Faults& f) const {
    if (!trimmed(entry().pan).empty()) return true;
    f.add(otmasttext::PanBlank, Box::Pan);
    return false;
}

// ---- buttons

void DeducteeMaster::writeRow(uint32_t recno) {
    const MasterBoxes& b = entry();
    dbf::Assignments a;
    // Company, year and code are written just for a new row. A replace leaves them as stored, so a
    // changed code box cannot rename a master.
    if (recno == 0) {
        a.push_back({"ccode", dbf::Value(ccode_)});
        a.push_back({"year", dbf::Value(year_)});
        a.push_back({"ocode", dbf::Value(upper(trimmed(b.code)))});
    }
    a.push_back({"name", dbf::Value(properCase(b.name))});
    a.push_back({"panno", dbf::Value(upper(trimmed(b.pan)))});
    a.push_back({"status", dbf::Value(status)});
    a.push_back({"tds_r_at", dbf::Value(basis)});
    // The four rates are stored apart and also summed into `total_rat`: 20, 1, 0.8 and 0 give
    // 21.8. The total box itself is not written.
    a.push_back({"trate", dbf::Value(b.trate)});
    a.push_back({"surcharge", dbf::Value(b.surcharge)});
    a.push_back({"cess", dbf::Value(b.cess)});
    a.push_back({"lrate", dbf::Value(b.lrate)});
    // the stored parts, whatever the Total Rate box shows
    a.push_back({"total_rat", dbf::Value(b.trate + b.surcharge + b.cess + b.lrate)});
    a.push_back({"cert_no", dbf::Value(trimmed(b.certNo))});
    addOwnFields(a, recno == 0);

    dbf::WriteGroup group(companyFolder(app_, ccode_));   // durable, and a failed write heard
    dbf::Table t = dbf::Table::open(otMastPath());
    if (recno == 0) t.append(a);
    else t.replace(recno, a);
    t.close();
    group.commit();
}

bool DeducteeMaster::shownHasPayments() const {
    // Goes by the code remembered when the row was loaded, not by the code box, which may have
    // changed since. deleteShown() uses the same one, so check and deletion concern the same
    // master.
    return masters::paymentExists(app_, ccode_, section_, year_, shownCode_);
}

void DeducteeMaster::deleteShown() { deleteMasterRows(otMastPath(), year_, section_, shownCode_); }

Step DeducteeMaster::cancel() {
    // The list is neither read again nor put back in name order here, unlike in backToAdding().
    clearToAdd();
    return {Box::Code};
}

// ---- the list

Step DeducteeMaster::showMaster(size_t row, bool forModify) {
    // A row outside the list gives a default step and leaves boxes and mode as they were.
    if (row >= masters_.size()) return {};
    {
        // The inner block ends the table's life before the mode changes; the StoredMaster reads
        // through the table and must not outlive it.
        const dbf::Table t = dbf::Table::open(otMastPath());
        const StoredMaster r(t, masters_[row].recno);
        MasterBoxes& b = entry();
        b.code = r.text("ocode");
        b.name = r.text("name");
        b.pan = r.text("panno");
        b.trate = r.number("trate");
        b.surcharge = r.number("surcharge");
        b.cess = r.number("cess");
        b.total = r.number("total_rat");
        const int stored = int(r.number("tds_r_at").toInt());
        // A stored basis outside the list falls back to 1: with four bases, 0 and 5 become 1 while
        // 4 stays.
        basis = stored >= 1 && stored <= rules_.bases ? stored : 1;
        b.lrate = r.number("lrate");
        b.certNo = r.text("cert_no");
        placeholdersShown = false;
        showOwn(r);
    }
    shown_ = masters_[row].recno;
    // Taken from the box while it still holds the stored code; payments and deletion go by it
    // later.
    shownCode_ = entry().code;
    if (forModify) {
        mode_ = Mode::Modify;
        // The list is closed while a master is being changed, so no other row can be picked under
        // the edit. Viewing leaves it as it is.
        listEnabled = false;
        return {Box::Name};
    }
    mode_ = Mode::View;
    return {};
}

Step DeducteeMaster::setSort(bool byCode) {
    sortByCode = byCode;
    readMasters();
    return {Box::List};
}

}  // namespace tav::masters
