// common/little_endian.h — least-significant-byte-first field encoders for
// the headed binary files (FileHeader, compact matrices, sparse factors,
// contact records).  Files are written field by field through these, never
// by dumping structures.
#pragma once

#include <cstdint>
#include <cstring>

// Shifts on unsigned integers fix the byte order whatever the host's own, and floating-point
// values pass through the integer routines as bit patterns. Nothing here checks a length: the
// caller provides 4 or 8 bytes, at any alignment.
inline void put_le_int32(unsigned char *out, std::int32_t v)
{
    std::uint32_t u = static_cast<std::uint32_t>(v);
    out[0] = static_cast<unsigned char>(u);
    out[1] = static_cast<unsigned char>(u >> 8);
    out[2] = static_cast<unsigned char>(u >> 16);
    out[3] = static_cast<unsigned char>(u >> 24);
}

inline std::int32_t get_le_int32(const unsigned char *in)
{
    // Each byte is widened before its shift; a plain byte promotes to int, where 0x80 << 24 would
    // reach the sign bit. FE FF FF FF gives 0xFFFFFFFE, hence -2.
    std::uint32_t u = std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8) |
                      (std::uint32_t(in[2]) << 16) | (std::uint32_t(in[3]) << 24);
    return static_cast<std::int32_t>(u);
}

inline void put_le_int64(unsigned char *out, std::int64_t v)
{
    std::uint64_t u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<unsigned char>(u & 0xFF);
        u >>= 8;
    }
}

inline std::int64_t get_le_int64(const unsigned char *in)
{
    std::uint64_t u = 0;
    // Starts at the top byte, so 01 02 followed by six zeros gives 0x0201 = 513.
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | in[i];
    return static_cast<std::int64_t>(u);
}

inline void put_le_double(unsigned char *out, double v)
{
    std::uint64_t u;
    // Copies the bits without converting the value or breaking aliasing rules; 1.0 ends in bytes
    // F0 3F.
    std::memcpy(&u, &v, 8);
    put_le_int64(out, static_cast<std::int64_t>(u));
}

inline double get_le_double(const unsigned char *in)
{
    std::uint64_t u = static_cast<std::uint64_t>(get_le_int64(in));
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

inline void put_le_float(unsigned char *out, float v)
{
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    put_le_int32(out, static_cast<std::int32_t>(u));
}

inline float get_le_float(const unsigned char *in)
{
    std::uint32_t u = static_cast<std::uint32_t>(get_le_int32(in));
    float v;
    // Bytes 00 00 80 3F arrive as 0x3F800000, which is 1.0f.
    std::memcpy(&v, &u, 4);
    return v;
}
