#include "platform/strings/strings.h"

namespace tav::strings {

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s) { return trimLeft(trimRight(s)); }

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

unsigned char upper1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;
    if (c == 0xFF) return 0x9F;
    return c;
}

std::string upper1252(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(upper1252((unsigned char)c));
    return out;
}

std::string padded(std::string_view s, size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

bool isCleanName(std::string_view s) {
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '^' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::string cleanName(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s)
        if (isCleanName(std::string_view(&ch, 1))) out += ch;
    return out;
}

std::string uncleanNameMessage(std::string_view box) {
    return "The box \"" + std::string(box) + "\" may not hold \"^\", a line break or another control character.";
}

}  // namespace tav::strings
