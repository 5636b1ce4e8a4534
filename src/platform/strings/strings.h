#pragma once
// Text helpers for table text (Windows-1252 bytes): blanks trimmed as dBase trims
// them (spaces only), ASCII letters upper-cased (other bytes kept), and fixed-width
// fields filled with blanks.
#include <cstddef>
#include <string>
#include <string_view>

namespace tav::strings {

// Views without the trailing, leading or both kinds of blanks.
std::string_view trimRight(std::string_view s);
std::string_view trimLeft(std::string_view s);
std::string_view trim(std::string_view s);

// The same as text of its own.
inline std::string trimmed(std::string_view s) { return std::string(trim(s)); }
inline std::string rtrimmed(std::string_view s) { return std::string(trimRight(s)); }
inline std::string ltrimmed(std::string_view s) { return std::string(trimLeft(s)); }

// ASCII letters in upper case; every other byte as it is.
std::string upper(std::string_view s);

// Every letter of Windows-1252 that has a capital in it (a-z, \xE0-\xFE but \xF7,
// and \x9A \x9C \x9E \xFF) in upper case: for names shown in capitals.
unsigned char upper1252(unsigned char c);
std::string upper1252(std::string_view s);

// Exactly `width` characters: cut, or filled on the right with blanks.
std::string padded(std::string_view s, size_t width);

// Whether a typed name can be stored: "^" (the statements' field mark), CR, LF and
// every other control character (below 0x20, and 0x7F) cannot.
bool isCleanName(std::string_view s);
// The text without what isCleanName refuses, so a stored value printed into a line
// of a text report stays one line of it.
std::string cleanName(std::string_view s);
// The refusal of a name that is not clean, naming its box:
// `The box "Name" may not hold "^", a line break or another control character.`
std::string uncleanNameMessage(std::string_view box);

}  // namespace tav::strings
