// tests/analyses/second_order_models.h — jobs of the second-order runs and
// an independent dense reference of the imperfect column.
//
// The column of buckling_models.h with 20 elements, pinned, P = 1000 N
// compression (alpha = P / Pcr = 0.57898), carries the imperfection
// uy = 2 sin(pi x / L) mm from an ASCII displacement file of factor 1.  Its
// straight elements make the imperfection a polygon.  The reference solves
// that polygon as a planar frame (u, v, rz per node, Euler-Bernoulli beams
// with the consistent geometric matrix of their normal force, supports
// eliminated) and iterates as each analysis type iterates.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analyses/buckling_models.h"

namespace second_order_models {

using namespace buckling_models;

inline constexpr int kElements = 20;
inline constexpr int kMidNode = kElements / 2 + 1;
inline constexpr double kE0 = 2.0;   // imperfection amplitude, mm

inline double pcr() { return kPi * kPi * kE * inertia() / (kL * kL); }

// The imperfection file: uy = e0 sin(pi x / L) at the column's nodes.
inline std::string imperfection_file(double amplitude = kE0)
{
    std::string t = "TRAVO_ASCII_DISPLACEMENTS\nVERSION=2\nEXCELSTYLE=0\n";
    for (int i = 0; i <= kElements; ++i) {
        char line[120];
        std::snprintf(line, sizeof line, "%d 0 %.17g 0\n", i + 1,
                      amplitude * std::sin(kPi * i / kElements));
        t += line;
    }
    return t;
}

// The programs and limits of one load case of SecondOrderInfo.txt.
struct InfoBlock {
    int lc = 1;
    std::string files = "imp.txt";
    std::string factors = "1";
    int max_steps = 30;
    std::string epsilon = "1e-4";
    std::string init, pre, post, end;
};

inline std::string second_order_info(const std::vector<InfoBlock> &blocks)
{
    std::string t;
    for (const InfoBlock &b : blocks)
        t += "LOADCASES=" + std::to_string(b.lc) + "\nIMPERFECTIONFILE=" + b.files +
             "\nIMPERFECTIONFACTOR=" + b.factors + "\nMAXSTEPS=" + std::to_string(b.max_steps) +
             "\nEPSILON=" + b.epsilon + "\nPROGRAM_INIT=" + b.init + "\nPROGRAM_PRE=" + b.pre +
             "\nPROGRAM_POST=" + b.post + "\nPROGRAM_END=" + b.end + "\nEXCEPTIONGROUPS=\nADDINFO=\n";
    return t;
}

// The pinned column under the axial load P (compression).
inline StaticJob imperfect_column(double P = kP)
{
    StaticJob j = column_job(kElements, Ends::pinned);
    j.model.f[1] = {NodeValueRecord{}, node_values(kElements + 1, {-P})};
    return j;
}

// -- dense reference --

// The planar column: nodes 0 .. n at (X, Y), freedoms u, v, rz per node.
struct PlanarColumn {
    int n = kElements;
    std::vector<double> X, Y;

    static PlanarColumn imperfect()
    {
        PlanarColumn c;
        for (int i = 0; i <= c.n; ++i) {
            c.X.push_back(kL * i / c.n);
            c.Y.push_back(kE0 * std::sin(kPi * i / c.n));
        }
        return c;
    }

    int freedoms() const { return 3 * (n + 1); }

    // Local element matrix (u1, v1, r1, u2, v2, r2) of length h with the
    // geometric part of the normal force N.
    static std::array<std::array<double, 6>, 6> local(double h, double N)
    {
        const double EA = kE * area(), EI = kE * inertia();
        std::array<std::array<double, 6>, 6> k{};
        auto sym = [&k](int a, int b, double v) {
            k[a][b] += v;
            if (a != b)
                k[b][a] += v;
        };
        sym(0, 0, EA / h + N / h);
        sym(3, 3, EA / h + N / h);
        sym(0, 3, -EA / h - N / h);
        const double b1 = 12 * EI / (h * h * h), b2 = 6 * EI / (h * h), b3 = 4 * EI / h, b4 = 2 * EI / h;
        sym(1, 1, b1 + 1.2 * N / h);
        sym(4, 4, b1 + 1.2 * N / h);
        sym(1, 4, -b1 - 1.2 * N / h);
        sym(1, 2, b2 + 0.1 * N);
        sym(1, 5, b2 + 0.1 * N);
        sym(2, 4, -b2 - 0.1 * N);
        sym(4, 5, -b2 - 0.1 * N);
        sym(2, 2, b3 + 2.0 * N * h / 15.0);
        sym(5, 5, b3 + 2.0 * N * h / 15.0);
        sym(2, 5, b4 - N * h / 30.0);
        return k;
    }

    // Direction cosines and length of element e.
    void axes(int e, double &c, double &s, double &h) const
    {
        const double dx = X[e + 1] - X[e], dy = Y[e + 1] - Y[e];
        h = std::sqrt(dx * dx + dy * dy);
        c = dx / h;
        s = dy / h;
    }

    // The element's local displacements from the global ones.
    std::array<double, 6> local_displacements(int e, const std::vector<double> &u) const
    {
        double c, s, h;
        axes(e, c, s, h);
        std::array<double, 6> l{};
        for (int k = 0; k < 2; ++k) {
            const double gx = u[3 * (e + k)], gy = u[3 * (e + k) + 1];
            l[3 * k] = c * gx + s * gy;
            l[3 * k + 1] = -s * gx + c * gy;
            l[3 * k + 2] = u[3 * (e + k) + 2];
        }
        return l;
    }

