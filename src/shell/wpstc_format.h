#pragma once
// Number and date texts for fixed-width columns, whole rupees from entry boxes,
// names for the statement files, PAN and TAN format checks, status and section
// texts, and wrapping of long texts into report lines.
//
// Numbers are right-aligned in their width, to the nearest whole number (half away
// from zero) unless decimals are asked for, a minus before a negative value; a whole
// part too wide for the width fills it with asterisks.
#include <array>
#include <string>
#include <string_view>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::shell {

// ---- numbers and dates ----
// n in w characters, or w blanks when n is 0.
std::string ssall(Decimal n, int w);
// n with d decimals in w characters, or w blanks when n is 0. When the decimals do
// not fit, fewer are shown; only a whole part too wide gives asterisks.
std::string ssall2(Decimal n, int w, int d);
// "DD/MM/YYYY", or 10 blanks for an empty date.
std::string sdall(const dbf::Date& d);
// n in 10 characters (0 shows as 0).
std::string sval2(Decimal n);
// The number the text starts with (leading blanks skipped, reading stops at the
// first character that cannot continue a number), to the nearest whole number; 0
// when the text starts with no number.
Decimal sval1(std::string_view text);
// sval1 of the text, in 10 characters.
std::string sval(std::string_view text);
// The trimmed text filled on the left with zeros to n characters, or its first n
// characters when it is as long or longer.
std::string retsnum(std::string_view s, int n);
// The text spaced out: its first character, then a blank and the next character for
// each further position up to the length of the trimmed text.
std::string wdisp(std::string_view text);

// ---- names for the statement files ----
// Upper case, only A-Z, 0-9 and blanks kept (runs of blanks stay), trimmed.
std::string wname(std::string_view text);
// True for the capital letters A to Z only.
bool iscompal(char c);

// ---- format checks: true when the text passes ----
// Positions 1-5 and 10 must not hold digits, 6-9 not letters; other characters and
// missing positions pass. A failure shows " PAN is not in Proper Format XXXXX1111X".
inline constexpr const char* kPanFormatMessage = " PAN is not in Proper Format XXXXX1111X";
bool panchk(std::string_view pan);
// As panchk, without a message.
bool npanchk(std::string_view pan);
// Positions 1-4 and 10 must not hold digits, 5-9 not letters. A failure shows
// " TAN is not in Proper Format XXXX11111X".
bool tanchk(std::string_view tan);
// Refuse a negative amount / zero or a negative amount, with a message.
bool ngets(Decimal amount);
bool nogets(Decimal amount);

// ---- code lookups ----
// Text of a status number 1..16; an empty text for 14, 15 and any other number.
std::string decode(int status);
// The section table `section` of the application folder (globals().xwdir, or the
// folder given). A missing or unreadable table counts as one without the row.
//
// First 45 characters of `desc` of the first row (in the order of tag `sec`) whose
// `section` begins with the code; blanks when none.
std::string nsconv(std::string_view code);
std::string nsconv(std::string_view code, const std::string& appFolder);
// First 45 characters of `sec` of the row the code finds under tag `sec`; empty when
// none.
std::string sconv(std::string_view code);
std::string sconv(std::string_view code, const std::string& appFolder);
// The four characters before the last character of `sec` of the row the text finds
// under tag `secn`; empty when none.
std::string sdconv(std::string_view text);
std::string sdconv(std::string_view text, const std::string& appFolder);
// "94A" for "194a", "94C" for "194c"; an empty text for any other code.
std::string seccode(std::string_view code);

// ---- case ----
// Each word (after a blank) begins with a capital, the rest in small letters; only
// ASCII letters change.
std::string proper(std::string_view text);

// ---- text wrapping ----
// The lines stm1 to stm5: the text (trailing blanks removed) cut into at most five
// lines of `width`, never inside a word, each padded with blanks to the width; what
// does not fit in five lines is dropped. A word longer than the width is cut at the
// width.
using WrappedLines = std::array<std::string, 5>;
WrappedLines wrapLines(std::string_view text, int width);
// wrapLines, leaving the lines in the globals stm1 to stm5 as well.
WrappedLines setstr(std::string_view text, int width);

}  // namespace tav::shell
