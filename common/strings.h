// common/strings.h — NUL-terminated byte strings: copy, length, ASCII case
// mapping, trimming, unquoting, substring search and blank removal.
// Case mapping and character classes are plain ASCII (only A-Z, a-z change).
#pragma once

#include <cstddef>
#include <string>

// Copies source with its NUL byte by byte from the front; a destination that
// starts before the source within the same buffer is allowed.
void copy_string(char *destination, const char *source);

// Number of bytes before the NUL.
std::size_t length_of_string(const char *s);

// In-place ASCII case conversion.
void to_lower(char *s);
void to_upper(char *s);

// Removes trailing blanks (0x20; tabs stay), then leading blanks and tabs;
// the last remaining character is never removed as a leading one.
void trim_blanks(char *s);

// Removes a trailing double quote, then a leading double quote, each when
// present, independently of each other.
void unquote(char *s);

// First position of pattern in text; nullptr when either is null or empty
// or the pattern does not occur.
const char *find_substring(const char *text, const char *pattern);

// Removes every blank and tab in place.
void remove_blanks(char *s);

// printf into a std::string of any length (messages naming long paths).
std::string format_text(const char *format, ...) __attribute__((format(printf, 1, 2)));
