#pragma once
// An application folder with companies made by code, for the tests of the company
// windows: the application tables and templates, a company row and its folder with
// every company-folder table and the employee data folder.
#include <gtest/gtest.h>

#include <QMainWindow>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "fixtures/fixtures.h"
#include "fixtures/writegroups.h"
#include "platform/clock/clock.h"
#include "platform/dbf/expr.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "shell/templates.h"

namespace tav::test {

inline std::string upperText(std::string s) {
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}

inline std::set<std::string> tagNamesOf(const std::string& path) {
    std::set<std::string> out;
    dbf::Table t = dbf::Table::open(path);
    for (const auto& tag : t.tags()) out.insert(upperText(tag.name));
    return out;
}

inline std::set<std::string> tagNamesOf(const schema::TableDef& def) {
    std::set<std::string> out;
    for (const auto& tag : def.tags) out.insert(upperText(tag.name));
    return out;
}

class CompanyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        shell::resetGlobals();
        shell::clearOpeners();
        root = dir.path() + "/";
        shell::Globals& g = shell::globals();
        g.xwdir = root;
        g.xyear = "2026-27";
        g.ver = " 3.10";
        paths::setAppDir(dir.path());
        secrets::setKeyDirForTests(root + "keys");
        clock::setFixedDate(dbf::Date(2025, 6, 15));
        shell::prepareAppFolder();
        schema::createTable(schema::table("trate", schema::Folder::App), root + "trate", false);
        window.setWindowTitle("no company");
        shell::setMainWindow(&window);
    }
    void TearDown() override {
        shell::setMainWindow(nullptr);
        paths::setAppDir("");
        dbf::setVariableResolver({});
        secrets::setKeyDirForTests("");
        clock::setFixed(std::nullopt);
        shell::clearOpeners();
        shell::resetGlobals();
    }

    // A company row of a year (with its `company2` row unless told not to) and the
    // company's folder with every company-folder table of the current layout and
    // its employee data folder. Leaves `xccode` set to the code.
    void makeCompany(const std::string& code, const std::string& name, const std::string& year = "2026-27",
                     bool withCompany2 = true, const std::string& tan = "MUMA12345B") {
        {
            dbf::Table t = dbf::Table::open(root + "company", dbf::OpenMode::Exclusive);
            t.append({{"ccode", code}, {"year", year}, {"cname", name}, {"tan_no", tan}, {"cpan_no", "AAACA1234A"},
                      {"cat", 9}, {"pf_rate", 12}});
        }
        if (withCompany2) {
            dbf::Table t = dbf::Table::open(root + "company2", dbf::OpenMode::Exclusive);
            t.append({{"ccode", code}, {"year", year}, {"c24", "K"}, {"n2", 1}, {"c1", "tds@example.com"}});
        }
        const std::string folder = root + code;
        if (!std::filesystem::exists(folder)) {
            ASSERT_TRUE(paths::makeDirs(folder));
            for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Company))
                schema::createTable(*def, folder + "/" + def->name, false);
        }
        shell::globals().xccode = code;
        folderCode = code;
        ASSERT_TRUE(shell::setidir());
        // what the actions under test write below the company goes through their groups
        requireWriteGroupsBelow(folder);
    }

    // The folder of the company made last.
    std::string companyDir() const { return root + folderCode + "/"; }
    std::string zarel() const { return companyDir() + "zarel/"; }

    // The employee's folder with the tables the re-index visits (none tagged).
    void makeEmployeeFolder(const std::string& code, bool withDeposits = true) {
        const std::string folder = zarel() + "form2d/" + code;
        ASSERT_TRUE(paths::makeDirs(folder));
        for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Employee)) {
            if (!withDeposits && def->name == "ndeposit") continue;
            schema::createTable(*def, folder + "/" + def->name, false);
        }
    }

    void setL1(const std::string& code, const std::string& year, bool value) {
        dbf::Table t = dbf::Table::open(root + "company2", dbf::OpenMode::Exclusive);
        for (uint32_t r : t.rows())
            if (t.record(r).text("ccode") == code && t.record(r).text("year") == year) t.replace(r, "l1", value);
    }
    std::optional<bool> l1Of(const std::string& code, const std::string& year) {
        dbf::Table t = dbf::Table::open(root + "company2");
        for (uint32_t r : t.rows())
            if (t.record(r).text("ccode") == code && t.record(r).text("year") == year) return t.record(r).get("l1").boolean();
        return std::nullopt;
    }

    TempDir dir;
    std::string root;
    std::string folderCode;
    ui::ScriptedMessageBoxes boxes;
    QMainWindow window;
};

}  // namespace tav::test
