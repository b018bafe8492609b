// tools/make_example_job.cpp — writes the example job of scripts/run-example.
//
// Usage: make_example_job <folder>
// Writes <folder>/cantilever through the job writer: its job file (data
// version 3, CR LF lines), global variables and model files (coordinates,
// one 3DBEAM group, keyword tables, properties, supports, load indices and
// the tip force), and prints the job name.
#include "common/error_routine.h"
#include "example_cantilever.h"
#include "solver/frame/messages.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example_job <folder>\n");
        return 2;
    }
    const std::string job = std::string(argv[1]) + "/cantilever";
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    set_error_routine(solver_error_routine);
    try {
        write_static_job(job, example_cantilever());
    } catch (const SolverStop &stop) {
        std::fprintf(stderr, "%s\n", stop.message.c_str());
        return 1;
    }
    std::printf("%s\n", job.c_str());
    return 0;
}
