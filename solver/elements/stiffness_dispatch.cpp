// solver/elements/stiffness_dispatch.cpp — form_lin_stiffness,
// form_geoNL_stiffness and form_nl_stiffness: one switch on the type code
// each, one case line per served type, and a default that stops.  Property values are resolved here,
// per case, so that every gather routine receives valid value pointers: a
// type that reads no material (the springs) or no geometric values (the
// linear solids) is simply not asked for them.
#include "solver/elements/stiffness_dispatch.h"

#include "solver/elements/axial_second_order.h"
#include "solver/elements/beam_second_order.h"
#include "solver/elements/beams.h"
#include "solver/elements/element_types.h"
#include "solver/elements/hexa_solids.h"
#include "solver/elements/large_deformation.h"
#include "solver/elements/plane8_element.h"
#include "solver/elements/plane_elements.h"
#include "solver/elements/quadratic_solids.h"
#include "solver/elements/shell_second_order.h"
#include "solver/elements/shells.h"
#include "solver/elements/tetra_wedge_solids.h"
#include "solver/elements/trusses_springs.h"
#include "solver/frame/messages.h"

// Looks up the element record, picks the gather routine by type code and returns its packed matrix
// unchanged. The routine name goes into each property lookup, which is made only in the case that
// needs it.
packed_element_matrix form_lin_stiffness(std::int64_t ielem)
{
    static const char *const routine = "form_lin_stiffness";
    const element_record rec = element_record_of(ielem);
    switch (rec.type_code()) {
    // Both beam types share one gather routine and differ here only in the geometric value
    // argument, 3 for the plane beam and 6 for the spatial one. The routine has to tell them apart
    // from the record.
    case ET_2DBEAM:
        return lin_BEAM_stiffness(rec, material_values(rec, routine), geometric_values(rec, 3, routine));
    case ET_3DBEAM:
        return lin_BEAM_stiffness(rec, material_values(rec, routine), geometric_values(rec, 6, routine));
    case ET_2DTRUSS:
    case ET_3DTRUSS:
        return lin_TRUSS_stiffness(rec, material_values(rec, routine), geometric_values(rec, 1, routine));
    // The count follows the nodes, since the shell routines read one thickness per node: GP[0..2]
    // for three nodes, GP[0..3] for four.
    case ET_3DSH3:
        return lin_3DSH3_stiffness(rec, material_values(rec, routine), geometric_values(rec, 3, routine));
    case ET_3DSH4:
        return lin_3DSH4_stiffness(rec, material_values(rec, routine), geometric_values(rec, 4, routine));
    // These two types share the triangle routine with ET_2DPS3 but pass null for the geometric
    // values, so that routine must not read them before checking the type or the pointer.
    case ET_AXSOL3:
    case ET_2DPN3:
        return lin_2DPS3_stiffness(rec, material_values(rec, routine), nullptr);
    case ET_2DPS3:
        return lin_2DPS3_stiffness(rec, material_values(rec, routine), geometric_values(rec, 3, routine));
    // Same split as for the triangles: null geometric values here, four requested for the two
    // types below.
    case ET_AXSOL4:
    case ET_2DPN4:
        return lin_2DPS4_stiffness(rec, material_values(rec, routine), nullptr);
    case ET_2DPS4:
    case ET_2DPSO4:
        return lin_2DPS4_stiffness(rec, material_values(rec, routine), geometric_values(rec, 4, routine));
    case ET_2DPS8:
        return lin_2DPS8_stiffness(rec, material_values(rec, routine), geometric_values(rec, 8, routine));
    case ET_3DSOL4:
        return lin_3DSOL4_stiffness(rec, material_values(rec, routine));
    case ET_3DSOL6:
        return lin_3DSOL6_stiffness(rec, material_values(rec, routine));
    case ET_3DSOL8:
        // An element stored as ET_3DSOL8 can still be sent to the 3DSOL8T routine. The choice is
        // made per element from its record, so code that must match this stiffness has to apply
        // the same test and not rely on the type code alone.
        if (hexa_takes_3DSOL8T(rec))
            return lin_3DSOL8T_stiffness(rec, material_values(rec, routine));
        return lin_3DSOL8_stiffness(rec, material_values(rec, routine));
    case ET_3DSOL8T:
        return lin_3DSOL8T_stiffness(rec, material_values(rec, routine));
    case ET_3DSOL20:
        return lin_3DSOL20_stiffness(rec, material_values(rec, routine), nullptr);
    case ET_3DSOL15:
        return lin_3DSOL15_stiffness(rec, material_values(rec, routine), nullptr);
    // The springs reverse the solids' pattern: the material pointer is null and 17 is passed for
    // the geometric values.
    case ET_3DSPTRAN:
        return lin_3DSPTRAN_stiffness(rec, nullptr, geometric_values(rec, 17, routine));
    case ET_3DSPROT:
        return lin_3DSPROT_stiffness(rec, nullptr, geometric_values(rec, 17, routine));
    // Nothing is returned after this call, so the function relies on stop_with_error not coming
    // back. A new type needs its own case above.
    default:
        stop_with_error("not implemented element type found");
    }
}

