// The rotor time integration: the number format, contacts and stop springs
// as tables; whole runs on the synthetic job against closed forms (Jeffcott
// whirl radius and phase, static deflection, the settled stop spring), the
// stored states and text files, the same files for every worker count and
// for the sparse solver's LOADS, and the stops of the set-up.
#include "solver/analyses/rotor_integration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/rotor_fixture.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/analyses/rotor_matvec.h"
#include "solver/elements/mass_setup.h"
#include "solver/equations/bandwidth_optimisation.h"
#include "solver/equations/sparse_cholesky_setup.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/node_result_files.h"
#include "solver/loads/load_assembly.h"
#include "support/solver_scope.h"
#include "support/thread_count.h"
#include "support/stress_results.h"

namespace {

// -- number format --

TEST(RotorFormat, EveryExponentBranch)
{
    SolverScope scope;
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0.0, " 0,000E+00"},         {1.0, " 1,000E+00"},          {-24.5454, "-2,455E+01"},
        {1234.5678, " 1,235E+03"},   {-1e-5, "-1,000E-05"},        {9.9996e99, " 1,000E+100"},
        {1e-99, " 1,000E-99"},       {1e-100, " 0,000E+00"},       {-3e-200, " 0,000E+00"},
    };
    for (const Case &c : cases) {
        if (std::fabs(c.value) >= 9.9995e99)
            continue;   // the stop below
        std::string text;
        make_format1(c.value, text, 1);
        EXPECT_EQ(text, c.text) << c.value;
    }
    std::string text;
    make_format1(2.5, text, 0);
    EXPECT_EQ(text, " 2.500E+00");
    // the printf of this platform never writes a three-digit exponent with a
    // leading 0: that branch on the text step
    make_format1_text(" 1.250E+005", text, 1);
    EXPECT_EQ(text, " 1,250E+05");
    make_format1_text("-7.000E-012", text, 0);
    EXPECT_EQ(text, "-7.000E-12");
    EXPECT_EQ(STOP_MESSAGE(make_format1(9.9996e99, text, 1)), "number too large, make_format1");
    EXPECT_EQ(STOP_MESSAGE(make_format1(1e300, text, 1)), "number too large, make_format1");
    EXPECT_EQ(STOP_MESSAGE(make_format1(INFINITY, text, 1)), "incorrect format, make_format1");
    EXPECT_EQ(STOP_MESSAGE(make_format1(NAN, text, 1)), "incorrect format, make_format1");
    EXPECT_EQ(STOP_MESSAGE(make_format1_text(" 1.000E+1", text, 1)), "incorrect format, make_format1");
    EXPECT_EQ(STOP_MESSAGE(make_format1_text(" 1.000E+0001", text, 1)), "incorrect format, make_format1");
}

// -- contact and stop springs --

// u[1] uz of node 1, u[2] uz of node 2.
struct ContactCase {
    const char *name;
    std::vector<double> a;        // u[2] - u[1] step by step (u[1] = 0)
    std::vector<double> forces;   // the contact force of every step
    double zero;                  // a0 after the last step
};

TEST(RotorContact, LoadingUnloadingCapAndMovingZero)
{
    const ContactCase cases[] = {
        {"loading at 9000", {0.0, 1.0, 3.0}, {0.0, 9000.0, 27000.0}, 0.0},
        {"unloading at 1e8", {0.0, 10.0, 9.9995}, {0.0, 90000.0, 40000.0}, 0.0},
        {"cap", {0.0, 50.0, 100.0, 99.999}, {0.0, 450000.0, 6e5, 5e5}, 0.0},
        // unloading through 0 moves the zero to a = 9.999; reloading from
        // there is at 9000 again
        {"zero moves", {0.0, 10.0, 9.999, 10.999}, {0.0, 90000.0, 0.0, 9000.0}, 9.999},
        {"separated", {0.0, -1.0, 2.0}, {0.0, 0.0, 18000.0}, 0.0},
    };
    for (const ContactCase &c : cases) {
        SCOPED_TRACE(c.name);
        ContactPoint p;
        p.eq_uz1 = 1;
        p.eq_uz2 = 2;
        for (std::size_t s = 0; s < c.a.size(); ++s) {
            const double u[3] = {0.0, 0.0, c.a[s]};
            EXPECT_NEAR(-contact_force(u, p), c.forces[s], 1e-6 * (1.0 + c.forces[s])) << "step " << s;
        }
        EXPECT_NEAR(p.contact_zero, c.zero, 1e-12);
    }
}

