// solver/analyses/second_order_cooradd.cpp — LinearStatic2ndOrderCooradd
// and add_deflections_to_coors.
#include "solver/analyses/second_order_cooradd.h"

#include <algorithm>
#include <string>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/strings.h"
#include "solver/analyses/buckling_modes.h"
#include "solver/analyses/external_programs.h"
#include "solver/analyses/second_order.h"
#include "solver/equations/sparse_cholesky_setup.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/loads/load_assembly.h"

namespace {

// Step 0 and the steps 1 .. MAXSTEPS; returns the end state.
std::int32_t iterate_cooradd(const char *job, std::int32_t lc, std::int32_t variant, std::int32_t d,
                             const SecondOrderInfo &rec)
{
    const std::int32_t dv = run_context.data_version;
    const char *option = variant == 1 ? "-a2102" : "-a2103";
    // -- step 0: first order on the imperfect coordinates --
    solver_options.solver_flag = 100;
    make_linbresults_loadcase_dir(job, lc);
    GLV glv;
    read_global_variables(job, glv, dv);
    const std::int32_t nodes = glv[1];
    write_second_order_coordinates(job, lc, d, nodes, imperfect_coordinates(job, d, nodes, rec), true);
    CreateLinbNullDefl(job, lc, 31);
    CreateBaseStr(job, lc, 31, 1, rec);
    setup_SparseCholesky(job, lc, 2, 1, 31);
    make_loads(job, lc, 1, 2, 1);
    solve_second_order_step(job, lc, "COMP_KE", 11);
    write_iterinfo_2nd(job, nodes, 6, lc, 0, rec, option, kNoCriticalFactor);
    if (rec.max_steps == 0)
        return kEndFirstOrderOnly;

    for (std::int32_t step = 1; step <= rec.max_steps; ++step) {
        const char *pre = rec.pre_program.c_str();
        std::int32_t state =
            iteration_program_state(pre, run_pre_post_program(job, dv, pre, lc, step, "PRE"), lc, step, false);
        if (state >= 0)
            return state;
        CreateLinbDefl(job, lc, 31);
        if (step == 1)
            copy_deflt_to_defl0(job, lc);
        CreateBaseStr(job, lc, 31, 0, rec);
        // -- the coordinates of this step --
        std::vector<NodeTriple> coords = imperfect_coordinates(job, d, nodes, rec);
        if (variant == 1)
            add_deflections_to_coors(job, dv, d, nodes, coords, lc);
        write_second_order_coordinates(job, lc, d, nodes, coords, false);
        setup_SparseCholesky(job, lc, 2, 1, 31);
        make_loads(job, lc, 1, 2, 1);
        solve_second_order_step(job, lc, "COMP_KE", 11);
        if (write_iterinfo_2nd(job, nodes, 6, lc, step, rec, option, kNoCriticalFactor) == 0)
            return kEndConverged;
        const char *post = rec.post_program.c_str();
        state = iteration_program_state(post, run_pre_post_program(job, dv, post, lc, step, "POST"), lc, step,
                                        true);
        if (state >= 0)
            return state;
    }
    return kEndMaxSteps;
}

} // namespace

int LinearStatic2ndOrderCooradd(const char *job, std::int32_t lc, std::int32_t variant)
{
    if (variant != 1 && variant != 2)
        stop_with_error("unexpected error in 'LinearStatic2ndOrderCooradd'");
    SecondOrderInfoHolder holder;
    std::int32_t d = 3;
    const SecondOrderInfo *rec = second_order_loadcase(job, lc, holder, &d);
    if (!rec)
        return 0;
    const std::int32_t dv = run_context.data_version;
    std::int32_t state = kEndInit;
    const int init = run_init_program(job, dv, rec->initial_program.c_str(), lc);
    if (!report_program_code(rec->initial_program.c_str(), init, lc))
        state = iterate_cooradd(job, lc, variant, d, *rec);
    const int end = run_end_program(job, dv, rec->final_program.c_str(), lc, state);
    report_program_code(rec->final_program.c_str(), end, lc);
    return 0;
}

int add_deflections_to_coors(const char *job, std::int32_t data_version, std::int32_t d, std::int32_t nodes,
                             std::vector<NodeTriple> &coords, std::int32_t lc)
{
    GLV glv;
    read_global_variables(job, glv, data_version);
    const std::int64_t count = 6 * static_cast<std::int64_t>(std::max(glv[1], 0));
    std::string path;
    make_linbresult_filename(path, job, lc, "DEFLT", data_version);
    std::vector<double> u(static_cast<std::size_t>(std::max<std::int64_t>(count, 1)), 0.0);
    FileHandle fd = kNoHandle;
    handle_fileopen(fd, path, FileAccess::read, FileCreation::open_existing);
    HandleGuard guard(fd);
    if (fd == kNoHandle || handle_readpart0(fd, 0, count, u.data()) != count)
        stop_with_error(format_text("Error reading file '%s'", path.c_str()));
    const std::int64_t last =
        std::min<std::int64_t>({nodes, glv[1], static_cast<std::int64_t>(coords.size()) - 1});
    for (std::int64_t node = 1; node <= last; ++node) {
        NodeTriple &c = coords[static_cast<std::size_t>(node)];
        if (c[0] > kNoCoordinateBound || c[1] > kNoCoordinateBound)
            continue;
        const double *v = u.data() + 6 * (node - 1);
        c[0] += v[0];
        c[1] += v[1];
        if (d == 3)
            c[2] += v[2];
    }
    return 0;
}
