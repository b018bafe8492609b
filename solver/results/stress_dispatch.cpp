// solver/results/stress_dispatch.cpp — make_element_stresses and the
// per-type routines of the linear recovery.
//
// One double buffer of the type's value count per element; the routines
// gather the element's coordinates and temperatures into fixed arrays.
#include "solver/results/stress_dispatch.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "solver/elements/element_frame.h"
#include "solver/frame/messages.h"
#include "solver/frame/stress_files.h"
#include "solver/results/line_element_forces.h"
#include "solver/results/plane_stresses.h"

namespace {

// Largest node count among the routines here, that of the 2DPS8 element. Node arrays run from 1,
// so an array for this many nodes needs one entry more, as in lin_2DPS8_stresses.
constexpr int kMaxNodes = 8;

// Coordinates of the first n nodes of the list, centred on request.
void element_coordinates(const std::int32_t *nodes, int n, std::int32_t group, std::int32_t element, double *x,
                         double *y, double *z, bool centred, const char *routine)
{
    // Callers with planar elements hand over a null z, so a z array they may have declared is
    // neither filled nor read afterwards.
    gather_coordinates_from(element_model.node_coordinates, group, element, nodes, n, x, y, z, routine);
    // Centring suits kernels that depend on coordinate differences alone, because small
    // differences of large coordinates lose digits. Axisymmetric elements must pass false, since
    // their x is a radius.
    if (centred)
        centre_coordinates(x, y, z, n);
}

// T[1..n] of the element's nodes, or null without a temperature table.
const double *element_temperatures(const double *temperatures, const std::int32_t *nodes, int n, double *T)
{
    // Null is passed on to the kernel as the sign that there is no thermal term. Otherwise the
    // result points into the caller's T, which therefore has to outlive the kernel call.
    if (!temperatures)
        return nullptr;
    // The table is indexed by internal node number, so nodes must be the renumbered list and not
    // the input numbers in model_nodes. T[0] stays unset.
    for (int i = 1; i <= n; ++i)
        T[i] = temperatures[nodes[i]];
    return T;
}

// The constant sets of the plane and axisymmetric laws, in the kernels' order.
void plane_stress_set(const double *MP, double *c)
{
    // Fills five entries and leaves alpha in c[4]. For E = 210000 and nu = 0.3 the set is 0.3,
    // 0.35, about 230769, 300000, alpha. The fourth entry equals the third times (1 + nu), the
    // stress per unit of equal strain in both directions, which is what a thermal strain needs.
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

// Uses the same elastic law as plane_strain_set but stores no separate nu, so the thermal factor
// and alpha sit one place earlier. The two sets cannot be exchanged between kernels.
void axisymmetric_set(const double *MP, double *c)
{
    const double E = MP[0], nu = MP[1];
    c[0] = nu / (1.0 - nu);
    // Equal to the shear ratio of plane_strain_set with numerator and denominator halved: nu = 0.3
    // gives 0.2 / 0.7, about 0.2857.
    c[1] = (0.5 - nu) / (1.0 - nu);
    c[2] = E * (1.0 - nu) / ((1.0 + nu) * (1.0 - 2.0 * nu));
    c[3] = E / (1.0 - 2.0 * nu);
    c[4] = MP[3];
}

// The element's record of a beam-load table, or null.
const BeamLoadRecord *load_record(const BeamLoadTable &table, std::int32_t group, std::int32_t element)
{
    // A group beyond the end of the table counts as unloaded and is no error, so a short or empty
    // table is a valid way to say that there are no beam loads.
    if (group < 0 || static_cast<std::size_t>(group) >= table.size())
        return nullptr;
    const BeamLoadGroup &g = table[static_cast<std::size_t>(group)];
    if (element < 0 || static_cast<std::size_t>(element) >= g.size())
        return nullptr;
    // The table keeps ownership. The pointer is valid only until the table's records are released,
    // which make_stresses does at the end of each block.
    return g[static_cast<std::size_t>(element)].get();
}

// Serves both truss types: E and alpha come from the material record and the cross-section from
// GP[0]. Temperature and the imposed length change d go to the kernel together with the
// displacements.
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

// Both spring types work with three coordinates per node and take their properties from GP alone,
// so no material record is passed. The routine name is a parameter so that a coordinate error is
// reported under the right element type.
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

// Gathers geometry, temperatures and span loads, forms the fixed-end forces when there is a load,
// and lets the kernel combine them with the displacements. The third node of the spatial beam only
// orients the section: its coordinates are read, but no temperature is.
void lin_BEAM_stresses(double *out, const std::int32_t *nodes, const std::int32_t *model_nodes, const double *u,
                       const double *MP, const double *GP, std::int32_t group, std::int32_t element,
                       const double *temperatures, const BeamLoadTable &force, const BeamLoadTable &moment,
                       bool spatial)
{
    double x[4], y[4], z[4], T[3];
    element_coordinates(nodes, spatial ? 3 : 2, group, element, x, y, spatial ? z : nullptr, false,
                        "lin_BEAM_stresses");
    const double *t = element_temperatures(temperatures, nodes, 2, T);
    // The release codes follow the nodes in model_nodes. The spatial beam has its orientation node
    // in slot 3, so its codes are in 4 and 5; the plane beam has them in 3 and 4. make_stresses
    // fills the list in this same order.
    const int code1 = model_nodes[spatial ? 4 : 3], code2 = model_nodes[spatial ? 5 : 4];

    // -- fixed-end forces of the element's span loads --
    const BeamLoadRecord *fr = load_record(force, group, element);
    const BeamLoadRecord *mr = load_record(moment, group, element);
    // A record's v holds the triple for the first end, followed by the triple for the second end.
    // The pointers stay null where the element has no force record, and likewise for moments
    // below.
    const double *p1 = fr ? fr->v.data() : nullptr, *p2 = fr ? fr->v.data() + 3 : nullptr;
    const double *m1 = mr ? mr->v.data() : nullptr, *m2 = mr ? mr->v.data() + 3 : nullptr;
    // Room for twelve end forces counted from 1, as the spatial beam needs. It is left unset for
    // an unloaded element, which is why the kernel then gets null in its place.
    double f0[13];
    const bool loaded = fr || mr;
    if (spatial) {
        // The fixed-end forces are formed with the same section values and release codes as the
        // recovery call below. A change to one argument list has to be made in the other too.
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
    // Constant set and kernel belong together: c[4] is alpha in the plane stress set but E / (1 -
    // 2 nu) in the plane strain set.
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
    // The hoop strain is the radial displacement divided by the radius, so shifting x to the
    // element's centre would change the stresses.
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

bool is(const char *type_name, const char *name)
{
    return std::strcmp(type_name, name) == 0;
}

} // namespace

// Converting a double outside the float range is undefined in C++, so both limits are tested
// before the cast: 1e39 becomes +infinity and -1e39 becomes -infinity. NaN compares false with
// both limits and is therefore handled first. Very small values simply round towards zero.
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

// Selects one routine by type name and converts its doubles only at the end. The beam-load tables
// reach only the beams, base_stresses only the springs and delta_length only the trusses.
void make_element_stresses(float *output, const std::int32_t *nodes, const double *MP, const double *GP,
                           const char *type_name, const double *u, const std::int32_t *model_nodes,
                           std::int32_t /*lc*/, std::int32_t group, std::int32_t element, const BeamLoadTable &force,
                           const BeamLoadTable &moment, const double *temperatures,
                           const base_stress_table *base_stresses, double delta_length)
{
    // -- a zeroed buffer of the type's values --
    const std::int32_t count = GetStressSizeNum(type_name);
    // The kernels count from values[0] and expect a zero-filled array, while output counts from 1.
    // The final loop makes up for that shift.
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
    else if (is(type_name, "2DPS8"))
        lin_2DPS8_stresses(out, nodes, u, MP, group, element, temperatures);
    else
        stop_with_error("not implemented element type found");

    // -- float32, value i to output place i --
    for (std::int32_t i = 0; i < count; ++i)
        output[i + 1] = result_float(values[static_cast<std::size_t>(i)]);
}
