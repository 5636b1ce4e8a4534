/*
 * Builds xlsx workbooks in two stages: Sheet models hold values and formats in memory, and Writer
 * streams them through libxlsxwriter into a file beside the target, which save() renames over it.
 * Cells pass from write() through writeModel() to writeCell(), on the caller's thread or, after
 * writeInBackground(), on one worker fed by a short queue. Rows must reach a sheet in ascending
 * order. The first fault noted while writing is kept and told by save(). BlockWriter stacks models
 * one below the other and holds back the rows the next block may overlap, until finish().
 */
#include "platform/workbook/workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <list>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "platform/paths/paths.h"
#include "platform/ui/text.h"

namespace fs = std::filesystem;

namespace tav::workbook {

// Letters count from 1 with no zero digit, hence the col - 1 in both steps: 28 gives B (27 % 26 =
// 1), then 27 / 26 = 1 gives A in front, so "AB"; 26 is "Z". Zero or less gives an empty text.
std::string columnName(int col) {
    std::string s;
    while (col > 0) {
        const int d = (col - 1) % 26;
        s.insert(s.begin(), char('A' + d));
        col = (col - 1) / 26;
    }
    return s;
}

// ---------------------------------------------------------------- the model

Cell& Sheet::at(int row, int col) {
    if (row < 1 || col < 1) throw std::logic_error("workbook cells are numbered from 1");
    // Creates the row and the cell when they are missing, so setting no more than a format already
    // makes a cell that will be written.
    return rows_[row][col];
}

// Unlike at(), makes nothing: null for a cell that does not exist. The pointer leads into the
// model itself.
const Cell* Sheet::find(int row, int col) const {
    const auto r = rows_.find(row);
    if (r == rows_.end()) return nullptr;
    const auto c = r->second.find(col);
    return c == r->second.end() ? nullptr : &c->second;
}

// The setters of values replace the whole Value, so nothing of an earlier kind stays behind; the
// cell's format is left alone, and formats may be set before or after.
void Sheet::setText(int row, int col, std::string_view text) {
    Value& v = at(row, col).value;
    v = Value{};
    v.kind = Value::Kind::Text;
    v.text = std::string(text);
}

void Sheet::setNumber(int row, int col, Decimal n) {
    Value& v = at(row, col).value;
    v = Value{};
    v.kind = Value::Kind::Number;
    v.number = n;
}

void Sheet::setDate(int row, int col, dbf::Date d) {
    Value& v = at(row, col).value;
    v = Value{};
    // An empty date leaves the cell blank, still there with its format.
    if (!d.isEmpty()) {
        v.kind = Value::Kind::Date;
        v.date = d;
    }
}

void Sheet::setBlank(int row, int col) { at(row, col).value = Value{}; }

// Calls f with the format of every cell in the range, both ends included, making the cells that
// are missing. A range whose last row or column lies before its first visits nothing.
template <class F>
void Sheet::each(const Range& r, F&& f) {
    for (int row = r.firstRow; row <= r.lastRow; ++row)
        for (int col = r.firstCol; col <= r.lastCol; ++col) f(row, col, at(row, col).format);
}

void Sheet::setFont(const Range& r, std::string_view font, double size) {
    each(r, [&](int, int, Format& f) {
        f.font = std::string(font);
        f.size = size;
    });
}
void Sheet::setBold(const Range& r, bool bold) {
    each(r, [&](int, int, Format& f) { f.bold = bold; });
}
void Sheet::setAlign(const Range& r, HAlign h) {
    each(r, [&](int, int, Format& f) { f.halign = h; });
}
void Sheet::setVAlign(const Range& r, VAlign v) {
    each(r, [&](int, int, Format& f) { f.valign = v; });
}
void Sheet::setWrap(const Range& r, bool wrap) {
    each(r, [&](int, int, Format& f) { f.wrap = wrap; });
}
// An empty `rgb` takes the fill away again.
void Sheet::setFill(const Range& r, std::optional<uint32_t> rgb) {
    each(r, [&](int, int, Format& f) { f.fill = rgb; });
}
// The four edge setters narrow the range to its outer row or column first, so a frame around a
// block leaves the lines between its inner cells as they were.
void Sheet::setLeftEdge(const Range& r, bool on) {
    each({r.firstRow, r.firstCol, r.lastRow, r.firstCol}, [&](int, int, Format& f) { f.edges.left = on; });
}
void Sheet::setRightEdge(const Range& r, bool on) {
    each({r.firstRow, r.lastCol, r.lastRow, r.lastCol}, [&](int, int, Format& f) { f.edges.right = on; });
}
void Sheet::setTopEdge(const Range& r, bool on) {
    each({r.firstRow, r.firstCol, r.firstRow, r.lastCol}, [&](int, int, Format& f) { f.edges.top = on; });
}
void Sheet::setBottomEdge(const Range& r, bool on) {
    each({r.lastRow, r.firstCol, r.lastRow, r.lastCol}, [&](int, int, Format& f) { f.edges.bottom = on; });
}
// Sets the right edge of every cell in the range, where setRightEdge() touches the last column
// only.
void Sheet::setRightEdges(const Range& r, bool on) {
    each(r, [&](int, int, Format& f) { f.edges.right = on; });
}

void Sheet::merge(const Range& r) {
    if (r.firstRow < 1 || r.firstCol < 1 || r.lastRow < r.firstRow || r.lastCol < r.firstCol)
        throw std::logic_error("a merged range must run from its top left to its bottom right cell");
    // every cell of the range exists, so each is written with its format
    for (int row = r.firstRow; row <= r.lastRow; ++row)
        for (int col = r.firstCol; col <= r.lastCol; ++col) at(row, col);
    merges_.push_back(r);
}

void Sheet::pageBreakAbove(int row) {
    // Besides having nothing above it, row 1 would become 0 once counted from 0, and a 0 ends the
    // list of breaks that closeSheet() gives the library.
    if (row < 2) throw std::logic_error("a page break goes above row 2 or a later one");
    breaks_.push_back(row);
}

// Drops the cells of columns first to last and moves the later ones left: deleting 2 to 3 turns
// column 5 into column 3. Merged ranges shrink or move along with them.
void Sheet::deleteColumns(int first, int last) {
    if (first < 1 || last < first) throw std::logic_error("columns to delete run from the first to the last");
    const int count = last - first + 1;
    for (auto& [row, cells] : rows_) {
        // The keys of a map cannot be changed in place, so each row is rebuilt with its shifted
        // columns.
        std::map<int, Cell> kept;
        for (auto& [col, cell] : cells) {
            if (col < first)
                kept.emplace(col, std::move(cell));
            else if (col > last)
                kept.emplace(col - count, std::move(cell));
        }
        cells = std::move(kept);
    }
    // Rows that lost their last cell go too, so a row in the model has at least one cell after
    // this.
    std::erase_if(rows_, [](const auto& r) { return r.second.empty(); });
    std::vector<Range> merges;
    for (Range m : merges_) {
        // a column inside the deletion: the range starts at the first column after it,
        // or ends at the last column before it
        const int a = m.firstCol > last ? m.firstCol - count : m.firstCol >= first ? first : m.firstCol;
        // Deleting columns 3 to 4 makes a merge over 2 to 5 one over 2 to 3; a merge over 3 to 4
        // gets a = 3 and b = 2, which means that nothing of it is left.
        const int b = m.lastCol > last ? m.lastCol - count : m.lastCol >= first ? first - 1 : m.lastCol;
        if (b < a) continue;
        m.firstCol = a;
        m.lastCol = b;
        // A single cell that remains needs no merge.
        if (m.firstCol == m.lastCol && m.firstRow == m.lastRow) continue;
        merges.push_back(m);
    }
    merges_ = std::move(merges);
}

namespace {
// Folds A to Z only; accented letters match in the same case alone.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

// The first column from firstCol to lastCol whose whole text equals `text`, ignoring the case of
// ASCII letters; 0 when there is none, which is no valid column. Numbers, dates and blanks do not
// match.
int Sheet::findInRow(int row, std::string_view text, int firstCol, int lastCol) const {
    const auto r = rows_.find(row);
    if (r == rows_.end()) return 0;
    for (auto it = r->second.lower_bound(firstCol); it != r->second.end() && it->first <= lastCol; ++it) {
        const Value& v = it->second.value;
        if (v.kind != Value::Kind::Text || v.text.size() != text.size()) continue;
        bool same = true;
        for (size_t i = 0; same && i < text.size(); ++i) same = lowerAscii(v.text[i]) == lowerAscii(text[i]);
        if (same) return it->first;
    }
    return 0;
}

// ---------------------------------------------------------------- fitted widths

double WidthFit::cellWidth(const Cell& c) {
    size_t chars = 0;
    switch (c.value.kind) {
        case Value::Kind::Blank: return 0;
        case Value::Kind::Text: chars = c.value.text.size(); break;   // one byte a character
        case Value::Kind::Number: chars = c.value.number.toString().size(); break;
        // A date is shown as dd/mm/yyyy, ten characters.
        case Value::Kind::Date: chars = 10; break;
    }
    if (chars == 0) return 0;
    // characters of the standard font (Arial 10), widened for a larger or bold font,
    // and the margin the spreadsheet program keeps on both sides
    const double scale = (c.format.size > 0 ? c.format.size : 10) / 10.0 * (c.format.bold ? 1.1 : 1.0);
    // Twenty characters in bold at size 12 scale by 1.2 * 1.1 = 1.32, giving 26.4 + 1 = 27.4. The
    // cap is the widest column a spreadsheet allows.
    return std::min(255.0, double(chars) * scale + 1.0);
}

// Widens the fit by one more model; several may be added in turn, and each column keeps its
// largest width. Cells in a merged range are passed over, since their text is not confined to its
// own column.
void WidthFit::add(const Sheet& s) {
    // The merges are listed by row first, so each cell is checked against those of its own row
    // only.
    std::map<int, std::vector<const Range*>> mergedRows;
    for (const Range& m : s.merges())
        for (int r = m.firstRow; r <= m.lastRow; ++r) mergedRows[r].push_back(&m);
    for (const auto& [row, cells] : s.rows()) {
        const auto merged = mergedRows.find(row);
        for (const auto& [col, cell] : cells) {
            if (merged != mergedRows.end()) {
                bool inside = false;
                for (const Range* m : merged->second) inside = inside || (col >= m->firstCol && col <= m->lastCol);
                if (inside) continue;
            }
            const double w = cellWidth(cell);
            if (w <= 0) continue;
            double& widest = widest_[col];
            widest = std::max(widest, w);
        }
    }
}

double WidthFit::width(int col) const {
    const auto it = widest_.find(col);
    // A column with no measured cell gets the standard width, not zero.
    return it == widest_.end() ? kStandardWidth : it->second;
}

// Entry 0 is column 1, the order in which addSheet() and setWidths() take widths.
std::vector<double> WidthFit::widths(int columns) const {
    std::vector<double> out;
    for (int c = 1; c <= columns; ++c) out.push_back(width(c));
    return out;
}

// ---------------------------------------------------------------- the file

namespace {

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Model texts are Windows-1252 while the library takes UTF-8; the two agree on ASCII, which
// therefore skips the conversion.
std::string utf8(std::string_view cp1252) {
    return isAscii(cp1252) ? std::string(cp1252) : ui::fromCp1252(cp1252).toStdString();
}

// A format's parts but its font's name, in one word, for finding made formats.
uint64_t packed(const Format& f, bool date) {
    // The size goes in as hundredths, 10.5 as 1050. The parts take 20+1+3+2+1+1+24+4+1 = 57 bits,
    // so none is pushed out of the word. A new member of Format needs its bits here as well, or
    // cells that differ only in it would share one made format.
    uint64_t v = uint64_t(std::llround(f.size * 100)) & 0xFFFFF;
    v = v << 1 | f.bold;
    v = v << 3 | uint64_t(f.halign);
    v = v << 2 | uint64_t(f.valign);
    v = v << 1 | f.wrap;
    // This bit keeps a black fill, whose colour is 0, apart from no fill.
    v = v << 1 | f.fill.has_value();
    v = v << 24 | (f.fill ? (*f.fill & 0xFFFFFF) : 0);
    v = v << 4 | (uint64_t(f.edges.left) | uint64_t(f.edges.top) << 1 | uint64_t(f.edges.bottom) << 2 |
                  uint64_t(f.edges.right) << 3);
    return v << 1 | date;
}

uint8_t hAlign(HAlign h) {
    switch (h) {
        case HAlign::General: return LXW_ALIGN_NONE;
        case HAlign::Left: return LXW_ALIGN_LEFT;
        case HAlign::Centre: return LXW_ALIGN_CENTER;
        case HAlign::Right: return LXW_ALIGN_RIGHT;
        case HAlign::Justify: return LXW_ALIGN_JUSTIFY;
    }
    return LXW_ALIGN_NONE;
}

uint8_t vAlign(VAlign v) {
    switch (v) {
        case VAlign::Bottom: return LXW_ALIGN_VERTICAL_BOTTOM;
        case VAlign::Top: return LXW_ALIGN_VERTICAL_TOP;
        case VAlign::Centre: return LXW_ALIGN_VERTICAL_CENTER;
        case VAlign::Justify: return LXW_ALIGN_VERTICAL_JUSTIFY;
    }
    return LXW_ALIGN_VERTICAL_BOTTOM;
}

// Where the file is written before it replaces the target: beside it, so the rename
// stays on one file system.
std::string savingPath(const std::string& target) {
    // "out/report.xlsx" is written as "out/~report.xlsx.saving".
    const fs::path t(target);
    return (t.parent_path() / ("~" + t.filename().string() + ".saving")).string();
}

}  // namespace

// The library's side of a Writer together with its queue. Once the thread runs, the workbook,
// sheet, formats and fault are its own until stop() has joined it; the breaks and last row stay
// with the caller, so that a wrong order is refused at once and not when the work is reached.
struct Writer::Impl {
    std::string temp;

