// make_stresses by direct calls on job folders of the job writer: the
// second-order step (kind 11, and the exception groups of kind 12) against
// the linear recovery of the same displacements, the nonlinear type's
// stops, read_coort_level, every stop of the element data and of the
// recovery not yet built (no file written), imposed length changes of
// other elements, no load case, one progress report per block, and the
// in-memory job against the file job.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/memory.h"
#include "equations/setup_fixture.h"
#include "solver/equations/skyline_setup.h"
#include "solver/frame/base_stress_files.h"
#include "solver/frame/entry.h"
#include "solver/frame/memjob.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/node_result_files.h"
#include "solver/frame/work_files.h"
#include "solver/results/beam_loads.h"
#include "solver/results/stress_recovery.h"
#include "support/base_stress_model.h"
#include "support/static_models.h"
#include "support/stress_results.h"

namespace {

// The plane frame of these tests: beams 1-2 and 2-3 (group 1), trusses 2-4
// and 3-4 (group 3) and an auxiliary group 2 between them; node 1 clamped,
// node 3 held in y.
TestModel recovery_frame(int load_cases)
{
    TestModel m;
    frame_properties(m);
    m.coords = {NodeTriple{}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
    m.groups.push_back(beam_group({{1, 2}, {2, 3}}));
    ModelGroup dummy;
    dummy.eltype = "DUMMY";
    dummy.values_per_element = 4;
    dummy.layout = 2001;
    dummy.elements.push_back({0, 0, 1, 2});
    m.groups.push_back(dummy);
    m.groups.push_back(truss_group({{2, 4}, {3, 4}}));
    m.sup = {SuppressionRecord{}, support(1, {0, 1, 5}), support(3, {1})};
    m.li = {LoadIndices{}};
    for (int lc = 1; lc <= load_cases; ++lc) {
        m.li.push_back(load_flags({0}));
        m.f[lc] = {NodeValueRecord{}, node_values(4, {1.0 * lc, -2.0})};
    }
    return m;
}

struct Recovery : SetupJob {
    TestModel model;
    GLV glv;

    // Writes the model, sets it up (FREELIST) and stores displacement
    // vectors u_s (equation e: 1e-4 s sin(e)) as DISPLS of "results".
    void prepare(const TestModel &m, int load_cases)
    {
        model = m;
        glv = write_job(m, load_cases);
        setup(job.c_str(), 0, 10, 0, 1);
        read_global_variables(job, run_context.glv, 3);
        glv = run_context.glv;
        std::string path;
        make_result_filename(path, job, "DISPLS", 3);
        write_vectors(path, load_cases);
    }
    std::vector<double> vector_of(int s) const
    {
        std::vector<double> u(static_cast<std::size_t>(glv[2]) + 1, 0.0);
        for (int e = 1; e <= glv[2]; ++e)
            u[static_cast<std::size_t>(e)] = 1e-4 * s * std::sin(e);
        return u;
    }
    void write_vectors(const std::string &path, int count, int first = 1) const
    {
        std::string bytes;
        for (int s = first; s < first + count; ++s) {
            const std::vector<double> u = vector_of(s);
            for (int e = 1; e <= glv[2]; ++e) {
                unsigned char b[8];
                put_be_double(b, u[static_cast<std::size_t>(e)]);
                bytes.append(reinterpret_cast<const char *>(b), 8);
            }
        }
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        write_file_bytes(path, bytes);
    }
    // Rewrites one model file kind after the set-up (the recovery of type 53
    // has no set-up that would see it).
    void rewrite(const TestModel &m) const
    {
        JobWriter w(job, 3);
        write_model_files(w, m);
    }
    std::string linb(int lc, const char *key) const
    {
        std::string path;
        make_linbresult_filename(path, job, lc, key, 3);
        return path;
    }
    std::string nl(int lc, const char *key) const
    {
        std::string path;
        make_nlresult_filename(path, job, lc, key, 3);
        return path;
    }
};

} // namespace

// Kind 11 of a second-order step writes STR below "linbresults" with
// OneLoadcase = lc, the values of the linear recovery of the same
// displacements; kind 12 sends its exception groups the same way and stops,
// before any file, at a group that is not one.
TEST_F(Recovery, SecondOrderStepByDirectCalls)
{
    prepare(recovery_frame(2), 2);
    ASSERT_EQ(make_stresses(job.c_str(), 0, 0, 0, 1, 0), 0);
    const StressFile linear = read_stress_file(stress_path(job, 1));
    const StressFile linear_bars = read_stress_file(stress_path(job, 3));
    ASSERT_TRUE(linear.ok && linear_bars.ok);

    write_vectors(linb(2, "DISPLS"), 1, 2);
    std::vector<NodeTriple> triples = read_orig_coor_vector(4, 2, job.c_str(), 3);
    WriteOrigCoorVectorEx(job.c_str(), 3, 2, 4, triples, 2, "COORT", 31);
    BaseStressModel base(3);
    base.set_forces(1, 2, 0.0f, 0.0f);
    base.set_forces(3, 2, 0.0f, 0.0f);
    WriteBaseStr(job.c_str(), 3, 2, 31, base.get(), 3);
    ASSERT_EQ(make_stresses(job.c_str(), 2, 11, 0, 2, 31), 0);
    EXPECT_NE(messages().find("\nBerechnung der Spannungen 1.Ordnung:\n"), std::string::npos);
    EXPECT_NE(messages().find("Loadcase 2 finished\n"), std::string::npos);
    StressFile step = read_stress_file(linb(2, "STR1"));
    ASSERT_TRUE(step.ok);
    EXPECT_EQ(step.one_loadcase, 2);
    EXPECT_EQ(step.max_loadcases, 1);
    EXPECT_EQ(step.block(1), linear.block(2));
    EXPECT_EQ(read_stress_file(linb(2, "STR3")).block(1), linear_bars.block(2));

    // kind 12: the beams are not an exception group
    std::filesystem::remove(linb(2, "STR1"));
    EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 2, 12, 0, 2, 31)),
              "stress recovery of element type 2DBEAM (group 1) not available yet, run with option -ns");
    EXPECT_FALSE(std::filesystem::exists(linb(2, "STR1")));
    base.set_forces(1, 2, 0.0f, 0.0f, 1);
    base.set_forces(3, 2, 0.0f, 0.0f, 1);
    WriteBaseStr(job.c_str(), 3, 2, 31, base.get(), 3);
    ASSERT_EQ(make_stresses(job.c_str(), 2, 12, 0, 2, 31), 0);
    EXPECT_NE(messages().find("\nBerechnung der Spannungen 2.Ordnung:\n"), std::string::npos);
    EXPECT_EQ(read_stress_file(linb(2, "STR1")).block(1), linear.block(2));

    // imposed length changes stop the step; kinds and types outside the table
    model.li[2] = load_flags({0, 8});
    model.idl[2] = {ImposedLength{}, ImposedLength{3, 1, 0.001}};
    rewrite(model);
    EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 2, 11, 0, 2, 31)),
              "InitialDeltaLength loads not possible for 2nd-order analysis at moment");
    EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 2, 13, 0, 2, 31)), "wrong typeflag in 'make_stresses'");
    EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 2, 3, 0, 3, 0)), "wrong typeflag in 'make_stresses'");
    EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 0, 0, 0, 4, 0)), "unexpected error 1 in 'make_stresses'");
    solver_options.gef = 1;
    EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 1, 1, 0, 3, 0)),
              "Global element forces for linear or 2nd order structural only");
}

