// solver/analyses/thermal_convection.h — the film terms of the convective
// boundary elements BOUND2, SURF4 and SURF3 at one integration point,
// shared by the load vectors (driven by the fluid temperatures) and the
// convective heat flows of the results (driven by the differences between
// the node and the fluid temperatures).
//
// Every point routine adds N_i x C x (sum N_k d_k) into vector[1 .. nodes],
// d the driving temperatures at the nodes and C the point's film factor:
//   BOUND2  N1 = (1 - s)/2, N2 = (1 + s)/2; C = f (N1 h1 + N2 h2) L / 2 with
//           f = 2 pi (N1 x1 + N2 x2) in an axisymmetric job, else N1 t1 + N2 t2,
//           L the edge length (0 stops with "Boundary element with zero
//           length!!");
//   SURF4   N1 = (1+s)(1+t)/4, N2 = (1-s)(1+t)/4, N3 = (1-s)(1-t)/4,
//           N4 = (1+s)(1-t)/4; C = (sum N_k h_k) |dx/ds x dx/dt|;
//   SURF3   N1 = 1 - L1 - L2, N2 = L1, N3 = L2; C = |(x2 - x1) x (x3 - x1)|
//           (sum N_k h_k) w.
// Node arrays are 1-based in the element's node order.
#pragma once

#include <cstdint>
#include <string>

#include "common/model_files.h"

// Gauss points s = +-0.577350269189626 (weight 1) and the 4-point triangle
// rule (L1, L2, weight), as stored.
extern const double kConvectionGauss[2];
extern const double kConvectionTriangle[4][3];

void convection_load_point_BOUND2(double *vector, double s, const double *x, const double *y, const double *t,
                                  const double *h, const double *d, int axisymmetric);
void convection_load_point_SURF4(double *vector, double s, double t, const double *x, const double *y,
                                 const double *z, const double *h, const double *d);
void convection_load_point_SURF3(double *vector, double L1, double L2, double w, const double *x, const double *y,
                                 const double *z, const double *h, const double *d);

// true for "BOUND2", "SURF4" and "SURF3".
bool is_convective_type(const std::string &name);

// Geometric values a convective type reads: BOUND2 4, SURF4 4, SURF3 3.
int convective_geometric_count(std::int32_t code);

// Stops with "wrong node layout %d for element type '%s' in group %d" when
// the group's layout differs from its type's or its rows cannot hold the
// nodes.
void check_convective_layout(const GroupHeader &header, std::int32_t code, std::int32_t group);
