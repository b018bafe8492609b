// solver/analyses/second_order.cpp — run_second_order, write_iterinfo_2nd,
// add_imperfections, copy_deflt_to_defl0, CopyProps and the pieces of a
// second-order load case that the types 2102 and 2103 share.
#include "solver/analyses/second_order.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "common/strings.h"
#include "solver/analyses/buckling_modes.h"
#include "solver/analyses/external_programs.h"
#include "solver/analyses/linear_buckling.h"
#include "solver/equations/sparse_cholesky_factor.h"
#include "solver/equations/sparse_cholesky_setup.h"
#include "solver/equations/sparse_cholesky_solve.h"
#include "solver/frame/ascii_import.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/node_result_files.h"
#include "solver/frame/run_context.h"
#include "solver/loads/load_assembly.h"
#include "solver/results/deflections.h"
#include "solver/results/stress_recovery.h"

namespace {

// Builds the path of one linbresults file of the load case. The coordinate-independent keys used
// below (DEFLT, DEFL0, the property copies, the iteration log) go through here, so the code that
// writes a file and the code that reads it agree on data version and name.
std::string linb_path(const char *job, std::int32_t lc, const char *key)
{
    std::string path;
    make_linbresult_filename(path, job, lc, key, run_context.data_version);
    return path;
}

// The newest deflections of the load case (linbresults DEFPLOT) as six
// values per node, zeros for nodes without a record.
std::vector<double> read_new_deflections(const char *job, std::int32_t lc, std::int32_t nodes,
                                         std::int32_t values_per_node)
{
    std::vector<double> v(static_cast<std::size_t>(nodes) * static_cast<std::size_t>(values_per_node), 0.0);
    std::int32_t count = 0;
    std::unique_ptr<CompactNodeRecord[], PrivateBlockFree> records(
        ReadCompactDeflections(job, run_context.data_version, 3, lc, 1, &count, "DEFPLOT"));
    // A record carries six values: with more values per node the rest of the row stays zero, with
    // fewer the record is cut off.
    const int per = std::min(values_per_node, 6);
    for (std::int32_t r = 1; r <= count; ++r) {
        const CompactNodeRecord &rec = records[static_cast<std::size_t>(r)];
        // The node number becomes an index, so a number outside 1 .. nodes must be skipped. With
        // six values per node, node 3 fills the entries 12 to 17.
        if (rec.node < 1 || rec.node > nodes)
            continue;
        for (int k = 0; k < per; ++k)
            v[static_cast<std::size_t>(rec.node - 1) * static_cast<std::size_t>(values_per_node) +
              static_cast<std::size_t>(k)] = rec.values[k];
    }
    return v;
}

// The Euclidean norm of v, scaled by its largest magnitude so that neither
// tiny nor huge components leave the double range; 0 for a zero vector.
double scaled_norm(const std::vector<double> &v)
{
    // For (3e200, 4e200) the squares would overflow. Here s = 4e200, the ratios are 0.75 and 1,
    // their squares add up to 1.5625, and the result is 4e200 x 1.25 = 5e200.
    double s = 0.0;
    for (double x : v)
        s = std::max(s, std::fabs(x));
    if (s == 0.0)
        return 0.0;
    double sum = 0.0;
    for (double x : v) {
        const double r = x / s;
        sum += r * r;
    }
    return s * std::sqrt(sum);
}

void copy_or_stop(const std::string &source, const std::string &target, const char *message)
{
    // copy_file reports failure with 0, the reverse of the routines in this file that return 0 on
    // success.
    if (copy_file(source, target) == 0)
        stop_with_error(message);
}

// Step 0 and the steps 1 .. MAXSTEPS of a type; returns the end state.
std::int32_t iterate_second_order(const char *job, std::int32_t lc, std::int32_t d, const SecondOrderInfo &rec,
                                  const SecondOrderType &type)
{
    const std::int32_t dv = run_context.data_version;
    // -- step 0: first order on the imperfect coordinates --
    solver_options.solver_flag = 100;
    make_linbresults_loadcase_dir(job, lc);
    // Mode 1 stores the properties as they stand after the initial program and before the first
    // PRE program, so the INIT copies keep the starting state.
    if (type.keeps_properties)
        CopyProps(job, lc, 1);
    GLV glv;
    read_global_variables(job, glv, dv);
    const std::int32_t nodes = glv[1];
    // Step 0 puts the same imperfect coordinates into COORT and COOR0. The zero deflections and
    // the base stresses that follow complete the base state, which has to exist before the
    // stiffness is set up.
    write_second_order_coordinates(job, lc, d, nodes, imperfect_coordinates(job, d, nodes, rec), true);
    CreateLinbNullDefl(job, lc, 31);
    CreateBaseStr(job, lc, 31, 1, rec);
    setup_SparseCholesky(job, lc, 2, 1, 31);
    make_loads(job, lc, 1, 2, 1);
    solve_second_order_step(job, lc, "COMP_KE", 11);
    // The result is ignored on purpose: for step 0 the function returns 0, which the loop below
    // would take for convergence.
    write_iterinfo_2nd(job, nodes, 6, lc, 0, rec, type.option, kNoCriticalFactor);
    // Only an exact 0 ends here. A negative step limit skips the loop and ends with kEndMaxSteps.
    if (rec.max_steps == 0)
        return kEndFirstOrderOnly;

    for (std::int32_t step = 1; step <= rec.max_steps; ++step) {
        const char *pre = rec.pre_program.c_str();
        // The PRE program runs before anything of the step is written. A state of 0 or more ends
        // the iteration with the previous step's solution still the newest; -1 lets the step go
        // on.
        std::int32_t state =
            iteration_program_state(pre, run_pre_post_program(job, dv, pre, lc, step, "PRE"), lc, step, false);
        if (state >= 0)
            return state;
        // Mode 2 follows the PRE program, so property changes made by that program are in the
        // CURRENT copies of this step.
        if (type.keeps_properties)
            CopyProps(job, lc, 2);
        // -- the previous solution becomes the base state --
        CreateLinbDefl(job, lc, 31);
        // In step 1 the base state is still the first-order solution of step 0. Copying it now
        // keeps that solution as DEFL0, the fixed reference of every later convergence check,
        // while DEFLT moves on with each step.
        if (step == 1)
            copy_deflt_to_defl0(job, lc);
        CreateBaseStr(job, lc, 31, 0, rec);
        const double critical = type.solve_step(step, nodes, d, rec);
        // Convergence is tested before the POST program is started, so the step that converges
        // ends without running it.
        if (write_iterinfo_2nd(job, nodes, 6, lc, step, rec, type.option, critical) == 0)
            return kEndConverged;
        const char *post = rec.post_program.c_str();
        state = iteration_program_state(post, run_pre_post_program(job, dv, post, lc, step, "POST"), lc, step,
                                        true);
        if (state >= 0)
            return state;
    }
    return kEndMaxSteps;
}

// Type 2101's step: with "-inclev" the buckling factor of the base
// stresses, then the elastic plus geometric stiffness of the base stresses.
double second_order_step(const char *job, std::int32_t lc)
{
    const std::int32_t dv = run_context.data_version;
    double critical = kNoCriticalFactor;
    // This branch works on the base stresses of the previous solution, so the factor belongs to
    // the state the step starts from. Without the option, critical keeps kNoCriticalFactor and is
    // passed on as such.
    if (solver_options.inclev != 0) {
        solver_options.nev = 3;
        GLV glv;
        read_global_variables(job, glv, dv);
        // Integer division, capped at 3: glv[2] = 5 gives 2, glv[2] = 100 gives 3. The value is
        // written back to the job because the routines called next receive only the job name, not
        // this copy.
        glv[18] = std::min(glv[2] / 2, 3);
        write_global_variables(job, glv, dv);
        setup_SparseCholesky(job, lc, 2, 1, 31);
        setup_SparseCholesky(job, lc, 2, 2, 31);
        factorize_SparseCholesky(job, "COMP_KE", 1);
        SubspaceIterateLinearBuckling(job, lc, &critical);
        disprot(job, lc, 5);
        CleanupResults(job, lc, 5);
    }
    // This set-up comes after the buckling part and is the one whose matrix COMP_K is solved. Step
    // 0 uses COMP_KE and stress kind 11 instead of COMP_K and 12.
    setup_SparseCholesky(job, lc, 2, 3, 31);
    make_loads(job, lc, 1, 2, 2);
    solve_second_order_step(job, lc, "COMP_K", 12);
    return critical;
}

} // namespace

