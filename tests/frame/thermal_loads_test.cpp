// Thermal load indices, prescribed and fluid temperatures, heat fluxes and
// nodal masses in both data versions; node checks and refusals.
#include "model_fixture.h"

#include <cstring>

#include "solver/frame/thermal_loads.h"

namespace {

// Nothing is added to the fixture, so job, writer, block and use_model below are inherited from
// ModelFixture. The tests build a model in memory, let use_model write it as input files, and then
// read those files back through the thermal readers.
struct ThermalLoads : ModelFixture {};

NodeScalarRecord at(std::int32_t node, double value)
{
    return NodeScalarRecord{node, value};
}

// Twelve nodes, two thermal load cases.
TestModel thermal_model()
{
    // Lists are one-based: element 0 is a filler record, so coords has 13 entries for twelve nodes
    // and tpresd[1], with three entries, holds two records. The fluid nodes stand in the order 2,
    // 9, 4, so a highest node taken from the last record would give 4 instead of 9.
    TestModel m;
    m.coords.assign(13, NodeTriple{0.0, 0.0, 0.0});
    m.thli = {LoadIndices{}, load_kinds({0, 3}), load_kinds({1})};
    m.tpresd[1] = {NodeScalarRecord{}, at(3, 100.0), at(12, -5.0)};
    m.nflux[1] = {NodeScalarRecord{}, at(1, 0.25)};
    m.tfluid[2] = {NodeScalarRecord{}, at(2, 20.0), at(9, 30.0), at(4, 40.0)};
    m.nmass = {NodalMassRecord{}, NodalMassRecord{7, 2.5, {0.1, 0.2, 0.3}}};
    return m;
}

} // namespace

// The same model and the same calls run through both data versions. The version returned by
// use_model is handed to each reader and has to match the files just written.
TEST_F(ThermalLoads, EveryKindInBothVersions)
{
    const TestModel m = thermal_model();
    for (Mode mode : {Mode::v2, Mode::v3}) {
        SCOPED_TRACE(mode_name(mode));
        const std::int32_t version = use_model(mode, m);
        const char *j = job.c_str();

        const std::vector<LoadIndices> li = read_thload_indices(j, 2, version);
        // Case 2 has kind 1 while case 1 has kinds 0 and 3, so a reader that mixed up the two
        // cases would fail here.
        EXPECT_EQ(std::memcmp(li[2].flag, m.thli[2].flag, 11), 0);

        // Starting at -1 makes sure that the 2 below was set by the reader. That check is an
        // ASSERT because t[2] would lie outside a shorter list.
        std::int32_t count = -1;
        const std::vector<NodeScalarRecord> t = read_compact_prescribed_temps(j, 1, count, version);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(t[2].node, 12);
        EXPECT_EQ(t[2].value, -5.0);
        EXPECT_EQ(read_compact_nodal_flux(j, 1, count, version)[1].value, 0.25);

        const std::vector<NodalMassRecord> masses = read_compact_nodalmass(j, count, version);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(masses[1].node, 7);
        EXPECT_EQ(masses[1].mass, 2.5);
        EXPECT_EQ(masses[1].inertia[2], 0.3);

        std::int32_t h = 0;
        // The result is indexed by node number, so its size is the highest node plus the unused
        // element 0: 9 + 1 = 10. Nodes without a record, such as 3, hold 1e20 as the mark for no
        // temperature.
        const std::vector<double> by_node = read_fluid_temps(j, 2, h, version);
        EXPECT_EQ(h, 9);   // version 2: the largest node; version 3: the stored highest (the same here)
        ASSERT_EQ(by_node.size(), 10u);
        EXPECT_EQ(by_node[4], 40.0);
        EXPECT_EQ(by_node[3], 1e20);

        // n = 8: node 9 lies above n; node 4 has no internal number
        const std::vector<std::int32_t> table = {0, 8, 7, 6, 0, 4, 3, 2, 1};
        // The table gives the internal number for a node number. Node 2 maps to 7 and puts 20.0
        // there; node 4 maps to 0 and is dropped. Node 9 is dropped before any lookup, since the
        // table ends at index 8.
        const std::vector<double> internal = read_renum_fluid_temps(table, 8, j, 2, version);
        ASSERT_EQ(internal.size(), 9u);
        for (std::int32_t k = 1; k <= 8; ++k)
            EXPECT_EQ(internal[k], k == 7 ? 20.0 : 1e20) << k;
    }
}

