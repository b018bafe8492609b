// Pressures, line loads, temperatures and imposed length changes through
// make_loads: the kernels' vectors at the equations of a renumbered job, the
// faces and records that are reported and skipped (with the same LOADS
// whether the renumbering is stored or not), the matching of beam loads,
// the geometry of the nonlinear increments, and every stop these kinds add.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "loads/element_load_job.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/load_cases.h"
#include "solver/loads/line_loads.h"
#include "solver/loads/pressure_loads.h"
#include "solver/loads/temperature_loads.h"
#include "solver/elements/solid_kernels.h"
#include "solver/elements/trusses_springs.h"
#include "support/static_models.h"

namespace {

constexpr double kE = 2.0e5, kNu = 0.3, kAlpha = 1.2e-5;
const BeamSection kSection{kE, kNu, 4e-3, 8e-6, 5e-6, 1e-5, 0.8, 0.8};

// The spatial job: a unit cube of 3DSOL8 (nodes 1-8, 1-4 on top), 3DBEAMs
// 8-9 and 9-2 (orientation node 10), a 3DTRUSS 4-9; node 11 lies outside
// every element, node 12 has no coordinates (y of 1e19).  Load case 1 pressures, 2 line
// loads, 3 temperatures, 4 imposed length changes.
TestModel space_job()
{
    TestModel m;
    m.dim = 3;
    m.coords = {NodeTriple{}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0},
                {1, 0, 0},    {3, 0, 0}, {3, 0, 5}, {5, 5, 5}, {0, 1e19, 0}};
    m.idx1 = {KeywordEntry{}, frame_keyword("3DSOL8", "M1", 0)};
    m.mp = {kE, kNu, 0.0, kAlpha, 0.0, 0.0};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DBEAM", "G1", 0), frame_keyword("3DTRUSS", "G2", 6)};
    m.gp = {kSection.A, kSection.Iz, kSection.Iy, kSection.It, kSection.ky, kSection.kz, 0.02};
    ModelGroup hexa;
    hexa.eltype = "3DSOL8";
    hexa.values_per_element = 10;
    hexa.layout = 8001;
    hexa.elements.push_back({1, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    m.groups.push_back(hexa);
    m.groups.push_back(beam_group_3d({{8, 9, 10}, {9, 2, 10}}));
    ModelGroup truss;
    truss.eltype = "3DTRUSS";
    truss.values_per_element = 4;
    truss.layout = 2001;
    truss.elements.push_back({1, 2, 4, 9});
    truss.elements.push_back({1, 2, 3, 9});
    m.groups.push_back(truss);
    m.rem = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0};
    m.sup = {SuppressionRecord{}, support(7, {0, 1, 2})};
    m.li = {LoadIndices{}, load_flags({4}), load_flags({5}), load_flags({6}), load_flags({8})};
    m.p[1] = {FaceLoadRecord{},
              face_load("3DSOL8", 1, {1, 2, 3, 4}, {1, 2, 3, 4}),
              face_load("3DSOL8", 13, {5, 6, 11, 8}, {1, 1, 1, 1}),    // node 11 outside every element
              face_load("3DSOL8", 2, {5, 6, 7}, {2, 2, 5}),
              face_load("3DSOL8", 10, {1, 5, 10}, {1, 1, 1})};        // node 10 carries no freedom
    m.line[2] = {FaceLoadRecord{},
                 face_load("3DBEAM", 5, {9, 8}, {2, 3}),          // the beam 8-9, listed from node 9
                 face_load("3DTRUSS", 9, {4, 9}, {1.5, 1.5}),
                 face_load("3DBEAM", 4, {8, 2}, {1, 1}),          // no beam 8-2
                 face_load("3DSOL8", 6, {1, 2, 11}, {1, 2}),      // reference node 11
                 face_load("3DSOL8", 3, {1, 13}, {1, 1}),         // node 13 beyond the model
                 face_load("3DSOL8", 7, {1, 2, 12}, {1, 1}),      // reference node without coordinates
                 face_load("3DBEAM", 13, {2, 9, 7}, {0.5, -1})};  // the beam 9-2, a local moment
    m.temp[3] = {0.0, 10.0, 20.0, 30.0, 40.0, 50.0};
    m.idl[4] = {ImposedLength{}, {3, 1, 0.002}, {3, 1, 0.004}, {3, 0, 1.0}, {3, 3, 1.0}, {2, 1, 1.0},
                {9, 1, 1.0}, {3, 2, -0.001}};
    return m;
}

struct FaceLoads : ElementLoadJob {
    // x, y, z [1..n] of the input nodes.
    void gather(const TestModel &m, const std::vector<int> &nodes, double *x, double *y, double *z)
    {
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const NodeTriple &c = m.coords[static_cast<std::size_t>(nodes[k])];
            x[k + 1] = c[0];
            y[k + 1] = c[1];
            z[k + 1] = c[2];
        }
    }
    // The coordinates by input node, d per node.
    std::vector<double> by_node(const TestModel &m, int d)
    {
        std::vector<double> c(1, 0.0);
        for (std::size_t n = 1; n < m.coords.size(); ++n)
            for (int k = 0; k < d; ++k)
                c.push_back(m.coords[n][static_cast<std::size_t>(k)]);
        return c;
    }
};

} // namespace

