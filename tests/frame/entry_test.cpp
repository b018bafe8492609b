// The run frame inside the process: analysis type table, progress reports,
// the "-nbuff" block, the job-name rule, the version query and the reset of
// the run state between two calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include "common/error_routine.h"
#include "common/memory.h"
#include "platform/module_path.h"
#include "platform/system_info.h"
#include "solver/frame/analysis_types.h"
#include "solver/frame/entry.h"
#include "solver/frame/exports.h"
#include "solver/frame/messages.h"
#include "solver/frame/progress.h"
#include "solver/frame/run_context.h"
#include "solver/frame/version_query.h"

namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture and work on the global
// state alone. An empty result means that f returned without a stop.
std::string stop_message(void (*f)())
{
    try {
        f();
    } catch (const SolverStop &stop) {
        return stop.message;
    }
    return "";
}

}  // namespace

TEST(AnalysisTypes, ThirtyTypesWithTheirDrivers)
{
    const std::int32_t accepted[] = {1,    3,    2,    51,   52,   53,   101,  102,  201,  202,
                                     203,  301,  302,  303,  304,  305,  1001, 1002, 1003, 1004,
                                     2001, 2101, 2102, 2103, 2301, 5001, 6001, 6002, 6011, 6012};
    for (std::int32_t t : accepted) {
        EXPECT_EQ(check_analysis_type(t), 0) << t;
        // An ASSERT, since the next check dereferences the result and a null would end the whole
        // test program.
        ASSERT_NE(find_analysis_type(t), nullptr);
        // The second range is wider than the table: of the accepted numbers it covers 2001 and
        // 2101 to 2103, while 2301 stays outside.
        const bool per_load_case = (t >= 1001 && t <= 1004) || (t >= 2001 && t <= 2103);
        EXPECT_EQ(find_analysis_type(t)->per_load_case, per_load_case) << t;
    }
    // Mostly the direct neighbours of the accepted blocks, such as 4 after 3 or 1005 after 1004,
    // so a range test that is too wide shows up.
    for (std::int32_t t : {0, -1, 4, 7, 50, 54, 103, 204, 306, 1000, 1005, 2002, 2104, 2302, 5002, 6003, 6013})
        EXPECT_EQ(check_analysis_type(t), -1) << t;
    EXPECT_STREQ(find_analysis_type(6011)->driver, "ResponseSpectrum");
    EXPECT_STREQ(find_analysis_type(2103)->driver, "LinearStatic2ndOrderCooradd");
}

TEST(Progress, SharesAddUpOverTheReports)
{
    // The reports go to the descriptor in progress_window. A pipe stands in for the receiver, and
    // its buffer easily holds the 33 bytes written before anything is read.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    run_context = RunContext{};
    solver_options = SolverOptions{};
    solver_options.progress = 1;
    solver_options.progress_window = fds[1];
    solver_options.progrpercent = 50.0;
    // Starting at 10 shows that reports add to the total already reached instead of starting again
    // from 0.
    run_context.progress_total = 10.0;
    start_progress_phase(run_context.share_loads, 1);    // 2.5
    report_progress();
    start_progress_phase(run_context.share_factor, 10);  // 35 in ten reports
    for (int i = 0; i < 10; ++i)
        report_progress();
    // The write end has to be closed first: while it is open, read waits for more data and the
    // loop below never sees the end.
    close(fds[1]);
    std::string lines;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        lines.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    // Totals are cut to whole numbers, not rounded: 10 + 2.5 = 12.5 prints 12, then steps of 3.5
    // give 16, 19.5, 23 and so on up to 47.5, printed as 47. The total itself keeps its fraction.
    EXPECT_EQ(lines, "12\n16\n19\n23\n26\n30\n33\n37\n40\n44\n47\n");
    EXPECT_DOUBLE_EQ(run_context.progress_total, 47.5);

    // Without "-progress" nothing is added or written.
    solver_options.progress = 0;
    // progress_window still holds the number of the closed descriptor, but with progress at 0 it
    // is not written to.
    report_progress();
    EXPECT_DOUBLE_EQ(run_context.progress_total, 47.5);
}

TEST(Nbuff, BlockLargerThanPhysicalMemoryIsRefused)
{
    solver_options = SolverOptions{};
    solver_options.nbuff = 1;
    solver_options.nbuff_mb = INT32_MAX;   // 2^31 MB: the product needs 64 bits
    run_context = RunContext{};
    std::string message = stop_message([] { commit_nbuff_block(); });
    // rfind from position 0 tests for a prefix. The rest of the message depends on the memory of
    // the machine.
    EXPECT_EQ(message.rfind("Wrong nbuff option, 2147483647 MB exceed the physical memory of ", 0), 0u) << message;
    solver_options.nbuff_mb = 2;
    // The empty string means no stop: a small block is accepted.
    EXPECT_EQ(stop_message([] { commit_nbuff_block(); }), "");
}

TEST(JobName, OptionValueIsCutTo512Characters)
{
    std::string name;
    ask_job_name(name, std::string(600, 'j'));
    EXPECT_EQ(name, std::string(512, 'j'));
    // Reuses the long name, so the shorter value must replace all of it and leave no tail.
    ask_job_name(name, "jobs/a");
    EXPECT_EQ(name, "jobs/a");
}

