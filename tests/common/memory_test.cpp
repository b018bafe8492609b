// Zero-filled allocation, the overflow guard and the unbuffered pre-sizing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/memory.h"
#include "support/error_capture.h"

// Checks the allocation wrappers, which take a count and an element size, hand out zeroed memory
// and report a request they cannot meet through ErrorCapture while returning null. Blocks move
// from private_calloc through private_recalloc to private_free, and after a resize only the
// returned pointer may be used. The last test writes real files and reads back their size and
// contents.
TEST(Memory, CallocIsZeroAndRecallocZeroesTheAddedBytes)
{
    auto *p = static_cast<unsigned char *>(private_calloc(100, 8));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 800; ++i)
        ASSERT_EQ(p[i], 0);
    for (int i = 0; i < 800; ++i)
        p[i] = 0xAB;
    // Grows the block from 800 to 8000 bytes. The old size is not passed, so the allocator itself
    // has to know where the added bytes begin.
    p = static_cast<unsigned char *>(private_recalloc(p, 1000, 8));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[799], 0xAB);
    for (int i = 800; i < 8000; ++i)
        ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(private_free(p), 1);
}

// A shrink that stays in place leaves the old bytes behind the new end; a
// later growth into them must still hand out zeros.
TEST(Memory, RecallocAfterAShrinkZeroesTheRegrownBytes)
{
    // Size 24 goes to 10 and back to 24: bytes 0 to 9 must still be 0xFF, and bytes 10 to 23 must
    // be zero although they held 0xFF before.
    for (std::int64_t size : {24, 40, 1000}) {
        auto *p = static_cast<unsigned char *>(private_calloc(size, 1));
        ASSERT_NE(p, nullptr);
        for (std::int64_t i = 0; i < size; ++i)
            p[i] = 0xFF;
        p = static_cast<unsigned char *>(private_recalloc(p, size - 14, 1));
        ASSERT_NE(p, nullptr);
        p = static_cast<unsigned char *>(private_recalloc(p, size, 1));
        ASSERT_NE(p, nullptr);
        for (std::int64_t i = 0; i < size - 14; ++i)
            ASSERT_EQ(p[i], 0xFF) << size << " " << i;
        for (std::int64_t i = size - 14; i < size; ++i)
            ASSERT_EQ(p[i], 0) << size << " " << i;
        private_free(p);
    }
}

TEST(Memory, OverflowingProductIsReportedNotWrapped)
{
    ErrorCapture capture;
    // 2^33 x 2^31 does not fit in 64 bits; a 32-bit product would wrap to 0.
    void *p = private_calloc(std::int64_t(1) << 33, std::int64_t(1) << 31);
    EXPECT_EQ(p, nullptr);
    // The message gives the true product 2^64, which is one more than an unsigned 64-bit integer
    // can hold.
    EXPECT_EQ(capture.last, "Cannot allocate 18446744073709551616 bytes ! 'private_calloc'");
    // A negative count is refused with a report of its own, which makes the count 2.
    EXPECT_EQ(private_calloc(-1, 8), nullptr);
    EXPECT_EQ(capture.count, 2);
}

TEST(Memory, CheckMallocSize)
{
    ErrorCapture capture;
    // 3 x 2^31 is 6442450944, beyond 32 bits, and must come back unchanged and without a report.
    EXPECT_EQ(check_malloc_size(std::int64_t(3) << 31), std::int64_t(3) << 31);
    EXPECT_EQ(capture.count, 0);
    EXPECT_EQ(check_malloc_size(-5), -1);
    EXPECT_EQ(capture.last, "Unexpected error, parameter too big for 'malloc' 'check_malloc_size'");
}

TEST(Memory, ProbeOfZeroGivesTheLimit)
{
    EXPECT_EQ(probe_largest_block(0), 200000u);
    EXPECT_EQ(probe_largest_block(250000), 400000u);
}

TEST(Memory, UnbuffPreallocSizesFileExactly)
{
    auto dir = std::filesystem::temp_directory_path() / "travo_prealloc_test";
    std::filesystem::create_directories(dir);
    // The length counts units of 8 bytes, so 300000 gives a file of 2400000 bytes and 0 an empty
    // one. Every round reuses the same file name, so an existing file has to be resized.
    for (std::uint64_t n : {std::uint64_t(0), std::uint64_t(1), std::uint64_t(1000), std::uint64_t(300000)}) {
        auto f = dir / "k.bin";
        ASSERT_EQ(private_unbuff_prealloc(f.c_str(), n, 1), 0) << n;
        ASSERT_EQ(std::filesystem::file_size(f), 8 * n);
        std::ifstream in(f, std::ios::binary);
        std::vector<char> bytes(8 * n);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        for (char c : bytes)
            ASSERT_EQ(c, 0);
    }
    // A missing parent folder is not created but answered with -2.
    EXPECT_EQ(private_unbuff_prealloc((dir / "no/such/dir/k.bin").c_str(), 10, 1), -2);
    std::filesystem::remove_all(dir);
}