    // ---- what the library is given: on the writing thread only ----
    lxw_workbook* book = nullptr;
    // Null until the first sheet is started and after one that could not be added; the work on a
    // sheet is then skipped.
    lxw_worksheet* sheet = nullptr;
    // the formats made so far, by their packed parts and then their font: a block of
    // many cells changes format from cell to cell among a few dozen
    struct Made {
        std::string font;
        lxw_format* made;
    };
    std::unordered_map<uint64_t, std::vector<Made>> formats;
    // the library keeps the page-break lists it is given until the file is written
    std::list<std::vector<lxw_row_t>> breakLists;
    std::string fault;                    // the first fault the library reported

    // the last format asked for: neighbouring cells mostly share theirs
    Format lastFormat;
    bool lastDate = false;
    lxw_format* last = nullptr;

    // ---- what the caller's thread keeps of the current sheet ----
    std::vector<lxw_row_t> breaks;        // 0-based rows, above which
    int lastRow = 0;                      // last row written on the current sheet

    // ---- the writing thread, when there is one ----
    std::thread worker;
    // Guards the tasks and the two flags below. One condition serves the waits for room, for work
    // and for an idle worker, hence notify_all throughout.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
    // `busy` covers the time between taking a task off the queue and finishing it, when an empty
    // queue does not yet mean that the work is done.
    bool busy = false, stopping = false;
    static constexpr size_t kQueued = 4;  // models waiting: memory stays that of a few blocks

