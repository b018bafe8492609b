// solver/elements/shell_3DSH3.cpp — stiffness of the flat three-node shell
// 3DSH3 (18 freedoms): its integrand kernel form_plate_3DSH3, the element
// kernel form_stiffness_3DSH3 and the gather routine lin_3DSH3_stiffness.
//
// Area integrals use area coordinates (a, b of nodes 2 and 3) with weights
// that sum to 0.5, so every area integral is sum(weight x |2A| x integrand).
// The rules are kept as decimal literals.  Local x follows edge 1 -> 2, so
// the element is not invariant under a cyclic renumbering of its nodes.
#include "solver/elements/shells.h"

#include <cmath>

#include "common/memory.h"
#include "solver/frame/messages.h"

// 4-point triangle rule (membrane compliance).
static const double kMemA[4] = {0.333333333333333, 0.2, 0.6, 0.2};
static const double kMemB[4] = {0.333333333333333, 0.2, 0.2, 0.6};
static const double kMemW[4] = {-0.28125, 0.260416666666666, 0.260416666666666, 0.260416666666666};
// 2-point edge rule on [0, 1] (membrane boundary).
static const double kMemS[2] = {0.211324865405187, 0.788675134594813};
static const double kMemWs[2] = {0.5, 0.5};
// 7-point triangle rule (plate compliance).
static const double kPlaA[7] = {0.1012865073235, 0.7974269853531, 0.1012865073235, 0.4701420641051,
                                0.4701420641051, 0.0597158717898, 0.3333333333333};
static const double kPlaB[7] = {0.1012865073235, 0.1012865073235, 0.7974269853531, 0.0597158717898,
                                0.4701420641051, 0.4701420641051, 0.3333333333333};
static const double kPlaW[7] = {0.0629695902724, 0.0629695902724, 0.0629695902724, 0.0661970763943,
                                0.0661970763943, 0.0661970763943, 0.1125};
// 3-point edge rule on [-1, 1] (plate boundary).
static const double kPlaS[3] = {-0.774596669241483, 0.0, 0.774596669241483};
static const double kPlaWs[3] = {0.5555555555556, 0.8888888888889, 0.5555555555556};

// |2A| of the triangle from its local coordinates.
static double twice_area(const double *xl, const double *yl)
{
    return std::fabs((yl[3] - yl[1]) * (xl[2] - xl[1]) - (yl[2] - yl[1]) * (xl[3] - xl[1]));
}

void form_plate_3DSH3(int mode, double *target, double a, double b, double w, double d, double e, double f,
                      int edge, double s, double ws, const double *xl, const double *yl, const double *t)
{
    if (mode == 1 || mode == 3) {
        // -- area point: interpolate x', y', t with 1 - a - b, a, b --
        const double N1 = 1.0 - a - b;
        const double xp = N1 * xl[1] + a * xl[2] + b * xl[3];
        const double yp = N1 * yl[1] + a * yl[2] + b * yl[3];
        const double tp = N1 * t[1] + a * t[2] + b * t[3];
        const double c = w * twice_area(xl, yl);
        if (mode == 1)
            add_membrane_compliance_3DSH(target, c * f / tp, xp, yp, d, e);
        else
            add_plate_compliance_3DSH(target, c, xp, yp, tp, d, e);
        return;
    }
    if (mode != 2 && mode != 4)
        return;
    if (edge < 1 || edge > 3)
        return;
    // -- edge point: edge i -> j, tangent, outward normal (ty, -tx) --
    const int i = edge;
    const int j = edge == 3 ? 1 : edge + 1;
    double L, nx, ny;
    edge_frame_3DSH(xl, yl, i, j, L, nx, ny);
    if (mode == 2) {
        // s in [0, 1]: shape values 1 - s at node i and s at node j
        const double xp = (1.0 - s) * xl[i] + s * xl[j];
        const double yp = (1.0 - s) * yl[i] + s * yl[j];
        add_membrane_boundary_3DSH(target, i, j, 1.0 - s, s, xp, yp, nx, ny, ws * L);
    } else {
        // s = xi in [-1, 1], from node i (-1) to node j (+1)
        const double xp = 0.5 * (1.0 - s) * xl[i] + 0.5 * (1.0 + s) * xl[j];
        const double yp = 0.5 * (1.0 - s) * yl[i] + 0.5 * (1.0 + s) * yl[j];
        add_plate_boundary_3DSH(target, i, j, s, L, xp, yp, nx, ny, ws * L / 2.0);
    }
}

