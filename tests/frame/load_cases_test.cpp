// Load indices, supports and the load-case files in every storage mode, the
// writers of LI and F, the node checks of the node-record files and the
// damaged-file messages.
#include "model_fixture.h"

#include <cmath>
#include <cstring>

#include "common/memory.h"
#include "solver/frame/load_cases.h"

namespace {

// Gives the tests a suite name of their own on top of ModelFixture. The usual path is to build a
// TestModel, store it with use_model, which returns the version to hand to the readers, and then
// read it back through job. Readers that must refuse their input are run inside stop_message and
// the text is compared.
struct LoadCases : ModelFixture {};

// The six values count up from base, so a shifted or swapped component is noticed. node_values(6,
// -3.0) holds -3 to 2, which is why a test expects 2.0 in value[5].
NodeValueRecord node_values(std::int32_t node, double base)
{
    NodeValueRecord r{};
    r.node = node;
    for (int f = 0; f < 6; ++f)
        r.value[f] = base + f;
    return r;
}

// Slots beyond the given number stay zero from the initialisation, which same relies on. The
// arrays have eight slots, so slots must not exceed 8; a name too long for its field is cut by
// snprintf.
FaceLoadRecord face(const char *name, std::int32_t kind, int slots, double base)
{
    FaceLoadRecord r{};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.face_kind = kind;
    for (int j = 0; j < slots; ++j) {
        r.node[j] = j + 1;
        r.value[j] = base + j;
    }
    return r;
}

// Compares eight slots even for a record with four nodes, so values that a reader leaves in the
// unused half make the comparison fail.
bool same(const FaceLoadRecord &a, const FaceLoadRecord &b)
{
    return std::string(a.name) == b.name && a.face_kind == b.face_kind &&
           std::equal(a.node, a.node + 8, b.node) && std::equal(a.value, a.value + 8, b.value);
}

// Six nodes, two load cases: forces in both, line loads and self weight in
// the first; pressures, prescribed displacements, contact forces,
// centrifugal data and temperatures in the second.
TestModel loaded_model()
{
    TestModel m;
    // Element 0 is an unused placeholder, here and in the record lists below, so that nodes,
    // records and load cases count from 1. Six nodes therefore need seven entries.
    m.coords.assign(7, NodeTriple{0.0, 0.0, 0.0});
    // The flags have to agree with the loads entered below, because a reader may go by them:
    // read_compact_prescribed returns nothing for load case 1, whose flag 1 is not set.
    m.li = {LoadIndices{}, load_kinds({0, 3, 5}), load_kinds({0, 1, 2, 4, 6, 7})};
    m.li[2].flag[10] = 7;   // reserved byte: carried along
    SuppressionRecord s{};
    s.node = 6;
    s.flag[1] = 1;
    s.flag[5] = 1;
    m.sup = {SuppressionRecord{}, s};
    m.f[1] = {NodeValueRecord{}, node_values(2, 1.0), node_values(6, -3.0)};
    m.f[2] = {NodeValueRecord{}, node_values(1, 10.0)};
    NodeValueRecord presd{};
    presd.node = 4;
    // Values of 1e19 and more mark a free direction, so this record prescribes a displacement in
    // the third component alone.
    std::fill(presd.value, presd.value + 6, 1e20);
    presd.value[2] = -0.01;
    m.presd[2] = {NodeValueRecord{}, presd};
    m.contf[2] = {NodeValueRecord{}, node_values(5, 0.5)};
    m.cf[2] = {1, 2, 3, 4, 5, 6};
    m.sw[1] = {0.0, -9.81, -1.5};
    m.sw_dimension = 2;
    m.p[2] = {FaceLoadRecord{}, face("FACE99", 99, 4, 1.0), face("FACE100", 100, 8, 2.0)};
    m.line[1] = {FaceLoadRecord{}, face("EDGE", 3, 4, -1.0)};
    m.line[2] = {FaceLoadRecord{}};   // a file without records
    m.temp[2] = {0.0, 20.0, 21.0, 22.0, 23.0};   // four values for six nodes
    return m;
}

} // namespace

