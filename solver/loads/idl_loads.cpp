// solver/loads/idl_loads.cpp — idl_element.
#include "solver/loads/idl_loads.h"

#include "solver/elements/element_types.h"
#include "solver/elements/trusses_springs.h"
#include "solver/frame/messages.h"
#include "solver/loads/element_load_assembly.h"

// Dispatches on type_name; v is written only by the kernel, which takes the geometric value GP[0],
// then the material value MP[0].
void idl_element(double *v, std::int32_t *flag, const std::int32_t *nodes, const double *MP, const double *GP,
                 const char *type_name, const double *coords, std::int32_t d, double dl)
{
    *flag = 0;
    // This test precedes the type switch, so dl of 0 returns quietly even for an unsupported type,
    // and v keeps its old contents.
    if (dl == 0.0 || !MP || !GP)
        return;
    double x[3], y[3], z[3];
    switch (eltype_code_from_name(type_name)) {
    case ET_2DTRUSS:
        // A plane truss has no z, so null skips it.
        gather_element_coordinates(nodes, 2, coords, d, x, y, nullptr);
        idl_2DTRUSS(v, x, y, GP[0], MP[0], dl);
        break;
    case ET_3DTRUSS:
        gather_element_coordinates(nodes, 2, coords, d, x, y, z);
        idl_3DTRUSS(v, x, y, z, GP[0], MP[0], dl);
        break;
    default:
        stop_with_error("not implemented element type found");
    }
    *flag = 1;
}
