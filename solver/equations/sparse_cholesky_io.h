// solver/equations/sparse_cholesky_io.h — little-endian float64 blocks of
// the sparse Cholesky files (factor, scratch file, vector files) through
// descriptors: one logical transfer per block, by the file layer's
// full-transfer loops, converted only on a big-endian machine.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "common/fd_transfer.h"
#include "common/little_endian.h"

// Writes count doubles; returns the bytes written.
inline std::int64_t spchol_write_doubles(int fd, const double *values, std::int64_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        return handle_write_bytes(fd, values, 8 * count);
    } else {
        std::vector<unsigned char> bytes(1 << 20);
        std::int64_t done = 0;
        while (done < count) {
            const std::int64_t part = std::min<std::int64_t>(count - done, (1 << 20) / 8);
            for (std::int64_t i = 0; i < part; ++i)
                put_le_double(bytes.data() + 8 * i, values[done + i]);
            const std::int64_t put = handle_write_bytes(fd, bytes.data(), 8 * part);
            if (put != 8 * part)
                return 8 * done + put;
            done += part;
        }
        return 8 * count;
    }
}

// Reads count doubles; returns the bytes read.
inline std::int64_t spchol_read_doubles(int fd, double *values, std::int64_t count)
{
    const std::int64_t got = handle_read_bytes(fd, values, 8 * count);
    if constexpr (std::endian::native != std::endian::little)
        for (std::int64_t i = 0; i < got / 8; ++i)
            values[i] = get_le_double(reinterpret_cast<const unsigned char *>(values + i));
    return got;
}
