#pragma once
// Workbooks (.xlsx) for the user's spreadsheet program, written through libxlsxwriter.
//
// A Sheet is a model in memory: cells addressed by row and column numbers (both from
// 1; column 1 is A), each with a value and its own complete format, merged ranges
// and manual page breaks. Build a whole sheet in it, or one block of a long report.
//
// A Writer streams sheets to the file in row order (the library's constant-memory
// mode), so a run of thousands of blocks never holds more than one block. A merged
// range keeps the values and formats of all its cells: each is written in its row,
// then the merge is recorded.
//
// BlockWriter lays blocks one below the other on a sheet, with a manual page break
// above each next block; when a sheet has used every page break the format allows
// (1,023), the next block starts on row 1 of a new sheet after it, named as the first
// with " (2)", " (3)" and so on.
//
// Saving writes the workbook to a new file beside the target and renames it over
// the target only when the whole file was written, so a failed save leaves an
// earlier workbook as it was.
//
//   workbook::Writer w(path);
//   w.addSheet("FORM 12BA", setup, {5, 41, 13, 13, 13});
//   workbook::Sheet s;
//   s.setText(1, 1, "FORM NO.12BA");
//   s.merge({1, 1, 1, 5});
//   w.write(s);
//   workbook::SaveResult r = w.save();   // r.ok, r.message naming the path
//
// Texts are Windows-1252, like table text, and are always written as text (a text
// that begins with "=" is no formula). Numbers carry no number format; dates are
// written as date values with the format dd/mm/yyyy.
//
// Before a model is written it can still be reshaped: whole columns deleted (the
// columns to the right move left), a text looked up in a row, and the column widths
// fitted to what the cells show (WidthFit, which can gather over many blocks).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::workbook {

enum class HAlign { General, Left, Centre, Right, Justify };
enum class VAlign { Bottom, Top, Centre, Justify };

struct Edges {
    bool left = false, top = false, bottom = false, right = false;   // thin lines
    bool operator==(const Edges&) const = default;
};

struct Format {
    std::string font = "Arial";
    double size = 10;
    bool bold = false;
    HAlign halign = HAlign::General;
    VAlign valign = VAlign::Bottom;
    bool wrap = false;
    std::optional<uint32_t> fill;   // 0xRRGGBB, solid
    Edges edges;
    bool operator==(const Format&) const = default;
};

