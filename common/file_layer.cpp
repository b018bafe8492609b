// common/file_layer.cpp — handle opens with retry, FileHeader, counted
// strings, positioned double blocks and the "input" stream opens.
//
// Messages are formatted into std::string (paths may be long) and handed to
// the installed error routine; after it returns, the routine returns its
// failure value.  Handle transfers loop over short reads/writes and EINTR so
// that one call moves one whole block.
#include "common/file_layer.h"

#include "common/bigendian.h"
#include "common/error_routine.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "platform/message_sink.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Opens files, checks their headers and moves strings and blocks of doubles, by descriptor or by
// stream. A descriptor file is opened first, then its header is written or checked from the
// current position, and blocks are then reached by offsets counted in doubles from the file start.
// Most failures pass through the error routine, which may not return; where it does, the function
// hands back its own failure value. The stream forms of the counted strings, copy_file,
// TestOpenFile and handle_seek leave reporting to their callers.
std::string format_path_message(const char *before, const std::string &path, const char *after)
{
    return std::string(before) + path + after;
}

void report(const std::string &text, const char *routine)
{
    call_error_routine(text.c_str(), routine);
}

// A path that cannot be examined counts as no folder, so a missing file goes on to the open call,
// which then fails in the usual way.
bool is_folder(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Resetting fd makes a second call harmless; without it the same number, perhaps reused by a later
// open, would be closed again.
void HandleGuard::close()
{
    if (fd != kNoHandle) {
        platform_close(fd);
        fd = kNoHandle;
    }
}

// Clearing the pointer matters because closing a stream twice is undefined behaviour.
void StreamGuard::close()
{
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
    }
}

// -- opening and testing --

FileHandle HandleOpenFile(const std::string &path, FileAccess access, FileCreation creation)
{
    int fd = platform_open_exclusive_retry(path.c_str(), access, creation, 1000);
    if (fd < 0) {
        // errno is saved before the message is built, since the string work may change it.
        int e = errno;
        report("can't open " + path + "\n(Error:" + std::to_string(e) + ")", "HandleOpenFile");
        return kNoHandle;
    }
    return fd;
}

void handle_fileopen(FileHandle &handle, const std::string &path, FileAccess access, FileCreation creation)
{
    handle = platform_open_exclusive(path.c_str(), access, creation);
    if (handle < 0) {
        // Any negative result is turned into kNoHandle before reporting, so the caller's variable
        // holds the agreed value whether or not the error routine returns.
        handle = kNoHandle;
        report("can't open " + path, "handle_fileopen");
    }
}

// Tests by really opening an existing file for reading and closing it at once, so -1 covers a file
// that exists but cannot be opened as well as a missing one.
int TestOpenFile(const std::string &path)
{
    int fd = platform_open_exclusive(path.c_str(), FileAccess::read, FileCreation::open_existing);
    if (fd < 0)
        return -1;
    platform_close(fd);
    return 0;
}

void fileopen(std::FILE *&stream, const std::string &path, const char *mode)
{
    // A folder opens as a stream on Linux but is no file of the job.
    stream = is_folder(path) ? nullptr : std::fopen(path.c_str(), mode);
    if (!stream)
        report("can't open " + path, "fileopen");
}

// Shared body of the binary and text opens. A wrong folder is reported under own_name, the wrapper
// itself, whereas a failed open is reported under routine, the name the caller passed in.
static std::FILE *open_dir_textfile(const std::string &job, const std::string &key, const char *folder,
                                    const char *routine, std::int32_t data_version, const char *mode,
                                    const char *own_name)
{
    // The null test must come first because strcmp may not be given a null pointer.
    if (!folder || std::strcmp(folder, "INPUT") != 0) {
        call_error_routine("unexpected error", own_name);
        return nullptr;
    }
    std::string path;
    make_input_filename(path, job, key, data_version);
    // An empty path means no name was produced; the open is skipped and nothing further is
    // reported here.
    if (path.empty())
        return nullptr;
    std::FILE *f = is_folder(path) ? nullptr : std::fopen(path.c_str(), mode);
    if (!f)
        report(format_path_message("Cannot open file '", path, "'"), routine);
    return f;
}