    // Runs the work on the writing thread, or here when there is none.
    void post(std::function<void()> work) {
        // Work posted by a task on the writing thread runs in place: waiting there for room in a
        // full queue would never end, as only that thread makes room. Run in place on the caller's
        // thread, an exception goes straight to the caller.
        if (!worker.joinable() || std::this_thread::get_id() == worker.get_id()) {
            work();
            return;
        }
        std::unique_lock lock(mutex);
        // A caller that is faster than the writing is held here while four tasks wait.
        changed.wait(lock, [&] { return tasks.size() < kQueued; });
        tasks.push_back(std::move(work));
        changed.notify_all();
    }

    void run() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopping || !tasks.empty(); });
                // Reached with no task only when stopping, so whatever was queued before stop() is
                // still done.
                if (tasks.empty()) return;
                work = std::move(tasks.front());
                tasks.pop_front();
                busy = true;
                changed.notify_all();
            }
            try {
                // Runs without the lock, so the caller can queue the next model meanwhile.
                work();
            } catch (const std::exception& e) {
                // An exception must not leave the thread, which would end the program. It becomes
                // the fault that save() reports, and later tasks still run.
                if (fault.empty()) fault = e.what();
            } catch (...) {
                if (fault.empty()) fault = "the writing stopped";
            }
            std::lock_guard lock(mutex);
            busy = false;
            changed.notify_all();
        }
    }

    // Waits until everything posted is done.
    void wait() {
        if (!worker.joinable()) return;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return tasks.empty() && !busy; });
    }

    // Waits until everything posted is written; the thread ends.
    void stop() {
        // After the join there is no joinable thread, so a second call returns here and later
        // posts run in place.
        if (!worker.joinable()) return;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            changed.notify_all();
        }
        worker.join();
    }

    // Remembers one format in front of lookup(), so that a run of cells alike costs a comparison
    // and no search.
    lxw_format* format(const Format& f, bool date) {
        if (last && date == lastDate && f == lastFormat) return last;
        last = lookup(f, date);
        lastFormat = f;
        lastDate = date;
        return last;
    }

    // Finds the format made for these parts and this font, or makes it. Each distinct look is made
    // once per workbook, however many cells use it; the formats belong to the workbook and go when
    // it is closed.
    lxw_format* lookup(const Format& f, bool date) {
        std::vector<Made>& same = formats[packed(f, date)];
        for (const Made& m : same)
            if (m.font == f.font) return m.made;
        lxw_format* x = workbook_add_format(book);
        format_set_font_name(x, f.font.c_str());
        format_set_font_size(x, f.size);
        // Only what differs from the library's defaults is set.
        if (f.bold) format_set_bold(x);
        if (f.halign != HAlign::General) format_set_align(x, hAlign(f.halign));
        if (f.valign != VAlign::Bottom) format_set_align(x, vAlign(f.valign));
        if (f.wrap) format_set_text_wrap(x);
        if (f.fill) {
            format_set_pattern(x, LXW_PATTERN_SOLID);
            format_set_bg_color(x, lxw_color_t(*f.fill));
        }
        if (f.edges.left) format_set_left(x, LXW_BORDER_THIN);
        if (f.edges.top) format_set_top(x, LXW_BORDER_THIN);
        if (f.edges.bottom) format_set_bottom(x, LXW_BORDER_THIN);
        if (f.edges.right) format_set_right(x, LXW_BORDER_THIN);
        // The file stores a date as a plain number; this number format is what makes it show as a
        // date, and why `date` is part of the key.
        if (date) format_set_num_format(x, "dd/mm/yyyy");
        same.push_back({f.font, x});
        return x;
    }

    // Keeps the first error only, with what was being written. The writing goes on, but save()
    // will then not replace the target.
    void note(lxw_error e, const char* what) {
        if (e != LXW_NO_ERROR && fault.empty()) fault = std::string(what) + ": " + lxw_strerror(e);
    }

    void writeCell(int row, int col, const Cell& c) {
        // Models count rows and columns from 1, the library from 0.
        const lxw_row_t r = lxw_row_t(row - 1);
        const lxw_col_t k = lxw_col_t(col - 1);
        const Value& v = c.value;
        switch (v.kind) {
            case Value::Kind::Text:
                // An empty text leaves the switch and is written as a blank cell, which keeps its
                // format.
                if (!v.text.empty()) {
                    lxw_format* f = format(c.format, false);
                    const lxw_error e = isAscii(v.text) ? worksheet_write_string(sheet, r, k, v.text.c_str(), f)
                                                        : worksheet_write_string(sheet, r, k, utf8(v.text).c_str(), f);
                    note(e, "a text cell");
                    return;
                }
                break;
            case Value::Kind::Number:
                // raw() counts ten-thousandths: 12500 is written as 1.25.
                note(worksheet_write_number(sheet, r, k, double(v.number.raw()) / 10000.0, format(c.format, false)),
                     "a number cell");
                return;
            case Value::Kind::Date: {
                lxw_datetime dt{v.date.year(), uint8_t(v.date.month()), uint8_t(v.date.day()), 0, 0, 0};
                note(worksheet_write_datetime(sheet, r, k, &dt, format(c.format, true)), "a date cell");
                return;
            }
            case Value::Kind::Blank: break;
        }
        // Blank cells are written for the sake of their format, such as the borders and fill of an
        // empty box.
        note(worksheet_write_blank(sheet, r, k, format(c.format, false)), "a blank cell");
    }

    // The model's cells, merges after their last row.
    void writeModel(const Sheet& model, int shift) {
        if (!sheet) return;
        // Sorted by last row, so one pass over the rows finds each merge when its range is
        // complete: one ending in row 3 is recorded before the cells of the next row after 3.
        std::multimap<int, Range> mergesByLast;
        for (const Range& r : model.merges()) mergesByLast.emplace(r.lastRow, r);
        auto merge = [&](const Range& r) {
            // the cells are written already; with no text and no format the library
            // writes none of them again and only records the range
            note(worksheet_merge_range(sheet, lxw_row_t(r.firstRow + shift - 1), lxw_col_t(r.firstCol - 1),
                                       lxw_row_t(r.lastRow + shift - 1), lxw_col_t(r.lastCol - 1), "", nullptr),
                 "a merged range");
        };
        auto pending = mergesByLast.begin();
        for (const auto& [row, cells] : model.rows()) {
            while (pending != mergesByLast.end() && pending->first < row) merge((pending++)->second);
            for (const auto& [col, cell] : cells) writeCell(row + shift, col, cell);
        }
        // Merges that end in the model's last row have no later row to set them off.
        for (; pending != mergesByLast.end(); ++pending) merge(pending->second);
    }

    // Hands the finished sheet's page breaks to the library.
    void closeSheet(std::vector<lxw_row_t> list) {
        if (!sheet || list.empty()) return;
        std::vector<lxw_row_t>& kept = breakLists.emplace_back(std::move(list));
        // The library reads the list up to a 0.
        kept.push_back(0);
        note(worksheet_set_h_pagebreaks(sheet, kept.data()), "the page breaks");
    }

    void startSheet(const std::string& title, const PageSetup& setup, const std::vector<double>& widths) {
        sheet = workbook_add_worksheet(book, title.c_str());
        if (!sheet) {
            if (fault.empty()) fault = "the sheet \"" + title + "\" could not be added";
            return;
        }
        // The setup gives margins in points and the library takes inches: 36 becomes 0.5.
        worksheet_set_margins(sheet, setup.left / 72.0, setup.right / 72.0, setup.top / 72.0, setup.bottom / 72.0);
        // A paper number goes before the A4 flag; with neither, the library's default stays.
        if (setup.paper > 0)
            worksheet_set_paper(sheet, uint8_t(setup.paper));
        else if (setup.a4)
            worksheet_set_paper(sheet, 9);
        if (setup.portrait)
            worksheet_set_portrait(sheet);
        else
            worksheet_set_landscape(sheet);
        worksheet_gridlines(sheet, setup.printGridlines ? LXW_SHOW_ALL_GRIDLINES : LXW_SHOW_SCREEN_GRIDLINES);
        if (!setup.titleRows.empty())
            note(worksheet_repeat_rows(sheet, lxw_row_t(setup.titleRows.first - 1), lxw_row_t(setup.titleRows.last - 1)),
                 "the title rows");
        if (!setup.titleCols.empty())
            note(worksheet_repeat_columns(sheet, lxw_col_t(setup.titleCols.first - 1),
                                          lxw_col_t(setup.titleCols.last - 1)),
                 "the title columns");
        // freezeRow and freezeCol name the first row and column that scroll: row 2 with column 0
        // becomes (1, 0), which holds row 1 and no column.
        if (setup.freezeRow > 1 || setup.freezeCol > 1)
            worksheet_freeze_panes(sheet, lxw_row_t(std::max(setup.freezeRow, 1) - 1),
                                   lxw_col_t(std::max(setup.freezeCol, 1) - 1));
        // The text is empty because only the distance from the paper's edge is wanted.
        if (setup.header) {
            lxw_header_footer_options o{};
            o.margin = *setup.header / 72.0;
            note(worksheet_set_header_opt(sheet, "", &o), "the header margin");
        }
        if (setup.footer) {
            lxw_header_footer_options o{};
            o.margin = *setup.footer / 72.0;
            note(worksheet_set_footer_opt(sheet, "", &o), "the footer margin");
        }
        for (size_t i = 0; i < widths.size(); ++i)
            worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), widths[i], nullptr);
    }

    // Acts on the current sheet, so it has to come before the next addSheet(). The rows may be
    // written already, as exportRows() does.
    void setWidths(const std::vector<double>& widths) {
        if (!sheet) return;
        for (size_t i = 0; i < widths.size(); ++i)
            note(worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), widths[i], nullptr), "a column width");
    }
};