TEST(RotorContact, Fmax1NeverDecreases)
{
    std::vector<ContactPoint> points(1);
    points[0].eq_uz1 = 1;
    points[0].eq_uz2 = 2;
    std::array<StopSpring, 6> springs{};
    for (StopSpring &s : springs) {
        s.equation = 3;
        s.sign = 1.0;
        s.clearance = 20.0;
    }
    const std::int32_t unbalance[8] = {3, 3, 3, 3, 3, 3, 3, 3};
    ContactSums sums;
    std::vector<double> values(16);
    std::vector<std::int32_t> equations(16);
    double last = 0.0;
    for (double a : {0.0, 5.0, 20.0, 10.0, -3.0, 1.0, 30.0, 0.0}) {
        std::vector<double> F(4, 0.0);
        const double u[4] = {0.0, 0.0, a, 0.0};
        int count = 0;
        sums.sum_k1 = 0.0;
        rotor_forces(F.data(), 0.0, 720.0, u, unbalance, points, springs, sums, count, values, equations);
        ASSERT_EQ(count, 16);
        EXPECT_GE(sums.fmax1, last);
        last = sums.fmax1;
        // the force pair, and the step sums
        const double c = points[0].previous_force;
        EXPECT_EQ(F[1], c);
        EXPECT_EQ(F[2], -c);
        EXPECT_EQ(sums.sum_k1, c * 0.001);
        remove_step_forces(F.data(), count, values, equations);
        EXPECT_NEAR(F[1], 0.0, 1e-9);
        EXPECT_NEAR(F[2], 0.0, 1e-9);
    }
    EXPECT_EQ(last, 9000.0 * 20.0);
}

TEST(RotorStopSpring, ClearanceAndSigns)
{
    struct Case {
        double sign, u, measure, force, returned;
    };
    const Case cases[] = {
        {1.0, 20.0, 20.0, 0.0, 0.0},    {-1.0, -20.0, 20.0, 0.0, 0.0},     {1.0, 25.0, 25.0, 6000.0, -6000.0},
        {-1.0, -25.0, 25.0, 6000.0, 6000.0}, {1.0, -25.0, -25.0, 0.0, 0.0}, {-1.0, 25.0, -25.0, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        StopSpring s;
        s.equation = 1;
        s.sign = c.sign;
        s.clearance = 20.0;
        const double u[2] = {0.0, c.u};
        EXPECT_EQ(stop_spring_force(u, s), c.returned) << c.sign << " " << c.u;
        EXPECT_EQ(s.last_measure, c.measure);
        EXPECT_EQ(s.last_force, c.force);
    }
}

// -- whole runs --


std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The numbers of a row (decimal comma).
std::vector<double> row_values(std::string line)
{
    for (char &c : line)
        if (c == ',')
            c = '.';
    std::vector<double> v;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        v.push_back(std::stod(field));
    return v;
}

// The unbalance nodes and the r of their springs k = r m omega^2.
const int kUnbalanceNodesOf[4] = {1957, 1963, 3957, 3963};
const double kRatio[4] = {4.0, 2.0, 0.5, 0.25};

RotorModel test_model()
{
    std::map<int, double> springs;
    for (int k = 0; k < 4; ++k)
        springs[kUnbalanceNodesOf[k]] = kRatio[k] * kOmega * kOmega;
    return rotor_model({{3, 1, 30000.0}, {1, 2, 500.0}}, springs);
}

struct RotorJob : ::testing::Test {
    SolverScope scope;
    TempFolder tmp;
    std::string job = tmp.path + "/rotor";
    std::FILE *log = nullptr;

    void SetUp() override
    {
        log = std::tmpfile();
        run_context.console_out = log;
        solver_options.wait_for_enter = 0;
    }
    void TearDown() override
    {
        run_context.console_out = nullptr;
        std::fclose(log);
    }
    void write(const RotorModel &r)
    {
        JobWriter w(job, 3);
        run_context.data_version = 3;
        run_context.glv = r.glv;
        w.write_glv(r.glv);
        write_model_files(w, r.model);
    }
    std::string messages()
    {
        std::fflush(log);
        std::rewind(log);
        std::string text;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, log)) > 0;)
            text.append(buf, n);
        return text;
    }
    std::string result(const char *name) const
    {
        std::string path;
        make_nocheck_result_filename(path, job, name, 3);
        return read_file_text(path);
    }
    // The set-up of run_rotor_dynamics, then the integration.
    std::string integrate()
    {
        return STOP_MESSAGE({
            optimize_bandwidth(job.c_str());
            setup_SparseCholesky(job.c_str(), 0, 1, 1, 11);
            make_loads(job.c_str(), 0, 4, 1, 0);
            setup_mass(job.c_str());
            rotor_time_integration(job.c_str(), 1);
        });
    }
};