std::FILE *BinOpenDirTextfile(const std::string &job, const std::string &key, const char *folder,
                              const char *routine, std::int32_t data_version)
{
    return open_dir_textfile(job, key, folder, routine, data_version, "rb", "BinOpenDirTextfile");
}

std::FILE *TxtOpenDirTextfile(const std::string &job, const std::string &key, const char *folder,
                              const char *routine, std::int32_t data_version)
{
    return open_dir_textfile(job, key, folder, routine, data_version, "r", "TxtOpenDirTextfile");
}

// Returns 1 for success and 0 for failure, unlike the 0 and -1 used by the header and string
// routines.
int copy_file(const std::string &source, const std::string &target)
{
    if (is_folder(source))
        return 0;
    std::FILE *in = std::fopen(source.c_str(), "rb");
    if (!in)
        return 0;
    StreamGuard gin(in);
    std::FILE *out = std::fopen(target.c_str(), "wb");
    if (!out)
        return 0;
    StreamGuard gout(out);
    std::vector<unsigned char> buf(1 << 20);
    for (;;) {
        std::size_t n = std::fread(buf.data(), 1, buf.size(), in);
        // Whatever was read is written before the short-read test, so the last partial block is
        // not lost. A file of exactly 1048576 bytes needs a second pass, which reads 0 bytes and
        // ends the loop.
        if (n > 0 && std::fwrite(buf.data(), 1, n, out) != n)
            return 0;
        if (n < buf.size())
            break;
    }
    // A short read can mean the end of the file or a read error, and this test tells them apart.
    if (std::ferror(in))
        return 0;
    // The guard gives up the stream so that it is closed once, here, where the result can be
    // checked: buffered bytes may be written out only at fclose, and a full disk may show up only
    // then.
    gout.stream = nullptr;
    return std::fclose(out) == 0 ? 1 : 0;
}

// -- header --

int WriteFileHeader(FileHandle handle, const std::string &path, std::int32_t data_version, std::int32_t ct)
{
    unsigned char h[kFileHeaderSize];
    // The magic fills bytes 0 to 10, followed by data_version at 11, ct at 15 and the end word at
    // 19, each 4 bytes long. ReadAndCheckFileHeader uses the same offsets, so both must change
    // together.
    std::memcpy(h, kFileHeaderMagic, 11);
    put_le_int32(h + 11, data_version);
    put_le_int32(h + 15, ct);
    put_le_int32(h + 19, kFileHeaderEndWord);
    // Cleared so that a nonzero value after the write belongs to this write and not to some
    // earlier call.
    errno = 0;
    std::int64_t n = handle_write_bytes(handle, h, kFileHeaderSize);
    if (n != kFileHeaderSize) {
        // The write call itself failed on the magic: a message box first.
        if (n < 11 && errno != 0) {
            std::string box = "error:" + std::to_string(errno);
            platform_message_box(box.c_str());
        }
        report(format_path_message("Error writing header of file '", path, "'"), "WriteFileHeader");
        return -1;
    }
    return 0;
}

int ReadAndCheckFileHeader(FileHandle handle, const std::string &path, std::int32_t data_version, std::int32_t ct)
{
    unsigned char h[kFileHeaderSize];
    std::int64_t n = handle_read_bytes(handle, h, kFileHeaderSize);
    // -- a file without the full header is taken for a version-2 file --
    if (n != kFileHeaderSize || std::memcmp(h, kFileHeaderMagic, 11) != 0 ||
        get_le_int32(h + 19) != kFileHeaderEndWord) {
        report(format_path_message("old DataVersion (2) in file '", path, "'"), "ReadAndCheckFileHeader");
        return -1;
    }
    // -- the kind is tested before the version --
    if (get_le_int32(h + 15) != ct) {
        report(format_path_message("wrong content type in file '", path, "'"), "ReadAndCheckFileHeader");
        return -1;
    }
    // A file with both a wrong kind and a wrong version has already been rejected for its kind. On
    // success the handle stands just behind the header.
    std::int32_t file_version = get_le_int32(h + 11);
    if (file_version != data_version) {
        report("wrong DataVersion (" + std::to_string(file_version) + " instead of " +
                   std::to_string(data_version) + ") in file '" + path + "'",
               "ReadAndCheckFileHeader");
        return -1;
    }
    return 0;
}

