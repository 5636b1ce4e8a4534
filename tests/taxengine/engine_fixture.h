#pragma once
// A temporary company folder with the tables the engine reads, and employees whose
// rows are written as the masters and the salary form leave them.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "fixtures/fixtures.h"
#include "fixtures/writegroups.h"
#include "platform/dbf/writegroup.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/templates.h"
#include "taxengine/engine.h"

namespace tav::test {

inline Decimal dec(const char* s) { return *Decimal::parse(s); }

class EngineCompany {
public:
    static constexpr const char* kCode = "TAX01";

    EngineCompany() {
        shell::resetGlobals();
        shell::installVariables();   // the filters of some tags name the open year
        shell::globals().xyear = "2026-27";
        app = dir.path();
        company = paths::join({app, kCode});
        zarel = paths::join({company, "zarel"});
        paths::makeDirs(paths::join({zarel, "FORM2D"}));
        make("assessee", schema::Folder::Zarel, zarel);
        make("empmast", schema::Folder::Zarel, zarel);
        make("192", schema::Folder::Company, company);
        taxengine::forgetCompanyTotals();
        // what the actions under test write goes through their write groups
        requireWriteGroupsBelow(company);
    }

    // An employee of the year: the assessee and empmast rows and the employee folder's tables.
    void addEmployee(const std::string& code, const std::string& year, const dbf::Assignments& assessee = {},
                     const dbf::Assignments& empmast = {}) {
        const std::string folder = paths::join({zarel, "FORM2D", code});
        if (!paths::findExisting(folder)) {
            paths::makeDirs(folder);
            for (const char* t : {"housepro", "salary", "msalary", "ded_us80", "setoff", "rebate"})
                make(t, schema::Folder::Employee, folder);
        }
        // a name in Windows-1252, at the field's full width
        std::string name = "Zo\xEB K\xE9ra " + code;
        name.resize(58, 'x');
        dbf::Assignments a = {{"code", code}, {"year", year}, {"name", name}, {"sex", "M"},
                              {"dob", dbf::Date(1980, 1, 1)}, {"autosetoff", true}};
        a.insert(a.end(), assessee.begin(), assessee.end());
        table("assessee").append(a);
        dbf::Assignments e = {{"code", code}, {"year", year}, {"name", name}};
        e.insert(e.end(), empmast.begin(), empmast.end());
        table("empmast").append(e);
    }

    // handles for the test's own arrangement of the data
    dbf::Table table(const std::string& name) {
        return dbf::testing::arranged(dbf::Table::open(paths::join({zarel, name})));
    }
    dbf::Table employeeTable(const std::string& code, const std::string& name) {
        return dbf::testing::arranged(dbf::Table::open(paths::join({zarel, "FORM2D", code, name})));
    }
    void appendTo(const std::string& code, const std::string& name, const dbf::Assignments& values) {
        employeeTable(code, name).append(values);
    }

    taxengine::Run run(const std::string& code, const std::string& year) {
        return taxengine::runFor(app, kCode, year, code);
    }

    // Every field of the first row of the year and code, as text (to compare two states).
    std::map<std::string, std::string> snapshot(const std::string& table, const std::string& code,
                                                const std::string& year) {
        dbf::Table t = dbf::Table::open(table);
        std::map<std::string, std::string> out;
        for (uint32_t r : t.rows()) {
            const auto rec = t.record(r);
            if (rec.text("year") != year || (t.hasField("code") && rec.text("code") != code)) continue;
            for (int i = 0; i < t.fieldCount(); ++i) {
                std::string name = t.fields()[size_t(i)].name;
                for (char& ch : name) ch = char(std::tolower((unsigned char)ch));
                out[name] = std::string(rec.raw(i));
            }
            break;
        }
        return out;
    }
    std::string zarelPath(const std::string& name) { return paths::join({zarel, name}); }
    std::string employeePath(const std::string& code, const std::string& name) {
        return paths::join({zarel, "FORM2D", code, name});
    }

    TempDir dir;
    std::string app, company, zarel;

private:
    static void make(const std::string& name, schema::Folder f, const std::string& folder) {
        schema::createTable(schema::table(name, f), paths::join({folder, name}), true);
    }
};

}  // namespace tav::test
