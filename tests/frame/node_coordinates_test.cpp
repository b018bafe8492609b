// Node coordinates in input and internal order, the renumbering table and
// the deformed-state vectors, in every storage mode, and their damaged-file
// messages.
#include "model_fixture.h"

#include <cmath>

#include "common/file_names.h"
#include "common/memory.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/node_coordinates.h"

namespace {

// Coordinate c (0-based) of node k: distinct values that show misplacement.
double coordinate(std::int32_t k, int c)
{
    // Whole numbers plus quarters are exact in a double, so the tests may compare them with
    // EXPECT_EQ. Node 2, component 1 gives 20 + 1.5 + 0.25 = 21.75.
    return k * 10.0 + 1.5 + c * 0.25;
}

// Builds nodes 1 to 5 in a vector of six entries, because the model is indexed by node number and
// entry 0 stays unused. With dim 2 the third component keeps its 0.0, which is also what the
// triple reader is expected to return.
TestModel five_nodes(std::int32_t dim)
{
    TestModel m;
    m.dim = dim;
    m.coords.assign(6, NodeTriple{0.0, 0.0, 0.0});
    for (std::int32_t k = 1; k <= 5; ++k)
        for (int c = 0; c < dim; ++c)
            m.coords[k][c] = coordinate(k, c);
    return m;
}

// node 1 -> 3, node 2 -> 1, node 3 dropped, nodes 4 and 5 both -> 2
const std::vector<std::int32_t> kTable = {0, 3, 1, 0, 2, 2};

struct NodeCoordinates : ModelFixture {};

// A headerless big-endian work file (the same in every data version).
void write_big_endian(const std::string &path, const FileBody &body)
{
    // The bytes go out exactly as body holds them. The byte order is therefore settled where the
    // body is built; the callers below pass a FileBody constructed with 2.
    write_file_bytes(path, std::string(body.bytes().begin(), body.bytes().end()));
}

} // namespace

TEST_F(NodeCoordinates, EveryOrderInEveryMode)
{
    for (Mode mode : {Mode::inline_block, Mode::v2, Mode::v3})
        for (std::int32_t dim : {2, 3}) {
            // The trace names mode and dimension, since a failing line inside these loops would
            // otherwise not tell which of the six combinations broke.
            SCOPED_TRACE(std::string(mode_name(mode)) + ", dim " + std::to_string(dim));
            TestModel m = five_nodes(dim);
            m.rem = kTable;
            // Each pass writes the model anew into the same job folder. The returned version must
            // go to the readers: the inline mode also returns 3, so only run_context tells it
            // apart from version 3 files.
            const std::int32_t version = use_model(mode, m);
            const char *j = job.c_str();

            // Triples are indexed directly by node number, hence n + 1 entries, and always have
            // three components whatever dim is.
            const std::vector<NodeTriple> triples = read_orig_coor_vector(5, dim, j, version);
            ASSERT_EQ(triples.size(), 6u);
            for (std::int32_t k = 1; k <= 5; ++k)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(triples[k][c], c < dim ? coordinate(k, c) : 0.0) << "node " << k;

            // The flat layout has stride dim and starts at index 1: component c of node k sits at
            // (k - 1) * dim + c + 1. With dim 3, component 1 of node 2 is at 3 + 1 + 1 = 5, and
            // the size is 5 * 3 + 1 = 16.
            const std::vector<double> flat = read_orig_coors(5, dim, j, version);
            ASSERT_EQ(flat.size(), 5u * dim + 1);
            for (std::int32_t k = 1; k <= 5; ++k)
                for (int c = 0; c < dim; ++c)
                    EXPECT_EQ(flat[(k - 1) * dim + c + 1], coordinate(k, c));

            // internal 1 <- node 2, 2 <- node 5 (the later of 4 and 5), 3 <- node 1, 4 and 5 empty
            const std::vector<double> internal = read_renum_coors(kTable, 5, dim, j, version);
            // The inverse of kTable written out by hand, so the expectation does not depend on the
            // code under test. A 0 marks an internal number that no node maps to; its coordinates
            // must read as 0.0.
            const std::int32_t source[6] = {0, 2, 5, 1, 0, 0};
            for (std::int32_t m_ = 1; m_ <= 5; ++m_)
                for (int c = 0; c < dim; ++c)
                    EXPECT_EQ(internal[(m_ - 1) * dim + c + 1], source[m_] ? coordinate(source[m_], c) : 0.0)
                        << "internal " << m_;

            const std::vector<std::int32_t> table = read_renumbered_nodes(j, 5, version);
            // The inline run state yields the identity even though m.rem was set, while the file
            // modes return the stored table.
            const std::vector<std::int32_t> expected =
                mode == Mode::inline_block ? std::vector<std::int32_t>{0, 1, 2, 3, 4, 5} : kTable;
            EXPECT_EQ(table, expected);
        }
}

