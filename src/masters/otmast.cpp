#include "masters/otmast.h"

#include <QString>

#include <algorithm>
#include <cctype>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"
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

std::string rightTrimmed(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// The section as `xsec` and the `section` field hold it: four characters.
std::string fourCharacters(std::string_view code) {
    std::string s(code.substr(0, std::min<size_t>(4, code.size())));
    s.resize(4, ' ');
    return s;
}

std::string companyFolder(const std::string& app, const std::string& ccode) {
    if (!paths::isSafeCode(ccode)) throw dbf::DbfError(paths::refusedCodeMessage("company code", ccode));
    return paths::join({app, ccode});
}

}  // namespace

// ---------------------------------------------------------------- rules

std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::string upperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::toupper((unsigned char)c));
    return out;
}

std::string properCase(std::string_view text) { return shell::proper(trimmed(text)); }

bool isPanPlaceholder(std::string_view pan) {
    const std::string p = trimmed(pan);
    return std::find(kPanPlaceholders.begin(), kPanPlaceholders.end(), p) != kPanPlaceholders.end();
}

int residentStatusFromPan(std::string_view pan) {
    const std::string p = trimmed(pan);
    return p.size() >= 4 && std::toupper((unsigned char)p[3]) == 'C' ? 2 : 1;
}

Decimal noPanRate(std::string_view section) { return sameSection(section, "194Q") ? Decimal(5) : Decimal(20); }

std::string noPanNote(std::string_view section) {
    return "=> Please note this deductee having no PAN rate of TDS will be " +
           std::string(sameSection(section, "194Q") ? "5" : "20") + "% ";
}

std::string noPanMessage(std::string_view section) {
    return "Please note this deductee having no PAN rate of TDS will be " +
           std::string(sameSection(section, "194Q") ? "5" : "20") + "%";
}

std::string stateCodeOf(int position) {
    if (position == 36) return "99";
    if (position < 1 || position > 35) return "00";
    return (position < 10 ? "0" : "") + std::to_string(position);
}

int statePositionOf(std::string_view code) {
    const std::string c = trimmed(code);
    if (c == "99") return 36;
    if (c.empty() || c.size() > 2 || !std::all_of(c.begin(), c.end(), [](char ch) { return std::isdigit((unsigned char)ch); }))
        return 0;
    const int n = std::stoi(c);
    return n >= 1 && n <= 35 ? n : 0;
}

// ---------------------------------------------------------------- table steps

std::vector<MasterRow> mastersOf(const std::string& otMastPath, std::string_view year, std::string_view section,
                                 bool byCode) {
    std::vector<MasterRow> out;
    if (!dbf::Table::exists(otMastPath)) return out;
    const dbf::Table t = dbf::Table::open(otMastPath);
    const int y = t.fieldIndex("year"), s = t.fieldIndex("section"), c = t.fieldIndex("ocode"),
              n = t.fieldIndex("name");
    const std::string wantYear = trimmed(year);
    t.forEach([&](const dbf::RecordView& r) {
        if (trimmed(r.text(y)) != wantYear || !sameSection(r.text(s), section)) return;
        out.push_back({r.recno(), trimmed(r.text(c)), trimmed(r.text(n))});
    });
    std::stable_sort(out.begin(), out.end(), [byCode](const MasterRow& a, const MasterRow& b) {
        return byCode ? a.code < b.code : a.name < b.name;
    });
    return out;
}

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
    if (!part) throw dbf::DbfError(paths::refusedSectionMessage(section));
    const std::string path = paths::join({companyFolder(appFolder, ccode), *part});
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
    dbf::Table t = dbf::Table::open(otMastPath);
    const int y = t.fieldIndex("year"), s = t.fieldIndex("section"), c = t.fieldIndex("ocode");
    const std::string wantYear = trimmed(year), wantCode = trimmed(code);
    int n = 0;
    for (uint32_t recno : t.rows()) {
        const dbf::RecordView r = t.record(recno);
        if (trimmed(r.text(y)) == wantYear && trimmed(r.text(c)) == wantCode && sameSection(r.text(s), section)) {
            t.remove(recno);
            ++n;
        }
    }
    t.close();
    return n;
}