Writer::Writer(std::string targetPath) : d_(std::make_unique<Impl>()), target_(std::move(targetPath)) {
    d_->temp = savingPath(target_);
    std::error_code ec;
    fs::remove(d_->temp, ec);   // a leftover of a run that did not end
    lxw_workbook_options options{};
    // The library then holds only the current row and sends earlier ones to disk. A row that has
    // been left cannot be reached again, which is why checkOrder() insists on ascending rows.
    options.constant_memory = LXW_TRUE;
    d_->book = workbook_new_opt(d_->temp.c_str(), &options);
    // With no workbook the other methods do nothing, and save() tells this fault.
    if (!d_->book) d_->fault = "the workbook could not be started";
}

Writer::~Writer() {
    // The thread must end first, as its tasks still use the workbook that is closed below.
    d_->stop();
    if (d_->book) {
        // never saved: drop what was written
        workbook_close(d_->book);
        std::error_code ec;
        fs::remove(d_->temp, ec);
    }
}

void Writer::writeInBackground() {
    // A second call, or one without a workbook, changes nothing.
    if (!d_->book || d_->worker.joinable()) return;
    // The thread holds the Impl and not the Writer; the destructor joins it before the Impl goes.
    d_->worker = std::thread([impl = d_.get()] { impl->run(); });
}

