// solver/frame/text_numbers.cpp — whole-field number parsing on
// std::from_chars (locale-independent, no allocation).
#include "solver/frame/text_numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

static bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The span of the text without surrounding white space; a leading '+' is
// skipped when a digit or point follows.
static bool number_span(const char *text, const char **first, const char **last)
{
    if (!text)
        return false;
    const char *b = text;
    while (is_space(*b))
        ++b;
    const char *e = b + std::strlen(b);
    while (e > b && is_space(e[-1]))
        --e;
    if (b < e && *b == '+') {
        ++b;
        if (b == e || *b == '-' || *b == '+')
            return false;
    }
    if (b == e)
        return false;
    *first = b;
    *last = e;
    return true;
}

bool parse_whole_real(const char *text, double *value)
{
    const char *b, *e;
    if (!number_span(text, &b, &e))
        return false;
    // from_chars would read "inf" and "nan": only digits, sign and point may
    // start a number here
    const char c0 = *b == '-' ? (b + 1 < e ? b[1] : '\0') : *b;
    if (!(c0 == '.' || (c0 >= '0' && c0 <= '9')))
        return false;
    double v = 0.0;
    auto r = std::from_chars(b, e, v, std::chars_format::general);
    if (r.ptr != e)
        return false;
    if (r.ec == std::errc::result_out_of_range) {
        // underflow reads as 0 (as the C library does); overflow is refused
        const char *exp = b;
        while (exp < e && *exp != 'e' && *exp != 'E')
            ++exp;
        if (exp < e && exp + 1 < e && exp[1] == '-') {
            v = 0.0;
        } else {
            return false;
        }
    } else if (r.ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool parse_whole_integer(const char *text, std::int64_t *value)
{
    const char *b, *e;
    if (!number_span(text, &b, &e))
        return false;
    std::int64_t v = 0;
    auto r = std::from_chars(b, e, v, 10);
    if (r.ec != std::errc() || r.ptr != e)
        return false;
    *value = v;
    return true;
}

bool parse_real_list(const char *text, double *values, int n)
{
    if (!text)
        return false;
    const char *p = text;
    for (int i = 0; i < n; ++i) {
        while (*p == ' ' || *p == '\t')
            ++p;
        const char *start = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        if (p == start)
            return false;
        char field[128];
        std::size_t len = static_cast<std::size_t>(p - start);
        if (len >= sizeof field)
            return false;
        std::memcpy(field, start, len);
        field[len] = '\0';
        if (!parse_whole_real(field, &values[i]))
            return false;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == '\0';
}
