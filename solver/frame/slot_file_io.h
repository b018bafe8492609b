// solver/frame/slot_file_io.h — small helpers of the result and work file
// readers and writers on top of the handle layer: exact transfers that
// answer true or false, absolute positioning, the reservation of a slot
// file's body, the file's size, and the stop that closes the file first.
#pragma once

#include <cstdint>
#include <string>

#include "common/file_layer.h"

// Exactly bytes at the current position; false on a short transfer.
bool slot_read(FileHandle handle, void *buffer, std::int64_t bytes);
bool slot_write(FileHandle handle, const void *buffer, std::int64_t bytes);

// Moves to an absolute byte offset; false when that fails or offset < 0.
bool slot_seek(FileHandle handle, std::int64_t offset);

// Sets the end of the file at the byte offset end (extended bytes read as
// zeros) and positions the file there; false when that fails or end < 0.
bool slot_set_end(FileHandle handle, std::int64_t end);

// a x b x c x d in 64 bits, or -1 when a factor is negative or the product
// does not fit (a reservation no file could hold).
std::int64_t slot_product(std::int64_t a, std::int64_t b, std::int64_t c = 1, std::int64_t d = 1);

// Length of the open file in bytes, or -1.
std::int64_t slot_file_size(FileHandle handle);

// The message of format for one path ("%s"), or for a stored value ("%d")
// and the path ("%s"), as the file messages of these files show them.
std::string path_message(const char *format, const std::string &path);
std::string value_path_message(const char *format, std::int32_t value, const std::string &path);

// Closes the file, then stops the run with text named routine.
[[noreturn]] void stop_closing(HandleGuard &file, const std::string &text, const char *routine);
