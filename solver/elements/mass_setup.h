// solver/elements/mass_setup.h — the lumped (diagonal) mass vector of a job
// for the eigenvalue, response-spectrum and rotor analyses: element masses of
// all groups plus the nodal masses of the input, one value per equation,
// stored as MASS of the "stiff" folder (or in memjob slots 203/204 with
// "-ji").
//
// Public: setup_mass, create_mass_file, assemble_element_masses, ma_element,
// add_nodal_masses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "solver/frame/work_files.h"

// setup_mass: builds and stores the mass vector of the job (folder path job).
// Reads GLV into run_context.glv (GLV 1 highest node, GLV 2 equations n,
// GLV 24 dimension, GLV 26 nodal masses present), the free list of "stiff"
// and the renumbering table.  MASS: n big-endian float64, no header,
// pre-sized with zeros before the assembly.  "-ji": a new 1-based vector of
// n + 1 doubles in slot 204 (a vector stored there before is freed) and n in
// slot 203; no file.  Every failure stops the run.  Returns 0.
int setup_mass(const char *job);

// create_mass_file: creates the file of key in the "stiff" folder ("w+b"),
// fills it with n zero doubles and rewinds it.  A short write closes and
// removes the file and stops with "not enough disc space for mass file".
std::FILE *create_mass_file(std::int64_t n, const char *job, const char *key);

// assemble_element_masses: adds the lumped masses of every element of every
// group into mass[1..n] (n = GLV 2) by the element's equation numbers.
// freelist [1..highest_node] and renumbering [1..highest_node] (input to
// internal node numbers) as setup_mass read them; not owned.  Auxiliary
// groups are skipped; a type name without a table row stops with "undefined
// element type".  Element data the masses cannot be formed from stops the
// run naming element and group: an input node outside 1 .. highest node
// ("refers to undefined node %d"), a material or geometric number whose
// values are not there, an equation beyond n.
void assemble_element_masses(double *mass, const char *job, std::int32_t highest_node,
                             const FreelistEntry *freelist, const std::vector<std::int32_t> &renumbering);

// ma_element: the element mass vector m[1..element freedoms] of one element
// of type type_name by its type's mass routine; *success 1 when the element
// contributes, 0 when it is massless.  nodes[1..] internal node numbers
// (3DBEAM: the orientation node third); MP, GP the element's values or null;
// coords node_coordinates [1..nnode*d].  Rules, in this order:
//   - 2DPSO4 has no mass routine (its third material value is not a
//     density): "not implemented element type found";
//   - no material: the springs 3DSPTRAN and 3DSPROT (which read none) are
//     massless; a type with a mass routine stops with "Element %d of group
//     %d has no material values ('ma_element')"; any other type stops with
//     "not implemented element type found";
//   - density MP[2] exactly 0: massless;
//   - a type without a mass routine: "not implemented element type found";
//   - a type that reads geometric values and has none: "Element %d of group
//     %d has no geometric values ('ma_element')"; a node outside 1 .. nnode
//     or without coordinates: "Element %d of group %d refers to node %d
//     without coordinates ('ma_element')"; a thickness of a shell, 2DPS3 or
//     2DPS4 not above 0: "Element %d of group %d has a thickness not above 0
//     ('ma_element')", or not finite: "... has a thickness that is not
//     finite ('ma_element')";
//   - a four-node plane or axisymmetric element, 3DSOL8, 3DSOL8T or 3DSOL6
//     whose det J changes sign between its mass points: "Jacobian
//     determinant changes sign between the integration points, group %d,
//     element %d 'ma_element'".
// Returns 0.
int ma_element(double *m, std::int32_t *success, const std::int32_t *nodes, const double *MP, const double *GP,
               const char *type_name, const double *coords, std::int32_t d, std::int64_t nnode,
               std::int32_t group, std::int32_t element);

// The number of geometric values the mass routine of type code reads (0 for
// types whose mass needs none or that have no mass routine).
int mass_geometric_count(std::int32_t code);

// add_nodal_masses: adds the nodal masses of the input (NMASS, or with "-ji"
// the table of slots 175/176) into mass[1..]: (m, m, m, Jx, Jy, Jz) at ux ..
// rz of the node, the third value 0 in plane and axisymmetric jobs (GLV 24
// 1 or 2).  A node beyond highest_node, or a nonzero value at a freedom the
// node does not carry, is reported ("node %ld not defined -- mass ignored",
// "node %ld freedom '%s' not defined -- mass ignored", the axisymmetric
// freedom names when axisymmetric is 1) and skipped.
void add_nodal_masses(double *mass, const char *job, std::int32_t axisymmetric, std::int32_t highest_node,
                      const FreelistEntry *freelist, const std::vector<std::int32_t> &renumbering);
