// Profile text files: the line rules of reading, the byte form of rewrites,
// the size limit and one-line values.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/profile.h"
#include "support/job_writer.h"

namespace {
std::string get(const std::string &path, const char *section, const char *key, const char *def = "DEF")
{
    char out[300];
    get_profile_string(section, key, def, out, sizeof out, path.c_str());
    return out;
}
} // namespace

TEST(Profile, ReadingRules)
{
    TempFolder t;
    std::string p = t.path + "/j.trv";
    write_file_bytes(p, "[ Version ] ; header comment\r\n"
                        "  DataVersion = 3 ; old\r\n"
                        "empty=\r\n"
                        "[other] x\r\n"
                        "inother=1\r\n"
                        "[dup]\r\n"
                        "k=first\r\n"
                        "[dup]\r\n"
                        "k=second\r\n"
                        "tab=\tv\r\n");
    struct Case {
        const char *section, *key, *want;
    } cases[] = {
        {"version", "dataversion", "3 ; old"},   // value keeps its comment
        {"VERSION", "DATAVERSION", "3 ; old"},
        {"version", "empty", "DEF"},             // empty value: default
        {"version", "inother", "1"},             // "[other] x" is no section line
        {"dup", "k", "first"},                   // only the first section of a name
        {"dup", "tab", "DEF"},
        {"missing", "k", "DEF"},
        {" version", "dataversion", "DEF"},      // the requested name is not trimmed
    };
    for (const auto &c : cases)
        EXPECT_EQ(get(p, c.section, c.key), c.want) << c.section << "/" << c.key;
    EXPECT_EQ(get(p, "version", nullptr), "DEF");
    EXPECT_EQ(get(t.path + "/none", "version", "dataversion"), "DEF");
    char small[4];
    EXPECT_EQ(get_profile_string("x", "y", "default", small, 4, p.c_str()), 3);
    EXPECT_STREQ(small, "def");
}

TEST(Profile, LineEnds)
{
    TempFolder t;
    std::string p = t.path + "/f";
    char lines[100];
    struct Case {
        std::string bytes, lines;
    } cases[] = {
        {"a\r\nb\nc", std::string("a\0b\0c\0", 6)},
        {"a\rb\r", std::string("a\rb\0", 4)},          // CR keeps the next byte; last CR dropped
        {"a\r\r\nb", std::string("a\r\r\0b\0", 6)},    // the byte after a lone CR is not examined
        {"a\x1a\nb\r\nc\n", std::string("ab\0c\0", 5)},   // after Ctrl-Z a lone LF ends no line
        {"", ""},
    };
    for (const auto &c : cases) {
        write_file_bytes(p, c.bytes);
        std::int32_t n = load_ini_text(p.c_str(), lines, sizeof lines);
        ASSERT_GE(n, 0);
        EXPECT_EQ(std::string(lines, static_cast<std::size_t>(n)), c.lines);
    }
    write_file_bytes(p, "abcdef\n");
    EXPECT_EQ(load_ini_text(p.c_str(), lines, 7), -2);   // needs 7 bytes
    EXPECT_EQ(load_ini_text(p.c_str(), lines, 8), 7);
    EXPECT_EQ(load_ini_text(p.c_str(), lines, 1), -2);
    EXPECT_EQ(load_ini_text("", lines, 8), -1);
    EXPECT_EQ(load_ini_text(t.path.c_str(), lines, 8), -1);
}

