// platform/utf8_text.h — conversion between UTF-8 byte strings and wide
// (UTF-32 wchar_t) strings, independent of the process locale.
//
// The CAD host takes its texts as wide strings; files, scripts and the
// terminal carry UTF-8.  Both directions convert the whole text and never cut
// it.  Decoding is lenient so that older single-byte texts survive: a byte
// that is no part of a valid UTF-8 sequence (a stray continuation byte, a
// lead byte without its continuations, an overlong form, an encoded
// surrogate, a value above U+10FFFF) becomes the character of the same value
// (0xFC -> U+00FC "ü").  Encoding writes U+FFFD for a wide value that is no
// Unicode scalar value (a surrogate, a negative value, above U+10FFFF).
#pragma once

#include <string>

// The wide form of text (nullptr gives "").
std::wstring utf8_to_wide(const char *text);
std::wstring utf8_to_wide(const std::string &text);

// The UTF-8 form of text (nullptr gives "").
std::string wide_to_utf8(const wchar_t *text);
std::string wide_to_utf8(const std::wstring &text);
