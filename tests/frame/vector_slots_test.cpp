// Vector slots of LOADS, DISPLS and VECTORS on 64-bit handle offsets and in
// the in-memory job block.
#include "result_job_fixture.h"

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "solver/frame/memjob.h"
#include "solver/frame/vector_slots.h"

namespace {

// Element i holds base + i, so a shifted copy shows in the values: vec(3, 10.0) is -99, 11, 12,
// 13. The -99 would stand out if the unused element were ever written.
std::vector<double> vec(std::int32_t n, double base)
{
    std::vector<double> v(static_cast<std::size_t>(n) + 1, -99.0);   // element 0 not used
    for (std::int32_t i = 1; i <= n; ++i)
        v[static_cast<std::size_t>(i)] = base + i;
    return v;
}

using VectorSlots = ResultJob;

TEST_F(VectorSlots, SlotOffsetsAndOutOfOrderAccess)
{
    const std::string path = file("stiff/loads");
    FileHandle h = kNoHandle;
    handle_fileopen(h, path, FileAccess::read_write, FileCreation::create_always);
    HandleGuard guard(h);
    const auto third = vec(1000, 3000.0), first = vec(1000, 1000.0);
    // Slot 3 goes first into an empty file, so its place must follow from the slot number, (3 - 1)
    // x 1000 x 8 = 16000, and not from the current end of the file.
    ASSERT_EQ(write_load_slot(h, 3, 1000, third.data()), 0);
    ASSERT_EQ(write_vector_slot(h, 1, 1000, first.data()), 0);
    std::vector<double> back(1001, 0.0);
    read_load_slot(h, 3, 1000, back.data());
    // Element 0 is left out because the readers do not fill it: back keeps 0.0 there while third
    // has -99.
    EXPECT_EQ(std::vector<double>(back.begin() + 1, back.end()), std::vector<double>(third.begin() + 1, third.end()));
    // With a file handle, type 3 reads slot 1 as usual. The last value is 1000 + 1000 = 2000.
    read_result_vector(h, 1, 1000, back.data(), 3);
    EXPECT_EQ(back[1000], 2000.0);
    // The handle is closed before the file is opened again by path to look at its bytes.
    guard.close();

    // vector 3 of length 1000 is bytes 16000 to 23999, big-endian
    const auto b = bytes_of("stiff/loads");
    ASSERT_EQ(b.size(), 24000u);
    EXPECT_EQ(get_be_double(&b[16000]), 3001.0);
    EXPECT_EQ(get_be_double(&b[23992]), 4000.0);
    EXPECT_EQ(get_be_double(&b[8000]), 0.0);   // vector 2 never written
}

TEST_F(VectorSlots, OffsetsBeyondFourGigabytes)
{
    const std::string path = file("stiff/vectors");
    FileHandle h = kNoHandle;
    handle_fileopen(h, path, FileAccess::read_write, FileCreation::create_always);
    HandleGuard guard(h);
    // vector 600001 of length 1000 starts at byte 4.8e9: past 2^32
    const std::int32_t k = 600001, n = 1000;
    const auto v = vec(n, 0.5);
    write_vector_slot(h, k, n, v.data());
    std::vector<double> back(n + 1, 0.0);
    read_vector_slot(h, k, n, back.data());
    guard.close();
    EXPECT_EQ(back[1], 1.5);
    EXPECT_EQ(back[1000], 1000.5);
    // The cast comes first so that the product is formed in 64 bits; k x n still fits an int, but
    // times 8 it does not.
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(k) * n * 8);
}

TEST_F(VectorSlots, InlineTables)
{
    // The run context keeps a raw pointer to this block, and the block keeps pointers to the
    // tables below, so all of them must stay alive and in place during the calls.
    std::vector<std::int64_t> block(kMemjobSlots, 0);
    run_context.memjob = block.data();
    run_context.inline_job = 1;
    std::vector<double> loads(2 * 3, 0.0), displs(2 * 3, 0.0), vectors(2 * 3, 0.0);
    // Each table entry points at the first value of a slot, with no unused element. Element 1 of
    // the caller's vector therefore goes to element 0 of the slot.
    double *load_table[2] = {&loads[0], &loads[3]};
    double *displ_table[2] = {&displs[0], &displs[3]};
    double *vector_table[2] = {&vectors[0], &vectors[3]};
    memjob_set_pointer(block.data(), memjob_slot::loads_table, load_table);
    memjob_set_pointer(block.data(), memjob_slot::displs_table, displ_table);
    memjob_set_pointer(block.data(), memjob_slot::vectors_table, vector_table);

    const auto a = vec(3, 10.0), c = vec(3, 20.0);
    write_load_slot(kNoHandle, 2, 3, a.data());
    // Slot 2 of length 3 fills places 3 to 5, and the -99 in element 0 is not copied.
    EXPECT_EQ(loads, (std::vector<double>{0, 0, 0, 11, 12, 13}));
    write_vector_slot(kNoHandle, 1, 3, c.data());
    EXPECT_EQ(vectors[0], 21.0);
    // The displacement is placed directly in memory: index 3 is the first value of slot 2, which
    // the type 1 read below returns as back[1].
    displs[3] = 7.0;

    std::vector<double> back(4, -1.0);
    read_load_slot(kNoHandle, 2, 3, back.data());
    EXPECT_EQ(back, (std::vector<double>{-1, 11, 12, 13}));
    // In the job block the last argument picks the table: 1 takes the displacements and 2 the
    // vectors.
    read_result_vector(kNoHandle, 2, 3, back.data(), 1);
    EXPECT_EQ(back[1], 7.0);
    read_result_vector(kNoHandle, 1, 3, back.data(), 2);
    EXPECT_EQ(back[1], 21.0);
    const auto kept = back;
    // Unlike the read through a file handle, type 3 has no table here, yet the call still returns
    // 0.
    EXPECT_EQ(read_result_vector(kNoHandle, 1, 3, back.data(), 3), 0);
    EXPECT_EQ(back, kept);   // type 3 copies nothing
}

} // namespace