// The three text files of one run.
struct RunFiles {
    std::string displacements, diverse, times;
};

// Values of two runs' rows agree up to the last printed digit.
void expect_same_rows(const std::string &a, const std::string &b, const char *name)
{
    const std::vector<std::string> la = lines_of(a), lb = lines_of(b);
    ASSERT_EQ(la.size(), lb.size()) << name;
    ASSERT_EQ(la[0], lb[0]) << name;
    for (std::size_t r = 1; r < la.size(); ++r) {
        const std::vector<double> va = row_values(la[r]), vb = row_values(lb[r]);
        ASSERT_EQ(va.size(), vb.size());
        for (std::size_t k = 0; k < va.size(); ++k)
            ASSERT_LE(std::fabs(va[k] - vb[k]), 1.5e-3 * std::fabs(va[k]) + 1e-9)
                << name << " row " << r << " column " << k;
    }
}

TEST_F(RotorJob, WholeRunAgainstClosedForms)
{
    write(test_model());
    const int threads_before = thread_count();
    solver_options.stresses = 0;
    ASSERT_EQ(STOP_MESSAGE(run_rotor_dynamics(job.c_str(), 1)), "");
    EXPECT_EQ(thread_count_settled(threads_before), threads_before);
    const RunFiles files{result("Auslenkungen.txt"), result("Diverses.txt"), result("Outtimes.txt")};
    const std::string log = messages();
    EXPECT_NE(log.find("\nIntegration:\n"), std::string::npos);
    EXPECT_NE(log.find("used time: "), std::string::npos);

    // stored states and load cases
    const std::vector<std::string> times = lines_of(files.times);
    ASSERT_EQ(times.size(), 200u);
    EXPECT_EQ(times.front(), "lc:\t2\ttime:\t5.000000e-01");
    EXPECT_EQ(times.back(), "lc:\t201\ttime:\t9.975000e-01");
    GLV glv;
    read_global_variables(job, glv, 3);
    EXPECT_EQ(glv[7], 201);
    const std::vector<LoadIndices> li = read_load_indices(job.c_str(), 201, 3);
    for (int lc = 1; lc <= 201; ++lc)
        for (int b = 0; b < 11; ++b)
            ASSERT_EQ(li[static_cast<std::size_t>(lc)].flag[b], b == 0 ? 1 : 0) << lc;

    // the heads
    const std::vector<std::string> rows = lines_of(files.displacements);
    ASSERT_EQ(rows.size(), 2501u);
    std::string head = "Zeit\t";
    int count = 0;
    const std::int32_t *nodes = displacement_output_nodes(count);
    for (int k = 0; k < count; ++k) {
        const std::string n = std::to_string(nodes[k]);
        head += (k ? "\t" : "") + ("fx" + n + "\tfy" + n + "\tfz" + n);
    }
    head += "\tSumK1\tSumK2\tFmax1\tFx53\tFx2053\tFy97\tFy2097\tFy1097\tFy3097";
    EXPECT_EQ(rows[0], head);
    const std::vector<std::string> diverse = lines_of(files.diverse);
    ASSERT_EQ(diverse.size(), 2501u);
    EXPECT_EQ(diverse[0],
              "Zeit\ts_A1\tF_A1\ts_A2\tF_A2\ts_A3\tF_A3\ts_A4\tF_A4\ts_A5\tF_A5\ts_A6\tF_A6"
              "\tsumFx1\tsumFy1\tsumFz1\tsumFx2\tsumFy2\tsumFz2\tsumFx3\tsumFy3\tsumFz3\tsumFx4\tsumFy4\tsumFz4"
              "\tfx1003\tfy1003\tfz1003\tfx3003\tfy3003\tfz3003\tfx1003\tfy1003\tfz1003\tfx3003\tfy3003\tfz3003"
              "\taz498\taz1498\taz3498\taz2498");
    EXPECT_EQ(rows[1].substr(0, 11), "-1,500E+00\t");
    EXPECT_EQ(rows.back().substr(0, 11), " 9,990E-01\t");

    // rows between -0.5 and 0 s: node 1 uz = 500/1000, node 3 uy = 24.545
    // (spring 3 past its clearance), F_A3 = 1.2 (u - 20)
    int checked = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<double> d = row_values(rows[r]), v = row_values(diverse[r]);
        ASSERT_EQ(d.size(), 88u);
        ASSERT_EQ(v.size(), 41u);
        if (d[0] < -0.5 || d[0] > 0.0)
            continue;
        ++checked;
        EXPECT_NEAR(d[3], 0.5, 0.002 * 0.5) << d[0];
        EXPECT_NEAR(v[5], 24.545, 0.002 * 24.545) << d[0];
        EXPECT_NEAR(v[6], 5.4545, 0.002 * 5.4545) << d[0];
        EXPECT_EQ(v[2], 0.0);   // spring 1 never reaches its clearance
    }
    EXPECT_GE(checked, 500);

    // DEFPLOT: load case 1 all zero; the whirl of every stored state
    for (std::int32_t k = 1; k <= 201; ++k) {
        std::int32_t highest = 0;
        std::unique_ptr<CompactNodeRecord[], PrivateBlockFree> d(
            ExpandCompactDeflections(job.c_str(), 3, 1, 0, k, &highest));
        ASSERT_TRUE(d) << k;
        for (int u = 0; u < 4; ++u) {
            const CompactNodeRecord &rec = d[static_cast<std::size_t>(kUnbalanceNodesOf[u])];
            const double ux = rec.values[0], uy = rec.values[1], uz = rec.values[2];
            if (k == 1) {
                EXPECT_EQ(ux, 0.0);
                EXPECT_EQ(uz, 0.0);
                continue;
            }
            const double m = 1.0, w = kOmega, kk = kRatio[u] * m * w * w;
            const double radius = kUnbalanceForce / std::abs(std::complex<double>(kk - m * w * w, 5.0 * m * w));
            EXPECT_NEAR(std::hypot(ux, uz), radius, 0.005 * radius) << "node " << kUnbalanceNodesOf[u] << " lc " << k;
            // no force in y: only the shared ground nodes, which give way
            // by force / penalty, move it
            EXPECT_LT(std::fabs(uy), 1e-6 * radius);
            // in phase with the unbalance force below the critical speed,
            // opposed above it
            const double t = 0.5 + 0.0025 * (k - 2) + 5e-6;
            const double phi = w * (t + 1.5);
            const double sx = u < 2 ? -1.0 : 1.0;
            const double fx = sx * std::cos(phi), fz = std::sin(phi);
            const double projection = (ux * fx + uz * fz) / std::hypot(ux, uz);
            if (kRatio[u] > 1.0)
                EXPECT_GT(projection, 0.99) << k;
            else
                EXPECT_LT(projection, -0.99) << k;
        }
    }
}

