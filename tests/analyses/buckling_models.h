// tests/analyses/buckling_models.h — 3DBEAM columns for the buckling runs
// and an independent dense reference of the same planar Hermite model.
//
// Column along x: L = 1000 mm, 10 x 10 mm steel (E = 210000, nu = 0.3),
// P = 1000 N at the top node in -x (compression) or +x (tension), so that
// EI / (L^2 P) = 0.175.  uz, rx and ry are held at every node, so the
// column bends in the x-y plane only (uy, rz).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/frame_models.h"
#include "support/static_models.h"

namespace buckling_models {

inline constexpr double kE = 210000.0, kNu = 0.3, kL = 1000.0, kSide = 10.0, kP = 1000.0;
inline constexpr double kPi = 3.14159265358979323846;
inline double area() { return kSide * kSide; }
inline double inertia() { return kSide * kSide * kSide * kSide / 12.0; }
inline double euler_unit() { return kE * inertia() / (kL * kL * kP); }   // EI / (L^2 P)

enum class Ends { pinned, clamped_free, clamped_clamped };

inline const char *kSecondOrderInfo =
    "LOADCASES=1\nIMPERFECTIONFILE=\nIMPERFECTIONFACTOR=1\nMAXSTEPS=5\nEPSILON=1e-4\nPROGRAM_INIT=NULL\n"
    "PROGRAM_PRE=NULL\nPROGRAM_POST=NULL\nPROGRAM_END=NULL\nEXCEPTIONGROUPS=\nADDINFO=\n";

// n elements; the orientation node n + 2 at (0, 1, 0); shear factor k for
// both directions (0: no shear deformation).
inline StaticJob column_job(int n, Ends ends, bool tension = false, double k = 0.0)
{
    StaticJob j;
    TestModel &m = j.model;
    BeamSection s;
    s.E = kE;
    s.nu = kNu;
    s.A = area();
    s.Iz = s.Iy = inertia();
    s.It = 0.1406 * kSide * kSide * kSide * kSide;
    s.ky = s.kz = k;
    beam_properties_3d(m, s);
    m.coords.assign(static_cast<std::size_t>(n) + 3, NodeTriple{0.0, 0.0, 0.0});
    for (int i = 0; i <= n; ++i)
        m.coords[static_cast<std::size_t>(i) + 1] = {kL * i / n, 0.0, 0.0};
    m.coords[static_cast<std::size_t>(n) + 2] = {0.0, 1.0, 0.0};
    std::vector<std::array<int, 3>> members;
    for (int i = 1; i <= n; ++i)
        members.push_back({i, i + 1, n + 2});
    m.groups.push_back(beam_group_3d(members));
    m.sup = {SuppressionRecord{}};
    for (int i = 1; i <= n + 1; ++i) {
        std::vector<int> held = {2, 3, 4};
        const bool bottom = i == 1, top = i == n + 1;
        if (bottom) {
            held.push_back(0);
            held.push_back(1);
            if (ends != Ends::pinned)
                held.push_back(5);
        }
        if (top && ends != Ends::clamped_free) {
            held.push_back(1);
            if (ends == Ends::clamped_clamped)
                held.push_back(5);
        }
        SuppressionRecord r{};
        r.node = i;
        for (int d : held)
            r.flag[d] = 1;
        m.sup.push_back(r);
    }
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(n + 1, {tension ? kP : -kP})};
    j.glv = static_glv(m, 1, 3);
    return j;
}

// -- dense reference: K x = lambda P G x of the planar Hermite column --

// Cholesky K = L L^T in place (lower triangle, row-major m x m).
inline bool cholesky(std::vector<double> &a, int m)
{
    for (int j = 0; j < m; ++j) {
        double d = a[j * m + j];
        for (int k = 0; k < j; ++k)
            d -= a[j * m + k] * a[j * m + k];
        if (!(d > 0.0))
            return false;
        a[j * m + j] = std::sqrt(d);
        for (int i = j + 1; i < m; ++i) {
            double s = a[i * m + j];
            for (int k = 0; k < j; ++k)
                s -= a[i * m + k] * a[j * m + k];
            a[i * m + j] = s / a[j * m + j];
        }
    }
    return true;
}

// Eigenvalues of a symmetric matrix by cyclic Jacobi rotations.
inline std::vector<double> symmetric_eigenvalues(std::vector<double> a, int m)
{
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        for (int p = 0; p < m; ++p)
            for (int q = p + 1; q < m; ++q)
                off += a[p * m + q] * a[p * m + q];
        if (off < 1e-30)
            break;
        for (int p = 0; p < m; ++p)
            for (int q = p + 1; q < m; ++q) {
                if (std::fabs(a[p * m + q]) < 1e-300)
                    continue;
                const double theta = (a[q * m + q] - a[p * m + p]) / (2.0 * a[p * m + q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < m; ++k) {
                    const double akp = a[k * m + p], akq = a[k * m + q];
                    a[k * m + p] = c * akp - s * akq;
                    a[k * m + q] = s * akp + c * akq;
                }
                for (int k = 0; k < m; ++k) {
                    const double apk = a[p * m + k], aqk = a[q * m + k];
                    a[p * m + k] = c * apk - s * aqk;
                    a[q * m + k] = s * apk + c * aqk;
                }
            }
    }
    std::vector<double> e(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i)
        e[static_cast<std::size_t>(i)] = a[i * m + i];
    return e;
}

