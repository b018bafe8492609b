// solver/elements/element_frame.h — what every element routine shares: the
// element record, the model arrays the routines read, the packed element
// matrix, centring of node coordinates and the resolution of property values.
//
// Element routines come in three layers: a dispatcher (switch on the type
// code), a gather routine per type (lin_..._stiffness: allocates the packed
// matrix, copies and centres the node coordinates, resolves the values) and a
// kernel (form_stiffness_..., ma_..., idl_...) that takes plain doubles and
// 1-based arrays.  Kernels read no globals except the run options they name.
//
// Glossary: rec element record; MP/GP material/geometric value arrays;
// IDX1/IDX2 the keyword position lists into them; d coordinates per node;
// nedof element freedoms; ke packed element matrix; c/s direction cosines.
//
// Conventions:
// - Element freedom order: node by node in the order of the type's node
//   layout, at each node the freedoms whose structural flag is set, in the
//   order ux, uy, uz, rx, ry, rz.  Matrices, load and mass vectors follow it.
// - Material values: six doubles, MP[0] E, MP[1] Poisson's ratio, MP[2]
//   density, MP[3] thermal expansion, MP[4], MP[5] where a family reads them.
//   Geometric values by type (2DBEAM 3, 3DBEAM 6, trusses 1, springs 17,
//   four-node plane and shell types 4, three-node ones 3, 2DPS8 8).
// - Integration points and weights are decimal literals per routine family.
// - Degenerate geometry stops the run with a message naming the routine.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct base_stress_table;   // solver/frame/base_stress_files.h

// ---------------------------------------------------------------------------
// Element records
// ---------------------------------------------------------------------------

// Layout of one record (k = values per element of the element's group):
//   [0] eltype_code | [1] material number (IDX1 row; < 1 none) | [2] geometric
//   number (IDX2 row; < 1 none) | [3 .. k] node-layout entries: internal node
//   numbers; for 2DBEAM/3DBEAM [4], [6] the end-release codes of node 1 and
//   node 2, and for 3DBEAM [7] the orientation node | [k + 1] group number |
//   [k + 2] element number within the group (1-based).
// A record therefore has k + 3 words; group and element are its last two.
inline constexpr int kRecType = 0;
inline constexpr int kRecMaterial = 1;
inline constexpr int kRecGeometric = 2;
inline constexpr int kRecFirstNode = 3;
inline constexpr int kRecBeamNode1 = 3;       // 2DBEAM, 3DBEAM
inline constexpr int kRecBeamRelease1 = 4;
inline constexpr int kRecBeamNode2 = 5;
inline constexpr int kRecBeamRelease2 = 6;
inline constexpr int kRecBeamOrientation = 7; // 3DBEAM only

// A view of one element record; not owned.
struct element_record {
    const std::int32_t *w = nullptr;   // words [0 .. nwords-1]
    std::int32_t nwords = 0;           // k + 3

    std::int32_t operator[](int i) const { return w[i]; }
    std::int32_t type_code() const { return w[kRecType]; }
    std::int32_t material() const { return w[kRecMaterial]; }
    std::int32_t geometric() const { return w[kRecGeometric]; }
    std::int32_t group() const { return w[nwords - 2]; }
    std::int32_t element() const { return w[nwords - 1]; }
    // Internal node number at node position i (1-based) for a layout step.
    std::int32_t node(int i, int step = 1) const { return w[kRecFirstNode + (i - 1) * step]; }
};

// ---------------------------------------------------------------------------
// The model arrays the element routines read
// ---------------------------------------------------------------------------

// Filled by the stiffness set-up (and by tests) before its element loop and
// cleared at its end by reset_element_model.  Arrays other than the records
// are not owned.
struct ElementModel {
    std::vector<std::int32_t> record_words;    // all records back to back
    std::vector<std::int64_t> record_start;    // [1..nelem+1]: first word of record i; [0] unused
    const std::int32_t *idx1 = nullptr;        // IDX1 positions [1..nidx1], 0-based into MP; < 0 none
    std::int32_t nidx1 = 0;
    const std::int32_t *idx2 = nullptr;        // IDX2 positions [1..nidx2], 0-based into GP
    std::int32_t nidx2 = 0;
    const double *MP = nullptr;                // material values [0..nMP-1]
    std::int64_t nMP = 0;
    const double *GP = nullptr;                // geometric values [0..nGP-1]
    std::int64_t nGP = 0;
    const double *node_coordinates = nullptr;  // [1..nnode*d], internal order; >= 1e19 no coordinates
    std::int64_t nnode = 0;                    // internal nodes covered by node_coordinates
    std::int32_t coordinates_per_node = 3;     // d: 2 in plane and axisymmetric jobs, else 3
    const double *current_coordinates = nullptr;   // COORT [1..nnode*d]; null in linear set-ups
    const double *current_displacements = nullptr; // DEFLT [1..nnode*6]; null unless large deformation
    const base_stress_table *base_stresses = nullptr; // per group [1..groups]; null unless a second-order
                                                       // set-up supplies them
};

