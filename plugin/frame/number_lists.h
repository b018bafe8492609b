// plugin/frame/number_lists.h — typed lists of node and group numbers.
//
// A list is a single number "n", a range "a-b" (1 <= a <= b), or a
// generation list "s/c1,i1[/c2,i2[/c3,i3[/c4,i4]]]": c1 numbers from s with
// step i1, the whole series repeated c2 times shifted by i2 each time, and
// so on for up to four levels (further pairs are ignored).  Blanks and tabs
// are dropped; a step may be negative; several commas between a count and
// its step count as one.  Every count must be at least 1, the counts may
// yield at most 2147483647 values in all, and start and steps lie in the
// range of int32, so that no list runs endlessly and every value fits 64
// bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// With a text: parses it and restarts the generator; 0, or -1 for a text
// that is no list ("unexpected error" alerted for one above 300
// characters).  Without a text (nullptr): the next value of the list parsed
// last, or -2 when it is exhausted (a value of -1 or -2 itself is
// indistinguishable here; gener3_next tells them apart).
std::int64_t gener3(const char *text);
// The next value of the list parsed last; false when it is exhausted.
bool gener3_next(std::int64_t &value);

// "%s  einzeln oder von-bis oder generieren   e=Ende (max=%ld):" until an
// answer is a list (the prompt's status is not looked at: ESC reads as an
// empty answer, which is refused with "Falsche Eingabe" like a wrong text).
// The listed numbers in 1..max, ascending and without repeats, as a 1-based
// array (count + 1 places) with their count; "e" or "E" gives no array and
// count -1.
std::vector<std::int32_t> ask_number_list(std::int32_t max, std::int32_t &count, const std::string &prefix);
