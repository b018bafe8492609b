// solver/elements/solid_kernels.cpp — the stateless point kernels of the
// isoparametric solids (see solid_kernels.h for the conventions).
//
// The matrix kernels accumulate node-pair blocks of 3 x 3 straight into the
// packed upper triangle: B^T C B of one pair has the closed form of
// solid_pair_block, and G^T T G is a scalar times the unit matrix, so no
// 6 x 3n or 9 x 3n array is ever formed and the kernels allocate nothing.
#include "solver/elements/solid_kernels.h"

#include <cmath>

#include "solver/elements/continuum_checks.h"
#include "solver/frame/messages.h"

namespace {

// Slot of entry (i, j), i <= j, of a packed upper triangle of order n.
inline std::int64_t packed_slot(int i, int j, int n)
{
    // Rows before row i hold n, n - 1, ... entries, which sums to r n - r(r - 1)/2 with r = i - 1;
    // the step j - i along the row and the 1-based start are then added. For n = 6, entry (2, 3)
    // gives 6 - 0 + 1 + 1 = 8, the second slot after the six of row 1. An i above j would land on
    // another entry's slot.
    const std::int64_t r = i - 1;
    return r * n - r * (r - 1) / 2 + (j - i) + 1;
}

}  // namespace

void solid_material_factors(double E, double nu, double *ca, double *cb, double *c)
{
    // The divisor goes to 0 as nu approaches 0.5 or -1, hence the range demanded of the caller.
    // For E = 1 and nu = 0.25, d is 0.625, so ca = 1.2 and cb = c = 0.4, which satisfies ca = c +
    // 2 cb.
    const double d = (1.0 + nu) * (1.0 - 2.0 * nu);
    *ca = E * (1.0 - nu) / d;
    *cb = E / (2.0 * (1.0 + nu));
    *c = nu * E / d;
}

void derivations_3DSOL(std::int32_t n, const double *x, const double *y, const double *z,
                       const double *u, const double *v, const double *w,
                       const double *dNdxi, const double *dNdeta, const double *dNdzeta,
                       double *dNdx, double *dNdy, double *dNdz,
                       double *ux, double *uy, double *uz, double *vx, double *vy, double *vz,
                       double *wx, double *wy, double *wz, double *detJ)
{
    // Displacements count only as a full set: if one of u, v, w is null, the gradient outputs stay
    // unwritten.
    const bool with_displacements = u != nullptr && v != nullptr && w != nullptr;
    const bool with_derivatives = n > 0 && dNdx != nullptr && dNdy != nullptr && dNdz != nullptr;
    // -- inputs: gradients need all nine outputs and the derivative arrays --
    if (with_displacements &&
        (ux == nullptr || uy == nullptr || uz == nullptr || vx == nullptr || vy == nullptr ||
         vz == nullptr || wx == nullptr || wy == nullptr || wz == nullptr || !with_derivatives))
        stop_with_error("unexpected error, 'derivations_3DSOL'", -1);

    // -- Jacobian: rows xi, eta, zeta; columns x, y, z --
    double J11 = 0.0, J12 = 0.0, J13 = 0.0, J21 = 0.0, J22 = 0.0, J23 = 0.0, J31 = 0.0, J32 = 0.0,
           J33 = 0.0;
    // Each natural derivative is summed against the node coordinates, so J12 is dy/dxi. With n = 0
    // the sums stay 0 and det J comes out as 0.
    for (int i = 1; i <= n; ++i) {
        J11 += dNdxi[i] * x[i];
        J12 += dNdxi[i] * y[i];
        J13 += dNdxi[i] * z[i];
        J21 += dNdeta[i] * x[i];
        J22 += dNdeta[i] * y[i];
        J23 += dNdeta[i] * z[i];
        J31 += dNdzeta[i] * x[i];
        J32 += dNdzeta[i] * y[i];
        J33 += dNdzeta[i] * z[i];
    }
    // These three cofactors serve twice: they expand det J down the x column, and they are the
    // weights of the xi, eta and zeta derivatives in dN/dx.
    const double C11 = J22 * J33 - J23 * J32;
    const double C21 = J13 * J32 - J12 * J33;
    const double C31 = J12 * J23 - J13 * J22;
    const double det = J11 * C11 + J21 * C21 + J31 * C31;
    *detJ = det;

    // -- global derivatives: adjugate over det J (zero when det J is 0) --
    if (with_derivatives) {
        // The other six cofactors are needed only for the y and z derivatives, so a call that
        // wants just det J skips them.
        const double C12 = J23 * J31 - J21 * J33;
        const double C22 = J11 * J33 - J13 * J31;
        const double C32 = J13 * J21 - J11 * J23;
        const double C13 = J21 * J32 - J22 * J31;
        const double C23 = J12 * J31 - J11 * J32;
        const double C33 = J11 * J22 - J12 * J21;
        // The sign of det J is kept here, so the derivatives are right for a mirrored node order
        // too; a point weight must take the magnitude instead.
        const double inv = det != 0.0 ? 1.0 / det : 0.0;
        // The three natural derivatives of node i are read again after dNdx[i] is written, so the
        // output arrays must not overlap the input ones.
        for (int i = 1; i <= n; ++i) {
            dNdx[i] = (C11 * dNdxi[i] + C21 * dNdeta[i] + C31 * dNdzeta[i]) * inv;
            dNdy[i] = (C12 * dNdxi[i] + C22 * dNdeta[i] + C32 * dNdzeta[i]) * inv;
            dNdz[i] = (C13 * dNdxi[i] + C23 * dNdeta[i] + C33 * dNdzeta[i]) * inv;
        }
    }

    // -- displacement gradient --
    if (with_displacements) {
        *ux = *uy = *uz = *vx = *vy = *vz = *wx = *wy = *wz = 0.0;
        // This reads the global derivatives stored just above, so it must follow that loop; at det
        // J = 0 they are zeros and the whole gradient is 0.
        for (int i = 1; i <= n; ++i) {
            *ux += u[i] * dNdx[i];
            *uy += u[i] * dNdy[i];
            *uz += u[i] * dNdz[i];
            *vx += v[i] * dNdx[i];
            *vy += v[i] * dNdy[i];
            *vz += v[i] * dNdz[i];
            *wx += w[i] * dNdx[i];
            *wy += w[i] * dNdy[i];
            *wz += w[i] * dNdz[i];
        }
    }
}

