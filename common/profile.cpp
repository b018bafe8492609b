// common/profile.cpp — reading and rewriting profile text files.
//
// Files are small (below 2000 bytes), so every call reads the whole file and
// a change writes it whole again; the line walk follows the byte rules of
// profile.h exactly, because the job file's bytes are compared by readers
// outside the solver.
#include "common/profile.h"

#include "common/fd_transfer.h"
#include "common/strings.h"
#include "platform/file_open.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLockTimeoutMs = 10000;

std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Trailing tabs survive the trim, so "key\t" before an "=" does not match the name "key". The copy
// exists because trim_blanks works in place on a NUL-terminated array.
std::string trimmed(const std::string &s)
{
    std::vector<char> b(s.begin(), s.end());
    b.push_back('\0');
    trim_blanks(b.data());
    return std::string(b.data());
}

// The line with its comment cut and trimmed: the form the tests look at.
std::string test_form(const char *line)
{
    std::string s(line);
    std::size_t semi = s.find(';');
    if (semi != std::string::npos)
        s.resize(semi);
    return trimmed(s);
}

// stat follows links, so a link to a folder counts as one. On Linux fopen can open a folder for
// reading and only the read fails, which would make it look like an empty file.
bool is_folder(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// CR and LF of a written text become blanks: a value never adds a line.
std::string one_line(const char *text)
{
    std::string s = text ? text : "";
    for (char &c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    return s;
}

// A written line cut to limit characters (0: no limit).
std::string cut_line(std::string s, std::size_t limit = kProfileLineLimit)
{
    // The limit counts the whole line without its line end: with the key "name", 259 leaves 254
    // characters for the value.
    if (limit > 0 && s.size() > limit)
        s.resize(limit);
    return s;
}

// The lines of a loaded buffer.
std::vector<std::string> split_lines(const char *buf, std::int32_t used)
{
    std::vector<std::string> lines;
    std::int32_t i = 0;
    while (i < used) {
        const char *l = buf + i;
        // The search is bounded by the remaining bytes, and the step of n + 1 passes the NUL. Used
        // length 7 with "ab", NUL, NUL, "cd", NUL gives "ab", "" and "cd", so empty lines are
        // kept.
        std::size_t n = strnlen(l, static_cast<std::size_t>(used - i));
        lines.emplace_back(l, n);
        i += static_cast<std::int32_t>(n) + 1;
    }
    return lines;
}

struct HeldLock {
    int fd;
    int depth;
};
// One table for the whole process, keyed by the lock file's path text; this is how nested locks
// find the descriptor already held.
std::map<std::string, HeldLock> &held_locks()
{
    static std::map<std::string, HeldLock> m;
    return m;
}

} // namespace

// -- locking --

ProfileFileLock::ProfileFileLock(const std::string &path) : lock_path_(path + ".lock")
{
    auto &m = held_locks();
    // The match is by spelling: "a.ini" and "./a.ini" are two entries here, so nested callers must
    // pass the same text.
    auto it = m.find(lock_path_);
    if (it != m.end()) {
        ++it->second.depth;
        held_ = true;
        return;
    }
    int fd = platform_lock_file(lock_path_.c_str(), kLockTimeoutMs);
    if (fd >= 0) {
        // An entry is made only on success. After a timeout held_ stays false and the table is
        // untouched.
        m[lock_path_] = HeldLock{fd, 1};
        held_ = true;
    }
}

ProfileFileLock::~ProfileFileLock()
{
    if (!held_)
        return;
    auto &m = held_locks();
    auto it = m.find(lock_path_);
    // A caller's lock around set_profile_string takes depth to 2, the inner destructor brings it
    // back to 1, and only the outer one reaches 0 and releases the descriptor.
    if (it != m.end() && --it->second.depth == 0) {
        platform_unlock_file(it->second.fd);
        m.erase(it);
    }
}

// -- reading --

std::int32_t load_ini_text(const char *path, char *lines, std::int32_t size)
{
    if (!path || !*path)
        return -1;
    if (size < 2)
        return -2;
    if (is_folder(path))
        return -1;
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return -1;
    // One read settles the size test: a file of 1999 bytes leaves the buffer one byte short, while
    // a full buffer means the limit was reached.
    std::vector<unsigned char> raw(kProfileFileLimit);
    std::size_t len = std::fread(raw.data(), 1, raw.size(), f);
    std::fclose(f);
    if (len == static_cast<std::size_t>(kProfileFileLimit))
        return -2;   // 2000 bytes or more: refused as a whole

    std::int32_t n = 0;
    bool ctrl_z = false;
    // Stores first and tests afterwards, so filling the last slot already counts as failure and a
    // successful result is at most size - 1. Callers must return at once on false, since another
    // call would write past the end.
    auto put = [&](char c) {
        lines[n++] = c;
        return n < size;
    };
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char c = raw[i];
        if (c == '\n') {
            if (!ctrl_z && !put('\0'))
                return -2;
        } else if (c == '\r') {
            if (i + 1 == len)
                break;   // a CR as the last byte is dropped
            if (raw[i + 1] == '\n') {
                if (!put('\0'))
                    return -2;
            } else {
                // The byte after the CR is taken without being examined: in CR CR LF the second CR
                // is plain text, and the LF then ends the line by itself.
                if (!put('\r') || !put(static_cast<char>(raw[i + 1])))
                    return -2;
            }
            ++i;
        } else if (c == 0x1A) {
            ctrl_z = true;
        } else if (!put(static_cast<char>(c))) {
            return -2;
        }
    }
    // Closes a last line that had no line end: "a=1" returns 4. An empty file returns 0, which is
    // not an error.
    if (n > 0 && lines[n - 1] != '\0' && !put('\0'))
        return -2;
    return n;
}

