// solver/analyses/nonlinear_driver.h — one geometrically nonlinear load
// case under load control (analysis types 1001 to 1004).
//
// The load factor grows from increment to increment (load_step_control.h);
// every increment applies lambda times the reference loads ELOADS0 (or the
// follower loads ELOADSF0 rebuilt on the current geometry with "-prf" 2)
// and restores equilibrium by Newton-Raphson iterations on the tangent of
// the current geometry: iteration kind 1 sets up and factorises it in
// every iteration, kind 2 only in the first iteration of an increment.
// An iteration solves K du = ELOADST - ILOADS, adds du to COORT and DEFLT
// and assembles the internal forces ILOADS of the new state; the increment
// has converged when |du| / |du of its first iteration| < "-nrtol" (at
// least two iterations).  A converged increment records the determinant of
// its factor, the stiffness parameter and a deflection-log row, and an
// increment ending on an output level writes that level's DEFPLOT and
// DISPLS.  With the stability flag (1002, 1004) every converged increment
// is followed by the buckling analysis of its state (stability_check_step
// with "-nev" multipliers, full_buckling.h); the critical load factor of
// the lowest positive multiplier caps the next step, and ITERINFO records
// the eigenvalue count and the increment's load factor.  A failure in the
// check (a non-positive pivot of the linear part, the subspace step bound,
// more vectors than equations) stops the run.  At the end the stresses of the levels are recovered ("-stype").
//
// The load case ends softly (the end steps run, the levels reached keep
// their results) at a non-positive pivot of the tangent, after
// kIterationBound iterations of one increment without convergence, before
// increment kIncrementBound + 1, and at a correction that would carry a
// coordinate out of the finite range below the marker of nodes without
// coordinates (a fast-diverging iteration, "the iterations diverge in
// loadcase %d, increment %d (load factor=%f): end of the loadcase"); the
// last three print a line naming the load case, the increment and its load
// factor (and the bound).
#pragma once

#include <cstdint>

inline constexpr std::int32_t kIterationBound = 200;
inline constexpr std::int32_t kIncrementBound = 10000;

// Seconds of the last load case run, summed over its iterations: the
// set-ups and factorisations of the tangent, the substitutions, the
// internal forces, and the rest of the increments (load factors and scaled
// loads, residuals, increment files, norms, determinants, logs and level
// displacements; with the stability flag also the checks).  For the
// benchmark.
struct NonlinearTimes {
    std::int32_t increments = 0;   // converged
    std::int32_t iterations = 0;
    double setups = 0.0;
    double factorisations = 0.0;
    double substitutions = 0.0;
    double internal_forces = 0.0;
    double rest = 0.0;
};
extern NonlinearTimes nonlinear_times;

// stability flag 0 (types 1001, 1003) or 1 (1002, 1004), iteration kind 1
// or 2, set-up kind 3.  Stops: "-ji"
// with "inline option not yet supported", "loadcase %d is not defined (max
// number possible=%d)", "number of eigenvalues too high" ("-nev" above
// 1000), "Wrong prf option" ("-prf" above 2), all before any file is
// written.  A load case without external loads is skipped with "No
// external loads defined for Loadcase %d\n".  Returns 0.
int run_nonlinear_loadcase(const char *job, std::int32_t lc, std::int32_t stability, std::int32_t iteration_kind,
                           std::int32_t setup_kind);
