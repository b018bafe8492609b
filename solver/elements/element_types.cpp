// solver/elements/element_types.cpp — the element type table and the lookups
// by name.  The table is constant; lookups are linear over the 47 rows (one
// per group, never per element).
#include "solver/elements/element_types.h"

#include <cassert>
#include <cstring>

// code, name, values per element, node layout, element freedoms, size value,
// structural flags ux uy uz rx ry rz, thermal flags, letters
const EltypeRow eltype_table[kEltypeCount] = {
    {0, "AXSH3", 5, 3001, 9, 63, {1, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0}, "NNYYNYY"},
    {1, "AXSOL3", 5, 3001, 6, 36, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NNYYYYN"},
    {2, "AXSOL4", 6, 4001, 8, 53, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NNYYYYN"},
    {3, "AXSOL6", 8, 6001, 12, 99, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NNYYYYN"},
    {4, "AXSOL8", 10, 8001, 16, 161, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NNYYYYN"},
    {5, "3DSOL6", 8, 6001, 18, 189, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYN"},
    {6, "3DSOL8", 10, 8001, 24, 300, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYN"},
    {7, "SURF3", 5, 3001, 3, 6, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNNYNY"},
    {8, "SURF4", 6, 4001, 4, 10, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNNYNY"},
    {9, "BOUND2", 4, 2001, 2, 3, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNYNYNY"},
    {10, "HCB3", 5, 3001, 3, 9, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNYNYNY"},
    {11, "2DBEAM", 6, 2002, 6, 36, {1, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0}, "YNNYNYY"},
    {12, "2DTRUSS", 4, 2001, 4, 23, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNYYNYY"},
    {13, "2DPN3", 5, 3001, 6, 36, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNNYNYN"},
    {14, "2DPN4", 6, 4001, 8, 53, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNNYNYN"},
    {15, "2DPN6", 8, 6001, 12, 99, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNNYNYN"},
    {16, "2DPN8", 10, 8001, 16, 161, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNNYNYN"},
    {17, "PSH4", 6, 4001, 8, 53, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNNYNYY"},
    {18, "2DPS3", 5, 3001, 6, 36, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNNYYYY"},
    {19, "2DPS4", 6, 4001, 8, 36, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNNYYYY"},
    {20, "2DPS6", 8, 6001, 12, 99, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNNYYYY"},
    {21, "2DPS8", 10, 8001, 16, 161, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNNYYYY"},
    {22, "3DSH3", 5, 3001, 18, 198, {1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {23, "3DSH4", 6, 4001, 24, 333, {1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {24, "SPR2", 3, 1001, 3, 9, {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNNYNNY"},
    {25, "SPR3", 3, 1001, 6, 27, {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNNY"},
    {26, "2BH3", 5, 3001, 9, 63, {0, 0, 1, 1, 1, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {27, "2BH4", 6, 4001, 12, 99, {0, 0, 1, 1, 1, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {28, "3BH3", 5, 3001, 18, 198, {1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {29, "3BH4", 6, 4001, 24, 333, {1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {30, "3DBEAM", 7, 2002, 12, 99, {1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {31, "3DOB", 7, 4001, 12, 109, {1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {32, "3DTRUSS", 4, 2001, 6, 36, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {33, "3MH3", 5, 3001, 9, 63, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {34, "3MH4", 6, 4001, 12, 99, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {35, "3MI3", 5, 3001, 9, 63, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {36, "3MI4", 6, 4001, 12, 99, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {37, "3MI6", 8, 6001, 18, 198, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {38, "3MI8", 10, 8001, 24, 333, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {39, "2DPSO4", 6, 4001, 8, 36, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "YNNYYYY"},
    {40, "3DSOL8T", 10, 8001, 24, 300, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYN"},
    {41, "2DSG3", 5, 3001, 6, 36, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NNNNNNN"},
    {42, "3DSOL4", 6, 4001, 12, 78, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYN"},
    {43, "3DSOL20", 22, 20001, 60, 1830, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYN"},
    {44, "3DSOL15", 17, 15001, 45, 1035, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYN"},
    {45, "3DSPTRAN", 4, 2001, 6, 36, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
    {46, "3DSPROT", 4, 2001, 6, 36, {0, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 0, 0}, "NYNYNYY"},
};

// Compares the name with the table rows from code 0 upwards and hands back the code stored in the
// row that matches. The comparison is case-sensitive and covers the whole string, so "3DSOL8"
// stops at row 6 and never takes "3DSOL8T", which is row 40.
std::int32_t eltype_code_from_name(const char *name)
{
    // strcmp must not be given a null pointer, so a null name ends here with the same answer as an
    // unknown one.
    if (!name)
        return -1;
    // The bound is the declared row count, so a new type needs its row, its ET_ constant and a
    // larger kEltypeCount together. The row must sit at the index equal to its code, because the
    // two layout functions below index by code without searching.
    for (int i = 0; i < kEltypeCount; ++i)
        if (std::strcmp(name, eltype_table[i].name) == 0)
            return eltype_table[i].code;
    // No valid code is negative, so -1 cannot be mistaken for row 0, "AXSH3". Callers must test
    // for it before using the result as an index.
    return -1;
}

// None of these names has a table row, so eltype_code_from_name gives -1 for them just as for a
// misspelt type. Only this test tells the two cases apart.
int is_auxiliary_group_type(const char *name)
{
    // "HSURF3" and "HSURF4" differ from the table types "SURF3" and "SURF4" by the leading letter
    // alone, which is enough because whole names are compared.
    static const char *const auxiliary[] = {"HLINE2", "HSURF3", "HSURF4", "HSURF6", "HSURF8", "DUMMY"};
    if (!name)
        return 0;
    for (const char *a : auxiliary)
        if (std::strcmp(name, a) == 0)
            return 1;
    return 0;
}

// Counts nodes only, not the entries of a record: "3DBEAM" gives 2, although its row has 7 values
// per element with the release codes and the orientation node among them.
int eltype_node_count(std::int32_t code)
{
    // The -1 of a failed name lookup is outside the precondition, since code goes straight into
    // the table as an index.
    assert(code >= 0 && code < kEltypeCount);
    // Integer division drops the step: 20001 gives 20 nodes, 2002 gives 2.
    return eltype_table[code].node_layout / 1000;
}

// The result fits the step argument of element_record::node. For "2DBEAM" the step is 2, so node 2
// is read from word 3 + (2 - 1) * 2 = 5, past the release code in word 4.
int eltype_layout_step(std::int32_t code)
{
    assert(code >= 0 && code < kEltypeCount);
    // The remainder keeps the last three digits: 2002 gives 2, 8001 gives 1.
    return eltype_table[code].node_layout % 1000;
}
