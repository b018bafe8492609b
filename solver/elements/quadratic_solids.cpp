// solver/elements/quadratic_solids.cpp — 3DSOL20 and 3DSOL15 shape
// functions, point routines and stiffness gather routines.
//
// The largest element matrices of the library (1830 and 1035 packed values):
// each point evaluates all shape functions once, maps them with
// derivations_3DSOL and accumulates the upper triangle with
// form_Bt_C_B__3DSOL, whose work space is fixed and on the stack.
#include "solver/elements/quadratic_solids.h"

#include <cmath>

#include "solver/elements/continuum_checks.h"
#include "solver/elements/plane8_element.h"
#include "solver/elements/solid_kernels.h"

namespace {

// Reference positions of the 20 nodes.
constexpr double kXi20[21] = {0, 1, -1, -1, 1, 1, -1, -1, 1, 0, -1, 0, 1, 0, -1, 0, 1, 1, -1, -1, 1};
// The three tables share one index, and entry 0 is padding because nodes count from 1. Corners
// 1..8 have no zero coordinate; each mid-edge node 9..20 has exactly one, on the axis its edge
// runs along, and the shape functions pick their formula by that zero.
constexpr double kEta20[21] = {0, 1, 1, -1, -1, 1, 1, -1, -1, 1, 0, -1, 0, 1, 0, -1, 0, 1, 1, -1, -1};
constexpr double kZeta20[21] = {0, 1, 1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, -1, -1, -1, -1, 0, 0, 0, 0};

}  // namespace

// Each N[i] is 1 at its own node and 0 at the other 19. Entries 1..20 of the four output arrays
// are written, so each needs room for 21 values; entry 0 stays as the caller left it.
void shapefunctions_3DSOL20(double xi, double eta, double zeta, double *N, double *dNdxi,
                            double *dNdeta, double *dNdzeta)
{
    for (int i = 1; i <= 20; ++i) {
        const double xs = kXi20[i], ys = kEta20[i], zs = kZeta20[i];
        // Multiplying by the node's signs lets one formula serve all eight corners: at its own
        // node a corner sees a = b = c = 1, and N = 2 * 2 * 2 * 1 / 8 = 1.
        const double a = xi * xs, b = eta * ys, c = zeta * zs;
        // The corner test has to come first: a corner has no zero coordinate and would otherwise
        // fall through to the last branch, which is for edges along zeta.
        if (i <= 8) {
            // corner: (1 + a)(1 + b)(1 + c)(a + b + c - 2)/8
            N[i] = (1.0 + a) * (1.0 + b) * (1.0 + c) * (a + b + c - 2.0) / 8.0;
            // Product rule on the two factors that contain a: (1 + a) + (a + b + c - 2) = 2a + b +
            // c - 1, with xs from da/dxi. At node 1 this gives 1 * 2 * 2 * 3 / 8 = 1.5.
            dNdxi[i] = xs * (1.0 + b) * (1.0 + c) * (2.0 * a + b + c - 1.0) / 8.0;
            dNdeta[i] = ys * (1.0 + a) * (1.0 + c) * (a + 2.0 * b + c - 1.0) / 8.0;
            dNdzeta[i] = zs * (1.0 + a) * (1.0 + b) * (a + b + 2.0 * c - 1.0) / 8.0;
        } else if (xs == 0.0) {
            N[i] = (1.0 - xi * xi) * (1.0 + b) * (1.0 + c) / 4.0;
            // Here xs is 0, so xi enters through 1 - xi * xi alone, and -2 xi / 4 becomes -xi / 2.
            dNdxi[i] = -xi * (1.0 + b) * (1.0 + c) / 2.0;
            dNdeta[i] = ys * (1.0 - xi * xi) * (1.0 + c) / 4.0;
            dNdzeta[i] = zs * (1.0 - xi * xi) * (1.0 + b) / 4.0;
        } else if (ys == 0.0) {
            N[i] = (1.0 + a) * (1.0 - eta * eta) * (1.0 + c) / 4.0;
            dNdxi[i] = xs * (1.0 - eta * eta) * (1.0 + c) / 4.0;
            dNdeta[i] = -eta * (1.0 + a) * (1.0 + c) / 2.0;
            dNdzeta[i] = zs * (1.0 + a) * (1.0 - eta * eta) / 4.0;
        } else {
            N[i] = (1.0 + a) * (1.0 + b) * (1.0 - zeta * zeta) / 4.0;
            dNdxi[i] = xs * (1.0 + b) * (1.0 - zeta * zeta) / 4.0;
            dNdeta[i] = ys * (1.0 + a) * (1.0 - zeta * zeta) / 4.0;
            dNdzeta[i] = -zeta * (1.0 + a) * (1.0 + b) / 2.0;
        }
    }
}

