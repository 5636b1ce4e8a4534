#include "shell/wpstc_words.h"

#include "platform/strings/strings.h"

namespace tav::shell {
namespace {

// ---- the phrase of `words` ----

const char* const kOnes[10] = {"", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
const char* const kTeens[10] = {"Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Ninteen"};
const char* const kTens[10] = {"", "", "Twenty", "Thirty", "Fourty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

int64_t power10(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

int digitCount(int64_t n) {
    int d = 1;
    while (n >= 10) { n /= 10; ++d; }
    return d;
}

std::string wordsOf(int64_t n);

// A number of `digits` digits: its first `lead` digits in words (ones or tens), the
// unit word, then the remaining digits written afresh.
std::string piece(int64_t n, int digits, int lead, const std::string& unit) {
    if (n < 0) n = -n;
    n %= power10(digits);
    int64_t restScale = power10(digits - lead);
    int64_t head = n / restScale;
    std::string text = lead == 1 ? c_ones(head) : c_tens(head);
    return text + unit + wordsOf(n % restScale);
}

std::string wordsOf(int64_t n) {
    if (n < 0) return {};
    switch (digitCount(n)) {
        case 1: return c_ones(n);
        case 2: return c_tens(n);
        case 3: return c_hunds(n);
        case 4: return c_thous(n);
        case 5: return c_thous2(n);
        case 6: return c_lacs(n);
        case 7: return c_lacs2(n);
        case 8: return c_crores(n);
        case 9: return c_crore2(n);
        default: return "..........";
    }
}

// ---- the challan boxes ----

// Table A: the units and tens boxes.
const char* const kBoxWord[10] = {"",      "One ",   "Two    ", "Three  ", "Four  ",
                                  "Five  ", "Six   ", "Seven  ", "Eight  ", "Nine  "};
// Table B: the hundreds box, six characters.
const char* const kHundredsBox[10] = {"      ", "One   ", "Two   ", "Three ", "Four  ",
                                      "Five  ", "Six   ", "Seven ", "Eight ", "Nine  "};
const char* const kGroupTens[10] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninty"};
const char* const kGroupTeens[10] = {"Ten",     "Eleven",  "Twelve",    "Thirteen", "Forteen",
                                     "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const char* const kThousandWords[10] = {"",              "One Thousand",   "Two Thousand",
                                        "Three Thousand", "Four Thousand", "Five Thousand",
                                        "Six Thousand",  "Seven Thousand", "Eight Thousand",
                                        "Nine Thousand"};
const char* const kTeenThousandWords[10] = {
    "Ten Thousand",     "Eleven Thousand",  "Twelve Thousand",    "Thirteen Thousand", "Forteen Thousand",
    "Fifteen Thousand", "Sixteen Thousand", "Seventeen Thousand", "Eighteen Thousand", "Ninteen Thousand"};

using strings::padded;
using strings::rtrimmed;

// The total as its whole-number text right-aligned in ten characters, as the boxes
// read it (a number too wide fills the ten places with asterisks).
std::string boxText(Decimal total) {
    std::string t = std::to_string(total.toInt());
    if (t.size() > 10) return std::string(10, '*');
    return std::string(10 - t.size(), ' ') + t;
}

// The digit at position 1..10; a blank (or anything not a digit) counts as 0.
int digitAt(const std::string& box, int position) {
    char c = box[size_t(position - 1)];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// The units word of a group: a teen word after a tens digit of 1, padded to 10.
std::string groupUnits(int tens, int units) {
    return padded(tens == 1 ? kGroupTeens[units] : kOnes[units], 10);
}

std::string group(int tens, int units) {
    return std::string(kGroupTens[tens]) + " " + groupUnits(tens, units);
}

}  // namespace

std::string words(Decimal amount) { return wordsOf(amount.toInt()); }

std::string c_ones(int64_t n) {
    if (n < 0) n = -n;
    return kOnes[n % 10];
}

std::string c_tens(int64_t n) {
    if (n < 0) n = -n;
    n %= 100;
    int tens = int(n / 10), units = int(n % 10);
    if (tens == 0) return kOnes[units];
    if (tens == 1) return kTeens[units];
    std::string text = kTens[tens];
    if (units != 0) text += std::string(" ") + kOnes[units];
    return text;
}

std::string c_hunds(int64_t n) { return piece(n, 3, 1, " Hundred "); }
std::string c_thous(int64_t n) { return piece(n, 4, 1, " Thousand "); }
std::string c_thous2(int64_t n) { return piece(n, 5, 2, " Thousand "); }

std::string c_lacs(int64_t n) {
    int64_t head = (n < 0 ? -n : n) % 1000000 / 100000;
    return piece(n, 6, 1, head == 1 ? " Lakh " : " Lacs ");
}

std::string c_lacs2(int64_t n) { return piece(n, 7, 2, " Lacs "); }

std::string c_crores(int64_t n) {
    int64_t head = (n < 0 ? -n : n) % 100000000 / 10000000;
    return piece(n, 8, 1, head == 1 ? " Crore " : " Crores ");
}

std::string c_crore2(int64_t n) { return piece(n, 9, 2, " Crores "); }

std::string uconv(Decimal total) { return kBoxWord[digitAt(boxText(total), 10)]; }
std::string tconv(Decimal total) { return kBoxWord[digitAt(boxText(total), 9)]; }
std::string hconv(Decimal total) { return kHundredsBox[digitAt(boxText(total), 8)]; }

std::string thconv(Decimal total) {
    std::string box = boxText(total);
    return group(digitAt(box, 6), digitAt(box, 7));
}

std::string lacconv(Decimal total) {
    std::string box = boxText(total);
    return group(digitAt(box, 4), digitAt(box, 5));
}

std::string cconv(Decimal total) {
    std::string box = boxText(total);
    int hundreds = digitAt(box, 1), tens = digitAt(box, 2), units = digitAt(box, 3);
    std::string text = hundreds == 0 ? std::string(" ") : std::string(kOnes[hundreds]) + " hundred ";
    if (tens >= 2) text += padded(kGroupTens[tens], 8);
    text = rtrimmed(text) + " ";
    return text + groupUnits(tens, units);
}

std::string lconv(Decimal amount) {
    std::string box = boxText(amount);
    int p1 = digitAt(box, 1), p2 = digitAt(box, 2), p3 = digitAt(box, 3), p4 = digitAt(box, 4),
        p5 = digitAt(box, 5);
    auto part = [](const std::string& s) { return rtrimmed(s) + " "; };
    std::string text = part(kGroupTens[p1]);
    text += part(p1 == 1 ? kTeenThousandWords[p2] : kThousandWords[p2]);
    text += part(p3 == 0 ? std::string() : std::string(kOnes[p3]) + " Hundred");
    text += part(kGroupTens[p4]);
    // A tens digit of 1 with units 0 is ten: it keeps its word.
    text += part(p4 == 1 ? kGroupTeens[p5] : kOnes[p5]);
    return text;
}

}  // namespace tav::shell
