// Gibbs-Poole-Stockmeyer renumbering: properties of the numbering (chains,
// grids, the entry numbering's bandwidth, separate pieces), the node
// graph (orientation nodes, self-references, auxiliary groups), the error
// codes of the routine called directly, and the matrix diagnostic's wait.
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>

#include "equations/renumber_fixture.h"
#include "solver/equations/bandwidth_optimisation.h"
#include "solver/equations/compact_matrix.h"
#include "solver/equations/renumber_gps.h"

namespace {

// A graph in the routine's form from neighbour lists (1-based).
struct Graph {
    std::int32_t n = 0;
    std::vector<std::int32_t> degree{0};
    std::vector<std::int64_t> rstart{0};
    std::vector<std::int32_t> connec{0};

    explicit Graph(const std::vector<std::vector<int>> &nb)
    {
        n = static_cast<std::int32_t>(nb.size()) - 1;
        for (std::int32_t i = 1; i <= n; ++i) {
            degree.push_back(static_cast<std::int32_t>(nb[static_cast<std::size_t>(i)].size()));
            rstart.push_back(static_cast<std::int64_t>(connec.size()));
            connec.insert(connec.end(), nb[static_cast<std::size_t>(i)].begin(), nb[static_cast<std::size_t>(i)].end());
        }
        rstart.push_back(static_cast<std::int64_t>(connec.size()));
    }
};

struct Result {
    std::vector<std::int32_t> permut;
    std::int32_t bandwidth = 0, error = 0, space = 0;
    std::int64_t profile = 0;
};

Result gps(const Graph &g, std::vector<std::int32_t> permut, std::int64_t wrklen = -1)
{
    Result r;
    const std::int32_t len = static_cast<std::int32_t>(wrklen < 0 ? 6LL * g.n + 3 : wrklen);
    std::vector<std::int32_t> work(static_cast<std::size_t>(len) + 1, 0);
    GPSKCA(g.n, g.degree.data(), g.rstart.data(), g.connec.data(), false, len, permut.data(), work.data(),
           &r.bandwidth, &r.profile, &r.error, &r.space);
    r.permut = permut;
    return r;
}

std::vector<std::int32_t> identity(int n)
{
    std::vector<std::int32_t> p(static_cast<std::size_t>(n) + 1, 0);
    std::iota(p.begin() + 1, p.end(), 1);
    return p;
}

// Bandwidth and profile (without the diagonal) of a numbering.
std::pair<long long, long long> measures(const std::vector<std::vector<int>> &nb, const std::vector<std::int32_t> &p)
{
    long long band = 0, profile = 0;
    for (std::size_t i = 1; i < nb.size(); ++i) {
        long long lo = p[i];
        for (int j : nb[i]) {
            band = std::max<long long>(band, std::abs(p[i] - p[static_cast<std::size_t>(j)]));
            lo = std::min<long long>(lo, p[static_cast<std::size_t>(j)]);
        }
        profile += p[i] - lo;
    }
    return {band, profile};
}

bool is_permutation(const std::vector<std::int32_t> &p)
{
    std::vector<std::int32_t> s(p.begin() + 1, p.end());
    std::sort(s.begin(), s.end());
    for (std::size_t k = 0; k < s.size(); ++k)
        if (s[k] != static_cast<std::int32_t>(k) + 1)
            return false;
    return true;
}

// A grid of nx x ny nodes numbered row by row, each joined to its eight
// neighbours (the graph of four-node elements).
std::vector<std::vector<int>> grid(int nx, int ny)
{
    std::vector<std::vector<int>> nb(static_cast<std::size_t>(nx * ny) + 1);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    const int a = i + di, b = j + dj;
                    if ((di || dj) && a >= 0 && a < nx && b >= 0 && b < ny)
                        nb[static_cast<std::size_t>(j * nx + i + 1)].push_back(b * nx + a + 1);
                }
    return nb;
}

struct Gps : RenumberJob {};

} // namespace

