// bench/second_order_bench.cpp — timed second-order runs on a plane frame
// of about 10^5 freedoms: a grid of 3DBEAMs in the x-y plane (nx nodes
// along the length L = 10 nx mm, ny across at 10 mm), pinned at x = 0,
// compressed at x = L by 50 N per node, with the imperfection uy = 2 sin(pi
// x / L) mm of an ASCII displacement file.  uz, rx and ry are held at every
// node, so held freedoms keep their equations (6 per node).  In one process
// it times:
//   - type 3 on the sparse Cholesky solver (-s100): one first-order
//     solution without renumbering, as the second-order types solve;
//   - 2103 with MAXSTEPS 0: the first-order step 0 of a second-order run;
//   - 2101, 2102 and 2103 with MAXSTEPS 2 and EPSILON 0 (two steps, no
//     convergence): one step is the difference to step 0 over two;
//   - 2101 -inclev with MAXSTEPS 1: a step with its buckling factor.
//
// Usage: bench_second_order <scratch folder> [nodes along, default 425]
// [nodes across, default 40].
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "solver/frame/entry.h"
#include "support/static_models.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPi = 3.14159265358979323846;

StaticJob grid_job(int nx, int ny)
{
    StaticJob j;
    TestModel &m = j.model;
    BeamSection s;
    s.E = 210000.0;
    s.nu = 0.3;
    s.A = 100.0;
    s.Iz = s.Iy = 833.33;
    s.It = 1406.0;
    s.ky = s.kz = 0.0;
    beam_properties_3d(m, s);
    m.coords = {NodeTriple{}};
    // nodes across first, so that the envelope is about 6 ny wide
    auto id = [ny](int i, int k) { return i * ny + k + 1; };
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < ny; ++k)
            m.coords.push_back({10.0 * i, 10.0 * k, 0.0});
    const int orientation = static_cast<int>(m.coords.size());
    m.coords.push_back({0.0, 0.0, 1.0});
    std::vector<std::array<int, 3>> members;
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < ny; ++k) {
            if (i + 1 < nx)
                members.push_back({id(i, k), id(i + 1, k), orientation});
            if (k + 1 < ny)
                members.push_back({id(i, k), id(i, k + 1), orientation});
        }
    m.groups.push_back(beam_group_3d(members));
    m.sup = {SuppressionRecord{}};
    for (int n = 1; n <= orientation; ++n) {
        SuppressionRecord r = support(n, {2, 3, 4});
        if (n <= ny)
            r.flag[0] = r.flag[1] = 1;
        if (n == orientation)
            r.flag[0] = r.flag[1] = r.flag[5] = 1;
        m.sup.push_back(r);
    }
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}};
    for (int k = 0; k < ny; ++k)
        m.f[1].push_back(node_values(id(nx - 1, k), {-50.0}));
    j.glv = static_glv(m, 1, 3);
    return j;
}

std::string info(int max_steps, const char *epsilon)
{
    return "LOADCASES=1\nIMPERFECTIONFILE=imp.txt\nIMPERFECTIONFACTOR=1\nMAXSTEPS=" + std::to_string(max_steps) +
           "\nEPSILON=" + epsilon +
           "\nPROGRAM_INIT=\nPROGRAM_PRE=\nPROGRAM_POST=\nPROGRAM_END=\nEXCEPTIONGROUPS=\nADDINFO=\n";
}

double timed_run(const std::string &job, std::vector<std::string> options)
{
    std::vector<std::string> args = {"solvix", "-j", job, "-nw", "-nocon", "-silentex"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    const Clock::time_point t0 = Clock::now();
    if (solvix_entry(static_cast<std::int32_t>(argv.size()), argv.data(), nullptr) != 0) {
        std::fprintf(stderr, "run %s failed\n", options[0].c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_second_order <scratch folder> [nodes along] [nodes across]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int nx = argc > 2 ? std::atoi(argv[2]) : 425;
    const int ny = argc > 3 ? std::atoi(argv[3]) : 40;
    const std::string job = folder + "/second_order_grid";
    std::filesystem::remove_all(job);
    std::filesystem::remove(job + ".trv");
    std::filesystem::create_directories(folder);
    const StaticJob j = grid_job(nx, ny);
    write_static_job(job, j);
    std::string imp, control;
    make_nocheck_input_filename(imp, job, "imp.txt", 3);
    make_input_filename(control, job, "SECONDORDERINFO.TXT", 3);
    {
        std::string t = "TRAVO_ASCII_DISPLACEMENTS\nVERSION=2\nEXCELSTYLE=0\n";
        char line[120];
        for (int i = 0; i < nx; ++i)
            for (int k = 0; k < ny; ++k) {
                std::snprintf(line, sizeof line, "%d 0 %.17g 0\n", i * ny + k + 1,
                              2.0 * std::sin(kPi * i / (nx - 1)));
                t += line;
            }
        write_file_bytes(imp, t);
    }

    const double linear = timed_run(job, {"-a3", "-s100"});
    write_file_bytes(control, info(0, "1e-4"));
    const double step0 = timed_run(job, {"-a2103"});
    write_file_bytes(control, info(2, "0"));
    double two[3];
    const char *types[3] = {"-a2101", "-a2102", "-a2103"};
    for (int t = 0; t < 3; ++t)
        two[t] = timed_run(job, {types[t]});
    write_file_bytes(control, info(1, "0"));
    const double inclev = timed_run(job, {"-a2101", "-inclev"});

    std::printf("\nsecond-order grid %d x %d nodes: %d equations\n", nx, ny, 6 * (nx * ny + 1));
    std::printf("%-40s %10.3f s\n", "type 3 -s100 (one first-order run)", linear);
    std::printf("%-40s %10.3f s\n", "2103 MAXSTEPS 0 (step 0)", step0);
    for (int t = 0; t < 3; ++t) {
        std::printf("%-40s %10.3f s\n", (std::string(types[t] + 2) + " MAXSTEPS 2").c_str(), two[t]);
        std::printf("%-40s %10.3f s   (%.2f x step 0)\n", "  one step", (two[t] - step0) / 2,
                    (two[t] - step0) / 2 / step0);
    }
    std::printf("%-40s %10.3f s\n", "2101 -inclev MAXSTEPS 1", inclev);
    std::printf("%-40s %10.3f s\n", "  its step", inclev - step0);
    std::filesystem::remove_all(job);
    std::filesystem::remove(job + ".trv");
    return 0;
}