// The vectors of every kind are their kernels' at the equations of the
// element or face nodes; faces and records that cannot be loaded print
// their lines and add nothing; the LOADS file is the same with the stored
// renumbering (entry 0 for the nodes outside) and without one.
TEST_F(FaceLoads, SpatialJobOfEveryKind)
{
    const TestModel m = space_job();
    build(m, 4, 3);
    const std::vector<std::vector<double>> slots = loads();
    ASSERT_EQ(slots.size(), 4u);
    const std::string log = messages();
    const std::size_t n = static_cast<std::size_t>(glv[2]);
    const std::vector<int> xyz = {0, 1, 2}, all6 = {0, 1, 2, 3, 4, 5};
    double x[9], y[9], z[9], v[25];

    // -- pressures: faces 1 and 3; 2 and 4 reported --
    std::vector<double> want(n, 0.0);
    gather(m, {1, 2, 3, 4}, x, y, z);
    const double p1[4] = {1, 2, 3, 4}, p3[3] = {2, 2, 5};
    ASSERT_TRUE(sw_3DSOL_4(v, x, y, z, p1, 1));
    place(want, {1, 2, 3, 4}, xyz, v);
    gather(m, {5, 6, 7}, x, y, z);
    ASSERT_TRUE(sw_3DSOL_3(v, x, y, z, p3, 2));
    place(want, {5, 6, 7}, xyz, v);
    expect_vector(slots[0], want, "P");
    EXPECT_NE(log.find("Node 11 of pressure face 2 loadcase 1 not active, this face ignored !!\n"), std::string::npos);
    EXPECT_NE(log.find("Node 10 of pressure face 4 loadcase 1 not active, this face ignored !!\n"), std::string::npos);

    // -- line loads: records 1, 2, 4 and 7 --
    run_context.glv[24] = 3;
    const std::vector<double> coords = by_node(m, 3);
    want.assign(n, 0.0);
    auto line = [&](int record, const std::vector<int> &face, const std::int32_t *beam, int group, int element,
                    const std::vector<int> &nodes, const std::vector<int> &dirs) {
        const FaceLoadRecord &r = m.line.at(2)[static_cast<std::size_t>(record)];
        std::int32_t f[4] = {0, 0, 0, 0};
        for (std::size_t k = 0; k < face.size(); ++k)
            f[k + 1] = face[k];
        const double MP[2] = {kE, kNu};
        const double *GP = m.gp.data();
        std::int32_t flag = 0;
        ll_element(v, &flag, f, static_cast<int>(face.size()), 2, MP, GP, beam, 0, 0, r.name, r.face_kind,
                   coords.data(), 3, r.value, group, element, nullptr);
        ASSERT_EQ(flag, 1) << record;
        place(want, nodes, dirs, v);
    };
    const std::int32_t beam1[4] = {0, 8, 9, 10}, beam2[4] = {0, 9, 2, 10};
    line(1, {9, 8}, beam1, 2, 1, {8, 9}, all6);
    line(2, {4, 9}, nullptr, 0, 0, {4, 9}, xyz);
    line(4, {1, 2, 11}, nullptr, 0, 0, {1, 2}, xyz);
    line(7, {2, 9, 7}, beam2, 2, 2, {9, 2}, all6);
    expect_vector(slots[1], want, "LINE");
    EXPECT_NE(log.find("Line load Nr. 3 not valid, this face ignored\n"), std::string::npos);
    EXPECT_NE(log.find("Line load face 5 load case 2 not valid, this face ignored !!\n"), std::string::npos);
    EXPECT_NE(log.find("Node 12 of line load face 6 load case 2 not defined, this face ignored !!\n"),
              std::string::npos);

    // -- temperatures: values for nodes 1 to 5, the rest 0 --
    EXPECT_NE(log.find("WARNING: less temperature loads than node numbers -- missing temperatures set to ZERO\n"),
              std::string::npos);
    want.assign(n, 0.0);
    const double T[13] = {0, 10, 20, 30, 40, 50, 0, 0, 0, 0, 0, 0, 0};
    gather(m, {1, 2, 3, 4, 5, 6, 7, 8}, x, y, z);
    double ca, cb, c;
    solid_material_factors(kE, kNu, &ca, &cb, &c);
    th_3DSOL8(v, x, y, z, T, kAlpha, kE / (1 - 2 * kNu), ca, cb, c);
    place(want, {1, 2, 3, 4, 5, 6, 7, 8}, xyz, v);
    for (const auto &e : {std::array<int, 2>{8, 9}, std::array<int, 2>{9, 2}}) {
        gather(m, {e[0], e[1]}, x, y, z);
        const double Tb[3] = {0, T[e[0]], T[e[1]]};
        th_3DBEAM(v, x, y, z, Tb, kSection.A, kE, kAlpha);
        place(want, {e[0], e[1]}, all6, v);
    }
    for (const auto &e : {std::array<int, 2>{4, 9}, std::array<int, 2>{3, 9}}) {
        gather(m, {e[0], e[1]}, x, y, z);
        const double Tb[3] = {0, T[e[0]], T[e[1]]};
        th_3DTRUSS(v, x, y, z, Tb, 0.02, kE, kAlpha);
        place(want, {e[0], e[1]}, xyz, v);
    }
    expect_vector(slots[2], want, "TEMP");

    // -- imposed length changes: the later record of truss 1, truss 2 --
    want.assign(n, 0.0);
    gather(m, {4, 9}, x, y, z);
    idl_3DTRUSS(v, x, y, z, 0.02, kE, 0.004);
    place(want, {4, 9}, xyz, v);
    gather(m, {3, 9}, x, y, z);
    idl_3DTRUSS(v, x, y, z, 0.02, kE, -0.001);
    place(want, {3, 9}, xyz, v);
    expect_vector(slots[3], want, "IDL");

    // -- the same LOADS without a stored renumbering (the identity) --
    const std::vector<unsigned char> stored = read_file_bytes(stiff("LOADS"));
    TestModel identity = m;
    identity.rem.clear();
    job = tmp.path + "/identity";
    build(identity, 4, 3);
    make_loads(job.c_str(), 0, 1, 1, 0);
    EXPECT_EQ(read_file_bytes(stiff("LOADS")), stored);
}