    // Solves K u = F (P compression at node n, supports u0, v0, vn held) with
    // the normal forces N per element in the geometric part.
    std::vector<double> solve(const std::vector<double> &N, double P) const
    {
        const int m = freedoms();
        std::vector<double> K(static_cast<std::size_t>(m * m), 0.0), F(static_cast<std::size_t>(m), 0.0);
        for (int e = 0; e < n; ++e) {
            double c, s, h;
            axes(e, c, s, h);
            const auto k = local(h, N[static_cast<std::size_t>(e)]);
            // T: local = T global, per node [[c, s, 0], [-s, c, 0], [0, 0, 1]]
            double T[6][6] = {};
            for (int b = 0; b < 2; ++b) {
                T[3 * b][3 * b] = c;
                T[3 * b][3 * b + 1] = s;
                T[3 * b + 1][3 * b] = -s;
                T[3 * b + 1][3 * b + 1] = c;
                T[3 * b + 2][3 * b + 2] = 1.0;
            }
            for (int a = 0; a < 6; ++a)
                for (int b = 0; b < 6; ++b) {
                    double v = 0.0;
                    for (int p = 0; p < 6; ++p)
                        for (int q = 0; q < 6; ++q)
                            v += T[p][a] * k[p][q] * T[q][b];
                    K[static_cast<std::size_t>((3 * e + a) * m + 3 * e + b)] += v;
                }
        }
        F[static_cast<std::size_t>(3 * n)] = -P;
        const int held[] = {0, 1, 3 * n + 1};
        for (int d : held) {
            for (int j = 0; j < m; ++j)
                K[static_cast<std::size_t>(d * m + j)] = K[static_cast<std::size_t>(j * m + d)] = 0.0;
            K[static_cast<std::size_t>(d * m + d)] = 1.0;
            F[static_cast<std::size_t>(d)] = 0.0;
        }
        // Gaussian elimination (symmetric positive definite here)
        for (int p = 0; p < m; ++p)
            for (int r = p + 1; r < m; ++r) {
                const double f = K[static_cast<std::size_t>(r * m + p)] / K[static_cast<std::size_t>(p * m + p)];
                if (f == 0.0)
                    continue;
                for (int j = p; j < m; ++j)
                    K[static_cast<std::size_t>(r * m + j)] -= f * K[static_cast<std::size_t>(p * m + j)];
                F[static_cast<std::size_t>(r)] -= f * F[static_cast<std::size_t>(p)];
            }
        std::vector<double> u(static_cast<std::size_t>(m), 0.0);
        for (int r = m - 1; r >= 0; --r) {
            double v = F[static_cast<std::size_t>(r)];
            for (int j = r + 1; j < m; ++j)
                v -= K[static_cast<std::size_t>(r * m + j)] * u[static_cast<std::size_t>(j)];
            u[static_cast<std::size_t>(r)] = v / K[static_cast<std::size_t>(r * m + r)];
        }
        return u;
    }

    // The normal forces (tension positive) of the solution u, with the
    // geometric part of the base forces N_base (zeros: first order).
    std::vector<double> normal_forces(const std::vector<double> &u, const std::vector<double> &N_base) const
    {
        std::vector<double> N(static_cast<std::size_t>(n));
        for (int e = 0; e < n; ++e) {
            double c, s, h;
            axes(e, c, s, h);
            const auto l = local_displacements(e, u);
            // the stored base stresses are float32
            N[static_cast<std::size_t>(e)] = static_cast<float>((kE * area() + N_base[static_cast<std::size_t>(e)]) / h *
                                                                (l[3] - l[0]));
        }
        return N;
    }
};

inline double norm(const std::vector<double> &v)
{
    double s = 0.0;
    for (double x : v)
        s += x * x;
    return std::sqrt(s);
}

inline double change(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> d(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return norm(d);
}

// The reference iteration of a type: the measures of steps 1, 2, ... and
// the final midspan deflection.
struct ReferenceRun {
    std::vector<double> conv;   // [0] for step 1
    double midspan = 0.0;
    bool converged = false;
};

// type 2101: geometric stiffness of the previous normal forces on the
// imperfect coordinates; 2102: first order on the imperfect coordinates plus
// the previous deflections; 2103: first order on the imperfect coordinates.
inline ReferenceRun reference_run(int type, double P = kP, int max_steps = 30, double epsilon = 1e-4)
{
    const PlanarColumn base = PlanarColumn::imperfect();
    const std::vector<double> zero(static_cast<std::size_t>(base.n), 0.0);
    std::vector<double> u = base.solve(zero, P);
    std::vector<double> N = base.normal_forces(u, zero);
    const std::vector<double> u0 = u;
    ReferenceRun r;
    for (int step = 1; step <= max_steps; ++step) {
        std::vector<double> next;
        if (type == 2101) {
            next = base.solve(N, P);
            N = base.normal_forces(next, N);
        } else {
            PlanarColumn moved = base;
            if (type == 2102)
                for (int i = 0; i <= base.n; ++i) {
                    moved.X[static_cast<std::size_t>(i)] += static_cast<float>(u[static_cast<std::size_t>(3 * i)]);
                    moved.Y[static_cast<std::size_t>(i)] += static_cast<float>(u[static_cast<std::size_t>(3 * i + 1)]);
                }
            next = moved.solve(zero, P);
        }
        r.conv.push_back(change(next, u) / norm(u0));
        u = next;
        if (r.conv.back() <= epsilon) {
            r.converged = true;
            break;
        }
    }
    r.midspan = u[static_cast<std::size_t>(3 * (kMidNode - 1) + 1)];
    return r;
}

} // namespace second_order_models
