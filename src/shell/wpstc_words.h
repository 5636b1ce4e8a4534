#pragma once
// Amounts in words by the Indian numbering system (thousand, lakh, crore).
//
// `words` writes an amount as one phrase (Form 16 certificates, the challan's amount
// in words). The challan converters write the boxes of a challan amount, one per
// digit position of the amount right-aligned in ten characters. Both keep the
// spellings and the blanks that the printed forms have always carried.
#include <cstdint>
#include <string>

#include "platform/money/decimal.h"

namespace tav::shell {

// The amount, to the nearest rupee, in words: empty for 0 (and for a negative
// amount), ".........." for ten or more digits.
std::string words(Decimal amount);

// The pieces of `words`, one per digit count; each expects a number of that many
// digits (a shorter one is read with leading zeros).
std::string c_ones(int64_t n);     // 1 digit
std::string c_tens(int64_t n);     // 2 digits
std::string c_hunds(int64_t n);    // 3
std::string c_thous(int64_t n);    // 4
std::string c_thous2(int64_t n);   // 5
std::string c_lacs(int64_t n);     // 6
std::string c_lacs2(int64_t n);    // 7
std::string c_crores(int64_t n);   // 8
std::string c_crore2(int64_t n);   // 9

// Challan boxes of a total (read right-aligned in ten characters, a blank as 0).
std::string uconv(Decimal total);    // units digit
std::string tconv(Decimal total);    // tens digit, as its own word
std::string hconv(Decimal total);    // hundreds digit, 6 characters
std::string thconv(Decimal total);   // thousands group
std::string lacconv(Decimal total);  // lakhs group
std::string cconv(Decimal total);    // crores group
// The first five positions read as a number below one lakh.
std::string lconv(Decimal amount);

}  // namespace tav::shell