// -- counted strings --

int HandleOutputString(FileHandle handle, const char *text)
{
    const char *t = text ? text : "";
    std::size_t n = std::strlen(t);
    std::vector<unsigned char> buf(4 + n);
    put_le_int32(buf.data(), static_cast<std::int32_t>(n));
    std::memcpy(buf.data() + 4, t, n);
    // The size limit is tested before the write, so a length that does not fit the 4-byte field
    // puts nothing in the file.
    if (n > INT32_MAX || handle_write_bytes(handle, buf.data(), static_cast<std::int64_t>(buf.size())) !=
                             static_cast<std::int64_t>(buf.size())) {
        report(std::string("cannot write string '") + t + "' to file", "HandleOutputString");
        return -1;
    }
    return 0;
}

int HandleEnterString(FileHandle handle, char *buffer, std::int64_t buffer_size)
{
    if (buffer && buffer_size > 0)
        buffer[0] = '\0';
    unsigned char len[4];
    if (handle_read_bytes(handle, len, 4) == 4) {
        std::int32_t n = get_le_int32(len);
        // -- the stored length must fit the caller's buffer with its zero byte --
        if (buffer && n >= 0 && static_cast<std::int64_t>(n) + 1 <= buffer_size &&
            handle_read_bytes(handle, buffer, n) == n) {
            buffer[n] = '\0';
            return 0;
        }
    }
    // Cleared again because a failed text read may have left some characters in the buffer.
    if (buffer && buffer_size > 0)
        buffer[0] = '\0';
    call_error_routine("cannot read string from file", "HandleEnterString");
    return -1;
}

// The stream form stores its length big-endian, while HandleOutputString uses the little-endian
// helper, so a string must be read back by the matching routine.
int put_counted_string(std::FILE *stream, const char *text)
{
    const char *t = text ? text : "";
    std::size_t n = std::strlen(t);
    if (n > INT32_MAX)
        return -1;
    unsigned char len[4];
    put_be_int32(len, static_cast<std::int32_t>(n));
    if (std::fwrite(len, 1, 4, stream) != 4 || std::fwrite(t, 1, n, stream) != n)
        return -1;
    return 0;
}

int get_counted_string(std::FILE *stream, char *buffer, std::int64_t buffer_size)
{
    if (buffer && buffer_size > 0)
        buffer[0] = '\0';
    unsigned char len[4];
    if (std::fread(len, 1, 4, stream) != 4)
        return -1;   // truncated file: the reader's read error
    std::int32_t n = get_be_int32(len);
    // When the length is refused, the stream stays just behind the length field and the text is
    // not skipped.
    if (!buffer || n < 0 || static_cast<std::int64_t>(n) + 1 > buffer_size)
        return -1;   // a length that does not fit the buffer
    if (std::fread(buffer, 1, static_cast<std::size_t>(n), stream) != static_cast<std::size_t>(n)) {
        buffer[0] = '\0';
        return -1;
    }
    buffer[n] = '\0';
    return 0;
}

// -- positioned blocks --

std::int64_t readpart(std::FILE *stream, std::int64_t offset, std::int64_t count, double *array)
{
    std::fflush(stream);
    // The bound on offset is checked before the multiplication by 8, which could otherwise
    // overflow.
    if (offset < 0 || offset > INT64_MAX / 8 || ::fseeko(stream, static_cast<off_t>(offset * 8), SEEK_SET) != 0) {
        call_error_routine("data read error 1", "readpart");
        return 0;
    }
    // The seek has already happened, so even an empty request moves the stream and reports a bad
    // offset.
    if (count <= 0)
        return 0;
    std::int64_t got = read_doubles(array + 1, count, stream);
    if (got != count)
        call_error_routine("data read error 2", "readpart");
    return got;
}

