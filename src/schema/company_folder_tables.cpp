// The tables of a company folder: the section tables, `192`, the challans and their
// links, the deductee master, and the small request, receipt and import tables.
#include <algorithm>
#include <cctype>
#include <iterator>

#include "schema/definitions.h"
#include "schema/fieldkit.h"
#include "schema/layouts.h"

namespace tav::schema {

using namespace kit;

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

// Each section, and the number of fields its template had before `CHQ` (0: none).
struct SectionShape {
    const char* code;
    int countBeforeChq;
    int likeCountOf;   // sections made with the layout of another (194S, 194T: 194C)
};

constexpr SectionShape kSections[] = {
    {"193", 31, 0},  {"194", 31, 0},  {"194A", 28, 0}, {"194B", 31, 0}, {"194C", 30, 0}, {"194D", 28, 0},
    {"194H", 28, 0}, {"194I", 28, 0}, {"194J", 28, 0}, {"195", 29, 0},  {"4LBA", 0, 0},  {"4LBB", 0, 0},
    {"94IC", 0, 0},  {"194Q", 30, 0}, {"194R", 30, 0}, {"194S", 0, 30}, {"194T", 0, 30},
};

dbf::FieldDef chqField() { return N("CHQ", 10); }

// The link to a challan, shared by the deductions and the adjustment rows.
dbf::FieldList challanCopy() {
    return {D("dp_date"), C("challan", 10), C("bank_name", 30), C("bankcode", 15), C("bank_add1", 30),
            C("bank_add2", 30)};
}

// The fields every section table shares, without `CHQ`.
dbf::FieldList sectionCore() {
    return {C("ccode", 5),
            C("year", 7),
            C("dno", 10),
            C("ocode", 16),
            C("oname", 50),
            D("date"),
            C("narr", 50),
            amount("amount"),
            amount("tax"),
            amount("sur"),
            amount("cess"),
            amount("total_tds"),
            D("due_date"),
            N("trate", 7, 3),
            N("surcharge", 7, 3),
            N("cessr", 7, 3),
            N("total_rat", 7, 3),
            C("ddno", 10),
            amount("adj_amt"),
            D("dp_date"),
            C("challan", 10),
            C("bank_name", 30),
            C("bank_add1", 30),
            C("bank_add2", 30),
            C("bankcode", 15)};
}

std::vector<dbf::TagDef> sectionTags() {
    return {{"ccode", "ccode", ""},
            {"ocode", "ocode", ""},
            {"ocodedat", "ocode+DTOS(date)", ""},
            {"dnodat", "DTOC(date)+dno", ""},
            {"year", "year", ""},
            {"dno", "dno", ""},
            {"yeardno", "year+dno", ""},
            {"date", "date", ""},
            {"oname", "oname", ""},
            {"onamedat", "oname+ocode+DTOS(date)", ""},
            {"yearddno", "year+ddno", ""},
            {"due_date", "due_date", ""},
            {"yeardue", "year+DTOS(due_date)", ""},
            {"yearocod", "year+ocode", ""},
            {"bankadd", "bank_name+bank_add1+bank_add2", ""}};
}

// One definition for all section tables. The templates carried a few fields that no
// operation uses; their number is what tells the older layouts apart, so each table
// keeps its own count of them (a table with `CHQ` has one field more than its count).
TableDef sectionTable(const SectionShape& s) {
    TableDef t;
    t.name = s.code;
    t.folder = Folder::Company;
    t.fields = sectionCore();
    int count = s.countBeforeChq ? s.countBeforeChq : s.likeCountOf;
    int spares = count ? count - int(t.fields.size()) : 0;
    series(t.fields, "spare", 1, spares, C("", 10));
    t.fields.push_back(chqField());
    t.tags = sectionTags();
    return t;
}

// The stamp of the `empmast` rows the monthly totals were summed from.
dbf::FieldDef stamp192() { return C("empstamp", 16); }

TableDef table192() {
    TableDef t;
    t.name = "192";
    t.folder = Folder::Company;
    t.fields = {C("ccode", 5), C("year", 7)};
    series(t.fields, "d_date", 1, 12, D(""));
    series(t.fields, "due", 1, 12, D(""));
    series(t.fields, "t_ded", 1, 12, amount(""));
    series(t.fields, "adj", 1, 12, amount(""));
    t.fields.push_back(stamp192());
    t.tags = {{"ccode", "ccode", ""}, {"year", "year", ""}};
    return t;
}

dbf::FieldDef feeField() { return amount("fee"); }

TableDef dpTrans() {
    TableDef t;
    t.name = "dp_trans";
    t.folder = Folder::Company;
    t.fields = {C("ccode", 5),      C("year", 7),         C("section", 4),      C("dno", 10),
                N("month", 2),      D("dp_date"),         C("bank_name", 30),   C("bank_add1", 30),
                C("bank_add2", 30), C("bankcode", 15),    C("challan", 10),     amount("cheque"),
                amount("tds"),      amount("surcharge"),  amount("cess"),       amount("interest"),
                amount("others"),   amount("amount"),     feeField()};
    t.tags = {{"ccode", "ccode", ""},
              {"year", "year", ""},
              {"dp_date", "dp_date", ""},
              {"yeardno", "year+dno", ""},
              {"yearsect", "year+section", ""},
              {"yeardate", "year+DTOS(dp_date)", ""},
              {"bankadd", "bank_name+bank_add1+bank_add2", ""}};
    return t;
}

TableDef depAdj() {
    TableDef t;
    t.name = "dep_adj";
    t.folder = Folder::Company;
    t.fields = {C("ccode", 5), C("year", 7), C("section", 4), C("ddno", 10), C("pdno", 10), amount("adj_amt")};
    append(t.fields, challanCopy());
    t.fields.push_back(C("cert_no", 10));
    t.tags = {{"ccode", "ccode", ""},
              {"year", "year", ""},
              {"ddno", "ddno", ""},
              {"yearddno", "year+ddno", ""},
              {"yearpdno", "year+pdno", ""},
              {"yearsect", "year+section", ""},
              {"yearsecp", "year+section+pdno", ""},
              {"bankadd", "bank_name+bank_add1+bank_add2", ""}};
    return t;
}

TableDef sdepAdj() {
    TableDef t;
    t.name = "sdep_adj";
    t.folder = Folder::Company;
    t.fields = {C("ccode", 5), C("year", 7), C("ecode", 5), N("month", 2), C("ddno", 10), amount("adj_amt")};
    append(t.fields, challanCopy());
    t.tags = {{"ccode", "ccode", ""},
              {"year", "year", ""},
              {"ddno", "ddno", ""},
              {"yearecdm", "year+ecode+STR(month,2)", ""},
              {"yearemdp", "year+ecode+DTOS(dp_date)", ""},
              {"bankadd", "bank_name+bank_add1+bank_add2", ""}};
    return t;
}

// The first layout of the deductee master (25 fields), then what the patches added.
dbf::FieldList otMastFirstLayout() {
    dbf::FieldList f = {C("ccode", 5), C("year", 7), C("ocode", 16), C("name", 50)};
    series(f, "add", 1, 5, C("", 25));
    append(f, {C("state", 20), C("statecode", 2), C("pinno", 6), C("remark", 10), C("panno", 10),
               C("section", 4), N("status", 1), N("s_status", 2), N("trate", 7, 4), N("surcharge", 7, 4),
               N("cess", 7, 4), N("total_rat", 8, 4), N("tds_r_at", 1), N("lrate", 7, 4), C("cert_no", 25),
               D("cdate")});
    return f;
}
dbf::FieldList otMastResidentAbroad() {
    // `ussecl` was added one digit wide; the section-195 master widens it to two
    return {N("country", 3), N("nature", 2), C("ussec", 5), N("ussecl", 1)};
}
dbf::FieldList otMastContacts() {
    return {C("email", 75, true), C("contact", 15, true), C("address", 150, true), C("taxid", 25, true)};
}

TableDef otMast() {
    TableDef t;
    t.name = "ot_mast";
    t.folder = Folder::Company;
    t.fields = otMastFirstLayout();
    append(t.fields, otMastResidentAbroad());
    // both were widened to two digits after the first layout
    for (auto& f : t.fields)
        if (f.name == "status" || f.name == "ussecl") f.width = 2;
    append(t.fields, otMastContacts());
    t.tags = {{"ccode", "ccode", ""},      {"year", "year", ""},           {"ocode", "ocode", ""},
              {"name", "name", ""},        {"yearocod", "year+ocode", ""}, {"sectname", "section+name", ""}};
    return t;
}

// Lines of a non-salary import file, appended from `^`-separated text in column order.
dbf::FieldList importColumns(char dateColumn) {
    dbf::FieldList f;
    for (char c = 'a'; c <= 'j'; ++c) f.push_back(c == dateColumn ? D(std::string(1, c)) : C(std::string(1, c), 100));
    return f;
}

TableDef simple(const char* name, dbf::FieldList fields) {
    TableDef t;
    t.name = name;
    t.folder = Folder::Company;
    t.fields = std::move(fields);
    return t;
}

TableDef receipts(const char* name, int width) {
    TableDef t = simple(name, {C("year", 7)});
    series(t.fields, "qr", 1, 4, C("", width), "_24");
    return t;
}

}  // namespace

