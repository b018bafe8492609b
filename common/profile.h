// common/profile.h — profile text files: section headers "[name]" and key
// lines "key=value", read whole and changed by whole-file rewrites.
//
// The job file is such a file.  Rules of the byte form:
//   - at most 1999 bytes; a file of 2000 bytes or more is neither read nor
//     changed; a rewrite that would reach 2000 bytes is refused and the file
//     stays as it was;
//   - CR LF and a lone LF end a line; a CR before another byte stays in the
//     line with that byte; a CR as the last byte is dropped; Ctrl-Z (0x1A)
//     is dropped, and after the first one only CR LF ends a line;
//   - a comment runs from the first ";" of a line; it is cut before a line is
//     tested as section, key or empty line, but a value keeps it;
//   - names and keys match ignoring ASCII case; a value is the text after the
//     first "=", trimmed (common/strings.h trim_blanks);
//   - every line written ends with CR LF and holds at most 259 characters;
//     CR and LF inside a written value (a multi-line message) become blanks,
//     so that a value never adds lines.
// Rewrites are atomic (a temporary file in the same folder renamed over the
// file) and serialised among processes by ProfileFileLock.  Nothing here
// reports through the error routine: reading falls back to the default,
// writing returns 0 and leaves the file unchanged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr std::int32_t kProfileFileLimit = 2000;   // a file must stay below this many bytes
constexpr std::size_t kProfileLineLimit = 259;     // characters of a written line

// Loads path into lines as NUL-terminated lines, one after the other.
// Returns the used length (NUL bytes counted), -1 when path is empty or the
// file cannot be opened, -2 when size < 2, the file holds 2000 bytes or more,
// or the lines need size bytes or more.
std::int32_t load_ini_text(const char *path, char *lines, std::int32_t size);

// The value of key in the first section named section (up to the next
// section line; the first of equal keys counts), or def when the file cannot
// be read, key is null, section or key is missing, or the value is empty.
// Places at most out_size - 1 characters and a NUL into out; returns their
// count.
std::int32_t get_profile_string(const char *section, const char *key, const char *def, char *out,
                                std::int32_t out_size, const char *path);

// Inserts or replaces key=value in every section named section, creating
// the file (header and key line) when it does not exist.  A missing key goes
// before the first empty or comment-only line of the section, else at its
// end; a missing section is appended after an empty line.  Returns 1 when
// written, 0 when not (section or key null, file refused or unreadable, not
// writable, or the rewrite would reach the size limit); all three null: 1.
std::int32_t set_profile_string(const char *section, const char *key, const char *value, const char *path);

// The text of a profile file after key=value was set by the rules of
// set_profile_string, from the file's lines (nullptr: a new file, header
// and key line); written lines are cut to line_limit characters (0: not
// cut).  The caller checks any size limit and writes the text.
std::string profile_text_with_value(const std::vector<std::string> *lines, const char *section, const char *key,
                                    const char *value, std::size_t line_limit = kProfileLineLimit);

// Writes text as the new contents of path: a temporary file in the same
// folder renamed over it (through a link, the file it points to); a file
// that existed keeps its permissions.  False when not written.
bool replace_profile_file(const std::string &path, const std::string &text, bool existed);

// Line tests by the rules above; 1 or 0.
int is_section(const char *line, const char *name);
int is_key(const char *line, const char *key);
int is_empty_line(const char *line);
int is_section_line(const char *line);

// Appends text and then CR LF (mode 1), LF (mode 2) or nothing (else).
void append_profile_line(std::string &buffer, const char *text, int mode);

// Writes text and the same line end to stream and flushes it.
void write_profile_line(std::FILE *stream, const char *text, int mode);
void flush_profile_file(std::FILE *stream);

// Serialises the read-modify-write cycles of one profile file among
// processes: an exclusive lock on the companion file <path>.lock (made when
// missing, never removed), waited for up to 10 s.  Nested locks of the same
// path in one process share the first one, so a caller may hold the lock
// around several set_profile_string calls.
class ProfileFileLock {
public:
    explicit ProfileFileLock(const std::string &path);
    ~ProfileFileLock();
    ProfileFileLock(const ProfileFileLock &) = delete;
    ProfileFileLock &operator=(const ProfileFileLock &) = delete;
    bool held() const { return held_; }

private:
    std::string lock_path_;
    bool held_ = false;
};
