// common/file_layer.h — the binary file layer: exclusive handle opens, the
// 23-byte FileHeader, counted strings, positioned blocks of doubles and the
// stream opens of the "input" folder.
//
// Two kinds of file access exist side by side:
//   - stream files (std::FILE): data-version-2 model files, big-endian work
//     files (vector slots, skyline columns, free list) and text files;
//   - handle files (operating-system descriptors, FileHandle): every file
//     with a FileHeader (data-version-3 model input, result files) and the
//     large vector and factor files addressed at 64-bit positions.
// Handle files are opened without sharing (platform/file_open.h).  Every
// failure goes to the deliverable's error routine (common/error_routine.h)
// with the routine's name; when that routine returns, the layer returns its
// failure value (-1, a short count, or nullptr).
//
// FileHeader, 23 bytes, little-endian, the body starts at byte 23:
//   0  11  char   "###TRAVO###" (no terminating zero)
//   11  4  int32  data version of the writer (3)
//   15  4  int32  content type (kind of the file, content_type below)
//   19  4  int32  end word 0x5D44DA3A (bytes 3A DA 44 5D)
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/fd_transfer.h"
#include "platform/file_open.h"

using FileHandle = int;   // operating-system file descriptor; -1 none
constexpr FileHandle kNoHandle = -1;

constexpr std::int64_t kFileHeaderSize = 23;
constexpr std::int32_t kFileHeaderEndWord = 0x5D44DA3A;
inline constexpr char kFileHeaderMagic[] = "###TRAVO###";   // 11 characters are stored

// Content types of the headed files (folder of the file in the comment).
namespace content_type {
constexpr std::int32_t GLV = 1001;             // input
constexpr std::int32_t HDR = 1002;             // input (no routine reads or writes it)
constexpr std::int32_t CR = 1003;              // input CR; linbresults COORT, COOR0
constexpr std::int32_t E = 1004;               // input E<group>
constexpr std::int32_t IDX1 = 1005;            // input
constexpr std::int32_t IDX2 = 1006;            // input
constexpr std::int32_t SUP = 1007;             // input
constexpr std::int32_t MP = 1008;              // input
constexpr std::int32_t GP = 1009;              // input
constexpr std::int32_t LI = 1010;              // input
constexpr std::int32_t F = 1011;               // input F<load case>; results MIF<load case>
constexpr std::int32_t PRESD = 1012;           // input
constexpr std::int32_t CF = 1013;              // input
constexpr std::int32_t SW = 1014;              // input
constexpr std::int32_t P = 1015;               // input
constexpr std::int32_t LINE = 1016;            // input
constexpr std::int32_t TEMP = 1017;            // input
constexpr std::int32_t CONTF = 1018;           // input
constexpr std::int32_t REM = 1019;             // input
constexpr std::int32_t THLI = 1020;            // input
constexpr std::int32_t NMASS = 1021;           // input
constexpr std::int32_t TPRESD = 1022;          // input
constexpr std::int32_t TFLUID = 1023;          // input
constexpr std::int32_t NFLUX = 1024;           // input
constexpr std::int32_t IDL = 1025;             // input
constexpr std::int32_t RA = 1026;              // input
constexpr std::int32_t STR = 2001;             // results, linbresults STR<group>
constexpr std::int32_t PSTR = 2002;            // nlresults PSTR<group>
constexpr std::int32_t CSTR = 2003;            // nlresults CSTR<group>
constexpr std::int32_t SUP_REAC = 2004;        // results
constexpr std::int32_t PRD_REAC = 2005;        // results
constexpr std::int32_t SUP_RDY = 2006;         // results
constexpr std::int32_t PRD_RDY = 2007;         // results
constexpr std::int32_t DEFPLOT = 2008;         // results
constexpr std::int32_t DEFPLOTD = 2009;        // results
constexpr std::int32_t NL_DEFPLOTB_I = 2010;   // nlresults DEFPLOTB_I
constexpr std::int32_t NL_DEFPLOTB = 2011;     // nlresults DEFPLOTB
constexpr std::int32_t LINB_DEFPLOTB = 2012;   // linbresults DEFPLOTB
constexpr std::int32_t NL_DEFPLOT = 2013;      // nlresults DEFPLOT
constexpr std::int32_t EIGVAL = 2014;          // results
constexpr std::int32_t NL_LAMBDA_KRIT_I = 2015;  // nlresults (never written: headerless stream)
constexpr std::int32_t NL_LAMBDA_KRIT = 2016;    // nlresults (never written: headerless stream)
constexpr std::int32_t LINB_LAMBDA_KRIT = 2017;  // linbresults LAMBDA_KRIT
constexpr std::int32_t LINB_DEFPLOT = 2018;    // linbresults DEFPLOT
constexpr std::int32_t LINB_DEFPLOTD = 2019;   // linbresults DEFPLOTD
constexpr std::int32_t LINB_SUP_REAC = 2020;   // linbresults SUP_REAC
constexpr std::int32_t LINB_PRD_REAC = 2021;   // linbresults PRD_REAC
constexpr std::int32_t LINB_SUP_RDY = 2022;    // linbresults SUP_RDY
constexpr std::int32_t LINB_PRD_RDY = 2023;    // linbresults PRD_RDY
constexpr std::int32_t NL_SUP_REAC = 2024;     // nlresults SUP_REAC
constexpr std::int32_t NL_PRD_REAC = 2025;     // nlresults PRD_REAC
constexpr std::int32_t BASESTR = 2027;         // linbresults BASESTR, BASESTRLINSTRUCT
constexpr std::int32_t GEF = 2028;             // results, linbresults
} // namespace content_type

