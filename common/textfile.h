// common/textfile.h — the text-file reader: a whole file loaded as one block
// of zero-terminated lines, then handed out line by line with comments,
// surrounding blanks and empty lines removed.
//
// Every text control file and the ASCII model-data files are read this way.
// Line breaks are LF or CR LF; a CR before any other character stays in the
// line.  A Ctrl-Z (byte 26) is dropped, and after it a lone LF no longer ends
// a line.  A UTF-8 byte-order mark at the very start of the file is skipped,
// so that files saved by editors that add one read like any other.
// Failures go to the deliverable's error routine; when it returns, the
// loaders close the stream and return nullptr.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

// Loads the stream (from its start; opened by the caller) as a line block of
// file length + 10 zeroed bytes, each line followed by a zero byte; *used
// receives the bytes used (characters and zero bytes).  The caller owns the
// block and frees it with private_free.  Files above 32000 bytes are refused
// with "file size >32000 bytes, 'read_text_file'", a failing read with
// "data read error, 'read_text_file'"; in both cases the stream is closed.
// Knows no line continuation.
char *read_text_file(std::FILE *stream, std::int64_t *used);

// Like read_text_file for files of any length.  With continuation 1, a
// backslash directly followed by a plus sign joins the line with the next
// character that is not a blank, tab, CR or LF (when there is none, the
// backslash stays).  A failing read is reported as "data_read_error" named
// "read_textfile_to_buffer"; the stream is then closed.
char *read_textfile_to_buffer(std::FILE *stream, std::int64_t *used, int continuation);

// Hands out the lines of a block of used bytes.  The cursor (the current
// line's address and the block offset of its zero byte) is the caller's.
// mode 0: sets the cursor to the first line and returns nullptr.
// mode 1 and 2: the next line that is not empty after cleaning, as a new
// block (private_calloc, freed by the caller with private_free), or nullptr
// when the block is exhausted.  Cleaning: mode 2 removes trailing tabs and
// keeps inner ones, other modes turn tabs into blanks; surrounding blanks go;
// a line of at least 3 characters ending in a double quote is cut at the
// first double quote directly followed by '#' before its last two
// characters; the line is then cut at its first '#' and trimmed again.
// With raw set the next line is returned unchanged, an empty line as "\n".
char *get_next_text_line(const char *block, std::int64_t used, const char **cursor, std::int64_t *offset,
                         int raw, int mode);

// Owner of a line block or a line handed out above: releases it with
// private_free, also while a stop of the run unwinds.
struct TextFree {
    void operator()(char *p) const;
};
using TextPtr = std::unique_ptr<char, TextFree>;
