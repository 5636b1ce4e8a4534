/*
 * Builds a throwaway company for the register tests and fills its tables row by row. A test enters
 * masters, payments, salary and links first, then builds a register from a Run made by period() or
 * year(), and last reads the scratch table back through rows(). The helpers open their table
 * afresh on each call and append without checking for duplicates, so the order of calls becomes
 * the stored order that the expected rows depend on.
 */
#pragma once
// A company of the ledger fixture with the register layouts, deductee masters,
// payments, the company's salary row and its links, and a reader of the scratch rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledger/challan_fixture.h"
#include "registers/register.h"
#include "shell/wpstc_dates.h"

namespace tav::test {

class RegisterTest : public test::ChallanFixture {
protected:
    void SetUp() override {
        ChallanFixture::SetUp();
        std::filesystem::create_directories(root + "layouts");
        // copy_file throws when the target exists, so root must not yet hold these layouts.
        for (const auto& f : std::filesystem::directory_iterator(std::string(TAV_SOURCE_DIR) + "/data/layouts"))
            std::filesystem::copy_file(f.path(), root + "layouts/" + f.path().filename().string());
        // The accented letters are single Windows-1252 bytes, as in the tables; \xE9 is é.
        shell::globals().xcname = "Soci\xE9t\xE9 G\xE9n\xE9rale";
        for (const char* s : {"194", "194J"})
            schema::buildTags(*schema::find(s, schema::Folder::Company), companyDir() + s);
    }
    // A second call with the same code leaves two masters, and tests use this to check which one
    // counts. A rateType of 2 puts the master in the lower-rate register.
    void master(const std::string& code, const std::string& section, int status, int rateType = 1,
                const std::string& name = "", const std::string& year = "2026-27") {
        dbf::Table m = dbf::Table::open(companyDir() + "ot_mast");
        m.append({{"year", year}, {"ocode", code}, {"name", name.empty() ? "Ma\xEEtre " + code : name},
                  {"section", section}, {"status", status}, {"panno", "PAN" + code}, {"tds_r_at", rateType}});
    }
    // The section only picks the table and is not stored in the row. Cess is not set, so payments
    // read back with cess 0.
    void pay(const std::string& section, const std::string& dno, const std::string& code, dbf::Date date,
             int64_t amount, int64_t tax, const std::string& year = "2026-27") {
        dbf::Table t = dbf::Table::open(companyDir() + section);
        t.append({{"year", year}, {"dno", dno}, {"ocode", code}, {"oname", "Payee " + code}, {"date", date},
                  {"amount", Decimal(amount)}, {"total_tds", Decimal(tax)}, {"tax", Decimal(tax)}});
    }
    // the company's salary row of the year: tax of month m is 1000 * m, paid on the 7th
    void salary() {
        dbf::Table s = dbf::Table::open(companyDir() + "192");
        dbf::Assignments a = {{"year", "2026-27"}};
        for (int m = 1; m <= 12; ++m) {
            const std::string n = std::to_string(m);
            // Month 1 is April: m = 10 gives calendar month 1, hence 7 January 2026 with tax
            // 10000.
            const int cal = shell::cmn(m);
            a.push_back({"t_ded" + n, 1000 * m});
            a.push_back({"adj" + n, 100 * m});
            a.push_back({"d_date" + n, dbf::Date(cal >= 4 ? 2025 : 2026, cal, 7)});
        }
        // This second value for t_ded2 has to follow the loop's 2000 to replace it.
        a.push_back({"t_ded2", 0});   // May: no tax
        s.append(a);
    }
    // pdno holds the salary month's number as text, so "10" links January.
    void salaryLink(const std::string& pdno, const std::string& challanNo, dbf::Date date) {
        dbf::Table a = dbf::Table::open(companyDir() + "dep_adj");
        a.append({{"year", "2026-27"}, {"ddno", "S" + challanNo}, {"section", "192"}, {"pdno", pdno},
                  {"adj_amt", 10}, {"challan", challanNo}, {"bankcode", "0510001"}, {"dp_date", date}});
    }
    registers::Run period(dbf::Date from, dbf::Date to) {
        registers::Run r;
        r.ccode = "LED";
        r.year = "2026-27";
        r.from = from;
        r.to = to;
        return r;
    }
    registers::Run year() { return period({2025, 4, 1}, {2026, 3, 31}); }
    // "dno|date|section|ocode|panno|total_tds|tax|cess|challan" of each live scratch row
    std::vector<std::string> rows(registers::Register reg = registers::Register::Datewise) {
        std::vector<std::string> out;
        const dbf::Table t = dbf::Table::open(companyDir() + registers::scratchTable(reg));
        for (uint32_t r : t.rows()) {
            const dbf::RecordView v = t.record(r);
            // Only dno is trimmed here, so a leading blank in a code, as in " Q7", stays visible.
            out.push_back(company::kit::trim(v.text("dno")) + "|" + v.date("date").dmy() + "|" + v.text("section") +
                          "|" + v.text("ocode") + "|" + (t.hasField("panno") ? v.text("panno") : "-") + "|" +
                          v.number("total_tds").toString(0) + "|" + v.number("tax").toString(0) + "|" +
                          v.number("cess").toString(0) + "|" + v.text("challan"));
        }
        return out;
    }
};

}  // namespace tav::test