// Closes a handle when it goes out of scope, also while the solver's error
// exit unwinds; release() hands the handle back to the caller.
struct HandleGuard {
    FileHandle fd = kNoHandle;
    explicit HandleGuard(FileHandle h) : fd(h) {}
    HandleGuard(const HandleGuard &) = delete;
    HandleGuard &operator=(const HandleGuard &) = delete;
    ~HandleGuard() { close(); }
    void close();
    FileHandle release()
    {
        FileHandle h = fd;
        fd = kNoHandle;
        return h;
    }
};

// The same for streams.
struct StreamGuard {
    std::FILE *stream = nullptr;
    explicit StreamGuard(std::FILE *s) : stream(s) {}
    StreamGuard(const StreamGuard &) = delete;
    StreamGuard &operator=(const StreamGuard &) = delete;
    ~StreamGuard() { close(); }
    void close();
};

// -- opening and testing --

// Opens path without sharing; waits 1000 ms and tries once more when the
// first attempt fails; then reports "can't open %s\n(Error:%d)" (path, errno)
// named HandleOpenFile and returns kNoHandle.
FileHandle HandleOpenFile(const std::string &path, FileAccess access, FileCreation creation);

// One attempt; failure: "can't open %s" named handle_fileopen, and handle is
// kNoHandle.
void handle_fileopen(FileHandle &handle, const std::string &path, FileAccess access, FileCreation creation);

// 0 when path is a file that can be opened for reading now (closed at once),
// -1 otherwise: missing, a folder, or held by another opener.
int TestOpenFile(const std::string &path);

// std::fopen with mode; failure: "can't open %s" named fileopen, stream null.
void fileopen(std::FILE *&stream, const std::string &path, const char *mode);

// Opens the "input" file of key through make_input_filename with mode "rb"
// (Bin) or "r" (Txt).  folder must be exactly "INPUT", else "unexpected
// error" named with the routine's own name; an open failure reports
// "Cannot open file '%s'" named with routine (the caller's name).  Returns
// the stream, or nullptr after a reported failure.
std::FILE *BinOpenDirTextfile(const std::string &job, const std::string &key, const char *folder,
                              const char *routine, std::int32_t data_version);
