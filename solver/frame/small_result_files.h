// solver/frame/small_result_files.h — single-vector result and load files:
// eigenvalues (EIGVAL), buckling factors (LAMBDA_KRIT, LAMBDA_KRIT_I), mode
// inertia node forces (MIF<m>), imposed length changes (IDL<lc>) and the
// rotational acceleration of a load case (RA<lc>).  Arrays are 1-based and
// allocated with private_calloc; the caller frees what it receives with
// private_free (not delete[]).
#pragma once

#include <cstdint>

constexpr std::int32_t kContentEigenvalues = 2014;
constexpr std::int32_t kContentBucklingFirstIncrement = 2015;
constexpr std::int32_t kContentBucklingNonlinear = 2016;
constexpr std::int32_t kContentBucklingLinear = 2017;
constexpr std::int32_t kContentNodeForces = 1011;
constexpr std::int32_t kContentImposedLength = 1025;
constexpr std::int32_t kContentRotAccel = 1026;

// One imposed length change of an IDL file (16 bytes in the file).
struct InitialDeltaLength {
    std::int32_t group;      // element group number
    std::int32_t element;    // element number within the group
    double delta_length;     // length change, positive = longer
};

// Writes eigenvalues[1..n] (lambda = omega squared, in the solver's order)
// as EIGVAL of "results", created anew.  Data version 3: FileHeader 2014,
// int32 n, n float64 little-endian.  Data version 2: a headerless stream of
// the n float64 big-endian, the form the version-2 front end
// read_dyn_eigvals reads.  Returns 0.
int WriteDynEigvals(const char *job, std::int32_t data_version, std::int32_t n, const double *eigenvalues);

// The first n stored eigenvalues as a new array of n + 1 float64 in [1..n];
// fewer stored than n stops with "Wrong NumEigvals value in file '%s'".
// Reads either form that WriteDynEigvals writes.
double *ReadDynEigvals(const char *job, std::int32_t data_version, std::int32_t n);

// Writes factors[1..n] as the buckling-factor file of the kind, created
// anew: kind 2 LAMBDA_KRIT of "linbresults" loadcase<lc> (2017), kind 0
// LAMBDA_KRIT_I (2015) and kind 1 LAMBDA_KRIT (2016) of "nlresults"
// loadcase<lc>; FileHeader, int32 n, n float64.  Returns 0.
int WriteLambdaBuck(const char *job, std::int32_t data_version, std::int32_t kind, std::int32_t loadcase,
                    std::int32_t n, const double *factors);

// Writes MIF<mode> of "results" (content type 1011) from forces, which holds
// six float64 per node, node i at [6i .. 6i + 5] for i = 1 .. node_count:
// the count of nodes with a value other than 0.0, the highest such node,
// then per such node its number and six values.  Returns the number of
// nodes written.
std::int32_t WriteMassInertiaNodeforces(const char *job, std::int32_t data_version, std::int32_t mode,
                                        std::int32_t node_count, const double *forces);

// The records of IDL<lc> of "input" as a new array of n + 1 records in
// [1..n]; n receives the stored count.  A count the file cannot hold stops
// with "Error reading file '%s'", a length change that is not finite with
// "non-finite value at record %d in file '%s'".
InitialDeltaLength *ReadInitialDeltaLength(const char *job, std::int32_t data_version, std::int32_t loadcase,
                                           std::int32_t *n);

// The six float64 of RA<lc> of "input" in file order: the rotational
// acceleration vector x, y, z, then a point of the axis x, y, z; a value
// that is not finite stops with "non-finite value in file '%s'".  Returns 0.
int ReadRotAccel(const char *job, std::int32_t data_version, std::int32_t loadcase, double values[6]);
