// The load file of node forces, contact forces and prescribed displacements
// against hand values; byte orders of the load files; the stops of
// make_loads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "common/memory.h"
#include "solver/frame/memjob.h"
#include "equations/setup_fixture.h"
#include "solver/equations/skyline_setup.h"
#include "solver/frame/job_folders.h"
#include "solver/loads/load_assembly.h"

namespace {

// The known frame with two load cases.  Equations (internal order): node 2
// owns 1 .. 3, node 1 4 .. 6 (ux, uy suppressed), node 3 7 .. 9 (uy
// prescribed, penalty 6.5e8), node 4 10 and 11.
TestModel two_load_cases()
{
    TestModel m = known_frame();
    m.li = {LoadIndices{}, load_flags({0, 1, 7}), load_flags({0, 1})};
    m.f[1] = {NodeValueRecord{}, node_values(4, {10.0, -5.0, 0.0, 0.0, 0.0, 7.0}), node_values(1, {3.0})};
    m.f[2] = {NodeValueRecord{}, node_values(2, {0.0, 0.0, 0.0, 0.0, 0.0, 2.0}),
              node_values(2, {0.0, 0.0, 0.0, 0.0, 0.0, 2.0})};
    m.contf[1] = {NodeValueRecord{}, node_values(2, {0.0, 1.5})};
    NodeValueRecord both = prescribed(3, 1, -0.001);
    both.value[0] = 0.01;   // node 3 ux is free: not possible
    m.presd[2] = {NodeValueRecord{}, both, prescribed(1, 0, 1e19)};
    return m;
}

constexpr double kPenalty = 6500.0 * 1e5;

struct NodeLoads : SetupJob {
    void build(const TestModel &m, std::int32_t load_cases)
    {
        write_job(m, load_cases);
        setup(job.c_str(), 0, 10, 0, 1);
    }
};

std::vector<double> le_doubles(const std::string &path)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    std::vector<double> v(b.size() / 8);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = get_le_double(b.data() + 8 * i);
    return v;
}

void expect_slot(const std::vector<double> &file, int slot, const std::vector<std::pair<int, double>> &loads)
{
    std::vector<double> want(11, 0.0);
    for (const auto &[e, v] : loads)
        want[static_cast<std::size_t>(e - 1)] = v;
    for (int e = 1; e <= 11; ++e)
        EXPECT_NEAR(file[static_cast<std::size_t>((slot - 1) * 11 + e - 1)], want[static_cast<std::size_t>(e - 1)],
                    1e-9 * (1.0 + std::fabs(want[static_cast<std::size_t>(e - 1)])))
            << "slot " << slot << ", equation " << e;
}

const std::vector<std::pair<int, double>> kLoadCase1 = {
    {2, 1.5}, {4, 3.0}, {8, kPenalty * 0.002}, {10, 10.0}, {11, -5.0}};
const std::vector<std::pair<int, double>> kLoadCase2 = {{3, 4.0}, {8, kPenalty * -0.001}};

} // namespace

TEST_F(NodeLoads, LoadFileAgainstHandValues)
{
    build(two_load_cases(), 2);
    const std::size_t setup_part = messages().size();
    ASSERT_EQ(make_loads(job.c_str(), 0, 1, 1, 0), 0);
    const std::vector<double> loads = be_doubles(stiff("LOADS"));
    ASSERT_EQ(loads.size(), 2u * 11);
    expect_slot(loads, 1, kLoadCase1);
    expect_slot(loads, 2, kLoadCase2);

    const std::string log = messages().substr(setup_part);
    EXPECT_NE(log.find("\nErstellung des Lastvektors:\n"), std::string::npos);
    EXPECT_NE(log.find("node 4 freedom 'RZ' not defined -- loads ignored\n"), std::string::npos);
    EXPECT_NE(log.find("node 1 freedom ' X' prescribing not possible -- ignored\n"), std::string::npos);
    EXPECT_NE(log.find("node 3 freedom ' X' prescribing not possible -- ignored\n"), std::string::npos);
    EXPECT_LT(log.find("lc: 1 finished\n"), log.find("node 3 freedom ' X'"));
    EXPECT_NE(log.find("lc: 2 finished\n"), std::string::npos);
    // a force of exactly 0 on a missing freedom says nothing
    EXPECT_EQ(log.find("node 1 freedom"), log.find("node 1 freedom ' X' prescribing"));
}