// The planar Hermite column of n elements (uy, rz per node) with its
// supports removed: the stiffness k, the geometric stiffness g of the
// compressive force P and the lumped mass m (rho A h / 2 at each end of an
// element, no rotational mass), row-major, m_free x m_free.
struct HermiteColumn {
    int size = 0;
    std::vector<double> k, g, m;
};

inline HermiteColumn hermite_column(int n, Ends ends, double rho = 0.0)
{
    const double h = kL / n, EI = kE * inertia();
    const int all = 2 * (n + 1);
    std::vector<double> K(static_cast<std::size_t>(all * all)), G(K.size()), M(K.size());
    const double ke[4][4] = {{12, 6 * h, -12, 6 * h},
                             {6 * h, 4 * h * h, -6 * h, 2 * h * h},
                             {-12, -6 * h, 12, -6 * h},
                             {6 * h, 2 * h * h, -6 * h, 4 * h * h}};
    const double ge[4][4] = {{36, 3 * h, -36, 3 * h},
                             {3 * h, 4 * h * h, -3 * h, -h * h},
                             {-36, -3 * h, 36, -3 * h},
                             {3 * h, -h * h, -3 * h, 4 * h * h}};
    for (int e = 0; e < n; ++e) {
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) {
                const int r = 2 * e + a, c = 2 * e + b;
                K[static_cast<std::size_t>(r * all + c)] += EI / (h * h * h) * ke[a][b];
                G[static_cast<std::size_t>(r * all + c)] += kP / (30.0 * h) * ge[a][b];
            }
        for (int node : {e, e + 1})
            M[static_cast<std::size_t>(2 * node * all + 2 * node)] += rho * area() * h / 2.0;
    }
    std::vector<int> held = {0};
    if (ends != Ends::pinned)
        held.push_back(1);
    if (ends != Ends::clamped_free)
        held.push_back(2 * n);
    if (ends == Ends::clamped_clamped)
        held.push_back(2 * n + 1);
    std::vector<int> freed;
    for (int d = 0; d < all; ++d)
        if (std::find(held.begin(), held.end(), d) == held.end())
            freed.push_back(d);
    HermiteColumn c;
    const int m = c.size = static_cast<int>(freed.size());
    c.k.resize(static_cast<std::size_t>(m * m));
    c.g.resize(c.k.size());
    c.m.resize(c.k.size());
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            const std::size_t from = static_cast<std::size_t>(freed[i] * all + freed[j]);
            c.k[static_cast<std::size_t>(i * m + j)] = K[from];
            c.g[static_cast<std::size_t>(i * m + j)] = G[from];
            c.m[static_cast<std::size_t>(i * m + j)] = M[from];
        }
    return c;
}

// The eigenvalues of L^-1 B L^-T for the Cholesky factor L of a (the
// inverses of the eigenvalues of a x = lambda B x); empty when a is not
// positive definite.
inline std::vector<double> inverse_generalized_eigenvalues(std::vector<double> a, std::vector<double> b, int m)
{
    if (!cholesky(a, m))
        return {};
    for (int c = 0; c < m; ++c)   // B := L^-1 B (column c)
        for (int i = 0; i < m; ++i) {
            double s = b[static_cast<std::size_t>(i * m + c)];
            for (int t = 0; t < i; ++t)
                s -= a[static_cast<std::size_t>(i * m + t)] * b[static_cast<std::size_t>(t * m + c)];
            b[static_cast<std::size_t>(i * m + c)] = s / a[static_cast<std::size_t>(i * m + i)];
        }
    for (int r = 0; r < m; ++r)   // B := B L^-T (row r)
        for (int i = 0; i < m; ++i) {
            double s = b[static_cast<std::size_t>(r * m + i)];
            for (int t = 0; t < i; ++t)
                s -= a[static_cast<std::size_t>(i * m + t)] * b[static_cast<std::size_t>(r * m + t)];
            b[static_cast<std::size_t>(r * m + i)] = s / a[static_cast<std::size_t>(i * m + i)];
        }
    return symmetric_eigenvalues(b, m);
}

// The buckling factors of the Hermite column with n elements, ascending
// (compression; a tension load gives the same magnitudes, negative).
inline std::vector<double> hermite_factors(int n, Ends ends)
{
    const HermiteColumn c = hermite_column(n, ends);
    std::vector<double> factors;
    for (double mu : inverse_generalized_eigenvalues(c.k, c.g, c.size))
        if (mu > 1e-12)
            factors.push_back(1.0 / mu);
    std::sort(factors.begin(), factors.end());
    return factors;
}

// The natural frequencies in Hz, ascending, of the Hermite column of
// density rho under P in compression (or tension): (K -+ G) x = omega^2 M x.
inline std::vector<double> hermite_prestressed_hz(int n, Ends ends, bool tension, double rho)
{
    HermiteColumn c = hermite_column(n, ends, rho);
    for (std::size_t i = 0; i < c.k.size(); ++i)
        c.k[i] += tension ? c.g[i] : -c.g[i];
    std::vector<double> hz;
    for (double mu : inverse_generalized_eigenvalues(c.k, c.m, c.size))
        if (mu > 1e-30)
            hz.push_back(1.0 / (2.0 * kPi * std::sqrt(mu)));
    std::sort(hz.begin(), hz.end());
    return hz;
}

} // namespace buckling_models