TEST(VersionQuery, TableOfThisProgram)
{
    std::string exe = platform_executable_path();
    // The caller owns the returned string and gives it back with private_free, not with free or
    // delete.
    char *version = get_version_string(exe.c_str(), "FileVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version, "17, 0, 0, 13");
    private_free(version);
    // An unknown key still gives an allocated, empty string that has to be released. A null comes
    // back when the file itself cannot be read, as in the last check.
    char *missing = get_version_string(exe.c_str(), "NoSuchKey");
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing, "");
    private_free(missing);
    EXPECT_EQ(get_version_string("/nonexistent", "FileVersion"), nullptr);
}

TEST(VersionQuery, GetDllVersionOfTheLibrary)
{
    std::string path = std::string(TRAVO_BIN_DIR) + "/libsolvix.so";
    // RTLD_NOW resolves all functions while loading, so an unresolved one fails here, with dlerror
    // giving the reason. RTLD_LOCAL keeps the library's symbols out of the test program's own
    // lookup.
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto get = reinterpret_cast<GetDllVersionEntry>(dlsym(lib, "GetDllVersion"));
    ASSERT_NE(get, nullptr);
    EXPECT_NE(dlsym(lib, "solvix"), nullptr);
    EXPECT_EQ(dlsym(lib, "run_context"), nullptr);   // everything else is hidden
    // 260 characters and the terminating zero.
    char out_path[261] = {};
    char version[100] = {};
    EXPECT_EQ(get(out_path, version), 0);
    // The library reports its resolved path, so the expected one needs its links resolved too.
    // With a null buffer realpath allocates the result, which the caller frees.
    char *real = realpath(path.c_str(), nullptr);
    EXPECT_STREQ(out_path, real);
    std::free(real);
    EXPECT_STREQ(version, "17, 0, 0, 13");
    dlclose(lib);
}

TEST(VersionQuery, LongLibraryPathIsCutAt260Characters)
{
    // A copy of the library below a folder path of more than 260 characters.
    std::string dir = testing::TempDir() + "version_query_" + std::to_string(getpid());
    // Every pass adds 41 characters. The length comes from many short folder names because a
    // single file name may not be that long.
    while (dir.size() < 300)
        dir += "/" + std::string(40, 'd');
    std::filesystem::create_directories(dir);
    std::string copy = dir + "/libsolvix.so";
    std::filesystem::copy_file(std::string(TRAVO_BIN_DIR) + "/libsolvix.so", copy);
    void *lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto get = reinterpret_cast<GetDllVersionEntry>(dlsym(lib, "GetDllVersion"));
    ASSERT_NE(get, nullptr);
    char out_path[261];
    // Filled with 'x' so that a terminator at index 260 can only come from the call; a zeroed
    // buffer would hide its absence.
    std::memset(out_path, 'x', sizeof out_path);
    char version[100] = {};
    EXPECT_EQ(get(out_path, version), 0);
    char *real = realpath(copy.c_str(), nullptr);
    EXPECT_EQ(std::string(out_path), std::string(real).substr(0, 260));
    std::free(real);
    EXPECT_STREQ(version, "17, 0, 0, 13");   // read from the whole path
    dlclose(lib);
    // dir now names the deepest folder, so the top one is spelled out again to remove the whole
    // tree. The process number keeps parallel runs apart.
    std::filesystem::remove_all(testing::TempDir() + "version_query_" + std::to_string(getpid()));
}

TEST(Entry, SecondCallStartsFromFreshState)
{
    // A failing call with options set, then one that fails at once: the
    // second must not see the first call's options.
    const char *first[] = {"solvix", "-nocon", "-silentex", "-lc", "5", "-ji", "-s100"};
    // Collects what the two calls print and drops it below, to keep it out of the test report.
    testing::internal::CaptureStdout();
    EXPECT_EQ(solvix_entry(7, const_cast<char **>(first), nullptr), -1);   // "memjob not defined"
    // The options outlive the failed call: the reset happens at the start of a call, not at its
    // end. Without these two checks the zeros expected later would prove nothing.
    EXPECT_EQ(solver_options.lc, 5);
    EXPECT_EQ(solver_options.solver_flag, 100);
    const char *second[] = {"solvix", "-nocon", "-silentex", "-a7"};
    EXPECT_EQ(solvix_entry(4, const_cast<char **>(second), nullptr), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(solver_options.lc, 0);
    EXPECT_EQ(solver_options.solver_flag, 0);
    // The first call had set this with "-ji".
    EXPECT_EQ(run_context.inline_job, 0);
    EXPECT_EQ(run_context.console_out, nullptr);

    // "-nocon" counts also as the program path.
    const char *third[] = {"-nocon", "-silentex", "-a7"};
    EXPECT_EQ(solvix_entry(3, const_cast<char **>(third), nullptr), -1);
    EXPECT_EQ(run_context.console_out, nullptr);
    EXPECT_EQ(run_context.console_in, nullptr);
    // Both hooks are process-wide. Clearing them keeps later tests in this program from running
    // with what these calls left behind.
    set_error_routine(nullptr);
    set_job_file_error_marker(nullptr);
}
