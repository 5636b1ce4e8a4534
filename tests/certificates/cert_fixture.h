#pragma once
// A company of AY 2026-27 with the rows the certificates read: the company and
// company2 rows, the employees' assessee and empmast rows and their folders' salary
// and perquisite rows. Names, the company name and one amount fill their fields.
#include "company/company_fixture.h"

#include <fstream>
#include <sstream>

#include "certificates/picklist.h"
#include "platform/launch/launch.h"
#include "platform/strings/strings.h"
#include "shell/textreport.h"

namespace tav::test {

// 75 characters, the width of `cname`
inline const char* const kCompanyName = "M\xDCLLER & S\xD6HNE ENGINEERING WORKS PRIVATE LIMITED OF BENGALURU KARNATAKA IND";
// 58 characters, the width of `name`
inline const char* const kRamesh = "RAM\xC9SH KUMAR VENKATARAMANA SUBRAHMANYAM IYER NARASIMHAN SR";

// The lines of a text ended by CR LF (a form feed stays at the start of its line).
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            out.push_back(text.substr(pos));
            break;
        }
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

class CertificateFixture : public CompanyFixture {
protected:
    void SetUp() override {
        CompanyFixture::SetUp();
        makeCompany("LED", kCompanyName);
        shell::globals().xcname = kCompanyName;
        ASSERT_TRUE(paths::makeDirs(zarel()));
        for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Zarel))
            schema::createTable(*def, zarel() + def->name, false);
        setRow("company", {{"cadd1", "12, Residency Road"}, {"cadd2", "Near Richmond Circle"},
                           {"cadd3", "Ashok Nagar"}, {"cadd5", "BENGALURU"}, {"ccity", "BENGALURU"},
                           {"tan_no", "BLRM12345F"}, {"tds_circle", "TDS WARD 1(2)"}, {"c_r_person", "ANAND RAO"},
                           {"c_r_design", "DIRECTOR"}, {"c_r_date", dbf::Date(2026, 6, 15)}});
        setRow("company2", {{"c_r_son", "K. S. RAO"}});
        launch::setLauncher(&launcher);
        clock::setFixedDate(dbf::Date(2026, 6, 20));
        ctx.appDir = root;
        ctx.ccode = "LED";
        ctx.year = "2026-27";
        ctx.cname = kCompanyName;
    }
    void TearDown() override {
        launch::setLauncher(nullptr);
        CompanyFixture::TearDown();
    }

    void setRow(const std::string& table, const dbf::Assignments& values) {
        dbf::Table t = dbf::Table::open(root + table, dbf::OpenMode::Exclusive);
        for (uint32_t r : t.rows())
            if (strings::trimmed(t.record(r).text("ccode")) == "LED" && strings::trimmed(t.record(r).text("year")) == "2026-27")
                t.replace(r, values);
    }

    // An employee of the year: assessee and empmast rows, and the folder's tables.
    void employee(const std::string& code, const std::string& name, const std::string& pan, int64_t salary,
                  int64_t taxDeducted, const dbf::Assignments& more = {}, const std::string& year = "2026-27") {
        dbf::Assignments row = {{"year", year}, {"code", code}, {"name", name}, {"panno", pan}, {"t_salary", salary}};
        for (const auto& v : more) row.push_back(v);
        dbf::Table::open(zarel() + "assessee").append(row);
        // the tax of the year in two months
        dbf::Table::open(zarel() + "empmast")
            .append({{"year", year}, {"code", code}, {"name", name}, {"t_ded1", taxDeducted / 2},
                     {"t_ded12", taxDeducted - taxDeducted / 2}});
        if (!std::filesystem::exists(zarel() + "form2d/" + code)) makeEmployeeFolder(code);
    }
    void folderRow(const std::string& code, const char* table, dbf::Assignments values,
                   const std::string& year = "2026-27") {
        values.push_back({"year", year});
        dbf::Table::open(zarel() + "form2d/" + code + "/" + table).append(values);
    }

    // E01 and E02: one person (a real PAN, the same name); E05 the same PAN under
    // another name; E03 and E04 the same name under PANNOTAVBL; E06 without salary.
    void staff() {
        employee("E02", kRamesh, "AAAPK1234C", 600000, 4000, {{"n1", "MANAGER"}});
        employee("E01", kRamesh, "AAAPK1234C", 900000, 3500,
                 {{"fname", "SRI"}, {"n1", "SENIOR MANAGER (FINANCE AND ACCOUNTS)"}});
        employee("E05", "RAMESH K", "AAAPK1234C", 300000, 10000);
        employee("E03", "SITA DEVI", "PANNOTAVBL", 250000, 1200, {{"n1", "CLERK"}});
        employee("E04", "SITA DEVI", "PANNOTAVBL", 260000, 800, {{"n1", "CLERK"}});
        employee("E06", "ZO\xCB PEREIRA", "ABCPP1234Q", 0, 0);
        employee("E03", "SITA DEVI", "PANNOTAVBL", 0, 99999, {}, "2025-26");   // another year
        // E01's own salary row after an earlier employer's; perquisites of two months
        folderRow("E01", "salary", {{"eno", 1}, {"name", "EARLIER EMPLOYER LTD"}, {"n_taxable", 100000}});
        folderRow("E01", "salary", {{"eno", 2}, {"salary", Decimal(int64_t(9998765432LL))}, {"n_taxable", Decimal(int64_t(9999999999LL))},
                                    {"perk_tax", 1234567}, {"nature", 0}});
        folderRow("E01", "mperks", {{"eno", 1}, {"rent_f_emp", 2000}, {"amt_tax1", 10000}, {"amt2", 600},
                                    {"amt_tax2", 1200}, {"o_empe_1", 100}, {"o_empe_2", 50}, {"o_amt_tax1", 300},
                                    {"o_amt_tax3", 200}, {"amt_tax15", 55000}, {"p_in_lieu", 25000}});
        folderRow("E01", "mperks", {{"eno", 12}, {"rent_f_emp", 2000}, {"amt_tax1", 10000}, {"int5", 300},
                                    {"amt_tax5", 700}, {"o_emp_4", 1500}});
        folderRow("E01", "mperks", {{"eno", 1}, {"amt_tax1", 99999}}, "2025-26");
        folderRow("E03", "salary", {{"eno", 1}, {"salary", 250000}, {"n_taxable", 250000}, {"nature", 1}});
    }

    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    certificates::Context ctx;
    launch::RecordingLauncher launcher;
};

}  // namespace tav::test
