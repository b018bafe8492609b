// solver/elements/shell_3DSH4.cpp — stiffness of the flat four-node shell
// 3DSH4 (24 freedoms): its integrand kernel form_plate_3DSH4, the element
// kernel form_stiffness_3DSH4 and the gather routine lin_3DSH4_stiffness.
//
// The formulation is that of 3DSH3 on a bilinear isoparametric quadrilateral
// (node 1 at (+1, +1), 2 at (-1, +1), 3 at (-1, -1), 4 at (+1, -1)).  The
// plane is that of nodes 1, 2, 3; node 4 enters by its projection, so a warp
// is dropped.  |J| is taken by magnitude: a concave or self-intersecting
// numbering is not detected.
#include "solver/elements/shells.h"

#include <cmath>

#include "common/memory.h"
#include "solver/frame/messages.h"

// 3-point Gauss rule, used per direction for the compliances and along the
// edges for the plate boundary.
static const double kG3[3] = {-0.774596669241483, 0.0, 0.774596669241483};
static const double kG3w[3] = {0.5555555555556, 0.8888888888889, 0.5555555555556};
// 2-point Gauss rule along the edges for the membrane boundary (weight 1).
static const double kG2[2] = {-0.577350269189626, 0.577350269189626};

void form_plate_3DSH4(int mode, double *target, double xi, double eta, double w_xi, double w_eta, double d,
                      double e, double f, int edge, double s, double ws, const double *xl, const double *yl,
                      const double *t)
{
    if (mode == 1 || mode == 3) {
        // -- area point: interpolate x', y', t; |J| of the map --
        double N[5], Nxi[5], Neta[5];
        shape_3DSH4(xi, eta, N, Nxi, Neta);
        double xp = 0.0, yp = 0.0, tp = 0.0, x_xi = 0.0, x_eta = 0.0, y_xi = 0.0, y_eta = 0.0;
        for (int k = 1; k <= 4; ++k) {
            xp += N[k] * xl[k];
            yp += N[k] * yl[k];
            tp += N[k] * t[k];
            x_xi += Nxi[k] * xl[k];
            x_eta += Neta[k] * xl[k];
            y_xi += Nxi[k] * yl[k];
            y_eta += Neta[k] * yl[k];
        }
        const double detJ = std::fabs(x_xi * y_eta - x_eta * y_xi);
        const double c = w_xi * w_eta * detJ;
        if (mode == 1)
            add_membrane_compliance_3DSH(target, c * f / tp, xp, yp, d, e);
        else
            add_plate_compliance_3DSH(target, c, xp, yp, tp, d, e);
        return;
    }
    if (mode != 2 && mode != 4)
        return;
    if (edge < 1 || edge > 4)
        return;
    // -- edge point: edge i -> j, s in [-1, 1] from node i to node j --
    const int i = edge;
    const int j = edge == 4 ? 1 : edge + 1;
    double L, nx, ny;
    edge_frame_3DSH(xl, yl, i, j, L, nx, ny);
    const double Ni = 0.5 * (1.0 - s), Nj = 0.5 * (1.0 + s);
    const double xp = Ni * xl[i] + Nj * xl[j];
    const double yp = Ni * yl[i] + Nj * yl[j];
    if (mode == 2)
        add_membrane_boundary_3DSH(target, i, j, Ni, Nj, xp, yp, nx, ny, L / 2.0);
    else
        add_plate_boundary_3DSH(target, i, j, s, L, xp, yp, nx, ny, ws * L / 2.0);
}

void form_stiffness_3DSH4(double *K, const double *x, const double *y, const double *z, const double *t,
                          double E, double nu)
{
    // -- local axes from nodes 1, 2, 3 (checked before any allocation) --
    double R[3][3];
    if (local_axes_3DSH(x, y, z, R) != 0) {
        print_messagef("x[1]:%e  y[1]:%e  z[1]:%e\n", x[1], y[1], z[1]);
        print_messagef("x[2]:%e  y[2]:%e  z[2]:%e\n", x[2], y[2], z[2]);
        print_messagef("x[3]:%e  y[3]:%e  z[3]:%e\n", x[3], y[3], z[3]);
        print_messagef("x[4]:%e  y[4]:%e  z[4]:%e\n", x[4], y[4], z[4]);
        stop_with_error("message from 'form_stiffness_3DSH4': invalid local axes");
    }
    double xl[5] = {}, yl[5] = {};
    local_coordinates_3DSH(x, y, z, R, 4, xl, yl);

    // -- work space --
    auto *Km = static_cast<double *>(private_calloc(37, sizeof(double)));
    auto *Gm = static_cast<double *>(private_calloc(41, sizeof(double)));
    auto *Hm = static_cast<double *>(private_calloc(16, sizeof(double)));
    auto *Hp = static_cast<double *>(private_calloc(67, sizeof(double)));
    auto *Gp = static_cast<double *>(private_calloc(133, sizeof(double)));
    auto *Kp = static_cast<double *>(private_calloc(79, sizeof(double)));

    // -- membrane part --
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q)
            form_plate_3DSH4(1, Hm, kG3[p], kG3[q], kG3w[p], kG3w[q], -nu, 2.0 * (1.0 + nu), 1.0 / E, 0, 0.0, 0.0,
                             xl, yl, t);
    for (int edge = 1; edge <= 4; ++edge)
        for (int p = 0; p < 2; ++p)
            form_plate_3DSH4(2, Gm, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, edge, kG2[p], 1.0, xl, yl, t);
    condense_3DSH(Hm, Gm, Km, 5, 8);

    // -- plate part --
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q)
            form_plate_3DSH4(3, Hp, kG3[p], kG3[q], kG3w[p], kG3w[q], E, nu, 0.0, 0, 0.0, 0.0, xl, yl, t);
    for (int edge = 1; edge <= 4; ++edge)
        for (int p = 0; p < 3; ++p)
            form_plate_3DSH4(4, Gp, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, edge, kG3[p], kG3w[p], xl, yl, t);
    condense_3DSH(Hp, Gp, Kp, 11, 12);

    // -- drilling spring: k = 0.0001 E A t_mean, off-diagonals -k/3 --
    const double twoA = (yl[1] - yl[3]) * xl[4] + (yl[4] - yl[2]) * xl[3] + (yl[2] - yl[4]) * xl[1] +
                        (yl[3] - yl[1]) * xl[2];
    const double k = E * std::fabs(twoA) * 0.125 * (t[1] + t[2] + t[3] + t[4]) * 0.0001;
    const double off = k * -0.3333333333333333;
    double Kd[11];
    Kd[0] = 0.0;
    Kd[1] = k;  Kd[2] = off; Kd[3] = off; Kd[4] = off;
    Kd[5] = k;  Kd[6] = off; Kd[7] = off;
    Kd[8] = k;  Kd[9] = off;
    Kd[10] = k;

    // -- to global axes, add into K --
    place_local_3DSH(K, 4, Km, Kp, Kd, R);
    private_free(Km);
    private_free(Kp);
}

packed_element_matrix lin_3DSH4_stiffness(const element_record &rec, const double *MP, const double *GP)
{
    static const char *const routine = "lin_3DSH4_stiffness";
    // -- checked element values, centred node coordinates, thicknesses --
    double x[5], y[5], z[5], t[5];
    gather_element_3DSH(rec, MP, GP, 4, x, y, z, t, routine);

    // -- kernel --
    packed_element_matrix ke = new_packed_element_matrix(24);
    form_stiffness_3DSH4(ke.values(), x, y, z, t, MP[0], MP[1]);
    return ke;
}
