// Nonlinear runs of solvixcon that must give the same bits: every memory
// budget and stiffness partitions; two load cases in one run against one
// "-lc" run per load case.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analyses/nonlinear_models.h"
#include "support/solvixcon_runs.h"

namespace {

using namespace nonlinear;
namespace fs = std::filesystem;

// Every file below the load case's folders of incr, nlresults and logfiles
// (relative path -> bytes).
std::map<std::string, std::vector<unsigned char>> loadcase_files(const std::string &job, int lc)
{
    std::map<std::string, std::vector<unsigned char>> out;
    for (const char *folder : {"incr", "nlresults", "logfiles"}) {
        const fs::path dir = fs::path(job) / folder / ("loadcase" + std::to_string(lc));
        if (!fs::exists(dir))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file())
                out[fs::relative(entry.path(), job).string()] = read_file_bytes(entry.path().string());
    }
    return out;
}

void expect_same_files(const std::map<std::string, std::vector<unsigned char>> &got,
                       const std::map<std::string, std::vector<unsigned char>> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (const auto &[name, bytes] : want) {
        ASSERT_TRUE(got.count(name)) << name;
        EXPECT_TRUE(got.at(name) == bytes) << name;
    }
}

struct NonlinearReruns : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

// A clamped strip L = 400, h = 40 of 100 x 8 2DPS8 (5234 equations, a
// profile of 1.7 MB) under a tip load of 2 EI / L^2 across: with "-m 1" the
// set-up, the factorisation and the substitution work in four blocks, with
// "-sp" the profile lies in GLOBAL_K and a partition file of 1 MB each.
// DEFPLOT, LAMBDA_SP, the logs with their determinants, the state files and
// the stresses are the same bits in each run.
TEST_F(NonlinearReruns, BitwiseSameForBudgetsAndPartitions)
{
    const double L = 400, h = 40, t = 1, EI = kE * t * h * h * h / 12;
    const Strip s = strip_job(100, 8, L, h, t, 0.0, 2 * EI / (L * L));
    const std::string tip = std::to_string(s.tip_mid);
    const std::vector<std::vector<std::string>> runs = {{"-m1000"}, {"-m1"}, {"-m1", "-sp"}};
    std::map<std::string, std::vector<unsigned char>> first;
    for (const auto &options : runs) {
        SCOPED_TRACE(options.size() == 2 ? "-sp" : options[0]);
        write_static_job(job, s.job);
        write_lambda(job, 1, lambda_text(0.1, 1.0, 0.3, 0.01, {0.3, 1.0}));
        write_file_bytes(input_path(job, "STFPART"),
                         "1\n" + folder.path + "/part2 1\n" + folder.path + "/part3 1\n" + folder.path + "/part4 20\n");
        std::vector<std::string> args = {"-a1001", "-deflog", "y" + tip + "x" + tip};
        args.insert(args.end(), options.begin(), options.end());
        const ProgramRun r = solvixcon(job, args);
        ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
        if (options.size() == 2) {
            EXPECT_TRUE(fs::exists(folder.path + "/part2"));
        }
        const auto files = loadcase_files(job, 1);
        for (const std::string &path : {incr_file(job, 1, "LAMBDA_SP"), nl_file(job, 1, "DEFPLOT")})
            EXPECT_TRUE(files.count(fs::relative(path, job).string())) << path;
        if (first.empty())
            first = files;
        else
            expect_same_files(files, first);
        fs::remove_all(job);
        for (const char *p : {"/part2", "/part3", "/part4"})
            fs::remove(folder.path + p);
    }
}

// Two load cases of the strip (a tip load across, and one along and across)
// with their own LAMBDA<lc>: one run of both leaves the same files of each
// load case as a run of "-lc 1" followed by one of "-lc 2".
TEST_F(NonlinearReruns, TwoLoadCasesAsTwoSingleRuns)
{
    const double L = 200, h = 10, t = 1, EI = kE * t * h * h * h / 12, P = 2 * EI / (L * L);
    StaticJob two = strip_job(40, 2, L, h, t, 0.0, P).job;
    const Strip second = strip_job(40, 2, L, h, t, -P, -P);
    two.model.li.push_back(load_flags({0}));
    two.model.f[2] = second.job.model.f.at(1);
    two.glv[7] = 2;
    const std::string tip = std::to_string(second.tip_mid);
    auto prepare = [&]() {
        fs::remove_all(job);
        write_static_job(job, two);
        write_lambda(job, 1, lambda_text(0.2, 1.0, 0.5, 0.05, {0.5, 1.0}));
        write_lambda(job, 2, lambda_text(0.1, 1.0, 0.25, 0.02, {0.3}));
    };
    auto run = [&](const std::vector<std::string> &more) {
        std::vector<std::string> args = {"-a1001", "-deflog", "y" + tip};
        args.insert(args.end(), more.begin(), more.end());
        const ProgramRun r = solvixcon(job, args);
        ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    };
    prepare();
    run({});
    const auto both1 = loadcase_files(job, 1), both2 = loadcase_files(job, 2);
    ASSERT_FALSE(both1.empty());
    ASSERT_FALSE(both2.empty());
    // the load cases differ, so that a load case carrying the other's state would show
    const std::string defplot = nl_file(job, 1, "DEFPLOT");
    EXPECT_NE(read_file_bytes(defplot), read_file_bytes(nl_file(job, 2, "DEFPLOT")));

    prepare();
    run({"-lc", "1"});
    EXPECT_FALSE(fs::exists(nl_file(job, 2, "DEFPLOT")));
    run({"-lc", "2"});
    {
        SCOPED_TRACE("loadcase 1");
        expect_same_files(loadcase_files(job, 1), both1);
    }
    {
        SCOPED_TRACE("loadcase 2");
        expect_same_files(loadcase_files(job, 2), both2);
    }
}

} // namespace
