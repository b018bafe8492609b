// The large-deformation skyline set-up (kind 3) on 2DPS8 and 3DSOL20 jobs
// with COORT and DEFLT of the increment folder, and the two nonlinear
// dispatchers: every served type, the stops for missing state and for
// types without a routine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "elements/continuum_mesh.h"
#include "equations/setup_fixture.h"
#include "solver/elements/axial_second_order.h"
#include "solver/elements/beam_second_order.h"
#include "solver/elements/large_deformation.h"
#include "solver/elements/shell_second_order.h"
#include "solver/elements/stiffness_dispatch.h"
#include "solver/equations/skyline_setup.h"
#include "support/base_stress_model.h"
#include "support/static_models.h"

namespace {

struct NonlinearSetup : SetupJob {
    // A job of one group of the mesh's elements (type name, layout) without
    // supports; COORT = X + u(X) and DEFLT = u(X) in load case 1.
    void write_continuum_job(const ContinuumMesh &mesh, const char *type, std::int32_t nodes, double thickness,
                             const std::function<Point3(const Point3 &)> &u)
    {
        TestModel m;
        m.dim = mesh.d;
        m.coords.assign(1, NodeTriple{});
        for (int k = 1; k <= mesh.nnode(); ++k)
            m.coords.push_back({mesh.xyz[static_cast<std::size_t>(k)][0], mesh.xyz[static_cast<std::size_t>(k)][1],
                                mesh.xyz[static_cast<std::size_t>(k)][2]});
        m.idx1 = {KeywordEntry{}, frame_keyword(type, "M1", 0)};
        m.idx2 = {KeywordEntry{}, frame_keyword(type, "G1", 0)};
        m.mp = {1000.0, 0.25, 0.0, 1e-5, 0.0, 0.0};
        m.gp.assign(static_cast<std::size_t>(nodes), thickness);
        ModelGroup g;
        g.eltype = type;
        g.values_per_element = nodes + 2;
        g.layout = nodes * 1000 + 1;
        for (const auto &e : mesh.elements) {
            std::vector<std::int32_t> row{1, 1};
            row.insert(row.end(), e.begin(), e.end());
            g.elements.push_back(row);
        }
        m.groups.push_back(g);
        const GLV glv = static_glv(m, 1, mesh.d);
        write_job(m, glv, 3);

        JobWriter w(job, 3);
        FileBody coort(2), deflt(2);
        for (int k = 1; k <= mesh.nnode(); ++k) {
            const Point3 X = mesh.xyz[static_cast<std::size_t>(k)], U = u(X);
            for (int c = 0; c < mesh.d; ++c)
                coort.f64(X[c] + U[c]);
            for (int c = 0; c < 6; ++c)
                deflt.f64(c < mesh.d ? U[c] : 0.5);
        }
        // headerless big-endian in every data version
        for (const auto &[key, body] : {std::pair{"COORT", &coort}, std::pair{"DEFLT", &deflt}}) {
            const std::vector<unsigned char> &b = body->bytes();
            write_file_bytes(w.key_path("incr", key, 1), std::string(b.begin(), b.end()));
        }
    }

    // The set-up of kind and part; returns the flat store it wrote.
    std::vector<double> run_setup(int kind, int part)
    {
        run_context.setup_part = part;
        EXPECT_EQ(setup(job.c_str(), 1, 10, 0, kind), 0);
        run_context.setup_part = 0;
        return be_doubles(stiff(part == 2 ? "GLOBAL_KNL" : "GLOBAL_K"));
    }
};

void expect_same(const std::vector<double> &a, const std::vector<double> &b, double rel)
{
    ASSERT_EQ(a.size(), b.size());
    double scale = 0.0;
    for (double v : b)
        scale = std::fmax(scale, std::fabs(v));
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], rel * scale) << i;
}

Point3 stretch(const Point3 &X, double s)
{
    return {s * (0.2 * X[0] + 0.1 * X[1] * X[1]), s * (-0.15 * X[0] * X[1] + 0.1 * X[2]), s * (0.1 * X[0] + 0.2 * X[2])};
}

} // namespace

