// Lumped mass set-up: the mass vector of a small job (a shell, a beam, a
// spring without material, a massless material, an auxiliary group,
// renumbered nodes, a node without rotation about z, nodal masses) against
// the hand sum of the element and nodal masses per freedom, in data
// versions 2 and 3 and in an inline run; nodal masses in plane and
// axisymmetric jobs and none without the GLV 26 flag; rotational masses
// with "-rotm"; both hexahedra by one routine; the per-type dispatch rules;
// the full-disk stop.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/error_routine.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/elements/mass_setup.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/model_records.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"
#include "support/job_writer.h"
#include "support/model_writer.h"

namespace {

// One group of the job: type, values per element, layout, element rows.
struct Group {
    std::string eltype;
    std::int32_t vpe, layout;
    std::vector<std::vector<std::int32_t>> rows;
};

// The job of the set-up tests, in input node numbers.
struct MassJob {
    std::vector<NodeTriple> coords = {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0},
                                      {0, 1, 0}, {2, 0, 3}, {3, 0, 3}};                  // nodes 1..6
    std::vector<std::int32_t> rem = {0, 3, 1, 2, 6, 4, 5};                              // input -> internal
    std::vector<Group> groups = {
        {"3DSH4", 6, 4001, {{1, 1, 1, 2, 3, 4}}},             // rho t A = 7.85 x 0.1 x 2
        {"3DBEAM", 7, 2002, {{1, 2, 2, 0, 5, 0, 1}}},         // L = 3, A = 0.01
        {"3DSPTRAN", 4, 2001, {{0, 0, 5, 6}}},                // no material: massless
        {"3DSH3", 5, 3001, {{2, 3, 1, 2, 5}}},                // density 0: massless
        {"DUMMY", 3, 1001, {{0, 0, 1}}},                      // auxiliary: skipped
    };
    std::vector<double> mp = {210000, 0.3, 7.85, 1.2e-5, 0, 0, 210000, 0.3, 0.0, 0, 0, 0};
    std::vector<double> gp = {0.1, 0.1, 0.1, 0.1, 0.01, 1e-5, 2e-5, 3e-5, 0, 0, 0.1, 0.1, 0.1};
    std::vector<std::int32_t> mat_pos = {0, 6}, geo_pos = {0, 4, 10};
    std::vector<NodalMassRecord> nmass = {{0, 0, {0, 0, 0}}, {6, 2.0, {0.0, 0.0, 0.5}}, {1, 1.0, {0.1, 0.2, 0.3}}};
    // free list by internal number: internal 2 has no rz, internal 5 only
    // translations; a suppressed freedom (code 2) keeps its equation
    std::vector<FreelistEntry> freelist = {{0, {0, 0, 0, 0, 0, 0}},  {1, {1, 1, 1, 1, 1, 1}},
                                           {7, {1, 1, 1, 1, 1, 0}},  {12, {1, 1, 2, 1, 1, 1}},
                                           {18, {1, 1, 1, 1, 1, 1}}, {24, {1, 1, 1, 0, 0, 0}},
                                           {27, {1, 1, 1, 1, 1, 1}}};
    std::int32_t n = 32;
    std::int32_t dim = 3;   // GLV 24: 3 spatial, 2 plane, 1 axisymmetric
    std::int32_t nodal_masses = 1;   // GLV 26: 1 when the job has NMASS

    GLV glv() const
    {
        GLV g;
        g[1] = static_cast<std::int32_t>(coords.size()) - 1;
        g[2] = n;
        g[24] = dim;
        g[26] = nodal_masses;
        g[30] = static_cast<std::int32_t>(mp.size());
        g[31] = static_cast<std::int32_t>(gp.size());
        g[52] = static_cast<std::int32_t>(groups.size());
        g[71] = static_cast<std::int32_t>(mat_pos.size());
        g[72] = static_cast<std::int32_t>(geo_pos.size());
        return g;
    }
    std::vector<KeywordEntry> keywords(const std::vector<std::int32_t> &pos, const char *word) const
    {
        std::vector<KeywordEntry> rows(pos.size() + 1, KeywordEntry{});
        for (std::size_t i = 0; i < pos.size(); ++i) {
            std::snprintf(rows[i + 1].eltype, sizeof rows[i + 1].eltype, "%s", "ANY");
            const std::string kw = word + std::to_string(i + 1);   // "MAT1", "GEO2", ...
            std::memcpy(rows[i + 1].keyword, kw.c_str(), kw.size() + 1);
            rows[i + 1].position = pos[i];
        }
        return rows;
    }
    // The expected vector, equation by equation, from the closed-form masses.
    std::vector<double> expected() const
    {
        std::vector<double> m(n + 1, 0.0);
        const double shell = 7.85 * 0.1 * 2.0 / 4.0, beam = 3.0 * 0.01 * 7.85 / 2.0;
        auto add = [&](int input, int j, double v) {
            const FreelistEntry &e = freelist[rem[input]];
            m[freelist_equation(e, j)] += v;
        };
        for (int node : {1, 2, 3, 4})
            for (int j = 0; j < 3; ++j)
                add(node, j, shell);
        for (int node : {2, 5})
            for (int j = 0; j < 3; ++j)
                add(node, j, beam);
        for (int j = 0; j < 3; ++j) {
            add(6, j, 2.0);
            add(1, j, 1.0);
            add(1, 3 + j, 0.1 * (j + 1));
        }
        return m;
    }
};

