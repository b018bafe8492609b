// Reverse Cuthill-McKee renumbering: the chain, the retry with a wider
// table, separate structures, orientation-only and auxiliary-only nodes,
// the choice by "-optbw" and "-b", a randomly numbered grid, a plain
// transcription of the rules that must give the same REM, and the stops
// on damaged node numbers.
#include <gtest/gtest.h>

#include <map>

#include "common/memory.h"
#include "equations/renumber_fixture.h"
#include "solver/equations/bandwidth_optimisation.h"
#include "solver/equations/renumber_gps.h"
#include "solver/equations/renumber_rcm.h"
#include "solver/frame/memjob.h"

namespace {

// The rules written out once more with plain lists: corner nodes in
// increasing number, neighbours in the order the elements name them, start
// points by degree, the sweep by smallest degree (the last in its row among
// equals), both orders measured, the best kept (the Cuthill-McKee order on
// equal profiles, a later start point only with it); orientation-only
// nodes after the counted ones, every other node 0.
std::vector<std::int32_t> reference_rcm(const TestModel &m, int r0)
{
    const std::vector<std::vector<int>> by_node = model_neighbours(m);
    const int N = m.node_count();
    std::vector<int> index(static_cast<std::size_t>(N) + 1, 0), nodes = {0};
    std::vector<bool> corner(static_cast<std::size_t>(N) + 1, false), orientation(corner);
    for (const ModelGroup &g : m.groups) {
        if (auxiliary_type(g.eltype))
            continue;
        const int count = g.layout / 1000, step = g.layout % 1000;
        for (const auto &e : g.elements) {
            for (int a = 0; a < count; ++a)
                corner[static_cast<std::size_t>(e[static_cast<std::size_t>(2 + step * a)])] = true;
            if (g.eltype == "3DBEAM")
                orientation[static_cast<std::size_t>(e[6])] = true;
        }
    }
    for (int k = 1; k <= N; ++k)
        if (corner[static_cast<std::size_t>(k)]) {
            nodes.push_back(k);
            index[static_cast<std::size_t>(k)] = static_cast<int>(nodes.size()) - 1;
        }
    const int q = static_cast<int>(nodes.size()) - 1;
    // the same neighbour lists in compact indices (model_neighbours keeps
    // the element order of both ends of every pair)
    std::vector<std::vector<int>> nb(static_cast<std::size_t>(q) + 1);
    for (int c = 1; c <= q; ++c)
        for (int x : by_node[static_cast<std::size_t>(nodes[static_cast<std::size_t>(c)])])
            nb[static_cast<std::size_t>(c)].push_back(index[static_cast<std::size_t>(x)]);
    auto degree = [&nb](int c) { return static_cast<int>(nb[static_cast<std::size_t>(c)].size()); };
    const int r = std::min(r0, q);
    std::vector<int> starts;
    for (int d = 1; d <= q && static_cast<int>(starts.size()) < r; ++d)
        for (int c = 1; c <= q && static_cast<int>(starts.size()) < r; ++c)
            if (degree(c) == d)
                starts.push_back(c);
    long long best = static_cast<long long>(q) * q;
    std::vector<int> best_numbers;
    for (int t : starts) {
        std::vector<int> cm(static_cast<std::size_t>(q) + 1, 0), order = {0, t};
        cm[static_cast<std::size_t>(t)] = 1;
        for (std::size_t h = 1; h < order.size(); ++h) {
            const int w = order[h];
            for (;;) {
                int pick = 0;
                for (int x : nb[static_cast<std::size_t>(w)])
                    if (cm[static_cast<std::size_t>(x)] == 0 && (pick == 0 || degree(x) <= degree(pick)))
                        pick = x;
                if (pick == 0)
                    break;
                order.push_back(pick);
                cm[static_cast<std::size_t>(pick)] = static_cast<int>(order.size()) - 1;
            }
        }
        EXPECT_EQ(static_cast<int>(order.size()) - 1, q) << "a connected graph";
        long long pc = 0, pr = 0;
        for (int a = 1; a <= q; ++a) {
            int lo = cm[static_cast<std::size_t>(a)], hi = lo;
            for (int x : nb[static_cast<std::size_t>(a)]) {
                lo = std::min(lo, cm[static_cast<std::size_t>(x)]);
                hi = std::max(hi, cm[static_cast<std::size_t>(x)]);
            }
            pc += cm[static_cast<std::size_t>(a)] - lo + 1;
            pr += (q - cm[static_cast<std::size_t>(a)] + 1) - (q - hi + 1) + 1;
        }
        if (pr < best) {
            best = pr;
            best_numbers.assign(static_cast<std::size_t>(q) + 1, 0);
            for (int c = 1; c <= q; ++c)
                best_numbers[static_cast<std::size_t>(c)] = q - cm[static_cast<std::size_t>(c)] + 1;
        }
        if (pc <= best) {
            best = pc;
            best_numbers = cm;
        }
    }
    std::vector<std::int32_t> rem(static_cast<std::size_t>(N) + 1, 0);
    for (int c = 1; c <= q; ++c)
        rem[static_cast<std::size_t>(nodes[static_cast<std::size_t>(c)])] = best_numbers[static_cast<std::size_t>(c)];
    int next = q;
    for (int k = 1; k <= N; ++k)
        if (orientation[static_cast<std::size_t>(k)] && !corner[static_cast<std::size_t>(k)])
            rem[static_cast<std::size_t>(k)] = ++next;
    return rem;
}

struct Rcm : RenumberJob {
    int run(std::int32_t r0, std::string &out)
    {
        testing::internal::CaptureStdout();
        int result = 1;
        const std::string stop = STOP_MESSAGE(result = renumber_rcm(job.c_str(), r0));
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(stop, "") << out;
        return result;
    }
};

} // namespace

