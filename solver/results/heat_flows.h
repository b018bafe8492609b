// solver/results/heat_flows.h — the element heat flows q = -k grad T of a
// steady heat run, per group in the EFLX<g> files of "thres".
//
// Only 2DPS4 elements get values: qx, qy at node 1, node 2, node 3, node 4
// and the centre (ten doubles per element).  Every group whose type has a
// nonzero value count (num_heat_flow_values) gets its file pre-filled with
// zeros, values x elements x GLV[6] big-endian doubles, load case i in the
// slot at double offset (i - 1) x values x elements, element after element;
// groups of the other counted types keep their zero-filled file, which
// fixes the set of files by group number for the programs that open them.
// Reads TEMPS of "thres" and the thermal KCOLS and FREELIST of "thstiff";
// a file job only (the thermal free list reader refuses an in-memory job).
#pragma once

#include <cstdint>
#include <vector>

#include "common/model_files.h"
#include "solver/frame/work_files.h"

// Prints "\nBerechnung der Elementwaermestroeme:\n", creates the files and
// writes the values of every thermal load case; the other arguments are
// not read.  An element whose material number names no IDX1 row, or a row
// with fewer values than the conductivity needs, stops with "Element %d of
// group %d has no material values ('heat_flow_output')"; an element node
// outside 1 .. GLV[1] with "Element %d of group %d refers to undefined node
// %d".  Returns 0.
int heat_flow_output(const char *job, std::int32_t unused1, std::int32_t unused2);

// Values per element: 2DPS4, 2DPN4, AXSOL4 10; 2DPS3, 2DPN3, AXSOL3 8;
// 3DSOL8, 3DSOL8T 27; 3DSOL6 21; 3DSOL4 15; BOUND2, SURF3, SURF4, HSURF3,
// HSURF4, HSURF6, HSURF8, HLINE2, DUMMY 0.  Another name stops with
// "unknown element type found (2)".
std::int32_t num_heat_flow_values(const char *type_name);

// Creates EFLX<g> of every group with values x elements x load cases above
// 0, filled with zeros.
void write_heat_flow_file(std::int32_t groups, std::int32_t load_cases, const char *job);

// The values of a group's elements into values[1 .. 10 x elements]
// (element e from 10 (e - 1) + 1 on): the group must be of type 2DPS4, else the
// run stops with "not implemented element type found".  temps holds the
// load case's solution by heat equation, freelist and renumbering the
// thermal free list (internal order) and the renumbering table.
void heat_flow_group(double *values, const GroupHeader &header, const std::vector<ElementRow> &rows,
                     std::int32_t group, const double *temps, const std::vector<std::int32_t> &renumbering,
                     const FreelistEntry *freelist, std::int32_t nodes);

// The ten values of element `element` of group `group` from its row into
// values[1 .. 10]; its coordinates are centred (unless "-elst").
void heat_flow_element(double *values, const GroupHeader &header, const ElementRow &row, std::int32_t group,
                       std::int32_t element, const double *temps, const std::vector<std::int32_t> &renumbering,
                       const FreelistEntry *freelist, std::int32_t nodes);

// The kernel: bilinear quadrilateral, node 1 at (xi, eta) = (1, 1), node 2
// at (-1, 1), node 3 at (-1, -1), node 4 at (1, -1); at the points (1, 1),
// (-1, 1), (-1, -1), (1, -1), (0, 0) in this order values[2p - 1] = qx and
// values[2p] = qy with q = -k sum T_a grad N_a.  x, y, T: [1 .. 4].
// Returns 0, or -1 when det J vanishes at a point (the values are then not
// all formed).
int form_heat_flow_2DPS4(double *values, const double *x, const double *y, const double *T, double k);
