/*
 * Builds a throw-away application folder for each test and fills it with rows whose fate in a
 * roll-over differs: some have to be copied, some have to stay as they are and some must not be
 * carried. SetUp points the process-wide paths, globals and clock at that folder before makeData
 * writes the tables, and TearDown resets the paths, the clock, the openers and the quit request.
 * Tests reach the tables through at() and compare rows through rowsByKey(), so row order does not
 * matter to them.
 */
#pragma once
// A data folder of the last year with two companies, one with employees, and work
// already done in the new year: what the roll-over carries forward.
#include "company/rollover.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "company/backup.h"
#include "company/rollover_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"
#include "fixtures/writegroups.h"
#include "platform/archive/archive.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/startup.h"
#include "shell/templates.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::company;
using dbf::Date;
using dbf::Table;
using schema::Folder;
namespace answer = ui::answer;

namespace tav::dbf {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of Date.
inline void PrintTo(const Date& d, std::ostream* os) { *os << (d.isEmpty() ? "(empty)" : d.dmy()); }
}  // namespace tav::dbf

namespace rollovertest {

inline void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "x";
}

// Strips spaces only, at both ends, so that padded field text compares equal to a plain literal;
// text of nothing but spaces becomes empty.
inline std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

// The live rows of a table, keyed by code and year.
inline std::map<std::pair<std::string, std::string>, uint32_t> rowsByKey(Table& t, const char* codeField) {
    std::map<std::pair<std::string, std::string>, uint32_t> out;
    for (uint32_t r : t.rows()) {
        auto k = std::pair{trimmed(t.record(r).text(codeField)), trimmed(t.record(r).text("year"))};
        // A duplicate fails the test but does not stop it; the later row then replaces the earlier
        // one in the map.
        EXPECT_FALSE(out.count(k)) << "two rows of " << k.first << " " << k.second << " in " << t.path();
        out[k] = r;
    }
    return out;
}

class Rollover : public ::testing::Test {
protected:
    void SetUp() override {
        app = fs::path(tmp.path()) / "app";
        backups = fs::path(tmp.path()) / "backups";
        fs::create_directories(app);
        // The folder settings come before prepareAppFolder, and that call before makeData, which
        // opens company and company2 without creating them.
        paths::setAppDir(app.string());
        shell::resetGlobals();
        shell::clearOpeners();
        shell::clearQuitRequest();
        shell::globals().xwdir = app.string() + "/";
        shell::prepareAppFolder();
        // Fixes "today", so results that depend on the date can be checked exactly: the backup of
        // 10 June 2025 is expected as u20250610.zip.
        clock::setFixedDate(Date(2025, 6, 10));
        saveBackupFolder(backups.string());
        makeData();
        for (const char* code : {"AB123", "CD456"}) test::requireWriteGroupsBelow((app / code).string());
    }
    // These settings belong to the process, not to the fixture, so a fixed date or quit request
    // left behind would reach the next test.
    void TearDown() override {
        clock::setFixed(std::nullopt);
        shell::clearOpeners();
        shell::clearQuitRequest();
        paths::setAppDir({});
    }

    // Joins the parts below the application folder, without a file extension: {"AB123", "192"}
    // gives app/AB123/192.
    std::string at(std::initializer_list<const char*> parts) const {
        fs::path p = app;
        for (const char* part : parts) p /= part;
        return p.string();
    }

    void makeTable(const char* name, Folder folder, const std::string& path) {
        schema::createTable(schema::table(name, folder), path, true);
    }