std::vector<TableDef> companyFolderTables() {
    std::vector<TableDef> out;
    for (const SectionShape& s : kSections) out.push_back(sectionTable(s));
    out.push_back(table192());
    out.push_back(dpTrans());
    out.push_back(depAdj());
    out.push_back(sdepAdj());
    out.push_back(otMast());
    out.push_back(simple("extrf", importColumns(0)));
    out.push_back(simple("EX94", importColumns('f')));
    out.push_back(simple("EXmast", importColumns(0)));
    // filled from the lines of request.txt in column order
    out.push_back(simple("reqcpc", {C("finyr", 10), C("formno", 10), C("qrtr", 5), C("requestty", 50),
                                    C("requestno", 30), C("requestdt", 20), L("download"), D("downloaddt")}));
    out.push_back(receipts("tinfc", 15));
    out.push_back(receipts("ntinfc", 8));
    out.push_back(simple("remit", {C("ccode", 5), C("year", 7)}));
    return out;
}

const std::vector<std::string>& sectionTables() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const SectionShape& s : kSections) v.push_back(s.code);
        return v;
    }();
    return names;
}

bool isSectionTable(std::string_view name) {
    return std::any_of(std::begin(kSections), std::end(kSections), [&](const SectionShape& s) { return sameName(s.code, name); });
}

int sectionCountBeforeChq(std::string_view section) {
    for (const SectionShape& s : kSections)
        if (sameName(s.code, section)) return s.countBeforeChq;
    return 0;
}

std::vector<CountPatch> companyFolderCountPatches() {
    std::vector<CountPatch> out;
    for (const SectionShape& s : kSections)
        if (s.countBeforeChq) out.push_back({s.code, Folder::Company, s.countBeforeChq, {chqField()}});
    out.push_back({"dp_trans", Folder::Company, 18, {feeField()}});
    out.push_back({"192", Folder::Company, 50, {stamp192()}});
    out.push_back({"ot_mast", Folder::Company, 25, otMastResidentAbroad()});
    out.push_back({"ot_mast", Folder::Company, 29, otMastContacts()});
    return out;
}

std::vector<WidthPatch> companyFolderWidthPatches() {
    return {
        {"ot_mast", Folder::Company, N("status", 2)},
        {"ot_mast", Folder::Company, N("ussecl", 2)},
    };
}

}  // namespace tav::schema
