#pragma once
// The fixed-width lines of the paper forms: columns counted from 1, bars, rules,
// number and date cells, centred headings, the dotted names of the verification and
// the page foot. Text is Windows-1252, one byte a character; a line grows with blanks
// to the column written last.
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::registers {

// A value in a field of `width` with the odd blank on the right; a longer value is
// cut to the width.
std::string centred(std::string_view text, int width);
// Trimmed, cut to 30 characters and filled with dots to 30.
std::string dotted(std::string_view name);
// "dd/mm/yyyy", or "  /  /    " for an empty date.
std::string dateCell(const dbf::Date& d);
// Right-aligned in `width`, 0 printed as "0"; too wide for the width: asterisks.
std::string plainNumber(Decimal n, int width);
// The text cut or blank-filled to `width`.
std::string fitted(std::string_view text, int width);

class Line {
public:
    Line() = default;
    explicit Line(std::string_view text) : text_(text) {}

    // `text` placed from column `col`, over whatever stood there.
    Line& at(int col, std::string_view text);
    Line& bar(int col) { return at(col, "|"); }
    Line& bars(std::initializer_list<int> cols);
    // Dashes in columns `from` to `to`, both included.
    Line& dashes(int from, int to);
    // Cells from `from` to `to`, both included: the text cut or filled to the width,
    // an amount blank when 0 (right-aligned), a plain number, a rate with decimals
    // (blank when 0), a date.
    Line& cell(int from, int to, std::string_view text);
    Line& amount(int from, int to, Decimal n);
    Line& plain(int from, int to, Decimal n);
    Line& rate(int from, int to, Decimal n, int decimals);
    Line& date(int col, const dbf::Date& d) { return at(col, dateCell(d)); }
    // The line filled with blanks up to `length` characters.
    Line& widen(int length);

    const std::string& text() const { return text_; }

private:
    void reach(size_t end);
    std::string text_;
};

// A paper form as it is written: lines ended by CR LF; an eject writes a form feed.
class PaperText {
public:
    void line(std::string_view text = {});
    void line(const Line& l) { line(l.text()); }
    // A line of `count` dashes from column 1.
    void rule(int count) { line(std::string(size_t(count), '-')); }
    // The page counter right-aligned in 3 and centred in 188 columns, the page
    // ejected, the counter advanced.
    void foot();
    // Begins a new sheet: a form feed before the next line.
    void eject() { bytes_ += '\f'; }
    // Room for about `lines` lines of a wide form.
    void reserve(size_t lines) { bytes_.reserve(lines * 192); }

    int page() const { return pg_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    int pg_ = 1;
};

}  // namespace tav::registers