// ---------------------------------------------------------------- the master

ResidentMaster::ResidentMaster() {
    const shell::Globals& g = shell::globals();
    app_ = g.xwdir.empty() ? paths::appDir() : g.xwdir;
    ccode_ = g.xccode;
    year_ = g.xyear;
    ownPan_ = upperCase(trimmed(g.xpanno));
    section_ = fourCharacters(g.xsec);
    desc_ = rightTrimmed(g.xsecd);
}

std::string ResidentMaster::otMastPath() const { return paths::join({companyFolder(app_, ccode_), "ot_mast"}); }

std::string ResidentMaster::caption() const { return "Master Maintenance - " + desc_ + " - Sec. " + section_; }

std::vector<SectionEntry> ResidentMaster::sections() const { return sectionList(app_); }

Step ResidentMaster::open() {
    xostat_ = 0;
    states_ = stateNames(app_);
    statePos = states_.size() >= 9 ? 9 : 0;
    status = 1;
    basis = 1;
    sortByCode = false;
    readMasters();
    boxes.lrate = Decimal();
    lowRateEnabled = false;
    certEnabled = false;
    rateBoxesEnabled = surchargeCessEnabled = true;
    refillCategories();
    loadRates();
    zeroSurchargeCessOutside2010();
    mode_ = Mode::Add;
    listEnabled = true;
    return {Box::Code};
}

void ResidentMaster::refillCategories() {
    xostat_ = status;
    categories_ = categories(app_, year_, section_, xostat_);
    categoryPos = categories_.empty() ? 0 : 1;
}

void ResidentMaster::loadRates() {
    if (categoryPos >= 1 && categoryPos <= int(categories_.size())) {
        const Category& c = categories_[size_t(categoryPos - 1)];
        boxes.trate = c.trate;
        boxes.surcharge = c.surcharge;
        boxes.cess = c.cess;
        boxes.total = c.total;
    } else {
        boxes.trate = boxes.surcharge = boxes.cess = boxes.total = Decimal();
    }
}

void ResidentMaster::zeroSurchargeCessOutside2010() {
    if (year_ == "2010-11") return;
    boxes.surcharge = boxes.cess = Decimal();
    surchargeCessEnabled = false;
}

void ResidentMaster::clearEntry() {
    boxes.code.clear();
    boxes.name.clear();
    for (std::string& a : boxes.add) a.clear();
    boxes.pin.clear();
    boxes.remark.clear();
    boxes.pan.clear();
    boxes.certNo.clear();
    placeholdersShown = false;
}

void ResidentMaster::readMasters() { masters_ = mastersOf(otMastPath(), year_, section_, sortByCode); }

void ResidentMaster::enableFor(int basisPos) {
    rateBoxesEnabled = basisPos == 1;
    surchargeCessEnabled = basisPos == 1 && year_ == "2010-11";
    lowRateEnabled = basisPos == 2;
    certEnabled = basisPos != 1;
}

// ---- boxes

void ResidentMaster::leaveCode() { boxes.code = upperCase(trimmed(boxes.code)); }

Step ResidentMaster::enterName() {
    if (mode_ == Mode::Add && trimmed(boxes.code).empty()) {
        say(otmasttext::CodeBlank, ui::style::Exclamation);
        return {Box::Code};
    }
    return {};
}

Step ResidentMaster::leaveName() {
    boxes.name = properCase(boxes.name);
    return {Box::Pan};
}

Step ResidentMaster::enterAdd1() {
    if (trimmed(boxes.name).empty()) {
        say(otmasttext::NameBlank, ui::style::Exclamation);
        return {Box::Name};
    }
    return {};
}

Step ResidentMaster::leavePan() {
    boxes.pan = upperCase(trimmed(boxes.pan));
    if (boxes.pan.empty()) {
        placeholdersShown = true;
        placeholderPos = 1;
        status = 1;
        return {Box::Placeholders};
    }
    if (!isPanPlaceholder(boxes.pan) && !shell::panchk(boxes.pan)) return {Box::Pan};
    status = residentStatusFromPan(boxes.pan);
    return {};
}

