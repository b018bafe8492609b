// The element-wise load kinds through make_loads: self weight, centrifugal
// and rotational-acceleration vectors of whole jobs placed at the
// equations of the set-up (renumbering, end releases, orientation nodes),
// the groups and elements that get nothing, the base stresses of a
// second-order load case, the element data refused before a dispatcher
// sees them, non-finite input, and the inline job.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/memory.h"
#include "equations/setup_fixture.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/skyline_setup.h"
#include "solver/frame/memjob.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/work_files.h"
#include "solver/loads/centrifugal_loads.h"
#include "solver/loads/load_assembly.h"
#include "solver/loads/rotaccel_loads.h"
#include "solver/loads/selfweight_loads.h"
#include "loads/element_load_job.h"
#include "support/base_stress_model.h"
#include "support/static_models.h"

namespace {

constexpr double kRho = 2.5;

// A plane block: 2DPN4 1-2-3-4 of unit size and a 2DTRUSS 2-5, material 1
// with the density kRho, truss area 0.1; node 1 held.
TestModel plane_block()
{
    TestModel m;
    m.dim = 2;
    m.sw_dimension = 2;
    m.coords = {NodeTriple{}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5, 0}};
    m.rem = {0, 1, 2, 3, 4, 5};
    m.idx1 = {KeywordEntry{}, frame_keyword("2DPN4", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("2DTRUSS", "G1", 0)};
    m.mp = {1000.0, 0.3, kRho, 0.0, 0.0, 0.0};
    m.gp = {0.1};
    ModelGroup q;
    q.eltype = "2DPN4";
    q.values_per_element = 6;
    q.layout = 4001;
    q.elements.push_back({1, 0, 3, 4, 1, 2});
    m.groups.push_back(q);
    m.groups.push_back(truss_group({{2, 5}}));
    m.groups.back().elements[0][1] = 1;
    m.sup = {SuppressionRecord{}, support(1, {0, 1}), support(4, {0})};
    m.li = {LoadIndices{}, load_flags({3}), load_flags({2}), load_flags({9})};
    m.sw[1] = {0.0, -9.81, 0.0};
    m.cf[2] = {0.0, 0.0, 1.5, 0.5, 0.25, 0.0};
    m.ra[3] = {0.0, 0.0, 2.0, 0.5, 0.25, 0.0};
    return m;
}

} // namespace

// The known frame (nodes 1 and 2 swapped by the renumbering, an auxiliary
// group) with a density: every load case's vector is the sum of the
// kernels' element vectors at the equations of the element's nodes, the
// release code of a beam end included; RA with alpha = (0, 0, 2) reaches
// the plane kernels as alpha_z = 2, with |alpha| = 5e-7 nothing.
TEST_F(ElementLoadJob, PlaneFrameVectorsAreTheKernelsAtTheirEquations)
{
    TestModel m = known_frame();
    m.presd.clear();
    m.mp[2] = kRho;
    m.groups[0].elements[0][5] = 3;   // beam 1-2 released at node 2
    m.sw_dimension = 2;
    m.li = {LoadIndices{}, load_flags({3}), load_flags({2}), load_flags({9}), load_flags({9})};
    const double g[2] = {0.4, -9.81}, w = 1.5, x0 = 0.5, y0 = -0.75, az = 2.0;
    m.sw[1] = {g[0], g[1], 0.0};
    m.cf[2] = {0.0, 0.0, w, x0, y0, 0.0};
    m.ra[3] = {0.0, 0.0, az, x0, y0, 0.0};
    m.ra[4] = {0.0, 0.0, 5e-7, x0, y0, 0.0};
    build(m, 4, 2);
    const std::vector<std::vector<double>> slots = loads();
    ASSERT_EQ(slots.size(), 4u);

    // the kernels over the elements: beams 1-2 (codes 0/3) and 2-3, trusses 2-4, 3-4
    const double A = kBeamA, I = kBeamI, At = std::sqrt(2.0), E = kFrameE, nu = 0.3;
    const std::vector<double> n(glv[2], 0.0);
    std::vector<double> want[3] = {n, n, n};
    const struct {
        int a, b, code2;
        bool beam;
    } members[] = {{1, 2, 3, true}, {2, 3, 0, true}, {2, 4, 0, false}, {3, 4, 0, false}};
    for (const auto &mb : members) {
        const auto &c1 = m.coords[static_cast<std::size_t>(mb.a)], &c2 = m.coords[static_cast<std::size_t>(mb.b)];
        const double x[3] = {0, c1[0], c2[0]}, y[3] = {0, c1[1], c2[1]};
        double v[3][7];
        if (mb.beam) {
            sw_2DBEAM(v[0], x, y, A, kRho, g[0], g[1], E, nu, I, 0.0, 0, mb.code2);
            cf_2DBEAM(v[1], x, y, E, nu, A, I, 0.0, 0, mb.code2, kRho, x0, y0, w);
            ra_2DBEAM(v[2], x, y, E, nu, A, I, 0.0, 0, mb.code2, kRho, x0, y0, az);
        } else {
            sw_2DTRUSS(v[0], x, y, At, kRho, g[0], g[1]);
            cf_2DTRUSS(v[1], x, y, At, kRho, x0, y0, w);
            ra_2DTRUSS(v[2], x, y, At, kRho, x0, y0, az);
        }
        for (int k = 0; k < 3; ++k)
            place(want[k], {mb.a, mb.b}, mb.beam ? std::vector<int>{0, 1, 5} : std::vector<int>{0, 1}, v[k]);
    }
    expect_vector(slots[0], want[0], "SW");
    expect_vector(slots[1], want[1], "CF");
    expect_vector(slots[2], want[2], "RA");
    for (double x : slots[3])
        EXPECT_EQ(x, 0.0);
}

