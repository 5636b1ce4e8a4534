/*
 * Copies chosen columns of table records into a one-sheet workbook, a block of rows at a time, so
 * that few cells are in memory however long the table is. Column names are resolved to field
 * indexes first; each value then goes by its field type into a small model, which a Writer takes
 * whenever it is full. The longest text of each column is gathered on the way, so the widths are
 * set last, just before the save.
 */
#include "platform/workbook/tableexport.h"

#include <algorithm>

namespace tav::workbook {

namespace {

constexpr int kChunk = 2000;   // rows held in memory at a time

// Width in characters that shows the text whole, as the spreadsheet program's own
// fitting does for the default font.
double fitted(size_t chars) { return std::min(255.0, double(chars) * 1.1 + 2); }

}  // namespace

SaveResult exportRows(const std::string& path, const dbf::Table& table, const std::vector<uint32_t>& recnos,
                      const TableExport& spec) {
    std::vector<std::string> columns = spec.columns;
    if (columns.empty())
        for (const dbf::FieldDef& f : table.fields()) columns.push_back(f.name);
    std::vector<int> index;
    for (const std::string& c : columns) {
        const int i = table.fieldIndex(c);
        // Thrown before the Writer exists, so a wrong column name leaves no file begun.
        if (i < 0) throw dbf::DbfError(table.path() + ": no column " + c + " to export");
        index.push_back(i);
    }
    const std::vector<std::string>& heads = spec.headings.empty() ? columns : spec.headings;
    std::vector<size_t> widest(columns.size(), 0);

    Writer w(path);
    w.addSheet(spec.sheet, PageSetup{}, {});
    Sheet chunk;
    for (size_t c = 0; c < columns.size(); ++c) {
        // Fewer headings than columns leave the rest of row 1 empty; surplus ones are ignored.
        const std::string h = c < heads.size() ? heads[c] : std::string();
        chunk.setText(1, int(c) + 1, h);
        if (spec.boldHeadings) chunk.setBold({1, int(c) + 1, 1, int(c) + 1}, true);
        widest[c] = h.size();
    }
    // `row` is the row on the sheet and `first` the sheet row of the chunk's row 1: with `first`
    // at 2001, sheet row 2003 is chunk row 3.
    int row = 1, first = 1;
    for (uint32_t recno : recnos) {
        ++row;
        const dbf::RecordView r = table.record(recno);
        for (size_t c = 0; c < columns.size(); ++c) {
            const int col = int(c) + 1, i = index[c];
            const char type = table.fields()[size_t(i)].type;
            if (r.isNull(i)) {
                chunk.setBlank(row - first + 1, col);
                continue;
            }
            size_t chars = 0;
            if (type == 'D') {
                const dbf::Date d = r.date(i);
                chunk.setDate(row - first + 1, col, d);
                chars = d.isEmpty() ? 0 : 10;
            } else if (type == 'N' || type == 'F' || type == 'I' || type == 'Y' || type == 'B') {
                const Decimal n = r.number(i);
                chunk.setNumber(row - first + 1, col, n);
                chars = n.toString().size();
            } else if (type == 'L') {
                chunk.setText(row - first + 1, col, r.boolean(i) ? "T" : "F");
                chars = 1;
            } else {
                const std::string_view t = r.text(i);
                if (t.empty()) chunk.setBlank(row - first + 1, col);
                else chunk.setText(row - first + 1, col, t);
                chars = t.size();
            }
            widest[c] = std::max(widest[c], chars);
        }
        // The first chunk holds the heading and 1,999 records; the next one then starts at sheet
        // row 2001.
        if (row - first + 1 >= kChunk) {
            w.write(chunk, first);
            chunk = Sheet();
            first = row + 1;
        }
    }
    if (!chunk.empty()) w.write(chunk, first);
    std::vector<double> widths;
    for (size_t n : widest) widths.push_back(fitted(n));
    w.setWidths(widths);
    return w.save();
}

}  // namespace tav::workbook