void form_stiffness_3DSH3(double *K, const double *x, const double *y, const double *z, const double *t,
                          double E, double nu)
{
    // -- local axes and local coordinates (checked before any allocation) --
    double R[3][3];
    if (local_axes_3DSH(x, y, z, R) != 0)
        stop_with_error("message from 'form_stiffness_3DSH3': invalid local axes");
    double xl[4] = {}, yl[4] = {};
    local_coordinates_3DSH(x, y, z, R, 3, xl, yl);

    // -- work space --
    auto *Km = static_cast<double *>(private_calloc(22, sizeof(double)));
    auto *Gm = static_cast<double *>(private_calloc(31, sizeof(double)));
    auto *Hm = static_cast<double *>(private_calloc(16, sizeof(double)));
    auto *Hp = static_cast<double *>(private_calloc(67, sizeof(double)));
    auto *Gp = static_cast<double *>(private_calloc(100, sizeof(double)));
    auto *Kp = static_cast<double *>(private_calloc(46, sizeof(double)));

    // -- membrane part: compliance, boundary, condensation --
    for (int p = 0; p < 4; ++p)
        form_plate_3DSH3(1, Hm, kMemA[p], kMemB[p], kMemW[p], -nu, 2.0 * (1.0 + nu), 1.0 / E, 0, 0.0, 0.0, xl, yl,
                         t);
    for (int edge = 1; edge <= 3; ++edge)
        for (int p = 0; p < 2; ++p)
            form_plate_3DSH3(2, Gm, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, edge, kMemS[p], kMemWs[p], xl, yl, t);
    condense_3DSH(Hm, Gm, Km, 5, 6);

    // -- plate part --
    for (int p = 0; p < 7; ++p)
        form_plate_3DSH3(3, Hp, kPlaA[p], kPlaB[p], kPlaW[p], E, nu, 0.0, 0, 0.0, 0.0, xl, yl, t);
    for (int edge = 1; edge <= 3; ++edge)
        for (int p = 0; p < 3; ++p)
            form_plate_3DSH3(4, Gp, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, edge, kPlaS[p], kPlaWs[p], xl, yl, t);
    condense_3DSH(Hp, Gp, Kp, 11, 9);

    // -- drilling spring: k = 0.0001 E A t_mean, rows summing to zero --
    const double twoA = (yl[3] - yl[1]) * (xl[2] - xl[1]) - (yl[2] - yl[1]) * (xl[3] - xl[1]);
    const double k = E * std::fabs(twoA) * (t[1] + t[2] + t[3]) * 1.6666666666666667e-05;
    double Kd[7];
    Kd[0] = 0.0;
    Kd[1] = k;  Kd[2] = -0.5 * k; Kd[3] = -0.5 * k;
    Kd[4] = k;  Kd[5] = -0.5 * k;
    Kd[6] = k;

    // -- to global axes, add into K --
    place_local_3DSH(K, 3, Km, Kp, Kd, R);
    private_free(Km);
    private_free(Kp);
}

packed_element_matrix lin_3DSH3_stiffness(const element_record &rec, const double *MP, const double *GP)
{
    static const char *const routine = "lin_3DSH3_stiffness";
    // -- checked element values, centred node coordinates, thicknesses --
    double x[4], y[4], z[4], t[4];
    gather_element_3DSH(rec, MP, GP, 3, x, y, z, t, routine);

    // -- kernel --
    packed_element_matrix ke = new_packed_element_matrix(18);
    form_stiffness_3DSH3(ke.values(), x, y, z, t, MP[0], MP[1]);
    return ke;
}
