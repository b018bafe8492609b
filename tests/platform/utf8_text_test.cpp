// UTF-8 and wide text: whole texts in both directions, single bytes that are
// no part of valid UTF-8 kept as the character of their value.
#include <gtest/gtest.h>

#include <string>

#include "platform/utf8_text.h"

// The wchar_t here holds a whole code point, so a 4-byte sequence becomes one character and not a
// surrogate pair.
TEST(Utf8Text, DecodesValidSequencesOfEveryLength)
{
    // "für", U+20AC (3 bytes) and U+1F600 (4 bytes).
    EXPECT_EQ(utf8_to_wide("f\xC3\xBCr"), std::wstring(L"f\u00FCr"));
    EXPECT_EQ(utf8_to_wide("\xE2\x82\xAC"), std::wstring(1, static_cast<wchar_t>(0x20AC)));
    EXPECT_EQ(utf8_to_wide("\xF0\x9F\x98\x80"), std::wstring(1, static_cast<wchar_t>(0x1F600)));
    // The cast picks the pointer form of the call; a null text decodes to an empty one.
    EXPECT_EQ(utf8_to_wide(static_cast<const char *>(nullptr)), L"");
}

TEST(Utf8Text, BytesOutsideValidSequencesKeepTheirValue)
{
    struct Case {
        const char *name;
        std::string bytes;
        std::wstring wide;
    };
    // Split literals end a hex escape before a letter such as "b" that would count as one more hex
    // digit. The last three cases are well formed by bit pattern but forbidden: C0 AF would give
    // U+002F, ED A0 80 U+D800, F4 90 80 80 U+110000.
    const Case cases[] = {
        {"lone Latin-1 byte", "M\xFC" "ll", L"M\u00FCll"},
        {"stray continuation byte", "a\x80" "b", std::wstring(L"a") + wchar_t(0x80) + L"b"},
        {"lead byte at the end", "ab\xC3", std::wstring(L"ab") + wchar_t(0xC3)},
        {"lead byte before ASCII", "\xE2" "x", std::wstring(1, wchar_t(0xE2)) + L"x"},
        {"overlong slash", "\xC0\xAF", std::wstring(1, wchar_t(0xC0)) + wchar_t(0xAF)},
        {"encoded surrogate", "\xED\xA0\x80", std::wstring(1, wchar_t(0xED)) + wchar_t(0xA0) + wchar_t(0x80)},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80",
         std::wstring(1, wchar_t(0xF4)) + wchar_t(0x90) + wchar_t(0x80) + wchar_t(0x80)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(utf8_to_wide(c.bytes), c.wide) << c.name;
}

TEST(Utf8Text, EncodesWholeTextsAndReplacesNonCharacters)
{
    EXPECT_EQ(wide_to_utf8(L"Men\u00FCfeld"), "Men\xC3\xBC" "feld");
    EXPECT_EQ(wide_to_utf8(std::wstring(1, static_cast<wchar_t>(0x1F600))), "\xF0\x9F\x98\x80");
    // This direction does not keep the value: what UTF-8 cannot encode becomes U+FFFD, bytes EF BF
    // BD.
    EXPECT_EQ(wide_to_utf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(wide_to_utf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
    // A long text with multi-byte characters is never cut.
    std::wstring long_text;
    for (int k = 0; k < 3000; ++k)
        long_text += (k % 3 == 0) ? L'\u00E4' : L'x';
    const std::string bytes = wide_to_utf8(long_text);
    // Every third character, 1000 of the 3000, takes two bytes, so the text has 4000.
    EXPECT_EQ(bytes.size(), 3000u + 1000u);
    EXPECT_EQ(utf8_to_wide(bytes), long_text);
}
