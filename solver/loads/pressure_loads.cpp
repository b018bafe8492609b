// solver/loads/pressure_loads.cpp — the seven pressure kernels, the face
// tables, pressure_element and assemble_pressure_loads.
//
// The solid faces share one integration loop over their shape (a callable
// giving N and the derivatives by the two face coordinates); the shell
// faces integrate in the element plane like the shell self weight.
// Nothing is allocated per face.
#include "solver/loads/pressure_loads.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "solver/equations/freedom_tables.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/loads/body_force_integration.h"
#include "solver/loads/element_load_assembly.h"
#include "solver/loads/integration_rules.h"
#include "solver/loads/load_assembly.h"
#include "solver/loads/node_loads.h"

namespace {

// Converts pressures on element faces into equivalent node forces and adds them to a load vector.
// assemble_pressure_loads reads the faces of a load case, turns each face code into a word and a
// node count, and skips faces with inactive nodes. pressure_element then picks the kernel by code
// and element name, and the kernel integrates pressure times shape function over the face. The
// face vector comes back ordered node by node, the same order as the equation numbers it is
// scattered to. The kernels are handed their data as arguments, while the assembler takes the free
// list and renumbering from load_model_state, which must be filled first.
constexpr double kPi = 3.141592653589793;

// What a face code asks for.
enum class FaceLoad { normal, global, projected, local_x, local_y, none };

// axis has a meaning for the global and projected kinds alone; the other kinds return 0 there.
struct FaceDirection {
    FaceLoad kind;
    int axis;   // 0 .. 2 for global and projected codes
};

// Splits a face code into the kind of load and, where needed, a global axis. The same code serves
// the shell and the solid kernels; sw_AXSOL_2 interprets its codes itself.
FaceDirection face_direction(int code)
{
    switch (code) {
    case 1:
    case 2:
    case 101:
    case 102:
    case 22:   // PLZ4
    case 25:   // PLZ3
        return {FaceLoad::normal, 0};
    case 20:
    case 23:
        return {FaceLoad::local_x, 0};
    case 21:
    case 24:
        return {FaceLoad::local_y, 0};
    default:
        break;
    }
    // Each entry starts a run of three codes for x, y and z. Code 12 lies in the run from 11 and
    // gives global axis 1 (y); code 119 lies in the run from 117 and gives projected axis 2 (z).
    const int global_first[4] = {8, 11, 108, 111};
    const int projected_first[4] = {14, 17, 114, 117};
    for (int f : global_first)
        if (code >= f && code <= f + 2)
            return {FaceLoad::global, code - f};
    for (int f : projected_first)
        if (code >= f && code <= f + 2)
            return {FaceLoad::projected, code - f};
    // A code without a match yields no direction, and the kernels then return a zero vector.
    return {FaceLoad::none, 0};
}

double interpolated(const double *N, const double *values, int n)
{
    // Serves two purposes: with shape functions it gives the pressure at a point, with their
    // derivatives a tangent component. Index 0 is not read.
    double s = 0.0;
    for (int k = 1; k <= n; ++k)
        s += N[k] * values[k];
    return s;
}

// p is 0-based in the record; the kernels interpolate it 1-based.
void one_based(const double *p, int n, double *out)
{
    for (int k = 1; k <= n; ++k)
        out[k] = p[k - 1];
}

// Quadratic triangle of area coordinates (a, b) = (L2, L3), L1 eliminated.
struct FaceTriangle6 {
    void operator()(double a, double b, double *N, double *da, double *db) const
    {
        // As L1 depends on both a and b, each derivative of an L1 term carries a minus sign: da[1]
        // is -(4 L1 - 1). Nodes 4, 5 and 6 lie between 1-2, 2-3 and 3-1. At the centroid the
        // corners get -1/9 and the midsides 4/9, which sum to 1; a changed formula must keep that
        // sum.
        const double L1 = 1.0 - a - b, L2 = a, L3 = b;
        N[1] = L1 * (2.0 * L1 - 1.0);
        N[2] = L2 * (2.0 * L2 - 1.0);
        N[3] = L3 * (2.0 * L3 - 1.0);
        N[4] = 4.0 * L1 * L2;
        N[5] = 4.0 * L2 * L3;
        N[6] = 4.0 * L3 * L1;
        da[1] = 1.0 - 4.0 * L1;
        da[2] = 4.0 * L2 - 1.0;
        da[3] = 0.0;
        da[4] = 4.0 * (L1 - L2);
        da[5] = 4.0 * L3;
        da[6] = -4.0 * L3;
        db[1] = 1.0 - 4.0 * L1;
        db[2] = 0.0;
        db[3] = 4.0 * L3 - 1.0;
        db[4] = -4.0 * L2;
        db[5] = 4.0 * L2;
        db[6] = 4.0 * (L1 - L3);
    }
};

struct FaceQuad8 {
    // Wraps the function as a callable type so that the template loop can take it like the
    // triangle shapes.
    void operator()(double a, double b, double *N, double *da, double *db) const { shape_quad8(a, b, N, da, db); }
};

// The solid-face loop (v[1 .. 3n]); false where the code needs a normal
// or local axes that the face has not.
template <class Shape>
bool solid_face_vector(double *v, int n, const double *x, const double *y, const double *z, const double *p0,
                       int code, const BodyPoint *points, int npoints, Shape shape)
{
    // The local codes need the face axes, which are found once because they do not vary over the
    // face. When they cannot be found the result is false, and v has not been touched.
    const FaceDirection dir = face_direction(code);
    double local[3] = {0.0, 0.0, 0.0};   // x' or y' of the local codes
    if (dir.kind == FaceLoad::local_x || dir.kind == FaceLoad::local_y) {
        double ex[3], ey[3], ez[3];
        if (!shell_local_axes(x, y, z, ex, ey, ez))
            return false;
        for (int i = 0; i < 3; ++i)
            local[i] = dir.kind == FaceLoad::local_x ? ex[i] : ey[i];
    }
    // Codes with a fixed direction do without a normal: where the area vanishes their contribution
    // is simply zero.
    const bool needs_normal = dir.kind == FaceLoad::normal || dir.kind == FaceLoad::projected;
    double p[9];
    one_based(p0, n, p);
    for (int i = 1; i <= 3 * n; ++i)
        v[i] = 0.0;
    double N[9], da[9], db[9];
    for (int q = 0; q < npoints; ++q) {
        const BodyPoint &pt = points[q];
        shape(pt.a, pt.b, N, da, db);
        // Tangents along the two face coordinates. Their cross product c points along the normal,
        // and its length J is the area per unit of a and b. The node order fixes the side:
        // tangents (1,0,0) and (0,1,0) give c = (0,0,1), and reversing the order turns the load
        // round.
        const double ta[3] = {interpolated(da, x, n), interpolated(da, y, n), interpolated(da, z, n)};
        const double tb[3] = {interpolated(db, x, n), interpolated(db, y, n), interpolated(db, z, n)};
        const double c[3] = {ta[1] * tb[2] - ta[2] * tb[1], ta[2] * tb[0] - ta[0] * tb[2],
                             ta[0] * tb[1] - ta[1] * tb[0]};
        const double J = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        // Tested at every point, since a distorted face can collapse at one point and not at
        // another. v is then only partly summed, so the caller must not use it after false.
        if (needs_normal && J == 0.0)   // job data: the face has no normal here
            return false;
        const double pp = interpolated(N, p, n);
        double traction[3] = {0.0, 0.0, 0.0};
        switch (dir.kind) {
        case FaceLoad::normal:
            // c / J is the unit normal, so a positive pressure acts along c.
            for (int i = 0; i < 3; ++i)
                traction[i] = pp * c[i] / J;
            break;
        case FaceLoad::global:
            traction[dir.axis] = pp;
            break;
        case FaceLoad::projected:
            // The pressure counts per area seen along the axis. On a face whose normal is tilted
            // 60 degrees from z, the factor for a z load is 0.5. The absolute value leaves the
            // sign to the pressure.
            traction[dir.axis] = pp * std::fabs(c[dir.axis] / J);
            break;
        case FaceLoad::local_x:
        case FaceLoad::local_y:
            for (int i = 0; i < 3; ++i)
                traction[i] = pp * local[i];
            break;
        case FaceLoad::none:
            break;
        }
        // Quadrature weight times area factor, which turns the traction into a force.
        const double f = pt.w * J;
        // Three entries per node, starting at 1: the y component (i = 1) of node 2 goes to v[5].
        for (int k = 1; k <= n; ++k)
            for (int i = 0; i < 3; ++i)
                v[3 * k - 2 + i] += f * N[k] * traction[i];
    }
    return true;
}

// The shell-face loop (v[1 .. 3n]) in the plane of nodes 1 to 3.
void shell_face_vector(double *v, int n, const double *x, const double *y, const double *z, const double *p0,
                       int code, const char *routine)
{
    // -- face axes, in-plane coordinates --
    double ex[3], ey[3], ez[3], xl[5], yl[5];
    // Everything below relies on a flat face: the frame is built once and the integration runs in
    // the two in-plane coordinates.
    shell_plane_frame(n, x, y, z, routine, ex, ey, ez, xl, yl);
    // -- the load direction in the face axes (constant on the flat face) --
    const FaceDirection dir = face_direction(code);
    // Because d is constant, one scalar per node is enough during integration; direction is
    // applied at the end. For a global code d holds that axis in face components, so the rotation
    // back returns the global axis itself.
    double d[3] = {0.0, 0.0, 0.0};
    switch (dir.kind) {
    case FaceLoad::normal:
        d[2] = 1.0;
        break;
    case FaceLoad::local_x:
        d[0] = 1.0;
        break;
    case FaceLoad::local_y:
        d[1] = 1.0;
        break;
    case FaceLoad::global:
    case FaceLoad::projected: {
        d[0] = ex[dir.axis];
        d[1] = ey[dir.axis];
        d[2] = ez[dir.axis];
        // ez is the normal, so its component along the axis is the projection factor, as in the
        // solid loop.
        if (dir.kind == FaceLoad::projected) {
            const double f = std::fabs(ez[dir.axis]);
            for (double &c : d)
                c *= f;
        }
        break;
    }
    case FaceLoad::none:
        break;
    }
    // -- points: local forces per node --
    BodyPoint points[kMaxBodyPoints];
    // Four points for a triangle, 2 x 2 Gauss points for a quadrilateral. The two-point Gauss
    // weights are 1, hence no weight table.
    const int np = n == 3 ? triangle_points(points, load_rules::kTriangle4, 4)
                          : line_product_points(points, load_rules::kGauss2, nullptr, 2, 2);
    double p[5];
    one_based(p0, n, p);
    double local[5] = {};
    double N[5];
    for (int q = 0; q < np; ++q) {
        const BodyPoint &pt = points[q];
        // The shape call does two jobs: it fills N and returns the area factor of the point.
        const double detJ =
            n == 3 ? TriangleShape{xl, yl}(pt.a, pt.b, 0.0, N) : Quad4Shape{xl, yl}(pt.a, pt.b, 0.0, N);
        // The absolute value keeps the area positive whichever way the nodes run; the sign of the
        // load comes from the pressure and the direction d.
        const double f = pt.w * std::fabs(detJ) * interpolated(N, p, n);
        for (int k = 1; k <= n; ++k)
            local[k] += f * N[k];
    }
    // -- back to global components --
    for (int k = 1; k <= n; ++k)
        for (int i = 0; i < 3; ++i)
            v[3 * k - 2 + i] = local[k] * (ex[i] * d[0] + ey[i] * d[1] + ez[i] * d[2]);
}

// Pressure-face words by code: the spatial codes, then the axisymmetric ones.
struct PressureWord {
    // Face code as stored in face_kind, the key for pressure_typename; numnodes_press searches by
    // word instead.
    int code;
    const char *word;
    int nodes;
};

// The digit in a word is its node count and a trailing P marks a projected load. An entry here
// only names a code; whether a kernel accepts it is decided in pressure_element.
constexpr PressureWord kSpatialWords[] = {
    {1, "PN4", 4},      {2, "PN3", 3},      {8, "PGX3", 3},     {9, "PGY3", 3},     {10, "PGZ3", 3},
    {11, "PGX4", 4},    {12, "PGY4", 4},    {13, "PGZ4", 4},    {14, "PGX3P", 3},   {15, "PGY3P", 3},
    {16, "PGZ3P", 3},   {17, "PGX4P", 4},   {18, "PGY4P", 4},   {19, "PGZ4P", 4},   {20, "PLX4", 4},
    {21, "PLY4", 4},    {22, "PLZ4", 4},    {23, "PLX3", 3},    {24, "PLY3", 3},    {25, "PLZ3", 3},
    {101, "PN8", 8},    {102, "PN6", 6},    {108, "PGX6", 6},   {109, "PGY6", 6},   {110, "PGZ6", 6},
    {111, "PGX8", 8},   {112, "PGY8", 8},   {113, "PGZ8", 8},   {114, "PGX6P", 6},  {115, "PGY6P", 6},
    {116, "PGZ6P", 6},  {117, "PGX8P", 8},  {118, "PGY8P", 8},  {119, "PGZ8P", 8},  {120, "PLX8", 8},
    {121, "PLY8", 8},   {122, "PLZ8", 8},   {123, "PLX6", 6},   {124, "PLY6", 6},   {125, "PLZ6", 6},
};

// Some words, such as PN3 and PGZ3, also stand in the spatial table under other codes. Their node
// counts agree, and numnodes_press depends on that.
constexpr PressureWord kAxisymmetricWords[] = {
    {3, "PN2", 2},   {4, "PGR2", 2},   {5, "PGZ2", 2},   {6, "PGR2P", 2},   {7, "PGZ2P", 2},
    {103, "PN3", 3}, {104, "PGR3", 3}, {105, "PGZ3", 3}, {106, "PGR3P", 3}, {107, "PGZ3P", 3},
};

bool in_list(const char *name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (std::strcmp(name, n) == 0)
            return true;
    return false;
}

// Range ends are inclusive: {11, 13} covers 11, 12 and 13.
bool code_in(int code, std::initializer_list<int> singles, std::initializer_list<std::pair<int, int>> ranges)
{
    for (int c : singles)
        if (code == c)
            return true;
    for (const auto &r : ranges)
        if (code >= r.first && code <= r.second)
            return true;
    return false;
}

[[noreturn]] void stop_face(const char *what, std::int32_t face, std::int32_t lc, const char *routine)
{
    // Gives texts such as "Pressure face 3 loadcase 1 has no normal ('sw_3DSOL_4')", where the
    // face number is the position in the pressure records.
    char text[200];
    std::snprintf(text, sizeof text, "Pressure face %ld loadcase %ld has %s ('%s')", static_cast<long>(face),
                  static_cast<long>(lc), what, routine);
    stop_with_error(text);
}

} // namespace

