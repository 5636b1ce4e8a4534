#pragma once
// Table text is Windows-1252; it becomes a QString only at the user interface.
#include <QString>

#include <string>
#include <string_view>

namespace tav::ui {

// Every byte has a character: the five bytes Windows-1252 leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number, so a
// value read and written back is unchanged.
QString fromCp1252(std::string_view bytes);
// Characters Windows-1252 cannot hold become '?' (one for each character, also
// for those outside the Basic Multilingual Plane).
std::string toCp1252(const QString& text);

}  // namespace tav::ui
