#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "platform/progress_channel.h"

TEST(ProgressChannel, OneLinePerReport)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(platform_progress_write(fds[1], 5), 0);
    EXPECT_EQ(platform_progress_write(fds[1], 100), 0);
    close(fds[1]);
    char buf[64];
    ssize_t n = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "5\n100\n");
}

TEST(ProgressChannel, BadDescriptorLosesTheReportOnly)
{
    EXPECT_EQ(platform_progress_write(-1, 5), -1);
    EXPECT_EQ(platform_progress_write(std::int64_t(1) << 40, 5), -1);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(platform_progress_write(fds[1], 5), -1);
}

TEST(ProgressChannel, ReaderThatHasGoneDoesNotEndTheRun)
{
    // The caller closed its end of the progress pipe: the write fails with
    // EPIPE and the report is lost, but no SIGPIPE ends the process.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    EXPECT_EQ(platform_progress_write(fds[1], 5), -1);
    EXPECT_EQ(platform_progress_write(fds[1], 6), -1);
    close(fds[1]);
    // A later write to a live pipe still works.
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(platform_progress_write(fds[1], 7), 0);
    close(fds[1]);
    char buf[8];
    EXPECT_EQ(read(fds[0], buf, sizeof buf), 2);
    close(fds[0]);
}
