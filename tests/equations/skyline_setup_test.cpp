// Skyline set-up: the work files of a known frame, the assembled skyline
// against a dense assembly of the same element matrices, block budgets and
// partitioned stores that must give the same bytes, and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "equations/setup_fixture.h"
#include "common/memory.h"
#include "solver/elements/stiffness_dispatch.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/penalties.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/stiffness_partitions.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/memjob.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/small_result_files.h"
#include "support/dense_system.h"

namespace {

struct SkylineSetup : SetupJob {};

// Dense n x n matrix of the skyline store of the job (GLOBAL_K with KCOLS);
// also checks that KCOLS describes m values.
DenseSystem read_skyline(const std::string &global_k, const std::vector<std::int32_t> &kcols, int n)
{
    const std::vector<double> flat = be_doubles(global_k);
    EXPECT_EQ(static_cast<std::int64_t>(flat.size()), static_cast<std::int64_t>(kcols[n + 1]) - 1);
    DenseSystem K(n);
    for (int j = 1; j <= n; ++j)
        for (int r = j - (kcols[j + 1] - kcols[j] - 1); r <= j; ++r) {
            const double v = flat[static_cast<std::size_t>(kcols[j] - 1 + (j - r))];
            K(r, j) = v;
            K(j, r) = v;
        }
    return K;
}

std::vector<std::int32_t> read_kcols_bytes(const std::string &path)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    std::vector<std::int32_t> k(b.size() / 4);
    k[0] = be_int32_at(b, 0);   // n
    for (std::size_t i = 1; i < k.size(); ++i)
        k[i] = be_int32_at(b, 4 * i);
    return k;   // k[1 .. n + 1]
}

// The dense stiffness of the job's elements, assembled at the equations of
// their original nodes, with the penalty rule on the listed equations.
DenseSystem dense_reference(const char *job, const TestModel &m, int n, const std::vector<int> &penalised)
{
    const GLV &glv = run_context.glv;
    reset_setup_context();
    SetupContext &c = setup_context;
    c.coordinates_per_node = 2;
    build_freedom_tables(job, glv[1], glv[52]);
    // the supports of the job change codes, never equations: numbering alone is enough
    c.node_coordinates = read_renum_coors(c.renumbered_nodes, glv[1], 2, job, run_context.data_version);
    c.material_index = read_prop_index(job, "IDX1", glv[71], run_context.data_version);
    c.geometric_index = read_prop_index(job, "IDX2", glv[72], run_context.data_version);
    c.material_values = read_properties(job, "MP", glv[30], run_context.data_version);
    c.geometric_values = read_properties(job, "GP", glv[31], run_context.data_version);
    publish_setup_tables();
    DenseSystem K(n);
    for (std::int32_t el = 1; el <= c.element_count; ++el) {
        const element_record rec = element_record_of(el);
        const ModelGroup &g = m.groups[static_cast<std::size_t>(rec.group() - 1)];
        const std::vector<std::int32_t> &row = g.elements[static_cast<std::size_t>(rec.element() - 1)];
        const bool beam = g.eltype == "2DBEAM";
        const int nodes[2] = {row[2], beam ? row[4] : row[3]};
        std::vector<int> eq(1, 0);
        for (int node : nodes)
            for (int d : beam ? std::vector<int>{1, 2, 6} : std::vector<int>{1, 2})
                eq.push_back(dof_from_orig_node(node, d, c.freelist.data(), c.renumbered_nodes.data(), c.nodes));
        const packed_element_matrix ke = form_lin_stiffness(el);
        assemble_packed(K, ke, eq.data());
    }
    for (int e : penalised)
        K(e, e) = penalty_diagonal(K(e, e));
    reset_setup_context();
    return K;
}

void expect_same_matrix(const DenseSystem &a, const DenseSystem &b)
{
    ASSERT_EQ(a.n, b.n);
    for (int i = 1; i <= a.n; ++i)
        for (int j = 1; j <= a.n; ++j)
            EXPECT_NEAR(a(i, j), b(i, j), 1e-9 * (1.0 + std::fabs(b(i, j)))) << "entry " << i << "," << j;
}

} // namespace

