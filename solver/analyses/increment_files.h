// solver/analyses/increment_files.h — the state of a nonlinear load case
// between its equilibrium iterations, in files of incr/loadcase<lc>, and
// the displacements of its output levels in nlresults/loadcase<lc>.
//
// Node-wise vectors run over the nodes 1 .. GLV[1] in model order (used or
// not), freedom-wise ones over the equations 1 .. n (n = first value of
// KCOLS).  All are headerless big-endian float64 streams, read and written
// whole in one transfer:
//   COORT       d per node (d = 2 for GLV[24] 1 or 2, else 3), marker values
//               of nodes without coordinates kept
//   DEFLT       total deflections, 6 per node (ux uy uz rx ry rz)
//   DEFLTMINUS  DEFLT at the end of the previous increment
//   DELTA_U     the correction of the last iteration, 6 per node
//   ILOADS      internal forces, n values
//   NORM_U0     text "%.10e\n%.10e": scale and norm of the first correction
//               of the running increment
// Every routine refuses an in-memory job with "inline option not yet
// supported".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Path of key in incr/loadcase<lc> (the folder is made first when make_dir).
std::string incr_path(const char *job, std::int32_t lc, const char *key, bool make_dir = false);

// count doubles of the file, one read; a missing or short file stops with
// "can't open %s" or "Error reading file '%s'" named routine.
std::vector<double> read_vector_file(const std::string &path, std::int64_t count, const char *routine);
// v[0 .. count - 1] as the whole file, one write.
void write_vector_file(const std::string &path, const double *v, std::int64_t count, const char *routine);

// Number of equations: the first value of KCOLS.
std::int32_t equation_count(const char *job);

int write_initial_coort(const char *job, std::int32_t lc);
int write_zero_deflt(const char *job, std::int32_t lc);
int write_zero_iloads(const char *job, std::int32_t lc);
int copy_deflt_to_defltminus(const char *job, std::int32_t lc);
int write_delta_u(const char *job, std::int32_t lc);
// COORT += the translations of DELTA_U; nodes without coordinates (a value
// at or above kNoCoordinateBound) keep theirs.  Returns 1, leaving COORT as it
// was, when a node with coordinates would get a coordinate that is not
// finite or not below kNoCoordinateBound in magnitude (a diverging iteration),
// else 0.
int add_delta_u_to_coort(const char *job, std::int32_t lc);
int add_delta_u_to_deflt(const char *job, std::int32_t lc);
// Mode 1: NORM_U0 from DELTA_U ("All deflections are zero !" for a zero
// correction), prints 1.0 and returns 0.  Other modes: prints the norm of
// DELTA_U over the stored one and returns 1 when it is below "-nrtol".
int convergence_parameter(const char *job, std::int32_t lc, std::int32_t mode);
// DEFPLOT level `level` of `level_count` (file kind 6, created at level 1)
// and the next slot of DISPLS of nlresults (created anew at level 1).
int write_level_displacements(const char *job, std::int32_t lc, std::int32_t level, std::int32_t level_count);
