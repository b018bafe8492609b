// tests/launcher/run_program.h — starts a program as a child process with
// given arguments, standard input text and working folder, and collects its
// exit status, standard output and standard error.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;        // exit status 0..255, or -1 when it did not exit normally
    std::string out;        // standard output
    std::string err;        // standard error
};

struct ProgramStart {
    std::string program;              // path, or a bare name looked up in path_env
    std::vector<std::string> args;    // argv[1..]
    std::string input;                // standard input
    std::string cwd;                  // working folder ("" = unchanged)
    std::string path_env;             // with a bare name: the PATH to search
    std::vector<int> keep_fds;        // descriptors the child inherits
};

ProgramRun run_program(const ProgramStart &start);

// The folder of the built deliverables.
std::string bin_dir();