Step ResidentMaster::pickPlaceholder(int position) {
    if (position < 1 || position > int(kPanPlaceholders.size())) position = 1;
    placeholderPos = position;
    boxes.pan = std::string(kPanPlaceholders[size_t(position - 1)]);
    placeholdersShown = false;
    status = residentStatusFromPan(boxes.pan);
    return {Box::Status};
}

void ResidentMaster::enterStatus() {
    refillCategories();
    if (!(status == 2 && sameSection(section_, "194C"))) loadRates();
}

Step ResidentMaster::leaveStatus(int position) {
    status = position == 2 ? 2 : 1;
    refillCategories();
    const Box next = status == 2 && !sameSection(section_, "194C") ? Box::TdsAt : Box::Category;
    loadRates();
    return {next};
}

Step ResidentMaster::clickCategory(int position) {
    if (position >= 1 && position <= int(categories_.size())) categoryPos = position;
    loadRates();
    return {Box::TdsAt};
}

void ResidentMaster::enterList() { refillCategories(); }

Step ResidentMaster::applyTdsAt(int position, bool byClick) {
    basis = position >= 1 && position <= 3 ? position : 1;
    Step next;
    switch (basis) {
    case 1:
        rateBoxesEnabled = surchargeCessEnabled = true;
        loadRates();
        boxes.lrate = Decimal();
        lowRateEnabled = false;
        boxes.certNo.clear();
        certEnabled = false;
        if (!byClick && sameSection(section_, "194H") && year_ == "2017-18")
            say(otmasttext::Rate194H, ui::style::Information);
        if (byClick) next.focus = Box::Save;
        break;
    case 2:
        boxes.trate = boxes.surcharge = boxes.cess = boxes.total = Decimal();
        rateBoxesEnabled = surchargeCessEnabled = false;
        lowRateEnabled = true;
        certEnabled = true;
        next.focus = Box::CertNo;
        if (byClick) certMaxLength = 10;
        break;
    default:
        boxes.trate = boxes.surcharge = boxes.cess = boxes.total = boxes.lrate = Decimal();
        rateBoxesEnabled = surchargeCessEnabled = false;
        lowRateEnabled = false;
        certEnabled = true;
        next.focus = Box::CertNo;
        if (byClick) certMaxLength = 16;
        break;
    }
    if (!byClick) zeroSurchargeCessOutside2010();
    return next;
}

// ---- checks

void ResidentMaster::checkCode(Faults& f) {
    const std::string code = upperCase(trimmed(boxes.code));
    if (code.empty()) {
        f.add(otmasttext::CodeBlank, Box::Code);
        return;
    }
    if (std::optional<std::string> used = sectionOfCode(otMastPath(), year_, code)) {
        f.add(otmasttext::CodeUsed + *used, Box::Code);
        boxes.code.clear();
    }
}

void ResidentMaster::checkName(Faults& f) const {
    if (trimmed(boxes.name).empty()) f.add(otmasttext::NameBlank, Box::Name);
}

void ResidentMaster::checkPan(Faults& f) const {
    const std::string pan = trimmed(boxes.pan);
    if (pan.empty()) {
        f.add(otmasttext::PanBlank, Box::Pan);
        return;
    }
    if (pan == "PANNOTAVBL") return;
    if (pan.size() < 10 || (!ownPan_.empty() && pan == ownPan_) || !shell::panchk(pan))
        f.add(otmasttext::PanImproper, Box::Pan);
}

void ResidentMaster::checkCertificate(Faults& f) const {
    if (basis == 2 && trimmed(boxes.certNo).size() < 10) f.add(otmasttext::CertImproper, Box::CertNo);
}

