// common/strings.cpp — the byte-string helpers of common/strings.h.
#include "common/strings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void copy_string(char *destination, const char *source)
{
    // Front to back, so that a destination before the source in the same
    // buffer (shifting a text left) works.
    std::size_t i = 0;
    do {
        destination[i] = source[i];
    } while (source[i++] != '\0');
}

std::size_t length_of_string(const char *s)
{
    return std::strlen(s);
}

void to_lower(char *s)
{
    for (; *s; ++s)
        if (*s >= 'A' && *s <= 'Z')
            *s = static_cast<char>(*s - 'A' + 'a');
}

void to_upper(char *s)
{
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z')
            *s = static_cast<char>(*s - 'a' + 'A');
}

void trim_blanks(char *s)
{
    std::size_t n = std::strlen(s);
    if (n == 0)
        return;
    // -- trailing blanks only (a trailing tab stays) --
    std::size_t end = n;
    while (end > 0 && s[end - 1] == ' ')
        --end;
    s[end] = '\0';
    if (end <= 1)
        return;
    // -- leading blanks and tabs, never the last character --
    std::size_t lead = 0;
    while (lead < end - 1 && (s[lead] == ' ' || s[lead] == '\t'))
        ++lead;
    if (lead > 0)
        std::memmove(s, s + lead, end - lead + 1);
}

void unquote(char *s)
{
    std::size_t n = std::strlen(s);
    if (n > 0 && s[n - 1] == '"')
        s[--n] = '\0';
    if (n > 0 && s[0] == '"')
        std::memmove(s, s + 1, n);
}

const char *find_substring(const char *text, const char *pattern)
{
    if (!text || !pattern || !*text || !*pattern)
        return nullptr;
    return std::strstr(text, pattern);
}

void remove_blanks(char *s)
{
    char *out = s;
    for (const char *in = s; *in; ++in)
        if (*in != ' ' && *in != '\t')
            *out++ = *in;
    *out = '\0';
}

std::string format_text(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        std::vsnprintf(s.data(), s.size() + 1, format, again);
    va_end(again);
    return s;
}
