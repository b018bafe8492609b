/*
 * Captures standard error to check that each message takes one line, a line break inside becoming
 * a space.
 */
#include <gtest/gtest.h>

#include "platform/message_sink.h"

TEST(MessageSink, WritesOneLineToStandardError)
{
    testing::internal::CaptureStderr();
    platform_message_box("Es sind Fehler aufgetreten");
    platform_message_box("two\nlines");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Es sind Fehler aufgetreten\ntwo lines\n");
}