std::string ResidentMaster::applyNoPanRule(bool warn) {
    if (!shell::npanchk(trimmed(boxes.pan))) {
        if (basis != 1) return {};
        boxes.trate = boxes.total = noPanRate(section_);
        return noPanNote(section_);
    }
    if (warn && boxes.total >= Decimal(20)) say(otmasttext::ChangeRate, ui::style::Exclamation);
    return {};
}

// ---- buttons

Step ResidentMaster::checkSave() {
    Faults f;
    checkCode(f);
    checkName(f);
    checkPan(f);
    checkCertificate(f);
    std::vector<std::string> lines = f.lines;
    if (std::string note = applyNoPanRule(true); !note.empty()) lines.push_back(note);
    if (!lines.empty()) say(joined(lines), ui::style::Exclamation);
    return {};
}

Step ResidentMaster::save() {
    Faults f;
    checkCode(f);
    checkName(f);
    checkPan(f);
    checkCertificate(f);
    if (!f.lines.empty()) {
        say(joined(f.lines), ui::style::Exclamation);
        if (!applyNoPanRule(true).empty()) say(noPanMessage(section_), ui::style::Exclamation);
        return {f.first};
    }
    applyNoPanRule(false);
    writeRow(0);
    clearEntry();
    mode_ = Mode::Add;
    shown_ = 0;
    listEnabled = true;
    sortByCode = false;
    readMasters();
    return {Box::List};
}

void ResidentMaster::writeRow(uint32_t recno) {
    dbf::Assignments a;
    if (recno == 0) {
        a.push_back({"ccode", dbf::Value(ccode_)});
        a.push_back({"year", dbf::Value(year_)});
        a.push_back({"ocode", dbf::Value(upperCase(trimmed(boxes.code)))});
    }
    const std::string remark = trimmed(boxes.remark);
    const bool statePicked = statePos >= 1 && statePos <= int(states_.size());
    a.push_back({"name", dbf::Value(properCase(boxes.name))});
    for (size_t i = 0; i < boxes.add.size(); ++i)
        a.push_back({"add" + std::to_string(i + 1), dbf::Value(trimmed(boxes.add[i]))});
    a.push_back({"state", dbf::Value(statePicked ? states_[size_t(statePos - 1)] : std::string())});
    a.push_back({"statecode", dbf::Value(stateCodeOf(statePicked ? statePos : 0))});
    a.push_back({"pinno", dbf::Value(trimmed(boxes.pin))});
    a.push_back({"remark", dbf::Value(remark.empty() ? std::string("N.R.") : remark)});
    a.push_back({"panno", dbf::Value(upperCase(trimmed(boxes.pan)))});
    a.push_back({"section", dbf::Value(section_)});
    a.push_back({"status", dbf::Value(status)});
    const bool categoryPicked = categoryPos >= 1 && categoryPos <= int(categories_.size());
    a.push_back({"s_status", dbf::Value(categoryPicked ? categories_[size_t(categoryPos - 1)].sno : 0)});
    a.push_back({"trate", dbf::Value(boxes.trate)});
    a.push_back({"surcharge", dbf::Value(boxes.surcharge)});
    a.push_back({"cess", dbf::Value(boxes.cess)});
    a.push_back({"tds_r_at", dbf::Value(basis)});
    a.push_back({"lrate", dbf::Value(boxes.lrate)});
    a.push_back({"total_rat", dbf::Value(boxes.trate + boxes.surcharge + boxes.cess + boxes.lrate)});
    a.push_back({"cert_no", dbf::Value(trimmed(boxes.certNo))});

    dbf::Table t = dbf::Table::open(otMastPath());
    if (recno == 0) t.append(a);
    else t.replace(recno, a);
    t.close();
}

Step ResidentMaster::checkModify() {
    Faults f;
    checkName(f);
    checkCertificate(f);
    checkPan(f);
    std::vector<std::string> lines = f.lines;
    if (std::string note = applyNoPanRule(true); !note.empty()) lines.push_back(note);
    if (!lines.empty()) say(joined(lines), ui::style::Exclamation);
    return {f.first};
}

