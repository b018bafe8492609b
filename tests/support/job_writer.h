// tests/support/job_writer.h — writes job folders for tests, examples and
// benchmarks through the system's own file layer.
//
// A job is a folder (the job name) with its fixed sub-folders, beside the job
// file <job>.trv.  JobWriter makes the folder and its "input" and "progs"
// sub-folders, the job file (CR LF lines, sections in the order "version",
// "locking", "runcontrol", "extensioncontrol", "last_modification"), the
// global variables GLV, and any model file by key in data version 2
// (headerless, big-endian) or 3 (FileHeader, little-endian).  FileBody
// encodes fields in the byte order of the version, so that one description
// of a file's records yields both forms.  The damage helpers break a file on
// purpose for the error tests.
//
// Writers for each model file kind build a FileBody and call add_file /
// add_input_file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "solver/frame/run_context.h"

// A fresh folder below the system's temporary folder, removed with
// everything in it at scope end.
struct TempFolder {
    std::string path;
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
};

// The fields of a binary file body in the byte order of a data version:
// big-endian for 2, little-endian for 3; counted strings with the matching
// length.
class FileBody {
public:
    explicit FileBody(std::int32_t data_version) : data_version_(data_version) {}
    FileBody &i32(std::int32_t v);
    FileBody &i16(std::int16_t v);
    FileBody &f64(double v);
    FileBody &f32(float v);
    FileBody &str(const std::string &text);          // counted string
    FileBody &chars(const std::string &text, std::size_t width);  // fixed field, NUL-padded
    FileBody &raw(const std::vector<unsigned char> &bytes);
    const std::vector<unsigned char> &bytes() const { return bytes_; }
    std::int32_t data_version() const { return data_version_; }

private:
    std::int32_t data_version_;
    std::vector<unsigned char> bytes_;
};

// Keys of the job file beyond "dataversion"; empty values are left out.
struct JobFileContent {
    std::string dataversion;   // empty: the writer's data version
    std::string lock;          // "locking" / "lock"
    std::string lastlock_user, lastlock_prog, lastlock_node, lastlock_time;
    std::string state, error;  // "runcontrol"
};

struct JobWriter {
    std::string job;             // job name: the job folder path without extension
    std::int32_t data_version;   // 2 or 3

    // Creates <job>, <job>/input and <job>/progs.
    JobWriter(std::string job_name, std::int32_t data_version);

    std::string job_file_path() const { return job + ".trv"; }

    // The job file as the job comes from outside: each section header
    // followed by its keys and a blank line, CR LF line ends.
    void write_job_file(const JobFileContent &content = {}) const;
    // The job file with exactly these bytes.
    void write_job_file_text(const std::string &text) const;

    // GLV in the writer's data version (through write_global_variables).
    void write_glv(const GLV &glv) const;

    // A model file of key in the "input" folder: FileHeader with the content
    // type first in version 3, then the body.  Returns the path.
    std::string add_input_file(const std::string &key, std::int32_t content_type, const FileBody &body) const;

    // The path of key in a sub-folder of the job ("input", "results",
    // "nlresults", "linbresults", "thres", "stiff", "thstiff", "thincr",
    // "incr", "tmp"; load_case for the per-load-case folders), built by the
    // system's path builder; the folder is made when missing.
    std::string key_path(const std::string &folder, const std::string &key, std::int32_t load_case = 0) const;

    // A file of key in that sub-folder: FileHeader (version 3 and headed) and
    // the body.  Returns the path.
    std::string add_keyed_file(const std::string &folder, const std::string &key, std::int32_t content_type,
                               const FileBody &body, bool headed = true, std::int32_t load_case = 0) const;

    // The same at any path (built by the caller with a path builder); with
    // headed false no header is written in either version.
    std::string add_file(const std::string &path, std::int32_t content_type, const FileBody &body,
                         bool headed = true) const;
};

// -- damage on purpose --
void truncate_file(const std::string &path, std::int64_t size);
void break_magic(const std::string &path);                  // first magic byte changed
void break_end_word(const std::string &path);               // end word changed
void set_header_content_type(const std::string &path, std::int32_t content_type);
void set_header_version(const std::string &path, std::int32_t data_version);

// Whole file as bytes / text, and writing raw bytes (for fixtures).
std::vector<unsigned char> read_file_bytes(const std::string &path);
std::string read_file_text(const std::string &path);
void write_file_bytes(const std::string &path, const std::string &bytes);
