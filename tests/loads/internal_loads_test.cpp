// The internal-force vector of a nonlinear load case through make_loads
// (vector kind 2, ILOADS of the increment folder): zero displacements and
// rigid rotations give nothing, small displacements give K u of the linear
// set-up, on jobs renumbered in reverse with COORT and DEFLT written as the
// incremental procedures write them; the type, element data and state
// stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/memory.h"
#include "elements/continuum_mesh.h"
#include "equations/setup_fixture.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/skyline_setup.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/work_files.h"
#include "solver/loads/load_assembly.h"
#include "support/static_models.h"

namespace {

constexpr double kE = 1000.0;

struct InternalLoads : SetupJob {
    TestModel model;
    GLV glv;   // as the set-up left it

    // One group of the mesh's elements (type name, nodes per element),
    // material E = kE and nu, node thicknesses t; the nodes renumbered in
    // reverse; the linear set-up run.
    void build(const ContinuumMesh &mesh, const char *type, std::int32_t nodes, double nu,
               const std::vector<double> &t)
    {
        TestModel &m = model;
        m = TestModel{};
        m.dim = mesh.d;
        m.coords.assign(1, NodeTriple{});
        m.rem.assign(1, 0);
        for (int k = 1; k <= mesh.nnode(); ++k) {
            const Point3 &X = mesh.xyz[static_cast<std::size_t>(k)];
            m.coords.push_back({X[0], X[1], X[2]});
            m.rem.push_back(mesh.nnode() + 1 - k);
        }
        m.idx1 = {KeywordEntry{}, frame_keyword(type, "M1", 0)};
        m.idx2 = {KeywordEntry{}, frame_keyword(type, "G1", 0)};
        m.mp = {kE, nu, 0.0, 0.0, 0.0, 0.0};
        m.gp = t;
        ModelGroup g;
        g.eltype = type;
        g.values_per_element = nodes + 2;
        g.layout = nodes * 1000 + 1;
        for (const auto &e : mesh.elements) {
            std::vector<std::int32_t> row{1, t.empty() ? 0 : 1};
            row.insert(row.end(), e.begin(), e.end());
            g.elements.push_back(row);
        }
        m.groups.push_back(g);
        m.li = {LoadIndices{}, load_flags({})};
        write_job(m, static_glv(m, 1, mesh.d), 3);
        setup(job.c_str(), 1, 10, 0, 1);
        glv = run_context.glv;
    }
    // Rewrites the model files after the set-up, as a later step finds them.
    void rewrite()
    {
        GLV g = static_glv(model, 1, glv[24]);
        g[2] = glv[2];
        write_job(model, g, 3);
    }
    // COORT = X + U(X) and DEFLT = U(X) (rotations 0.5) of load case 1 in
    // input order, headerless big-endian.
    void write_state(const std::function<Point3(const Point3 &)> &U)
    {
        const int d = glv[24] == 3 ? 3 : 2;
        FileBody coort(2), deflt(2);
        for (std::size_t k = 1; k < model.coords.size(); ++k) {
            const Point3 X{model.coords[k][0], model.coords[k][1], model.coords[k][2]}, u = U(X);
            for (int c = 0; c < d; ++c)
                coort.f64(X[static_cast<std::size_t>(c)] + u[static_cast<std::size_t>(c)]);
            for (int c = 0; c < 6; ++c)
                deflt.f64(c < d ? u[static_cast<std::size_t>(c)] : 0.5);
        }
        JobWriter w(job, 3);
        for (const auto &[key, body] : {std::pair{"COORT", &coort}, std::pair{"DEFLT", &deflt}}) {
            const std::vector<unsigned char> &b = body->bytes();
            write_file_bytes(w.key_path("incr", key, 1), std::string(b.begin(), b.end()));
        }
    }
    std::string incr(const char *key) const
    {
        std::string path;
        make_incr_filename(path, job, 1, key, 3);
        return path;
    }
    // ILOADS of load case 1.
    std::vector<double> internal_forces()
    {
        make_loads(job.c_str(), 1, 2, 3, 0);
        return be_doubles(incr("ILOADS"));
    }
    // K u with the GLOBAL_K of the linear set-up, u the translations U(X)
    // at their equations.
    std::vector<double> stiffness_times(const std::function<Point3(const Point3 &)> &U)
    {
        std::int32_t n = 0;
        std::int32_t *kcols = read_kcols(job.c_str(), &n);
        const std::vector<double> flat = be_doubles(stiff("GLOBAL_K"));
        FreelistEntry *fl = read_freelist(job.c_str(), glv[1], 1, 3);
        std::vector<double> u(static_cast<std::size_t>(n) + 1, 0.0), y(static_cast<std::size_t>(n), 0.0);
        for (std::size_t k = 1; k < model.coords.size(); ++k) {
            const Point3 X{model.coords[k][0], model.coords[k][1], model.coords[k][2]}, uk = U(X);
            for (int c = 0; c < (glv[24] == 3 ? 3 : 2); ++c)
                u[static_cast<std::size_t>(freelist_equation(fl[model.rem[k]], c))] = uk[static_cast<std::size_t>(c)];
        }
        for (std::int32_t j = 1; j <= n; ++j)
            for (std::int32_t r = j - (kcols[j + 1] - kcols[j]) + 1; r <= j; ++r) {
                const double a = flat[static_cast<std::size_t>(kcols[j] - 1 + j - r)];
                y[static_cast<std::size_t>(r - 1)] += a * u[static_cast<std::size_t>(j)];
                if (r != j)
                    y[static_cast<std::size_t>(j - 1)] += a * u[static_cast<std::size_t>(r)];
            }
        private_free(fl);
        private_free(kcols);
        return y;
    }
};

double largest(const std::vector<double> &v)
{
    double m = 0.0;
    for (double x : v)
        m = std::fmax(m, std::fabs(x));
    return m;
}

// A rotation by 0.7 about the axis (1, 2, 2) / 3 (about z in a plane job),
// as displacements R X - X.
Point3 rigid_rotation(const Point3 &X, int d)
{
    const double a = 0.7, c = std::cos(a), s = std::sin(a);
    if (d == 2)
        return {c * X[0] - s * X[1] - X[0], s * X[0] + c * X[1] - X[1], 0.0};
    const double n[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
    const double dot = n[0] * X[0] + n[1] * X[1] + n[2] * X[2];
    const double cr[3] = {n[1] * X[2] - n[2] * X[1], n[2] * X[0] - n[0] * X[2], n[0] * X[1] - n[1] * X[0]};
    Point3 u;
    for (int i = 0; i < 3; ++i)
        u[static_cast<std::size_t>(i)] = c * X[static_cast<std::size_t>(i)] + s * cr[i] + (1 - c) * dot * n[i] -
                                         X[static_cast<std::size_t>(i)];
    return u;
}

// A smooth field of displacements of order s.
Point3 small_field(const Point3 &X, double s)
{
    return {s * (0.2 * X[0] + 0.1 * X[1] * X[1] - 0.05 * X[2]), s * (-0.15 * X[0] * X[1] + 0.1 * X[2] + 0.03),
            s * (0.1 * X[0] + 0.2 * X[2] * X[1])};
}

} // namespace

// On every type with internal forces: zero displacements give a zero
// vector, a rigid rotation gives zero to rounding, and small displacements
// u give K u of the linear set-up to first order (rectangles and undistorted
// solids, where the rules of the stiffness and of the forces integrate
// alike); the solids with nu = 0 as well.
TEST_F(InternalLoads, ZeroRigidAndFirstOrder)
{
    const struct Case {
        const char *type;
        std::int32_t nodes;
        ContinuumMesh mesh;
        double nu;
        std::vector<double> t;
    } cases[] = {
        {"2DPS4", 4, plane_mesh(4, 3, 2, 3.0, 1.6, 0.0), 0.3, {0.2, 0.25, 0.3, 0.22}},
        {"2DPS8", 8, plane_mesh(8, 2, 2, 2.0, 1.0, 0.0), 0.25, std::vector<double>(8, 0.2)},
        {"3DSOL20", 20, solid_mesh(20, 2, 0.0), 0.0, {}},
        {"3DSOL15", 15, solid_mesh(15, 2, 0.0), 0.2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        build(c.mesh, c.type, c.nodes, c.nu, c.t);
        const int d = c.mesh.d;

        write_state([](const Point3 &) { return Point3{0, 0, 0}; });
        const std::vector<double> zero = internal_forces();
        ASSERT_EQ(zero.size(), static_cast<std::size_t>(glv[2]));
        for (double f : zero)
            EXPECT_EQ(f, 0.0);

        write_state([d](const Point3 &X) { return rigid_rotation(X, d); });
        // against the forces of a unit strain over the domain
        EXPECT_LT(largest(internal_forces()), 1e-11 * kE) << "rigid rotation";

        const double s = 1e-5;
        auto field = [s](const Point3 &X) { return small_field(X, s); };
        write_state(field);
        const std::vector<double> f = internal_forces(), ku = stiffness_times(field);
        const double scale = largest(ku);
        ASSERT_GT(scale, 0.0);
        for (std::size_t i = 0; i < f.size(); ++i)
            EXPECT_NEAR(f[i], ku[i], 20.0 * s * scale) << "equation " << i + 1;
        // ILOADS stays big-endian under the sparse solver's flag
        solver_options.solver_flag = 100;
        EXPECT_EQ(internal_forces(), f);
        solver_options.solver_flag = 0;
    }
}

// A group without internal forces stops; the element data are checked
// before il_element sees them; the material must suit the law; a material
// number below 1 gives the element nothing; the state files are read
// through their readers.
TEST_F(InternalLoads, TypeElementDataAndStateStops)
{
    // the plane frame: 2DBEAM and 2DTRUSS groups
    model = known_frame();
    model.presd.clear();
    write_job(model, static_glv(model, 1, 2), 3);
    setup(job.c_str(), 1, 10, 0, 1);
    glv = run_context.glv;
    write_state([](const Point3 &) { return Point3{0, 0, 0}; });
    EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 1, 2, 3, 0)), "not implemented element type found");

    const ContinuumMesh mesh = plane_mesh(4, 2, 1, 2.0, 1.0, 0.0);
    build(mesh, "2DPS4", 4, 0.3, {0.2, 0.2, 0.2, 0.2});
    auto state = [](const Point3 &X) { return small_field(X, 1e-3); };
    const TestModel sound = model;
    const struct {
        const char *name;
        std::function<void(TestModel &)> damage;
        std::string want;
    } rows[] = {
        {"node above GLV 1", [](TestModel &m) { m.groups[0].elements[1][3] = 7; },
         "Element 2 of group 1 refers to undefined node 7"},
        {"node without coordinates", [](TestModel &m) { m.coords[3] = {1e20, 1e20, 0}; },
         "Element 1 of group 1 refers to node 3 without coordinates ('il_element')"},
        {"material number above IDX1", [](TestModel &m) { m.groups[0].elements[0][0] = 2; },
         "Element 1 of group 1 has no material values ('il_element')"},
        {"no geometric number", [](TestModel &m) { m.groups[0].elements[1][1] = 0; },
         "Element 2 of group 1 has no geometric values ('il_element')"},
        {"nu = 1 in plane stress", [](TestModel &m) { m.mp[1] = 1.0; },
         "material 1 of group 1 cannot be used: E=1000, nu=1 'il_element'"},
        {"thickness 0", [](TestModel &m) { m.gp[2] = 0.0; },
         "Element 1 of group 1 has a thickness not above 0 ('il_element')"},
        {"unknown group type", [](TestModel &m) { m.groups[0].eltype = "2DPS5"; }, "undefined element type"},
    };
    for (const auto &r : rows) {
        model = sound;
        r.damage(model);
        rewrite();
        write_state(state);   // COORT of the damaged coordinates
        EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 1, 2, 3, 0)), r.want) << r.name;
    }
    // element 2 without material: its own nodes get nothing, element 1's
    // own nodes keep their forces
    model = sound;
    rewrite();
    write_state(state);
    const std::vector<double> both = internal_forces();
    model.groups[0].elements[1][0] = 0;
    rewrite();
    const std::vector<double> first = internal_forces();
    FreelistEntry *fl = read_freelist(job.c_str(), glv[1], 1, 3);
    auto in = [&](int e, int node) {
        const std::vector<int> &nodes = mesh.elements[static_cast<std::size_t>(e)];
        return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
    };
    int own[2] = {0, 0};
    for (int node = 1; node <= mesh.nnode(); ++node)
        for (int c = 0; c < 2; ++c) {
            const std::size_t eq = static_cast<std::size_t>(freelist_equation(fl[model.rem[node]], c) - 1);
            if (!in(0, node)) {
                EXPECT_EQ(first[eq], 0.0) << node;
                ++own[1];
            } else if (!in(1, node)) {
                EXPECT_EQ(first[eq], both[eq]) << node;
                EXPECT_NE(both[eq], 0.0) << node;
                ++own[0];
            }
        }
    EXPECT_EQ(own[0], 4);
    EXPECT_EQ(own[1], 4);
    private_free(fl);

    // forces beyond the range of a double stop where they are added
    model = sound;
    model.mp[0] = 1e308;
    model.gp.assign(4, 1e3);
    rewrite();
    write_state([](const Point3 &X) { return small_field(X, 0.1); });
    const std::string overflow = STOP_MESSAGE(make_loads(job.c_str(), 1, 2, 3, 0));
    EXPECT_EQ(overflow.rfind("non-finite internal force in load case 1 at node ", 0), 0u) << overflow;
    EXPECT_NE(overflow.find(" freedom ' "), std::string::npos) << overflow;
    EXPECT_EQ(overflow.substr(overflow.size() - 27), "' 'assemble_internal_loads'") << overflow;

    // the state files: a NaN displacement, a missing COORT
    std::string deflt = incr("DEFLT");
    std::vector<unsigned char> bytes = read_file_bytes(deflt);
    put_be_double(bytes.data() + 8 * (6 * 4 + 1), std::nan(""));   // input node 5, uy
    write_file_bytes(deflt, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 1, 2, 3, 0)),
              "non-finite value at node 5 in file '" + deflt + "' 'read_deflt'");
    std::remove(incr("COORT").c_str());
    const std::string message = STOP_MESSAGE(make_loads(job.c_str(), 1, 2, 3, 0));
    EXPECT_NE(message.find(incr("COORT")), std::string::npos) << message;
}