TEST_F(Gps, ChainOutOfOrderGetsBandwidthOneAndProfileNMinusOne)
{
    const int q = 9;
    StaticJob chain = truss_graph_job(q, chain_bars(1, q));
    const std::vector<std::int32_t> names = random_node_numbers(q, 21);
    chain = renamed_nodes(chain, names);
    write(chain);
    ASSERT_EQ(renumber_gps(job.c_str()), 0);
    EXPECT_EQ(messages(), "\nBandbreitenoptimierung:\n"
                          "Profile/Bandwidth after optimization (node level): 8 / 1\n");
    const std::vector<std::int32_t> r = rem();
    for (int k = 1; k < q; ++k)
        EXPECT_EQ(std::abs(r[static_cast<std::size_t>(names[static_cast<std::size_t>(k)])] -
                           r[static_cast<std::size_t>(names[static_cast<std::size_t>(k) + 1])]),
                  1)
            << k;
}

// The numbering of the routine against the numbering on entry: a row-by-row
// grid keeps a bandwidth of at most its own; a graph on which the level
// numbering reaches bandwidth 3 keeps an entry numbering of bandwidth 2
// (strictly smaller) and takes the new one against an entry of 5; a chain
// numbered in reverse takes the new numbering on equal bandwidth.
TEST(GpsRoutine, EntryNumberingRule)
{
    for (const auto &[nx, ny] : {std::pair<int, int>{6, 10}, {10, 6}, {13, 13}, {3, 40}}) {
        SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny));
        const auto nb = grid(nx, ny);
        const Graph g(nb);
        const Result r = gps(g, identity(g.n));
        ASSERT_EQ(r.error, 0);
        ASSERT_TRUE(is_permutation(r.permut));
        EXPECT_LE(r.bandwidth, measures(nb, identity(g.n)).first);
        const auto [band, profile] = measures(nb, r.permut);
        EXPECT_EQ(band, r.bandwidth);
        EXPECT_EQ(profile, r.profile);
        EXPECT_LE(r.space, 6 * g.n + 3);
    }
    std::vector<std::vector<int>> nb(7);
    for (const auto &[a, b] : std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {1, 6}, {1, 4}, {2, 4}, {3, 4}, {3, 6}, {4, 5}}) {
        nb[static_cast<std::size_t>(a)].push_back(b);
        nb[static_cast<std::size_t>(b)].push_back(a);
    }
    Result r = gps(Graph(nb), identity(6));
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.bandwidth, 3);
    EXPECT_NE(r.permut, identity(6));
    EXPECT_EQ(measures(nb, r.permut).first, 3);
    const std::vector<std::int32_t> narrow = {0, 3, 5, 2, 4, 6, 1};
    ASSERT_EQ(measures(nb, narrow).first, 2);
    r = gps(Graph(nb), narrow);
    EXPECT_EQ(r.permut, narrow);
    EXPECT_EQ(r.bandwidth, 2);
    EXPECT_EQ(r.profile, measures(nb, narrow).second);
    // equal bandwidth: the new numbering replaces the reverse chain
    std::vector<std::vector<int>> chain(8);
    for (int k = 1; k < 7; ++k) {
        chain[static_cast<std::size_t>(k)].push_back(k + 1);
        chain[static_cast<std::size_t>(k) + 1].push_back(k);
    }
    std::vector<std::int32_t> reverse = {0, 7, 6, 5, 4, 3, 2, 1};
    r = gps(Graph(chain), reverse);
    EXPECT_EQ(r.bandwidth, 1);
    EXPECT_EQ(r.profile, 6);
    EXPECT_NE(r.permut, reverse);
}

// Separate pieces, an isolated node among them, are numbered one after the
// other, each piece on consecutive numbers.
TEST(GpsRoutine, SeparatePiecesAreNumberedInTurn)
{
    std::vector<std::vector<int>> nb(12);
    auto bar = [&nb](int a, int b) {
        nb[static_cast<std::size_t>(a)].push_back(b);
        nb[static_cast<std::size_t>(b)].push_back(a);
    };
    for (int k : {1, 4, 7})   // 1-4-7-10
        bar(k, k + 3);
    for (int k : {2, 5})      // 2-5-8 and 8-11
        bar(k, k + 3);
    bar(8, 11);
    bar(3, 9);                // 3-9, and 6 alone
    const Result r = gps(Graph(nb), identity(11));
    ASSERT_EQ(r.error, 0);
    ASSERT_TRUE(is_permutation(r.permut));
    EXPECT_EQ(r.bandwidth, 1);
    for (const std::vector<int> &piece : {std::vector<int>{1, 4, 7, 10}, {2, 5, 8, 11}, {3, 9}}) {
        std::vector<std::int32_t> numbers;
        for (int k : piece)
            numbers.push_back(r.permut[static_cast<std::size_t>(k)]);
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers.back() - numbers.front(), static_cast<std::int32_t>(piece.size()) - 1);
    }
}

