// solver/equations/iterative_setup.h — the set-up of the iterative solver
// ("-s10"): freedom numbering, the linear stiffness in the compact store,
// supports and prescribed freedoms as diagonal penalties, the symmetric
// scaling A = S K S, the files COMP_K, SCALE and BAND_COMP_K and the
// preconditioner COMP_P.
//
// A diagonal that is not positive after the penalties (a free freedom
// without stiffness, such as a plane truss out of its plane) stops before
// the scaling, naming the equation, the freedom and the input node, for
// every MatrixScaleType: type 2 would scale by infinity or NaN, and type 1
// would iterate on a singular matrix to the iteration limit.
//
// In an in-memory job ("-ji") COMP_K goes to the memjob slots and every
// other file to the stiff folder; the preconditioners that read COMP_K as a
// file then stop with "can't open %s", and the solution stops for want of
// a load file: the iterative road needs the job on disk.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/equations/compact_matrix.h"

// Runs the set-up (the linear one only: another set-up part stops with
// "unexpected error 1, 'setup_iter'"); "-ss" stops with "program stopped"
// after the capacity estimate.  Drops the set-up and factor records first
// and writes the set-up record at the end of its model files (file jobs);
// keeps the report figures in cg_report_figures and appends them to
// CG_ITER.TXT.  Returns 0.
int setup_iter(const char *job);

// s[1 .. n]: all 1 for type 1, 1 / sqrt(a_ii) for type 2; any other type
// stops with "wrong ScaleType".
std::vector<double> make_scale_vector(const CompactMatrix &a, std::int32_t scale_type);

// a_ij := s_i a_ij s_j for every stored entry (the diagonal times s_i^2).
// A transposed list that names a row without its column stops with
// "unexpected error 'scale_compact_matrix'".
void scale_compact_matrix(CompactMatrix &a, const std::vector<double> &s);
