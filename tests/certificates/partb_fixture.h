#pragma once
// Employees of AY 2026-27 for the Part B workbook, with month rows as the salary
// form leaves them, so the run's engine builds their annual rows:
//
// E01, old regime: basic 50000, house rent 20000 (rent paid 15000), children's
//   education 100, two other allowances (one renamed for the last two months, one
//   without exemption), perquisites with two other benefits, leave encashment in
//   March, six 80C items, an earlier employer and one without taxable salary, a
//   second own row without taxable salary; tax deducted 12000, 10000 of it linked,
//   tax payable 15000.
// E02, new regime: basic 100000 and a bonus in September, total income just above
//   the 87A limit; its deduction table of 249 fields without the 80D premium.
// E03: an earlier employer's row only (no salary of this employer).
#include "certificates/cert_fixture.h"

#include "certificates/partb.h"
#include "fixtures/asks.h"
#include "schema/schema.h"

namespace tav::test {

// "ZOË PEREIRA D'MELLO", at the name field's full width (58)
inline const char* const kZoe = "ZO\xCB PEREIRA D'MELLO FERN\xC1NDEZ DE LA CRUZ Y GONSALVES NORO\xD1";

class PartBFixture : public CertificateFixture {
protected:
    void SetUp() override {
        CertificateFixture::SetUp();
        shell::globals().xcat = 9;
    }

    // The employee's deduction table rebuilt with `fields` fields: those of the layout
    // without the 80D premium `amtinv1`, then fields an older release kept.
    void deductionTableOf(const std::string& code, int fields) {
        const schema::TableDef& def = schema::table("ded_us80", schema::Folder::Employee);
        dbf::FieldList f;
        for (const dbf::FieldDef& d : def.fields)
            if (d.name != "amtinv1") f.push_back(d);
        for (int i = 1; int(f.size()) < fields; ++i) f.push_back(dbf::FieldDef{"old" + std::to_string(i), 'N', 10, 0});
        dbf::Table::create(zarel() + "form2d/" + code + "/ded_us80", f);
    }
    int fieldsOf(const std::string& code, const char* table) {
        return dbf::Table::open(zarel() + "form2d/" + code + "/" + table).fieldCount();
    }

    void months(const std::string& code, const char* table, const char* month, const dbf::Assignments& each,
                const std::map<int, dbf::Assignments>& more = {}) {
        dbf::Table t = dbf::Table::open(zarel() + "form2d/" + code + "/" + table);
        for (int m = 1; m <= 12; ++m) {
            dbf::Assignments a = {{"code", code}, {"year", "2026-27"}, {month, m}};
            a.insert(a.end(), each.begin(), each.end());
            if (auto it = more.find(m); it != more.end()) a.insert(a.end(), it->second.begin(), it->second.end());
            t.append(a);
        }
    }
    void link(const std::string& code, int month, int64_t amount) {
        dbf::Table::open(companyDir() + "sdep_adj")
            .append({{"year", "2026-27"}, {"ecode", code}, {"month", month}, {"ddno", "S2601A"}, {"adj_amt", amount}});
    }

