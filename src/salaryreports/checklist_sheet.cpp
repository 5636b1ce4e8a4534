/*
 * Lays the checklist out as a workbook in two forms, saves it and has it opened. One form is
 * filled from the rows in memory, with each money column at a fixed place until the unwanted ones
 * are deleted at the end. The other reads the work table named by the built checklist and takes
 * its columns from the fields found there. Both then pass through the same save step, which fits
 * the column widths to the finished sheet. The result counts the employees even if saving fails,
 * but names a file only after success.
 */
#include "salaryreports/checklist_sheet.h"

#include "certificates/form12ba.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"

namespace tav::salaryreports {

using workbook::Range;
using workbook::Sheet;

namespace {

// The sheet column of a money column: F for v335 .. AV for v377.
int sheetColumn(int v) { return 6 + (v - kFirstColumn); }
// With v335 at column 6, the 43 money columns end at 6 + 43 - 1 = 48.
constexpr int kLastSheetColumn = 6 + kColumnCount - 1;   // AV

void setTextIf(Sheet& s, int row, int col, const std::string& text) {
    if (!text.empty()) s.setText(row, col, text);
}

// Deletes the columns (given right to left), a run of neighbours at a time.
void deleteColumns(Sheet& s, const std::vector<int>& moneyColumns) {
    // Right to left matters: a deletion shifts only the columns to its right, so places still to
    // be deleted keep their numbers. For v340, v339, v337 the sheet columns are 11, 10, 8; the
    // first pass deletes 10 to 11 together and the second deletes 8.
    size_t i = 0;
    while (i < moneyColumns.size()) {
        int last = sheetColumn(moneyColumns[i]), first = last;
        while (i + 1 < moneyColumns.size() && sheetColumn(moneyColumns[i + 1]) == first - 1) first = sheetColumn(moneyColumns[++i]);
        s.deleteColumns(first, last);
        ++i;
    }
}

workbook::SaveResult save(const std::string& target, const std::string& sheetName, const workbook::PageSetup& setup,
                          const Sheet& s, int columns) {
    // Widths are measured on the sheet as it stands, so columns must be deleted before this call.
    workbook::WidthFit fit;
    fit.add(s);
    workbook::Writer w(target);
    w.addSheet(sheetName, setup, fit.widths(columns));
    w.write(s);
    return w.save();
}

}  // namespace

// ---------------------------------------------------------------- esaltax

Sheet esaltaxSheet(const Checklist& list) {
    Sheet s;
    const char* const fixed[5] = {"Code", "Name", "PAN No.", "D O B", "Tax Method"};
    for (int col = 1; col <= 5; ++col) s.setText(1, col, fixed[col - 1]);
    for (int v = kFirstColumn; v <= kLastColumn; ++v) s.setText(1, sheetColumn(v), columnHead(v));
    s.setBold({1, 1, 1, kLastSheetColumn}, true);

    int row = 1;
    for (const ChecklistRow& r : list.rows) {
        ++row;
        setTextIf(s, row, 1, r.code);
        setTextIf(s, row, 2, r.name);
        setTextIf(s, row, 3, r.pan);
        s.setDate(row, 4, r.dob);
        s.setText(row, 5, r.method);
        for (int v = kFirstColumn; v <= kLastColumn; ++v) {
            if (v == kPanHra) setTextIf(s, row, sheetColumn(v), r.panHra);
            else if (v == kPanLender) setTextIf(s, row, sheetColumn(v), r.panLender);
            else s.setNumber(row, sheetColumn(v), r.at(v));
        }
        s.setFill({row, 5, row, 5}, r.method == "New Method" ? kCyan : kYellow);
        const Decimal balance = r.at(kLastColumn);
        const Range av{row, kLastSheetColumn, row, kLastSheetColumn};
        s.setBold(av, true);
        // A balance of 1200 turns red, 0 green and -300 cyan.
        s.setFill(av, balance > Decimal() ? kRed : balance.isZero() ? kGreen : kCyan);
    }
    if (!list.rows.empty()) {
        // Three employees fill rows 2 to 4, so the totals go to row 6. An empty list gets no TOTAL
        // row.
        row += 2;
        s.setText(row, 5, "TOTAL");
        s.at(row, 5).format.bold = true;
        for (int v = kFirstColumn; v <= kLastColumn; ++v)
            if (!isPanColumn(v)) {
                s.setNumber(row, sheetColumn(v), sumOf(list.sums, v));
                s.at(row, sheetColumn(v)).format.bold = true;
            }
    }
    // Must come last: the cells above are addressed through sheetColumn(), which no longer fits
    // once columns are gone.
    deleteColumns(s, deletedWorkbookColumns(list.sums));
    return s;
}

SheetRunResult esaltax(const Context& c, const ui::Ask& ask, const Progress& progress) {
    SheetRunResult out;
    const std::optional<Checklist> list = buildChecklist(c, ChecklistRun::Workbook, ask, progress);
    if (!list) return out;
    out.employees = int(list->rows.size());
    workbook::PageSetup setup;
    setup.freezeRow = 2;   // F2: the head row and the columns A to E stay in view
    setup.freezeCol = 6;
    const workbook::SaveResult saved =
        save(paths::join({c.zarel(), c.ccode + ".XLSX"}), "Sheet1", setup, esaltaxSheet(*list), kLastSheetColumn);
    out.ran = certificates::openSaved(saved, ask);
    if (out.ran) out.output = saved.path;
    return out;
}

// ---------------------------------------------------------------- efyrrep

Sheet efyrrepSheet(const std::string& table, const ColumnSums& sums) {
    const dbf::Table t = dbf::Table::open(table);
    std::vector<std::string> fields = {"code", "name", "pan", "dob", "doj", "dol", "taxmethod"};
    // Money columns follow the order of the fields in the table, matched without regard to case.
    // `money` keeps the number of each one for the choice of heads below.
    std::vector<int> money;
    for (const dbf::FieldDef& f : t.fields())
        for (int v = kFirstColumn; v <= kLastColumn; ++v)
            if (strings::upper(f.name) == strings::upper(columnField(v))) {
                fields.push_back(columnField(v));
                money.push_back(v);
            }
    std::vector<int> index;
    for (const std::string& f : fields) {
        index.push_back(t.fieldIndex(f));
        // A missing field stops the run here, before a cell is written.
        if (index.back() < 0) throw dbf::DbfError("The work table " + t.path() + " lacks the field " + f + ".");
    }

    Sheet s;
    const int columns = int(fields.size());
    // Field names serve as heads for now; the money columns are found again by these names further
    // down.
    for (int col = 1; col <= columns; ++col) s.setText(1, col, fields[size_t(col - 1)]);
    int row = 1;
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        ++row;
        for (int col = 1; col <= columns; ++col) {
            const int i = index[size_t(col - 1)];
            // The field type in the table decides the kind of cell, and text that is blank after
            // trimming leaves its cell unset.
            switch (t.fields()[size_t(i)].type) {
                case 'D': s.setDate(row, col, v.date(i)); break;
                case 'N':
                case 'F': s.setNumber(row, col, v.number(i)); break;
                default: setTextIf(s, row, col, strings::rtrimmed(v.text(i)));
            }
        }
    }

