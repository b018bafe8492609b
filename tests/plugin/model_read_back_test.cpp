// What the plug-in writes, read back by the solver's own readers; and the
// plug-in's readers on damaged files, which alert and return without a
// table.
#include "plugin_fixture.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "common/file_names.h"
#include "plugin/frame/model_files.h"
#include "plugin/frame/model_readers.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/node_coordinates.h"
#include "support/job_writer.h"
#include "support/solver_scope.h"

namespace fs = std::filesystem;

// Checks that the plug-in and the solver agree on the binary input files of a job. One test writes
// nodes, groups and keyword tables with the plug-in's functions and reads them with the solver's;
// the others hand cut or contradictory files to the plug-in's own readers. Some readers share a
// name in both programs, so the argument types decide which one runs: a C string as job leads to
// the solver's. Tables count from 1 with slot 0 unused, so sizes are one above the counts.
class ModelReadBack : public PluginHost {
public:
    std::string job;

protected:
    void SetUp() override
    {
        PluginHost::SetUp();
        job = tmp + "/jobs/frame";
        fs::create_directories(job + "/input");
        start();
        // GLV is all zero but for GLV[24], so the first read_gl1 of a test gives 0 nodes. A failed
        // assertion here makes googletest skip the test body.
        std::int32_t glv[101] = {};
        glv[24] = 3;
        ASSERT_EQ(write_global_variables(job, glv, 3), 0);
    }

    std::string path(const std::string &key) const
    {
        std::string p;
        make_input_filename(p, job, key, 3);
        return p;
    }

    // A raw group file: header, counted type name, the five values, records.
    void raw_group(const std::string &key, std::int32_t count, std::int32_t v, std::int32_t records) const
    {
        FileBody b(3);
        const unsigned char magic[] = "###TRAVO###";
        b.raw(std::vector<unsigned char>(magic, magic + 11)).i32(3).i32(1004).i32(kFileHeaderEndWord);
        // count goes into the header as given, while the records written depend on a separate
        // argument, so a header can promise more than the file holds: count 1000, v 4 and records
        // 1 write 4 values where 4000 are declared.
        b.str("3DSOL20").i32(count).i32(v).i32(20003).i32(60).i32(0);
        for (std::int32_t i = 0; i < records * v; ++i)
            b.i32(i + 1);
        std::ofstream(path(key), std::ios::binary)
            .write(reinterpret_cast<const char *>(b.bytes().data()), static_cast<std::streamsize>(b.bytes().size()));
    }
};

TEST_F(ModelReadBack, TheSolverReadsWhatThePluginWrote)
{
    // Nodes 1, 2 and 5 as node digitising stores them: the file, then GLV[1].
    const NodeTriple nodes[] = {{0, 0, 0}, {0.5, -1.25, 2.0}, {3.0, 4.0, 5.0}, {}, {}, {-7.5, 8.25, 1e-3}};
    // n is the highest node number before this store: 0, then 1, then 2. GLV[1] must follow each
    // store because the next round takes its n from there; after node 5 it is 5, although only
    // three nodes were given.
    for (std::int32_t k : {1, 2, 5}) {
        const std::int32_t n = read_gl1(job, 3);
        ASSERT_GE(n, 0);
        ASSERT_EQ(WriteOneCoor(job, 3, 3, n, k, nodes[k]), 0);
        ASSERT_EQ(write_gl1(job, std::max(n, k), 3), 0);
    }
    // A 3DBEAM group of two elements, a placeholder group, both keyword tables.
    ASSERT_EQ(write_one_element(job, 1, "3DBEAM", 1, 7, 2002, 6, 0, 1, 1, {0, 1, 2, 5}, 3), 0);
    ASSERT_EQ(write_one_element(job, 1, "3DBEAM", 2, 7, 2002, 6, 0, 2, 1, {0, 2, 5, 1}, 3), 0);
    ASSERT_EQ(write_dummy_group(job, 2, 3), 0);
    ASSERT_EQ(write_gl52(job, 2, 3), 0);
    std::vector<KeywordEntry> idx1 = read_idx_add(job, "IDX1", 0, 3, 2);
    std::strcpy(idx1[1].eltype, "3DBEAM");
    std::strcpy(idx1[1].keyword, "STEEL");
    std::strcpy(idx1[2].eltype, "3DBEAM");
    std::strcpy(idx1[2].keyword, "ALU");
    idx1[1].position = idx1[2].position = -1;
    std::vector<KeywordEntry> idx2 = read_idx_add(job, "IDX2", 0, 3, 1);
    std::strcpy(idx2[1].eltype, "3DBEAM");
    std::strcpy(idx2[1].keyword, "HEB300");
    idx2[1].position = -1;
    ASSERT_EQ(write_idx(idx1, job, "IDX1", 2, 3), 0);
    ASSERT_EQ(write_idx(idx2, job, "IDX2", 1, 3), 0);
    EXPECT_TRUE(lines().empty()) << lines().front();   // no alert on the way

    SolverScope solver;
    run_context.data_version = 3;
    GLV glv;
    read_global_variables(job, glv, 3);
    EXPECT_EQ(glv[1], 5);
    EXPECT_EQ(glv[52], 2);
    EXPECT_EQ(glv[24], 3);
    const std::vector<NodeTriple> read = read_orig_coor_vector(5, 3, job.c_str(), 3);
    ASSERT_EQ(read.size(), 6u);
    // Compared without tolerance: 1e-3 has no exact binary form, so rounding between write and
    // read would show.
    for (std::int32_t k : {1, 2, 5})
        EXPECT_EQ(read[k], nodes[k]) << k;
    for (std::int32_t k : {3, 4})
        EXPECT_EQ(read[k], (NodeTriple{1e20, 1e20, 1e20})) << k;

    GroupHeader h;
    const std::vector<ElementRow> beams = read_group(job.c_str(), 1, h, 3);
    EXPECT_EQ(h.eltype, "3DBEAM");
    EXPECT_EQ(std::vector<std::int32_t>({h.element_count, h.values_per_element, h.layout, h.header4, h.header5}),
              std::vector<std::int32_t>({2, 7, 2002, 6, 0}));
    ASSERT_EQ(beams.size(), 3u);
    // Slots 1 and 2 are the two numbers passed before the node list, then come nodes 1, 2 and 5
    // with a 0 between neighbours: 2 + 3 + 2 = 7 values per element.
    EXPECT_EQ(beams[1], (ElementRow{0, 1, 1, 1, 0, 2, 0, 5}));
    EXPECT_EQ(beams[2], (ElementRow{0, 2, 1, 2, 0, 5, 0, 1}));
    const std::vector<ElementRow> dummy = read_group(job.c_str(), 2, h, 3);
    EXPECT_EQ(h.eltype, "DUMMY");
    ASSERT_EQ(dummy.size(), 2u);
    EXPECT_EQ(dummy[1], (ElementRow{0, 0, 0, 1, 2}));

    for (const auto &[name, table, count] :
         {std::tuple{"IDX1", &idx1, 2}, std::tuple{"IDX2", &idx2, 1}}) {
        // memcmp covers the whole entry, so bytes behind the terminating zero of eltype and
        // keyword must come back too, not only the text.
        const std::vector<KeywordEntry> stored = read_idx(job.c_str(), name, count, 3);
        ASSERT_EQ(stored.size(), static_cast<std::size_t>(count) + 1) << name;
        for (int i = 1; i <= count; ++i)
            EXPECT_EQ(std::memcmp(&stored[i], &(*table)[i], sizeof(KeywordEntry)), 0) << name << " " << i;
    }
}

