/*
 * Loose lower and upper bounds, since the true values differ from machine to machine.
 */
#include <gtest/gtest.h>

#include "platform/system_info.h"

TEST(SystemInfo, MachineFactsArePlausible)
{
    EXPECT_GT(platform_physical_memory_bytes(), std::uint64_t(64) << 20);
    EXPECT_GE(platform_processor_count(), 1);
    EXPECT_LT(platform_processor_name().size(), 256u);
}
