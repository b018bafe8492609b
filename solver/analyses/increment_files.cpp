// solver/analyses/increment_files.cpp — the increment files of a nonlinear
// load case and the convergence measure of its iterations.
#include "solver/analyses/increment_files.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/model_files.h"
#include "common/memory.h"
#include "platform/message_sink.h"
#include "solver/analyses/load_step_control.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/node_result_files.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"

namespace {

// The load-case routines call this before they read or open anything, so an in-memory job stops
// without leaving a half-written set of increment files.
void refuse_inline()
{
    if (run_context.inline_job)
        stop_with_error("inline option not yet supported");
}

std::int32_t nodes_of(const char *job)
{
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    return glv[1];
}

// The result is also the stride of COORT, so the routine that writes the file and the one that
// updates it must both take it from here. Node 3 starts at value 4 with d = 2 and at value 6 with
// d = 3.
std::int32_t coordinate_count(std::int32_t analysis_dimension)
{
    return analysis_dimension == 1 || analysis_dimension == 2 ? 2 : 3;
}

// The free list arrives as a raw array that the caller owns. It goes back through private_free,
// not delete, hence the deleter for the unique_ptr below.
struct FreeListFree {
    void operator()(FreelistEntry *p) const { private_free(p); }
};

// Per model node 1 .. nodes its free-list entry (null: no freedoms).
struct NodeEquations {
    // Owned array, indexed by the renumbered node number and not by the model number.
    std::unique_ptr<FreelistEntry, FreeListFree> freelist;
    // From model node to renumbered node; 0 or a negative value means the node has no place in the
    // free list.
    std::vector<std::int32_t> renumbered;
    // Looks a node up in two steps: with renumbered[7] = 3, model node 7 gets the address of
    // freelist entry 3. The pointer lives only as long as this object.
    const FreelistEntry *entry(std::int32_t v) const
    {
        const std::int32_t w = renumbered[static_cast<std::size_t>(v)];
        if (w <= 0)
            return nullptr;
        const FreelistEntry &e = freelist.get()[w];
        // An entry with first equation 0 carries no unknowns. Returning null here as well leaves
        // callers a single test for both cases.
        return e.first_equation != 0 ? &e : nullptr;
    }
};

// Both tables are read for the same node count, because entry() uses values of the one as indices
// into the other. The result can only be moved, as it owns the free list.
NodeEquations node_equations(const char *job, std::int32_t nodes)
{
    NodeEquations q;
    q.freelist.reset(read_freelist(job, nodes, 1, run_context.data_version));
    q.renumbered = read_renumbered_nodes(job, nodes, run_context.data_version);
    return q;
}

} // namespace

// Writers pass make_dir, so the folder exists before the file is opened. Readers leave it off, as
// an absent folder then means that the state was never written.
std::string incr_path(const char *job, std::int32_t lc, const char *key, bool make_dir)
{
    if (make_dir)
        make_incr_loadcase_dir(job, lc);
    std::string path;
    make_incr_filename(path, job, lc, key, run_context.data_version);
    return path;
}

std::vector<double> read_vector_file(const std::string &path, std::int64_t count, const char *routine)
{
    // A count of zero or below gives an empty vector instead of a huge size from the unsigned
    // cast.
    std::vector<double> v(static_cast<std::size_t>(count > 0 ? count : 0), 0.0);
    std::FILE *f = nullptr;
    fileopen(f, path, "rb");
    // Fewer than count values is an error. Values after the first count are not looked at, so a
    // wrong count that is too small goes unnoticed here.
    const bool ok = read_doubles(v.data(), count, f) == count;
    std::fclose(f);
    if (!ok) {
        const std::string message = "Error reading file '" + path + "'";
        stop_with_error_named(message.c_str(), routine);
    }
    return v;
}

void write_vector_file(const std::string &path, const double *v, std::int64_t count, const char *routine)
{
    std::FILE *f = nullptr;
    fileopen(f, path, "wb");
    const bool ok = write_doubles(v, count, f) == count;
    // fclose stands first in the condition so that the stream is closed even after a short write.
    // Its result matters too: buffered data may reach the disk only now, and a full disk can show
    // up at this point.
    if (std::fclose(f) != 0 || !ok) {
        const std::string message = "Error writing file '" + path + "'";
        stop_with_error_named(message.c_str(), routine);
    }
}