// LOADS is little-endian only for the sparse substitution; the increment
// files stay big-endian with every solver; one-slot files for modes 2 and 3.
TEST_F(NodeLoads, ByteOrdersAndSlotsOfTheLoadFiles)
{
    build(two_load_cases(), 2);
    solver_options.solver_flag = 100;
    solver_options.fast1 = 1;
    make_loads(job.c_str(), 0, 1, 1, 0);
    const std::vector<double> little = le_doubles(stiff("LOADS"));
    ASSERT_EQ(little.size(), 22u);
    expect_slot(little, 1, kLoadCase1);
    expect_slot(little, 2, kLoadCase2);
    EXPECT_EQ(messages().find("lc: "), std::string::npos);

    make_loads(job.c_str(), 2, 1, 3, 0);
    std::string incr;
    make_incr_filename(incr, job, 2, "ELOADS0", 3);
    const std::vector<double> eloads = be_doubles(incr);
    ASSERT_EQ(eloads.size(), 11u);
    expect_slot(eloads, 1, kLoadCase2);

    solver_options.solver_flag = 0;
    make_loads(job.c_str(), 2, 1, 2, 1);
    const std::vector<double> second = be_doubles(stiff("LOADS"));
    ASSERT_EQ(second.size(), 11u);
    expect_slot(second, 1, kLoadCase2);

    // load case 1 only, into a file of all slots
    make_loads(job.c_str(), 0, 4, 1, 0);
    const std::vector<double> first = be_doubles(stiff("LOADS"));
    ASSERT_EQ(first.size(), 22u);
    expect_slot(first, 1, kLoadCase1);
    expect_slot(first, 2, {});
    EXPECT_NE(messages().find("\nErstellung des Lastvektors (Lastfall 1):\n"), std::string::npos);
}

// "1e19 or more" is the marker of a free direction: exactly 1e19 on a
// prescribed freedom is no value and stops the run.
TEST_F(NodeLoads, MarkerValueOnPrescribedFreedomStops)
{
    TestModel m = two_load_cases();
    m.presd[2][1] = prescribed(3, 1, 1e19);
    build(m, 2);
    EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 0, 1, 1, 0)),
              "unexpected error(s) found with prescribed displacements--program stopped");
}

TEST_F(NodeLoads, StopsOfMakeLoads)
{
    TestModel m = two_load_cases();
    m.li[2].flag[4] = 1;   // pressure in load case 2: a face of a plane model has no word
    m.p[2] = {FaceLoadRecord{}, face_load("2DPS4", 1, {1, 2, 3, 4}, {1.0, 1.0, 1.0, 1.0})};
    build(m, 2);
    const char *j = job.c_str();
    EXPECT_EQ(STOP_MESSAGE(make_loads(j, 0, 1, 1, 0)), "unexpected error 'numnodes_press'");
    EXPECT_EQ(STOP_MESSAGE(make_loads(j, 0, 2, 1, 0)), "unexpected error 1, 'make_loads'");
    EXPECT_EQ(STOP_MESSAGE(make_loads(j, 1, 1, 1, 0)), "unexpected error 2, 'make_loads'");
    EXPECT_EQ(STOP_MESSAGE(make_loads(j, 0, 1, 3, 0)), "unexpected error, no loadcase defined, 'make_loads'");
    EXPECT_EQ(STOP_MESSAGE(make_loads(j, 3, 1, 3, 0)),
              "unexpected error, loadcase number too high, 'make_loads'");
    EXPECT_EQ(STOP_MESSAGE(make_loads(j, 1, 1, 2, 3)),
              "unexpected error, wrong 'LoadFlag2ndOrder', 'make_loads'");

    // a load case whose prescription count differs from GLV[28]
    m.presd[2].resize(2);
    GLV glv = frame_glv(m, 2);
    glv[2] = 11;   // as the set-up left it
    write_job(m, glv);
    EXPECT_EQ(STOP_MESSAGE(make_loads(j, 2, 1, 2, 1)),
              "Unexpected error with prescribed displacements--program stopped");

    glv[7] = 0;
    write_job(m, glv);
    EXPECT_EQ(STOP_MESSAGE(make_loads(j, 0, 1, 1, 0)), "there are no loadcases for this job");
}

