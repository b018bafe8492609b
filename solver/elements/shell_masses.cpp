// solver/elements/shell_masses.cpp — lumped masses of the flat shells 3DSH3
// and 3DSH4: ma_3DSH3, ma_3DSH4.
//
// Translations: the diagonal of the consistent mass (rho t N_k^2 integrated),
// scaled so that the nodes' masses add up to the element mass (HRZ lumping).
// The same value goes to ux, uy and uz of a node, so the vector needs no turn
// to global axes.  Rotations: only with "-rotm", the moment of inertia of a
// node's share of the element taken as a block of side L/2 and thickness tm.
#include "solver/elements/shells.h"

#include <cmath>

#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

// 4-point triangle rule in area coordinates (weights sum to 0.5).
static const double kTriA[4] = {0.333333333333333, 0.2, 0.6, 0.2};
static const double kTriB[4] = {0.333333333333333, 0.2, 0.2, 0.6};
static const double kTriW[4] = {-0.28125, 0.260416666666666, 0.260416666666666, 0.260416666666666};
// 2 x 2 Gauss rule, weight 1.
static const double kG2[2] = {0.577350269189626, -0.577350269189626};

void ma_3DSH3(double *masses, const double *x, const double *y, const double *z, const double *t, double rho)
{
    // -- local axes, |2A| --
    double R[3][3];
    if (local_axes_3DSH(x, y, z, R) != 0)
        stop_with_error("message from 'ma_3DSH3': invalid local axes");
    double xl[4], yl[4];
    local_coordinates_3DSH(x, y, z, R, 3, xl, yl);
    const double twoA = std::fabs((xl[2] - xl[1]) * (yl[3] - yl[1]) - (xl[3] - xl[1]) * (yl[2] - yl[1]));

    // -- consistent diagonal and element mass --
    for (int k = 1; k <= 18; ++k)
        masses[k] = 0.0;
    double M = 0.0;
    for (int p = 0; p < 4; ++p) {
        const double N[4] = {0.0, 1.0 - kTriA[p] - kTriB[p], kTriA[p], kTriB[p]};
        const double tp = N[1] * t[1] + N[2] * t[2] + N[3] * t[3];
        const double dm = rho * tp * kTriW[p] * twoA;
        for (int k = 1; k <= 3; ++k)
            for (int c = 1; c <= 3; ++c)
                masses[6 * (k - 1) + c] += dm * N[k] * N[k];
        M += dm;
    }

    // -- scale the translations to the element mass --
    const double scale = M / (masses[1] + masses[7] + masses[13]);
    for (int k = 1; k <= 18; ++k)
        masses[k] *= scale;

    // -- rotational masses (only with "-rotm") --
    if (solver_options.rotm) {
        const double tm = (t[1] + t[2] + t[3]) / 3.0;
        const double L = std::sqrt(2.0 * M / rho / tm);
        const double J = (tm * tm + L * L / 4.0) * M * 0.027777777777777776;
        for (int k = 1; k <= 3; ++k)
            for (int c = 4; c <= 6; ++c)
                masses[6 * (k - 1) + c] = J;
    }
}

void ma_3DSH4(double *masses, const double *x, const double *y, const double *z, const double *t, double rho)
{
    // -- local axes from nodes 1, 2, 3; local coordinates of all four --
    double R[3][3];
    if (local_axes_3DSH(x, y, z, R) != 0)
        stop_with_error("message from 'ma_3DSH4': invalid local axes");
    double xl[5], yl[5];
    local_coordinates_3DSH(x, y, z, R, 4, xl, yl);

    // -- consistent diagonal and element mass, 2 x 2 Gauss points --
    for (int k = 1; k <= 24; ++k)
        masses[k] = 0.0;
    double M = 0.0;
    for (int p = 0; p < 2; ++p)
        for (int q = 0; q < 2; ++q) {
            const double xi = kG2[p], eta = kG2[q];
            double N[5], Nxi[5], Neta[5];
            shape_3DSH4(xi, eta, N, Nxi, Neta);
            double tp = 0.0, x_xi = 0.0, x_eta = 0.0, y_xi = 0.0, y_eta = 0.0;
            for (int k = 1; k <= 4; ++k) {
                tp += N[k] * t[k];
                x_xi += Nxi[k] * xl[k];
                x_eta += Neta[k] * xl[k];
                y_xi += Nxi[k] * yl[k];
                y_eta += Neta[k] * yl[k];
            }
            const double dm = rho * tp * std::fabs(x_xi * y_eta - x_eta * y_xi);
            for (int k = 1; k <= 4; ++k)
                for (int c = 1; c <= 3; ++c)
                    masses[6 * (k - 1) + c] += dm * N[k] * N[k];
            M += dm;
        }

    // -- scale the translations to the element mass --
    const double scale = M / (masses[1] + masses[7] + masses[13] + masses[19]);
    for (int k = 1; k <= 24; ++k)
        masses[k] *= scale;

    // -- rotational masses (only with "-rotm") --
    if (solver_options.rotm) {
        const double tm = (t[1] + t[2] + t[3] + t[4]) / 4.0;
        const double L = std::sqrt(M / rho / tm);
        const double J = M * (L * L / 4.0 + tm * tm) * 0.020833333333333332;
        for (int k = 1; k <= 4; ++k)
            for (int c = 4; c <= 6; ++c)
                masses[6 * (k - 1) + c] = J;
    }
}
