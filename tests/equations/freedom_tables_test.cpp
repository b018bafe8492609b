// Freedom lists, equation conversions, skyline addresses and the penalty
// rule on hand-made tables.
#include <gtest/gtest.h>

#include <vector>

#include "solver/elements/element_frame.h"
#include "solver/elements/element_types.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/penalties.h"
#include "solver/equations/skyline_setup.h"
#include "support/solver_scope.h"

namespace {

FreelistEntry entry(std::int32_t first, std::initializer_list<int> codes)
{
    FreelistEntry e{};
    e.first_equation = first;
    int d = 0;
    for (int c : codes)
        e.codes[d++] = static_cast<std::int8_t>(c);
    return e;
}

struct FreedomTables : ::testing::Test {
    SolverScope scope;
    void SetUp() override
    {
        reset_setup_context();
        // node 1: ux uy rz from equation 10 (shared with a beam); node 2: ux uy
        // from 13; node 3: no freedom; node 4: ux uy rz from 15, uy suppressed
        SetupContext &c = setup_context;
        c.nodes = 4;
        c.freelist = {FreelistEntry{}, entry(10, {1, 1, 0, 0, 0, 1}), entry(13, {1, 1}), entry(0, {}),
                      entry(15, {1, 2, 0, 0, 0, 1})};
        c.renumbered_nodes = {0, 4, 1, 2, 3};   // original -> internal
    }
    void TearDown() override { reset_setup_context(); }
};

} // namespace

TEST_F(FreedomTables, ElementEquationNumbersKeepEveryPosition)
{
    const FreelistEntry *fl = setup_context.freelist.data();
    const std::uint8_t truss[6] = {1, 1, 0, 0, 0, 0};
    const std::uint8_t beam[6] = {1, 1, 0, 0, 0, 1};
    std::int32_t out[16];

    const std::int32_t two[3] = {0, 1, 2};
    element_equation_numbers(two, out, 2, truss, fl, 4);
    EXPECT_EQ(std::vector<std::int32_t>(out, out + 5), (std::vector<std::int32_t>{4, 10, 11, 13, 14}));

    // node 2 lacks rz, node 3 has no freedom at all, node 9 is outside: their
    // entries stay in place and are marked 0
    const std::int32_t four[5] = {0, 2, 3, 9, 4};
    element_equation_numbers(four, out, 4, beam, fl, 4);
    EXPECT_EQ(std::vector<std::int32_t>(out, out + 13),
              (std::vector<std::int32_t>{12, 13, 14, 0, 0, 0, 0, 0, 0, 0, 15, 16, 17}));
}

TEST_F(FreedomTables, ElementDofsAndConversions)
{
    const std::int32_t rec[] = {ET_2DBEAM, 1, 1, 1, 0, 4, 0, 1, 1};
    add_element_record(rec, 9);
    std::int32_t list[kFreedomListSize];
    element_dofs(1, list, 0, 0, 0);
    EXPECT_EQ(std::vector<std::int32_t>(list, list + 7), (std::vector<std::int32_t>{6, 10, 11, 12, 15, 16, 17}));
    element_dofs(1, list, 1, 11, 15);
    EXPECT_EQ(std::vector<std::int32_t>(list, list + 7), (std::vector<std::int32_t>{6, -10, 11, 12, 15, -16, -17}));

    const SetupContext &c = setup_context;
    std::int32_t node = 0, count = 0, position = 0;
    orig_node_from_dof(16, c.freelist.data(), c.renumbered_nodes.data(), 4, &node, &count, &position);
    EXPECT_EQ(node, 1);   // internal 4 is original node 1
    EXPECT_EQ(count, 3);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(STOP_MESSAGE(orig_node_from_dof(18, c.freelist.data(), c.renumbered_nodes.data(), 4, &node, &count,
                                              &position)),
              "unexpected error, 'orig_node_from_dof'");
    EXPECT_EQ(dof_from_orig_node(1, 6, c.freelist.data(), c.renumbered_nodes.data(), 4), 17);
    EXPECT_EQ(dof_from_orig_node(3, 2, c.freelist.data(), c.renumbered_nodes.data(), 4), 14);
    EXPECT_EQ(STOP_MESSAGE(dof_from_orig_node(4, 1, c.freelist.data(), c.renumbered_nodes.data(), 4)),
              "indexdof_orignode not defined, 'dof_from_orig_node'");
    EXPECT_EQ(STOP_MESSAGE(dof_from_orig_node(1, 7, c.freelist.data(), c.renumbered_nodes.data(), 4)),
              "wrong indexdof_orignode, 'dof_from_orig_node'");
}

// The smallest equation of an element is its true one also beyond equation
// 10000000 (large models): the blocks stop scanning by it.
TEST_F(FreedomTables, FreedomRangeBeyondTenMillionEquations)
{
    SetupContext &c = setup_context;
    c.freelist[1].first_equation = 12000000;
    c.freelist[2].first_equation = 12000003;
    const std::int32_t beyond[] = {ET_2DTRUSS, 1, 1, 1, 2, 1, 1};
    const std::int32_t none[] = {ET_2DTRUSS, 1, 1, 3, 3, 1, 2};   // node 3 has no freedom
    add_element_record(beyond, 7);
    add_element_record(none, 7);
    element_dof_range(2);
    EXPECT_EQ(c.min_freedom[1], 12000000);
    EXPECT_EQ(c.max_freedom[1], 12000004);
    EXPECT_EQ(c.min_freedom[2], 10000000);
    EXPECT_EQ(c.max_freedom[2], 0);
}

