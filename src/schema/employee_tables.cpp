// The employee tables of a company's `zarel` folder and the year tables of an
// employee folder (their templates are kept in the application's sample folder).
#include "schema/calendar.h"
#include "schema/definitions.h"
#include "schema/fieldkit.h"
#include "schema/layouts.h"

namespace tav::schema {

using namespace kit;

namespace {

// Annual figures of the tax computation: whole rupees, room for a large salary's tax.
dbf::FieldDef figure(std::string name) { return N(std::move(name), 12); }

dbf::FieldList figures(std::initializer_list<const char*> names) {
    dbf::FieldList f;
    for (const char* n : names) f.push_back(figure(n));
    return f;
}

dbf::FieldList amounts(std::initializer_list<const char*> names) {
    dbf::FieldList f;
    for (const char* n : names) f.push_back(amount(n));
    return f;
}

std::vector<dbf::TagDef> yearTag() { return {{"year", "year", ""}}; }

// ---- zarel ----

dbf::FieldList assesseeFields() {
    dbf::FieldList f = {C("year", 7),     C("code", 5),       C("form_no", 10),   C("name", 58),
                        C("fname", 25),   C("mname", 25),     C("panno", 10),     C("girno", 20),
                        C("wcr", 20),     N("status", 1),     D("dob"),           C("sex", 1),
                        C("fathername", 54), N("resi_india", 1), C("add1", 37),   C("add2", 37),
                        C("add3", 17),    N("pinno", 6),      N("telephone", 20), C("o_add1", 37),
                        C("o_add2", 37),  C("o_add3", 17),    N("o_pinno", 6),    N("o_telephon", 20),
                        C("ret_add", 1),  C("v_name", 58),    C("v_fname", 54),   C("v_capacity", 20),
                        C("v_place", 20), C("n1", 37),        C("n2", 20),        D("duedate"),
                        amount("vrs")};
    append(f, amounts({"i_agri", "i_salary", "i_house", "i_busy", "cap_gain", "i_other", "bf_loss", "ded_us80",
                       "ba1"}));
    // the employee master's answers and the regime
    append(f, {N("bf5", 1), N("da_ret", 1), N("bf4", 1), N("taxon", 1), L("autosetoff")});
    // the tax computation
    append(f, figures({"lg1", "lg2", "st_ded", "lga1", "lga2", "t_salary", "t_qlfy_amt", "tot_rebate",
                       "t_ded_us80", "p_in_house", "n_in_house", "lg3", "p_in_other", "n_in_other", "p_in_races",
                       "n_in_races", "in_winning", "t_other", "t_bus_prof", "n_in_bus_o", "n_in_specu",
                       "t_scapgain", "n_scapgain", "t_lcapgain", "n_lcapgain", "sp_ltcapg", "t_lcapg_10",
                       "t_lcapg_20", "t_agri", "club_in_2d", "pexpenses", "in_ch_vii", "cf_cy_busi",
                       "cf_cy_capg", "cf_cy_race", "cf_cy_spec", "bf_l_sp_ad", "b_bu_l_adj", "b_al_b_adj",
                       "bf_b_d_adj", "bf_l_o_adj", "bf_c_l_adj", "bf_l_r_adj"}));
    series(f, "f", 1, 6, figure(""));
    append(f, figures({"bal_n_hous", "bal_n_busi", "bal_n_othe", "lg4", "inc_nr_rat", "tax_nr_rt", "inc_sp_rat",
                       "tax_sp_rt", "tax_lcapg", "sg1", "tot_in_tax", "rebate_88", "rebate_88b", "bf3", "bf6",
                       "tax_a_88_b", "surcharge", "bf2", "tot8", "r_89", "r_90", "r_91", "r_89_90_91", "tot10",
                       "int_234a", "int_234b", "int_234c", "t_int_234", "tot14", "tot17", "tot18", "tds"}));
    series(f, "adv_amt", 0, 4, figure(""));
    series(f, "adv_dat", 0, 4, D(""));
    f.push_back(figure("tot_ad_tax"));
    series(f, "slf_amt", 1, 4, figure(""));
    series(f, "slf_dat", 1, 4, D(""));
    return f;
}

TableDef assessee() {
    TableDef t;
    t.name = "assessee";
    t.folder = Folder::Zarel;
    t.fields = assesseeFields();
    t.tags = {{"code", "code", ""}, {"year", "year", ""}, {"yearcode", "year+code", ""}, {"name", "name", ""}};
    return t;
}

// The employee list the windows show: a copy of the year's `assessee` rows.
TableDef otass() {
    TableDef t;
    t.name = "otass";
    t.folder = Folder::Zarel;
    t.fields = assesseeFields();
    t.tags = {{"name", "name", ""}, {"code", "code", ""}};
    return t;
}

TableDef empmast() {
    TableDef t;
    t.name = "empmast";
    t.folder = Folder::Zarel;
    t.fields = {C("year", 7), C("code", 5), C("name", 58), D("date_join"), D("date_leave")};
    for (const char* prefix : {"t_ded", "tax", "sur", "cess", "adj", "t_tobd", "a_tobd"})
        series(t.fields, prefix, 1, 12, amount(""));
    t.tags = {{"code", "code", ""},
              {"year", "year", ""},
              {"yearcode", "year+code", ""},
              {"date_leave", "date_leave", ""},
              {"name", "name", ""},
              // the open year's rows only; a row joins when it is written while its year is open
              {"tyl", "code", "year = xyear"}};
    return t;
}

TableDef ass2() {
    TableDef t;
    t.name = "ass2";
    t.folder = Folder::Zarel;
    t.fields = {C("year", 7),  C("code", 5),  C("add4", 37), C("add5", 37),
                C("state", 19), N("scode", 2), N("std", 5),   C("email", 50)};
    t.tags = {{"code", "code", ""}};
    return t;
}

// ---- employee folder ----

TableDef employeeTable(const char* name, dbf::FieldList fields, std::vector<dbf::TagDef> tags = yearTag()) {
    TableDef t;
    t.name = name;
    t.folder = Folder::Employee;
    t.fields = std::move(fields);
    t.tags = std::move(tags);
    return t;
}

// Every year table of an employee begins with these.
dbf::FieldList owner() { return {C("year", 7), C("code", 5), C("form_no", 10)}; }

dbf::FieldList with(dbf::FieldList head, const dbf::FieldList& more) {
    append(head, more);
    return head;
}

// The allowance detail of a month (and its sum on the annual row).
void allowanceDetail(dbf::FieldList& f) {
    for (int i = 1; i <= 74; ++i) {
        std::string n = "a" + std::to_string(i);
        if (i == 33 || i == 73) f.push_back(L(n));
        else if (i == 52) f.push_back(C(n, 25));
        else f.push_back(amount(n));
    }
}

TableDef msalary() {
    dbf::FieldList f = owner();
    append(f, {N("eno", 2), C("name", 10)});
    append(f, amounts({"salary", "allow1_rcd"}));
    append(f, {N("allow3_rcd", 6, 2), amount("annuity"), N("allow3_exm", 6, 2)});
    append(f, amounts({"bonus", "arrears", "advance", "comm_amt", "allow1_tax", "allow_amt", "allow_exm",
                       "allow_tax"}));
    allowanceDetail(f);
    append(f, amounts({"perk_amt", "perk_exm", "perk_tax", "leav_encas", "leav_exm", "leav_tax", "grat_rcd",
                       "grat_exm", "grat_tax"}));
    f.push_back(N("grat_type", 1));
    append(f, amounts({"uncom_rcd", "uncom_exm", "uncom_tax", "comu_rcd", "comu_exm", "comu_tax", "vrs_rcd",
                       "vrs_exm", "vrs_tax"}));
    append(f, {N("comu_month", 2), amount("pen_b_comu"), N("allow2_exm", 5)});
    append(f, amounts({"allow2_tax", "allow3_tax", "emp_tax", "deduct", "excess", "ent_allow", "n_taxable",
                       "tds12"}));
    f.push_back(N("pf_type", 1));
    append(f, amounts({"pf_empe", "pf_empr", "allow2_rcd"}));
    return employeeTable("msalary", f);
}

// One row per employer and year: the own row holds the year's sums of the months.
TableDef salary() {
    dbf::FieldList f = owner();
    append(f, {N("eno", 2), C("name", 40), C("address", 40), C("allow1", 40), C("allow2", 25),
               amount("allow2_rcd"), amount("allow1_rcd"), C("allow3", 10), N("category", 1), N("nature", 1),
               N("commission", 1), N("allowance", 1), N("perquisite", 1)});
    append(f, amounts({"salary", "n_taxable", "tds", "comm_amt", "bonus", "advance", "arrears", "annuity",
                       "allow_amt", "allow_exm", "allow_tax", "allow1_tax", "perk_amt", "perk_exm", "perk_tax",
                       "leav_encas", "leav_exm", "leav_tax", "deduct", "ent_allow", "emp_tax"}));
    f.push_back(N("pf_type", 1));
    append(f, amounts({"pf_empe", "pf_empr", "excess", "grat_rcd", "grat_exm", "grat_tax", "uncom_tax",
                       "uncom_exm", "comu_tax", "comu_exm", "vrs_tax", "vrs_exm", "vrs_rcd"}));
    allowanceDetail(f);
    append(f, amounts({"tds12", "tds10", "tds11"}));
    for (int i = 1; i <= 4; ++i) {
        f.push_back(C("nlandlord" + std::to_string(i), 75, true));
        f.push_back(C("plandlord" + std::to_string(i), 10, true));
    }
    return employeeTable("salary", f);
}

dbf::FieldList mperksVehicleLoans() {
    dbf::FieldList f;
    series(f, "m", 1, 12, amount(""), "_veh");
    f.push_back(amount("pfg75"));
    return f;
}

TableDef mperks() {
    dbf::FieldList f = {C("code", 5), C("form_no", 10), C("year", 7), N("eno", 2)};
    append(f, {L("rented"), L("population"), amount("annualrent"), amount("licensefee"), L("furnished"),
               L("furniture"), amount("cost_furn"), amount("rent_furn"), amount("rent_f_emp"), amount("amt_tax1"),
               C("own_by", 20), C("use", 20), C("exp_met_by", 20), N("capacity", 5)});
    append(f, amounts({"amt1", "amt2", "amt_tax2", "employer3", "employee3", "amt_tax3", "employer4", "employee4",
                       "amt_tax4"}));
    series(f, "m", 1, 12, amount(""), "_hou");
    series(f, "m", 1, 12, amount(""), "_oth");
    append(f, amounts({"int5", "amt_tax5"}));
    series(f, "employer", 6, 14, amount(""));
    series(f, "employee", 6, 14, amount(""));
    series(f, "amt_tax", 6, 14, amount(""));
    append(f, {N("no_shares", 10), N("m_price", 12, 2), N("o_price", 12, 2), amount("amt_tax15")});
    for (int i = 1; i <= 2; ++i) {
        std::string n = std::to_string(i);
        append(f, {C("o_desc_" + n, 50), amount("o_emp_" + n), amount("o_empe_" + n), amount("o_amt_tax" + n)});
    }
    append(f, {C("o_desc_3", 50), amount("o_emp_3"), amount("o_empe_3"), amount("o_amt_tax3"), amount("o_amt_tax4"),
               amount("o_emp_4"), C("o_desc_4", 50), amount("o_empe_4"), amount("p_in_lieu"), amount("tot_tax")});
    // the 103rd field of the first layout, which nothing reads
    f.push_back(amount("spare"));
    append(f, mperksVehicleLoans());
    return employeeTable("mperks", f, {{"year", "year", ""}, {"eno", "eno", ""}});
}

dbf::FieldList houseproAdded() {
    dbf::FieldList f = {N("PIN", 6, 0, true),     N("U_R_RCD", 10, 0, true), N("BUILTUP", 8, 0, true),
                        N("LANDAPP", 8, 0, true), N("ARREARR", 10, 0, true), N("ARREAED", 10, 0, true),
                        C("state", 25, true),     C("tenant", 25, true),     C("pan_tenant", 10, true)};
    for (int i = 1; i <= 4; ++i) {
        f.push_back(C("nlender" + std::to_string(i), 75, true));
        f.push_back(C("plender" + std::to_string(i), 10, true));
    }
    return f;
}

TableDef housepro() {
    dbf::FieldList f = owner();
    append(f, {N("P_NO", 5), C("p_desc1", 50), C("p_desc2", 25), N("TDS12", 2), L("self_occ"), L("letout"),
               L("USE_BUS_PR"), D("do_pur")});
    append(f, amounts({"actualrent", "mcd_value", "u_realrent", "prop_tax", "aval", "p_repair", "p_interest"}));
    append(f, {N("total", 11), amount("tds"), N("tds_cert", 3)});
    // older fields the computation sheets still read
    append(f, {L("unoccupied"), amount("fair_value"), amount("emp_tax"), amount("d_so"), amount("insurance"),
               amount("annual_chg"), amount("groundrent"), amount("land_rev"), amount("vallowance"),
               N("let_period", 2)});
    append(f, houseproAdded());
    return employeeTable("housepro", f);
}

TableDef oAll() {
    dbf::FieldList f = {C("code", 5), C("form_no", 10), C("year", 7), N("month", 2)};
    series(f, "oall", 1, 10, C("", 25), "_d");
    series(f, "oall", 1, 10, amount(""), "_a");
    series(f, "oall", 1, 10, amount(""), "_e");
    series(f, "oall", 1, 10, amount(""), "_t");
    return employeeTable("o_all", f);
}

TableDef othersou() {
    dbf::FieldList f = owner();
    append(f, figures({"dividend", "interest", "winnings", "rentalinco", "others", "in_race_ho", "us57_race",
                       "net_in_rac", "total", "twinnings", "cy_l_adj_o", "loss_raceh", "loss_other", "us57_depri",
                       "us57_other", "us57totald", "net_income"}));
    return employeeTable("othersou", f);
}

// The item lists of the other-sources form; `slno` came last, two digits wide at
// first, which a list of a hundred items in a year outgrows.
dbf::FieldDef slnoField() { return N("slno", 4, 0, true); }

dbf::FieldList itemFields(const char* payer, const char* kind, dbf::FieldList money, bool dated) {
    dbf::FieldList f = owner();
    f.push_back(C(payer, 20));
    if (kind) f.push_back(N(kind, 2));
    append(f, money);
    if (dated) f.push_back(D("date"));
    f.push_back(slnoField());
    return f;
}

TableDef setoff() {
    dbf::FieldList f = {C("code", 5), C("form_no", 10), C("year", 7)};
    append(f, figures({"n_in_house", "n_in_bus_o", "n_in_other", "p_in_salar", "p_in_house", "p_in_bu_pr",
                       "p_in_scapg", "p_in_lcapg", "p_in_other"}));
    for (const char* row : {"va", "vb", "vc"}) series(f, row, 1, 6, figure(""));
    series(f, "f", 1, 6, figure(""), "_adj");
    series(f, "f", 1, 6, figure(""), "_bal");
    series(f, "uf", 1, 6, figure(""), "_adj");
    return employeeTable("setoff", f);
}

TableDef rebate() {
    dbf::FieldList f = {C("code", 5), C("form_no", 10), C("year", 7), N("no", 3), N("type", 2), C("nature", 40),
                        amount("amt_inv"), amount("qlfy_amt"), N("docs", 3)};
    return employeeTable("rebate", f);
}

// The category lists of dividends and interest that the other-sources window writes.
dbf::FieldList dedUs80Categories() {
    dbf::FieldList f;
    series(f, "am", 1, 25, amount(""));
    series(f, "t", 1, 25, C("", 65));
    return f;
}

TableDef dedUs80() {
    dbf::FieldList f = owner();
    append(f, amounts({"amtinv", "a80ccc", "a80dda", "a80hhe", "hhda4", "a80d", "amtinv2"}));
    f.push_back(C("chqh", 1));
    f.push_back(amount("a80dd"));
    append(f, {L("iffull"), L("ifhandi"), amount("a80ddb"), L("ifsuf"), L("iffur"), amount("amtinc"), amount("a80e"),
               L("iffull3"), amount("loanre"), amount("a80g"), amount("a80gg"), L("afull80gg"), N("rentm", 2),
               amount("trent"), amount("a80gga"), amount("a80m"), amount("a80u"), L("if80u")});
    series(f, "hhea", 1, 10, amount(""));
    append(f, amounts({"d6", "d7"}));
    // sections no longer offered, kept in the row
    append(f, amounts({"a80hh", "a80hha", "a80hhb", "a80hhc", "a80hhd", "a80i", "a80ia", "a80j", "a80jj", "a80l",
                       "a80o", "a80p", "a80q", "a80qqa", "a80r", "a80rr", "a80rra", "a80v", "total"}));
    append(f, dedUs80Categories());
    // the last column, added to older tables by the 80D dialog
    f.push_back(N("amtinv1", 10, 0, true));
    return employeeTable("ded_us80", f);
}

TableDef ndeposit() {
    dbf::FieldList f = {C("year", 7), C("code", 5),   C("type", 15), C("name", 40), C("bsr", 7),
                        C("period", 10), D("date"), N("serial", 5), amount("amount")};
    return employeeTable("ndeposit", f, {{"year", "year", ""}, {"date", "date", ""}});
}

dbf::FieldList tds16aAdded() {
    return {C("city", 30, true), C("state", 30, true), C("scode", 2, true), C("pin", 6, true)};
}

TableDef tds16a() {
    dbf::FieldList f = {C("year", 7), C("tan", 10), C("name", 40), C("address", 40), amount("amount"), D("date"),
                        amount("tds"), amount("tds_claim")};
    append(f, tds16aAdded());
    return employeeTable("tds16a", f);
}

// National Savings Certificates: one row per purchase period with the interest that
// 100 rupees of that period earn in each assessment year, from 2005-06 to the
// calendar's last year.
TableDef nnsc() {
    dbf::FieldList f = {D("prv_f_date"), D("prv_t_date"), amount("amt"), N("ay04_05", 12, 2)};
    for (int y = 2005; y <= calendar::last().ay; ++y) {
        auto two = [](int n) { return std::string(n % 100 < 10 ? "0" : "") + std::to_string(n % 100); };
        f.push_back(N("AY" + two(y) + "_" + two(y + 1), 8, 4));
    }
    return employeeTable("nnsc", f, {});
}

// Tables that are copied and re-tagged but that no form uses.
TableDef older(const char* name) { return employeeTable(name, owner()); }

}  // namespace

std::vector<TableDef> employeeTables() {
    std::vector<TableDef> out = {assessee(), empmast(), ass2(), otass()};
    out.push_back(employeeTable("tds", with(owner(), {amount("tds_194i_h"), N("d_194i_h", 3)})));
    out.push_back(mperks());
    out.push_back(salary());
    out.push_back(msalary());
    out.push_back(older("sal_leav"));
    out.push_back(older("basic"));
    out.push_back(housepro());
    out.push_back(oAll());
    out.push_back(othersou());
    out.push_back(employeeTable("dividend", itemFields("company", "type", amounts({"amount", "tds", "all_exp", "net_income"}), true)));
    out.push_back(employeeTable("interest", itemFields("particular", "type", amounts({"amount", "tds", "all_exp", "net_income"}), true)));
    out.push_back(employeeTable("winnings", itemFields("company", "race_other", amounts({"amount", "tds", "net_income"}), true)));
    out.push_back(employeeTable("other", itemFields("company", "fmly_pen", amounts({"amount", "tds", "all_exp", "net_income"}), false)));
    // the re-index routines leave the tags of these alone: they keep those of the copy
    out.push_back(employeeTable("rentals", itemFields("company", nullptr, amounts({"amount", "tds", "depriciati", "all_exp", "net_income"}), false), {}));
    out.push_back(dedUs80());
    out.push_back(setoff());
    out.push_back(rebate());
    out.push_back(older("lic"));
    out.push_back(employeeTable("exempted", owner(), {}));
    out.push_back(employeeTable("assesse2", owner(), {}));
    out.push_back(employeeTable("NEWF", with(owner(), {N("P_NO", 5), C("p_desc1", 50), N("total", 11)}), {}));
    out.push_back(older("rel_89"));
    out.push_back(ndeposit());
    out.push_back(tds16a());
    out.push_back(employeeTable("nsc", with(owner(), {D("prv_f_date"), amount("amt")}), {}));
    out.push_back(nnsc());
    return out;
}

std::vector<CountPatch> employeeCountPatches() {
    std::vector<CountPatch> out;
    out.push_back({"mperks", Folder::Employee, 103, mperksVehicleLoans()});
    dbf::FieldList landlords;
    for (int i = 1; i <= 4; ++i) {
        landlords.push_back(C("nlandlord" + std::to_string(i), 75, true));
        landlords.push_back(C("plandlord" + std::to_string(i), 10, true));
    }
    out.push_back({"salary", Folder::Employee, 230, landlords});
    out.push_back({"ded_us80", Folder::Employee, 249, {N("amtinv1", 10, 0, true)}});
    const dbf::FieldList categories = dedUs80Categories();
    out.push_back({"ded_us80", Folder::Employee, int(dedUs80().fields.size() - categories.size()), categories});
    dbf::FieldList added = houseproAdded();
    out.push_back({"housepro", Folder::Employee, 47, added});
    out.push_back({"housepro", Folder::Employee, 56, dbf::FieldList(added.end() - 8, added.end())});
    out.push_back({"dividend", Folder::Employee, 10, {slnoField()}});
    out.push_back({"interest", Folder::Employee, 12, {slnoField()}});
    for (const char* t : {"winnings", "rentals", "other"}) out.push_back({t, Folder::Employee, 9, {slnoField()}});
    out.push_back({"tds16a", Folder::Employee, 8, tds16aAdded()});
    return out;
}

std::vector<WidthPatch> employeeWidthPatches() {
    std::vector<WidthPatch> out = {{"assessee", Folder::Zarel, N("telephone", 20)}};
    for (const char* t : {"dividend", "interest", "winnings", "rentals", "other"})
        out.push_back({t, Folder::Employee, slnoField()});
    return out;
}

}  // namespace tav::schema
