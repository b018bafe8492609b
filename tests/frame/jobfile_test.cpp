// The job file: data version, lock protocol, run stamps, the error exit's
// marking, and two processes contending for one job with "-lock".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/profile.h"
#include "solver/frame/jobfile.h"
#include "support/job_writer.h"
#include "support/solver_scope.h"

namespace {
// Time stamps replaced by "TS", after checking their form.
std::string masked(const std::string &text)
{
    // Text that does not fit the pattern is left as it is, so a malformed stamp makes the later
    // comparison fail. 01:02:2026::03:04:05 becomes TS, while a first field of 41 would stay in
    // the text.
    static const std::regex stamp("[0-3][0-9]:[01][0-9]:[0-9]{4}::[0-2][0-9]:[0-5][0-9]:[0-6][0-9]");
    return std::regex_replace(text, stamp, "TS");
}

// The default handed to get_profile_string is empty, so a result of "" does not tell a missing key
// from a key without a value.
std::string value(const std::string &job, const char *section, const char *key)
{
    char out[300];
    get_profile_string(section, key, "", out, sizeof out, jobfile_path(job).c_str());
    return out;
}

// A file job as the job start leaves it.
void start_file_job(const std::string &job, int lock_mode)
{
    // With data version 0 or inline_job 1 the error exit leaves the job file alone, as a test
    // below checks, so both must be set before a test can expect error entries.
    run_context.data_version = 3;
    run_context.inline_job = 0;
    init_jobfile_state(job, "", lock_mode);
    install_job_file_marker();
}
} // namespace

TEST(JobFile, DataVersion)
{
    SolverScope scope;
    TempFolder t;
    JobWriter w(t.path + "/job", 3);
    // A number that can be read but is not accepted, 1 or -3, counts as "wrong". A missing key, a
    // word, or 99999999999, which is beyond the 32-bit limit of 2147483647, counts as "invalid".
    // The row with version 2 also covers a capital in the section name, bare line feeds, blanks
    // around the equals sign and a trailing comment.
    struct Case {
        const char *text;   // nullptr: no job file
        const char *message;
        int version;
    } cases[] = {
        {nullptr, "Job not found (no '.trv-file') 'get_data_version'", 0},
        {"[version]\r\ndataversion=1\r\n", "Wrong data version 'get_data_version'", 0},
        {"[version]\r\ndataversion=-3\r\n", "Wrong data version 'get_data_version'", 0},
        {"[version]\r\n", "Invalid data version 'get_data_version'", 0},
        {"[version]\r\ndataversion=three\r\n", "Invalid data version 'get_data_version'", 0},
        {"[version]\r\ndataversion=99999999999\r\n", "Invalid data version 'get_data_version'", 0},
        {"[Version]\ndataversion = 2 ; comment\n", "", 2},
        {"[version]\r\ndataversion=3\r\n", "", 3},
    };
    for (const auto &c : cases) {
        // Removing a path that does not exist is no error for std::filesystem, so this works on
        // the first pass too. Without it the later rows would not start from a clean folder.
        std::filesystem::remove(w.job_file_path());
        if (c.text)
            w.write_job_file_text(c.text);
        // Set back on each pass, so that a version left in v by a stopped call, or carried over
        // from another row, would be noticed.
        std::int32_t v = 0;
        EXPECT_EQ(STOP_MESSAGE(get_data_version(w.job, v)), c.message) << (c.text ? c.text : "none");
        EXPECT_EQ(v, c.version);
    }
}