void shapefunctions_3DSOL15(double p, double q, double zeta, double *N, double *dNdp,
                            double *dNdq, double *dNdzeta)
{
    // L[0] is padding so that L[k] belongs to corner k. L[1] falls with both p and q, which is why
    // the last loop subtracts its derivative twice.
    const double L[4] = {0.0, 1.0 - p - q, p, q};
    const double lo = 1.0 - zeta, hi = 1.0 + zeta, bub = 1.0 - zeta * zeta;
    // derivatives by L1, L2, L3 (as if independent) and zeta; p and q follow
    // as d/dL2 - d/dL1 and d/dL3 - d/dL1
    double dL[16][4] = {};
    double dz[16];
    // -- corners --
    for (int k = 1; k <= 3; ++k) {
        const double l = L[k];
        // Subtracting bub makes the corner function vanish at the mid-thickness node as well. With
        // l = 1, zeta = -1 gives (2 * 1 - 0) / 2 = 1, and zeta = 0 gives (1 * 1 - 1) / 2 = 0.
        N[k] = l * (lo * (2.0 * l - 1.0) - bub) / 2.0;
        dL[k][k] = (lo * (4.0 * l - 1.0) - bub) / 2.0;
        dz[k] = l * (-(2.0 * l - 1.0) + 2.0 * zeta) / 2.0;
        N[k + 3] = l * (hi * (2.0 * l - 1.0) - bub) / 2.0;
        dL[k + 3][k] = (hi * (4.0 * l - 1.0) - bub) / 2.0;
        dz[k + 3] = l * ((2.0 * l - 1.0) + 2.0 * zeta) / 2.0;
    }
    // -- mid-edges of the two triangles: pairs (1,2), (2,3), (1,3) --
    static constexpr int ea[3] = {1, 2, 1}, eb[3] = {2, 3, 3};
    for (int m = 0; m < 3; ++m) {
        const int a = ea[m], b = eb[m];
        const double ll = L[a] * L[b];
        // The factor 2 scales the node's own value to 1: at mid-edge L[a] = L[b] = 0.5 and lo = 2,
        // so 2 * 0.25 * 2 = 1.
        N[7 + m] = 2.0 * ll * lo;
        dL[7 + m][a] = 2.0 * L[b] * lo;
        dL[7 + m][b] = 2.0 * L[a] * lo;
        dz[7 + m] = -2.0 * ll;
        N[10 + m] = 2.0 * ll * hi;
        dL[10 + m][a] = 2.0 * L[b] * hi;
        dL[10 + m][b] = 2.0 * L[a] * hi;
        dz[10 + m] = 2.0 * ll;
    }
    // -- mid-edges through the thickness --
    for (int k = 1; k <= 3; ++k) {
        N[12 + k] = L[k] * bub;
        dL[12 + k][k] = bub;
        dz[12 + k] = -2.0 * zeta * L[k];
    }
    for (int i = 1; i <= 15; ++i) {
        // At corner 1 (p = q = 0, zeta = -1) nodes 1, 2 and 7 get -3, -1 and 4 here and the others
        // 0. The sum is 0, as it must be while the N add up to 1.
        dNdp[i] = dL[i][2] - dL[i][1];
        dNdq[i] = dL[i][3] - dL[i][1];
        dNdzeta[i] = dz[i];
    }
}

double form_ip_stiffness_3DSOL20(double *K, double xi, double eta, double zeta, const double *x,
                                 const double *y, const double *z, double ca, double cb, double c,
                                 double wxi, double weta, double wzeta)
{
    double N[21], d1[21], d2[21], d3[21];
    shapefunctions_3DSOL20(xi, eta, zeta, N, d1, d2, d3);
    return add_point_stiffness_3DSOL(K, 20, d1, d2, d3, x, y, z, ca, cb, c, wxi, weta, wzeta);
}

double form_ip_stiffness_3DSOL15(double *K, double p, double q, double zeta, const double *x,
                                 const double *y, const double *z, double ca, double cb, double c,
                                 double wtri, double wzeta)
{
    double N[16], d1[16], d2[16], d3[16];
    shapefunctions_3DSOL15(p, q, zeta, N, d1, d2, d3);
    // The triangle rule has one weight for p and q together, so wtri and wzeta fill two of the
    // three weight arguments and the third is a neutral 1.0.
    return add_point_stiffness_3DSOL(K, 15, d1, d2, d3, x, y, z, ca, cb, c, wtri, wzeta, 1.0);
}

packed_element_matrix lin_3DSOL20_stiffness(const element_record &rec, const double *MP,
                                            const double * /*GP: not read*/)
{
    static const char *const routine = "lin_3DSOL20_stiffness";
    // -- nodes, centring, material --
    double x[21], y[21], z[21];
    gather_solid(rec, 20, x, y, z, routine);
    double ca, cb, c;
    element_solid_factors(rec, MP, routine, &ca, &cb, &c);
    // -- 3 x 3 x 3 points, xi outer, zeta inner --
    packed_element_matrix K = new_packed_element_matrix(60);
    // One record spans all 27 points of the element, since a change of sign shows only by
    // comparing points. Each point is added to K before its determinant is checked.
    JacobianSigns signs;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                check_point_jacobian(signs,
                                     form_ip_stiffness_3DSOL20(K.values(), kGauss3Point[i], kGauss3Point[j],
                                                               kGauss3Point[k], x, y, z, ca, cb, c,
                                                               kGauss3Weight[i], kGauss3Weight[j],
                                                               kGauss3Weight[k]),
                                     rec, routine);
    return K;
}

packed_element_matrix lin_3DSOL15_stiffness(const element_record &rec, const double *MP,
                                            const double * /*GP: not read*/)
{
    static const char *const routine = "lin_3DSOL15_stiffness";
    // -- nodes, centring, material --
    double x[16], y[16], z[16];
    gather_solid(rec, 15, x, y, z, routine);
    double ca, cb, c;
    element_solid_factors(rec, MP, routine, &ca, &cb, &c);
    // -- 3 zeta points outer, 7 triangle points inner --
    packed_element_matrix K = new_packed_element_matrix(45);
    JacobianSigns signs;
    // pt holds p, q and the weight. The triangle weights sum to 0.5 and the zeta weights to 2, so
    // the 21 products sum to 1, the volume of the reference wedge.
    for (int k = 0; k < 3; ++k)
        for (const auto &pt : kTriangle7)
            check_point_jacobian(signs,
                                 form_ip_stiffness_3DSOL15(K.values(), pt[0], pt[1], kGauss3Point[k], x, y, z, ca,
                                                           cb, c, pt[2], kGauss3Weight[k]),
                                 rec, routine);
    return K;
}
