// solver/loads/idl_loads.h — the dispatcher of the imposed length changes
// (IDL) of trusses: the nodal forces a bar needs to undergo a prescribed
// change of its length (the kernels idl_2DTRUSS and idl_3DTRUSS of the
// element library, trusses_springs.h).  The assembler is
// assemble_idl_loads (element_load_assembly.h).
#pragma once

#include <cstdint>

// idl_element: the vector of one truss of type type_name with the length
// change dl (positive: longer).  nodes: internal node numbers [1..2]; MP,
// GP the element's values or null; coords the node coordinates in internal
// order, d per node.  *flag becomes 1 when v holds the vector, 0 for dl of
// exactly 0 or an element without material or geometric values.  A type
// other than 2DTRUSS and 3DTRUSS stops with "not implemented element type
// found".
void idl_element(double *v, std::int32_t *flag, const std::int32_t *nodes, const double *MP, const double *GP,
                 const char *type_name, const double *coords, std::int32_t d, double dl);
