// solver/results/stress_dispatch.cpp — the five dispatches of the recovery
// and their per-type routines.
//
// One double buffer of the type's value count per element; the routines
// gather the element's coordinates and temperatures into fixed arrays.
// Where the element library's gather routines read an element record
// (stiffness of the hexahedra and shells, the distortion rule), they get a
// record of the recovery's internal nodes, over the recovery's coordinate
// table in element_model.
#include "solver/results/stress_dispatch.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "solver/elements/axial_second_order.h"
#include "solver/elements/beam_second_order.h"
#include "solver/elements/element_frame.h"
#include "solver/elements/element_types.h"
#include "solver/elements/hexa_solids.h"
#include "solver/elements/shells.h"
#include "solver/elements/solid_kernels.h"
#include "solver/frame/messages.h"
#include "solver/frame/stress_files.h"
#include "solver/loads/temperature_loads.h"
#include "solver/results/line_element_forces.h"
#include "solver/results/nonlinear_stresses.h"
#include "solver/results/plane_stresses.h"
#include "solver/results/solid_stresses.h"

namespace {

constexpr int kMaxNodes = 20;

// Coordinates of the first n nodes of the list, centred on request.
void element_coordinates(const std::int32_t *nodes, int n, std::int32_t group, std::int32_t element, double *x,
                         double *y, double *z, bool centred, const char *routine)
{
    gather_coordinates_from(element_model.node_coordinates, group, element, nodes, n, x, y, z, routine);
    if (centred)
        centre_coordinates(x, y, z, n);
}

// T[1..n] of the element's nodes, or null without a temperature table.
const double *element_temperatures(const double *temperatures, const std::int32_t *nodes, int n, double *T)
{
    if (!temperatures)
        return nullptr;
    for (int i = 1; i <= n; ++i)
        T[i] = temperatures[nodes[i]];
    return T;
}

// The constant sets of the plane and axisymmetric laws, in the kernels' order.
void plane_stress_set(const double *MP, double *c)
{
    const double E = MP[0], nu = MP[1];
    c[0] = nu;
    c[1] = (1.0 - nu) / 2.0;
    c[2] = E / (1.0 - nu * nu);
    c[3] = E / (1.0 - nu);
    c[4] = MP[3];
}

void plane_strain_set(const double *MP, double *c)
{
    const double E = MP[0], nu = MP[1];
    c[0] = nu / (1.0 - nu);
    c[1] = (1.0 - 2.0 * nu) / (2.0 * (1.0 - nu));
    c[2] = E * (1.0 - nu) / ((1.0 + nu) * (1.0 - 2.0 * nu));
    c[3] = nu;
    c[4] = E / (1.0 - 2.0 * nu);
    c[5] = MP[3];
}

void axisymmetric_set(const double *MP, double *c)
{
    const double E = MP[0], nu = MP[1];
    c[0] = nu / (1.0 - nu);
    c[1] = (0.5 - nu) / (1.0 - nu);
    c[2] = E * (1.0 - nu) / ((1.0 + nu) * (1.0 - 2.0 * nu));
    c[3] = E / (1.0 - 2.0 * nu);
    c[4] = MP[3];
}

// The element's record of a beam-load table, or null.
const BeamLoadRecord *load_record(const BeamLoadTable &table, std::int32_t group, std::int32_t element)
{
    if (group < 0 || static_cast<std::size_t>(group) >= table.size())
        return nullptr;
    const BeamLoadGroup &g = table[static_cast<std::size_t>(group)];
    if (element < 0 || static_cast<std::size_t>(element) >= g.size())
        return nullptr;
    return g[static_cast<std::size_t>(element)].get();
}

void lin_TRUSS_stresses(double *out, const std::int32_t *nodes, const double *u, const double *MP, const double *GP,
                        std::int32_t group, std::int32_t element, const double *temperatures, double d, bool spatial)
{
    double x[3], y[3], z[3], T[3];
    element_coordinates(nodes, 2, group, element, x, y, spatial ? z : nullptr, true, "lin_TRUSS_stresses");
    const double *t = element_temperatures(temperatures, nodes, 2, T);
    if (spatial)
        form_stresses_3DTRUSS(out, u, x, y, z, MP[0], GP[0], MP[3], t, d);
    else
        form_stresses_2DTRUSS(out, u, x, y, MP[0], GP[0], MP[3], t, d);
}

void lin_spring_stresses(double *out, const std::int32_t *nodes, const double *u, const double *GP,
                         std::int32_t group, std::int32_t element, const base_stress_table *base_stresses,
                         bool translational, const char *routine)
{
    double x[4], y[4], z[4];
    element_coordinates(nodes, 2, group, element, x, y, z, true, routine);
    if (translational)
        form_stresses_3DSPTRAN(out, u, x, y, z, GP, group, element, base_stresses);
    else
        form_stresses_3DSPROT(out, u, x, y, z, GP, group, element, base_stresses);
}

void lin_BEAM_stresses(double *out, const std::int32_t *nodes, const std::int32_t *model_nodes, const double *u,
                       const double *MP, const double *GP, std::int32_t group, std::int32_t element,
                       const double *temperatures, const BeamLoadTable &force, const BeamLoadTable &moment,
                       bool spatial)
{
    double x[4], y[4], z[4], T[3];
    element_coordinates(nodes, spatial ? 3 : 2, group, element, x, y, spatial ? z : nullptr, false,
                        "lin_BEAM_stresses");
    const double *t = element_temperatures(temperatures, nodes, 2, T);
    const int code1 = model_nodes[spatial ? 4 : 3], code2 = model_nodes[spatial ? 5 : 4];

    // -- fixed-end forces of the element's span loads --
    const BeamLoadRecord *fr = load_record(force, group, element);
    const BeamLoadRecord *mr = load_record(moment, group, element);
    const double *p1 = fr ? fr->v.data() : nullptr, *p2 = fr ? fr->v.data() + 3 : nullptr;
    const double *m1 = mr ? mr->v.data() : nullptr, *m2 = mr ? mr->v.data() + 3 : nullptr;
    double f0[13];
    const bool loaded = fr || mr;
    if (spatial) {
        if (loaded)
            forces_3DBEAM(f0, x, y, z, MP[0], MP[1], GP[0], GP[1], GP[2], GP[3], GP[4], GP[5], code1, code2, p1, p2,
                          m1, m2, 0, 0, nullptr);
        form_stresses_3DBEAM(out, u, x, y, z, MP[0], MP[1], GP[0], GP[1], GP[2], GP[3], GP[4], GP[5], code1, code2,
                             loaded ? f0 : nullptr, p1, p2, m1, m2, MP[3], t);
    } else {
        if (loaded)
            forces_2DBEAM(f0, x, y, MP[0], MP[1], GP[0], GP[1], GP[2], code1, code2, p1, p2, m1, m2);
        form_stresses_2DBEAM(out, u, x, y, MP[0], MP[1], GP[0], GP[1], GP[2], code1, code2, loaded ? f0 : nullptr, p1,
                             p2, m1, m2, MP[3], t);
    }
}

// 2DPS4 and 2DPN4.
void lin_2DPS4_stresses(double *out, const std::int32_t *nodes, const double *u, const double *MP, std::int32_t group,
                        std::int32_t element, const double *temperatures, bool plane_stress)
{
    double x[5], y[5], T[5], c[6];
    element_coordinates(nodes, 4, group, element, x, y, nullptr, true, "lin_2DPS4_stresses");
    const double *t = element_temperatures(temperatures, nodes, 4, T);
    if (plane_stress) {
        plane_stress_set(MP, c);
        form_stresses_2DPS4(out, u, x, y, c, t);
    } else {
        plane_strain_set(MP, c);
        form_stresses_2DPN4(out, u, x, y, c, t);
    }
}

// 2DPS3 and 2DPN3.
void lin_2DPS3_stresses(double *out, const std::int32_t *nodes, const double *u, const double *MP, std::int32_t group,
                        std::int32_t element, const double *temperatures, bool plane_stress)
{
    double x[4], y[4], T[4], c[6];
    element_coordinates(nodes, 3, group, element, x, y, nullptr, true, "lin_2DPS3_stresses");
    const double *t = element_temperatures(temperatures, nodes, 3, T);
    if (plane_stress) {
        plane_stress_set(MP, c);
        form_stresses_2DPS3(out, u, x, y, c, t);
    } else {
        plane_strain_set(MP, c);
        form_stresses_2DPN3(out, u, x, y, c, t);
    }
}

// AXSOL4 and AXSOL3, on the radius as it stands.
void lin_AXSOL_stresses(double *out, const std::int32_t *nodes, const double *u, const double *MP, std::int32_t group,
                        std::int32_t element, const double *temperatures, int n)
{
    double x[5], y[5], T[5], c[5];
    element_coordinates(nodes, n, group, element, x, y, nullptr, false, "lin_AXSOL_stresses");
    const double *t = element_temperatures(temperatures, nodes, n, T);
    axisymmetric_set(MP, c);
    if (n == 4)
        form_stresses_AXSOL4(out, u, x, y, c, t);
    else
        form_stresses_AXSOL3(out, u, x, y, c, t);
}

void lin_2DPS8_stresses(double *out, const std::int32_t *nodes, const double *u, const double *MP, std::int32_t group,
                        std::int32_t element, const double *temperatures)
{
    double x[kMaxNodes + 1], y[kMaxNodes + 1], T[kMaxNodes + 1], c[5];
    element_coordinates(nodes, 8, group, element, x, y, nullptr, true, "lin_2DPS8_stresses");
    const double *t = element_temperatures(temperatures, nodes, 8, T);
    plane_stress_set(MP, c);
    form_stresses_2DPS8(out, u, x, y, c, t);
}

// The solid set: the products lambda + 2G, G, lambda (finite for nu = 0),
// then E/(1 - 2 nu) and alpha.
struct SolidSet {
    double ca, cb, c, d, alpha;
};

SolidSet solid_set(const double *MP)
{
    SolidSet s{};
    solid_material_factors(MP[0], MP[1], &s.ca, &s.cb, &s.c);
    s.d = MP[0] / (1.0 - 2.0 * MP[1]);
    s.alpha = MP[3];
    return s;
}

// 3DSOL4, 3DSOL6, 3DSOL15 and 3DSOL20.
void lin_solid_stresses(double *out, const std::int32_t *nodes, const double *u, const double *MP,
                        std::int32_t group, std::int32_t element, const double *temperatures, std::int32_t code)
{
    const int n = eltype_node_count(code);
    const char *routine = code == ET_3DSOL4    ? "lin_3DSOL4_stresses"
                          : code == ET_3DSOL6  ? "lin_3DSOL6_stresses"
                          : code == ET_3DSOL15 ? "lin_3DSOL15_stresses"
                                               : "lin_3DSOL20_stresses";
    double x[kMaxNodes + 1], y[kMaxNodes + 1], z[kMaxNodes + 1], T[kMaxNodes + 1];
    element_coordinates(nodes, n, group, element, x, y, z, true, routine);
    const double *t = element_temperatures(temperatures, nodes, n, T);
    const SolidSet s = solid_set(MP);
    switch (code) {
    case ET_3DSOL4: form_stresses_3DSOL4(out, u, x, y, z, s.ca, s.cb, s.c, s.d, s.alpha, t); break;
    case ET_3DSOL6: form_stresses_3DSOL6(out, u, x, y, z, s.ca, s.cb, s.c, s.d, s.alpha, t); break;
    case ET_3DSOL15: form_stresses_3DSOL15(out, u, x, y, z, s.ca, s.cb, s.c, s.d, s.alpha, t); break;
    default: form_stresses_3DSOL20(out, u, x, y, z, s.ca, s.cb, s.c, s.d, s.alpha, t); break;
    }
}

// lin_3DSOL8_stresses (modes) and lin_3DSOL8T_stresses: with temperatures
// the element's free thermal displacements u_T (K u_T = f_T, its own
// stiffness and temperature load) are taken off u before the kernel, which
// has no thermal term.  Without expansion (alpha 0) f_T and u_T are 0.
void lin_hexa_stresses(double *out, const std::int32_t *nodes, const double *u, const double *MP, std::int32_t group,
                       std::int32_t element, const double *temperatures, bool modes)
{
    const char *routine = modes ? "lin_3DSOL8_stresses" : "lin_3DSOL8T_stresses";
    double x[9], y[9], z[9], T[9];
    element_coordinates(nodes, 8, group, element, x, y, z, true, routine);
    const SolidSet s = solid_set(MP);
    double reduced[25];
    for (int k = 1; k <= 24; ++k)
        reduced[k] = u[k];
    if (element_temperatures(temperatures, nodes, 8, T) && s.alpha != 0.0) {
        std::int32_t words[13];
        const element_record rec = recovery_record(words, modes ? ET_3DSOL8 : ET_3DSOL8T, nodes, 8, group, element);
        const packed_element_matrix K = modes ? lin_3DSOL8_stiffness(rec, MP) : lin_3DSOL8T_stiffness(rec, MP);
        double f[25] = {};
        if (modes)
            th_3DSOL8(f, x, y, z, T, s.alpha, s.d, s.ca, s.cb, s.c);
        else
            th_3DSOL8T(f, x, y, z, T, s.alpha, s.d);
        const std::vector<double> thermal = solve_element_equation(K.values(), f, x, y);
        for (int k = 1; k <= 24; ++k)
            reduced[k] -= thermal[static_cast<std::size_t>(k)];
    }
    if (modes)
        form_stresses_3DSOL8(out, reduced, x, y, z, s.ca, s.cb, s.c);
    else
        form_stresses_3DSOL8T(out, reduced, x, y, z, s.ca, s.cb, s.c);
}

// lin_3DSH4_stresses (n = 4) and lin_3DSH3_stresses (n = 3): the element's
// values checked, its coordinates centred, its node thicknesses.
void lin_3DSH_stresses(double *out, const std::int32_t *nodes, const double *u, const double *MP, const double *GP,
                       std::int32_t group, std::int32_t element, const double *temperatures, int n)
{
    const char *routine = n == 4 ? "lin_3DSH4_stresses" : "lin_3DSH3_stresses";
    std::int32_t words[9];
    const element_record rec = recovery_record(words, n == 4 ? ET_3DSH4 : ET_3DSH3, nodes, n, group, element);
    double x[5], y[5], z[5], t[5], T[5];
    gather_element_3DSH(rec, MP, GP, n, x, y, z, t, routine);
    const double *Tn = element_temperatures(temperatures, nodes, n, T);
    if (n == 4)
        form_stresses_3DSH4(out, u, x, y, z, t, MP[0], MP[1], MP[3], Tn);
    else
        form_stresses_3DSH3(out, u, x, y, z, t, MP[0], MP[1], MP[3], Tn);
}

// GeoNL_S_2DP8, GeoNL_S_3DSOL15, GeoNL_S_3DSOL20: the kind, then the
// coordinates of the kind as they stand.
void GeoNL_S_stresses(double *out, const std::int32_t *nodes, const double *u, const double *MP,
                      std::int32_t group, std::int32_t element, const double *level_coords, std::int32_t kind,
                      std::int32_t code)
{
    const char *routine = code == ET_2DPS8 ? "GeoNL_S_2DP8" : code == ET_3DSOL15 ? "GeoNL_S_3DSOL15" : "GeoNL_S_3DSOL20";
    if (kind != 1 && kind != 2)
        stop_with_error_named("unexpected error 1,", routine);
    const double *coords = kind == 1 ? element_model.node_coordinates : level_coords;
    const int n = eltype_node_count(code);
    double x[kMaxNodes + 1], y[kMaxNodes + 1], z[kMaxNodes + 1];
    gather_coordinates_from(coords, group, element, nodes, n, x, y, code == ET_2DPS8 ? nullptr : z, routine);
    if (code == ET_2DPS8) {
        double c[5];
        plane_stress_set(MP, c);
        form_stresses_geoNL_2DPS8(out, u, x, y, c[0], c[1], c[2], kind);
        return;
    }
    const SolidSet s = solid_set(MP);
    if (code == ET_3DSOL15)
        form_stresses_geoNL_3DSOL15(out, u, x, y, z, s.ca, s.cb, s.c, kind);
    else
        form_stresses_geoNL_3DSOL20(out, u, x, y, z, s.ca, s.cb, s.c, kind);
}

bool is(const char *type_name, const char *name)
{
    return std::strcmp(type_name, name) == 0;
}

// float32 of every value, value i to output place i.
void store_values(float *output, const std::vector<double> &values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        output[i + 1] = result_float(values[i]);
}

} // namespace

