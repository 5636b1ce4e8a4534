#pragma once
// A company with employees as the salary form finds them (twelve month rows, the
// perquisite and other-allowance rows), the globals of an open salary form, and a
// small host that stands for the form around the page.
#include <QString>

#include <map>
#include <string>
#include <vector>

#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "salaryform/monthpage.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/wpstc_dates.h"
#include "taxengine/engine_fixture.h"
#include "taxengine/rows.h"

namespace tav::test {

class FakeHost : public salaryform::MonthPageHost {
public:
    void setCaption(const QString& c) override { captions.push_back(c); }
    void refreshAfterSave() override {
        // the panel runs the engine once more, as the form's does
        refreshes.push_back(int(boxesShownAtRefresh()));
        taxengine::Run run = taxengine::runFor(app, EngineCompany::kCode, shell::globals().xyear,
                                               shell::globals().xcode);
        taxengine::ctax(run);
    }
    void setFormEnabled(bool e) override { enabled.push_back(e); }

    std::string app;
    const ui::ScriptedMessageBoxes* boxes = nullptr;
    std::vector<QString> captions;
    std::vector<int> refreshes;   // how many boxes had been shown when the panel was refreshed
    std::vector<bool> enabled;

private:
    size_t boxesShownAtRefresh() const { return boxes ? boxes->records().size() : 0; }
};

class PageCompany : public EngineCompany {
public:
    PageCompany() {
        shell::Globals& g = shell::globals();
        g.xwdir = app;
        g.xccode = kCode;
        g.xcat = 9;
        g.msalshow = true;
        g.xpffix = false;
        g.xpfrate = Decimal(99);
        host.app = app;
        shell::clearOpeners();
    }
    ~PageCompany() { shell::clearOpeners(); }

    // An employee with twelve month rows, twelve perquisite and other-allowance rows,
    // made the current employee of the form.
    void addFormEmployee(const std::string& code, const dbf::Assignments& empmast = {}) {
        addEmployee(code, year, {}, empmast);
        const std::string folder = paths::join({zarel, "FORM2D", code});
        for (const char* t : {"mperks", "o_all"})
            schema::createTable(schema::table(t, schema::Folder::Employee), paths::join({folder, t}), true);
        dbf::Table m = employeeTable(code, "msalary"), p = employeeTable(code, "mperks"),
                   o = employeeTable(code, "o_all");
        for (int eno = 1; eno <= 12; ++eno) {
            m.append({{"eno", eno}, {"code", code}, {"form_no", "FORM2D"}, {"year", year}, {"name", shell::mntconv(eno)}});
            p.append({{"eno", eno}, {"code", code}, {"form_no", "FORM2D"}, {"year", year}});
            o.append({{"month", eno}, {"code", code}, {"form_no", "FORM2D"}, {"year", year}});
        }
        shell::Globals& g = shell::globals();
        g.xcode = code;
        dbf::Table a = table("assessee");
        g.xname = a.record(*taxengine::rows::firstOf(taxengine::rows::ofEmployee(a, year, code))).text("name");
    }

    // The year's rows of an employee table by month (`eno` or `month`): every field's stored bytes.
    using Row = std::map<std::string, std::string>;
    std::map<int, Row> monthRows(const std::string& code, const std::string& name, const char* key = "eno") {
        dbf::Table t = employeeTable(code, name);
        std::map<int, Row> out;
        for (uint32_t r : taxengine::rows::ofYear(t, year)) {
            const auto v = t.record(r);
            Row row;
            for (int i = 0; i < t.fieldCount(); ++i) row[lower(t.fields()[size_t(i)].name)] = std::string(v.raw(i));
            out.emplace(int(v.number(key).toInt()), row);
        }
        return out;
    }
    Decimal number(const std::string& code, const std::string& name, int eno, const std::string& field,
                   const char* key = "eno") {
        dbf::Table t = employeeTable(code, name);
        for (uint32_t r : taxengine::rows::ofYear(t, year))
            if (t.record(r).number(key).toInt() == eno) return t.record(r).number(field);
        ADD_FAILURE() << "no row " << eno << " in " << name;
        return {};
    }
    void setMonth(const std::string& code, const std::string& name, int eno, const dbf::Assignments& values,
                  const char* key = "eno") {
        dbf::Table t = employeeTable(code, name);
        for (uint32_t r : taxengine::rows::ofYear(t, year))
            if (t.record(r).number(key).toInt() == eno) t.replace(r, values);
    }
    Decimal empmast(const std::string& code, const std::string& field) {
        dbf::Table e = table("empmast");
        return e.record(*taxengine::rows::firstOf(taxengine::rows::ofEmployee(e, year, code))).number(field);
    }

    static std::string lower(std::string s) {
        for (char& c : s) c = char(std::tolower((unsigned char)c));
        return s;
    }

    std::string year = "2026-27";
    FakeHost host;
};

}  // namespace tav::test