Step ResidentMaster::modify() {
    if (mode_ != Mode::Modify || shown_ == 0) return {};
    // the checks ran when the button took the focus; a master that still fails them
    // is not written
    const std::string pan = trimmed(boxes.pan);
    if (trimmed(boxes.name).empty()) return {Box::Name};
    if (pan.empty() || (pan != "PANNOTAVBL" && (pan.size() < 10 || (!ownPan_.empty() && pan == ownPan_) ||
                                                !shell::npanchk(pan))))
        return {Box::Pan};
    if (basis == 2 && trimmed(boxes.certNo).size() < 10) return {Box::CertNo};
    applyNoPanRule(false);
    writeRow(shown_);
    clearEntry();
    mode_ = Mode::Add;
    shown_ = 0;
    listEnabled = true;
    sortByCode = false;
    readMasters();
    return {Box::List};
}

Step ResidentMaster::checkDelete() {
    if (shown_ == 0) return {};
    if (masters::paymentExists(app_, ccode_, section_, year_, shownCode_)) {
        say(otmasttext::EntryExists2, ui::style::Stop);
        return {Box::None, true};
    }
    return {};
}

Step ResidentMaster::deleteMaster() {
    if (shown_ == 0) return {};
    if (masters::paymentExists(app_, ccode_, section_, year_, shownCode_)) {
        say(otmasttext::EntryExists, ui::style::Stop);
        return {Box::None, true};
    }
    deleteMasterRows(otMastPath(), year_, section_, shownCode_);
    say(otmasttext::Deleted, ui::style::Information);
    return {Box::None, true};
}

Step ResidentMaster::cancel() {
    clearEntry();
    listEnabled = true;
    mode_ = Mode::Add;
    shown_ = 0;
    return {Box::Code};
}

// ---- the list

Step ResidentMaster::showMaster(size_t row, bool forModify) {
    if (row >= masters_.size()) return {};
    const dbf::Table t = dbf::Table::open(otMastPath());
    const dbf::RecordView r = t.record(masters_[row].recno);
    auto text = [&](const char* f) { return t.fieldIndex(f) < 0 ? std::string() : trimmed(r.text(t.fieldIndex(f))); };
    auto number = [&](const char* f) { return t.fieldIndex(f) < 0 ? Decimal() : r.number(t.fieldIndex(f)); };
    boxes.code = text("ocode");
    boxes.name = text("name");
    for (size_t i = 0; i < boxes.add.size(); ++i) boxes.add[i] = text(("add" + std::to_string(i + 1)).c_str());
    statePos = statePositionOf(text("statecode"));
    if (statePos > int(states_.size())) statePos = 0;
    boxes.pin = text("pinno");
    boxes.remark = text("remark");
    boxes.pan = text("panno");
    // readers take 1 as non-company and every other status as company
    const int stored = int(number("status").toInt());
    status = stored >= 2 ? 2 : 1;
    boxes.trate = number("trate");
    boxes.surcharge = number("surcharge");
    boxes.cess = number("cess");
    boxes.total = number("total_rat");
    const int b = int(number("tds_r_at").toInt());
    basis = b >= 1 && b <= 3 ? b : 1;
    boxes.lrate = number("lrate");
    boxes.certNo = text("cert_no");
    placeholdersShown = false;
    refillCategories();
    const int sno = int(number("s_status").toInt());
    if (sno >= 1 && sno <= int(categories_.size())) categoryPos = sno;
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

Step ResidentMaster::setSort(bool byCode) {
    sortByCode = byCode;
    readMasters();
    return {Box::List};
}

// ---- the section grid

Step ResidentMaster::pickSection(size_t row) {
    const std::vector<SectionEntry> all = sectionList(app_);
    if (row >= all.size()) return {};
    shell::Globals& g = shell::globals();
    g.xsec = all[row].code;
    g.xsecd = all[row].desc;
    section_ = all[row].code;
    desc_ = rightTrimmed(all[row].desc);
    if (section_ == "195 ") return {Box::None, true};
    refillCategories();
    loadRates();
    sortByCode = false;
    readMasters();
    return cancel();
}

}  // namespace tav::masters