// Auxiliary groups and a density of 0 give nothing (a material number
// below 1, which the set-up refuses, is tested with the element data);
// RA passes over axisymmetric groups, which SW and CF load.
TEST_F(ElementLoadJob, GroupsAndElementsWithoutLoad)
{
    TestModel m = plane_block();
    ModelGroup hsurf;
    hsurf.eltype = "HSURF4";
    hsurf.values_per_element = 6;
    hsurf.layout = 4001;
    hsurf.elements.push_back({1, 0, 1, 2, 3, 4});
    m.groups.push_back(hsurf);
    m.idx1.push_back(frame_keyword("2DTRUSS", "M2", 6));
    m.mp.insert(m.mp.end(), {1000.0, 0.3, 0.0, 0.0, 0.0, 0.0});   // material 2: density 0
    m.groups[1].elements[0][0] = 2;
    m.li.resize(2);
    build(m, 1, 2);
    const std::vector<double> got = loads()[0];
    const double x[5] = {0, 1, 0, 0, 1}, y[5] = {0, 1, 1, 0, 0};
    double v[9];
    sw_2DPN4(v, x, y, kRho, 0.0, -9.81);
    std::vector<double> want(glv[2], 0.0);
    place(want, {3, 4, 1, 2}, {0, 1}, v);
    expect_vector(got, want, "SW");

    // axisymmetric: AXSOL3 and AXSOL4 loaded by SW and CF, not by RA
    TestModel a;
    a.dim = 2;
    a.sw_dimension = 1;
    a.coords = {NodeTriple{}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {3, 0, 0}};
    a.idx1 = {KeywordEntry{}, frame_keyword("AXSOL4", "M1", 0)};
    a.mp = {1000.0, 0.3, kRho, 0.0, 0.0, 0.0};
    ModelGroup q;
    q.eltype = "AXSOL4";
    q.values_per_element = 6;
    q.layout = 4001;
    q.elements.push_back({1, 0, 3, 4, 1, 2});
    a.groups.push_back(q);
    ModelGroup t;
    t.eltype = "AXSOL3";
    t.values_per_element = 5;
    t.layout = 3001;
    t.elements.push_back({1, 0, 2, 5, 3});
    a.groups.push_back(t);
    a.sup = {SuppressionRecord{}, support(1, {0, 1})};
    a.li = {LoadIndices{}, load_flags({9}), load_flags({3, 2})};
    a.ra[1] = {0.0, 0.0, 3.0, 0.0, 0.0, 0.0};
    a.sw[2] = {0.0, -9.81, 0.0};
    a.cf[2] = {0.0, 0.0, 2.0, 0.0, 0.0, 0.0};
    build(a, 2, 1);
    const std::vector<std::vector<double>> ax = loads();
    for (double x1 : ax[0])
        EXPECT_EQ(x1, 0.0);
    double radial = 0.0, axial = 0.0;
    for (int node = 1; node <= 5; ++node) {
        radial += ax[1][static_cast<std::size_t>(equation(node, 0) - 1)];
        axial += ax[1][static_cast<std::size_t>(equation(node, 1) - 1)];
    }
    EXPECT_GT(radial, 0.0);
    EXPECT_LT(axial, 0.0);
}

