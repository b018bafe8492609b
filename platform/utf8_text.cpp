// platform/utf8_text.cpp — a strict UTF-8 decoder with a byte-value fallback
// and the UTF-8 encoder (rules in utf8_text.h).
#include "platform/utf8_text.h"

#include <cstdint>

namespace {

// The code point of the valid sequence at s[i] (of n bytes) and its length,
// or length 0 when the bytes there are no valid sequence.
std::uint32_t decode_at(const unsigned char *s, std::size_t n, std::size_t i, std::size_t &length)
{
    length = 0;
    const unsigned char b = s[i];
    std::size_t need = 0;
    std::uint32_t cp = 0, min = 0;
    if (b < 0x80) {
        length = 1;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        need = 1, cp = b & 0x1Fu, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        need = 2, cp = b & 0x0Fu, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        need = 3, cp = b & 0x07u, min = 0x10000;
    } else {
        return 0;   // a continuation byte or 0xF8..0xFF as a lead byte
    }
    if (i + need >= n)
        return 0;   // the text ends inside the sequence
    for (std::size_t k = 1; k <= need; ++k) {
        const unsigned char c = s[i + k];
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;   // overlong, beyond Unicode, or a surrogate
    length = need + 1;
    return cp;
}

void encode(std::uint32_t cp, std::string &out)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::wstring utf8_to_wide(const std::string &text)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    std::wstring out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        std::size_t length = 0;
        std::uint32_t cp = decode_at(s, n, i, length);
        if (length == 0) {
            out += static_cast<wchar_t>(s[i]);   // the byte's own value
            ++i;
        } else {
            out += static_cast<wchar_t>(cp);
            i += length;
        }
    }
    return out;
}

std::wstring utf8_to_wide(const char *text)
{
    return text ? utf8_to_wide(std::string(text)) : std::wstring();
}

std::string wide_to_utf8(const std::wstring &text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        // wchar_t is signed here: a negative value is no scalar value.
        const auto v = static_cast<std::int64_t>(c);
        encode(v < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v), out);
    }
    return out;
}

std::string wide_to_utf8(const wchar_t *text)
{
    return text ? wide_to_utf8(std::wstring(text)) : std::string();
}
