// solver/loads/line_loads.cpp — the line-load tables, the component
// routines of beam loads, the kernels ll_2DF_2, ll_3DF_2, ll_2DBEAM and
// ll_3DBEAM, and ll_element.
//
// Edge kernels scale the code's direction by the two values and integrate
// with the bar rule of the body forces; beam force codes are the linearly
// varying span loads of beam_span_loads.h, the moment codes add the end
// forces of distributed moments.  Nothing is allocated.
#include "solver/loads/line_loads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/loads/beam_releases.h"
#include "solver/loads/beam_span_loads.h"
#include "solver/loads/body_force_integration.h"
#include "solver/loads/element_load_assembly.h"
#include "solver/loads/integration_rules.h"

namespace {

// The index is the load code itself, so the order must match the code numbers tested below. Slot 0
// holds the word for an invalid code.
constexpr const char *kWords[18] = {"ERROR", "LN2",   "LT2",   "LGX2",  "LGY2",  "LGZ2",
                                    "LLX2",  "LLY2",  "LLZ2",  "LGX2P", "LGY2P", "LGZ2P",
                                    "LLMX2", "LLMY2", "LLMZ2", "LGMX2", "LGMY2", "LGMZ2"};

[[noreturn]] void stop_zero_length(const char *routine)
{
    char text[120];
    std::snprintf(text, sizeof text, "error in '%s': line load with ZERO length", routine);
    stop_with_error(text);
}

// sqrt(1 - r^2) of a direction cosine r; rounding may put |r| a hair above 1.
double projection_factor(double r)
{
    return std::sqrt(std::max(0.0, 1.0 - r * r));
}

// Whole names are compared, so "3DSOL8" does not cover "3DSOL8T" and both must be listed.
bool name_in(const char *name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (std::strcmp(name, n) == 0)
            return true;
    return false;
}

bool code_in(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The edge axes of nodes 1, 2 and the reference node 3 for the routine's
// messages; L the edge length.
void edge_axes(const double *x, const double *y, const double *z, double ex[3], double ey[3], double ez[3],
               const char *routine)
{
    const double d12[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double d13[3] = {x[3] - x[1], y[3] - y[1], z[3] - z[1]};
    const double L = std::sqrt(d12[0] * d12[0] + d12[1] * d12[1] + d12[2] * d12[2]);
    if (L == 0.0)   // job data: coincident edge nodes
        stop_zero_length(routine);
    // The cross product d12 x d13 is perpendicular to the edge whatever the angle at node 1. Its
    // length is zero when node 3 lies on the line through nodes 1 and 2, so that is tested before
    // the division by nlen.
    const double n[3] = {d12[1] * d13[2] - d12[2] * d13[1], d12[2] * d13[0] - d12[0] * d13[2],
                         d12[0] * d13[1] - d12[1] * d13[0]};
    const double nlen = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (nlen == 0.0) {   // job data: the reference node on the edge line
        char text[120];
        std::snprintf(text, sizeof text, "error in '%s': nodes 1,2,3 collinear", routine);
        stop_with_error(text);
    }
    for (int i = 0; i < 3; ++i) {
        ex[i] = d12[i] / L;
        ez[i] = n[i] / nlen;
    }
    // ez and ex are perpendicular unit vectors, so ey needs no scaling. It points to the side of
    // the reference node: with the edge along +X and node 3 at positive Y, ez is +Z and ey is +Y.
    ey[0] = ez[1] * ex[2] - ez[2] * ex[1];
    ey[1] = ez[2] * ex[0] - ez[0] * ex[2];
    ey[2] = ez[0] * ex[1] - ez[1] * ex[0];
}

// The two component vectors in the beam's node order: face node 1 is beam
// node 1 or beam node 2.
void to_beam_order(const std::int32_t *face, const std::int32_t *beam, const double *a, const double *b, int dim,
                   double *c1, double *c2, const char *routine)
{
    bool swap;
    // Nodes are compared by input number. For face (7, 4) with values 10 and 20 and beam (4, 7),
    // swap is true and c1, at beam node 4, receives the vector of 20. The vectors change places
    // without a change of sign, because they are global components.
    if (face[1] == beam[1] && face[2] == beam[2])
        swap = false;
    else if (face[1] == beam[2] && face[2] == beam[1])
        swap = true;
    else {   // rule: the matching gave a beam of the face's two nodes
        char text[120];
        std::snprintf(text, sizeof text, "unexpected error in %s", routine);
        stop_with_error(text);
    }
    for (int i = 0; i < dim; ++i) {
        c1[i] = swap ? b[i] : a[i];
        c2[i] = swap ? a[i] : b[i];
    }
}

} // namespace

// ---------------------------------------------------------------- tables

void lineload_typename(std::int32_t code, char *word)
{
    std::strcpy(word, code >= 1 && code <= 17 ? kWords[code] : "ERROR");
}

int linelnumnodes(const char *word)
{
    // The search starts at 1, so the word "ERROR" is not found and ends in the stop below. Codes
    // 6-8 and 12-14 refer to edge axes and so count the reference node as a third node.
    for (int c = 1; c <= 17; ++c)
        if (std::strcmp(word, kWords[c]) == 0)
            return (c >= 6 && c <= 8) || (c >= 12 && c <= 14) ? 3 : 2;
    stop_with_error_named("unexpected error", "linelnumnodes");
}

void lineload_dofflags(std::uint8_t flags[6], const char *type_name)
{
    // Any dimension other than 2 is treated as spatial. The beam name follows the dimension, so
    // "2DBEAM" in a spatial model gets no rotation flags.
    const bool plane = run_context.glv[24] == 2;
    const bool beam = std::strcmp(type_name, plane ? "2DBEAM" : "3DBEAM") == 0;
    flags[0] = flags[1] = 1;
    flags[2] = plane ? 0 : 1;
    flags[3] = flags[4] = !plane && beam ? 1 : 0;
    flags[5] = beam ? 1 : 0;
}

// ---------------------------------------------------------------- edges

void ll_2DF_2(double *v, const double *x, const double *y, const double *q, int code)
{
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L == 0.0 && code_in(code, {1, 2, 9, 10}))   // job data: coincident edge nodes
        stop_zero_length("ll_2DF_2");
    double d[2] = {0.0, 0.0};
    switch (code) {
    case 1:   // LN2
        // With the edge along +X this gives (0, -1): a positive value pushes to the right when
        // going from node 1 to node 2. Listing the nodes the other way round reverses the load.
        d[0] = dy / L;
        d[1] = -dx / L;
        break;
    case 2:   // LT2
        d[0] = dx / L;
        d[1] = dy / L;
        break;
    case 3:
        d[0] = 1.0;
        break;
    case 4:
        d[1] = 1.0;
        break;
    case 9:
        // For dx = 3, dy = 4, L = 5 the factor is sqrt(1 - 0.36) = 0.8. A constant value of 10
        // becomes 8 per unit length, in total 40, which is 10 times the projected length 4.
        d[0] = projection_factor(dx / L);
        break;
    case 10:
        d[1] = projection_factor(dy / L);
        break;
    default:
        break;
    }
    // A straight edge has one direction, so just the value varies along it. For q = 3 and 6 on L =
    // 2 the nodes receive 2 (6 + 6)/6 = 4 and 2 (3 + 12)/6 = 5 along d, together the full load of
    // 9.
    const double q1[2] = {q[0] * d[0], q[0] * d[1]}, q2[2] = {q[1] * d[0], q[1] * d[1]};
    bar_body_force_vector(v, 2, L, q1, q2, load_rules::kGauss2[0]);
}

void ll_3DF_2(double *v, const double *x, const double *y, const double *z, const double *q, int code)
{
    const double delta[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
    const double L = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    double d[3] = {0.0, 0.0, 0.0};
    // The directions of a family have consecutive codes, so the code minus the family's first code
    // is the axis index. A code outside 3 to 11 leaves d, and with it the load, at zero.
    if (code >= 3 && code <= 5) {
        d[code - 3] = 1.0;
    } else if (code >= 9 && code <= 11) {
        if (L == 0.0)   // job data: coincident edge nodes
            stop_zero_length("ll_3DF_2");
        d[code - 9] = projection_factor(delta[code - 9] / L);
    } else if (code >= 6 && code <= 8) {
        double axes[3][3];
        // The axes depend on node 3, so x, y and z must hold the reference node here; L still
        // comes from nodes 1 and 2 alone.
        if (!shell_local_axes(x, y, z, axes[0], axes[1], axes[2]))   // job data: no edge axes
            stop_with_error("message from 'll_3DF_2': invalid local axes");
        for (int i = 0; i < 3; ++i)
            d[i] = axes[code - 6][i];
    }
    const double q1[3] = {q[0] * d[0], q[0] * d[1], q[0] * d[2]};
    const double q2[3] = {q[1] * d[0], q[1] * d[1], q[1] * d[2]};
    bar_body_force_vector(v, 3, L, q1, q2, load_rules::kGauss2[0]);
}

// ---------------------------------------------------------------- beam components

void load_2D_components(const std::int32_t *face, const std::int32_t *beam, const double *q, const double *x,
                        const double *y, double *c1, double *c2, int code)
{
    static const char *const routine = "load_2D_components";
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L == 0.0 && code_in(code, {1, 2, 9, 10}))   // job data: coincident edge nodes
        stop_zero_length(routine);
    // Several codes set one component, so the other has to start at zero. Directions follow the
    // face's node order even when the beam runs the other way; the reordering at the end moves
    // vectors between nodes without turning them.
    double a[2] = {0.0, 0.0}, b[2] = {0.0, 0.0};   // at face nodes 1 and 2
    for (int k = 0; k < 2; ++k) {
        double *o = k == 0 ? a : b;
        const double value = q[k];
        switch (code) {
        // For codes 14 and 17 slot 0 carries the moment about z, not an X component; ll_2DBEAM
        // reads it from there.
        case 3:
        case 14:
        case 17:
            o[0] = value;
            break;
        case 4:
            o[1] = value;
            break;
        case 9:
            o[0] = value * std::fabs(dy / L);
            break;
        case 10:
            o[1] = value * std::fabs(dx / L);
            break;
        case 1:
            o[0] = value * dy / L;
            o[1] = -value * dx / L;
            break;
        case 2:
            o[0] = value * dx / L;
            o[1] = value * dy / L;
            break;
        default:
            break;
        }
    }
    to_beam_order(face, beam, a, b, 2, c1, c2, routine);
}

void load_3D_components(const std::int32_t *face, const std::int32_t *beam, const double *q, const double *x,
                        const double *y, const double *z, double *c1, double *c2, int code)
{
    static const char *const routine = "load_3D_components";
    // Force and moment codes share their directions here; the test of the code in ll_3DBEAM tells
    // them apart.
    double d[3] = {0.0, 0.0, 0.0};
    if (code_in(code, {3, 15}))
        d[0] = 1.0;
    else if (code_in(code, {4, 16}))
        d[1] = 1.0;
    else if (code_in(code, {5, 17}))
        d[2] = 1.0;
    else if (code >= 9 && code <= 11) {
        const double delta[3] = {x[2] - x[1], y[2] - y[1], z[2] - z[1]};
        const double L = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
        if (L == 0.0)   // job data: coincident edge nodes
            stop_zero_length(routine);
        d[code - 9] = projection_factor(delta[code - 9] / L);
    } else if ((code >= 6 && code <= 8) || (code >= 12 && code <= 14)) {
        double axes[3][3];
        // These axes belong to the face and its reference node, not to the beam and its
        // orientation node. The vectors are therefore handed on in global components, and
        // ll_3DBEAM projects moments on the beam axes itself.
        edge_axes(x, y, z, axes[0], axes[1], axes[2], routine);
        const int axis = code <= 8 ? code - 6 : code - 12;
        for (int i = 0; i < 3; ++i)
            d[i] = axes[axis][i];
    }
    const double a[3] = {q[0] * d[0], q[0] * d[1], q[0] * d[2]};
    const double b[3] = {q[1] * d[0], q[1] * d[1], q[1] * d[2]};
    to_beam_order(face, beam, a, b, 3, c1, c2, routine);
}

// ---------------------------------------------------------------- beams

void ll_2DBEAM(double *v, const double *x, const double *y, double E, double nu, double A, double I, double f,
               int code1, int code2, const double *c1, const double *c2, int code)
{
    static const char *const routine = "ll_2DBEAM";
    if (code != 14 && code != 17) {   // forces
        linear_span_load_2DBEAM(v, x, y, E, nu, A, I, f, code1, code2, c1, c2, routine);
        return;
    }
    // -- distributed moment about z: clamped end forces, releases, global --
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L == 0.0) {   // job data: coincident nodes
        stop_with_error("error in 'll_2DBEAM': element with ZERO length");
    }
    const double c = dx / L, s = dy / L;
    // Entries 1-3 are N, V and M at node 1, entries 4-6 the same at node 2. A distributed moment
    // gives no axial force, so 1 and 4 start at zero.
    double local[7] = {0.0};
    linear_moment_end_forces(L, c1[0], c2[0], beam_shear_parameter(nu, I, A, f), &local[2], &local[3], &local[5],
                             &local[6]);
    // The releases work on end forces in the beam axes, so they must come before the rotation.
    release_end_forces_2DBEAM(local, L, E, nu, A, I, f, code1, code2);
    for (int n = 0; n < 2; ++n) {
        // The moment about z is unaffected by a turn in the plane. For a beam along +Y (c = 0, s =
        // 1), V becomes -V in X and N acts in Y.
        const double N = local[3 * n + 1], V = local[3 * n + 2];
        v[3 * n + 1] = c * N - s * V;
        v[3 * n + 2] = s * N + c * V;
        v[3 * n + 3] = local[3 * n + 3];
    }
}