std::FILE *TxtOpenDirTextfile(const std::string &job, const std::string &key, const char *folder,
                              const char *routine, std::int32_t data_version);

// Copies source over target (an existing target is replaced).  Nonzero when
// copied; reports nothing.
int copy_file(const std::string &source, const std::string &target);

// -- header and counted strings of handle files --

// Writes the 23 header bytes at the current position.  Returns 0, or -1
// after "Error writing header of file '%s'" named WriteFileHeader.
int WriteFileHeader(FileHandle handle, const std::string &path, std::int32_t data_version,
                    std::int32_t content_type);

// Reads and checks the 23 header bytes.  In this order: a short file, other
// magic or other end word -> "old DataVersion (2) in file '%s'"; another
// content type -> "wrong content type in file '%s'"; another version ->
// "wrong DataVersion (%d instead of %d) in file '%s'"; all named
// ReadAndCheckFileHeader.  Returns 0 with the handle at byte 23, else -1.
int ReadAndCheckFileHeader(FileHandle handle, const std::string &path, std::int32_t data_version,
                           std::int32_t content_type);

// Writes int32 length (little-endian) and the characters.  Returns 0, or -1
// after "cannot write string '%s' to file" named HandleOutputString.
int HandleOutputString(FileHandle handle, const char *text);

// Reads a counted string into buffer (buffer_size bytes) and terminates it.
// A failed or short read, a negative length, or a length that does not fit
// the buffer (length + 1 > buffer_size) reports "cannot read string from
// file" named HandleEnterString and returns -1 with buffer empty; else 0.
int HandleEnterString(FileHandle handle, char *buffer, std::int64_t buffer_size);

// -- counted strings of stream files (big-endian length) --

// Writes the length and the characters.  Returns 0, or -1 on a short write;
// reports nothing (the calling writer reports in its own words).
int put_counted_string(std::FILE *stream, const char *text);

// Reads the length n and the n characters and terminates them.  Returns 0,
// or -1 — reporting nothing, the calling reader stops with its read error —
// when the length or the characters are short or n does not fit the buffer
// (n < 0 or n + 1 > buffer_size); buffer is then empty.
int get_counted_string(std::FILE *stream, char *buffer, std::int64_t buffer_size);

// -- positioned blocks of big-endian doubles --
// Offsets count doubles (byte offset = 8 x offset) and are 64-bit.  The plain
// forms move elements 1 to count of a 1-based array, the "0" forms elements
// 0 to count - 1.

// Stream forms: flush, seek ("data read error 1" / "data write error 1"),
// transfer ("data read error 2" / "data write error 2"), named readpart /
// writepart.  Return the number of doubles transferred.
std::int64_t readpart(std::FILE *stream, std::int64_t offset, std::int64_t count, double *array);
std::int64_t writepart(std::FILE *stream, std::int64_t offset, std::int64_t count, const double *array);

// Handle forms: seek ("unexpected error 2"), transfer ("data read error 3" /
// "data write error 3").  Named handle_readpart (both messages; the seek of
// handle_readpart0 too), handle_readpart0 (its short read), handle_writepart,
// handle_writepart0.  Return the number of doubles transferred.
std::int64_t handle_readpart(FileHandle handle, std::int64_t offset, std::int64_t count, double *array);
std::int64_t handle_readpart0(FileHandle handle, std::int64_t offset, std::int64_t count, double *array);
std::int64_t handle_writepart(FileHandle handle, std::int64_t offset, std::int64_t count, const double *array);
std::int64_t handle_writepart0(FileHandle handle, std::int64_t offset, std::int64_t count, const double *array);

// Moves the file position by a byte offset from SEEK_SET, SEEK_CUR or
// SEEK_END; returns the new position or -1.  Reports nothing.
std::int64_t handle_seek(FileHandle handle, std::int64_t byte_offset, int whence);

// -- exact transfers on handles (for the headed readers and writers) --
// handle_read_bytes and handle_write_bytes: common/fd_transfer.h.
