// tests/support/stress_results.h — a stress file (STR<g>, PSTR<g>, CSTR<g>)
// read by its documented layout, for the tests and the accuracy tool:
// FileHeader, counted type name, seven int32 fields, then MaxNumOfLoadcases
// blocks of NumOfElements x EntriesPerElement float32, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/little_endian.h"
#include "support/job_writer.h"

struct StressFile {
    bool ok = false;
    std::int32_t content_type = 0;
    std::string type_name;
    std::int32_t group = 0, elements = 0, entries = 0, max_loadcases = 0, one_loadcase = 0, save_type = 0,
                 highest = 0;
    std::size_t body = 0;           // byte offset of block 1
    std::vector<unsigned char> bytes;

    // Value v (1 .. entries) of element e (1 .. elements) in block s.
    float value(int s, int e, int v) const
    {
        const std::size_t at = body + 4 * ((static_cast<std::size_t>(s - 1) * elements + (e - 1)) * entries + (v - 1));
        return at + 4 <= bytes.size() ? get_le_float(bytes.data() + at) : -12345.0f;
    }
    // The E x N values of block s.
    std::vector<float> block(int s) const
    {
        std::vector<float> out;
        for (int e = 1; e <= elements; ++e)
            for (int v = 1; v <= entries; ++v)
                out.push_back(value(s, e, v));
        return out;
    }
};

inline StressFile read_stress_file(const std::string &path)
{
    StressFile f;
    f.bytes = read_file_bytes(path);
    const std::vector<unsigned char> &b = f.bytes;
    if (b.size() < 27)
        return f;
    f.content_type = get_le_int32(b.data() + 15);
    const std::int32_t L = get_le_int32(b.data() + 23);
    if (L < 0 || b.size() < 55 + static_cast<std::size_t>(L))
        return f;
    f.type_name.assign(reinterpret_cast<const char *>(b.data() + 27), static_cast<std::size_t>(L));
    const unsigned char *p = b.data() + 27 + L;
    f.group = get_le_int32(p);
    f.elements = get_le_int32(p + 4);
    f.entries = get_le_int32(p + 8);
    f.max_loadcases = get_le_int32(p + 12);
    f.one_loadcase = get_le_int32(p + 16);
    f.save_type = get_le_int32(p + 20);
    f.highest = get_le_int32(p + 24);
    f.body = 55 + static_cast<std::size_t>(L);
    f.ok = true;
    return f;
}

// STR<g> of the "results" folder of a job.
inline std::string stress_path(const std::string &job, int group, std::int32_t version = 3)
{
    std::string path;
    make_result_filename(path, job, "STR" + std::to_string(group), version);
    return path;
}