// The states expected here are 0 for free to run, 1 for locked, 2 for no job file and 3 for a job
// file that gives no usable version. State 2 comes with version -1, and the readable files give
// their version along with the state.
TEST(JobFile, LockStates)
{
    SolverScope scope;
    TempFolder t;
    JobWriter w(t.path + "/job", 3);
    std::int32_t v = 0;
    init_jobfile_state(w.job, "", 1);
    EXPECT_EQ(read_lock_state(w.job, v), 2);
    EXPECT_EQ(v, -1);
    // A folder in place of the job file exists but cannot be read as a file, so it must give 3 and
    // not the 2 of a missing file.
    std::filesystem::create_directory(w.job_file_path());
    EXPECT_EQ(read_lock_state(w.job, v), 3);
    std::filesystem::remove(w.job_file_path());
    w.write_job_file_text("[version]\r\ndataversion=x\r\n");
    EXPECT_EQ(read_lock_state(w.job, v), 3);
    // The lock value is compared as a whole and without regard to case: "On" locks, but "on ; by
    // me" does not, although a trailing comment after the data version is accepted. With mode 0
    // even "on" reads as free.
    struct Case {
        const char *lock;
        int mode, state;
    } cases[] = {{"on", 1, 1}, {"On", 1, 1}, {"on ; by me", 1, 0}, {"off", 1, 0}, {"on", 0, 0}};
    for (const auto &c : cases) {
        JobFileContent content;
        content.lock = c.lock;
        w.write_job_file(content);
        // The lock mode reaches read_lock_state through the state set up here, so it has to be
        // renewed before each read.
        init_jobfile_state(w.job, "", c.mode);
        EXPECT_EQ(read_lock_state(w.job, v), c.state) << c.lock << " mode " << c.mode;
        EXPECT_EQ(v, 3);
    }
}

TEST(JobFile, CompletedLockedRunLeavesTheseBytes)
{
    SolverScope scope;
    TempFolder t;
    JobWriter w(t.path + "/job", 3);
    w.write_job_file();
    start_file_job(w.job, 1);
    // -- job start --
    EXPECT_EQ(test_lock(w.job), 0);
    // The return values differ by function: the lock calls and stamp_stiffness_modification give 0
    // on success, while stamp_run_start, stamp_run_end and set_profile_string give 1.
    EXPECT_EQ(set_lock(w.job, kProgramName, kRevision), 0);
    EXPECT_EQ(run_context.jobfile_state.lock_held, 1);
    EXPECT_EQ(stamp_run_start(w.job, kProgramName, kRevision, 1), 1);
    // The last argument selects the section to stamp. 7 selects none, so the call returns 0 and
    // must leave no trace in the text compared below.
    EXPECT_EQ(stamp_run_start(w.job, kProgramName, kRevision, 7), 0);
    // -- job finish --
    EXPECT_EQ(release_lock(w.job), 0);
    EXPECT_EQ(run_context.jobfile_state.lock_held, 0);
    EXPECT_EQ(set_profile_string("runcontrol", "state", "finished", jobfile_path(w.job).c_str()), 1);
    EXPECT_EQ(stamp_run_end(w.job, 1), 1);
    // Masking the stamps keeps line ends and key order under test. New keys go to the end of their
    // section, so endtime follows state because the state was written first.
    EXPECT_EQ(masked(read_file_text(w.job_file_path())),
              "[version]\r\n"
              "dataversion=3\r\n"
              "\r\n"
              "[locking]\r\n"
              "lock=off\r\n"
              "lastlock_user=\r\n"
              "lastlock_prog=TRAVO solvix (Rev.15.02b)\r\n"
              "lastlock_node=\r\n"
              "lastlock_time=TS\r\n"
              "\r\n"
              "[runcontrol]\r\n"
              "program=TRAVO solvix (Rev.15.02b)\r\n"
              "starttime=TS\r\n"
              "state=finished\r\n"
              "endtime=TS\r\n"
              "\r\n"
              "[extensioncontrol]\r\n"
              "\r\n"
              "[last_modification]\r\n");
    EXPECT_EQ(stamp_stiffness_modification(w.job, kProgramName, kRevision), 0);
    // Selector 2 puts the end time under [extensioncontrol], where selector 1 used [runcontrol].
    EXPECT_EQ(stamp_run_end(w.job, 2), 1);
    const std::string after = masked(read_file_text(w.job_file_path()));
    EXPECT_EQ(after.substr(after.find("[extensioncontrol]")),
              "[extensioncontrol]\r\n"
              "endtime=TS\r\n"
              "\r\n"
              "[last_modification]\r\n"
              "stiffmodify_user=\r\n"
              "stiffmodify_prog=TRAVO solvix (Rev.15.02b)\r\n"
              "stiffmodify_node=\r\n"
              "stiffmodify_time=TS\r\n");
}

