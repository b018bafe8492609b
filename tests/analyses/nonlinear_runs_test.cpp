// Whole nonlinear runs of solvixcon (types 1001 and 1003) against closed
// forms: the large-deflection cantilever against the elastica, with its
// deflection log and step history; the uniform stretch of the plane bars;
// the approach to the Euler load of a strut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/nonlinear_models.h"
#include "elements/continuum_mesh.h"
#include "launcher/run_program.h"
#include "solver/frame/node_result_files.h"
#include "solver/frame/work_files.h"
#include "support/solver_scope.h"

namespace {

using namespace nonlinear;

ProgramRun solvixcon(const std::string &job, const std::vector<std::string> &options)
{
    ProgramStart start;
    start.program = bin_dir() + "/solvixcon";
    start.args = {"-j", job, "-nw"};
    start.args.insert(start.args.end(), options.begin(), options.end());
    return run_program(start);
}

std::string tail(const ProgramRun &r)
{
    return r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0) + r.err;
}

// Level k of DEFPLOT: node -> (ux, uy, uz).
std::map<int, std::array<float, 3>> level(const std::string &job, int lc, int k)
{
    SolverScope scope;
    std::int32_t count = 0;
    CompactNodeRecord *r = ReadCompactDefplot(job.c_str(), 3, 6, lc, k, &count);
    std::map<int, std::array<float, 3>> out;
    for (int i = 1; i <= count; ++i)
        out[r[i].node] = {r[i].values[0], r[i].values[1], r[i].values[2]};
    std::free(r);
    return out;
}

