// solver/loads/node_loads.cpp — node forces, contact forces and the loads
// of prescribed displacements.
//
// Node forces and contact forces follow one rule (forces on suppressed and
// prescribed freedoms are added like any other); the prescribed values are
// turned into loads with the penalties of PRDST, read once per load case
// into an array of neq + 1 doubles.  A load that is not finite after it is
// added (a NaN or infinite value of an inline job, or finite values whose
// sum overflows) stops the run naming the load case, the node, the freedom
// and the file the value came from: nothing non-finite reaches the load file.
#include "solver/loads/node_loads.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/penalties.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/model_file_io.h"
#include "solver/frame/run_context.h"
#include "solver/loads/load_assembly.h"

namespace {

const FreelistEntry kNoFreedoms{};

// The free-list entry of an input node (no freedoms for a node outside
// every element).
const FreelistEntry &entry_of(std::int32_t node)
{
    const LoadModelState &s = load_model_state;
    if (node < 1 || node > s.nodes || static_cast<std::size_t>(node) >= s.renumbered_nodes.size())
        return kNoFreedoms;
    const std::int32_t m = s.renumbered_nodes[static_cast<std::size_t>(node)];
    if (m < 1 || m > s.nodes)
        return kNoFreedoms;
    return s.freelist[m];
}

std::int32_t checked_equation(const FreelistEntry &entry, int d, const char *routine)
{
    const std::int32_t e = freelist_equation(entry, d);
    if (e < 1 || e > load_model_state.neq)
        stop_with_error_named("unexpected error, equation out of range,", routine);
    return e;
}

void node_line(std::int32_t node, const char *tail)
{
    char text[200];
    std::snprintf(text, sizeof text, "%s%ld%s\n", "node ", static_cast<long>(node), tail);
    print_message(text);
}

void freedom_line(std::int32_t node, int d, int axisymmetric, const char *tail)
{
    char text[200];
    std::snprintf(text, sizeof text, "%s%ld%s%s%s\n", "node ", static_cast<long>(node), " freedom '",
                  freedom_name(d, axisymmetric), tail);
    print_message(text);
}

[[noreturn]] void stop_non_finite_load(const LoadSource &source, std::int32_t node, int d)
{
    const std::string from =
        source.inline_values
            ? std::string("inline job")
            : "file '" + load_case_input_path(source.job, source.key, source.lc, run_context.data_version) + "'";
    char text[300];
    std::snprintf(text, sizeof text, "non-finite load in load case %ld at node %ld freedom '%s' from %s",
                  static_cast<long>(source.lc), static_cast<long>(node), freedom_name(d, source.axisymmetric),
                  from.c_str());
    stop_with_error_named(text, source.routine);
}

void add_node_values(double *vector, const std::vector<NodeValueRecord> &records, std::int32_t highest_node,
                     bool report_freedoms, const LoadSource &source)
{
    const int axisymmetric = source.axisymmetric;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const NodeValueRecord &rec = records[r];
        if (rec.node < 1 || rec.node > highest_node) {
            node_line(rec.node, " not defined -- loads ignored");
            continue;
        }
        const FreelistEntry &entry = entry_of(rec.node);
        for (int d = 0; d < 6; ++d) {
            const double v = rec.value[d];
            if (v == 0.0)
                continue;
            if (entry.codes[d] != 0)
                add_checked_load(vector, checked_equation(entry, d, source.routine), v, source, rec.node, d);
            else if (report_freedoms)
                freedom_line(rec.node, d, axisymmetric, "' not defined -- loads ignored");
        }
    }
}

} // namespace

void add_checked_load(double *vector, std::int32_t e, double v, const LoadSource &source, std::int32_t node,
                      int direction)
{
    vector[e] += v;
    if (!std::isfinite(vector[e]))
        stop_non_finite_load(source, node, direction);
}

void assemble_nodal_forces(double *vector, std::int32_t lc, const char *job, int axisymmetric,
                           std::int32_t highest_node)
{
    std::int32_t count = 0;
    const std::vector<NodeValueRecord> records = read_compact_nodeforces(job, lc, count, run_context.data_version);
    add_node_values(vector, records, highest_node, run_context.inline_job == 0,
                    LoadSource{job, "F", lc, axisymmetric, "assemble_nodal_forces", run_context.inline_job != 0});
}

void assemble_contact_forces(double *vector, std::int32_t lc, const char *job, int axisymmetric,
                             std::int32_t highest_node)
{
    std::int32_t count = 0;
    const std::vector<NodeValueRecord> records = read_compact_contforces(job, lc, count, run_context.data_version);
    add_node_values(vector, records, highest_node, true,
                    LoadSource{job, "CONTF", lc, axisymmetric, "assemble_contact_forces", false});
}

void assemble_prescribed_displacements(double *vector, std::int32_t lc, const char *job, std::int32_t neq,
                                       std::int32_t highest_node, int axisymmetric)
{
    const char *routine = "assemble_prescribed_displacements";
    std::string path;
    make_stiff_filename(path, job, "PRDST", run_context.data_version);
    int exists = 0;
    const PenaltyList list = read_penalty_file(path, neq, routine, &exists);
    std::vector<double> penalty(static_cast<std::size_t>(neq) + 1, 0.0);
    for (std::int32_t i = 1; i <= penalty_count(list); ++i)
        penalty[static_cast<std::size_t>(list[static_cast<std::size_t>(i)].equation)] =
            list[static_cast<std::size_t>(i)].penalty;

    std::int32_t count = 0;
    const std::vector<NodeValueRecord> records =
        read_compact_prescribed(job, lc, count, run_context.glv[7], run_context.data_version);
    if (count != run_context.glv[28])
        stop_with_error("Unexpected error with prescribed displacements--program stopped");
    const LoadSource source{job, "PRESD", lc, axisymmetric, routine, false};
    for (std::size_t r = 1; r < records.size(); ++r) {
        const NodeValueRecord &rec = records[r];
        if (rec.node < 1 || rec.node > highest_node) {
            node_line(rec.node, " not defined -- prescribed displacements ignored");
            continue;
        }
        const FreelistEntry &entry = entry_of(rec.node);
        for (int d = 0; d < 6; ++d) {
            const double u = rec.value[d];
            const bool given = u < 1e19;   // 1e19 or more: not prescribed
            if (entry.codes[d] == 3) {
                if (!given)
                    stop_with_error("unexpected error(s) found with prescribed displacements--program stopped");
                // a prescribed freedom without PRDST: the set-up of this model has not run
                if (!exists) {
                    const std::string text = "can't open " + path;
                    stop_with_error_named(text.c_str(), routine);
                }
                const std::int32_t e = checked_equation(entry, d, routine);
                add_checked_load(vector, e, penalty[static_cast<std::size_t>(e)] * u, source, rec.node, d);
            } else if (given) {
                freedom_line(rec.node, d, axisymmetric, "' prescribing not possible -- ignored");
            }
        }
    }
}