// The work takes its turn among the writes: after what was posted before it and before what
// follows. Without a writing thread it runs before this returns.
void Writer::alongside(std::function<void()> work) {
    if (!d_->book) return;
    d_->post(std::move(work));
}

void Writer::wait() { d_->wait(); }

void Writer::addSheet(const std::string& name, const PageSetup& setup, const std::vector<double>& widths) {
    if (!d_->book) return;
    // Sheet names hold at most 31 characters. The cut comes before the conversion, while a
    // character is still one byte, so it cannot split one.
    const std::string title = utf8(name.substr(0, 31));
    // The breaks gathered so far belong to the sheet before, so they are handed over in the same
    // task, ahead of the new sheet taking its place.
    d_->post([impl = d_.get(), breaks = std::move(d_->breaks), title, setup, widths]() mutable {
        impl->closeSheet(std::move(breaks));
        impl->startSheet(title, setup, widths);
    });
    // A vector that was moved from may hold anything, so it is emptied for the new sheet.
    d_->breaks.clear();
    d_->lastRow = 0;
}

void Writer::setWidths(const std::vector<double>& widths) {
    if (!d_->book) return;
    d_->post([impl = d_.get(), widths] { impl->setWidths(widths); });
}

namespace {

// The rows of the model on the sheet; the order of rows and the page breaks are
// checked against what the sheet has so far.
void checkOrder(const Sheet& model, int shift, int lastRow, size_t breaks) {
    // With row 10 written last, a model starting at its row 1 and placed at row 10 gives 1 + 9 =
    // 10 and is refused; placed at row 11 it is accepted.
    if (!model.empty() && model.rows().begin()->first + shift <= lastRow)
        throw std::logic_error("workbook rows are written in order: row " +
                               std::to_string(model.rows().begin()->first + shift) + " comes after row " +
                               std::to_string(lastRow));
    if (breaks + model.pageBreaks().size() > size_t(kMaxPageBreaks))
        throw std::logic_error("a sheet holds at most 1,023 manual page breaks");
}

}  // namespace