// Reads one model back from the inline block and from both file versions against the same expected
// values, so a difference between the storage modes shows up under the name of the mode.
TEST_F(LoadCases, EveryKindInEveryMode)
{
    const TestModel m = loaded_model();
    for (Mode mode : {Mode::inline_block, Mode::v2, Mode::v3}) {
        SCOPED_TRACE(mode_name(mode));
        const std::int32_t version = use_model(mode, m);
        const char *j = job.c_str();
        const bool files = mode != Mode::inline_block;

        const std::vector<LoadIndices> li = read_load_indices(j, 2, version);
        ASSERT_EQ(li.size(), 3u);
        // Eleven bytes take in flag[10], so the reserved byte of load case 2 is compared as well.
        EXPECT_EQ(std::memcmp(li[1].flag, m.li[1].flag, 11), 0);
        EXPECT_EQ(std::memcmp(li[2].flag, m.li[2].flag, 11), 0);

        const std::vector<SuppressionRecord> sup = read_compact_suppressions(j, 1, version);
        EXPECT_EQ(sup[1].node, 6);
        EXPECT_EQ(std::vector<int>(sup[1].flag, sup[1].flag + 6), (std::vector<int>{0, 1, 0, 0, 0, 1}));

        // Starts at a value that no reader should return, which makes a count that was never set
        // visible.
        std::int32_t count = -1;
        const std::vector<NodeValueRecord> f1 = read_compact_nodeforces(j, 1, count, version);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(f1[1].node, 2);
        EXPECT_EQ(f1[2].node, 6);
        EXPECT_EQ(f1[2].value[5], 2.0);

        // The 7s show which components the reader writes: with dimension 2 the third must keep its
        // 7.
        double sw[3] = {7, 7, 7};
        read_selfweight(j, 1, 2, sw, version);
        EXPECT_EQ(sw[1], -9.81);
        EXPECT_EQ(sw[2], 7.0);   // no third component in a plane job

        const std::vector<FaceLoadRecord> line = read_lineloads(j, 1, count, version);
        ASSERT_EQ(count, 1);
        EXPECT_TRUE(same(line[1], m.line.at(1)[1]));
        // Load case 2 has a line-load list without records, and the reader must say so by setting
        // count to 0 and not by leaving it alone.
        count = -1;
        read_lineloads(j, 2, count, version);
        EXPECT_EQ(count, 0);

        // The remaining kinds are not available to inline jobs; their readers stop there, which
        // InlineForcesLeaveOutZeroNodes checks.
        if (!files)
            continue;
        const std::vector<NodeValueRecord> presd = read_compact_prescribed(j, 2, count, 2, version);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(presd[1].node, 4);
        EXPECT_EQ(presd[1].value[2], -0.01);
        EXPECT_EQ(presd[1].value[0], 1e20);
        EXPECT_TRUE(read_compact_prescribed(j, 1, count, 2, version).empty());   // flag 1 not set
        EXPECT_EQ(count, 0);

        EXPECT_EQ(read_compact_contforces(j, 2, count, version)[1].value[0], 0.5);
        double cf[6] = {};
        read_centrifugal(j, 2, cf, version);
        EXPECT_EQ(cf[5], 6.0);

        const std::vector<FaceLoadRecord> p = read_pressure(j, 2, count, version);
        ASSERT_EQ(count, 2);
        EXPECT_TRUE(same(p[1], m.p.at(2)[1]));   // kind 99: 4 nodes and values
        EXPECT_TRUE(same(p[2], m.p.at(2)[2]));   // kind 100: 8 nodes and values

        std::int32_t short_file = -1;
        // The table gives the internal number of each node: 1 goes to 6, 2 to 5, 4 to 1, and the 0
        // of node 3 drops it. The file holds 20 to 23 for nodes 1 to 4, so 20 lands at 6, 21 at 5
        // and 23 at 1. Nodes 5 and 6 have no value, so their places 2 and 3 stay zero and
        // short_file becomes 1.
        const std::vector<double> t = read_renum_thermloads({0, 6, 5, 0, 1, 2, 3}, 6, 2, short_file, j, version);
        EXPECT_EQ(short_file, 1);
        EXPECT_EQ(t, (std::vector<double>{0.0, 23.0, 0.0, 0.0, 0.0, 21.0, 20.0}));   // node 3 dropped
    }
}

