// Option passes: argument vectors against the fields they set or the
// message they stop with.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "solver/frame/messages.h"
#include "solver/frame/options.h"
#include "solver/frame/run_context.h"

namespace {

// Outcome of one parse() call. The option fields are missing here because parse_options writes
// them to the global solver_options, which the checks read directly.
struct Parsed {
    std::string error;   // message of the stop, "" when parsing went through
    std::string job;     // the "-j" value
};

// Runs parse_options on a list of arguments and turns a stop into text instead of letting it end
// the test. The list is taken by value because the program name is put in front of it. What the
// parser prints is captured and dropped; tests that need that text call parse_options themselves.
Parsed parse(std::vector<std::string> args)
{
    // Slot 0 of an argument vector is the program name, so the first real argument has to move to
    // index 1.
    args.insert(args.begin(), "solvixcon");
    std::vector<const char *> argv;
    // These pointers refer to the characters held by args, so args must not be changed after this
    // loop: an insert could move the strings and leave argv dangling.
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    Parsed p;
    // Results such as inline_job and progress_total land in this global, so it starts fresh for
    // each call and one row cannot pass on what the row before it left behind.
    run_context = RunContext{};
    testing::internal::CaptureStdout();
    try {
        parse_options(static_cast<int>(argv.size()), argv.data(), p.job);
    } catch (const SolverStop &stop) {
        // Fields set before the stop may already hold new values, which is why a row that expects
        // a message has no field checks.
        p.error = stop.message;
    }
    // Reached with and without a stop, because the handler does not return. The capture has to be
    // closed on both paths: googletest allows one stdout capture at a time and aborts when a
    // second one is opened.
    testing::internal::GetCapturedStdout();
    return p;
}

// One row of the table: what to pass, without the program name, and what must come of it.
struct Case {
    std::vector<std::string> args;
    std::string error;                   // expected stop message, or ""
    // A function and not a list of values, since each row looks at different fields and can only
    // read them after its own parse. It is null for the rows that expect a stop.
    std::function<void()> check;         // checks of the fields when parsed
};

}  // namespace

TEST(Options, NoArgumentsGiveTheDefaults)
{
    run_context = RunContext{};
    // Filled beforehand to show that parse_options clears the job when there is no "-j", instead
    // of leaving the caller's text in place.
    std::string job = "left over";
    const char *argv[] = {"solvixcon"};
    // Calls parse_options directly and not through parse(), because the printed text is part of
    // what is checked.
    testing::internal::CaptureStdout();
    parse_options(1, argv, job);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PhysicalMemoryInMB: 512.0\n\n");
    EXPECT_EQ(job, "");
    const SolverOptions &o = solver_options;
    EXPECT_EQ(o.analysis_type, 1);
    EXPECT_EQ(o.starting_points, 100);
    EXPECT_EQ(o.memory_mb, 100);   // trunc(0.3 x 512) = 153, capped at 100
    EXPECT_EQ(o.solver_flag, 0);
    // The switch and the size are separate fields: the size has a default of 30 while the switch
    // is still 0, and "-nbuff64" sets both.
    EXPECT_EQ(o.nbuff, 0);
    EXPECT_EQ(o.nbuff_mb, 30);
    EXPECT_EQ(o.wait_for_enter, 1);
    EXPECT_EQ(o.threads, 1);
    EXPECT_EQ(o.optbw, 1);
    EXPECT_EQ(o.PrecondType, 9);
    EXPECT_DOUBLE_EQ(o.CGtol, 1e-7);
    EXPECT_EQ(o.priority, 3);
    EXPECT_EQ(run_context.inline_job, 0);
}

