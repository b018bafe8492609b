// Whole solvixcon runs with the sparse Cholesky solver ("-s100"): the same
// deflections and balancing reactions as the skyline solver on frames,
// plates and solids, the same bits for every budget and worker count, the
// re-run types with their factor and load records, the contact influence
// numbers and the pivot stops in the job file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/little_endian.h"
#include "run_program.h"
#include "support/job_writer.h"
#include "support/solvixcon_runs.h"
#include "support/static_models.h"

namespace {

// Runs solvixcon on generated models and compares the files and messages it leaves with those of
// another solver, another worker setting or an earlier run. A test writes a job into its temporary
// folder, starts one or more runs on that same job, and reads results by slot or as raw bytes.
// Later runs replace or reuse files of earlier ones, so results needed for a comparison are read
// into memory before the next run starts. Expected stops are checked through the exit status and
// the error text stored in the job file.
std::string recorded_error(const std::string &job)
{
    const std::string text = read_file_text(job + ".trv");
    const std::size_t at = text.find("error=");
    // The 6 is the length of "error=", so the text starts right behind it and ends before the line
    // break. Without such an entry the result is empty, which a test expecting a stop then reports
    // as a mismatch.
    return at == std::string::npos ? "" : text.substr(at + 6, text.find("\r\n", at) - at - 6);
}

struct SparseRun : ::testing::Test {
    // Must stay declared before job, whose initialiser reads folder.path; members are initialised
    // in the order of declaration.
    TempFolder folder;
    std::string job = folder.path + "/job";
};

struct AgreeCase {
    const char *name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. The
    // model is built only when its case is reached.
    StaticJob (*make)();
};

// Deflections equal to the float32 resolution of the largest one, and the
// support reactions balance the applied forces.
TEST_F(SparseRun, AgreesWithTheSkylineSolver)
{
    const AgreeCase cases[] = {
        {"cantilever", [] { return cantilever_3DBEAM_job(10, 2.0, 1000.0); }},
        {"l_frame", [] { return l_frame_3DBEAM_job(6, 3.0, 2.0, 500.0); }},
        {"plate", [] { return plate_3DSH4_job(10); }},
        {"solid", [] { return solid_3DSOL8_job(8, 4, 4); }},
    };
    for (const AgreeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const StaticJob j = c.make();
        write_static_job(job, j);
        ASSERT_EQ(solvixcon(job, {"-a1", "-ns", "-s0"}).status, 0);
        // Has to be read before the "-s100" run, which writes its deflections under the same path.
        const auto skyline = compact_slot(result_path(job, "DEFPLOT"), 1);
        const ProgramRun r = solvixcon(job, {"-a1", "-ns", "-s100"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("Einsetzen der Lasten in das Gleichungssystem"), std::string::npos);
        const auto sparse = compact_slot(result_path(job, "DEFPLOT"), 1);
        // Equal sizes together with the at(node) lookups below show that both solvers report the
        // same nodes, not just that one set contains the other.
        ASSERT_EQ(sparse.size(), skyline.size());
        float largest = 0.0f;
        for (const auto &[node, v] : skyline)
            for (float x : v)
                largest = std::max(largest, std::fabs(x));
        // With deflections of zero throughout, the comparison below would pass without proving
        // anything.
        ASSERT_GT(largest, 0.0f);
        // The tolerance is absolute and taken from the largest component, so tiny components are
        // not held to their own relative precision. For a largest value of 1.0 it is 2 * 2^-23,
        // about 2.4e-7.
        for (const auto &[node, v] : skyline)
            for (std::size_t d = 0; d < 6; ++d)
                EXPECT_NEAR(sparse.at(node)[d], v[d], 2.0 * std::ldexp(largest, -23)) << node << " " << d;
        // the reactions balance the forces of load case 1
        std::array<double, 3> sum{0.0, 0.0, 0.0}, applied{0.0, 0.0, 0.0};
        for (const auto &[node, v] : compact_slot(result_path(job, "SUP_REAC"), 1))
            for (std::size_t d = 0; d < 3; ++d)
                sum[d] += v[d];
        // Starts at 1 because entry 0 of the load list is not a load to be summed.
        for (std::size_t i = 1; i < j.model.f.at(1).size(); ++i)
            for (std::size_t d = 0; d < 3; ++d)
                applied[d] += j.model.f.at(1)[i].value[d];
        // The reactions must be the negative of the applied sum in each direction. The tolerance
        // scales with the total load, so an applied sum of (0, 0, 1000) allows 0.1, also in the
        // two directions without load.
        for (std::size_t d = 0; d < 3; ++d)
            EXPECT_NEAR(sum[d], -applied[d], 1e-4 * (std::fabs(applied[0]) + std::fabs(applied[1]) + std::fabs(applied[2])))
                << d;
    }
}

// All workers and "-singlep" give the same factor and deflections; the
// factor of this solid takes two blocks of the preferred 20 MB.
TEST_F(SparseRun, SameBitsForAllWorkersAndASingleOne)
{
    write_static_job(job, solid_3DSOL8_job(12, 12, 12));
    ProgramRun r = solvixcon(job, {"-a1", "-ns", "-s100"});
    ASSERT_EQ(r.status, 0) << r.out;
    // Ensures that the factor really spans two blocks; a smaller model would let the byte
    // comparison pass without covering the change of blocks.
    EXPECT_NE(r.out.find("Block: 2/2\n"), std::string::npos) << r.out;
    // Both files are kept in memory here, since the second run uses the same job and paths.
    const std::vector<unsigned char> factor = read_file_bytes(stiff_path(job, "GLOBAL_K_SPCHOL"));
    const std::vector<unsigned char> defplot = read_file_bytes(result_path(job, "DEFPLOT"));
    r = solvixcon(job, {"-a1", "-ns", "-s100", "-singlep"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Block: 2/2\n"), std::string::npos);
    // Compared inside EXPECT_TRUE so that a mismatch does not print the contents of a large binary
    // file.
    EXPECT_TRUE(read_file_bytes(stiff_path(job, "GLOBAL_K_SPCHOL")) == factor);
    EXPECT_TRUE(read_file_bytes(result_path(job, "DEFPLOT")) == defplot);
}

// A step of a re-run table: options, and the stop expected ("" success).
struct Step {
    // The analysis type comes first and the solver second: the loop reads options[0] and
    // options[1] by position, so a step needs at least these two.
    std::vector<std::string> options;
    std::string stop;
};

TEST_F(SparseRun, RerunsSolveOnlyWithTheirOwnFactorAndLoads)
{
    const std::string stale100 =
        "no current factorised stiffness matrix for solver 100: run analysis type 1 or 3 with this solver first";
    const std::string stale0 =
        "no current factorised stiffness matrix for solver 0: run analysis type 1 or 3 with this solver first";
    // Steps of a sequence run in order on one job, each relying on the records left by those
    // before it. In "after a skyline set-up" the "-s0" run makes the sparse factor stale, so "-a2"
    // with "-s100" stops; "-a51" still succeeds, but "-a52" stops again because it needs the
    // factor.
    const struct {
        const char *name;
        std::vector<Step> steps;
    } sequences[] = {
        {"types 2 and 51 + 52", {{{"-a1", "-s100"}, ""}, {{"-a2", "-s100"}, ""}, {{"-a51", "-s100"}, ""},
                                 {{"-a52", "-s100"}, ""}, {{"-a3", "-s100"}, ""}, {{"-a2", "-s100", "-singlep"}, ""}}},
        {"after a skyline set-up", {{{"-a1", "-s100"}, ""}, {{"-a1", "-s0"}, ""}, {{"-a2", "-s100"}, stale100},
                                    {{"-a51", "-s100"}, ""}, {{"-a52", "-s100"}, stale100}}},
        {"after a sparse set-up", {{{"-a1", "-s0"}, ""}, {{"-a1", "-s100"}, ""}, {{"-a2", "-s0"}, stale0}}},
        {"after -ss", {{{"-a1", "-s100"}, ""}, {{"-a1", "-s100", "-ss"}, "program stopped"},
                       {{"-a2", "-s100"}, stale100}}},
        // the skyline run leaves KCOLS, which type 51 with "-s0" reads
        {"loads of the skyline solver", {{{"-a1", "-s0"}, ""}, {{"-a1", "-s100"}, ""}, {{"-a51", "-s0"}, ""},
                                         {{"-a52", "-s100"},
                                          "the load vectors were written for solver 0, not for solver 100: run "
                                          "analysis type 51 with this solver first"}}},
        {"loads of the sparse solver", {{{"-a1", "-s0"}, ""}, {{"-a51", "-s100"}, ""},
                                        {{"-a52", "-s0"},
                                         "the load vectors were written for solver 100, not for solver 0: run "
                                         "analysis type 51 with this solver first"}}},
    };
    for (const auto &sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // A fresh folder for each sequence keeps factors and load records of the previous one from
        // satisfying a step that should stop.
        TempFolder f;
        const std::string j = f.path + "/job";
        write_static_job(j, cantilever_3DBEAM_job(6, 2.0, 1000.0, BeamSection{}, true));
        std::vector<unsigned char> reference;
        for (const Step &step : sequence.steps) {
            std::vector<std::string> args = step.options;
            args.push_back("-ns");
            // Removed before each step so that a file found afterwards was written by that step.
            // Removing a file that does not exist is no error here.
            std::filesystem::remove(result_path(j, "DEFPLOT"));
            const ProgramRun r = solvixcon(j, args);
            const std::string trace = step.options[0] + " " + step.options[1];
            if (!step.stop.empty()) {
                EXPECT_EQ(r.status, 255) << trace << r.out;
                EXPECT_EQ(recorded_error(j), step.stop) << trace;
                EXPECT_FALSE(std::filesystem::exists(result_path(j, "DEFPLOT"))) << trace;
                continue;
            }
            ASSERT_EQ(r.status, 0) << trace << r.out;
            // Type 51 only prepares loads for a later type 52, so there are no deflections to
            // compare.
            if (step.options[0] == "-a51")
                continue;
            // a re-run solves with the factor of the last type 1 or 3 run:
            // the same bits
            const std::vector<unsigned char> defplot = read_file_bytes(result_path(j, "DEFPLOT"));
            // Types 1 and 3 set a new reference; types 2 and 52 must reproduce it. In the first
            // sequence the last "-a2" is therefore measured against the "-a3" run, not against the
            // first step.
            if (step.options[0] == "-a1" || step.options[0] == "-a3")
                reference = defplot;
            else
                EXPECT_TRUE(defplot == reference) << trace;
            const auto u = compact_slot(result_path(j, "DEFPLOT"), 1);
            const double tip = cantilever_tip_deflection(BeamSection{}, 2.0, 1000.0);
            // Checks against the beam formula too, since equal bits alone would also accept a
            // reference that is wrong. The tolerance is relative and needs a positive tip value.
            EXPECT_NEAR(u.at(7)[1], tip, 1e-5 * tip) << trace;
        }
    }
}

// CONTINFO given: "-cocoeff" adds the influence numbers in CONTDEFL and
// leaves the deflections alone.
TEST_F(SparseRun, ContactInfluenceNumbersOfAWholeRun)
{
    write_static_job(job, solid_3DSOL8_job(4, 2, 2));
    ASSERT_EQ(solvixcon(job, {"-a1", "-ns", "-s100"}).status, 0);
    const std::vector<unsigned char> defplot = read_file_bytes(result_path(job, "DEFPLOT"));
    FileBody continfo(3);
    // The second number is the count of contact elements, which the console message repeats; the
    // loop must append exactly that many records of two nodes and six doubles.
    continfo.i32(0).i32(2);
    for (const std::array<int, 2> nodes : {std::array<int, 2>{45, 30}, std::array<int, 2>{40, 25}})
        continfo.i32(nodes[0]).i32(nodes[1]).f64(0).f64(0).f64(1).f64(0).f64(0).f64(-1);
    write_file_bytes(stiff_path(job, "CONTINFO"), std::string(continfo.bytes().begin(), continfo.bytes().end()));
    const ProgramRun r = solvixcon(job, {"-a1", "-ns", "-s100", "-cocoeff"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Ermittlung der Einflusszahlen fuer 2 Kontaktelemente"), std::string::npos);
    // Two contact elements with 12 doubles of 8 bytes each give 192 bytes.
    EXPECT_EQ(std::filesystem::file_size(stiff_path(job, "CONTDEFL")), 2u * 12u * 8u);
    EXPECT_TRUE(read_file_bytes(result_path(job, "DEFPLOT")) == defplot);
    // a contact node beyond the model
    FileBody bad(3);
    // Node 46 is one past the 45 nodes of this solid (5 * 3 * 3 grid points), while 30 is valid,
    // so the message must name the first node.
    bad.i32(0).i32(1).i32(46).i32(30).f64(0).f64(0).f64(1).f64(0).f64(0).f64(-1);
    write_file_bytes(stiff_path(job, "CONTINFO"), std::string(bad.bytes().begin(), bad.bytes().end()));
    EXPECT_EQ(solvixcon(job, {"-a1", "-ns", "-s100", "-cocoeff"}).status, 255);
    EXPECT_EQ(recorded_error(job), "contact element 1 refers to node 46 outside the model (1 .. 45), "
                                   "'SetContactLoadvector'");
}

// "-optbw 3" names the envelope's entries and runs the matrix-level
// diagnostic on the compact matrix after the set-up; the run goes on.
TEST_F(SparseRun, MatrixLevelRenumberingDiagnostic)
{
    write_static_job(job, plate_3DSH4_job(6));
    const ProgramRun r = solvixcon(job, {"-a1", "-ns", "-s100", "-optbw", "3"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::size_t size = r.out.find("size of global stiffness matrix = ");
    ASSERT_NE(size, std::string::npos);
    // The 34 is the length of the searched phrase; the number behind it runs up to the next space.
    // Its dots group the digits and are removed before conversion: "1.234.560" becomes 1234560
    // bytes, or 154320 entries of 8 bytes.
    std::string bytes = r.out.substr(size + 34, r.out.find(' ', size + 34) - size - 34);
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '.'), bytes.end());
    const long long entries = std::stoll(bytes) / 8;
    // The line break belongs to the pattern, so a longer number that merely starts with these
    // digits does not match.
    EXPECT_NE(r.out.find("EntriesGlobalK before renumbering on matrix level: " + std::to_string(entries) + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Bandw:"), std::string::npos);
}

// A spring of negative stiffness at a held node: its penalised diagonal is
// the first pivot.
TEST_F(SparseRun, NegativeSpringStopsWithThePivotInTheJobFile)
{
    StaticJob spring = singular_truss_job();
    spring.model.groups[0].eltype = "3DSPTRAN";
    spring.model.idx2 = {KeywordEntry{}, frame_keyword("3DSPTRAN", "G1", 0)};
    spring.model.gp.assign(17, 0.0);
    spring.model.gp[0] = 1.0;
    // The negative stiffness shows up in the expected pivot: -1000 times a penalty factor of 1e5
    // is -100000000.
    spring.model.gp[1] = -1000.0;
    spring.model.sup = {SuppressionRecord{}, support(1, {0, 1, 2}), support(2, {1, 2})};
    // Derived from the model, so it has to follow the changes to groups, properties and supports
    // above.
    spring.glv = static_glv(spring.model, 1, 3);
    write_static_job(job, spring);
    const ProgramRun r = solvixcon(job, {"-a1", "-ns", "-b0", "-s100"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(recorded_error(job), "stiffness matrix not positive definite, freedom 1 R[ii]: -100000000.000000 "
                                   "(freedom 1 of 3 at original node 1)");
    // The run must stop before any deflections are written.
    EXPECT_FALSE(std::filesystem::exists(result_path(job, "DEFPLOT")));
}

} // namespace