    void makeData() {
        {
            Table c = Table::open(at({"company"}));
            c.append({{"ccode", "AB123"}, {"year", "2025-26"}, {"cname", "ALPHA"}, {"l_date", Date(2025, 3, 31)},
                      {"P24Q1", "R2526"}, {"tan_no", "ABCD12345E"}});
            // work already done in the new year
            c.append({{"ccode", "AB123"}, {"year", "2026-27"}, {"cname", "ALPHA RENAMED"},
                      {"l_date", Date(2026, 3, 31)}, {"P24Q1", "RCPT2627"}});
            // CD456 has no 2026-27 row, so it gains three years, 2026-27 to 2028-29, while AB123
            // gains only two; 3 rows here become 8.
            c.append({{"ccode", "CD456"}, {"year", "2025-26"}, {"cname", "BETA"}, {"P26Q2", "R2"}});
            Table c2 = Table::open(at({"company2"}));
            // The text differs from the 2026-27 row below, which shows the source of a copy:
            // 2028-29 is expected to hold "from 2025-26".
            c2.append({{"ccode", "AB123"}, {"year", "2025-26"}, {"c1", "from 2025-26"}, {"l1", true}});
            c2.append({{"ccode", "AB123"}, {"year", "2026-27"}, {"c1", "kept"}});
            c2.append({{"ccode", "CD456"}, {"year", "2025-26"}, {"c1", "beta"}});
        }
        for (const char* code : {"AB123", "CD456"}) {
            fs::create_directories(app / code);
            makeTable("ot_mast", Folder::Company, at({code, "ot_mast"}));
            makeTable("192", Folder::Company, at({code, "192"}));
        }
        {
            Table m = Table::open(at({"AB123", "ot_mast"}));
            // The leading space and small letter are deliberate: the carried row is looked up as
            // D001.
            m.append({{"ccode", "AB123"}, {"year", "2025-26"}, {"ocode", " d001"}, {"name", "RAM KUMAR"},
                      {"section", "194C"}, {"tds_r_at", 1}});
            // The only master with tds_r_at 2; it must not appear in 2026-27.
            m.append({{"ccode", "AB123"}, {"year", "2025-26"}, {"ocode", "D002"}, {"name", "LOW RATE"},
                      {"section", "194J"}, {"tds_r_at", 2}, {"cert_no", "CERT1"}});
            m.append({{"ccode", "AB123"}, {"year", "2025-26"}, {"ocode", "D003"}, {"name", "OLD NAME"},
                      {"section", "194C"}, {"tds_r_at", 1}});
            // D003 exists in both years with different names, so an overwritten or doubled
            // new-year row shows up.
            m.append({{"ccode", "AB123"}, {"year", "2026-27"}, {"ocode", "D003"}, {"name", "Entered In 2026"},
                      {"section", "194C"}, {"tds_r_at", 1}, {"trate", Decimal(2)}});
            Table s = Table::open(at({"AB123", "192"}));
            s.append({{"ccode", "AB123"}, {"year", "2025-26"}});
            Table s2 = Table::open(at({"CD456", "192"}));
            // Only the new year is present here, so the roll-over must neither add a row nor
            // change the 500.
            s2.append({{"ccode", "CD456"}, {"year", "2026-27"}, {"t_ded1", 500}});
        }
        shell::globals().xccode = "AB123";
        // Must precede the block below, which opens the zarel tables without creating them. A
        // failure here leaves only makeData; SetUp still goes on.
        ASSERT_TRUE(shell::setidir());
        shell::globals().xccode.clear();
        {
            Table a = Table::open(at({"AB123", "zarel", "assessee"}));
            a.append({{"year", "2025-26"}, {"code", "E0001"}, {"name", "ravi"}, {"taxon", 1}, {"panno", "ABCDE1234F"}});
            a.append({{"year", "2025-26"}, {"code", "E0002"}, {"name", "LEFT EARLY"}, {"taxon", 1}});
            a.append({{"year", "2025-26"}, {"code", "E0003"}, {"name", "LEAVES IN 2025"}, {"taxon", 1}});
            a.append({{"year", "2026-27"}, {"code", "E0001"}, {"name", "RAVI"}, {"taxon", 1}, {"t_salary", 900000}});
            Table e = Table::open(at({"AB123", "zarel", "empmast"}));
            e.append({{"year", "2025-26"}, {"code", "E0001"}, {"name", "ravi"}, {"date_join", Date(2020, 4, 1)},
                      {"tax1", 700}, {"t_ded1", 700}});
            // Year 2026-27 covers April 2025 to March 2026. E0002 left in June 2024, before it
            // began, and is not carried at all.
            e.append({{"year", "2025-26"}, {"code", "E0002"}, {"name", "LEFT EARLY"}, {"date_leave", Date(2024, 6, 15)}});
            // Leaving on 10 October 2025 falls inside 2026-27, so E0003 is carried into that year
            // but not into 2027-28.
            e.append({{"year", "2025-26"}, {"code", "E0003"}, {"name", "LEAVES IN 2025"},
                      {"date_leave", Date(2025, 10, 10)}, {"tax2", 300}});
            e.append({{"year", "2026-27"}, {"code", "E0001"}, {"name", "RAVI"}, {"tax1", 1000}, {"t_ded1", 1000},
                      {"adj1", 1000}});
            Table s = Table::open(at({"AB123", "zarel", "ass2"}));
            s.append({{"year", "2025-26"}, {"code", "E0001"}, {"email", "ravi@example.in"}});
            s.append({{"year", "2025-26"}, {"code", "E0002"}});
            s.append({{"year", "2025-26"}, {"code", "E0003"}});
        }
        // the program's leftovers, and files that are the user's
        for (const char* f : {"pexo21.zip", "upg2526.exe", "PEXO17.EXE", "mydata.zip", "old.bak"}) touch(app / f);
        touch(app / "download" / "pexo18.exe");
        // A zip in any other subfolder must survive, unlike the file in download.
        touch(app / "sub" / "x.zip");
    }

    tav::test::TempDir tmp;
    fs::path app, backups;
};

}  // namespace rollovertest

using namespace rollovertest;