// The nonlinear type: the level count from ITERINFO, any structural group
// stops before a file is made; a model of auxiliary groups only reaches
// the block loop and its stops for temperatures and imposed lengths; the
// beam loads refuse the mode.
TEST_F(Recovery, NonlinearType)
{
    prepare(recovery_frame(1), 1);
    std::filesystem::create_directories(std::filesystem::path(nl(1, "ITERINFO")).parent_path());
    IterInfo info{0, 0.0, 2, 2};
    write_iterinfo(job.c_str(), 1, &info, 3);
    write_vectors(nl(1, "DISPLS"), 2);
    EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 1, 1, 0, 3, 0)),
              "stress recovery of element type 2DBEAM (group 1) not available yet, run with option -ns");
    EXPECT_FALSE(std::filesystem::exists(nl(1, "PSTR1")));

    std::vector<std::int32_t> beams;
    find_beam_groups(beams, job.c_str());
    ASSERT_EQ(beams, (std::vector<std::int32_t>{1, 2, 0, 0}));
    BeamLoadTable force, moment;
    const std::vector<std::int32_t> rem = read_renumbered_nodes(job.c_str(), 4, 3);
    EXPECT_EQ(STOP_MESSAGE(find_beamloads(force, moment, 1, load_flags({3}), {}, {}, {}, {}, beams, job.c_str(), rem,
                                          3)),
              "find_beamloads not possible at moment for nonlinear analysis");

    // only the auxiliary group left
    TestModel aux = model;
    aux.groups[0].eltype = "HLINE2";
    aux.groups[2].eltype = "DUMMY";
    aux.groups[2].layout = 2001;
    rewrite(aux);
    ASSERT_EQ(make_stresses(job.c_str(), 1, 1, 0, 3, 0), 0);
    EXPECT_NE(messages().find("\nBerechnung der Piola-Kirchhoff-Spannungen 2.Art:\n"), std::string::npos);
    EXPECT_EQ(count_of(messages(), "Loadcase 1 finished\n"), 2);   // one line per level
    aux.li[1] = load_flags({0, 6});
    aux.temp[1] = {0.0, 1.0, 1.0, 1.0, 1.0};
    rewrite(aux);
    EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 1, 1, 0, 3, 0)),
              "Thermloads not possible for nonlinear analysis at moment");
    aux.li[1] = load_flags({0, 8});
    aux.idl[1] = {ImposedLength{}, ImposedLength{3, 1, 0.001}};
    rewrite(aux);
    EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 1, 1, 0, 3, 0)),
              "InitialDeltaLength loads not possible for nonlinear analysis at moment");
}

