// tests/launcher/run_program.cpp — fork, redirect, exec, wait.
#include "run_program.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Runs one program to its end and returns what it wrote. The input text goes through a temporary
// file, the forked child puts that file and two output files on descriptors 0 to 2, and the parent
// reads the outputs back once the child has ended. Files rather than pipes mean that large output
// cannot block a child whose parent is still waiting.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string bin_dir()
{
    return TRAVO_BIN_DIR;
}

ProgramRun run_program(const ProgramStart &start)
{
    // Process id plus counter keep the file names of successive runs and of parallel test
    // processes apart.
    static int counter = 0;
    std::string base = testing::TempDir() + "run_program_" + std::to_string(getpid()) + "_" +
                       std::to_string(counter++);
    std::string in_path = base + ".in", out_path = base + ".out", err_path = base + ".err";
    {
        std::ofstream in(in_path, std::ios::binary);
        in << start.input;
    }
    std::vector<std::string> argv_text;
    argv_text.push_back(start.program);
    argv_text.insert(argv_text.end(), start.args.begin(), start.args.end());
    // Points into argv_text, which must not grow from here on.
    std::vector<char *> argv;
    for (std::string &a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0)
            _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Also closes the descriptors from the three open calls, unless listed in keep_fds; 0 to 2
        // stay open.
        for (int fd = 3; fd < 1024; ++fd) {
            bool keep = false;
            for (int k : start.keep_fds)
                keep = keep || k == fd;
            if (!keep)
                close(fd);
        }
        if (!start.cwd.empty() && chdir(start.cwd.c_str()) != 0)
            _exit(121);
        if (start.program.find('/') == std::string::npos) {
            setenv("PATH", start.path_env.c_str(), 1);
            execvp(argv[0], argv.data());
        } else {
            // A relative path is resolved after the chdir above.
            execv(argv[0], argv.data());
        }
        _exit(122);
    }
    ProgramRun run;
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
        run.status = WEXITSTATUS(wstatus);
    run.out = slurp(out_path);
    run.err = slurp(err_path);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return run;
}