TEST_F(LoadCases, SelfWeightInSpace)
{
    TestModel m = loaded_model();
    for (Mode mode : {Mode::v2, Mode::v3}) {
        m.sw_dimension = 3;
        const std::int32_t version = use_model(mode, m);
        double sw[3] = {};
        read_selfweight(job.c_str(), 1, 3, sw, version);
        EXPECT_EQ(sw[2], -1.5);
    }
    // Relies on the loop ending with version 3: the stored file then has dimension 3, and asking
    // for 2 must be refused and not answered with the first two components.
    EXPECT_EQ(stop_message([&] {
                  double sw[3];
                  read_selfweight(job.c_str(), 1, 2, sw, 3);
              }),
              "Wrong dimension value in file '" + input_path("SW1") + "' 'ReadSelfweight'");
}

TEST_F(LoadCases, WritersRoundTrip)
{
    const std::vector<LoadIndices> li = {LoadIndices{}, load_kinds({0}), load_kinds({1, 9})};
    for (Mode mode : {Mode::inline_block, Mode::v2, Mode::v3}) {
        SCOPED_TRACE(mode_name(mode));
        const std::int32_t version = use_model(mode, TestModel{});
        write_load_indices(li, job.c_str(), 2, version);
        if (mode == Mode::inline_block)   // the second write replaces the first block
            write_load_indices(li, job.c_str(), 2, version);
        const std::vector<LoadIndices> back = read_load_indices(job.c_str(), 2, version);
        EXPECT_EQ(std::memcmp(back[2].flag, li[2].flag, 11), 0);
        // The inline write leaves its block in the li slot of the memory job, and the test has to
        // free it. This comes after the read, which still needs the block.
        if (mode == Mode::inline_block)
            private_free(memjob_pointer<void>(block.data(), memjob_slot::li));
    }
    // WriteNodeforces: nodes 2 and 5 carry values; the array comes back cleared
    use_files(3, 5);
    // Value i of a node, counted from 1, stands at 6 * (node - 1) + i. Five nodes need 30 places
    // plus the unused element 0; node 2 with 3 gives 9 and node 5 with 6 gives 30, the last one.
    std::vector<double> values(31, 0.0);
    values[6 * 1 + 3] = 4.0;    // node 2, uz
    values[6 * 4 + 6] = -1.0;   // node 5, rz
    EXPECT_EQ(WriteNodeforces(job.c_str(), 3, 4, 5, values), 2);
    // The clearing matters to callers that use one array for several load cases. The call for load
    // case 5 below depends on it: anything left over would be written there as a force.
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; }));
    std::int32_t count = 0;
    const std::vector<NodeValueRecord> f = read_compact_nodeforces(job.c_str(), 4, count, 3);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(f[1].node, 2);
    // In the record the six values count from 0, so the third value of the array comes back as
    // value[2].
    EXPECT_EQ(f[1].value[2], 4.0);
    EXPECT_EQ(f[2].node, 5);
    EXPECT_EQ(f[2].value[5], -1.0);
    // all zero: count 0 and highest node 0, which the reader accepts
    EXPECT_EQ(WriteNodeforces(job.c_str(), 3, 5, 5, values), 0);
    // 23 bytes precede the content, followed by two 4-byte numbers for the count and the highest
    // node, and no record.
    EXPECT_EQ(read_file_bytes(input_path("F5")).size(), 23u + 8u);
    // The list still has its placeholder at index 0, so its size is 1 and not 0. That differs from
    // the empty list returned when a load case has no such load.
    EXPECT_TRUE(read_compact_nodeforces(job.c_str(), 5, count, 3).size() == 1 && count == 0);
}

TEST_F(LoadCases, InlineForcesLeaveOutZeroNodes)
{
    TestModel m = loaded_model();
    // The record of node 5 has six zeros and stands between two loaded nodes. The reader must
    // close the gap: count becomes 2 and node 6 moves from index 3 to index 2.
    m.f[1] = {NodeValueRecord{}, node_values(2, 1.0), NodeValueRecord{5, {}}, node_values(6, 1.0)};
    use_model(Mode::inline_block, m);
    std::int32_t count = 0;
    const std::vector<NodeValueRecord> f = read_compact_nodeforces(job.c_str(), 1, count, 3);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(f[2].node, 6);
    // The four kinds that an inline job cannot carry. The comparison takes in the first 23
    // characters, the length of the expected phrase, and leaves the rest of the message open.
    for (auto read : std::vector<std::function<void()>>{
             [&] { read_compact_prescribed(job.c_str(), 2, count, 2, 3); },
             [&] { read_compact_contforces(job.c_str(), 2, count, 3); },
             [&] {
                 double cf[6];
                 read_centrifugal(job.c_str(), 2, cf, 3);
             },
             [&] { read_pressure(job.c_str(), 2, count, 3); }})
        EXPECT_EQ(stop_message(read).substr(0, 23), "Inline job not possible");
}

