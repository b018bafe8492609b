// The pieces of the second-order runs by direct calls: the convergence
// measure of write_iterinfo_2nd (scaled by the largest magnitudes, so that
// cancelling, tiny and huge components neither stop nor overflow it), its
// report lines, the imperfections and deflections added to coordinates, and
// the variant check of types 2102 and 2103.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/analyses/second_order.h"
#include "solver/analyses/second_order_cooradd.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/node_result_files.h"
#include "support/job_writer.h"
#include "support/solver_scope.h"

namespace {

// Vectors hold 6 values per node, so the measure tests work on 12 components: indices 0 to 5
// belong to node 1 and index 6 is the first component of node 2.
constexpr int kNodes = 2;

// The folder member must stay declared before the job path, which is built from it during
// construction.
struct SecondOrderParts : ::testing::Test {
    SolverScope scope;
    TempFolder folder;
    std::string job = folder.path + "/job";

    // The result folder of load case 1 has to exist before the tests write vectors into it through
    // linb().
    void SetUp() override
    {
        run_context.data_version = 3;
        std::filesystem::create_directories(job + "/input");
        make_linbresults_loadcase_dir(job, 1);
    }
    std::string linb(const char *key) const
    {
        std::string path;
        make_linbresult_filename(path, job, 1, key, 3);
        return path;
    }
    // 6 values per node, big-endian float64.
    void write_vector(const char *key, const std::vector<double> &v) const
    {
        std::vector<unsigned char> b(8 * v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            put_be_double(b.data() + 8 * i, v[i]);
        write_file_bytes(linb(key), std::string(b.begin(), b.end()));
    }
    // The new solution goes through compact records of float32 values, while write_vector() keeps
    // full float64. Test values for it are therefore exact in float (0.75, 0.625) or, like 1e30,
    // at least within float range; 3e200 could be used for DEFL0 but not here.
    void write_new(const std::vector<double> &v) const
    {
        // Entry 0 is a placeholder, because nodes count from 1 and the records are indexed by node
        // number.
        std::vector<CompactNodeRecord> r(kNodes + 1, CompactNodeRecord{});
        for (int n = 1; n <= kNodes; ++n) {
            r[static_cast<std::size_t>(n)].node = n;
            for (int k = 0; k < 6; ++k) {
                r[static_cast<std::size_t>(n)].flags[k] = 1;
                r[static_cast<std::size_t>(n)].values[k] = static_cast<float>(v[static_cast<std::size_t>(6 * (n - 1) + k)]);
            }
        }
        InitDeflectionFile(job.c_str(), 3, 3, 1, 1, kNodes, r.data());
        WriteCompactDeflections(job.c_str(), 3, 3, 1, 1, kNodes, r.data());
    }
    std::string report() const { return read_file_text(linb("ITERINFO2NDSTRUCT.TXT")); }
};

// Builds a mostly zero vector from pairs of index and value, with index 6 * (node - 1) + k. For
// example {6, -1.0} sets the first component of node 2 to -1.
std::vector<double> values(std::initializer_list<std::pair<int, double>> set)
{
    std::vector<double> v(6 * kNodes, 0.0);
    for (const auto &[i, x] : set)
        v[static_cast<std::size_t>(i)] = x;
    return v;
}

TEST_F(SecondOrderParts, MeasureScaledByTheLargestMagnitudes)
{
    SecondOrderInfo rec;
    rec.epsilon = 0.5;
    struct Case {
        const char *name;
        std::vector<double> u0, prev, next;
        // Expected measure |next - prev| / |u0| with Euclidean norms over all 12 components.
        double conv;
    };
    // In the first case |u0| = sqrt(2) and the change is 0.75, giving 0.530, just above the
    // epsilon of 0.5. In the huge case |u0| = 5e200 by the 3-4-5 triangle, and the measure is
    // 2e-171. The last three cases pin the limit itself: 0 and exactly 0.5 count as converged,
    // 0.625 does not.
    const Case cases[] = {
        // a mean of the components would be 0: "All deflections are zero !"
        {"cancelling", values({{0, 1.0}, {6, -1.0}}), values({}), values({{1, 0.75}}), 0.75 / std::sqrt(2.0)},
        // a mean of 1e-310: its reciprocal squared overflows
        {"tiny mean", values({{0, 1.0}, {6, -1.0}, {2, 3e-310}}), values({}), values({{1, 0.75}}),
         0.75 / std::sqrt(2.0)},
        // squares beyond the double range
        {"huge", values({{0, 3e200}, {6, 4e200}}), values({}), values({{1, 1e30}}), 1e30 / 5e200},
        {"unchanged", values({{0, 1.0}}), values({{1, 0.25}, {7, -2.0}}), values({{1, 0.25}, {7, -2.0}}), 0.0},
        {"equal to EPSILON", values({{0, 1.0}}), values({}), values({{4, 0.5}}), 0.5},
        {"above EPSILON", values({{0, 1.0}}), values({{3, 1.0}}), values({{3, 1.0}, {0, 0.625}}), 0.625},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_vector("DEFL0", c.u0);
        write_vector("DEFLT", c.prev);
        write_new(c.next);
        // Step 0 has to come first: it starts the report afresh, so the step 1 line found below
        // belongs to this case and not to the one before.
        ASSERT_EQ(write_iterinfo_2nd(job.c_str(), kNodes, 6, 1, 0, rec, "-a2101", kNoCriticalFactor), 0);
        const int result = write_iterinfo_2nd(job.c_str(), kNodes, 6, 1, 1, rec, "-a2101", kNoCriticalFactor);
        // The return value steers the iteration: -1 asks for another step, 0 means the measure is
        // at or below epsilon.
        EXPECT_EQ(result, c.conv > rec.epsilon ? -1 : 0);
        const std::string text = report();
        double conv = -1.0;
        const std::size_t at = text.find("step:1  conv:");
        ASSERT_NE(at, std::string::npos) << text;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "step:1  conv:%lf", &conv), 1);
        // The report prints the measure with seven significant digits, a relative rounding of up
        // to 5e-7, hence the bound of 1e-6. A zero must be printed as an exact zero.
        if (c.conv == 0.0)
            EXPECT_EQ(conv, 0.0);
        else
            EXPECT_NEAR(conv, c.conv, 1e-6 * c.conv);
    }

