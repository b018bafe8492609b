// platform/desktop/profile_files.h — the desktop's profile files (travo.ini,
// the user files it names and the registry file), read and written by the
// line rules of common/profile.h but without the job file's size limit and
// without its line length limit.
//
// A file is read whole at every call: lines end with LF or CR LF, a CR
// before another byte stays in the line, a CR as the last byte is dropped,
// Ctrl-Z is dropped and after it only CR LF ends a line; sections, keys and
// comments are recognised by common/profile.h's line tests; the first
// section of a name and the first of equal keys count; a value is trimmed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True when path names a file that opens for reading (not a folder).
bool desktop_profile_readable(const std::string &path);

// The lines of path; false when it cannot be read.
bool desktop_read_profile(const std::string &path, std::vector<std::string> &lines);

// The value of key in section of path, or def when the file cannot be read
// or the section, the key or its value is missing or empty; cut to at most
// size - 1 bytes at a character boundary.  Returns the length placed.
std::int32_t desktop_profile_string(const char *section, const char *key, const char *def, std::string &out,
                                    std::int32_t size, const std::string &path);

// The keys of the first section named section in file order (key lines
// only: a line with "=" before any comment; each key trimmed, once, in the
// case of its first line).  False, with no keys, when the file cannot be
// read.
bool desktop_profile_keys(const char *section, const std::string &path, std::vector<std::string> &keys);

// Sets key=value in every section named section by the rules of
// set_profile_string (replace the key's value, else insert the key before
// the section's first empty line or at its end, else append the section),
// creating a missing file; no size or line limit.  1 when written, 0 when
// not (section or key null, the file unreadable or not writable); all
// arguments null flushes nothing and gives 1.
std::int32_t desktop_write_profile_string(const char *section, const char *key, const char *value,
                                          const std::string &path);
