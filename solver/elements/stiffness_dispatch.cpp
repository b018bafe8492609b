// solver/elements/stiffness_dispatch.cpp — form_lin_stiffness and
// form_geoNL_stiffness: one switch on the type code each, one case line per
// served type, and a default that stops.  Property values are resolved here,
// per case, so that every gather routine receives valid value pointers: a
// type that reads no material (the springs) or no geometric values (the
// linear solids) is simply not asked for them.
#include "solver/elements/stiffness_dispatch.h"

#include "solver/elements/beams.h"
#include "solver/elements/element_types.h"
#include "solver/elements/hexa_solids.h"
#include "solver/elements/plane8_element.h"
#include "solver/elements/plane_elements.h"
#include "solver/elements/quadratic_solids.h"
#include "solver/elements/shells.h"
#include "solver/elements/tetra_wedge_solids.h"
#include "solver/elements/trusses_springs.h"
#include "solver/frame/messages.h"

packed_element_matrix form_lin_stiffness(std::int64_t ielem)
{
    static const char *const routine = "form_lin_stiffness";
    const element_record rec = element_record_of(ielem);
    switch (rec.type_code()) {
    case ET_2DBEAM:
        return lin_BEAM_stiffness(rec, material_values(rec, routine), geometric_values(rec, 3, routine));
    case ET_3DBEAM:
        return lin_BEAM_stiffness(rec, material_values(rec, routine), geometric_values(rec, 6, routine));
    case ET_2DTRUSS:
    case ET_3DTRUSS:
        return lin_TRUSS_stiffness(rec, material_values(rec, routine), geometric_values(rec, 1, routine));
    case ET_3DSH3:
        return lin_3DSH3_stiffness(rec, material_values(rec, routine), geometric_values(rec, 3, routine));
    case ET_3DSH4:
        return lin_3DSH4_stiffness(rec, material_values(rec, routine), geometric_values(rec, 4, routine));
    case ET_AXSOL3:
    case ET_2DPN3:
        return lin_2DPS3_stiffness(rec, material_values(rec, routine), nullptr);
    case ET_2DPS3:
        return lin_2DPS3_stiffness(rec, material_values(rec, routine), geometric_values(rec, 3, routine));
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
        if (hexa_takes_3DSOL8T(rec))
            return lin_3DSOL8T_stiffness(rec, material_values(rec, routine));
        return lin_3DSOL8_stiffness(rec, material_values(rec, routine));
    case ET_3DSOL8T:
        return lin_3DSOL8T_stiffness(rec, material_values(rec, routine));
    case ET_3DSOL20:
        return lin_3DSOL20_stiffness(rec, material_values(rec, routine), nullptr);
    case ET_3DSOL15:
        return lin_3DSOL15_stiffness(rec, material_values(rec, routine), nullptr);
    case ET_3DSPTRAN:
        return lin_3DSPTRAN_stiffness(rec, nullptr, geometric_values(rec, 17, routine));
    case ET_3DSPROT:
        return lin_3DSPROT_stiffness(rec, nullptr, geometric_values(rec, 17, routine));
    default:
        stop_with_error("not implemented element type found");
    }
}

packed_element_matrix form_geoNL_stiffness(std::int64_t ielem, int flag)
{
    const element_record rec = element_record_of(ielem);
    (void)flag;   // handed to the routines of the types served here
    switch (rec.type_code()) {
    // Types with a large-deformation routine are served by one case line
    // each, with element_model.current_coordinates, current_displacements
    // and coordinates_per_node.
    default:
        stop_with_error("not implemented element type found for nonlinear analysis");
    }
}