// ---------------------------------------------------------------- kernels

void sw_3DSH_3(double *v, const double *x, const double *y, const double *z, const double *p, int code)
{
    shell_face_vector(v, 3, x, y, z, p, code, "sw_3DSH_3");
}

void sw_3DSH_4(double *v, const double *x, const double *y, const double *z, const double *p, int code)
{
    shell_face_vector(v, 4, x, y, z, p, code, "sw_3DSH_4");
}

// The solid kernels report false instead of stopping because they know neither the face number nor
// the load case that belong in the message.
bool sw_3DSOL_3(double *v, const double *x, const double *y, const double *z, const double *p, int code)
{
    BodyPoint points[kMaxBodyPoints];
    const int np = triangle_points(points, load_rules::kTriangle4, 4);
    return solid_face_vector(v, 3, x, y, z, p, code, points, np, Triangle3Derivatives{});
}

bool sw_3DSOL_4(double *v, const double *x, const double *y, const double *z, const double *p, int code)
{
    BodyPoint points[kMaxBodyPoints];
    const int np = line_product_points(points, load_rules::kGauss2, nullptr, 2, 2);
    return solid_face_vector(v, 4, x, y, z, p, code, points, np, Quad4Derivatives{});
}

// The quadratic shape functions raise the degree of the integrand, so this face takes seven points
// where the three-node one takes four.
bool sw_3DSOL_6(double *v, const double *x, const double *y, const double *z, const double *p, int code)
{
    BodyPoint points[kMaxBodyPoints];
    const int np = triangle_points(points, load_rules::kTriangle7, 7);
    return solid_face_vector(v, 6, x, y, z, p, code, points, np, FaceTriangle6{});
}