IterInfo iterinfo(const std::string &job, int lc)
{
    SolverScope scope;
    IterInfo info{};
    read_iterinfo(job.c_str(), lc, &info, 3);
    return info;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

std::vector<double> numbers(const std::string &line)
{
    std::vector<double> v;
    std::istringstream in(line);
    for (double x; in >> x;)
        v.push_back(x);
    return v;
}

// Every increment of the output prints at least two convergence lines, the
// first 1.000000 and the last below the tolerance.
void expect_converging_increments(const std::string &out, double tolerance)
{
    std::vector<std::vector<double>> increments;
    for (const std::string &l : lines(out)) {
        if (l.rfind("Increment:", 0) == 0)
            increments.emplace_back();
        else if (l.rfind("convergence parameter: ", 0) == 0 && !increments.empty())
            increments.back().push_back(std::atof(l.c_str() + 23));
    }
    ASSERT_GT(increments.size(), 1u);
    // the last increment is the one beyond the final factor: not computed
    increments.pop_back();
    for (const auto &c : increments) {
        ASSERT_GE(c.size(), 2u);
        EXPECT_EQ(c.front(), 1.0);
        EXPECT_LT(c.back(), tolerance);
    }
}

struct NonlinearRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

// The clamped strip L = 1000, h = 10, t = 1 of 200 x 2 2DPS8 under the dead
// tip load P = 10 EI / L^2 across: the mid-height tip node against the
// elastica at PL^2/EI = 1 ... 5 and 10.  (Modified Newton-Raphson diverges
// on a strip this slender: the membrane forces of the first rotated
// solution are far above the load, and the initial tangent has no
// geometric stiffness to carry them.)
TEST_F(NonlinearRun, ElasticaOfTheCantilever)
{
    const double L = 1000, h = 10, t = 1, EI = kE * t * h * h * h / 12, P = 10 * EI / (L * L);
    const Strip s = strip_job(200, 2, L, h, t, 0.0, P);
    const std::vector<double> levels = {0.1, 0.2, 0.3, 0.4, 0.5, 1.0};
    const double v[6] = {0.30172, 0.49346, 0.60325, 0.66996, 0.71379, 0.81061};
    const double u[6] = {0.05643, 0.16064, 0.25442, 0.32894, 0.38763, 0.55500};
    std::map<std::string, std::vector<std::array<float, 3>>> tips;
    for (const char *type : {"-a1001"}) {
        SCOPED_TRACE(type);
        write_static_job(job, s.job);
        write_lambda(job, 1, lambda_text(0.05, 1.0, 0.1, 0.001, levels));
        const std::string tip = std::to_string(s.tip_mid);
        const ProgramRun r = solvixcon(job, {type, "-deflog", "y" + tip + "x" + tip});
        ASSERT_EQ(r.status, 0) << tail(r);
        expect_converging_increments(r.out, 0.001);
        EXPECT_EQ(iterinfo(job, 1).level_count, 6);
        EXPECT_EQ(iterinfo(job, 1).levels_written, 6);
        for (int k = 1; k <= 6; ++k) {
            const auto d = level(job, 1, k).at(s.tip_mid);
            tips[type].push_back(d);
            const double bound = k < 6 ? 0.01 : 0.02;
            EXPECT_NEAR(d[1] / L, v[k - 1], bound * v[k - 1]) << k;
            EXPECT_NEAR(-d[0] / L, u[k - 1], bound * u[k - 1]) << k;
        }

        // -- the step history: lambda_2 = 2 lambda_1, steps within a factor 3,
        //    every level and 1.0 met --
        const std::vector<std::string> sp = lines(read_file_text(incr_file(job, 1, "LAMBDA_SP")));
        ASSERT_GE(sp.size(), 5u);
        std::vector<double> lambda;
        for (std::size_t i = 3; i < sp.size(); ++i)
            lambda.push_back(numbers(sp[i]).at(0));
        EXPECT_EQ(static_cast<std::size_t>(std::atoi(sp[0].c_str())), lambda.size());
        EXPECT_NEAR(lambda[1], 2 * lambda[0], 1e-12);
        std::vector<double> met = levels;
        for (std::size_t i = 2; i + 1 < lambda.size(); ++i) {
            const double step = lambda[i] - lambda[i - 1], before = lambda[i - 1] - lambda[i - 2];
            bool cut = false;
            for (double l : levels)
                cut = cut || std::fabs(lambda[i] - l) < 1e-10;
            EXPECT_LE(step, 3 * before + 1e-9) << i;
            if (!cut) {
                EXPECT_GE(step, before / 3 - 1e-9) << i;
            }
        }
        for (double l : levels) {
            bool found = false;
            for (double x : lambda)
                found = found || std::fabs(x - l) < 1e-10;
            EXPECT_TRUE(found) << l;
        }

        // -- the deflection logs: header, one row per converged increment + 1,
        //    the level rows equal to DEFPLOT --
        std::string path;
        make_logfiles_filename(path, job, 1, "y" + tip + ".txt", 0, 3);
        const std::vector<std::string> log = lines(read_file_text(path));
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(log[0], "Deflections Logfile for Lc 1, node " + tip + ", dof:2 (1=x,2=y,3=z,4=rx,5=ry,6=rz):");
        EXPECT_EQ(log[1], "");
        EXPECT_EQ(log[2], "lambda\tdeflection\tstiffpar\tdet_d1\tdet_d2\tv_det\tlam_krit1\tlam_krit2\tlam_krit3");
        // converged increments: those started minus the one beyond the final factor
        EXPECT_EQ(log.size() - 3, lambda.size() - 1 + 1);
        EXPECT_EQ(log[3], "0.000000\t0.000000\t1.000000\t0.000000\t0\t0.000000\t0.000000\t0.000000\t0.000000");
        int matched = 0;
        for (std::size_t i = 4; i < log.size(); ++i) {
            const std::vector<double> row = numbers(log[i]);
            ASSERT_EQ(row.size(), 6u) << log[i];
            for (int k = 1; k <= 6; ++k)
                if (std::fabs(row[0] - levels[static_cast<std::size_t>(k) - 1]) < 1e-6) {
                    EXPECT_NEAR(row[1], tips[type][static_cast<std::size_t>(k) - 1][1], 1e-6 * L) << k;
                    ++matched;
                }
        }
        EXPECT_EQ(matched, 6);
        make_logfiles_filename(path, job, 1, "x" + tip + ".txt", 0, 3);
        EXPECT_EQ(lines(read_file_text(path)).size(), log.size());
    }
}

// One bar of the type (L x b, square cross-section b x b for the solids,
// thickness b for the plane types) under the dead axial load F spread as the
// consistent forces of a uniform traction at both ends, and held against
// the rigid motions alone at single nodes, or on the side planes: every
// node on y = 0 (and z = 0) held normal to its plane, and the origin in x.
// Both hold the uniform state without reactions.
struct BarCase {
    const char *type;
    int kind, nodes, layout;
};

StaticJob stretch_bar_job(const BarCase &c, const ContinuumMesh &mesh, double L, double b, double F,
                          bool side_planes = false)
{
    const bool plane = c.kind <= 8;
    TestModel md = accuracy::plane_model(c.type, kE, kNu, b, c.nodes);
    md.dim = mesh.d;
    if (!plane) {
        md.idx2 = {KeywordEntry{}};
        md.gp.clear();
    }
    md.coords.assign(1, NodeTriple{});
    for (int n = 1; n <= mesh.nnode(); ++n)
        md.coords.push_back({mesh.xyz[static_cast<std::size_t>(n)][0], mesh.xyz[static_cast<std::size_t>(n)][1],
                             mesh.xyz[static_cast<std::size_t>(n)][2]});
    ModelGroup grp;
    grp.eltype = c.type;
    grp.values_per_element = c.nodes + 2;
    grp.layout = c.layout;
    for (const auto &el : mesh.elements) {
        std::vector<std::int32_t> row{1, plane ? 1 : 0};
        row.insert(row.end(), el.begin(), el.end());
        grp.elements.push_back(row);
    }
    md.groups.push_back(grp);
    md.li.push_back(load_flags({0}));
    md.f[1] = {NodeValueRecord{}};
    for (const auto &[index, n] : mesh.by_index) {
        const Point3 X = mesh.xyz[static_cast<std::size_t>(n)];
        const bool mid = index[0] % 2 || index[1] % 2 || index[2] % 2;
        if (side_planes) {
            SuppressionRecord r = support(n, {});
            r.flag[0] = X[0] == 0.0 && X[1] == 0.0 && X[2] == 0.0 ? 1 : 0;
            for (int q = 1; q < mesh.d; ++q)
                r.flag[q] = X[q] == 0.0 ? 1 : 0;
            if (r.flag[0] || r.flag[1] || r.flag[2])
                md.sup.push_back(r);
        } else if (X[0] == 0.0 && !mid) {
            // held against the rigid motions alone: the origin, the turn about
            // z (and x) at (0, b, 0), the turn about y at (0, 0, b)
            if (X[1] == 0.0 && X[2] == 0.0)
                md.sup.push_back(plane ? support(n, {0, 1}) : support(n, {0, 1, 2}));
            else if (X[1] == b && X[2] == 0.0)
                md.sup.push_back(plane ? support(n, {0}) : support(n, {0, 2}));
            else if (!plane && X[1] == 0.0 && X[2] == b)
                md.sup.push_back(support(n, {0}));
        }
        if (X[0] == 0.0 || X[0] == L) {
            // a uniform traction: edge 1/2 (linear), 1/6 4/6 1/6 (quadratic);
            // face corners -1/12, mid-sides 1/3 (eight-node face)
            const double share = c.kind == 4 ? 0.5 : plane ? (mid ? 4.0 / 6 : 1.0 / 6) : (mid ? 1.0 / 3 : -1.0 / 12);
            md.f[1].push_back(node_values(n, {(X[0] == L ? share : -share) * F}));
        }
    }
    return StaticJob{md, static_glv(md, 1, mesh.d)};
}

ContinuumMesh bar_mesh(const BarCase &c, double L, double b)
{
    return c.kind <= 8 ? plane_mesh(c.kind, 1, 1, L, b, 0.0) : solid_mesh(c.kind, 1, 0.0, nullptr, {L, b, b});
}

// One square (cube) bar L = b per type under the load 0.05 E A, "-nrtol
// 1e-9": the state stays uniform with the stretch of E e(l) A0 m^k = F,
// e = (1 - 1/l^2)/2 the Euler-Almansi strain, m = 1/sqrt(1 + 2 nu e) the
// lateral stretch and k = 1 for the plane types (thickness kept), 2 for
// the solids.  Not slender, since one slender element cannot show it:
// modified Newton-Raphson carries the initial tangent, which lacks the
// tension stiffening of the bending mode, and so amplifies that mode from
// iteration to iteration (about 20-fold on a bar of L = 10 b, see below);
// and the first (linear) correction of a slender solid leaves lateral
// stresses out of balance whose turn with the torsion mode makes the
// tangent there negative, a non-positive pivot.
// Held against the rigid motions alone, the solids' turns about y and z
// rest on the x freedom of one corner node each: the linear stiffness of
// such a turn (the local flexibility at that corner) is below the
// stiffening F l per radian that the stretched bar gains under its dead
// load.  Modified Newton-Raphson leaves the stiffening out of its initial
// tangent and so over-corrects the turn in every iteration: at the stretched
// state the initial-stress part over the linear part of that mode is 1.89
// (the two wedges) and 2.21 (the hexahedron), and the turn's error changes by
// -1.81 and -2.13 per iteration, against 0.20 for the uniform mode.  The
// penalties of the supports seed the turn with about 1e-5 of a correction;
// the wedges (split on the diagonal) take it up and diverge from there on,
// while the one hexahedron takes up so little that it reaches the tolerance
// first.  So 3DSOL15 runs modified Newton-Raphson on the side planes only,
// where whole faces hold the turns and every type converges.
TEST_F(NonlinearRun, UniformStretchOfTheBars)
{
    const BarCase cases[] = {{"2DPS4", 4, 4, 4001}, {"2DPS8", 8, 8, 8001}, {"3DSOL15", 15, 15, 15001},
                             {"3DSOL20", 20, 20, 20001}};
    const double L = 10, b = 10, F = 0.05 * kE * b * b;
    struct Run {
        const char *type;
        bool side_planes;
    };
    const Run runs[] = {{"-a1001", false}, {"-a1003", false}, {"-a1003", true}};
    for (const BarCase &c : cases) {
        const bool plane = c.kind <= 8;
        const int k = plane ? 1 : 2;
        // the closed form by Newton on g(l) = e(l) m(l)^k - 0.05
        double l = 1.05;
        auto g = [&](double x) {
            const double e = (1 - 1 / (x * x)) / 2;
            return e * std::pow(1 + 2 * kNu * e, -k / 2.0) - 0.05;
        };
        for (int i = 0; i < 50; ++i)
            l -= g(l) / ((g(l + 1e-7) - g(l - 1e-7)) / 2e-7);
        const double e = (1 - 1 / (l * l)) / 2, m = 1 / std::sqrt(1 + 2 * kNu * e);

        const ContinuumMesh mesh = bar_mesh(c, L, b);
        for (const Run &run : runs) {
            const std::string type = run.type;
            if (c.kind == 15 && type == "-a1003" && !run.side_planes)
                continue;
            const StaticJob j = stretch_bar_job(c, mesh, L, b, F, run.side_planes);
            const std::string name = std::string(c.type) + type + (run.side_planes ? "-planes" : "");
            SCOPED_TRACE(name);
            // a job of its own per run, so that no model file of another type stays
            const std::string job = folder.path + "/" + name;
            write_static_job(job, j);
            write_lambda(job, 1, lambda_text(1.0, 1.0, 1.0, 0.1, {1.0}));
            const ProgramRun r = solvixcon(job, {type, "-nrtol", "1e-9", "-stype", "0"});
            ASSERT_EQ(r.status, 0) << tail(r);
            expect_converging_increments(r.out, 1e-9);
            const std::vector<double> deflt = be_file(incr_file(job, 1, "DEFLT"));
            ASSERT_EQ(deflt.size(), 6u * static_cast<std::size_t>(mesh.nnode()));
            // the shape: the distance of every node pair against the stretched
            // bar, so that the rigid drift the penalties of the supports allow
            // (about 1e-5 of a correction) does not count.  On the side planes
            // the held freedoms move by their penalties' compliance (up to
            // 4e-7 of the stretch), which is no rigid motion and bounds the
            // agreement there.
            const double tolerance = (run.side_planes ? 5e-6 : 1e-7) * (l - 1) * L;
            std::vector<Point3> x(static_cast<std::size_t>(mesh.nnode()) + 1), expected(x.size());
            for (int n = 1; n <= mesh.nnode(); ++n) {
                const Point3 X = mesh.xyz[static_cast<std::size_t>(n)];
                const double *d = &deflt[static_cast<std::size_t>(n - 1) * 6];
                for (int q = 0; q < mesh.d; ++q) {
                    x[static_cast<std::size_t>(n)][q] = X[q] + d[q];
                    expected[static_cast<std::size_t>(n)][q] = (q == 0 ? l : m) * X[q];
                }
            }
            auto distance = [](const Point3 &p, const Point3 &q) {
                return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                 (p[2] - q[2]) * (p[2] - q[2]));
            };
            for (std::size_t i = 1; i < x.size(); ++i)
                for (std::size_t q = i + 1; q < x.size(); ++q)
                    EXPECT_NEAR(distance(x[i], x[q]), distance(expected[i], expected[q]), tolerance)
                        << i << " " << q;
        }
    }
}