element_record recovery_record(std::int32_t *words, std::int32_t code, const std::int32_t *nodes, int n,
                               std::int32_t group, std::int32_t element)
{
    words[kRecType] = code;
    words[kRecMaterial] = 0;
    words[kRecGeometric] = 0;
    for (int i = 1; i <= n; ++i)
        words[kRecFirstNode + i - 1] = nodes[i];
    words[n + 3] = group;
    words[n + 4] = element;
    return element_record{words, n + 5};
}

float result_float(double value)
{
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    if (value > static_cast<double>(FLT_MAX))
        return std::numeric_limits<float>::infinity();
    if (value < -static_cast<double>(FLT_MAX))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

void make_element_stresses(float *output, const std::int32_t *nodes, const double *MP, const double *GP,
                           const char *type_name, const double *u, const std::int32_t *model_nodes,
                           std::int32_t /*lc*/, std::int32_t group, std::int32_t element, const BeamLoadTable &force,
                           const BeamLoadTable &moment, const double *temperatures,
                           const base_stress_table *base_stresses, double delta_length)
{
    // -- a zeroed buffer of the type's values --
    const std::int32_t count = GetStressSizeNum(type_name);
    std::vector<double> values(static_cast<std::size_t>(count), 0.0);
    double *out = values.data();

    // -- the type's routine --
    if (is(type_name, "2DTRUSS"))
        lin_TRUSS_stresses(out, nodes, u, MP, GP, group, element, temperatures, delta_length, false);
    else if (is(type_name, "3DTRUSS"))
        lin_TRUSS_stresses(out, nodes, u, MP, GP, group, element, temperatures, delta_length, true);
    else if (is(type_name, "3DSPTRAN"))
        lin_spring_stresses(out, nodes, u, GP, group, element, base_stresses, true, "lin_3DSPTRAN_stresses");
    else if (is(type_name, "3DSPROT"))
        lin_spring_stresses(out, nodes, u, GP, group, element, base_stresses, false, "lin_3DSPROT_stresses");
    else if (is(type_name, "2DBEAM"))
        lin_BEAM_stresses(out, nodes, model_nodes, u, MP, GP, group, element, temperatures, force, moment, false);
    else if (is(type_name, "3DBEAM"))
        lin_BEAM_stresses(out, nodes, model_nodes, u, MP, GP, group, element, temperatures, force, moment, true);
    else if (is(type_name, "2DPS4"))
        lin_2DPS4_stresses(out, nodes, u, MP, group, element, temperatures, true);
    else if (is(type_name, "2DPN4"))
        lin_2DPS4_stresses(out, nodes, u, MP, group, element, temperatures, false);
    else if (is(type_name, "2DPS3"))
        lin_2DPS3_stresses(out, nodes, u, MP, group, element, temperatures, true);
    else if (is(type_name, "2DPN3"))
        lin_2DPS3_stresses(out, nodes, u, MP, group, element, temperatures, false);
    else if (is(type_name, "AXSOL4"))
        lin_AXSOL_stresses(out, nodes, u, MP, group, element, temperatures, 4);
    else if (is(type_name, "AXSOL3"))
        lin_AXSOL_stresses(out, nodes, u, MP, group, element, temperatures, 3);
    else if (is(type_name, "3DSOL8")) {
        // the distortion rule of the element's stiffness
        std::int32_t words[13];
        const bool modes = hexa_takes_3DSOL8T(recovery_record(words, ET_3DSOL8, nodes, 8, group, element)) == 0;
        lin_hexa_stresses(out, nodes, u, MP, group, element, temperatures, modes);
    } else if (is(type_name, "3DSOL8T"))
        lin_hexa_stresses(out, nodes, u, MP, group, element, temperatures, false);
    else if (is(type_name, "3DSOL6"))
        lin_solid_stresses(out, nodes, u, MP, group, element, temperatures, ET_3DSOL6);
    else if (is(type_name, "3DSOL4"))
        lin_solid_stresses(out, nodes, u, MP, group, element, temperatures, ET_3DSOL4);
    else if (is(type_name, "3DSH4"))
        lin_3DSH_stresses(out, nodes, u, MP, GP, group, element, temperatures, 4);
    else if (is(type_name, "3DSH3"))
        lin_3DSH_stresses(out, nodes, u, MP, GP, group, element, temperatures, 3);
    else if (is(type_name, "2DPS8"))
        lin_2DPS8_stresses(out, nodes, u, MP, group, element, temperatures);
    else if (is(type_name, "3DSOL20"))
        lin_solid_stresses(out, nodes, u, MP, group, element, temperatures, ET_3DSOL20);
    else if (is(type_name, "3DSOL15"))
        lin_solid_stresses(out, nodes, u, MP, group, element, temperatures, ET_3DSOL15);
    else
        stop_with_error("not implemented element type found");
    store_values(output, values);
}

void make_element_geforces(float *output, const std::int32_t *nodes, const double *MP, const double *GP,
                           const char *type_name, const double *u, const std::int32_t * /*model_nodes*/,
                           std::int32_t /*lc*/, std::int32_t group, std::int32_t element,
                           const double * /*temperatures*/, ShellStiffnessCache *cache)
{
    std::vector<double> values(static_cast<std::size_t>(GetGeforceSizeNum(type_name)), 0.0);
    if (is(type_name, "3DSH4"))
        form_geforces_3DSH4(values.data(), nodes, u, MP, GP, group, element, cache);
    else if (is(type_name, "3DSH3"))
        form_geforces_3DSH3(values.data(), nodes, u, MP, GP, group, element, cache);
    else
        stop_with_error("not implemented element type found");
    store_values(output, values);
}

void make_element_geforces_2nd(float *output, const std::int32_t *nodes, const double *MP, const double *GP,
                               const char *type_name, const double *u, const std::int32_t * /*model_nodes*/,
                               std::int32_t /*lc*/, std::int32_t group, std::int32_t element,
                               const double * /*temperatures*/, ShellStiffnessCache *cache,
                               const base_stress_table *base_stresses)
{
    std::vector<double> values(static_cast<std::size_t>(GetGeforceSizeNum(type_name)), 0.0);
    if (is(type_name, "3DSH4"))
        form_2nd_geforces_3DSH4(values.data(), nodes, u, MP, GP, group, element, base_stresses, cache);
    else if (is(type_name, "3DSH3"))
        form_2nd_geforces_3DSH3(values.data(), nodes, u, MP, GP, group, element, base_stresses, cache);
    else
        stop_with_error("not implemented element type found");
    store_values(output, values);
}

void make_element_stresses_2nd(float *output, const std::int32_t *nodes, const double *MP, const double *GP,
                               const char *type_name, const double *u, const std::int32_t *model_nodes,
                               std::int32_t lc, std::int32_t group, std::int32_t element,
                               const BeamLoadTable &force, const BeamLoadTable &moment,
                               const double *temperatures, const base_stress_table *base_stresses)
{
    std::vector<double> values(static_cast<std::size_t>(GetStressSizeNum(type_name)), 0.0);
    double *out = values.data();
    if (is(type_name, "2DTRUSS")) {
        // no second-order routine: the element's values stay 0
    } else if (is(type_name, "3DTRUSS"))
        snd_3DTRUSS_stresses(out, nodes, nullptr, u, MP, GP, 3, group, element, temperatures, base_stresses);
    else if (is(type_name, "3DSPTRAN"))
        snd_3DSPTRAN_stresses(out, nodes, nullptr, u, MP, GP, 3, group, element, temperatures, base_stresses);
    else if (is(type_name, "3DSPROT"))
        snd_3DSPROT_stresses(out, nodes, nullptr, u, MP, GP, 3, group, element, temperatures, base_stresses);
    else if (is(type_name, "3DBEAM")) {
        const BeamLoadRecord *fr = load_record(force, group, element);
        const BeamLoadRecord *mr = load_record(moment, group, element);
        snd_3DBEAM_stresses(out, nodes, model_nodes, u, MP, GP, 3, lc, group, element, fr ? fr->v.data() : nullptr,
                            fr ? fr->v.data() + 3 : nullptr, mr ? mr->v.data() : nullptr,
                            mr ? mr->v.data() + 3 : nullptr, temperatures, base_stresses);
    } else if (is(type_name, "3DSH4"))
        lin_3DSH_stresses(out, nodes, u, MP, GP, group, element, temperatures, 4);
    else if (is(type_name, "3DSH3"))
        lin_3DSH_stresses(out, nodes, u, MP, GP, group, element, temperatures, 3);
    else
        stop_with_error("not implemented element type found");
    store_values(output, values);
}

void make_element_stresses_geoNL(float *output, const std::int32_t *nodes, const double *MP, const double * /*GP*/,
                                 const char *type_name, const double *u, const double *level_coords,
                                 std::int32_t /*lc*/, std::int32_t /*level*/, std::int32_t group,
                                 std::int32_t element, const double * /*temperatures*/, std::int32_t kind)
{
    std::vector<double> values(static_cast<std::size_t>(GetStressSizeNum(type_name)), 0.0);
    double *out = values.data();
    if (is(type_name, "2DPS8"))
        GeoNL_S_stresses(out, nodes, u, MP, group, element, level_coords, kind, ET_2DPS8);
    else if (is(type_name, "3DSOL20"))
        GeoNL_S_stresses(out, nodes, u, MP, group, element, level_coords, kind, ET_3DSOL20);
    else if (is(type_name, "3DSOL15"))
        GeoNL_S_stresses(out, nodes, u, MP, group, element, level_coords, kind, ET_3DSOL15);
    else
        stop_with_error("not implemented element type found");
    store_values(output, values);
}
