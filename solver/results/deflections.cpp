// solver/results/deflections.cpp — disprot, the penalty-list readers and
// CleanupResults.
//
// One vector (n doubles) is read per load case or mode in one transfer;
// the node records are built from the free list in original node order,
// and the reactions look their penalties up through a table over the
// equations (no search per freedom).
//
// The result files hold float32.  A solution with a NaN or infinite
// displacement, or one beyond the float32 range (which would be written as
// an infinity), is refused by check_displacements before any result file is
// written; disprot refuses such a value too, and computes all records of a
// load case before it writes any of them.
#include "solver/results/deflections.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/equations/freedom_tables.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/node_result_files.h"
#include "solver/frame/run_context.h"
#include "solver/frame/vector_slots.h"
#include "solver/frame/work_files.h"

namespace {

// Turns solved equation vectors into compact node records of deflections and reactions, and
// removes vector files that must not be used again. A row of kTypes fixes, for each result type,
// which vector file is read and which kinds of result file are written. disprot reads one vector
// at a time, spreads it over the nodes through the free list, forms reactions from the stored
// penalties and then writes that vector's slot in each file. check_displacements applies the same
// node order and range test to the static vectors and has to run before disprot writes results
// from them. Both take the data version and the inline switch from run_context.
struct TypeRow {
    const char *key;      // vector file key
    int folder;           // 1 results, 2 nlresults of lc, 3 linbresults of lc
    int deflection_kind;  // writer kind of the deflection file
    int support_kind;     // 0: no support reactions
    int prescribed_kind;  // 0: none; -1: not allowed
};

// The index is the result type, so row 0 is only a placeholder and disprot has to refuse types
// outside 1 to 6 before it looks here. Rows 3 to 5 have support kind 0 and therefore yield
// deflections alone. Row 2 has prescribed kind -1, which makes disprot stop when the model has
// prescribed displacements.
const TypeRow kTypes[7] = {
    {nullptr, 0, 0, 0, 0},
    {"DISPLS", 1, 1, 1, 11},
    {"VECTORS", 1, 2, 2, -1},
    {"VECTORSB_I", 2, 7, 0, 0},
    {"VECTORSB", 2, 8, 0, 0},
    {"VECTORSB", 3, 5, 0, 0},
    {"DISPLS", 3, 3, 3, 13},
};

// The load case takes part only in folders 2 and 3; for folder 1 one file holds the vectors of all
// cases or modes, and lc is ignored.
std::string vector_path(const char *job, std::int32_t lc, const TypeRow &row)
{
    std::string path;
    switch (row.folder) {
    case 1: make_result_filename(path, job, row.key, run_context.data_version); break;
    case 2: make_nlresult_filename(path, job, lc, row.key, run_context.data_version); break;
    default: make_linbresult_filename(path, job, lc, row.key, run_context.data_version); break;
    }
    return path;
}

using ResultNodes = std::vector<std::pair<std::int32_t, const FreelistEntry *>>;

// The nodes that own equations, in original order: (original node, free-list
// entry).
ResultNodes result_nodes_of(const FreelistEntry *freelist, const std::vector<std::int32_t> &renumbered,
                            std::int32_t nodes)
{
    // The entries point into freelist, so the array must outlive the returned list. Walking the
    // original numbers upwards gives the records their ascending node order, whatever the internal
    // numbering is.
    ResultNodes out;
    for (std::int32_t node = 1; node <= nodes; ++node) {
        const std::int32_t internal = renumbered[static_cast<std::size_t>(node)];
        // A node whose internal number lies outside 1 to nodes is left out here, before that
        // number is used as an index into the free list.
        if (internal < 1 || internal > nodes)
            continue;
        const FreelistEntry &e = freelist[internal];
        if (e.first_equation != 0)
            out.emplace_back(node, &e);
    }
    return out;
}

// A value a float32 field of the result files can hold.
bool fits_result_file(double v)
{
    // Only the upper end is limited: 1e39 is refused, while 1e-50 passes and becomes 0 when it is
    // narrowed to float. NaN and both infinities fail the first test.
    return std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
}

// "<what> %.3e in <slot> %ld at node %ld freedom '%s' beyond the range of the
// result files", named after routine.
[[noreturn]] void stop_out_of_range(const char *what, double v, const char *slot, std::int32_t number,
                                    std::int32_t node, int d, int axisymmetric, const char *routine)
{
    char text[300];
    std::snprintf(text, sizeof text, "%s %.3e in %s %ld at node %ld freedom '%s' beyond the range of the result files",
                  what, v, slot, static_cast<long>(number), static_cast<long>(node), freedom_name(d, axisymmetric));
    stop_with_error_named(text, routine);
}

// entry -> index in the list, over equations 1 .. n (0: not listed).
std::vector<std::int32_t> penalty_lookup(const PenaltyList &list, std::int32_t n)
{
    // Entry 0 stays unused so that an equation number indexes the table directly. The listed
    // equations must lie in 1 to n, since they are used as indices unchecked. If an equation is
    // listed twice, the later entry wins.
    std::vector<std::int32_t> lookup(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t k = 1; k <= penalty_count(list); ++k)
        lookup[static_cast<std::size_t>(list[static_cast<std::size_t>(k)].equation)] = k;
    return lookup;
}

// A suppressed freedom whose equation has no penalty in the list of the
// set-up (the list was lost or damaged): stops with the open failure of the
// list, or with "unexpected error", in place of a zero reaction.
[[noreturn]] void missing_penalty(const char *job, const char *key)
{
    std::string path;
    make_stiff_filename(path, job, key, run_context.data_version);
    // An inline job has no file to try. If the file of a file job does open, the list was present
    // but lacked the equation, and the general stop below reports that.
    if (!run_context.inline_job) {
        std::FILE *stream = nullptr;
        fileopen(stream, path, "rb");
        if (stream != nullptr)
            std::fclose(stream);
    }
    stop_with_error("unexpected error");
}

} // namespace

