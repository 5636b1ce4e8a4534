#include "masters/otmast.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/messagebox.h"
#include "platform/strings/strings.h"
#include "shell/globals.h"
#include "shell/wpstc_format.h"

namespace tav::masters {

namespace {

using strings::rtrimmed;

}  // namespace

// ---------------------------------------------------------------- rules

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

// ---------------------------------------------------------------- the master

// Leaving the name goes on to the PAN (the address lines come between them in the
// window); a PAN that passed leaves the focus where the user sends it.
ResidentMaster::ResidentMaster(ui::Ask ask)
    : DeducteeMaster({&residentStatusFromPan, Box::Pan, Box::None, int(kResidentBases.size())}, std::move(ask)) {
    status = 1;
    placeholderPos = 3;   // "PANINVALID" first selected
    ownPan_ = upper(trimmed(shell::globals().xpanno));
}

std::string ResidentMaster::caption() const { return "Master Maintenance - " + desc_ + " - Sec. " + section_; }

std::vector<SectionEntry> ResidentMaster::sections() const { return sectionList(app_); }

Step ResidentMaster::open() {
    xostat_ = 0;
    states_ = stateNames(app_);
    statePos = states_.size() >= 9 ? 9 : 0;
    status = 1;
    basis = 1;
    boxes.lrate = Decimal();
    lowRateEnabled = false;
    certEnabled = false;
    rateBoxesEnabled = surchargeCessEnabled = true;
    refillCategories();
    loadRates();
    zeroSurchargeCessOutside2010();
    return readyForEntry();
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

void ResidentMaster::clearOwnBoxes() {
    for (std::string& a : boxes.add) a.clear();
    boxes.pin.clear();
    boxes.remark.clear();
}

void ResidentMaster::enableFor(int basisPos) {
    rateBoxesEnabled = basisPos == 1;
    surchargeCessEnabled = basisPos == 1 && year_ == "2010-11";
    lowRateEnabled = basisPos == 2;
    certEnabled = basisPos != 1;
}

// ---- boxes

Step ResidentMaster::enterAdd1() {
    if (trimmed(boxes.name).empty()) {
        say(otmasttext::NameBlank, ui::style::Exclamation);
        return {Box::Name};
    }
    return {};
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

// Unlike section 195, the format and the deductor's own PAN are checked here, and
// "PANNOTAVBL" is the one placeholder taken.
void ResidentMaster::checkPan(Faults& f) const {
    if (!checkPanGiven(f)) return;
    const std::string pan = trimmed(boxes.pan);
    if (pan == "PANNOTAVBL") return;
    if (pan.size() < 10 || (!ownPan_.empty() && pan == ownPan_) || !shell::panchk(pan))
        f.add(otmasttext::PanImproper, Box::Pan);
}

void ResidentMaster::checkCertificate(Faults& f) const {
    if (basis == 2 && trimmed(boxes.certNo).size() < 10) f.add(otmasttext::CertImproper, Box::CertNo);
}

ResidentMaster::Faults ResidentMaster::saveFaults() {
    Faults f;
    checkCode(f);
    checkName(f);
    checkPan(f);
    checkCertificate(f);
    return f;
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

void ResidentMaster::showWithNoPanNote(Faults& f) {
    if (std::string note = applyNoPanRule(true); !note.empty()) f.lines.push_back(note);   // a note, no fault
    if (!f.lines.empty()) say(f.text(), ui::style::Exclamation);
}

Step ResidentMaster::checkSave() {
    Faults f = saveFaults();
    showWithNoPanNote(f);
    return {};
}

Step ResidentMaster::save() {
    const Faults f = saveFaults();
    if (!f.lines.empty()) {
        say(f.text(), ui::style::Exclamation);
        if (!applyNoPanRule(true).empty()) say(noPanMessage(section_), ui::style::Exclamation);
        return {f.first};
    }
    applyNoPanRule(false);
    writeRow(0);
    return backToAdding();
}

void ResidentMaster::addOwnFields(dbf::Assignments& a, bool) const {
    const std::string remark = trimmed(boxes.remark);
    const bool statePicked = statePos >= 1 && statePos <= int(states_.size());
    for (size_t i = 0; i < boxes.add.size(); ++i)
        a.push_back({"add" + std::to_string(i + 1), dbf::Value(trimmed(boxes.add[i]))});
    a.push_back({"state", dbf::Value(statePicked ? states_[size_t(statePos - 1)] : std::string())});
    a.push_back({"statecode", dbf::Value(stateCodeOf(statePicked ? statePos : 0))});
    a.push_back({"pinno", dbf::Value(trimmed(boxes.pin))});
    a.push_back({"remark", dbf::Value(remark.empty() ? std::string("N.R.") : remark)});
    // written on Modify too: only the code, year and company stay
    a.push_back({"section", dbf::Value(section_)});
    const bool categoryPicked = categoryPos >= 1 && categoryPos <= int(categories_.size());
    a.push_back({"s_status", dbf::Value(categoryPicked ? categories_[size_t(categoryPos - 1)].sno : 0)});
}

Step ResidentMaster::checkModify() {
    Faults f;
    checkName(f);
    checkCertificate(f);
    checkPan(f);
    showWithNoPanNote(f);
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
    return backToAdding();
}

// A master with payments is kept and the window closes, on reaching Delete and on
// pressing it.
Step ResidentMaster::checkDelete() {
    if (shown_ == 0) return {};
    if (shownHasPayments()) {
        say(otmasttext::EntryExists2, ui::style::Stop);
        return {Box::None, true};
    }
    return {};
}

Step ResidentMaster::deleteMaster() {
    if (shown_ == 0) return {};
    if (shownHasPayments()) {
        say(otmasttext::EntryExists, ui::style::Stop);
        return {Box::None, true};
    }
    deleteShown();
    say(otmasttext::Deleted, ui::style::Information);
    return {Box::None, true};
}

// ---- the list

void ResidentMaster::showOwn(const StoredMaster& r) {
    for (size_t i = 0; i < boxes.add.size(); ++i) boxes.add[i] = r.text(("add" + std::to_string(i + 1)).c_str());
    statePos = statePositionOf(r.text("statecode"));
    if (statePos > int(states_.size())) statePos = 0;
    boxes.pin = r.text("pinno");
    boxes.remark = r.text("remark");
    // readers take 1 as non-company and every other status as company
    const int stored = int(r.number("status").toInt());
    status = stored >= 2 ? 2 : 1;
    refillCategories();
    const int sno = int(r.number("s_status").toInt());
    if (sno >= 1 && sno <= int(categories_.size())) categoryPos = sno;
    enableFor(basis);
}

// ---- the section grid

Step ResidentMaster::pickSection(size_t row) {
    const std::vector<SectionEntry> all = sectionList(app_);
    if (row >= all.size()) return {};
    shell::Globals& g = shell::globals();
    g.xsec = all[row].code;
    g.xsecd = all[row].desc;
    section_ = all[row].code;
    desc_ = rtrimmed(all[row].desc);
    if (section_ == "195 ") return {Box::None, true};
    refillCategories();
    loadRates();
    sortByCode = false;
    readMasters();
    return cancel();
}

}  // namespace tav::masters