int is_section_line(const char *line)
{
    std::string t = test_form(line);
    // The size test keeps front() and back() off an empty string; "[]" passes as a section with an
    // empty name.
    return t.size() >= 2 && t.front() == '[' && t.back() == ']' ? 1 : 0;
}

int is_section(const char *line, const char *name)
{
    if (!is_section_line(line) || !name)
        return 0;
    std::string t = test_form(line);
    // The name ends at the first "]", so "[a] [b]" is section "a". Only blanks are stripped inside
    // the brackets, and the name passed in is not trimmed at all.
    std::string inner = t.substr(1, t.find(']') - 1);
    std::size_t a = inner.find_first_not_of(' ');
    std::size_t b = inner.find_last_not_of(' ');
    inner = a == std::string::npos ? std::string() : inner.substr(a, b - a + 1);
    return lower(inner) == lower(name) ? 1 : 0;
}

int is_key(const char *line, const char *key)
{
    if (!key)
        return 0;
    std::string t = test_form(line);
    std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return 0;
    return lower(trimmed(t.substr(0, eq))) == lower(key) ? 1 : 0;
}

// A line of tabs alone is not empty, because trim_blanks keeps its last character.
int is_empty_line(const char *line)
{
    return test_form(line).empty() ? 1 : 0;
}

std::int32_t get_profile_string(const char *section, const char *key, const char *def, char *out,
                                std::int32_t out_size, const char *path)
{
    if (!out || out_size < 1)
        return 0;
    auto give = [&](const std::string &text) {
        // The count returned is that of the cut text: "hello" with out_size 4 gives "hel" and 3.
        std::size_t n = std::min(text.size(), static_cast<std::size_t>(out_size - 1));
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
        return static_cast<std::int32_t>(n);
    };
    const std::string fallback = def ? def : "";
    std::vector<char> buf(kProfileFileLimit);
    std::int32_t used = load_ini_text(path, buf.data(), kProfileFileLimit);
    if (used < 0 || !key)
        return give(fallback);
    std::vector<std::string> lines = split_lines(buf.data(), used);
    std::size_t i = 0;
    // A null section matches no line, so the search runs to the end and the default is given.
    while (i < lines.size() && !is_section(lines[i].c_str(), section))
        ++i;
    if (i == lines.size())
        return give(fallback);
    std::string value;
    for (++i; i < lines.size(); ++i) {
        const char *l = lines[i].c_str();
        if (is_section_line(l))
            break;
        if (is_key(l, key)) {
            // The value comes from the raw line, so "a=5 ; x" yields "5 ; x". is_key has already
            // found an "=" ahead of any ";", so this find hits the same one. An empty value also
            // ends the search, and later duplicates are not tried.
            value = trimmed(lines[i].substr(lines[i].find('=') + 1));
            break;
        }
    }
    return give(value.empty() ? fallback : value);
}

// -- writing --

