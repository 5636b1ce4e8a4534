#include "company/companyform.h"

#include <QString>

#include <algorithm>
#include <cctype>

#include "company/companysave.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "company/opencompany.h"
#include "shell/companylock.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/wpstc_format.h"

namespace tav::company {

namespace companyform {

std::string properCase(std::string_view text) { return shell::proper(text); }

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if ((unsigned char)c < 128) c = char(std::tolower((unsigned char)c));
    return out;
}

std::string appFolder() {
    const std::string& w = shell::globals().xwdir;
    return w.empty() ? paths::appDir() : w;
}

}  // namespace companyform

using namespace companyform;

namespace {

using schema::Folder;

void exclaim(const ui::Ask& ask, const std::string& text) { ask(text, ui::style::Exclamation); }

std::string companyPath() { return paths::join({appFolder(), "company"}); }
std::string company2Path() { return paths::join({appFolder(), "company2"}); }

bool sameCode(std::string_view stored, std::string_view code) { return upper(trimmed(stored)) == upper(trimmed(code)); }

// The first live row of `table` for the code and year (0: none). Rows are few, and
// a scan does not depend on tags that may still be missing.
uint32_t rowOf(const dbf::Table& t, const std::string& code, const std::string& year) {
    uint32_t found = 0;
    const int ci = t.fieldIndex("ccode"), yi = t.fieldIndex("year");
    if (ci < 0 || yi < 0) return 0;
    t.forEach([&](const dbf::RecordView& r) {
        if (!found && sameCode(r.text(ci), code) && trimmed(r.text(yi)) == trimmed(year)) found = r.recno();
    });
    return found;
}

int positionOf(std::string_view stored, int last) {
    const std::string s = trimmed(stored);
    if (s.empty() || s.size() > 3 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit((unsigned char)c); }))
        return 0;
    const int n = std::stoi(s);
    return n >= 1 && n <= last ? n : 0;
}

std::string first(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

// The code-box checks that entering the name box and the Save button share, in the
// wording of each (`collected`: the Save button's "=> " lines).
std::optional<std::string> codeFault(const CompanyFields& f, int mode, const std::string& year, bool collected) {
    const std::string code = trimmed(f.code);
    if (code.empty()) return collected ? "=> Code can't be Blank " : "Code can't be blank";
    if (code.size() < 5)
        return collected ? "=> Code can't be Less than 5 Characters " : "Code can't be Less than 5 Characters";
    if (mode == kModeNew) {
        const std::vector<std::string> years = yearsOfCode(code);
        const std::string already = collected ? "=>This code is already entered" : "This code is already entered";
        if (std::find(years.begin(), years.end(), trimmed(year)) != years.end()) return already;
        // a code lives in one folder for all its years: it is never created twice
        if (!years.empty()) return already + " for " + years.front();
    }
    return std::nullopt;
}

// The boxes that hold names, with their labels on the form.
struct NameBox {
    Box box;
    const char* label;
    const std::string& (*of)(const CompanyFields&);
};
const NameBox kNameBoxes[] = {
    {Box::vcname, "Company Name", [](const CompanyFields& f) -> const std::string& { return f.name; }},
    {Box::vc_r_person, "Person responsible for deducting tax Name",
     [](const CompanyFields& f) -> const std::string& { return f.person; }},
    {Box::vc_r_son, "Father's name", [](const CompanyFields& f) -> const std::string& { return f.fatherName; }},
};
const char* labelOfName(Box box) {
    for (const NameBox& n : kNameBoxes)
        if (n.box == box) return n.label;
    return "";
}

}  // namespace