    void e01() {
        employee("E01", kRamesh, "AAAPK1234C", 1, 0,
                 {{"taxon", 1}, {"sex", "M"}, {"dob", dbf::Date(1980, 1, 1)}, {"autosetoff", true}, {"tds", 18093},
                  {"n_in_house", -30000}, {"p_in_other", 20000}});
        dbf::Table e = dbf::Table::open(zarel() + "empmast");
        dbf::Assignments tax;
        for (int m = 1; m <= 12; ++m) tax.emplace_back("t_ded" + std::to_string(m), 1000);
        e.replace(*e.rows().rbegin(), tax);
        for (int m = 1; m <= 10; ++m) link("E01", m, 1000);
        months("E01", "msalary", "eno",
               {{"salary", 50000}, {"a42", 20000}, {"a43", 15000}, {"a53", 3000}, {"a56", 1000}, {"a12", 100},
                {"allow_amt", 23100}, {"perk_tax", 5000}, {"emp_tax", 200}, {"deduct", 200}},
               {{12, {{"perk_tax", 15000}, {"leav_encas", 50000}, {"leav_exm", 30000}, {"leav_tax", 20000}}}});
        folderRow("E01", "salary", {{"eno", 1}, {"name", "EARLIER EMPLOYER LTD"}, {"n_taxable", 100000}, {"tds", 18093}});
        folderRow("E01", "salary", {{"eno", 2}, {"name", "NIL EMPLOYER"}, {"n_taxable", 0}});
        folderRow("E01", "salary", {{"eno", 3}});
        folderRow("E01", "salary", {{"eno", 4}, {"n_taxable", 0}});
        std::map<int, dbf::Assignments> renamed = {{11, {{"oall1_d", "washing"}}}, {12, {{"oall1_d", "washing"}}}};
        months("E01", "o_all", "month",
               {{"oall1_d", "uniform"}, {"oall1_a", 2000}, {"oall1_e", 1000}, {"oall2_d", "books"}, {"oall2_a", 1000}},
               renamed);
        std::map<int, dbf::Assignments> perks = {{1, {{"o_desc_2", ""}}}, {2, {{"o_desc_2", ""}}},
                                                 {3, {{"o_desc_2", ""}}}, {12, {{"p_in_lieu", 10000}}}};
        months("E01", "mperks", "eno",
               {{"amt_tax1", 4000}, {"o_desc_1", "club"}, {"o_amt_tax1", 500}, {"o_desc_2", "gym"},
                {"o_amt_tax2", 500}, {"o_amt_tax4", 1000}},
               perks);
        const std::pair<const char*, int> items[] = {{"LIFE INSURANCE PREMIUM", 20000}, {"PUBLIC PROVIDENT FUND", 30000},
                                                     {"NATIONAL SAVINGS CERTIFICATE", 25000},
                                                     {"EQUITY LINKED SAVINGS SCHEME", 40000},
                                                     {"TUITION FEES", 15000}, {"HOUSING LOAN PRINCIPAL", 50000}};
        int no = 0;
        for (const auto& [nature, amount] : items)
            folderRow("E01", "rebate", {{"code", "E01"}, {"no", ++no}, {"type", 1}, {"nature", nature}, {"amt_inv", amount}});
        folderRow("E01", "ded_us80",
                  {{"code", "E01"}, {"a80d", 25000}, {"amtinv1", 5000}, {"amtinv2", 20000}, {"loanre", 10000},
                   {"a80e", 10000}, {"a80g", 5000}, {"hhea3", 12000}, {"hhea4", 10000}, {"a80u", 75000}});
    }

    void e02() {
        employee("E02", kZoe, "ABCPP1234Q", 1, 0,
                 {{"taxon", 2}, {"sex", "F"}, {"dob", dbf::Date(1985, 5, 5)}, {"autosetoff", true}});
        dbf::Table e = dbf::Table::open(zarel() + "empmast");
        e.replace(*e.rows().rbegin(), {{"t_ded1", 10400}, {"t_ded12", 0}});
        link("E02", 1, 10400);
        months("E02", "msalary", "eno", {{"salary", 100000}, {"tds12", 100000}},
               {{6, {{"bonus", 85000}, {"tds12", 185000}}}});
        folderRow("E02", "salary", {{"eno", 1}});
        deductionTableOf("E02", 249);
        folderRow("E02", "ded_us80", {{"code", "E02"}, {"amtinv2", 8000}, {"hhea3", 5000}, {"hhea4", 5000}});
    }

    void e03() {
        employee("E03", "SITA DEVI", "PANNOTAVBL", 1, 0);
        folderRow("E03", "salary", {{"eno", 1}, {"name", "EARLIER EMPLOYER LTD"}, {"n_taxable", 90000}});
        deductionTableOf("E03", 249);
    }

    certificates::PartBRunResult run(const std::vector<std::string>& codes,
                                     certificates::PartBLayout layout = certificates::PartBLayout::Current) {
        return certificates::partBWorkbook(ctx, 9, codes, asks.ask(), layout);
    }

    RecordedAsks asks;
};

}  // namespace tav::test
