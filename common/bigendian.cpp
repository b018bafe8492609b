// common/bigendian.cpp — big-endian transfers of float64, int32 and int16.
#include "common/bigendian.h"

#include "common/fd_transfer.h"

#include <cstring>

namespace {
// Moves numbers between memory and big-endian storage by shifting unsigned values, so the same
// code serves machines of either byte order. Double transfers, by stream or descriptor, run
// through read_staged or write_staged, which convert chunk by chunk and leave the actual byte
// transfer to a small lambda. Integers are converted and moved one at a time. A short transfer
// ends a loop early, and the count of whole values reached so far goes back to the caller. The
// trace flag near the end is shared process-wide state.
constexpr std::int64_t kStage = 256;   // doubles per staging buffer
constexpr std::int64_t kZeroBlock = 1024;

// Copying the 8 bytes with memcpy keeps the exact bit pattern and avoids the undefined behaviour
// of reading a double through an integer pointer.
std::uint64_t bits_of(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    return u;
}

double double_of(std::uint64_t u)
{
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

// The staged block loops shared by the stream and descriptor forms: chunks
// of 256 doubles, byte order reversed while copying, stop at the first chunk
// that does not move whole.  take/give move bytes and return how many moved.
template <typename Take>
std::int64_t read_staged(double *array, std::int64_t count, Take take)
{
    // With 600 doubles the loop takes chunks of 256, 256 and 88; total is both the running result
    // and the index where the next chunk starts.
    unsigned char stage[kStage * 8];
    std::int64_t total = 0;
    for (std::int64_t remaining = count; remaining > 0;) {
        std::int64_t chunk = remaining < kStage ? remaining : kStage;
        // If take delivers 2047 of 2048 bytes, got is 255: those values are stored, the loop ends,
        // and the source already stands past the 7 dropped bytes.
        std::int64_t got = take(stage, chunk * 8) / 8;   // a trailing part of a double is dropped
        for (std::int64_t i = 0; i < got; ++i)
            array[total + i] = get_be_double(stage + 8 * i);
        total += got;
        if (got != chunk)
            break;
        remaining -= chunk;
    }
    return total;
}

template <typename Give>
std::int64_t write_staged(const double *array, std::int64_t count, Give give)
{
    unsigned char stage[kStage * 8];
    std::int64_t total = 0;
    for (std::int64_t remaining = count; remaining > 0;) {
        std::int64_t chunk = remaining < kStage ? remaining : kStage;
        for (std::int64_t i = 0; i < chunk; ++i)
            put_be_double(stage + 8 * i, array[total + i]);
        // Division rounds down, so a double written in part is not counted although some of its
        // bytes may already be in the file.
        std::int64_t put = give(stage, chunk * 8) / 8;
        total += put;
        if (put != chunk)
            break;
        remaining -= chunk;
    }
    return total;
}
} // namespace

void put_be_double(unsigned char *out, double v)
{
    std::uint64_t u = bits_of(v);
    // Filling from out[7] down puts the lowest byte last; 1.0 has the bits 3FF0000000000000 and so
    // starts with the bytes 3F F0.
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<unsigned char>(u & 0xFF);
        u >>= 8;
    }
}

double get_be_double(const unsigned char *in)
{
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u = (u << 8) | in[i];
    return double_of(u);
}

void put_be_int32(unsigned char *out, std::int32_t v)
{
    // Shifting the unsigned form keeps negative values well defined: -2 becomes FF FF FF FE.
    std::uint32_t u = static_cast<std::uint32_t>(v);
    out[0] = static_cast<unsigned char>(u >> 24);
    out[1] = static_cast<unsigned char>(u >> 16);
    out[2] = static_cast<unsigned char>(u >> 8);
    out[3] = static_cast<unsigned char>(u);
}

std::int32_t get_be_int32(const unsigned char *in)
{
    // Each byte is widened to unsigned before its shift, because a byte of 128 or more moved up 24
    // places would not fit a signed int.
    std::uint32_t u = (std::uint32_t(in[0]) << 24) | (std::uint32_t(in[1]) << 16) |
                      (std::uint32_t(in[2]) << 8) | std::uint32_t(in[3]);
    return static_cast<std::int32_t>(u);
}

