#pragma once
// The pieces the Form 16 text layouts share: fixed-width cells, the 80C and chapter
// VI-A lines of Part B and the three annexures that follow a certificate.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "certificates/form16text.h"

namespace tav::certificates::f16 {

// Lines ended by CR LF; a page break is a form feed before the next line.
class Text {
public:
    void line(std::string_view s = {}) {
        out_ += s;
        out_ += "\r\n";
    }
    void pageBreak() { out_ += '\f'; }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Cut or filled with `fill` to exactly `width`.
std::string pad(std::string_view s, size_t width, char fill = ' ');
// Trailing blanks removed, then cut or filled with dots.
std::string dotted(std::string_view s, size_t width);
// Centred in `width`, an odd blank on the right; cut when longer.
std::string centred(std::string_view s, size_t width);
// Preceded by (72 less its length) / 2 blanks.
std::string lead72(std::string_view s);
// The whole number (nearest rupee), without blanks.
std::string whole(Decimal d);
// Right-aligned in `width` (0 shows as 0; a wider number takes what it needs).
std::string right(Decimal d, int width);
// An amount cell of 10: right-aligned, "      --  " when it is 0.
std::string cell10(Decimal d);
inline const char* const kZeroCell = "      --  ";

// A rule that holds from its first assessment year (2026 for 2026-27) until the
// next row's, up to the calendar's last year; off before the first row and outside
// the calendar.
struct YearRule {
    int from;
    bool on;
    const char* source;
};
bool ruleFor(const std::vector<YearRule>& rules, const std::string& year);

// The chapter VI-A amounts of a layout's Part B lines or annexure, with their labels.
struct Deduction {
    const char* field;
    std::string label;
};
std::vector<Deduction> chapterVIA(Form16Kind kind, bool annexure, const std::string& year);
// How many of them are not 0.
int chapterVIACount(const Certificate& s, Form16Kind kind, const std::string& year);

// The label columns of the five 80C lines (a) to (e); `natureWidth` 37, or 21 in the
// one-part form.
std::vector<std::string> lines80C(const Certificate& s, size_t natureWidth);
// The three chapter VI-A lines: label column (4 blanks, the letter, the label) and
// the amount (none on an empty line or the annexure's line).
struct LineVIA {
    std::string label;
    bool hasAmount = false;
    Decimal amount;
};
std::vector<LineVIA> linesVIA(const Certificate& s, Form16Kind kind, const std::string& year);

// The lines the tax on total income takes before the cess, each when not 0: the
// rebate u/s 87A and (where the layout has no item of its own for it) the surcharge.
std::vector<std::pair<const char*, Decimal>> taxParts(const Figures& f, bool withSurcharge);

// The exempt total of the salary details: allow_exm alone in the one-part form,
// with leave encashment, gratuity and the last group's exempt parts otherwise.
Decimal exemptTotal(const Certificate& s, Form16Kind kind);

// The annexures: salary details, 80C investments, chapter VI-A deductions.
void salaryDetails(Text& t, const Certificate& s, Form16Kind kind);
void annexure80C(Text& t, const Certificate& s, Form16Kind kind);
void annexureVIA(Text& t, const Certificate& s, Form16Kind kind, const std::string& year);

}  // namespace tav::certificates::f16