void form_Bt_C_B__3DSOL(std::int32_t n, double ca, double cb, double c, const double *dNdx,
                        const double *dNdy, const double *dNdz, double weight, double *K)
{
    if (n > kSolidKernelMaxNodes)
        stop_with_error("unexpected error, 'form_Bt_C_B__3DSOL'", -1);
    // The order 3n fixes the row lengths in packed_slot, so K must have been laid out for exactly
    // this n.
    const int nf = 3 * n;
    // -- node pairs i <= j; within the diagonal pair only a <= b --
    for (int i = 1; i <= n; ++i) {
        const double di[3] = {dNdx[i], dNdy[i], dNdz[i]};
        for (int j = i; j <= n; ++j) {
            const double dj[3] = {dNdx[j], dNdy[j], dNdz[j]};
            double blk[3][3];
            solid_pair_block(ca, cb, c, di, dj, blk);
            for (int a = 0; a < 3; ++a) {
                // For an off-diagonal pair all nine entries lie above the diagonal, since 3i < 3j
                // - 2, and all are stored. In a diagonal pair b starts at a, because the lower
                // entries have no slot of their own. With n = 2, pair (1, 2) at a = b = 0 goes to
                // entry (1, 4), slot 4.
                const int row = 3 * i - 2 + a;
                for (int b = (i == j ? a : 0); b < 3; ++b)
                    K[packed_slot(row, 3 * j - 2 + b, nf)] += weight * blk[a][b];
            }
        }
    }
}

void form_stresses_gradient_3DSOL(double ux, double uy, double uz, double vx, double vy, double vz,
                                  double wx, double wy, double wz, double T, double ca, double cb,
                                  double c, double alpha, std::int32_t flag, double *sxx, double *syy,
                                  double *szz, double *txy, double *tyz, double *tzx)
{
    double exx, eyy, ezz, gxy, gyz, gzx;
    if (flag == 0) {
        // -- linear strains less the quadratic terms --
        exx = ux - (ux * ux + vx * vx + wx * wx) / 2.0;
        // Normal strains lose half the sum of squares, while the engineering shears lose the full
        // products because they are twice the tensor shears. A lone ux = 0.1 gives exx = 0.1 -
        // 0.005 = 0.095.
        eyy = vy - (uy * uy + vy * vy + wy * wy) / 2.0;
        ezz = wz - (uz * uz + vz * vz + wz * wz) / 2.0;
        gxy = uy + vx - (ux * uy + vx * vy + wx * wy);
        gyz = vz + wy - (uy * uz + vy * vz + wy * wz);
        gzx = uz + wx - (ux * uz + vx * vz + wx * wz);
    } else {
        // -- linear strains less the isotropic initial strain --
        const double e0 = T * alpha;
        // Free expansion changes lengths but not angles, so e0 comes off the normal strains only;
        // a gradient with ux = vy = wz = e0 and no shear yields zero stress.
        exx = ux - e0;
        eyy = vy - e0;
        ezz = wz - e0;
        gxy = uy + vx;
        gyz = vz + wy;
        gzx = uz + wx;
    }
    *sxx = ca * exx + c * (eyy + ezz);
    *syy = ca * eyy + c * (exx + ezz);
    *szz = ca * ezz + c * (exx + eyy);
    *txy = cb * gxy;
    *tyz = cb * gyz;
    *tzx = cb * gzx;
}

