// solver/analyses/thermal_load_vectors.h — the right-hand sides of the heat
// equations and the penalties that hold prescribed temperatures.
//
// Prescribed temperatures stay in the system: the set-up marks their
// freedoms 3 in the free list (collect_prescribed_temps, from load case 1
// for every load case of the run), multiplies their diagonal by 100000
// while the blocks are assembled (apply_prescribed_penalties; the penalty
// is 100000 itself where the diagonal is 1e-10 or less) and stores the
// list as PRDST of "thstiff": int32 count, then per entry int32 equation
// and float64 penalty, big-endian, ascending by equation.  A load case then
// adds value x penalty at each prescribed equation, the film terms of its
// fluid temperatures at BOUND2, SURF4 and SURF3 elements, and its nodal
// fluxes.  LOADS of "thstiff" holds one slot of n big-endian doubles per
// thermal load case (n the first int32 of the thermal KCOLS); a transient
// step writes one slot: capacity x previous temperatures plus the terms of
// load case 1.
//
// Prescribed values of 1e19 or more count as no value.  Thermal load index
// bytes: 0 prescribed temperatures (TPRESD), 1 fluid temperatures (TFLUID),
// 3 nodal fluxes (NFLUX).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "solver/frame/work_files.h"

// Record 0 holds the count in equation; records 1 .. count the entries.
struct ThermalPrescribedEntry {
    std::int32_t equation = 0;
    double penalty = 0.0;
};
using ThermalPrescribedList = std::vector<ThermalPrescribedEntry>;   // empty: no list

// The prescribed list of TPRESD1 (none when prescribed_nodes, GLV[38], is
// 0): every entry with a value marks its node's temperature 3 in freelist
// (by internal node) and adds its equation; a node without a heat freedom
// gets "node <n>' not defined -- prescribed temperature ignored", a node
// marked before "node <n>' prescribed more than once -- first value taken,
// additional values ignored ".  A count other than GLV[38] stops with
// "Unexpected error with prescribed temperatures--program stopped".
ThermalPrescribedList collect_prescribed_temps(std::int32_t prescribed_nodes, const char *job,
                                               std::vector<FreelistEntry> &freelist,
                                               const std::vector<std::int32_t> &renumbering, std::int32_t nodes);

// The penalties of the list's equations in first .. last on the block's
// diagonals (column c's diagonal at block[offsets[c - first + 1]]).
void apply_prescribed_penalties(ThermalPrescribedList &list, double *block, const std::int64_t *offsets,
                                std::int32_t first, std::int32_t last);

// PRDST of "thstiff" ("wb"); without a list only the count 0.
void write_th_prdst(const char *job, const ThermalPrescribedList &list);

// The tables a load case reads besides its own files.
struct ThermalLoadTables {
    std::int32_t n = 0;                        // heat equations
    std::int32_t nodes = 0;                    // GLV[1]
    std::int32_t prescribed_nodes = 0;         // GLV[38]
    std::vector<FreelistEntry> freelist;       // [1 .. nodes], internal order
    std::vector<std::int32_t> renumbering;     // [1 .. nodes]
};

// vector[1 .. n] += the prescribed-temperature terms of load case lc (a
// node listed twice with its first value).  Stops as
// collect_prescribed_temps for a count other than GLV[38]; reports a node
// without a prescribed freedom with "node <n>' prescribing not possible --
// ignored".
void prescribed_temp_loads(double *vector, std::int32_t lc, const char *job, const ThermalLoadTables &t);

// vector[1 .. n] += the film terms of the fluid temperatures of load case lc
// at every BOUND2, SURF4 and SURF3 element.  A fluid temperature above 1e19
// at one of their nodes stops with "Fluid temperature not defined for
// convective edge" (BOUND2) or "... convective surface" (SURF); an edge of
// zero length with "Boundary element with zero length!!".
void convection_loads(double *vector, std::int32_t lc, const char *job, const ThermalLoadTables &t);

// The element vector of one convective element (type_name "BOUND2",
// "SURF4" or "SURF3"; any other stops with "not implemented element type
// found") at its nodes: x, y, z [1 .. count] (z null for BOUND2), gp its
// geometric values, tf the fluid temperatures of its nodes, axisymmetric
// for GLV[24] = 1.  vector is zeroed first; done is set at the end.
void convection_load_element(double *vector, int &done, int count, const double *gp, const char *type_name,
                             const double *x, const double *y, const double *z, const double *tf,
                             int axisymmetric);

// vector[1 .. n] += the nodal fluxes of load case lc.  A flux of 0 is
// skipped; one at a node without a heat freedom gets "node <n> freedom ' T'
// not defined -- concentrated flux ignored".
void flux_loads(double *vector, std::int32_t lc, const char *job, const ThermalLoadTables &t);

// The thermal load file of every thermal load case (steady runs): prints
// "\nErstellung des Lastvektors.\n" and per load case "lc: %ld finished\n".
// GLV[6] = 0 stops with "there are no loadcases for this job".  Returns 0.
int thermal_load_vectors(const char *job);

// The one vector of the next time step: capacity x TEMPST plus the terms of
// load case 1 (GLV[6] = 0 stops with "no loadcase 1 defined").  Returns 0.
int transient_load_vectors(const char *job);

// The key's file of "thstiff" opened "w+b" and filled with count zero
// doubles, rewound; when the zeros cannot be written it is closed and
// removed and the run stops with "not enough disc space for thermal load
// file".
std::FILE *create_thload_file(std::int64_t count, const char *job, const char *key);

// TEMPST of "thincr" (GLV[1] doubles by model node) placed by internal
// number [1 .. nodes]; read in one transfer, and a file with fewer values
// stops with "Error reading file '%s'" named 'read_tempst'.
std::vector<double> read_tempst(const std::vector<std::int32_t> &renumbering, std::int32_t nodes, const char *job);

// vector[i] += capacity[i] x temperature[i] for i = 1 .. n.
void add_capacity_times_temps(double *vector, const double *capacity, const double *temperature, std::int32_t n);

// The PRDST list of "thstiff" as stored ("rb"); a short file stops with
// "Error reading file '%s'" named 'read_th_prdst'.
ThermalPrescribedList read_th_prdst(const char *job);
