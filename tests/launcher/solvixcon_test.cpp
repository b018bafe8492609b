// The real solvixcon on jobs made by the job writer: what a user sees on the
// console, the exit status, and what the run leaves in the job's files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <gnu/libc-version.h>
#include <regex>
#include <string>
#include <unistd.h>

#include "common/file_names.h"
#include "support/job_writer.h"
#include "platform/module_path.h"
#include "platform/system_info.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace {

std::string solvixcon()
{
    return bin_dir() + "/solvixcon";
}

// The "PhysicalMemoryInMB" line for the memory the launcher appends.
std::string physical_memory_line()
{
    char text[200];
    std::snprintf(text, sizeof text, "%f",
                  static_cast<double>(platform_physical_memory_bytes()) / 1024.0 / 1024.0);
    char line[250];
    std::snprintf(line, sizeof line, "PhysicalMemoryInMB: %.1f\n\n", std::strtod(text, nullptr));
    return line;
}

std::string greeting(const std::string &job)
{
    return "Job " + job + " started\n\n";
}

std::string closing(const std::string &job)
{
    return "\n\nBerechnung von FE-Job '" + job + "' beendet\n\n";
}

std::string tmp_file(const std::string &job, const char *key)
{
    std::string path;
    make_tmp_filename(path, job, key, 3);
    return path;
}

// Time stamps "%d:%m:%Y::%H:%M:%S" replaced by "<time>".
std::string without_times(const std::string &text)
{
    static const std::regex stamp("[0-9]{2}:[0-9]{2}:[0-9]{4}::[0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(text, stamp, "<time>");
}

// A job of data version 3 with a job file and global variables, GLV[7]
// load cases.
struct FrameJob {
    TempFolder folder;
    JobWriter writer;
    explicit FrameJob(std::int32_t load_cases = 0, JobFileContent content = {})
        : writer(folder.path + "/job1", 3)
    {
        writer.write_job_file(content);
        GLV glv;
        glv[1] = 2;
        glv[7] = load_cases;
        glv[20] = 3;
        writer.write_glv(glv);
    }
    const std::string &job() const { return writer.job; }
    std::string job_file() const { return read_file_text(writer.job_file_path()); }
};

ProgramRun run(std::vector<std::string> args, std::string input = "")
{
    ProgramStart start;
    start.program = solvixcon();
    start.args = std::move(args);
    start.input = std::move(input);
    return run_program(start);
}

}  // namespace

