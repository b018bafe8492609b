// solver/analyses/jacobi_generalized.cpp — jacobi_generalized, the
// generalized Jacobi eigensolution of the projected problems.
//
// Everything is in core on q x q matrices; the only allocation is the
// q + 1 estimates of the previous sweep.  The rotation factors are formed
// from the unscaled matrices, as the convergence thresholds expect.
#include "solver/analyses/jacobi_generalized.h"

#include <cmath>
#include <vector>

#include "solver/frame/messages.h"

namespace {

// Entry (i, j), 1-based, of a q x q row-major matrix.
inline double &at(double *m, std::int32_t q, std::int32_t i, std::int32_t j)
{
    return m[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(q) + static_cast<std::size_t>(j - 1)];
}

// The rotation of pair (j, k) applied to the upper triangle of m: entry
// (j, k) becomes 0, the diagonal entries j and k take the rotated values.
void rotate_pair(double *m, std::int32_t q, std::int32_t j, std::int32_t k, double ca, double cg)
{
    for (std::int32_t i = 1; i < j; ++i) {
        const double mj = at(m, q, i, j), mk = at(m, q, i, k);
        at(m, q, i, j) = mj + cg * mk;
        at(m, q, i, k) = mk + ca * mj;
    }
    for (std::int32_t i = k + 1; i <= q; ++i) {
        const double mj = at(m, q, j, i), mk = at(m, q, k, i);
        at(m, q, j, i) = mj + cg * mk;
        at(m, q, k, i) = mk + ca * mj;
    }
    for (std::int32_t i = j + 1; i < k; ++i) {
        const double mj = at(m, q, j, i), mk = at(m, q, i, k);
        at(m, q, j, i) = mj + cg * mk;
        at(m, q, i, k) = mk + ca * mj;
    }
    const double mkk = at(m, q, k, k);
    at(m, q, k, k) = mkk + ca * (ca * at(m, q, j, j) + 2.0 * at(m, q, j, k));
    at(m, q, j, j) = at(m, q, j, j) + cg * (cg * mkk + 2.0 * at(m, q, j, k));
    at(m, q, j, k) = 0.0;
}

} // namespace

int jacobi_generalized(double *A, double *B, double *X, double *eigenvalues, std::int32_t q)
{
    constexpr int kMaxSweeps = 15;
    constexpr double kTolerance = 1e-12;
    constexpr double kOffTolerance = kTolerance * kTolerance;

    // -- start: positive diagonals, estimates, X = I --
    std::vector<double> previous(static_cast<std::size_t>(q) + 1, 0.0);
    for (std::int32_t i = 1; i <= q; ++i) {
        const double a = at(A, q, i, i), b = at(B, q, i, i);
        // rule: both matrices positive definite, so their diagonals positive
        if (!(a > 0.0) || !(b > 0.0)) {
            print_message("\n");
            print_messagef("i:%d  ha:%f  hb:%f", static_cast<int>(i), a, b);
            print_message("\n");
            return -1;
        }
        eigenvalues[i] = a / b;
        previous[static_cast<std::size_t>(i)] = eigenvalues[i];
    }
    for (std::int32_t i = 1; i <= q; ++i)
        for (std::int32_t j = 1; j <= q; ++j)
            at(X, q, i, j) = i == j ? 1.0 : 0.0;
    if (q == 1)
        return 0;

    // -- sweeps --
    int result = 1;
    double threshold = 1.0;
    for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
        threshold *= 0.01;
        const double eps = threshold * threshold;
        for (std::int32_t j = 1; j < q; ++j) {
            for (std::int32_t k = j + 1; k <= q; ++k) {
                const double ajk = at(A, q, j, k), bjk = at(B, q, j, k);
                const double ra = ajk * ajk / (at(A, q, j, j) * at(A, q, k, k));
                const double rb = bjk * bjk / (at(B, q, j, j) * at(B, q, k, k));
                if (ra < eps && rb < eps)
                    continue;

                // -- rotation factors --
                const double akk = at(A, q, k, k) * bjk - at(B, q, k, k) * ajk;
                const double ajj = at(A, q, j, j) * bjk - at(B, q, j, j) * ajk;
                const double ab = at(A, q, j, j) * at(B, q, k, k) - at(A, q, k, k) * at(B, q, j, j);
                const double check = (ab * ab + 4.0 * akk * ajj) / 4.0;
                // rule: a pair of a definite problem always has a real rotation
                if (check < 0.0) {
                    print_message("\nb\n");
                    return -1;
                }
                const double r = std::sqrt(check);
                const double d1 = ab / 2.0 + r, d2 = ab / 2.0 - r;
                const double den = std::fabs(d2) > std::fabs(d1) ? d2 : d1;
                double ca, cg;
                if (den != 0.0) {
                    ca = akk / den;
                    cg = -ajj / den;
                } else {
                    ca = 0.0;
                    cg = -ajk / at(A, q, k, k);
                }

                // -- rotate A, B and X --
                rotate_pair(A, q, j, k, ca, cg);
                rotate_pair(B, q, j, k, ca, cg);
                for (std::int32_t i = 1; i <= q; ++i) {
                    const double xj = at(X, q, i, j), xk = at(X, q, i, k);
                    at(X, q, i, j) = xj + cg * xk;
                    at(X, q, i, k) = xk + ca * xj;
                }
            }
        }

        // -- new estimates --
        for (std::int32_t i = 1; i <= q; ++i) {
            const double a = at(A, q, i, i), b = at(B, q, i, i);
            // rule: the rotations keep a definite problem's diagonals positive
            if (!(a > 0.0) || !(b > 0.0)) {
                print_messagef("\n%ld  %e  %e\nc\n", static_cast<long>(i), a, b);
                return -1;
            }
            eigenvalues[i] = a / b;
        }

        // -- convergence: estimates settled and off-diagonal parts gone --
        bool converged = true;
        for (std::int32_t i = 1; i <= q && converged; ++i)
            if (!(std::fabs(eigenvalues[i] - previous[static_cast<std::size_t>(i)]) <=
                  kTolerance * previous[static_cast<std::size_t>(i)]))
                converged = false;
        for (std::int32_t j = 1; j < q && converged; ++j)
            for (std::int32_t k = j + 1; k <= q && converged; ++k) {
                const double ajk = at(A, q, j, k), bjk = at(B, q, j, k);
                const double ra = ajk * ajk / (at(A, q, j, j) * at(A, q, k, k));
                const double rb = bjk * bjk / (at(B, q, j, j) * at(B, q, k, k));
                if (!(ra < kOffTolerance && rb < kOffTolerance))
                    converged = false;
            }
        if (converged) {
            result = 0;
            break;
        }
        for (std::int32_t i = 1; i <= q; ++i)
            previous[static_cast<std::size_t>(i)] = eigenvalues[i];
    }

    // -- symmetric results, X^T B X = I --
    for (std::int32_t j = 1; j < q; ++j)
        for (std::int32_t k = j + 1; k <= q; ++k) {
            at(A, q, k, j) = at(A, q, j, k);
            at(B, q, k, j) = at(B, q, j, k);
        }
    for (std::int32_t i = 1; i <= q; ++i) {
        const double scale = std::sqrt(at(B, q, i, i));
        for (std::int32_t r = 1; r <= q; ++r)
            at(X, q, r, i) /= scale;
    }
    return result;
}
