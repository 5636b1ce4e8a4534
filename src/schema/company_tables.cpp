// The application folder's company tables: `company`, `company2`, `int`, the
// ministry list and the rate table.
#include "schema/company_lists.h"
#include "schema/definitions.h"
#include "schema/fieldkit.h"
#include "schema/layouts.h"

namespace tav::schema {

using namespace kit;

namespace {

// Portal passwords are stored in their protected form (nonce, tag and cipher text as
// text), which is several times as long as the typed password.
constexpr int kProtectedWidth = 120;

dbf::FieldDef itpasswordField() { return C("itpassword", kProtectedWidth); }
dbf::FieldDef p24Field() { return C("p24", 15); }

TableDef company() {
    TableDef t;
    t.name = "company";
    t.folder = Folder::App;
    auto& f = t.fields;
    f = {C("ccode", 5), C("year", 7), C("cname", 75)};
    series(f, "cadd", 1, 5, C("", 25));
    append(f, {C("ccity", 15), C("cpin", 6), C("cstate", 20), C("cstatecode", 2), L("caddchange"),
               C("tan_no", 10), C("tds_circle", 20), C("cpan_no", 10), C("ccircle", 20), N("cat", 2),
               D("l_date"), L("pf_fix"), N("pf_rate", 5, 2), N("tax_method", 1), N("hra_rate", 5, 2),
               C("tanreg", 20), C("userid", 18), C("password", kProtectedWidth), C("c_r_person", 75),
               C("c_r_design", 20)});
    series(f, "c_r_add", 1, 5, C("", 25));
    append(f, {C("c_r_state", 20), C("c_r_stcode", 2), C("c_r_pin", 6), C("c_r_pan", 10), L("c_r_adchan"),
               D("c_r_date")});
    for (const char* form : {"P24Q", "P26Q", "P27Q"}) series(f, form, 1, 4, C("", 15));
    // a column of the first layout that nothing reads
    f.push_back(C("cspare", 10));
    // added by the start-up upgrade of older tables, in this order
    f.push_back(itpasswordField());
    f.push_back(p24Field());
    t.tags = {{"cname", "cname", ""}, {"year", "year", ""}, {"ccodey", "ccode+year", ""}, {"ccode", "ccode", ""}};
    return t;
}

TableDef company2() {
    TableDef t;
    t.name = "company2";
    t.folder = Folder::App;
    t.fields = {C("ccode", 5),   C("year", 7),     C("ctele", 10),    C("cfax", 10),  C("aocode", 10),
                C("c_r_son", 15), C("c_r_tele", 10), C("c_r_fax", 10), C("c1", 75),   C("c14", 15),
                N("n2", 1),      C("c24", 1),      C("c18", 18),      C("c19", 18),   N("n1", 2),
                C("c16", 18),    C("c20", 18),     C("c21", 18),      C("c22", 7),    L("l1")};
    t.tags = {{"ccode", "ccode", ""}, {"year", "year", ""}, {"ccodey", "ccode+year", ""}};
    return t;
}

// Loan-perquisite interest rates: yearly percentages, charged month by month at one
// twelfth of the rate.
TableDef interestRates() {
    TableDef t;
    t.name = "int";
    t.folder = Folder::App;
    t.fields = {C("ccode", 5), C("year", 7), N("hra_rate", 5, 2), N("pf_rate", 5, 2), N("vh_rate", 6, 2)};
    t.tags = {{"ccodey", "ccode+year", ""}};
    return t;
}

TableDef ministry() {
    TableDef t;
    t.name = "ministry";
    t.folder = Folder::App;
    t.fields = {C("name", 75), C("code", 2)};
    return t;
}

// The shipped TDS rates and deductee categories per year, section and status. `ys`
// is used by the master transfer; the re-index routines rebuild `yns`.
TableDef rates() {
    TableDef t;
    t.name = "trate";
    t.folder = Folder::App;
    t.fields = {C("year", 7),          C("section", 4),  N("no", 2),        N("sno", 2),
                C("descript", 60),     N("trate", 7, 4), N("surcharge", 7, 4), N("cess", 7, 4),
                N("total_rat", 8, 4)};
    t.tags = {{"yns", "year+STR(no,10)+STR(sno,10)", ""}, {"ys", "year+section+STR(no,10)+STR(sno,10)", ""}};
    return t;
}

}  // namespace

std::vector<TableDef> companyTables() { return {company(), company2(), interestRates(), ministry(), rates()}; }

std::vector<CountPatch> companyCountPatches() {
    return {
        {"company", Folder::App, 52, {itpasswordField(), p24Field()}},
        {"company", Folder::App, 53, {itpasswordField()}},
    };
}

std::vector<WidthPatch> companyWidthPatches() {
    return {
        {"company", Folder::App, C("password", kProtectedWidth)},
        {"company", Folder::App, itpasswordField()},
    };
}

}  // namespace tav::schema