// FREELIST, KCOLS, SUPST and PRDST of the known frame, byte by byte, with the
// messages of the refused supports; the same in both data versions.
TEST_F(SkylineSetup, WorkFilesOfKnownFrame)
{
    for (std::int32_t version : {2, 3}) {
        SCOPED_TRACE("data version " + std::to_string(version));
        const TestModel m = known_frame();
        write_job(m, 1, version);
        ASSERT_EQ(setup(job.c_str(), 0, 10, 0, 1), 0);

        // internal node 1 = node 2, 2 = node 1 (ux, uy suppressed), 3 = node 3 (uy prescribed), 4 = node 4
        const unsigned char freelist[] = {0, 0, 0, 1,  1, 1, 0, 0, 0, 1,  0, 0, 0, 4,  2, 2, 0, 0, 0, 1,
                                          0, 0, 0, 7,  1, 3, 0, 0, 0, 1,  0, 0, 0, 10, 1, 1, 0, 0, 0, 0};
        EXPECT_EQ(read_file_bytes(stiff("FREELIST")), std::vector<unsigned char>(freelist, freelist + sizeof freelist));

        // heights 0 1 2 | 3 4 5 | 6 7 8 | 9 10: every column reaches up to equation 1 but 1..3
        const std::vector<std::int32_t> kcols = read_kcols_bytes(stiff("KCOLS"));
        EXPECT_EQ(kcols, (std::vector<std::int32_t>{11, 1, 2, 4, 7, 11, 16, 22, 29, 37, 46, 56, 67}));

        // penalties: diagonal x 100000; ux of node 1: EA/L = 2000, uy: 12EI/L^3 = 6000,
        // uy of node 3: 6000 from the beam plus EA/L sin^2 = 500 from the diagonal truss
        const std::vector<unsigned char> supst = read_file_bytes(stiff("SUPST"));
        ASSERT_EQ(supst.size(), 4u + 2 * 12);
        EXPECT_EQ(be_int32_at(supst, 0), 2);
        EXPECT_EQ(be_int32_at(supst, 4), 4);
        EXPECT_NEAR(be_double_at(supst, 8), 2000.0 * 1e5, 1e-3);
        EXPECT_EQ(be_int32_at(supst, 16), 5);
        EXPECT_NEAR(be_double_at(supst, 20), 6000.0 * 1e5, 1e-3);
        const std::vector<unsigned char> prdst = read_file_bytes(stiff("PRDST"));
        ASSERT_EQ(prdst.size(), 4u + 12);
        EXPECT_EQ(be_int32_at(prdst, 0), 1);
        EXPECT_EQ(be_int32_at(prdst, 4), 8);
        EXPECT_NEAR(be_double_at(prdst, 8), 6500.0 * 1e5, 1e-3);

        GLV stored;
        read_global_variables(job, stored, version);
        EXPECT_EQ(stored[2], 11);

        const std::string log = messages();
        EXPECT_NE(log.find("size of global stiffness matrix = 528 bytes\n"), std::string::npos) << log;
        EXPECT_NE(log.find("node 4 freedom 'RZ' not defined -- ignored\n"), std::string::npos);
        EXPECT_NE(log.find("node 1 freedom ' X' suppressed more than once -- additional suppr. ignored\n"),
                  std::string::npos);
        EXPECT_NE(log.find("node 1 freedom ' X' prescribing not allowed -- ignored\n"), std::string::npos);
        // the largest diagonal is the prescribed uy of node 3 (equation 8, freedom 2 of 3)
        EXPECT_NE(log.find("Maximum Diag: 6.500e+08 at dof 8  freedom 2/3 of node 3\n"), std::string::npos) << log;
    }
}

