// The run of the text computation sheet: the rerun and the figures of each picked
// employee, and the output to the report file or the printer.
#include <cctype>
#include <filesystem>

#include "computation/comptext.h"
#include "computation/employee_rerun.h"
#include "platform/paths/paths.h"
#include "platform/report/textprint.h"
#include "platform/strings/strings.h"
#include "shell/globals.h"
#include "shell/textreport.h"
#include "statements/form24q_sd.h"
#include "taxengine/rows.h"
#include "platform/dbf/table.h"

namespace tav::computation {

namespace rows = taxengine::rows;
using dbf::Table;

// ---------------------------------------------------------------- the person

PersonIndex PersonIndex::read(const certificates::Context& c) {
    PersonIndex out;
    {
        const Table t = Table::open(paths::join({c.zarel(), "assessee"}));
        const int code = t.fieldIndex("code"), pan = t.fieldIndex("panno"), name = t.fieldIndex("name");
        for (uint32_t r : rows::ofYear(t, c.year)) {
            const dbf::RecordView v = t.record(r);
            const std::string k = strings::trimmed(v.text(code));
            if (out.personOf_.count(k)) continue;   // the first row of a code and year is the employee's
            const std::string p = strings::trimmed(v.text(pan));
            // one person across codes only under a real PAN and the same name
            std::string key = statements::realPan(p) ? p + '\n' + std::string(v.text(name)) : std::string();
            if (!key.empty()) out.codesOf_[key].push_back(k);
            out.personOf_.emplace(k, std::move(key));
        }
    }
    const Table t = Table::open(paths::join({c.zarel(), "empmast"}));
    const int code = t.fieldIndex("code");
    int ded[12];
    for (int m = 0; m < 12; ++m) ded[m] = t.fieldIndex("t_ded" + std::to_string(m + 1));
    for (uint32_t r : rows::ofYear(t, c.year)) {
        const dbf::RecordView v = t.record(r);
        std::array<Decimal, 12> months{};
        for (int m = 0; m < 12; ++m)
            if (ded[m] >= 0) months[size_t(m)] = v.number(ded[m]);
        out.tds_[strings::trimmed(v.text(code))].push_back(months);
    }
    return out;
}

PersonIndex::Months PersonIndex::monthsOf(const std::string& code) const {
    Months out;
    auto add = [&](const std::string& k, std::vector<std::array<Decimal, 12>>& to) {
        if (const auto it = tds_.find(k); it != tds_.end()) to.insert(to.end(), it->second.begin(), it->second.end());
    };
    add(code, out.own);
    const auto person = personOf_.find(code);
    if (person == personOf_.end() || person->second.empty()) return out;
    for (const std::string& k : codesOf_.at(person->second))
        if (k != code) add(k, out.others);
    return out;
}

// ---------------------------------------------------------------- one employee's figures

namespace {

std::vector<Figures> yearRows(const Table& t, const std::string& year) {
    std::vector<Figures> out;
    for (uint32_t r : rows::ofYear(t, year)) out.push_back(Figures::of(t, r));
    return out;
}

// The tables of an employee's folder by their names in lower case, from one listing
// of the folder: looking up a table that is not there would search every folder of
// its path, the company's employee folders among them.
using FolderTables = std::map<std::string, std::string>;
FolderTables tablesIn(const std::string& folder) {
    FolderTables out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string ext = e.path().extension().string(), stem = e.path().stem().string();
        for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (ext != ".dbf") continue;
        for (char& ch : stem) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        out.emplace(std::move(stem), e.path().string());
    }
    return out;
}

// The employee table's rows of the year; none when the table is missing.
std::vector<Figures> employeeRows(const FolderTables& tables, const char* name, const std::string& year) {
    const auto it = tables.find(name);
    return it == tables.end() ? std::vector<Figures>{} : yearRows(Table::open(it->second), year);
}

std::optional<Figures> firstOf(std::vector<Figures> rows) {
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

}  // namespace

std::optional<SheetInput> readSheet(const certificates::Context& c, const RunFolders& folders,
                                    const std::string& code, const PersonIndex& persons) {
    SheetInput in;
    in.cname = strings::cleanName(c.cname);
    in.year = c.year;
    {
        const Table t = Table::open(paths::join({folders.zarel, "assessee"}));
        const auto row = rows::firstOf(rows::ofEmployee(t, c.year, code));
        if (!row) return std::nullopt;
        in.assessee = Figures::of(t, *row);
    }
    {
        const Table t = Table::open(paths::join({folders.zarel, "empmast"}));
        if (const auto row = rows::firstOf(rows::ofEmployee(t, c.year, code))) in.empmast = Figures::of(t, *row);
    }
    const FolderTables folder = tablesIn(folders.employee(code));
    in.salary = employeeRows(folder, "salary", c.year);
    if (const auto house = folder.find("housepro"); house != folder.end()) {
        const Table t = Table::open(house->second);
        in.housepro = yearRows(t, c.year);
        const int year = t.fieldIndex("year");
        for (uint32_t r : t.rows())
            if (strings::trimmed(t.record(r).text(year)) > c.year) in.houseRowsAfter = true;
    }
    in.othersou = firstOf(employeeRows(folder, "othersou", c.year));
    // an item table is read only when the block lists its kind: other-source income
    // on the sheet, and an amount of that kind in the year's `othersou` row
    const bool otherSources = in.othersou && !otherSourcesTotal(in.assessee).isZero();
    auto items = [&](const char* table, const char* amount) {
        return otherSources && !in.othersou->n(amount).isZero() ? employeeRows(folder, table, c.year)
                                                                : std::vector<Figures>{};
    };
    in.dividend = items("dividend", "dividend");
    in.interest = items("interest", "interest");
    in.winnings = items("winnings", "winnings");
    in.rentals = items("rentals", "rentalinco");
    in.other = items("other", "others");
    in.rebate = employeeRows(folder, "rebate", c.year);
    in.ded80 = firstOf(employeeRows(folder, "ded_us80", c.year));
    PersonIndex::Months months = persons.monthsOf(code);
    in.ownTds = std::move(months.own);
    in.otherCodesTds = std::move(months.others);
    return in;
}

// ---------------------------------------------------------------- the run

RunResult comput(const certificates::Context& c, const std::vector<std::string>& codes, int xcat,
                 report::TextPrinter* printer, const ui::Ask& ask, const Progress& progress) {
    RunResult out;
    shell::Globals& g = shell::globals();
    const std::string refused = certificates::refusedCompany(c);
    if (!refused.empty()) {
        ask(refused, ui::style::Stop);
        return out;
    }
    const report::TextPrintOptions print{report::Orientation::Portrait, 10, true};
    // the printer is chosen before anything is recomputed
    if (printer && report::choosePrinter(print, *printer, ask) != report::PrintOutcome::Printed) return out;
    PersonIndex persons;
    try {
        persons = PersonIndex::read(c);
    } catch (const dbf::DbfError& e) {
        ask(e.what(), ui::style::Stop);
        return out;
    }
    const RunFolders folders = RunFolders::of(c);
    const dbf::ReadOnce once(folders.form);   // each employee's tables read once
    Messages told;
    std::vector<std::string> faults;
    std::vector<std::string> pages;
    int done = 0;
    for (const std::string& code : codes) {
        g.xcode = code;
        try {
            // the employee's own settings, then the recompute
            const OwnSettings own = readOwnSettings(c, code);
            if (own.found) makeCurrent(own);
            told.add(rerunEmployee(c, code, xcat).messages);
            std::optional<SheetInput> sheet = readSheet(c, folders, code, persons);
            if (!sheet) throw dbf::DbfError("no assessee row of the year " + c.year);
            g.xname = sheet->assessee.t("name");
            for (std::string& p : sheetPages(*sheet)) pages.push_back(std::move(p));
            ++out.sheets;
        } catch (const dbf::DbfError& e) {
            faults.push_back("=> " + code + ": " + e.what());
            out.leftOut.push_back(code);
        }
        if (progress) progress(++done, int(codes.size()));
    }
    g.xcode = std::string(5, ' ');
    g.xname = std::string(50, ' ');

    if (out.sheets > 0) {
        if (printer) {
            // every sheet and every annexure starts a page
            std::string text;
            for (const std::string& p : pages) text += (text.empty() ? "" : "\f") + p;
            out.ran = report::printChosen(text, print, *printer) == report::PrintOutcome::Printed;
        } else if (shell::proff(nullptr, folders.zarel)) {
            for (const std::string& p : pages) shell::reportWrite(p);
            out.output = shell::prshow();
            out.ran = !out.output.empty();
        }
    }
    for (const std::string& m : told.all()) ask(m, ui::style::Information);
    if (!faults.empty()) {
        ask(leftOutMessage(faults), ui::style::Exclamation);
    }
    return out;
}

}  // namespace tav::computation