TEST_F(Rcm, ChainIsNumberedFromItsLastNode)
{
    const int q = 7;
    write(truss_graph_job(q, chain_bars(1, q)));
    std::string out;
    ASSERT_EQ(run(100, out), 0);
    std::vector<std::int32_t> expected = {0};
    for (int k = 1; k <= q; ++k)
        expected.push_back(q + 1 - k);
    EXPECT_EQ(rem(), expected);
    EXPECT_EQ(out, "number of startp.=  7\n"
                   "min grad= 1  , max grad= 2\n"
                   "calculated starting points:\n"
                   "         1         7         2         3         4         5\n"
                   "         6\n\n"
                   "results of renumbering:\n"
                   "\n  st.point     bandwidth    profile rcm\n"
                   "---------------------------------------\n"
                   "       1           1             13\n"
                   "       7           1             13\n"
                   "       2           2             13\n"
                   "       3           2             16\n"
                   "       4           2             17\n"
                   "       5           2             15\n"
                   "       6           2             13\n"
                   "\nmin profile= 13 for startp. 7\n"
                   "finished\n\n");
    // nothing of the renumbering reaches the run log
    EXPECT_EQ(messages(), "");
}

TEST_F(Rcm, NodeOfThirtyTwoNeighboursTakesTheSecondWidth)
{
    std::vector<std::pair<int, int>> star;
    for (int k = 2; k <= 33; ++k)
        star.push_back({1, k});
    write(truss_graph_job(33, star));
    std::string out;
    ASSERT_EQ(run(3, out), 0);
    EXPECT_EQ(out.rfind("number of startp.=  3\nretrying (32/31)\nnumber of startp.=  3\nmin grad= 1  , max grad= 32\n", 0),
              0u)
        << out;
    const std::vector<std::int32_t> r = rem();
    // from the first leaf: that leaf and the hub last in the reverse order
    EXPECT_EQ(r[1], 32);
    EXPECT_EQ(r[2], 33);
    std::vector<std::int32_t> sorted(r.begin() + 1, r.end());
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 33; ++k)
        EXPECT_EQ(sorted[static_cast<std::size_t>(k)], k + 1);
}