// The skyline store equals the dense assembly of the same element matrices,
// penalties included, and holds zeros only outside the elements' reach.
TEST_F(SkylineSetup, SkylineEqualsDenseAssembly)
{
    const TestModel m = known_frame();
    GLV glv = frame_glv(m, 1);
    glv[9] = 4;   // an analysis kind that wants the diagonal file
    write_job(m, glv);
    solver_options.diag_report = 0;
    setup(job.c_str(), 0, 10, 0, 1);
    EXPECT_EQ(messages().find("Minimum Diag"), std::string::npos);
    const std::vector<std::int32_t> kcols = read_kcols_bytes(stiff("KCOLS"));
    const DenseSystem sky = read_skyline(stiff("GLOBAL_K"), kcols, 11);
    run_context.glv[2] = 11;
    const DenseSystem dense = dense_reference(job.c_str(), m, 11, {4, 5, 8});
    expect_same_matrix(sky, dense);

    // KDIAG: the eleven diagonals with their penalties and one trailing zero
    const std::vector<double> kdiag = be_doubles(stiff("KDIAG"));
    ASSERT_EQ(kdiag.size(), 12u);
    for (int j = 1; j <= 11; ++j)
        EXPECT_EQ(kdiag[static_cast<std::size_t>(j - 1)], sky(j, j)) << "equation " << j;
    EXPECT_EQ(kdiag[11], 0.0);
}