    // a truly zero first-order field
    write_vector("DEFL0", values({}));
    // DEFLT and the new solution are left over from the last case and still differ by 0.625, so
    // the stop comes from the zero reference field and not from a missing change.
    EXPECT_EQ(STOP_MESSAGE(write_iterinfo_2nd(job.c_str(), kNodes, 6, 1, 1, rec, "-a2101", kNoCriticalFactor)),
              "All deflections are zero !");
}

TEST_F(SecondOrderParts, ReportLines)
{
    SecondOrderInfo rec;
    rec.epsilon = 1e-4;
    write_vector("DEFL0", values({{0, 1.0}}));
    write_vector("DEFLT", values({}));
    write_new(values({{0, 0.5}}));
    // Leftover text from a previous run must be gone afterwards, which shows that step 0 replaces
    // the file while the later steps append to it.
    write_file_bytes(linb("ITERINFO2NDSTRUCT.TXT"), "an earlier run\n");
    EXPECT_EQ(write_iterinfo_2nd(job.c_str(), kNodes, 6, 1, 0, rec, "-a2102", kNoCriticalFactor), 0);
    // The change stays 0.5 against |u0| = 1, far above 1e-4, so the three steps return -1. A
    // critical factor is printed whatever its sign or size; kNoCriticalFactor is the one value
    // here that drops the column.
    EXPECT_EQ(write_iterinfo_2nd(job.c_str(), kNodes, 6, 1, 1, rec, "-a2102", 1.727), -1);
    EXPECT_EQ(write_iterinfo_2nd(job.c_str(), kNodes, 6, 1, 2, rec, "-a2102", -1e19), -1);
    EXPECT_EQ(write_iterinfo_2nd(job.c_str(), kNodes, 6, 1, 3, rec, "-a2102", kNoCriticalFactor), -1);
    EXPECT_EQ(report(), "Start option: -a2102\n"
                        "step:0  Linear analysis finished\n"
                        "2nd order analysis started:\n"
                        "step:1  conv:5.000000e-01  alpha_cr_min:1.727000e+00\n"
                        "step:2  conv:5.000000e-01  alpha_cr_min:-1.000000e+19\n"
                        "step:3  conv:5.000000e-01\n");
}