// Two chains, and a chain with a node of no neighbour (an element naming
// one node twice): every pass ends with the level message, and an earlier
// REM stays as it was.
TEST_F(Rcm, SeparateStructuresFailEveryWidthAndWriteNoRem)
{
    std::vector<std::pair<int, int>> two = chain_bars(1, 3);
    const std::vector<std::pair<int, int>> second = chain_bars(4, 6);
    two.insert(two.end(), second.begin(), second.end());
    const StaticJob jobs[] = {truss_graph_job(6, two), truss_graph_job(6, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {6, 6}})};
    for (const StaticJob &j : jobs) {
        StaticJob with_rem = j;
        with_rem.model.rem = {0, 6, 5, 4, 3, 2, 1};
        write(with_rem);
        std::string out;
        EXPECT_EQ(run(100, out), -1);
        EXPECT_NE(out.find("retrying (7/6)\n"), std::string::npos) << out;
        EXPECT_EQ(count_of(out, "retrying\n"), 3) << out;
        EXPECT_NE(out.find("Optimierung nicht moeglich !\n\n"
                           "Wahrscheinliche Ursachen: Struktur nicht zusammenhaengend oder\n"
                           "                          an einigen Knoten laufen zu viele Elemente zusammen\n\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(rem(), with_rem.model.rem);
    }
}

// 3DBEAM orientation nodes that belong to no element get q + 1, q + 2 in
// increasing node number; nodes only in auxiliary groups (and in none) 0.
TEST_F(Rcm, OrientationAndAuxiliaryNodes)
{
    StaticJob j = l_frame_3DBEAM_job(2, 3.0, 2.0, 100.0);   // nodes 1 .. 5, orientation nodes 6 and 7
    TestModel &m = j.model;
    m.coords.push_back(NodeTriple{9.0, 9.0, 0.0});
    m.coords.push_back(NodeTriple{9.0, 8.0, 0.0});
    m.coords.push_back(NodeTriple{9.0, 7.0, 0.0});   // node 10 in no group
    for (const char *type : {"DUMMY", "HSURF3"}) {
        ModelGroup g;
        g.eltype = type;
        g.values_per_element = 5;
        g.layout = 3001;
        g.elements.push_back({0, 0, 8, 9, 8});
        m.groups.insert(m.groups.begin(), g);
    }
    j.glv = static_glv(m, 1, 3);
    write(j);
    std::string out;
    ASSERT_EQ(run(100, out), 0);
    const std::vector<std::int32_t> r = rem();
    EXPECT_EQ(r[6], 6);
    EXPECT_EQ(r[7], 7);
    EXPECT_EQ(r[8], 0);
    EXPECT_EQ(r[9], 0);
    EXPECT_EQ(r[10], 0);
    std::vector<std::int32_t> counted(r.begin() + 1, r.begin() + 6);
    std::sort(counted.begin(), counted.end());
    EXPECT_EQ(counted, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r, reference_rcm(m, 100));
}

// "-optbw" and "-b" through optimize_bandwidth: "-b0" writes nothing,
// "-optbw 0" and 3 keep the REM of an earlier run, 2 renumbers by
// Gibbs-Poole-Stockmeyer.
TEST_F(Rcm, ChoiceByOptionsKeepsOrReplacesRem)
{
    StaticJob j = truss_graph_job(5, chain_bars(1, 5));
    write(j);
    solver_options.starting_points = 0;
    EXPECT_EQ(optimize_bandwidth(job.c_str()), 0);
    EXPECT_FALSE(rem_exists());
    j.model.rem = {0, 3, 1, 5, 2, 4};
    write(j);
    for (std::int32_t optbw : {0, 3}) {
        solver_options.optbw = optbw;
        solver_options.starting_points = 100;
        EXPECT_EQ(optimize_bandwidth(job.c_str()), 0);
        EXPECT_EQ(rem(), j.model.rem);
    }
    testing::internal::CaptureStdout();
    solver_options.optbw = 1;
    EXPECT_EQ(optimize_bandwidth(job.c_str()), 0);
    EXPECT_EQ(rem(), (std::vector<std::int32_t>{0, 5, 4, 3, 2, 1}));
    solver_options.optbw = 2;
    EXPECT_EQ(optimize_bandwidth(job.c_str()), 0);
    testing::internal::GetCapturedStdout();
    const std::vector<std::int32_t> gps = rem();
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(std::abs(gps[static_cast<std::size_t>(k)] - gps[static_cast<std::size_t>(k) + 1]), 1) << k;
    EXPECT_NE(messages().find("\nBandbreitenoptimierung:\n"), std::string::npos);
}

// A 24 x 24 grid of shells (625 nodes) numbered at random: the new node
// bandwidth is below twice the nodes across, the profile near the
// row-by-row numbering's and far below the random one's.
TEST_F(Rcm, RandomlyNumberedGridGetsABandAgain)
{
    const int nx = 24, across = nx + 1;
    const StaticJob rows = plate_3DSH4_job(nx);
    const StaticJob shuffled = renamed_nodes(rows, random_node_numbers(across * across, 11));
    write(shuffled);
    std::string out;
    ASSERT_EQ(run(100, out), 0);
    const auto nb = model_neighbours(shuffled.model);
    std::vector<std::int32_t> identity(static_cast<std::size_t>(across * across) + 1, 0);
    for (std::size_t k = 1; k < identity.size(); ++k)
        identity[k] = static_cast<std::int32_t>(k);
    const NodeMeasures random = node_measures(nb, identity);
    const NodeMeasures renumbered = node_measures(nb, rem());
    const NodeMeasures by_rows = node_measures(model_neighbours(rows.model), identity);
    EXPECT_LT(renumbered.bandwidth, 2 * across);
    EXPECT_LT(renumbered.profile, 1.25 * by_rows.profile);
    EXPECT_GT(random.profile, 5 * renumbered.profile);
    RecordProperty("bandwidth_random", static_cast<int>(random.bandwidth));
    RecordProperty("bandwidth_rcm", static_cast<int>(renumbered.bandwidth));
    RecordProperty("profile_random", static_cast<int>(random.profile));
    RecordProperty("profile_rows", static_cast<int>(by_rows.profile));
    RecordProperty("profile_rcm", static_cast<int>(renumbered.profile));
}

// The plain transcription of the rules gives the same REM on shuffled
// meshes of shells, solids, triangles with beams along the edges, and a
// frame with an orientation node, for several start-point counts.
TEST_F(Rcm, TranscriptionOfTheRulesGivesTheSameRem)
{
    std::vector<std::pair<std::string, StaticJob>> meshes;
    meshes.push_back({"shells", renamed_nodes(plate_3DSH4_job(7), random_node_numbers(64, 3))});
    meshes.push_back({"solids", renamed_nodes(solid_3DSOL8_job(3, 2, 4), random_node_numbers(60, 5))});
    StaticJob mixed = plate_3DSH4_job(5);
    {
        ModelGroup tri;
        tri.eltype = "3DSH3";
        tri.values_per_element = 5;
        tri.layout = 3001;
        for (const auto &e : mixed.model.groups[0].elements) {
            tri.elements.push_back({1, 1, e[2], e[3], e[4]});
            tri.elements.push_back({1, 1, e[2], e[4], e[5]});
        }
        mixed.model.groups[0] = tri;
        mixed.model.groups.push_back(beam_group_3d({{1, 2, 37}, {2, 3, 37}, {7, 13, 37}}));
        mixed.model.coords.push_back(NodeTriple{0.5, 3.0, 1.0});
        mixed.glv = static_glv(mixed.model, 1, 3);
    }
    meshes.push_back({"triangles and beams", renamed_nodes(mixed, random_node_numbers(37, 8))});
    for (const auto &[name, mesh] : meshes)
        for (int r0 : {1, 4, 100}) {
            SCOPED_TRACE(name + " r0 " + std::to_string(r0));
            write(mesh);
            std::string out;
            ASSERT_EQ(run(r0, out), 0);
            EXPECT_EQ(rem(), reference_rcm(mesh.model, r0));
        }
}

// Node numbers from damaged group files (the input check skipped): both
// renumberings stop before any table is indexed by them.
TEST_F(Rcm, DamagedNodeNumbersStopBothRenumberings)
{
    const struct {
        const char *name;
        int element, value;   // element (1-based) and value position of the row
        std::int32_t node;
        std::string message;
    } cases[] = {
        {"corner above GLV[1]", 2, 5, 99, "NodeNr. 99 (element 2, group 1) higher than max. defined NodeNr. (7)"},
        {"corner 0", 3, 3, 0, "Element 3 of group 1 refers to undefined node 0"},
        {"corner negative", 1, 5, -4, "Element 1 of group 1 refers to undefined node -4"},
        {"orientation above GLV[1]", 2, 7, 8, "NodeNr. 8 (element 2, group 1) higher than max. defined NodeNr. (7)"},
        {"orientation 0", 1, 7, 0, "Element 1 of group 1 refers to undefined node 0"},
    };
    for (const auto &c : cases)
        for (int method : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + (method == 1 ? " rcm" : " gps"));
            StaticJob j = cantilever_3DBEAM_job(5, 2.0, 1.0);   // nodes 1 .. 6, 7 the orientation node
            j.model.groups[0].elements[static_cast<std::size_t>(c.element - 1)][static_cast<std::size_t>(c.value - 1)] =
                c.node;
            write(j);
            testing::internal::CaptureStdout();
            const std::string stop =
                STOP_MESSAGE(method == 1 ? renumber_rcm(job.c_str(), 100) : renumber_gps(job.c_str()));
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(stop, c.message);
            EXPECT_FALSE(rem_exists());
        }
    // a node layout beyond the element rows
    StaticJob j = truss_graph_job(4, chain_bars(1, 4));
    j.model.groups[0].layout = 9001;
    write(j);
    EXPECT_EQ(STOP_MESSAGE(renumber_rcm(job.c_str(), 100)), "wrong node layout 9001 for element type '2DTRUSS' in group 1");
}

