// solver/analyses/thermal_conduction.cpp — form_conduction and its
// per-shape routines (see thermal_conduction.h).
#include "solver/analyses/thermal_conduction.h"

#include "solver/elements/conduction.h"
#include "solver/elements/element_types.h"
#include "solver/elements/plane_elements.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

// Builds the packed heat matrix of one element by choosing a routine for its shape from the type
// code of the record. Each routine fetches the node numbers, gathers the coordinates with them,
// reads its material or geometric values and lets a point kernel add into the matrix it returns.
// That order matters, because the coordinates are looked up by node number and the kernels need
// filled arrays. The job dimension defined here is read by the BOUND2 routine alone, so it must be
// set before such an element is formed.
std::int32_t heat_job_dimension = 2;

namespace {

// The value readers name this routine when they stop, so a bad row is reported under the entry
// point, whichever shape routine asked for it.
constexpr const char *kRoutine = "form_conduction";
constexpr double kGauss[2] = {kGauss2Point, -kGauss2Point};

// The internal node numbers of the record at [1 .. count].
void record_nodes(const element_record &rec, std::int32_t *nodes, int count)
{
    // The spacing of the node entries in a record depends on the element type, so the step comes
    // from the type code and not from the node count.
    const int step = eltype_layout_step(rec.type_code());
    for (int i = 1; i <= count; ++i)
        nodes[i] = rec.node(i, step);
}

double conductivity(const element_record &rec)
{
    // The row counts from 0, so index 4 is material value 5.
    return material_values(rec, kRoutine)[4];
}

// Node thicknesses of the plane types: geometric values 1 .. count for
// 2DPS3 and 2DPS4, 1.0 for 2DPN3 and 2DPN4.
void plane_thickness(const element_record &rec, int count, double *t)
{
    const std::int32_t code = rec.type_code();
    if (code == ET_2DPS3 || code == ET_2DPS4) {
        // Asking for count values makes a shorter row stop here, before the loop reads it. The row
        // counts from 0 and t from 1, hence gp[i - 1].
        const double *gp = geometric_values(rec, count, kRoutine);
        for (int i = 1; i <= count; ++i)
            t[i] = gp[i - 1];
        return;
    }
    for (int i = 1; i <= count; ++i)
        t[i] = 1.0;
}

} // namespace

packed_element_matrix form_conduction_tri(const element_record &rec)
{
    packed_element_matrix ke = new_packed_element_matrix(3);
    std::int32_t nodes[4];
    // Sized one above the node count because nodes are numbered from 1; slot 0 is never filled.
    // The other shape routines do the same.
    double x[4], y[4], t[4];
    record_nodes(rec, nodes, 3);
    gather_node_coordinates(rec, nodes, 3, x, y, nullptr, kRoutine);
    const double k = conductivity(rec);
    const bool axi = rec.type_code() == ET_AXSOL3;
    // For AXSOL3 t stays unset, which holds only because its kernel call does not take t.
    if (!axi)
        plane_thickness(rec, 3, t);
    for (const auto &p : kTriangle4) {
        if (axi)
            form_ip_conduction_AXSOL3(ke.values(), p[0], p[1], x, y, k, p[2], rec.group(), rec.element());
        else
            form_ip_conduction_2DPS3(ke.values(), p[0], p[1], x, y, t, k, p[2], rec.group(), rec.element());
    }
    return ke;
}

packed_element_matrix form_conduction_quad(const element_record &rec)
{
    packed_element_matrix ke = new_packed_element_matrix(4);
    std::int32_t nodes[5];
    double x[5], y[5], t[5];
    record_nodes(rec, nodes, 4);
    gather_node_coordinates(rec, nodes, 4, x, y, nullptr, kRoutine);
    const double *mp = material_values(rec, kRoutine);
    const bool axi = rec.type_code() == ET_AXSOL4;
    // The option counts for AXSOL4 only; 2DPN4 and 2DPS4 keep the single conductivity mp[4] even
    // when it is on.
    const bool ortho = axi && solver_options.orthoaxi != 0;
    if (!axi)
        plane_thickness(rec, 4, t);
    // Four points, (+,+), (+,-), (-,+), (-,-). The Gauss weights are 1, so no weight is handed to
    // the kernels, unlike the triangle rule with its p[2].
    for (double xi : kGauss)
        for (double eta : kGauss) {
            if (ortho)
                form_ip_conduction_AXSOL4_ortho(ke.values(), xi, eta, x, y, mp[0], mp[1], rec.group(), rec.element());
            else if (axi)
                form_ip_conduction_AXSOL4(ke.values(), xi, eta, x, y, mp[4], rec.group(), rec.element());
            else
                form_ip_conduction_2DPS4(ke.values(), xi, eta, x, y, t, mp[4], rec.group(), rec.element());
        }
    return ke;
}

packed_element_matrix form_conduction_3DSOL4(const element_record &rec)
{
    packed_element_matrix ke = new_packed_element_matrix(4);
    std::int32_t nodes[5];
    double x[5], y[5], z[5];
    record_nodes(rec, nodes, 4);
    gather_node_coordinates(rec, nodes, 4, x, y, z, kRoutine);
    // No point or weight is passed, so this single call has to add the whole element matrix.
    form_ip_conduction_3DSOL4(ke.values(), x, y, z, conductivity(rec), rec.group(), rec.element());
    return ke;
}