bool sw_3DSOL_8(double *v, const double *x, const double *y, const double *z, const double *p, int code)
{
    BodyPoint points[kMaxBodyPoints];
    // Three Gauss points per direction have unequal weights, so the weight table is passed here,
    // unlike in the two-point rule.
    const int np = line_product_points(points, load_rules::kGauss3, load_rules::kGauss3Weight, 3, 2);
    return solid_face_vector(v, 8, x, y, z, p, code, points, np, FaceQuad8{});
}

bool sw_AXSOL_2(double *v, const double *r, const double *z, const double *p, int code)
{
    // The face is an edge in the r-z plane, swept round the axis. Only codes that divide by L
    // refuse a zero length; with codes 4 and 5 the factor L makes the result zero.
    const double dr = r[2] - r[1], dz = z[2] - z[1];
    const double L = std::sqrt(dr * dr + dz * dz);
    double d[2] = {0.0, 0.0};
    switch (code) {
    case 3:   // PN2
        if (L == 0.0)
            return false;
        // The edge turned by a right angle. From (r, z) = (1, 0) to (1, 2), dr is 0 and dz is 2,
        // so the load points to +r; swapping the nodes reverses it.
        d[0] = dz / L;
        d[1] = -dr / L;
        break;
    case 4:   // PGR2
        d[0] = 1.0;
        break;
    case 5:   // PGZ2
        d[1] = 1.0;
        break;
    case 6:   // PGR2P
        if (L == 0.0)
            return false;
        // A radial load per projected area sees just the axial extent of the edge, and the axial
        // load of code 7 just the radial extent.
        d[0] = std::fabs(dz) / L;
        break;
    case 7:   // PGZ2P
        if (L == 0.0)
            return false;
        d[1] = std::fabs(dr) / L;
        break;
    default:
        break;
    }
    for (int i = 1; i <= 4; ++i)
        v[i] = 0.0;
    // Pressure, radius and shape function are each linear in s, so the integrand is cubic and two
    // Gauss points integrate it exactly.
    for (double s : load_rules::kGauss2) {
        const double N1 = (1.0 - s) * 0.5, N2 = (1.0 + s) * 0.5;
        const double radius = N1 * r[1] + N2 * r[2];
        // Circumference 2 pi r times the half length L / 2 gives pi L r. With p = 10, r = 1 and L
        // = 2 each point yields 62.83, together 125.66, which is 10 times the cylinder area 4 pi.
        // p is read 0-based here, unlike r and z.
        const double f = kPi * L * radius * (N1 * p[0] + N2 * p[1]);
        v[1] += f * N1 * d[0];
        v[2] += f * N1 * d[1];
        v[3] += f * N2 * d[0];
        v[4] += f * N2 * d[1];
    }
    return true;
}

