#include "masters/otmast95.h"

#include <algorithm>
#include <cctype>

#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/ui/messagebox.h"
#include "schema/layouts.h"
#include "schema/schema.h"
#include "schema/calendar.h"
#include "shell/wpstc_dates.h"

namespace tav::masters {

namespace {

// The under-section lists. Positions are what `ussecl` stores, so entries are only
// ever added at the end.
const std::vector<std::string> kUnderSectionsFrom2024 = {
    "194E",  "195",   "196A",  "196B", "196C", "196D", "194LB", "194LC(2)(i) & (ia)-  LC1", "194LC(2)(ib)-  LC2",
    "194LC(2)(ic)-  LC3", "194LD", "194LBB", "194LBC", "194T"};
const std::vector<std::string> kUnderSectionsEarlier = {"194E", "195",   "196A",  "196B",   "196C",  "196D",
                                                        "194LB", "194LC", "194LD", "194LBB", "194LBC"};

// The list of each year; a year outside the calendar has the earlier list.
const calendar::Rule<const std::vector<std::string>*> kUnderSectionYears[] = {
    {2010, &kUnderSectionsEarlier, "s. 194LC"},
    {2024, &kUnderSectionsFrom2024, "s. 194LC(2), Finance Act 2023"},
};

}  // namespace

// ---------------------------------------------------------------- rules

int status195FromPan(std::string_view pan) {
    const std::string p = trimmed(pan);
    if (p.size() < 4) return 10;
    switch (std::toupper((unsigned char)p[3])) {
    case 'P': return 2;
    case 'C': return 1;
    case 'H': return 3;
    case 'F': return 7;
    default: return 10;
    }
}

int countryCodeOfPosition(int position) {
    if (position <= 0) return 0;
    return position <= 99 ? position : position + 1;
}

int countryPositionOfCode(int code) {
    if (code <= 0) return 0;
    return code <= 99 ? code : code - 1;
}

const std::vector<std::string>& underSections(std::string_view year) {
    const auto* r = calendar::ruleFor(kUnderSectionYears, year);
    return r ? *r->value : kUnderSectionsEarlier;
}

std::string storedUnderSection(std::string_view entry) {
    return trimmed(entry.size() > 5 ? entry.substr(entry.size() - 5) : entry);
}

void patchNonResidentColumns(const std::string& otMastPath) {
    using schema::Folder;
    dbf::WriteGroup group(dbf::tableFolder(otMastPath));   // the new layout stored whole, a failed write heard
    dbf::Table t = dbf::Table::open(otMastPath, dbf::OpenMode::Exclusive);
    const dbf::FieldList current = t.fields();
    dbf::FieldList add;
    if (current.size() == 25) add = schema::columnsToAdd("ot_mast", Folder::Company, current);
    dbf::FieldList combined = current;
    combined.insert(combined.end(), add.begin(), add.end());
    if (combined.size() == 29) {
        const dbf::FieldList more = schema::columnsToAdd("ot_mast", Folder::Company, combined);
        add.insert(add.end(), more.begin(), more.end());
    }
    std::vector<std::pair<std::string, dbf::FieldDef>> change;
    for (dbf::FieldDef& f : add)
        if (upper(f.name) == "USSECL") f.width = std::max(f.width, 2);
    for (const dbf::FieldDef& f : current)
        if (upper(f.name) == "USSECL" && f.width < 2) change.push_back({f.name, {f.name, 'N', 2, 0, f.nullable}});
    if (!add.empty() || !change.empty()) t.alter(add, change);
    t.close();
    group.commit();
}

int carryForwardAbroadDetails(const std::string& otMastPath, std::string_view year, std::string_view section) {
    dbf::WriteGroup group(dbf::tableFolder(otMastPath));   // every master filled, or none
    dbf::Table t = dbf::Table::open(otMastPath);
    const int y = t.fieldIndex("year"), s = t.fieldIndex("section"), c = t.fieldIndex("ocode"),
              p = t.fieldIndex("panno"), country = t.fieldIndex("country");
    if (country < 0) return 0;
    const std::string working = trimmed(year), previous = shell::prev(working);
    std::vector<uint32_t> open, earlier;
    for (uint32_t recno : t.rows()) {
        const dbf::RecordView r = t.record(recno);
        if (!sameSection(r.text(s), section)) continue;
        const std::string ry = trimmed(r.text(y));
        if (ry == working && r.number(country).isZero()) open.push_back(recno);
        else if (ry == previous) earlier.push_back(recno);
    }
    int filled = 0;
    for (uint32_t recno : open) {
        const dbf::RecordView r = t.record(recno);
        const std::string code = trimmed(r.text(c)), pan = trimmed(r.text(p));
        auto from = std::find_if(earlier.begin(), earlier.end(), [&](uint32_t e) {
            const dbf::RecordView er = t.record(e);
            return trimmed(er.text(c)) == code && trimmed(er.text(p)) == pan;
        });
        if (from == earlier.end()) continue;
        const dbf::RecordView er = t.record(*from);
        t.replace(recno, {{"country", er.get("country")},
                          {"nature", er.get("nature")},
                          {"ussec", er.get("ussec")},
                          {"ussecl", er.get("ussecl")}});
        ++filled;
    }
    t.close();
    group.commit();
    return filled;
}

// ---------------------------------------------------------------- the master

// Leaving the name leaves the focus where the user sends it; a PAN that passed sends
// it to the status list.
NonResidentMaster::NonResidentMaster(ui::Ask ask)
    : DeducteeMaster({&status195FromPan, Box::None, Box::Status, int(kNonResidentBases.size())}, std::move(ask)) {
    status = 2;
    placeholderPos = 1;
}

std::string NonResidentMaster::caption() const { return "Master Maintenance - " + desc_; }

Step NonResidentMaster::open() {
    const std::string path = otMastPath();
    patchNonResidentColumns(path);
    schema::buildTags(schema::table("ot_mast", schema::Folder::Company), path, {"yearocod"});
    carryForwardAbroadDetails(path, year_, section_);

    countries_ = countryList(app_);
    natures_ = natureList(app_);
    // the default country only where the list reaches it
    countryPos = int(countries_.size()) >= kDefaultCountryPosition ? kDefaultCountryPosition : 0;
    typedCountry = 0;
    naturePos = natures_.empty() ? 0 : 1;
    basis = 1;
    enableFor(1);
    boxes.lrate = Decimal();
    status = 2;
    underSectionPos = 2;
    placeholdersShown = false;
    placeholderPos = 1;
    return readyForEntry();
}

void NonResidentMaster::clearOwnBoxes() {
    for (std::string* s : {&boxes.email, &boxes.contact, &boxes.address, &boxes.taxid}) s->clear();
    typedCountry = 0;
}

void NonResidentMaster::enableFor(int basisPos) {
    rateBoxesEnabled = basisPos == 1 || basisPos == 4;
    lowRateEnabled = basisPos == 2;
}

Step NonResidentMaster::applyTdsAt(int position, bool byPick) {
    basis = position >= 1 && position <= 4 ? position : 1;
    enableFor(basis);
    switch (basis) {
    case 2:
        boxes.trate = boxes.surcharge = boxes.cess = boxes.total = Decimal();
        return {byPick ? Box::CertNo : Box::LowRate};
    case 3:
        boxes.trate = boxes.surcharge = boxes.cess = boxes.total = boxes.lrate = Decimal();
        return {Box::CertNo};
    default:   // full rate, or the rate of a tax treaty
        boxes.lrate = Decimal();
        boxes.certNo.clear();
        return {Box::Rate};
    }
}

void NonResidentMaster::recomputeTotal() {
    boxes.total = boxes.trate + boxes.surcharge + boxes.cess + boxes.lrate;
}

// Only the length: the format was checked when the box was left.
void NonResidentMaster::checkPan(Faults& f) const {
    if (checkPanGiven(f) && trimmed(boxes.pan).size() < 10) f.add(otmasttext::PanImproper, Box::Pan);
}

// One message with an OK button; the focus to the first faulty box.
Step NonResidentMaster::refusal(const Faults& f) const {
    if (f.lines.empty()) return {};
    say(f.text(), ui::style::Ok + ui::style::Exclamation);
    return {f.first};
}

Step NonResidentMaster::checkSave() {
    Faults f;
    checkCode(f);
    checkName(f);
    checkPan(f);
    return refusal(f);
}

Step NonResidentMaster::save() {
    if (Step refused = checkSave(); refused.focus != Box::None) return refused;
    writeRow(0);
    return backToAdding();
}

void NonResidentMaster::addOwnFields(dbf::Assignments& a, bool appending) const {
    // the section stays on Modify
    if (appending) a.push_back({"section", dbf::Value(section_)});
    const std::vector<std::string>& list = underSectionList();
    const bool underPicked = underSectionPos >= 1 && underSectionPos <= int(list.size());
    a.push_back({"country", dbf::Value(countryTyped() ? typedCountry : countryCodeOfPosition(countryPos))});
    a.push_back({"nature", dbf::Value(naturePos)});
    a.push_back({"ussec", dbf::Value(underPicked ? storedUnderSection(list[size_t(underSectionPos - 1)]) : std::string())});
    a.push_back({"ussecl", dbf::Value(underPicked ? underSectionPos : 0)});
    a.push_back({"email", dbf::Value(trimmed(boxes.email))});
    a.push_back({"contact", dbf::Value(trimmed(boxes.contact))});
    a.push_back({"address", dbf::Value(trimmed(boxes.address))});
    a.push_back({"taxid", dbf::Value(trimmed(boxes.taxid))});
}

Step NonResidentMaster::checkModify() {
    Faults f;
    checkName(f);
    checkPan(f);
    return refusal(f);
}

Step NonResidentMaster::modify() {
    if (mode_ != Mode::Modify || shown_ == 0) return {};
    if (Step refused = checkModify(); refused.focus != Box::None) return refused;
    writeRow(shown_);
    return backToAdding();
}

// A master with payments is kept and the window stays, back in add mode.
Step NonResidentMaster::checkDelete() {
    if (shown_ == 0) return {};
    if (!shownHasPayments()) return {};
    say(otmasttext::EntryExists, ui::style::Ok + ui::style::Stop);
    clearToAdd();
    return {Box::List};
}

Step NonResidentMaster::deleteMaster() {
    if (shown_ == 0) return {};
    if (Step refused = checkDelete(); refused.focus != Box::None) return refused;
    deleteShown();
    return backToAdding();
}

void NonResidentMaster::showOwn(const StoredMaster& r) {
    // shown from the PAN, whatever was stored
    status = status195FromPan(boxes.pan);
    typedCountry = int(r.number("country").toInt());
    countryPos = countryPositionOfCode(typedCountry);
    if (countryPos > int(countries_.size())) countryPos = 0;
    naturePos = int(r.number("nature").toInt());
    if (naturePos < 1 || naturePos > int(natures_.size())) naturePos = 0;
    underSectionPos = int(r.number("ussecl").toInt());
    if (underSectionPos < 1 || underSectionPos > int(underSectionList().size())) underSectionPos = 0;
    boxes.email = r.text("email");
    boxes.contact = r.text("contact");
    boxes.address = r.text("address");
    boxes.taxid = r.text("taxid");
    enableFor(basis);
}

}  // namespace tav::masters
