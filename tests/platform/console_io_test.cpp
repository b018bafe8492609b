/*
 * Checks the standard streams, reading single bytes from a temporary file, and a text conversion
 * that must change nothing.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/code_page.h"
#include "platform/console_io.h"

TEST(ConsoleIo, StandardStreamsAndNoCreatedConsole)
{
    EXPECT_EQ(platform_console_out(), stdout);
    EXPECT_EQ(platform_console_in(), stdin);
    EXPECT_EQ(platform_request_console(), 0);
}

TEST(ConsoleIo, ReadsOneByteAndEndOfInputEndsTheWait)
{
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("\xC3x", f);
    std::rewind(f);
    // The byte comes back as 195, not as a negative char, so it cannot be confused with -1 for the
    // end.
    EXPECT_EQ(platform_read_one_character(f), 0xC3);
    EXPECT_EQ(platform_read_one_character(f), 'x');
    EXPECT_EQ(platform_read_one_character(f), -1);
    std::fclose(f);
    EXPECT_EQ(platform_read_one_character(nullptr), -1);
}

TEST(CodePage, ConversionKeepsUtf8Text)
{
    // An array, because the conversion works in place.
    char text[] = "Job \xC3\xA4nderung started\n";
    platform_ansi_to_oem(text);
    EXPECT_STREQ(text, "Job \xC3\xA4nderung started\n");
}