// 3DBEAM groups: the orientation node and the release codes reach the
// kernels; with the base stresses of a second-order load case an exception
// group gives the linear vector, any other group the release with the
// geometric stiffness of its normal force, and an element beyond the
// group's stored count stops.
TEST_F(ElementLoadJob, SpaceBeamsAndBaseStresses)
{
    StaticJob s = cantilever_3DBEAM_job(2, 2.0, 0.0);
    TestModel &m = s.model;
    m.mp[2] = kRho;
    m.groups[0].elements[0][5] = 5;   // element 1 released in ry, rz at node 2
    m.coords[4] = {0.3, 1.0, 0.4};    // the orientation node off the axes
    m.li = {LoadIndices{}, load_flags({3})};
    m.f.clear();
    const double g[3] = {0.3, -9.81, 1.2};
    m.sw[1] = {g[0], g[1], g[2]};
    build(m, 1, 3);
    const std::vector<double> got = loads()[0];
    const BeamSection b;
    std::vector<double> want(glv[2], 0.0);
    for (int e = 1; e <= 2; ++e) {
        const double x[4] = {0, m.coords[e][0], m.coords[e + 1][0], 0.3};
        const double y[4] = {0, m.coords[e][1], m.coords[e + 1][1], 1.0};
        const double z[4] = {0, m.coords[e][2], m.coords[e + 1][2], 0.4};
        double v[13];
        sw_3DBEAM(v, x, y, z, b.A, kRho, g[0], g[1], g[2], b.E, b.nu, b.Iz, b.Iy, b.It, b.ky, b.kz, 0,
                  e == 1 ? 5 : 0, 1, e, nullptr);
        place(want, {e, e + 1}, {0, 1, 2, 3, 4, 5}, v);
    }
    expect_vector(got, want, "SW");

    // -- second order: BASESTR of load case 1 written by the job writer --
    JobWriter w(job, 3);
    const float N = -1.0e6f;   // a compression that changes the released end forces visibly
    auto base_stresses = [&](std::int32_t exception, std::int32_t count) {
        FileBody body(3);
        body.i32(1).i32(1).i32(exception).i32(count).i32(2).i32(1);
        for (int i = 0; i < 2 * count; ++i)
            body.f32(N);
        w.add_keyed_file("linbresults", "BASESTR", content_type::BASESTR, body, true, 1);
    };
    base_stresses(1, 2);
    make_loads(job.c_str(), 1, 1, 2, 2);
    const std::vector<double> second = be_doubles(stiff("LOADS"));
    EXPECT_EQ(second, got);
    base_stresses(1, 0);
    EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 1, 1, 2, 2)),
              "unexpected error Gr 1, Element 1 in 'release_end_forces_3DBEAM'");
    // any other group: the released element condenses with its geometric stiffness
    base_stresses(0, 2);
    make_loads(job.c_str(), 1, 1, 2, 2);
    BaseStressModel table(1);
    table.set_forces(1, 2, N, N);
    std::vector<double> want2(glv[2], 0.0);
    for (int e = 1; e <= 2; ++e) {
        const double x[4] = {0, m.coords[e][0], m.coords[e + 1][0], 0.3};
        const double y[4] = {0, m.coords[e][1], m.coords[e + 1][1], 1.0};
        const double z[4] = {0, m.coords[e][2], m.coords[e + 1][2], 0.4};
        double v[13];
        sw_3DBEAM(v, x, y, z, b.A, kRho, g[0], g[1], g[2], b.E, b.nu, b.Iz, b.Iy, b.It, b.ky, b.kz, 0,
                  e == 1 ? 5 : 0, 1, e, table.get());
        place(want2, {e, e + 1}, {0, 1, 2, 3, 4, 5}, v);
    }
    const std::vector<double> second_order = be_doubles(stiff("LOADS"));
    expect_vector(second_order, want2, "SW, second order");
    double change = 0.0, scale = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        change = std::fmax(change, std::fabs(second_order[i] - got[i]));
        scale = std::fmax(scale, std::fabs(got[i]));
    }
    EXPECT_GT(change, 5e-4 * scale);
    // without base stresses (LoadFlag2ndOrder 1) the table is not read
    make_loads(job.c_str(), 1, 1, 2, 1);
    EXPECT_EQ(be_doubles(stiff("LOADS")), got);

    // the orientation node is an element node like the others
    m.groups[0].elements[1][6] = 5;
    rewrite(m, 1);
    EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 1, 1, 2, 1)), "Element 2 of group 1 refers to undefined node 5");
}

