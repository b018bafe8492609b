// solver/equations/preconditioners.h — the preconditioner of the
// conjugate-gradient solution, built from the scaled matrix COMP_K that the
// iterative set-up has just written and stored as COMP_P.
//
// PrecondType (option "-precond"):
//   1 identity; 2 diagonal (the stored value is -1/sqrt(a_ii)); 3 identity
//   in COMP_P, the iteration sweeps symmetric Gauss-Seidel on COMP_K;
//   4 to 6 stop with "unimplemented Preconditioner"; 7, 8, 9 incomplete
//   Cholesky U^T U ~ A with modification kind 1 (the pivots shifted by S),
//   2 (positive off-diagonals moved onto the diagonals) or 3 (dropped fill
//   compensated on the diagonals, the default), each thinned afterwards by
//   "-postcond"/"-postmem"; 10 the factored approximate inverse
//   (approximate_inverse.h).
//
// Incomplete Cholesky: row t of U may hold b_t entries (its fill budget,
// from "-premem" and "-predist"), and keeps, of the fill its update
// produces, the b_t - 1 entries of largest magnitude (the lower column of
// two equal ones).  A non-positive pivot fails the attempt; the shift
// retry tries again with S = PrecondInitS + 0.01, + 0.03, + 0.07, + 0.15,
// + 0.25, then in steps of 0.1, and stops after kMaxShiftRetries failed
// retries with a message naming the last S.  Each row's area holds
// max(b_t, l_t) entries (l_t the length of row t of A), so that a budget
// below the row length ("-premem" below 1) still holds the row while it is
// read.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/equations/compact_matrix.h"

// Shifted attempts of the incomplete Cholesky factorisation after the first.
inline constexpr int kMaxShiftRetries = 100;

// What make_preconditioner reports: the entry count of COMP_P, the selected
// shift S (0 when none was selected) and the number of factorisation
// attempts (0 for the kinds without one).
struct PreconditionerResult {
    std::int64_t entries = 0;
    double shift = 0.0;
    int attempts = 0;
};

// Builds and writes the preconditioner of type from the matrix of
// matrix_key into precond_key (Interfaces above); frees the factor.
PreconditionerResult make_preconditioner(const char *job, const char *matrix_key, const char *precond_key,
                                         std::int32_t type, double mem_factor, double init_shift, double droptol,
                                         std::int32_t postcond_type, double mem_factor_postcond,
                                         std::int32_t distrib_type, std::int32_t version);

// n rows of one entry (column i, 1.0), read from the first three words of
// the matrix file only.
void make_identity_preconditioner(const char *job, PreconditionerFactor &p, const char *matrix_key,
                                  std::int32_t version);

// Row i: the single entry -1/sqrt(a_ii) of the matrix (ReadCompactMatrix).
void make_diagonal_preconditioner(const char *job, PreconditionerFactor &p, const char *matrix_key,
                                  std::int32_t version);

// The shift retry around incomplete_cholesky; *shift receives the report's
// S, *attempts the number of attempts.  Returns 0.
int build_ic_preconditioner(const char *job, PreconditionerFactor &p, double mem_factor, const char *matrix_key,
                            int modification, double init_shift, std::int32_t distrib_type, std::int32_t version,
                            double *shift, int *attempts);

// One attempt with shift s: 0 on success (p holds U), -1 on a pivot that is
// not positive (p keeps its arrays for the retry to free).
int incomplete_cholesky(const char *job, PreconditionerFactor &p, double mem_factor, const char *matrix_key,
                        int modification, double s, std::int32_t distrib_type, std::int32_t version);

// The fill budgets b[1 .. n] of the rows of lengths row_len[1 .. n] (nnz
// their sum) for PrecondDistribType 1 or 2; type 3 takes the row widths
// band[1 .. n] as well.  Any other type stops with "unknown value for
// PrecondDistribType".
std::vector<std::int32_t> fill_budgets(const std::vector<std::int32_t> &row_len, std::int32_t n, std::int64_t nnz,
                                       double mem_factor, std::int32_t distrib_type,
                                       const std::vector<std::int32_t> &band);

// Reorders the m candidates (magnitudes and columns, columns ascending on
// entry) so that the k of largest magnitude come first, then the others,
// each group ascending by column; of equal magnitudes the lower column is
// taken first, and a magnitude that is not a number last.  Returns the
// number of candidates in the first group (k, or m when m < k).
std::int32_t select_largest_entries(double *magnitudes, std::int32_t *columns, std::int32_t m, std::int32_t k);

// Thins the rows in place (PostcondType other than 1 and MemFactorPostcond
// below 1): row i keeps t(MemFactorPostcond (l_i + 0.1)) entries, at least
// its diagonal, the off-diagonals of largest magnitude; the transposed
// lists are refilled from their old starts.
void PostProcessPreconditioner(PreconditionerFactor &p, std::int32_t postcond_type, double mem_factor_postcond);

// The transposed lists of a factor from its rows (each list ascending).
void make_factor_transposed_lists(PreconditionerFactor &p);

// Releases every array of the factor; kind and n stay.
void free_preconditioner(PreconditionerFactor &p);