void Writer::write(const Sheet& model, int firstRow) {
    if (!d_->book) return;
    // The caller keeps this model and may change it while the thread writes, so the thread gets a
    // copy; with no thread it is written straight from the original.
    if (d_->worker.joinable()) {
        write(Sheet(model), firstRow);
        return;
    }
    const int shift = firstRow - 1;
    checkOrder(model, shift, d_->lastRow, d_->breaks.size());
    d_->writeModel(model, shift);
    if (!model.empty()) d_->lastRow = model.lastRow() + shift;
    // A break above row 5 of a model placed at row 11 is stored as 5 + 10 - 1 = 14, which is sheet
    // row 15 counted from 0.
    for (int b : model.pageBreaks()) d_->breaks.push_back(lxw_row_t(b + shift - 1));
}

// Checks and records before posting: the order is judged on the caller's thread with nothing
// queued yet, and the model is gone once it has been moved into the task.
void Writer::write(Sheet&& model, int firstRow) {
    if (!d_->book) return;
    const int shift = firstRow - 1;
    checkOrder(model, shift, d_->lastRow, d_->breaks.size());
    if (!model.empty()) d_->lastRow = model.lastRow() + shift;
    for (int b : model.pageBreaks()) d_->breaks.push_back(lxw_row_t(b + shift - 1));
    d_->post([impl = d_.get(), m = std::move(model), shift] { impl->writeModel(m, shift); });
}