// Each row is a parse of its own. Nothing here resets solver_options between rows, so a row like
// "-sx", which expects solver flag 0 after an earlier row set 10, also shows that parse_options
// puts the defaults back before it reads the arguments.
TEST(Options, ValuesAndMessagesOfEveryPass)
{
    // A reference to the global, not a copy, so the checks below see the values of the latest
    // parse although they are created before any parse has run.
    const SolverOptions &o = solver_options;
    // Longer than "-log" and "-deflog" accept as a name.
    const std::string long_name(1000, 'x');
    // Large numbers are chosen so that cutting them to 32 bits would give a valid value:
    // 4294967297 would become 1 for "-a" and "-m", 4294967296 would become solver flag 0, and
    // 4294967299 would become 3 for "-lc". They must be refused by their full value. With "-premem
    // 4 -postmem 0" the post factor becomes 1 / 4 = 0.25 in either order of the two options, so it
    // can only be worked out once both are read. For "-physmb", 0.3 x 100.5 = 30.15 gives 30 MB,
    // and 1e300 ends at the cap of 100.
    const std::vector<Case> cases = {
        // -j: the first pass takes any text as the job
        {{"-j", "-a5"}, "", [&] { EXPECT_EQ(o.analysis_type, 1); }},
        {{"-j"}, "Wrong job option", nullptr},
        {{"-j", ""}, "Wrong job option", nullptr},
        // -a joined
        {{"-a1004"}, "", [&] { EXPECT_EQ(o.analysis_type, 1004); }},
        {{"-a 2103"}, "", [&] { EXPECT_EQ(o.analysis_type, 2103); }},
        {{"-a6012xyz"}, "", [&] { EXPECT_EQ(o.analysis_type, 6012); }},
        {{"-a7"}, "Wrong analysis type", nullptr},
        {{"-ax"}, "Wrong analysis type option", nullptr},
        {{"-a"}, "Wrong analysis type option", nullptr},
        {{"-a4294967297"}, "Wrong analysis type", nullptr},     // not narrowed to 1
        {{"-a99999999999999999999999"}, "Wrong analysis type", nullptr},
        // -b joined
        {{"-b0"}, "", [&] { EXPECT_EQ(o.starting_points, 0); }},
        {{"-b-1"}, "Wrong starting points option", nullptr},
        {{"-b"}, "Wrong starting points option", nullptr},
        {{"-b2147483648"}, "Wrong starting points option", nullptr},
        // -m joined
        {{"-m1000"}, "", [&] { EXPECT_EQ(o.memory_mb, 1000); }},
        {{"-m1"}, "", [&] { EXPECT_EQ(o.memory_mb, 1); }},
        {{"-m0"}, "Wrong memory option", nullptr},
        {{"-m"}, "Wrong memory option", nullptr},
        {{"-m1001"}, "Wrong memory option, size must be in MB !!", nullptr},
        {{"-m4294967297"}, "Wrong memory option, size must be in MB !!", nullptr},
        // "-m" runs before "-log": the log name is taken as a memory option
        {{"-log", "-mylog.txt"}, "Wrong memory option", nullptr},
        // -nbuff joined after its six letters
        {{"-nbuff64"}, "", [&] { EXPECT_EQ(o.nbuff, 1); EXPECT_EQ(o.nbuff_mb, 64); }},
        {{"-nbuff0"}, "Wrong nbuff option", nullptr},
        {{"-nbuff"}, "Wrong nbuff option", nullptr},
        {{"-nbuff4294967297"}, "Wrong nbuff option", nullptr},
        // -s joined only before a digit
        {{"-s100"}, "", [&] { EXPECT_EQ(o.solver_flag, 100); }},
        {{"-s1000"}, "", [&] { EXPECT_EQ(o.solver_flag, 1000); }},
        {{"-s10"}, "", [&] { EXPECT_EQ(o.solver_flag, 10); }},
        {{"-s3"}, "Wrong solver flag", nullptr},
        {{"-s4294967296"}, "Wrong solver flag", nullptr},
        {{"-sx"}, "", [&] { EXPECT_EQ(o.solver_flag, 0); }},
        {{"-s"}, "", [&] { EXPECT_EQ(o.solver_flag, 0); }},
        // texts
        {{"-log", "run.log"}, "", [&] { EXPECT_EQ(o.log, "run.log"); }},
        {{"-log"}, "Wrong Logfile option", nullptr},
        {{"-log", long_name}, "Wrong Logfile option", nullptr},
        {{"-deflog", "d.txt"}, "", [&] { EXPECT_EQ(o.deflog, "d.txt"); }},
        {{"-deflog"}, "Wrong deflog option", nullptr},
        {{"-deflog", long_name}, "Wrong deflog option", nullptr},
        // next integers
        {{"-lc", "2", "-lc", "5"}, "", [&] { EXPECT_EQ(o.lc, 5); }},
        {{"-lc", "3abc"}, "", [&] { EXPECT_EQ(o.lc, 3); }},
        {{"-lc"}, "Wrong lc option", nullptr},
        {{"-lc", "x"}, "Wrong lc flag option", nullptr},
        {{"-lc", "-1"}, "Wrong lc flag option", nullptr},
        {{"-lc", "4294967299"}, "Wrong lc flag option", nullptr},
        {{"-stype", "3"}, "", [&] { EXPECT_EQ(o.stype, 3); }},
        {{"-stype"}, "Wrong stype option", nullptr},
        {{"-stype", "4"}, "Wrong stype flag option", nullptr},
        {{"-nev", "12"}, "", [&] { EXPECT_EQ(o.nev, 12); }},
        {{"-nev"}, "Wrong nev option", nullptr},
        {{"-nev", "0"}, "Wrong nev flag option", nullptr},
        {{"-prf", "2"}, "", [&] { EXPECT_EQ(o.prf, 2); }},
        {{"-prf", "0"}, "Wrong prf option", nullptr},
        {{"-cdm", "4"}, "", [&] { EXPECT_EQ(o.cdm, 4); }},
        {{"-cdm"}, "Wrong cdm option", nullptr},
        {{"-cdm", "-1"}, "Wrong cdm flag option", nullptr},
        {{"-precond", "10"}, "", [&] { EXPECT_EQ(o.PrecondType, 10); }},
        {{"-precond", "11"}, "Wrong precond option", nullptr},
        {{"-precond", "0"}, "Wrong precond option", nullptr},
        {{"-scale", "1"}, "", [&] { EXPECT_EQ(o.MatrixScaleType, 1); }},
        {{"-scale", "3"}, "Wrong scale option", nullptr},
        {{"-postcond", "5"}, "", [&] { EXPECT_EQ(o.PostcondType, 5); }},
        {{"-postcond", "11"}, "Wrong postcond option", nullptr},
        {{"-predist", "2"}, "", [&] { EXPECT_EQ(o.PrecondDistribType, 2); }},
        {{"-predist", "0"}, "Wrong predist option", nullptr},
        {{"-optbw", "0"}, "", [&] { EXPECT_EQ(o.optbw, 0); }},
        {{"-optbw", "4"}, "Wrong optbw option", nullptr},
        {{"-progress", "7"}, "", [&] { EXPECT_EQ(o.progress, 1); EXPECT_EQ(o.progress_window, 7); }},
        {{"-progress", "0"}, "Wrong progress option", nullptr},
        {{"-progress", "x"}, "Wrong progress option", nullptr},
        {{"-progress"}, "Wrong progress option", nullptr},
        // next reals
        {{"-nrtol", "1e-5"}, "", [&] { EXPECT_DOUBLE_EQ(o.nrtol, 1e-5); }},
        {{"-nrtol"}, "Wrong nrtol option", nullptr},
        {{"-nrtol", "abc"}, "Wrong nrtol flag option", nullptr},
        {{"-nrtol", "1e20"}, "Wrong nrtol flag option", nullptr},
        {{"-nrtol", "nan"}, "Wrong nrtol flag option", nullptr},
        {{"-premem", "4", "-postmem", "0"}, "", [&] { EXPECT_DOUBLE_EQ(o.MemFactorPostcond, 0.25); }},
        {{"-postmem", "0", "-premem", "4"}, "", [&] { EXPECT_DOUBLE_EQ(o.MemFactorPostcond, 0.25); }},
        {{"-postmem", "2.5"}, "", [&] { EXPECT_DOUBLE_EQ(o.MemFactorPostcond, 2.5); }},
        {{"-postmem", "-1"}, "Wrong postmem option", nullptr},
        {{"-premem", "0"}, "Wrong premem option", nullptr},
        {{"-premem", "inf"}, "Wrong premem option", nullptr},
        {{"-cgtol", "1e-9"}, "", [&] { EXPECT_DOUBLE_EQ(o.CGtol, 1e-9); }},
        {{"-cgtol", "0"}, "Wrong cgtol option", nullptr},
        {{"-icinits", "0"}, "", [&] { EXPECT_DOUBLE_EQ(o.PrecondInitS, 0.0); }},
        {{"-icinits", "-0.5"}, "Wrong icinits option", nullptr},
        {{"-droptol", "0.01"}, "", [&] { EXPECT_DOUBLE_EQ(o.PrecondDroptol, 0.01); }},
        {{"-droptol", "0"}, "Wrong droptol option", nullptr},
        {{"-progrpercent", "50"}, "", [&] { EXPECT_DOUBLE_EQ(o.progrpercent, 50.0); }},
        {{"-progrpercent", "1e20"}, "Wrong progrpercent option", nullptr},
        {{"-progrstart", "12.5"}, "", [&] { EXPECT_DOUBLE_EQ(run_context.progress_total, 12.5); }},
        {{"-progrstart", "x"}, "Wrong progrstart option", nullptr},
        {{"-physmb", "100.5"}, "", [&] { EXPECT_DOUBLE_EQ(o.physmb, 100.5); EXPECT_EQ(o.memory_mb, 30); }},
        {{"-physmb", "200"}, "", [&] { EXPECT_EQ(o.memory_mb, 60); }},
        {{"-physmb", "1e300"}, "", [&] { EXPECT_EQ(o.memory_mb, 100); }},
        {{"-physmb", "100"}, "Wrong physmb option", nullptr},
        {{"-physmb"}, "Wrong physmb option", nullptr},
        // a value that an earlier pass consumed counts as empty
        {{"-log", "-nc"}, "Wrong Logfile option", nullptr},
        {{"-lc", "-a1"}, "Wrong lc option", nullptr},
        {{"-ji"}, "", [&] { EXPECT_EQ(run_context.inline_job, 1); }},
    };
    for (const Case &c : cases) {
        std::string label;
        // Arguments are cut to 20 characters so that the 1000-character name does not flood a
        // failure report.
        for (const std::string &a : c.args)
            label += "[" + a.substr(0, 20) + "] ";
        // Adds the arguments to any failure in this loop pass, including those raised inside the
        // check function, whose own line alone would not tell how the options were given.
        SCOPED_TRACE(label);
        Parsed p = parse(c.args);
        EXPECT_EQ(p.error, c.error);
        // Decided by the expected message, not the actual one: a row that stops unexpectedly still
        // has its fields checked and reported. The second test is needed because calling an empty
        // std::function throws.
        if (c.error.empty() && c.check)
            c.check();
    }
}

