#include "masters/otmast95.h"

#include <QString>

#include <algorithm>
#include <cctype>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/layouts.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"

namespace tav::masters {

namespace {

void say(const std::string& text, int flags) { ui::messagebox(QString::fromStdString(text), flags); }

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        if (!out.empty()) out += '\n';
        out += l;
    }
    return out;
}

// The under-section lists. Positions are what `ussecl` stores, so entries are only
// ever added at the end.
const std::vector<std::string> kUnderSectionsFrom2024 = {
    "194E",  "195",   "196A",  "196B", "196C", "196D", "194LB", "194LC(2)(i) & (ia)-  LC1", "194LC(2)(ib)-  LC2",
    "194LC(2)(ic)-  LC3", "194LD", "194LBB", "194LBC", "194T"};
const std::vector<std::string> kUnderSectionsEarlier = {"194E", "195",   "196A",  "196B",   "196C",  "196D",
                                                        "194LB", "194LC", "194LD", "194LBB", "194LBC"};

// The years that have a list of their own; every other year has the earlier list.
struct YearList {
    std::string_view year;
    const std::vector<std::string>* list;
};
const YearList kUnderSectionYears[] = {
    {"2024-25", &kUnderSectionsFrom2024},
    {"2025-26", &kUnderSectionsFrom2024},
    {"2026-27", &kUnderSectionsFrom2024},
};

std::string companyFolder(const std::string& app, const std::string& ccode) {
    if (!paths::isSafeCode(ccode)) throw dbf::DbfError(paths::refusedCodeMessage("company code", ccode));
    return paths::join({app, ccode});
}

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
    for (const YearList& y : kUnderSectionYears)
        if (y.year == year) return *y.list;
    return kUnderSectionsEarlier;
}

std::string storedUnderSection(std::string_view entry) {
    return trimmed(entry.size() > 5 ? entry.substr(entry.size() - 5) : entry);
}

void patchNonResidentColumns(const std::string& otMastPath) {
    using schema::Folder;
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
        if (upperCase(f.name) == "USSECL") f.width = std::max(f.width, 2);
    for (const dbf::FieldDef& f : current)
        if (upperCase(f.name) == "USSECL" && f.width < 2) change.push_back({f.name, {f.name, 'N', 2, 0, f.nullable}});
    if (!add.empty() || !change.empty()) t.alter(add, change);
    t.close();
}

int carryForwardAbroadDetails(const std::string& otMastPath, std::string_view year, std::string_view section) {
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
    return filled;
}

// ---------------------------------------------------------------- the master

NonResidentMaster::NonResidentMaster() {
    const shell::Globals& g = shell::globals();
    app_ = g.xwdir.empty() ? paths::appDir() : g.xwdir;
    ccode_ = g.xccode;
    year_ = g.xyear;
    section_ = g.xsec.substr(0, std::min<size_t>(4, g.xsec.size()));
    section_.resize(4, ' ');
    desc_ = g.xsecd;
    while (!desc_.empty() && desc_.back() == ' ') desc_.pop_back();
}

std::string NonResidentMaster::otMastPath() const { return paths::join({companyFolder(app_, ccode_), "ot_mast"}); }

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
    naturePos = natures_.empty() ? 0 : 1;
    basis = 1;
    enableFor(1);
    boxes.lrate = Decimal();
    status = 2;
    underSectionPos = 2;
    placeholdersShown = false;
    placeholderPos = 1;
    sortByCode = false;
    readMasters();
    mode_ = Mode::Add;
    listEnabled = true;
    return {Box::Code};
}

void NonResidentMaster::readMasters() { masters_ = mastersOf(otMastPath(), year_, section_, sortByCode); }

void NonResidentMaster::clearEntry() {
    for (std::string* s : {&boxes.code, &boxes.name, &boxes.pan, &boxes.certNo, &boxes.email, &boxes.contact,
                           &boxes.address, &boxes.taxid})
        s->clear();
    placeholdersShown = false;
}

void NonResidentMaster::enableFor(int basisPos) {
    rateBoxesEnabled = basisPos == 1 || basisPos == 4;
    lowRateEnabled = basisPos == 2;
}

void NonResidentMaster::leaveCode() { boxes.code = upperCase(trimmed(boxes.code)); }

Step NonResidentMaster::enterName() {
    if (mode_ == Mode::Add && trimmed(boxes.code).empty()) {
        say(otmasttext::CodeBlank, ui::style::Exclamation);
        return {Box::Code};
    }
    return {};
}

