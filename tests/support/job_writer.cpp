// tests/support/job_writer.cpp — job folders, job files, GLV and model files
// written through the system's file layer, and the damage helpers.
#include "support/job_writer.h"

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "solver/frame/global_variables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

TempFolder::TempFolder()
{
    const char *base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X characters in place, which is
    // why the name is copied into a writable, NUL-terminated buffer.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/travo_test_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        ADD_FAILURE() << "cannot create a temporary folder";
    path = buf.data();
}

TempFolder::~TempFolder()
{
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // destructor; the result is ignored.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

// -- FileBody --

FileBody &FileBody::i32(std::int32_t v)
{
    // The value 1 becomes 00 00 00 01 in version 2 and 01 00 00 00 otherwise. Any version other
    // than 2 takes the little-endian branch, here and in the other writers.
    unsigned char b[4];
    if (data_version_ == 2)
        put_be_int32(b, v);
    else
        put_le_int32(b, v);
    bytes_.insert(bytes_.end(), b, b + 4);
    return *this;
}

FileBody &FileBody::i16(std::int16_t v)
{
    // Going through the unsigned type keeps the shift free of sign extension: -2 is 0xFFFE, stored
    // as FF FE in version 2 and FE FF otherwise.
    auto u = static_cast<std::uint16_t>(v);
    unsigned char hi = static_cast<unsigned char>(u >> 8), lo = static_cast<unsigned char>(u & 0xFF);
    if (data_version_ == 2) {
        bytes_.push_back(hi);
        bytes_.push_back(lo);
    } else {
        bytes_.push_back(lo);
        bytes_.push_back(hi);
    }
    return *this;
}

FileBody &FileBody::f64(double v)
{
    unsigned char b[8];
    if (data_version_ == 2)
        put_be_double(b, v);
    else
        put_le_double(b, v);
    bytes_.insert(bytes_.end(), b, b + 8);
    return *this;
}

FileBody &FileBody::f32(float v)
{
    // The bit pattern is copied, not converted, so that i32 can apply the byte order. 1.0f is
    // 0x3F800000 and gives 3F 80 00 00 in version 2.
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    return i32(static_cast<std::int32_t>(u));
}

FileBody &FileBody::str(const std::string &text)
{
    // The count is in bytes and no terminator follows, so "abc" takes 4 + 3 = 7 bytes.
    i32(static_cast<std::int32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

FileBody &FileBody::chars(const std::string &text, std::size_t width)
{
    // Exactly width bytes are written: "AB" in a field of 4 gives 41 42 00 00. Text as long as the
    // field or longer is cut at width and has no closing NUL.
    for (std::size_t i = 0; i < width; ++i)
        bytes_.push_back(i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
    return *this;
}

FileBody &FileBody::raw(const std::vector<unsigned char> &bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// -- JobWriter --

JobWriter::JobWriter(std::string job_name, std::int32_t version) : job(std::move(job_name)), data_version(version)
{
    // Missing parent folders are made too, and a job folder that already exists is no error.
    std::filesystem::create_directories(job);
    make_job_subdir(job, "input");
    make_job_subdir(job, "progs");
}

void JobWriter::write_job_file(const JobFileContent &c) const
{
    std::string t;
    auto line = [&t](const std::string &s) { t += s + "\r\n"; };
    // An empty value drops the whole line rather than writing "key=". Section headers go through
    // line directly, so they appear even when a section has no keys.
    auto key = [&line](const char *k, const std::string &v) {
        if (!v.empty())
            line(std::string(k) + "=" + v);
    };
    line("[version]");
    // Does not use key: this entry is always present, with the writer's own version as the
    // fallback. A test can set a different text here to make the job file disagree with the model
    // files.
    line("dataversion=" + (c.dataversion.empty() ? std::to_string(data_version) : c.dataversion));
    line("");
    line("[locking]");
    key("lock", c.lock);
    key("lastlock_user", c.lastlock_user);
    key("lastlock_prog", c.lastlock_prog);
    key("lastlock_node", c.lastlock_node);
    key("lastlock_time", c.lastlock_time);
    line("");
    line("[runcontrol]");
    key("state", c.state);
    key("error", c.error);
    line("");
    line("[extensioncontrol]");
    line("");
    line("[last_modification]");
    write_job_file_text(t);
}

void JobWriter::write_job_file_text(const std::string &text) const
{
    write_file_bytes(job_file_path(), text);
}

void JobWriter::write_glv(const GLV &glv) const
{
    // The file forms, whatever mode the current run state names.
    std::int32_t saved = run_context.inline_job;
    run_context.inline_job = 0;
    write_global_variables(job, glv, data_version);
    // run_context is shared state, so the mode found on entry is put back for whatever the test
    // runs next.
    run_context.inline_job = saved;
}

std::string JobWriter::add_input_file(const std::string &key, std::int32_t ct, const FileBody &body) const
{
    std::string path;
    make_input_filename(path, job, key, data_version);
    return add_file(path, ct, body);
}

std::string JobWriter::key_path(const std::string &folder, const std::string &key, std::int32_t lc) const
{
    // Only "nlresults", "linbresults" and "incr" use lc; the other folders ignore it. An unknown
    // folder name fails the test and leaves p empty, so no folder is created and the empty path is
    // returned.
    std::string p;
    const std::int32_t dv = data_version;
    if (folder == "input")
        make_input_filename(p, job, key, dv);
    else if (folder == "results")
        make_result_filename(p, job, key, dv);
    else if (folder == "nlresults")
        make_nlresult_filename(p, job, lc, key, dv);
    else if (folder == "linbresults")
        make_linbresult_filename(p, job, lc, key, dv);
    else if (folder == "thres")
        make_thresult_filename(p, job, key, dv);
    else if (folder == "stiff")
        make_stiff_filename(p, job, key, dv);
    else if (folder == "thstiff")
        make_thstiff_filename(p, job, key, dv);
    else if (folder == "thincr")
        make_thincr_filename(p, job, key, dv);
    else if (folder == "incr")
        make_incr_filename(p, job, lc, key, dv);
    else if (folder == "tmp")
        make_tmp_filename(p, job, key, dv);
    else
        ADD_FAILURE() << "no path builder for folder " << folder;
    if (!p.empty())
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    return p;
}

std::string JobWriter::add_keyed_file(const std::string &folder, const std::string &key, std::int32_t ct,
                                      const FileBody &body, bool headed, std::int32_t lc) const
{
    return add_file(key_path(folder, key, lc), ct, body, headed);
}

std::string JobWriter::add_file(const std::string &path, std::int32_t ct, const FileBody &body, bool headed) const
{
    // A body encoded for another version would have the wrong byte order. The check is non-fatal:
    // the test is marked as failed, but the file is still written.
    EXPECT_EQ(body.data_version(), data_version) << path;
    HandleGuard h(HandleOpenFile(path, FileAccess::read_write, FileCreation::create_always));
    if (h.fd == kNoHandle) {
        ADD_FAILURE() << "cannot create " << path;
        return path;
    }
    // Only version 3 carries a header, so a version 2 body starts at byte 0 whatever headed says.
    if (headed && data_version == 3)
        WriteFileHeader(h.fd, path, data_version, ct);
    const auto &b = body.bytes();
    // A short write counts as a failure too. The path is returned in either case.
    if (handle_write_bytes(h.fd, b.data(), static_cast<std::int64_t>(b.size())) != static_cast<std::int64_t>(b.size()))
        ADD_FAILURE() << "cannot write " << path;
    return path;
}

// -- damage --

namespace {
void patch(const std::string &path, std::int64_t offset, const unsigned char *bytes, std::size_t n)
{
    // Opening for both input and output keeps the existing content, so only the n bytes at offset
    // change. A missing file is reported, not created.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) {
        ADD_FAILURE() << "cannot patch " << path;
        return;
    }
    f.seekp(offset);
    f.write(reinterpret_cast<const char *>(bytes), static_cast<std::streamsize>(n));
}

void patch_int(const std::string &path, std::int64_t offset, std::int32_t v)
{
    unsigned char b[4];
    // Always little-endian, because the header fields being patched exist only in version 3 files.
    put_le_int32(b, v);
    patch(path, offset, b, 4);
}
} // namespace

void truncate_file(const std::string &path, std::int64_t size)
{
    // A size beyond the current end lengthens the file with zero bytes instead of cutting it.
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
}

void break_magic(const std::string &path)
{
    const unsigned char b = '$';
    patch(path, 0, &b, 1);
}

void break_end_word(const std::string &path)
{
    // The four-byte header fields patched here lie back to back at offsets 11, 15 and 19. Flipping
    // one bit guarantees a word different from the right one; in little-endian order the change
    // falls in byte 22.
    patch_int(path, 19, kFileHeaderEndWord ^ 0x01000000);
}

void set_header_content_type(const std::string &path, std::int32_t ct)
{
    patch_int(path, 15, ct);
}

void set_header_version(const std::string &path, std::int32_t v)
{
    patch_int(path, 11, v);
}

std::vector<unsigned char> read_file_bytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened yields an empty vector.
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string read_file_text(const std::string &path)
{
    // Binary mode keeps CR LF pairs as they are on every platform, so a test can compare line ends
    // exactly.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file_bytes(const std::string &path, const std::string &bytes)
{
    // Earlier content is discarded, and binary mode writes the bytes without line-end translation.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
