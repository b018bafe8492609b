/*
 * Checks that the elapsed time goes on while the thread sleeps, and that the command line names
 * the running program.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/process_command_line.h"
#include "platform/steady_clock.h"

TEST(SteadyClock, CountsWallTimeNotProcessorTime)
{
    std::int64_t t0 = platform_elapsed_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));   // sleeping uses no CPU
    std::int64_t dt = platform_elapsed_ms() - t0;
    // One millisecond less than the sleep, because whole milliseconds can round the difference
    // down.
    EXPECT_GE(dt, 29);
    EXPECT_LT(dt, 5000);
}

TEST(ProcessCommandLine, NamesThisTestProgram)
{
    std::string line = platform_process_command_line();
    EXPECT_NE(line.find("test_platform"), std::string::npos) << line;
    EXPECT_EQ(line.find('\0'), std::string::npos);
}