TEST_F(SecondOrderParts, ImperfectionsAndDeflectionsMoveOnlyNodesWithCoordinates)
{
    // three nodes, node 2 without coordinates; the files list nodes 1 and 2
    std::string a, b;
    make_nocheck_input_filename(a, job, "a.txt", 3);
    make_nocheck_input_filename(b, job, "b.txt", 3);
    write_file_bytes(a, "TRAVO_ASCII_DISPLACEMENTS\nVERSION=2\nEXCELSTYLE=0\n1 1 2 3\n2 5 5 5\n");
    write_file_bytes(b, "TRAVO_ASCII_DISPLACEMENTS\nVERSION=2\nEXCELSTYLE=0\n1 0 -1 0.5\n");
    SecondOrderInfo rec;
    rec.file_count = 2;
    // Files and factors are indexed from 1 to file_count, so entry 0 of both arrays is a
    // placeholder.
    rec.imperfection_files = {"", "a.txt", "b.txt"};
    rec.imperfection_factors = {0.0, 0.5, 2.0};
    std::vector<NodeTriple> coords = {NodeTriple{}, {10, 20, 30}, {1e20, 1e20, 1e20}, {7, 8, 9}};
    // Both files add up on node 1: x = 10 + 0.5 * 1 + 2 * 0 = 10.5, y = 20 + 0.5 * 2 - 2 * 1 = 19,
    // z = 30 + 0.5 * 3 + 2 * 0.5 = 32.5. Node 3 is in neither file and keeps its place.
    ASSERT_EQ(add_imperfections(job.c_str(), 3, 3, 3, coords, rec), 0);
    EXPECT_EQ(coords[1], (NodeTriple{10.5, 19.0, 32.5}));
    EXPECT_EQ(coords[2], (NodeTriple{1e20, 1e20, 1e20}));
    EXPECT_EQ(coords[3], (NodeTriple{7, 8, 9}));

    rec.imperfection_files[2] = "missing.txt";
    std::string missing;
    make_nocheck_input_filename(missing, job, "missing.txt", 3);
    EXPECT_EQ(STOP_MESSAGE(add_imperfections(job.c_str(), 3, 3, 3, coords, rec)), "Cannot open " + missing);

    // DEFLT: the translations move the nodes, uz only in space, never the rotations
    GLV glv;
    glv[1] = 3;
    write_global_variables(job, glv, 3);
    std::vector<double> u(18, 0.0);
    // Node 1 gets 1.125, 1.25, 1.375 and so on. The components differ, so a rotation taken for a
    // translation would show, and eighths are exact in binary, which allows comparison with
    // EXPECT_EQ.
    for (int node = 1; node <= 3; ++node)
        for (int k = 0; k < 6; ++k)
            u[static_cast<std::size_t>(6 * (node - 1) + k)] = node + 0.125 * (k + 1);
    write_vector("DEFLT", u);
    for (int d : {3, 2}) {
        SCOPED_TRACE(d);
        // Node 2 is marked by 1e20 in x and y but has z = 0. A few units added to 1e20 vanish in
        // double precision, while a wrongly applied uz would be visible in that zero.
        std::vector<NodeTriple> c = {NodeTriple{}, {0, 0, 0}, {1e20, 1e20, 0}, {1, 1, 1}};
        ASSERT_EQ(add_deflections_to_coors(job.c_str(), 3, d, 3, c, 1), 0);
        EXPECT_EQ(c[1], (NodeTriple{1.125, 1.25, d == 3 ? 1.375 : 0.0}));
        EXPECT_EQ(c[2], (NodeTriple{1e20, 1e20, 0}));
        EXPECT_EQ(c[3], (NodeTriple{4.125, 4.25, d == 3 ? 4.375 : 1.0}));
    }
}

TEST_F(SecondOrderParts, UnknownVariantStopsBeforeAnythingIsRead)
{
    // no SecondOrderInfo.txt and no GLV: only the variant is looked at
    EXPECT_EQ(STOP_MESSAGE(LinearStatic2ndOrderCooradd(job.c_str(), 1, 3)),
              "unexpected error in 'LinearStatic2ndOrderCooradd'");
    // Variants 3 and 0 lie on either side of the accepted ones, so both ends of the check are
    // covered.
    EXPECT_EQ(STOP_MESSAGE(LinearStatic2ndOrderCooradd(job.c_str(), 1, 0)),
              "unexpected error in 'LinearStatic2ndOrderCooradd'");
    EXPECT_EQ(STOP_MESSAGE(CopyProps(job.c_str(), 1, 3)), "unexpected error in 'CopyProps'");
}

} // namespace
