// The program start: an argument vector reaches the program unchanged, no
// shell and no search path take part, the child inherits environment and
// folder but no descriptor above 2, runs at the lowest priority, and its end
// (exit status, signal, or none to be observed) is reported.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/process_start.h"
#include "support/job_writer.h"

namespace {

const std::string kProbe = std::string(TRAVO_BIN_DIR) + "/program_probe";

// The probe's environment for one test, cleared again at its end.
struct ProbeEnvironment {
    std::string record;
    explicit ProbeEnvironment(const TempFolder &t) : record(t.path + "/record")
    {
        setenv("PROBE_RECORD", record.c_str(), 1);
    }
    ~ProbeEnvironment()
    {
        for (const char *name : {"PROBE_RECORD", "PROBE_SLEEP_MS", "PROBE_SIGNAL", "PROBE_EXIT", "PROBE_MARK"})
            unsetenv(name);
    }
};

std::vector<std::string> lines_starting(const std::string &text, const std::string &word)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (line.compare(0, word.size() + 1, word + " ") == 0)
            out.push_back(line.substr(word.size() + 1));
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
}

int thread_nice()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

}  // namespace

TEST(ProcessStart, ArgumentsEnvironmentFolderAndPriorityReachTheProgram)
{
    TempFolder t;
    ProbeEnvironment env(t);
    setenv("PROBE_MARK", "inherited", 1);
    // Argument 0 need not name the file; blanks, quotes, ";" and an empty
    // argument each stay one argument.
    const std::vector<std::string> argv = {"abc", "-j", "my job \"x\"; touch pwned", "", "$HOME", "-nw"};
    const int nice_before = thread_nice();
    ProgramEnd end = platform_run_program(kProbe, argv);
    ASSERT_EQ(end.kind, ProgramEnd::exited);
    EXPECT_EQ(end.status, 0);

    const std::string record = read_file_text(env.record);
    EXPECT_EQ(lines_starting(record, "arg"), argv);
    EXPECT_EQ(lines_starting(record, "mark"), std::vector<std::string>{"inherited"});
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(lines_starting(record, "cwd"), std::vector<std::string>{cwd});
    EXPECT_TRUE(record.ends_with("\nend\n"));
    // The child runs at nice 19; the solver's own thread keeps its value.
    ASSERT_LT(nice_before, 19);
    EXPECT_EQ(lines_starting(record, "nice"), std::vector<std::string>{"19"});
    EXPECT_EQ(thread_nice(), nice_before);
}

TEST(ProcessStart, NoDescriptorAboveTwoIsInherited)
{
    TempFolder t;
    ProbeEnvironment env(t);
    // Descriptors as the solver holds them: a log opened by fopen, a locked
    // file, a progress pipe handed in by a caller; none close-on-exec.
    std::FILE *log = std::fopen((t.path + "/run.log").c_str(), "w");
    ASSERT_NE(log, nullptr);
    int lock = open((t.path + "/job.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);

    ProgramEnd end = platform_run_program(kProbe, {kProbe});
    EXPECT_EQ(end.kind, ProgramEnd::exited);
    const std::string record = read_file_text(env.record);
    EXPECT_TRUE(record.ends_with("\nend\n"));
    EXPECT_EQ(lines_starting(record, "fd"), std::vector<std::string>{}) << record;

    std::fclose(log);
    close(lock);
    close(progress[0]);
    close(progress[1]);
}

TEST(ProcessStart, EveryExitStatusIsTheProgramsOwn)
{
    TempFolder t;
    ProbeEnvironment env(t);
    // 259, the "still active" code elsewhere, ends the wait like any other;
    // statuses have 8 bits, so it arrives as 3.
    const struct {
        const char *code;
        int status;
    } cases[] = {{"0", 0}, {"1", 1}, {"255", 255}, {"259", 3}, {"1000", 232}};
    for (const auto &c : cases) {
        setenv("PROBE_EXIT", c.code, 1);
        ProgramEnd end = platform_run_program(kProbe, {kProbe});
        ASSERT_EQ(end.kind, ProgramEnd::exited) << c.code;
        EXPECT_EQ(end.status, c.status) << c.code;
    }
}

TEST(ProcessStart, SlowProgramIsWaitedForAndSignalIsReported)
{
    TempFolder t;
    ProbeEnvironment env(t);
    setenv("PROBE_SLEEP_MS", "300", 1);
    setenv("PROBE_EXIT", "4", 1);
    ProgramEnd end = platform_run_program(kProbe, {kProbe});
    ASSERT_EQ(end.kind, ProgramEnd::exited);
    EXPECT_EQ(end.status, 4);
    // The record is written after the sleep: the call returned after it.
    EXPECT_NE(read_file_text(env.record).find("end\n"), std::string::npos);

    unsetenv("PROBE_SLEEP_MS");
    for (int sig : {SIGTERM, SIGKILL}) {
        setenv("PROBE_SIGNAL", std::to_string(sig).c_str(), 1);
        end = platform_run_program(kProbe, {kProbe});
        EXPECT_EQ(end.kind, ProgramEnd::signalled) << sig;
        EXPECT_EQ(end.signal, sig);
    }
}

TEST(ProcessStart, FilesThatCannotRunAreNotStarted)
{
    TempFolder t;
    ProbeEnvironment env(t);
    const std::string plain = t.path + "/plain";
    write_file_bytes(plain, "\x7f" "ELF not really");
    const std::string script = t.path + "/script";   // a script without "#!": no shell runs it
    write_file_bytes(script, "touch " + t.path + "/ran\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    const struct {
        std::string file;
        int error;
    } cases[] = {
        {t.path + "/missing", ENOENT},
        {t.path, EACCES},     // a folder
        {plain, EACCES},      // no execute permission
        {script, ENOEXEC},
        {"program_probe", ENOENT},   // a bare name is a file of the current folder, never looked up in PATH
    };
    const char *old_path = std::getenv("PATH");
    const std::string saved_path = old_path ? old_path : "";
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    setenv("PATH", TRAVO_BIN_DIR, 1);
    ASSERT_EQ(chdir(t.path.c_str()), 0);
    for (const auto &c : cases) {
        ProgramEnd end = platform_run_program(c.file, {c.file});
        EXPECT_EQ(end.kind, ProgramEnd::not_started) << c.file;
        EXPECT_EQ(end.error, c.error) << c.file;
    }
    ASSERT_EQ(chdir(cwd), 0);
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_EQ(access((t.path + "/ran").c_str(), F_OK), -1);
    EXPECT_EQ(access(env.record.c_str(), F_OK), -1);
}

TEST(ProcessStart, EndTakenByTheProcessIsNotObserved)
{
    // A process that ignores SIGCHLD has its children reaped by the system:
    // the program runs to its end, but its status cannot be read.
    TempFolder t;
    ProbeEnvironment env(t);
    setenv("PROBE_SLEEP_MS", "150", 1);
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &old), 0);
    ProgramEnd end = platform_run_program(kProbe, {kProbe});
    sigaction(SIGCHLD, &old, nullptr);
    EXPECT_EQ(end.kind, ProgramEnd::end_not_observed);
    EXPECT_EQ(end.error, ECHILD);
    EXPECT_NE(read_file_text(env.record).find("end\n"), std::string::npos);
}
