// solver/results/deflections.h — node deflections and support reactions
// from the solved vectors, and the removal of the raw vector files.
//
// disprot turns the vector slots of a result type (n equation values per
// load case, mode or level) into the compact deflection file of the
// DEFPLOT family and, for static displacements and modes, into the support
// and prescribed-displacement reactions computed from the penalties that
// the set-up stored in SUPST and PRDST.
#pragma once

#include <cstdint>

#include "solver/equations/penalties.h"

// Result types: 1 static (results\DISPLS), 2 modes (results\VECTORS),
// 3 nonlinear buckling modes of load case lc (VECTORSB_I), 4 (VECTORSB),
// 5 linear buckling modes (linbresults VECTORSB), 6 second-order
// displacements of load case lc (linbresults DISPLS).  Another type stops
// with "Unexpected error, 'disprot'".  Returns 0.
// A value of a node record that a float32 field cannot hold (not finite or
// beyond the float32 range) stops with "<what> %.3e in load case %ld at node
// %ld freedom '%s' beyond the range of the result files" ("vector" in place
// of "load case" for the mode and buckling types), what being
// "displacement", "support reaction" or "prescribed-displacement reaction".
// All records of a load case are computed before any is written.
int disprot(const char *job, std::int32_t lc, std::int32_t type);

// Checks the static displacements (results\DISPLS, or the inline slots) of
// all GLV[7] load cases before any result is written from them.  A NaN or
// infinite displacement stops with "non-finite displacement in load case %ld
// at node %ld freedom '%s' (equation %ld)", one beyond the float32 range of
// the result files with "displacement %.3e in load case %ld at node %ld
// freedom '%s' beyond the range of the result files", both named
// 'check_displacements'; DISPLS of a file job is removed first, so that no
// later step takes it for a solution.
void check_displacements(const char *job);

// The penalty lists of the stiff folder for n equations (inline SUPST:
// memjob slots 181 and 182); the null list when the file does not exist.
PenaltyList read_supst(const char *job, std::int32_t n);
PenaltyList read_prdst(const char *job, std::int32_t n);

// Deletes the vector file of a result type: 1 results\DISPLS, 2 results
// \VECTORS, 3 nlresults\loadcase<lc>\VECTORSB_I, 4 ...\VECTORSB, 5
// linbresults\loadcase<lc>\VECTORSB, 6 nlresults\loadcase<lc>\DISPLS, 7
// nothing (returns 7), 8 linbresults\loadcase<lc>\DISPLS; another type stops
// with "unexpected error, 'CleanupResults'".  A missing file is no error.
// Returns the delete result (0 deleted, -1 not there).
int CleanupResults(const char *job, std::int32_t lc, std::int32_t type);