// Node 9 already has 30.0, so the added record repeats it with 35.0. The versions differ on
// purpose in the contract checked here: version 2 stops on the repetition, version 3 lets the last
// record win.
TEST_F(ThermalLoads, RepeatedFluidNode)
{
    TestModel m = thermal_model();
    m.tfluid[2].push_back(at(9, 35.0));
    std::int32_t h = 0;
    use_model(Mode::v2, m);
    EXPECT_EQ(stop_message([&] { read_fluid_temps(job.c_str(), 2, h, 2); }),
              "unexpected error in node force file 'read_prescribed_temps'");
    use_model(Mode::v3, m);
    EXPECT_EQ(read_fluid_temps(job.c_str(), 2, h, 3)[9], 35.0);   // the later value
}

TEST_F(ThermalLoads, EmptyMassesAndRefusals)
{
    // An empty mass list is valid input: the reader returns with count 0 and does not stop. As
    // count starts at -1, the zero must come from the reader.
    TestModel m = thermal_model();
    m.nmass.clear();
    m.write_nmass = true;   // count 0, highest node 0
    use_model(Mode::v3, m);
    std::int32_t count = -1;
    read_compact_nodalmass(job.c_str(), count, 3);
    EXPECT_EQ(count, 0);

    // Raising the inline flag leaves the files from use_model on disk, and the last read of this
    // test depends on that. Its table maps each node to itself, so the 30.0 of node 9 turns up at
    // index 9.
    run_context.inline_job = 1;
    run_context.memjob = block.data();
    std::int32_t h = 0;
    EXPECT_EQ(stop_message([&] { read_compact_nodalmass(job.c_str(), count, 3); }),
              "Inline job not possible 'read_compact_nodalmass'");
    EXPECT_EQ(stop_message([&] { read_thload_indices(job.c_str(), 2, 3); }),
              "Inline job not possible 'read_thload_indices'");
    EXPECT_EQ(stop_message([&] { read_fluid_temps(job.c_str(), 2, h, 3); }),
              "Inline job not possible 'read_fluid_temps'");
    // the internal-order reader has no inline form: it reads the file
    EXPECT_EQ(read_renum_fluid_temps({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, job.c_str(), 2, 3)[9], 30.0);
}

TEST_F(ThermalLoads, NodesOutsideTheModel)
{
    // Several lambdas in the table capture this variable by reference, so it is declared ahead of
    // them and outlives them.
    std::int32_t count = 0;
    // One row is one refusal: change damages the model before it is written, read makes the call
    // that must stop, and message is the exact text once %s has been replaced by the input path of
    // key.
    struct Case {
        const char *name;
        Mode mode;
        std::function<void(TestModel &)> change;
        std::function<void(const char *)> read;
        std::string message;   // %s: path of key
        const char *key;
    };
    // In these rows the version-2 messages carry the snake-case reader name and the version-3
    // messages the capitalised one, which shows the branch that stopped. Node 13 is the first
    // number above the twelve nodes. Node 0 in the single flux record also makes the stored
    // highest node 0, so version 3 reports the highest node before it looks at the record. With
    // nmass_highest at 5, node 7 is within the model but above the file's own limit.
    const Case cases[] = {
        {"TPRESD node above GLV[1], version 2", Mode::v2, [](TestModel &m) { m.tpresd[1][1].node = 13; },
         [&](const char *j) { read_compact_prescribed_temps(j, 1, count, 2); },
         "Unexpected node error in file '%s' 'read_compact_prescribed_temps'", "TPRESD1"},
        {"TPRESD node above GLV[1], version 3", Mode::v3, [](TestModel &m) { m.tpresd[1][1].node = 13; },
         [&](const char *j) { read_compact_prescribed_temps(j, 1, count, 3); },
         "Unexpected node error in file '%s' 'ReadCompactPrescribedTemps'", "TPRESD1"},
        {"NFLUX node 0, version 2", Mode::v2, [](TestModel &m) { m.nflux[1][1].node = 0; },
         [&](const char *j) { read_compact_nodal_flux(j, 1, count, 2); },
         "Unexpected node error in file '%s' 'read_compact_nodal_flux'", "NFLUX1"},
        {"NFLUX highest node 0, version 3", Mode::v3, [](TestModel &m) { m.nflux[1][1].node = 0; },
         [&](const char *j) { read_compact_nodal_flux(j, 1, count, 3); },
         "Unexpected maxnode error in file '%s' 'ReadCompactNodalFlux'", "NFLUX1"},
        {"NMASS node above GLV[1], version 3", Mode::v3, [](TestModel &m) { m.nmass[1].node = 20; },
         [&](const char *j) { read_compact_nodalmass(j, count, 3); },
         "Unexpected node error in file '%s' 'ReadCompactNodalMass'", "NMASS"},
        {"NMASS node 0, version 2", Mode::v2, [](TestModel &m) { m.nmass[1].node = 0; },
         [&](const char *j) { read_compact_nodalmass(j, count, 2); },
         "Unexpected node error in file '%s' 'read_compact_nodalmass'", "NMASS"},
        {"NMASS node above its highest, version 3", Mode::v3, [](TestModel &m) { m.nmass_highest = 5; },
         [&](const char *j) { read_compact_nodalmass(j, count, 3); },
         "Unexpected node error in file '%s' 'ReadCompactNodalMass'", "NMASS"},
        {"TFLUID node 0, version 2", Mode::v2, [](TestModel &m) { m.tfluid[2][2].node = 0; },
         [](const char *j) {
             // The output argument is needed for the call but never looked at, as the reader is
             // expected to stop.
             std::int32_t h = 0;
             read_fluid_temps(j, 2, h, 2);
         },
         "Unexpected node error in file '%s' 'read_fluid_temps'", "TFLUID2"},
        {"TFLUID node -3, version 3", Mode::v3, [](TestModel &m) { m.tfluid[2][2].node = -3; },
         [](const char *j) { read_renum_fluid_temps({0, 1, 2, 3, 4}, 4, j, 2, 3); },
         "Unexpected node error in file '%s' 'ReadRenumFluidTemps'", "TFLUID2"},
        {"THLI of another count", Mode::v3, nullptr, [](const char *j) { read_thload_indices(j, 3, 3); },
         "Wrong number of loadcases in file '%s' 'ReadThLoadIndices'", "THLI"},
        {"THLI count beyond the file, version 2", Mode::v2, nullptr,
         [](const char *j) { read_thload_indices(j, INT32_MAX, 2); },
         "Error reading file '%s' 'read_thload_indices'", "THLI"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each row keeps one row's damage out of the next.
        TestModel m = thermal_model();
        // The two THLI rows have no change, because the wrong count is in the call itself. Calling
        // an empty std::function would throw, hence the test.
        if (c.change)
            c.change(m);
        use_model(c.mode, m);
        EXPECT_EQ(stop_message([&] { c.read(job.c_str()); }), with_input_path(c.message, c.key));
    }
    // a version-3 TFLUID whose stored highest node lies above GLV[1] would
    // size the array by node number from a damaged count; the internal-order
    // reader sizes nothing by it and takes the record
    use_model(Mode::v3, thermal_model());
    // This replaces the file written by use_model with a body of one record, a highest node of
    // INT32_MAX, then node 4 with 40.0. The record itself is valid, so the stop can come from the
    // highest node alone.
    writer->add_input_file("TFLUID2", content_type::TFLUID, FileBody(3).i32(1).i32(INT32_MAX).i32(4).f64(40.0));
    std::int32_t h = 0;
    EXPECT_EQ(stop_message([&] { read_fluid_temps(job.c_str(), 2, h, 3); }),
              "Unexpected maxnode error in file '" + input_path("TFLUID2") + "' 'ReadFluidTemps'");
    // The table maps node 4 to itself, so its value arrives at index 4 although the stored highest
    // node is far out of range.
    EXPECT_EQ(read_renum_fluid_temps({0, 1, 2, 3, 4}, 4, job.c_str(), 2, 3)[4], 40.0);
    // a version-2 file that announces more records than it holds
    use_model(Mode::v2, thermal_model());
    // The count says 3, but a single record follows: a 16-bit node and a double. Version 3 above
    // stores the node in 32 bits.
    writer->add_input_file("TPRESD1", 0, FileBody(2).i32(3).i16(1).f64(1.0));
    EXPECT_EQ(stop_message([&] { read_compact_prescribed_temps(job.c_str(), 1, count, 2); }),
              "Error reading file '" + input_path("TPRESD1") + "' 'read_compact_prescribed_temps'");
}
