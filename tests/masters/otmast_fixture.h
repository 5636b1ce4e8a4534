/*
 * Supplies tests of the deductee masters with folders, tables, globals and a recorder for
 * messages. The application folder is made once per suite, while each test gets reset globals and
 * its own numbered company folder. The path helpers read the company code from the globals at the
 * time of the call, so they point to the right folder only between SetUp() and TearDown(). The row
 * helpers open the table anew on each call, so a test reads what was really written.
 */
#pragma once
// A temporary application folder with the shipped lists, and a fresh company folder
// (its deductee master and section tables) for every test.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/fixtures.h"
#include "fixtures/writegroups.h"
#include "masters/shippedlists.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/layouts.h"
#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace tav::test {

class MastersFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        app_ = std::make_unique<TempDir>();
        // The folder has to be in the globals and in paths before prepareAppFolder() runs, because
        // that call takes no path.
        shell::resetGlobals();
        shell::globals().xwdir = app_->path() + "/";
        paths::setAppDir(app_->path());
        {
            // No fixture object exists yet at suite level, so the member that records messages
            // cannot serve here.
            ui::ScriptedMessageBoxes quiet;
            shell::prepareAppFolder();   // makes the shipped lists empty, as start-up does
        }
        const masters::ShippedListsReport r =
            masters::makeShippedLists(app_->path(), std::string(TAV_SOURCE_DIR) + "/data/lists");
        // front() is evaluated only when the assertion fails, that is, when there is a fault to
        // show.
        ASSERT_TRUE(r.faults.empty()) << r.faults.front();
    }
    static void TearDownTestSuite() {
        // The path is withdrawn before the folder it names is removed.
        paths::setAppDir({});
        app_.reset();
    }

    void SetUp() override {
        shell::resetGlobals();
        shell::clearOpeners();
        shell::Globals& g = shell::globals();
        g.xwdir = app_->path() + "/";
        // The counter is not reset between suites, so a company code is used only once per run. It
        // must be set before company() and path() are called below.
        g.xccode = "C" + std::to_string(++companies_);
        g.xyear = "2026-27";
        g.xsec = "194C";
        g.xsecd = "Payments to contractors";
        std::filesystem::create_directories(company());
        for (const std::string& s : schema::sectionTables())
            schema::createTable(schema::table(s, schema::Folder::Company), path(s), true);
        schema::createTable(schema::table("ot_mast", schema::Folder::Company), path("ot_mast"), true);
        requireWriteGroupsBelow(company());
    }
    void TearDown() override {
        shell::clearOpeners();
        shell::resetGlobals();
    }

    static std::string app() { return app_->path(); }
    static std::string company() { return paths::join({app_->path(), shell::globals().xccode}); }
    static std::string path(const std::string& table) { return paths::join({company(), table}); }

    // A master row as an earlier save or an import left it.
    static uint32_t addMaster(const dbf::Assignments& values) {
        dbf::Table t = dbf::Table::open(path("ot_mast"));
        const uint32_t r = t.append(values);
        // Closed at once, so that the master under test finds the table free; the record number
        // stays usable with text() and number().
        t.close();
        return r;
    }
    // A payment row of a section table.
    static void addPayment(const std::string& section, const std::string& year, const std::string& code,
                           int amount) {
        dbf::Table t = dbf::Table::open(path(section));
        t.append({{"year", dbf::Value(year)}, {"ocode", dbf::Value(code)}, {"dno", dbf::Value("D1")},
                  {"amount", dbf::Value(amount)}});
        t.close();
    }
    static std::vector<uint32_t> rows(const std::string& table) { return dbf::Table::open(path(table)).rows(); }
    static std::string text(const std::string& table, uint32_t recno, const char* field) {
        std::string s = dbf::Table::open(path(table)).record(recno).text(field);
        return s;
    }
    static Decimal number(const std::string& table, uint32_t recno, const char* field) {
        return dbf::Table::open(path(table)).record(recno).number(field);
    }

    // every message of a test is recorded here, none is shown
    ui::ScriptedMessageBoxes boxes;
    // Joins all messages with a bar, so comparing with a single text also proves that no other
    // message came.
    std::string shown() const { return boxes.texts().join('|').toStdString(); }

    // Being inline, it can be defined in a header that several test sources include.
    static inline std::unique_ptr<TempDir> app_;
    static inline int companies_ = 0;
};

}  // namespace tav::test