TEST_F(NodeLoads, IncrementalLoadsAreExternalMinusInternal)
{
    build(two_load_cases(), 2);
    make_incr_loadcase_dir(job, 1);
    std::string iloads, eloadst;
    make_incr_filename(iloads, job, 1, "ILOADS", 3);
    make_incr_filename(eloadst, job, 1, "ELOADST", 3);
    std::string ib, eb;
    for (int e = 1; e <= 11; ++e) {
        unsigned char b[8];
        put_be_double(b, 0.5 * e);
        ib.append(reinterpret_cast<char *>(b), 8);
        put_be_double(b, 2.0 * e);
        eb.append(reinterpret_cast<char *>(b), 8);
    }
    write_file_bytes(iloads, ib);
    write_file_bytes(eloadst, eb);
    make_incremental_loads(job.c_str(), 1);
    const std::vector<double> loads = be_doubles(stiff("LOADS"));
    ASSERT_EQ(loads.size(), 11u);
    for (int e = 1; e <= 11; ++e)
        EXPECT_EQ(loads[static_cast<std::size_t>(e - 1)], 1.5 * e);

    write_file_bytes(eloadst, eb.substr(0, 80));
    EXPECT_EQ(STOP_MESSAGE(make_incremental_loads(job.c_str(), 1)),
              "Error reading file '" + eloadst + "' 'make_incremental_loads'");
}

// An inline job keeps its load vectors in the memjob block; node forces on
// missing freedoms are dropped without a message there.
TEST_F(NodeLoads, InlineJobLoadVectors)
{
    TestModel m = known_frame();
    m.rem.clear();
    m.presd.clear();
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(4, {10.0, -5.0, 0.0, 0.0, 0.0, 7.0}), node_values(1, {3.0})};
    const GLV glv = write_job(m, 1);
    std::vector<std::int64_t> block(kMemjobSlots, 0);
    InlineModel im(m);
    im.place(block.data());
    for (int k = 1; k <= 100; ++k)
        block[static_cast<std::size_t>(k) + 1] = glv[k];
    run_context.inline_job = 1;
    run_context.memjob = block.data();
    setup(job.c_str(), 0, 10, 0, 1);
    const std::size_t before = messages().size();
    make_loads(job.c_str(), 0, 1, 1, 0);
    EXPECT_EQ(messages().find("not defined", before), std::string::npos);
    const double *const *table = memjob_pointer<double *>(block.data(), memjob_slot::loads_table);
    ASSERT_NE(table, nullptr);
    // identity numbering: node 1 owns 1 .. 3, node 4 10 and 11
    std::vector<double> got(table[0], table[0] + 11);
    std::vector<double> want(11, 0.0);
    want[0] = 3.0;
    want[9] = 10.0;
    want[10] = -5.0;
    EXPECT_EQ(got, want);
    for (int s : {memjob_slot::loads_block, memjob_slot::loads_table})
        private_free(memjob_pointer<void>(block.data(), s));

    // the caller's arrays are not files: a NaN force stops where it is added
    im.f_arrays[1][3 * 6 + 0] = std::nan("");   // node 4, ux
    EXPECT_EQ(STOP_MESSAGE(make_loads(job.c_str(), 0, 1, 1, 0)),
              "non-finite load in load case 1 at node 4 freedom ' X' from inline job 'assemble_nodal_forces'");
    for (int s : {memjob_slot::skyline, memjob_slot::kcols, memjob_slot::supst, memjob_slot::freelist,
                  memjob_slot::loads_block, memjob_slot::loads_table})
        private_free(memjob_pointer<void>(block.data(), s));
}

