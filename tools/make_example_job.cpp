// tools/make_example_job.cpp — writes the example jobs of scripts/run-example.
//
// Usage: make_example_job <folder>
// Writes <folder>/frame, a job that runs through the whole run frame: its
// job file (data version 3, CR LF lines) and its global variables with no
// load cases, so that a per-load-case analysis type completes without
// calling a driver.
#include "common/error_routine.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example_job <folder>\n");
        return 2;
    }
    const std::string job = std::string(argv[1]) + "/frame";
    std::error_code ec;
    std::filesystem::create_directories(job + "/input", ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s/input: %s\n", job.c_str(), ec.message().c_str());
        return 1;
    }
    {
        std::ofstream jf(job + ".trv", std::ios::binary | std::ios::trunc);
        jf << "[version]\r\ndataversion=3\r\n\r\n[locking]\r\n\r\n[runcontrol]\r\n\r\n"
              "[extensioncontrol]\r\n\r\n[last_modification]\r\n";
        if (!jf) {
            std::fprintf(stderr, "cannot write %s.trv\n", job.c_str());
            return 1;
        }
    }
    GLV glv;
    glv[1] = 0;    // no nodes
    glv[7] = 0;    // no load cases
    glv[20] = 3;   // N and m
    set_error_routine(solver_error_routine);
    try {
        write_global_variables(job, glv, 3);
    } catch (const SolverStop &stop) {
        std::fprintf(stderr, "%s\n", stop.message.c_str());
        return 1;
    }
    std::printf("%s\n", job.c_str());
    return 0;
}