    // the heads over the field names: the fixed ones, then each money column with an amount
    const char* const fixed[7] = {"Code", "Name", "PAN No.", "D O B", "D O J", "D O L", "Tax Method"};
    for (int col = 1; col <= 7; ++col) s.setText(1, col, fixed[col - 1]);
    for (int v : money) {
        // The first money column gets its head in any case. The two PAN columns have no total of
        // their own, so v344 decides for kPanHra and v352 for kPanLender. Others need a total that
        // is not 0; a column that fails the test keeps its field name as head.
        const bool headed = v == kFirstColumn || (v == kPanHra && !sumOf(sums, 344).isZero()) ||
                            (v == kPanLender && !sumOf(sums, 352).isZero()) ||
                            (!isPanColumn(v) && !sumOf(sums, v).isZero());
        if (!headed) continue;
        // Seven fixed and at most 43 money columns end at 50, within the 52 searched.
        if (const int col = s.findInRow(1, columnField(v), 1, 52)) s.setText(1, col, columnHead(v));
    }

    const Range used{1, 1, std::max(row, 1), columns};
    s.setFont(used, "Arial", 7);
    for (int r = 1; r <= used.lastRow; ++r)
        for (int col = 1; col <= columns; ++col) {
            workbook::Edges& e = s.at(r, col).format.edges;
            e.left = e.right = e.top = e.bottom = true;
        }
    s.setBold({1, 1, 1, columns}, true);
    return s;
}

SheetRunResult efyrrep(const Context& c, const ui::Ask& ask, const Progress& progress) {
    SheetRunResult out;
    const std::optional<Checklist> list = buildChecklist(c, ChecklistRun::Older, ask, progress);
    if (!list) return out;
    out.employees = int(list->rows.size());
    const Sheet s = efyrrepSheet(list->table, list->sums);
    workbook::PageSetup setup;
    setup.top = 10;
    setup.left = 10;
    setup.right = 1.5;
    setup.portrait = false;
    setup.titleRows = {1, 1};
    setup.titleCols = {1, 2};
    setup.freezeRow = 2;   // D2: the head row and the columns A to C stay in view
    setup.freezeCol = 4;
    // Row 1 has a head in each column, so its last key is the width of the sheet: 7 fixed and 10
    // money columns give 17.
    const int columns = s.rows().empty() ? 0 : s.rows().begin()->second.rbegin()->first;
    const workbook::SaveResult saved = save(paths::join({c.zarel(), "SALTAX.xlsx"}), "Sheet1", setup, s, columns);
    out.ran = certificates::openSaved(saved, ask);
    if (out.ran) out.output = saved.path;
    return out;
}

}  // namespace tav::salaryreports
