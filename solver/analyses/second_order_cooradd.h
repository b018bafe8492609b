// solver/analyses/second_order_cooradd.h — analysis types 2102 and 2103:
// second-order runs by repeated first-order solutions on updated
// coordinates, under the control of the user's programs of type 2101
// (second_order.h: end states, IterInfo2ndStruct.txt, convergence).
//
// Every step sets up the elastic stiffness COMP_KE on coordinates made anew
// from the input coordinates plus the imperfections (whose files are read
// again, so a program may change them between steps); type 2102 (variant 1)
// also adds the deflections of the previous solution, type 2103 (variant 2)
// does not.  The base stresses are renewed in every step as well, so that
// the springs follow their law through the steps.  COOR0 keeps the
// coordinates of step 0; MP and GP are not copied and no buckling factor is
// computed.
#pragma once

#include <cstdint>
#include <vector>

#include "common/model_files.h"

// LinearStatic2ndOrderCooradd: load case lc of type 2102 (variant 1) or
// 2103 (variant 2); another variant stops with "unexpected error in
// 'LinearStatic2ndOrderCooradd'" before anything is read.  Otherwise the
// reading, the stops and the programs as in run_second_order.  Returns 0.
int LinearStatic2ndOrderCooradd(const char *job, std::int32_t lc, std::int32_t variant);

// add_deflections_to_coors: adds ux, uy (and uz when d is 3) of linbresults
// DEFLT (6 x GLV[1] big-endian float64) to the nodes 1 .. nodes of coords
// that have coordinates (x and y not above 1e19); rotations never move a
// node.  coords: nodes + 1 triples.  Returns 0.
int add_deflections_to_coors(const char *job, std::int32_t data_version, std::int32_t d, std::int32_t nodes,
                             std::vector<NodeTriple> &coords, std::int32_t lc);