TEST_F(NodeCoordinates, RenumberingTableStorage)
{
    // Reverses the node order, so it cannot be mistaken for the identity that a reader returns
    // when no table is stored.
    const std::vector<std::int32_t> table = {0, 4, 3, 2, 1};
    // without REM the identity, in both versions
    for (std::int32_t version : {2, 3}) {
        // Version 3 comes last in the loop on purpose of state: the write after the loop needs
        // run_context and the job folder left in version 3.
        use_files(version, 4);
        EXPECT_EQ(read_renumbered_nodes(job.c_str(), 4, version), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    }
    // version 3 writes and reads back; version 2 cannot write
    write_renumbered_nodes(job.c_str(), table, 4, 3);
    EXPECT_EQ(read_renumbered_nodes(job.c_str(), 4, 3), table);
    // Switches the run state to version 2, so that the argument and run_context agree when the
    // write is refused.
    use_files(2, 4);
    EXPECT_EQ(stop_message([&] { write_renumbered_nodes(job.c_str(), table, 4, 2); }),
              "Function not possible with data version 2 'write_renumbered_nodes'");
    // inline: stored in the block, replaced by a second write
    run_context.inline_job = 1;
    // From here the table lives behind slots of block. The calls still pass version 3, but the
    // inline flag decides where they store and read.
    run_context.memjob = block.data();
    // The identity goes in first so that reading back the reversed table proves the second write
    // took effect.
    write_renumbered_nodes(job.c_str(), {0, 1, 2, 3, 4}, 4, 3);
    write_renumbered_nodes(job.c_str(), table, 4, 3);
    EXPECT_EQ(block[memjob_slot::rem_count], 4);
    EXPECT_EQ(read_renumbered_nodes(job.c_str(), 4, 3), table);
    // The block holds only a pointer to the table, and the fixture's vector of integers does not
    // free what its slots point to, so the test has to release it.
    private_free(memjob_pointer<void>(block.data(), memjob_slot::rem));
}

TEST_F(NodeCoordinates, DamagedFiles)
{
    // One row is a model, an optional change to its files, a read and the stop expected from it. A
    // null damage leaves the files intact; the read then asks for something they cannot supply.
    struct Case {
        const char *name;
        std::int32_t version;
        std::function<void(ModelFixture &)> damage;   // after the five-node model is written
        std::function<void(const char *)> read;
        std::string message;                          // "%s" stands for the file's path
        const char *key;
    };
    // Takes the version from run_context, which use_model has set for the row, so one lambda
    // serves rows of both versions.
    const auto read_flat = [](const char *j) { read_orig_coors(5, 3, j, run_context.data_version); };
    // The truncation rows keep 14 of the 5 * 3 = 15 doubles, so just the last value is missing. In
    // version 3 another 23 + 8 bytes precede the values; in version 2 they start at byte 0. The
    // INT32_MAX rows must end in the ordinary read error: stop_message catches SolverStop alone,
    // so a failed allocation would escape it and fail the test.
    const Case cases[] = {
        {"dimension other than requested", 3, nullptr, [](const char *j) { read_orig_coors(5, 2, j, 3); },
         "Wrong dimension value in file '%s' 'ReadOrigCoors'", "CR"},
        {"fewer nodes than requested", 3, nullptr, [](const char *j) { read_renum_coors(kTable, 6, 3, j, 3); },
         "Not enough coor data in file '%s' 'ReadRenumCoors'", "CR"},
        {"truncated version 3", 3, [](ModelFixture &f) { truncate_file(f.input_path("CR"), 23 + 8 + 14 * 8); },
         [](const char *j) { read_orig_coor_vector(5, 3, j, 3); }, "Error reading file '%s' 'ReadOrigCoorVector'",
         "CR"},
        {"truncated version 2", 2, [](ModelFixture &f) { truncate_file(f.input_path("CR"), 14 * 8); }, read_flat,
         "Error reading file '%s' 'read_orig_coors'", "CR"},
        {"table entry above n", 2, nullptr,
         [](const char *j) { read_renum_coors({0, 1, 6, 2, 3, 4}, 5, 3, j, 2); },
         "internal number 6 of node 2 above the highest node number 5 'read_renum_coors'", "CR"},
        {"REM of another node count", 3,
         [](ModelFixture &f) { f.writer->add_input_file("REM", content_type::REM, encode_renumbering({0, 1, 2}, 3)); },
         [](const char *j) { read_renumbered_nodes(j, 5, 3); },
         "Unexpected maxnode error in file '%s' 'ReadRenumberedNodes'", "REM"},
        {"short version-2 REM", 2,
         [](ModelFixture &f) { f.writer->add_input_file("REM", 0, encode_renumbering({0, 1, 2}, 2)); },
         [](const char *j) { read_renumbered_nodes(j, 5, 2); }, "Error reading file '%s' 'read_renumbered_nodes'",
         "REM"},
        {"node count beyond a version-2 file", 2, nullptr,
         [](const char *j) { read_orig_coor_vector(INT32_MAX, 3, j, 2); },
         "Error reading file '%s' 'read_orig_coor_vector'", "CR"},
        {"node count beyond a version-2 REM", 2, nullptr, [](const char *j) { read_renumbered_nodes(j, INT32_MAX, 2); },
         "Error reading file '%s' 'read_renumbered_nodes'", "REM"},
        {"node count beyond CR, version 2", 2, nullptr,
         [](const char *j) { check_coordinate_count(j, 6, 3, 2, "setup"); }, "Error reading file '%s' 'setup'", "CR"},
        {"node count beyond CR, version 3", 3, nullptr,
         [](const char *j) { check_coordinate_count(j, INT32_MAX, 3, 3, "setup"); }, "Error reading file '%s' 'setup'",
         "CR"},
        {"header of another kind", 3,
         [](ModelFixture &f) { set_header_content_type(f.input_path("CR"), content_type::E); }, read_flat,
         "wrong content type in file '%s' 'ReadAndCheckFileHeader'", "CR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rewriting the model for each row keeps one row's damage out of the next. It must run
        // before damage and input_path, which rely on the writer and the data version it sets.
        use_model(c.version == 2 ? Mode::v2 : Mode::v3, five_nodes(3));
        if (c.damage)
            c.damage(*this);
        // The path is filled in here and not in the table, because it depends on the data version
        // of the row.
        EXPECT_EQ(stop_message([&] { c.read(job.c_str()); }), with_input_path(c.message, c.key));
    }
    // the five nodes the files hold pass the count check
    for (std::int32_t version : {2, 3}) {
        // The counterpart of the two count rows above: 5 passes where 6 and INT32_MAX stop, which
        // fixes the limit at exactly the stored node count.
        use_model(version == 2 ? Mode::v2 : Mode::v3, five_nodes(3));
        EXPECT_EQ(stop_message([&] { check_coordinate_count(job.c_str(), 5, 3, version, "setup"); }), "(no stop)") << version;
    }
}

// The 1e20 of a node without coordinates is read like any value; NaN and the
// infinities (+inf included) are damage in every mode and every front end.
TEST_F(NodeCoordinates, NonFiniteCoordinatesStopTheMarkerDoesNot)
{
    // The routine name in the message depends on the mode, so routine is indexed by the position
    // of the mode in modes. Reordering either array breaks that pairing.
    struct FrontEnd {
        const char *routine[3];   // inline, version 2, version 3
        std::function<void(const char *, std::int32_t)> read;
    };
    // kTable drops node 3, the node that gets the bad value below. read_renum_coors must still
    // stop on it, so the check covers nodes that never reach the result.
    const FrontEnd front_ends[] = {
        {{"read_orig_coor_vector", "read_orig_coor_vector", "ReadOrigCoorVector"},
         [](const char *j, std::int32_t v) { read_orig_coor_vector(5, 3, j, v); }},
        {{"read_orig_coors", "read_orig_coors", "ReadOrigCoors"},
         [](const char *j, std::int32_t v) { read_orig_coors(5, 3, j, v); }},
        {{"read_renum_coors", "read_renum_coors", "ReadRenumCoors"},
         [](const char *j, std::int32_t v) { read_renum_coors(kTable, 5, 3, j, v); }},
    };
    const Mode modes[] = {Mode::inline_block, Mode::v2, Mode::v3};
    for (int mi = 0; mi < 3; ++mi) {
        SCOPED_TRACE(mode_name(modes[mi]));
        TestModel m = five_nodes(3);
        m.coords[4] = {1e20, 1e20, 1e20};
        std::int32_t version = use_model(modes[mi], m);
        // Index 10 is the first component of node 4: (4 - 1) * 3 + 0 + 1.
        EXPECT_EQ(read_orig_coors(5, 3, job.c_str(), version)[10], 1e20);
        EXPECT_EQ(read_orig_coor_vector(5, 3, job.c_str(), version)[4][2], 1e20);
        for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            // Only one component of node 3 is bad, and each round overwrites the previous bad
            // value, so the model has to be written again before reading.
            m.coords[3][1] = bad;
            version = use_model(modes[mi], m);
            // An inline job has no file to name. input_path is valid here because use_model has
            // just set the data version.
            const std::string where =
                modes[mi] == Mode::inline_block ? "inline job" : "file '" + input_path("CR") + "'";
            for (const FrontEnd &f : front_ends)
                EXPECT_EQ(stop_message([&] { f.read(job.c_str(), version); }),
                          "non-finite coordinate of node 3 in " + where + " '" + f.routine[mi] + "'")
                    << bad;
        }
    }
}

TEST_F(NodeCoordinates, MoreNodesStoredThanRequested)
{
    // A file may hold more nodes than are asked for. Three of five nodes give 3 * 3 + 1 = 10
    // entries, and the last one is component 2 of node 3, 30 + 1.5 + 0.5 = 32.0.
    use_model(Mode::v3, five_nodes(3));
    const std::vector<double> flat = read_orig_coors(3, 3, job.c_str(), 3);
    ASSERT_EQ(flat.size(), 10u);
    EXPECT_EQ(flat[9], coordinate(3, 2));
}

TEST_F(NodeCoordinates, DeformedStateOfLoadCases)
{
    // The steps below share one load case and reuse path, and later checks depend on files that
    // earlier ones wrote or cut short, so their order matters.
    const TestModel m = five_nodes(3);
    use_model(Mode::v3, m);
    const char *j = job.c_str();
    const std::int32_t lc = 2;
    const std::vector<std::int32_t> identity = {0, 1, 2, 3, 4, 5};
    // COORT of linbresults: written by WriteOrigCoorVectorEx, read in internal order
    make_linbresults_loadcase_dir(job, lc);
    // The offset of 100 in the first component tells these values from the input coordinates: node
    // 2 has 121.5 here and 21.5 in the input file.
    std::vector<NodeTriple> shifted = m.coords;
    for (auto &t : shifted)
        t[0] += 100.0;
    EXPECT_EQ(WriteOrigCoorVectorEx(j, 3, 3, 5, shifted, lc, "COORT", 31), 0);
    const std::vector<double> coort = read_coort(kTable, 5, 3, lc, j, 31);
    EXPECT_EQ(coort[1], coordinate(2, 0) + 100.0);   // internal 1 is node 2
    EXPECT_EQ(read_coort(identity, 5, 3, lc, j, 41)[1], coordinate(1, 0));   // kind 41: the input coordinates
    EXPECT_EQ(stop_message([&] { read_coort(identity, 5, 3, lc, j, 99); }), "unexpected error 'ReadRenumCoorsEx'");
    // The writer refuses kind 61, although read_coort accepts it further down; that file is
    // therefore written by hand.
    EXPECT_EQ(stop_message([&] { WriteOrigCoorVectorEx(j, 3, 3, 5, shifted, lc, "COORT", 61); }),
              "unexpected error 'WriteOrigCoorVectorEx'");

    // DEFLT (linbresults) and the incr state: headerless big-endian, input order
    FileBody deflt(2);
    // Value f of node k is k + f / 10, so 5.1 is the first value of node 5. Five nodes with six
    // values make 30 doubles.
    for (std::int32_t k = 1; k <= 5; ++k)
        for (int f = 1; f <= 6; ++f)
            deflt.f64(k + f / 10.0);
    std::string path;
    make_linbresult_filename(path, job, lc, "DEFLT", 3);
    write_big_endian(path, deflt);
    // The result has the flat layout of the coordinates with stride 6: value f of internal number
    // m is at 6 * (m - 1) + f. Internal 4 receives no node and stays 0.0.
    const std::vector<double> d = read_deflt(kTable, 5, 6, lc, j, 31);
    ASSERT_EQ(d.size(), 31u);
    EXPECT_DOUBLE_EQ(d[6 * 1 + 1], 5.1);   // internal 2 <- node 5
    EXPECT_DOUBLE_EQ(d[6 * 2 + 6], 1.6);   // internal 3 <- node 1
    EXPECT_EQ(d[6 * 3 + 1], 0.0);
    EXPECT_EQ(stop_message([&] { read_deflt(kTable, 5, 6, lc, j, 11); }), "unexpected error, 'read_deflt'");
    // Load case 3 has no folder, so the stop comes from opening the file and not from reading it.
    EXPECT_EQ(stop_message([&] { read_deflt(kTable, 5, 6, 3, j, 31); }),
              "can't open " + job + "/linbresults/loadcase3/deflt 'handle_fileopen'");
    // Keeps 29 of the 30 doubles. The file stays short from here on, which the kind 71 check below
    // makes use of.
    truncate_file(path, 8 * 29);
    EXPECT_EQ(stop_message([&] { read_deflt(kTable, 5, 6, lc, j, 31); }),
              "Error reading file '" + path + "' 'read_deflt'");
    EXPECT_EQ(stop_message([&] { read_deflt(kTable, INT32_MAX, 6, lc, j, 31); }),
              "Error reading file '" + path + "' 'read_deflt'");

    make_incr_loadcase_dir(job, lc);
    make_incr_filename(path, job, lc, "DEFLT", 3);
    write_big_endian(path, deflt);
    // Unlike read_deflt, this reader puts the first value at index 0: node 1 starts at 0 and the
    // last value of node 5 is at 29, although the vector has 31 entries.
    const std::vector<double> incr = read_incr_deflt(5, 6, lc, j);
    ASSERT_EQ(incr.size(), 31u);
    EXPECT_DOUBLE_EQ(incr[0], 1.1);
    EXPECT_DOUBLE_EQ(incr[29], 5.6);
    EXPECT_EQ(stop_message([&] { read_incr_deflt(INT32_MAX, 6, lc, j); }),
              "Error reading file '" + path + "' 'read_incr_deflt'");
    // The linbresults file is truncated by now, so getting 5.6 for the last value of node 5 shows
    // that kind 71 reads the incr file. Index 30 is 6 * 4 + 6.
    EXPECT_DOUBLE_EQ(read_deflt(identity, 5, 6, lc, j, 71)[30], 5.6);
    // a NaN or infinity stops both readers naming the input node and the file
    for (double bad : {std::nan(""), -HUGE_VAL}) {
        // Value 3 of node 4 is bad. kTable sends nodes 4 and 5 both to internal 2, where node 5
        // wins, yet the stop must still name input node 4.
        FileBody damaged(2);
        for (std::int32_t k = 1; k <= 5; ++k)
            for (int f = 1; f <= 6; ++f)
                damaged.f64(k == 4 && f == 3 ? bad : k + f / 10.0);
        write_big_endian(path, damaged);
        const std::string want = "non-finite value at node 4 in file '" + path + "'";
        EXPECT_EQ(stop_message([&] { read_deflt(kTable, 5, 6, lc, j, 61); }), want + " 'read_deflt'");
        EXPECT_EQ(stop_message([&] { read_incr_deflt(5, 6, lc, j); }), want + " 'read_incr_deflt'");
    }
    // Negated coordinates differ from both the input file and the shifted linbresults file, so
    // -21.5 for node 2 can only come from this one.
    FileBody coort_incr(2);
    for (std::int32_t k = 1; k <= 5; ++k)
        for (int c = 0; c < 3; ++c)
            coort_incr.f64(-coordinate(k, c));
    make_incr_filename(path, job, lc, "COORT", 3);
    write_big_endian(path, coort_incr);
    EXPECT_EQ(read_incr_coort(kTable, 5, 3, lc, j)[1], -coordinate(2, 0));
    EXPECT_EQ(read_coort(kTable, 5, 3, lc, j, 61)[1], -coordinate(2, 0));
    // Cuts off the last of the 15 doubles.
    truncate_file(path, 8 * 14);
    EXPECT_EQ(stop_message([&] { read_incr_coort(kTable, 5, 3, lc, j); }),
              "Error reading file '" + path + "' 'read_incr_coort'");

    // refused storage modes
    run_context.data_version = 2;
    EXPECT_EQ(stop_message([&] { read_deflt(kTable, 5, 6, lc, j, 31); }),
              "old data version not supported, 'read_deflt'");
    EXPECT_EQ(stop_message([&] { read_coort(kTable, 5, 3, lc, j, 31); }),
              "old data version not supported, 'read_coort'");
    // The data version is still 2 here, so the message shows that read_coort tests for an inline
    // job before it tests the version.
    run_context.inline_job = 1;
    EXPECT_EQ(stop_message([&] { read_coort(kTable, 5, 3, lc, j, 31); }), "inline not yet supported, 'read_coort'");
    EXPECT_EQ(stop_message([&] { read_incr_deflt(5, 6, lc, j); }), "inline not yet supported, 'read_deflt'");
}