std::int16_t get_be_int16(const unsigned char *in)
{
    // The narrow unsigned step lets the last cast restore the sign: bytes FF FE give 0xFFFE, which
    // returns as -2.
    std::uint16_t u = static_cast<std::uint16_t>((in[0] << 8) | in[1]);
    return static_cast<std::int16_t>(u);
}

std::int64_t read_doubles(double *array, std::int64_t count, std::FILE *stream)
{
    return read_staged(array, count, [stream](unsigned char *buf, std::int64_t bytes) {
        return static_cast<std::int64_t>(std::fread(buf, 1, static_cast<std::size_t>(bytes), stream));
    });
}

std::int64_t write_doubles(const double *array, std::int64_t count, std::FILE *stream)
{
    return write_staged(array, count, [stream](const unsigned char *buf, std::int64_t bytes) {
        return static_cast<std::int64_t>(std::fwrite(buf, 1, static_cast<std::size_t>(bytes), stream));
    });
}

std::int64_t read_ints(std::int32_t *array, std::int64_t count, std::FILE *stream)
{
    std::int64_t i = 0;
    unsigned char b[4];
    for (; i < count; ++i) {
        // An incomplete value is not stored, so array[i] and the places after it keep their
        // earlier contents.
        if (std::fread(b, 1, 4, stream) != 4)
            break;
        array[i] = get_be_int32(b);
    }
    return i;
}

std::int64_t write_ints(const std::int32_t *array, std::int64_t count, std::FILE *stream)
{
    std::int64_t i = 0;
    unsigned char b[4];
    for (; i < count; ++i) {
        put_be_int32(b, array[i]);
        if (std::fwrite(b, 1, 4, stream) != 4)
            break;
    }
    return i;
}

std::int64_t read_shorts(std::int16_t *array, std::int64_t count, std::FILE *stream)
{
    std::int64_t i = 0;
    unsigned char b[2];
    for (; i < count; ++i) {
        if (std::fread(b, 1, 2, stream) != 2)
            break;
        array[i] = get_be_int16(b);
    }
    return i;
}

std::int64_t handle_read_doubles(double *array, std::int64_t count, int fd)
{
    return read_staged(array, count,
                       [fd](unsigned char *buf, std::int64_t bytes) { return handle_read_bytes(fd, buf, bytes); });
}

std::int64_t handle_write_doubles(const double *array, std::int64_t count, int fd)
{
    return write_staged(array, count,
                        [fd](const unsigned char *buf, std::int64_t bytes) { return handle_write_bytes(fd, buf, bytes); });
}

std::int64_t read_double_array(double *array, std::int64_t count, std::FILE *stream)
{
    return read_doubles(array, count, stream);
}

std::int64_t write_double_array(const double *array, std::int64_t count, std::FILE *stream)
{
    return write_doubles(array, count, stream);
}

static bool zero_block_trace = false;

void set_zero_block_trace(bool on)
{
    zero_block_trace = on;
}

int write_zero_blocks(std::FILE *stream, std::int64_t count, bool trace)
{
    // Either switch is enough: passing false does not silence a trace that was turned on
    // process-wide.
    trace = trace || zero_block_trace;
    static const double zeros[kZeroBlock] = {};
    std::int64_t blocks = count / kZeroBlock;
    // Counting blocks from 1 makes the first trace line appear at block 976, after 975 blocks have
    // been written.
    for (std::int64_t b = 1; b <= blocks; ++b) {
        if (trace && b % 976 == 0) {
            std::fputs("back6\n", stdout);
            std::fflush(stdout);
        }
        if (write_doubles(zeros, kZeroBlock, stream) != kZeroBlock)
            return -1;
    }
    // For a count of 2500, two full blocks cover 2048 values and rest is 452. A negative count
    // gives no blocks and no rest, so the stream is just rewound.
    std::int64_t rest = count % kZeroBlock;
    if (rest > 0 && write_doubles(zeros, rest, stream) != rest)
        return -1;
    std::rewind(stream);
    return 0;
}

void swap_double_bytes(double *value)
{
    unsigned char b[8];
    std::memcpy(b, value, 8);
    // Four swaps of b[i] with b[7 - i] cover all 8 bytes; running on to 8 would swap each pair
    // back.
    for (int i = 0; i < 4; ++i) {
        unsigned char t = b[i];
        b[i] = b[7 - i];
        b[7 - i] = t;
    }
    std::memcpy(value, b, 8);
}
