// Nonlinear runs of solvixcon that must give the same bits: every memory
// budget and stiffness partitions.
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

} // namespace