// NaN and infinite values of forces, prescribed displacements and contact
// forces stop the readers of both versions, naming node and file; +inf is no
// marker of a free direction (1e19 and more is), and the 1e20 of loaded_model
// reads as it is.  Inline forces pass: the load assembly checks them.
TEST_F(LoadCases, NonFiniteNodeValuesStop)
{
    // The routine name in the message differs by version, so routine is indexed with version - 2.
    // node is the one loaded_model gives to the damaged record.
    struct Case {
        const char *key;   // with load case 2
        std::function<void(TestModel &, double)> damage;
        std::function<void(const char *, std::int32_t)> read;
        const char *routine[2];   // version 2, version 3
        std::int32_t node;
    };
    // Declared ahead of the table because the lambdas hold a reference to it.
    std::int32_t count = 0;
    const Case cases[] = {
        {"F2", [](TestModel &m, double v) { m.f[2][1].value[5] = v; },
         [&](const char *j, std::int32_t ver) { read_compact_nodeforces(j, 2, count, ver); },
         {"read_compact_nodeforces", "ReadCompactNodeforces"}, 1},
        {"PRESD2", [](TestModel &m, double v) { m.presd[2][1].value[0] = v; },
         [&](const char *j, std::int32_t ver) { read_compact_prescribed(j, 2, count, 2, ver); },
         {"read_compact_prescribed", "ReadCompactPrescribedDisplacements"}, 4},
        {"CONTF2", [](TestModel &m, double v) { m.contf[2][1].value[1] = v; },
         [&](const char *j, std::int32_t ver) { read_compact_contforces(j, 2, count, ver); },
         {"read_compact_contforces", "ReadCompactContforces"}, 5},
    };
    for (std::int32_t version : {2, 3}) {
        use_model(version == 2 ? Mode::v2 : Mode::v3, loaded_model());
        EXPECT_EQ(read_compact_prescribed(job.c_str(), 2, count, 2, version)[1].value[0], 1e20);
        for (const Case &c : cases)
            for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
                SCOPED_TRACE(std::string(c.key) + " version " + std::to_string(version) + " " + std::to_string(bad));
                // Built anew for each bad value, so that the one component changed by damage is
                // the sole reason for a stop.
                TestModel m = loaded_model();
                c.damage(m, bad);
                use_model(version == 2 ? Mode::v2 : Mode::v3, m);
                EXPECT_EQ(stop_message([&] { c.read(job.c_str(), version); }),
                          "non-finite value at node " + std::to_string(c.node) + " in file '" + input_path(c.key) +
                              "' '" + c.routine[version - 2] + "'");
            }
    }
    TestModel m = loaded_model();
    m.f[1][1].value[0] = std::nan("");
    use_model(Mode::inline_block, m);
    EXPECT_TRUE(std::isnan(read_compact_nodeforces(job.c_str(), 1, count, 3)[1].value[0]));
}

// The centrifugal and self-weight values scale every element load of their
// load case: a NaN or infinity stops the reader of either version naming the
// file, and an inline self weight stops alike.
TEST_F(LoadCases, NonFiniteCentrifugalAndSelfWeightStop)
{
    for (std::int32_t version : {2, 3})
        for (double bad : {std::nan(""), HUGE_VAL}) {
            SCOPED_TRACE("version " + std::to_string(version) + " " + std::to_string(bad));
            TestModel m = loaded_model();
            // Both loads can be damaged in one model because they are stored in separate files,
            // CF2 and SW1. Each reader must name its own.
            m.cf[2][3] = bad;
            m.sw[1][0] = bad;
            use_model(version == 2 ? Mode::v2 : Mode::v3, m);
            // Six places are needed for the centrifugal data; the self-weight reader gets the same
            // array and needs fewer.
            double v[6];
            EXPECT_EQ(stop_message([&] { read_centrifugal(job.c_str(), 2, v, version); }),
                      "non-finite value in file '" + input_path("CF2") + "' '" +
                          (version == 2 ? "read_centrifugal" : "ReadCentrifugal") + "'");
            EXPECT_EQ(stop_message([&] { read_selfweight(job.c_str(), 1, 2, v, version); }),
                      "non-finite value in file '" + input_path("SW1") + "' '" +
                          (version == 2 ? "read_selfweight" : "ReadSelfweight") + "'");
        }
    TestModel m = loaded_model();
    // Covers negative infinity and the second component. The inline message names the load case,
    // as there is no file to name.
    m.sw[1][1] = -HUGE_VAL;
    use_model(Mode::inline_block, m);
    double v[3];
    EXPECT_EQ(stop_message([&] { read_selfweight(job.c_str(), 1, 2, v, 3); }),
              "non-finite value of load case 1 in inline job 'read_selfweight'");
}