const char* boxName(Box box) {
    switch (box) {
        case Box::vccode: return "vccode";
        case Box::vcname: return "vcname";
        case Box::vcadd1: return "vcadd1";
        case Box::vcadd2: return "vcadd2";
        case Box::vcadd3: return "vcadd3";
        case Box::vcadd4: return "vcadd4";
        case Box::vccity: return "vccity";
        case Box::vcstate: return "vcstate";
        case Box::vcpin: return "vcpin";
        case Box::vcfax: return "vcfax";
        case Box::vcctele: return "vcctele";
        case Box::Text5: return "Text5";
        case Box::vcaddchange: return "vcaddchange";
        case Box::vtan_no: return "vtan_no";
        case Box::vtds_circle: return "vtds_circle";
        case Box::vcpan_no: return "vcpan_no";
        case Box::vccircle: return "vccircle";
        case Box::vaocode: return "vaocode";
        case Box::vcat: return "vcat";
        case Box::paocode: return "paocode";
        case Box::ddocode: return "ddocode";
        case Box::min: return "min";
        case Box::min_oth: return "min_oth";
        case Box::paoreg: return "paoreg";
        case Box::ddoreg: return "ddoreg";
        case Box::ainreg: return "ainreg";
        case Box::gst: return "gst";
        case Box::gstn: return "gstn";
        case Box::userid: return "userid";
        case Box::password: return "password";
        case Box::itpassword: return "itpassword";
        case Box::vc_r_person: return "vc_r_person";
        case Box::vc_r_son: return "vc_r_son";
        case Box::vc_r_design: return "vc_r_design";
        case Box::vc_r_ad11: return "vc_r_ad11";
        case Box::vc_r_ad12: return "vc_r_ad12";
        case Box::vc_r_ad13: return "vc_r_ad13";
        case Box::vc_r_ad14: return "vc_r_ad14";
        case Box::vc_r_state: return "vc_r_state";
        case Box::vc_r_pin: return "vc_r_pin";
        case Box::vc_r_fax: return "vc_r_fax";
        case Box::vc_r_tele: return "vc_r_tele";
        case Box::vc_r_pan: return "vc_r_pan";
        case Box::vc_r_adchan: return "vc_r_adchan";
        case Box::Command1: return "Command1";
        case Box::cmdCancel: return "cmdCancel";
    }
    return "";
}

const std::string* textOf(const CompanyFields& f, Box box) { return textOf(const_cast<CompanyFields&>(f), box); }

std::string* textOf(CompanyFields& f, Box box) {
    switch (box) {
        case Box::vccode: return &f.code;
        case Box::vcname: return &f.name;
        case Box::vcadd1: return &f.address[0];
        case Box::vcadd2: return &f.address[1];
        case Box::vcadd3: return &f.address[2];
        case Box::vcadd4: return &f.address[3];
        case Box::vccity: return &f.city;
        case Box::vcpin: return &f.pin;
        case Box::vcfax: return &f.stdCode;
        case Box::vcctele: return &f.telephone;
        case Box::Text5: return &f.email;
        case Box::vtan_no: return &f.tan;
        case Box::vtds_circle: return &f.tanCircle;
        case Box::vcpan_no: return &f.pan;
        case Box::vccircle: return &f.panCircle;
        case Box::vaocode: return &f.aoCode;
        case Box::paocode: return &f.paoCode;
        case Box::ddocode: return &f.ddoCode;
        case Box::min_oth: return &f.ministryOther;
        case Box::paoreg: return &f.paoReg;
        case Box::ddoreg: return &f.ddoReg;
        case Box::ainreg: return &f.ain;
        case Box::gstn: return &f.gstn;
        case Box::userid: return &f.userid;
        case Box::password: return &f.password;
        case Box::itpassword: return &f.itpassword;
        case Box::vc_r_person: return &f.person;
        case Box::vc_r_son: return &f.fatherName;
        case Box::vc_r_design: return &f.designation;
        case Box::vc_r_ad11: return &f.personAddress[0];
        case Box::vc_r_ad12: return &f.personAddress[1];
        case Box::vc_r_ad13: return &f.personAddress[2];
        case Box::vc_r_ad14: return &f.personAddress[3];
        case Box::vc_r_pin: return &f.personPin;
        case Box::vc_r_fax: return &f.personStd;
        case Box::vc_r_tele: return &f.mobile;
        case Box::vc_r_pan: return &f.personPan;
        default: return nullptr;
    }
}

const std::vector<Box>& textBoxes() {
    static const std::vector<Box> boxes = {
        Box::vccode,    Box::vcname,      Box::vcadd1,    Box::vcadd2,      Box::vcadd3,    Box::vcadd4,
        Box::vccity,    Box::vcpin,       Box::vcfax,     Box::vcctele,     Box::Text5,     Box::vtan_no,
        Box::vtds_circle, Box::vcpan_no,  Box::vccircle,  Box::vaocode,     Box::paocode,   Box::ddocode,
        Box::min_oth,   Box::paoreg,      Box::ddoreg,    Box::ainreg,      Box::gstn,      Box::userid,
        Box::password,  Box::itpassword,  Box::vc_r_person, Box::vc_r_son,  Box::vc_r_design, Box::vc_r_ad11,
        Box::vc_r_ad12, Box::vc_r_ad13,   Box::vc_r_ad14, Box::vc_r_pin,    Box::vc_r_fax,  Box::vc_r_tele,
        Box::vc_r_pan};
    return boxes;
}