PenaltyList read_supst(const char *job, std::int32_t n)
{
    // The inline list is copied out of the job memory, so the caller owns its list in both modes.
    // A count of 0 or a null pointer gives the empty list.
    if (run_context.inline_job) {
        const std::int64_t count = run_context.memjob[memjob_slot::supst_count];
        const PenaltyEntry *stored = memjob_pointer<PenaltyEntry>(run_context.memjob, memjob_slot::supst);
        if (count <= 0 || stored == nullptr)
            return {};
        // The stored list is 1-based like the returned one, so count + 1 entries are copied: for 3
        // penalties, entries 0 to 3. Entry 0 then carries the count.
        PenaltyList list(stored, stored + count + 1);
        list[0].equation = static_cast<std::int32_t>(count);
        // penalty_lookup writes to its table at these equation numbers, so one outside 1 to n has
        // to stop here.
        for (std::int64_t k = 1; k <= count; ++k)
            if (list[static_cast<std::size_t>(k)].equation < 1 || list[static_cast<std::size_t>(k)].equation > n)
                stop_with_error_named("unexpected error", "read_supst");
        return list;
    }
    std::string path;
    make_stiff_filename(path, job, "SUPST", run_context.data_version);
    int exists = 0;
    return read_penalty_file(path, n, "read_supst", &exists);
}

PenaltyList read_prdst(const char *job, std::int32_t n)
{
    std::string path;
    make_stiff_filename(path, job, "PRDST", run_context.data_version);
    int exists = 0;
    return read_penalty_file(path, n, "read_prdst", &exists);
}

