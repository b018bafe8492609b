// tests/results/recovery_fixture.h — a job folder for the direct calls of
// the recovery: the model written by the job writer and set up (FREELIST),
// displacement vectors written as DISPLS, model files rewritten after the
// set-up, and the paths of the second-order and nonlinear folders.
#pragma once

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "equations/setup_fixture.h"
#include "solver/equations/skyline_setup.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/work_files.h"
#include "support/frame_models.h"
#include "support/job_writer.h"

struct Recovery : SetupJob {
    TestModel model;
    GLV glv;

    // Writes the model (GLV 24 = dimension), sets it up (FREELIST) and
    // stores displacement vectors u_s (equation e: 1e-4 s sin(e)) as DISPLS
    // of "results".
    void prepare(const TestModel &m, int load_cases, int dimension = 2)
    {
        model = m;
        glv = frame_glv(m, load_cases);
        glv[24] = dimension;
        write_job(m, glv);
        setup(job.c_str(), 0, 10, 0, 1);
        read_global_variables(job, run_context.glv, 3);
        glv = run_context.glv;
        std::string path;
        make_result_filename(path, job, "DISPLS", 3);
        write_vectors(path, load_cases);
    }
    std::vector<double> vector_of(int s) const
    {
        std::vector<double> u(static_cast<std::size_t>(glv[2]) + 1, 0.0);
        for (int e = 1; e <= glv[2]; ++e)
            u[static_cast<std::size_t>(e)] = 1e-4 * s * std::sin(e);
        return u;
    }
    void write_vectors(const std::string &path, int count, int first = 1) const
    {
        std::vector<std::vector<double>> vectors;
        for (int s = first; s < first + count; ++s)
            vectors.push_back(vector_of(s));
        write_given(path, vectors);
    }
    // The vectors (1-based, GLV 2 values each) as a big-endian vector file.
    void write_given(const std::string &path, const std::vector<std::vector<double>> &vectors) const
    {
        std::string bytes;
        for (const std::vector<double> &u : vectors) {
            for (int e = 1; e <= glv[2]; ++e) {
                unsigned char b[8];
                put_be_double(b, u[static_cast<std::size_t>(e)]);
                bytes.append(reinterpret_cast<const char *>(b), 8);
            }
        }
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        write_file_bytes(path, bytes);
    }
    // A displacement vector (1-based, GLV 2 values) from the six freedoms of
    // each model node, placed by the renumbering and the free list.
    std::vector<double> nodal_vector(const std::function<std::array<double, 6>(int node)> &f) const
    {
        std::vector<double> u(static_cast<std::size_t>(glv[2]) + 1, 0.0);
        const std::vector<std::int32_t> rem = read_renumbered_nodes(job.c_str(), glv[1], 3);
        std::unique_ptr<FreelistEntry[], PrivateBlockFree> freelist(read_freelist(job.c_str(), glv[1], 1, 3));
        for (int n = 1; n <= glv[1]; ++n) {
            const int i = rem[static_cast<std::size_t>(n)];
            if (i < 1)
                continue;
            const std::array<double, 6> v = f(n);
            for (int j = 0; j < 6; ++j)
                if (const std::int32_t e = freelist_equation(freelist[static_cast<std::size_t>(i)], j); e > 0)
                    u[static_cast<std::size_t>(e)] = v[static_cast<std::size_t>(j)];
        }
        return u;
    }
    // Rewrites one model file kind after the set-up (the recovery of type 53
    // has no set-up that would see it).
    void rewrite(const TestModel &m) const
    {
        JobWriter w(job, 3);
        write_model_files(w, m);
    }
    std::string linb(int lc, const char *key) const
    {
        std::string path;
        make_linbresult_filename(path, job, lc, key, 3);
        return path;
    }
    std::string nl(int lc, const char *key) const
    {
        std::string path;
        make_nlresult_filename(path, job, lc, key, 3);
        return path;
    }
};