int boxLimit(Box box) {
    switch (box) {
        case Box::vccode: return 5;
        case Box::vcname: return 75;
        case Box::vcadd1: case Box::vcadd2: case Box::vcadd3: case Box::vcadd4: return 25;
        case Box::vccity: return 15;
        case Box::vcpin: case Box::vc_r_pin: return 6;
        case Box::vcfax: case Box::vcctele: case Box::vtan_no: case Box::vcpan_no: case Box::vaocode:
        case Box::vc_r_fax: case Box::vc_r_tele: case Box::vc_r_pan: return 10;
        case Box::Text5: return 75;
        case Box::vtds_circle: case Box::vccircle: case Box::paocode: case Box::ddocode: case Box::min_oth:
        case Box::paoreg: case Box::ddoreg: case Box::userid: case Box::password: return 18;
        case Box::ainreg: return 7;
        case Box::gstn: case Box::itpassword: case Box::vc_r_son: return 15;
        case Box::vc_r_person: return 40;
        case Box::vc_r_design: return 20;
        case Box::vc_r_ad11: case Box::vc_r_ad12: case Box::vc_r_ad13: case Box::vc_r_ad14: return 25;
        default: return 0;
    }
}

const std::vector<Box>& governmentBoxes() {
    static const std::vector<Box> boxes = {Box::paocode, Box::ddocode, Box::min,   Box::min_oth,
                                           Box::paoreg,  Box::ddoreg,  Box::ainreg};
    return boxes;
}

bool governmentBoxesEnabled(int category) { return schema::isGovernmentDeductor(category); }
bool gstnEnabled(int gst) { return gst == kGstYes; }

