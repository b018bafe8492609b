// tests/equations/setup_fixture.h — a job folder for the set-up tests: writes
// a frame model with its global variables, runs the set-up, captures the
// messages and reads the work files back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/file_names.h"
#include "solver/frame/global_variables.h"
#include "support/frame_models.h"
#include "support/job_writer.h"
#include "support/model_writer.h"
#include "support/solver_scope.h"

struct SetupJob : ::testing::Test {
    SolverScope scope;
    TempFolder tmp;
    std::string job = tmp.path + "/job";
    std::FILE *log = nullptr;

    void SetUp() override
    {
        log = std::tmpfile();
        run_context.console_out = log;
    }
    void TearDown() override
    {
        run_context.console_out = nullptr;
        if (log)
            std::fclose(log);
    }

    // Writes the model and its global variables; returns them.
    GLV write_job(const TestModel &m, std::int32_t load_cases, std::int32_t version = 3)
    {
        const GLV glv = frame_glv(m, load_cases);
        write_job(m, glv, version);
        return glv;
    }
    void write_job(const TestModel &m, const GLV &glv, std::int32_t version = 3)
    {
        JobWriter w(job, version);
        run_context.data_version = version;
        run_context.glv = glv;
        w.write_glv(glv);
        write_model_files(w, m);
    }

    // Everything the run log received so far.
    std::string messages()
    {
        std::fflush(log);
        std::rewind(log);
        std::string text;
        char buf[4096];
        std::size_t r;
        while ((r = std::fread(buf, 1, sizeof buf, log)) > 0)
            text.append(buf, r);
        std::fseek(log, 0, SEEK_END);
        return text;
    }

    std::string stiff(const char *key) const
    {
        std::string path;
        make_stiff_filename(path, job, key, run_context.data_version);
        return path;
    }
};

// Big-endian numbers of a byte image.
inline std::int32_t be_int32_at(const std::vector<unsigned char> &b, std::size_t at)
{
    return get_be_int32(b.data() + at);
}
inline double be_double_at(const std::vector<unsigned char> &b, std::size_t at)
{
    return get_be_double(b.data() + at);
}

// The doubles of a big-endian file.
inline std::vector<double> be_doubles(const std::string &path)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    std::vector<double> v(b.size() / 8);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = be_double_at(b, 8 * i);
    return v;
}

inline int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The plane frame of the file tests: nodes 1 (0,0), 2 (1,0), 3 (2,0),
// 4 (1,1); beams 1-2 and 2-3, trusses 2-4 and 3-4, an auxiliary group; the
// renumbering swaps nodes 1 and 2.  Supports: node 1 ux, uy (ux twice),
// node 4 rz (a freedom it does not have).  Load case 1 prescribes uy of
// node 3 and ux of node 1 (suppressed already).
inline TestModel known_frame()
{
    TestModel m;
    frame_properties(m);
    m.coords = {NodeTriple{}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
    m.rem = {0, 2, 1, 3, 4};
    m.groups.push_back(beam_group({{1, 2}, {2, 3}}));
    m.groups.push_back(truss_group({{2, 4}, {3, 4}}));
    ModelGroup dummy;
    dummy.eltype = "DUMMY";
    dummy.values_per_element = 4;
    dummy.layout = 2001;
    dummy.elements.push_back({0, 0, 1, 3});
    m.groups.push_back(dummy);
    m.sup = {SuppressionRecord{}, support(1, {0, 1}), support(4, {5}), support(1, {0})};
    m.li = {LoadIndices{}, load_flags({1})};
    m.presd[1] = {NodeValueRecord{}, prescribed(3, 1, 0.002), prescribed(1, 0, 0.5)};
    return m;
}
