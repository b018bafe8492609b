// FileHeader checks, counted strings, positioned blocks at 64-bit offsets and
// the opens of the binary file layer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "support/error_capture.h"
#include "support/job_writer.h"

namespace {
// The check of a file at path; the message reported ("" when it passed).
std::string check(const std::string &path, int dv, int ct)
{
    // An old message is cleared first, since the check below takes an empty text to mean success.
    ErrorCapture::last.clear();
    HandleGuard h(HandleOpenFile(path, FileAccess::read, FileCreation::open_existing));
    int r = ReadAndCheckFileHeader(h.fd, path, dv, ct);
    EXPECT_EQ(r == 0, ErrorCapture::last.empty());
    if (r == 0) {
        // A passed check leaves the position just behind the 23 header bytes, where the body
        // starts.
        EXPECT_EQ(handle_seek(h.fd, 0, SEEK_CUR), 23);
    }
    return ErrorCapture::last;
}
} // namespace

TEST(FileLayer, HeaderBytesAndChecks)
{
    ErrorCapture capture;
    TempFolder t;
    JobWriter w(t.path + "/job", 3);
    const std::string p = w.add_input_file("GLV", 1001, FileBody(3).i32(7));
    // The header is 11 magic characters, then the version, the content type and the end word as
    // four-byte little-endian integers: 11 + 3 * 4 = 23 bytes. 1001 is 0x03E9 and so is stored as
    // E9 03 00 00. The last four bytes are the body.
    std::vector<unsigned char> want = {'#', '#', '#', 'T', 'R', 'A', 'V', 'O', '#', '#', '#', 3, 0, 0, 0,
                                       0xE9, 0x03, 0, 0, 0x3A, 0xDA, 0x44, 0x5D, 7, 0, 0, 0};
    EXPECT_EQ(read_file_bytes(p), want);
    EXPECT_EQ(check(p, 3, 1001), "");

    struct Case {
        const char *name;
        std::function<void(const std::string &)> damage;
        int dv, ct;
        // The cases also fix the order of the checks: a damaged or short header is reported as an
        // old version, then the content type is compared, and the version last. The '%' stands for
        // the path, which is known only once the file is written.
        std::string message;
    } cases[] = {
        {"wrong end word", break_end_word, 3, 1001, "old DataVersion (2) in file '%' 'ReadAndCheckFileHeader'"},
        {"wrong magic", break_magic, 3, 1001, "old DataVersion (2) in file '%' 'ReadAndCheckFileHeader'"},
        {"22 bytes", [](const std::string &f) { truncate_file(f, 22); }, 3, 1001,
         "old DataVersion (2) in file '%' 'ReadAndCheckFileHeader'"},
        {"empty", [](const std::string &f) { truncate_file(f, 0); }, 3, 1001,
         "old DataVersion (2) in file '%' 'ReadAndCheckFileHeader'"},
        {"wrong content type", [](const std::string &f) { set_header_content_type(f, 1004); }, 3, 1001,
         "wrong content type in file '%' 'ReadAndCheckFileHeader'"},
        {"type and version wrong: type reported",
         [](const std::string &f) { set_header_content_type(f, 1004); set_header_version(f, 4); }, 3, 1001,
         "wrong content type in file '%' 'ReadAndCheckFileHeader'"},
        {"wrong version", [](const std::string &f) { set_header_version(f, 4); }, 3, 1001,
         "wrong DataVersion (4 instead of 3) in file '%' 'ReadAndCheckFileHeader'"},
    };
    for (const auto &c : cases) {
        // The file is written anew for each case, so the damage of one case does not carry over to
        // the next.
        std::string f = w.add_input_file("MP", 1001, FileBody(3).i32(1));
        c.damage(f);
        std::string msg = c.message;
        msg.replace(msg.find('%'), 1, f);
        EXPECT_EQ(check(f, c.dv, c.ct), msg) << c.name;
    }
}

