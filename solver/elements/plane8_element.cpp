// solver/elements/plane8_element.cpp — 2DPS8: shape functions, point kernel
// and stiffness gather.
//
// The point kernel evaluates the eight serendipity functions and their exact
// derivatives once, maps them to x and y and adds the 136 packed entries of
// f·B^T D B node pair by node pair (add_plane_BtDB), without B or D arrays.
#include "solver/elements/plane8_element.h"

#include <cmath>

#include "solver/elements/continuum_checks.h"
#include "solver/elements/element_types.h"
#include "solver/elements/plane_elements.h"

void serendipity8(double xi, double eta, double *N, double *dxi, double *deta)
{
    static constexpr double cx[5] = {0.0, 1.0, -1.0, -1.0, 1.0};
    static constexpr double cy[5] = {0.0, 1.0, 1.0, -1.0, -1.0};
    // -- corners: (1 + xi xi_i)(1 + eta eta_i)(xi xi_i + eta eta_i - 1)/4 --
    for (int i = 1; i <= 4; ++i) {
        const double a = xi * cx[i], b = eta * cy[i];
        N[i] = (1.0 + a) * (1.0 + b) * (a + b - 1.0) / 4.0;
        dxi[i] = cx[i] * (1.0 + b) * (2.0 * a + b) / 4.0;
        deta[i] = cy[i] * (1.0 + a) * (a + 2.0 * b) / 4.0;
    }
    // -- mid-side nodes --
    N[5] = (1.0 - xi * xi) * (1.0 + eta) / 2.0;
    dxi[5] = -xi * (1.0 + eta);
    deta[5] = (1.0 - xi * xi) / 2.0;
    N[6] = (1.0 - xi) * (1.0 - eta * eta) / 2.0;
    dxi[6] = -(1.0 - eta * eta) / 2.0;
    deta[6] = -eta * (1.0 - xi);
    N[7] = (1.0 - xi * xi) * (1.0 - eta) / 2.0;
    dxi[7] = -xi * (1.0 - eta);
    deta[7] = -(1.0 - xi * xi) / 2.0;
    N[8] = (1.0 + xi) * (1.0 - eta * eta) / 2.0;
    dxi[8] = (1.0 - eta * eta) / 2.0;
    deta[8] = -eta * (1.0 + xi);
}

double plane8_geometry(double xi, double eta, const double *x, const double *y, double *N,
                       double *dNdx, double *dNdy)
{
    double dxi[9], deta[9];
    serendipity8(xi, eta, N, dxi, deta);
    // -- Jacobian and global derivatives --
    return plane_jacobian(8, dxi, deta, x, y, dNdx, dNdy);
}

double form_ip_stiffness_2DPS8(double *K, double xi, double eta, const double *x, const double *y,
                               const double *t, double nu, double g, double e, double wxi,
                               double weta)
{
    double N[9], dx[9], dy[9];
    const double det = plane8_geometry(xi, eta, x, y, N, dx, dy);
    if (jacobian_vanishes(det))
        return 0.0;
    double tp = 0.0;
    for (int i = 1; i <= 8; ++i)
        tp += N[i] * t[i];
    const double f = tp * std::fabs(det) * wxi * weta * e;
    add_plane_BtDB(K, 8, dx, dy, 1.0, nu, 0.0, 1.0, 0.0, g, f);
    return det;
}

packed_element_matrix lin_2DPS8_stiffness(const element_record &rec, const double *MP,
                                          const double *GP)
{
    static const char *const routine = "lin_2DPS8_stiffness";
    packed_element_matrix K = new_packed_element_matrix(16);
    if (rec.type_code() != ET_2DPS8)
        return K;
    // -- nodes, thicknesses, centring --
    std::int32_t nodes[9];
    double x[9], y[9], t[9];
    for (int i = 1; i <= 8; ++i) {
        nodes[i] = rec.node(i);
        t[i] = GP[i - 1];
    }
    gather_node_coordinates(rec, nodes, 8, x, y, nullptr, routine);
    check_thicknesses(rec.group(), rec.element(), GP, 8, routine);
    centre_coordinates(x, y, nullptr, 8);
    // -- plane-stress factors of the checked material --
    const double E = MP[0], nu = MP[1];
    check_elastic_material(ElasticLaw::plane_stress, E, nu, rec.group(), rec.material(), routine);
    const double g = (1.0 - nu) / 2.0, e = E / (1.0 - nu * nu);
    // -- 3 x 3 Gauss points --
    JacobianSigns signs;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            check_point_jacobian(signs,
                                 form_ip_stiffness_2DPS8(K.values(), kGauss3Point[i], kGauss3Point[j], x, y,
                                                         t, nu, g, e, kGauss3Weight[i], kGauss3Weight[j]),
                                 rec, routine);
    return K;
}
