// solver/analyses/eigen_drivers.h — the drivers of the eigenvalue analysis
// types: natural frequencies and mass-normalised mode shapes, optionally
// about the shift of the input file SHIFT, optionally followed by the
// Sturm sequence check that tells whether eigenvalues were missed.
//
//   301  dynamic_newrun(job, 0, 0, 1)
//   302  dynamic_newrun(job, 0, 1, 1)   shift
//   303  dynamic_newrun(job, 1, 0, 1)   Sturm check
//   304  dynamic_newrun(job, 1, 1, 1)   shift and Sturm check
//   305  run_subspace_only(job, 0, 0)   iteration on an earlier run's factor
//   2301 run_eigen_base_structure(job, 0, 0, 1)
//
// The drivers order the phases (input check, renumbering, skyline set-up,
// lumped mass, shift, factorisation, subspace iteration, mode-shape
// deflections, clean-up, Sturm check, job file stamps); the numerical work
// is in subspace_iteration.h and the equation solvers.  Solver flags 0
// (skyline), 1 and 2 (dense in core) run; they need GLV[9] = 4, so that the
// set-up writes the stiffness diagonal KDIAG.  The stamps carry "TRAVO
// solvix" and "15.02b" and are written only for a job with a job file.
#pragma once

#include <cstdint>
#include <vector>

// dynamic_newrun: types 301 to 304 by the flags of the table above.
// Solver flags 0, 1 and 2: "-cmif" stops before any set-up with "option
// -cmif not supported for this solver type"; after an unshifted
// factorisation with solver 0 it records the factor (origin eigenvalue) for
// type 305.  Solver flag 100: the compact set-up and mass, then a shift
// (302, 304) stops with "shifting not yet implemented for solver '-s100'"
// before the factorisation; otherwise run_sparse_frequencies (the Sturm
// flag is not used), with "-cmif" keeping the result vectors and writing
// the mode inertia forces MIF<k>.  Solver flag 10 stops with "not
// implemented", any other with "wrong solver in 'dynamic_newrun'".
void dynamic_newrun(const char *job, std::int32_t sturm, std::int32_t shift, std::int32_t renumber);

// run_sparse_frequencies: the frequency run on the sparse factor.  With
// build: input check unless "-nc", renumbering (renumber 1), the compact
// set-up of COMP_K (result kind passed on), the lumped mass, a shift flag 1
// stopping with "shifting not yet implemented for solver '-s100'", the
// factorisation of COMP_K and, for a job with a job file, its factor record
// (origin eigenvalue, covering MASS).  Without build the stiff folder must
// hold such a record of the current set-up, else the run stops with "no
// current sparse factor of an eigenvalue run: run analysis type 6001 or
// 6011 (or 301 with -s100) first".  Then SubspaceIterateLinearDynamic, the
// stiffness stamp, the mode-shape deflections unless "-ndp",
// CleanupResults(cleanup_type) and the result stamp.  An in-memory job
// stops at once with "inline job not yet supported for
// SubspaceIterateLinearDynamic".
void run_sparse_frequencies(const char *job, bool build, std::int32_t renumber, std::int32_t result_kind,
                            std::int32_t shift, std::int32_t cleanup_type);

// run_subspace_only: type 305, a new iteration with the skyline factor an
// earlier run left (second argument not read; the iteration is always
// unshifted).  Before the partition table is read it stops unless "-s" is
// 0, the stiff folder holds a record of a solver-0 factor of the unshifted
// linear stiffness (left by type 301 or 2301, or by the linear static
// types 1 and 3: the same matrix of the same set-up), and the model is
// still the one of that set-up; after it, unless the factor files are
// still those of the record.  The mode-shape deflections are always
// written ("-ndp" is not read).
void run_subspace_only(const char *job, std::int32_t unused, std::int32_t shift);

// run_eigen_base_structure: type 2301.  Any solver flag but 100 runs type
// 301 (its messages and stops included).  Solver flag 100 gives the
// frequencies of the structure prestressed by load case 1 of the preceding
// linear static run: input check unless "-nc", renumbering (renumber 1),
// linbresults\loadcase1 with DEFLLINSTRUCT and BASESTRLINSTRUCT (kind 41,
// a settings record that only marks the load case), the compact set-up of
// K + K_G into COMP_K, the lumped mass, the factor of COMP_K (no factor
// record is written), SubspaceIterateLinearDynamic, then the stamps, the
// mode-shape deflections unless "-ndp", the clean-up of the result vectors
// and, with "-cmif" (which keeps them), the inertia forces MIF<k>.  An
// in-memory job stops at once with "inline option not yet supported".
void run_eigen_base_structure(const char *job, std::int32_t unused1, std::int32_t unused2,
                              std::int32_t renumber);

// helpshift_global_k: K(i, i) -= sigma m_i in the skyline store for the
// sigma of SHIFT (read_shift_value; "invalid shift value").  Returns 0.
int helpshift_global_k(const char *job);

// sturm_check_report: counts the negative pivots c of DIAG_STU against k =
// GLV[12] and prints "No eigenvalue is missing up to the first <c>." or
// "<c - k> eigenvalues are missing, the lowest  <c> values have been
// checked".  GLV[2] = 0 stops with "No freedoms found for this job !!".
// Returns 0.
int sturm_check_report(const char *job);

// read_sturm_kdiag: the n Sturm pivots [1 .. n] of DIAG_STU (stiff folder,
// big-endian).  A short file stops with "data read error, subroutine
// 'read_sturm_kdiag'".
std::vector<double> read_sturm_kdiag(const char *job, std::int32_t n);

