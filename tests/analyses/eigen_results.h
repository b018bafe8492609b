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

namespace eigen_results {

inline ProgramRun solvixcon(const std::string &job, const std::vector<std::string> &options)
{
    ProgramStart start;
    start.program = bin_dir() + "/solvixcon";
    start.args = {"-j", job, "-nw"};
    start.args.insert(start.args.end(), options.begin(), options.end());
    return run_program(start);
}

inline std::string result_path(const std::string &job, const char *key)
{
    std::string path;
    make_result_filename(path, job, key, 3);
    return path;
}

inline std::string stiff_path(const std::string &job, const char *key)
{
    std::string path;
    make_stiff_filename(path, job, key, 3);
    return path;
}

inline std::string input_path(const std::string &job, const char *key)
{
    std::string path;
    make_input_filename(path, job, key, 3);
    return path;
}

inline bool exists(const std::string &path)
{
    return std::filesystem::exists(path);
}

// The eigenvalues of EIGVAL (data version 3), 0-based; empty without file.
inline std::vector<double> eigenvalues(const std::string &job)
{
    const std::string path = result_path(job, "EIGVAL");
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

// Slot k of a compact node-result file: node -> six values.
inline std::map<int, std::array<float, 6>> compact_slot(const std::string &path, int k)
{
    std::map<int, std::array<float, 6>> out;
    if (!exists(path))
        return out;
    const std::vector<unsigned char> b = read_file_bytes(path);
    if (b.size() < 43)
        return out;
    const std::size_t n = static_cast<std::size_t>(get_le_int32(b.data() + 23));
    const std::size_t slot = 43 + (24 * static_cast<std::size_t>(k) - 14) * n;
    if (b.size() < slot + 24 * n)
        return out;
    for (std::size_t i = 0; i < n; ++i) {
        std::array<float, 6> v{};
        for (int d = 0; d < 6; ++d)
            v[static_cast<std::size_t>(d)] = get_le_float(b.data() + slot + 24 * i + 4 * static_cast<std::size_t>(d));
        out[get_le_int32(b.data() + 43 + 4 * i)] = v;
    }
    return out;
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

inline void write_text(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace eigen_results