// Element data refused before a dispatcher sees it, after a set-up of the
// sound model (as a re-run of the loads finds the files): each row damages
// the model and assembles one load case (1 SW, 2 CF, 3 RA).
TEST_F(ElementLoadJob, ElementDataAndTypeStops)
{
    const TestModel sound = plane_block();
    build(sound, 3, 2);
    const struct {
        const char *name;
        int lc;
        std::function<void(TestModel &)> damage;
        const char *want;
    } rows[] = {
        {"node above GLV 1", 1, [](TestModel &m) { m.groups[1].elements[0][3] = 6; },
         "Element 1 of group 2 refers to undefined node 6"},
        {"node 0", 2, [](TestModel &m) { m.groups[0].elements[0][4] = 0; },
         "Element 1 of group 1 refers to undefined node 0"},
        {"node without internal number", 3, [](TestModel &m) { m.rem = {0, 1, 2, 3, 4, 0}; },
         "Element 1 of group 2 refers to undefined node 5"},
        {"node without coordinates", 1, [](TestModel &m) { m.coords[3] = {1e20, 1e20, 0}; },
         "Element 1 of group 1 refers to node 3 without coordinates ('sw_element')"},
        {"truss without geometric number", 2, [](TestModel &m) { m.groups[1].elements[0][1] = 0; },
         "Element 1 of group 2 has no geometric values ('cf_element')"},
        {"geometric number above IDX2", 3, [](TestModel &m) { m.groups[1].elements[0][1] = 2; },
         "Element 1 of group 2 has no geometric values ('ra_element')"},
        {"negative geometric position", 1, [](TestModel &m) { m.idx2[1].position = -1; },
         "Element 1 of group 2 has no geometric values ('sw_element')"},
        {"geometric position at the end of GP", 1, [](TestModel &m) { m.idx2[1].position = 1; },
         "Element 1 of group 2 has no geometric values ('sw_element')"},
        {"material number above IDX1", 2, [](TestModel &m) { m.groups[0].elements[0][0] = 2; },
         "Element 1 of group 1 has no material values ('cf_element')"},
        {"negative material position", 3, [](TestModel &m) { m.idx1[1].position = -3; },
         "Element 1 of group 1 has no material values ('ra_element')"},
        {"two material values left", 1, [](TestModel &m) { m.idx1[1].position = 4; },
         "Element 1 of group 1 has no material values ('sw_element')"},
        {"2DPS8 under CF", 2,
         [](TestModel &m) {
             ModelGroup p;
             p.eltype = "2DPS8";
             p.values_per_element = 10;
             p.layout = 8001;
             p.elements.push_back({1, 2, 3, 4, 1, 2, 5, 5, 5, 5});
             m.groups[0] = p;
             m.idx2.push_back(frame_keyword("2DPS8", "G2", 1));
             m.gp.insert(m.gp.end(), 8, 0.1);
         },
         "not implemented element type found"},
        {"2DPSO4 with Q12 = 0 under SW", 1,
         [](TestModel &m) {
             m.groups[0].eltype = "2DPSO4";
             m.mp[2] = 0.0;
         },
         "not implemented element type found"},
        {"2DPSO4 with Q12 = 0 under RA", 3,
         [](TestModel &m) {
             m.groups[0].eltype = "2DPSO4";
             m.mp[2] = 0.0;
         },
         "not implemented element type found"},
        {"2DPSO4 with Q12 = 0 under CF", 2,
         [](TestModel &m) {
             m.groups[0].eltype = "2DPSO4";
             m.mp[2] = 0.0;
         },
         "not implemented element type found"},
        {"2DPSO4 with Q12 != 0 under CF", 2,
         [](TestModel &m) {
             m.groups[0].eltype = "2DPSO4";
             m.mp[2] = 300.0;
         },
         "not implemented element type found"},
        {"spatial type in a plane job", 1, [](TestModel &m) { m.groups[1].eltype = "3DTRUSS"; },
         "Element 1 of group 2 needs three coordinates per node ('sw_element')"},
        {"unknown group type", 1, [](TestModel &m) { m.groups[1].eltype = "4DTRUSS"; }, "undefined element type"},
        {"released beam values without a finite stiffness", 1,
         [](TestModel &m) {
             m.groups[1] = beam_group({{2, 5}});
             m.groups[1].elements[0][5] = 3;
             m.idx2.push_back(frame_keyword("2DBEAM", "G2", 1));
             m.gp.insert(m.gp.end(), {0.0, 0.5, 0.8});   // A = 0 with a shear ratio
             m.groups[1].elements[0][1] = 2;
         },
         "Element 1 of group 2 has beam values without a finite stiffness ('sw_element')"},
    };
    for (const auto &r : rows) {
        TestModel m = sound;
        r.damage(m);
        rewrite(m, 3);
        EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), r.lc, 1, 2, 1)), r.want) << r.name;
    }
    // a material number below 1 is no error: the element gets nothing
    TestModel m = sound;
    m.groups[0].elements[0][0] = 0;
    rewrite(m, 3);
    make_loads(job.c_str(), 1, 1, 2, 1);
    const std::vector<double> only_truss = be_doubles(stiff("LOADS"));
    EXPECT_EQ(only_truss[static_cast<std::size_t>(equation(4, 1) - 1)], 0.0);
    EXPECT_LT(only_truss[static_cast<std::size_t>(equation(5, 1) - 1)], 0.0);
}