// Returns a pointer into holder.records, so the holder must outlive its use. A null pointer means
// there is nothing to do (record inactive or no loads), whereas invalid input stops the run.
const SecondOrderInfo *second_order_loadcase(const char *job, std::int32_t lc, SecondOrderInfoHolder &holder,
                                             std::int32_t *d)
{
    // the base stresses and coordinates of the steps live in files only
    if (run_context.inline_job)
        stop_with_error("inline option not yet supported");
    const std::int32_t dv = run_context.data_version;
    std::string message;
    if (ReadSecondOrderInfo(job, dv, holder, message) != 0)
        stop_with_error(message);
    // Records are indexed by load case number, so lc must be below the size: with 4 entries the
    // highest valid case is 3. An inactive record returns before the check against glv[7] and so
    // gives no error.
    const bool in_range = lc >= 1 && static_cast<std::size_t>(lc) < holder.records.size();
    if (in_range && holder.records[static_cast<std::size_t>(lc)].active == 0)
        return nullptr;

    GLV glv;
    read_global_variables(job, glv, dv);
    *d = glv[24] == 1 || glv[24] == 2 ? 2 : 3;
    if (lc < 1 || lc > glv[7] || !in_range)
        stop_with_error(format_text("loadcase %d is not defined (max number possible=%d)", static_cast<int>(lc),
                                    static_cast<int>(glv[7])));
    const std::vector<LoadIndices> li = read_load_indices(job, glv[7], dv);
    const LoadIndices &flags = li[static_cast<std::size_t>(lc)];
    // Flags 0 to 6 and flag 9 count as load; a case with only flag 7 or 8 set is reported as
    // unloaded and skipped.
    bool loaded = flags.flag[9] != 0;
    for (int k = 0; k <= 6; ++k)
        loaded = loaded || flags.flag[k] != 0;
    if (!loaded) {
        print_messagef("No external loads defined for Loadcase %d\n", static_cast<int>(lc));
        return nullptr;
    }
    return &holder.records[static_cast<std::size_t>(lc)];
}

