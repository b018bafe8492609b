// solver/results/shell_stresses.h — the stresses and stress resultants of
// the flat shells 3DSH3 and 3DSH4 at their nodes and centre, and their
// element forces K u (the shell element forces of option "-gef").
//
// The shells are hybrid stress elements: the membrane field (5 parameters)
// and the moment field (11 parameters) are fitted to the element's local
// nodal displacements through the compliance and boundary matrices the
// stiffness is formed from (form_plate_3DSH3, form_plate_3DSH4), then
// evaluated at the points.  Local axes and in-plane coordinates are those
// of the stiffness (local_axes_3DSH, local_coordinates_3DSH).
//
// Per point 17 values: layer 0 (the middle surface) sxx, syy, sxy; layer 1
// = layer 0 + 6 m / t^2; layer 2 = layer 0 - 6 m / t^2; normal forces nxx,
// nyy, nxy per unit length (layer 0 x t); moments mxx = -Mx, myy = -My,
// mxy = Mxy per unit length; transverse shear forces qxz = dmxx/dX +
// dmxy/dY, qyz = dmyy/dY + dmxy/dX.  The thermal stress th = T E/(1 - nu)
// alpha is taken off the normal stresses of layer 0 (and so of the normal
// forces).  Points: 3DSH4 nodes 1..4 at (xi, eta) = (1, 1), (-1, 1),
// (-1, -1), (1, -1), centre (0, 0), 85 values; 3DSH3 nodes 1..3 at area
// coordinates (L2, L3) = (0, 0), (1, 0), (0, 1), then (0.333333333333,
// 0.333333333333), 68 values.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/elements/element_frame.h"
#include "solver/frame/base_stress_files.h"

// The shell stiffness cache of a recovery run ("-gef" with "-tses"): per
// group one slot per element; a slot is filled with the element's packed
// stiffness at its first use and kept for the later blocks of the run.
struct ShellStiffnessCache {
    std::vector<std::vector<packed_element_matrix>> groups;   // [group][element], both 1-based

    // The slot of element `element` of group `group`, or null outside the table.
    packed_element_matrix *slot(std::int32_t group, std::int32_t element)
    {
        if (group < 1 || static_cast<std::size_t>(group) >= groups.size())
            return nullptr;
        std::vector<packed_element_matrix> &g = groups[static_cast<std::size_t>(group)];
        if (element < 1 || static_cast<std::size_t>(element) >= g.size())
            return nullptr;
        return &g[static_cast<std::size_t>(element)];
    }
};

// solve_stress_parameters: beta[1..p] = H^-1 (G u) with H the p x p
// compliance as an upper triangle column by column ((i, j), i <= j, at
// j(j - 1)/2 + i), G the p x m boundary matrix displacement by displacement
// ((k, j) at p(j - 1) + k) and u [1..m]: Cholesky H = L L^T without
// pivoting, H^-1 = L^-T L^-1.  p <= 11, m <= 24.
void solve_stress_parameters(const double *H, const double *G, const double *u, int p, int m, double *beta);

// The stress kernels: values from values[0]; u [1..6n] node by node (ux,
// uy, uz, rx, ry, rz, global axes); x, y, z, t [1..n] (coordinates, which
// may be centred, and node thicknesses); T [1..n] or null; with option
// "-thav" the mean of the node temperatures at every point.  Node 2 on node
// 1 or three collinear nodes stop with "message from 'form_stresses_3DSH4':
// invalid local axes" ('form_stresses_3DSH3').
void form_stresses_3DSH4(double *values, const double *u, const double *x, const double *y, const double *z,
                         const double *t, double E, double nu, double alpha, const double *T);
void form_stresses_3DSH3(double *values, const double *u, const double *x, const double *y, const double *z,
                         const double *t, double E, double nu, double alpha, const double *T);

// The element forces K u in global axes, node by node Fx, Fy, Fz, Mx, My, Mz
// (values from values[0]; 24 for 3DSH4, 18 for 3DSH3).  nodes [1..n] the
// internal node numbers (coordinates from element_model.node_coordinates,
// centred), u [1..6n], MP (E, nu) and GP (the node thicknesses) the
// element's values.  K is the linear shell stiffness (lin_3DSH4_stiffness:
// the element values are checked there); with a cache it is taken from the
// element's slot, or formed and kept there.
void form_geforces_3DSH4(double *values, const std::int32_t *nodes, const double *u, const double *MP,
                         const double *GP, std::int32_t group, std::int32_t element, ShellStiffnessCache *cache);
void form_geforces_3DSH3(double *values, const std::int32_t *nodes, const double *u, const double *MP,
                         const double *GP, std::int32_t group, std::int32_t element, ShellStiffnessCache *cache);

// The second-order forms: K is the linear stiffness plus the geometric
// stiffness of the element's base membrane stresses (the first three values
// of each node of its base record).  A group entry that is not present or
// an element outside 1 .. its element count stops with "unexpected error Gr
// %d, Element %d in 'form_2nd_geforces_3DSH4'" ('form_2nd_geforces_3DSH3'),
// also when the matrix is in the cache.  The caller passes no exception
// group.
void form_2nd_geforces_3DSH4(double *values, const std::int32_t *nodes, const double *u, const double *MP,
                             const double *GP, std::int32_t group, std::int32_t element,
                             const base_stress_table *base_stresses, ShellStiffnessCache *cache);
void form_2nd_geforces_3DSH3(double *values, const std::int32_t *nodes, const double *u, const double *MP,
                             const double *GP, std::int32_t group, std::int32_t element,
                             const base_stress_table *base_stresses, ShellStiffnessCache *cache);
