// tests/frame/result_job_fixture.h — a scratch job folder with the result
// and work sub-folders, and a helper that turns a stop of the run into its
// message.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/error_routine.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

// The message of the stop that f ends in, or "<no stop>".
template <class F>
std::string stop_message(F &&f)
{
    // Only SolverStop is turned into text; an exception of another type passes through and fails
    // the test in the usual way.
    try {
        f();
    } catch (const SolverStop &stop) {
        return stop.message;
    }
    // A distinct text, so a missing stop shows clearly in a comparison with the expected message.
    return "<no stop>";
}

// Sets up the folders and the run_context fields before each test and puts both back afterwards,
// because the globals outlive a single test.
class ResultJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test name and process id together keep test processes that run at the same time
        // out of each other's folders.
        root = std::filesystem::temp_directory_path() /
               ("travo_frame_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                std::to_string(::getpid()));
        // A run that was killed may have left a folder with the same name; a missing folder is no
        // error here.
        std::filesystem::remove_all(root);
        job_path = (root / "job").string();
        for (const char *sub : {"input", "results", "stiff", "thstiff", "thres", "linbresults/loadcase1",
                                "linbresults/loadcase2", "nlresults/loadcase1", "nlresults/loadcase3"})
            std::filesystem::create_directories(root / "job" / sub);
        run_context.data_version = 3;
        run_context.inline_job = 0;
        run_context.memjob = nullptr;
        set_error_routine(solver_error_routine);   // shared routines stop the run, as in the solver
    }

    void TearDown() override
    {
        // Undoes the routine installed in SetUp, so later tests in this process do not inherit it.
        set_error_routine(nullptr);
        run_context.data_version = 0;
        run_context.inline_job = 0;
        run_context.memjob = nullptr;
        std::filesystem::remove_all(root);
    }

    std::string file(const std::string &relative) const { return job_path + "/" + relative; }

    // Gives an empty vector when the file cannot be opened, the same as for an empty file.
    std::vector<unsigned char> bytes_of(const std::string &relative) const
    {
        std::ifstream in(file(relative), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    // Replaces existing content. The sub-folder must already exist, since a stream does not create
    // it.
    void write_bytes(const std::string &relative, const std::vector<unsigned char> &b) const
    {
        std::ofstream out(file(relative), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    // Throws when the file does not exist.
    std::uintmax_t size_of(const std::string &relative) const { return std::filesystem::file_size(file(relative)); }

    const char *job() const { return job_path.c_str(); }

    std::filesystem::path root;
    std::string job_path;
};