// A fast-diverging increment: modified Newton-Raphson on one 2DPS8 bar
// L = 10 b under the load 0.05 E A amplifies the bending mode about 20-fold
// per iteration (the initial tangent lacks the tension stiffening of about
// F L^2 / (3 E I) = 0.2 (L/b)^2).  Long before the iteration bound a
// correction would carry the coordinates beyond the finite range: the load
// case ends there with its line (not as a node without coordinates), and
// COORT keeps the last real state.
TEST_F(NonlinearRun, FastDivergingIncrementEndsWithItsLine)
{
    const BarCase c{"2DPS8", 8, 8, 8001};
    const double L = 100, b = 10;
    const ContinuumMesh mesh = bar_mesh(c, L, b);
    write_static_job(job, stretch_bar_job(c, mesh, L, b, 0.05 * kE * b * b));
    write_lambda(job, 1, lambda_text(1.0, 1.0, 1.0, 0.1, {1.0}));
    const ProgramRun r = solvixcon(job, {"-a1003", "-nrtol", "1e-9", "-stype", "0"});
    ASSERT_EQ(r.status, 0) << tail(r);
    EXPECT_NE(r.out.find("the iterations diverge in loadcase 1, increment 1 (load factor=1.000000): end of the "
                         "loadcase"),
              std::string::npos)
        << tail(r);
    EXPECT_EQ(r.out.find("without coordinates"), std::string::npos);
    EXPECT_EQ(r.out.find("bound of"), std::string::npos);
    EXPECT_EQ(iterinfo(job, 1).levels_written, 0);
    for (double v : be_file(incr_file(job, 1, "COORT")))
        EXPECT_LT(std::fabs(v), 1e19);
}