// Writes text as the new contents of path: a temporary file in the same
// folder, renamed over path.  A file that exists keeps its permissions.
bool replace_profile_file(const std::string &path, const std::string &text, bool existed)
{
    std::string target = path;
    if (existed) {
        // Rewrite the file a link points to, not the link.
        char *real = ::realpath(path.c_str(), nullptr);
        if (real) {
            target = real;
            std::free(real);
        }
    }
    // The temporary name is built from the resolved target, because rename replaces atomically
    // only within one file system and a link may point to another.
    std::string tmpl = target + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    mode_t mode = 0666;
    struct stat st;
    if (existed && ::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // umask can be read only by setting it, so it is put back at once.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // mkstemp creates the file for its owner alone, hence the explicit mode.
    bool ok = ::fchmod(fd, mode) == 0;
    const auto size = static_cast<std::int64_t>(text.size());
    ok = ok && handle_write_bytes(fd, text.data(), size) == size;
    // close stands first so that it runs even after a failed write, and its own error prevents the
    // rename.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(name.data(), target.c_str()) == 0;
    if (!ok)
        ::unlink(name.data());
    return ok;
}

// Works in two passes, since a new line may go before an empty line only if no matching section
// holds the key further on. The flag written covers the whole text: once set, later sections of
// that name get replacements but no insertion.
std::string profile_text_with_value(const std::vector<std::string> *lines, const char *section, const char *key,
                                    const char *value, std::size_t line_limit)
{
    const std::string sec = one_line(section);
    const std::string k = one_line(key);
    const std::string v = one_line(value);
    const std::string new_line = cut_line(k + "=" + v, line_limit);
    std::string text;
    // -- a new file: the header and the key line --
    if (!lines) {
        append_profile_line(text, cut_line("[" + sec + "]", line_limit).c_str(), 1);
        append_profile_line(text, new_line.c_str(), 1);
        return text;
    }

    // -- is the key present in any section of that name? --
    bool present = false;
    bool inside = false;
    for (const auto &l : *lines) {
        if (is_section_line(l.c_str()))
            inside = is_section(l.c_str(), section) == 1;
        else if (inside && is_key(l.c_str(), key))
            present = true;
    }

    // -- rewrite --
    bool written = false;
    inside = false;
    for (const auto &l : *lines) {
        const char *c = l.c_str();
        if (is_section_line(c)) {
            // Reached when a matching section ends without the key. With x=1 in a first [a] and
            // k=1 in a second, setting k=2 adds k=2 at the end of the first and also replaces the
            // line in the second.
            if (inside && !written) {
                append_profile_line(text, new_line.c_str(), 1);
                written = true;
            }
            inside = is_section(c, section) == 1;
            append_profile_line(text, c, 1);
            continue;
        }
        if (!inside) {
            append_profile_line(text, c, 1);
            continue;
        }
        // Inserting here keeps the empty line as the separator before the next section; the line
        // itself is still copied below.
        if (!present && !written && is_empty_line(c)) {
            append_profile_line(text, new_line.c_str(), 1);
            written = true;
        }
        // Each equal key in a matching section is rewritten, not just the first.
        if (is_key(c, key)) {
            // The key's own text up to the first "=" stays; old value and comment go.
            append_profile_line(text, cut_line(l.substr(0, l.find('=') + 1) + v, line_limit).c_str(), 1);
            written = true;
        } else {
            // Untouched lines keep their full length; only lines built here are cut.
            append_profile_line(text, c, 1);
        }
    }
    if (inside && !written) {
        append_profile_line(text, new_line.c_str(), 1);
        written = true;
    }
    // Text without any lines also comes here and then starts with an empty line.
    if (!written) {
        append_profile_line(text, "", 1);
        append_profile_line(text, cut_line("[" + sec + "]", line_limit).c_str(), 1);
        append_profile_line(text, new_line.c_str(), 1);
    }
    return text;
}

std::int32_t set_profile_string(const char *section, const char *key, const char *value, const char *path)
{
    if (!section)
        return !key && !value ? 1 : 0;
    if (!key || !path || !*path)
        return 0;

    // Taken before the file is looked at, so the existence test, the read and the rename form one
    // cycle.
    ProfileFileLock lock(path);
    if (!lock.held())
        return 0;

    // -- a missing file is created with the header and the key line --
    struct stat st;
    // lstat sees a dangling link as existing; access then fails and the link is not replaced by a
    // new file.
    if (::lstat(path, &st) != 0) {
        if (errno != ENOENT)
            return 0;
        return replace_profile_file(path, profile_text_with_value(nullptr, section, key, value), false) ? 1 : 0;
    }
    // rename needs rights on the folder only, so without this test a read-only file would be
    // replaced.
    if (::access(path, R_OK | W_OK) != 0)
        return 0;
    std::vector<char> buf(kProfileFileLimit);
    std::int32_t used = load_ini_text(path, buf.data(), kProfileFileLimit);
    if (used < 0)
        return 0;
    const std::vector<std::string> lines = split_lines(buf.data(), used);
    // Lone LF ends come back as CR LF, so the text can grow beyond the new value: 1900 bytes with
    // 150 such lines become 2050 and are refused.
    const std::string text = profile_text_with_value(&lines, section, key, value);
    // -- the file must stay readable: below the size limit --
    if (text.size() >= static_cast<std::size_t>(kProfileFileLimit))
        return 0;
    return replace_profile_file(path, text, true) ? 1 : 0;
}

void append_profile_line(std::string &buffer, const char *text, int mode)
{
    buffer += text ? text : "";
    if (mode == 1)
        buffer += "\r\n";
    else if (mode == 2)
        buffer += "\n";
}

void write_profile_line(std::FILE *stream, const char *text, int mode)
{
    std::fputs(text ? text : "", stream);
    if (mode == 1)
        std::fputs("\r\n", stream);
    else if (mode == 2)
        std::fputs("\n", stream);
    // Hands the line to the system at once, so other readers of the file can see it before the
    // stream is closed.
    std::fflush(stream);
}

void flush_profile_file(std::FILE *stream)
{
    // With a null stream, fflush flushes all open output streams.
    std::fflush(stream);
}