// read_coort_level: model coordinates plus the level's deflections, in
// internal order; its three stops.
TEST_F(Recovery, LevelCoordinates)
{
    prepare(recovery_frame(1), 1);
    std::filesystem::create_directories(std::filesystem::path(nl(1, "DEFPLOT")).parent_path());
    const std::vector<std::int32_t> rem = {0, 2, 1, 3, 4};   // nodes 1 and 2 exchanged
    auto records = [](int nodes, bool without_uy) {
        std::vector<CompactNodeRecord> r(static_cast<std::size_t>(nodes) + 1);
        for (int k = 1; k <= nodes; ++k) {
            CompactNodeRecord &c = r[static_cast<std::size_t>(k)];
            c = CompactNodeRecord{};
            c.node = k;
            c.flags[0] = 1;
            c.flags[1] = without_uy && k == 3 ? 0 : 1;
            c.values[0] = 0.5f * k;
            c.values[1] = -0.25f * k;
        }
        return r;
    };
    std::vector<CompactNodeRecord> full = records(4, false);
    InitDeflectionFile(job.c_str(), 3, 6, 1, 2, 4, full.data());
    WriteCompactDeflections(job.c_str(), 3, 6, 1, 2, 4, full.data());
    const std::vector<double> c = read_coort_level(rem, 4, 2, 1, 2, job.c_str());
    ASSERT_EQ(c.size(), 9u);
    EXPECT_EQ(c[1], 1.0 + 1.0);    // internal node 1 is node 2 at (1, 0)
    EXPECT_EQ(c[2], 0.0 - 0.5);
    EXPECT_EQ(c[3], 0.0 + 0.5);    // internal node 2 is node 1
    EXPECT_EQ(c[7], 1.0 + 2.0);    // node 4 at (1, 1)
    EXPECT_EQ(c[8], 1.0 - 1.0);

    std::vector<CompactNodeRecord> short_list = records(3, false);
    InitDeflectionFile(job.c_str(), 3, 6, 1, 1, 3, short_list.data());
    WriteCompactDeflections(job.c_str(), 3, 6, 1, 1, 3, short_list.data());
    EXPECT_EQ(STOP_MESSAGE(read_coort_level(rem, 4, 2, 1, 1, job.c_str())), "unexpected error 1, 'read_coort_level'");
    std::vector<CompactNodeRecord> no_uy = records(4, true);
    InitDeflectionFile(job.c_str(), 3, 6, 1, 1, 4, no_uy.data());
    WriteCompactDeflections(job.c_str(), 3, 6, 1, 1, 4, no_uy.data());
    EXPECT_EQ(STOP_MESSAGE(read_coort_level(rem, 4, 2, 1, 1, job.c_str())), "unexpected error 2, 'read_coort_level'");
    run_context.inline_job = 1;
    EXPECT_EQ(STOP_MESSAGE(read_coort_level(rem, 4, 2, 1, 1, job.c_str())),
              "inline not yet supported, 'read_coort_level'");
}