// read_kcols hands back the column array together with n. Only n is wanted, so the array is
// released at once.
std::int32_t equation_count(const char *job)
{
    std::int32_t n = 0;
    private_free(read_kcols(job, &n));
    return n;
}

int write_initial_coort(const char *job, std::int32_t lc)
{
    refuse_inline();
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    const std::int32_t d = coordinate_count(glv[24]);
    // cr is indexed from 1 by node, while COORT is packed from 0, hence k on the right and k - 1
    // on the left in the loop below. Marker values are copied as they stand, because
    // add_delta_u_to_coort recognises nodes without coordinates by them.
    const std::vector<NodeTriple> cr = read_orig_coor_vector(glv[1], d, job, run_context.data_version);
    std::vector<double> coort(static_cast<std::size_t>(d) * static_cast<std::size_t>(glv[1]), 0.0);
    for (std::int32_t k = 1; k <= glv[1]; ++k)
        for (std::int32_t c = 0; c < d; ++c)
            coort[static_cast<std::size_t>(k - 1) * d + c] = cr[static_cast<std::size_t>(k)][c];
    const std::string path = incr_path(job, lc, "COORT");
    platform_message_box(path.c_str());
    // incr_path was called without make_dir above, so the folder has to be made here before the
    // write.
    make_incr_loadcase_dir(job, lc);
    write_vector_file(path, coort.data(), static_cast<std::int64_t>(coort.size()), "write_initial_coort");
    platform_message_box("ok");
    return 0;
}

int write_zero_deflt(const char *job, std::int32_t lc)
{
    refuse_inline();
    // Six values per node whatever the dimension or the supports. DEFLT therefore matches DELTA_U
    // entry for entry and the two can be added without any lookup.
    const std::vector<double> zero(6 * static_cast<std::size_t>(nodes_of(job)), 0.0);
    write_vector_file(incr_path(job, lc, "DEFLT", true), zero.data(), static_cast<std::int64_t>(zero.size()),
                      "write_zero_deflt");
    return 0;
}

int write_zero_iloads(const char *job, std::int32_t lc)
{
    refuse_inline();
    const std::vector<double> zero(static_cast<std::size_t>(equation_count(job)), 0.0);
    write_vector_file(incr_path(job, lc, "ILOADS", true), zero.data(), static_cast<std::int64_t>(zero.size()),
                      "write_zero_iloads");
    return 0;
}

// Has to run while DEFLT still holds the end of the finished increment, that is before
// add_delta_u_to_deflt adds the first correction of the next one.
int copy_deflt_to_defltminus(const char *job, std::int32_t lc)
{
    refuse_inline();
    const std::string from = incr_path(job, lc, "DEFLT"), to = incr_path(job, lc, "DEFLTMINUS", true);
    if (!copy_file(from, to)) {
        const std::string message = "Error writing file '" + to + "'";
        stop_with_error_named(message.c_str(), "copy_deflt_to_defltminus");
    }
    return 0;
}

// Spreads the equation-wise solution in TMPDISPLS over the nodes. Freedoms without an equation,
// and nodes without any, keep the 0 set at the start.
int write_delta_u(const char *job, std::int32_t lc)
{
    refuse_inline();
    const std::int32_t nodes = nodes_of(job);
    const std::int32_t n = equation_count(job);
    const NodeEquations q = node_equations(job, nodes);
    std::string path;
    make_stiff_filename(path, job, "TMPDISPLS", run_context.data_version);
    const std::vector<double> solution = read_vector_file(path, n, "write_delta_u");
    std::vector<double> delta(6 * static_cast<std::size_t>(nodes), 0.0);
    for (std::int32_t v = 1; v <= nodes; ++v) {
        const FreelistEntry *e = q.entry(v);
        if (!e)
            continue;
        // A node's equations are consecutive, in the order of its nonzero codes. With first
        // equation 10 and codes 1 0 1 0 0 0, ux takes equation 10 and uz equation 11, so eq may
        // advance only for a nonzero code.
        std::int32_t eq = e->first_equation;
        for (int j = 0; j < 6; ++j)
            if (e->codes[j] != 0) {
                // Guards the index into solution: the equation numbers come from the free list but
                // n comes from KCOLS, and the two must belong to the same set-up.
                if (eq < 1 || eq > n)
                    stop_with_error_named("unexpected error,", "write_delta_u");
                delta[static_cast<std::size_t>(v - 1) * 6 + j] = solution[static_cast<std::size_t>(eq - 1)];
                ++eq;
            }
    }
    write_vector_file(incr_path(job, lc, "DELTA_U", true), delta.data(), static_cast<std::int64_t>(delta.size()),
                      "write_delta_u");
    return 0;
}