int Writer::pageBreaks() const { return int(d_->breaks.size()); }

SaveResult Writer::save() {
    SaveResult r;
    r.path = target_;
    // Everything queued is written before this returns, and from here on the workbook and the
    // fault can be used on this thread.
    d_->stop();
    if (!d_->book) {
        r.message = "The workbook " + target_ + " could not be written: " + d_->fault + ".";
        return r;
    }
    // addSheet() hands over the breaks of the sheet before it; the last sheet has no successor, so
    // it is done here.
    d_->closeSheet(std::move(d_->breaks));
    d_->breaks.clear();
    const lxw_error e = workbook_close(d_->book);
    // Closing has freed the workbook. The null keeps the destructor from closing it again.
    d_->book = nullptr;
    std::error_code ec;
    // A fault noted on the way counts even when the closing succeeds: an incomplete file is
    // removed and the target stays as it was.
    if (e != LXW_NO_ERROR || !d_->fault.empty()) {
        fs::remove(d_->temp, ec);
        std::string why = e != LXW_NO_ERROR ? std::string(lxw_strerror(e)) : d_->fault;
        // the library's own texts end with a full stop already
        while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
        r.message = "The workbook " + target_ + " could not be written: " + why + ".";
        return r;
    }
    // an existing target of another spelling is the file to replace
    const std::string target = paths::findExisting(target_).value_or(target_);
    fs::rename(d_->temp, target, ec);
    if (ec) {
        // A separate code for the removal, as `ec` still holds the reason for the message.
        std::error_code ignored;
        fs::remove(d_->temp, ignored);
        r.message = "The workbook " + target_ + " could not be written: " + ec.message() + ".";
        return r;
    }
    // This may differ in spelling from the path that was asked for; it is the file that now
    // exists.
    r.path = target;
    r.ok = true;
    return r;
}

// ---------------------------------------------------------------- blocks

BlockWriter::BlockWriter(Writer& writer, std::string sheetName, PageSetup setup, std::vector<double> widths)
    : w_(writer), name_(std::move(sheetName)), setup_(setup), widths_(std::move(widths)) {}

