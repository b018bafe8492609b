// tests/loads/element_load_job.h — a job folder for the load-assembly
// tests: writes a model, runs the set-up, rewrites the model files as a
// re-run finds them, reads the LOADS slots back and places element vectors
// at the equations of their nodes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/memory.h"
#include "equations/setup_fixture.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/skyline_setup.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/work_files.h"
#include "solver/loads/load_assembly.h"

struct ElementLoadJob : SetupJob {
    GLV glv;   // as the set-up left it

    // Writes the model (dimension dim), runs the set-up and keeps its GLV.
    void build(const TestModel &m, std::int32_t load_cases, std::int32_t dim)
    {
        GLV g = frame_glv(m, load_cases);
        g[24] = dim;
        write_job(m, g);
        setup(job.c_str(), 0, 10, 0, 1);
        glv = run_context.glv;
    }
    // Rewrites the model files after the set-up, as a re-run finds them.
    void rewrite(const TestModel &m, std::int32_t load_cases)
    {
        GLV g = frame_glv(m, load_cases);
        g[2] = glv[2];
        g[24] = glv[24];
        write_job(m, g);
    }
    // The LOADS slots of all load cases (mode 1).
    std::vector<std::vector<double>> loads()
    {
        make_loads(job.c_str(), 0, 1, 1, 0);
        const std::vector<double> all = be_doubles(stiff("LOADS"));
        const std::size_t n = static_cast<std::size_t>(glv[2]);
        std::vector<std::vector<double>> slots;
        for (std::size_t s = 0; s * n < all.size(); ++s)
            slots.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(s * n),
                               all.begin() + static_cast<std::ptrdiff_t>((s + 1) * n));
        return slots;
    }
    // Equation (1-based, 0 none) of freedom d of input node `node`.
    std::int32_t equation(std::int32_t node, int d)
    {
        const std::vector<std::int32_t> rem = read_renumbered_nodes(job.c_str(), glv[1], 3);
        FreelistEntry *fl = read_freelist(job.c_str(), glv[1], 1, 3);
        const std::int32_t e = freelist_equation(fl[rem[static_cast<std::size_t>(node)]], d);
        private_free(fl);
        return e;
    }
    // Adds an element vector of the nodes (input numbers) with the freedom
    // directions dirs per node into want.
    void place(std::vector<double> &want, const std::vector<int> &nodes, const std::vector<int> &dirs,
               const double *v)
    {
        int k = 1;
        for (int n : nodes)
            for (int d : dirs)
                want[static_cast<std::size_t>(equation(n, d) - 1)] += v[k++];
    }
};

inline void expect_vector(const std::vector<double> &got, const std::vector<double> &want, const char *what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    double scale = 0.0;
    for (double w : want)
        scale = std::max(scale, std::fabs(w));
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-14 * scale) << what << ", equation " << i + 1;
}