struct MassSetup : ::testing::Test {
    TempFolder tmp;
    std::string job = tmp.path + "/job";
    std::FILE *console = nullptr;

    void SetUp() override
    {
        run_context = RunContext{};
        solver_options = SolverOptions{};
        set_error_routine(solver_error_routine);
        console = std::tmpfile();
        run_context.console_out = console;
    }
    void TearDown() override
    {
        set_error_routine(nullptr);
        run_context = RunContext{};
        solver_options = SolverOptions{};
        std::fclose(console);
    }
    std::string console_text()
    {
        std::fflush(console);
        std::rewind(console);
        std::string s;
        char buf[512];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, console)) > 0)
            s.append(buf, got);
        return s;
    }

    // Writes the job's files afresh (an earlier job's removed) in version v.
    void rewrite_files(const MassJob &mj, std::int32_t version)
    {
        std::filesystem::remove_all(job);
        write_files(mj, version);
    }

    // Writes mj afresh in version 3 and returns the message setup_mass
    // stops with, or "(no stop)".
    std::string setup_stop(const MassJob &mj)
    {
        rewrite_files(mj, 3);
        try {
            setup_mass(job.c_str());
        } catch (const SolverStop &s) {
            return s.message;
        }
        return "(no stop)";
    }

    // Writes the job's files in version 2 or 3 and the free list.
    void write_files(const MassJob &mj, std::int32_t version)
    {
        JobWriter w(job, version);
        run_context.data_version = version;
        w.write_glv(mj.glv());
        run_context.glv = mj.glv();
        FileBody cr(version);
        const std::int32_t per_node = mj.dim == 3 ? 3 : 2;
        if (version != 2) {
            cr.i32(per_node);
            cr.i32(static_cast<std::int32_t>(mj.coords.size() - 1));
        }
        for (std::size_t k = 1; k < mj.coords.size(); ++k)
            for (std::int32_t c = 0; c < per_node; ++c)
                cr.f64(mj.coords[k][c]);
        w.add_input_file("CR", content_type::CR, cr);
        w.add_input_file("REM", content_type::REM, encode_renumbering(mj.rem, version));
        for (std::size_t g = 0; g < mj.groups.size(); ++g) {
            ModelGroup mg;
            mg.eltype = mj.groups[g].eltype;
            mg.values_per_element = mj.groups[g].vpe;
            mg.layout = mj.groups[g].layout;
            mg.elements = mj.groups[g].rows;
            w.add_input_file("E" + std::to_string(g + 1), content_type::E, encode_group(mg, version));
        }
        w.add_input_file("IDX1", content_type::IDX1, encode_keywords(mj.keywords(mj.mat_pos, "MAT"), version));
        w.add_input_file("IDX2", content_type::IDX2, encode_keywords(mj.keywords(mj.geo_pos, "GEO"), version));
        w.add_input_file("MP", content_type::MP, encode_properties(mj.mp, version));
        w.add_input_file("GP", content_type::GP, encode_properties(mj.gp, version));
        const std::int32_t nodes = static_cast<std::int32_t>(mj.coords.size()) - 1;
        w.add_input_file("NMASS", content_type::NMASS, encode_nodal_masses(mj.nmass, nodes, version));
        std::filesystem::create_directories(job + "/stiff");
        write_freelist(job.c_str(), mj.freelist.data(), nodes, 1, version);
    }

    std::vector<double> read_mass_file(std::int32_t version, std::int32_t n)
    {
        std::string path;
        make_stiff_filename(path, job, "MASS", version);
        const std::vector<unsigned char> bytes = read_file_bytes(path);
        EXPECT_EQ(bytes.size(), 8u * n);
        std::vector<double> m(n + 1, 0.0);
        for (std::int32_t k = 1; k <= n && 8u * k <= bytes.size(); ++k) {
            std::uint64_t u = 0;
            for (int b = 0; b < 8; ++b)
                u = (u << 8) | bytes[8 * (k - 1) + b];
            std::memcpy(&m[k], &u, 8);
        }
        return m;
    }
};

