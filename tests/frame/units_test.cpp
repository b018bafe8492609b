// The unit-system table: layout, selection by GLV[20], the names the
// reports read and the single-byte degree sign.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "solver/frame/run_context.h"
#include "solver/frame/units.h"

namespace {
// The unit table and the selected system live in the global run_context. The table is built before
// each test and released after it, and GLV[20] goes back to 0 so that no selection reaches a later
// test.
struct UnitsTest : ::testing::Test {
    void SetUp() override { init_unit_systems(); }
    void TearDown() override
    {
        free_unit_systems();
        run_context.glv[20] = 0;
    }
    // GLV[20] must be set before select_unit_system, which takes the system from it; the name is
    // then looked up in the current system by the one-based quantity q.
    static std::string select(int system, int q)
    {
        run_context.glv[20] = system;
        select_unit_system();
        return current_unit_name(q);
    }
};
} // namespace

TEST_F(UnitsTest, SelectionAndNames)
{
    struct Case {
        int system, q;
        const char *name;
    };
    // Systems 1 to 9 have names. System 0 and the numbers outside the range, 10 and -1, give empty
    // names and do not stop.
    const Case cases[] = {
        {3, kUnitForce, "N"},     {3, kUnitMass, "kg"},      {1, kUnitForce, "N"},
        {1, kUnitMass, "1E3kg"},  {5, kUnitForce, "kN"},     {5, kUnitMass, "1E6kg"},
        {9, 1, "m"},              {9, 24, "1E1W/m2"},        {7, 7, "1E-6J/(kg*K)"},
        {2, 10, "K"},             {8, 20, "1E-1W"},          {4, 4, "1E8kg/m3"},
        {0, kUnitForce, ""},      {10, kUnitForce, ""},      {-1, kUnitMass, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(select(c.system, c.q), c.name) << "system " << c.system << " quantity " << c.q;
    // The last row above selected -1, so the current pointer must now be the start of the table.
    EXPECT_EQ(run_context.current_units, run_context.units_table);   // system 0 for -1
}

TEST_F(UnitsTest, LayoutDegreeSignAndZeroPadding)
{
    const char *table = run_context.units_table;
    ASSERT_NE(table, nullptr);
    // system 1, quantity 10 at field 1 x 24 + 9: the bytes B0 'C' NUL
    const unsigned char *celsius = reinterpret_cast<const unsigned char *>(table + (24 + 9) * kUnitNameSize);
    EXPECT_EQ(celsius[0], 0xB0);
    EXPECT_EQ(celsius[1], 'C');
    EXPECT_EQ(celsius[2], 0);
    std::size_t longest = 0;
    for (int field = 0; field < kUnitSystems * kUnitQuantities; ++field) {
        const char *name = table + field * kUnitNameSize;
        // The bounded length keeps a name without a terminator from running into the next field:
        // it gives kUnitNameSize, which the next check refuses.
        std::size_t len = strnlen(name, kUnitNameSize);
        ASSERT_LT(len, static_cast<std::size_t>(kUnitNameSize)) << field;
        if (field < kUnitQuantities)
            EXPECT_EQ(len, 0u) << "system 0 quantity " << field + 1;
        else
            EXPECT_GT(len, 0u) << field;
        // The bytes after the name must be zero up to the end of the field, not just the first
        // one.
        for (std::size_t b = len; b < kUnitNameSize; ++b)
            ASSERT_EQ(name[b], 0) << field;
        longest = std::max(longest, len);
    }
    // The longest name has 12 characters, so a longer one added to the table fails here.
    EXPECT_EQ(longest, std::strlen("1E-6J/(kg*K)"));
}
