// Pressures of a nonlinear load case on the current geometry ("-prf 2")
// against the initial one ("-prf 1"): a 3DSOL20 cantilever pulled by a PN8
// pressure on its tip face and bent by a dead tip load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analyses/nonlinear_models.h"
#include "elements/continuum_mesh.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/node_result_files.h"
#include "solver/frame/work_files.h"
#include "support/solvixcon_runs.h"
#include "support/solver_scope.h"

namespace {

using namespace nonlinear;

// nx cubes of side b of 3DSOL20 along x, node order as in solid_mesh.
ContinuumMesh cantilever_mesh(int nx, double b)
{
    ContinuumMesh m;
    m.d = 3;
    m.ncell = {nx, 1, 1};
    m.size = {nx * b, b, b};
    for (int i = 0; i < nx; ++i) {
        const int c[4][2] = {{i + 1, 1}, {i, 1}, {i, 0}, {i + 1, 0}};
        std::vector<int> e;
        for (int lev : {1, 0})
            for (auto &q : c)
                e.push_back(m.corner(q[0], q[1], lev));
        for (int lev : {1, 0})
            for (int s = 0; s < 4; ++s)
                e.push_back(m.mid(c[s][0], c[s][1], lev, c[(s + 1) % 4][0], c[(s + 1) % 4][1], lev));
        for (auto &q : c)
            e.push_back(m.mid(q[0], q[1], 1, q[0], q[1], 0));
        m.elements.push_back(e);
    }
    return m;
}

// The eight nodes of the tip face x = L in PN8 order: corners (y, z) = (0,
// 0), (b, 0), (b, b), (0, b), whose normal by the right-hand rule is +x,
// then the mid-sides 1-2, 2-3, 3-4, 4-1.
std::vector<int> tip_face(ContinuumMesh &m)
{
    const int i = m.ncell[0];
    const int c[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<int> face;
    for (auto &q : c)
        face.push_back(m.corner(i, q[0], q[1]));
    for (int s = 0; s < 4; ++s)
        face.push_back(m.mid(i, c[s][0], c[s][1], i, c[(s + 1) % 4][0], c[(s + 1) % 4][1]));
    return face;
}

// The cantilever clamped at x = 0; load case 1: the dead load P along y at
// the tip as the consistent forces of a uniform traction (corners -1/12,
// mid-sides 1/3) and the pressure p on the tip face.
StaticJob cantilever_job(ContinuumMesh &mesh, double b, double P, double p)
{
    TestModel md = accuracy::plane_model("3DSOL20", kE, kNu, b, 20);
    md.dim = 3;
    md.idx2 = {KeywordEntry{}};
    md.gp.clear();
    md.coords.assign(1, NodeTriple{});
    for (int n = 1; n <= mesh.nnode(); ++n)
        md.coords.push_back({mesh.xyz[static_cast<std::size_t>(n)][0], mesh.xyz[static_cast<std::size_t>(n)][1],
                             mesh.xyz[static_cast<std::size_t>(n)][2]});
    ModelGroup grp;
    grp.eltype = "3DSOL20";
    grp.values_per_element = 22;
    grp.layout = 20001;
    for (const auto &el : mesh.elements) {
        std::vector<std::int32_t> row{1, 0};
        row.insert(row.end(), el.begin(), el.end());
        grp.elements.push_back(row);
    }
    md.groups.push_back(grp);
    md.li.push_back(load_flags({0, 4}));
    md.f[1] = {NodeValueRecord{}};
    const std::vector<int> face = tip_face(mesh);
    for (std::size_t k = 0; k < face.size(); ++k)
        md.f[1].push_back(node_values(face[k], {0.0, (k < 4 ? -1.0 / 12 : 1.0 / 3) * P}));
    for (int n = 1; n <= mesh.nnode(); ++n)
        if (mesh.xyz[static_cast<std::size_t>(n)][0] == 0.0)
            md.sup.push_back(support(n, {0, 1, 2}));
    md.p[1] = {FaceLoadRecord{}, face_load("3DSOL20", 101, {face[0], face[1], face[2], face[3], face[4], face[5],
                                                            face[6], face[7]},
                                           {p, p, p, p, p, p, p, p})};
    return StaticJob{md, static_glv(md, 1, 3)};
}

Point3 operator-(const Point3 &a, const Point3 &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point3 cross(const Point3 &a, const Point3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const Point3 &a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// The vector area of the 8-node face, 1/2 the loop integral of x cross dx
// along its four parabolic edges (corner a, mid-side m, corner c); the
// integrand is cubic, so Simpson's rule gives it exactly.  A uniform PN8
// pressure p has the resultant p times this vector.
Point3 vector_area(const std::vector<Point3> &x)
{
    Point3 A{};
    for (int s = 0; s < 4; ++s) {
        const Point3 &a = x[static_cast<std::size_t>(s)], &m = x[static_cast<std::size_t>(s) + 4],
                     &c = x[static_cast<std::size_t>(s + 1) % 4];
        const Point3 ta = {2 * m[0] - 0.5 * c[0], 2 * m[1] - 0.5 * c[1], 2 * m[2] - 0.5 * c[2]};
        const Point3 tc = {0.5 * a[0] - 2 * m[0], 0.5 * a[1] - 2 * m[1], 0.5 * a[2] - 2 * m[2]};
        const Point3 fa = cross(a, ta), fm = cross(m, c - a), fc = cross(c, tc);
        for (int q = 0; q < 3; ++q)
            A[q] += (fa[q] + 2 * fm[q] + fc[q]) / 6;
    }
    return A;
}

struct FollowerPressure : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
    static constexpr int nx = 8;
    static constexpr double b = 10, L = nx * b, EI = kE * b * b * b * b / 12;
    static constexpr double P = 0.6 * EI / (L * L), p = 0.002 * kE;
    ContinuumMesh mesh = cantilever_mesh(nx, b);
    std::vector<int> face = tip_face(mesh);

    void run(const char *prf)
    {
        write_static_job(job, cantilever_job(mesh, b, P, p));
        // increments at 0.5 and 1.0, both output levels
        write_lambda(job, 1, lambda_text(0.5, 1.0, 0.5, 0.5, {0.5, 1.0}));
        const ProgramRun r = solvixcon(job, {"-a1001", "-prf", prf, "-stype", "0", "-nrtol", "1e-8"});
        ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
        ASSERT_EQ(read_file_text(incr_file(job, 1, "LAMBDA_SP")).substr(0, 2), "3\n");
    }
    // The resultant of a freedom vector of the job (0-based by equation).
    Point3 resultant(const std::vector<double> &v) const
    {
        SolverScope scope;
        run_context.data_version = 3;
        const std::int32_t nodes = mesh.nnode();
        FreelistEntry *fl = read_freelist(job.c_str(), nodes, 1, 3);
        const std::vector<std::int32_t> internal = read_renumbered_nodes(job.c_str(), nodes, 3);
        Point3 R{};
        for (int n = 1; n <= nodes; ++n)
            for (int q = 0; q < 3; ++q) {
                const std::int32_t eq = freelist_equation(fl[internal[static_cast<std::size_t>(n)]], q);
                if (eq > 0)
                    R[q] += v.at(static_cast<std::size_t>(eq) - 1);
            }
        std::free(fl);
        return R;
    }
    // The pressure's share: the resultant less the dead load P along y.
    Point3 pressure_part(const char *key) const
    {
        Point3 R = resultant(be_file(incr_file(job, 1, key)));
        R[1] -= P;
        return R;
    }
    // The tip face at the end of the run (COORT) and at level k (DEFPLOT).
    std::vector<Point3> face_now() const
    {
        const std::vector<double> c = be_file(incr_file(job, 1, "COORT"));
        EXPECT_EQ(c.size(), 3u * static_cast<std::size_t>(mesh.nnode()));
        std::vector<Point3> x;
        for (int n : face)
            x.push_back({c.at(3 * static_cast<std::size_t>(n - 1)), c.at(3 * static_cast<std::size_t>(n - 1) + 1),
                         c.at(3 * static_cast<std::size_t>(n - 1) + 2)});
        return x;
    }
    std::vector<Point3> face_at_level(int k) const
    {
        SolverScope scope;
        run_context.data_version = 3;
        std::int32_t count = 0;
        CompactNodeRecord *r = ReadCompactDefplot(job.c_str(), 3, 6, 1, k, &count);
        std::vector<Point3> x;
        for (int n : face) {
            Point3 X = mesh.xyz[static_cast<std::size_t>(n)];
            for (int i = 1; i <= count; ++i)
                if (r[i].node == n)
                    for (int q = 0; q < 3; ++q)
                        X[q] += r[i].values[q];
            x.push_back(X);
        }
        std::free(r);
        return x;
    }
};

void expect_along(const Point3 &got, const Point3 &want, double relative, const char *what)
{
    for (int q = 0; q < 3; ++q)
        EXPECT_NEAR(got[q], want[q], relative * length(want)) << what << " component " << q;
}

// "-prf 2": ELOADSF0 is rebuilt at the start of every increment on the
// geometry reached, so that its pressure share is p times the vector area
// of the tip face then: after the run that of the final state (COORT), and
// ELOADST of the last increment (factor 1.0) holds that of the state at
// 0.5 (level 1).  The tip face turns, so the three directions differ.
TEST_F(FollowerPressure, CurrentGeometryFollowsTheTipFace)
{
    run("2");
    const Point3 now = vector_area(face_now()), half = vector_area(face_at_level(1));
    const Point3 initial = {b * b, 0.0, 0.0};
    expect_along(pressure_part("ELOADSF0"), {p * now[0], p * now[1], p * now[2]}, 1e-10, "ELOADSF0");
    expect_along(pressure_part("ELOADST"), {p * half[0], p * half[1], p * half[2]}, 1e-6, "ELOADST");
    expect_along(pressure_part("ELOADS0"), {p * initial[0], 0.0, 0.0}, 1e-12, "ELOADS0");
    // the face has turned about z by about 0.1 and 0.2 (tension stiffens it)
    const double turn_half = std::atan2(half[1], half[0]), turn_now = std::atan2(now[1], now[0]);
    EXPECT_GT(turn_half, 0.05);
    EXPECT_GT(turn_now, 1.5 * turn_half);
    EXPECT_NEAR(now[2], 0.0, 1e-9 * length(now));
}

// "-prf 1": the pressure keeps the initial direction of ELOADS0 in every
// increment, ELOADST = 1.0 x ELOADS0 at the end, and no ELOADSF0 is made.
TEST_F(FollowerPressure, InitialGeometryKeepsTheDirection)
{
    run("1");
    const std::vector<double> e0 = be_file(incr_file(job, 1, "ELOADS0"));
    EXPECT_EQ(be_file(incr_file(job, 1, "ELOADST")), e0);
    expect_along(pressure_part("ELOADS0"), {p * b * b, 0.0, 0.0}, 1e-12, "ELOADS0");
    EXPECT_FALSE(std::filesystem::exists(incr_file(job, 1, "ELOADSF0")));
    // the face has turned all the same
    const Point3 now = vector_area(face_now());
    EXPECT_GT(std::atan2(now[1], now[0]), 0.05);
}

} // namespace
