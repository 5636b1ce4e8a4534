/*
 * Builds the lines of the paper forms as strings addressed by column. A `Line` turns a column
 * counted from 1 into an offset, grows with blanks as far as the write needs and puts the text
 * over what stood there, so the later of two writes to a column wins. Number cells get their text
 * from the shell's formatting first and then go through `at`. `PaperText` collects the finished
 * lines and holds the page counter, which `foot` advances and a bare `eject` does not.
 */
#include "registers/lines.h"

#include <algorithm>
#include <cstring>

#include "shell/wpstc_format.h"

namespace tav::registers {

namespace {
std::string rightIn(const std::string& s, int width) {
    if (int(s.size()) >= width) return s.substr(0, size_t(width));
    return std::string(size_t(width) - s.size(), ' ') + s;
}
}  // namespace

std::string centred(std::string_view text, int width) {
    // Tested before the casts to size_t, where a negative width would become a huge count.
    if (width <= 0) return {};
    if (int(text.size()) >= width) return std::string(text.substr(0, size_t(width)));
    const size_t left = (size_t(width) - text.size()) / 2;
    const size_t right = size_t(width) - text.size() - left;
    return std::string(left, ' ') + std::string(text) + std::string(right, ' ');
}

std::string fitted(std::string_view text, int width) {
    std::string s(text.substr(0, std::min(text.size(), size_t(std::max(width, 0)))));
    s.resize(size_t(std::max(width, 0)), ' ');
    return s;
}

std::string dotted(std::string_view name) {
    size_t b = 0, e = name.size();
    while (b < e && name[b] == ' ') ++b;
    while (e > b && name[e - 1] == ' ') --e;
    std::string s(name.substr(b, std::min<size_t>(e - b, 30)));
    // Even an empty name gives 30 characters, so callers can put the next text at a fixed column.
    s.resize(30, '.');
    return s;
}

std::string dateCell(const dbf::Date& d) { return d.isEmpty() ? "  /  /    " : d.dmy(); }

std::string plainNumber(Decimal n, int width) {
    if (n.isZero()) return rightIn("0", width);
    return shell::ssall(n, width);
}

// Room up to `end` characters, blanks where nothing stood; a line of a wide form is
// made at its full width once rather than grown cell by cell.
void Line::reach(size_t end) {
    if (text_.size() >= end) return;
    if (text_.capacity() < end) text_.reserve(std::max<size_t>(end, 192));
    text_.resize(end, ' ');
}

Line& Line::at(int col, std::string_view text) {
    const size_t from = size_t(std::max(col, 1) - 1);
    // Nothing is clipped at a cell's end: the text must fit, or go through `cell`.
    reach(from + text.size());
    if (!text.empty()) std::memmove(text_.data() + from, text.data(), text.size());
    return *this;
}

Line& Line::bars(std::initializer_list<int> cols) {
    for (int c : cols) bar(c);
    return *this;
}

Line& Line::dashes(int from, int to) { return at(from, std::string(size_t(std::max(to - from + 1, 0)), '-')); }

Line& Line::cell(int from, int to, std::string_view text) {
    const size_t start = size_t(std::max(from, 1) - 1), width = size_t(std::max(to - from + 1, 0));
    const size_t n = std::min(text.size(), width);
    reach(start + width);
    if (n > 0) std::memmove(text_.data() + start, text.data(), n);
    // Clears the rest of the cell, so nothing of an earlier text is left: cell(2, 7, "AB") writes
    // AB and four blanks.
    std::memset(text_.data() + start + n, ' ', width - n);
    return *this;
}

Line& Line::amount(int from, int to, Decimal n) { return at(from, shell::ssall(n, to - from + 1)); }

Line& Line::plain(int from, int to, Decimal n) { return at(from, plainNumber(n, to - from + 1)); }

Line& Line::rate(int from, int to, Decimal n, int decimals) {
    return at(from, shell::ssall2(n, to - from + 1, decimals));
}

Line& Line::widen(int length) {
    if (int(text_.size()) < length) text_.resize(size_t(length), ' ');
    return *this;
}

void PaperText::line(std::string_view text) {
    bytes_.append(text);
    bytes_ += "\r\n";
}

void PaperText::foot() {
    // 3 characters in 188 leave 92 blanks before and 93 after, so page 1 has its digit in column
    // 95.
    line(centred(rightIn(std::to_string(pg_), 3), 188));
    eject();
    ++pg_;
}

}  // namespace tav::registers