// ---------------------------------------------------------------- tables

void pressure_typename(std::int32_t code, char *word)
{
    // The dimension decides which table counts, so an axisymmetric code in a spatial model becomes
    // "ERROR", on which numnodes_press then stops. word needs room for six characters, the
    // terminator included.
    const std::int32_t dimension = run_context.glv[24];
    if (dimension == 3) {
        for (const PressureWord &w : kSpatialWords)
            if (w.code == code) {
                std::strcpy(word, w.word);
                return;
            }
    } else if (dimension == 1) {
        for (const PressureWord &w : kAxisymmetricWords)
            if (w.code == code) {
                std::strcpy(word, w.word);
                return;
            }
    }
    std::strcpy(word, "ERROR");
}

int numnodes_press(const char *word)
{
    // Both tables are searched without asking for the dimension; a word found in both has the same
    // node count in each.
    for (const PressureWord &w : kSpatialWords)
        if (std::strcmp(w.word, word) == 0)
            return w.nodes;
    for (const PressureWord &w : kAxisymmetricWords)
        if (std::strcmp(w.word, word) == 0)
            return w.nodes;
    stop_with_error_named("unexpected error", "numnodes_press");
}

// ---------------------------------------------------------------- dispatcher

void pressure_element(double *v, std::int32_t *flag, const std::int32_t *nodes, const FaceLoadRecord &record,
                      std::int32_t code, const double *coords, std::int32_t d, const double *p, std::int32_t face,
                      std::int32_t lc)
{
    *flag = 0;
    const char *type = record.name;
    // Sized for eight nodes counted from 1. z is filled for d = 3 alone, and the branches that
    // pass it on all test d first.
    double x[9], y[9], z[9];
    auto gather = [&](int n) {
        // nodes holds renumbered numbers, because coords is laid out in that numbering.
        gather_element_coordinates(nodes, n, coords, d, x, y, d == 3 ? z : nullptr);
    };
    // Turns the false of a solid kernel into a stop that names the face, so a half-summed vector
    // is not added.
    auto solid = [&](bool ok, const char *routine) {
        if (!ok)
            stop_face("no normal", face, lc, routine);
    };
    // The code fixes the number of face nodes, and the element name then chooses between the shell
    // and the solid kernel. Code 12 on a 3DSH4 goes to sw_3DSH_4, on a 3DSOL8 to sw_3DSOL_4.
    if (code_in(code, {1}, {{11, 13}, {17, 22}}) && d == 3) {
        gather(4);
        if (in_list(type, {"3DSH4"}))
            sw_3DSH_4(v, x, y, z, p, code);
        else if (in_list(type, {"3DSOL8", "3DSOL6", "3DSOL8T", "HSURF4"}))
            solid(sw_3DSOL_4(v, x, y, z, p, code), "sw_3DSOL_4");
        else
            stop_with_error("Invalid pressure face found");
    } else if (code_in(code, {2}, {{8, 10}, {14, 16}, {23, 25}}) && d == 3) {
        gather(3);
        // 3DSH4 is accepted with the three-node codes as well and is then integrated as a
        // triangle.
        if (in_list(type, {"3DSH3", "3DSH4"}))
            sw_3DSH_3(v, x, y, z, p, code);
        else if (in_list(type, {"3DSOL8", "3DSOL6", "3DSOL8T", "3DSOL4", "HSURF3"}))
            solid(sw_3DSOL_3(v, x, y, z, p, code), "sw_3DSOL_3");
        else
            stop_with_error("Invalid pressure face found");
    } else if (code_in(code, {}, {{3, 7}}) && in_list(type, {"AXSOL4", "AXSOL3"})) {
        // The two coordinates per node are r and z here, so the array y is passed as the kernel's
        // z.
        gather(2);
        if (!sw_AXSOL_2(v, x, y, p, code))
            stop_face("ZERO length", face, lc, "sw_AXSOL_2");
    } else if (code_in(code, {101}, {{111, 113}, {117, 119}}) && d == 3 && in_list(type, {"3DSOL20", "3DSOL15"})) {
        // Eight-node and six-node faces have solid kernels only, so shell names with these codes
        // end in the stop below.
        gather(8);
        solid(sw_3DSOL_8(v, x, y, z, p, code), "sw_3DSOL_8");
    } else if (code_in(code, {102}, {{108, 110}, {114, 116}}) && d == 3 && in_list(type, {"3DSOL15"})) {
        gather(6);
        solid(sw_3DSOL_6(v, x, y, z, p, code), "sw_3DSOL_6");
    } else {
        stop_with_error("Invalid pressure face found");
    }
    *flag = 1;
}

