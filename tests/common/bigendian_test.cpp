// Byte images and block transfers of the big-endian primitives.
#include <gtest/gtest.h>

#include <string>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "common/bigendian.h"

namespace {
// Returns the bytes from the start of the file up to the current position, which serves as the
// length. It therefore has to be called right after writing, and the read leaves the position
// where it was.
std::vector<unsigned char> contents(std::FILE *f)
{
    std::fflush(f);
    long pos = std::ftell(f);
    std::rewind(f);
    std::vector<unsigned char> b(static_cast<std::size_t>(pos));
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
    return b;
}
} // namespace

TEST(BigEndian, ByteImages)
{
    std::FILE *f = std::tmpfile();
    double one = 1.0;
    std::int32_t i1 = 1;
    ASSERT_EQ(write_doubles(&one, 1, f), 1);
    ASSERT_EQ(write_ints(&i1, 1, f), 1);
    // The double 1.0 is 3FF0 followed by six zero bytes, and the integer 1 has its only set bit in
    // the last of its four bytes.
    EXPECT_EQ(contents(f), (std::vector<unsigned char>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    std::fclose(f);

    const unsigned char m2[2] = {0xFF, 0xFE};
    // FFFE is -2 in two's complement, so the sign has to survive the widening.
    EXPECT_EQ(get_be_int16(m2), -2);
    double d = 1.0;
    swap_double_bytes(&d);
    unsigned char raw[8];
    std::memcpy(raw, &d, 8);
    EXPECT_EQ(raw[0], 0x3F);   // host little-endian: reversed image starts with the sign byte
}

TEST(BigEndian, ShortReadsCountWholeValues)
{
    std::FILE *f = std::tmpfile();
    std::vector<double> v(257);
    for (int i = 0; i < 257; ++i)
        v[i] = i * 0.5 - 3.0;
    ASSERT_EQ(write_doubles(v.data(), 257, f), 257);
    // The file is now 257 * 8 + 1 = 2057 bytes long. Asking for 300 values runs past the end, and
    // the odd byte must not count as a value.
    std::fputc(0x11, f);   // a trailing part of a double
    std::rewind(f);
    std::vector<double> r(300);
    EXPECT_EQ(read_doubles(r.data(), 300, f), 257);
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(r[i], v[i]);
    std::fclose(f);
}

TEST(BigEndian, ZeroBlocksAndCounts)
{
    // The writer works in blocks of 1024 doubles, so the counts cover an empty file, less than a
    // block, exactly one block, one value more, and several blocks with a remainder.
    for (std::int64_t n : {0, 1, 1024, 1025, 3000}) {
        std::FILE *f = std::tmpfile();
        ASSERT_EQ(write_zero_blocks(f, n), 0);
        EXPECT_EQ(std::ftell(f), 0);   // rewound
        std::fseek(f, 0, SEEK_END);
        EXPECT_EQ(std::ftell(f), 8 * n);
        std::fclose(f);
    }
    std::FILE *f = std::tmpfile();
    // A count of zero or less returns 0 before the buffer is used, so a null pointer is allowed
    // here.
    EXPECT_EQ(write_doubles(nullptr, 0, f), 0);
    EXPECT_EQ(read_ints(nullptr, -1, f), 0);
    std::fclose(f);
}

TEST(BigEndian, HandleTransfersRoundTrip)
{
    std::FILE *f = std::tmpfile();
    // All transfers go through the descriptor and none through the stream, so no stdio buffer can
    // get out of step with the file position.
    int fd = fileno(f);
    std::vector<double> v(1000);
    for (int i = 0; i < 1000; ++i)
        v[i] = 1.0 / (i + 1);
    ASSERT_EQ(handle_write_doubles(v.data(), 1000, fd), 1000);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    std::vector<double> r(1000);
    ASSERT_EQ(handle_read_doubles(r.data(), 1000, fd), 1000);
    EXPECT_EQ(r, v);
    std::fclose(f);
}

// The "-debug" trace: "back6" before blocks 976, 1952, ... of every caller
// once the process-wide switch is on, and nothing while it is off.
TEST(BigEndian, ZeroBlockTraceBeforeEvery976thBlock)
{
    for (bool on : {false, true}) {
        set_zero_block_trace(on);
        std::FILE *f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        testing::internal::CaptureStdout();
        // 1952 full blocks reach the traced blocks 976 and 1952, which gives two lines. The five
        // extra values add a partial block that prints nothing.
        const int rc = write_zero_blocks(f, 1952 * 1024 + 5);
        const std::string out = testing::internal::GetCapturedStdout();
        std::fclose(f);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(out, on ? "back6\nback6\n" : "");
    }
    // The switch holds for the whole process, so leaving it on would add trace lines to later
    // tests.
    set_zero_block_trace(false);
}