// A plane job: the imposed length of the 2DTRUSS of length 2 along x with
// E A = 1000 and dl = 0.01 is (-5, 0, 5, 0); line loads on a beam matched
// in either node order, with its release, on a plane element's edge and on
// the truss; a beam load whose two nodes join no beam is reported once.
TEST_F(FaceLoads, PlaneJobOfLineLoadsAndImposedLength)
{
    TestModel m;
    m.dim = 2;
    m.coords = {NodeTriple{}, {0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {4, 1, 0}, {4, 2, 0}, {3, 2, 0}, {5, 0, 0}};
    m.idx1 = {KeywordEntry{}, frame_keyword("2DTRUSS", "M1", 0)};
    m.mp = {1000.0, 0.3, 0.0, 0.0, 0.0, 0.0};
    m.idx2 = {KeywordEntry{}, frame_keyword("2DTRUSS", "G1", 0), frame_keyword("2DBEAM", "G2", 1)};
    m.gp = {1.0, 0.05, 1e-3, 0.0};
    ModelGroup t = truss_group({{1, 2}});
    t.elements[0][1] = 1;
    m.groups.push_back(t);
    ModelGroup b = beam_group({{2, 3}, {3, 7}});
    for (auto &row : b.elements)
        row[1] = 2;
    b.elements[0][5] = 3;   // released at node 3
    m.groups.push_back(b);
    ModelGroup q;
    q.eltype = "2DPN4";
    q.values_per_element = 6;
    q.layout = 4001;
    q.elements.push_back({1, 0, 3, 4, 5, 6});
    m.groups.push_back(q);
    m.rem = {0, 7, 6, 5, 4, 3, 2, 1};
    m.sup = {SuppressionRecord{}, support(1, {0, 1}), support(7, {0, 1, 5})};
    m.li = {LoadIndices{}, load_flags({8}), load_flags({5})};
    m.idl[1] = {ImposedLength{}, {1, 1, 0.01}};
    m.line[2] = {FaceLoadRecord{},
                 face_load("2DBEAM", 4, {3, 2}, {-2, -5}),   // beam 2-3 from its node 2
                 face_load("2DBEAM", 17, {3, 7}, {1, 3}),
                 face_load("2DPN4", 1, {4, 5}, {2, 2}),
                 face_load("2DTRUSS", 4, {1, 2}, {1, 0}),
                 face_load("2DBEAM", 3, {2, 7}, {1, 1})};    // no beam 2-7
    build(m, 2, 2);
    const std::vector<std::vector<double>> slots = loads();
    const std::size_t n = static_cast<std::size_t>(glv[2]);
    std::vector<double> want(n, 0.0);
    const double f[5] = {0, -5, 0, 5, 0};
    place(want, {1, 2}, {0, 1}, f);
    expect_vector(slots[0], want, "IDL");

    run_context.glv[24] = 2;
    want.assign(n, 0.0);
    double v[7];
    const double x23[3] = {0, 2, 3}, y23[3] = {0, 0, 1};
    const double c1[2] = {0, -5}, c2[2] = {0, -2};   // the values at the beam's nodes 2 and 3
    ll_2DBEAM(v, x23, y23, 1000.0, 0.3, 0.05, 1e-3, 0.0, 0, 3, c1, c2, 4);
    place(want, {2, 3}, {0, 1, 5}, v);
    const double x37[3] = {0, 3, 5}, y37[3] = {0, 1, 0}, m1[2] = {1, 0}, m2[2] = {3, 0};
    ll_2DBEAM(v, x37, y37, 1000.0, 0.3, 0.05, 1e-3, 0.0, 0, 0, m1, m2, 17);
    place(want, {3, 7}, {0, 1, 5}, v);
    const double x45[3] = {0, 4, 4}, y45[3] = {0, 1, 2}, q2[2] = {2, 2};
    ll_2DF_2(v, x45, y45, q2, 1);
    place(want, {4, 5}, {0, 1}, v);
    const double x12[3] = {0, 0, 2}, y12[3] = {0, 0, 0}, q4[2] = {1, 0};
    ll_2DF_2(v, x12, y12, q4, 4);
    place(want, {1, 2}, {0, 1}, v);
    expect_vector(slots[1], want, "LINE");
    const std::string log = messages();
    EXPECT_EQ(count_of(log, "Line load Nr. 5 not valid, this face ignored\n"), 1);
    EXPECT_EQ(count_of(log, "of line load face"), 0);
}

// The pressures of a nonlinear increment act on the geometry "-prf" names:
// the initial coordinates with 1, the current ones (COORT of the increment
// folder) with 2; line loads refuse follower loads.
TEST_F(FaceLoads, IncrementGeometryOfPressures)
{
    TestModel m = space_job();
    m.li = {LoadIndices{}, load_flags({4}), load_flags({5})};
    m.p[1].resize(2);   // face 1 only
    build(m, 2, 3);
    // the current coordinates: every node moved, in input order
    FileBody moved(2);   // big-endian, no header
    for (std::size_t k = 1; k < m.coords.size(); ++k)
        for (int c = 0; c < 3; ++c)
            moved.f64(m.coords[k][static_cast<std::size_t>(c)] * (1.0 + 0.1 * c) + 0.5);
    make_incr_loadcase_dir(job.c_str(), 1);
    std::string coort;
    make_incr_filename(coort, job, 1, "COORT", 3);
    write_file_bytes(coort, std::string(moved.bytes().begin(), moved.bytes().end()));
    double x[5], y[5], z[5], v[13];
    const double p[4] = {1, 2, 3, 4};
    for (std::int32_t prf : {1, 2}) {
        SCOPED_TRACE("-prf " + std::to_string(prf));
        solver_options.prf = prf;
        make_loads(job.c_str(), 1, 1, 3, 0);
        std::string path;
        make_incr_filename(path, job, 1, "ELOADS0", 3);
        const std::vector<double> got = be_doubles(path);
        for (int k = 1; k <= 4; ++k) {
            const NodeTriple &c = m.coords[static_cast<std::size_t>(k)];
            x[k] = prf == 1 ? c[0] : c[0] + 0.5;
            y[k] = prf == 1 ? c[1] : c[1] * 1.1 + 0.5;
            z[k] = prf == 1 ? c[2] : c[2] * 1.2 + 0.5;
        }
        ASSERT_TRUE(sw_3DSOL_4(v, x, y, z, p, 1));
        std::vector<double> want(static_cast<std::size_t>(glv[2]), 0.0);
        place(want, {1, 2, 3, 4}, {0, 1, 2}, v);
        expect_vector(got, want, "P");
    }
    EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 2, 1, 3, 0)), "LoadFlag 2 for lineloads not yet implemented");
}

