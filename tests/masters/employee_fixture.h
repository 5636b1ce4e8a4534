#pragma once
// A data folder with one company, ABC12, working in AY 2026-27: the application
// tables and templates, the company folder's tables and the employee data folder.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/fixtures.h"
#include "fixtures/writegroups.h"
#include "masters/employee.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/templates.h"

namespace tav::test {

class CompanyFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::resetGlobals();
        root = dir.path() + "/";
        shell::globals().xwdir = root;
        shell::globals().xyear = "2026-27";
        shell::globals().xccode = "ABC12";
        paths::setAppDir(dir.path());
        shell::prepareAppFolder();
        ASSERT_TRUE(paths::makeDirs(root + "ABC12"));
        for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Company))
            schema::createTable(*def, root + "ABC12/" + def->name, true);
        ASSERT_TRUE(shell::setidir());
        ASSERT_TRUE(quiet.records().empty()) << quiet.texts().join("\n").toStdString();
        requireWriteGroupsBelow(root + "ABC12");
    }
    void TearDown() override {
        paths::setAppDir("");
        dbf::setVariableResolver({});
        shell::resetGlobals();
    }

    std::string zarel(const std::string& name = {}) const { return root + "ABC12/zarel/" + name; }
    dbf::Table open(const std::string& name) const { return dbf::Table::open(zarel(name)); }

    // The live rows of a zarel table for a code, as "year" strings in record order.
    std::vector<std::string> yearsOf(const std::string& table, const std::string& code) const {
        std::vector<std::string> out;
        dbf::Table t = open(table);
        t.forEach([&](const dbf::RecordView& r) {
            if (r.text("code") == code) out.push_back(r.text("year"));
        });
        return out;
    }

    // A complete, valid entry for the New form.
    static masters::EmployeeEntry sample(const std::string& code = "E0001", const std::string& name = "RAMESH KUMAR") {
        masters::EmployeeEntry e;
        e.code = code;
        e.name = name;
        e.pan = "ABCDE1234F";
        e.pf = "PF/123";
        e.wcr = "WARD 1";
        e.dob = dbf::Date(1985, 6, 15);
        e.sex = 'M';
        e.fathername = "SURESH KUMAR";
        e.designation = "CLERK";
        e.add4 = "FLAT 4";
        e.add5 = "SUNRISE APARTMENTS";
        e.add1 = "MG ROAD";
        e.add2 = "CIVIL LINES";
        e.add3 = "NAGPUR";
        e.state = 19;
        e.pin = Decimal(440001);
        e.stdCode = Decimal(712);
        e.telephone = "2561234";
        e.email = "ramesh@example.com";
        e.doj = dbf::Date(2010, 7, 1);
        e.hra = 1;
        e.da = 2;
        e.disabled = 1;
        return e;
    }

    // Saves an employee as the New form does, after its checks.
    void create(masters::EmployeeEntry e) {
        ui::ScriptedMessageBoxes boxes;
        ASSERT_EQ(masters::checkNewEmployee(e, ui::boxes()), masters::EmployeeBox::None) << boxes.texts().join("\n").toStdString();
        ASSERT_EQ(masters::saveNewEmployee(e, ui::boxes()), masters::EmployeeBox::None) << boxes.texts().join("\n").toStdString();
        ASSERT_TRUE(boxes.records().empty()) << boxes.texts().join("\n").toStdString();
    }

    TempDir dir;
    std::string root;
    ui::ScriptedMessageBoxes quiet;   // no test waits on a real box
};

}  // namespace tav::test