TEST(Profile, RewriteByteForm)
{
    TempFolder t;
    std::string p = t.path + "/j.trv";
    struct Case {
        const char *name;
        std::string before;   // "" with exists false: no file
        bool exists;
        const char *section, *key, *value;
        std::string after;
    } cases[] = {
        {"missing file", "", false, "runcontrol", "state", "finished", "[runcontrol]\r\nstate=finished\r\n"},
        {"empty file", "", true, "s", "k", "v", "\r\n[s]\r\nk=v\r\n"},
        {"header is the last line", "[a]\r\nx=1\r\n[s]", true, "s", "k", "v", "[a]\r\nx=1\r\n[s]\r\nk=v\r\n"},
        {"insert before the blank line, LF becomes CR LF", "[s]\nx=1\n\n[t]\ny=2\n", true, "s", "k", "v",
         "[s]\r\nx=1\r\nk=v\r\n\r\n[t]\r\ny=2\r\n"},
        {"insert at the end of the section", "[s]\r\nx=1\r\n[t]\r\n", true, "s", "k", "v",
         "[s]\r\nx=1\r\nk=v\r\n[t]\r\n"},
        {"replace keeps the key text, drops value and comment", "[S]\r\n  Key  = old ; c\r\n", true, "s", "key",
         "new", "[S]\r\n  Key  =new\r\n"},
        {"every occurrence of the section", "[s]\r\nk=1\r\n[t]\r\n[s]\r\nk=2\r\n", true, "s", "k", "9",
         "[s]\r\nk=9\r\n[t]\r\n[s]\r\nk=9\r\n"},
        {"missing section appended", "[a]\r\nx=1\r\n", true, "s", "k", "v", "[a]\r\nx=1\r\n\r\n[s]\r\nk=v\r\n"},
        {"Ctrl-Z removed", "[s]\r\nk=1\x1a\r\n", true, "s", "k", "2", "[s]\r\nk=2\r\n"},
        {"comment-only line counts as empty", "[s]\r\n; note\r\n", true, "s", "k", "v", "[s]\r\nk=v\r\n; note\r\n"},
    };
    for (const auto &c : cases) {
        std::filesystem::remove(p);
        if (c.exists)
            write_file_bytes(p, c.before);
        EXPECT_EQ(set_profile_string(c.section, c.key, c.value, p.c_str()), 1) << c.name;
        EXPECT_EQ(read_file_text(p), c.after) << c.name;
    }
    EXPECT_EQ(set_profile_string(nullptr, nullptr, nullptr, p.c_str()), 1);
    EXPECT_EQ(set_profile_string(nullptr, "k", nullptr, p.c_str()), 0);
    EXPECT_EQ(set_profile_string("s", nullptr, "v", p.c_str()), 0);
    // Nothing but the file itself and its lock file is left in the folder.
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(t.path)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2);
}

TEST(Profile, SizeLimit)
{
    TempFolder t;
    std::string p = t.path + "/j.trv";
    // 1999 bytes ending with a line end: read.  2000 bytes: default, unchanged.
    std::string body = "[s]\r\nk=" + std::string(1999 - 9, 'x') + "\r\n";
    ASSERT_EQ(body.size(), 1999u);
    write_file_bytes(p, body);
    EXPECT_EQ(get(p, "s", "k"), std::string(299, 'x'));   // cut to the 300-byte buffer
    std::string full = body + "y";
    write_file_bytes(p, full);
    EXPECT_EQ(get(p, "s", "k"), "DEF");
    EXPECT_EQ(set_profile_string("s", "k", "v", p.c_str()), 0);
    EXPECT_EQ(read_file_text(p), full);

    // A rewrite that would reach 2000 bytes is refused; the file stays intact.
    std::string near = "[s]\r\n";
    while (near.size() < 1990)
        near += "a=1\r\n";
    write_file_bytes(p, near);
    EXPECT_EQ(set_profile_string("s", "key", "value", p.c_str()), 0);
    EXPECT_EQ(read_file_text(p), near);
    EXPECT_EQ(set_profile_string("s", "a", "2", p.c_str()), 1);   // same size: fine
}

TEST(Profile, ValuesStayOnOneLine)
{
    TempFolder t;
    std::string p = t.path + "/j.trv";
    write_file_bytes(p, "[runcontrol]\r\nstate=error\r\n\r\n[x]\r\n");
    const std::string message = "cannot open file\r\nsecond line\nthird line";
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(set_profile_string("runcontrol", "error", message.c_str(), p.c_str()), 1);
    EXPECT_EQ(read_file_text(p),
              "[runcontrol]\r\nstate=error\r\nerror=cannot open file  second line third line\r\n\r\n[x]\r\n");
    // A message longer than a line is cut to the line limit of 259 characters.
    std::string long_message(299, 'm');
    ASSERT_EQ(set_profile_string("runcontrol", "error", long_message.c_str(), p.c_str()), 1);
    EXPECT_EQ(get(p, "runcontrol", "error"), std::string(259 - 6, 'm'));
}

TEST(Profile, RewriteKeepsPermissionsAndIsAtomicForReaders)
{
    TempFolder t;
    std::string p = t.path + "/j.trv";
    write_file_bytes(p, "[version]\r\ndataversion=3\r\n\r\n[runcontrol]\r\n");
    ::chmod(p.c_str(), 0640);
    ASSERT_EQ(set_profile_string("runcontrol", "state", "finished", p.c_str()), 1);
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A reader never meets a half-written file while another process rewrites.
    pid_t child = ::fork();
    if (child == 0) {
        for (int i = 0; i < 300; ++i)
            set_profile_string("runcontrol", "state", i % 2 ? "finished" : "error with a longer text", p.c_str());
        ::_exit(0);
    }
    int bad = 0;
    for (int i = 0; i < 300; ++i)
        if (get(p, "version", "dataversion") != "3")
            ++bad;
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(get(p, "version", "dataversion"), "3");
}