// Starts from the original coordinates at each call, so calling it again does not add the
// imperfections a second time.
std::vector<NodeTriple> imperfect_coordinates(const char *job, std::int32_t d, std::int32_t nodes,
                                              const SecondOrderInfo &record)
{
    const std::int32_t dv = run_context.data_version;
    std::vector<NodeTriple> coords = read_orig_coor_vector(nodes, d, job, dv);
    add_imperfections(job, dv, d, nodes, coords, record);
    return coords;
}

// COORT is written at each call, COOR0 only on request, so a later call can replace the current
// coordinates and leave the initial ones as step 0 wrote them.
void write_second_order_coordinates(const char *job, std::int32_t lc, std::int32_t d, std::int32_t nodes,
                                    const std::vector<NodeTriple> &coords, bool also_coor0)
{
    const std::int32_t dv = run_context.data_version;
    WriteOrigCoorVectorEx(job, dv, d, nodes, coords, lc, "COORT", 31);
    if (also_coor0)
        WriteOrigCoorVectorEx(job, dv, d, nodes, coords, lc, "COOR0", 31);
}

// Shared tail of a step: the factor must exist before the solve, and the solution before
// deflections and stresses are derived from it. Nothing is returned; the convergence check reads
// the new deflections back from the files.
void solve_second_order_step(const char *job, std::int32_t lc, const char *key, std::int32_t stress_kind)
{
    factorize_SparseCholesky(job, key, 1);
    solve_SparseCholesky(job, 4, 1, 1, lc);
    disprot(job, lc, 6);
    make_stresses(job, lc, stress_kind, 0, 2, 31);
    CleanupResults(job, lc, 8);
}

// True means the program failed. After the initial program this suppresses the whole iteration;
// after the final program only the message matters.
bool report_program_code(const char *program, int code, std::int32_t lc)
{
    if (code == 0 || code == kNoProgram)
        return false;
    print_messagef("Program %s returned exit code %d, Loadcase %d\n", program, code, static_cast<int>(lc));
    return true;
}