// A fill colour from its red, green and blue parts (0 to 255 each).
constexpr uint32_t rgb(int red, int green, int blue) {
    return (uint32_t(red & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) | uint32_t(blue & 0xFF);
}

inline constexpr uint32_t kGrey = rgb(192, 192, 192);

struct Value {
    enum class Kind { Blank, Text, Number, Date };
    Kind kind = Kind::Blank;
    std::string text;     // Windows-1252
    Decimal number;
    dbf::Date date;
    bool operator==(const Value&) const = default;
};

struct Cell {
    Value value;
    Format format;
};

// Rows and columns from 1, both corners inside.
struct Range {
    int firstRow = 1, firstCol = 1, lastRow = 1, lastCol = 1;
    bool operator==(const Range&) const = default;
};

// Column letters: 1 -> "A", 27 -> "AA".
std::string columnName(int col);

class Sheet {
public:
    // Values; a cell that was not there gets the default format (Arial 10).
    void setText(int row, int col, std::string_view text);
    void setNumber(int row, int col, Decimal n);
    void setDate(int row, int col, dbf::Date d);   // an empty date makes the cell blank
    void setBlank(int row, int col);

    // The cell, made when it is not there yet (blank, default format).
    Cell& at(int row, int col);
    const Cell* find(int row, int col) const;

    // Format changes over a range: every cell of it gets the change (cells are made).
    void setFont(const Range& r, std::string_view font, double size);
    void setBold(const Range& r, bool bold);
    void setAlign(const Range& r, HAlign h);
    void setVAlign(const Range& r, VAlign v);
    void setWrap(const Range& r, bool wrap);
    void setFill(const Range& r, std::optional<uint32_t> rgb);
    // Lines: the left edge of the range's first column, the right edge of its last,
    // the top edge of its first row, the bottom edge of its last row.
    void setLeftEdge(const Range& r, bool on);
    void setRightEdge(const Range& r, bool on);
    void setTopEdge(const Range& r, bool on);
    void setBottomEdge(const Range& r, bool on);
    // The right edge of every cell of the range (the lines between its columns too).
    void setRightEdges(const Range& r, bool on);

    void merge(const Range& r);
    const std::vector<Range>& merges() const { return merges_; }

    // A manual page break above the row.
    void pageBreakAbove(int row);
    const std::vector<int>& pageBreaks() const { return breaks_; }

    // Deletes the columns first..last: the cells of the columns to the right move
    // left by as many columns; a merged range loses the deleted columns (and is
    // dropped when nothing or one cell of it is left), one to the right moves left.
    void deleteColumns(int first, int last);
    void deleteColumn(int col) { deleteColumns(col, col); }

    // The first column from `firstCol` to `lastCol` of the row whose text cell holds
    // the text, the case of letters aside; 0 when none does. Numbers and dates are
    // not texts.
    int findInRow(int row, std::string_view text, int firstCol = 1, int lastCol = 16384) const;

    int lastRow() const { return rows_.empty() ? 0 : rows_.rbegin()->first; }
    const std::map<int, std::map<int, Cell>>& rows() const { return rows_; }
    bool empty() const { return rows_.empty(); }

private:
    friend class BlockWriter;
    template <class F>
    void each(const Range& r, F&& f);
    std::map<int, std::map<int, Cell>> rows_;
    std::vector<Range> merges_;
    std::vector<int> breaks_;
};

// Rows or columns first..last; empty when first is 0.
struct Span {
    int first = 0, last = 0;
    bool empty() const { return first < 1 || last < first; }
    bool operator==(const Span&) const = default;
};

// How a sheet prints, and the part of it that stays in view while scrolling.
struct PageSetup {
    // points
    double top = 54, bottom = 54, left = 50.4, right = 50.4;
    bool a4 = true;
    bool portrait = true;
    bool printGridlines = false;
    // The format's paper code (1 letter, 5 legal, 8 A3, 9 A4 ...); when not 0 it
    // holds over `a4`.
    int paper = 0;
    // Rows and columns printed again on every page.
    Span titleRows, titleCols;
    // The first cell that scrolls: rows above `freezeRow` and columns left of
    // `freezeCol` stay in view (F2 is row 2, column 6). 1 or 0: nothing frozen.
    int freezeRow = 0, freezeCol = 0;
    // header and footer margins in points; unset: the spreadsheet's default
    std::optional<double> header, footer;
};

// The width of a column nothing was fitted to (the format's standard width).
inline constexpr double kStandardWidth = 8.43;

// Column widths fitted to the contents, as a spreadsheet program fits them: the
// widest shown value of each column, in characters of the standard font, with a
// margin; a larger or bold font widens. Merged cells are left out (they span
// columns). Texts, numbers as the general format shows them, dates as dd/mm/yyyy.
class WidthFit {
public:
    // Gathers the cells of a model (a whole sheet or one block of it).
    void add(const Sheet& s);
    // The fitted width of a column (from 1); kStandardWidth when it holds nothing.
    double width(int col) const;
    // Columns 1..columns.
    std::vector<double> widths(int columns) const;

    // The width one cell's shown contents need; 0 for a blank cell.
    static double cellWidth(const Cell& c);

private:
    std::map<int, double> widest_;
};

struct SaveResult {
    bool ok = false;
    std::string path;      // the target
    std::string message;   // when not ok: what failed, naming the path
};

// The manual page breaks one sheet can hold.
inline constexpr int kMaxPageBreaks = 1023;

class Writer {
public:
    explicit Writer(std::string targetPath);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // From here on the cells go to the library on a thread of their own while the
    // caller builds the next models; the calls stay in the caller's order, at most a
    // few models wait, and save() waits for them. Faults of order are still thrown
    // by write() itself. Call before the first sheet.
    void writeInBackground();
    // Runs the work on the writing thread after what was handed over before it (here
    // and now without one), so that building a model can go on there too. The work
    // may use this writer; while any runs, ask nothing of the writer here but wait().
    // On the writing thread an exception it throws fails the save with its message.
    void alongside(std::function<void()> work);
    // Waits until everything handed to the writing thread is done.
    void wait();

    // Starts a sheet after the others; earlier sheets can no longer be written.
    // Names longer than 31 characters are cut (the format's limit).
    void addSheet(const std::string& name, const PageSetup& setup, const std::vector<double>& widths);
    // Writes the model's cells into the current sheet, its row 1 at `firstRow`. Rows
    // above the last one written before are no longer reachable: writing there is
    // a programming fault (std::logic_error). Merges and page breaks move with the
    // rows. Page breaks beyond kMaxPageBreaks on one sheet are a fault too.
    void write(const Sheet& model, int firstRow = 1);
    // The same, taking the model over (no copy when writing in the background).
    void write(Sheet&& model, int firstRow = 1);
    // Page breaks of the current sheet so far.
    int pageBreaks() const;
    // Sets the widths of the current sheet's first columns; may follow the rows, so a
    // width fitted while writing is set once the last row is known.
    void setWidths(const std::vector<double>& widths);

    // Writes the file beside the target and renames it over the target. After a
    // failure the target is as it was and nothing is left beside it.
    SaveResult save();

    const std::string& target() const { return target_; }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::string target_;
};

// Blocks one below the other, a page break above each next block, continuation
// sheets when the page breaks of a sheet run out.
class BlockWriter {
public:
    BlockWriter(Writer& writer, std::string sheetName, PageSetup setup, std::vector<double> widths);

    // Lays the block from the next free row. `next` is the block's own row at which
    // the next block starts (a page break goes above it); the block's rows from
    // there on are kept and laid under the next block, whose cells take their place
    // where both have one. 0: the row after the block's last.
    void add(Sheet block, int next = 0);
    // Writes what is still held back. Call before Writer::save.
    void finish();

    int sheets() const { return sheetCount_; }
    int blocks() const { return blocks_; }
    // Whether a block with this many page breaks of its own would go on the current
    // sheet (false before the first block: it starts a sheet).
    bool fitsOnSheet(int ownBreaks) const;

private:
    void startSheet();
    Writer& w_;
    std::string name_;
    PageSetup setup_;
    std::vector<double> widths_;
    int sheetCount_ = 0;
    int blocks_ = 0;
    int breaksOnSheet_ = 0;
    int nextRow_ = 1;      // where the next block starts on the current sheet
    Sheet pending_;        // rows of the last block from nextRow_ on, in its own numbering
    bool breakPending_ = false;
};

}  // namespace tav::workbook
