// solver/frame/memjob.h — the layout of the in-memory job block memjob.
//
// With option "-ji" the caller hands a block of 219 slots that takes the
// place of the job's files.  A slot is 8 bytes (std::int64_t) so that it can
// hold an address: counts are stored as integers, pointers as addresses
// (memjob_pointer / memjob_set_pointer).  The block is owned by the caller;
// arrays the solver stores there are allocated with private_calloc and stay
// in the block after the run.  Reserved slots are never read or written.
// Arrays that embed pointers widen them to 8 bytes with natural alignment
// (MemjobGroupEntry).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMemjobSlots = 219;   // 1752 bytes

namespace memjob_slot {
constexpr int data_version = 0;           // data version of the inline job
constexpr int glv_first = 2;              // GLV entry k in slot k + 1 (slots 2 to 101)
constexpr int glv_last = 101;
constexpr int groups = 153;               // group table: MemjobGroupEntry[1..groups]
constexpr int mp_count = 154;             // material property values: count, pointer to doubles (0-based)
constexpr int mp = 155;
constexpr int gp_count = 156;             // geometric property values: count, pointer (0-based)
constexpr int gp = 157;
constexpr int rem_count = 158;            // renumbering table REM: count (0 = identity), int32[count + 1]
constexpr int rem = 159;
constexpr int idx1 = 161;                 // material keyword table, 1-based (count = GLV 71)
constexpr int idx2 = 163;                 // geometric keyword table, 1-based (count = GLV 72)
constexpr int li_count = 164;             // load indices: count, 11-byte records [0..count], 0 unused
constexpr int li = 165;
constexpr int f_nodes = 167;              // node forces: nodes covered, table by load case of double[6 x nodes]
constexpr int f = 168;
constexpr int sw = 171;                   // self weight: 3 doubles per load case, record 0 unused
constexpr int line_counts = 173;          // line loads: int32 count per load case
constexpr int line = 174;                 // per load case a pointer to count + 1 records of 112 bytes
constexpr int nmass_nodes = 175;          // nodal masses: nodes, 4 doubles per node, 1-based
constexpr int nmass = 176;
constexpr int sup = 178;                  // suppressions: 16-byte records, 1-based (count = GLV 27)
constexpr int cr = 180;                   // coordinates: 3 doubles per node, 1-based
constexpr int supst_count = 181;          // prescribed or suppressed freedom records: count, 16-byte records
constexpr int supst = 182;
constexpr int kcols_count = 183;          // skyline column addresses: n, int32[n + 2]
constexpr int kcols = 184;
constexpr int skyline_count = 185;        // skyline stiffness coefficients: count, doubles
constexpr int skyline = 186;
constexpr int eigval_count = 187;         // eigenvalues: count, double[count + 1]
constexpr int eigval = 188;
constexpr int kdiag_count = 189;          // stiffness diagonal: count, double[count + 1]
constexpr int kdiag = 190;
constexpr int freelist_count = 191;       // free list: count, 12-byte entries [count + 1]
constexpr int freelist = 192;
constexpr int loads_table = 193;          // load vectors: table of per-vector pointers, one block
constexpr int loads_block = 194;
constexpr int displs_table = 195;         // displacement vectors: as loads
constexpr int displs_block = 196;
constexpr int vectors_table = 197;        // eigenvectors and work vectors: as loads
constexpr int vectors_block = 198;
constexpr int start_vectors_table = 199;  // start vectors of the subspace iterations
constexpr int start_vectors_block = 200;
constexpr int stress_groups = 201;        // stresses: groups, table by group of per-group arrays
constexpr int stress = 202;
constexpr int mass_count = 203;           // mass diagonal: count, double[count + 1]
constexpr int mass = 204;
constexpr int gef_groups = 205;           // element forces: groups, table by group
constexpr int gef = 206;
constexpr int spchol_address_count = 207; // sparse factor addresses
constexpr int spchol_address = 208;
constexpr int spchol_heights_count = 209; // sparse factor heights and widths (int32)
constexpr int spchol_heights = 210;
constexpr int spchol_widths_count = 211;
constexpr int spchol_widths = 212;
constexpr int comp_int_count = 213;       // compact matrix: integer part, values
constexpr int comp_int = 214;
constexpr int comp_values_count = 215;
constexpr int comp_values = 216;
constexpr int spchol_values_count = 217;  // sparse factor values (doubles)
constexpr int spchol_values = 218;
} // namespace memjob_slot

// One entry of the group table (slot 153), 80 bytes.
struct MemjobGroupEntry {
    char type_name[52];                 // element type name, NUL-terminated
    std::int32_t element_count;         // elements of the group
    std::int32_t values_per_element;    // int32 values per element row
    std::int32_t header[3];             // further header values of the group
    std::int32_t *rows;                 // (element_count + 1) rows of 26 int32, row 0 unused; not owned
};
static_assert(sizeof(MemjobGroupEntry) == 80, "memjob group entry is 80 bytes");
static_assert(offsetof(MemjobGroupEntry, rows) == 72, "row pointer at offset 72");

// The address stored in a pointer slot.
template <class T>
inline T *memjob_pointer(const std::int64_t *block, int slot)
{
    return reinterpret_cast<T *>(static_cast<std::intptr_t>(block[slot]));
}

inline void memjob_set_pointer(std::int64_t *block, int slot, const void *p)
{
    block[slot] = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(p));
}
