// solver/frame/slot_file_io.cpp — exact transfers, positioning and the body
// reservation of the headed result files (see slot_file_io.h).  The body of
// a slot file is reserved by setting the end of the file, so the file system
// supplies the zeros of the unwritten slots without writing them.
#include "solver/frame/slot_file_io.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "solver/frame/messages.h"

bool slot_read(FileHandle handle, void *buffer, std::int64_t bytes)
{
    return bytes >= 0 && handle_read_bytes(handle, buffer, bytes) == bytes;
}

bool slot_write(FileHandle handle, const void *buffer, std::int64_t bytes)
{
    return bytes >= 0 && handle_write_bytes(handle, buffer, bytes) == bytes;
}

bool slot_seek(FileHandle handle, std::int64_t offset)
{
    return offset >= 0 && handle_seek(handle, offset, SEEK_SET) == offset;
}

bool slot_set_end(FileHandle handle, std::int64_t end)
{
    return end >= 0 && ::ftruncate(handle, static_cast<off_t>(end)) == 0 && slot_seek(handle, end);
}

std::int64_t slot_product(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d)
{
    if (a < 0 || b < 0 || c < 0 || d < 0)
        return -1;
    std::int64_t p = 0;
    if (__builtin_mul_overflow(a, b, &p) || __builtin_mul_overflow(p, c, &p) || __builtin_mul_overflow(p, d, &p))
        return -1;
    return p;
}

std::int64_t slot_file_size(FileHandle handle)
{
    struct stat st;
    if (::fstat(handle, &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::string path_message(const char *format, const std::string &path)
{
    char buf[700];
    std::snprintf(buf, sizeof buf, format, path.c_str());
    return buf;
}

std::string value_path_message(const char *format, std::int32_t value, const std::string &path)
{
    char buf[700];
    std::snprintf(buf, sizeof buf, format, static_cast<int>(value), path.c_str());
    return buf;
}

void stop_closing(HandleGuard &file, const std::string &text, const char *routine)
{
    file.close();
    stop_with_error_named(text.c_str(), routine);
}
