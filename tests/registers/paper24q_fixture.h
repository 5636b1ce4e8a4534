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