// A NaN or infinity among the values of a pressure or line-load record, or
// among the temperatures read from TEMP, stops the reader of either version
// naming the record (the node) and the file; inline line loads stop alike.
TEST_F(LoadCases, NonFiniteFaceLoadsAndTemperaturesStop)
{
    std::int32_t count = 0, short_file = 0;
    for (std::int32_t version : {2, 3})
        for (double bad : {std::nan(""), HUGE_VAL}) {
            SCOPED_TRACE("version " + std::to_string(version) + " " + std::to_string(bad));
            const char *j = job.c_str();
            TestModel m = loaded_model();
            // Slot 7 exists just for the larger face kinds, so this shows that the check runs over
            // the full length of an 8-node record and not over four values.
            m.p[2][2].value[7] = bad;   // the last slot of the 8-node record
            use_model(version == 2 ? Mode::v2 : Mode::v3, m);
            EXPECT_EQ(stop_message([&] { read_pressure(j, 2, count, version); }),
                      "non-finite value at record 2 in file '" + input_path("P2") + "' '" +
                          (version == 2 ? "read_pressure" : "ReadPressure") + "'");
            m = loaded_model();
            // The sign turns infinity into its negative, while a NaN stays a NaN, so both signs
            // are covered between this and the pressure case.
            m.line[1][1].value[1] = -bad;
            use_model(version == 2 ? Mode::v2 : Mode::v3, m);
            EXPECT_EQ(stop_message([&] { read_lineloads(j, 1, count, version); }),
                      "non-finite value at record 1 in file '" + input_path("LINE1") + "' '" +
                          (version == 2 ? "read_lineloads" : "ReadLineloads") + "'");
            m = loaded_model();
            m.temp[2][3] = bad;
            use_model(version == 2 ? Mode::v2 : Mode::v3, m);
            // Each node keeps its own number, so no value is dropped before the check. Node 3 is
            // among the four temperatures the file holds.
            const std::vector<std::int32_t> table = {0, 1, 2, 3, 4, 5, 6};
            EXPECT_EQ(stop_message([&] { read_renum_thermloads(table, 6, 2, short_file, j, version); }),
                      "non-finite value at node 3 in file '" + input_path("TEMP2") + "' '" +
                          (version == 2 ? "read_renum_thermloads" : "ReadRenumThermloads") + "'");
        }
    TestModel m = loaded_model();
    m.line[1][1].value[0] = std::nan("");
    use_model(Mode::inline_block, m);
    EXPECT_EQ(stop_message([&] { read_lineloads(job.c_str(), 1, count, 3); }),
              "non-finite value of load case 1 in inline job 'read_lineloads'");
}