void form_stresses_green_3DSOL(double ux, double uy, double uz, double vx, double vy, double vz,
                               double wx, double wy, double wz, double ca, double cb, double c,
                               double *sxx, double *syy, double *szz, double *txy, double *tyz,
                               double *tzx)
{
    // The quadratic terms are added here, so a rigid rotation gives no strain. A quarter turn
    // about z has ux = vy = -1, uy = -1, vx = 1: exx = -1 + (1 + 1)/2 = 0 and gxy = 0 + (1 - 1) =
    // 0.
    const double exx = ux + (ux * ux + vx * vx + wx * wx) / 2.0;
    const double eyy = vy + (uy * uy + vy * vy + wy * wy) / 2.0;
    const double ezz = wz + (uz * uz + vz * vz + wz * wz) / 2.0;
    const double gxy = uy + vx + (ux * uy + vx * vy + wx * wy);
    const double gyz = vz + wy + (uy * uz + vy * vz + wy * wz);
    const double gzx = uz + wx + (ux * uz + vx * vz + wx * wz);
    *sxx = ca * exx + c * (eyy + ezz);
    *syy = ca * eyy + c * (exx + ezz);
    *szz = ca * ezz + c * (exx + eyy);
    *txy = cb * gxy;
    *tyz = cb * gyz;
    *tzx = cb * gzx;
}

void form_Bt_T_B_3DSOL(std::int32_t n, const double *dNdx, const double *dNdy, const double *dNdz,
                       double sxx, double syy, double szz, double txy, double tyz, double tzx,
                       double weight, double *K)
{
    if (n > kSolidKernelMaxNodes)
        stop_with_error("unexpected error, 'form_Bt_T_B_3DSOL'", -1);
    const int nf = 3 * n;
    for (int i = 1; i <= n; ++i) {
        // S dN_i
        const double sx = sxx * dNdx[i] + txy * dNdy[i] + tzx * dNdz[i];
        const double sy = txy * dNdx[i] + syy * dNdy[i] + tyz * dNdz[i];
        const double sz = tzx * dNdx[i] + tyz * dNdy[i] + szz * dNdz[i];
        for (int j = i; j <= n; ++j) {
            // One scalar serves all three directions, as the stress term does not couple u, v and
            // w. The stress tensor is symmetric, so h is the same for (i, j) and (j, i) and the
            // pairs with j < i can be left out.
            const double h = weight * (sx * dNdx[j] + sy * dNdy[j] + sz * dNdz[j]);
            for (int a = 0; a < 3; ++a)
                K[packed_slot(3 * i - 2 + a, 3 * j - 2 + a, nf)] += h;
        }
    }
}

double add_point_stiffness_3DSOL(double *K, std::int32_t n, const double *dNdxi, const double *dNdeta,
                                 const double *dNdzeta, const double *x, const double *y, const double *z,
                                 double ca, double cb, double c, double w1, double w2, double w3)
{
    // The arrays have slots 0 to 20 and derivations_3DSOL fills 1 to n, so n must be within
    // kSolidKernelMaxNodes on entry.
    double dx[kSolidKernelMaxNodes + 1], dy[kSolidKernelMaxNodes + 1], dz[kSolidKernelMaxNodes + 1], det;
    derivations_3DSOL(n, x, y, z, nullptr, nullptr, nullptr, dNdxi, dNdeta, dNdzeta, dx, dy, dz, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &det);
    // Leaving before the B^T C B step keeps the zeroed derivatives of a degenerate point from
    // passing as a valid contribution; the 0 returned is the caller's signal.
    if (jacobian_vanishes(det))
        return 0.0;
    // The magnitude of det J keeps the contribution positive for a mirrored node order, while the
    // signed value is returned so that the caller can still tell the orientation.
    form_Bt_C_B__3DSOL(n, ca, cb, c, dx, dy, dz, std::fabs(det) * w1 * w2 * w3, K);
    return det;
}

void add_point_mass_3DSOL(double *mass, int n, double W, const double *N)
{
    // Values accumulate over the integration points, so mass must be zeroed before the first one.
    // The square keeps each share non-negative for a positive W, even where a shape function is
    // negative.
    for (int i = 1; i <= n; ++i)
        for (int k = 0; k < 3; ++k)
            mass[3 * i - 2 + k] += W * N[i] * N[i];
}

void scale_solid_mass(double *mass, int n, double total)
{
    double sum = 0.0;
    // Summing u alone is enough because add_point_mass_3DSOL gives u, v and w of a node equal
    // values. Run this once, after the last point.
    for (int i = 1; i <= n; ++i)
        sum += mass[3 * i - 2];
    // With a total of 12 and a u sum of 3 the factor is 4, and each direction then carries the
    // full 12.
    const double s = sum != 0.0 ? total / sum : 0.0;
    for (int k = 1; k <= 3 * n; ++k)
        mass[k] *= s;
}
