#include "masters/employeemodify.h"

#include "platform/dbf/table.h"
#include "platform/dbf/together.h"
#include "platform/dbf/writegroup.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"

namespace tav::masters {

using dbf::OpenMode;
using dbf::Table;
using shell::globals;
using namespace detail;

// ---- the employee list ----

void refillEmployeeList(ListOrder order, bool withTags) {
    const std::string otass = zarelTable("otass");
    const std::string assessee = zarelTable("assessee");
    // the list is emptied by the rewrite: nobody else may hold it
    if (Table::exists(otass)) Table::open(otass, OpenMode::Exclusive).close();

    const schema::TableDef& def = schema::table("assessee", schema::Folder::Zarel);
    const char* tag = order == ListOrder::Name ? "name" : "code";
    dbf::WriteGroup group(zarelFolder());   // the pack stored whole, a failed write heard
    Table a = Table::open(assessee, OpenMode::Exclusive);
    a.pack();
    if (!a.hasTag(tag))
        for (const dbf::TagDef& t : def.tags)
            if (t.name == tag) a.createTag(t);
    a.selectInto(otass, {}, ofYear(a, workingYear()), tag);
    a.close();
    group.commit();
    if (withTags) schema::buildTags(schema::table("otass", schema::Folder::Zarel), otass, {"name", "code"});
}

// ---- Modify and Delete ----

EmployeeEntry pickEmployee(const std::string& pickedCode) {
    const std::string code = codeOf(pickedCode);
    const std::string& year = workingYear();
    requireEmployeeTables();
    EmployeeEntry e;
    e.code = code;
    e.sex = 0;
    e.hra = e.da = e.disabled = 0;
    e.state = 0;
    globals().xcode = code;
    {
        Table a = Table::open(zarelTable("assessee"));
        if (std::optional<uint32_t> row = firstRowOf(a, year, code)) {
            const dbf::RecordView r = a.record(*row);
            e.pan = r.text("panno");
            e.pf = r.text("girno");
            e.wcr = r.text("wcr");
            e.dob = r.date("dob");
            const std::string sex = r.text("sex");
            if (!sex.empty() && (sex[0] == 'M' || sex[0] == 'F')) e.sex = sex[0];
            e.fathername = r.text("fathername");
            e.add1 = r.text("add1");
            e.add2 = r.text("add2");
            e.add3 = r.text("add3");
            e.pin = r.number("pinno");
            e.telephone = telephoneDigits(r.raw(r.index("telephone")));
            e.name = r.text("name");
            e.designation = r.text("n1");
            e.hra = answerOf(r.number("bf5"));
            e.da = answerOf(r.number("da_ret"));
            e.disabled = answerOf(r.number("bf4"));
        }
    }
    globals().xstatus = 1;
    {
        Table m = Table::open(zarelTable("empmast"));
        if (std::optional<uint32_t> row = firstRowOf(m, year, code)) {
            e.doj = m.record(*row).date("date_join");
            e.dol = m.record(*row).date("date_leave");
        }
    }
    {
        dbf::StoredAtEnd storedAtEnd(zarelFolder());   // a failed write heard
        Table s = Table::open(zarelTable("ass2"));
        if (rowsOfCode(s, code).empty()) {
            s.append({{"year", year}, {"code", code}});
        } else if (std::optional<uint32_t> row = firstRowOf(s, year, code)) {
            const dbf::RecordView r = s.record(*row);
            e.add4 = r.text("add4");
            e.add5 = r.text("add5");
            e.state = int(r.number("scode").toInt());
            e.stdCode = r.number("std");
            e.email = r.text("email");
        }
        s.close();
    }
    if (e.state < 1 || e.state > kStateCount) e.state = kDelhi;
    return e;
}

EmployeeBox checkModifyEmployee(EmployeeEntry& e, const ui::Ask& ask) {
    if (codeOf(e.code).empty()) {
        warn(ask, emptext::CodeBlank);
        return EmployeeBox::List;
    }
    return checkEntry(e, false, ask);
}

void modifyEmployee(const EmployeeEntry& e) {
    const std::string code = codeOf(e.code);
    if (code.empty()) return;
    const std::string& year = workingYear();
    const std::string years[] = {year, shell::nyear(year)};
    requireEmployeeTables();
    dbf::WriteGroup group(zarelFolder());   // the employee's rows in every table, or in none

    if (Table::exists(zarelTable("otass"))) {
        Table o = Table::open(zarelTable("otass"));
        for (uint32_t r : rowsOfCode(o, code)) o.replace(r, "name", strings::upper1252(e.name));
        o.close();
    }
    {
        Table a = Table::open(zarelTable("assessee"));
        const dbf::Assignments values = identityValues(e);
        for (const std::string& y : years)
            for (uint32_t r : rowsOf(a, y, code)) a.replace(r, values);
        a.close();
    }
    globals().xform = kFormFolder;
    {
        Table s = Table::open(zarelTable("ass2"));
        if (rowsOf(s, year, code).empty()) s.append({{"year", year}, {"code", code}});
        const dbf::Assignments values = addressValues(e);
        for (const std::string& y : years)
            for (uint32_t r : rowsOf(s, y, code)) s.replace(r, values);
        s.close();
    }
    {
        Table m = Table::open(zarelTable("empmast"));
        const dbf::Assignments values = employmentValues(e);
        for (const std::string& y : years)
            for (uint32_t r : rowsOf(m, y, code)) m.replace(r, values);
        m.close();
    }
    group.commit();
}

Decimal taxDeducted(const std::string& pickedCode) {
    const std::string code = codeOf(pickedCode);
    const std::string& year = workingYear();
    Table m = Table::open(zarelTable("empmast"));
    std::vector<int> months;
    for (int i = 1; i <= 12; ++i) months.push_back(m.fieldIndex("t_ded" + std::to_string(i)));
    Decimal sum;
    for (const std::string& y : {year, shell::nyear(year)})
        for (uint32_t r : rowsOf(m, y, code)) {
            const dbf::RecordView row = m.record(r);
            for (int f : months)
                if (f >= 0) sum += row.number(f);
        }
    return sum;
}

EmployeeBox checkDeleteEmployee(const std::string& code, const ui::Ask& ask) {
    if (codeOf(code).empty() || taxDeducted(code).isZero()) return EmployeeBox::None;
    ask(emptext::TaxDeducted, ui::style::Ok + ui::style::Stop);
    return EmployeeBox::List;
}

bool deleteEmployee(const std::string& pickedCode, const ui::Ask& ask) {
    const std::string code = codeOf(pickedCode);
    if (code.empty()) return false;
    if (checkDeleteEmployee(code, ask) != EmployeeBox::None) return false;
    if (ask(emptext::AreYouSure, ui::style::YesNo + ui::style::Question) != ui::answer::Yes) return false;

    const std::string& year = workingYear();
    const std::string years[] = {year, shell::nyear(year)};
    // the employee goes from every table together or stays in all
    const std::string empmast = zarelTable("empmast");
    dbf::WriteGroup group(empmast.substr(0, empmast.find_last_of('/')));
    for (const char* name : {"assessee", "ass2", "empmast"}) {
        Table t = Table::open(zarelTable(name));
        for (const std::string& y : years)
            for (uint32_t r : rowsOf(t, y, code)) t.remove(r);
        t.close();
    }
    if (Table::exists(zarelTable("otass"))) {
        Table o = Table::open(zarelTable("otass"), OpenMode::Exclusive);
        for (uint32_t r : rowsOfCode(o, code)) o.remove(r);
        o.pack();
        o.close();
    }
    group.commit();
    return true;
}

}  // namespace tav::masters