TEST_F(Rcm, ModelsWithoutNodesOrElementsStop)
{
    StaticJob j = truss_graph_job(4, chain_bars(1, 4));
    j.glv[1] = 0;
    write(j);
    EXPECT_EQ(STOP_MESSAGE(renumber_rcm(job.c_str(), 100)), "no nodes for renumbering");
    j.glv[1] = 4;
    j.glv[52] = 0;
    write(j);
    EXPECT_EQ(STOP_MESSAGE(renumber_rcm(job.c_str(), 100)), "no element data existing");
    // auxiliary groups only: no counted node
    j = truss_graph_job(4, chain_bars(1, 4));
    j.model.groups[0].eltype = "HLINE2";
    write(j);
    testing::internal::CaptureStdout();
    EXPECT_EQ(STOP_MESSAGE(renumber_rcm(job.c_str(), 100)), "no nodes for renumbering");
    EXPECT_EQ(STOP_MESSAGE(renumber_gps(job.c_str())), "no nodes for renumbering");
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(rem_exists());
}

// REM of a data-version-2 job is refused after the renumbering; an
// in-memory job keeps it in slots 158 and 159.
TEST_F(Rcm, RemByStorageMode)
{
    const StaticJob j = truss_graph_job(4, chain_bars(1, 4));
    write(j, 2);
    testing::internal::CaptureStdout();
    EXPECT_EQ(STOP_MESSAGE(renumber_rcm(job.c_str(), 100)),
              "Function not possible with data version 2 'write_renumbered_nodes'");
    testing::internal::GetCapturedStdout();

    std::vector<std::int64_t> block(kMemjobSlots, 0);
    InlineModel im(j.model);
    im.place(block.data());
    for (int k = 1; k <= 100; ++k)
        block[static_cast<std::size_t>(k) + 1] = j.glv[k];
    run_context.inline_job = 1;
    run_context.memjob = block.data();
    run_context.data_version = 3;
    testing::internal::CaptureStdout();
    EXPECT_EQ(renumber_rcm(job.c_str(), 100), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(block[memjob_slot::rem_count], 4);
    const std::int32_t *stored = memjob_pointer<const std::int32_t>(block.data(), memjob_slot::rem);
    EXPECT_EQ(std::vector<std::int32_t>(stored + 1, stored + 5), (std::vector<std::int32_t>{4, 3, 2, 1}));
    private_free(memjob_pointer<void>(block.data(), memjob_slot::rem));
    run_context.inline_job = 0;
    run_context.memjob = nullptr;
}

TEST(IntAbs, Values)
{
    EXPECT_EQ(int_abs(-7), 7);
    EXPECT_EQ(int_abs(0), 0);
    EXPECT_EQ(int_abs(12), 12);
}