void expect_vectors_near(const std::vector<double> &got, const std::vector<double> &want, const char *what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 1; k < want.size(); ++k)
        EXPECT_NEAR(got[k], want[k], 1e-12) << what << ", equation " << k;
}

}  // namespace

TEST_F(MassSetup, MassFileHoldsTheSumOfElementAndNodalMassesPerFreedom)
{
    const MassJob mj;
    for (std::int32_t version : {3, 2}) {
        rewrite_files(mj, version);
        EXPECT_EQ(setup_mass(job.c_str()), 0);
        expect_vectors_near(read_mass_file(version, mj.n), mj.expected(),
                            version == 2 ? "version 2" : "version 3");
        const std::string out = console_text();
        EXPECT_NE(out.find("\nErstellung der Massenmatrix:\n"), std::string::npos);
        EXPECT_NE(out.find("node 6 freedom 'RZ' not defined -- mass ignored\n"), std::string::npos) << out;
    }
}

TEST_F(MassSetup, InlineRunKeepsTheVectorInTheBlockAndReplacesAnEarlierOne)
{
    const MassJob mj;
    std::vector<std::int64_t> block(kMemjobSlots, 0);
    run_context.inline_job = 1;
    run_context.memjob = block.data();
    run_context.data_version = 3;
    // -- the model in the block --
    const GLV glv = mj.glv();
    write_global_variables(job, glv, 3);
    std::vector<MemjobGroupEntry> groups(mj.groups.size() + 1, MemjobGroupEntry{});
    std::vector<std::vector<std::int32_t>> rows(mj.groups.size() + 1);
    for (std::size_t g = 1; g <= mj.groups.size(); ++g) {
        const Group &src = mj.groups[g - 1];
        std::snprintf(groups[g].type_name, sizeof groups[g].type_name, "%s", src.eltype.c_str());
        groups[g].element_count = static_cast<std::int32_t>(src.rows.size());
        groups[g].values_per_element = src.vpe;
        groups[g].header[0] = src.layout;
        rows[g].assign((src.rows.size() + 1) * 26, 0);
        for (std::size_t e = 0; e < src.rows.size(); ++e)
            for (std::size_t v = 0; v < src.rows[e].size(); ++v)
                rows[g][(e + 1) * 26 + v + 1] = src.rows[e][v];
        groups[g].rows = rows[g].data();
    }
    std::vector<double> mp = mj.mp, gp = mj.gp;
    std::vector<KeywordEntry> idx1 = mj.keywords(mj.mat_pos, "MAT"), idx2 = mj.keywords(mj.geo_pos, "GEO");
    std::vector<NodeTriple> coords = mj.coords;
    std::vector<std::int32_t> rem = mj.rem;
    // nodal masses: node i at place i, for 7 nodes (node 7 is not a node)
    std::vector<double> nmass(4 * 8, 0.0);
    nmass[4 * 6] = 2.0;
    nmass[4 * 6 + 3] = 0.5;
    nmass[4 * 1] = 1.0;
    nmass[4 * 1 + 1] = 0.1;
    nmass[4 * 1 + 2] = 0.2;
    nmass[4 * 1 + 3] = 0.3;
    nmass[4 * 7] = 9.0;
    namespace slot = memjob_slot;
    memjob_set_pointer(block.data(), slot::groups, groups.data());
    block[slot::mp_count] = static_cast<std::int64_t>(mp.size());
    memjob_set_pointer(block.data(), slot::mp, mp.data());
    block[slot::gp_count] = static_cast<std::int64_t>(gp.size());
    memjob_set_pointer(block.data(), slot::gp, gp.data());
    memjob_set_pointer(block.data(), slot::idx1, idx1.data());
    memjob_set_pointer(block.data(), slot::idx2, idx2.data());
    memjob_set_pointer(block.data(), slot::cr, coords.data());
    block[slot::rem_count] = 6;
    memjob_set_pointer(block.data(), slot::rem, rem.data());
    block[slot::nmass_nodes] = 7;
    memjob_set_pointer(block.data(), slot::nmass, nmass.data());
    write_freelist(job.c_str(), mj.freelist.data(), 6, 1, 3);
    // an earlier mass vector, which the set-up frees
    block[slot::mass_count] = 5;
    memjob_set_pointer(block.data(), slot::mass, private_calloc(6, sizeof(double)));

    EXPECT_EQ(setup_mass(job.c_str()), 0);
    ASSERT_EQ(block[slot::mass_count], mj.n);
    const double *v = memjob_pointer<const double>(block.data(), slot::mass);
    ASSERT_NE(v, nullptr);
    expect_vectors_near(std::vector<double>(v, v + mj.n + 1), mj.expected(), "inline");
    EXPECT_FALSE(std::filesystem::exists(job + "/stiff/MASS"));
    const std::string out = console_text();
    EXPECT_NE(out.find("node 7 not defined -- mass ignored\n"), std::string::npos) << out;
    EXPECT_NE(out.find("node 6 freedom 'RZ' not defined -- mass ignored\n"), std::string::npos) << out;

    // the block's arrays belong to the caller
    private_free(memjob_pointer<double>(block.data(), slot::mass));
    private_free(memjob_pointer<FreelistEntry>(block.data(), slot::freelist));
}

