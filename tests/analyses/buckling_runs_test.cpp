// Linear buckling runs (type 2001 after a type-1 run): the factors of Euler
// columns against the closed forms and a dense reference of the same
// Hermite model, the result files, the modes wanted, the groups that are
// skipped or refused, and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/buckling_models.h"
#include "analyses/eigen_models.h"
#include "analyses/eigen_results.h"
#include "common/little_endian.h"
#include "solver/frame/global_variables.h"

using namespace buckling_models;
using namespace eigen_results;

namespace {

struct BucklingRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

// The factors of linbresults LAMBDA_KRIT (header, count, float64).
std::vector<double> lambda_krit(const std::string &job, int lc = 1)
{
    return small_result_values(linb_path(job, lc, "LAMBDA_KRIT"));
}

// Writes the job and SecondOrderInfo.txt, runs type 1 and then 2001.
ProgramRun buckle(const std::string &job, const StaticJob &j, std::vector<std::string> options = {},
                  const char *info = kSecondOrderInfo)
{
    write_static_job(job, j);
    if (info)
        write_text(input_path(job, "SECONDORDERINFO.TXT"), info);
    const ProgramRun first = solvixcon(job, {"-a1", "-s100"});
    if (first.status != 0)
        return first;
    options.insert(options.begin(), "-a2001");
    return solvixcon(job, options);
}

double relative(double a, double b)
{
    return std::fabs(a - b) / std::fabs(b);
}

TEST_F(BucklingRun, EulerColumns)
{
    struct Case {
        const char *name;
        int elements;
        Ends ends;
        bool tension;
        double k;
        std::vector<double> expected;    // the table's values
        std::vector<double> tolerance;   // relative
    };
    const double shear_k = 5.0 / 6.0;
    const double G = kE / (2.0 * (1.0 + kNu));
    const double Pe = kPi * kPi * kE * inertia() / (kL * kL);
    const Case cases[] = {
        {"pinned 2", 2, Ends::pinned, false, 0.0, {1.74017}, {1e-4}},
        {"pinned 8", 8, Ends::pinned, false, 0.0, {1.72724}, {1e-4}},
        {"pinned 10", 10, Ends::pinned, false, 0.0, {1.72720, 6.91019, 15.5609}, {1e-4, 1e-3, 1e-3}},
        {"clamped-free 10", 10, Ends::clamped_free, false, 0.0, {0.431796}, {1e-4}},
        {"clamped-clamped 10", 10, Ends::clamped_clamped, false, 0.0, {6.91019}, {1e-4}},
        {"pinned tension 10", 10, Ends::pinned, true, 0.0, {-1.72720}, {1e-4}},
        {"pinned shear 10", 10, Ends::pinned, false, shear_k, {Pe / (1.0 + Pe / (shear_k * G * area())) / kP}, {5e-4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = buckle(job, column_job(c.elements, c.ends, c.tension, c.k), {"-nev", "3"});
        ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
        const std::vector<double> factors = lambda_krit(job);
        // q = min(p + 5, n / 2) factors, sorted by magnitude
        const std::size_t q = std::min<std::size_t>(8, static_cast<std::size_t>(6 * (c.elements + 1) / 2));
        ASSERT_EQ(factors.size(), q);
        for (std::size_t i = 1; i < q; ++i)
            EXPECT_LE(std::fabs(factors[i - 1]), std::fabs(factors[i]) * (1 + 1e-12));
        const std::vector<double> dense = c.k == 0.0 ? hermite_factors(c.elements, c.ends) : std::vector<double>{};
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_LT(relative(factors[i], c.expected[i]), c.tolerance[i]) << i << ": " << factors[i];
            if (!dense.empty()) {
                const double reference = c.tension ? -dense[i] : dense[i];
                EXPECT_LT(relative(factors[i], reference), c.tolerance[i]) << i << ": " << reference;
            }
        }
        // the continuum and the table agree on what the mesh gives
        if (c.elements == 10 && c.ends == Ends::pinned && !c.tension && c.k == 0.0) {
            for (int i = 1; i <= 3; ++i)
                EXPECT_LT(relative(factors[static_cast<std::size_t>(i - 1)], i * i * kPi * kPi * euler_unit()), 5e-3);
        }
        std::filesystem::remove_all(job);
    }
}

TEST_F(BucklingRun, ResultFiles)
{
    const ProgramRun r = buckle(job, column_job(10, Ends::pinned), {"-nev", "3"});
    ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
    const std::vector<double> factors = lambda_krit(job);
    ASSERT_EQ(factors.size(), 8u);

    // LAMBDA_KRIT.TXT: one line per factor of the q
    std::ifstream text(linb_path(job, 1, "LAMBDA_KRIT.TXT"));
    std::string line;
    int lines = 0;
    while (std::getline(text, line)) {
        ++lines;
        char expected[80];
        std::snprintf(expected, sizeof expected, "mode: %d,  lambda: %.4e", lines,
                      factors[static_cast<std::size_t>(lines - 1)]);
        EXPECT_EQ(line, expected);
    }
    EXPECT_EQ(lines, 8);

    // GLV[18] modes: DefMode1..3, no fourth; the vector file removed
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(exists(linb_path(job, 1, "DEFMODE") + std::to_string(i) + ".txt"), i <= 3) << i;
    EXPECT_FALSE(exists(linb_path(job, 1, "VECTORSB")));
    EXPECT_TRUE(exists(linb_path(job, 1, "DEFPLOTB")));
    EXPECT_TRUE(exists(linb_path(job, 1, "BASESTRLINSTRUCT")));
    EXPECT_TRUE(exists(linb_path(job, 1, "DEFLLINSTRUCT")));

    // DefMode1: twelve header lines, then uy follows sin(pi x / L)
    std::ifstream mode(linb_path(job, 1, "DEFMODE") + "1.txt");
    std::vector<std::string> rows;
    while (std::getline(mode, line))
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 12u + 12u);   // 12 header lines, nodes 1 .. 12 (12: orientation node)
    EXPECT_EQ(rows[0], "# ASCII Travo File");
    EXPECT_EQ(rows[6], "TRAVO_ASCII_DISPLACEMENTS");
    EXPECT_EQ(rows[8], "EXCELSTYLE=1");
    EXPECT_EQ(rows[11], "#");
    auto uy = [&rows](int node) {
        std::istringstream in(rows[static_cast<std::size_t>(11 + node)]);
        std::string number, x, y;
        in >> number >> x >> y;
        EXPECT_EQ(number, std::to_string(node));
        EXPECT_NE(y.find(','), std::string::npos) << y;
        for (char &ch : y)
            if (ch == ',')
                ch = '.';
        return std::stod(y);
    };
    const double mid = uy(6);
    ASSERT_GT(std::fabs(mid), 0.0);
    for (int node = 1; node <= 11; ++node) {
        const double shape = std::sin(kPi * (node - 1) / 10.0);
        EXPECT_NEAR(uy(node) / mid, shape, 5e-3) << node;
    }
    EXPECT_EQ(rows[23].substr(0, 3), "12\t");

    // no factor record: the re-run types refuse the buckling factor
    const ProgramRun rerun = solvixcon(job, {"-a2", "-s100"});
    EXPECT_NE(rerun.status, 0);
    EXPECT_EQ(stop_of(job).rfind("no current factorised stiffness matrix for solver 100", 0), 0u) << stop_of(job);
}

TEST_F(BucklingRun, ModesBoundByHalfTheEquations)
{
    // one element: 12 equations, so GLV[18] = 6 for "-nev" 10
    const ProgramRun r = buckle(job, column_job(1, Ends::clamped_free), {"-nev", "10"});
    ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
    GLV glv;
    read_global_variables(job.c_str(), glv, 3);
    EXPECT_EQ(glv[18], 6);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(exists(linb_path(job, 1, "DEFMODE") + std::to_string(i) + ".txt"), i <= 6) << i;
    EXPECT_EQ(lambda_krit(job).size(), 6u);
}

// A portal frame in the x-y plane: two columns of height h pinned at their
// feet, joined rigidly by a beam of span b = h of the same section, each
// column loaded by P at its top.  The lowest mode sways; each column is
// then pinned at its foot, free to sway at its top and held there by the
// beam's end stiffness 6 EI / b, so that kh tan(kh) = 6 h / b with k^2 =
// P_cr / EI.  Ten elements per member.
TEST_F(BucklingRun, PortalFrameSways)
{
    constexpr int n = 10;
    const double h = kL, b = kL;
    StaticJob j = column_job(1, Ends::pinned);
    TestModel &m = j.model;
    // nodes: left column 1 .. n + 1, beam on to n + 1 + n, right column down
    // to 3n + 1; orientation node 3n + 2 out of the plane
    m.coords.assign(3 * n + 3, NodeTriple{0.0, 0.0, 0.0});
    for (int i = 0; i <= n; ++i) {
        m.coords[static_cast<std::size_t>(1 + i)] = {0.0, h * i / n, 0.0};
        m.coords[static_cast<std::size_t>(n + 1 + i)] = {b * i / n, h, 0.0};
        m.coords[static_cast<std::size_t>(2 * n + 1 + i)] = {b, h - h * i / n, 0.0};
    }
    m.coords[static_cast<std::size_t>(3 * n + 2)] = {b / 2, h / 2, 1000.0};
    std::vector<std::array<int, 3>> members;
    for (int e = 1; e <= 3 * n; ++e)
        members.push_back({e, e + 1, 3 * n + 2});
    m.groups = {beam_group_3d(members)};
    m.sup = {SuppressionRecord{}};
    for (int node = 1; node <= 3 * n + 1; ++node) {
        SuppressionRecord r{};
        r.node = node;
        for (int d : {2, 3, 4})
            r.flag[d] = 1;
        if (node == 1 || node == 3 * n + 1)
            r.flag[0] = r.flag[1] = 1;
        m.sup.push_back(r);
    }
    m.f[1] = {NodeValueRecord{}, node_values(n + 1, {0.0, -kP}), node_values(2 * n + 1, {0.0, -kP})};
    j.glv = static_glv(m, 1, 3);

    // kh tan(kh) = 6 by bisection on (0, pi / 2)
    double lo = 0.0, hi = kPi / 2;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (mid * std::tan(mid) < 6.0 * h / b ? lo : hi) = mid;
    }
    const double kh = (lo + hi) / 2;
    const double expected = kh * kh * kE * inertia() / (h * h) / kP;
    const ProgramRun r = buckle(job, j, {"-nev", "3"});
    ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
    const std::vector<double> factors = lambda_krit(job);
    ASSERT_GE(factors.size(), 2u);
    EXPECT_LT(relative(factors[0], expected), 1e-3) << factors[0] << " " << expected;
    // the symmetric mode lies above pi^2 EI / h^2
    EXPECT_GT(factors[1], kPi * kPi * euler_unit());
}

