// Whole solvixcon runs on damaged model input: a small static job in data
// versions 2 and 3 is written once, then every model file of it is damaged in
// a fixed set of ways (cut at several lengths, single bytes flipped, leading
// count fields set to huge or negative values), one copy of the job per case,
// and the counts of GLV are set far beyond their files, for a complete run
// and for the re-run types.  Each run must end by exit with status 0 or 255,
// and a failed run must leave its message in the "error" key of the job
// file; the peak memory and processor time of every run (wait4) stay those
// of the small job, so that no count sized anything before it was checked.
// Runs go in parallel under a time limit, so that a hang shows as a failed
// case instead of a stuck test.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "run_program.h"
#include "solver/frame/global_variables.h"
#include "support/job_writer.h"
#include "support/static_models.h"

namespace fs = std::filesystem;

namespace {

struct Damage {
    std::string name;   // e.g. "v3 input/MP cut at 0"
    std::string file;   // path relative to the job folder
    std::vector<unsigned char> bytes;
};

// Complete runs read the job's stored renumbering ("-b0": no new one), so
// that a damaged REM reaches its reader; the renumbering of analysis type 1
// runs on the damaged files of its own cases.
struct CaseRun {
    explicit CaseRun(std::string job_name, std::vector<std::string> run_options = {"-a1", "-b0"})
        : job(std::move(job_name)), options(std::move(run_options))
    {
    }
    std::string job;
    std::vector<std::string> options;   // analysis type and further options
    pid_t pid = -1;
    std::chrono::steady_clock::time_point start;
    bool timed_out = false;
    int wstatus = 0;
    rusage usage{};   // of the ended child
};

// The cantilever with a force and a prescribed displacement, so that F and
// PRESD are written beside GLV, CR, REM, E1, IDX1, IDX2, MP, GP, LI and SUP.
StaticJob damaged_input_model()
{
    StaticJob j = cantilever_3DBEAM_job(3, 2.0, 100.0);
    j.model.li[1] = load_flags({0, 1});
    j.model.presd[1] = {NodeValueRecord{}, prescribed(3, 2, 0.001)};
    j.model.rem = {0, 5, 4, 3, 2, 1};   // a stored renumbering (REM), reversed
    j.glv = static_glv(j.model, 1, 3);
    return j;
}

void put_i32(std::vector<unsigned char> &b, std::size_t at, std::int32_t v, bool big_endian)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (std::size_t k = 0; k < 4 && at + k < b.size(); ++k) {
        const unsigned shift = big_endian ? 8u * (3u - static_cast<unsigned>(k)) : 8u * static_cast<unsigned>(k);
        b[at + k] = static_cast<unsigned char>((u >> shift) & 0xFFu);
    }
}

// The damaged copies of one file: cuts, flipped bytes and count fields.
void add_damages(std::vector<Damage> &out, const std::string &tag, const std::string &rel,
                 const std::vector<unsigned char> &b, std::int32_t version)
{
    const std::size_t n = b.size();
    const std::size_t body = version == 3 ? static_cast<std::size_t>(kFileHeaderSize) : 0;
    std::vector<std::size_t> cuts = {0, 11, body + 2, n / 2, n - 1};
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t c : cuts)
        if (c < n)
            out.push_back({tag + " cut at " + std::to_string(c), rel,
                           std::vector<unsigned char>(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(c))});
    std::vector<std::size_t> flips = {0, body + 3, n / 3, (2 * n) / 3, n - 1};
    std::sort(flips.begin(), flips.end());
    flips.erase(std::unique(flips.begin(), flips.end()), flips.end());
    for (std::size_t at : flips) {
        if (at >= n)
            continue;
        std::vector<unsigned char> d = b;
        d[at] ^= 0xFF;
        out.push_back({tag + " byte " + std::to_string(at) + " flipped", rel, d});
    }
    const std::pair<std::size_t, std::int32_t> counts[] = {{body, 0x7FFFFFFF}, {body, -1}, {body + 4, 0x40000000}};
    for (const auto &[at, v] : counts) {
        if (at + 4 > n)
            continue;
        std::vector<unsigned char> d = b;
        put_i32(d, at, v, version == 2);
        out.push_back({tag + " int at " + std::to_string(at) + " set to " + std::to_string(v), rel, d});
    }
}

