/*
 * Gives the ledger tests their common ground: a company whose tables are ready for use, and short
 * ways to fill and inspect them. Challans are stored through the ledger's own function and so pass
 * its checks, whereas deductions are appended to the section table directly. The reading helpers
 * open the table anew at each call, so they report what has been stored.
 */
#pragma once
// A temporary company with tagged ledger tables, and helpers that write challans and
// deductions as the entry windows leave them.
#include "company/company_fixture.h"
#include "company/tablekit.h"

#include <functional>
#include "ledger/adjust.h"
#include "ledger/deposit.h"
#include "masters/shippedlists.h"
#include "schema/layouts.h"

namespace tav::test {

class ChallanFixture : public CompanyFixture {
protected:
    void SetUp() override {
        CompanyFixture::SetUp();
        makeCompany("LED", "Ledger Co");
        // the section catalogue, which guards the section tables' paths
        const masters::ShippedListsReport lists =
            masters::makeShippedLists(root, std::string(TAV_SOURCE_DIR) + "/data/lists");
        // A fatal failure in SetUp keeps the test body from running, so no test starts on an
        // incomplete catalogue.
        ASSERT_TRUE(lists.faults.empty()) << lists.faults.front();
        // Tags are built for these tables alone; a test that uses another section works without
        // them unless it makes its own.
        for (const std::string& name : {std::string("dp_trans"), std::string("dep_adj"), std::string("194C"),
                                        std::string("194A"), std::string("195")})
            schema::buildTags(*schema::find(name, schema::Folder::Company), companyDir() + name);
        shell::globals().xcat = 9;
    }

    // The deposit date stays 1 June 2025 whatever the month, so tests that depend on it set dpDate
    // themselves.
    static ledger::Challan challan(const std::string& dno, int month, int tds, int interest = 0) {
        ledger::Challan c;
        c.dno = dno;
        c.month = month;
        c.dpDate = dbf::Date(2025, 6, 1);
        c.bankName = "State Bank";
        c.bankAdd1 = "Fort";
        c.bankCode = "0510001";
        c.serial = "12345";
        c.tds = tds;
        c.interest = interest;
        return c;
    }
    void addChallan(const std::string& section, const ledger::Challan& c) {
        const ledger::ChallanRefusal r = ledger::addChallan("2026-27", section, c);
        ASSERT_TRUE(r.ok()) << r.text;
    }
    // Leaves out ddno and adj_amt, which makes the deduction unlinked, and writes the same amount
    // as tax and as total.
    void addDeduction(const std::string& section, const std::string& dno, dbf::Date date, int tds,
                      const std::string& year = "2026-27") {
        dbf::Table t = dbf::Table::open(companyDir() + section);
        t.append({{"year", year}, {"dno", dno}, {"oname", "Party " + dno}, {"date", date}, {"tax", tds},
                  {"total_tds", tds}});
    }
    // (ddno, adj_amt) of the deduction.
    std::pair<std::string, int> linkOf(const std::string& section, const std::string& dno) {
        dbf::Table t = dbf::Table::open(companyDir() + section);
        for (uint32_t r : t.rows())
            if (company::kit::trim(t.record(r).text("dno")) == dno)
                return {company::kit::trim(t.record(r).text("ddno")), int(t.record(r).number("adj_amt").toInt())};
        // Differs from the result for an unlinked deduction, which is an empty number and 0.
        return {"missing", -1};
    }
    int linkRows() { return int(dbf::Table::open(companyDir() + "dep_adj").liveCount()); }
};

}  // namespace tav::test
