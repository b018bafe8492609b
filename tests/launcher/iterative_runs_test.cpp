// Outside runs of solvixcon with the iterative solver ("-s10"): every
// preconditioner against the skyline solution on a plate and a solid, the
// iteration counts as the tolerance shrinks, the layout of CG_ITER.TXT,
// types 1 and 3, and the re-run types with their factor and set-up checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/little_endian.h"
#include "run_program.h"
#include "support/job_writer.h"
#include "support/solvixcon_runs.h"
#include "support/static_models.h"

namespace {

std::string report_path(const std::string &job)
{
    std::string path;
    make_tmp_filename(path, job, "CG_ITER.TXT", 3);
    return path;
}

// All values of slot 1 of DEFPLOT, node after node.
std::vector<float> deflections(const std::string &job)
{
    const std::vector<unsigned char> b = read_file_bytes(result_path(job, "DEFPLOT"));
    std::vector<float> out;
    if (b.size() < 43)
        return out;
    const std::size_t n = static_cast<std::size_t>(get_le_int32(b.data() + 23));
    const std::size_t slot = 43 + 10 * n;
    for (std::size_t i = 0; i < 6 * n && slot + 4 * i + 4 <= b.size(); ++i)
        out.push_back(get_le_float(b.data() + slot + 4 * i));
    return out;
}

// The iteration count of the last load-case block of the report.
int last_iterations(const std::string &job)
{
    const std::string text = read_file_text(report_path(job));
    const std::size_t at = text.rfind("Iterations: ");
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + 12));
}

struct IterativeRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

// At "-cgtol" 1e-10 every preconditioner reproduces the skyline solution to
// 1e-5 of the largest deflection; a smaller tolerance never takes fewer
// iterations, and every count is even.
TEST_F(IterativeRun, EveryPreconditionerAgreesWithTheSkyline)
{
    const struct {
        const char *name;
        StaticJob job;
    } models[] = {{"plate", plate_3DSH4_job(8)}, {"solid", solid_3DSOL8_job(5, 3, 3)}};
    for (const auto &model : models) {
        write_static_job(job, model.job);
        ProgramRun r = solvixcon(job, {"-a1", "-ns", "-s0"});
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<float> reference = deflections(job);
        ASSERT_FALSE(reference.empty());
        float largest = 0.0f;
        for (float v : reference)
            largest = std::max(largest, std::fabs(v));
        for (const char *precond : {"1", "2", "3", "7", "8", "9", "10"}) {
            int previous = 0;
            for (const char *tol : {"1e-4", "1e-7", "1e-10"}) {
                SCOPED_TRACE(std::string(model.name) + " -precond " + precond + " -cgtol " + tol);
                r = solvixcon(job, {"-a1", "-ns", "-s10", "-precond", precond, "-cgtol", tol});
                ASSERT_EQ(r.status, 0) << r.out;
                const int iterations = last_iterations(job);
                EXPECT_EQ(iterations % 2, 0) << iterations;
                EXPECT_GE(iterations, 2);
                EXPECT_GE(iterations, previous);
                previous = iterations;
            }
            const std::vector<float> u = deflections(job);
            ASSERT_EQ(u.size(), reference.size());
            for (std::size_t i = 0; i < u.size(); ++i)
                ASSERT_NEAR(u[i], reference[i], 1e-5 * largest) << model.name << " -precond " << precond << " " << i;
        }
    }
}

