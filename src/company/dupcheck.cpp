/*
 * Collects the working year's deductee masters from `ot_mast` in memory, groups them by code and
 * leaves the repeated ones in the scratch table `temp`, which the report then reads. Search and
 * report are joined by that table and the globals alone, so the report has to follow a search or
 * it shows what an earlier run left. The combined check turns standard exceptions from either half
 * into messages: a failed search counts as no duplicates, a failed report does not. A replaceable
 * viewer stands between the check and the preview window.
 */
#include "company/dupcheck.h"

#include <QMainWindow>
#include <QPrintPreviewDialog>
#include <QString>

#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include "company/tablekit.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/report/layout.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"

namespace tav::company {

namespace {

using dbf::OpenMode;
using dbf::Table;
using namespace kit;

// The order matters: `rowOf` fills a DupRow by position, and the search takes index 1 as the name
// and index 2 as the PAN.
const std::vector<std::string> kFields = {"ocode", "name", "panno", "section", "add5"};
constexpr const char* kNoPan = "PANNOTAVBL";

DupReportViewer& viewer() {
    static DupReportViewer v;
    return v;
}

std::string companyFolder() {
    const std::string& code = shell::globals().xccode;
    if (!paths::isSafeCode(trimmed(code))) throw dbf::DbfError(paths::refusedCodeMessage("company code", code));
    return below({trimmed(code)});
}

DupRow rowOf(const dbf::RecordView& r, const std::vector<int>& at) {
    auto t = [&](int i) { return std::string(r.text(at[size_t(i)])); };
    return {t(0), t(1), t(2), t(3), t(4)};
}

// The structure comes from `model`, cut to the five report fields, so the scratch columns match
// those of the master table.
void writeRows(const Table& model, const std::string& path, const std::vector<DupRow>& rows) {
    model.copyStructure(path, kFields);
    Table t = Table::open(path, OpenMode::Exclusive);
    t.markOutput();   // the report's own table, made anew by each run
    for (const DupRow& r : rows)
        t.append({{"ocode", r.ocode}, {"name", r.name}, {"panno", r.panno}, {"section", r.section}, {"add5", r.add5}});
    t.close();
}

void previewWindow() {
    auto* dialog = new QPrintPreviewDialog(shell::mainWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(ui::productName());
    try {
        renderDupDetail(dialog);
    } catch (...) {
        // A dialog that was never shown gets no close event to delete it, so a failed render frees
        // it here before the exception goes on to `duplicateCheck`.
        delete dialog;
        throw;
    }
    dialog->show();
}

}  // namespace

std::vector<DupRow> findDuplicateCodes() {
    const std::string folder = companyFolder();
    const std::string master = paths::join({folder, "ot_mast"});
    if (!Table::exists(master)) return {};
    const std::string year = trimmed(shell::globals().xyear);

    Table ot = Table::open(master);
    std::vector<int> at;
    for (const std::string& f : kFields) {
        const int i = ot.fieldIndex(f);
        if (i < 0) throw dbf::DbfError("Table " + ot.path() + " has no field " + f);
        at.push_back(i);
    }
    const int yearAt = ot.fieldIndex("year");
    if (yearAt < 0) throw dbf::DbfError("Table " + ot.path() + " has no field year");

    // the year's masters with a PAN, in name order
    std::vector<uint32_t> order;
    if (ot.hasTag("name")) {
        order = ot.ordered("name");
    } else {
        order = ot.rows();
        // Without the tag the name order is made here; the stable sort keeps rows of equal name in
        // record order.
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return ot.record(a).text(at[1]) < ot.record(b).text(at[1]); });
    }
    std::vector<DupRow> temp1;
    for (uint32_t rec : order) {
        const dbf::RecordView r = ot.record(rec);
        if (trimmed(r.text(yearAt)) != year || trimmed(r.text(at[2])) == kNoPan) continue;
        temp1.push_back(rowOf(r, at));
    }

    // every row of a code used more than once, codes in the order they first occur
    std::map<std::string, std::vector<size_t>> byCode;
    // The map sorts by code, so this vector keeps the order of first occurrence for the output.
    std::vector<std::string> codes;
    for (size_t i = 0; i < temp1.size(); ++i) {
        auto& rows = byCode[trimmed(temp1[i].ocode)];
        if (rows.empty()) codes.push_back(trimmed(temp1[i].ocode));
        rows.push_back(i);
    }
    std::vector<DupRow> temp;
    // One set serves all codes. With A1 on three rows, PAN P1 in section 194C twice and in 194J
    // once, the first and third rows go to `temp`.
    std::set<std::pair<std::string, std::string>> panSection;
    for (const std::string& code : codes) {
        const auto& rows = byCode[code];
        if (rows.size() < 2) continue;
        for (size_t i : rows) {
            // of the rows that share a PAN and a section only the first stays
            if (!panSection.insert({trimmed(temp1[i].panno), trimmed(temp1[i].section)}).second) continue;
            temp.push_back(temp1[i]);
        }
    }

    // Both tables are written even when no code repeats, so an empty `temp` replaces the rows of
    // the run before.
    writeRows(ot, paths::join({folder, "temp1"}), temp1);
    writeRows(ot, paths::join({folder, "temp"}), temp);
    ot.close();
    Table t = Table::open(paths::join({folder, "temp"}), OpenMode::Exclusive);
    t.createTag({"pan", "panno", ""});
    t.close();
    return temp;
}

report::Rendered renderDupDetail(const report::Target& target) {
    const shell::Globals& g = shell::globals();
    Table t = Table::open(paths::join({companyFolder(), "temp"}));
    const report::Layout layout = report::loadLayout(report::layoutPath("dupdetail"), t.fields());
    const report::Params params = {{"company", dbf::Value(g.xcname)}, {"code", dbf::Value(trimmed(g.xccode))},
                                   {"year", dbf::Value(trimmed(g.xyear))}};
    // Rows print in the order `findDuplicateCodes` appended them; the tag `pan` plays no part
    // here.
    return report::render(layout, report::RowSource::recordOrder(t), params, target);
}

bool duplicateCheck(const ui::Ask& ask) {
    try {
        if (findDuplicateCodes().empty()) return false;
    } catch (const std::exception& e) {
        ask(std::string("The deductee masters could not be checked for repeated codes: ") + e.what(),
            ui::style::Exclamation);
        return false;
    }
    ask(kDuplicateMessage, ui::style::Ok + ui::style::Information);
    try {
        if (viewer()) viewer()();
        else previewWindow();
    } catch (const std::exception& e) {
        ask(std::string("The report dupdetail could not be shown: ") + e.what(), ui::style::Exclamation);
    }
    return true;
}

void setDupReportViewer(DupReportViewer v) { viewer() = std::move(v); }

}  // namespace tav::company