// With lock mode 0 the three lock calls report success and must not write: the "on" of another run
// has to survive byte for byte, also through release_lock.
TEST(JobFile, RunWithoutLockOptionIgnoresTheLock)
{
    SolverScope scope;
    TempFolder t;
    JobWriter w(t.path + "/job", 3);
    JobFileContent content;
    content.lock = "on";
    w.write_job_file(content);
    const std::string before = read_file_text(w.job_file_path());
    start_file_job(w.job, 0);
    EXPECT_EQ(test_lock(w.job), 0);
    EXPECT_EQ(set_lock(w.job, kProgramName, kRevision), 0);
    EXPECT_EQ(release_lock(w.job), 0);
    EXPECT_EQ(read_file_text(w.job_file_path()), before);
}

TEST(JobFile, RefusedRunRecordsItsErrorAndKeepsTheOtherRunsLock)
{
    SolverScope scope;
    TempFolder t;
    JobWriter w(t.path + "/job", 3);
    JobFileContent content;
    content.lock = "On";
    content.lastlock_prog = "TRAVO solvix (Rev.15.02a)";
    content.lastlock_time = "01:02:2026::03:04:05";
    w.write_job_file(content);
    start_file_job(w.job, 1);
    // The job file names a program but no user or node for the lock, and the message fills these
    // two gaps with "unknown".
    const std::string msg = "is locked by user:unknown, node:unknown, program:TRAVO solvix (Rev.15.02a) 'test_lock'";
    EXPECT_EQ(STOP_MESSAGE(test_lock(w.job)), msg);
    // The refused run also passes through the error exit, which turns the lock off for a run that
    // holds it. lock_held must therefore still be 0 here, and the lock entries below must be those
    // of the other run.
    EXPECT_EQ(run_context.jobfile_state.lock_held, 0);
    EXPECT_EQ(value(w.job, "locking", "lock"), "On");
    EXPECT_EQ(value(w.job, "locking", "lastlock_time"), "01:02:2026::03:04:05");
    EXPECT_EQ(value(w.job, "runcontrol", "state"), "error");
    EXPECT_EQ(value(w.job, "runcontrol", "error"), msg);
    EXPECT_EQ(masked(value(w.job, "runcontrol", "endtime")), "TS");
    // set_lock alone tests again: the lock of another run is never taken over.
    EXPECT_EQ(STOP_MESSAGE(set_lock(w.job, kProgramName, kRevision)), msg);
    EXPECT_EQ(value(w.job, "locking", "lock"), "On");
}

TEST(JobFile, ErrorExitMarksTheFileAndReleasesTheLock)
{
    SolverScope scope;
    TempFolder t;
    JobWriter w(t.path + "/job", 3);
    JobFileContent content;
    content.state = "finished";
    w.write_job_file(content);
    start_file_job(w.job, 1);
    test_lock(w.job);
    set_lock(w.job, kProgramName, kRevision);
    ASSERT_EQ(value(w.job, "locking", "lock"), "on");
    const std::string size_before = std::to_string(read_file_text(w.job_file_path()).size());
    // A message with line breaks stays one line, however often it is written.
    for (int i = 0; i < 30; ++i) {
        // The thrown message keeps its line break, while the job file gets a blank in its place,
        // since a profile value ends with its line.
        EXPECT_EQ(STOP_MESSAGE(stop_with_error("can't open /x/job/input/glv\n(Error:2) 'HandleOpenFile'")),
                  "can't open /x/job/input/glv\n(Error:2) 'HandleOpenFile'");
        EXPECT_EQ(value(w.job, "locking", "lock"), "off");
    }
    EXPECT_EQ(value(w.job, "runcontrol", "state"), "error");
    EXPECT_EQ(value(w.job, "runcontrol", "error"), "can't open /x/job/input/glv (Error:2) 'HandleOpenFile'");
    // Reading the version again shows that the file still parses after thirty rewrites.
    std::int32_t v = 0;
    get_data_version(w.job, v);
    EXPECT_EQ(v, 3);
    // A later completed run: "finished", the old error line stays.
    set_profile_string("runcontrol", "state", "finished", jobfile_path(w.job).c_str());
    EXPECT_EQ(value(w.job, "runcontrol", "state"), "finished");
    EXPECT_NE(value(w.job, "runcontrol", "error"), "");

    // Inline jobs and runs before the data version touch no job file.
    const std::string before = read_file_text(w.job_file_path());
    // The two conditions are tried one at a time: inline_job goes back to 0 before data_version is
    // cleared, so each must keep the file untouched by itself.
    run_context.inline_job = 1;
    STOP_MESSAGE(stop_with_error("inline failure"));
    run_context.inline_job = 0;
    run_context.data_version = 0;
    STOP_MESSAGE(stop_with_error("option failure"));
    EXPECT_EQ(read_file_text(w.job_file_path()), before);
}