TEST(FileLayer, OpenFailuresAndTestOpen)
{
    ErrorCapture capture;
    TempFolder t;
    std::string missing = t.path + "/none";
    EXPECT_EQ(HandleOpenFile(missing, FileAccess::read, FileCreation::open_existing), kNoHandle);
    EXPECT_EQ(ErrorCapture::last, "can't open " + missing + "\n(Error:2) 'HandleOpenFile'");
    // The handle starts with a value that looks valid, so the test shows that a failed open
    // overwrites it. The stream pointer below is preset for the same reason and is never
    // dereferenced.
    FileHandle h = 5;
    handle_fileopen(h, missing, FileAccess::read, FileCreation::open_existing);
    EXPECT_EQ(h, kNoHandle);
    EXPECT_EQ(ErrorCapture::last, "can't open " + missing + " 'handle_fileopen'");
    std::FILE *f = reinterpret_cast<std::FILE *>(1);
    fileopen(f, missing, "rb");
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(ErrorCapture::last, "can't open " + missing + " 'fileopen'");

    std::string file = t.path + "/f";
    write_file_bytes(file, "abc");
    EXPECT_EQ(TestOpenFile(file), 0);
    EXPECT_EQ(TestOpenFile(missing), -1);
    EXPECT_EQ(TestOpenFile(t.path), -1);
    // The handle stays open to the end of the test. TestOpenFile refuses the file meanwhile, but
    // copy_file below can still read it.
    HandleGuard holder(HandleOpenFile(file, FileAccess::read, FileCreation::open_existing));
    EXPECT_EQ(TestOpenFile(file), -1);   // held by another opener

    EXPECT_EQ(BinOpenDirTextfile(t.path, "GLV", "input", "caller", 3), nullptr);
    EXPECT_EQ(ErrorCapture::last, "unexpected error 'BinOpenDirTextfile'");
    make_job_subdir(t.path, "input");
    EXPECT_EQ(TxtOpenDirTextfile(t.path, "TT_TIMES", "INPUT", "ReadTimes", 3), nullptr);
    EXPECT_EQ(ErrorCapture::last, "Cannot open file '" + t.path + "/input/tt_times' 'ReadTimes'");
    write_file_bytes(t.path + "/input/DynRespInfo.txt", "x");
    // The name is asked for in capitals, while the file on disk has mixed case. The open has to
    // map one to the other, as it maps TT_TIMES to tt_times above.
    std::FILE *s = TxtOpenDirTextfile(t.path, "DYNRESPINFO.TXT", "INPUT", "ReadInfo", 2);
    ASSERT_NE(s, nullptr);
    std::fclose(s);

    // copy_file returns nonzero on success and 0 on failure, the reverse of most calls in this
    // test.
    EXPECT_NE(copy_file(file, t.path + "/copy"), 0);
    EXPECT_EQ(read_file_text(t.path + "/copy"), "abc");
    EXPECT_EQ(copy_file(missing, t.path + "/copy2"), 0);
}