int disprot(const char *job, std::int32_t lc, std::int32_t type)
{
    if (type == 1)
        print_message("\nBerechnung der Verformungen:\n");
    else if (type == 6)
        print_message("\nBerechnung der Verformungen 2.Ordnung:\n");
    else if (type < 1 || type > 6)
        stop_with_error("Unexpected error, 'disprot'");
    // The type indexes the table directly, which is why the range stop above comes first.
    const TypeRow &row = kTypes[type];
    const std::int32_t dv = run_context.data_version;

    GLV glv;
    read_global_variables(job, glv, dv);
    const std::int32_t nodes = glv[1], n = glv[2], suppressed = glv[27], prescribed = glv[28];
    // The number of vectors to convert depends on the type: GLV[7] for static load cases, GLV[8]
    // for modes, GLV[18] for the three buckling types, and a single vector for type 6.
    const std::int32_t count = type == 1 ? glv[7] : type == 2 ? glv[8] : type == 6 ? 1 : glv[18];
    // Types 1 and 2 collect all their vectors in one file and pass load case 0 to the writers; the
    // other types write files that belong to load case lc.
    const std::int32_t writer_lc = type <= 2 ? 0 : lc;

    // For an inline job the guard keeps kNoHandle and no vector file is opened.
    HandleGuard vectors(kNoHandle);
    if (!run_context.inline_job)
        vectors.fd = HandleOpenFile(vector_path(job, lc, row), FileAccess::read, FileCreation::open_existing);

    // the free list bounds the node and equation counts before they size anything
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> freelist(read_freelist(job, nodes, 1, dv));
    check_freelist_equations(job, n, nodes, 1, dv, "disprot");
    PenaltyList supst, prdst;
    std::vector<std::int32_t> sup_lookup, prd_lookup;
    if (suppressed > 0) {
        supst = read_supst(job, n);
        sup_lookup = penalty_lookup(supst, n);
    }
    if (prescribed > 0) {
        prdst = read_prdst(job, n);
        prd_lookup = penalty_lookup(prdst, n);
    }
    const std::vector<std::int32_t> renumbered = read_renumbered_nodes(job, nodes, dv);
    const ResultNodes result_nodes = result_nodes_of(freelist.get(), renumbered, nodes);
    const char *slot = type == 1 || type == 6 ? "load case" : "vector";
    const int axisymmetric = glv[24] == 1 ? 1 : 0;

    std::vector<double> u(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<CompactNodeRecord> deflections(result_nodes.size() + 1), supports, prescriptions;
    for (std::int32_t i = 1; i <= count; ++i) {
        read_result_vector(vectors.fd, i, n, u.data(), type);
        // A type 6 file holds one vector, read as number 1 although it belongs to load case lc.
        // With lc = 4 the loop reads vector 1 and the messages name load case 4.
        const std::int32_t shown = type == 6 ? lc : i;   // the number the messages give
        auto value = [&](double v, const char *what, std::int32_t node, int d) {
            if (!fits_result_file(v))
                stop_out_of_range(what, v, slot, shown, node, d, axisymmetric, "disprot");
            return static_cast<float>(v);
        };

        // -- deflections --
        std::int32_t rc = 0;
        for (const auto &[node, e] : result_nodes) {
            CompactNodeRecord &r = deflections[static_cast<std::size_t>(++rc)];
            // The array is reused for each vector, so the record is cleared before it is filled.
            // Records start at index 1.
            r = CompactNodeRecord{};
            r.node = node;
            for (int d = 0; d < 6; ++d) {
                r.flags[d] = static_cast<std::uint8_t>(e->codes[d]);
                const std::int32_t eq = freelist_equation(*e, d);
                // A freedom without an equation has no place in u and is written as 0; its code in
                // flags still tells the reader why.
                r.values[d] = eq > 0 ? value(u[static_cast<std::size_t>(eq)], "displacement", node, d) : 0.0f;
            }
        }
        if (rc > nodes)
            stop_with_error("unexpected error");
        // The count is kept apart because rc starts again from 0 for the reactions.
        const std::int32_t deflection_count = rc;

        // -- support reactions --
        std::int32_t support_count = -1;   // -1: no file of this kind
        if (row.support_kind != 0 && suppressed > 0) {
            // The size is the upper bound of one record for each result node; support_count later
            // tells how many of them are filled.
            supports.assign(result_nodes.size() + 1, CompactNodeRecord{});
            rc = 0;
            for (const auto &[node, e] : result_nodes) {
                bool has = false;
                // Code 2 marks a suppressed freedom. A node without one gets no record, so this is
                // settled before a place is taken.
                for (int d = 0; d < 6; ++d)
                    has = has || e->codes[d] == 2;
                if (!has)
                    continue;
                // Each record stands for at least one suppressed freedom, so there can never be
                // more records than GLV[27]. Two nodes with six suppressed freedoms each count 12
                // freedoms but give 2 records.
                if (rc >= suppressed)
                    stop_with_error("unexpected error");
                CompactNodeRecord &r = supports[static_cast<std::size_t>(++rc)];
                r.node = node;
                for (int d = 0; d < 6; ++d) {
                    if (e->codes[d] != 2)
                        continue;
                    const std::int32_t eq = freelist_equation(*e, d);
                    const std::int32_t k = sup_lookup[static_cast<std::size_t>(eq)];
                    if (k == 0)
                        missing_penalty(job, "SUPST");
                    const double p = supst[static_cast<std::size_t>(k)].penalty;
                    r.flags[d] = 1;
                    // The reaction is the penalty force with its sign turned, scaled by 0.99999. A
                    // penalty of 1e12 and a displacement of -2e-9 give 1e12 * -2e-9 * -0.99999 =
                    // 1999.98.
                    r.values[d] = value(p * u[static_cast<std::size_t>(eq)] * (-0.99999), "support reaction", node, d);
                }
            }
            // A count of 0 still leads to a file, because only a negative count suppresses the
            // writing below.
            support_count = rc;
        }

        // -- prescribed-displacement reactions --
        std::int32_t prescribed_count = -1;
        if (row.support_kind != 0 && prescribed > 0 && row.prescribed_kind > 0) {
            std::int32_t pcount = 0;
            // Static vectors are numbered by load case, so vector i takes the prescribed values of
            // case i. Type 6 has i = 1 throughout and must use lc instead.
            const std::int32_t presd_lc = type == 6 ? lc : i;
            const std::vector<NodeValueRecord> presd = read_compact_prescribed(job, presd_lc, pcount, glv[7], dv);
            if (pcount != prescribed)
                stop_with_error("Unexpected error with prescribed displacements--program stopped");
            // The table gives each original node direct access to its values. It points into
            // presd, which must stay alive and unchanged while the reactions are formed. If a node
            // occurs twice, its last record counts.
            std::vector<const double *> prescribed_values(static_cast<std::size_t>(nodes) + 1, nullptr);
            for (std::int32_t k = 1; k <= pcount; ++k) {
                const NodeValueRecord &pr = presd[static_cast<std::size_t>(k)];
                if (pr.node >= 1 && pr.node <= nodes)
                    prescribed_values[static_cast<std::size_t>(pr.node)] = pr.value;
            }
            prescriptions.assign(result_nodes.size() + 1, CompactNodeRecord{});
            rc = 0;
            for (const auto &[node, e] : result_nodes) {
                bool has = false;
                for (int d = 0; d < 6; ++d)
                    has = has || e->codes[d] == 3;
                if (!has)
                    continue;
                // A node with a prescribed freedom needs a record in this load case; without one
                // the run stops, since a missing value is not the same as a prescribed zero.
                const double *up = prescribed_values[static_cast<std::size_t>(node)];
                if (up == nullptr)
                    stop_with_error("Unexpected error found with prescribed displacements--program stopped", 1);
                if (rc >= prescribed)
                    stop_with_error("unexpected error");
                CompactNodeRecord &r = prescriptions[static_cast<std::size_t>(++rc)];
                r.node = node;
                for (int d = 0; d < 6; ++d) {
                    if (e->codes[d] != 3)
                        continue;
                    const std::int32_t eq = freelist_equation(*e, d);
                    const std::int32_t k = prd_lookup[static_cast<std::size_t>(eq)];
                    // An equation that is not in the list gets penalty 0 and so a zero reaction;
                    // for suppressed freedoms the same situation stops the run.
                    const double p = k > 0 ? prdst[static_cast<std::size_t>(k)].penalty : 0.0;
                    r.flags[d] = 1;
                    // The force is the penalty times the gap between the scaled solution and the
                    // prescribed value. With p = 1e9, u = 0.010001 and a prescribed 0.01 the gap
                    // is 8.9999e-7 and the reaction -899.99.
                    r.values[d] = value(-p * (0.99999 * u[static_cast<std::size_t>(eq)] - up[d]),
                                        "prescribed-displacement reaction", node, d);
                }
            }
            prescribed_count = rc;
        }

        // -- the files, once every record of the load case is known --
        if (i == 1) {
            // A kind of reaction this run writes none of must not keep an
            // earlier run's file beside the new deflections.
            if (!run_context.inline_job) {
                if (row.support_kind != 0 && suppressed <= 0)
                    RemoveReactionFile(job, dv, row.support_kind, writer_lc);
                if (row.support_kind != 0 && row.prescribed_kind > 0 && prescribed <= 0)
                    RemoveReactionFile(job, dv, row.prescribed_kind, writer_lc);
            }
            // Each file is set up once for all count vectors, before the first slot is written.
            // The record counts given here stay right for later vectors, because nodes and codes
            // do not change within the loop; only the values do.
            InitDeflectionFile(job, dv, row.deflection_kind, writer_lc, count, deflection_count, deflections.data());
            if (support_count >= 0)
                InitReactionFile(job, dv, row.support_kind, writer_lc, count, support_count, supports.data());
            if (prescribed_count >= 0)
                InitReactionFile(job, dv, row.prescribed_kind, writer_lc, count, prescribed_count,
                                 prescriptions.data());
        }
        WriteCompactDeflections(job, dv, row.deflection_kind, writer_lc, i, deflection_count, deflections.data());
        if (support_count >= 0)
            WriteCompactReactions(job, dv, row.support_kind, writer_lc, i, support_count, supports.data());
        // modes have no prescribed reactions: the stop comes after their
        // deflections and support reactions
        if (row.support_kind != 0 && prescribed > 0 && row.prescribed_kind < 0)
            stop_with_error("prescribed displacements not valid for subspace iteration");
        if (prescribed_count >= 0)
            WriteCompactReactions(job, dv, row.prescribed_kind, writer_lc, i, prescribed_count, prescriptions.data());
    }
    return 0;
}

void check_displacements(const char *job)
{
    const std::int32_t dv = run_context.data_version;
    GLV glv;
    read_global_variables(job, glv, dv);
    const std::int32_t nodes = glv[1], n = glv[2], count = glv[7];
    const int axisymmetric = glv[24] == 1 ? 1 : 0;
    HandleGuard vectors(kNoHandle);
    if (!run_context.inline_job)
        vectors.fd = HandleOpenFile(vector_path(job, 0, kTypes[1]), FileAccess::read, FileCreation::open_existing);
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> freelist(read_freelist(job, nodes, 1, dv));
    const std::vector<std::int32_t> renumbered = read_renumbered_nodes(job, nodes, dv);
    const ResultNodes result_nodes = result_nodes_of(freelist.get(), renumbered, nodes);

    std::vector<double> u(static_cast<std::size_t>(n) + 1, 0.0);
    // The search ends at the first bad value, so the message names the lowest load case, then the
    // lowest original node, then the first freedom.
    for (std::int32_t i = 1; i <= count; ++i) {
        read_result_vector(vectors.fd, i, n, u.data(), 1);
        for (const auto &[node, e] : result_nodes)
            for (int d = 0; d < 6; ++d) {
                const std::int32_t eq = freelist_equation(*e, d);
                if (eq <= 0 || fits_result_file(u[static_cast<std::size_t>(eq)]))
                    continue;
                // the vectors are no solution: no later run may take them for one
                vectors.close();
                // The file handle is closed before this call, because an open file may not be
                // removable. The bad value remains in u, so the message can still be formed after
                // the file is gone.
                if (!run_context.inline_job)
                    CleanupResults(job, 0, 1);
                const double v = u[static_cast<std::size_t>(eq)];
                if (!std::isfinite(v)) {
                    char text[300];
                    std::snprintf(text, sizeof text,
                                  "non-finite displacement in load case %ld at node %ld freedom '%s' (equation %ld)",
                                  static_cast<long>(i), static_cast<long>(node), freedom_name(d, axisymmetric),
                                  static_cast<long>(eq));
                    stop_with_error_named(text, "check_displacements");
                }
                stop_out_of_range("displacement", v, "load case", i, node, d, axisymmetric, "check_displacements");
            }
    }
}

int CleanupResults(const char *job, std::int32_t lc, std::int32_t type)
{
    const std::int32_t dv = run_context.data_version;
    std::string path;
    // This numbering is not that of disprot throughout: types 1 to 5 name the same files, but the
    // second-order vectors that disprot reads as type 6 are type 8 here, while 6 is the DISPLS
    // file in nlresults.
    switch (type) {
    case 1: make_result_filename(path, job, "DISPLS", dv); break;
    case 2: make_result_filename(path, job, "VECTORS", dv); break;
    case 3: make_nlresult_filename(path, job, lc, "VECTORSB_I", dv); break;
    case 4: make_nlresult_filename(path, job, lc, "VECTORSB", dv); break;
    case 5: make_linbresult_filename(path, job, lc, "VECTORSB", dv); break;
    case 6: make_nlresult_filename(path, job, lc, "DISPLS", dv); break;
    case 7: return 7;
    case 8: make_linbresult_filename(path, job, lc, "DISPLS", dv); break;
    default: stop_with_error("unexpected error, 'CleanupResults'");
    }
    // A failed removal is returned and does not stop the run, so callers may clean up without
    // knowing whether the file exists.
    return std::remove(path.c_str()) == 0 ? 0 : -1;
}
