// solver/frame/text_numbers.h — numbers in text written by people: the
// control files and the ASCII model-data files.
//
// A number must fill its whole field (surrounding blanks and tabs aside):
// "0,5" where a point is expected, "2x" or "1.0 2.0" are not numbers, so a
// mistyped value is refused instead of silently read as its first part.
// Parsing is independent of the process locale (a decimal point always),
// and NaN and infinities are refused.  A leading "+" is accepted, as the C
// library's number reading accepts it.
#pragma once

#include <cstdint>

// The whole text as one finite decimal floating-point number.  Returns
// false for anything else.  A value too small to represent reads as 0.
bool parse_whole_real(const char *text, double *value);

// The whole text as one decimal integer that fits 64 bits.
bool parse_whole_integer(const char *text, std::int64_t *value);

// Exactly n numbers separated by blanks or tabs, each a whole number as
// above.  Returns false for fewer, more or malformed numbers.
bool parse_real_list(const char *text, double *values, int n);
