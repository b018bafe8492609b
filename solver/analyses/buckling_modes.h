// solver/analyses/buckling_modes.h — analysis type 2001 (the linear
// buckling factors and modes of a load case of an earlier linear static
// run) and the routines that carry one solution into the next: base
// stresses from element forces, full deflection vectors from compact
// deflection files, and the mode shapes as ASCII displacement files.
//
// Result kinds: 31 the solution of the same load case in
// linbresults\loadcase<lc> (second-order runs); 41 and 51 the linear static
// results of load case lc (results folder).
#pragma once

#include <cstdint>

#include "solver/frame/run_context.h"
#include "solver/frame/second_order_info.h"

// run_buckling_modes: type 2001 for load case lc.  Switches the spring law
// off for the run; reads SecondOrderInfo.txt (a reading error stops with
// the reader's message; an unlisted load case returns at once); "loadcase
// %d is not defined (max number possible=%d)"; a load case without loads
// prints "No external loads defined for Loadcase %d" and returns; "-nev"
// above 1000 stops with "number of eigenvalues too high"; GLV[18] :=
// min(GLV[2] / 2, "-nev").  Then DEFLLINSTRUCT and BASESTRLINSTRUCT (kind
// 51), COMP_KE and COMP_KG, the factor of COMP_KE, the buckling iteration,
// linbresults DEFPLOTB (the vector file removed) and DefMode<i>.txt for i
// = 1 .. GLV[18].  Returns 0.
int run_buckling_modes(const char *job, std::int32_t lc);

// CreateBaseStr: the base stresses of load case lc for the result kind from
// the element forces (per group by element type: bars and beams the two end
// normal forces, springs their whole force row, 3DSH3 and 3DSH4 three
// values per corner; auxiliary groups none), exception groups of record
// marked; zero_flag with kind 31 keeps zeros.  Written as BASESTR (31) or
// BASESTRLINSTRUCT (41, 51).  Stops: "Element type %s not yet implemented
// for 2nd order calculations", "unexpected error in 'CreateBaseStr'" (other
// kind).  Returns 0.
int CreateBaseStr(const char *job, std::int32_t lc, std::int32_t result_kind, std::int32_t zero_flag,
                  const SecondOrderInfo &record);

// CreateLinbDefl: six float64 per node 1 .. GLV[1] (big-endian) from the
// deflections of kind 31 (linbresults DEFPLOT, slot 1) or 41 / 51 (results
// DEFPLOT, slot lc), as DEFLT (31) or DEFLLINSTRUCT (41, 51); another kind
// stops with "unexpected error 1 in 'CreateLinbDefl'".  Returns 0.
int CreateLinbDefl(const char *job, std::int32_t lc, std::int32_t result_kind);

// CreateLinbNullDefl: DEFLT of zeros; only kind 31 ("unexpected error in
// 'CreateLinbNullDefl'").  Returns 0.
int CreateLinbNullDefl(const char *job, std::int32_t lc, std::int32_t result_kind);

// write_defmode_files: DefMode<i>.txt of linbresults\loadcase<lc> for i = 1
// .. glv[18]: the twelve header lines, then per node 1 .. glv[1] the
// number and ux, uy, uz of mode i with decimal commas.  Returns 0.
int write_defmode_files(const char *job, std::int32_t lc, const GLV &glv);