// Without "-ns" the standard recovery writes the forces of every stored
// state.  The support nodes of the job are joined only to the supported base
// node, so they move only under loads of their own: a static force in x on
// each makes them drift (their beams hardly hold them), a little further in
// every state.  Block s then holds, for each support beam, the axial force
// EA/L (u2 - u1) along the beam of load case s's deflections in DEFPLOT, and
// Diverses.txt the support sums of the same states.  One worker: the worker
// count plays no part here.
TEST_F(RotorJob, StoredStatesGetTheirElementForces)
{
    std::vector<StaticForce> forces = {{3, 1, 30000.0}, {1, 2, 500.0}};
    for (int node = 4501; node <= 4536; ++node)
        forces.push_back({node, 0, 100.0});
    std::map<int, double> springs;
    for (int k = 0; k < 4; ++k)
        springs[kUnbalanceNodesOf[k]] = kRatio[k] * kOmega * kOmega;
    const RotorModel r = rotor_model(forces, springs);
    write(r);
    solver_options.stresses = 1;
    solver_options.threads = 0;
    ASSERT_EQ(STOP_MESSAGE(run_rotor_dynamics(job.c_str(), 1)), "");
    EXPECT_NE(messages().find("Loadcase 201 finished"), std::string::npos);

    const double EA = r.model.mp[0] * r.model.gp[0];
    const int groups[4] = {73, 148, 223, 298};
    const int base = 4601;
    std::vector<StressFile> files;
    for (int group : groups) {
        files.push_back(read_stress_file(stress_path(job, group)));
        const StressFile &f = files.back();
        ASSERT_TRUE(f.ok) << group;
        EXPECT_EQ(f.group, group);
        ASSERT_EQ(f.elements, 9);
        ASSERT_EQ(f.entries, 18);
        EXPECT_EQ(f.max_loadcases, 201);
        EXPECT_EQ(f.highest, 201);
        ASSERT_EQ(f.bytes.size(), f.body + 4u * 201 * 9 * 18) << group;
    }
    const std::vector<std::string> diverse = lines_of(result("Diverses.txt"));
    // load case, and the time of its state when it is also a row of Diverses.txt
    const struct {
        int lc;
        double row_time;
    } states[] = {{1, -1.0}, {2, 0.5}, {102, 0.75}, {200, 0.995}, {201, -1.0}};
    double smallest = 1e300;
    for (const auto &state : states) {
        SCOPED_TRACE("load case " + std::to_string(state.lc));
        std::int32_t highest = 0;
        std::unique_ptr<CompactNodeRecord[], PrivateBlockFree> d(
            ExpandCompactDeflections(job.c_str(), 3, 1, 0, state.lc, &highest));
        ASSERT_TRUE(d);
        const CompactNodeRecord &b = d[static_cast<std::size_t>(base)];
        double sums[4][3] = {};
        for (int g = 0; g < 4; ++g)
            for (int e = 1; e <= 9; ++e) {
                const int node = r.support_nodes[static_cast<std::size_t>(9 * g + e - 1)];
                const CompactNodeRecord &n = d[static_cast<std::size_t>(node)];
                const NodeTriple &x1 = r.model.coords[static_cast<std::size_t>(base)];
                const NodeTriple &x2 = r.model.coords[static_cast<std::size_t>(node)];
                double L = 0.0, stretch = 0.0;
                for (int k = 0; k < 3; ++k)
                    L += (x2[k] - x1[k]) * (x2[k] - x1[k]);
                L = std::sqrt(L);
                for (int k = 0; k < 3; ++k)
                    stretch += (x2[k] - x1[k]) / L * (static_cast<double>(n.values[k]) - b.values[k]);
                const double N = EA / L * stretch;
                if (state.lc == 1)
                    ASSERT_EQ(N, 0.0);
                else
                    smallest = std::min(smallest, std::fabs(N));
                // the axial force at both ends and its mean
                for (int v : {1, 7, 13})
                    EXPECT_NEAR(files[static_cast<std::size_t>(g)].value(state.lc, e, v), N, 1e-5 * std::fabs(N) + 1e-15)
                        << "group " << groups[g] << " element " << e << " value " << v;
                sums[g][0] += 267.0 * n.values[0];
                sums[g][1] += 267.0 * n.values[1];
                sums[g][2] += 400.0 * n.values[2];
            }
        if (state.row_time < 0.0)
            continue;
        const auto row = std::find_if(diverse.begin() + 1, diverse.end(), [&](const std::string &line) {
            return std::fabs(row_values(line)[0] - state.row_time) < 1e-9;
        });
        ASSERT_NE(row, diverse.end());
        const std::vector<double> v = row_values(*row);
        for (int g = 0; g < 4; ++g)
            for (int k = 0; k < 3; ++k) {
                const double expected = sums[g][k] * 0.001;
                EXPECT_NEAR(v[13 + 3 * g + k], expected, 6e-4 * std::fabs(expected) + 1e-12)
                    << "group " << g + 1 << " sum " << k;
            }
    }
    // the beams carry a real force in every stored state
    EXPECT_GT(smallest, 1e-6);
}

