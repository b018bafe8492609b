// tests/support/dense_system.cpp — assembly and dense solution for element tests.
#include "support/dense_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

// Rows and columns are both filtered, so only pairs of active freedoms land in K. With eq[1] = 0
// and eq[2] = 3, just ke(2,2) is added, at K(3,3). Two freedoms sharing an equation number
// accumulate there.
void assemble_packed(DenseSystem &K, const packed_element_matrix &ke, const int *eq)
{
    for (int i = 1; i <= ke.n; ++i)
        for (int j = 1; j <= ke.n; ++j)
            if (eq[i] > 0 && eq[j] > 0)
                K(eq[i], eq[j]) += ke(i, j);
}

void assemble_vector(std::vector<double> &b, const double *v, int nedof, const int *eq)
{
    for (int i = 1; i <= nedof; ++i)
        if (eq[i] > 0)
            b[eq[i]] += v[i];
}

std::vector<double> dense_solve(const DenseSystem &K, const std::vector<double> &b)
{
    const int n = K.n;
    DenseSystem A = K;
    // Copies n + 1 entries, so b must hold at least that many. The elimination then works on the
    // copies A and x and leaves the arguments unchanged.
    std::vector<double> x(b.begin(), b.begin() + n + 1);
    double scale = 0.0;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            scale = std::max(scale, std::fabs(A(i, j)));
    for (int c = 1; c <= n; ++c) {
        int p = c;
        for (int r = c + 1; r <= n; ++r)
            if (std::fabs(A(r, c)) > std::fabs(A(p, c)))
                p = r;
        // The pivot is judged against the largest entry of K, so the test does not depend on the
        // units used. The negated comparison also rejects a NaN pivot and an all-zero matrix,
        // where 0 > 0 is false.
        if (!(std::fabs(A(p, c)) > 1e-13 * scale)) {
            ADD_FAILURE() << "dense_solve: singular matrix at column " << c;
            return std::vector<double>(n + 1, 0.0);
        }
        if (p != c) {
            for (int j = 1; j <= n; ++j)
                std::swap(A(p, j), A(c, j));
            std::swap(x[p], x[c]);
        }
        for (int r = c + 1; r <= n; ++r) {
            const double f = A(r, c) / A(c, c);
            if (f == 0.0)
                continue;
            for (int j = c; j <= n; ++j)
                A(r, j) -= f * A(c, j);
            x[r] -= f * x[c];
        }
    }
    // Runs upwards because row r needs x[r+1..n] already solved. Entries below the diagonal are
    // not read any more.
    for (int r = n; r >= 1; --r) {
        double s = x[r];
        for (int j = r + 1; j <= n; ++j)
            s -= A(r, j) * x[j];
        x[r] = s / A(r, r);
    }
    x[0] = 0.0;
    return x;
}

std::vector<double> dense_multiply(const DenseSystem &K, const std::vector<double> &x)
{
    std::vector<double> y(K.n + 1, 0.0);
    for (int i = 1; i <= K.n; ++i)
        for (int j = 1; j <= K.n; ++j)
            y[i] += K(i, j) * x[j];
    return y;
}

DenseSystem unpack(const packed_element_matrix &ke)
{
    DenseSystem K(ke.n);
    for (int i = 1; i <= ke.n; ++i)
        for (int j = 1; j <= ke.n; ++j)
            K(i, j) = ke(i, j);
    return K;
}

double smallest_buckling_factor(const DenseSystem &K, const DenseSystem &G)
{
    const int n = K.n;
    // -- K = L L^T, L stored in the lower triangle of a copy --
    DenseSystem L = K;
    // Column by column: column j uses only the finished columns 1..j-1. The upper triangle keeps
    // the old entries of K, so the solves below must read L(k, i) with k > i for the transpose.
    for (int j = 1; j <= n; ++j) {
        double d = L(j, j);
        for (int k = 1; k < j; ++k)
            d -= L(j, k) * L(j, k);
        // Written as a negation so that a NaN on the diagonal is refused as well as zero or a
        // negative value.
        if (!(d > 0.0)) {
            ADD_FAILURE() << "smallest_buckling_factor: K not positive definite at " << j;
            return 0.0;
        }
        L(j, j) = std::sqrt(d);
        for (int i = j + 1; i <= n; ++i) {
            double s = L(i, j);
            for (int k = 1; k < j; ++k)
                s -= L(i, k) * L(j, k);
            L(i, j) = s / L(j, j);
        }
    }
    // -- C x = L^-1 G L^-T x --
    auto apply = [&](const std::vector<double> &x) {
        std::vector<double> y(x);
        for (int i = n; i >= 1; --i) {   // L^T y = x
            double s = y[i];
            for (int k = i + 1; k <= n; ++k)
                s -= L(k, i) * y[k];
            y[i] = s / L(i, i);
        }
        std::vector<double> z = dense_multiply(G, y);
        // Solves in place: z[k] for k < i already holds w, while z[i] is still the right-hand
        // side.
        for (int i = 1; i <= n; ++i) {   // L w = z
            double s = z[i];
            for (int k = 1; k < i; ++k)
                s -= L(i, k) * z[k];
            z[i] = s / L(i, i);
        }
        return z;
    };
    std::vector<double> x(n + 1, 0.0);
    unsigned state = 12345u;
    for (int i = 1; i <= n; ++i) {
        // A fixed seed makes every run start from the same vector. The entries lie in [0.5, 1.5),
        // and the unsigned product wraps by definition.
        state = state * 1103515245u + 12345u;
        x[i] = 0.5 + static_cast<double>(state >> 16 & 0x7fff) / 32768.0;
    }
    double mu = 0.0;
    for (int it = 0; it < 20000; ++it) {
        double norm = 0.0;
        for (int i = 1; i <= n; ++i)
            norm += x[i] * x[i];
        norm = std::sqrt(norm);
        for (int i = 1; i <= n; ++i)
            x[i] /= norm;
        const std::vector<double> y = apply(x);
        // With x at unit length, x·y is the Rayleigh quotient without a division.
        double rq = 0.0;
        for (int i = 1; i <= n; ++i)
            rq += x[i] * y[i];
        // The first eleven passes (0 to 10) cannot end the loop, so an early chance agreement of
        // two estimates is not taken for convergence.
        if (it > 10 && std::fabs(rq - mu) <= 1e-14 * std::fabs(rq))
            return 1.0 / rq;
        mu = rq;
        x = y;
    }
    ADD_FAILURE() << "smallest_buckling_factor: no convergence";
    return 0.0;
}