TEST_F(MassSetup, PlaneAndAxisymmetricJobsPutTheNodalMassOnTheTwoTranslationsOnly)
{
    // a truss of length 2 (A = 0.01, rho 7.85: 0.0785 per translation of
    // its nodes) whose nodes carry ux and uy; nodal masses m at nodes 1 and
    // 2 go to ux and uy, never to uz (no message for it); a rotational mass
    // about x at node 1 and about z at node 2 is reported with the plane or
    // the axisymmetric freedom name
    struct Case {
        std::int32_t dim;
        const char *name, *rx, *rz, *third;
    };
    const Case cases[] = {{2, "plane", "RX", "RZ", " Z"}, {1, "axisymmetric", "RR", "RH", " H"}};
    for (const auto &c : cases) {
        MassJob mj;
        mj.dim = c.dim;
        mj.coords = {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}};
        mj.rem = {0, 1, 2};
        mj.groups = {{"2DTRUSS", 4, 2001, {{1, 1, 1, 2}}}};
        mj.mp = {210000, 0.3, 7.85, 0, 0, 0};
        mj.gp = {0.01};
        mj.mat_pos = {0};
        mj.geo_pos = {0};
        mj.nmass = {{0, 0, {0, 0, 0}}, {2, 2.0, {0.0, 0.0, 0.5}}, {1, 1.0, {0.1, 0.0, 0.0}}};
        mj.freelist = {{0, {0, 0, 0, 0, 0, 0}}, {1, {1, 1, 0, 0, 0, 0}}, {3, {1, 1, 0, 0, 0, 0}}};
        mj.n = 4;
        rewrite_files(mj, 3);
        std::fflush(console);
        const std::size_t before = console_text().size();
        EXPECT_EQ(setup_mass(job.c_str()), 0) << c.name;
        expect_vectors_near(read_mass_file(3, mj.n), {0.0, 1.0785, 1.0785, 2.0785, 2.0785}, c.name);
        const std::string out = console_text().substr(before);
        EXPECT_NE(out.find(std::string("node 1 freedom '") + c.rx + "' not defined -- mass ignored\n"),
                  std::string::npos)
            << c.name << ": " << out;
        EXPECT_NE(out.find(std::string("node 2 freedom '") + c.rz + "' not defined -- mass ignored\n"),
                  std::string::npos)
            << c.name << ": " << out;
        EXPECT_EQ(out.find(std::string("freedom '") + c.third + "'"), std::string::npos) << c.name << ": " << out;
    }
}