// Every stop the pressure, line, temperature and imposed-length kinds add,
// on model files changed after the set-up as a re-run finds them.
TEST_F(FaceLoads, StopsOfTheNewKinds)
{
    struct Case {
        const char *what;
        std::function<void(TestModel &)> change;
        const char *message;
    };
    auto pressure = [](FaceLoadRecord r) {
        return [r](TestModel &m) {
            m.li[1] = load_flags({4});
            m.p[1] = {FaceLoadRecord{}, r};
        };
    };
    auto line = [](FaceLoadRecord r) {
        return [r](TestModel &m) {
            m.li[1] = load_flags({5});
            m.line[1] = {FaceLoadRecord{}, r};
        };
    };
    const Case cases[] = {
        {"a 4-node face on a line", pressure(face_load("3DSOL8", 1, {1, 2, 1, 2}, {1, 1, 1, 1})),
         "Pressure face 1 loadcase 1 has no normal ('sw_3DSOL_4')"},
        {"a projected load on a 3-node face on a line", pressure(face_load("3DSOL8", 16, {1, 2, 1}, {1, 1, 1})),
         "Pressure face 1 loadcase 1 has no normal ('sw_3DSOL_3')"},
        {"PLX4 on a face with coincident nodes 1, 2", pressure(face_load("3DSOL6", 20, {1, 1, 3, 4}, {1, 1, 1, 1})),
         "Pressure face 1 loadcase 1 has no normal ('sw_3DSOL_4')"},
        {"PLX3 on a 3DSOL4 face", pressure(face_load("3DSOL4", 20, {1, 2, 3, 4}, {1, 1, 1, 1})),
         "Invalid pressure face found"},
        {"PN4 on a shell face with collinear nodes", pressure(face_load("3DSH4", 1, {1, 2, 1, 2}, {1, 1, 1, 1})),
         "message from 'sw_3DSH_4': invalid local axes"},
        {"a projected edge load on a 3DSOL8 edge of zero length", line(face_load("3DSOL8", 11, {1, 1}, {1, 1})),
         "error in 'll_3DF_2': line load with ZERO length"},
        {"LLX2 with the reference node on the beam's line", line(face_load("3DBEAM", 6, {8, 9, 7}, {1, 1})),
         "error in 'load_3D_components': nodes 1,2,3 collinear"},
        {"a line load on a 3DSOL20 edge", line(face_load("3DSOL20", 3, {1, 2}, {1, 1})),
         "Invalid line load face found"},
        {"a matched beam without material values",
         [](TestModel &m) {
             m.li[1] = load_flags({5});
             m.line[1] = {FaceLoadRecord{}, face_load("3DBEAM", 3, {8, 9}, {1, 1})};
             m.groups[1].elements[0][0] = 0;
         },
         "Element 1 of group 2 has no material values ('ll_element')"},
        {"a matched beam without geometric values",
         [](TestModel &m) {
             m.li[1] = load_flags({5});
             m.line[1] = {FaceLoadRecord{}, face_load("3DBEAM", 3, {9, 2}, {1, 1})};
             m.groups[1].elements[1][1] = 3;   // beyond IDX2
         },
         "Element 2 of group 2 has no geometric values ('ll_element')"},
        {"a matched beam whose orientation node is outside the model",
         [](TestModel &m) {
             m.li[1] = load_flags({5});
             m.line[1] = {FaceLoadRecord{}, face_load("3DBEAM", 3, {9, 2}, {1, 1})};
             m.groups[1].elements[1][6] = 14;
         },
         "Element 2 of group 2 refers to undefined node 14"},
        {"a temperature element without its expansion coefficient",
         [](TestModel &m) {
             m.li[1] = load_flags({6});
             m.temp[1] = {0.0, 1.0};
             m.mp.resize(3);
             m.gp.clear();
             m.idx2.clear();
             m.groups.resize(1);
         },
         "Element 1 of group 1 has no material values ('th_element')"},
        {"2DPSO4 under a temperature load",
         [](TestModel &m) {
             m.li[1] = load_flags({6});
             m.temp[1] = {0.0, 1.0};
             m.groups[0].eltype = "2DPSO4";
             m.groups[0].layout = 4001;
             m.groups[0].elements[0].resize(6);
             m.groups[0].values_per_element = 6;
             m.groups.resize(1);
         },
         "not implemented element type found"},
    };
    const TestModel base = space_job();
    build(base, 4, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestModel m = base;
        c.change(m);
        rewrite(m, 4);
        EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 0, 1, 1, 0)), c.message);
    }
    // the plane and axisymmetric stops: a zero-length edge and a zero-length pressure edge
    TestModel plane;
    plane.dim = 2;
    plane.coords = {NodeTriple{}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    plane.idx1 = {KeywordEntry{}, frame_keyword("AXSOL4", "M1", 0)};
    plane.mp = {kE, kNu, 0.0, kAlpha, 0.0, 0.0};
    ModelGroup q;
    q.eltype = "AXSOL4";
    q.values_per_element = 6;
    q.layout = 4001;
    q.elements.push_back({1, 0, 1, 2, 3, 4});
    plane.groups.push_back(q);
    plane.sup = {SuppressionRecord{}, support(1, {0, 1})};
    plane.li = {LoadIndices{}, load_flags({4})};
    plane.p[1] = {FaceLoadRecord{}, face_load("AXSOL4", 3, {2, 2}, {1, 1})};
    job = tmp.path + "/plane";
    build(plane, 1, 1);
    EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 0, 1, 1, 0)),
              "Pressure face 1 loadcase 1 has ZERO length ('sw_AXSOL_2')");
    plane.groups[0].eltype = "2DPN4";
    plane.li[1] = load_flags({5});
    plane.p.clear();
    plane.line[1] = {FaceLoadRecord{}, face_load("2DPN4", 1, {3, 3}, {1, 1})};
    build(plane, 1, 2);
    EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 0, 1, 1, 0)), "error in 'll_2DF_2': line load with ZERO length");
}
