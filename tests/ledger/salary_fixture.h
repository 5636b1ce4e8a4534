/*
 * These helpers write employees and salary challans straight into the dbf tables and read the
 * results back, so that tests can set up a year of salary in a few lines. A derived fixture calls
 * `SetUp` first, then adds employees and challans, runs the ledger functions, and checks the
 * outcome with the reading helpers. The helpers open their tables afresh at each call, so they see
 * what is stored and not what a test still holds in memory. Unless told otherwise they work on the
 * year 2026-27.
 */
#pragma once
// A company with employees in its zarel folder (names in Windows-1252), their month
// rows, and salary challans of section 192.
#include "ledger/challan_fixture.h"

#include <filesystem>
#include <map>

#include "ledger/empayment.h"
#include "ledger/recompute.h"
#include "ledger/sadjust.h"

namespace tav::test {

class SalaryFixture : public ChallanFixture {
protected:
    // The base fixture runs first, as the folders used below come from it.
    void SetUp() override {
        ChallanFixture::SetUp();
        // Tables that already exist are kept as they are; the rest are created from their schema.
        for (const char* name : {"assessee", "empmast", "otass"}) {
            const std::string path = zarel() + name;
            if (!dbf::Table::exists(path))
                schema::createTable(*schema::find(name, schema::Folder::Zarel), path, true);
        }
        schema::buildTags(*schema::find("sdep_adj", schema::Folder::Company), companyDir() + "sdep_adj");
        // This setting lives outside the fixture object, so it is reset both here and in
        // `TearDown`; otherwise one test's choice would reach the next.
        ledger::setEmployeeRecompute({});
    }
    void TearDown() override {
        ledger::setEmployeeRecompute({});
        ChallanFixture::TearDown();
    }

    // An employee of the year with its month tax (month -> t_ded) and its folder.
    void addEmployee(const std::string& code, const std::string& name, std::map<int, int64_t> tds = {},
                     int regime = 1, const std::string& year = "2026-27") {
        {
            // The braces close this table before the next one is opened.
            dbf::Table t = dbf::Table::open(zarel() + "assessee");
            t.append({{"year", year}, {"code", code}, {"name", name}, {"form_no", "FORM2D"}, {"panno", "ABCDE1234F"},
                      {"dob", dbf::Date(1980, 5, 17)}, {"taxon", regime}});
        }
        {
            dbf::Table t = dbf::Table::open(zarel() + "otass");
            t.append({{"year", year}, {"code", code}, {"name", name}});
        }
        // A pair {1, 5000} becomes `t_ded1` = 5000 and `tax1` = 5000. Months that are not in the
        // map get no assignment.
        dbf::Assignments a = {{"year", year}, {"code", code}, {"name", name}};
        for (const auto& [m, amount] : tds) {
            a.emplace_back("t_ded" + std::to_string(m), Decimal(amount));
            a.emplace_back("tax" + std::to_string(m), Decimal(amount));
        }
        dbf::Table t = dbf::Table::open(zarel() + "empmast");
        t.append(a);
        // Closed by hand because the variable would otherwise keep the table open while the
        // employee's folder is made.
        t.close();
        // The check allows the same code to be added for a second year, where the folder is
        // already there.
        if (!std::filesystem::exists(zarel() + "form2d/" + code)) makeEmployeeFolder(code);
    }

    Decimal empmastField(const std::string& code, const std::string& name, const std::string& year = "2026-27") {
        const dbf::Table t = dbf::Table::open(zarel() + "empmast");
        for (uint32_t r : t.rows())
            if (company::kit::trim(t.record(r).text("code")) == code &&
                company::kit::trim(t.record(r).text("year")) == year)
                return t.record(r).number(name);
        // The failure does not stop the test, so a value must still be returned; -1 differs from
        // the amounts the tests compare with.
        ADD_FAILURE() << "no empmast row " << code;
        return Decimal(-1);
    }
    // Rows are matched by code alone, so an employee with several years has them all changed.
    void setEmpmast(const std::string& code, const dbf::Assignments& a) {
        dbf::Table t = dbf::Table::open(zarel() + "empmast");
        for (uint32_t r : t.rows())
            if (company::kit::trim(t.record(r).text("code")) == code) t.replace(r, a);
    }
    Decimal adjOf(const std::string& code, int m) { return empmastField(code, "adj" + std::to_string(m)); }

    // A salary challan of the financial-year month with tax, surcharge and cess.
    void addSalaryChallan(const std::string& dno, int month, int64_t tds, int64_t sur = 0, int64_t cess = 0,
                          dbf::Date date = dbf::Date(2025, 6, 1)) {
        // Built with zero tax and then filled in, so that tax, surcharge and cess can be set
        // apart. The amount available for linking is their sum, for example 4000 + 500 + 500 =
        // 5000.
        ledger::Challan c = challan(dno, month, 0);
        c.tds = Decimal(tds);
        c.surcharge = Decimal(sur);
        c.cess = Decimal(cess);
        c.dpDate = date;
        addChallan("192", c);
    }

    uint32_t liveRows(const std::string& table) { return dbf::Table::open(companyDir() + table).liveCount(); }

    // The four places of the month's links agree.
    void expectMonthConsistent(int m, const std::string& where) {
        // Three of the sums come from this call and the fourth is added up below from `sdep_adj`.
        // Comparing the others with `links` is enough to show that all four are equal; a month
        // without links passes with zeros.
        const ledger::SalaryMonthTotals t = ledger::salaryMonthTotals("2026-27", m);
        EXPECT_EQ(t.links, t.section) << where << " month " << m;
        EXPECT_EQ(t.links, t.employees) << where << " month " << m;
        const dbf::Table s = dbf::Table::open(companyDir() + "sdep_adj");
        Decimal salaryLinks;
        for (uint32_t r : s.rows())
            if (s.record(r).number("month").toInt() == m) salaryLinks += s.record(r).number("adj_amt");
        EXPECT_EQ(t.links, salaryLinks) << where << " month " << m;
    }
};

}  // namespace tav::test