TEST_F(MassSetup, RotmGivesTheShellAndBeamRotationsTheirRotationalMasses)
{
    // the job of the first test with "-rotm": the 2 x 1 shell (M = 1.57,
    // t = 0.1) puts M (A/4 + t^2)/48 at each rotation of its nodes, the beam
    // along z (M = 0.2355, L = 3, A = 0.01, moments 1e-5 and 2e-5) puts
    // Jt = M L^2/96 at rx and ry and Jx = M (s1^2 + s2^2)/24 at rz of its
    // nodes, where the rectangle s1 x s2 has the moments s2 s1^3/12 = 2e-5
    // and s1 s2^3/12 = 1e-5
    const MassJob mj;
    write_files(mj, 3);
    solver_options.rotm = 1;
    EXPECT_EQ(setup_mass(job.c_str()), 0);
    std::vector<double> want = mj.expected();
    auto add = [&](int input, int j, double v) {
        const FreelistEntry &e = mj.freelist[mj.rem[input]];
        if (e.codes[j] > 0)
            want[freelist_equation(e, j)] += v;
    };
    const double Ms = 7.85 * 0.1 * 2.0, Js = Ms * (2.0 / 4.0 + 0.01) / 48.0;
    const double Mb = 3.0 * 0.01 * 7.85, s1 = std::pow(144.0 * 8e-15 / 1e-5, 0.125), s2 = 12.0 * 2e-5 / (s1 * s1 * s1);
    ASSERT_NEAR(s1 * s2 * s2 * s2 / 12.0, 1e-5, 1e-18);
    for (int node : {1, 2, 3, 4})
        for (int j = 3; j < 6; ++j)
            add(node, j, Js);
    for (int node : {2, 5}) {
        add(node, 3, Mb * 9.0 / 96.0);
        add(node, 4, Mb * 9.0 / 96.0);
        add(node, 5, Mb * (s1 * s1 + s2 * s2) / 24.0);
    }
    expect_vectors_near(read_mass_file(3, mj.n), want, "-rotm");
}

TEST_F(MassSetup, HexahedraOfBothTypesShareTheMassRoutine)
{
    // a unit cube as a 3DSOL8 and as a 3DSOL8T on the same nodes, rho 2:
    // M/8 = 0.25 from each at every translation; the job does not flag
    // nodal masses (GLV 26 = 0), so the NMASS file there is not read
    MassJob mj;
    mj.coords = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    mj.rem = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    mj.groups = {{"3DSOL8", 10, 8001, {{1, 0, 1, 2, 3, 4, 5, 6, 7, 8}}},
                 {"3DSOL8T", 10, 8001, {{1, 0, 1, 2, 3, 4, 5, 6, 7, 8}}}};
    mj.mp = {210000, 0.3, 2.0, 0, 0, 0};
    mj.gp = {0.0};
    mj.mat_pos = {0};
    mj.geo_pos = {0};
    mj.nmass = {{0, 0, {0, 0, 0}}, {3, 5.0, {0, 0, 0}}};
    mj.nodal_masses = 0;
    mj.freelist.assign(1, FreelistEntry{0, {0, 0, 0, 0, 0, 0}});
    for (int k = 0; k < 8; ++k)
        mj.freelist.push_back(FreelistEntry{3 * k + 1, {1, 1, 1, 0, 0, 0}});
    mj.n = 24;
    write_files(mj, 3);
    EXPECT_EQ(setup_mass(job.c_str()), 0);
    std::vector<double> want(25, 0.5);
    want[0] = 0.0;
    expect_vectors_near(read_mass_file(3, mj.n), want, "hexahedra");
}

TEST_F(MassSetup, JobDataTheMassesCannotBeFormedFromStopsTheRun)
{
    struct Case {
        const char *name;
        std::size_t group;                    // group of MassJob to replace (0-based)
        Group replacement;
        std::string message;
    };
    const Case cases[] = {
        {"shell without material", 0, {"3DSH4", 6, 4001, {{0, 1, 1, 2, 3, 4}}},
         "Element 1 of group 1 has no material values ('ma_element')"},
        {"material number beyond IDX1", 0, {"3DSH4", 6, 4001, {{9, 1, 1, 2, 3, 4}}},
         "Element 1 of group 1 has no material values ('assemble_element_masses')"},
        {"beam without geometric values", 1, {"3DBEAM", 7, 2002, {{1, 0, 2, 0, 5, 0, 1}}},
         "Element 1 of group 2 has no geometric values ('ma_element')"},
        {"undefined node", 0, {"3DSH4", 6, 4001, {{1, 1, 1, 2, 3, 40}}},
         "Element 1 of group 1 refers to undefined node 40 ('assemble_element_masses')"},
        {"2DPSO4 with the third value 0", 3, {"2DPSO4", 6, 4001, {{2, 1, 1, 2, 3, 4}}},
         "not implemented element type found"},
        {"2DPSO4 with the third value not 0", 3, {"2DPSO4", 6, 4001, {{1, 1, 1, 2, 3, 4}}},
         "not implemented element type found"},
        {"type without mass routine", 3, {"AXSOL6", 8, 6001, {{1, 0, 1, 2, 3, 4, 5, 6}}},
         "not implemented element type found"},
        {"undefined type", 3, {"NOSUCH", 5, 3001, {{1, 1, 1, 2, 5}}}, "undefined element type"},
    };
    for (const auto &c : cases) {
        MassJob mj;
        mj.groups[c.group] = c.replacement;
        EXPECT_EQ(setup_stop(mj), c.message) << c.name;
    }
    // a type without mass routine whose density is 0 is massless
    MassJob mj;
    mj.groups[3] = {"AXSOL6", 8, 6001, {{2, 0, 1, 2, 3, 4, 5, 6}}};
    rewrite_files(mj, 3);
    EXPECT_EQ(setup_mass(job.c_str()), 0);
    expect_vectors_near(read_mass_file(3, mj.n), mj.expected(), "massless AXSOL6");
}