// A simply supported square plate of 3DSH4 shells (a = 1000 mm, t = 10 mm,
// steel) under the uniform compression N = 1 N/mm of its edge x = a: the
// factor approaches 4 pi^2 D / (a^2 N) from above (about 1.7 % high on 12
// x 12 shells).  w is held on all edges, u along x = 0, v at the origin and
// the drilling rotations everywhere.
TEST_F(BucklingRun, SquarePlateUnderUniaxialCompression)
{
    constexpr int n = 12;
    const double a = 1000.0, t = 10.0, N = 1.0;
    StaticJob j = plate_3DSH4_job(n);
    TestModel &m = j.model;
    m.mp = {kE, kNu, 0.0, 0.0, 0.0, 0.0};
    m.gp = {t, t, t, t};
    const int np = n + 1;
    auto node = [np](int i, int k) { return k * np + i + 1; };
    m.sup = {SuppressionRecord{}};
    m.f[1] = {NodeValueRecord{}};
    for (int k = 0; k < np; ++k)
        for (int i = 0; i < np; ++i) {
            m.coords[static_cast<std::size_t>(node(i, k))] = {a * i / n, a * k / n, 0.0};
            SuppressionRecord held{};
            held.node = node(i, k);
            held.flag[5] = 1;
            held.flag[2] = i == 0 || k == 0 || i == n || k == n;
            held.flag[0] = i == 0;
            held.flag[1] = i == 0 && k == 0;
            m.sup.push_back(held);
            if (i == n)
                m.f[1].push_back(node_values(node(i, k), {-N * a / n * (k == 0 || k == n ? 0.5 : 1.0)}));
        }
    j.glv = static_glv(m, 1, 3);
    const double D = kE * t * t * t / (12.0 * (1.0 - kNu * kNu));
    const double exact = 4.0 * kPi * kPi * D / (a * a * N);
    const ProgramRun r = buckle(job, j, {"-nev", "3"});
    ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
    const std::vector<double> factors = lambda_krit(job);
    ASSERT_FALSE(factors.empty());
    EXPECT_GT(factors[0], exact);
    EXPECT_LT(factors[0], 1.03 * exact) << factors[0] << " " << exact;
}

