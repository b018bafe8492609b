// solver/elements/quadratic_solids.h — the serendipity solids 3DSOL20
// (20-node hexahedron) and 3DSOL15 (15-node wedge): shape functions, point
// routines and stiffness gather routines, built on derivations_3DSOL and
// form_Bt_C_B__3DSOL.
//
// 3DSOL20: corners 1..8 as the eight-node hexahedron; mid-edge nodes 9..12
// on the face zeta = +1 (edges 1-2, 2-3, 3-4, 4-1), 13..16 on zeta = -1
// (5-6, 6-7, 7-8, 8-5), 17..20 on the edges 1-5, 2-6, 3-7, 4-8.
// 3DSOL15: area coordinates L1 = 1 - p - q, L2 = p, L3 = q, zeta in [-1, 1];
// corners 1..3 at zeta = -1, 4..6 at zeta = +1; mid-edges 7, 8, 9 (1-2, 2-3,
// 3-1) at zeta = -1, 10, 11, 12 (4-5, 5-6, 6-4) at +1, 13, 14, 15 (1-4, 2-5,
// 3-6) at zeta = 0.
#pragma once

#include "solver/elements/element_frame.h"

// -- integration rules (decimal literals) --
// The one-dimensional three-point rule is kGauss3Point / kGauss3Weight
// (plane8_element.h).  Seven-point triangle rule (p, q, w); the weights
// include the reference area 1/2.
inline constexpr double kTriangle7[7][3] = {
    {0.1012865073235, 0.1012865073235, 0.0629695902724},
    {0.7974269853531, 0.1012865073235, 0.0629695902724},
    {0.1012865073235, 0.7974269853531, 0.0629695902724},
    {0.4701420641051, 0.0597158717898, 0.0661970763943},
    {0.4701420641051, 0.4701420641051, 0.0661970763943},
    {0.0597158717898, 0.4701420641051, 0.0661970763943},
    {0.3333333333333, 0.3333333333333, 0.1125},
};

// shapefunctions_3DSOL20: N and the natural derivatives [1..20] at (xi, eta,
// zeta).
void shapefunctions_3DSOL20(double xi, double eta, double zeta, double *N, double *dNdxi,
                            double *dNdeta, double *dNdzeta);

// shapefunctions_3DSOL15: N and the derivatives by p, q and zeta [1..15].
void shapefunctions_3DSOL15(double p, double q, double zeta, double *N, double *dNdp,
                            double *dNdq, double *dNdzeta);

// Point routines: add |det J| x (w_xi w_eta w_zeta or w_tri w_zeta) x
// B^T C B to K (60 / 45 freedoms); x, y, z [1..20] / [1..15]; ca, cb, c the
// solid factors.  Return det J; add nothing when it is 0.
double form_ip_stiffness_3DSOL20(double *K, double xi, double eta, double zeta, const double *x,
                                 const double *y, const double *z, double ca, double cb, double c,
                                 double wxi, double weta, double wzeta);
double form_ip_stiffness_3DSOL15(double *K, double p, double q, double zeta, const double *x,
                                 const double *y, const double *z, double ca, double cb, double c,
                                 double wtri, double wzeta);

// lin_3DSOL20_stiffness, lin_3DSOL15_stiffness: new packed matrices (60 / 45
// freedoms): nodes gathered and centred, material (MP[0] E, MP[1] nu)
// checked, 3 x 3 x 3 points (xi outer, zeta inner) or 3 zeta points (outer)
// x 7 triangle points.  GP is not read.  Stops: an unusable material, det J
// = 0 at a point or of both signs among them.
packed_element_matrix lin_3DSOL20_stiffness(const element_record &rec, const double *MP,
                                            const double *GP);
packed_element_matrix lin_3DSOL15_stiffness(const element_record &rec, const double *MP,
                                            const double *GP);
