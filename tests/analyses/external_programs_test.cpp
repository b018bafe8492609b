// The user's programs of the second-order control: the argument vector of
// every phase, no program for an empty name, the name checks before any
// start, the stops of a program that cannot be run to its end, and exit
// statuses handed back unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "solver/analyses/external_programs.h"
#include "support/job_writer.h"
#include "support/solver_scope.h"

namespace {

// The tests link to this program instead of copying it. A symbolic link's relative target is
// resolved from the link's own folder, so TRAVO_BIN_DIR has to be an absolute path.
const std::string kProbe = std::string(TRAVO_BIN_DIR) + "/program_probe";

// Recovers the argument vector from the probe's record: each line starting with "arg " gives one
// argument, other lines are skipped. "arg -j\narg /tmp/job one\n" becomes {"-j", "/tmp/job one"},
// so blanks inside an argument survive, while a newline inside one would cut it short.
std::vector<std::string> args_of(const std::string &record)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < record.size()) {
        std::size_t nl = record.find('\n', pos);
        // Without a final newline nl is npos; the count is then larger than what remains and
        // substr stops at the end of the record.
        std::string line = record.substr(pos, nl - pos);
        if (line.compare(0, 4, "arg ") == 0)
            out.push_back(line.substr(4));
        // The npos case needs its own branch: npos + 1 wraps to 0 and the loop would start over
        // forever.
        pos = nl == std::string::npos ? record.size() : nl + 1;
    }
    return out;
}

// A job folder (its name with a blank) with a "progs" folder holding the
// probe as "probe", a run log, and the probe's environment.
struct ProgramsJob : ::testing::Test {
    SolverScope scope;
    // Must stay above the paths below: members are initialised in declaration order and their
    // initialisers read folder.path.
    TempFolder folder;
    std::string job = folder.path + "/job one";
    std::string progs = job + "/progs";
    std::string record = folder.path + "/record";
    std::string log_path = folder.path + "/run.log";

    void SetUp() override
    {
        // mkdir creates one level only, so the job folder has to come before progs.
        ASSERT_EQ(mkdir(job.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(progs.c_str(), 0755), 0);
        ASSERT_EQ(symlink(kProbe.c_str(), (progs + "/probe").c_str()), 0);
        run_context.data_version = 3;
        run_context.log_file = std::fopen(log_path.c_str(), "w");
        ASSERT_NE(run_context.log_file, nullptr);
        setenv("PROBE_RECORD", record.c_str(), 1);
    }
    // GoogleTest calls this even when an ASSERT in SetUp failed, so the log may not have been
    // opened.
    void TearDown() override
    {
        if (run_context.log_file)
            std::fclose(run_context.log_file);
        // run_context outlives the test; a pointer left here would refer to a closed stream.
        run_context.log_file = nullptr;
        // The environment belongs to the whole test process, so a leftover PROBE_EXIT or
        // PROBE_SIGNAL would change the probe's behaviour in later tests.
        for (const char *name : {"PROBE_RECORD", "PROBE_SLEEP_MS", "PROBE_SIGNAL", "PROBE_EXIT"})
            unsetenv(name);
    }
    bool started() const { return access(record.c_str(), F_OK) == 0; }
};

}  // namespace

TEST_F(ProgramsJob, EveryPhaseGetsItsArgumentVectorAndItsExitStatusBack)
{
    const std::string path = progs + "/probe";
    const struct {
        std::function<int()> run;
        std::vector<std::string> argv;
    } cases[] = {
        {[&] { return run_init_program(job.c_str(), 3, "probe", 3); },
         {path, "-j", job, "-o1", "3", "-o2", "0", "-o3", "INIT", "-nw"}},
        {[&] { return run_pre_post_program(job.c_str(), 3, "probe", 12, 2, "PRE"); },
         {path, "-j", job, "-o1", "12", "-o2", "2", "-o3", "PRE", "-nw"}},
        {[&] { return run_pre_post_program(job.c_str(), 3, "probe", 1, 30, "POST"); },
         {path, "-j", job, "-o1", "1", "-o2", "30", "-o3", "POST", "-nw"}},
        {[&] { return run_end_program(job.c_str(), 3, "probe", 7, 6); },
         {path, "-j", job, "-o1", "7", "-o2", "6", "-o3", "END", "-nw"}},
    };
    int code = 0;
    for (const auto &c : cases) {
        // Without this, a phase that started nothing could be compared with the record of the
        // phase before.
        std::remove(record.c_str());
        setenv("PROBE_EXIT", std::to_string(code).c_str(), 1);
        EXPECT_EQ(c.run(), code);
        EXPECT_EQ(args_of(read_file_text(record)), c.argv);
        code = code == 0 ? 1 : code * 5;   // 0, 1, 5, 25
    }
}

