// platform/printing/text_codec.cpp — UTF-8 and Latin-1 decoding, the WinAnsi
// table of the PDF's standard fonts, and journal quoting.
#include "platform/printing/text_codec.h"

#include <cstdint>
#include <cstdio>

// Decodes the whole text as UTF-8 into out; false at the first invalid
// sequence (overlong forms, surrogates and values above U+10FFFF included).
static bool decode_utf8(const unsigned char *s, std::size_t n, std::u32string &out)
{
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int extra;
        char32_t cp, min;
        // The lead byte's high bits give the number of bytes to follow, and min is the smallest
        // value that needs this length. C3 A9 gives 3, then 3 * 64 + 29 hex = E9. C0 80 would give
        // 0, which is below 80 hex and so refused as overlong.
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte from F8 up.
            return false;
        }
        if (i + static_cast<std::size_t>(extra) >= n)
            return false;   // the sequence runs past the text
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = s[i + static_cast<std::size_t>(k)];
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// The choice is made for the whole text: one invalid sequence makes every byte a Latin-1
// character, including those that were valid UTF-8. The length alone sets the end, so zero bytes
// are kept.
std::u32string decode_printer_text(const char *text, std::size_t length)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    std::u32string out;
    if (decode_utf8(s, length, out))
        return out;
    // decode_utf8 leaves the characters it read before the bad sequence, which would otherwise
    // appear twice.
    out.clear();
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(s[i]);
    return out;
}

// The size of the code point picks one to four bytes, six bits in each byte after the first:
// U+20AC becomes E2 82 AC. Values are not checked here, so the text must hold valid code points,
// as decode_printer_text delivers.
std::string utf8_of(const std::u32string &text)
{
    std::string out;
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// The code points of the WinAnsi bytes 80 to 9F (0 where the byte is unused).
static constexpr char32_t kWinAnsi80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Gives exactly one byte per code point, so positions and lengths carry over. What WinAnsi lacks,
// control characters included, becomes '?'.
std::string winansi_of(const std::u32string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        // In these two ranges the WinAnsi byte equals the code point.
        if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        char byte = '?';
        // The position in the table gives the byte: U+2019 stands at index 18, so it becomes 92
        // hex. Skipping the zeros keeps U+0000 from matching an unused place.
        for (int k = 0; k < 32; ++k)
            if (kWinAnsi80[k] != 0 && kWinAnsi80[k] == cp)
                byte = static_cast<char>(0x80 + k);
        out.push_back(byte);
    }
    return out;
}

// The result stays on one line, as line breaks and other control characters are escaped. Bytes
// from 80 hex up pass unchanged, so UTF-8 text remains readable.
std::string journal_quote(const std::string &utf8)
{
    std::string out = "\"";
    // Read as unsigned, because a signed char from 80 hex up would be negative and fall under the
    // test for control characters.
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out += "\"";
    return out;
}