// The text of the "error" key of the "runcontrol" section, "" when absent.
std::string runcontrol_error(const std::string &job_file)
{
    const std::string t = read_file_text(job_file);
    const std::size_t section = t.find("[runcontrol]");
    if (section == std::string::npos)
        return "";
    const std::size_t next = t.find("\n[", section + 1);
    const std::string s = t.substr(section, next == std::string::npos ? std::string::npos : next - section);
    const std::size_t key = s.find("\nerror=");
    if (key == std::string::npos)
        return "";
    std::string v = s.substr(key + 7, s.find('\n', key + 1) - key - 7);
    while (!v.empty() && (v.back() == '\r' || v.back() == ' '))
        v.pop_back();
    return v;
}

pid_t start_solvixcon(const std::string &job, const std::vector<std::string> &options)
{
    const std::string program = bin_dir() + "/solvixcon";
    std::vector<std::string> args = {program, "-j", job};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-ns", "-nocon", "-nw", "-silentex"});
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd < 0)
            _exit(120);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        execv(argv[0], argv.data());
        _exit(122);
    }
    return pid;
}

// Runs all jobs, at most `width` at a time, each killed after `limit`.
void run_all(std::vector<CaseRun> &runs, std::size_t width, std::chrono::milliseconds limit)
{
    std::size_t next = 0, active = 0, done = 0;
    while (done < runs.size()) {
        while (active < width && next < runs.size()) {
            runs[next].start = std::chrono::steady_clock::now();
            runs[next].pid = start_solvixcon(runs[next].job, runs[next].options);
            ++next;
            ++active;
        }
        bool reaped = false;
        for (std::size_t i = 0; i < next; ++i) {
            CaseRun &r = runs[i];
            if (r.pid <= 0)
                continue;
            int ws = 0;
            rusage usage{};
            const pid_t got = wait4(r.pid, &ws, WNOHANG, &usage);
            if (got == r.pid) {
                r.wstatus = ws;
                r.usage = usage;
                r.pid = 0;
                --active;
                ++done;
                reaped = true;
            } else if (std::chrono::steady_clock::now() - r.start > limit && !r.timed_out) {
                r.timed_out = true;
                kill(r.pid, SIGKILL);
            }
        }
        if (!reaped)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void copy_job(const std::string &from, const std::string &to)
{
    fs::copy(from, to, fs::copy_options::recursive);
    fs::copy_file(from + ".trv", to + ".trv");
}

// Peak resident memory of an ended child in bytes (Linux counts ru_maxrss
// in KiB) and its processor time in seconds.
double peak_bytes(const rusage &u)
{
    return 1024.0 * static_cast<double>(u.ru_maxrss);
}

double cpu_seconds(const rusage &u)
{
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// A run of the small job that sized nothing by a damaged count: its peak
// memory and processor time stay those of the job (a few MB, some ms),
// where a count believed would zero-fill gigabytes for many seconds.
void expect_small(const CaseRun &r)
{
    EXPECT_LT(peak_bytes(r.usage), 100e6) << "peak memory";
    EXPECT_LT(cpu_seconds(r.usage), 1.0) << "processor time";
}

}  // namespace

TEST(DamagedInput, EveryRunEndsByExitWithAMessage)
{
    TempFolder folder;
    std::vector<Damage> damages;
    std::vector<std::string> templates;
    for (std::int32_t version : {2, 3}) {
        const std::string job = folder.path + "/clean" + std::to_string(version);
        write_static_job(job, damaged_input_model(), version);
        templates.push_back(job);
        std::vector<std::string> files;
        for (const auto &e : fs::directory_iterator(job + "/input"))
            if (e.is_regular_file())
                files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        ASSERT_GE(files.size(), 12u);
        for (const std::string &f : files)
            add_damages(damages, "v" + std::to_string(version) + " input/" + f, "input/" + f,
                        read_file_bytes(job + "/input/" + f), version);
    }
    ASSERT_LE(damages.size(), 340u);   // bounded: about 10 ms a run

    // the clean jobs run through, version 3 also with its renumbering;
    // every damaged version-3 job runs both ways (data version 2 stores no
    // renumbering)
    std::vector<CaseRun> runs;
    std::vector<std::string> names;
    for (const std::string &t : templates) {
        const std::string job = t + "_run";
        copy_job(t, job);
        runs.emplace_back(job);
        names.push_back("clean v" + std::to_string(runs.size() + 1));
    }
    copy_job(templates[1], templates[1] + "_renumbered");
    runs.emplace_back(templates[1] + "_renumbered", std::vector<std::string>{"-a1"});
    names.push_back("clean v3 renumbered");
    const std::size_t clean_runs = runs.size();
    for (std::size_t i = 0; i < damages.size(); ++i) {
        const Damage &d = damages[i];
        const std::string version = d.name.substr(1, 1);
        for (bool renumber : {false, true}) {
            if (renumber && version == "2")
                continue;
            const std::string job = folder.path + "/case" + std::to_string(i) + (renumber ? "r" : "");
            copy_job(folder.path + "/clean" + version, job);
            std::string bytes(d.bytes.begin(), d.bytes.end());
            write_file_bytes(job + "/" + d.file, bytes);
            if (renumber)
                runs.emplace_back(job, std::vector<std::string>{"-a1"});
            else
                runs.emplace_back(job);
            names.push_back(d.name + (renumber ? ", renumbered" : ""));
        }
    }
    run_all(runs, std::max(2u, std::thread::hardware_concurrency()), std::chrono::milliseconds(20000));

    for (std::size_t i = 0; i < runs.size(); ++i) {
        const CaseRun &r = runs[i];
        const std::string &name = names[i];
        SCOPED_TRACE(name);
        if (r.timed_out) {
            ADD_FAILURE() << "hangs";
            continue;
        }
        if (!WIFEXITED(r.wstatus)) {
            ADD_FAILURE() << "ended by signal " << WTERMSIG(r.wstatus);
            continue;
        }
        const int status = WEXITSTATUS(r.wstatus);
        if (i < clean_runs) {
            EXPECT_EQ(status, 0);
            continue;
        }
        EXPECT_TRUE(status == 0 || status == 255) << "status " << status;
        expect_small(r);
        if (status == 255) {
            EXPECT_FALSE(runcontrol_error(r.job + ".trv").empty()) << "no message in the job file";
        }
    }
}

// A count of GLV that sizes what a reader allocates, set far beyond what its
// file holds, stops at once with that reader's message naming the file: the
// count is checked against the file before anything is sized by it.  The
// runs go with and without the input check ("-nc"), which reads the files
// in another order than the set-up; a job without a stored renumbering has
// its node count bounded by CR.
TEST(DamagedInput, HugeGlvCountsStopWithTheReadersMessage)
{
    struct Count {
        int index;         // in GLV
        const char *key;   // the input file that bounds it, named by the message
    };
    const Count counts[] = {{1, "CR"}, {7, "LI"}, {27, "SUP"}, {30, "MP"}, {31, "GP"}, {71, "IDX1"}, {72, "IDX2"}};
    const std::int32_t values[] = {0x7FFFFFFF, 30000000};

    TempFolder folder;
    struct Case {
        std::string name;
        std::string file;   // the path the message must name
    };
    std::vector<Case> cases;
    std::vector<CaseRun> runs;
    for (std::int32_t version : {2, 3}) {
        const std::string clean = folder.path + "/clean" + std::to_string(version);
        StaticJob model = damaged_input_model();
        model.model.rem.clear();   // the identity: GLV[1] has no table of its own
        write_static_job(clean, model, version);
        for (const Count &c : counts)
            for (std::int32_t v : values)
                for (bool check : {true, false}) {
                    const std::string job = folder.path + "/case" + std::to_string(runs.size());
                    copy_job(clean, job);
                    GLV glv = model.glv;
                    glv[c.index] = v;
                    JobWriter(job, version).write_glv(glv);
                    std::string file;
                    make_input_filename(file, job, c.key, version);
                    cases.push_back({"v" + std::to_string(version) + " GLV[" + std::to_string(c.index) +
                                         "] = " + std::to_string(v) + (check ? "" : " -nc"),
                                     file});
                    runs.emplace_back(job, check ? std::vector<std::string>{"-a1", "-b0"}
                                                 : std::vector<std::string>{"-a1", "-nc", "-b0"});
                    if (version == 3) {   // and with the renumbering first
                        const std::string renumbered = job + "r";
                        copy_job(job, renumbered);
                        make_input_filename(file, renumbered, c.key, version);
                        cases.push_back({cases.back().name + ", renumbered", file});
                        runs.emplace_back(renumbered, check ? std::vector<std::string>{"-a1"}
                                                            : std::vector<std::string>{"-a1", "-nc"});
                    }
                }
    }
    run_all(runs, std::max(2u, std::thread::hardware_concurrency()), std::chrono::milliseconds(20000));

    for (std::size_t i = 0; i < runs.size(); ++i) {
        const CaseRun &r = runs[i];
        SCOPED_TRACE(cases[i].name);
        ASSERT_FALSE(r.timed_out) << "hangs";
        ASSERT_TRUE(WIFEXITED(r.wstatus)) << "ended by signal " << WTERMSIG(r.wstatus);
        EXPECT_EQ(WEXITSTATUS(r.wstatus), 255);
        const std::string error = runcontrol_error(r.job + ".trv");
        EXPECT_NE(error.find("'" + cases[i].file + "'"), std::string::npos) << error;
        expect_small(r);
    }
}

// The re-run types read the free list of the set-up with the node count and
// the number of equations of GLV: damaged after a complete run, either
// stops the loads ("-a2") or the results ("-a52") at once with a message
// instead of sizing tables by it.
TEST(DamagedInput, HugeGlvCountsOfARerunStopWithAMessage)
{
    struct Case {
        std::string name;
        std::int32_t version;
        int index;
        std::int32_t value;
        std::string type;
    };
    TempFolder folder;
    std::vector<Case> cases;
    std::vector<CaseRun> runs;
    for (std::int32_t version : {2, 3}) {
        const std::string clean = folder.path + "/clean" + std::to_string(version);
        write_static_job(clean, damaged_input_model(), version);
        for (int index : {1, 2})
            for (std::int32_t v : {0x7FFFFFFF, 30000000})
                for (const char *type : {"-a2", "-a52"}) {
                    const std::string job = folder.path + "/case" + std::to_string(runs.size());
                    copy_job(clean, job);
                    cases.push_back({"v" + std::to_string(version) + " GLV[" + std::to_string(index) +
                                         "] = " + std::to_string(v) + " " + type,
                                     version, index, v, type});
                    runs.emplace_back(job);
                }
    }
    // a complete run and the load vectors first, so that the re-runs find a
    // current factor and the loads to solve
    for (const char *type : {"-a1", "-a51"}) {
        for (CaseRun &r : runs)
            r = CaseRun(r.job, {type, "-b0"});
        run_all(runs, std::max(2u, std::thread::hardware_concurrency()), std::chrono::milliseconds(20000));
        for (std::size_t i = 0; i < runs.size(); ++i)
            ASSERT_TRUE(WIFEXITED(runs[i].wstatus) && WEXITSTATUS(runs[i].wstatus) == 0)
                << cases[i].name << " " << type;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        CaseRun &r = runs[i];
        GLV glv;   // with the number of equations of the set-up
        read_global_variables(r.job, glv, cases[i].version);
        glv[cases[i].index] = cases[i].value;
        JobWriter(r.job, cases[i].version).write_glv(glv);
        r = CaseRun(r.job, {cases[i].type, "-nc"});
    }
    run_all(runs, std::max(2u, std::thread::hardware_concurrency()), std::chrono::milliseconds(20000));

    for (std::size_t i = 0; i < runs.size(); ++i) {
        const CaseRun &r = runs[i];
        SCOPED_TRACE(cases[i].name);
        ASSERT_FALSE(r.timed_out) << "hangs";
        ASSERT_TRUE(WIFEXITED(r.wstatus)) << "ended by signal " << WTERMSIG(r.wstatus);
        EXPECT_EQ(WEXITSTATUS(r.wstatus), 255);
        const std::string error = runcontrol_error(r.job + ".trv");
        EXPECT_FALSE(error.empty()) << "no message in the job file";
        EXPECT_EQ(error.find("Cannot allocate memory"), std::string::npos) << error;
        expect_small(r);
    }
}


namespace {

// Every file below the job's "results" folder: path -> bytes.
std::map<std::string, std::vector<unsigned char>> result_files(const std::string &job)
{
    std::map<std::string, std::vector<unsigned char>> out;
    if (!fs::exists(job + "/results"))
        return out;
    for (const auto &e : fs::recursive_directory_iterator(job + "/results"))
        if (e.is_regular_file())
            out[e.path().string()] = read_file_bytes(e.path().string());
    return out;
}

std::string input_file(const std::string &job, const char *key, std::int32_t version)
{
    std::string path;
    make_input_filename(path, job, key, version);
    return path;
}

} // namespace

// NaN and infinite values in the model files of both data versions, and a
// finite modulus so small that the displacements leave the float32 range of
// the result files: each run stops with its message (naming the file the
// value came from, or the load case, node and freedom of the result) and
// leaves the results of the earlier clean run as they were.  A +inf in place
// of the 1e19 marker of a free direction is damage like any other.
TEST(DamagedInput, NonFiniteValuesStopAndKeepTheResults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        std::function<void(StaticJob &)> damage;
        // the expected message before the routine name; "%s" stands for the
        // path of key in the input folder
        std::string message;
        const char *key;
    };
    const Case cases[] = {
        {"force NaN", [&](StaticJob &j) { j.model.f[1][1].value[1] = nan; }, "non-finite value at node 4 in file '%s'",
         "F1"},
        {"force +inf", [&](StaticJob &j) { j.model.f[1][1].value[1] = inf; },
         "non-finite value at node 4 in file '%s'", "F1"},
        {"force -inf on a missing freedom", [&](StaticJob &j) { j.model.f[1][1].value[0] = -inf; },
         "non-finite value at node 4 in file '%s'", "F1"},
        {"two forces whose sum overflows",
         [](StaticJob &j) {
             j.model.f[1] = {NodeValueRecord{}, node_values(4, {0.0, 1e308}), node_values(4, {0.0, 1e308})};
         },
         "non-finite load in load case 1 at node 4 freedom ' Y' from file '%s'", "F1"},
        {"prescribed value NaN", [&](StaticJob &j) { j.model.presd[1][1].value[2] = nan; },
         "non-finite value at node 3 in file '%s'", "PRESD1"},
        {"prescribed value -inf", [&](StaticJob &j) { j.model.presd[1][1].value[2] = -inf; },
         "non-finite value at node 3 in file '%s'", "PRESD1"},
        {"+inf in place of the marker", [&](StaticJob &j) { j.model.presd[1][1].value[0] = inf; },
         "non-finite value at node 3 in file '%s'", "PRESD1"},
        {"coordinate NaN", [&](StaticJob &j) { j.model.coords[2][0] = nan; },
         "non-finite coordinate of node 2 in file '%s'", "CR"},
        {"coordinate +inf", [&](StaticJob &j) { j.model.coords[2][1] = inf; },
         "non-finite coordinate of node 2 in file '%s'", "CR"},
        {"coordinate -inf", [&](StaticJob &j) { j.model.coords[5][2] = -inf; },
         "non-finite coordinate of node 5 in file '%s'", "CR"},
        {"modulus NaN", [&](StaticJob &j) { j.model.mp[0] = nan; },
         "non-finite value at position 0 in file '%s'", "MP"},
        {"Poisson's ratio +inf", [&](StaticJob &j) { j.model.mp[1] = inf; },
         "non-finite value at position 1 in file '%s'", "MP"},
        {"area -inf", [&](StaticJob &j) { j.model.gp[0] = -inf; }, "non-finite value at position 0 in file '%s'", "GP"},
        {"modulus 1e-134", [](StaticJob &j) { j.model.mp[0] = 1e-134; },
         "in load case 1 at node 2 freedom ' Y' beyond the range of the result files 'check_displacements'", nullptr},
    };

    TempFolder folder;
    std::vector<CaseRun> runs;
    for (std::int32_t version : {2, 3}) {
        const std::string clean = folder.path + "/clean" + std::to_string(version);
        write_static_job(clean, damaged_input_model(), version);
        runs.push_back(CaseRun(clean));
    }
    run_all(runs, 2, std::chrono::milliseconds(20000));
    for (const CaseRun &r : runs)
        ASSERT_TRUE(WIFEXITED(r.wstatus) && WEXITSTATUS(r.wstatus) == 0) << r.job;

    struct Expected {
        std::string name, message;
        std::map<std::string, std::vector<unsigned char>> results;
    };
    std::vector<Expected> expected;
    runs.clear();
    for (std::int32_t version : {2, 3})
        for (const Case &c : cases) {
            const std::string job = folder.path + "/nonfinite" + std::to_string(runs.size());
            copy_job(folder.path + "/clean" + std::to_string(version), job);
            StaticJob j = damaged_input_model();
            c.damage(j);
            write_static_job(job, j, version);   // the model files anew; the results stay
            std::string message = c.message;
            if (const auto at = message.find("%s"); at != std::string::npos)
                message.replace(at, 2, input_file(job, c.key, version));
            expected.push_back({"v" + std::to_string(version) + " " + c.name, message, result_files(job)});
            ASSERT_FALSE(expected.back().results.empty());
            runs.push_back(CaseRun(job));
        }
    run_all(runs, std::max(2u, std::thread::hardware_concurrency()), std::chrono::milliseconds(20000));

    for (std::size_t i = 0; i < runs.size(); ++i) {
        const CaseRun &r = runs[i];
        SCOPED_TRACE(expected[i].name);
        ASSERT_FALSE(r.timed_out);
        ASSERT_TRUE(WIFEXITED(r.wstatus));
        EXPECT_EQ(WEXITSTATUS(r.wstatus), 255);
        const std::string error = runcontrol_error(r.job + ".trv");
        EXPECT_NE(error.find(expected[i].message), std::string::npos) << error;
        EXPECT_TRUE(result_files(r.job) == expected[i].results) << "result files written or changed";
    }
}