// A node number outside 1..GLV[1] in a node-record file is refused in both
// versions; the face loads keep their node slots unchecked.
TEST_F(LoadCases, NodesOutsideTheModel)
{
    // set places a node number in one record of the model and read calls the matching reader. The
    // two routine names are needed because each version reports under its own.
    struct Case {
        const char *name;
        std::function<void(TestModel &, std::int32_t)> set;   // node to place
        std::function<void(const char *, std::int32_t)> read;
        const char *key;
        const char *v2_routine, *v3_routine;
    };
    std::int32_t count = 0;
    const Case cases[] = {
        {"SUP", [](TestModel &m, std::int32_t n) { m.sup[1].node = n; },
         [](const char *j, std::int32_t v) { read_compact_suppressions(j, 1, v); }, "SUP", "read_compact_suppressions",
         "ReadCompactSuppressions"},
        {"F", [](TestModel &m, std::int32_t n) { m.f[1][2].node = n; },
         [&](const char *j, std::int32_t v) { read_compact_nodeforces(j, 1, count, v); }, "F1",
         "read_compact_nodeforces", "ReadCompactNodeforces"},
        {"PRESD", [](TestModel &m, std::int32_t n) { m.presd[2][1].node = n; },
         [&](const char *j, std::int32_t v) { read_compact_prescribed(j, 2, count, 2, v); }, "PRESD2",
         "read_compact_prescribed", "ReadCompactPrescribedDisplacements"},
        {"CONTF", [](TestModel &m, std::int32_t n) { m.contf[2][1].node = n; },
         [&](const char *j, std::int32_t v) { read_compact_contforces(j, 2, count, v); }, "CONTF2",
         "read_compact_contforces", "ReadCompactContforces"},
    };
    for (const Case &c : cases)
        for (Mode mode : {Mode::v2, Mode::v3})
            for (std::int32_t node : {0, 7}) {
                SCOPED_TRACE(std::string(c.name) + ", " + mode_name(mode) + ", node " + std::to_string(node));
                TestModel m = loaded_model();
                c.set(m, node);
                const std::int32_t version = use_model(mode, m);
                const bool v2 = mode == Mode::v2;
                std::string expected = "Unexpected node error in file '" + input_path(c.key) + "' '" +
                                       (v2 ? c.v2_routine : c.v3_routine) + "'";
                // F is exempt because its first record stays at node 2: the stored highest node is
                // then 2, the check on it passes and the node check is the one that stops.
                if (!v2 && node == 0 && std::string(c.name) != "F")
                    // the only record at node 0 makes the stored highest node 0
                    expected = "Unexpected maxnode error in file '" + input_path(c.key) + "' '" + c.v3_routine + "'";
                EXPECT_EQ(stop_message([&] { c.read(job.c_str(), version); }), expected);
            }
    // face loads keep node slots outside the model
    TestModel m = loaded_model();
    m.p[2][1].node[3] = 99;
    for (Mode mode : {Mode::v2, Mode::v3}) {
        const std::int32_t version = use_model(mode, m);
        EXPECT_EQ(read_pressure(job.c_str(), 2, count, version)[1].node[3], 99);
    }
}