// ---------------------------------------------------------------- assembler

void assemble_pressure_loads(double *vector, std::int32_t lc, const char *job, std::int32_t highest_node,
                             std::int32_t formulation)
{
    static const char *const routine = "assemble_pressure_loads";
    const GLV &glv = run_context.glv;
    const LoadModelState &state = load_model_state;
    const std::vector<std::int32_t> &renumbering = state.renumbered_nodes;

    // -- the faces and the coordinates they act on --
    std::int32_t count = 0;
    const std::vector<FaceLoadRecord> faces = read_pressure(job, lc, count, run_context.data_version);
    // Leaves before the coordinates are read, so a load case without faces costs no further file
    // access.
    if (count == 0)
        return;
    // Anything but dimension 3 uses two coordinates per node, in line with the third flag below.
    const std::int32_t d = glv[24] == 3 ? 3 : 2;
    const std::vector<double> coords =
        formulation == 1 ? read_renum_coors(renumbering, highest_node, d, job, run_context.data_version)
                         : read_incr_coort(renumbering, highest_node, d, lc, job);
    // Only translations are loaded: three per node in a spatial model, two otherwise. The same
    // flags drive the activity test and the equation numbers, so the two cannot disagree.
    const std::uint8_t flags[6] = {1, 1, static_cast<std::uint8_t>(glv[24] == 3 ? 1 : 0), 0, 0, 0};
    const LoadSource source{job, "P", lc, glv[24] == 1 ? 1 : 0, routine, false};

    // Eight nodes with three freedoms make 24 values from index 1. eqs[0] holds how many are in
    // use.
    std::int32_t list[9], eqs[25];
    double ve[25];
    for (std::int32_t i = 1; i <= count; ++i) {
        const FaceLoadRecord &face = faces[static_cast<std::size_t>(i)];
        char word[16];
        pressure_typename(face.face_kind, word);
        const int n = numnodes_press(word);
        // -- every face node must be a node with the face's translations --
        bool active = true;
        // Ends at the first unsuitable node, so a face is reported once even if several nodes are
        // inactive.
        for (int k = 1; k <= n && active; ++k) {
            const std::int32_t node = face.node[k - 1];
            std::int32_t m = 0;
            if (node >= 1 && node <= highest_node)
                m = renumbering[static_cast<std::size_t>(node)];
            // job data: a node outside the elements, or one that lacks a
            // freedom the face loads, would load the rest of the face only
            active = m >= 1 && m <= highest_node && node_carries_freedoms(state.freelist[m], flags);
            if (!active) {
                char line[200];
                std::snprintf(line, sizeof line, "%s%ld%s%ld%s%ld%s\n", "Node ", static_cast<long>(node),
                              " of pressure face ", static_cast<long>(i), " loadcase ", static_cast<long>(lc),
                              " not active, this face ignored !!");
                print_message(line);
            }
            // list carries the renumbered node, which indexes the free list and the coordinates,
            // while messages keep the input number.
            list[k] = m;
        }
        if (!active)
            continue;
        // -- the face vector at the equations of its nodes --
        element_equation_numbers(list, eqs, n, flags, state.freelist, highest_node);
        std::int32_t flag = 0;
        pressure_element(ve, &flag, list, face, face.face_kind, coords.data(), d, face.value, i, lc);
        if (flag == 0)
            continue;
        // Recovers node and freedom from the position. A four-node spatial face has eqs[0] = 12
        // and per_node = 3, so k = 5 gives index 4 / 3 = 1, the second node, and direction 4 % 3 =
        // 1, the y freedom.
        const int per_node = eqs[0] / n;
        for (std::int32_t k = 1; k <= eqs[0]; ++k) {
            // rule: the free list and GLV 2 agree (checked when make_loads read them)
            if (eqs[k] < 1 || eqs[k] > state.neq)
                stop_with_error_named("unexpected error, equation out of range,", routine);
            // ve and eqs must run in the same order, node by node with the freedoms inside. Faces
            // that share a node add up at its equations.
            add_checked_load(vector, eqs[k], ve[k], source, face.node[(k - 1) / per_node], (k - 1) % per_node);
        }
    }
}