std::int64_t writepart(std::FILE *stream, std::int64_t offset, std::int64_t count, const double *array)
{
    std::fflush(stream);
    if (offset < 0 || offset > INT64_MAX / 8 || ::fseeko(stream, static_cast<off_t>(offset * 8), SEEK_SET) != 0) {
        call_error_routine("data write error 1", "writepart");
        return 0;
    }
    if (count <= 0)
        return 0;
    // The values come from array[1] on. A full count means the stream accepted them; they may stay
    // in its buffer until a flush or close.
    std::int64_t put = write_doubles(array + 1, count, stream);
    if (put != count)
        call_error_routine("data write error 2", "writepart");
    return put;
}

// The range tests short-circuit, so a bad offset leaves the descriptor's position unchanged. A
// descriptor that cannot seek, such as a pipe, also gives false.
static bool seek_doubles(FileHandle handle, std::int64_t offset)
{
    return offset >= 0 && offset <= INT64_MAX / 8 && ::lseek(handle, static_cast<off_t>(offset * 8), SEEK_SET) >= 0;
}

// Positions and then reads in two steps on the descriptor's shared file position, so two threads
// must not use one handle this way at the same time.
std::int64_t handle_readpart(FileHandle handle, std::int64_t offset, std::int64_t count, double *array)
{
    if (!seek_doubles(handle, offset)) {
        call_error_routine("unexpected error 2", "handle_readpart");
        return 0;
    }
    if (count <= 0)
        return 0;
    std::int64_t got = handle_read_doubles(array + 1, count, handle);
    if (got != count)
        call_error_routine("data read error 3", "handle_readpart");
    return got;
}

// The 0-based twin of handle_readpart: the first value goes to array[0], so count places are
// enough instead of count + 1.
std::int64_t handle_readpart0(FileHandle handle, std::int64_t offset, std::int64_t count, double *array)
{
    if (!seek_doubles(handle, offset)) {
        call_error_routine("unexpected error 2", "handle_readpart");
        return 0;
    }
    if (count <= 0)
        return 0;
    std::int64_t got = handle_read_doubles(array, count, handle);
    if (got != count)
        call_error_routine("data read error 3", "handle_readpart0");
    return got;
}

// Takes values from array[1] to array[count]; after a short write the return value tells how many
// whole doubles went out.
std::int64_t handle_writepart(FileHandle handle, std::int64_t offset, std::int64_t count, const double *array)
{
    if (!seek_doubles(handle, offset)) {
        call_error_routine("unexpected error 2", "handle_writepart");
        return 0;
    }
    if (count <= 0)
        return 0;
    std::int64_t put = handle_write_doubles(array + 1, count, handle);
    if (put != count)
        call_error_routine("data write error 3", "handle_writepart");
    return put;
}

// Writes from array[0]; passing a 1-based array here would store its unused place and leave out
// its last value.
std::int64_t handle_writepart0(FileHandle handle, std::int64_t offset, std::int64_t count, const double *array)
{
    if (!seek_doubles(handle, offset)) {
        call_error_routine("unexpected error 2", "handle_writepart0");
        return 0;
    }
    if (count <= 0)
        return 0;
    std::int64_t put = handle_write_doubles(array, count, handle);
    if (put != count)
        call_error_routine("data write error 3", "handle_writepart0");
    return put;
}

// The offset is in bytes, not doubles, and may be negative with SEEK_CUR or SEEK_END. The result
// is the new position from the file start, so offset 0 with SEEK_CUR asks for the current
// position.
std::int64_t handle_seek(FileHandle handle, std::int64_t byte_offset, int whence)
{
    off_t r = ::lseek(handle, static_cast<off_t>(byte_offset), whence);
    return r < 0 ? -1 : static_cast<std::int64_t>(r);
}