// Adds the current DELTA_U once per call, so a second call for the same correction would move the
// nodes twice.
int add_delta_u_to_coort(const char *job, std::int32_t lc)
{
    refuse_inline();
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    const std::int32_t d = coordinate_count(glv[24]);
    // Held in 64 bits so that the products 6 * nodes and d * nodes below are formed without 32-bit
    // overflow.
    const std::int64_t nodes = glv[1];
    const std::vector<double> delta = read_vector_file(incr_path(job, lc, "DELTA_U"), 6 * nodes, "add_delta_u_to_coort");
    const std::string path = incr_path(job, lc, "COORT");
    std::vector<double> coort = read_vector_file(path, d * nodes, "add_delta_u_to_coort");
    for (std::int64_t k = 0; k < nodes; ++k) {
        double *c = &coort[static_cast<std::size_t>(k * d)];
        // DELTA_U has stride 6 but COORT stride d. Only the first d entries, the translations, are
        // used; with d = 2 the uz value is passed over.
        const double *du = &delta[static_cast<std::size_t>(k * 6)];
        // a node without coordinates keeps its marker values
        bool marked = false;
        // One marker among the d values marks the whole node. All are tested before the first sum,
        // so the decision rests on the old coordinates.
        for (std::int32_t i = 0; i < d; ++i)
            marked = marked || c[i] >= kNoCoordinateBound;
        // The test after each sum is written as a negated "less than", because a NaN fails every
        // comparison and would slip through a plain "greater or equal". The early return drops the
        // sums made so far, which exist only in memory.
        for (std::int32_t i = 0; i < d; ++i) {
            c[i] += du[i];
            // a diverging iteration: the state is no longer one of real
            // coordinates (a value in the marker range would read as a node
            // without coordinates), so COORT keeps the last state
            if (!marked && !(std::fabs(c[i]) < kNoCoordinateBound))
                return 1;
        }
    }
    write_vector_file(path, coort.data(), d * nodes, "add_delta_u_to_coort");
    return 0;
}

// Translations and rotations are both summed component by component. As with COORT, each
// correction may be added only once.
int add_delta_u_to_deflt(const char *job, std::int32_t lc)
{
    refuse_inline();
    const std::int64_t count = 6 * static_cast<std::int64_t>(nodes_of(job));
    const std::vector<double> delta = read_vector_file(incr_path(job, lc, "DELTA_U"), count, "add_delta_u_to_deflt");
    const std::string path = incr_path(job, lc, "DEFLT");
    std::vector<double> deflt = read_vector_file(path, count, "add_delta_u_to_deflt");
    for (std::size_t i = 0; i < deflt.size(); ++i)
        deflt[i] += delta[i];
    write_vector_file(path, deflt.data(), count, "add_delta_u_to_deflt");
    return 0;
}

