// Free list, skyline column addresses, step record, contact records and the
// eigenvalue front end, in files and in the in-memory job block.
#include "result_job_fixture.h"

#include "common/bigendian.h"
#include "common/little_endian.h"
#include "common/memory.h"
#include "solver/frame/memjob.h"
#include "solver/frame/work_files.h"

namespace {

// The list must hold six codes, one per freedom of the node, because the loop reads six without
// looking at its size.
FreelistEntry entry(std::int32_t first, std::vector<int> codes)
{
    FreelistEntry e{};
    e.first_equation = first;
    for (int j = 0; j < 6; ++j)
        e.codes[j] = static_cast<std::int8_t>(codes[static_cast<std::size_t>(j)]);
    return e;
}

// The fields are compared one by one because the structure may have padding bytes with no defined
// value, which memcmp would include.
bool same(const FreelistEntry &a, const FreelistEntry &b)
{
    return a.first_equation == b.first_equation && std::equal(a.codes, a.codes + 6, b.codes);
}

// Element 0 is a filler and nodes start at 1. Node 1 has three codes above zero and takes
// equations 10 to 12, so node 3 starts at 13. Node 2 has no equation, and its first equation is 0.
const std::vector<FreelistEntry> kList = {FreelistEntry{}, entry(10, {1, 0, 2, 1, 0, 0}), entry(0, {0, 0, 0, 0, 0, 0}),
                                          entry(13, {1, 1, 1, 3, 3, 3})};

using WorkFiles = ResultJob;

// The in-memory job block and the inline flag for one test.
class InlineWorkFiles : public ResultJob {
protected:
    void SetUp() override
    {
        ResultJob::SetUp();
        // The block starts zeroed, so counts not set by a test are 0. The run context holds a raw
        // pointer into this vector, which must therefore not be resized afterwards.
        block.assign(kMemjobSlots, 0);
        run_context.memjob = block.data();
        run_context.inline_job = 1;
    }
    std::vector<std::int64_t> block;
};

// A code above zero takes one equation, whatever its size, and the number is the first equation
// plus the count of such codes before it. The code 2 at index 2 has one before it and gives 11;
// the code 1 at index 3 gives 12. Code 0 gives equation 0.
TEST(FreelistEquations, CodesAboveZeroCount)
{
    const FreelistEntry e = entry(10, {1, 0, 2, 1, 0, 0});
    const std::int32_t expected[6] = {10, 0, 11, 12, 0, 0};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(freelist_equation(e, j), expected[j]) << j;
}

TEST_F(WorkFiles, FreelistFilesPerKind)
{
    const char *files[] = {"stiff/freelist", "results/freelist", "thstiff/freelist", "thres/freelist"};
    for (std::int32_t kind = 1; kind <= 4; ++kind) {
        ASSERT_EQ(write_freelist(job(), kList.data(), 3, kind, 3), 0);
        const auto b = bytes_of(files[kind - 1]);
        // A record is a 4-byte equation and six 1-byte codes. Node 3 therefore starts at byte 20,
        // and the third code of node 1 is byte 4 + 2.
        ASSERT_EQ(b.size(), 30u) << files[kind - 1];   // 10 bytes per node, no alignment
        EXPECT_EQ(get_be_int32(&b[20]), 13);
        EXPECT_EQ(b[4 + 2], 2);
        // The returned array is one-based like kList and belongs to the caller, who releases it
        // with private_free.
        FreelistEntry *r = read_freelist(job(), 3, kind, 3);
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(same(r[i], kList[static_cast<std::size_t>(i)])) << kind << " node " << i;
        private_free(r);
    }
    // Kinds run from 1 to 4, so 5 and 0 are the nearest values outside the range on either side.
    EXPECT_EQ(stop_message([&] { read_freelist(job(), 3, 5, 3); }), "unexpected error 'read_freelist'");
    EXPECT_EQ(stop_message([&] { write_freelist(job(), kList.data(), 3, 0, 3); }), "unexpected error 'write_freelist'");
    // Four nodes need 40 bytes and the file has 30.
    EXPECT_EQ(stop_message([&] { read_freelist(job(), 4, 1, 3); }),
              "Error reading file '" + file("stiff/freelist") + "' 'read_freelist'");
    // a node count no file could hold stops before the list is sized
    EXPECT_EQ(stop_message([&] { read_freelist(job(), INT32_MAX, 1, 3); }),
              "Error reading file '" + file("stiff/freelist") + "' 'read_freelist'");
    // at most six equations per node of the list
    EXPECT_EQ(stop_message([&] { check_freelist_equations(job(), 18, 3, 1, 3, "make_loads"); }), "<no stop>");
    // Three nodes allow 18 equations, so 19 is the first count refused. The message carries the
    // name of the caller passed in, and kind 2 selects the file under results.
    EXPECT_EQ(stop_message([&] { check_freelist_equations(job(), 19, 3, 2, 3, "make_loads"); }),
              "Error reading file '" + file("results/freelist") + "' 'make_loads'");
    // A missing file is reported by the opening step with its own message, not as a read error.
    std::filesystem::remove(file("stiff/freelist"));
    EXPECT_EQ(stop_message([&] { read_freelist(job(), 3, 1, 3); }), "can't open " + file("stiff/freelist") + " 'fileopen'");
}

TEST_F(InlineWorkFiles, FreelistInMemjob)
{
    // Kinds 1 and 2 share one list in the block: what is written below as kind 2 is read back as
    // kind 1.
    write_freelist(job(), kList.data(), 3, 1, 3);
    write_freelist(job(), kList.data(), 2, 2, 3);   // replaces (and releases) the first copy
    EXPECT_EQ(block[memjob_slot::freelist_count], 2);
    FreelistEntry *r = read_freelist(job(), 2, 1, 3);
    EXPECT_TRUE(same(r[1], kList[1]));
    EXPECT_TRUE(same(r[2], kList[2]));
    EXPECT_NE(r, memjob_pointer<FreelistEntry>(block.data(), memjob_slot::freelist));   // a copy, never the block's array
    private_free(r);
    // The block now holds two nodes, so a request for three stops. Kinds 3 and 4 have no place in
    // the block and are refused by name.
    EXPECT_EQ(stop_message([&] { read_freelist(job(), 3, 1, 3); }), "unexpected error 'read_freelist'");
    EXPECT_EQ(stop_message([&] { read_freelist(job(), 2, 3, 3); }), "Inline job not possible 'read_freelist'");
    EXPECT_EQ(stop_message([&] { write_freelist(job(), kList.data(), 2, 4, 3); }),
              "Inline job not possible 'write_freelist'");
    EXPECT_FALSE(std::filesystem::exists(file("stiff/freelist")));
    // The block still owns the second copy and is a plain vector that releases nothing it points
    // to, so the list is freed here.
    private_free(memjob_pointer<FreelistEntry>(block.data(), memjob_slot::freelist));
}

TEST_F(WorkFiles, ColumnAddresses)
{
    std::vector<unsigned char> b(4 * 5);
    // The first number is the column count 3, and the n + 1 = 4 column addresses follow.
    const std::int32_t v[5] = {3, 1, 2, 4, 7};
    for (int i = 0; i < 5; ++i)
        put_be_int32(&b[4 * static_cast<std::size_t>(i)], v[i]);
    write_bytes("stiff/kcols", b);
    // Without its last 4 bytes the thermal file still announces 3 columns but holds three of the
    // four addresses.
    write_bytes("thstiff/kcols", std::vector<unsigned char>(b.begin(), b.end() - 4));
    std::int32_t n = 0;
    std::int32_t *cols = read_kcols(job(), &n);
    ASSERT_EQ(n, 3);
    // The addresses start at element 1, so the n + 1 values lie in cols[1] to cols[4].
    EXPECT_EQ(std::vector<std::int32_t>(cols + 1, cols + 5), (std::vector<std::int32_t>{1, 2, 4, 7}));
    private_free(cols);
    // a count the file cannot hold is refused before allocating
    EXPECT_EQ(stop_message([&] { read_thermal_kcols(job(), &n); }),
              "Error reading file '" + file("thstiff/kcols") + "' 'read_thermal_kcols'");
}

TEST_F(InlineWorkFiles, ColumnAddressesAndEigenvaluesFromMemjob)
{
    std::int32_t stored[5] = {0, 1, 3, 6, 0};   // n + 2 entries for n = 2
    block[memjob_slot::kcols_count] = 2;
    memjob_set_pointer(block.data(), memjob_slot::kcols, stored);
    std::int32_t n = 0;
    std::int32_t *cols = read_kcols(job(), &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(cols[3], 6);
    // The stored array is on the stack, so this release relies on the reader having returned a
    // copy of its own.
    private_free(cols);

    block[memjob_slot::eigval] = 12345;   // never looked at while the count is 0
    EXPECT_EQ(read_dyn_eigvals(job(), 2, 3), nullptr);
    double values[4] = {0.0, 1.5, 2.5, 3.5};
    block[memjob_slot::eigval_count] = 3;
    memjob_set_pointer(block.data(), memjob_slot::eigval, values);
    // Asking for fewer values than the block holds is allowed, here 2 of 3, while asking for 4
    // stops.
    double *e = read_dyn_eigvals(job(), 2, 3);
    EXPECT_EQ(e[1], 1.5);
    EXPECT_EQ(e[2], 2.5);
    private_free(e);
    EXPECT_EQ(stop_message([&] { read_dyn_eigvals(job(), 4, 3); }), "Wrong NumEigvals value 'read_dyn_eigvals'");
}

TEST_F(WorkFiles, StepRecord)
{
    // A new step record is all zeros. The record read into starts with nonzero values, so the
    // zeros below must come from the file.
    ASSERT_EQ(init_iterinfo(job(), 3, 3), 0);
    IterInfo r{7, 1.0, 7, 7};
    read_iterinfo(job(), 3, &r, 3);
    EXPECT_EQ(r.eigenvalue_count, 0);
    EXPECT_EQ(r.check_load_factor, 0.0);
    EXPECT_EQ(r.level_count, 0);
    EXPECT_EQ(r.levels_written, 0);

    const IterInfo w{3, 0.75, 10, 4};
    write_iterinfo(job(), 3, &w, 3);
    const auto b = bytes_of("nlresults/loadcase3/iterinfo");
    // The fields are packed without alignment, 4 + 8 + 4 + 4 bytes, so the double starts at byte 4
    // and the last integer at byte 16.
    ASSERT_EQ(b.size(), 20u);
    EXPECT_EQ(get_be_int32(&b[0]), 3);
    EXPECT_EQ(get_be_double(&b[4]), 0.75);
    EXPECT_EQ(get_be_int32(&b[16]), 4);
    read_iterinfo(job(), 3, &r, 3);
    EXPECT_EQ(r.level_count, 10);
    EXPECT_EQ(r.check_load_factor, 0.75);

    // One byte less than a full record is refused; the reader does not accept a partial one.
    write_bytes("nlresults/loadcase3/iterinfo", std::vector<unsigned char>(b.begin(), b.begin() + 19));
    EXPECT_EQ(stop_message([&] { read_iterinfo(job(), 3, &r, 3); }),
              "Error reading file '" + file("nlresults/loadcase3/iterinfo") + "' 'read_iterinfo'");
}

TEST_F(WorkFiles, ContactRecords)
{
    // An 8-byte header has the record count at byte 4. Each 56-byte record has two 4-byte nodes
    // and two directions of three doubles, at bytes 8 and 32. The numbers are little-endian,
    // unlike the big-endian free list, column and step files above.
    std::vector<unsigned char> b(8 + 2 * 56);
    put_le_int32(&b[4], 2);
    for (int i = 0; i < 2; ++i) {
        unsigned char *r = &b[8 + 56 * static_cast<std::size_t>(i)];
        put_le_int32(r, 10 + i);
        put_le_int32(r + 4, 20 + i);
        for (int c = 0; c < 3; ++c) {
            put_le_double(r + 8 + 8 * c, c + 0.5 * i);
            put_le_double(r + 32 + 8 * c, -c - 0.5 * i);
        }
    }
    write_bytes("stiff/continfo", b);
    std::int32_t n = 0;
    ContactRecord *r = ReadContinfo(job(), &n, 3);
    ASSERT_EQ(n, 2);
    // Records are one-based in memory, so r[2] is the one written with i = 1: node 10 + 1 = 11 and
    // third component 2 + 0.5 = 2.5.
    EXPECT_EQ(r[2].node1, 11);
    EXPECT_EQ(r[2].node2, 21);
    EXPECT_EQ(r[2].direction1[2], 2.5);
    EXPECT_EQ(r[1].direction2[1], -1.0);
    private_free(r);

    const std::string message = "unexpected error reading continfo file 'ReadContinfo'";
    // The damage is limited to the count, while the two records stay intact. A count of 0 is
    // refused as well, so a contact file without records is not valid input.
    auto damaged = b;
    put_le_int32(&damaged[4], 0);
    write_bytes("stiff/continfo", damaged);
    EXPECT_EQ(stop_message([&] { ReadContinfo(job(), &n, 3); }), message);
    put_le_int32(&damaged[4], 3);   // one record more than the file holds
    write_bytes("stiff/continfo", damaged);
    EXPECT_EQ(stop_message([&] { ReadContinfo(job(), &n, 3); }), message);
    put_le_int32(&damaged[4], 0x7FFFFFFF);   // refused before anything is allocated
    write_bytes("stiff/continfo", damaged);
    EXPECT_EQ(stop_message([&] { ReadContinfo(job(), &n, 3); }), message);
    // Six bytes end inside the header, before the count is complete, and give the same message.
    write_bytes("stiff/continfo", std::vector<unsigned char>(6, 0));
    EXPECT_EQ(stop_message([&] { ReadContinfo(job(), &n, 3); }), message);
}

} // namespace
