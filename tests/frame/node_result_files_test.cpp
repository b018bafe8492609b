// Compact deflection and reaction files: compaction, slot offsets and sizes,
// refused writes that leave the file untouched, the kind-1 reader's file
// name, expansion, and every kind's key and content type.
#include "result_job_fixture.h"

#include <cstring>

#include "common/little_endian.h"
#include "common/memory.h"
#include "solver/frame/node_result_files.h"

namespace {

// Fills values only where a flag is set: component j gets base + j, the others 0. Flags {1, 0, 2,
// 0, 0, 3} with base 30 give 30, 0, 32, 0, 0, 35. The flags list must have at least six entries.
CompactNodeRecord record(std::int32_t node, std::vector<int> flags, float base)
{
    CompactNodeRecord r{};
    r.node = node;
    for (int j = 0; j < 6; ++j) {
        r.flags[j] = static_cast<std::uint8_t>(flags[static_cast<std::size_t>(j)]);
        r.values[j] = r.flags[j] ? base + static_cast<float>(j) : 0.0f;
    }
    return r;
}

// Records 7, 3, 5 (in that order), a record of node 0 and one without
// flags; entry 0 is not used.
std::vector<CompactNodeRecord> three_nodes(float base)
{
    // The result nodes are out of order, so the tests see whether the code sorts them. Offsets 70,
    // 30 and 50 are ten times the node number, which makes a value tell its node: 2055 is
    // component 5 of node 5 with base 2000. The record of node 0 carries values from -1 upwards
    // that must not turn up anywhere.
    return {CompactNodeRecord{},
            record(7, {1, 1, 1, 0, 0, 0}, base + 70),
            record(0, {1, 1, 1, 1, 1, 1}, -1),
            record(3, {1, 0, 2, 0, 0, 3}, base + 30),
            record(9, {0, 0, 0, 0, 0, 0}, -1),
            record(5, {0, 1, 0, 1, 0, 1}, base + 50)};
}

// Leaves out the unused entry 0. The count still includes records that compaction drops:
// three_nodes gives 5, of which 3 are stored.
std::int32_t count_of(const std::vector<CompactNodeRecord> &r)
{
    return static_cast<std::int32_t>(r.size()) - 1;
}

class NodeResultFiles : public ResultJob {
protected:
    // Copies the reader's array into a vector, entry 0 included, and frees it, so that callers own
    // nothing. A null result becomes an empty vector and must come with a count of 0.
    std::vector<CompactNodeRecord> read(std::int32_t kind, std::int32_t one, std::int32_t k)
    {
        // Starts at -1, so the check below also proves that the reader sets the count when it
        // returns null.
        std::int32_t count = -1;
        CompactNodeRecord *r = ReadCompactDefplot(job(), 3, kind, one, k, &count);
        std::vector<CompactNodeRecord> out;
        if (r)
            out.assign(r, r + count + 1);
        private_free(r);
        EXPECT_EQ(count, r ? static_cast<std::int32_t>(out.size()) - 1 : 0);
        return out;
    }
};

TEST(CompactNodeValues, AscendingListsAndDuplicates)
{
    const auto recs = three_nodes(0);
    std::int32_t *nodes = nullptr;
    std::uint8_t *flags = nullptr;
    float *values = nullptr;
    // The caller passes the expected number of result nodes, 3, and the highest one, 7. The arrays
    // come back allocated, with row 0 unused.
    ASSERT_EQ(CompactNodeValues(recs.data(), count_of(recs), 3, 7, &nodes, &flags, &values), 0);
    EXPECT_EQ(std::vector<std::int32_t>(nodes + 1, nodes + 4), (std::vector<std::int32_t>{3, 5, 7}));
    // Flags and values have six entries per node, so row i starts at 6 * i. Node 3 is first in
    // ascending order and takes 6 to 11.
    EXPECT_EQ(std::vector<std::uint8_t>(flags + 6, flags + 12), (std::vector<std::uint8_t>{1, 0, 2, 0, 0, 3}));
    EXPECT_FLOAT_EQ(values[6 + 5], 35.0f);    // node 3, rz
    EXPECT_FLOAT_EQ(values[12 + 1], 51.0f);   // node 5, uy
    EXPECT_FLOAT_EQ(values[18 + 2], 72.0f);   // node 7, uz
    private_free(nodes);
    private_free(flags);
    private_free(values);

    auto twice = recs;
    // Node 5 now appears twice. The count of 4 and the highest node 7 match the records, so the
    // duplicate is the only ground for the -1.
    twice.push_back(record(5, {1, 0, 0, 0, 0, 0}, 0));
    // Cleared first, so the check after the call shows that a refused compaction hands out no node
    // list.
    nodes = nullptr;
    EXPECT_EQ(CompactNodeValues(twice.data(), count_of(twice), 4, 7, &nodes, &flags, &values), -1);
    EXPECT_EQ(nodes, nullptr);
}

TEST_F(NodeResultFiles, SlotOffsetsAndSizeOfThreeNodesFourSlots)
{
    const auto first = three_nodes(0);
    ASSERT_EQ(InitDeflectionFile(job(), 3, 1, 0, 4, count_of(first), first.data()), 0);
    // The size is 23 header bytes, five 4-byte fields, 3 * (4 + 6) bytes of node numbers and
    // flags, and four slots of 3 * 6 * 4 = 72 bytes: 23 + 20 + 30 + 288 = 361. The file has its
    // full size before any slot is written.
    EXPECT_EQ(size_of("results/defplot"), 361u);
    auto b = bytes_of("results/defplot");
    EXPECT_EQ(get_le_int32(&b[15]), 2008);
    // In file order these are the node count, the highest node, the number of slots, the single
    // load case and the highest slot written, which is still 0.
    const std::int32_t fields[5] = {3, 7, 4, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(get_le_int32(&b[23 + 4 * static_cast<std::size_t>(i)]), fields[i]);
    EXPECT_EQ(get_le_int32(&b[43]), 3);
    EXPECT_EQ(get_le_int32(&b[51]), 7);
    EXPECT_EQ(b[55 + 5], 3);   // flags of node 3: rz prescribed

    // Slots 4, 2 written out of order; slot k starts at 73 + 72 (k - 1).
    for (std::int32_t k : {4, 2})
        WriteCompactDeflections(job(), 3, 1, 0, k, count_of(first), three_nodes(1000.0f * k).data());
    b = bytes_of("results/defplot");
    EXPECT_EQ(get_le_int32(&b[39]), 4);
    EXPECT_FLOAT_EQ(get_le_float(&b[145]), 2030.0f);   // slot 2, node 3, ux
    EXPECT_FLOAT_EQ(get_le_float(&b[289]), 4030.0f);   // slot 4, node 3, ux
    // Node 7 is the third node, so its row starts 2 * 24 = 48 bytes into the slot, and component 2
    // is another 8 bytes on.
    EXPECT_FLOAT_EQ(get_le_float(&b[289 + 48 + 8]), 4072.0f);   // slot 4, node 7, uz
    // Slot 1 was never written and must still be zero. This also shows that creating the file
    // stores the nodes and flags of the records but not their values.
    for (std::size_t i = 73; i < 145; ++i)
        ASSERT_EQ(b[i], 0);
    EXPECT_EQ(b.size(), 361u);

    const auto slot2 = read(1, 0, 2);
    // Three nodes plus the unused entry 0.
    ASSERT_EQ(slot2.size(), 4u);
    EXPECT_EQ(slot2[1].node, 3);
    EXPECT_EQ(slot2[2].node, 5);
    EXPECT_EQ(slot2[3].node, 7);
    EXPECT_FLOAT_EQ(slot2[2].values[5], 2055.0f);
    EXPECT_EQ(slot2[1].flags[2], 2);
    const auto slot3 = read(1, 0, 3);   // below the mark, never written: zeros
    EXPECT_FLOAT_EQ(slot3[3].values[0], 0.0f);
    // Flags are stored once for all slots, so an unwritten slot still returns them alongside its
    // zero values.
    EXPECT_EQ(slot3[3].flags[0], 1);
}

TEST_F(NodeResultFiles, RefusedWritesLeaveNoTrace)
{
    const auto first = three_nodes(0);
    InitReactionFile(job(), 3, 1, 0, 3, count_of(first), first.data());
    // One valid write first, so the snapshot has a highest slot of 1 and real values that a
    // refused write could spoil.
    WriteCompactReactions(job(), 3, 1, 0, 1, count_of(first), first.data());
    const auto before = bytes_of("results/sup_reac");
    const std::string path = file("results/sup_reac");

    auto four = three_nodes(5);
    // Node 6 lies below the stored highest node 7, so only the node count differs.
    four.push_back(record(6, {1, 0, 0, 0, 0, 0}, 0));
    auto higher = three_nodes(5);
    // Node 7 becomes 8: the count stays 3 and only the highest node differs.
    higher[1].node = 8;
    auto duplicate = three_nodes(5);
    duplicate[5].node = 3;   // nodes 7, 3, 3: count 3 and highest 7 as stored

    struct Case {
        std::int32_t k;
        const std::vector<CompactNodeRecord> *records;
        std::string message;
    };
    // The numbers in the messages are those stored in the file, not those passed in. The last two
    // rows use good records with a slot just outside 1 to 3.
    const Case cases[] = {
        {2, &four, "wrong NumReacnodes (3) in file '" + path + "'"},
        {2, &higher, "wrong Maxnode (7) in file '" + path + "'"},
        {2, &duplicate, "Error writing reactions file '" + path + "'"},
        {4, &first, "wrong MaxNumOfLoadcases (3) in file '" + path + "'"},
        {0, &first, "Error writing reactions file '" + path + "'"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(stop_message([&] { WriteCompactReactions(job(), 3, 1, 0, c.k, count_of(*c.records), c.records->data()); }),
                  c.message + " 'WriteCompactReactions'");
        // neither the high-water mark nor a slot changed
        EXPECT_EQ(bytes_of("results/sup_reac"), before) << c.message;
    }
}

TEST_F(NodeResultFiles, DeflectionWriterMessagesAndUntouchedMark)
{
    const auto first = three_nodes(0);
    InitDeflectionFile(job(), 3, 3, 1, 1, count_of(first), first.data());
    const std::string path = file("linbresults/loadcase1/defplot");
    auto four = three_nodes(0);
    // Node 2 raises the count to 4 but leaves the highest node at 7.
    four.push_back(record(2, {1, 0, 0, 0, 0, 0}, 0));
    EXPECT_EQ(stop_message([&] { WriteCompactDeflections(job(), 3, 3, 1, 1, count_of(four), four.data()); }),
              "wrong NumDeflnodes (3) in file '" + path + "' 'WriteCompactDeflections'");
    // the refused write did not make slot 1 readable
    EXPECT_EQ(stop_message([&] { read(3, 1, 1); }),
              "wrong HighestLoadcaseWritten (0) in file '" + path + "' 'ReadCompactDeflections'");
    // The file was created with one slot, so slot 2 is out of range for writing. Reading slot 2
    // below is refused for another reason: it lies above the highest slot written.
    EXPECT_EQ(stop_message([&] { WriteCompactDeflections(job(), 3, 3, 1, 2, count_of(first), first.data()); }),
              "wrong NumOfLoadcases (1) in file '" + path + "' 'WriteCompactDeflections'");

    WriteCompactDeflections(job(), 3, 3, 1, 1, count_of(first), first.data());
    EXPECT_EQ(stop_message([&] { read(3, 1, 2); }),
              "wrong HighestLoadcaseWritten (1) in file '" + path + "' 'ReadCompactDeflections'");

    auto b = bytes_of("linbresults/loadcase1/defplot");
    // Offset 35 is the fourth field, 23 + 3 * 4. The path still says load case 1, so reader and
    // writer must both compare the stored number with the one asked for.
    put_le_int32(&b[35], 2);   // stored OneLoadcase
    write_bytes("linbresults/loadcase1/defplot", b);
    EXPECT_EQ(stop_message([&] { read(3, 1, 1); }),
              "wrong OneLoadcase (2) in file '" + path + "' 'ReadCompactDeflections'");
    EXPECT_EQ(stop_message([&] { WriteCompactDeflections(job(), 3, 3, 1, 1, count_of(first), first.data()); }),
              "wrong OneLoadcase (2) in file '" + path + "' 'WriteCompactDeflections'");

    // a truncated slot area is a read error, not a short array
    b.resize(100);
    // Puts the load case number back; otherwise that check would stop the read before it reached
    // the missing slot data.
    put_le_int32(&b[35], 1);
    write_bytes("linbresults/loadcase1/defplot", b);
    EXPECT_EQ(stop_message([&] { read(3, 1, 1); }),
              "Error reading deflections file '" + path + "' 'ReadCompactDeflections'");
}

TEST_F(NodeResultFiles, DuplicateNodeCreatesNothing)
{
    auto recs = three_nodes(0);
    // Turns node 3 into a second node 7. The records must be checked before the file is created,
    // since the test expects no file to be left behind.
    recs[3].node = 7;
    EXPECT_EQ(stop_message([&] { InitDeflectionFile(job(), 3, 2, 0, 2, count_of(recs), recs.data()); }),
              "Error writing deflections file '" + file("results/defplotd") + "' 'InitDeflectionFile'");
    EXPECT_FALSE(std::filesystem::exists(file("results/defplotd")));
}

TEST_F(NodeResultFiles, NoResultNodes)
{
    // Both records are dropped, one for node 0 and one for having no flags set, so the job has no
    // result nodes at all.
    const std::vector<CompactNodeRecord> none = {CompactNodeRecord{}, record(0, {1, 1, 1, 0, 0, 0}, 1),
                                                 record(4, {0, 0, 0, 0, 0, 0}, 1)};
    InitDeflectionFile(job(), 3, 6, 3, 5, count_of(none), none.data());
    // With no nodes the list and the slots take no space, and just the 23 header bytes and the 20
    // bytes of fields remain, whatever the number of slots.
    EXPECT_EQ(size_of("nlresults/loadcase3/defplot"), 43u);
    // There are no values to store, but the write still raises the highest slot to 4, and without
    // that the read of slot 4 would be refused.
    WriteCompactDeflections(job(), 3, 6, 3, 4, count_of(none), none.data());
    const auto b = bytes_of("nlresults/loadcase3/defplot");
    EXPECT_EQ(b.size(), 43u);
    EXPECT_EQ(get_le_int32(&b[39]), 4);
    EXPECT_TRUE(read(6, 3, 4).empty());
    // Starts at -1 to show that the expansion sets it to 0 along with the null result.
    std::int32_t highest = -1;
    EXPECT_EQ(ExpandCompactDeflections(job(), 3, 6, 3, 4, &highest), nullptr);
    EXPECT_EQ(highest, 0);
}

TEST_F(NodeResultFiles, ExpandIndexesByNodeNumber)
{
    // Node 12 precedes node 3, and the gaps between them are what the expansion has to fill.
    const std::vector<CompactNodeRecord> recs = {CompactNodeRecord{}, record(12, {1, 1, 1, 1, 1, 1}, 120),
                                                 record(3, {0, 0, 1, 0, 0, 0}, 30)};
    InitDeflectionFile(job(), 3, 5, 2, 2, count_of(recs), recs.data());
    WriteCompactDeflections(job(), 3, 5, 2, 2, count_of(recs), recs.data());
    std::int32_t highest = 0;
    // The table has an entry for each node from 1 to highest, so t[node] needs no search. The
    // caller must free it.
    CompactNodeRecord *t = ExpandCompactDeflections(job(), 3, 5, 2, 2, &highest);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(highest, 12);
    for (std::int32_t node = 1; node <= 12; ++node) {
        // Nodes without results still carry their own number, so a zero result has to be
        // recognised by its flags.
        EXPECT_EQ(t[node].node, node);
        if (node == 3 || node == 12)
            continue;
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(t[node].flags[j], 0);
            EXPECT_EQ(t[node].values[j], 0.0f);
        }
    }
    EXPECT_EQ(t[3].flags[2], 1);
    // The values are base + component: 30 + 2 for node 3 and 120 + 5 for node 12.
    EXPECT_FLOAT_EQ(t[3].values[2], 32.0f);
    EXPECT_FLOAT_EQ(t[12].values[5], 125.0f);
    private_free(t);
}

TEST_F(NodeResultFiles, DamagedNodeListIsAReadError)
{
    const auto recs = three_nodes(0);
    InitDeflectionFile(job(), 3, 1, 0, 1, count_of(recs), recs.data());
    WriteCompactDeflections(job(), 3, 1, 0, 1, count_of(recs), recs.data());
    const auto good = bytes_of("results/defplot");
    const std::string message =
        "Error reading deflections file '" + file("results/defplot") + "' 'ReadCompactDeflections'";
    struct Patch {
        std::size_t offset;   // Maxnode at 27, node list 3, 5, 7 at 43
        std::int32_t value;
    };
    // A wild last node (consistent order, not the stored Maxnode) would size
    // the expanded table by itself.
    for (const Patch &p : {Patch{51, 0x40000000}, Patch{47, 0x40000000}, Patch{43, 0}, Patch{47, 3}, Patch{27, 8}}) {
        // Each patch starts from the good bytes, so exactly one field is wrong at a time.
        auto b = good;
        put_le_int32(&b[p.offset], p.value);
        write_bytes("results/defplot", b);
        std::int32_t n = 0;
        EXPECT_EQ(stop_message([&] { private_free(ReadCompactDefplot(job(), 3, 1, 0, 1, &n)); }), message)
            << p.offset;
        // The expansion must stop on the same damage, with the message that names
        // ReadCompactDeflections.
        EXPECT_EQ(stop_message([&] { private_free(ExpandCompactDeflections(job(), 3, 1, 0, 1, &n)); }), message)
            << p.offset;
    }
    // Restoring the good bytes makes the file readable again, so the stops above came from the
    // patched fields alone.
    write_bytes("results/defplot", good);
    EXPECT_EQ(read(1, 0, 1).size(), 4u);
}

TEST_F(NodeResultFiles, KindsKeysAndContentTypes)
{
    const auto recs = three_nodes(0);
    struct Case {
        bool reaction;
        std::int32_t kind;
        std::int32_t one;
        const char *relative;
        std::int32_t content_type;
    };
    // Each row pairs a kind and load case with the file it must create and the content type in its
    // header. For reactions, kinds 11, 12, 13 and 16 mirror 1, 2, 3 and 6 with the prd files.
    const Case cases[] = {
        {true, 1, 0, "results/sup_reac", 2004},   {true, 2, 0, "results/sup_rdy", 2006},
        {true, 3, 1, "linbresults/loadcase1/sup_reac", 2020}, {true, 6, 3, "nlresults/loadcase3/sup_reac", 2024},
        {true, 11, 0, "results/prd_reac", 2005},  {true, 12, 0, "results/prd_rdy", 2007},
        {true, 13, 1, "linbresults/loadcase1/prd_reac", 2021}, {true, 16, 3, "nlresults/loadcase3/prd_reac", 2025},
        {false, 1, 0, "results/defplot", 2008},   {false, 2, 0, "results/defplotd", 2009},
        {false, 3, 1, "linbresults/loadcase1/defplot", 2018}, {false, 5, 1, "linbresults/loadcase1/defplotb", 2012},
        {false, 6, 3, "nlresults/loadcase3/defplot", 2013}, {false, 7, 3, "nlresults/loadcase3/defplotb_i", 2010},
        {false, 8, 3, "nlresults/loadcase3/defplotb", 2011},
    };
    for (const Case &c : cases) {
        if (c.reaction)
            InitReactionFile(job(), 3, c.kind, c.one, 1, count_of(recs), recs.data());
        else
            InitDeflectionFile(job(), 3, c.kind, c.one, 1, count_of(recs), recs.data());
        const auto b = bytes_of(c.relative);
        // The five fields end at byte 43, then come 30 bytes for three nodes and one slot of 72
        // bytes.
        ASSERT_EQ(b.size(), 43u + 30 + 72) << c.relative;
        EXPECT_EQ(get_le_int32(&b[15]), c.content_type) << c.relative;
        EXPECT_EQ(get_le_int32(&b[35]), c.one) << c.relative;
    }
    // Kind 4 gets as far as building a path under linbresults, where the base name is refused, so
    // the message comes from make_linbresult_filename.
    EXPECT_EQ(stop_message([&] { InitReactionFile(job(), 3, 4, 1, 1, count_of(recs), recs.data()); }),
              "unknown basename: SUP_RDY 'make_linbresult_filename'");
    EXPECT_EQ(stop_message([&] { InitDeflectionFile(job(), 3, 4, 1, 1, count_of(recs), recs.data()); }),
              "unknown basename: DEFPLOTD 'make_linbresult_filename'");
    // A kind that has no file leaves the path empty, which is why the message quotes ''.
    EXPECT_EQ(stop_message([&] { InitReactionFile(job(), 3, 5, 0, 1, count_of(recs), recs.data()); }),
              "Error creating empty reactions file '' 'InitReactionFile'");
    EXPECT_EQ(stop_message([&] { InitDeflectionFile(job(), 3, 9, 0, 1, count_of(recs), recs.data()); }),
              "Error creating empty deflections file '' 'InitDeflectionFile'");
    // Here the kind is valid and the slot count of -1 is not, so the message does contain the
    // path.
    EXPECT_EQ(stop_message([&] { InitReactionFile(job(), 3, 11, 0, -1, count_of(recs), recs.data()); }),
              "Error creating empty reactions file '" + file("results/prd_reac") + "' 'InitReactionFile'");
    EXPECT_EQ(stop_message([&] { WriteCompactReactions(job(), 3, 7, 0, 1, count_of(recs), recs.data()); }),
              "Error writing reactions file '' 'WriteCompactReactions'");
    std::int32_t count = 0;
    EXPECT_EQ(stop_message([&] { ReadCompactDeflections(job(), 3, 0, 0, 1, &count, "DEFPLOT"); }),
              "Error reading deflections file '' 'ReadCompactDeflections'");
}

TEST_F(NodeResultFiles, DataVersionTwoUsesTheSameHeadedForm)
{
    // The run state and the version argument are set to 2 together, as the later mismatch is meant
    // to come from the argument alone.
    run_context.data_version = 2;
    const auto recs = three_nodes(0);
    InitReactionFile(job(), 2, 13, 1, 2, count_of(recs), recs.data());
    WriteCompactReactions(job(), 2, 13, 1, 2, count_of(recs), recs.data());
    const auto b = bytes_of("linbresults/loadcase1/prd_reac");
    ASSERT_EQ(b.size(), 43u + 30 + 2 * 72);
    // The version is stored at offset 11 of the header, in little-endian order for data version 2
    // as well.
    EXPECT_EQ(get_le_int32(&b[11]), 2);
    EXPECT_EQ(get_le_int32(&b[15]), 2021);
    EXPECT_FLOAT_EQ(get_le_float(&b[145]), 30.0f);   // slot 2, node 3, ux
    // The file was written as version 2; asking for 3 must stop at the header check.
    EXPECT_EQ(stop_message([&] { WriteCompactReactions(job(), 3, 13, 1, 1, count_of(recs), recs.data()); }),
              "wrong DataVersion (2 instead of 3) in file '" + file("linbresults/loadcase1/prd_reac") +
                  "' 'ReadAndCheckFileHeader'");
}

TEST_F(NodeResultFiles, KindOneReaderOpensTheWritersFile)
{
    const auto recs = three_nodes(0);
    InitDeflectionFile(job(), 3, 1, 0, 1, count_of(recs), recs.data());
    WriteCompactDeflections(job(), 3, 1, 0, 1, count_of(recs), recs.data());
    ASSERT_TRUE(std::filesystem::exists(file("results/defplot")));
    // The two names differ only in case, so this check needs a file system that distinguishes
    // case.
    ASSERT_FALSE(std::filesystem::exists(file("results/DEFPLOT")));
    std::int32_t count = 0;
    // The base name is passed in upper case, yet the reader must open the lower-case file the
    // writer made.
    CompactNodeRecord *r = ReadCompactDeflections(job(), 3, 1, 0, 1, &count, "DEFPLOT");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(count, 3);
    // Entry 3 is node 7, the last in ascending order, with 70 as its first value.
    EXPECT_FLOAT_EQ(r[3].values[0], 70.0f);
    private_free(r);
}

} // namespace