void ll_3DBEAM(double *v, const double *x, const double *y, const double *z, double E, double nu, double A,
               double Iz, double Iy, double J, double fy, double fz, int code1, int code2, const double *c1,
               const double *c2, int code, int group, int element, const base_stress_table *base_stresses)
{
    static const char *const routine = "ll_3DBEAM";
    if (code < 12) {   // forces
        linear_span_load_3DBEAM(v, x, y, z, E, nu, A, Iz, Iy, J, fy, fz, code1, code2, c1, c2, group, element,
                                base_stresses, routine);
        return;
    }
    // -- distributed moments: torsion, about z and about y in the beam axes --
    double L, ex[3], ey[3], ez[3];
    beam_local_axes_3DBEAM(x, y, z, &L, ex, ey, ez, routine);
    auto dot = [](const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    // f[1..6] are the three forces and three moments of node 1 in the beam axes, f[7..12] those of
    // node 2.
    double f[13] = {};
    // A distributed torque spreads to the ends like a linear axial load, so that routine fills the
    // torsion entries. For m = 6 and 12 on L = 2 the ends get 2 (3 + 1) = 8 and 2 (3 + 2) = 10,
    // together 18.
    linear_axial_end_forces(L, dot(ex, c1), dot(ex, c2), &f[4], &f[10]);
    linear_moment_end_forces(L, dot(ez, c1), dot(ez, c2), beam_shear_parameter(nu, Iz, A, fy), &f[2], &f[6], &f[8],
                             &f[12]);
    // Bending about y goes with Iy and fz. Its transverse forces are held apart first because
    // their sign must be turned before they enter f.
    double V1, V2;
    linear_moment_end_forces(L, dot(ey, c1), dot(ey, c2), beam_shear_parameter(nu, Iy, A, fz), &V1, &f[5], &V2,
                             &f[11]);
    f[3] = -V1;   // about y the transverse forces take the other sign
    f[9] = -V2;
    release_end_forces_3DBEAM(f, x, y, z, L, E, nu, A, Iz, Iy, J, fy, fz, code1, code2, group, element,
                              base_stresses);
    for (int k = 0; k < 2; ++k) {
        // The offset keeps the 1-based numbering: F[1] is f[1] for node 1 and f[7] for node 2.
        const double *F = f + 6 * k;
        for (int i = 0; i < 3; ++i) {
            v[6 * k + 1 + i] = F[1] * ex[i] + F[2] * ey[i] + F[3] * ez[i];
            v[6 * k + 4 + i] = F[4] * ex[i] + F[5] * ey[i] + F[6] * ez[i];
        }
    }
}

// ---------------------------------------------------------------- dispatcher

void ll_element(double *v, std::int32_t *flag, const std::int32_t *face, int n, int m, const double *MP,
                const double *GP, const std::int32_t *beam, int code1, int code2, const char *type_name, int code,
                const double *coords, std::int32_t d, const double *q, std::int32_t group, std::int32_t element,
                const base_stress_table *base_stresses)
{
    static const char *const routine = "ll_element";
    (void)m;
    *flag = 0;
    const std::int32_t dimension = run_context.glv[24];
    // The arrays are used from index 1 and have room for three nodes, so n must not exceed 3.
    double x[4], y[4], z[4];
    if (dimension == 2 && code_in(code, {1, 2, 3, 4, 9, 10}) &&
        name_in(type_name, {"2DPS3", "2DPS4", "2DPN3", "2DPN4", "2DTRUSS"})) {
        gather_element_coordinates(face, 2, coords, d, x, y, nullptr);
        ll_2DF_2(v, x, y, q, code);
    } else if (dimension == 2 && code_in(code, {1, 2, 3, 4, 9, 10, 14, 17}) && name_in(type_name, {"2DBEAM"})) {
        // The flag stays 0 and v is not written, so a caller must look at the flag before using v.
        if (!beam)   // a beam load without its beam: reported by the matching
            return;
        if (!MP || !GP)   // rule: the assembler hands a matched beam its values
            stop_with_error_named("unexpected error", routine);
        double c1[2], c2[2], xb[3], yb[3];
        // Face and beam coordinates are gathered separately because the two may list the nodes in
        // opposite order. The load direction comes from the face, the element geometry from the
        // beam.
        gather_element_coordinates(face, 2, coords, d, x, y, nullptr);
        load_2D_components(face, beam, q, x, y, c1, c2, code);
        gather_element_coordinates(beam, 2, coords, d, xb, yb, nullptr);
        check_release_values_2DBEAM(group, element, xb, yb, MP[0], MP[1], GP[0], GP[1], GP[2], code1, code2,
                                    routine);
        ll_2DBEAM(v, xb, yb, MP[0], MP[1], GP[0], GP[1], GP[2], code1, code2, c1, c2, code);
    } else if (dimension == 3 && code >= 3 && code <= 11 &&
               name_in(type_name, {"3DTRUSS", "3DSOL8", "3DSOL6", "3DSH4", "3DSOL8T", "3DSOL4", "3DSH3"})) {
        // All n nodes are gathered, since codes 6-8 need the reference node as the third.
        gather_element_coordinates(face, n, coords, d, x, y, z);
        ll_3DF_2(v, x, y, z, q, code);
    } else if (dimension == 3 && code >= 3 && code <= 17 && name_in(type_name, {"3DBEAM"})) {
        if (!beam)   // a beam load without its beam: reported by the matching
            return;
        if (!MP || !GP)   // rule: the assembler hands a matched beam its values
            stop_with_error_named("unexpected error", routine);
        double c1[3], c2[3], xb[4], yb[4], zb[4];
        gather_element_coordinates(face, n, coords, d, x, y, z);
        load_3D_components(face, beam, q, x, y, z, c1, c2, code);
        // Node 3 is now the beam's orientation node, which may differ from the face's reference
        // node used just above.
        gather_element_coordinates(beam, 3, coords, d, xb, yb, zb);
        check_release_values_3DBEAM(group, element, xb, yb, zb, MP[0], MP[1], GP[0], GP[1], GP[2], GP[3], GP[4],
                                    GP[5], code1, code2, routine);
        ll_3DBEAM(v, xb, yb, zb, MP[0], MP[1], GP[0], GP[1], GP[2], GP[3], GP[4], GP[5], code1, code2, c1, c2, code,
                  group, element, base_stresses);
    } else {
        // A known type with a code outside its range also ends here, for example code 6 on a
        // 2DTRUSS.
        stop_with_error("Invalid line load face found");
    }
    *flag = 1;
}