// An infinite thickness does not get that far: the property reader refuses
// it, naming the file.
TEST_F(MassSetup, ShellOfZeroOrInfiniteThicknessStops)
{
    std::string gp;
    make_input_filename(gp, job, "GP", 3);
    const struct {
        double t;
        std::string message;
    } cases[] = {{0.0, "Element 1 of group 1 has a thickness not above 0 ('ma_element')"},
                 {INFINITY, "non-finite value at position 2 in file '" + gp + "' 'ReadProperties'"}};
    for (const auto &c : cases) {
        MassJob mj;
        mj.gp[2] = c.t;   // thickness at node 3 of the 3DSH4
        EXPECT_EQ(setup_stop(mj), c.message);
    }
}

// The plane-stress elements take the shells' thickness rule (an infinite
// thickness is refused by the property reader, as for the shells), and a folded
// element (det J of both signs among its mass points: node 2 of the
// rectangle 1-2-3-4 moved across it) has no mass.
TEST_F(MassSetup, PlaneElementOfBadThicknessOrFoldedStopsNamingGroupAndElement)
{
    struct Case {
        const char *name;
        Group group;            // replaces the shell group
        std::size_t value;      // GP value set to t
        double t;
        NodeTriple node2;       // position of node 2
        std::string message;
    };
    const NodeTriple at = {2, 0, 0}, across = {-1, 0, 0};
    const Case cases[] = {
        {"2DPS4 negative thickness", {"2DPS4", 6, 4001, {{1, 1, 1, 2, 3, 4}}}, 3, -0.1, at,
         "Element 1 of group 1 has a thickness not above 0 ('ma_element')"},
        {"2DPS3 zero thickness", {"2DPS3", 5, 3001, {{1, 1, 1, 2, 3}}}, 1, 0.0, at,
         "Element 1 of group 1 has a thickness not above 0 ('ma_element')"},
        {"2DPS4 folded", {"2DPS4", 6, 4001, {{1, 1, 1, 2, 3, 4}}}, 0, 0.1, across,
         "Jacobian determinant changes sign between the integration points, group 1, element 1 'ma_element'"},
        {"2DPN4 folded", {"2DPN4", 6, 4001, {{1, 0, 1, 2, 3, 4}}}, 0, 0.1, across,
         "Jacobian determinant changes sign between the integration points, group 1, element 1 'ma_element'"},
    };
    for (const auto &c : cases) {
        MassJob mj;
        mj.groups[0] = c.group;
        mj.gp[c.value] = c.t;
        mj.coords[2] = c.node2;
        EXPECT_EQ(setup_stop(mj), c.message) << c.name;
    }
    // the same 2DPS4 unfolded and of positive thickness is accepted
    MassJob mj;
    mj.groups[0] = cases[0].group;
    rewrite_files(mj, 3);
    EXPECT_EQ(setup_mass(job.c_str()), 0);
}

TEST_F(MassSetup, FullDiskRemovesTheMassFileAndStops)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    JobWriter w(job, 3);
    run_context.data_version = 3;
    std::filesystem::create_directories(job + "/stiff");
    std::string path;
    make_stiff_filename(path, job, "MASS", 3);
    std::filesystem::create_symlink("/dev/full", path);
    try {
        std::FILE *f = create_mass_file(100000, job.c_str(), "MASS");
        std::fclose(f);
        ADD_FAILURE();
    } catch (const SolverStop &s) {
        EXPECT_EQ(s.message, "not enough disc space for mass file");
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
}
