/*
 * Reads and writes single table rows for the salary sheets, checks typed amounts, and links a
 * sheet to the salary form and its window. A Record keeps only a path and a row number, so each
 * field access opens the table again and nothing read is held between calls. tsalaryRow and
 * empmastRow find such rows, and return an empty Record when the table or row is missing. A Sheet
 * talks to its window through focusTo and openChild.
 */
#include "salarysheets/sheetkit.h"
#include <filesystem>

#include "platform/dbf/together.h"

#include <QWidget>

#include "shell/globals.h"
#include "taxengine/rows.h"

namespace tav::salarysheets {

namespace {
dbf::Table openRow(const std::string& path) { return dbf::Table::open(path); }
}  // namespace

Decimal Record::num(std::string_view field) const {
    if (!valid()) return {};
    dbf::Table t = openRow(path_);
    const int i = t.fieldIndex(field);
    // A field the table lacks has a negative index and reads as zero, so a caller cannot tell it
    // from a stored zero.
    return i < 0 ? Decimal() : t.record(recno_).number(i);
}

bool Record::flag(std::string_view field) const {
    if (!valid()) return false;
    dbf::Table t = openRow(path_);
    const int i = t.fieldIndex(field);
    return i >= 0 && t.record(recno_).boolean(i);
}

std::string Record::text(std::string_view field) const {
    if (!valid()) return {};
    dbf::Table t = openRow(path_);
    const int i = t.fieldIndex(field);
    return i < 0 ? std::string() : std::string(t.record(recno_).text(i));
}

dbf::Date Record::date(std::string_view field) const {
    if (!valid()) return {};
    dbf::Table t = openRow(path_);
    const int i = t.fieldIndex(field);
    return i < 0 ? dbf::Date() : t.record(recno_).date(i);
}

void Record::set(std::string_view field, const dbf::Value& v) const { set({{std::string(field), v}}); }

void Record::set(const dbf::Assignments& values) const {
    dbf::StoredAtEnd storedAtEnd(std::filesystem::path(path_).parent_path().string());   // whole, and a failed write heard
    if (!valid()) return;
    dbf::Table t = openRow(path_);
    // a value for a field the table lacks (a table not yet widened) is never dropped unseen
    for (const auto& a : values)
        if (!t.hasField(a.first)) throw dbf::DbfError("Table " + t.path() + " has no field " + a.first);
    // Reached only when every field name was found, so one unknown name keeps the whole batch from
    // being stored.
    t.replace(recno_, values);
}

Record tsalaryRow(const taxengine::Run& run) {
    const std::string path = run.employeeTable("tsalary");
    if (!dbf::Table::exists(path)) return {};
    dbf::Table t = dbf::Table::open(path);
    const auto rows = t.rows();
    if (rows.empty()) return {};
    return Record(t.path(), rows.front());
}

Record empmastRow(const taxengine::Run& run) {
    const std::string path = run.zarelTable("empmast");
    if (!dbf::Table::exists(path)) return {};
    dbf::Table t = dbf::Table::open(path);
    // The first row matching both year and code wins; only the code is trimmed before it is
    // compared.
    for (uint32_t r : t.rows()) {
        const auto rec = t.record(r);
        if (rec.text("year") == run.year && taxengine::rows::trimmed(rec.text("code")) == run.code)
            return Record(t.path(), r);
    }
    return {};
}

std::optional<Decimal> wholeRupees(std::string_view text, int digits) {
    const std::string t = taxengine::rows::trimmed(text);
    if (t.empty()) return Decimal();
    // Leading zeros count as digits; a sign or a point is refused below.
    if (int(t.size()) > digits) return std::nullopt;
    for (char c : t)
        if (c < '0' || c > '9') return std::nullopt;
    return Decimal::parse(t);
}

std::optional<Decimal> priceOf(std::string_view text, int digits) {
    const std::string t = taxengine::rows::trimmed(text);
    if (t.empty()) return Decimal();
    const size_t dot = t.find('.');
    // Without a dot, substr takes the whole text. A second dot falls into the decimals, where
    // "1.2." is refused by the digit check.
    const std::string whole = t.substr(0, dot), decimals = dot == std::string::npos ? "" : t.substr(dot + 1);
    if (int(whole.size()) > digits || decimals.size() > 2 || (whole.empty() && decimals.empty())) return std::nullopt;
    for (char c : whole + decimals)
        if (c < '0' || c > '9') return std::nullopt;
    return Decimal::parse(t);
}

std::string shown(Decimal d) { return d.toString(); }

salaryform::MonthBoxes* pageOf(int month) {
    salaryform::MonthBoxes* page = salaryform::activeMonth();
    return page && page->month() == month ? page : nullptr;
}

void giveBackSalaryForm() {
    shell::Globals& g = shell::globals();
    // A second call, or a form already showing, changes nothing.
    if (g.msalshow) return;
    if (g.msalary) g.msalary->setEnabled(true);
    g.msalshow = true;
}

bool Sheet::refuse(const std::string& control, const std::string& message) {
    if (ask) ask(message, ui::style::Stop);
    focusTo = control;
    return false;
}

void Sheet::openDialog(std::unique_ptr<Sheet> dialog) {
    // The dialog takes over this sheet's way of telling messages before it is handed on; without
    // openChild it is simply destroyed here.
    dialog->ask = ask;
    if (openChild) openChild(std::move(dialog));
}

}  // namespace tav::salarysheets