TEST(Solvixcon, FrameRunCompletes)
{
    FrameJob job;
    ProgramRun r = run({"-j", job.job(), "-a1001", "-nw"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, physical_memory_line() + greeting(job.job()) + closing(job.job()) +
                         "Return value from solvix:0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file_text(tmp_file(job.job(), "RUNLOG.TXT")), "Job " + job.job() + " started\n");
    EXPECT_EQ(read_file_text(tmp_file(job.job(), "CHECK.TXT")), "ok\n");
    // Without "-lock" the locking section is not touched.
    EXPECT_EQ(without_times(job.job_file()),
              "[version]\r\ndataversion=3\r\n\r\n"
              "[locking]\r\n\r\n"
              "[runcontrol]\r\nprogram=TRAVO solvix (Rev.15.02b)\r\nstarttime=<time>\r\n"
              "state=finished\r\nendtime=<time>\r\n\r\n"
              "[extensioncontrol]\r\n\r\n"
              "[last_modification]\r\n");
}

TEST(Solvixcon, WaitsForEnterWithoutNw)
{
    FrameJob job;
    ProgramRun r = run({"-j", job.job(), "-a2001"}, "\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, physical_memory_line() + greeting(job.job()) + closing(job.job()) +
                         "\nEingabetaste druecken\n" + "Return value from solvix:0\n");
    // The end of the input also ends the wait.
    r = run({"-j", job.job(), "-a2001"}, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Solvixcon, MissingJob)
{
    TempFolder folder;
    std::string job = folder.path + "/nojob";
    ProgramRun r = run({"-j", job, "-nw"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, physical_memory_line() + greeting(job) +
                         "Job not found (no '.trv-file') 'get_data_version'" + "Return value from solvix:-1\n");
    EXPECT_EQ(r.err, "Es sind Fehler aufgetreten\n");
    EXPECT_FALSE(fs::exists(job + ".trv"));
    EXPECT_FALSE(fs::exists(job));
}

TEST(Solvixcon, BadOptionLeavesTheJobFileUntouched)
{
    FrameJob job;
    const std::string before = job.job_file();
    ProgramRun r = run({"-j", job.job(), "-a7", "-nw"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Wrong analysis type" + std::string("Return value from solvix:-1\n"));
    EXPECT_EQ(r.err, "Es sind Fehler aufgetreten\n");
    EXPECT_EQ(job.job_file(), before);
    EXPECT_FALSE(fs::exists(tmp_file(job.job(), "RUNLOG.TXT")));

    // "-silentex" is parsed after "-a" and "-physmb": the sink still gets
    // their failures; a failure after its pass does not reach the sink.
    r = run({"-j", job.job(), "-a7", "-silentex"});
    EXPECT_EQ(r.err, "Es sind Fehler aufgetreten\n");
    r = run({"-j", job.job(), "-physmb", "50", "-silentex"});
    EXPECT_EQ(r.err, "Es sind Fehler aufgetreten\n");
    r = run({"-j", job.job() + "x", "-silentex"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(job.job_file(), before);
}

TEST(Solvixcon, WideNumbersAreRefusedNotNarrowed)
{
    FrameJob job;
    ProgramRun r = run({"-j", job.job(), "-a4294967297", "-nw"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("Wrong analysis type"), std::string::npos) << r.out;
}

// "-lc" calls the driver of its load case even beyond GLV[7]; the driver's
// stop marks the job file and ends the run log.
TEST(Solvixcon, LoadCaseOptionCallsTheDriverBeyondTheLoadCases)
{
    FrameJob none(0);
    ProgramRun r = run({"-j", none.job(), "-a1002", "-lc", "3", "-nw"});
    EXPECT_EQ(r.status, 255);
    const std::string stop = "loadcase 3 is not defined (max number possible=0)";
    EXPECT_NE(r.out.find(stop), std::string::npos) << r.out;
    EXPECT_NE(none.job_file().find("state=error\r\nerror=" + stop + "\r\n"), std::string::npos) << none.job_file();
    EXPECT_FALSE(fs::exists(tmp_file(none.job(), "CHECK.TXT")));
    std::string log = read_file_text(tmp_file(none.job(), "RUNLOG.TXT"));
    EXPECT_EQ(log, "Job " + none.job() + " started\n" + stop);
}

TEST(Solvixcon, InlineRunNeedsALog)
{
    TempFolder folder;
    std::string job = folder.path + "/inl";
    ProgramRun r = run({"-j", job, "-ji", "-a1001", "-nw"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, physical_memory_line() + greeting(job) + "cannot open logfile" + "Return value from solvix:-1\n");

    std::string log = folder.path + "/inline.log";
    write_file_bytes(log, "earlier run\n");
    r = run({"-j", job, "-ji", "-a1001", "-nw", "-log", log});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, physical_memory_line() + greeting(job) + closing(job) + "Return value from solvix:0\n");
    EXPECT_EQ(read_file_text(log), "earlier run\nJob " + job + " started\n" + closing(job));
    EXPECT_FALSE(fs::exists(job + ".trv"));
    EXPECT_FALSE(fs::exists(job));
}

TEST(Solvixcon, NoconSilencesTheConsole)
{
    FrameJob job;
    ProgramRun r = run({"-j", job.job(), "-a1001", "-nocon"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, physical_memory_line() + "Return value from solvix:0\n");
    EXPECT_EQ(read_file_text(tmp_file(job.job(), "CHECK.TXT")), "ok\n");
    // A failure is written nowhere but the job file and the sink.
    r = run({"-j", job.job(), "-a1", "-nocon"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, physical_memory_line() + "Return value from solvix:-1\n");
    EXPECT_EQ(r.err, "Es sind Fehler aufgetreten\n");
    // "-NOCON" is no "-nocon".
    r = run({"-j", job.job(), "-a1001", "-NOCON", "-nw"});
    EXPECT_EQ(r.out, "Unknown option: -NOCON\n" + physical_memory_line() + greeting(job.job()) +
                         closing(job.job()) + "Return value from solvix:0\n");
}

TEST(Solvixcon, AsksForTheJobName)
{
    FrameJob job;
    ProgramRun r = run({"-a1001", "-nw"}, "  " + job.job() + " trailing words\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, physical_memory_line() + "\n\nJobname=" + greeting(job.job()) + closing(job.job()) +
                         "Return value from solvix:0\n");
}

TEST(Solvixcon, VersionEndsTheProcess)
{
    ProgramRun r = run({"-v"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Version: 15.02b\n");
}

TEST(Solvixcon, LockedJobIsRefusedAndMarked)
{
    JobFileContent content;
    content.lock = "On";
    content.lastlock_prog = "TRAVO solvix (Rev.15.02b)";
    FrameJob job(0, content);
    ProgramRun r = run({"-j", job.job(), "-a1001", "-lock", "-nw"});
    EXPECT_EQ(r.status, 255);
    const std::string message = "is locked by user:unknown, node:unknown, program:TRAVO solvix (Rev.15.02b) 'test_lock'";
    EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
    std::string jf = without_times(job.job_file());
    EXPECT_NE(jf.find("lock=On\r\n"), std::string::npos) << jf;
    EXPECT_NE(jf.find("state=error\r\n"), std::string::npos) << jf;
    EXPECT_NE(jf.find("error=" + message + "\r\n"), std::string::npos) << jf;
    EXPECT_NE(jf.find("endtime=<time>\r\n"), std::string::npos) << jf;

    // Without "-lock" the lock is neither looked at nor changed.
    r = run({"-j", job.job(), "-a1001", "-nw"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(job.job_file().find("lock=On\r\n"), std::string::npos);
}

TEST(Solvixcon, LockIsTakenAndReleased)
{
    FrameJob job;
    ProgramRun r = run({"-j", job.job(), "-a1001", "-lock", "-nw"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string jf = without_times(job.job_file());
    EXPECT_NE(jf.find("lock=off\r\n"), std::string::npos) << jf;
    EXPECT_NE(jf.find("lastlock_prog=TRAVO solvix (Rev.15.02b)\r\n"), std::string::npos) << jf;
    // A run that fails after taking the lock releases it as well.
    FrameJob failing(1);
    r = run({"-j", failing.job(), "-a1001", "-lock", "-nw"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(failing.job_file().find("lock=off\r\n"), std::string::npos) << failing.job_file();
}

TEST(Solvixcon, CheckFileThatCannotBeWrittenFailsTheRun)
{
    FrameJob job;
    fs::create_directories(tmp_file(job.job(), "CHECK.TXT"));   // a folder in its place
    ProgramRun r = run({"-j", job.job(), "-a1001", "-nw"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("cannot write checkfile"), std::string::npos) << r.out;
    std::string jf = job.job_file();
    EXPECT_NE(jf.find("state=error\r\n"), std::string::npos) << jf;
    EXPECT_EQ(jf.find("state=finished"), std::string::npos) << jf;
}

TEST(Solvixcon, DebugWritesThePriorityIntoTheLog)
{
    FrameJob job;
    ProgramRun r = run({"-j", job.job(), "-a1001", "-nw", "-debug"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file_text(tmp_file(job.job(), "RUNLOG.TXT")), "Job " + job.job() + " started\npriority:3\n");
}

TEST(Solvixcon, CheckFileWithARunLogElsewhere)
{
    FrameJob job;
    std::string log = job.folder.path + "/other.log";
    ProgramRun r = run({"-j", job.job(), "-a1001", "-nw", "-log", log});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file_text(tmp_file(job.job(), "CHECK.TXT")), "ok\n");
    EXPECT_EQ(read_file_text(log), "Job " + job.job() + " started\n");
}

TEST(Solvixcon, PhysmbIsAddedOnlyWhenAbsent)
{
    FrameJob job;
    ProgramRun r = run({"-j", job.job(), "-a1001", "-nw", "-physmb", "2048"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("PhysicalMemoryInMB: 2048.0\n\n", 0), 0u) << r.out;
    // A near miss does not count; its value is left over as well.
    r = run({"-j", job.job(), "-a1001", "-nw", "-PHYSMB", "2048"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Unknown option: -PHYSMB\nUnknown option: 2048\n" + physical_memory_line(), 0), 0u)
        << r.out;
}

// The memory the launcher adds never becomes the value of an option that
// ends the command line without its own: that option stops with its
// "missing value" message, and the job is not touched.
TEST(Solvixcon, OptionLastWithoutItsValueGetsItsOwnMessage)
{
    FrameJob job;
    const std::string before = job.job_file();
    struct Case {
        std::vector<std::string> args;
        const char *message;
    };
    const Case cases[] = {
        {{"-j", job.job(), "-a1001", "-nw", "-log"}, "Wrong Logfile option"},
        {{"-j", job.job(), "-a1001", "-nw", "-lc"}, "Wrong lc option"},
        {{"-j", job.job(), "-a1001", "-nw", "-nrtol"}, "Wrong nrtol option"},
        {{"-j", job.job(), "-a1001", "-nw", "-progress"}, "Wrong progress option"},
        {{"-a1001", "-nw", "-j"}, "Wrong job option"},
    };
    for (const Case &c : cases) {
        // in the job's folder, where a log taken by a wrong name would land
        ProgramStart start;
        start.program = solvixcon();
        start.args = c.args;
        start.cwd = job.folder.path;
        ProgramRun r = run_program(start);
        EXPECT_EQ(r.status, 255) << c.message;
        EXPECT_EQ(r.out, std::string(c.message) + "Return value from solvix:-1\n");
        EXPECT_EQ(r.err, "Es sind Fehler aufgetreten\n") << c.message;
        EXPECT_EQ(job.job_file(), before) << c.message;
    }
    EXPECT_FALSE(fs::exists(tmp_file(job.job(), "RUNLOG.TXT")));
    EXPECT_FALSE(fs::exists(job.folder.path + "/-physmb"));
    // with its value the same option is taken, and the memory still arrives
    const std::string log = job.folder.path + "/run.log";
    ProgramRun r = run({"-j", job.job(), "-a1001", "-nw", "-log", log});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind(physical_memory_line(), 0), 0u) << r.out;
    EXPECT_EQ(read_file_text(log), "Job " + job.job() + " started\n");
}

TEST(Solvixcon, LibraryIsTakenFromBesideTheExecutableOnly)
{
    // A copy of the launcher in a folder without the library, started by its
    // bare name through the search path from the folder that holds the real
    // library: it must not load the library of the current folder.
    TempFolder folder;
    std::string copy = folder.path + "/solvixcon";
    fs::copy_file(solvixcon(), copy);
    ProgramStart start;
    start.program = "solvixcon";
    start.path_env = folder.path;
    start.cwd = bin_dir();
    start.input = "\n";
    ProgramRun r = run_program(start);
    EXPECT_EQ(r.status, 25);   // -999
    EXPECT_EQ(r.out, "error loading library\n");

    // A library without the entry: a copy of the C library.
    std::string other = platform_module_path(reinterpret_cast<const void *>(&gnu_get_libc_version));
    fs::copy_file(other, folder.path + "/libsolvix.so");
    start.program = copy;
    r = run_program(start);
    EXPECT_EQ(r.status, 25);
    EXPECT_EQ(r.out, "error in function call\n");
}