// All switches go into a single call, which also shows that they do not disturb each other, for
// instance "-nd", "-ndc" and "-ndp" with their common first letters. The expectations follow the
// order of the arguments.
TEST(Options, EveryFlagOption)
{
    Parsed p = parse({"-nc", "-ss", "-debug", "-lock", "-sp", "-nd", "-ns", "-nw", "-elst", "-ndc", "-pd",
                      "-orthoaxi", "-fast1", "-ndp", "-nocon", "-cocoeff", "-singlep", "-thav", "-rotm",
                      "-nospringiter", "-inclev", "-silentex", "-cmif", "-gef", "-tses", "-spinsoft"});
    // Ends the test on a stop, since the fields would then be only partly set and the checks below
    // would report noise.
    ASSERT_EQ(p.error, "");
    const SolverOptions &o = solver_options;
    EXPECT_EQ(o.check_input, 0);
    EXPECT_EQ(o.stop_after_size, 1);
    EXPECT_EQ(o.debug, 1);
    EXPECT_EQ(o.lock, 1);
    EXPECT_EQ(o.partition_input, 1);
    EXPECT_EQ(o.distortion_rule, 0);
    EXPECT_EQ(o.stresses, 0);
    EXPECT_EQ(o.wait_for_enter, 0);
    EXPECT_EQ(o.centring, 0);
    EXPECT_EQ(o.diag_report, 0);
    EXPECT_EQ(o.pd, 1);
    EXPECT_EQ(o.orthoaxi, 1);
    EXPECT_EQ(o.fast1, 1);
    EXPECT_EQ(o.displacements, 0);
    EXPECT_EQ(o.cocoeff, 1);
    // Set by "-singlep"; the default is 1, so 0 here is a change and not a left-over.
    EXPECT_EQ(o.threads, 0);
    EXPECT_EQ(o.thav, 1);
    EXPECT_EQ(o.rotm, 1);
    EXPECT_EQ(o.nospringiter, 1);
    EXPECT_EQ(o.inclev, 1);
    EXPECT_EQ(o.silentex, 1);
    EXPECT_EQ(o.cmif, 1);
    EXPECT_EQ(o.gef, 1);
    EXPECT_EQ(o.tses, 1);
    EXPECT_EQ(o.spinsoft, 1);
}