packed_element_matrix form_conduction_3DSOL6(const element_record &rec)
{
    packed_element_matrix ke = new_packed_element_matrix(6);
    std::int32_t nodes[7];
    double x[7], y[7], z[7];
    record_nodes(rec, nodes, 6);
    gather_node_coordinates(rec, nodes, 6, x, y, z, kRoutine);
    const double k = conductivity(rec);
    // Eight points, two levels of zeta times four in the triangle. The zeta weight is 1, so p[2]
    // is the full weight; this kernel takes it before the coordinates, not after them.
    for (double zeta : kGauss)
        for (const auto &p : kTriangle4)
            form_ip_conduction_3DSOL6(ke.values(), p[0], p[1], zeta, p[2], x, y, z, k, rec.group(), rec.element());
    return ke;
}

packed_element_matrix form_conduction_3DSOL8(const element_record &rec)
{
    packed_element_matrix ke = new_packed_element_matrix(8);
    std::int32_t nodes[9];
    double x[9], y[9], z[9];
    record_nodes(rec, nodes, 8);
    gather_node_coordinates(rec, nodes, 8, x, y, z, kRoutine);
    const double k = conductivity(rec);
    for (double xi : kGauss)
        for (double eta : kGauss)
            for (double zeta : kGauss)
                form_ip_conduction_3DSOL8(ke.values(), xi, eta, zeta, x, y, z, k, rec.group(), rec.element());
    return ke;
}

packed_element_matrix form_conduction_BOUND2(const element_record &rec)
{
    packed_element_matrix ke = new_packed_element_matrix(2);
    std::int32_t nodes[3];
    double x[3], y[3], t[3], h[3];
    record_nodes(rec, nodes, 2);
    gather_node_coordinates(rec, nodes, 2, x, y, nullptr, kRoutine);
    const double *gp = geometric_values(rec, 4, kRoutine);
    // The row holds thickness and film coefficient in pairs: node 1 reads gp[0] and gp[1], node 2
    // reads gp[2] and gp[3].
    for (int i = 1; i <= 2; ++i) {
        t[i] = gp[2 * i - 2];
        h[i] = gp[2 * i - 1];
    }
    // The job dimension goes along so that the kernel can tell an axisymmetric job, where t is not
    // the thickness to use.
    for (double xi : kGauss)
        form_convection_BOUND2(ke.values(), xi, x, y, t, h, heat_job_dimension);
    return ke;
}

packed_element_matrix form_conduction_SURF4(const element_record &rec)
{
    packed_element_matrix ke = new_packed_element_matrix(4);
    std::int32_t nodes[5];
    double x[5], y[5], z[5], h[5];
    record_nodes(rec, nodes, 4);
    gather_node_coordinates(rec, nodes, 4, x, y, z, kRoutine);
    // A film face needs no conductivity, so no material row is read and an element without one
    // passes.
    const double *gp = geometric_values(rec, 4, kRoutine);
    for (int i = 1; i <= 4; ++i)
        h[i] = gp[i - 1];
    for (double xi : kGauss)
        for (double eta : kGauss)
            form_ip_convection_SURF4(ke.values(), xi, eta, x, y, z, h, rec.group(), rec.element());
    return ke;
}

packed_element_matrix form_conduction_SURF3(const element_record &rec)
{
    packed_element_matrix ke = new_packed_element_matrix(3);
    std::int32_t nodes[4];
    double x[4], y[4], z[4], h[4];
    record_nodes(rec, nodes, 3);
    gather_node_coordinates(rec, nodes, 3, x, y, z, kRoutine);
    const double *gp = geometric_values(rec, 3, kRoutine);
    for (int i = 1; i <= 3; ++i)
        h[i] = gp[i - 1];
    // Each point brings its own weight p[2], and the matrix is the sum over the four points.
    for (const auto &p : kTriangle4)
        form_ip_convection_SURF3(ke.values(), p[0], p[1], x, y, z, h, p[2], rec.group(), rec.element());
    return ke;
}

packed_element_matrix form_conduction(std::int64_t element)
{
    const element_record rec = element_record_of(element);
    switch (rec.type_code()) {
    case ET_AXSOL3:
    case ET_2DPN3:
    case ET_2DPS3: return form_conduction_tri(rec);
    case ET_AXSOL4:
    case ET_2DPN4:
    case ET_2DPS4: return form_conduction_quad(rec);
    case ET_3DSOL4: return form_conduction_3DSOL4(rec);
    case ET_3DSOL6: return form_conduction_3DSOL6(rec);
    case ET_3DSOL8:
    case ET_3DSOL8T: return form_conduction_3DSOL8(rec);
    case ET_BOUND2: return form_conduction_BOUND2(rec);
    case ET_SURF4: return form_conduction_SURF4(rec);
    case ET_SURF3: return form_conduction_SURF3(rec);
    // No return follows, so this relies on stop_with_error not coming back.
    default: stop_with_error("not implemented element type for thermal analysis found");
    }
}