// The clamped strut L = 500, h = 10 of 100 x 2 2DPS8 under the axial
// compression P = 100 N at its tip, levels at 0.98 and 1.02 of the Euler
// factor pi^2 EI / (4 L^2 P): the increment at 0.98 converges, log100 of the
// determinant falls from increment to increment, and the load case ends
// softly at the pivot before an increment converges beyond 1.02.
TEST_F(NonlinearRun, StrutEndsSoftlyAtTheEulerLoad)
{
    const double L = 500, h = 10, t = 1, EI = kE * t * h * h * h / 12, P = 100;
    const double euler = 3.141592653589793 * 3.141592653589793 * EI / (4 * L * L * P);
    const Strip s = strip_job(100, 2, L, h, t, -P, 0.0);
    write_static_job(job, s.job);
    write_lambda(job, 1, lambda_text(0.5, 3.0, 0.05, 0.01, {0.98 * euler, 1.02 * euler}));
    const std::string tip = std::to_string(s.tip_mid);
    const ProgramRun r = solvixcon(job, {"-a1001", "-deflog", "x" + tip});
    ASSERT_EQ(r.status, 0) << tail(r);
    EXPECT_NE(r.out.find("stiffness matrix not positive definite"), std::string::npos) << tail(r);
    EXPECT_EQ(iterinfo(job, 1).levels_written, 1);
    std::string path;
    make_logfiles_filename(path, job, 1, "x" + tip + ".txt", 0, 3);
    const std::vector<std::string> log = lines(read_file_text(path));
    ASSERT_GE(log.size(), 6u);
    double last = 1e300;
    bool at_level = false;
    for (std::size_t i = 4; i < log.size(); ++i) {
        const std::vector<double> row = numbers(log[i]);
        const double log100 = std::log10(row[3]) / 2 + row[4];
        EXPECT_LT(log100, last) << log[i];
        last = log100;
        EXPECT_LE(row[0], 1.02 * euler) << log[i];
        at_level = at_level || std::fabs(row[0] - 0.98 * euler) < 1e-6;
    }
    EXPECT_TRUE(at_level);
}

} // namespace