TEST_F(RotorJob, SameFilesForEveryWorkerCountAndTheSparseLoads)
{
    write(test_model());
    const int threads_before = thread_count();
    auto run = [&]() {
        EXPECT_EQ(integrate(), "");
        EXPECT_EQ(thread_count_settled(threads_before), threads_before);
        return RunFiles{result("Auslenkungen.txt"), result("Diverses.txt"), result("Outtimes.txt")};
    };
    solver_options.threads = 0;
    ASSERT_EQ(rotor_worker_count(), 1);
    const RunFiles single = run();
    solver_options.threads = 1;
    const RunFiles standard = run();
    // the sparse solver's LOADS (little-endian); one worker is enough there
    solver_options.solver_flag = 100;
    solver_options.threads = 0;
    ASSERT_TRUE(loads_file_little_endian(1));
    const RunFiles sparse = run();
    for (const RunFiles *other : {&standard, &sparse}) {
        expect_same_rows(single.displacements, other->displacements, "Auslenkungen.txt");
        expect_same_rows(single.diverse, other->diverse, "Diverses.txt");
        EXPECT_EQ(single.times, other->times);
    }
}

TEST_F(RotorJob, ZeroMassEquationsAreListed)
{
    RotorModel r = test_model();
    // node 57 without its nodal mass: its three equations
    for (std::size_t i = 1; i < r.model.nmass.size(); ++i)
        if (r.model.nmass[i].node == 57)
            r.model.nmass[i].mass = 0.0;
    write(r);
    EXPECT_EQ(integrate(), "errors found");
    const std::string log = messages();
    for (int f = 1; f <= 3; ++f)
        EXPECT_NE(log.find("(freedom " + std::to_string(f) + "/3 of node 57)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nZero Mass diagonal values found for 3 dof(s)\n\n"), std::string::npos);
}

TEST_F(RotorJob, MissingNodeAndShortSupportGroupStop)
{
    {
        RotorModel r = test_model();
        // node 4104 without its springs has no freedom
        auto &ground = r.model.groups[0].elements;
        std::erase_if(ground, [](const std::vector<std::int32_t> &e) { return e[2] == 4104; });
        std::erase_if(r.model.nmass, [](const NodalMassRecord &m) { return m.node == 4104; });
        write(r);
        EXPECT_EQ(integrate(), "indexdof_orignode not defined, 'dof_from_orig_node'");
    }
    {
        RotorModel r = test_model();
        r.model.groups[147].elements.pop_back();
        write(r);
        EXPECT_EQ(integrate(), "unexpected error");
    }
}

} // namespace
