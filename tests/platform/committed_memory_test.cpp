/*
 * Commits a block and checks both its ends, then checks that impossible sizes give a null pointer.
 */
#include <gtest/gtest.h>

#include "platform/committed_memory.h"
#include "platform/system_info.h"

TEST(CommittedMemory, BlockIsZeroedWritableAndKept)
{
    // 3 MiB, or 393216 doubles; testing index 393215 shows that the block is usable up to its last
    // byte.
    const std::uint64_t bytes = std::uint64_t(3) << 20;
    auto *p = static_cast<double *>(platform_commit_memory(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[bytes / sizeof(double) - 1], 0.0);
    p[bytes / sizeof(double) - 1] = 1.0;
    EXPECT_EQ(p[bytes / sizeof(double) - 1], 1.0);
}

TEST(CommittedMemory, RefusesEmptyAndLargerThanPhysicalMemory)
{
    EXPECT_EQ(platform_commit_memory(0), nullptr);
    EXPECT_EQ(platform_commit_memory(platform_physical_memory_bytes() + 1), nullptr);
    EXPECT_EQ(platform_commit_memory(~std::uint64_t(0)), nullptr);
}
