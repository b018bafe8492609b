// tests/analyses/eigen_results.h — running solvixcon on a job and reading
// what an eigenvalue run leaves: EIGVAL, the mode-shape DEFPLOT, the
// global variables and files of the stiff folder.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/little_endian.h"
#include "launcher/run_program.h"
#include "support/job_writer.h"
#include "support/solvixcon_runs.h"

namespace eigen_results {

using ::compact_slot;
using ::input_path;
using ::result_path;
using ::solvixcon;
using ::stiff_path;

inline bool exists(const std::string &path)
{
    return std::filesystem::exists(path);
}

// The float64 values of a small result file at path (header, int32 count
// at byte 23, the values from byte 27), 0-based; empty without file.
inline std::vector<double> small_result_values(const std::string &path)
{
    if (!exists(path))
        return {};
    const std::vector<unsigned char> b = read_file_bytes(path);
    if (b.size() < 27)
        return {};
    const std::size_t n = static_cast<std::size_t>(get_le_int32(b.data() + 23));
    std::vector<double> v;
    for (std::size_t i = 0; i < n && 27 + 8 * (i + 1) <= b.size(); ++i)
        v.push_back(get_le_double(b.data() + 27 + 8 * i));
    return v;
}

// The eigenvalues of EIGVAL (data version 3), 0-based; empty without file.
inline std::vector<double> eigenvalues(const std::string &job)
{
    return small_result_values(result_path(job, "EIGVAL"));
}

// Path of a file of load case lc's linbresults folder (data version 3).
inline std::string linb_path(const std::string &job, int lc, const char *key)
{
    std::string path;
    make_linbresult_filename(path, job, lc, key, 3);
    return path;
}

// GLV[k] of a job's version-3 GLV file.
inline std::int32_t stored_glv(const std::string &job, int k)
{
    const std::vector<unsigned char> b = read_file_bytes(input_path(job, "GLV"));
    const std::size_t at = 23 + 4 * static_cast<std::size_t>(k - 1);
    return b.size() < at + 4 ? -1 : get_le_int32(b.data() + at);
}

// The message a failed run recorded ("error" of "runcontrol" in the job
// file).
inline std::string job_file_text(const std::string &job)
{
    return read_file_text(job + ".trv");
}

// The "error" key of the job file after a failed run.
inline std::string stop_of(const std::string &job)
{
    const std::string t = job_file_text(job);
    const std::size_t at = t.find("error=");
    if (at == std::string::npos)
        return "<no error key>";
    return t.substr(at + 6, t.find_first_of("\r\n", at) - at - 6);
}

inline void write_text(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace eigen_results
