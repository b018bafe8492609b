// solver/results/stress_recovery.cpp — make_stresses, the empty result
// files (stresses and shell element forces), the level coordinates of a
// nonlinear load case, gather_values and prealloc_result_file.
//
// All model data are read once per call; per block the displacement
// vector (by slot number from the open DISPLS, or from the inline table),
// the beam loads of its load case, its temperatures and imposed length
// changes, and per group its element rows.  Each group's block is formed
// in one float32 buffer (and its shell forces in a second) and stored with
// one write each.  Element data are
// checked before a routine sees them: the static re-run of the recovery
// alone (type 53) has no set-up in its run that would have checked them.
#include "solver/results/stress_recovery.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/elements/continuum_checks.h"
#include "solver/elements/element_frame.h"
#include "solver/elements/element_types.h"
#include "solver/equations/freedom_tables.h"
#include "solver/frame/base_stress_files.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/node_result_files.h"
#include "solver/frame/progress.h"
#include "solver/frame/run_context.h"
#include "solver/frame/small_result_files.h"
#include "solver/frame/stress_files.h"
#include "solver/frame/vector_slots.h"
#include "solver/frame/work_files.h"
#include "solver/results/beam_loads.h"
#include "solver/results/stress_dispatch.h"

namespace {

constexpr const char *kRoutine = "make_stresses";
// values_of demands all six, so a shorter material record counts as missing even for a routine
// that reads only the first four.
constexpr int kMaterialValues = 6;   // E, nu, density, alpha and two more

using SteadyClock = std::chrono::steady_clock;

// The steady clock is not moved by changes of the system time, so the differences cannot turn
// negative.
double seconds_since(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// Geometric values the recovery of a type reads (0: none).
int geometric_count(std::int32_t code)
{
    // The result is the least length a geometric record must have. make_stresses stops an element
    // whose type needs values and has too few; with 0 a missing record is accepted. A routine that
    // starts reading further values needs its count raised here.
    switch (code) {
    case ET_2DTRUSS:
    case ET_3DTRUSS:
        return 1;
    case ET_2DBEAM:
        return 3;
    case ET_3DBEAM:
        return 6;
    case ET_3DSPTRAN:
    case ET_3DSPROT:
        return 17;
    case ET_3DSH3:
        return 3;   // the node thicknesses
    case ET_3DSH4:
        return 4;
    default:
        return 0;
    }
}

// Selects the types whose material make_stresses checks before each element, because their
// constants divide by terms that vanish at the limits of nu.
bool is_solid(std::int32_t code)
{
    return code == ET_3DSOL4 || code == ET_3DSOL6 || code == ET_3DSOL8 || code == ET_3DSOL8T || code == ET_3DSOL15 ||
           code == ET_3DSOL20;
}

// Must accept the same types as the name test in make_empty_geforcefiles. Otherwise make_stresses
// would store shell forces for a group that has no table or file.
bool is_shell(std::int32_t code)
{
    return code == ET_3DSH3 || code == ET_3DSH4;
}

// Does not return, so the callers can use the record they have just tested without a further null
// check.
[[noreturn]] void stop_element(std::int32_t element, std::int32_t group, const char *what)
{
    char text[200];
    std::snprintf(text, sizeof text, "Element %d of group %d %s ('%s')", element, group, what, kRoutine);
    stop_with_error(text);
}

// The number reported is the one from the input, not the internal number, so that the user can
// find the node in the model.
[[noreturn]] void stop_undefined_node(std::int32_t element, std::int32_t group, std::int32_t node)
{
    char text[160];
    std::snprintf(text, sizeof text, "Element %d of group %d refers to undefined node %d", element, group, node);
    stop_with_error(text);
}

// The element's values from IDX[number] on when the number names a record
// with at least count values; null otherwise.
const double *values_of(const std::vector<std::int32_t> &idx, const std::vector<double> &values, std::int32_t number,
                        int count)
{
    // idx is counted from 1 with slot 0 unused, so the highest record number is its size less one.
    // An empty index gives 0, and every number is then refused.
    const std::int64_t nidx = idx.empty() ? 0 : static_cast<std::int64_t>(idx.size()) - 1;
    if (number < 1 || number > nidx)
        return nullptr;
    // The position is widened to 64 bits so that adding count cannot overflow. With 12 values and
    // count 6, position 6 is accepted because 6 + 6 = 12, while position 7 is refused.
    const std::int64_t pos = idx[static_cast<std::size_t>(number)];
    if (pos < 0 || pos + count > static_cast<std::int64_t>(values.size()))
        return nullptr;
    // Points into the caller's vector, which must not be resized while the pointer is in use. The
    // record itself is counted from 0, so MP[0] is E.
    return values.data() + pos;
}

// The run's coordinate table as the element routines read it, for the
// duration of the recovery.
struct CoordinateScope {
    // The three members hold the settings found on entry, for the destructor to put back.
    const double *coords;
    std::int64_t nnode;
    std::int32_t d;
    // The initialisers save the old settings before the body overwrites them. Only the address of
    // c is stored, so the vector must outlive this object; in make_stresses coords is declared
    // earlier and is therefore destroyed later.
    CoordinateScope(const std::vector<double> &c, std::int32_t nodes, std::int32_t per_node)
        : coords(element_model.node_coordinates), nnode(element_model.nnode), d(element_model.coordinates_per_node)
    {
        element_model.node_coordinates = c.empty() ? nullptr : c.data();
        element_model.nnode = nodes;
        element_model.coordinates_per_node = per_node;
    }
    // Restores the earlier table on leaving the scope, so element_model does not keep a pointer to
    // a vector that is about to go.
    ~CoordinateScope()
    {
        element_model.node_coordinates = coords;
        element_model.nnode = nnode;
        element_model.coordinates_per_node = d;
    }
    // A copy would restore the settings a second time, possibly after another scope has set its
    // own.
    CoordinateScope(const CoordinateScope &) = delete;
    CoordinateScope &operator=(const CoordinateScope &) = delete;
};

// Also checks the pair of type and kind: type 3 accepts kinds 1 and 2, type 2 accepts 11 and 12,
// and type 1 takes any kind. Another type gives null and is stopped later, where the blocks are
// counted.
const char *heading(std::int32_t type, std::int32_t kind, bool gef)
{
    if (type == 3) {
        if (kind == 1)
            return "\nBerechnung der Piola-Kirchhoff-Spannungen 2.Art:\n";
        if (kind == 2)
            return "\nBerechnung der Euler-Cauchy-Spannungen:\n";
        stop_with_error("wrong typeflag in 'make_stresses'");
    }
    if (type == 2) {
        if (kind == 11)
            return gef ? "\nBerechnung der Spannungen und Elementkraefte 1.Ordnung:\n"
                       : "\nBerechnung der Spannungen 1.Ordnung:\n";
        if (kind == 12)
            return gef ? "\nBerechnung der Spannungen und Elementkraefte 2.Ordnung:\n"
                       : "\nBerechnung der Spannungen 2.Ordnung:\n";
        stop_with_error("wrong typeflag in 'make_stresses'");
    }
    if (type == 1)
        return gef ? "\nBerechnung der Spannungen und Elementkraefte:\n" : "\nBerechnung der Spannungen:\n";
    return nullptr;
}

// The inline tables of slots 201/202 (stresses) and 205/206 (shell forces).
float **inline_table(int slot = memjob_slot::stress)
{
    // The slot holds the address of an array of group pointers, entry g for group g. It reads as
    // null until new_inline_table has stored a table there.
    return memjob_pointer<float *>(run_context.memjob, slot);
}

// A new zeroed table of groups + 1 pointers in the slots (count, table),
// after freeing a table an earlier run left there (its entries first).
float **new_inline_table(int count_slot, int table_slot, std::int32_t groups)
{
    // The number of entries to free comes from the count slot, so it must be read before that slot
    // is reset below.
    if (float **old = inline_table(table_slot)) {
        const std::int64_t count = run_context.memjob[count_slot];
        for (std::int64_t g = 1; g <= count; ++g)
            private_free(old[g]);
        private_free(old);
    }
    // Count and address are cleared before the new allocation, so the slots do not refer to freed
    // memory in between.
    run_context.memjob[count_slot] = 0;
    memjob_set_pointer(run_context.memjob, table_slot, nullptr);
    // One entry more than there are groups, because groups count from 1. The zero fill leaves null
    // for groups that later get no block.
    auto **table = static_cast<float **>(private_calloc(static_cast<std::int64_t>(groups) + 1, sizeof(float *)));
    run_context.memjob[count_slot] = groups;
    memjob_set_pointer(run_context.memjob, table_slot, table);
    return table;
}

// E x N of a group, within the file layer's int32 block length.
std::int64_t group_block_size(std::int32_t entries, std::int32_t count, std::int32_t group, const char *routine)
{
    // The product is formed in 64 bits, since 162 values for 13300000 elements make 2154600000,
    // above the int32 limit of 2147483647. make_stresses can later narrow its block sizes to int32
    // because the empty files, made first, have passed this check. A negative element count is
    // treated as 0.
    const std::int64_t n = static_cast<std::int64_t>(entries) * (count > 0 ? count : 0);
    if (n > INT32_MAX) {
        char text[200];
        std::snprintf(text, sizeof text, "stress block of group %d too large (%lld values)", group,
                      static_cast<long long>(n));
        stop_with_error_named(text, routine);
    }
    return n;
}

// The shell stiffness cache: per group a slot for each of its elements.
void build_shell_cache(ShellStiffnessCache &cache, const char *job, std::int32_t groups)
{
    // Discards entries of an earlier use, then gives each group one empty slot per element. Groups
    // and elements both count from 1, hence the extra entry at each level. Groups of other types
    // get slots too, so the cache can be indexed directly by group number.
    cache.groups.clear();
    cache.groups.resize(static_cast<std::size_t>(groups) + 1);
    for (std::int32_t g = 1; g <= groups; ++g) {
        std::int32_t count = 0;
        std::string name;
        read_element_type(job, g, count, name, run_context.data_version);
        cache.groups[static_cast<std::size_t>(g)].resize(static_cast<std::size_t>(count > 0 ? count : 0) + 1);
    }
}

// The imposed length changes of a truss group by element (0 where none).
std::vector<double> group_length_changes(const std::vector<InitialDeltaLength> &records, std::int32_t group,
                                         std::int32_t count)
{
    // Slot 0 is unused, and elements without a record keep 0. A value is assigned and not added:
    // two records of 0.5 and 0.2 for the same element leave 0.2. The search starts at record 1, as
    // slot 0 of the records holds none.
    std::vector<double> d(static_cast<std::size_t>(count > 0 ? count : 0) + 1, 0.0);
    for (std::size_t i = 1; i < records.size(); ++i) {
        const InitialDeltaLength &r = records[i];
        // records of another group or outside the group's elements are ignored
        if (r.group == group && r.element >= 1 && r.element <= count)
            d[static_cast<std::size_t>(r.element)] = r.delta_length;
    }
    return d;
}

} // namespace

// index[0] is the number of entries and out[0] is left alone. An index of 0 is allowed and reads
// source[0]: with index = 3, 5, 0, 7 the results are source[5], source[0] and source[7].
// make_stresses relies on this for freedoms without an equation.
void gather_values(const std::int32_t *index, double *out, const double *source)
{
    for (std::int32_t i = 1; i <= index[0]; ++i)
        out[i] = source[index[i]];
}

// Writes the whole file as zeros at once, so that a full disc is noticed before any results are
// computed. On success the caller owns the open stream and must close it; its position is after
// the zeros.
std::FILE *prealloc_result_file(std::int64_t count, const std::string &path)
{
    std::FILE *stream = nullptr;
    fileopen(stream, path, "wb");
    // The incomplete file is closed and then removed before the run stops. The order matters, as
    // some platforms refuse to delete an open file.
    if (write_zero_blocks(stream, count) < 0) {
        std::fclose(stream);
        std::remove(path.c_str());
        char text[700];
        std::snprintf(text, sizeof text, "%s'%s'", "not enough disc space for stress file ", path.c_str());
        stop_with_error(text);
    }
    return stream;
}

namespace {

// The common body of the empty result files: per group that keep(name)
// accepts, its zeroed table (inline job, type 1 only) or its file (init).
template <class Keep, class Size, class Init>
void make_empty_group_files(std::int32_t groups, std::int32_t blocks, const char *job, std::int32_t type,
                            std::int32_t lc, int table_slot, int block_slot, const char *routine,
                            Keep keep, Size size, Init init)
{
    const std::int32_t version = run_context.data_version;
    const bool in_memory = run_context.inline_job != 0;
    float **table = nullptr;
    // An inline job keeps its results in tables reached through memjob, and these exist only for
    // linear runs. Other types stop before an earlier table is freed.
    if (in_memory) {
        if (type != 1)
            stop_with_error(std::string("unexpected error, '").append(routine).append("'").c_str());
        // The first of the two slot arguments is where the group count is stored, the second where
        // the table's address goes. Both callers pass them in that order.
        table = new_inline_table(table_slot, block_slot, groups);
    }
    for (std::int32_t g = 1; g <= groups; ++g) {
        std::int32_t count = 0;
        std::string name;
        read_element_type(job, g, count, name, version);
        // A skipped group keeps a null entry in the table, or gets no file. make_stresses must
        // therefore skip or accept the same groups when it stores.
        if (!keep(name))
            continue;
        // The size is checked for file jobs as well, although only the table uses the result,
        // because the same block is later written with a 32-bit length.
        const std::int64_t entries = group_block_size(size(name.c_str()), count, g, routine);
        // One allocation holds all blocks of the group one after another, without an unused first
        // entry. With 30 values and 100 elements a block has 3000 floats, so block 2 starts at
        // offset 3000. make_stresses copies to these offsets.
        if (in_memory)
            table[g] = static_cast<float *>(private_calloc(entries * (blocks > 0 ? blocks : 0), sizeof(float)));
        else
            init(version, g, name.c_str(), count, type == 1 ? 0 : lc);
    }
}

} // namespace

// Passes its three rules to make_empty_group_files: which groups count, how many values an element
// has, and how a file is initialised. The test for auxiliary groups is the one make_stresses uses,
// so a group it writes has been prepared here.
void make_empty_stress_files(std::int32_t groups, std::int32_t blocks, const char *job, std::int32_t type,
                             std::int32_t kind, std::int32_t lc)
{
    make_empty_group_files(
        groups, blocks, job, type, lc, memjob_slot::stress_groups, memjob_slot::stress, "make_empty_stress_files",
        [](const std::string &name) { return !is_auxiliary_group_type(name.c_str()); },
        [](const char *name) { return GetStressSizeNum(name); },
        [&](std::int32_t version, std::int32_t g, const char *name, std::int32_t count, std::int32_t case_lc) {
            InitStressFile(job, version, g, name, count, type, kind, case_lc, blocks);
        });
}

// Differs from the stress files in its slots, in its value count and in accepting only the two
// shell types. It leaves the stress tables untouched, so both sets can exist side by side.
void make_empty_geforcefiles(std::int32_t groups, std::int32_t blocks, const char *job, std::int32_t type,
                             std::int32_t kind, std::int32_t lc)
{
    make_empty_group_files(
        groups, blocks, job, type, lc, memjob_slot::gef_groups, memjob_slot::gef, "make_empty_geforcefiles",
        [](const std::string &name) { return name == "3DSH3" || name == "3DSH4"; },
        [](const char *name) { return GetGeforceSizeNum(name); },
        [&](std::int32_t version, std::int32_t g, const char *name, std::int32_t count, std::int32_t case_lc) {
            InitGeforceFile(job, version, g, name, count, type, kind, case_lc, blocks);
        });
}

// Builds the deformed coordinates of one load level by adding the stored deflections to the
// original model coordinates. The input is ordered by input node number and the result by internal
// number, with REM translating between them. The result has the layout of the run's normal
// coordinate table.
std::vector<double> read_coort_level(const std::vector<std::int32_t> &REM, std::int32_t nodes, std::int32_t d,
                                     std::int32_t lc, std::int32_t level, const char *job)
{
    const char *routine = "read_coort_level";
    if (run_context.inline_job)
        stop_with_error_named("inline not yet supported,", routine);
    const std::int32_t version = run_context.data_version;
    const std::vector<NodeTriple> model = read_orig_coor_vector(nodes, d, job, version);
    // Receives the highest node number covered by the deflection records and so limits the index
    // used on them below.
    std::int32_t highest = 0;
    // The expanded block belongs to this pointer, which frees it with the matching deleter when
    // the function is left normally.
    std::unique_ptr<CompactNodeRecord[], PrivateBlockFree> deflections(
        ExpandCompactDeflections(job, version, 6, lc, level, &highest));
    // Entry 0 is unused, and d values follow for each node. Nodes without an internal number leave
    // no gap, because positions come from the internal number.
    std::vector<double> coords(static_cast<std::size_t>(nodes > 0 ? nodes : 0) * d + 1, 0.0);
    for (std::int32_t i = 1; i <= nodes; ++i) {
        // A node that was not given an internal number is passed over before its deflection is
        // asked for, so it may be absent from the records.
        const std::int32_t m = REM[static_cast<std::size_t>(i)];
        if (m <= 0)
            continue;
        // Without this stop the next access would read past the end of the records.
        if (i > highest)
            stop_with_error_named("unexpected error 1,", routine);
        const CompactNodeRecord &r = deflections[static_cast<std::size_t>(i)];
        for (int j = 0; j < d; ++j) {
            // A component with no stored value stops the run. Reading it as zero would quietly mix
            // deformed and undeformed coordinates.
            if (r.flags[j] == 0)
                stop_with_error_named("unexpected error 2,", routine);
            // The position is (m - 1) d + j + 1: the first coordinate of internal node 3 in a
            // spatial model goes to slot 7. The deflection is stored in single precision and is
            // widened before the sum.
            coords[static_cast<std::size_t>(m - 1) * d + j + 1] =
                model[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] + static_cast<double>(r.values[j]);
        }
    }
    return coords;
}

// Type 1 recovers all load cases, type 2 one case at first or second order, and type 3 the levels
// of one nonlinear case. Model data are read and checked, empty results are created, and then each
// block passes from the displacement vector through the element routines to storage. Failures end
// in stop_with_error, so a return means that the call has finished.
int make_stresses(const char *job, std::int32_t lc, std::int32_t kind, std::int32_t /*fourth*/, std::int32_t type,
                  std::int32_t value)
{
    const std::int32_t version = run_context.data_version;
    const bool in_memory = run_context.inline_job != 0;
    // Besides the stresses, shell groups then also get element forces. The flag does not change
    // the stresses themselves.
    const bool gef = solver_options.gef != 0;

    // -- 1. checks and heading --
    if (gef && type != 1 && !(type == 2 && value == 31))
        stop_with_error("Global element forces for linear or 2nd order structural only");
    // Called even when no text results, because heading also rejects a wrong kind before any file
    // is opened or created.
    if (const char *text = heading(type, kind, gef))
        print_message(text);
    std::int32_t levels = 0;
    if (type == 3) {
        // Only levels that were actually written can be recovered, so their number comes from the
        // iteration record and not from what was requested.
        IterInfo info{};
        read_iterinfo(job, lc, &info, version);
        levels = info.levels_written;
    }

    // -- 2. global variables, block count --
    GLV &glv = run_context.glv;
    // Fills the shared variables of run_context and not a local copy, so other routines of the run
    // see the same values.
    read_global_variables(job, glv, version);
    std::int32_t blocks = 0;
    // For type 1 a block is a load case, so four load cases give blocks 1 to 4. For type 3 it is a
    // level, and type 2 has a single one. The default branch also catches types for which heading
    // returned null.
    switch (type) {
    case 1: blocks = glv[7]; break;
    case 2: blocks = 1; break;
    case 3: blocks = levels; break;
    default: stop_with_error("unexpected error 1 in 'make_stresses'");
    }
    // With no blocks the block loop is skipped, and the empty result files are still created.
    if (blocks < 0)
        blocks = 0;
    const std::int32_t nodes = glv[1], neq = glv[2], load_cases = glv[7];
    // Any setting other than 3 is treated as a plane model with two coordinates per node.
    const std::int32_t d = glv[24] == 3 ? 3 : 2;
    const std::int32_t groups = glv[52] > 0 ? glv[52] : 0;
    // Type 1 ignores lc and runs through the cases itself. For the other types lc indexes the load
    // table further down, so it has to be a valid case number.
    if (type != 1 && (lc < 1 || lc > load_cases)) {
        char text[120];
        std::snprintf(text, sizeof text, "wrong load case %d in 'make_stresses'", lc);
        stop_with_error(text);
    }

    // -- 3. per-run data --
    ShellStiffnessCache cache;
    if (gef && solver_options.tses)
        build_shell_cache(cache, job, groups);
    // The cache is declared outside the block loop and so lasts for all blocks of this call. Null
    // tells the force routines that there is none.
    ShellStiffnessCache *shell_cache = gef && solver_options.tses ? &cache : nullptr;
    // Stays null for types 1 and 3. The test for second order and the element routines receive it
    // in that state.
    base_stress_table *base_table = nullptr;
    if (type == 2)
        base_table = ReadBaseStr(job, version, lc, value, groups);
    // Ties the release of the base-stress table to the end of the function. The table must stay
    // alive until the last block, because both the choice of routine and the elements read it.
    struct BaseRelease {
        base_stress_table *t;
        std::int32_t n;
        ~BaseRelease() { FreeBaseStr(t, n); }
    } base_release{base_table, groups};
    std::string displs;
    if (type == 1)
        make_result_filename(displs, job, "DISPLS", version);
    else if (type == 2)
        make_linbresult_filename(displs, job, lc, "DISPLS", version);
    else
        make_nlresult_filename(displs, job, lc, "DISPLS", version);
    // An inline job opens no file and keeps the empty handle, with which read_result_vector is
    // then called. Otherwise the guard closes the file if the function is left early.
    HandleGuard vectors(kNoHandle);
    if (!in_memory)
        vectors.fd = HandleOpenFile(displs, FileAccess::read, FileCreation::open_existing);
    // the free list bounds the node and equation counts before they size anything
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> freelist(read_freelist(job, nodes, 1, version));
    check_freelist_equations(job, neq, nodes, 1, version, kRoutine);
    // Equations count from 1. Slot 0 starts as zero and is what gather_values reads for a freedom
    // with equation number 0.
    std::vector<double> u(static_cast<std::size_t>(neq > 0 ? neq : 0) + 1, 0.0);
    std::vector<std::int32_t> beam_groups;
    find_beam_groups(beam_groups, job);
    const std::vector<LoadIndices> indices = read_load_indices(job, load_cases, version);
    const std::vector<std::int32_t> rem = read_renumbered_nodes(job, nodes, version);
    // Type 2 with value 31 takes its coordinates from read_coort, the other runs take the
    // renumbered model coordinates. Both need rem, which is read just before, and both give a
    // table by internal node number.
    const std::vector<double> coords = type == 2 && value == 31 ? read_coort(rem, nodes, d, lc, job, 31)
                                                                : read_renum_coors(rem, nodes, d, job, version);
    // An element row names a record number, the index tables turn it into a position, and mp and
    // gp hold the values. values_of follows this chain for every element.
    const std::vector<std::int32_t> idx1 = read_prop_index(job, "IDX1", glv[71], version);
    const std::vector<std::int32_t> idx2 = read_prop_index(job, "IDX2", glv[72], version);
    const std::vector<double> mp = read_properties(job, "MP", glv[30], version);
    const std::vector<double> gp = read_properties(job, "GP", glv[31], version);

    // -- 4. the empty result files --
    make_empty_stress_files(groups, blocks, job, type, kind, lc);
    // Created before the block loop, since blocks are stored into files or tables that must
    // already exist and have their full size.
    if (gef)
        make_empty_geforcefiles(groups, blocks, job, type, kind, lc);
    // Declared outside the loop but filled and emptied once per block, so loads of one case do not
    // reach the next.
    BeamLoadTable force, moment;
    // Must be in place before the first element routine runs, since those routines find the
    // coordinates through element_model and not through an argument.
    const CoordinateScope coordinate_scope(coords, nodes, d);

    // -- 5. progress: the recovery's share in equal steps per block --
    start_progress_phase(run_context.share_stress, blocks > 0 ? blocks : 1);

    // -- 6. the blocks --
    double seconds_calculate = 0.0, seconds_storage = 0.0;
    // Reused for each group to save allocations. Each use refills them with zeros, so no values of
    // an earlier group remain.
    std::vector<float> buffer, forces;
    for (std::int32_t s = 1; s <= blocks; ++s) {
        // From here on block_lc is the load case whose loads are read, while s is the position of
        // the block in the results. They agree only for type 1.
        const std::int32_t block_lc = type == 1 ? s : lc;
        // -- 6.1, 6.2: level coordinates, displacements --
        std::vector<double> level_coords;
        // Only the Euler-Cauchy stresses refer to the deformed shape, so the level coordinates are
        // read for kind 2 alone. For other runs the vector stays empty and the routine gets null.
        if (type == 3 && kind == 2)
            level_coords = read_coort_level(rem, nodes, d, lc, s, job);
        // A type 2 file is read at slot 1, as it belongs to one load case. The other types find
        // their vector at the block number, which is a load case or a level.
        read_result_vector(vectors.fd, type == 2 ? 1 : s, neq, u.data(), 1);
        // One bad displacement would spread as NaN or infinity into every element that shares the
        // freedom. Stopping here names the equation where it starts.
        for (std::int32_t k = 1; k <= neq; ++k)
            if (!std::isfinite(u[static_cast<std::size_t>(k)])) {
                char text[200];
                if (type == 3)
                    std::snprintf(text, sizeof text, "non-finite displacement in load case %ld level %ld at equation %ld",
                                  static_cast<long>(lc), static_cast<long>(s), static_cast<long>(k));
                else
                    std::snprintf(text, sizeof text, "non-finite displacement in load case %ld at equation %ld",
                                  static_cast<long>(block_lc), static_cast<long>(k));
                stop_with_error_named(text, kRoutine);
            }

        // -- 6.3: beam loads --
        const LoadIndices &li = indices[static_cast<std::size_t>(block_lc)];
        // Collects the span loads of the beam groups for this block only. The matching release is
        // free_beamloads at the end of the block, so a new exit from the loop body has to release
        // them too.
        find_beamloads(force, moment, block_lc, li, mp, gp, idx1, idx2, beam_groups, job, rem, type);

        // -- 6.4: temperatures, imposed length changes --
        const bool temp = li.flag[6] != 0, idl = li.flag[8] != 0;
        // Loads the recovery cannot take into account stop the run, because ignoring them would
        // give plausible but incomplete stresses. Second order accepts temperatures but no imposed
        // length changes.
        if (type == 3 && temp)
            stop_with_error("Thermloads not possible for nonlinear analysis at moment");
        if (type == 3 && idl)
            stop_with_error("InitialDeltaLength loads not possible for nonlinear analysis at moment");
        if (type == 2 && idl)
            stop_with_error("InitialDeltaLength loads not possible for 2nd-order analysis at moment");
        // Remains empty without thermal loads, and the elements then receive null and not a table
        // of zeros.
        std::vector<double> temperatures;
        if (temp) {
            std::int32_t short_file = 0;
            temperatures = read_renum_thermloads(rem, nodes, block_lc, short_file, job, version);
            // A table that is too short is reported but does not stop the run, and the missing
            // nodes count as temperature zero.
            if (short_file) {
                char line[160];
                std::snprintf(line, sizeof line, "%s%s\n", "WARNING: less temperature loads than ",
                              "node numbers -- missing temperatures set to ZERO");
                print_message(line);
            }
        }
        std::vector<InitialDeltaLength> lengths;
        if (type == 1 && idl) {
            std::int32_t count = 0;
            InitialDeltaLength *records = ReadInitialDeltaLength(job, version, block_lc, &count);
            // The records count from 1, so three records need four entries to be copied, the
            // unused first one included. The block can be freed right after the copy.
            lengths.assign(records, records + (count > 0 ? count : 0) + 1);
            private_free(records);
        }

        // -- 6.5, 6.6: the groups --
        for (std::int32_t g = 1; g <= groups; ++g) {
            GroupHeader header;
            // Read again for each block, so only one group's rows are held in memory at a time.
            const std::vector<ElementRow> rows = read_group(job, g, header, version);
            const char *type_name = header.eltype.c_str();
            // The same test as for the empty files, so auxiliary groups have neither a block nor a
            // place to store one.
            if (is_auxiliary_group_type(type_name))
                continue;
            const std::int32_t code = eltype_code_from_name(type_name);
            if (code < 0)
                stop_with_error("undefined element type");
            const EltypeRow &row_type = eltype_table[code];
            const int nnode = eltype_node_count(code);
            // Node k stands at position 3 + (k - 1) stride of a row. With stride 2 the first two
            // nodes are at 3 and 5, which leaves 4 and 6 for a beam's release codes. The limits
            // tested next keep these positions inside a row and the node count inside the fixed
            // lists.
            const int stride = eltype_layout_step(code);
            // rule: the rows hold the type's nodes at the type's stride
            if (header.layout != row_type.node_layout || stride < 1 ||
                3 + stride * (nnode - 1) > kMaxValuesPerElement || nnode > 20) {
                char text[200];
                std::snprintf(text, sizeof text, "wrong node layout %d for element type '%s' in group %d",
                              header.layout, type_name, g);
                stop_with_error(text);
            }
            const std::int32_t count = header.element_count > 0 ? header.element_count : 0;
            const std::int32_t entries = GetStressSizeNum(type_name);
            // Cannot exceed the int32 range here, since group_block_size has already stopped
            // larger groups.
            const std::int64_t block_size = static_cast<std::int64_t>(entries) * count;
            // -- shell-force groups: a second block of the element forces --
            const bool shell_forces = gef && is_shell(code);
            const std::int32_t force_entries = shell_forces ? GetGeforceSizeNum(type_name) : 0;
            const std::int64_t force_size = static_cast<std::int64_t>(force_entries) * count;
            if (shell_forces)
                forces.assign(static_cast<std::size_t>(force_size) + 1, 0.0f);
            const bool truss = code == ET_2DTRUSS || code == ET_3DTRUSS;
            // An empty vector stands for no changes at all and avoids building a table of zeros
            // for every group.
            const std::vector<double> changes =
                truss && !lengths.empty() ? group_length_changes(lengths, g, count) : std::vector<double>();
            // One float more than the block, because each element writes from slot 1 of its part.
            // The zero fill also covers elements for which no row was read.
            buffer.assign(static_cast<std::size_t>(block_size) + 1, 0.0f);
            const bool beam2 = code == ET_2DBEAM, beam3 = code == ET_3DBEAM;
            // The springs take their stiffness from geometric values, so a missing material record
            // is no error for them.
            const bool needs_material = code != ET_3DSPTRAN && code != ET_3DSPROT;
            const int ngeo = geometric_count(code);
            // second order: the exception groups take the linear routines
            const bool second_order = type == 2 && kind == 12 && !(base_table && base_table[g].exception_group != 0);

            const SteadyClock::time_point started = SteadyClock::now();
            // Limited by the header's element count as well as by the rows actually read, so a
            // header that promises more elements does not lead past the end of the rows.
            for (std::int32_t j = 1; j <= count && j < static_cast<std::int32_t>(rows.size()); ++j) {
                const ElementRow &row = rows[static_cast<std::size_t>(j)];
                // -- node lists: internal and input numbers, beam extras --
                std::int32_t list[24] = {}, model[24] = {};
                // The input number is checked before it indexes rem, and the internal number
                // before it indexes coordinates and temperatures. A zero in rem, for a node the
                // model does not have, is caught by the same test.
                auto internal = [&](std::int32_t node) {
                    // job data: an element node must be a node of the model
                    if (node < 1 || node > nodes || rem[static_cast<std::size_t>(node)] < 1 ||
                        rem[static_cast<std::size_t>(node)] > nodes)
                        stop_undefined_node(j, g, node);
                    return rem[static_cast<std::size_t>(node)];
                };
                // Both lists keep the same node order: model has input numbers for messages and
                // beam data, list has internal numbers for all table access.
                for (int k = 1; k <= nnode; ++k) {
                    model[k] = row[static_cast<std::size_t>(3 + (k - 1) * stride)];
                    list[k] = internal(model[k]);
                }
                // Points to the first free slot after the nodes, where the release codes go. For a
                // plane beam with two nodes these are slots 3 and 4.
                int next = nnode + 1;
                // The orientation node takes slot 3, which moves the release codes on to slots 4
                // and 5. lin_BEAM_stresses reads them from exactly these places.
                if (beam3) {
                    model[3] = row[7];
                    list[3] = internal(model[3]);
                    next = 4;
                }
                if (beam2 || beam3) {
                    model[next] = row[4];
                    model[next + 1] = row[6];
                }
                // -- equation numbers, element displacements --
                std::int32_t eqs[121];
                // Twenty nodes with up to six freedoms each make 120 values, plus the unused slot
                // 0. eqs has the same size and keeps its count there.
                double ue[121];
                element_equation_numbers(list, eqs, nnode, row_type.structural_flags, freelist.get(), nodes);
                // Zero passes as the number of a freedom without an equation. Anything negative or
                // above neq would make gather_values read outside u.
                for (std::int32_t k = 1; k <= eqs[0]; ++k)
                    // rule: the free list and GLV 2 agree
                    if (eqs[k] < 0 || eqs[k] > neq)
                        stop_with_error_named("unexpected error, equation out of range,", kRoutine);
                gather_values(eqs, ue, u.data());
                // -- material and geometric records --
                const double *MP = values_of(idx1, mp, row[1], kMaterialValues);
                // Springs go on with a null MP, as their routines are not given it.
                if (needs_material && !MP)
                    stop_element(j, g, "has no material values");
                // A type that needs no geometric values still asks for a record of one value, so
                // GP points to data if the element names a valid record. If not, null is accepted.
                const double *GP = values_of(idx2, gp, row[2], ngeo > 0 ? ngeo : 1);
                if (ngeo > 0 && !GP)
                    stop_element(j, g, "has no geometric values");
                // the solids' law needs a usable material (the recovery alone has no set-up to check it)
                if (is_solid(code))
                    check_elastic_material(ElasticLaw::plane_strain, MP[0], MP[1], g, row[1], kRoutine);
                const double delta = changes.empty() ? 0.0 : changes[static_cast<std::size_t>(j)];
                const double *temps = temperatures.empty() ? nullptr : temperatures.data();
                // Slot 0 of this pointer is the last value of the element before it, or the unused
                // first float. With 9 values per element, element 3 starts at offset 18 and fills
                // buffer[19] to buffer[27], so neighbours do not overlap.
                float *out = buffer.data() + static_cast<std::int64_t>(j - 1) * entries;
                if (type == 3)
                    make_element_stresses_geoNL(out, list, MP, GP, type_name, ue,
                                                level_coords.empty() ? nullptr : level_coords.data(), lc, s, g, j,
                                                temps, kind);
                else if (second_order)
                    make_element_stresses_2nd(out, list, MP, GP, type_name, ue, model, block_lc, g, j, force, moment,
                                              temps, base_table);
                else
                    make_element_stresses(out, list, MP, GP, type_name, ue, model, block_lc, g, j, force, moment,
                                          temps, base_table, delta);
                // Uses the same second-order decision as the stresses, so that stresses and forces
                // of one element rest on the same theory.
                if (shell_forces) {
                    float *fout = forces.data() + static_cast<std::int64_t>(j - 1) * force_entries;
                    if (second_order)
                        make_element_geforces_2nd(fout, list, MP, GP, type_name, ue, model, block_lc, g, j, temps,
                                                  shell_cache, base_table);
                    else
                        make_element_geforces(fout, list, MP, GP, type_name, ue, model, block_lc, g, j, temps,
                                              shell_cache);
                }
            }
            // Only linear runs add to the calculation time, so the closing message shows zero for
            // the other types.
            if (type == 1)
                seconds_calculate += seconds_since(started);

            // -- the group's block (and its shell forces) --
            if (in_memory) {
                // Inline tables have no unused first float, so copying starts at buffer slot 1.
                // Block s goes to offset (s - 1) block_size, the layout allocated by
                // make_empty_group_files.
                if (block_size > 0)
                    std::memcpy(inline_table()[g] + static_cast<std::int64_t>(s - 1) * block_size, buffer.data() + 1,
                                static_cast<std::size_t>(block_size) * sizeof(float));
                // The forces have their own table and block length, since an element has different
                // numbers of stresses and forces.
                if (shell_forces && force_size > 0)
                    std::memcpy(inline_table(memjob_slot::gef)[g] + static_cast<std::int64_t>(s - 1) * force_size,
                                forces.data() + 1, static_cast<std::size_t>(force_size) * sizeof(float));
            } else {
                const SteadyClock::time_point written = SteadyClock::now();
                // The linear files are shared by all load cases and carry case number 0. The same
                // rule was applied when they were created, so both steps address the same file.
                const std::int32_t one = type == 1 ? 0 : lc;
                // The length leaves out the unused first float, while the buffer is passed from
                // its start.
                WriteStresses(job, version, g, type_name, header.element_count, type, kind, one, s,
                              static_cast<std::int32_t>(block_size), buffer.data());
                if (shell_forces)
                    WriteGeforces(job, version, g, type_name, header.element_count, type, kind, one, s,
                                  static_cast<std::int32_t>(force_size), forces.data());
                seconds_storage += seconds_since(written);
            }
        }

        // -- 6.7 --
        free_beamloads(force, moment, beam_groups);
        // The option only silences the message; the progress report below is made in any case.
        if (!solver_options.fast1) {
            char line[64];
            std::snprintf(line, sizeof line, "Loadcase %ld finished\n", static_cast<long>(block_lc));
            print_message(line);
        }
        // One step per block, to match the number of steps announced before the loop.
        report_progress();
    }

    // -- 7. --
    vectors.close();
    char line[120];
    // Storage time counts file writes only, so an inline job reports zero for it.
    std::snprintf(line, sizeof line, "SecondsCalculate:%f  SecondsStorage:%f\n", seconds_calculate, seconds_storage);
    print_message(line);
    return 0;
}