TEST_F(ModelReadBack, DamagedGroupsFailInThePluginsReader)
{
    struct Case {
        const char *name;
        std::int32_t count, v, records;
        std::string alert;
    };
    // The first file does hold the record it declares, so only the limit on values can reject it;
    // the second has an accepted width and fails because its data ends early.
    const Case cases[] = {
        {"27 values per element", 1, 27, 1, "Too many values per element in file '%s'"},
        {"more elements than the file holds", 1000, 4, 1, "Error reading file '%s'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        raw_group("E1", c.count, c.v, c.records);
        cadhost_clear_transcript();
        std::string type = "stale";
        std::int32_t m = -1, v = -1, topology = -1, freedoms = -1, reserved = -1;
        EXPECT_TRUE(read_group(job, 1, type, m, v, topology, freedoms, reserved, 3).empty());
        EXPECT_EQ(type, "stale");   // no table, nothing handed out
        std::string alert = "alert " + c.alert;
        alert.replace(alert.find("%s"), 2, path("E1"));
        EXPECT_EQ(lines(), std::vector<std::string>{alert});
        // The header alone still reads.
        EXPECT_EQ(read_element_type(job, 1, m, type, 3), 0);
        EXPECT_EQ(type, "3DSOL20");
        // The declared count comes back without a check against the data, 1000 in the second case,
        // so a successful header read does not vouch for the records.
        EXPECT_EQ(m, c.count);
    }
}

TEST_F(ModelReadBack, ShortCoordinatesAndGlobalVariablesFailInThePluginsReaders)
{
    const std::vector<NodeTriple> points = {{}, {1, 2, 3}, {4, 5, 6}};
    ASSERT_EQ(WriteOrigCoorVector(job, 3, 3, 2, points), 0);
    cadhost_clear_transcript();
    EXPECT_TRUE(read_orig_coor_vector(5, 3, job, 3).empty());
    // The counts in a box without caption, then the alert.
    EXPECT_EQ(lines(), (std::vector<std::string>{"box owner 0 flags 0x0 \"\" HelpNumOfNodes:2  NumOfNodes:5",
                                                 "alert Not enough coor data in file '" + path("CR") + "'"}));
    const std::vector<NodeTriple> two = read_orig_coor_vector(2, 3, job, 3);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[2], (NodeTriple{4, 5, 6}));

    // A short GLV leaves the caller's table as it was.
    fs::resize_file(path("GLV"), 23 + 399);
    std::int32_t glv[101];
    std::fill(glv, glv + 101, 42);
    cadhost_clear_transcript();
    EXPECT_EQ(read_global_variables(job, glv, 3), -1);
    // 42 in all 101 slots shows that the 99 complete values in front of the cut were not handed
    // over either.
    EXPECT_EQ(std::count(glv, glv + 101, 42), 101);
    EXPECT_EQ(lines(), std::vector<std::string>{"alert Error reading file '" + path("GLV") + "'"});
}
