// Whole linear static runs of solvixcon with element loads: cantilevers of
// 2DBEAM and 3DBEAM elements under their self weight against the closed
// form q L^4 / (8 E I) + q L^2 / (2 f G A), and a shell plate whose load
// case with self weight, centrifugal and rotational-acceleration loads
// gives the sum of the three single-kind load cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/little_endian.h"
#include "run_program.h"
#include "support/job_writer.h"
#include "support/static_models.h"

namespace {

using NodeValues = std::map<int, std::array<float, 6>>;

// Supports are penalties: a clamped end gives way by about 1e-5 of the
// structure's own motion, so deflections are compared to 1e-4 of their size.
constexpr double kDisplacementTolerance = 1e-4;

ProgramRun solvixcon(const std::string &job, const std::vector<std::string> &options)
{
    ProgramStart start;
    start.program = bin_dir() + "/solvixcon";
    start.args = {"-j", job, "-nw"};
    start.args.insert(start.args.end(), options.begin(), options.end());
    return run_program(start);
}

// Slot k of a compact node-result file, read by its documented layout.
NodeValues compact_slot(const std::string &path, int k)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    NodeValues out;
    if (b.size() < 43)
        return out;
    const std::size_t n = static_cast<std::size_t>(get_le_int32(b.data() + 23));
    const std::size_t slot = 43 + 10 * n + 24 * n * static_cast<std::size_t>(k - 1);
    if (b.size() < slot + 24 * n)
        return out;
    for (std::size_t i = 0; i < n; ++i) {
        std::array<float, 6> v{};
        for (std::size_t d = 0; d < 6; ++d)
            v[d] = get_le_float(b.data() + slot + 24 * i + 4 * d);
        out[get_le_int32(b.data() + 43 + 4 * i)] = v;
    }
    return out;
}

std::string deflections(const std::string &job)
{
    std::string path;
    make_result_filename(path, job, "DEFPLOT", 3);
    return path;
}

struct ElementLoadRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

// A plane cantilever of n 2DBEAM elements along x, clamped at node 1,
// under its self weight g = (0, -gamma).
StaticJob cantilever_2DBEAM_job(int n, double L, double E, double nu, double rho, double A, double I, double f,
                                double gamma)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 2;
    m.sw_dimension = 2;
    m.idx1 = {KeywordEntry{}, frame_keyword("2DBEAM", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("2DBEAM", "G1", 0)};
    m.mp = {E, nu, rho, 0.0, 0.0, 0.0};
    m.gp = {A, I, f};
    m.coords.assign(static_cast<std::size_t>(n) + 2, NodeTriple{0.0, 0.0, 0.0});
    std::vector<std::pair<int, int>> members;
    for (int i = 0; i <= n; ++i)
        m.coords[static_cast<std::size_t>(i) + 1] = {L * i / n, 0.0, 0.0};
    for (int i = 1; i <= n; ++i)
        members.push_back({i, i + 1});
    m.groups.push_back(beam_group(members));
    m.sup = {SuppressionRecord{}, support(1, {0, 1, 5})};
    m.li = {LoadIndices{}, load_flags({3})};
    m.sw[1] = {0.0, -gamma, 0.0};
    j.glv = static_glv(m, 1, 2);
    return j;
}

} // namespace

