// tests/support/dense_system.h — a small dense symmetric system for element
// tests: assemble packed element matrices at given equations, solve by
// Gaussian elimination with partial pivoting, multiply.  1-based throughout;
// meant for tens of equations, not for speed.
#pragma once

#include <vector>

#include "solver/elements/element_frame.h"

struct DenseSystem {
    int n = 0;                   // equations
    std::vector<double> a;       // (n + 1) x (n + 1), row-major, row and column 0 unused

    explicit DenseSystem(int neq) : n(neq), a(static_cast<std::size_t>(neq + 1) * (neq + 1), 0.0) {}
    double &operator()(int i, int j) { return a[static_cast<std::size_t>(i) * (n + 1) + j]; }
    double operator()(int i, int j) const { return a[static_cast<std::size_t>(i) * (n + 1) + j]; }
};

// Adds the packed element matrix ke at the equations eq[1..ke.n]; an
// equation number 0 drops that freedom (a support).
void assemble_packed(DenseSystem &K, const packed_element_matrix &ke, const int *eq);

// Adds the element vector v[1..nedof] at the equations eq[1..nedof] into
// b[1..]; equation 0 drops the entry.
void assemble_vector(std::vector<double> &b, const double *v, int nedof, const int *eq);

// x[1..n] with K x = b (b 1-based, n + 1 entries); a singular matrix fails
// the calling test and returns zeros.
std::vector<double> dense_solve(const DenseSystem &K, const std::vector<double> &b);

// y = K x, 1-based.
std::vector<double> dense_multiply(const DenseSystem &K, const std::vector<double> &x);

// The full symmetric n x n matrix of a packed element matrix, 1-based.
DenseSystem unpack(const packed_element_matrix &ke);

// The smallest eigenvalue lambda of K phi = lambda G phi for a symmetric
// positive definite K and a symmetric positive semidefinite G (a buckling
// problem: G = -K_G of a unit compression): power iteration with the
// Rayleigh quotient on C = L^-1 G L^-T (K = L L^T), lambda = 1 / (largest
// eigenvalue of C).  A K that is not positive definite, or an iteration that
// does not settle, fails the calling test and returns 0.
double smallest_buckling_factor(const DenseSystem &K, const DenseSystem &G);