TEST_F(ProgramsJob, EmptyNameStartsNothing)
{
    EXPECT_EQ(run_init_program(job.c_str(), 3, "", 1), kNoProgram);
    EXPECT_EQ(run_pre_post_program(job.c_str(), 3, "", 1, 1, "PRE"), kNoProgram);
    EXPECT_EQ(run_pre_post_program(job.c_str(), 3, "", 1, 1, "POST"), kNoProgram);
    EXPECT_EQ(run_end_program(job.c_str(), 3, "", 1, 0), kNoProgram);
    EXPECT_FALSE(started());
}

TEST_F(ProgramsJob, NamesOutsideProgsOrWithoutAFileAreRefusedBeforeAnyStart)
{
    // An existing folder must get the same "not found" stop as a missing name.
    ASSERT_EQ(mkdir((progs + "/folder").c_str(), 0755), 0);
    const struct {
        const char *name;
        std::string message;
    } cases[] = {
        {"../x", "invalid program name: ../x 'make_jobprog_filename'"},
        {"/bin/sh", "invalid program name: /bin/sh 'make_jobprog_filename'"},
        {"sub\\probe", "invalid program name: sub\\probe 'make_jobprog_filename'"},
        {"missing", "Program file '" + progs + "/missing' not found"},
        {"folder", "Program file '" + progs + "/folder' not found"},
        {"NULL", "Program file '" + progs + "/NULL' not found"},
    };
    // The first three names are refused for their form, the last three at the file lookup; "NULL"
    // is treated as an ordinary name.
    for (const auto &c : cases) {
        EXPECT_EQ(STOP_MESSAGE(run_init_program(job.c_str(), 3, c.name, 1)), c.message);
        EXPECT_EQ(STOP_MESSAGE(run_end_program(job.c_str(), 3, c.name, 1, 7)), c.message);
    }
    EXPECT_FALSE(started());
}

TEST_F(ProgramsJob, NameWithQuotesBlanksAndSemicolonRunsAsThatOneFile)
{
    // Passed through a shell, this name would end at the semicolon and create a file "pwned".
    const std::string name = "my \"prog\"; touch pwned";
    ASSERT_EQ(symlink(kProbe.c_str(), (progs + "/" + name).c_str()), 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A stray "touch pwned" would write to the current folder, so that is made the temporary
    // folder, where the last check looks.
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    int code = run_pre_post_program(job.c_str(), 3, name.c_str(), 2, 1, "PRE");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(code, 0);
    std::vector<std::string> argv = args_of(read_file_text(record));
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(argv[0], progs + "/" + name);
    // Program path, -j and the job, three -o options with their values, -nw: 1 + 2 + 6 + 1 = 10.
    EXPECT_EQ(argv.size(), 10u);
    EXPECT_EQ(access((folder.path + "/pwned").c_str(), F_OK), -1);
}

TEST_F(ProgramsJob, SlowProgramIsWaitedForAndEveryStatusIsItsOwn)
{
    setenv("PROBE_SLEEP_MS", "300", 1);
    setenv("PROBE_EXIT", "1", 1);
    // The status 1 exists only once the probe has ended, so getting it back shows that the call
    // waited through the 300 ms.
    EXPECT_EQ(run_pre_post_program(job.c_str(), 3, "probe", 1, 4, "POST"), 1);
    EXPECT_TRUE(started());
    unsetenv("PROBE_SLEEP_MS");
    // 259 would mean "still running" to a poll of the exit code; here it is
    // the program's own status of 8 bits.
    for (const auto &[code, status] : {std::pair{"0", 0}, {"2", 2}, {"255", 255}, {"259", 3}}) {
        // An exit status keeps its low eight bits: 259 = 256 + 3 arrives as 3.
        setenv("PROBE_EXIT", code, 1);
        EXPECT_EQ(run_init_program(job.c_str(), 3, "probe", 1), status) << code;
    }
}

TEST_F(ProgramsJob, FileWithoutExecutePermissionCannotBeStarted)
{
    write_file_bytes(progs + "/plain", "#!/bin/sh\nexit 0\n");
    // With no execute bit set for anyone, starting the file fails with EACCES, the error code 13
    // expected below, even for root.
    ASSERT_EQ(chmod((progs + "/plain").c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    std::string message = STOP_MESSAGE(run_pre_post_program(job.c_str(), 3, "plain", 1, 1, "PRE"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, "Program file '" + progs + "/plain' could not be started");
    EXPECT_EQ(err, "run_process: could not start process, error code 13\n");
    EXPECT_NE(read_file_text(log_path).find(message), std::string::npos);
}

TEST_F(ProgramsJob, ProgramEndedByASignalStopsTheRunAndTheLogNamesIt)
{
    setenv("PROBE_SIGNAL", "9", 1);
    std::string message = STOP_MESSAGE(run_end_program(job.c_str(), 3, "probe", 1, 7));
    EXPECT_EQ(message, "Program file '" + progs + "/probe' could not be started");
    // The stop message is the same as for a program that never started; the record proves that
    // this one ran, and the log's first line names the signal.
    EXPECT_TRUE(started());
    EXPECT_EQ(read_file_text(log_path), "Program file '" + progs + "/probe' was ended by signal 9 (" +
                                            strsignal(9) + ")\n" + message);
}