TEST(GpsRoutine, ErrorCodes)
{
    const auto nb = grid(3, 3);
    const Graph g(nb);
    EXPECT_EQ(gps(g, identity(9), 17).error, 10);   // below 2N
    Result r = gps(g, identity(9), 30);             // 2N and more, but short of the structures
    EXPECT_EQ(r.error, 101);
    EXPECT_GT(r.space, 30);
    Graph negative = g;
    negative.degree[4] = -1;
    EXPECT_EQ(gps(negative, identity(9)).error, 1);
    Graph none(std::vector<std::vector<int>>(1));
    EXPECT_EQ(gps(none, {0}).error, 2);
    Graph self = g;
    self.connec[static_cast<std::size_t>(self.rstart[5])] = 5;
    EXPECT_EQ(gps(self, identity(9)).error, 3);
    Graph outside = g;
    outside.connec[static_cast<std::size_t>(outside.rstart[5]) + 1] = 12;
    testing::internal::CaptureStdout();
    EXPECT_EQ(gps(outside, identity(9)).error, 33);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "NODE:5\nRSTART[NODE]:" + std::to_string(outside.rstart[5]) + "\nDEGREE[NODE]:8\nJPTR:" +
                  std::to_string(outside.rstart[5] + 1) + "\nJNODE:12\n");
    std::vector<std::int32_t> work(64, 0), permut = identity(9);
    std::int32_t band = 0, error = 0, space = 0;
    std::int64_t profile = 0;
    GPSKCA(g.n, g.degree.data(), g.rstart.data(), g.connec.data(), true, 63, permut.data(), work.data(), &band,
           &profile, &error, &space);
    EXPECT_EQ(error, 5);

    // the sorts refuse empty lists with their console lines
    std::int32_t list[4] = {0, 3, 1, 2}, key[4] = {0, 2, 7, 2}, partner[4] = {0, 10, 11, 12};
    const std::int32_t degree[4] = {0, 5, 1, 5};
    testing::internal::CaptureStdout();
    GPSKCP(0, list, degree, &error);
    EXPECT_EQ(error, 1);
    GPSKCQ(0, key, partner, &error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error in GPSKCP\nerror in GPSKCQ\n");
    GPSKCP(3, list, degree, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(std::vector<std::int32_t>(list + 1, list + 4), (std::vector<std::int32_t>{2, 1, 3}));
    GPSKCQ(3, key, partner, &error);
    EXPECT_EQ(std::vector<std::int32_t>(key + 1, key + 4), (std::vector<std::int32_t>{7, 2, 2}));
    EXPECT_EQ(std::vector<std::int32_t>(partner + 1, partner + 4), (std::vector<std::int32_t>{11, 10, 12}));
}

// The node graph: a 3DBEAM orientation node comes after the N corner
// nodes and takes part in no edge, an element that names one node twice
// adds no edge to itself, auxiliary groups add nothing; REM follows.
TEST_F(Gps, NodeGraphAndItsRem)
{
    StaticJob j = cantilever_3DBEAM_job(3, 2.0, 1.0);   // beam nodes 1 .. 4, orientation node 5
    TestModel &m = j.model;
    m.coords.push_back(NodeTriple{5.0, 5.0, 5.0});   // node 6, auxiliary only
    m.groups.push_back(ModelGroup{"3DTRUSS", 4, 2001, 0, 0, {{1, 1, 2, 2}, {1, 1, 4, 2}}});
    m.groups.push_back(ModelGroup{"DUMMY", 4, 2001, 0, 0, {{0, 0, 6, 1}}});
    m.idx2.push_back(frame_keyword("3DTRUSS", "G2", 6));
    m.gp.push_back(1.0);
    j.glv = static_glv(m, 1, 3);
    write(j);
    std::int32_t n = 0, n_all = 0, highest = 0;
    std::vector<std::int32_t> list, degrees;
    std::vector<std::vector<std::int32_t>> neighbours;
    build_node_graph(job.c_str(), n, n_all, highest, list, degrees, neighbours);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(n_all, 5);
    EXPECT_EQ(highest, 6);
    EXPECT_EQ(list, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(degrees, (std::vector<std::int32_t>{0, 1, 3, 2, 2}));
    EXPECT_EQ(neighbours[2], (std::vector<std::int32_t>{1, 3, 4}));   // the truss 2-2 adds nothing
    EXPECT_EQ(neighbours[4], (std::vector<std::int32_t>{3, 2}));

    ASSERT_EQ(renumber_gps(job.c_str()), 0);
    const std::vector<std::int32_t> r = rem();
    EXPECT_EQ(r[5], 5);
    EXPECT_EQ(r[6], 0);
    std::vector<std::int32_t> counted(r.begin() + 1, r.begin() + 5);
    std::sort(counted.begin(), counted.end());
    EXPECT_EQ(counted, (std::vector<std::int32_t>{1, 2, 3, 4}));
}

// A randomly numbered grid of shells, as for reverse Cuthill-McKee: the
// bandwidth goes back below twice the nodes across.
TEST_F(Gps, RandomlyNumberedGridGetsABandAgain)
{
    const int nx = 24, across = nx + 1;
    const StaticJob shuffled = renamed_nodes(plate_3DSH4_job(nx), random_node_numbers(across * across, 11));
    write(shuffled);
    ASSERT_EQ(renumber_gps(job.c_str()), 0);
    const NodeMeasures m = node_measures(model_neighbours(shuffled.model), rem());
    EXPECT_LT(m.bandwidth, 2 * across);
    RecordProperty("bandwidth_gps", static_cast<int>(m.bandwidth));
    RecordProperty("profile_gps", static_cast<int>(m.profile));
}

// "-optbw 3": three lines, then the wait of the job finish: not with "-nw",
// not without console handles, and the end of input ends it.
TEST_F(Gps, MatrixDiagnosticWaitsOnlyLikeTheJobFinish)
{
    // the tridiagonal pattern of five equations
    CompactMatrix a;
    a.n = 5;
    a.nnz = 9;
    a.col_index = {1, 2, 2, 3, 3, 4, 4, 5, 5};
    a.values.assign(9, 1.0);
    a.row_len = {0, 2, 2, 2, 2, 1};
    a.row_cols.assign(6, nullptr);
    a.row_vals.assign(6, nullptr);
    for (int i = 1, at = 0; i <= 5; at += a.row_len[static_cast<std::size_t>(i)], ++i) {
        a.row_cols[static_cast<std::size_t>(i)] = a.col_index.data() + at;
        a.row_vals[static_cast<std::size_t>(i)] = a.values.data() + at;
    }
    make_transposed_lists(a);
    const std::string lines = "optimizing\nBandw:1\nProfile:4\nError:0\n";

    std::FILE *input = std::tmpfile();
    std::fputs("ab", input);
    std::rewind(input);
    run_context.console_in = input;
    const struct {
        const char *name;
        int wait;
        bool console;
        long consumed;
    } cases[] = {{"-nw", 0, true, 0}, {"-nocon", 1, false, 0}, {"waits for one character", 1, true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::rewind(input);
        solver_options.wait_for_enter = c.wait;
        run_context.console_in = c.console ? input : nullptr;
        run_context.console_out = c.console ? log : nullptr;
        testing::internal::CaptureStdout();
        renumber_matrix_gps(a);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), lines);
        EXPECT_EQ(std::ftell(input), c.consumed);
    }
    // at the end of the input the wait ends at once
    std::fseek(input, 0, SEEK_END);
    run_context.console_in = input;
    run_context.console_out = log;
    solver_options.wait_for_enter = 1;
    testing::internal::CaptureStdout();
    renumber_matrix_gps(a);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), lines);
    run_context.console_in = nullptr;
    std::fclose(input);
}