// Mode 1 must come first in each increment, as it stores the norm that later calls divide by. With
// a stored norm of 0.5 and a present one of 0.0005 the parameter is 0.001.
int convergence_parameter(const char *job, std::int32_t lc, std::int32_t mode)
{
    refuse_inline();
    const std::int64_t count = 6 * static_cast<std::int64_t>(nodes_of(job));
    const std::vector<double> delta = read_vector_file(incr_path(job, lc, "DELTA_U"), count, "convergence_parameter");
    const std::string norm_path = incr_path(job, lc, "NORM_U0");
    if (mode == 1) {
        const ScaledNorm norm = scaled_norm(delta.data(), count, "All deflections are zero !");
        std::FILE *f = nullptr;
        fileopen(f, norm_path, "wb");
        // Written as text with ten decimals in the mantissa, so the later ratio carries a relative
        // rounding of about 1e-10, far below what the test resolves.
        const bool ok = std::fprintf(f, "%.10e\n%.10e", norm.scale, norm.norm) > 0;
        if (std::fclose(f) != 0 || !ok) {
            const std::string message = "Error writing file '" + norm_path + "'";
            stop_with_error_named(message.c_str(), "convergence_parameter");
        }
        print_messagef("convergence parameter: %.6f\n", 1.0);
        return 0;
    }
    std::FILE *f = nullptr;
    fileopen(f, norm_path, "rb");
    double scale = 0.0, norm0 = 0.0;
    // scale is read only to get past it to the norm; the ratio below does not use it.
    const bool ok = std::fscanf(f, "%lf %lf", &scale, &norm0) == 2;
    std::fclose(f);
    // The negated comparison refuses a NaN as well as zero, so the division below has a positive
    // divisor.
    if (!ok || !(norm0 > 0.0)) {
        const std::string message = "Error reading file '" + norm_path + "'";
        stop_with_error_named(message.c_str(), "convergence_parameter");
    }
    const double c = scaled_norm(delta.data(), count, nullptr).norm / norm0;
    print_messagef("convergence parameter: %.6f\n", c);
    // A parameter equal to the tolerance does not count as converged, and neither does a NaN, for
    // which the comparison is false.
    return c < solver_options.nrtol ? 1 : 0;
}

// Levels must be written in rising order from 1: level 1 creates both result files and the later
// ones add to them.
int write_level_displacements(const char *job, std::int32_t lc, std::int32_t level, std::int32_t level_count)
{
    refuse_inline();
    const std::int32_t nodes = nodes_of(job);
    const std::int32_t n = equation_count(job);
    const NodeEquations q = node_equations(job, nodes);
    const std::vector<double> deflt =
        read_vector_file(incr_path(job, lc, "DEFLT"), 6 * static_cast<std::int64_t>(nodes), "write_level_displacements");

    // Slot 0 is a filler, so the real records start at index 1. That is why count is one less than
    // the vector's size.
    std::vector<CompactNodeRecord> records(1, CompactNodeRecord{});
    std::vector<double> by_equation(static_cast<std::size_t>(n), 0.0);
    for (std::int32_t v = 1; v <= nodes; ++v) {
        const FreelistEntry *e = q.entry(v);
        if (!e)
            continue;
        CompactNodeRecord r{};
        r.node = v;
        std::int32_t eq = e->first_equation;
        for (int j = 0; j < 6; ++j) {
            r.flags[j] = static_cast<std::uint8_t>(e->codes[j]);
            if (e->codes[j] == 0)
                continue;
            const double u = deflt[static_cast<std::size_t>(v - 1) * 6 + j];
            // The node record keeps single precision. The full double goes to by_equation and from
            // there to DISPLS.
            r.values[j] = static_cast<float>(u);
            if (eq >= 1 && eq <= n)
                by_equation[static_cast<std::size_t>(eq - 1)] = u;
            ++eq;
        }
        records.push_back(r);
    }
    const std::int32_t count = static_cast<std::int32_t>(records.size()) - 1;
    make_nlresults_loadcase_dir(job, lc);
    if (level == 1)
        InitDeflectionFile(job, run_context.data_version, 6, lc, level_count, count, records.data());
    WriteCompactDeflections(job, run_context.data_version, 6, lc, level, count, records.data());

    std::string path;
    make_nlresult_filename(path, job, lc, "DISPLS", run_context.data_version);
    std::FILE *f = nullptr;
    // Appending means that a level's place follows from the order of calls alone. With n = 100
    // each level takes 800 bytes, so level 3 starts at byte 1600.
    fileopen(f, path, level == 1 ? "wb" : "ab");
    const bool ok = write_doubles(by_equation.data(), n, f) == n;
    if (std::fclose(f) != 0 || !ok) {
        const std::string message = "Error writing file '" + path + "'";
        stop_with_error_named(message.c_str(), "write_level_displacements");
    }
    return 0;
}
