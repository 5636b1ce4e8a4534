#include "platform/ui/text.h"

namespace tav::ui {

namespace {

// Characters of the bytes 0x80..0x9F; the rest of the code page is Latin-1. Our own
// table, so that the result does not depend on the converters of the Qt build.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

char encode(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return char(0x80 + i);
    return '?';
}

}  // namespace

QString fromCp1252(std::string_view bytes) {
    QString out;
    out.resize(qsizetype(bytes.size()));
    QChar* p = out.data();
    for (unsigned char b : bytes) *p++ = QChar(char16_t(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b));
    return out;
}

std::string toCp1252(const QString& text) {
    std::string out;
    out.reserve(size_t(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            ++i;  // one character, never one of ours
            out += '?';
        } else if (c.isSurrogate()) {
            out += '?';
        } else {
            out += encode(c.unicode());
        }
    }
    return out;
}

}  // namespace tav::ui