TEST_F(BucklingRun, Stops)
{
    struct Case {
        const char *name;
        std::vector<std::string> options;
        const char *info;
        const char *stop;
    };
    const Case cases[] = {
        {"no SecondOrderInfo.txt", {}, nullptr, "file '"},
        {"bad SecondOrderInfo.txt", {}, "LOADCASES=x\n", "Wrong "},
        {"-nev 1001", {"-nev", "1001"}, kSecondOrderInfo, "number of eigenvalues too high"},
        {"-lc 2", {"-lc", "2"}, kSecondOrderInfo, "loadcase 2 is not defined (max number possible=1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = buckle(job, column_job(4, Ends::pinned), c.options, c.info);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(stop_of(job).rfind(c.stop, 0), 0u) << stop_of(job);
        EXPECT_FALSE(exists(linb_path(job, 1, "LAMBDA_KRIT")));
        // the stops come before the set-up
        EXPECT_FALSE(exists(stiff_path(job, "COMP_KG")));
        std::filesystem::remove_all(job);
    }

    // groups without second-order routines
    struct Model {
        const char *name;
        StaticJob job;
        const char *stop;
    };
    Model models[] = {
        {"3DSOL8", eigen_models::fv52_job(2, 1, 3, eigen_models::Fv52Support::edge_faces), "Element type 3DSOL8 not yet implemented for 2nd order calculations"},
        {"2DBEAM", eigen_models::beam_job(true, 3), "not implemented element type found for nonlinear analysis"},
    };
    for (Model &m : models) {
        SCOPED_TRACE(m.name);
        m.job.model.li = {LoadIndices{}, load_flags({0})};
        m.job.model.f[1] = {NodeValueRecord{}, node_values(2, {0.0, -1.0})};
        m.job.glv[7] = 1;
        const ProgramRun r = buckle(job, m.job);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(stop_of(job).rfind(m.stop, 0), 0u) << stop_of(job);
        EXPECT_FALSE(exists(linb_path(job, 1, "LAMBDA_KRIT")));
        std::filesystem::remove_all(job);
    }

    // an unlisted load case writes nothing
    std::string unlisted = kSecondOrderInfo;
    unlisted.replace(unlisted.find("LOADCASES=1"), 11, "LOADCASES=2");
    StaticJob two = column_job(4, Ends::pinned);
    two.model.li.push_back(load_flags({0}));
    two.model.f[2] = {NodeValueRecord{}, node_values(5, {-kP})};
    two.glv[7] = 2;
    const ProgramRun r = buckle(job, two, {"-lc", "1"}, unlisted.c_str());
    EXPECT_EQ(r.status, 0) << r.out << stop_of(job);
    EXPECT_FALSE(exists(linb_path(job, 1, "LAMBDA_KRIT")));
    EXPECT_FALSE(exists(linb_path(job, 1, "BASESTRLINSTRUCT")));
}

} // namespace