std::optional<Box> leaveBox(Box box, CompanyFields& f, const ui::Ask& ask) {
    std::string* text = textOf(f, box);
    switch (box) {
        case Box::vccode:
            *text = upper(*text);
            // the code names the company's folder
            if (!trimmed(*text).empty() && !paths::isSafeCode(trimmed(*text))) {
                exclaim(ask, paths::refusedCodeMessage("company code", trimmed(*text)));
                return Box::vccode;
            }
            return std::nullopt;
        case Box::vc_r_pan:
            *text = upper(*text);
            return std::nullopt;
        case Box::vcname:   // accented letters in capitals too
            if (!strings::isCleanName(*text)) {
                exclaim(ask, strings::uncleanNameMessage(kNameBoxes[0].label));
                return Box::vcname;
            }
            *text = strings::upper1252(*text);
            return std::nullopt;
        case Box::vcadd1: case Box::vcadd2: case Box::vcadd3: case Box::vcadd4: {
            *text = properCase(*text);
            std::string& person = f.personAddress[size_t(int(box) - int(Box::vcadd1))];
            if (trimmed(person).empty()) person = *text;
            return std::nullopt;
        }
        case Box::vc_r_person: case Box::vc_r_son:
            if (!strings::isCleanName(*text)) {
                exclaim(ask, strings::uncleanNameMessage(labelOfName(box)));
                return box;
            }
            *text = properCase(*text);
            return std::nullopt;
        case Box::vccity: case Box::vtds_circle: case Box::vccircle: case Box::paocode: case Box::ddocode:
        case Box::min_oth: case Box::paoreg: case Box::ddoreg: case Box::ainreg: case Box::vc_r_design: case Box::vc_r_ad11: case Box::vc_r_ad12: case Box::vc_r_ad13:
        case Box::vc_r_ad14:
            *text = properCase(*text);
            return std::nullopt;
        case Box::vcpin:
            if (trimmed(f.personPin).empty()) f.personPin = f.pin;
            return std::nullopt;
        case Box::Text5:
            *text = lowerCase(*text);
            return std::nullopt;
        case Box::vtan_no:
            *text = upper(*text);
            shell::tanchk(*text);   // its own message; the focus goes where the user sent it
            return std::nullopt;
        case Box::vcpan_no:
            *text = upper(*text);
            shell::panchk(*text);
            return std::nullopt;
        case Box::gst:
            chooseGst(f.gst, f);
            return std::nullopt;
        case Box::gstn:
            *text = upper(*text);
            if (trimmed(*text).size() < 15) {
                ask("Please enter proper GSTN No.", ui::style::Information);
                return Box::gst;
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<Box> enterBox(Box box, const CompanyFields& f, int mode, const std::string& year, const ui::Ask& ask) {
    switch (box) {
        case Box::vcname:
            if (auto fault = codeFault(f, mode, year, false)) {
                exclaim(ask, *fault);
                return Box::vccode;
            }
            return std::nullopt;
        case Box::vcadd1:
            if (trimmed(f.name).empty()) {
                exclaim(ask, "Name can't be blank");
                return Box::vcname;
            }
            return std::nullopt;
        case Box::vcstate:
            if (trimmed(f.pin).size() < 6) {
                exclaim(ask, "Enter valid Pin Code");
                return Box::vcpin;
            }
            return std::nullopt;
        case Box::vc_r_state:
            if (trimmed(f.personPin).size() < 6) {
                exclaim(ask, "Enter valid Pin Code");
                return Box::vc_r_pin;
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<Box> chooseCategory(int position, CompanyFields& f) {
    f.category = position;
    return governmentBoxesEnabled(position) ? std::optional<Box>(Box::paocode) : std::nullopt;
}

void chooseGst(int answer, CompanyFields& f) {
    f.gst = answer;
    if (answer == kGstNo) f.gstn.clear();
}

SaveCheck checkBeforeSave(const CompanyFields& f, int mode, const std::string& year, const ui::Ask& ask) {
    SaveCheck c;
    std::optional<Box> firstFault;
    auto fault = [&](std::string line, Box box) {
        c.lines.push_back(std::move(line));
        if (!firstFault) firstFault = box;
    };

    if (auto codeLine = codeFault(f, mode, year, true)) fault(*codeLine, Box::vccode);
    if (trimmed(f.name).empty()) fault("=> Name can't be Blank", Box::vcname);
    for (const NameBox& n : kNameBoxes)
        if (!strings::isCleanName(n.of(f))) fault("=> " + strings::uncleanNameMessage(n.label), n.box);
    if (trimmed(f.pin).empty()) fault("=> Pin Number can't be Blank", Box::vcpin);
    else if (trimmed(f.pin).size() < 6) fault("=> Enter proper Pin Number", Box::vcpin);
    if (trimmed(f.stdCode).empty()) fault("=> Enter STD Code", Box::vcfax);
    if (trimmed(f.telephone).empty())
        fault(c.lines.empty() ? "=> Enter Telephone No" : "=> Enter Telephone no", Box::vcctele);
    if (trimmed(f.mobile).empty()) fault(c.lines.empty() ? "=> Enter Mobile No" : "=> Enter Mobile no", Box::vc_r_tele);
    if (trimmed(f.email).empty()) fault("=> Enter proper Email address", Box::Text5);
    if (trimmed(f.tan).empty()) fault("=> TAN Number is Blank", Box::vtan_no);
    else if (trimmed(f.tan).size() != 10) fault("=> Enter proper TAN Number", Box::vtan_no);
    if (f.category >= 9 && f.category <= 16) {
        if (trimmed(f.pan).empty()) fault("=> PAN Number is Blank", Box::vcpan_no);
        else if (trimmed(f.pan).size() < 10) fault("=> Enter proper PAN Number", Box::vcpan_no);
    }
    if (trimmed(f.personPan).empty()) fault("=> PAN Number is Blank", Box::vc_r_pan);
    else if (trimmed(f.personPan).size() < 10) fault("=> Enter proper PAN Number", Box::vc_r_pan);
    if (!shell::panchk(f.personPan)) fault("=> Enter proper PAN Number", Box::vc_r_pan);

    if (!c.lines.empty()) {
        std::string text;
        for (const std::string& line : c.lines) text += (text.empty() ? "" : "\n") + line;
        exclaim(ask, text);
        c.focus = firstFault;
    }
    if (!shell::tanchk(f.tan)) c.focus = Box::vtan_no;
    return c;
}

std::vector<std::string> yearsOfCode(const std::string& code) {
    std::vector<std::string> years;
    if (!dbf::Table::exists(companyPath())) return years;
    const dbf::Table t = dbf::Table::open(companyPath());
    const int ci = t.fieldIndex("ccode"), yi = t.fieldIndex("year");
    if (ci < 0 || yi < 0) return years;
    t.forEach([&](const dbf::RecordView& r) {
        if (sameCode(r.text(ci), code)) {
            std::string y = trimmed(r.text(yi));
            if (std::find(years.begin(), years.end(), y) == years.end()) years.push_back(y);
        }
    });
    std::sort(years.begin(), years.end());
    return years;
}

void prepareCompanyTables(const ui::Ask& ask) {
    const struct {
        std::string path;
        const char* table;
        std::vector<std::string> tags;
    } steps[] = {
        {companyPath(), "company", {"cname", "year", "ccodey", "ccode"}},
        {company2Path(), "company2", {"ccode", "year", "ccodey"}},
    };
    for (const auto& s : steps) {
        const schema::TableDef& def = schema::table(s.table, Folder::App);
        try {
            if (!dbf::Table::exists(s.path)) {
                schema::createTable(def, s.path, true);
                continue;
            }
            {
                dbf::Table t = dbf::Table::open(s.path, dbf::OpenMode::Exclusive);
                t.pack();
                t.close();
            }
            schema::buildTags(def, s.path, s.tags);
        } catch (const dbf::DbfError& e) {
            exclaim(ask, std::string("The table ") + s.table + " could not be packed: " + e.what());
        }
    }
}

LoadedCompany loadCompany(const std::string& code, const std::string& year) {
    LoadedCompany out;
    CompanyFields& f = out.fields;
    f.code = code;
    if (!dbf::Table::exists(companyPath())) return out;
    {
        const dbf::Table t = dbf::Table::open(companyPath());
        const uint32_t recno = rowOf(t, code, year);
        if (!recno) return out;
        out.found = true;
        const dbf::RecordView r = t.record(recno);
        f.code = r.text("ccode");
        f.name = r.text("cname");
        for (int i = 0; i < 4; ++i) {
            f.address[size_t(i)] = r.text("cadd" + std::to_string(i + 1));
            f.personAddress[size_t(i)] = r.text("c_r_add" + std::to_string(i + 1));
        }
        f.city = r.text("ccity");
        f.state = positionOf(r.text("cstatecode"), int(schema::states.size()));
        f.pin = r.text("cpin");
        f.addressChanged = r.boolean(r.index("caddchange"));
        f.tan = r.text("tan_no");
        f.tanCircle = first(r.text("tds_circle"), 18);
        f.pan = r.text("cpan_no");
        f.panCircle = first(r.text("ccircle"), 18);
        const int cat = r.number("cat").toInt();
        f.category = cat >= 1 && cat <= 16 ? cat : 0;
        f.userid = r.text("userid");
        f.person = r.text("c_r_person");
        f.designation = r.text("c_r_design");
        f.personState = positionOf(r.text("c_r_stcode"), int(schema::states.size()));
        f.personPin = r.text("c_r_pin");
        f.personPan = r.text("c_r_pan");
        f.personAddressChanged = r.boolean(r.index("c_r_adchan"));
    }
    if (!dbf::Table::exists(company2Path())) return out;
    const dbf::Table t = dbf::Table::open(company2Path());
    const uint32_t recno = rowOf(t, code, year);
    if (!recno) return out;
    out.hasCompany2 = true;
    const dbf::RecordView r = t.record(recno);
    f.telephone = r.text("ctele");
    f.stdCode = r.text("cfax");
    f.aoCode = r.text("aocode");
    f.fatherName = r.text("c_r_son");
    f.mobile = r.text("c_r_tele");
    f.personStd = r.text("c_r_fax");
    f.email = r.text("c1");
    f.paoCode = r.text("c18");
    f.ddoCode = r.text("c19");
    f.ministryOther = r.text("c16");
    f.paoReg = r.text("c20");
    f.ddoReg = r.text("c21");
    f.ain = r.text("c22");
    const int n1 = r.number("n1").toInt();
    f.ministry = n1 >= 1 && n1 <= int(schema::ministries.size()) ? n1 : 0;
    const int n2 = r.number("n2").toInt();
    f.gst = n2 == kGstYes || n2 == kGstNo ? n2 : 0;
    f.gstn = r.text("c14");
    return out;
}

void clearTexts(CompanyFields& f) {
    for (Box b : textBoxes()) textOf(f, b)->clear();
}

void closeCompanyForm(int mode, const ui::Ask& ask) {
    shell::Globals& g = shell::globals();
    if (mode != kModeDelete && !trimmed(g.xccode).empty()) ncindex(ask);
    g.xchoice = 0;
    g.xccode.clear();
    shell::releaseCompanyLock();
    g.xcname.clear();
    g.xuserid.clear();
    g.xpassword.clear();
    g.xitpassword.clear();
}

void closeSignInForm(const ui::Ask& ask) {
    shell::Globals& g = shell::globals();
    if (!trimmed(g.xccode).empty()) ncindex(ask);
    g.xchoice = 0;
    reloadOpenCompany(ask);
}

std::string noCompanyCaption(const std::string& year) {
    return " | " + year + " |   Tavrolenix - Software on Tax Deducted At Source";
}

}  // namespace tav::company
