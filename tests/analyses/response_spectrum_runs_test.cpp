// Outside runs of the response-spectrum types: the single oscillator
// against its closed form in two unit systems, the spectrum lookup, the
// load-case bookkeeping, refusals that leave every file as it was, and the
// re-run types 6002 and 6012 on an earlier eigen run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analyses/sparse_modes_models.h"
#include "solver/analyses/response_spectrum.h"
#include "solver/frame/messages.h"
#include "support/solver_scope.h"

using namespace sparse_modes;

namespace {

struct ResponseRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

const char *kSpectrum = "0,1.0\n1.0,3.0\n";

// The sum of the x forces of a node-force file.
double x_force(const std::string &path)
{
    double s = 0.0;
    for (const auto &[node, v] : node_forces(path))
        s += v[0];
    return s;
}

// One oscillator: 1 t on 1000 N/mm, f = 5.03292 Hz, T = 0.198692 s, Sd =
// 1 + 2 T = 1.397384 m/s2, F = Sa m = 1397.38 N in N-mm; u = Sa / omega^2.
// The base is held by a penalty of 1e5 times its stiffness, which softens
// the oscillator by 1e-5: the tolerances leave room for that.
TEST_F(ResponseRun, OscillatorAgainstItsClosedForm)
{
    struct Case {
        std::int32_t units;
        double k, m, force, u;
    };
    // N-mm: k 1000 N/mm, 1 t; N-m: k 1e6 N/m, 1000 kg
    for (const Case c : {Case{1, 1000.0, 1.0, 1397.384, 1.397384}, Case{3, 1.0e6, 1000.0, 1397.384, 1.397384e-3}}) {
        SCOPED_TRACE(c.units);
        StaticJob j = spring_chain_job(1, c.k, 1, c.units);
        j.model.nmass[1].mass = c.m;
        write_static_job(job, j);
        write_text(input_path(job, "DYNRESPINFO.TXT"), dynresp_text({"1,0,0"}, kSpectrum, {"L2=R1,MODE1"}));
        ProgramRun r = solvixcon(job, {"-a6011"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string t = read_file_text(result_path(job, "DYNRESPDATA2.TXT"));
        const std::vector<std::string> row = report_row(t, "2\t1\t");
        ASSERT_EQ(row.size(), 9u) << t;
        EXPECT_NEAR(std::stod(row[2]), 5.03292, 2e-5 * 5.03292);
        EXPECT_NEAR(std::stod(row[3]), 0.198692, 2e-5 * 0.198692);
        EXPECT_NEAR(std::fabs(std::stod(row[4])), std::sqrt(c.m), 1e-6 * std::sqrt(c.m));
        EXPECT_NEAR(std::stod(row[5]), c.m, 1e-6 * c.m);
        EXPECT_NEAR(std::stod(row[6]), 100.0, 1e-6);
        EXPECT_NEAR(std::stod(row[7]), 1.397384, 2e-5 * 1.397384);
        EXPECT_NEAR(std::stod(row[8]), c.force, 2e-5 * c.force) << t;
        EXPECT_NE(t.find("SpectrumName:Spektrum 1\n"), std::string::npos);
        // the load case: node forces only, its force the Summen line
        EXPECT_EQ(stored_glv(job, 7), 2);
        EXPECT_NEAR(std::fabs(x_force(input_path(job, "F2"))), std::stod(row[8]), 1e-6 * c.force);
        const std::vector<std::string> sums = report_row(t, "\t\t\t\tSummen:\t");
        ASSERT_EQ(sums.size(), 9u) << t;
        EXPECT_EQ(sums[8], row[8]);
        // a static run of the load case moves the mass Sa / omega^2
        r = solvixcon(job, {"-a1", "-s100"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const auto u = compact_slot(result_path(job, "DEFPLOT"), 2);
        ASSERT_TRUE(u.count(2)) << r.out;
        EXPECT_NEAR(std::fabs(u.at(2)[0]), c.u, 3e-5 * c.u);
        std::filesystem::remove_all(job);
    }
}

TEST(ResponseSpectrumLookup, PeriodsAndUnitSystems)
{
    SolverScope scope;
    SpectrumBlock s;
    s.value_count = 3;
    s.period[1] = 0.0, s.period[2] = 0.5, s.period[3] = 1.0;
    s.value[1] = 1.0, s.value[2] = 2.0, s.value[3] = 1.5;
    struct Case {
        double T, Sd;
    };
    for (const Case c : {Case{0.0, 1.0}, Case{-1.0, 1.0}, Case{0.25, 1.5}, Case{0.5, 2.0}, Case{0.75, 1.75},
                         Case{1.0, 1.5}, Case{7.0, 1.5}}) {
        double Sd = 0.0, Sa = 0.0;
        GetAccelFromResponseSpectrum(s, c.T, 1, &Sd, &Sa);
        EXPECT_DOUBLE_EQ(Sd, c.Sd) << c.T;
    }
    const double factor[10] = {0, 1000, 100, 1, 100, 1000, 1, 1000, 100, 1};
    for (std::int32_t u = 1; u <= 9; ++u) {
        double Sd = 0.0, Sa = 0.0;
        GetAccelFromResponseSpectrum(s, 0.5, u, &Sd, &Sa);
        EXPECT_DOUBLE_EQ(Sa, 2.0 * factor[u]) << u;
    }
    for (std::int32_t u : {0, 10}) {
        double Sd = 0.0, Sa = 0.0;
        try {
            GetAccelFromResponseSpectrum(s, 0.5, u, &Sd, &Sa);
            ADD_FAILURE() << u;
        } catch (const SolverStop &stop) {
            EXPECT_EQ(stop.message, "unexpected error, 'GetAccelFromResponseSpectrum'");
        }
    }
}

// The two-mass chain with two static load cases (1: node force and self
// weight, 2: node force).
StaticJob two_mass_job()
{
    StaticJob j = spring_chain_job(2, 1000.0, 2);
    LoadIndices li1{}, li2{};
    li1.flag[0] = 1;
    li1.flag[3] = 1;
    li2.flag[0] = 1;
    j.model.li = {LoadIndices{}, li1, li2};
    j.model.f[1] = {NodeValueRecord{}, NodeValueRecord{3, {10.0, 0, 0, 0, 0, 0}}};
    j.model.f[2] = {NodeValueRecord{}, NodeValueRecord{2, {5.0, 0, 0, 0, 0, 0}}};
    j.model.sw[1] = {0.0, -9810.0, 0.0};
    j.glv[7] = 2;
    return j;
}

TEST_F(ResponseRun, LoadCaseBookkeeping)
{
    write_static_job(job, two_mass_job());
    write_text(input_path(job, "DYNRESPINFO.TXT"), dynresp_text({"1,0,0"}, kSpectrum, {"L3=R1,MODE1", "L5=R1,MODE2"}));
    const ProgramRun r = solvixcon(job, {"-a6011"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(stored_glv(job, 7), 5);
    const std::vector<unsigned char> li = read_file_bytes(input_path(job, "LI"));
    ASSERT_EQ(li.size(), 23u + 4u + 5u * 11u);
    auto row = [&](int lc) { return std::vector<unsigned char>(li.begin() + 27 + 11 * (lc - 1), li.begin() + 27 + 11 * lc); };
    const std::vector<unsigned char> forces_only = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(row(3), forces_only);
    EXPECT_EQ(row(5), forces_only);
    EXPECT_EQ(row(4), std::vector<unsigned char>(11, 0));
    EXPECT_EQ(row(1)[3], 1);   // untouched
    const std::string t = read_file_text(result_path(job, "DYNRESPDATA2.TXT"));
    const std::vector<std::string> r3 = report_row(t, "3\t1\t"), r5 = report_row(t, "5\t2\t");
    ASSERT_EQ(r3.size(), 9u);
    ASSERT_EQ(r5.size(), 9u);
    EXPECT_NEAR(std::stod(r3[5]), 1.8944, 1e-4);
    EXPECT_NEAR(std::stod(r5[5]), 0.1056, 1e-4);
    // the base force of each load case is its Sd*EffModMass
    EXPECT_NEAR(std::fabs(x_force(input_path(job, "F3"))), std::stod(r3[8]), 1e-6 * std::stod(r3[8]));
    EXPECT_NEAR(std::fabs(x_force(input_path(job, "F5"))), std::stod(r5[8]), 1e-6 * std::stod(r5[8]));
    const std::vector<std::string> sums = report_row(t, "\t\t\t\tSummen:\t");
    ASSERT_EQ(sums.size(), 9u);
    EXPECT_NEAR(std::stod(sums[8]), std::stod(r3[8]) + std::stod(r5[8]), 1e-6 * std::stod(sums[8]));
    EXPECT_NEAR(std::stod(sums[6]), 100.0, 1e-3);
}

// A refused run leaves GLV, LoadIndices and every F file as they were.
TEST_F(ResponseRun, RefusalsChangeNothing)
{
    struct Case {
        const char *name;
        std::vector<std::string> lines;
        std::int32_t units;
        std::int32_t p, raise_p;   // GLV[8] of the eigen run and after it (0: kept)
        const char *stop;
    };
    const Case cases[] = {
        {"unit system 0", {"L3=R1,MODE1"}, 0, 2, 0, "unexpected error, 'GetAccelFromResponseSpectrum'"},
        {"mode above p", {"L3=R1,MODE5"}, 1, 3, 6, "modes > 3 not possible for loadcases in file '"},
        {"load case above the bound", {"L3=R1,MODE1", "L100000=R1,MODE2"}, 1, 2, 0,
         "load case 100000 of load-case line 2 (L100000=R1,MODE2) is above 99999"},
        {"existing load case, no console", {"L1=R1,MODE1"}, 1, 2, 0, "overwriting of existing loadcases not confirmed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StaticJob j = two_mass_job();
        j.glv[20] = c.units;
        j.glv[8] = c.p;
        write_static_job(job, j);
        write_text(input_path(job, "DYNRESPINFO.TXT"), dynresp_text({"1,0,0"}, kSpectrum, {"L1=R1,MODE1"}));
        ProgramRun r = solvixcon(job, {"-a6001"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        if (c.raise_p != 0) {
            // GLV[8] raised after the eigen run: six mass freedoms lower it
            // to 3 again, below the line's mode
            std::vector<unsigned char> g = read_file_bytes(input_path(job, "GLV"));
            g[23 + 4 * 7] = static_cast<unsigned char>(c.raise_p);
            write_text(input_path(job, "GLV"), std::string(g.begin(), g.end()));
        }
        write_text(input_path(job, "DYNRESPINFO.TXT"), dynresp_text({"1,0,0"}, kSpectrum, c.lines));
        const std::vector<unsigned char> glv = read_file_bytes(input_path(job, "GLV")),
                                         li = read_file_bytes(input_path(job, "LI")),
                                         f1 = read_file_bytes(input_path(job, "F1")),
                                         f2 = read_file_bytes(input_path(job, "F2"));
        r = solvixcon(job, {"-a6012"});
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(stop_of(job).find(c.stop), 0u) << stop_of(job) << r.out;
        EXPECT_TRUE(read_file_bytes(input_path(job, "GLV")) == glv);
        EXPECT_TRUE(read_file_bytes(input_path(job, "LI")) == li);
        EXPECT_TRUE(read_file_bytes(input_path(job, "F1")) == f1);
        EXPECT_TRUE(read_file_bytes(input_path(job, "F2")) == f2);
        EXPECT_FALSE(exists(input_path(job, "F3")));
        std::filesystem::remove_all(job);
    }
}

// 6012 on the results of 6001 writes what 6011 writes; 6002 iterates on the
// factor of 6001 and stops after a set-up of a changed model.
TEST_F(ResponseRun, ReRunsOnAnEarlierEigenRun)
{
    const std::string control = dynresp_text({"1,0,0"}, kSpectrum, {"L3=R1,MODE1", "L4=R1,MODE2"});
    write_static_job(job, spring_chain_job(2, 1000.0, 2));
    write_text(input_path(job, "DYNRESPINFO.TXT"), control);
    ProgramRun r = solvixcon(job, {"-a6011"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto f3 = read_file_bytes(input_path(job, "F3")), f4 = read_file_bytes(input_path(job, "F4"));
    const auto report = read_file_bytes(result_path(job, "DYNRESPDATA2.TXT"));
    const auto eigval = read_file_bytes(result_path(job, "EIGVAL"));
    std::filesystem::remove_all(job);

    write_static_job(job, spring_chain_job(2, 1000.0, 2));
    write_text(input_path(job, "DYNRESPINFO.TXT"), control);
    r = solvixcon(job, {"-a6001"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = solvixcon(job, {"-a6012"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(read_file_bytes(input_path(job, "F3")) == f3);
    EXPECT_TRUE(read_file_bytes(input_path(job, "F4")) == f4);
    EXPECT_TRUE(read_file_bytes(result_path(job, "DYNRESPDATA2.TXT")) == report);
    // a second 6012 with another control file on the same eigen results
    write_text(input_path(job, "DYNRESPINFO.TXT"), dynresp_text({"2,0,0"}, "0,2.0\n5,2.0\n", {"L6=R1,MODE2"}));
    r = solvixcon(job, {"-a6012"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(stored_glv(job, 7), 6);
    EXPECT_TRUE(exists(input_path(job, "F6")));

    // 6002 on the factor of 6001 gives its eigenvalues again
    std::filesystem::remove(result_path(job, "EIGVAL"));
    r = solvixcon(job, {"-a6002"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(read_file_bytes(result_path(job, "EIGVAL")) == eigval);
    // a static run's set-up leaves no factor of an eigenvalue run
    r = solvixcon(job, {"-a1", "-s100"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = solvixcon(job, {"-a6002"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(stop_of(job).find("no current sparse factor of an eigenvalue run"), 0u) << stop_of(job);
}

TEST_F(ResponseRun, MissingControlFileStopsBeforeTheSetUp)
{
    write_static_job(job, spring_chain_job(2, 1000.0, 2));
    const ProgramRun r = solvixcon(job, {"-a6001"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(stop_of(job), "input file 'DynRespInfo.txt' not found or not valid");
    EXPECT_FALSE(exists(stiff_path(job, "MASS")));
}

} // namespace
