// common/bigendian.h — most-significant-byte-first numbers in stream and
// handle files, whatever the machine's byte order.
//
// Stream work files (vector slots, skyline columns, free list, prescribed
// and suppressed freedoms) and every data-version-2 model file store float64,
// int32 and int16 values big-endian.  Doubles move through a staging buffer
// of 256 values (one runtime call per 2048 bytes); the int routines move one
// value per call.  Every routine returns the number of values actually
// transferred; a count of 0 or less transfers nothing.  Callers compare the
// result with their count and report in their own words.
#pragma once

#include <cstdint>
#include <cstdio>

// Byte images of single values (big-endian), for field-by-field encoders.
void put_be_double(unsigned char *out, double v);
double get_be_double(const unsigned char *in);
void put_be_int32(unsigned char *out, std::int32_t v);
std::int32_t get_be_int32(const unsigned char *in);
std::int16_t get_be_int16(const unsigned char *in);

std::int64_t read_doubles(double *array, std::int64_t count, std::FILE *stream);
std::int64_t write_doubles(const double *array, std::int64_t count, std::FILE *stream);
std::int64_t read_ints(std::int32_t *array, std::int64_t count, std::FILE *stream);
std::int64_t write_ints(const std::int32_t *array, std::int64_t count, std::FILE *stream);
std::int64_t read_shorts(std::int16_t *array, std::int64_t count, std::FILE *stream);

// The same transfers through an operating-system file descriptor at its
// current position.
std::int64_t handle_read_doubles(double *array, std::int64_t count, int fd);
std::int64_t handle_write_doubles(const double *array, std::int64_t count, int fd);

// The names under which the vector-file routines move their slots.
std::int64_t read_double_array(double *array, std::int64_t count, std::FILE *stream);
std::int64_t write_double_array(const double *array, std::int64_t count, std::FILE *stream);

// Writes count zero doubles in blocks of 1024, then rewinds the stream.
// Returns 0, or -1 on a short write.  With trace on (the argument, or the
// process-wide switch below), prints "back6" to standard output before every
// 976th block.
int write_zero_blocks(std::FILE *stream, std::int64_t count, bool trace = false);

// The process-wide trace switch of write_zero_blocks; the solver sets it from
// option "-debug" for each run, so that every caller traces alike.
void set_zero_block_trace(bool on);

// Reverses the 8 bytes of one float64 in place.
void swap_double_bytes(double *value);
