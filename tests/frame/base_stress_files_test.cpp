// Base-stress files: layout per group, round trip, group-count and
// result-kind checks, damaged files.
#include "result_job_fixture.h"

#include "common/little_endian.h"
#include "common/memory.h"
#include "solver/frame/base_stress_files.h"

namespace {

class BaseStressFiles : public ResultJob {
protected:
    // Group 1: 3DTRUSS, 2 elements; group 2 absent; group 3: 3DSH3, 1
    // element, exception group.
    void SetUp() override
    {
        ResultJob::SetUp();
        table.assign(4, base_stress_table{});
        truss.resize(4);
        shell.resize(9);
        for (std::size_t i = 0; i < truss.size(); ++i)
            truss[i] = 10.0f + static_cast<float>(i);
        for (std::size_t i = 0; i < shell.size(); ++i)
            shell[i] = -1.0f - static_cast<float>(i);
        table[1] = {1, 0, 2, 2, 1, truss.data()};
        table[3] = {1, 1, 1, 3, 3, shell.data()};
    }

    std::vector<base_stress_table> table;
    std::vector<float> truss, shell;
};

TEST(BaseStressSizes, PerType)
{
    struct Case {
        const char *type;
        int result, nodes, values;
    };
    const Case cases[] = {{"3DBEAM", 0, 2, 1},  {"2DTRUSS", 0, 2, 1}, {"3DSPROT", 0, 1, 61}, {"3DSH4", 0, 4, 3},
                          {"DUMMY", 0, 0, 0},   {"HSURF8", 0, 0, 0},  {"2DPS4", -1, 0, 0},   {"3dbeam", -1, 0, 0}};
    for (const Case &c : cases) {
        std::int32_t nodes = 99, values = 99;
        EXPECT_EQ(GetBaseStrSizeNum(c.type, &nodes, &values), c.result) << c.type;
        EXPECT_EQ(nodes, c.nodes) << c.type;
        EXPECT_EQ(values, c.values) << c.type;
    }
}

TEST_F(BaseStressFiles, LayoutAndRoundTrip)
{
    ASSERT_EQ(WriteBaseStr(job(), 3, 2, 31, table.data(), 3), 0);
    const auto b = bytes_of("linbresults/loadcase2/BaseStr");
    // header, group count, group 1 (5 int32 + 4 values), group 2 (one int32), group 3 (5 int32 + 9 values)
    ASSERT_EQ(b.size(), 23u + 4 + (20 + 16) + 4 + (20 + 36));
    EXPECT_EQ(get_le_int32(&b[15]), 2027);
    EXPECT_EQ(get_le_int32(&b[23]), 3);
    EXPECT_EQ(get_le_int32(&b[63]), 0);   // group 2: present 0 and nothing else
    EXPECT_EQ(get_le_int32(&b[67]), 1);   // group 3 present
    EXPECT_EQ(get_le_int32(&b[71]), 1);   // exception group

    base_stress_table *t = ReadBaseStr(job(), 3, 2, 31, 3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[1].element_count, 2);
    EXPECT_EQ(t[1].exception_group, 0);
    EXPECT_EQ(std::vector<float>(t[1].values, t[1].values + 4), truss);
    EXPECT_EQ(t[2].present, 0);
    EXPECT_EQ(t[2].element_count, 0);
    EXPECT_EQ(t[2].values, nullptr);
    EXPECT_EQ(t[3].exception_group, 1);
    EXPECT_EQ(t[3].nodes_per_element, 3);
    EXPECT_EQ(std::vector<float>(t[3].values, t[3].values + 9), shell);
    EXPECT_EQ(FreeBaseStr(t, 3), 0);
    EXPECT_EQ(FreeBaseStr(nullptr, 3), 0);
}

TEST_F(BaseStressFiles, ResultKindsAndGroupCount)
{
    WriteBaseStr(job(), 3, 1, 41, table.data(), 3);
    EXPECT_TRUE(std::filesystem::exists(file("linbresults/loadcase1/BaseStrLinStruct")));
    base_stress_table *t = ReadBaseStr(job(), 3, 1, 51, 3);   // 51 reads the same file
    EXPECT_EQ(t[3].values[8], -9.0f);
    FreeBaseStr(t, 3);

    EXPECT_EQ(stop_message([&] { ReadBaseStr(job(), 3, 1, 41, 4); }),
              "wrong NumOfGroups (3) in file '" + file("linbresults/loadcase1/BaseStrLinStruct") + "' 'ReadBaseStr'");
    EXPECT_EQ(stop_message([&] { WriteBaseStr(job(), 3, 1, 30, table.data(), 3); }), "unexpected error 'WriteBaseStr'");
    EXPECT_EQ(stop_message([&] { ReadBaseStr(job(), 3, 1, 11, 3); }), "unexpected error 'ReadBaseStr'");
}

TEST_F(BaseStressFiles, DamagedFilesAreReadErrors)
{
    WriteBaseStr(job(), 3, 1, 31, table.data(), 3);
    const std::string expected = "Error reading file '" + file("linbresults/loadcase1/BaseStr") + "' 'ReadBaseStr'";
    const auto good = bytes_of("linbresults/loadcase1/BaseStr");

    auto cut = good;
    cut.resize(good.size() - 3);   // the last group's values fall short
    write_bytes("linbresults/loadcase1/BaseStr", cut);
    EXPECT_EQ(stop_message([&] { ReadBaseStr(job(), 3, 1, 31, 3); }), expected);

    auto huge = good;
    put_le_int32(&huge[35], 0x7FFFFFFF);   // group 1 element count: no such file could hold it
    write_bytes("linbresults/loadcase1/BaseStr", huge);
    EXPECT_EQ(stop_message([&] { ReadBaseStr(job(), 3, 1, 31, 3); }), expected);

    // A group count that matches the caller's but no file could hold.
    auto groups = good;
    put_le_int32(&groups[23], 0x7FFFFFFF);
    write_bytes("linbresults/loadcase1/BaseStr", groups);
    EXPECT_EQ(stop_message([&] { ReadBaseStr(job(), 3, 1, 31, 0x7FFFFFFF); }), expected);

    // Counts whose product no 64-bit size holds.
    auto wide = good;
    for (std::size_t at : {35u, 39u, 43u})   // group 1 element count, nodes, values per node
        put_le_int32(&wide[at], 0x7FFFFFFF);
    write_bytes("linbresults/loadcase1/BaseStr", wide);
    EXPECT_EQ(stop_message([&] { ReadBaseStr(job(), 3, 1, 31, 3); }), expected);
    auto bad_table = table;
    bad_table[1] = {1, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, truss.data()};
    EXPECT_EQ(stop_message([&] { WriteBaseStr(job(), 3, 1, 31, bad_table.data(), 3); }),
              "Error writing file '" + file("linbresults/loadcase1/BaseStr") + "' 'WriteBaseStr'");

    // A negative count in the last group would otherwise leave a present
    // entry without values and its values unread.
    auto negative = good;
    ASSERT_EQ(get_le_int32(&negative[75]), 1);   // group 3 element count
    put_le_int32(&negative[75], -1);
    write_bytes("linbresults/loadcase1/BaseStr", negative);
    EXPECT_EQ(stop_message([&] { ReadBaseStr(job(), 3, 1, 31, 3); }), expected);
}

} // namespace