// setup_part 3 (GLOBAL_K) is setup_part 1 (GLOBAL_K) plus setup_part 2
// (GLOBAL_KNL); with zero displacements it equals the linear GLOBAL_K;
// setup_part 2 leaves KCOLS of setup_part 1 in place.
TEST_F(NonlinearSetup, SkylineKind3AssemblesBothParts)
{
    struct Case {
        const char *type;
        std::int32_t nodes;
        ContinuumMesh mesh;
    } cases[] = {
        {"2DPS8", 8, plane_mesh(8, 2, 2, 2.0, 1.0, 0.2)},
        {"3DSOL20", 20, solid_mesh(20, 2, 0.15)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        write_continuum_job(c.mesh, c.type, c.nodes, 0.2, [](const Point3 &X) { return stretch(X, 0.05); });
        const std::vector<double> k1 = run_setup(3, 1);
        const std::vector<unsigned char> kcols = read_file_bytes(stiff("KCOLS"));
        const std::vector<double> k2 = run_setup(3, 2);
        EXPECT_EQ(read_file_bytes(stiff("KCOLS")), kcols);
        const std::vector<double> k3 = run_setup(3, 3);
        std::vector<double> sum(k1);
        double nl = 0.0;
        for (std::size_t i = 0; i < sum.size(); ++i) {
            sum[i] += k2[i];
            nl = std::fmax(nl, std::fabs(k2[i]));
        }
        EXPECT_GT(nl, 0.0);
        expect_same(k3, sum, 1e-13);

        write_continuum_job(c.mesh, c.type, c.nodes, 0.2, [](const Point3 &) { return Point3{0, 0, 0}; });
        const std::vector<double> linear = run_setup(1, 0);
        expect_same(run_setup(3, 3), linear, 1e-12);
    }
}

// A type without a large-deformation routine stops the set-up.
TEST_F(NonlinearSetup, Kind3RefusesOtherTypes)
{
    write_continuum_job(solid_mesh(8, 1, 0.0), "3DSOL8", 8, 0.0, [](const Point3 &) { return Point3{0, 0, 0}; });
    run_context.setup_part = 3;
    EXPECT_EQ(STOP_MESSAGE(setup(job.c_str(), 1, 10, 0, 3)), "not implemented element type found for nonlinear analysis");
}

// form_nl_stiffness serves 2DPS4, 3DSH3, 3DSH4, 3DBEAM, 3DTRUSS, 3DSPTRAN
// and 3DSPROT with the current coordinates and base stresses of
// element_model: kind 1 with base stresses 0, no stored spring step and the
// current coordinates equal to the stored ones is the linear stiffness, and
// kind 3 is what the type's routine returns.  Without base stresses each
// routine stops with its message, a 2DPS4 without displacements stops, and
// another type stops in both dispatchers.
TEST(NonlinearDispatch, ServesEachType)
{
    ElementTestModel model(3);
    const int p[6] = {model.node(0, 0, 0), model.node(2, 0, 0.1), model.node(2.2, 1.5, 0.0), model.node(0.1, 1.4, 0.2),
                      model.node(0.5, 3.0, 0.3), model.node(1.0, -1.0, 0.5)};
    const int mat = model.material(2e5, 0.3);
    const int g_plane = model.geometry({0.1, 0.12, 0.11, 0.1});
    const int g_beam = model.geometry({3.0, 2.0, 1.0, 1.5, 0.0, 0.0});
    const int g_truss = model.geometry({0.5});
    std::vector<double> spring(17, 0.0);
    spring[0] = 1.0;
    spring[1] = 40.0;
    spring[2] = 80.0;
    spring[3] = 20.0;
    const int g_spring = static_cast<int>(model.idx2.size());
    model.idx2.push_back(static_cast<std::int32_t>(model.GP.size()));
    model.GP.insert(model.GP.end(), spring.begin(), spring.end());
    model.install();
    const std::int32_t codes[7] = {ET_2DPS4, ET_3DSH3, ET_3DSH4, ET_3DBEAM, ET_3DTRUSS, ET_3DSPTRAN, ET_3DSPROT};
    std::vector<std::int64_t> ids;
    ids.push_back(model.element({ET_2DPS4, mat, g_plane, p[1], p[2], p[3], p[0], 1, 1}));
    ids.push_back(model.element({ET_3DSH3, mat, g_plane, p[0], p[1], p[2], 2, 1}));
    ids.push_back(model.element({ET_3DSH4, mat, g_plane, p[0], p[1], p[2], p[3], 3, 1}));
    ids.push_back(model.element({ET_3DBEAM, mat, g_beam, p[0], 0, p[1], 0, p[4], 4, 1}));
    ids.push_back(model.element({ET_3DTRUSS, mat, g_truss, p[2], p[4], 5, 1}));
    ids.push_back(model.element({ET_3DSPTRAN, 0, g_spring, p[3], p[5], 6, 1}));
    ids.push_back(model.element({ET_3DSPROT, 0, g_spring, p[3], p[5], 7, 1}));
    const std::int64_t other = model.element({ET_3DSOL4, mat, 0, p[0], p[1], p[2], p[4], 8, 1});

    BaseStressModel base(8);
    base.set(2, 1, 3, 3, {});
    base.set(3, 1, 4, 3, {});
    base.set_forces(4, 1, 0.0f, 0.0f);
    base.set_forces(5, 1, 0.0f, 0.0f);
    base.set(6, 1, 1, 61, {});
    base.set(7, 1, 1, 61, {});
    std::vector<double> disps(model.coords.size() * 2 + 1, 0.0);
    element_model.current_coordinates = model.coords.data();
    element_model.current_displacements = disps.data();
    element_model.base_stresses = base.get();

    for (int t = 0; t < 7; ++t) {
        SCOPED_TRACE(codes[t]);
        const packed_element_matrix lin = form_lin_stiffness(ids[static_cast<std::size_t>(t)]);
        const packed_element_matrix k1 = form_nl_stiffness(ids[static_cast<std::size_t>(t)], 1);
        ASSERT_EQ(k1.n, lin.n);
        double scale = 0.0;
        for (std::int64_t i = 1; i < packed_size(lin.n); ++i)
            scale = std::fmax(scale, std::fabs(lin.values()[i]));
        for (std::int64_t i = 1; i < packed_size(lin.n); ++i)
            EXPECT_NEAR(k1.values()[i], lin.values()[i], 1e-12 * scale) << i;
    }
    // kind 3 reaches the type's routine with the arguments of the dispatch
    base.set_forces(4, 1, -30.0f, -10.0f);
    const element_record beam = element_record_of(ids[3]);
    const packed_element_matrix via = form_nl_stiffness(ids[3], 3);
    const packed_element_matrix direct =
        snd_3DBEAM_stiffness(beam, model.coords.data(), base.get(), 3, model.MP.data(), model.GP.data() + 4, 3);
    for (std::int64_t i = 1; i < packed_size(12); ++i)
        EXPECT_EQ(via.values()[i], direct.values()[i]);

    const char *names[7] = {nullptr, "snd_3DSH3_stiffness", "snd_3DSH4_stiffness", "snd_3DBEAM_stiffness",
                            "snd_3DTRUSS_stiffness", "snd_3DSPTRAN_stiffness", "snd_3DSPROT_stiffness"};
    element_model.base_stresses = nullptr;
    for (int t = 1; t < 7; ++t)
        EXPECT_EQ(stop_message([&] { form_nl_stiffness(ids[static_cast<std::size_t>(t)], 1); }),
                  "unexpected error Gr " + std::to_string(t + 1) + ", Element 1 in '" + names[t] + "'");
    EXPECT_EQ(stop_message([&] { form_nl_stiffness(ids[0], 1); }), "");   // 2DPS4 needs no base stresses
    element_model.current_displacements = nullptr;
    EXPECT_EQ(stop_message([&] { form_nl_stiffness(ids[0], 3); }),
              "Element 1 of group 1 has no current displacements ('form_stiffness_geoNL_2DPS4')");
    EXPECT_EQ(stop_message([&] { form_nl_stiffness(other, 1); }),
              "not implemented element type found for nonlinear analysis");
    EXPECT_EQ(stop_message([&] { form_geoNL_stiffness(ids[3], 1); }),
              "not implemented element type found for nonlinear analysis");

    // a current geometry without area stops naming the routine
    element_model.current_displacements = disps.data();
    std::vector<double> flat(model.coords);
    for (int k = 1; k <= 6; ++k)
        flat[static_cast<std::size_t>(3 * k - 1)] = 0.0;   // every y = 0
    element_model.current_coordinates = flat.data();
    EXPECT_EQ(stop_message([&] { form_geoNL_stiffness(ids[0], 1); }),
              "Jacobian determinant 0 at an integration point, group 1, element 1 'form_stiffness_geoNL_2DPS4'");
}