// Later sheets are numbered: "Data", then "Data (2)". Rows and breaks are counted afresh on each.
void BlockWriter::startSheet() {
    ++sheetCount_;
    w_.addSheet(sheetCount_ == 1 ? name_ : name_ + " (" + std::to_string(sheetCount_) + ")", setup_, widths_);
    breaksOnSheet_ = 0;
    nextRow_ = 1;
    breakPending_ = false;
}

bool BlockWriter::fitsOnSheet(int ownBreaks) const {
    // Before the first sheet nothing fits, which makes add() start one. With a limit of 1,023, a
    // block with 3 breaks of its own still fits after 1,020, but no block follows once the sheet
    // is full, since it could not be parted from the one before.
    return sheetCount_ > 0 && breaksOnSheet_ < kMaxPageBreaks && breaksOnSheet_ + ownBreaks <= kMaxPageBreaks;
}

// Puts the block at the next free row and plans a page break above its successor. `next` is the
// block's own row at which that successor begins; zero or less means right after the last row. A
// smaller `next` lets the blocks overlap.
void BlockWriter::add(Sheet block, int next) {
    if (!fitsOnSheet(int(block.pageBreaks().size()))) {
        // The rows held back belong to the old sheet, so they are written before the new one
        // starts.
        finish();
        startSheet();
    }
    const int start = nextRow_;
    const int shift = start - 1;
    const int nextOwn = next > 0 ? next : block.lastRow() + 1;
    // Starting at row 41, a block of 40 rows puts the next one at 41 + 41 - 1 = 81; with `next` at
    // 39 it is 79, and rows 79 and 80 are held back.
    const int nextRow = start + nextOwn - 1;

    // the held-back rows of the block before, with this block's cells over them; whole
    // rows change hands, not cell by cell
    Sheet now = std::move(pending_);
    pending_ = Sheet{};
    auto& rows = now.rows_;
    while (!block.rows_.empty()) {
        // Takes the row out of the map whole, so its key can be changed without copying a cell.
        auto node = block.rows_.extract(block.rows_.begin());
        node.key() += shift;
        const auto there = rows.find(node.key());
        if (there == rows.end()) {
            rows.insert(rows.end(), std::move(node));
            continue;
        }
        // the block's cells win; the held-back ones fill the columns it leaves
        node.mapped().merge(there->second);
        // merge() has moved in only the columns the block lacks; the swap puts the joined row into
        // the sheet's map.
        there->second.swap(node.mapped());
    }
    for (const Range& m : block.merges_)
        now.merges_.push_back({m.firstRow + shift, m.firstCol, m.lastRow + shift, m.lastCol});
    for (int b : block.breaks_) now.breaks_.push_back(b + shift);
    // the block's own breaks first: the one above the next block only where one is left
    breaksOnSheet_ += int(block.pageBreaks().size());
    // On a full sheet the break is left out, and the next block goes to a new sheet instead.
    if (breaksOnSheet_ < kMaxPageBreaks) {
        now.pageBreakAbove(nextRow);
        ++breaksOnSheet_;
    }

    // rows from the next block's start on wait for it
    Sheet head;
    head.rows_ = std::move(now.rows_);
    // The iterator moves on before its row is taken out, as extracting makes it invalid for this
    // map.
    for (auto it = head.rows_.lower_bound(nextRow); it != head.rows_.end();)
        pending_.rows_.insert(pending_.rows_.end(), head.rows_.extract(it++));
    for (const Range& m : now.merges()) {
        if ((m.firstRow < nextRow) != (m.lastRow < nextRow))
            throw std::logic_error("a merged range cannot reach into the rows of the next block");
        (m.firstRow < nextRow ? head : pending_).merges_.push_back(m);
    }
    // The break above nextRow goes out now, though its row is still held back: breaks are recorded
    // apart from rows. Later ones wait with their rows.
    for (int b : now.pageBreaks()) (b <= nextRow ? head : pending_).breaks_.push_back(b);
    // The rows are already numbered as on the sheet. All those written lie above nextRow and all
    // those held back from it on, so the order the Writer demands is kept.
    w_.write(std::move(head));
    nextRow_ = nextRow;
    ++blocks_;
}

// Writes the rows still held back. Call it after the last block and before the Writer's save(), or
// rows from that block's `next` on are missing from the sheet.
void BlockWriter::finish() {
    if (!pending_.empty() || !pending_.pageBreaks().empty()) w_.write(std::move(pending_));
    pending_ = Sheet{};
}

}  // namespace tav::workbook