TEST_F(IterativeRun, ReportHasItsLayout)
{
    write_static_job(job, solid_3DSOL8_job(3, 2, 2));
    const ProgramRun r = solvixcon(job, {"-a1", "-ns", "-s10", "-cgtol", "1e-8", "-precond", "7"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string number = "\\d\\.\\d{6}e[+-]\\d{2}";
    const std::regex layout("\n\n-{77}\n\nJob: " + job +
                            "\n\n"
                            "Processor: [^\n]* \\(\\d* MHz\\)\nRAM: \\d+\\.\\d Mb\n\n"
                            "ProgramVersion: solvix\\.dll 15\\.02b\nCommandLine: [^\n]*solvixcon -j [^\n]* -s10 "
                            "-cgtol 1e-8 -precond 7\nRelevant Parameters:\nStartpoints \\(REM\\): 100\n"
                            "PrecondType:       7\nMemFactorPrecond:  1\\.000000e\\+00\nPrecondDistribType:1\n"
                            "MatrixScaleType:   2\nCGtol:             1\\.000000e-08\n"
                            "PrecondInitS:      0\\.000000e\\+00\nPrecondDroptol:    1\\.000000e-01\n"
                            "PostcondType:      1\nMemFactorPostcond: 0\\.000000e\\+00\n"
                            "\nNumber of DOFs: 108\nNNZ System compact Matrix: \\d+\n\n"
                            "NNZ Preconditioner compact Matrix: \\d+\nTime for Preconditioner: " +
                            number + "\nSelected Factor S: 0\\.000000e\\+00\n\n" + "Loadcase: 1\nIterations: \\d+\nTime:       " +
                            number + "\n\n");
    const std::string text = read_file_text(report_path(job));
    EXPECT_TRUE(std::regex_match(text, layout)) << text;
    // the console shows the iteration and the load case
    EXPECT_NE(r.out.find("lc:1\nPCG-2/108   norm:"), std::string::npos) << r.out;
}

// Type 3 removes the renumbering of an earlier type 1 run; the solution
// does not depend on it.
TEST_F(IterativeRun, TypesOneAndThree)
{
    write_static_job(job, plate_3DSH4_job(6));
    std::string rem;
    make_input_filename(rem, job, "REM", 3);
    ProgramRun r = solvixcon(job, {"-a1", "-ns", "-s10", "-cgtol", "1e-10"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(rem));
    const std::vector<float> renumbered = deflections(job);
    r = solvixcon(job, {"-a3", "-ns", "-s10", "-cgtol", "1e-10"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(std::filesystem::exists(rem));
    const std::vector<float> own_order = deflections(job);
    ASSERT_EQ(own_order.size(), renumbered.size());
    float largest = 0.0f;
    for (float v : renumbered)
        largest = std::max(largest, std::fabs(v));
    for (std::size_t i = 0; i < renumbered.size(); ++i)
        EXPECT_NEAR(own_order[i], renumbered[i], 1e-6 * largest) << i;
}

// Types 2 and 52 solve with the matrix and preconditioner of the last
// iterative set-up, and reproduce type 1; after a set-up of another solver,
// or for another preconditioner kind, they stop.
TEST_F(IterativeRun, RerunTypesUseTheIterativeSetup)
{
    const BeamSection s;
    write_static_job(job, cantilever_3DBEAM_job(6, 2.0, 1000.0, s));
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns", "-s10"}).status, 0);
    const std::vector<unsigned char> reference = read_file_bytes(result_path(job, "DEFPLOT"));
    std::remove(result_path(job, "DEFPLOT").c_str());
    ProgramRun r = solvixcon(job, {"-a2", "-ns", "-s10"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Erstellung der Steifigkeitsmatrix"), std::string::npos);
    EXPECT_EQ(read_file_bytes(result_path(job, "DEFPLOT")), reference);
    std::remove(result_path(job, "DEFPLOT").c_str());
    ASSERT_EQ(solvixcon(job, {"-a51", "-ns", "-s10"}).status, 0);
    r = solvixcon(job, {"-a52", "-ns", "-s10"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file_bytes(result_path(job, "DEFPLOT")), reference);

    // the skyline has no factor of this set-up
    r = solvixcon(job, {"-a2", "-ns", "-s0"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("no current factorised stiffness matrix for solver 0"), std::string::npos) << r.out;
    // another preconditioner kind than the one COMP_P was built for
    r = solvixcon(job, {"-a2", "-ns", "-s10", "-precond", "10"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("no current factorised stiffness matrix for solver 10"), std::string::npos) << r.out;

    // after a skyline set-up the iterative files are stale
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns", "-s0"}).status, 0);
    const std::string stale =
        "no current factorised stiffness matrix for solver 10: run analysis type 1 or 3 with this solver first";
    for (const char *type : {"-a2", "-a52"}) {
        ASSERT_EQ(solvixcon(job, {"-a51", "-ns", "-s10"}).status, 0);
        r = solvixcon(job, {type, "-ns", "-s10"});
        EXPECT_EQ(r.status, 255) << type;
        EXPECT_NE(r.out.find(stale), std::string::npos) << type << r.out;
    }

    // a changed model stops the re-run before anything is read
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns", "-s10"}).status, 0);
    BeamSection softer = s;
    softer.E = 7e10;
    StaticJob changed = cantilever_3DBEAM_job(6, 2.0, 1000.0, softer);
    changed.glv[2] = 42;
    write_static_job(job, changed);
    r = solvixcon(job, {"-a2", "-ns", "-s10"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("the model has changed since the last stiffness set-up (MP): run analysis type 1 or 3 first"),
              std::string::npos)
        << r.out;
}

} // namespace