TEST(FileLayer, CountedStringsOnHandles)
{
    ErrorCapture capture;
    TempFolder t;
    std::string p = t.path + "/s";
    {
        // The inner block ends the writing handle's life before the file is read back.
        HandleGuard h(HandleOpenFile(p, FileAccess::read_write, FileCreation::create_always));
        EXPECT_EQ(HandleOutputString(h.fd, "3DBEAM"), 0);
        EXPECT_EQ(HandleOutputString(h.fd, ""), 0);
        EXPECT_EQ(HandleOutputString(h.fd, "0123456789"), 0);
    }
    // Each string takes four length bytes plus its characters, with no terminator stored, so the
    // empty string takes four.
    EXPECT_EQ(read_file_bytes(p).size(), 4u + 6 + 4 + 4 + 10);
    HandleGuard h(HandleOpenFile(p, FileAccess::read, FileCreation::open_existing));
    char buf[11];
    // The filler shows that the read puts the terminating zero in itself: without it "3DBEAM"
    // would run on into the x characters.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(HandleEnterString(h.fd, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "3DBEAM");
    EXPECT_EQ(HandleEnterString(h.fd, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    // 10 characters need 11 bytes: a 10-byte buffer is a read error, not an overrun.
    EXPECT_EQ(HandleEnterString(h.fd, buf, 10), -1);
    EXPECT_EQ(ErrorCapture::last, "cannot read string from file 'HandleEnterString'");
    // buf was already empty from the read before, so this shows that the refused string left none
    // of its characters in it.
    EXPECT_STREQ(buf, "");

    // A stored length beyond the file's end: short read.
    std::string q = t.path + "/short";
    // The size 6 is given because the text contains zero bytes, which would otherwise end it
    // early. The literal is split because a and b are hex digits and would be taken into the last
    // escape.
    write_file_bytes(q, std::string("\x05\x00\x00\x00" "ab", 6));
    HandleGuard h2(HandleOpenFile(q, FileAccess::read, FileCreation::open_existing));
    // The expected message is the same as the one before, so the old text has to be cleared for
    // the check to mean anything.
    ErrorCapture::last.clear();
    EXPECT_EQ(HandleEnterString(h2.fd, buf, sizeof buf), -1);
    EXPECT_EQ(ErrorCapture::last, "cannot read string from file 'HandleEnterString'");
}

TEST(FileLayer, CountedStringsOnStreams)
{
    std::FILE *f = std::tmpfile();
    ASSERT_EQ(put_counted_string(f, "IDX"), 0);
    ASSERT_EQ(put_counted_string(f, ""), 0);
    std::rewind(f);
    unsigned char raw[11];
    ASSERT_EQ(std::fread(raw, 1, 11, f), 11u);
    EXPECT_EQ(std::memcmp(raw, "\0\0\0\3IDX\0\0\0\0", 11), 0);   // big-endian length
    std::rewind(f);
    char buf[4];
    // Three characters and the terminator fill the four bytes exactly. The same string is refused
    // further down when the size is 3.
    EXPECT_EQ(get_counted_string(f, buf, 4), 0);
    EXPECT_STREQ(buf, "IDX");
    EXPECT_EQ(get_counted_string(f, buf, 4), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(get_counted_string(f, buf, 4), -1);   // end of file: short length
    std::rewind(f);
    EXPECT_EQ(get_counted_string(f, buf, 3), -1);   // 3 characters do not fit 3 bytes
    std::fclose(f);

    f = std::tmpfile();
    std::fwrite("\0\0\0\x09" "abc", 1, 7, f);       // 9 announced, 3 present
    std::rewind(f);
    char big[20];
    EXPECT_EQ(get_counted_string(f, big, 20), -1);
    std::fclose(f);
}

TEST(FileLayer, HandleBlocksAt64BitOffsets)
{
    ErrorCapture capture;
    TempFolder t;
    std::string p = t.path + "/v";
    HandleGuard h(HandleOpenFile(p, FileAccess::read_write, FileCreation::create_always));
    // Offset 2^28 doubles is byte 2^31: beyond a signed 32-bit offset (a sparse file).
    const std::int64_t far = std::int64_t(1) << 28;
    double out[4] = {0.0, 1.5, -2.25, 3.0};   // 1-based: elements 1 to 3
    // Offsets and counts are in doubles, not bytes. Writing three values at far makes the file
    // (far + 3) * 8 bytes long.
    EXPECT_EQ(handle_writepart(h.fd, far, 3, out), 3);
    EXPECT_EQ(handle_seek(h.fd, 0, SEEK_END), (far + 3) * 8);
    double in[4] = {};
    EXPECT_EQ(handle_readpart(h.fd, far, 3, in), 3);
    EXPECT_EQ(in[1], 1.5);
    EXPECT_EQ(in[3], 3.0);
    double in0[3] = {};
    // handle_readpart0 fills the buffer from element 0, while handle_readpart starts at element 1.
    // Position far + 1 holds the second value written, -2.25.
    EXPECT_EQ(handle_readpart0(h.fd, far + 1, 2, in0), 2);
    EXPECT_EQ(in0[0], -2.25);
    EXPECT_EQ(in0[1], 3.0);
    // The stored image is big-endian.
    unsigned char raw[8];
    // handle_seek takes bytes, so the offset in doubles is multiplied by 8.
    handle_seek(h.fd, far * 8, SEEK_SET);
    ASSERT_EQ(handle_read_bytes(h.fd, raw, 8), 8);
    EXPECT_EQ(get_be_double(raw), 1.5);

    // The file ends at far + 3, so only one of the five values is there. The call returns that
    // count and also reports an error.
    EXPECT_EQ(handle_readpart0(h.fd, far + 2, 5, in0), 1);
    EXPECT_EQ(ErrorCapture::last, "data read error 3 'handle_readpart0'");
    // A negative offset and a read that starts at the end both return 0, so only the reported
    // message tells them apart.
    EXPECT_EQ(handle_readpart(h.fd, -1, 1, in), 0);
    EXPECT_EQ(ErrorCapture::last, "unexpected error 2 'handle_readpart'");
    EXPECT_EQ(handle_readpart(h.fd, far + 3, 1, in), 0);
    EXPECT_EQ(ErrorCapture::last, "data read error 3 'handle_readpart'");
}

TEST(FileLayer, StreamBlocksAt64BitOffsets)
{
    ErrorCapture capture;
    std::FILE *f = std::tmpfile();
    // The byte offset is 2^31 + 8, which a signed 32-bit integer cannot hold.
    const std::int64_t far = (std::int64_t(1) << 28) + 1;   // byte offset above 2^31
    double a[3] = {0.0, 4.0, 5.0};
    EXPECT_EQ(writepart(f, far, 2, a), 2);
    double b[3] = {};
    EXPECT_EQ(readpart(f, far, 2, b), 2);
    EXPECT_EQ(b[1], 4.0);
    EXPECT_EQ(b[2], 5.0);
    // One value is left at far + 1, so the count is 1 and error 2 is reported. A negative offset
    // gives error 1 instead.
    EXPECT_EQ(readpart(f, far + 1, 2, b), 1);
    EXPECT_EQ(ErrorCapture::last, "data read error 2 'readpart'");
    EXPECT_EQ(readpart(f, -4, 1, b), 0);
    EXPECT_EQ(ErrorCapture::last, "data read error 1 'readpart'");
    std::fclose(f);
}

TEST(FileLayer, JobWriterFilesInBothVersions)
{
    ErrorCapture capture;
    TempFolder t;
    for (int dv : {2, 3}) {
        JobWriter w(t.path + "/job" + std::to_string(dv), dv);
        FileBody body(dv);
        // 258 is 0x0102, whose two low bytes differ, so a wrong byte order cannot pass unnoticed.
        body.i32(258).f64(1.0).str("AB");
        std::string p = w.add_keyed_file("linbresults", "BASESTR", content_type::BASESTR, body, true, 2);
        EXPECT_EQ(p, w.job + "/linbresults/loadcase2/BaseStr");
        std::vector<unsigned char> got = read_file_bytes(p);
        std::vector<unsigned char> be = {0, 0, 1, 2, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 'A', 'B'};
        std::vector<unsigned char> le = {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 2, 0, 0, 0, 'A', 'B'};
        // Version 2 files are big-endian and have no header, while version 3 files put the 23-byte
        // header before a little-endian body.
        if (dv == 2) {
            EXPECT_EQ(got, be);
        } else {
            // The size is asserted first because begin() + 23 would be invalid on a shorter
            // vector.
            ASSERT_EQ(got.size(), 23u + le.size());
            EXPECT_EQ(std::vector<unsigned char>(got.begin() + 23, got.end()), le);
            EXPECT_EQ(check(p, 3, content_type::BASESTR), "");
        }
    }
    EXPECT_EQ(ErrorCapture::count, 0);
}
