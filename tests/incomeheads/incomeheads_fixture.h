#pragma once
// The engine's company with one salaried employee and the employee-folder tables of
// the house-property and other-sources windows.
#include "taxengine/engine_fixture.h"

#include <string>

#include "shell/globals.h"

namespace tav::test {

class IncomeCompany : public EngineCompany {
public:
    // 1200000 of salary under the old regime in AY 2026-27: 172500 of tax before cess
    // on its own.
    IncomeCompany(const std::string& code = "E1", const dbf::Date& dob = dbf::Date(1980, 1, 1)) : code(code) {
        addEmployee(code, "2026-27",
                    {{"taxon", 1}, {"t_salary", 1200000}, {"lg2", 1200000}, {"lga2", 50000}, {"dob", dob}});
        const std::string folder = paths::join({zarel, "FORM2D", code});
        for (const char* t : {"tds", "othersou", "dividend", "interest", "winnings", "rentals", "other"})
            schema::createTable(schema::table(t, schema::Folder::Employee), paths::join({folder, t}), true);
        employeeTable(code, "tds").append({{"year", "2026-27"}, {"code", code}});
        shell::Globals& g = shell::globals();
        g.xwdir = app;
        g.xccode = kCode;
        g.xyear = "2026-27";
        g.xcode = code;
    }
    Decimal assessee(const char* field) {
        dbf::Table a = table("assessee");
        return a.record(a.rows().front()).number(field);
    }
    taxengine::Run run() { return EngineCompany::run(code, "2026-27"); }

    std::string code;
};

}  // namespace tav::test
