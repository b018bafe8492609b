// The text-file reader: loading rules (line breaks, CR, Ctrl-Z,
// continuation, byte-order mark, size limit) and the line cleaning, as
// tables of byte inputs and the lines that come out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/memory.h"
#include "common/textfile.h"
#include "support/error_capture.h"

namespace {
// The temporary file is opened in binary mode, so CR and Ctrl-Z reach the reader unchanged. The
// rewind is needed because writing leaves the position at the end. The caller closes the stream.
std::FILE *stream_of(const std::string &bytes)
{
    std::FILE *f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

// The raw block contents up to the used length.
std::string load(const std::string &bytes, int continuation, std::int64_t *used)
{
    std::FILE *f = stream_of(bytes);
    char *block = read_textfile_to_buffer(f, used, continuation);
    std::fclose(f);
    // Lines in the block are separated by zero bytes, so the string needs the explicit length;
    // built from the pointer alone it would end after the first line.
    std::string s(block, static_cast<std::size_t>(*used));
    private_free(block);
    return s;
}

std::vector<std::string> lines_of(const std::string &bytes, int continuation, int raw, int mode)
{
    std::FILE *f = stream_of(bytes);
    std::int64_t used = 0;
    char *block = read_textfile_to_buffer(f, &used, continuation);
    std::fclose(f);
    std::vector<std::string> out;
    const char *cursor = nullptr;
    std::int64_t offset = 0;
    // A call with mode 0 must hand out no line. Cursor and offset then carry the position from one
    // call to the next, so both have to outlive the loop.
    EXPECT_EQ(get_next_text_line(block, used, &cursor, &offset, raw, 0), nullptr);
    // Each line is an allocation of its own that the caller frees, separately from the block.
    while (char *line = get_next_text_line(block, used, &cursor, &offset, raw, mode)) {
        out.emplace_back(line);
        private_free(line);
    }
    private_free(block);
    return out;
}
} // namespace

TEST(TextFile, LoadingRules)
{
    using namespace std::string_literals;
    struct Case {
        const char *name;
        std::string bytes;
        int continuation;
        std::string block;   // used part of the line block
    };
    // A backslash and plus at the end of a line are dropped together with the line break and the
    // blanks leading the next line, so "1 \+" and "   2" join to "1 2". With no text after them
    // they stay. After a Ctrl-Z only CR LF ends a line, which is why b and c run together. Split
    // literals keep the escapes \x1a and \0 from taking in the next character.
    const Case cases[] = {
        {"CR LF and LF", "a\r\nb\n", 0, "a\0b\0"s},
        {"CR before other char kept", "a\rb", 0, "a\rb\0"s},
        {"no final line break", "x\ny", 0, "x\0y\0"s},
        {"empty file", "", 0, ""},
        {"final CR dropped", "a\r", 0, "a\0"s},
        {"Ctrl-Z dropped, lone LF then ignored", "a\n\x1a" "b\nc\r\nd", 0, "a\0bc\0d\0"s},
        {"continuation joins", "x = 1 \\+\r\n   2\n", 1, "x = 1 2\0"s},
        {"continuation off", "x \\+\n2", 0, "x \\+\0" "2\0"s},
        {"continuation at end stays", "x \\+ \n\t", 1, "x \\+ \0\t\0"s},
        {"plus last character", "x \\+", 1, "x \\+\0"s},
        {"backslash alone stays", "a\\b\\", 1, "a\\b\\\0"s},
        {"byte-order mark skipped", "\xEF\xBB\xBFk=1\n", 0, "k=1\0"s},
    };
    for (const auto &c : cases) {
        // Starts at -1, so the call has to set it even for an empty file, where 0 is expected.
        std::int64_t used = -1;
        std::string block = load(c.bytes, c.continuation, &used);
        EXPECT_EQ(block, c.block) << c.name;
        EXPECT_EQ(used, static_cast<std::int64_t>(c.block.size())) << c.name;
    }
}

TEST(TextFile, LineCleaning)
{
    using Lines = std::vector<std::string>;
    struct Case {
        const char *name;
        std::string bytes;
        int raw, mode;
        Lines lines;
    };
    // The line is cut at the first hash, quoted or not, and then cleaned at its end, where a quote
    // directly before the cut goes too: name "a"#b" leaves name "a. Lines that become empty are
    // skipped, whereas raw mode returns an empty line as a single line feed.
    const Case cases[] = {
        {"comment, blank and comment-only lines", "  x = 1   # note\n# only comment\n   \n\ny\n", 0, 1, {"x = 1", "y"}},
        {"mode 2 keeps inner tabs", "a\tb\t\t\n", 0, 2, {"a\tb"}},
        {"mode 1 turns tabs into blanks", "a\tb\t\t\n", 0, 1, {"a b"}},
        {"leading tabs go", "\t\t k\n", 0, 2, {"k"}},
        {"quote before hash cut", "name \"a\"#b\"\n", 0, 1, {"name \"a"}},
        {"hash inside quotes still cuts", "f = \"a#b\"\n", 0, 1, {"f = \"a"}},
        {"raw keeps everything", "  a # c\n\n\tb\n", 1, 1, {"  a # c", "\n", "\tb"}},
        {"no lines in empty file", "", 0, 1, {}},
        {"only blanks and comments", " \n#x\n\t\n", 0, 1, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lines_of(c.bytes, 0, c.raw, c.mode), c.lines) << c.name;
    // Joining happens while loading and cleaning afterwards, so the comment of the second line is
    // cut from the joined line "v = 2 # two".
    EXPECT_EQ(lines_of("v = \\+\n   2 # two\n", 1, 0, 1), Lines{"v = 2"});
}

TEST(TextFile, SizeLimitAndReadErrors)
{
    ErrorCapture capture;
    std::int64_t used = 0;
    std::string exact(32000, 'a');
    std::FILE *f = stream_of(exact);
    char *block = read_text_file(f, &used);
    ASSERT_NE(block, nullptr);
    // The 32000 bytes have no line break, yet the last line still gets its zero byte, hence 32001.
    EXPECT_EQ(used, 32001);
    std::fclose(f);
    private_free(block);

    // one byte more: refused (and the stream closed) by read_text_file ...
    f = stream_of(exact + "b");
    EXPECT_EQ(read_text_file(f, &used), nullptr);
    EXPECT_EQ(capture.last, "file size >32000 bytes, 'read_text_file'");
    // ... accepted by read_textfile_to_buffer
    f = stream_of(exact + "b");
    block = read_textfile_to_buffer(f, &used, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(used, 32002);
    // After a successful read the stream is still open and belongs to the caller.
    std::fclose(f);
    private_free(block);

    // a stream opened for writing only cannot be read
    std::string path = ::testing::TempDir() + "textfile_writeonly.txt";
    f = std::fopen(path.c_str(), "w");
    std::fputs("abc\n", f);
    // Opening succeeds here and only the read fails, so this must be reported as an error and not
    // taken for an empty file.
    EXPECT_EQ(read_textfile_to_buffer(f, &used, 0), nullptr);
    EXPECT_EQ(capture.last, "data_read_error 'read_textfile_to_buffer'");
    f = std::fopen(path.c_str(), "w");
    EXPECT_EQ(read_text_file(f, &used), nullptr);
    EXPECT_EQ(capture.last, "data read error, 'read_text_file'");
    std::remove(path.c_str());
    // One size refusal and two read errors; the successful loads in between add no report.
    EXPECT_EQ(capture.count, 3);
}