// Every stop of the element data, of the recovery not built yet (no file
// is made) and of the refused line-load kinds, as one table on the frame of
// a set-up whose model files are changed afterwards.
TEST_F(Recovery, Stops)
{
    const TestModel good = recovery_frame(1);
    prepare(good, 1);
    struct Case {
        const char *name;
        void (*change)(TestModel &);
        const char *message;
    };
    const Case cases[] = {
        {"beam without material", [](TestModel &m) { m.groups[0].elements[1][0] = 0; },
         "Element 2 of group 1 has no material values ('make_stresses')"},
        {"truss without section", [](TestModel &m) { m.groups[2].elements[0][1] = 0; },
         "Element 1 of group 3 has no geometric values ('make_stresses')"},
        {"beam material above IDX1", [](TestModel &m) { m.groups[0].elements[0][0] = 2; },
         "Element 1 of group 1 has no material values ('make_stresses')"},
        {"negative position", [](TestModel &m) { m.idx2[2].position = -1; },
         "Element 1 of group 3 has no geometric values ('make_stresses')"},
        {"too few values left", [](TestModel &m) { m.idx1[1].position = 1; },
         "Element 1 of group 1 has no material values ('make_stresses')"},
        {"node outside the model", [](TestModel &m) { m.groups[2].elements[1][3] = 9; },
         "Element 2 of group 3 refers to undefined node 9"},
        {"node 0", [](TestModel &m) { m.groups[0].elements[0][2] = 0; },
         "Element 1 of group 1 refers to undefined node 0"},
        {"a solid group", [](TestModel &m) { m.groups[1].eltype = "3DSOL4"; m.groups[1].layout = 4001; },
         "stress recovery of element type 3DSOL4 (group 2) not available yet, run with option -ns"},
        {"a shell group", [](TestModel &m) { m.groups[1].eltype = "3DSH3"; m.groups[1].layout = 3001; },
         "stress recovery of element type 3DSH3 (group 2) not available yet, run with option -ns"},
        {"a moment about x on a 2DBEAM",
         [](TestModel &m) {
             m.li[1] = load_flags({5});
             m.line[1] = {FaceLoadRecord{}, face_load("2DBEAM", 12, {1, 2, 4}, {1.0, 1.0})};
         },
         "Invalid line load face found"},
        {"a moment about y on a 2DBEAM",
         [](TestModel &m) {
             m.li[1] = load_flags({5});
             m.line[1] = {FaceLoadRecord{}, face_load("2DBEAM", 16, {2, 3}, {1.0, 1.0})};
         },
         "Invalid line load face found"},
        {"a z load on a 2DBEAM",
         [](TestModel &m) {
             m.li[1] = load_flags({5});
             m.line[1] = {FaceLoadRecord{}, face_load("2DBEAM", 5, {2, 3}, {1.0, 1.0})};
         },
         "Invalid line load face found"},
        {"self weight of a beam without material",
         [](TestModel &m) {
             m.li[1] = load_flags({3});
             m.sw[1] = {0.0, -9.81, 0.0};
             m.sw_dimension = 2;
             m.groups[0].elements[0][0] = 0;
         },
         "unexpected error in 'find_beamloads'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestModel m = good;
        c.change(m);
        rewrite(m);
        std::filesystem::remove(stress_path(job, 1));
        EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 0, 0, 0, 1, 0)), c.message);
        if (std::strstr(c.message, "not available yet")) {
            EXPECT_FALSE(std::filesystem::exists(stress_path(job, 1)));
        }
    }
    // recovered as they are: a plane-strain group without a section, springs
    // without a material, a beam line load without its beam (printed)
    TestModel m = good;
    m.li[1] = load_flags({5});
    m.line[1] = {FaceLoadRecord{}, face_load("2DBEAM", 4, {1, 4}, {1.0, 1.0}), face_load("2DBEAM", 4, {9, 2}, {1, 1})};
    rewrite(m);
    EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 0, 0, 0, 1, 0)), "");
    EXPECT_NE(messages().find("Line load Nr. 1 not valid, this face ignored\n"), std::string::npos);
    EXPECT_NE(messages().find("Line load face 2 load case 1 not valid, this face ignored !!\n"), std::string::npos);
}

