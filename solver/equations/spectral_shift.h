// solver/equations/spectral_shift.h — services around the skyline
// stiffness: the lumped mass vector, the spectral shift K - sigma M placed
// in a gap of an earlier run's eigenvalues (for the Sturm check), and the
// display matrix of largest magnitudes ("-cdm", file M_DISPLAY).
#pragma once

#include <cstdint>
#include <vector>

#include "solver/equations/dense_matrix.h"
#include "solver/equations/skyline_store.h"

// The lumped masses of the n equations, 1-based (MASS of the stiff folder,
// big-endian; inline: memjob slot 204).  A short file stops with "data read
// error, subroutine 'read_mass'".
std::vector<double> read_mass(const char *job, std::int32_t n);

// sigma = 1.01 lambda_k for the first k >= GLV[8] after which the 1 % bands
// of the eigenvalues leave a gap (k = GLV[11] when none does); sets GLV[12]
// = k in run_context.glv and in the job's global variables.  eigenvalues
// are the GLV[11] values of the earlier run, 1-based, ascending.
double choose_spectral_shift_values(const double *eigenvalues, std::int32_t count, std::int32_t wanted,
                                    std::int32_t *k);
double choose_spectral_shift(const char *job);

// K(j, j) -= sigma M(j) for every equation, block by block through store
// (one read and one write per block of the "-m" budget).
void shift_skyline_diagonal(SkylineStore &store, const std::int32_t *kcols, std::int32_t n,
                            const std::vector<double> &mass, double sigma, std::int64_t budget);
void shift_global_k(const std::int32_t *kcols, std::int32_t n, const char *job, double sigma);
void apply_spectral_shift(const std::int32_t *kcols, std::int32_t n, const char *job);

// The d x d grid of max |K(r, j)| over the cells of h = n / d equations
// (both triangles), filled block by block from store.
void read_stiffness_matrix_to_display_matrix(SkylineStore &store, DenseMatrix &display, const std::int32_t *kcols,
                                             std::int32_t n, std::int32_t memory_mb);

// Writes M_DISPLAY (stiff folder, little-endian: int32 d, int32 d, d x d
// doubles row by row) with d = "-cdm" lowered to n.
void make_display_matrix(const char *job, std::int32_t memory_mb);
