// solver/frame/work_files.h — the solver's headerless work files that carry
// state between the phases of a run: the free list (FREELIST), skyline
// column addresses (KCOLS), the nonlinear step record (ITERINFO), contact
// records (CONTINFO) and the eigenvalue front end.  None has a FileHeader
// in any data version; FREELIST, KCOLS and ITERINFO are big-endian,
// CONTINFO little-endian.
//
// Every array these routines return is allocated with private_calloc; the
// caller releases it with private_free (not delete[]).
#pragma once

#include <cstdint>

// One node of the free list.  In memory 12 bytes (the codes are followed by
// two bytes of alignment), in the file 10 bytes (int32 big-endian, 6 bytes).
struct FreelistEntry {
    std::int32_t first_equation;   // 0 for a node without freedoms
    std::int8_t codes[6];          // ux uy uz rx ry rz: 0 none, 1 free, 2 suppressed, 3 prescribed
};
static_assert(sizeof(FreelistEntry) == 12, "free-list entries are 12 bytes in memory");

// Equation of freedom j (0 .. 5) of the entry: first_equation - 1 plus the
// number of codes above 0 among freedoms 0 .. j; 0 when freedom j has no
// equation (code 0).
std::int32_t freelist_equation(const FreelistEntry &entry, int j);

// The nonlinear step record of a load case (ITERINFO, 20 bytes big-endian).
struct IterInfo {
    std::int32_t eigenvalue_count;   // stability eigenvalues per check; 0 when no check ran
    double check_load_factor;        // load factor of the last increment with a stability check
    std::int32_t level_count;        // output load levels requested
    std::int32_t levels_written;     // last output level whose displacements were written
};

// One contact record of CONTINFO (56 bytes, little-endian).
struct ContactRecord {
    std::int32_t node1;          // first node (model numbering)
    std::int32_t node2;          // second node
    double direction1[3];        // direction at the first node, x y z
    double direction2[3];        // direction at the second node, x y z
};

// The free list of n nodes as a new array of n + 1 entries (entry 0 not
// used); a file shorter than n entries stops with "Error reading file '%s'"
// before anything is allocated.  kind: 1 "stiff", 2 "results", 3 "thstiff",
// 4 "thres"; another kind stops with "unexpected error" 'read_freelist'.
// Inline job: kinds 1 and 2 copy n entries from memjob slot 192 (the stored
// list must hold them), kinds 3 and 4 stop with "Inline job not possible"
// 'read_freelist'.
FreelistEntry *read_freelist(const char *job, std::int32_t n, std::int32_t kind, std::int32_t data_version);

// Checks a job's number of equations (GLV[2]) against the free list of
// `nodes` entries of the kind read before: a node carries at most six
// freedoms, so a larger count cannot come from the set-up that wrote the
// list, and it stops with "Error reading file '%s'" (the list) named after
// routine before the count sizes any vector.  Inline jobs are not checked.
void check_freelist_equations(const char *job, std::int32_t equations, std::int32_t nodes, std::int32_t kind,
                              std::int32_t data_version, const char *routine);

// Writes entries[1..n] as the free list of the kind, created anew.  Inline
// job (kinds 1 and 2): a new copy of n + 1 entries in slot 192 and n in slot
// 191, releasing a list stored there before.  Messages named
// 'write_freelist'.  Returns 0.
int write_freelist(const char *job, const FreelistEntry *entries, std::int32_t n, std::int32_t kind,
                   std::int32_t data_version);

// Column addresses of the skyline store ("stiff"): a new array of
// n_eq + 2 int32 with entries 1 .. n_eq + 1 used.  Inline: n_eq from slot
// 183, the entries from slot 184.
std::int32_t *read_kcols(const char *job, std::int32_t *n_eq);

// The same for the conduction matrix ("thstiff"); always from the file.
std::int32_t *read_thermal_kcols(const char *job, std::int32_t *n_eq);

// The first count eigenvalues as a new array of count + 1 float64, or null
// when there are none: inline null when slot 187 is 0, else entries
// 1 .. count of slot 188; data version 2 null when EIGVAL of "results" does
// not exist, else its stream; otherwise ReadDynEigvals.
double *read_dyn_eigvals(const char *job, std::int32_t count, std::int32_t data_version);

// ITERINFO of "nlresults" loadcase<lc>, in every run (inline runs too).
int write_iterinfo(const char *job, std::int32_t loadcase, const IterInfo *record, std::int32_t data_version);
int read_iterinfo(const char *job, std::int32_t loadcase, IterInfo *record, std::int32_t data_version);
int init_iterinfo(const char *job, std::int32_t loadcase, std::int32_t data_version);

// The contact records of CONTINFO ("stiff") as a new array of count + 1
// records (record 0 not used).  A failed read, a count of 0, or a count the
// file cannot hold stops with "unexpected error reading continfo file"
// 'ReadContinfo'.
ContactRecord *ReadContinfo(const char *job, std::int32_t *count, std::int32_t data_version);