// Imposed length changes of the trusses: a record of an element outside the
// group (negative or beyond its count) or of another group changes nothing;
// the element's own lowers its N by E A d / L.
TEST_F(Recovery, ImposedLengthChangesOfOtherElementsAreIgnored)
{
    const TestModel good = recovery_frame(1);
    prepare(good, 1);
    ASSERT_EQ(make_stresses(job.c_str(), 0, 0, 0, 1, 0), 0);
    const std::vector<float> plain = read_stress_file(stress_path(job, 3)).block(1);
    const std::vector<float> beams = read_stress_file(stress_path(job, 1)).block(1);
    TestModel m = good;
    m.li[1] = load_flags({0, 8});
    m.idl[1] = {ImposedLength{}, ImposedLength{3, -1, 0.5}, ImposedLength{3, 3, 0.5}, ImposedLength{1, 1, 0.5},
                ImposedLength{-2, 1, 0.5}};
    rewrite(m);
    ASSERT_EQ(make_stresses(job.c_str(), 0, 0, 0, 1, 0), 0);
    EXPECT_EQ(read_stress_file(stress_path(job, 3)).block(1), plain);
    EXPECT_EQ(read_stress_file(stress_path(job, 1)).block(1), beams);
    m.idl[1].push_back(ImposedLength{3, 2, 0.01});
    rewrite(m);
    ASSERT_EQ(make_stresses(job.c_str(), 0, 0, 0, 1, 0), 0);
    const std::vector<float> changed = read_stress_file(stress_path(job, 3)).block(1);
    EXPECT_EQ(changed[0], plain[0]);
    const double EA_L = kFrameE * std::sqrt(2.0) / std::sqrt(2.0);   // bar 3-4: length sqrt 2
    EXPECT_NEAR(changed[2], plain[2] - EA_L * 0.01, 1e-4);
}

// No load case: files with MaxNumOfLoadcases 0, no block, the timing line;
// a group of a type without a stress record stops with the size query.
TEST_F(Recovery, NoLoadCaseAndATypeWithoutRecord)
{
    prepare(recovery_frame(1), 1);
    GLV g = glv;
    g[7] = 0;
    JobWriter(job, 3).write_glv(g);
    TestModel none = model;
    none.li = {LoadIndices{}};
    none.f.clear();
    rewrite(none);
    ASSERT_EQ(make_stresses(job.c_str(), 0, 0, 0, 1, 0), 0);
    const StressFile f = read_stress_file(stress_path(job, 1));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.max_loadcases, 0);
    EXPECT_EQ(f.bytes.size(), f.body);
    EXPECT_EQ(messages().find("finished"), std::string::npos);
    EXPECT_NE(messages().find("SecondsCalculate:"), std::string::npos);
    TestModel m = none;
    m.groups[1].eltype = "2DPSO4";
    m.groups[1].layout = 4001;
    rewrite(m);
    EXPECT_EQ(STOP_MESSAGE(make_stresses(job.c_str(), 0, 0, 0, 1, 0)), "unknown element type found 'GetStressSizeNum'");
}