void NonResidentMaster::leaveName() { boxes.name = properCase(boxes.name); }

Step NonResidentMaster::leavePan() {
    boxes.pan = upperCase(trimmed(boxes.pan));
    if (boxes.pan.empty()) {
        placeholdersShown = true;
        placeholderPos = 1;
        status = 10;
        return {Box::Placeholders};
    }
    if (!isPanPlaceholder(boxes.pan) && !shell::panchk(boxes.pan)) return {Box::Pan};
    status = status195FromPan(boxes.pan);
    return {Box::Status};
}

Step NonResidentMaster::pickPlaceholder(int position) {
    if (position < 1 || position > int(kPanPlaceholders.size())) position = 1;
    placeholderPos = position;
    boxes.pan = std::string(kPanPlaceholders[size_t(position - 1)]);
    placeholdersShown = false;
    status = status195FromPan(boxes.pan);
    return {Box::Status};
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

NonResidentMaster::Faults NonResidentMaster::saveFaults() {
    Faults f;
    const std::string code = upperCase(trimmed(boxes.code));
    if (code.empty()) {
        f.add(otmasttext::CodeBlank, Box::Code);
    } else if (std::optional<std::string> used = sectionOfCode(otMastPath(), year_, code)) {
        f.add(otmasttext::CodeUsed + *used, Box::Code);
        boxes.code.clear();
    }
    if (trimmed(boxes.name).empty()) f.add(otmasttext::NameBlank, Box::Name);
    const std::string pan = trimmed(boxes.pan);
    if (pan.empty()) f.add(otmasttext::PanBlank, Box::Pan);
    else if (pan.size() < 10) f.add(otmasttext::PanImproper, Box::Pan);
    return f;
}

NonResidentMaster::Faults NonResidentMaster::modifyFaults() const {
    Faults f;
    if (trimmed(boxes.name).empty()) f.add(otmasttext::NameBlank, Box::Name);
    const std::string pan = trimmed(boxes.pan);
    if (pan.empty()) f.add(otmasttext::PanBlank, Box::Pan);
    else if (pan.size() < 10) f.add(otmasttext::PanImproper, Box::Pan);
    return f;
}

Step NonResidentMaster::checkSave() {
    const Faults f = saveFaults();
    if (f.lines.empty()) return {};
    say(joined(f.lines), ui::style::Ok + ui::style::Exclamation);
    return {f.first};
}

Step NonResidentMaster::save() {
    if (Step refused = checkSave(); refused.focus != Box::None) return refused;
    writeRow(0);
    clearEntry();
    mode_ = Mode::Add;
    shown_ = 0;
    listEnabled = true;
    sortByCode = false;
    readMasters();
    return {Box::List};
}

void NonResidentMaster::writeRow(uint32_t recno) {
    dbf::Assignments a;
    if (recno == 0) {
        a.push_back({"ccode", dbf::Value(ccode_)});
        a.push_back({"year", dbf::Value(year_)});
        a.push_back({"ocode", dbf::Value(upperCase(trimmed(boxes.code)))});
        a.push_back({"section", dbf::Value(section_)});
    }
    const std::vector<std::string>& list = underSectionList();
    const bool underPicked = underSectionPos >= 1 && underSectionPos <= int(list.size());
    a.push_back({"name", dbf::Value(properCase(boxes.name))});
    a.push_back({"panno", dbf::Value(upperCase(trimmed(boxes.pan)))});
    a.push_back({"status", dbf::Value(status)});
    a.push_back({"tds_r_at", dbf::Value(basis)});
    a.push_back({"trate", dbf::Value(boxes.trate)});
    a.push_back({"surcharge", dbf::Value(boxes.surcharge)});
    a.push_back({"cess", dbf::Value(boxes.cess)});
    a.push_back({"lrate", dbf::Value(boxes.lrate)});
    a.push_back({"total_rat", dbf::Value(boxes.trate + boxes.surcharge + boxes.cess + boxes.lrate)});
    a.push_back({"cert_no", dbf::Value(trimmed(boxes.certNo))});
    a.push_back({"country", dbf::Value(countryCodeOfPosition(countryPos))});
    a.push_back({"nature", dbf::Value(naturePos)});
    a.push_back({"ussec", dbf::Value(underPicked ? storedUnderSection(list[size_t(underSectionPos - 1)]) : std::string())});
    a.push_back({"ussecl", dbf::Value(underPicked ? underSectionPos : 0)});
    a.push_back({"email", dbf::Value(trimmed(boxes.email))});
    a.push_back({"contact", dbf::Value(trimmed(boxes.contact))});
    a.push_back({"address", dbf::Value(trimmed(boxes.address))});
    a.push_back({"taxid", dbf::Value(trimmed(boxes.taxid))});

    dbf::Table t = dbf::Table::open(otMastPath());
    if (recno == 0) t.append(a);
    else t.replace(recno, a);
    t.close();
}

Step NonResidentMaster::checkModify() {
    const Faults f = modifyFaults();
    if (f.lines.empty()) return {};
    say(joined(f.lines), ui::style::Ok + ui::style::Exclamation);
    return {f.first};
}

Step NonResidentMaster::modify() {
    if (mode_ != Mode::Modify || shown_ == 0) return {};
    if (Step refused = checkModify(); refused.focus != Box::None) return refused;
    writeRow(shown_);
    clearEntry();
    mode_ = Mode::Add;
    shown_ = 0;
    listEnabled = true;
    sortByCode = false;
    readMasters();
    return {Box::List};
}

Step NonResidentMaster::checkDelete() {
    if (shown_ == 0) return {};
    if (!masters::paymentExists(app_, ccode_, section_, year_, shownCode_)) return {};
    say(otmasttext::EntryExists, ui::style::Ok + ui::style::Stop);
    clearEntry();
    mode_ = Mode::Add;
    shown_ = 0;
    listEnabled = true;
    return {Box::List};
}

Step NonResidentMaster::deleteMaster() {
    if (shown_ == 0) return {};
    if (Step refused = checkDelete(); refused.focus != Box::None) return refused;
    deleteMasterRows(otMastPath(), year_, section_, shownCode_);
    clearEntry();
    mode_ = Mode::Add;
    shown_ = 0;
    listEnabled = true;
    sortByCode = false;
    readMasters();
    return {Box::List};
}

Step NonResidentMaster::cancel() {
    clearEntry();
    mode_ = Mode::Add;
    shown_ = 0;
    listEnabled = true;
    return {Box::Code};
}

Step NonResidentMaster::showMaster(size_t row, bool forModify) {
    if (row >= masters_.size()) return {};
    const dbf::Table t = dbf::Table::open(otMastPath());
    const dbf::RecordView r = t.record(masters_[row].recno);
    auto text = [&](const char* f) {
        const int i = t.fieldIndex(f);
        return i < 0 || r.isNull(i) ? std::string() : trimmed(r.text(i));
    };
    auto number = [&](const char* f) {
        const int i = t.fieldIndex(f);
        return i < 0 ? Decimal() : r.number(i);
    };
    boxes.code = text("ocode");
    boxes.name = text("name");
    boxes.pan = text("panno");
    // shown from the PAN, whatever was stored
    status = status195FromPan(boxes.pan);
    const int b = int(number("tds_r_at").toInt());
    basis = b >= 1 && b <= 4 ? b : 1;
    boxes.trate = number("trate");
    boxes.surcharge = number("surcharge");
    boxes.cess = number("cess");
    boxes.total = number("total_rat");
    boxes.lrate = number("lrate");
    boxes.certNo = text("cert_no");
    countryPos = countryPositionOfCode(int(number("country").toInt()));
    if (countryPos > int(countries_.size())) countryPos = 0;
    naturePos = int(number("nature").toInt());
    if (naturePos < 1 || naturePos > int(natures_.size())) naturePos = 0;
    underSectionPos = int(number("ussecl").toInt());
    if (underSectionPos < 1 || underSectionPos > int(underSectionList().size())) underSectionPos = 0;
    boxes.email = text("email");
    boxes.contact = text("contact");
    boxes.address = text("address");
    boxes.taxid = text("taxid");
    placeholdersShown = false;
    enableFor(basis);
    shown_ = masters_[row].recno;
    shownCode_ = boxes.code;
    if (forModify) {
        mode_ = Mode::Modify;
        listEnabled = false;
        return {Box::Name};
    }
    mode_ = Mode::View;
    return {};
}

Step NonResidentMaster::setSort(bool byCode) {
    sortByCode = byCode;
    readMasters();
    return {Box::List};
}

}  // namespace tav::masters
