#pragma once
// An employee whose month is being entered: the company folder of the engine's
// tests, the employee folder's `tsalary`, `mperks` and `o_all`, a month page that
// records what the sheets hand back, and a salary form the sheets disable and enable.
#include <QWidget>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixtures/qtapp.h"
#include "salarysheets/sheetkit.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "taxengine/engine_fixture.h"

namespace tav::test {

class FakePage : public salaryform::MonthBoxes {
public:
    explicit FakePage(int m) : m_(m) {}
    int month() const override { return m_; }
    Decimal value(std::string_view c) const override {
        auto it = boxes.find(std::string(c));
        return it == boxes.end() ? Decimal() : it->second;
    }
    void setValue(std::string_view c, const Decimal& v) override { boxes[std::string(c)] = v; }
    void focus(std::string_view c) override { focused = std::string(c); }

    std::map<std::string, Decimal> boxes;
    std::string focused;

private:
    int m_;
};

class SheetsTest : public ::testing::Test {
protected:
    static constexpr const char* kCode = "E1";

    void TearDown() override {
        salaryform::setActiveMonth(nullptr);
        shell::globals().msalary = nullptr;
        shell::clearOpeners();
    }

    // The employee with its empmast dates, the month `month` open on a disabled salary form.
    void employee(const dbf::Assignments& empmast, int month = 6, const std::string& year = "2026-27") {
        if (years_.insert(year).second) c.addEmployee(kCode, year, {}, empmast);
        shell::Globals& g = shell::globals();
        g.xwdir = c.app;
        g.xccode = EngineCompany::kCode;
        g.xyear = year;
        g.xcode = kCode;
        g.xmnth = month;
        g.xcat = 9;
        page = std::make_unique<FakePage>(month);
        salaryform::setActiveMonth(page.get());
        form = std::make_unique<QWidget>();
        form->setEnabled(false);
        g.msalary = form.get();
        g.msalshow = false;
        for (const char* t : {"mperks", "o_all"}) {
            const std::string p = c.employeePath(kCode, t);
            if (!dbf::Table::exists(p)) schema::createTable(schema::table(t, schema::Folder::Employee), p, true);
        }
        const std::string ts = c.employeePath(kCode, "tsalary");
        if (!dbf::Table::exists(ts)) {
            schema::createTable(schema::table("msalary", schema::Folder::Employee), ts, false);
            dbf::testing::arranged(dbf::Table::open(ts)).append({{"code", kCode}, {"year", year}, {"eno", month}});
        }
    }

    // The employee's joining and leaving dates of the year.
    void dates(const dbf::Date& joined, const dbf::Date& left) {
        dbf::Table e = c.table("empmast");
        for (uint32_t r : e.rows()) e.replace(r, {{"date_join", joined}, {"date_leave", left}});
    }

    taxengine::Run run() { return c.run(kCode, shell::globals().xyear); }
    salarysheets::Record tsalary() { return salarysheets::tsalaryRow(run()); }
    void setT(const dbf::Assignments& a) { tsalary().set(a); }
    Decimal t(const char* f) { return tsalary().num(f); }

    // Messages the sheets tell, in order.
    ui::Ask recorder() {
        return [this](const std::string& text, int) {
            told.push_back(text);
            return ui::answer::Ok;
        };
    }

    EngineCompany c;
    // no real box ever blocks a test
    ui::ScriptedMessageBoxes boxes;
    std::unique_ptr<FakePage> page;
    std::unique_ptr<QWidget> form;
    std::vector<std::string> told;

private:
    std::set<std::string> years_;
};

// Drives a controller as its window would: boxes left with their text, list items
// picked, buttons pressed; a dialog that the controller opens is kept in `dialog`.
struct Driver {
    explicit Driver(salarysheets::Sheet& s) : sheet(s) {
        sheet.openChild = [this](std::unique_ptr<salarysheets::Sheet> d) { dialog = std::move(d); };
    }
    bool type(const std::string& box, const std::string& text) {
        sheet.enter(box);
        return sheet.leave(box, text);
    }
    salarysheets::Sheet& sheet;
    std::unique_ptr<salarysheets::Sheet> dialog;
};

}  // namespace tav::test