// "-progress": one report per block.
TEST_F(Recovery, OneProgressReportPerBlock)
{
    prepare(recovery_frame(3), 3);
    std::FILE *reports = std::tmpfile();
    solver_options.progress = 1;
    solver_options.progress_window = fileno(reports);
    ASSERT_EQ(make_stresses(job.c_str(), 0, 0, 0, 1, 0), 0);
    std::fflush(reports);
    std::rewind(reports);
    int lines = 0;
    for (int ch; (ch = std::fgetc(reports)) != EOF;)
        lines += ch == '\n';
    std::fclose(reports);
    EXPECT_EQ(lines, 3);
}

namespace {

int entry(std::vector<std::string> args, void *memjob = nullptr)
{
    args.insert(args.begin(), "solvix");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    return solvix_entry(static_cast<std::int32_t>(argv.size()), argv.data(), memjob);
}

} // namespace

// The in-memory job ("-ji -s1") holds in slot 202 the values of the file
// job's STR files, bitwise; a second run frees the table of the first.
TEST(InMemoryStresses, SlotTableMatchesTheFileJob)
{
    TempFolder folder;
    const TestModel m = recovery_frame(2);
    const GLV glv = frame_glv(m, 2);
    const std::string file_job = folder.path + "/filejob", job = folder.path + "/job",
                      log = folder.path + "/run.log";
    write_static_job(file_job, StaticJob{m, glv});
    ASSERT_EQ(entry({"-j", file_job, "-a1", "-s1", "-b0", "-nocon", "-nw"}), 0);
    const StressFile beams = read_stress_file(stress_path(file_job, 1));
    const StressFile bars = read_stress_file(stress_path(file_job, 3));
    ASSERT_TRUE(beams.ok && bars.ok);

    JobWriter w(job, 3);
    w.key_path("results", "DEFPLOT");
    std::vector<std::int64_t> block(kMemjobSlots, 0);
    InlineModel im(m);
    im.place(block.data());
    block[0] = 3;
    for (int k = 1; k <= 100; ++k)
        block[static_cast<std::size_t>(k) + 1] = glv[k];
    // the caller's arrays of a run but the stress table
    auto release_work_slots = [&block] {
        for (int s : {memjob_slot::skyline, memjob_slot::kcols, memjob_slot::supst, memjob_slot::freelist,
                      memjob_slot::kdiag, memjob_slot::loads_table, memjob_slot::loads_block,
                      memjob_slot::displs_table, memjob_slot::displs_block, memjob_slot::rem}) {
            private_free(memjob_pointer<void>(block.data(), s));
            block[static_cast<std::size_t>(s)] = 0;
        }
    };
    for (int run = 1; run <= 2; ++run) {
        release_work_slots();
        ASSERT_EQ(entry({"-j", job, "-ji", "-a1", "-s1", "-b0", "-nocon", "-nw", "-log", log}, block.data()), 0)
            << read_file_text(log);
        ASSERT_EQ(block[memjob_slot::stress_groups], 3);
        float **table = memjob_pointer<float *>(block.data(), memjob_slot::stress);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table[2], nullptr);   // the auxiliary group
        for (const auto &[g, f] : {std::pair<int, const StressFile *>{1, &beams}, {3, &bars}}) {
            const std::size_t n = static_cast<std::size_t>(f->elements) * f->entries;
            for (int s = 1; s <= 2; ++s) {
                const std::vector<float> expected = f->block(s);
                EXPECT_EQ(std::memcmp(table[g] + (s - 1) * n, expected.data(), n * sizeof(float)), 0) << g << " " << s;
            }
        }
    }
    float **table = memjob_pointer<float *>(block.data(), memjob_slot::stress);
    for (int g = 1; g <= 3; ++g)
        private_free(table[g]);
    private_free(table);
    release_work_slots();
    set_error_routine(nullptr);
    set_job_file_error_marker(nullptr);
}
