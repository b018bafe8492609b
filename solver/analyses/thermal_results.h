// solver/analyses/thermal_results.h — the results of a thermal solution in
// "thres": node temperatures, the heat flows of the prescribed temperatures
// and the convective heat flows, all by model node number, big-endian and
// headerless.
//
//   TPLOT     per load case GLV[1] float64: the temperature of nodes 1 ..
//             GLV[1] (0 for a node without a heat freedom)
//   QCONV     per load case GLV[1] float64: the convective heat flow at the
//             nodes of the BOUND2, SURF4 and SURF3 elements (positive: heat
//             leaving the body into the fluid), 0 elsewhere
//   PRD_REAC  int32 count of prescribed nodes, then per load case, for each
//             prescribed node in ascending order, int32 node and float64
//             flow P (0.99999 T - Tp), P its penalty (PRDST): the heat
//             leaving the body there; only when GLV[38] > 0 and PRDST holds
//             entries (else a PRD_REAC of an earlier run is removed)
//   FREELIST  the thermal free list of "thstiff" (kind 4)
// A transient run treats load case 1 only and copies TPLOT over TEMPST of
// "thincr", the start of its next step.
#pragma once

#include <cstdint>
#include <vector>

// Returns 0.  Stops: "Unexpected error with prescribed temperatures--program
// stopped" when TPRESD<lc> holds another count than GLV[38]; "Unexpected
// error found with prescribed temperatures--program stopped" when a
// prescribed node has no value (none, or one of 1e19 or more) in the load
// case.
int thermal_results(const char *job, int transient);

// flows[1 .. GLV[1]] += the convective heat flows of load case lc, from the
// node temperatures temperatures[1 .. GLV[1]] (by model node).  A node of a
// convective element without a fluid temperature stops with the message of
// the load vectors ("Fluid temperature not defined for convective edge" or
// "... surface").
void convective_heat_flows(double *flows, const double *temperatures, const char *job, std::int32_t lc);

// The element vector of one convective element from the differences T - Tf
// at its nodes (see thermal_convection.h); another type name stops with
// "not implemented element type found (1)".
void convective_flow_element(double *vector, int count, const double *gp, const char *type_name, const double *x,
                             const double *y, const double *z, const double *tf, const double *temperatures,
                             int axisymmetric);

// The fluid temperatures of TFLUID<lc> by model node 1 .. nodes, 1e20 above
// the file's highest node.
std::vector<double> read_fluid_temps_padded(std::int32_t nodes, const char *job, std::int32_t lc);