std::int32_t iteration_program_state(const char *program, int code, std::int32_t lc, std::int32_t step, bool post)
{
    // Here 1 means "go on", unlike the initial and final programs, where 0 is the normal code. A 0
    // ends the iteration without a message, and any other code, say 3, is printed and ends it as
    // well.
    if (code == 1 || code == kNoProgram)
        return -1;
    if (code == 0)
        return post ? kEndPostZero : kEndPreZero;
    print_messagef("Program %s returned exit code %d, Loadcase %d Iteration %d\n", program, code,
                   static_cast<int>(lc), static_cast<int>(step));
    return post ? kEndPostOther : kEndPreOther;
}

int write_iterinfo_2nd(const char *job, std::int32_t nodes, std::int32_t values_per_node, std::int32_t lc,
                       std::int32_t step, const SecondOrderInfo &record, const char *option, double critical)
{
    const std::string path = linb_path(job, lc, "ITERINFO2NDSTRUCT.TXT");
    std::FILE *f = nullptr;
    // Step 0 truncates the log of an earlier run; later steps append to it.
    fileopen(f, path, step == 0 ? "w" : "a");
    if (f == nullptr)
        stop_with_error(format_text("can't open %s", path.c_str()));
    StreamGuard guard(f);
    int result = 0;
    if (step == 0) {
        std::fprintf(f, "Start option: %s\n", option);
        std::fprintf(f, "step:0  Linear analysis finished\n");
    } else {
        if (step == 1)
            std::fprintf(f, "2nd order analysis started:\n");
        // Widened before multiplying, so the product is formed in 64 bits.
        const std::int64_t n = static_cast<std::int64_t>(nodes) * values_per_node;
        const std::vector<double> u_prev = read_linb_node_vector(job, lc, "DEFLT", n);
        const std::vector<double> u_0 = read_linb_node_vector(job, lc, "DEFL0", n);
        // The new deflections minus DEFLT, the solution the step started from. Both vectors have
        // the same node-by-node layout and length, which the subtraction by index relies on.
        std::vector<double> change = read_new_deflections(job, lc, nodes, values_per_node);
        for (std::size_t k = 0; k < change.size(); ++k)
            change[k] -= u_prev[k];
        // The change is measured against the first-order solution, not the current one, so the
        // scale stays the same over all steps. A zero reference must stop here because it is the
        // divisor.
        const double reference = scaled_norm(u_0);
        if (reference == 0.0)
            stop_with_error("All deflections are zero !");
        const double conv = scaled_norm(change) / reference;
        if (std::fabs(critical) <= 1e19)
            std::fprintf(f, "step:%d  conv:%e  alpha_cr_min:%e\n", static_cast<int>(step), conv, critical);
        else
            std::fprintf(f, "step:%d  conv:%e\n", static_cast<int>(step), conv);
        // With a change of 0.02 and a reference of 5, conv is 0.004: an epsilon of 0.001 gives -1
        // and another step, an epsilon of 0.004 or more gives 0, converged.
        result = conv > record.epsilon ? -1 : 0;
    }
    // Flushing brings out write errors still held back by buffering, and makes the line visible to
    // a POST program started next.
    if (std::ferror(f) != 0 || std::fflush(f) != 0)
        stop_with_error(format_text("Error writing file '%s'", path.c_str()));
    return result;
}