// Non-finite load values stop their reader naming the file; an element
// vector that overflows stops where it is added.
TEST_F(ElementLoadJob, NonFiniteLoadInputStops)
{
    const TestModel sound = plane_block();
    build(sound, 3, 2);
    std::string sw1, cf2, ra3;
    make_input_filename(sw1, job, "SW1", 3);
    make_input_filename(cf2, job, "CF2", 3);
    make_input_filename(ra3, job, "RA3", 3);
    const struct {
        int lc;
        std::function<void(TestModel &)> damage;
        std::string want;
    } rows[] = {
        {1, [](TestModel &m) { m.sw[1][1] = std::nan(""); },
         "non-finite value in file '" + sw1 + "' 'ReadSelfweight'"},
        {2, [](TestModel &m) { m.cf[2][4] = INFINITY; }, "non-finite value in file '" + cf2 + "' 'ReadCentrifugal'"},
        {3, [](TestModel &m) { m.ra[3][2] = -INFINITY; }, "non-finite value in file '" + ra3 + "' 'ReadRotAccel'"},
        {1,
         [](TestModel &m) {
             m.mp[2] = 1e300;
             m.sw[1][1] = -1e10;
         },
         "non-finite load in load case 1 at node 3 freedom ' Y' from file '" + sw1 + "' 'assemble_selfweight_loads'"},
    };
    for (const auto &r : rows) {
        TestModel m = sound;
        r.damage(m);
        rewrite(m, 3);
        EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), r.lc, 1, 2, 1)), r.want);
    }
}

// The inline form of a job with self weight gets the load vector of the
// file job, bit for bit; centrifugal loads need files.
TEST_F(ElementLoadJob, InlineSelfWeightIsTheFileJobsVector)
{
    TestModel m = plane_block();
    m.li = {LoadIndices{}, load_flags({3}), load_flags({2})};
    m.ra.clear();
    build(m, 2, 2);
    make_loads(job.c_str(), 1, 1, 2, 1);
    const std::vector<double> file = be_doubles(stiff("LOADS"));

    std::vector<std::int64_t> block(kMemjobSlots, 0);
    InlineModel im(m);
    im.place(block.data());
    GLV g = frame_glv(m, 2);
    g[24] = 2;
    for (int k = 1; k <= 100; ++k)
        block[static_cast<std::size_t>(k) + 1] = g[k];
    run_context.inline_job = 1;
    run_context.memjob = block.data();
    setup(job.c_str(), 0, 10, 0, 1);
    make_loads(job.c_str(), 1, 1, 2, 1);
    auto free_loads = [&] {
        for (int s : {memjob_slot::loads_block, memjob_slot::loads_table})
            private_free(memjob_pointer<void>(block.data(), s));
    };
    const double *const *table = memjob_pointer<double *>(block.data(), memjob_slot::loads_table);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(file.size(), static_cast<std::size_t>(run_context.glv[2]));
    for (std::size_t i = 0; i < file.size(); ++i)
        EXPECT_EQ(std::memcmp(&table[0][i], &file[i], sizeof(double)), 0) << i;
    free_loads();

    EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 2, 1, 2, 1)), "Inline job not possible 'read_centrifugal'");
    free_loads();
    // inline values are checked like the file's
    im.sw[3 + 1] = std::nan("");
    EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 1, 1, 2, 1)),
              "non-finite value of load case 1 in inline job 'read_selfweight'");
    free_loads();
    for (int s : {memjob_slot::skyline, memjob_slot::kcols, memjob_slot::supst, memjob_slot::freelist})
        private_free(memjob_pointer<void>(block.data(), s));
}
