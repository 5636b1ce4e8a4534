/*
 * Builds a company LED for the year 2026-27 on disk, with the day fixed at 15 October 2025, so
 * that tests can fill its tables and look at files written under its RETURN folder. Rows go
 * straight into the tables by append or replace, without passing through a window. A link joins a
 * challan to a deduction and updates the deduction's own row, so the deduction has to be written
 * first. On the reading side, a file's bytes are cut into lines and fields, which can be compared
 * with a sparsely described expected line.
 */
#pragma once
// A temporary company with the tables a quarterly statement reads, and helpers that
// write challans, deductions, links and deductees as the entry windows leave them.
#include "company/company_fixture.h"

#include <fstream>
#include <sstream>
#include <map>

#include "company/tablekit.h"
#include "masters/shippedlists.h"
#include "platform/launch/launch.h"
#include "shell/textreport.h"

namespace tav::test {

    // The fields of each line of a file.
inline std::vector<std::vector<std::string>> linesOf(const std::string& bytes) {
    // A caret ends a field and does not merely separate two, so "1^FH^" gives the two fields 1 and
    // FH. Text after the last caret of a line is dropped, and a line without a caret gives an
    // empty list.
    std::vector<std::vector<std::string>> out;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = bytes.find("\r\n", pos);
        // Without a closing CRLF, end is npos and the count is huge; substr cuts it to what
        // remains, so the last line is still read.
        const std::string line = bytes.substr(pos, end - pos);
        pos = end == std::string::npos ? bytes.size() : end + 2;
        std::vector<std::string> fields;
        size_t f = 0;
        for (size_t c = line.find('^'); c != std::string::npos; f = c + 1, c = line.find('^', f))
            fields.push_back(line.substr(f, c - f));
        out.push_back(fields);
    }
    return out;
}
// A line of `count` fields: the given ones, every other empty.
inline std::vector<std::string> expected(int count, const std::map<int, std::string>& given) {
    // Field numbers count from 1: expected(4, {{2, "BH"}}) gives "", "BH", "", "". A number of 0
    // or above count makes at() throw.
    std::vector<std::string> out(static_cast<size_t>(count));
    for (const auto& [no, value] : given) out.at(size_t(no - 1)) = value;
    return out;
}


class StatementFixture : public CompanyFixture {
protected:
    // The company has to exist before its rows can be filled, as setRow changes rows and adds
    // none. The fixed date falls just after the July to September quarter, which tests rely on
    // when they expect quarter 2 to be offered.
    void SetUp() override {
        CompanyFixture::SetUp();
        makeCompany("LED", "Ledger Co");
        masters::makeShippedLists(root, std::string(TAV_SOURCE_DIR) + "/data/lists");
        shell::globals().xcat = 9;
        shell::globals().xtanno = "MUMA12345B";
        setCompany({{"c_r_pin", "400001"}, {"c_r_person", "Ravi Kumar"}, {"c_r_design", "Director"},
                    {"c_r_pan", "ABCPK1234F"}, {"c_r_date", dbf::Date(2025, 10, 10)}, {"cadd1", "1 Fort Street"},
                    {"cpin", "400001"}, {"cstatecode", "19"}});
        setCompany2({{"c_r_tele", "9820012345"}});
        launch::setLauncher(&launcher);
        clock::setFixedDate(dbf::Date(2025, 10, 15));
    }
    void TearDown() override {
        // The launcher is a member of this fixture, so the global pointer must be cleared before
        // the object goes.
        launch::setLauncher(nullptr);
        CompanyFixture::TearDown();
    }

    void tagAll() {
        for (const char* name : {"dp_trans", "dep_adj", "ot_mast", "194C", "194A", "194I", "194J", "193",
                                        "194H"})
            schema::buildTags(*schema::find(name, schema::Folder::Company), companyDir() + name);
    }

    // Changes the rows of LED for 2026-27 in a table of the root folder, not of the company
    // folder. When no row matches, nothing is changed and nothing is reported.
    void setRow(const std::string& table, const dbf::Assignments& values) {
        dbf::Table t = dbf::Table::open(root + table, dbf::OpenMode::Exclusive);
        for (uint32_t r : t.rows())
            if (company::kit::trim(t.record(r).text("ccode")) == "LED" &&
                company::kit::trim(t.record(r).text("year")) == "2026-27")
                t.replace(r, values);
    }
    void setCompany(const dbf::Assignments& v) { setRow("company", v); }
    void setCompany2(const dbf::Assignments& v) { setRow("company2", v); }