// Consistent beam loads make the nodal deflections exact: the tip of a
// cantilever under q = rho A gamma sags q L^4 / (8 E I), and with a shear
// area ratio f another q L^2 / (2 f G A).
TEST_F(ElementLoadRun, CantileversSagUnderTheirSelfWeight)
{
    const double L = 3.0, rho = 7850.0, gamma = 9.81;
    for (double f : {0.0, 0.8}) {
        SCOPED_TRACE("2DBEAM, shear area ratio " + std::to_string(f));
        const double E = 2.1e11, nu = 0.3, A = 4e-3, I = 8e-6;
        write_static_job(job, cantilever_2DBEAM_job(6, L, E, nu, rho, A, I, f, gamma));
        const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const double q = rho * A * gamma, G = E / (2.0 * (1.0 + nu));
        const double want = q * L * L * L * L / (8.0 * E * I) + (f > 0.0 ? q * L * L / (2.0 * f * G * A) : 0.0);
        const NodeValues u = compact_slot(deflections(job), 1);
        ASSERT_EQ(u.count(7), 1u);
        EXPECT_NEAR(u.at(7)[1], -want, kDisplacementTolerance * want);
        EXPECT_NEAR(u.at(7)[5], -q * L * L * L / (6.0 * E * I), kDisplacementTolerance * q * L * L * L / (6.0 * E * I));
    }
    for (double f : {0.0, 0.8}) {
        SCOPED_TRACE("3DBEAM, shear area ratio " + std::to_string(f));
        BeamSection s;
        s.ky = s.kz = f;
        StaticJob j = cantilever_3DBEAM_job(8, L, 0.0, s);
        j.model.mp[2] = rho;
        j.model.li = {LoadIndices{}, load_flags({3})};
        j.model.f.clear();
        j.model.sw[1] = {0.0, -gamma, 0.0};
        write_static_job(job, j);
        const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const double q = rho * s.A * gamma;
        const double want =
            q * L * L * L * L / (8.0 * s.E * s.Iz) + (f > 0.0 ? q * L * L / (2.0 * f * shear_modulus(s) * s.A) : 0.0);
        const NodeValues u = compact_slot(deflections(job), 1);
        ASSERT_EQ(u.count(9), 1u);
        EXPECT_NEAR(u.at(9)[1], -want, kDisplacementTolerance * want);
        EXPECT_NEAR(u.at(9)[2], 0.0, kDisplacementTolerance * want);
    }
}

// Load case 4 carries the self weight of load case 1, the spin of load
// case 2 and the rotational acceleration of load case 3 at once; the
// solution is linear, so its deflections are their sum to float32.
TEST_F(ElementLoadRun, LoadCaseWithAllThreeKindsIsTheSumOfTheSingleKinds)
{
    StaticJob j = plate_3DSH4_job(4);
    TestModel &m = j.model;
    m.mp[2] = 7850.0;
    m.f.clear();
    m.li = {LoadIndices{}, load_flags({3}), load_flags({2}), load_flags({9}), load_flags({2, 3, 9})};
    const std::array<double, 3> g = {0.5, -1.0, -9.81};
    const std::array<double, 6> spin = {3.0, -2.0, 40.0, 0.0, 0.5, 0.0};
    const std::array<double, 6> accel = {1.0, 0.5, 300.0, -0.2, 0.5, 0.0};
    m.sw[1] = m.sw[4] = g;
    m.cf[2] = m.cf[4] = spin;
    m.ra[3] = m.ra[4] = accel;
    j.glv = static_glv(m, 4, 3);
    write_static_job(job, j);
    const ProgramRun r = solvixcon(job, {"-a1", "-ns"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    NodeValues u[5];
    for (int lc = 1; lc <= 4; ++lc)
        u[lc] = compact_slot(deflections(job), lc);
    ASSERT_EQ(u[4].size(), 25u);
    double top = 0.0;
    for (int lc = 1; lc <= 3; ++lc) {
        double kind = 0.0;
        for (const auto &[node, v] : u[lc])
            for (float x : v)
                kind = std::max(kind, static_cast<double>(std::fabs(x)));
        EXPECT_GT(kind, 0.0) << "load case " << lc;
        top = std::max(top, kind);
    }
    for (const auto &[node, v] : u[4])
        for (int d = 0; d < 6; ++d) {
            const double sum = static_cast<double>(u[1].at(node)[static_cast<std::size_t>(d)]) +
                               u[2].at(node)[static_cast<std::size_t>(d)] + u[3].at(node)[static_cast<std::size_t>(d)];
            EXPECT_NEAR(v[static_cast<std::size_t>(d)], sum, 4e-7 * top) << "node " << node << ", freedom " << d;
        }
}
