// platform/desktop/profile_files.cpp — reading and writing profile files of
// any size.
#include "platform/desktop/profile_files.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "common/profile.h"
#include "common/strings.h"

namespace {

// Reads a profile file whole into lines, finds sections and keys by scanning those lines from the
// top, and rewrites the file through the shared text routines. Both lookups go through
// desktop_read_profile, so they follow the same line rules and keep nothing between calls. A write
// takes the ProfileFileLock of the path before it looks at the file and holds it until it returns,
// so that reading the old lines and replacing the file happen under one lock.
bool is_folder(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// trim_blanks works in place on a C string, so the text is copied to a writable buffer with its
// own terminator. A NUL byte inside s ends the result there.
std::string trimmed(const std::string &s)
{
    std::vector<char> b(s.begin(), s.end());
    b.push_back('\0');
    trim_blanks(b.data());
    return std::string(b.data());
}

// At most limit bytes of s, not ending inside a UTF-8 sequence.
std::string cut(const std::string &s, std::size_t limit)
{
    if (s.size() <= limit)
        return s;
    // s[n] is the first byte left out; while it is a continuation byte, the cut would split a
    // character. With bytes 61 C3 A9 and limit 2, s[2] is A9, so n drops to 1, where C3 starts a
    // character, and only 61 is kept.
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

} // namespace

bool desktop_profile_readable(const std::string &path)
{
    // Opening a folder as a stream can succeed on Linux, so folders are ruled out before the open.
    if (path.empty() || is_folder(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

bool desktop_read_profile(const std::string &path, std::vector<std::string> &lines)
{
    lines.clear();
    if (!desktop_profile_readable(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    std::string line;
    // open is true while line holds bytes not yet stored. It keeps a last line that has no line
    // end, and adds no empty line after a file that ends with one.
    bool ctrl_z = false, open = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\n') {
            // After Ctrl-Z a lone LF is skipped and the text around it joins: a, Ctrl-Z, LF, b, CR
            // LF gives the single line "ab".
            if (!ctrl_z) {
                lines.push_back(line);
                line.clear();
                open = false;
            }
        } else if (c == '\r') {
            if (i + 1 == raw.size())
                break;   // a CR as the last byte is dropped
            if (raw[i + 1] == '\n') {
                lines.push_back(line);
                line.clear();
                open = false;
            } else {
                // The byte after the CR is stored with it and then skipped, so it is not examined
                // itself: in CR CR LF the second CR is text and the LF alone ends the line.
                line += '\r';
                line += raw[i + 1];
                open = true;
            }
            ++i;
        } else if (c == 0x1A) {
            ctrl_z = true;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        lines.push_back(line);
    return true;
}

std::int32_t desktop_profile_string(const char *section, const char *key, const char *def, std::string &out,
                                    std::int32_t size, const std::string &path)
{
    out.clear();
    if (size < 1)
        return 0;
    // One byte of size is kept for a terminator, so size 1 gives limit 0 and an empty result.
    const std::size_t limit = static_cast<std::size_t>(size - 1);
    auto give = [&](const std::string &text) {
        out = cut(text, limit);
        return static_cast<std::int32_t>(out.size());
    };
    const std::string fallback = def ? def : "";
    std::vector<std::string> lines;
    if (!key || !desktop_read_profile(path, lines))
        return give(fallback);
    std::size_t i = 0;
    while (i < lines.size() && !is_section(lines[i].c_str(), section))
        ++i;
    std::string value;
    // Steps past the section line. When no section matched, i is already lines.size() and the loop
    // does not run.
    for (++i; i < lines.size(); ++i) {
        const char *l = lines[i].c_str();
        if (is_section_line(l))
            break;
        if (is_key(l, key)) {
            // Only the first '=' separates key and value, so "a=b=c" gives "b=c".
            value = trimmed(lines[i].substr(lines[i].find('=') + 1));
            break;
        }
    }
    return give(value.empty() ? fallback : value);
}

bool desktop_profile_keys(const char *section, const std::string &path, std::vector<std::string> &keys)
{
    keys.clear();
    std::vector<std::string> lines;
    if (!desktop_read_profile(path, lines))
        return false;
    std::size_t i = 0;
    while (i < lines.size() && !is_section(lines[i].c_str(), section))
        ++i;
    for (++i; i < lines.size(); ++i) {
        const char *l = lines[i].c_str();
        if (is_section_line(l))
            break;
        // The comment is cut off before the search for '=', so "a;b=c" yields no key.
        std::string line = lines[i].substr(0, lines[i].find(';'));
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, eq));
        if (key.empty())
            continue;
        bool seen = false;
        // is_key tests a whole line, so '=' is added to the stored key to form one. Duplicates are
        // thus judged by the same test as lookups.
        for (const std::string &k : keys)
            seen = seen || is_key((k + "=").c_str(), key.c_str());
        if (!seen)
            keys.push_back(key);
    }
    return true;
}

std::int32_t desktop_write_profile_string(const char *section, const char *key, const char *value,
                                          const std::string &path)
{
    if (!section)
        return !key && !value ? 1 : 0;
    if (!key || path.empty())
        return 0;
    ProfileFileLock lock(path);
    if (!lock.held())
        return 0;
    struct stat st;
    // lstat does not follow a symbolic link, so a link to a missing file counts as present. It
    // then fails the access test below and gives 0 instead of being treated as a new file.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return 0;
        return replace_profile_file(path, profile_text_with_value(nullptr, section, key, value, 0), false) ? 1 : 0;
    }
    std::vector<std::string> lines;
    if (::access(path.c_str(), R_OK | W_OK) != 0 || !desktop_read_profile(path, lines))
        return 0;
    return replace_profile_file(path, profile_text_with_value(&lines, section, key, value, 0), true) ? 1 : 0;
}