extern ElementModel element_model;

// Clears element_model (records released, pointers null, d = 3).
void reset_element_model();

// Appends a record of nwords words (k + 3) and returns its element number
// (1, 2, ... in the order of appending).
std::int64_t add_element_record(const std::int32_t *words, std::int32_t nwords);

// Number of records in element_model.
std::int64_t element_record_count();

// The record of element ielem (1 .. element_record_count()); an element
// number outside that range is a caller's fault (asserted).
element_record element_record_of(std::int64_t ielem);

// ---------------------------------------------------------------------------
// Packed element matrix
// ---------------------------------------------------------------------------

// Slot of entry (i, j), 1 <= i, j <= n, of the upper triangle of an n x n
// symmetric matrix stored row by row (row 1 columns 1..n, row 2 columns 2..n,
// ...), 1-based; (i, j) and (j, i) give the same slot.
inline std::int64_t packed_index(int i, int j, int n)
{
    if (i > j) {
        const int t = i;
        i = j;
        j = t;
    }
    const std::int64_t r = i - 1;
    return r * n - r * (r - 1) / 2 + (j - i) + 1;
}

// Number of slots of an n x n packed matrix, slot 0 included: 1 + n(n+1)/2.
inline std::int64_t packed_size(int n) { return 1 + static_cast<std::int64_t>(n) * (n + 1) / 2; }

struct PrivateFreeDeleter {
    void operator()(double *p) const;
};

// An element matrix as a 1-based packed upper triangle: 1 + n(n+1)/2 doubles
// from private_calloc (zero), slot 0 unused.  The gather routine creates it,
// the kernel fills it through values(), the assembler owns and frees it (the
// block goes back with private_free when the object ends).
struct packed_element_matrix {
    std::int32_t n = 0;                                 // element freedoms
    std::unique_ptr<double[], PrivateFreeDeleter> a;    // slots [0 .. n(n+1)/2]

    double *values() { return a.get(); }
    const double *values() const { return a.get(); }
    // Entry (i, j) of the full symmetric matrix, 1-based.
    double operator()(int i, int j) const { return a[packed_index(i, j, n)]; }
};

// A zeroed packed matrix for n element freedoms.
packed_element_matrix new_packed_element_matrix(std::int32_t n);

// ---------------------------------------------------------------------------
// Coordinates and property values
// ---------------------------------------------------------------------------

// centre_coordinates: subtracts the mean of x[1..n], of y[1..n] and, when z
// is not null, of z[1..n] from each entry, in place.  Does nothing when
// centring is off (option "-elst": solver_options.centring == 0).  Returns 0.
// Centring keeps the kernels' sums small where the stored coordinates are
// large compared with the element.
int centre_coordinates(double *x, double *y, double *z, int n);

// gather_node_coordinates: copies the coordinates of the nnode internal node
// numbers nodes[1..nnode] from element_model.node_coordinates into x, y (and
// z when not null) at [1..nnode].  With z given the job must carry three
// coordinates per node.  A node number outside 1 .. element_model.nnode, or a
// spatial element in a job of two coordinates per node, stops the run with
// "Element %d of group %d refers to node %d without coordinates ('%s')" or
// "Element %d of group %d needs three coordinates per node ('%s')".
void gather_node_coordinates(const element_record &rec, const std::int32_t *nodes, int nnode,
                             double *x, double *y, double *z, const char *routine);

// gather_coordinates_from: the same from the array coords, which holds
// element_model.coordinates_per_node values for each of the
// element_model.nnode internal nodes (the stored or the current coordinates
// of a load case); group and element name the element in the messages.  A
// null array counts as a node without coordinates.
void gather_coordinates_from(const double *coords, std::int32_t group, std::int32_t element,
                             const std::int32_t *nodes, int nnode, double *x, double *y, double *z,
                             const char *routine);

// gather_current_displacements: ux, uy (and uz when w is not null) of the
// nnode internal nodes nodes[1..nnode] from disps (six values per internal
// node, 1-based: the DEFLT vector of a load case) into u, v (, w)
// [1..nnode].  A null array stops the run with "Element %d of group %d has
// no current displacements ('%s')", a node outside 1 .. element_model.nnode
// with the message of a node without coordinates.
void gather_current_displacements(const element_record &rec, const double *disps, const std::int32_t *nodes,
                                  int nnode, double *u, double *v, double *w, const char *routine);

// material_values: the element's material values, MP + IDX1[material
// number].  A material number below 1 or above the IDX1 length, a negative
// position or one that leaves fewer than 6 values in MP stops the run with
// "Element %d of group %d has no material values ('%s')" (element, group,
// routine): a kernel never receives a null or dangling pointer.
const double *material_values(const element_record &rec, const char *routine);

// geometric_values: likewise GP + IDX2[geometric number], with at least
// nvalues values in GP; "Element %d of group %d has no geometric values
// ('%s')".
const double *geometric_values(const element_record &rec, int nvalues, const char *routine);