TEST(JobFile, LongJobNameIsFoundByTheErrorExit)
{
    SolverScope scope;
    TempFolder t;
    std::string dir = t.path;
    // Each pass adds 26 characters, so the path ends up between 400 and 425 long. Many short
    // folders are used because a single name of that length would exceed the usual limit of 255
    // for one path component.
    while (dir.size() < 400)
        dir += "/folder_of_a_long_job_name";
    JobWriter w(dir + "/job", 3);
    ASSERT_GT(w.job.size(), 256u);
    w.write_job_file();
    start_file_job(w.job, 0);
    STOP_MESSAGE(stop_with_error("late failure"));
    EXPECT_EQ(value(w.job, "runcontrol", "error"), "late failure");
}

TEST(JobFile, FailedLockWriteStopsTheRun)
{
    SolverScope scope;
    TempFolder t;
    JobWriter w(t.path + "/job", 3);
    // The lock key would take the file to 2000 bytes: refused, so the run stops.
    std::string text = "[version]\r\ndataversion=3\r\n[locking]\r\n";
    // The text starts with 37 bytes and grows by 5 per pass, so it stops at 1997. A further
    // "lock=on" with its line end needs 9 bytes and would give 2006.
    while (text.size() < 1995)
        text += "x=1\r\n";
    w.write_job_file_text(text);
    start_file_job(w.job, 1);
    EXPECT_EQ(test_lock(w.job), 0);
    EXPECT_EQ(STOP_MESSAGE(set_lock(w.job, kProgramName, kRevision)),
              "Cannot set lock in job file '" + w.job_file_path() + "' 'set_lock'");
    EXPECT_EQ(run_context.jobfile_state.lock_held, 0);
    // Neither a part of the lock entry nor the entries of the error exit may have gone in.
    EXPECT_EQ(read_file_text(w.job_file_path()), text);
}

TEST(JobFile, TwoProcessesWithLockNeverBothRun)
{
    TempFolder t;
    JobWriter w(t.path + "/job", 3);
    w.write_job_file();
    const std::string running = t.path + "/running";
    const int kRuns = 6;
    // The pipe serves as a starting gate and no byte is ever written to it. A read returns 0 once
    // the last write end is closed, which is why each child closes its own copy first; a child
    // that kept it would wait for itself.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kRuns; ++i) {
        // The children leave through _exit, which runs no destructors, so their copies of the
        // parent's objects do not clean up the folder the others still use.
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            char c;
            if (::read(go[0], &c, 1) != 0)   // all start together when the pipe closes
                ::_exit(9);
            SolverScope scope;
            start_file_job(w.job, 1);
            try {
                test_lock(w.job);
                set_lock(w.job, kProgramName, kRevision);
                stamp_run_start(w.job, kProgramName, kRevision, 1);
            } catch (const SolverStop &) {
                ::_exit(3);   // refused by the lock
            }
            // O_CREAT with O_EXCL fails if the file exists, so creating it is an atomic test for
            // another run inside the locked stretch. The marker then stays for 0.15 s to give an
            // overlap time to show.
            int fd = ::open(running.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
            if (fd < 0)
                ::_exit(1);   // another run is inside: both passed the lock
            ::close(fd);
            ::usleep(150000);
            ::unlink(running.c_str());
            // The marker is removed before the lock is released. In the reverse order the next run
            // could get the lock, still find the marker and report a false overlap.
            release_lock(w.job);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    int ran = 0, refused = 0;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal has no exit code, so this must hold before WEXITSTATUS means
        // anything.
        ASSERT_TRUE(WIFEXITED(status));
        int code = WEXITSTATUS(status);
        EXPECT_TRUE(code == 0 || code == 3) << "exit " << code;
        ran += code == 0;
        refused += code == 3;
    }
    // How many get through depends on timing: a child that comes late may find the lock released
    // again. One run with five refusals is as valid as two with four.
    EXPECT_GE(ran, 1);
    EXPECT_EQ(ran + refused, kRuns);
    SolverScope scope;
    EXPECT_EQ(value(w.job, "locking", "lock"), "off");
    std::int32_t v = 0;
    get_data_version(w.job, v);
    EXPECT_EQ(v, 3);
}