TEST_F(FreedomTables, NumberingSkipsNodesWithoutFreedoms)
{
    SetupContext &c = setup_context;
    c.freelist = {FreelistEntry{}, entry(0, {1, 1, 0, 0, 0, 1}), entry(0, {}), entry(0, {1, 1})};
    EXPECT_EQ(number_dofs(3), 5);
    EXPECT_EQ(c.freelist[1].first_equation, 1);
    EXPECT_EQ(c.freelist[2].first_equation, 0);
    EXPECT_EQ(c.freelist[3].first_equation, 4);
}

TEST(SkylineAddresses, HeightsAddressesAndBlockLength)
{
    std::vector<std::int32_t> heights = alloc_column_heights(5);
    const std::int32_t a[] = {3, 2, 4, 5};
    const std::int32_t b[] = {3, 1, -7, 3};   // negative entries (outside a block) do not count
    update_column_heights(heights, a);
    update_column_heights(heights, b);
    EXPECT_EQ(heights, (std::vector<std::int32_t>{0, 0, 0, 2, 2, 3}));
    const std::vector<std::int64_t> kcols = make_diagonal_addresses(heights, 5);
    EXPECT_EQ(kcols, (std::vector<std::int64_t>{12, 1, 2, 3, 6, 9, 13}));

    // L = bytes / 8 unless it is below twice the mean column length (2 x 12 / 5 = 4)
    EXPECT_EQ(stiffness_block_length(32, kcols, 5), 4);
    EXPECT_EQ(stiffness_block_length(24, kcols, 5), 300000);
    EXPECT_EQ(stiffness_block_length(8000000, kcols, 5), 1000000);
}

TEST(SkylineAddresses, ProfileBeyondInt32Stops)
{
    SolverScope scope;
    const std::int32_t n = 70000;   // a full triangle of 70000 columns: 2.45e9 values
    std::vector<std::int32_t> heights(n + 1);
    for (std::int32_t j = 1; j <= n; ++j)
        heights[static_cast<std::size_t>(j)] = j - 1;
    EXPECT_EQ(STOP_MESSAGE(make_diagonal_addresses(heights, n)),
              "skyline profile exceeds 2147483647 entries, 'make_diagonal_addresses'");
}

TEST(Penalties, RuleOnTheBlockDiagonals)
{
    // block of columns 3 .. 5 with diagonals at 0, 2 and 5
    std::vector<double> block = {2.5e6, 7.0, 1e-12, 8.0, 9.0, -3.0};
    const std::int64_t rel[] = {0, 0, 2, 5};
    PenaltyList list = {PenaltyEntry{4, 0.0}, PenaltyEntry{1, 0.0}, PenaltyEntry{3, 0.0}, PenaltyEntry{4, 0.0},
                        PenaltyEntry{6, 0.0}};
    apply_suppressions_skyline(list, block.data(), rel, 3, 5, 1);
    EXPECT_EQ(block[0], 2.5e11);
    EXPECT_EQ(block[2], 100000.0);   // no stiffness
    EXPECT_EQ(block[5], -3.0);       // equation 5 is not listed
    EXPECT_EQ(list[1].penalty, 0.0); // equations outside the block keep theirs
    EXPECT_EQ(list[2].penalty, 2.5e11);
    EXPECT_EQ(list[3].penalty, 100000.0);
    EXPECT_EQ(list[4].penalty, 0.0);
}

// Many elements with one smallest equation (a fan around one node) sort
// without deep recursion, and the records follow their keys.
TEST_F(FreedomTables, AssemblyOrderOfManyEqualKeys)
{
    const std::int32_t count = 200000;
    SetupContext &c = setup_context;
    c.min_freedom.assign(count + 1, 0);
    c.max_freedom.assign(count + 1, 0);
    for (std::int32_t el = 1; el <= count; ++el) {
        const std::int32_t rec[] = {ET_2DTRUSS, 1, 1, 1, 2, 1, el};
        add_element_record(rec, 7);
        c.min_freedom[static_cast<std::size_t>(el)] = el % 7 == 0 ? 3 : 1;
        c.max_freedom[static_cast<std::size_t>(el)] = el;   // tells the old position
    }
    sort_elements_for_assembly(count);
    for (std::int32_t el = 1; el <= count; ++el) {
        ASSERT_LE(c.min_freedom[static_cast<std::size_t>(el - 1 > 0 ? el - 1 : 1)], c.min_freedom[static_cast<std::size_t>(el)]);
        const std::int32_t old = c.max_freedom[static_cast<std::size_t>(el)];
        ASSERT_EQ(element_record_of(el).element(), old);
        ASSERT_EQ(c.min_freedom[static_cast<std::size_t>(el)], old % 7 == 0 ? 3 : 1);
    }
}