packed_element_matrix form_geoNL_stiffness(std::int64_t ielem, int flag)
{
    static const char *const routine = "form_geoNL_stiffness";
    const element_record rec = element_record_of(ielem);
    const ElementModel &m = element_model;
    // Coordinates and displacements are taken from element_model at the time of the call, so both
    // must already hold the state the matrix is wanted for.
    const double *coords = m.current_coordinates;
    const double *disps = m.current_displacements;
    const std::int32_t d = m.coordinates_per_node;
    switch (rec.type_code()) {
    case ET_2DPS4:
        return form_stiffness_geoNL_2DPS4(rec, coords, disps, d, material_values(rec, routine),
                                          geometric_values(rec, 4, routine), flag);
    case ET_2DPS8:
        return form_stiffness_geoNL_2DPS8(rec, coords, disps, d, material_values(rec, routine),
                                          geometric_values(rec, 8, routine), flag);
    // Both quadratic solids receive null for the argument after the displacements and for the
    // geometric values, and a fixed 0 after flag; only flag is passed through from the caller.
    case ET_3DSOL20:
        return form_stiffness_geoNL_3DSOL20(rec, coords, disps, nullptr, d, material_values(rec, routine), nullptr,
                                            flag, 0);
    case ET_3DSOL15:
        return form_stiffness_geoNL_3DSOL15(rec, coords, disps, nullptr, d, material_values(rec, routine), nullptr,
                                            flag, 0);
    // The served set is smaller than in form_lin_stiffness: a shell, beam, truss or spring element
    // that has a linear stiffness ends the run here.
    default:
        stop_with_error("not implemented element type found for nonlinear analysis");
    }
}

// Most cases hand the current coordinates and the base stress table to a snd_ routine, with kind
// passed on unchanged.
packed_element_matrix form_nl_stiffness(std::int64_t ielem, int kind)
{
    static const char *const routine = "form_nl_stiffness";
    const element_record rec = element_record_of(ielem);
    const ElementModel &m = element_model;
    const double *coords = m.current_coordinates;
    // The table pointer is forwarded without a test, so whether it may be null is for the
    // receiving routine to decide.
    const base_stress_table *base = m.base_stresses;
    const std::int32_t d = m.coordinates_per_node;
    switch (rec.type_code()) {
    // The exception in this switch: it takes the current displacements instead of the base
    // stresses and calls the same routine as form_geoNL_stiffness, with kind in the place of flag.
    // A change to that routine's flag values therefore affects both entry points.
    case ET_2DPS4:
        return form_stiffness_geoNL_2DPS4(rec, coords, m.current_displacements, d, material_values(rec, routine),
                                          geometric_values(rec, 4, routine), kind);
    case ET_3DSH3:
        return snd_3DSH3_stiffness(rec, coords, base, d, material_values(rec, routine),
                                   geometric_values(rec, 3, routine), kind);
    case ET_3DSH4:
        return snd_3DSH4_stiffness(rec, coords, base, d, material_values(rec, routine),
                                   geometric_values(rec, 4, routine), kind);
    case ET_3DBEAM:
        return snd_3DBEAM_stiffness(rec, coords, base, d, material_values(rec, routine),
                                    geometric_values(rec, 6, routine), kind);
    case ET_3DTRUSS:
        return snd_3DTRUSS_stiffness(rec, coords, base, d, material_values(rec, routine),
                                     geometric_values(rec, 1, routine), kind);
    // As in the linear switch, the springs get a null material pointer, so no material lookup is
    // made for them.
    case ET_3DSPTRAN:
        return snd_3DSPTRAN_stiffness(rec, coords, base, d, nullptr, geometric_values(rec, 17, routine), kind);
    case ET_3DSPROT:
        return snd_3DSPROT_stiffness(rec, coords, base, d, nullptr, geometric_values(rec, 17, routine), kind);
    // Being served by one of the other two switches is no guarantee here: ET_2DPS8 and the
    // quadratic solids are accepted by form_geoNL_stiffness but stop at this point, as do the
    // plane beam and plane truss.
    default:
        stop_with_error("not implemented element type found for nonlinear analysis");
    }
}