TEST(Options, LeftOversAreReportedAndArgumentsStayUnchanged)
{
    run_context = RunContext{};
    // Unknown options are reported to run_context.console_out, not to stdout. A temporary file
    // stands in for the console so the text can be read back, while stdout must still hold nothing
    // but the memory line.
    std::FILE *console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    run_context.console_out = console;
    // "-NOCON" and "-physmbx" show that option names are compared with their case and to their
    // full length. "-lc 4" and "-j job1" are consumed by their passes and so must be absent from
    // the report.
    const char *argv[] = {"solvixcon", "-foo", "bar", "-NOCON", "-physmbx", "-lc", "4", "-j", "job1"};
    std::string job;
    testing::internal::CaptureStdout();
    parse_options(9, argv, job);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PhysicalMemoryInMB: 512.0\n\n");
    // Cleared before the file is closed, so the global does not keep a pointer to a closed stream
    // for later tests.
    run_context.console_out = nullptr;
    // Besides going back to the start, this is the repositioning that the C library requires
    // between writing to a stream and reading from it.
    std::rewind(console);
    char buf[256] = {};
    // The expected report is 89 characters long, well within the 255 that can be read. The
    // comparison uses the count n, so missing or additional text shows up as a difference.
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, console);
    std::fclose(console);
    EXPECT_EQ(std::string(buf, n),
              "Unknown option: -foo\nUnknown option: bar\nUnknown option: -NOCON\nUnknown option: -physmbx\n");
    EXPECT_EQ(job, "job1");
    EXPECT_EQ(solver_options.lc, 4);
    // Arguments that were consumed, such as "-lc" and "job1", still read the same afterwards: the
    // parser has to keep its marks of used arguments outside the caller's strings.
    EXPECT_STREQ(argv[1], "-foo");
    EXPECT_STREQ(argv[5], "-lc");
    EXPECT_STREQ(argv[8], "job1");
}

