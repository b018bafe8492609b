// tests/support/solvixcon_runs.h — whole solvixcon runs of a job written by
// the job writer, and the paths and compact node-result slots of the files
// they leave (data version 3).
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/little_endian.h"
#include "launcher/run_program.h"
#include "support/job_writer.h"

// Node -> six values of one slot of a compact node-result file.
using NodeValues = std::map<int, std::array<float, 6>>;

// solvixcon -j job -nw with options after them.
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

// Slot k (1-based) of the compact node-result file at path; empty when the
// file is missing or too short.
inline NodeValues compact_slot(const std::string &path, int k)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    NodeValues out;
    if (b.size() < 43)
        return out;
    const std::size_t n = static_cast<std::size_t>(get_le_int32(b.data() + 23));
    const std::size_t slot = 43 + (24 * static_cast<std::size_t>(k) - 14) * n;
    if (b.size() < slot + 24 * n)
        return out;
    for (std::size_t i = 0; i < n; ++i) {
        std::array<float, 6> v{};
        for (std::size_t d = 0; d < 6; ++d)
            v[d] = get_le_float(b.data() + slot + 24 * i + 4 * d);
        out[get_le_int32(b.data() + 43 + 4 * i)] = v;
    }
    return out;
}
