// plugin/frame/prompt_input.h — answers typed at the host's prompts, and the
// numbers read from them and from node-block attributes.
//
// Prompts are German texts; an answer is read as text, converted to narrow
// (UTF-8) text and cut of its leading and trailing blanks.  Whole numbers
// and reals are read from the front of a text as the C library's "%ld" and
// "%lf" read them (leading white space, sign, digits; the rest of the text
// is not looked at), but a whole number beyond the range of a long is no
// number here.  Node and group numbers, and every count or step that ends
// up in an int32 file field, must lie in 1..2147483647.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr long kLargestNumber = 2147483647L;

// The host's string prompt (blanks inside the answer only when
// allow_blanks is nonzero); answer trimmed.  The prompt's status.
int ask_string(const std::string &prompt, std::string &answer, int allow_blanks = 0);

// The prompt until accept takes its answer (the empty answer standing for
// default_text), "Falsche Eingabe" after each answer refused: RTNORM, else
// the prompt's status.
int ask_until_accepted(const std::string &prompt, const std::string &default_text,
                       const std::function<bool(std::string &answer)> &accept);

// "%ld" at the front of text; false when no number is there or it does not
// fit a long.
bool scan_whole(const char *text, long &value);
// "%lf" at the front of text (NaN and infinities included); false when no
// number is there.
bool scan_real(const char *text, double &value);
// n reals at the front of text, each but the last followed by exactly one
// separator character ("%lf%*c%lf..."); the number of values read.
int scan_reals(const char *text, int n, double *values);

// A node or group number the plug-in can store: 1..2147483647.
inline bool valid_number(long v)
{
    return v >= 1 && v <= kLargestNumber;
}

// A real the input prompts accept: a number, not above 1e19 in absolute
// value.
bool usable_real(double v);

// "%ld" of v, "%f" / "%.5f" of reals: the texts prompts show as defaults.
std::string whole_text(long v);
std::string real_text(const char *format, double v);

// Alerts text (narrow) in the host's alert box.
void alert_text(const std::string &text);
