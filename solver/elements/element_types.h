// solver/elements/element_types.h — the element type table and the type codes.
//
// The table has one row per element type; the row index is the type code
// (eltype_code) that an element record carries as its first word.  Rows that
// no routine serves stay in the table: the dispatchers stop on them.  Node
// layout is nodes x 1000 + layout step (the distance between two node entries
// in an element row: 2 for the beams, whose node entries alternate with
// end-release codes).  The size value and the seven letters are carried with
// the rows but read by no routine.
//
// Public: eltype_table, the ET_ code constants, eltype_code_from_name,
// is_auxiliary_group_type, eltype_node_count, eltype_layout_step.
#pragma once

#include <cstdint>

// Type codes: the row index of each type in eltype_table.
enum : std::int32_t {
    ET_AXSH3 = 0,
    ET_AXSOL3 = 1,
    ET_AXSOL4 = 2,
    ET_AXSOL6 = 3,
    ET_AXSOL8 = 4,
    ET_3DSOL6 = 5,
    ET_3DSOL8 = 6,
    ET_SURF3 = 7,
    ET_SURF4 = 8,
    ET_BOUND2 = 9,
    ET_HCB3 = 10,
    ET_2DBEAM = 11,
    ET_2DTRUSS = 12,
    ET_2DPN3 = 13,
    ET_2DPN4 = 14,
    ET_2DPN6 = 15,
    ET_2DPN8 = 16,
    ET_PSH4 = 17,
    ET_2DPS3 = 18,
    ET_2DPS4 = 19,
    ET_2DPS6 = 20,
    ET_2DPS8 = 21,
    ET_3DSH3 = 22,
    ET_3DSH4 = 23,
    ET_SPR2 = 24,
    ET_SPR3 = 25,
    ET_2BH3 = 26,
    ET_2BH4 = 27,
    ET_3BH3 = 28,
    ET_3BH4 = 29,
    ET_3DBEAM = 30,
    ET_3DOB = 31,
    ET_3DTRUSS = 32,
    ET_3MH3 = 33,
    ET_3MH4 = 34,
    ET_3MI3 = 35,
    ET_3MI4 = 36,
    ET_3MI6 = 37,
    ET_3MI8 = 38,
    ET_2DPSO4 = 39,
    ET_3DSOL8T = 40,
    ET_2DSG3 = 41,
    ET_3DSOL4 = 42,
    ET_3DSOL20 = 43,
    ET_3DSOL15 = 44,
    ET_3DSPTRAN = 45,
    ET_3DSPROT = 46,
};

inline constexpr int kEltypeCount = 47;   // rows of eltype_table

// One row of the element type table.
struct EltypeRow {
    std::int32_t code;                  // the type code, equal to the row index
    const char *name;                   // type name as in a group file header ("3DBEAM")
    std::int16_t values_per_element;    // material number, geometric number, node-layout entries
    std::int16_t node_layout;           // nodes x 1000 + layout step
    std::int16_t element_freedoms;      // nodes x structural flags set
    std::int16_t size_value;            // carried, not read
    std::uint8_t structural_flags[6];   // 1 where a node carries ux, uy, uz, rx, ry, rz
    std::uint8_t thermal_flags[6];      // 1 0 0 0 0 0 in every row (one temperature per node)
    char letters[8];                    // seven letters "Y"/"N" and the NUL; carried, not read
};

extern const EltypeRow eltype_table[kEltypeCount];

// The code of the first row (0 to 46, in row order) whose name equals name
// exactly; -1 when none does (or name is null).  The callers stop the run
// with their own message ("undefined element type", ...).
std::int32_t eltype_code_from_name(const char *name);

// 1 for the auxiliary group types "HLINE2", "HSURF3", "HSURF4", "HSURF6",
// "HSURF8" and "DUMMY", which have no row and are skipped by every loop over
// groups; else 0.
int is_auxiliary_group_type(const char *name);

// Nodes (node_layout / 1000) and layout step (node_layout mod 1000) of a row;
// code must be 0 .. 46.
int eltype_node_count(std::int32_t code);
int eltype_layout_step(std::int32_t code);