    // The one amount goes into both tds and amount, so the challan holds nothing beyond the tax.
    // It settles no deduction until link is called.
    void challan(const std::string& dno, const std::string& section, int month, dbf::Date date, int amount,
                 const std::string& serial = "00123") {
        dbf::Table t = dbf::Table::open(companyDir() + "dp_trans");
        t.append({{"ccode", "LED"}, {"year", "2026-27"}, {"section", section}, {"dno", dno}, {"month", month},
                  {"dp_date", date}, {"bank_name", "State Bank"}, {"bankcode", "0510001"}, {"challan", serial},
                  {"tds", amount}, {"amount", amount}});
    }
    struct Deduction {
        // The section is also the name of the table the row is written to.
        std::string section, dno, ocode;
        dbf::Date date;
        int amount = 0, tax = 0;
        std::string rate = "2";
        std::string year = "2026-27";
    };
    // The tax is stored as both tax and total_tds. No challan number or adjusted amount is set
    // here; link does that.
    void deduction(const Deduction& d) {
        dbf::Table t = dbf::Table::open(companyDir() + d.section);
        t.append({{"ccode", "LED"}, {"year", d.year}, {"dno", d.dno}, {"ocode", d.ocode}, {"oname", "Payee " + d.ocode},
                  {"date", d.date}, {"amount", d.amount}, {"tax", d.tax}, {"total_tds", d.tax},
                  {"total_rat", Decimal::parse(d.rate).value()}});
    }
    // Records the link on both sides: a row in dep_adj, and the challan number and adjusted sum on
    // the deduction. Two links of 100 and 50 to one deduction leave two rows in dep_adj, raise its
    // adj_amt by 150 and leave the later challan in ddno. The deduction is found by dno alone,
    // whatever its year.
    void link(const std::string& challanDno, const std::string& section, const std::string& dno, int amount) {
        dbf::Table t = dbf::Table::open(companyDir() + "dep_adj");
        t.append({{"ccode", "LED"}, {"year", "2026-27"}, {"section", section}, {"ddno", challanDno},
                  {"pdno", dno}, {"adj_amt", amount}});
        dbf::Table s = dbf::Table::open(companyDir() + section);
        for (uint32_t r : s.rows())
            if (company::kit::trim(s.record(r).text("dno")) == dno)
                s.replace(r, {{"ddno", challanDno}, {"adj_amt", s.record(r).number("adj_amt") + Decimal(amount)}});
    }
    void deductee(const std::string& ocode, const std::string& name, const std::string& pan, int status,
                  int rateChoice = 1, const std::string& cert = "", const std::string& section = "194C") {
        dbf::Table t = dbf::Table::open(companyDir() + "ot_mast");
        t.append({{"ccode", "LED"}, {"year", "2026-27"}, {"ocode", ocode}, {"name", name}, {"panno", pan},
                  {"status", status}, {"tds_r_at", rateChoice}, {"cert_no", cert}, {"section", section}});
    }

    static std::string readFile(const std::string& path) {
        // Binary mode keeps the CR of each line end, which linesOf needs. A file that cannot be
        // opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The name is the quarter and the last seven characters of the xtanno set in SetUp, so quarter
    // 2 gives 2A12345B.txt. A change to one needs a change to the other.
    std::string statementPath(int q) const { return companyDir() + "RETURN/26/" + std::to_string(q) + "A12345B.txt"; }
    std::string copyPath(int q) const { return companyDir() + "RETURN/26-26-Q" + std::to_string(q) + ".txt"; }
    // A failed ASSERT leaves only this helper; the test is marked as failed but runs on.
    void makeReturnFolder() { ASSERT_TRUE(paths::makeDirs(companyDir() + "RETURN/26")); }

    // Keeps the calls made to it, so a test can check what would have been opened.
    launch::RecordingLauncher launcher;
    shell::ScriptedTextKeys keys;
};

}  // namespace tav::test
