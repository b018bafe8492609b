// common/fd_transfer.h — whole transfers on operating-system descriptors.
//
// read() and write() may move fewer bytes than asked (signals, pipes, large
// requests); the block routines of the file layer and the big-endian helpers
// want one call to move one whole block.  These loops retry after EINTR and
// continue after short transfers until the block is done, the file ends or
// the call fails.
#pragma once

#include <cstdint>

// Reads up to bytes into buffer; returns the bytes delivered (fewer at the
// end of the file or on an error).  Reports nothing.
std::int64_t handle_read_bytes(int handle, void *buffer, std::int64_t bytes);

// Writes bytes from buffer; returns the bytes written (fewer on an error).
// Reports nothing.
std::int64_t handle_write_bytes(int handle, const void *buffer, std::int64_t bytes);