TEST_F(LoadCases, DamagedFiles)
{
    std::int32_t count = 0;
    // damage works on the stored files after use_model has written them; a row without it provokes
    // the stop through the arguments of read alone.
    struct Case {
        const char *name;
        Mode mode;
        std::function<void(TestModel &)> change;
        std::function<void(ModelFixture &)> damage;
        std::function<void(const char *)> read;
        std::string message;   // %s: path of key
        const char *key;
    };
    // A request for INT32_MAX entries must end in the ordinary file message and not in a failed
    // allocation. The truncated force file keeps the 23 leading bytes, the two counts, one whole
    // record of 56 bytes and 20 bytes of the second, so the cut falls inside a record and not
    // between two.
    const Case cases[] = {
        {"load cases other than requested", Mode::v3, nullptr, nullptr,
         [](const char *j) { read_load_indices(j, 3, 3); },
         "Wrong number of loadcases (2) in file '%s'\n(Should be 3) 'ReadLoadIndices'", "LI"},
        {"short load indices, version 2", Mode::v2, nullptr, nullptr,
         [](const char *j) { read_load_indices(j, 3, 2); }, "Error reading file '%s' 'read_load_indices'", "LI"},
        {"load case count beyond the file, version 2", Mode::v2, nullptr, nullptr,
         [](const char *j) { read_load_indices(j, INT32_MAX, 2); }, "Error reading file '%s' 'read_load_indices'",
         "LI"},
        {"suppressions other than requested", Mode::v3, nullptr, nullptr,
         [](const char *j) { read_compact_suppressions(j, 2, 3); },
         "Wrong dimension value in file '%s' 'ReadCompactSuppressions'", "SUP"},
        {"suppression count beyond the file, version 3", Mode::v3, nullptr, nullptr,
         [](const char *j) { read_compact_suppressions(j, INT32_MAX, 3); },
         "Wrong dimension value in file '%s' 'ReadCompactSuppressions'", "SUP"},
        {"suppression count beyond the file, version 2", Mode::v2, nullptr, nullptr,
         [](const char *j) { read_compact_suppressions(j, INT32_MAX, 2); },
         "Error reading file '%s' 'read_compact_suppressions'", "SUP"},
        {"truncated forces", Mode::v3, nullptr, [](ModelFixture &f) { truncate_file(f.input_path("F1"), 23 + 8 + 56 + 20); },
         [&](const char *j) { read_compact_nodeforces(j, 1, count, 3); },
         "Error reading file '%s' 'ReadCompactNodeforces'", "F1"},
        {"count beyond a version-2 file", Mode::v2, nullptr,
         [](ModelFixture &f) { f.writer->add_input_file("F1", 0, FileBody(2).i32(1000).i16(1)); },
         [&](const char *j) { read_compact_nodeforces(j, 1, count, 2); },
         "Error reading file '%s' 'read_compact_nodeforces'", "F1"},
        {"name longer than its field", Mode::v3, nullptr,
         [](ModelFixture &f) {
             // Announces one record and gives it a name of 12 characters. The stop carries the
             // general read error and says nothing about the name.
             FileBody b(3);
             b.i32(1).str("TWELVE_CHARS").i32(3);
             f.writer->add_input_file("LINE1", content_type::LINE, b);
         },
         [&](const char *j) { read_lineloads(j, 1, count, 3); }, "Error reading file '%s' 'ReadLineloads'", "LINE1"},
        {"version-2 pressure name too long", Mode::v2, nullptr,
         [](ModelFixture &f) { f.writer->add_input_file("P2", 0, FileBody(2).i32(1).str("A_VERY_LONG_NAME")); },
         [&](const char *j) { read_pressure(j, 2, count, 2); }, "Error reading file '%s' 'read_pressure'", "P2"},
        {"temperatures beyond the file", Mode::v3, nullptr,
         [](ModelFixture &f) { f.writer->add_input_file("TEMP2", content_type::TEMP, FileBody(3).i32(5).f64(1.0)); },
         [](const char *j) {
             // The file announces five temperatures and holds one, which is an error. A complete
             // file with fewer values than nodes is accepted and just sets the short-file marker.
             std::int32_t s = 0;
             read_renum_thermloads({0, 1, 2, 3, 4, 5, 6}, 6, 2, s, j, 3);
         },
         "Error reading file '%s' 'ReadRenumThermloads'", "TEMP2"},
        {"temperature table entry above n", Mode::v2, nullptr, nullptr,
         [](const char *j) {
             // The result has places 0 to 6, so entry 9 would be written outside it. The fault
             // lies in the table and not in a file, hence the message has no path and the key is
             // empty.
             std::int32_t s = 0;
             read_renum_thermloads({0, 1, 9, 3, 4, 5, 6}, 6, 2, s, j, 2);
         },
         "internal number 9 of node 2 above the highest node number 6 'read_renum_thermloads'", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new model and a new set of files for each row, so damage from one row does not reach
        // the next.
        TestModel m = loaded_model();
        if (c.change)
            c.change(m);
        use_model(c.mode, m);
        if (c.damage)
            c.damage(*this);
        // with_input_path puts the path of the key in place of %s, since the job folder is not
        // known when the table is written.
        EXPECT_EQ(stop_message([&] { c.read(job.c_str()); }), with_input_path(c.message, c.key));
    }
}

TEST_F(LoadCases, OptionalVersion2Files)
{
    TestModel m = loaded_model();
    // Load case 2 keeps its flags, so prescribed displacements are still announced while their
    // file is gone. The empty result then comes from the missing file and not from the flag.
    m.presd.clear();
    m.p.clear();
    m.line.clear();
    use_model(Mode::v2, m);
    // Must be brought to 0 by the reader even though there is nothing to open.
    std::int32_t count = -1;
    EXPECT_TRUE(read_compact_prescribed(job.c_str(), 2, count, 2, 2).empty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(read_pressure(job.c_str(), 2, count, 2).empty());
    EXPECT_TRUE(read_lineloads(job.c_str(), 1, count, 2).empty());
    // Contact forces are not optional in this way. The model has them for load case 2 alone, so
    // asking for load case 1 meets a missing file and stops.
    EXPECT_EQ(stop_message([&] { read_compact_contforces(job.c_str(), 1, count, 2); }),
              "can't open " + input_path("CONTF1") + " 'fileopen'");
}