int add_imperfections(const char *job, std::int32_t data_version, std::int32_t d, std::int32_t nodes,
                      std::vector<NodeTriple> &coords, const SecondOrderInfo &record)
{
    // Files and factors are counted from 1, and their shapes add up: a node moved by two files
    // gets both contributions.
    for (std::int32_t k = 1; k <= record.file_count; ++k) {
        std::int32_t highest = 0;
        const std::vector<std::array<double, 3>> shape = read_ascii_displacements(
            &highest, d, job, record.imperfection_files[static_cast<std::size_t>(k)].c_str(), data_version, nodes);
        // The reader reports failure through a global flag, so it has to be checked before the
        // shape is used.
        if (import_error_flag != 0)
            stop_with_error(import_error_text);
        const double factor = record.imperfection_factors[static_cast<std::size_t>(k)];
        // The smallest of four limits keeps both vectors in range. If the file names node 120 but
        // the model has 100 nodes, the loop ends at 100; an empty vector gives -1 and no pass.
        const std::int64_t last = std::min<std::int64_t>(
            {highest, nodes, static_cast<std::int64_t>(shape.size()) - 1,
             static_cast<std::int64_t>(coords.size()) - 1});
        for (std::int64_t node = 1; node <= last; ++node) {
            NodeTriple &c = coords[static_cast<std::size_t>(node)];
            // Values above the bound mark a node without coordinates. It is left untouched so that
            // the mark stays recognisable.
            if (c[0] > kNoCoordinateBound || c[1] > kNoCoordinateBound)
                continue;
            for (int i = 0; i < 3; ++i)
                c[static_cast<std::size_t>(i)] += factor * shape[static_cast<std::size_t>(node)][static_cast<std::size_t>(i)];
        }
    }
    return 0;
}

void copy_deflt_to_defl0(const char *job, std::int32_t lc)
{
    const std::string from = linb_path(job, lc, "DEFLT"), to = linb_path(job, lc, "DEFL0");
    if (copy_file(from, to) == 0)
        stop_with_error(format_text("cannot copy file %s to %s", from.c_str(), to.c_str()));
}

int CopyProps(const char *job, std::int32_t lc, std::int32_t mode)
{
    if (mode != 1 && mode != 2)
        stop_with_error("unexpected error in 'CopyProps'");
    const std::int32_t dv = run_context.data_version;
    std::string mp, gp;
    make_input_filename(mp, job, "MP", dv);
    make_input_filename(gp, job, "GP", dv);
    copy_or_stop(mp, linb_path(job, lc, mode == 1 ? "MP_INIT" : "MP_CURRENT"), "unexpected error copying 'mp'");
    copy_or_stop(gp, linb_path(job, lc, mode == 1 ? "GP_INIT" : "GP_CURRENT"), "unexpected error copying 'gp'");
    return 0;
}

int run_second_order(const char *job, std::int32_t lc)
{
    SecondOrderType type;
    type.option = "-a2101";
    type.keeps_properties = true;
    // The step needs only job and lc, captured by reference; both outlive the call below, the only
    // place where the function is used.
    type.solve_step = [&](std::int32_t, std::int32_t, std::int32_t, const SecondOrderInfo &) {
        return second_order_step(job, lc);
    };
    return run_second_order_type(job, lc, type);
}

int run_second_order_type(const char *job, std::int32_t lc, const SecondOrderType &type)
{
    SecondOrderInfoHolder holder;
    std::int32_t d = 3;
    const SecondOrderInfo *rec = second_order_loadcase(job, lc, holder, &d);
    if (!rec)
        return 0;
    const std::int32_t dv = run_context.data_version;
    std::int32_t state = kEndInit;
    const int init = run_init_program(job, dv, rec->initial_program.c_str(), lc);
    // The iteration runs only if the initial program returned 0 or there is none. Otherwise state
    // stays kEndInit, and the final program is still run and receives that state.
    if (!report_program_code(rec->initial_program.c_str(), init, lc))
        state = iterate_second_order(job, lc, d, *rec, type);
    const int end = run_end_program(job, dv, rec->final_program.c_str(), lc, state);
    report_program_code(rec->final_program.c_str(), end, lc);
    return 0;
}

std::vector<double> read_linb_node_vector(const char *job, std::int32_t lc, const char *key, std::int64_t count)
{
    const std::string path = linb_path(job, lc, key);
    // At least one element is allocated so that data() is usable for a count of 0; the resize at
    // the end restores the requested length.
    std::vector<double> v(static_cast<std::size_t>(std::max<std::int64_t>(count, 1)), 0.0);
    FileHandle fd = kNoHandle;
    handle_fileopen(fd, path, FileAccess::read, FileCreation::open_existing);
    HandleGuard guard(fd);
    // A file shorter than count values is an error, not padded with zeros, since the caller
    // compares the vectors entry by entry.
    if (fd == kNoHandle || handle_readpart0(fd, 0, count, v.data()) != count)
        stop_with_error(format_text("Error reading file '%s'", path.c_str()));
    v.resize(static_cast<std::size_t>(count));
    return v;
}
