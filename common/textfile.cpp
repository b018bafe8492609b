// common/textfile.cpp — loading a text file into a line block and handing
// out its cleaned lines.
//
// The stream is read once, in blocks, into a raw buffer, and converted into
// the line block in one left-to-right pass.  The block is 10 bytes longer
// than the file and zero beyond its used part, so a cursor that steps past
// the last line finds empty texts instead of leaving the block.  Lines are
// copied out one at a time: the block itself is never changed.
#include "common/textfile.h"

#include "common/error_routine.h"
#include "common/memory.h"
#include "common/strings.h"

#include <cstring>
#include <vector>

static constexpr unsigned char kCtrlZ = 26;
static constexpr std::int64_t kTextFileLimit = 32000;

// Reads the stream from its start into raw.  Returns 0, -1 on a read error,
// -2 when limit >= 0 and the stream holds more than limit bytes.
static int read_raw(std::FILE *stream, std::int64_t limit, std::vector<unsigned char> &raw)
{
    std::rewind(stream);
    unsigned char chunk[65536];
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, stream);
        raw.insert(raw.end(), chunk, chunk + got);
        if (limit >= 0 && static_cast<std::int64_t>(raw.size()) > limit)
            return -2;
        if (got < sizeof chunk)
            break;
    }
    return std::ferror(stream) ? -1 : 0;
}

// True when only blanks, tabs, CR and LF follow position i.
static bool only_space_follows(const std::vector<unsigned char> &raw, std::size_t i)
{
    for (; i < raw.size(); ++i) {
        unsigned char c = raw[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

// Converts raw (after a byte-order mark) into a new line block; nullptr when
// the allocation fails and the error routine returns.
static char *convert_to_lines(const std::vector<unsigned char> &raw, int continuation, std::int64_t *used)
{
    char *block = static_cast<char *>(private_calloc(static_cast<std::int64_t>(raw.size()) + 10, 1));
    if (!block)
        return nullptr;
    std::size_t n = raw.size();
    std::size_t i = 0;
    if (n >= 3 && raw[0] == 0xEF && raw[1] == 0xBB && raw[2] == 0xBF)
        i = 3;   // UTF-8 byte-order mark
    std::int64_t out = 0;
    bool ctrlz_seen = false;
    while (i < n) {
        unsigned char c = raw[i];
        if (continuation == 1 && c == '\\' && i + 1 < n && raw[i + 1] == '+' && !only_space_follows(raw, i + 2)) {
            // line continuation: drop "\+" and the blank run after it
            i += 2;
            while (raw[i] == ' ' || raw[i] == '\t' || raw[i] == '\r' || raw[i] == '\n')
                ++i;
            continue;
        }
        if (c == '\n') {
            if (!ctrlz_seen)
                block[out++] = '\0';
            ++i;
        } else if (c == '\r') {
            if (i + 1 >= n)
                break;   // a final CR is dropped
            unsigned char next = raw[i + 1];
            if (next == '\n') {
                block[out++] = '\0';
            } else {
                block[out++] = '\r';
                block[out++] = static_cast<char>(next);
            }
            i += 2;
        } else if (c == kCtrlZ) {
            ctrlz_seen = true;
            ++i;
        } else {
            block[out++] = static_cast<char>(c);
            ++i;
        }
    }
    // terminate the last line
    if (out > 0 && block[out - 1] != '\0')
        block[out++] = '\0';
    *used = out;
    return block;
}

char *read_text_file(std::FILE *stream, std::int64_t *used)
{
    std::vector<unsigned char> raw;
    int rc = read_raw(stream, kTextFileLimit, raw);
    if (rc == -2) {
        std::fclose(stream);
        call_error_routine("file size >32000 bytes, 'read_text_file'", nullptr);
        return nullptr;
    }
    if (rc == -1) {
        std::fclose(stream);
        call_error_routine("data read error, 'read_text_file'", nullptr);
        return nullptr;
    }
    return convert_to_lines(raw, 0, used);
}

char *read_textfile_to_buffer(std::FILE *stream, std::int64_t *used, int continuation)
{
    std::vector<unsigned char> raw;
    if (read_raw(stream, -1, raw) != 0) {
        std::fclose(stream);
        call_error_routine("data_read_error", "read_textfile_to_buffer");
        return nullptr;
    }
    return convert_to_lines(raw, continuation, used);
}

// Removes trailing tabs.
static void strip_trailing_tabs(char *s)
{
    std::size_t len = std::strlen(s);
    while (len > 0 && s[len - 1] == '\t')
        s[--len] = '\0';
}

// Removes trailing tabs and blanks.
static void strip_trailing_space(char *s)
{
    std::size_t len = std::strlen(s);
    while (len > 0 && (s[len - 1] == '\t' || s[len - 1] == ' '))
        s[--len] = '\0';
}

// The cleaning of one copied line (modes 1 and 2).
static void clean_line(char *s, int mode)
{
    if (mode == 2) {
        strip_trailing_tabs(s);
    } else {
        for (char *p = s; *p; ++p)
            if (*p == '\t')
                *p = ' ';
    }
    trim_blanks(s);
    // a quoted value before a comment: "...""#..." ending in a quote
    std::size_t len = std::strlen(s);
    if (len >= 3 && s[len - 1] == '"') {
        for (std::size_t i = 0; i + 2 < len; ++i) {
            if (s[i] == '"' && s[i + 1] == '#') {
                s[i] = '\0';
                break;
            }
        }
    }
    if (char *hash = std::strchr(s, '#'))
        *hash = '\0';
    trim_blanks(s);
    strip_trailing_space(s);
    trim_blanks(s);
}

char *get_next_text_line(const char *block, std::int64_t used, const char **cursor, std::int64_t *offset,
                         int raw, int mode)
{
    if (mode == 0) {
        *cursor = block;
        *offset = static_cast<std::int64_t>(std::strlen(block));
        return nullptr;
    }
    while (*offset < used) {
        const char *line = *cursor;
        std::int64_t len = *offset - (line - block);
        char *copy = static_cast<char *>(private_calloc(len + 2, 1));
        if (!copy)
            return nullptr;
        std::memcpy(copy, line, static_cast<std::size_t>(len));
        // -- advance to the next line (the padding keeps this inside the block) --
        *cursor = line + len + 1;
        *offset += static_cast<std::int64_t>(std::strlen(*cursor)) + 1;
        if (raw) {
            if (len == 0)
                copy[0] = '\n';
            return copy;
        }
        clean_line(copy, mode);
        if (copy[0] != '\0')
            return copy;
        private_free(copy);
    }
    return nullptr;
}

void TextFree::operator()(char *p) const
{
    private_free(p);
}
