// tools/accuracy_table.cpp — the jobs of the accuracy table and the table
// itself: "write <folder>" writes every job (NAFEMS LE1 with 2DPS4 and 2DPS8,
// the cantilever with beams and plane elements) and prints their folders,
// one a line; "table <folder>" reads the value of each solved job from its
// STR1 and prints value, target and error per row.  scripts/accuracy runs
// solvixcon between the two.
//
// Usage: accuracy_table write <folder> | accuracy_table table <folder>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/error_routine.h"
#include "solver/frame/messages.h"
#include "support/accuracy_models.h"

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "table") != 0)) {
        std::fprintf(stderr, "usage: accuracy_table write <folder> | accuracy_table table <folder>\n");
        return 2;
    }
    set_error_routine(solver_error_routine);
    const std::string folder = argv[2];
    const bool write = std::strcmp(argv[1], "write") == 0;
    try {
        if (write)
            std::filesystem::create_directories(folder);
        else
            std::printf("| model | type | mesh | value | target | error %% |\n|---|---|---|---|---|---|\n");
        for (const accuracy::Row &r : accuracy::all_rows()) {
            const std::string job = folder + "/" + accuracy::row_job_name(r);
            if (write) {
                write_static_job(job, r.job);
                std::printf("%s\n", job.c_str());
                continue;
            }
            const double v = accuracy::row_value(r, job);
            const std::string mesh = r.mesh == 0 ? "10 elements"
                                     : r.model == "NAFEMS LE1"
                                         ? std::to_string(r.mesh) + " x " + std::to_string(r.mesh)
                                         : std::to_string(r.mesh) + " through the depth";
            std::printf("| %s | %s | %s | %.4g | %.4g | %+.2f |\n", r.model.c_str(), r.type.c_str(), mesh.c_str(), v,
                        r.target, 100.0 * (v - r.target) / r.target);
        }
    } catch (const SolverStop &stop) {
        std::fprintf(stderr, "%s\n", stop.message.c_str());
        return 1;
    }
    return 0;
}