TEST(OptionsDeathTest, VersionEndsTheProcess)
{
    const char *argv[] = {"solvixcon", "-v"};
    std::string job;
    // The call runs in a child process, so the exit does not take the test program with it. A
    // POSIX exit status keeps only the low 8 bits, so exit(-1) also arrives as 255.
    EXPECT_EXIT(parse_options(2, argv, job), testing::ExitedWithCode(255), "");
}

// Calls the two helpers on their own, without an argument vector.
TEST(Options, SolverFlagsAndMemoryDefault)
{
    for (int flag : {0, 1, 2, 10, 100, 1000})
        EXPECT_EQ(check_solver_flag(flag), 0) << flag;
    for (int flag : {-1, 3, 11, 101, 999})
        EXPECT_EQ(check_solver_flag(flag), -1) << flag;
    // default_solver_memory reads the physical size from the global, so it is set by hand before
    // each call. Here 0.3 x 10 = 3.
    solver_options.physmb = 10.0;
    EXPECT_EQ(default_solver_memory(), 3);
    // 0.3 x 1 truncates to 0 and the result is 5 instead. That is not a general lower limit, as 10
    // MB gives 3 above.
    solver_options.physmb = 1.0;
    EXPECT_EQ(default_solver_memory(), 5);
    // 0.3 x 333.9 = 100.17, which truncates to exactly the cap.
    solver_options.physmb = 333.9;
    EXPECT_EQ(default_solver_memory(), 100);
    solver_options.physmb = 120.0;
    EXPECT_EQ(default_solver_memory(), 36);
}