// One block, many small blocks ("-m" 0) and three partition files ("-sp")
// give the same GLOBAL_K bytes; the partition table reads back from
// PARTINFO and stiff_read returns values across the file boundaries.
TEST_F(SkylineSetup, BlockBudgetsAndPartitionsGiveSameStore)
{
    const TestModel m = beam_grid(40, 40);
    write_job(m, 1);
    setup(job.c_str(), 0, 100, 0, 1);
    EXPECT_EQ(count_of(messages(), " (of "), 1);
    const std::vector<unsigned char> one_block = read_file_bytes(stiff("GLOBAL_K"));
    ASSERT_GT(one_block.size(), 8u * 300000);

    setup(job.c_str(), 0, 0, 0, 1);   // 600000 bytes: 75000 doubles per block
    const int blocks = count_of(messages(), " (of ") - 1;
    EXPECT_GE(blocks, 6);
    EXPECT_TRUE(read_file_bytes(stiff("GLOBAL_K")) == one_block);

    const std::string part2 = stiff("") + "/part2", part3 = tmp.path + "/part3";
    write_file_bytes(job + "/input/stfpart", "  1\n\n" + part2 + " 1\n\t" + part3 + " 10\n" + tmp.path + "/unused 5\n");
    solver_options.partition_input = 1;
    setup(job.c_str(), 0, 0, 0, 1);
    std::vector<unsigned char> joined = read_file_bytes(stiff("GLOBAL_K"));
    EXPECT_EQ(joined.size(), 8u * kDoublesPerMB);
    for (const std::string &p : {part2, part3}) {
        const std::vector<unsigned char> b = read_file_bytes(p);
        joined.insert(joined.end(), b.begin(), b.end());
    }
    EXPECT_TRUE(joined == one_block);
    EXPECT_EQ(get_path_type(tmp.path + "/unused"), -1);
    const std::string log = messages();
    EXPECT_NE(log.find("\n\npartitioning of global stiffness file:\n    1048576 bytes in file: "), std::string::npos)
        << log;

    // a later run finds the layout again
    solver_options.partition_input = 0;
    run_context.stiff_partitions.clear();
    read_partition_info(job.c_str(), 1);
    EXPECT_EQ(solver_options.partition_input, 1);
    ASSERT_EQ(run_context.stiff_partitions.size(), 3u);
    EXPECT_EQ(run_context.stiff_partitions[2].path, part3);
    std::FILE *stream = std::fopen(stiff("GLOBAL_K").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    const std::int64_t from = kDoublesPerMB - 3, count = kDoublesPerMB + 6;   // spans files 1, 2 and 3
    std::vector<double> values(static_cast<std::size_t>(count) + 1);
    stiff_read(stream, from, count, values.data(), 1);
    std::fclose(stream);
    for (std::int64_t i = 0; i < count; ++i)
        ASSERT_EQ(values[static_cast<std::size_t>(i) + 1], be_double_at(one_block, 8 * static_cast<std::size_t>(from + i)))
            << "value " << i;
}

// Blocks of a few columns, with columns longer than the block that get a
// buffer of their own, give the same store as one block.
TEST_F(SkylineSetup, TinyBlocksAndOversizedColumns)
{
    // a chain of six beams' nodes closed by a truss from node 1 to node 6:
    // the columns of node 6 reach up to equation 1
    TestModel m;
    frame_properties(m);
    m.coords.assign(7, NodeTriple{});
    for (int k = 1; k <= 6; ++k)
        m.coords[static_cast<std::size_t>(k)] = {static_cast<double>(k - 1), 0.1 * (k % 2), 0.0};
    m.groups.push_back(beam_group({{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}));
    m.groups.push_back(truss_group({{1, 6}}));
    const GLV glv = write_job(m, 1);
    setup(job.c_str(), 0, 10, 0, 1);
    const std::vector<unsigned char> reference = read_file_bytes(stiff("GLOBAL_K"));
    const std::vector<std::int32_t> kc = read_kcols_bytes(stiff("KCOLS"));
    ASSERT_EQ(kc[0], 18);
    EXPECT_EQ(kc[17] - kc[16], 16);   // column 16 (ux of node 6): height 15
    EXPECT_EQ(kc[18] - kc[17], 17);

    reset_setup_context();
    SetupContext &c = setup_context;
    c.coordinates_per_node = 2;
    const std::int32_t n = build_freedom_tables(job.c_str(), glv[1], glv[52]);
    std::vector<std::int32_t> heights = alloc_column_heights(n);
    std::int32_t list[kFreedomListSize];
    for (std::int32_t el = 1; el <= c.element_count; ++el) {
        element_dofs(el, list, 0, 0, 0);
        update_column_heights(heights, list);
    }
    const std::vector<std::int64_t> kcols = make_diagonal_addresses(heights, n);
    // mean column length 105 / 18 = 5: 80 bytes give blocks of 10 doubles
    EXPECT_EQ(stiffness_block_length(80, kcols, n), 10);
    c.node_coordinates = read_renum_coors(c.renumbered_nodes, glv[1], 2, job.c_str(), 3);
    c.material_index = read_prop_index(job.c_str(), "IDX1", glv[71], 3);
    c.geometric_index = read_prop_index(job.c_str(), "IDX2", glv[72], 3);
    c.material_values = read_properties(job.c_str(), "MP", glv[30], 3);
    c.geometric_values = read_properties(job.c_str(), "GP", glv[31], 3);
    publish_setup_tables();
    set_stiff_partitioning(job.c_str(), kcols[0], 1);
    std::FILE *stream = open_new_stiffness_file();
    PenaltyList none;
    std::vector<double> diagonal;
    const std::size_t before = count_of(messages(), " (of ");
    assemble_skyline_blocks(stream, kcols, 80, n, c.element_count, none, none, 1, diagonal);
    const std::string log = messages();
    EXPECT_EQ(count_of(log, " (of ") - before, 12u);   // [1-4] [5] [6-7] [8] [9-10] [11] [12-13] [14] [15] [16] [17] [18]
    EXPECT_NE(log.find("freedom 16 (of 18)\nfreedom 17 (of 18)\nfreedom 18 (of 18)\n"), std::string::npos);
    EXPECT_TRUE(read_file_bytes(stiff("GLOBAL_K")) == reference);
    reset_setup_context();
}

// An inline job keeps its store, addresses, free list and supports in the
// memjob block; they equal the files of the same model.
TEST_F(SkylineSetup, InlineJobMatchesFileJob)
{
    TestModel m = known_frame();
    m.rem.clear();
    m.presd.clear();
    m.li.clear();
    const GLV glv = write_job(m, 1);
    setup(job.c_str(), 0, 10, 0, 1);
    const std::vector<double> file_store = be_doubles(stiff("GLOBAL_K"));
    const std::vector<unsigned char> supst = read_file_bytes(stiff("SUPST"));

    std::vector<std::int64_t> block(kMemjobSlots, 0);
    InlineModel im(m);
    im.place(block.data());
    for (int k = 1; k <= 100; ++k)
        block[static_cast<std::size_t>(k) + 1] = glv[k];
    run_context.inline_job = 1;
    run_context.memjob = block.data();
    setup(job.c_str(), 0, 10, 0, 1);
    ASSERT_EQ(block[memjob_slot::skyline_count], static_cast<std::int64_t>(file_store.size()));
    const double *store = memjob_pointer<double>(block.data(), memjob_slot::skyline);
    for (std::size_t t = 0; t < file_store.size(); ++t)
        EXPECT_EQ(store[t + 1], file_store[t]) << "flat index " << t;
    EXPECT_EQ(block[memjob_slot::kcols_count], 11);
    EXPECT_EQ(memjob_pointer<std::int32_t>(block.data(), memjob_slot::kcols)[12], 52);
    EXPECT_EQ(block[memjob_slot::glv_first + 1], 11);   // GLV[2]
    ASSERT_EQ(block[memjob_slot::supst_count], 2);
    const PenaltyEntry *sup = memjob_pointer<PenaltyEntry>(block.data(), memjob_slot::supst);
    // identity numbering here: node 1 owns equations 1 .. 3
    EXPECT_EQ(sup[1].equation, 1);
    EXPECT_EQ(sup[2].equation, 2);
    EXPECT_EQ(be_int32_at(supst, 4), 1);
    EXPECT_EQ(sup[1].penalty, be_double_at(supst, 8));
    ASSERT_EQ(block[memjob_slot::freelist_count], 4);
    EXPECT_EQ(memjob_pointer<FreelistEntry>(block.data(), memjob_slot::freelist)[4].first_equation, 10);
    for (int s : {memjob_slot::skyline, memjob_slot::kcols, memjob_slot::supst, memjob_slot::freelist})
        private_free(memjob_pointer<void>(block.data(), s));
}

// SUPST and PRDST of an earlier run do not survive a set-up without lists,
// and a list file whose equations do not fit the model is refused.
TEST_F(SkylineSetup, StalePenaltyFilesAreRemovedAndCheckedOnRead)
{
    TestModel m = known_frame();
    m.sup.clear();
    m.presd.clear();
    write_job(m, 1);
    make_job_subdir(job, "stiff");
    const std::string stale = std::string("\0\0\0\1\0\0\3\xE7", 8) + std::string(8, '\0');   // equation 999
    write_file_bytes(stiff("SUPST"), stale);
    write_file_bytes(stiff("PRDST"), stale);
    int exists = 0;
    EXPECT_EQ(STOP_MESSAGE(read_penalty_file(stiff("SUPST"), 11, "disprot", &exists)),
              "wrong equation number 999 in file '" + stiff("SUPST") + "' 'disprot'");
    write_file_bytes(stiff("PRDST"), stale.substr(0, 10));
    EXPECT_EQ(STOP_MESSAGE(read_penalty_file(stiff("PRDST"), 11, "disprot", &exists)),
              "Error reading file '" + stiff("PRDST") + "' 'disprot'");

    setup(job.c_str(), 0, 10, 0, 1);
    EXPECT_EQ(get_path_type(stiff("SUPST")), -1);
    EXPECT_EQ(get_path_type(stiff("PRDST")), -1);
    const PenaltyList none = read_penalty_file(stiff("PRDST"), 11, "disprot", &exists);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(exists, 0);

    // supports that are all refused give no list and no file either
    m.sup = {SuppressionRecord{}, support(4, {5})};
    write_job(m, 1);
    write_file_bytes(stiff("SUPST"), stale);
    setup(job.c_str(), 0, 10, 0, 1);
    EXPECT_EQ(get_path_type(stiff("SUPST")), -1);
}

// The stops of the set-up: bad models reach it unchecked with "-nc".
TEST_F(SkylineSetup, StopsWithClearMessages)
{
    struct Case {
        const char *name;
        void (*change)(TestModel &, GLV &);
        std::string message;
    };
    const Case cases[] = {
        {"node above GLV[1]", [](TestModel &m, GLV &) { m.groups[1].elements[1][3] = 9; },
         "Element 2 of group 2 refers to undefined node 9"},
        {"node 0", [](TestModel &m, GLV &) { m.groups[0].elements[0][2] = 0; },
         "Element 1 of group 1 refers to undefined node 0"},
        {"node outside the renumbering", [](TestModel &m, GLV &) { m.rem[3] = 0; },
         "Element 2 of group 1 refers to undefined node 3"},
        {"unknown type", [](TestModel &m, GLV &) { m.groups[1].eltype = "2DFOO"; },
         "undefined element type '2DFOO' for group 2"},
        {"no active freedom",
         [](TestModel &m, GLV &g) {
             m.groups.resize(1);
             m.groups[0].eltype = "DUMMY";
             g[52] = 1;
         },
         "no active degrees of freedom in model, 'setup'"},
        {"prescription count", [](TestModel &, GLV &g) { g[28] = 3; },
         "Unexpected error with prescribed displacements--program stopped"},
        {"wrong layout", [](TestModel &m, GLV &) { m.groups[1].layout = 2002; },
         "wrong node layout 2002 for element type '2DTRUSS' in group 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestModel m = known_frame();
        GLV glv = frame_glv(m, 1);
        c.change(m, glv);
        write_job(m, glv);
        solver_options.check_input = 0;
        EXPECT_EQ(STOP_MESSAGE(setup(job.c_str(), 0, 10, 0, 1)), c.message);
    }

    write_job(known_frame(), 1);
    EXPECT_EQ(STOP_MESSAGE(setup(job.c_str(), 0, 10, 0, 2)), "unexpected error 0, 'setup'");
    run_context.setup_part = 1;
    EXPECT_EQ(STOP_MESSAGE(setup(job.c_str(), 0, 10, 0, 1)), "unexpected error 1, 'setup'");
    run_context.setup_part = 0;
    solver_options.stop_after_size = 1;
    std::remove(stiff("GLOBAL_K").c_str());
    EXPECT_EQ(STOP_MESSAGE(setup(job.c_str(), 0, 10, 0, 1)), "program stopped");
    EXPECT_NE(messages().find("size of global stiffness matrix = 528 bytes\n"), std::string::npos);
    EXPECT_EQ(get_path_type(stiff("GLOBAL_K")), -1);
}

// Partition layouts that cannot hold the matrix stop before anything is
// assembled.
TEST_F(SkylineSetup, PartitionLayoutStops)
{
    write_job(known_frame(), 1);
    make_job_subdir(job, "stiff");
    EXPECT_EQ(STOP_MESSAGE(set_stiff_partitioning(job.c_str(), 2000 * kDoublesPerMB + 1, 1)),
              "global stiffness matrix is too large for 1 file, use partitioning");
    set_stiff_partitioning(job.c_str(), 2000 * kDoublesPerMB, 1);
    EXPECT_EQ(run_context.stiff_partitions.at(0).last, 2000 * kDoublesPerMB - 1);

    solver_options.partition_input = 1;
    write_file_bytes(job + "/input/stfpart", "1\n" + tmp.path + "/p2 1\n");
    EXPECT_EQ(STOP_MESSAGE(set_stiff_partitioning(job.c_str(), 300000, 1)),
              "space for 8*37856 bytes missing");
    write_file_bytes(job + "/input/stfpart", "1\n" + tmp.path + "/p2 2001\n");
    EXPECT_EQ(STOP_MESSAGE(set_stiff_partitioning(job.c_str(), 300000, 1)),
              "wrong size for stiffness partition file " + tmp.path + "/p2");
    write_file_bytes(job + "/input/stfpart", "x\n");
    EXPECT_EQ(STOP_MESSAGE(set_stiff_partitioning(job.c_str(), 300000, 1)), "error in stiffness partition file");
    EXPECT_EQ(STOP_MESSAGE(set_stiff_partitioning_nl(job.c_str(), 10, 1)),
              "stiffness partitioning for nonlinear analysis not supported");
}

// A write that the device refuses stops the run, also when the values sat
// in the stream's buffer until the flush (a device that is full).
TEST_F(SkylineSetup, RefusedStiffnessWritesStop)
{
    std::FILE *full = std::fopen("/dev/full", "r+b");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    const std::vector<double> values(11, 1.0);
    run_context.stiff_partitions.clear();
    EXPECT_EQ(STOP_MESSAGE(stiff_write(full, 0, 10, values.data(), 1)),
              "data write error\264, 'stiff_write',\nsizenum:10, retval:0, offsetnum:0");
    std::fclose(full);

    // the second file of a partitioned array is the full device
    write_job(known_frame(), 1);
    make_job_subdir(job, "stiff");
    StiffPartitionEntry first;
    first.path = stiff("GLOBAL_K");
    first.size_mb = 1;
    first.doubles = 4;
    first.bytes = 32;
    first.last = 3;
    StiffPartitionEntry second = first;
    second.path = "/dev/full";
    second.first = 4;
    second.last = 7;
    run_context.stiff_partitions = {first, second};
    write_file_bytes(first.path, std::string(32, '\0'));
    std::FILE *stream = std::fopen(first.path.c_str(), "r+b");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(STOP_MESSAGE(stiff_write(stream, 2, 4, values.data(), 1)), "data write error, 'stiff_write'");
    std::fclose(stream);
    EXPECT_EQ(be_doubles(first.path), (std::vector<double>{0.0, 0.0, 1.0, 1.0}));
    run_context.stiff_partitions.clear();
}

// Pre-sizing without the file cache ("-nbuff") gives the same store.
TEST_F(SkylineSetup, UnbufferedPresizingGivesSameStore)
{
    write_job(known_frame(), 1);
    setup(job.c_str(), 0, 10, 0, 1);
    const std::vector<unsigned char> buffered = read_file_bytes(stiff("GLOBAL_K"));
    solver_options.nbuff = 1;
    setup(job.c_str(), 0, 10, 0, 1);
    EXPECT_TRUE(read_file_bytes(stiff("GLOBAL_K")) == buffered);
}

// The shift flag puts K - sigma M on the stored diagonal after the set-up
// (sigma from the eigenvalues of an earlier run), and "-cdm" leaves the
// display matrix; the off-diagonal entries stay as assembled.
TEST_F(SkylineSetup, SpectralShiftAndDisplayMatrixFollowTheAssembly)
{
    const TestModel m = known_frame();
    GLV glv = frame_glv(m, 1);
    glv[8] = 1;    // eigenvalues wanted
    glv[11] = 2;   // eigenvalues of the earlier run
    write_job(m, glv);
    setup(job.c_str(), 0, 10, 0, 1);
    const std::vector<double> plain = be_doubles(stiff("GLOBAL_K"));

    make_job_subdir(job, "results");
    const double eigenvalues[3] = {0.0, 10.0, 50.0};
    WriteDynEigvals(job.c_str(), 3, 2, eigenvalues);
    std::string mass;
    for (int e = 1; e <= 11; ++e) {
        unsigned char b[8];
        put_be_double(b, 2.0);
        mass.append(reinterpret_cast<char *>(b), 8);
    }
    write_file_bytes(stiff("MASS"), mass);
    solver_options.cdm = 2;
    setup(job.c_str(), 0, 10, 1, 1);
    const std::vector<double> shifted = be_doubles(stiff("GLOBAL_K"));
    const std::vector<std::int32_t> kcols = read_kcols_bytes(stiff("KCOLS"));
    ASSERT_EQ(shifted.size(), plain.size());
    std::vector<bool> diagonal(plain.size(), false);
    for (int j = 1; j <= 11; ++j)
        diagonal[static_cast<std::size_t>(kcols[j] - 1)] = true;
    const double sigma = 1.01 * 10.0;
    for (std::size_t t = 0; t < plain.size(); ++t)
        EXPECT_NEAR(shifted[t], diagonal[t] ? plain[t] - sigma * 2.0 : plain[t], 1e-6 * (1.0 + std::fabs(plain[t])))
            << "flat index " << t;
    EXPECT_EQ(read_file_bytes(stiff("M_DISPLAY")).size(), 8u + 4 * 8);
}
