#pragma once
// A company with the salary side the paper Form 24Q reads: salary challans, their
// links, the employees' rows of the year and their folders, in any assessment year.
#include "paper_fixture.h"

#include "registers/paper24q.h"

namespace tav::test {

// The deductor's name at the full 75 characters, with accented letters.
inline const std::string kDeductor24 =
    "Soci\xE9t\xE9 G\xE9n\xE9rale d'\xC9quipements \xC0 Mumba\xEF Private Limited, Fort Branch No. 01";
// An employee's name at the full 58 characters.
inline const std::string kLongName = "Jos\xE9 M\xFCller Fern\xE1ndez Subramaniam Venkataraman Iyengar Rao";

class Paper24QFixture : public PaperFixture {
protected:
    void SetUp() override {
        PaperFixture::SetUp();
        ASSERT_TRUE(paths::makeDirs(zarel()));
        for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Zarel))
            schema::createTable(*def, zarel() + def->name, false);
        person();
    }

    // Works in `y`: its company row made (beside 2026-27's) and opened.
    void useYear(const std::string& y) {
        year = y;
        if (y != "2026-27") makeCompany("LED", kDeductor24, y);
        shell::globals().xyear = y;
        person();
    }
    void person() {
        dbf::Table t = dbf::Table::open(root + "company", dbf::OpenMode::Exclusive);
        for (uint32_t r : t.rows())
            if (company::kit::trim(t.record(r).text("year")) == year)
                t.replace(r, {{"cname", kDeductor24}, {"cpan_no", "AAACS1234K"}, {"tan_no", "MUMA12345B"},
                              {"cadd1", "1 Fort Street"}, {"cadd2", "Nariman Bhavan"}, {"cadd5", "Mumbai"},
                              {"ccity", "Mumbai"}, {"cpin", "400001"}, {"cstate", "MAHARASHTRA"},
                              {"c_r_add1", "Flat 4"}, {"c_r_add5", "Thane"}, {"c_r_state", "MAHARASHTRA"},
                              {"c_r_pin", "400601"}, {"c_r_person", "Ravi Kumar"}, {"c_r_design", "Director"},
                              {"c_r_date", dbf::Date(2026, 4, 20)}});
    }

    struct Challan24 {
        std::string dno;
        int month = 1;
        dbf::Date date;
        int64_t tds = 0, cess = 0, interest = 0, fee = 0, others = 0, cheque = 0;
        std::string serial = "00123";
    };
    void challan(const Challan24& c) {
        dbf::Table t = dbf::Table::open(companyDir() + "dp_trans");
        t.append({{"ccode", "LED"}, {"year", year}, {"section", "192"}, {"dno", c.dno}, {"month", c.month},
                  {"dp_date", c.date}, {"bankcode", "0510001"}, {"challan", c.serial}, {"tds", c.tds},
                  {"cess", c.cess}, {"interest", c.interest}, {"fee", c.fee}, {"others", c.others},
                  {"cheque", c.cheque}, {"amount", c.tds + c.cess + c.interest + c.fee + c.others}});
    }
    struct Month {
        int m;
        int64_t tds, tax, sur, cess, salary;
    };
    // The employee's rows of the year; a month's salary is its n_taxable + 2000 (the
    // other parts of the month row add 2000).
    void employee(const std::string& code, const std::string& name, const std::string& pan,
                  const std::vector<Month>& months, const dbf::Assignments& assessee = {},
                  const dbf::Assignments& empmast = {}, bool withEmpmast = true) {
        dbf::Assignments row = {{"year", year}, {"code", code}, {"name", name}, {"panno", pan}};
        for (const auto& v : assessee) row.push_back(v);
        dbf::Table::open(zarel() + "assessee").append(row);
        if (!paths::isSafeCode(code)) {
            if (withEmpmast) dbf::Table::open(zarel() + "empmast").append({{"year", year}, {"code", code}});
            return;
        }
        makeEmployeeFolder(code);
        dbf::Assignments e = {{"year", year}, {"code", code}, {"name", name}};
        for (const auto& v : empmast) e.push_back(v);
        dbf::Table ms = dbf::Table::open(zarel() + "form2d/" + code + "/msalary");
        for (const Month& x : months) {
            const std::string n = std::to_string(x.m);
            e.push_back({"t_ded" + n, x.tds});
            e.push_back({"tax" + n, x.tax});
            e.push_back({"sur" + n, x.sur});
            e.push_back({"cess" + n, x.cess});
            if (x.salary)
                ms.append({{"year", year}, {"eno", x.m}, {"n_taxable", x.salary - 2000}, {"allow_exm", 3000},
                           {"perk_tax", 1500}, {"emp_tax", 500}});
        }
        if (withEmpmast) dbf::Table::open(zarel() + "empmast").append(e);
    }
    void folderRow(const std::string& code, const char* table, dbf::Assignments values) {
        values.push_back({"year", year});
        dbf::Table::open(zarel() + "form2d/" + code + "/" + table).append(values);
    }
    void salaryLink(const std::string& dno, const std::string& code, int month, int64_t amount, dbf::Date date) {
        dbf::Table::open(companyDir() + "sdep_adj")
            .append({{"ccode", "LED"}, {"year", year}, {"ddno", dno}, {"ecode", code}, {"month", month},
                     {"adj_amt", amount}, {"dp_date", date}});
    }
    void paymentDates(const dbf::Assignments& dates) {
        dbf::Assignments row = {{"year", year}};
        for (const auto& d : dates) row.push_back(d);
        dbf::Table::open(companyDir() + "192").append(row);
    }

    // Quarter 1: challan C1 (7 May) with E01's April tax in full, 700 of
    // E02's April 1000 and a link of E05, who has no empmast row; challan C2 (7 June,
    // entered first) with E01's May tax, the rest of E02's April and a link of a code
    // that is not letters and digits; a challan of amount 0 dated last. E03 has no tax
    // (two months of salary, one of none), E04 none and no PAN.
    void quarterOne() {
        const int fy = std::stoi(year.substr(0, 4)) - 1;
        challan({"C2", 2, dbf::Date(fy, 6, 7), 1500, 100, 9999999, 200, 50, 0, "00124"});
        challan({"C1", 1, dbf::Date(fy, 5, 7), 2000, 200, 0, 0, 0, 0, "00123"});
        challan({"C0", 3, dbf::Date(fy, 6, 30), 0, 0, 0, 0, 0, 0, "00125"});
        challan({"C9", 4, dbf::Date(fy, 7, 7), 800});   // of quarter 2
        paymentDates({{"d_date1", dbf::Date(fy, 4, 30)}, {"d_date2", dbf::Date(fy, 5, 31)},
                      {"d_date3", dbf::Date(fy, 6, 30)}});
        employee("E01", kLongName, "AAAPM1234C",
                 {{1, 1000, 900, 0, 100, 50000}, {2, 1200, 1100, 0, 100, 50000}, {3, 0, 0, 0, 0, 50000}});
        employee("E02", "Zo\xEB N\xFA\xF1""ez", "AAACN1234D", {{1, 1000, 900, 0, 100, 80000}});
        employee("E03", "Ravi Iyer", "ABCPR1111K", {{1, 0, 0, 0, 0, 20000}, {2, 0, 0, 0, 0, 20000}});
        employee("E04", "Meera Rao", "PANNOTAVBL", {{1, 0, 0, 0, 0, 20000}});
        employee("E05", "Anil Shah", "ABCPS2222L", {{1, 500, 500, 0, 0, 30000}}, {}, {}, false);
        employee("E-06", "Bad Code", "ABCPB3333M", {});
        salaryLink("C1", "E01", 1, 1000, dbf::Date(fy, 5, 7));
        salaryLink("C1", "E02", 1, 700, dbf::Date(fy, 5, 7));
        salaryLink("C1", "E05", 1, 500, dbf::Date(fy, 5, 7));
        salaryLink("C2", "E01", 2, 1200, dbf::Date(fy, 6, 7));
        salaryLink("C2", "E02", 1, 300, dbf::Date(fy, 6, 7));
        salaryLink("C2", "E-06", 2, 100, dbf::Date(fy, 6, 7));
    }

    // Quarter 4: challan Q4 (7 February) with A01's January tax. For Annexure II, in
    // name order: A01 a man with another employer, other heads and an 80CCC
    // deduction; B02 a woman who joined on 15 June and left on 31 January; C03 born on
    // 1 April 60 years before the year (senior); N05 a woman without a date of birth;
    // O04 a man over 80; P06 and P07 two codes of one PAN and name; Q08 and Q09 two
    // codes of one name without a PAN; X10 with salary 0 (not listed), whose excess
    // shows under Z11.
    void quarterFour() {
        const std::string y = year.substr(0, 4);
        const int fy = std::stoi(y) - 1;
        challan({"Q4", 10, dbf::Date(fy + 1, 2, 7), 5000, 200, 0, 0, 0, 123456, "00401"});
        paymentDates({{"d_date10", dbf::Date(fy + 1, 1, 31)}});
        auto taxed = [](int64_t each) {
            return std::vector<Month>{{10, each, each, 0, 0, 75000}, {11, each, each, 0, 0, 75000},
                                      {12, each, each, 0, 0, 75000}};
        };
        employee("A01", kLongName, "AAAPM1234C", taxed(5200),
                 {{"sex", "M"}, {"dob", dbf::Date(1980, 5, 5)}, {"t_salary", 897500}, {"st_ded", 50000},
                  {"n_in_house", -150000}, {"p_in_other", 20000}, {"tot_rebate", 150000}, {"t_ded_us80", 200000},
                  {"tot_in_tax", 60000}, {"rebate_88", 0}, {"bf2", 2400}, {"tot10", 62400}, {"tds", 4800}},
                 {{"date_join", dbf::Date(fy - 5, 6, 1)}});
        folderRow("A01", "salary", {{"n_taxable", 897500}, {"emp_tax", 2500}, {"ent_allow", 0}});
        folderRow("A01", "salary", {{"name", "Earlier Employer Ltd"}, {"n_taxable", 120000}});
        folderRow("A01", "ded_us80", {{"a80ccc", 10000}});
        employee("B02", "Bina Shah", "ABCPS1234B", taxed(1000),
                 {{"sex", "F"}, {"dob", dbf::Date(1990, 1, 1)}, {"t_salary", 400000}, {"tot_in_tax", 3000},
                  {"rebate_88", 3000}, {"tot10", 0}},
                 {{"date_join", dbf::Date(fy, 6, 15)}, {"date_leave", dbf::Date(fy + 1, 1, 31)}});
        folderRow("B02", "salary", {{"n_taxable", 400000}, {"emp_tax", 2000}, {"ent_allow", 5000}});
        employee("C03", "Chandra Rao", "ABCPR1234C", taxed(2000),
                 {{"sex", "M"}, {"dob", dbf::Date(std::stoi(y) - 60, 4, 1)}, {"t_salary", 700000},
                  {"tot_in_tax", 20000}, {"surcharge", 1000}, {"bf2", 840}, {"r_89_90_91", 500}, {"tot10", 21340}});
        employee("N05", "Nandini Pai", "ABCPP1234N", taxed(100),
                 {{"sex", "F"}, {"t_salary", 300000}, {"tot10", 300}});
        employee("O04", "Om Prakash", "ABCPO1234O", taxed(300),
                 {{"sex", "M"}, {"dob", dbf::Date(std::stoi(y) - 85, 3, 3)}, {"t_salary", 500000}, {"tot10", 900}});
        employee("P06", "Priya Nair", "ABCPN1234Q", taxed(1000), {{"sex", "F"}, {"t_salary", 600000}, {"tot10", 5000}});
        employee("P07", "Priya Nair", "ABCPN1234Q", taxed(500), {{"sex", "F"}, {"t_salary", 100000}});
        employee("Q08", "Ramesh Kumar", "PANNOTAVBL", taxed(400), {{"sex", "M"}, {"t_salary", 250000}, {"tot10", 1200}});
        employee("Q09", "Ramesh Kumar", "PANNOTAVBL", taxed(200), {{"sex", "M"}, {"t_salary", 250000}, {"tot10", 600}});
        employee("X10", "Xavier Dsouza", "ABCPD1234X", taxed(100), {{"sex", "M"}});
        employee("Z11", "Zubin Irani", "ABCPI1234Z", taxed(1000), {{"sex", "M"}, {"t_salary", 300000}, {"tot10", 1000}});
        schema::buildTags(*schema::find("assessee", schema::Folder::Zarel), zarel() + "assessee");
        salaryLink("Q4", "A01", 10, 5200, dbf::Date(fy + 1, 2, 7));
    }

    // The lines of a text that begin with `prefix` (a form feed before it aside).
    static std::vector<std::string> linesFrom(const std::string& text, const std::string& prefix) {
        std::vector<std::string> out;
        for (std::string l : lines(text)) {
            if (!l.empty() && l[0] == '\f') l.erase(0, 1);
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        }
        return out;
    }

    std::string year = "2026-27";
};

}  // namespace tav::test
