// solver/equations/iterative_setup.cpp — setup_iter, make_scale_vector and
// scale_compact_matrix.
//
// The matrix is assembled once in memory (compact_matrix.h), penalised on
// its diagonal, checked, scaled in place and written whole; the
// preconditioner is then built from the file just written.
#include "solver/equations/iterative_setup.h"

#include <cmath>
#include <cstdio>

#include "platform/steady_clock.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/penalties.h"
#include "solver/equations/preconditioners.h"
#include "solver/equations/setup_record.h"
#include "solver/equations/skyline_solution.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/frame/static_drivers.h"
#include "solver/frame/work_files.h"

namespace {

// Stops at the first diagonal that is not positive (NaN included), naming
// it as the diagonal report names its extremes.
void require_positive_diagonal(const std::vector<double> &diagonal, std::int32_t n)
{
    // Needs the free list and the renumbering table of the set-up, so it has to run before
    // setup_context is reset.
    const SetupContext &c = setup_context;
    for (std::int32_t j = 1; j <= n; ++j) {
        const double d = diagonal[static_cast<std::size_t>(j)];
        // Written as a test for "greater than" because NaN compares false and so falls through to
        // the stop; a test for d <= 0 would let NaN pass.
        if (d > 0.0)
            continue;
        std::int32_t node = 0, count = 0, position = 0;
        orig_node_from_dof(j, c.freelist.data(), c.renumbered_nodes.data(), c.nodes, &node, &count, &position);
        char text[240];
        std::snprintf(text, sizeof text,
                      "stiffness matrix not positive definite: diagonal %.3e at dof %ld  freedom %ld/%ld of node "
                      "%ld,",
                      d, static_cast<long>(j), static_cast<long>(position), static_cast<long>(count),
                      static_cast<long>(node));
        stop_with_error_named(text, "setup_iter");
    }
}

} // namespace

// Entry 0 of the result stays 0 and is unused. Type 2 reads the diagonal at place 0 of each row
// and needs it positive. With a_ii = 4, s_i is 0.5 and the scaled diagonal becomes 4 x 0.5 x 0.5 =
// 1.
std::vector<double> make_scale_vector(const CompactMatrix &a, std::int32_t scale_type)
{
    std::vector<double> s(static_cast<std::size_t>(a.n) + 1, 0.0);
    if (scale_type == 1) {
        for (std::int32_t i = 1; i <= a.n; ++i)
            s[static_cast<std::size_t>(i)] = 1.0;
    } else if (scale_type == 2) {
        for (std::int32_t i = 1; i <= a.n; ++i)
            s[static_cast<std::size_t>(i)] = 1.0 / std::sqrt(a.row_vals[static_cast<std::size_t>(i)][0]);
    } else {
        stop_with_error("wrong ScaleType");
    }
    return s;
}

// Works in two passes: every row is first multiplied by its own factor, then every off-diagonal
// entry by the factor of its column. For a_11 = 4, a_12 = 2, a_22 = 16 and s = (0.5, 0.25), both
// diagonals become 1, and a_12 goes to 1 in the first pass and to 0.25 in the second.
void scale_compact_matrix(CompactMatrix &a, const std::vector<double> &s)
{
    const std::int32_t n = a.n;
    for (std::int32_t i = 1; i <= n; ++i) {
        const double si = s[static_cast<std::size_t>(i)];
        double *vals = a.row_vals[static_cast<std::size_t>(i)];
        // The diagonal takes both factors here, since the column pass starts at place 1 of each
        // row and never reaches it.
        vals[0] *= si * si;
        for (std::int32_t q = 1; q < a.row_len[static_cast<std::size_t>(i)]; ++q)
            vals[q] *= si;
    }
    // column j through its transposed list: the place of j in row k is the
    // place after the one of the column before, since j ascends
    std::vector<std::int32_t> cursor(static_cast<std::size_t>(n) + 1, 1);
    // Columns must be taken in ascending order: a cursor only moves forward, so a row is walked
    // once over the whole pass instead of being searched again for each column. This also relies
    // on ascending column numbers within each row.
    for (std::int32_t j = 1; j <= n; ++j) {
        const double sj = s[static_cast<std::size_t>(j)];
        const std::int32_t *rows = a.col_rows[static_cast<std::size_t>(j)];
        for (std::int32_t q = 0; q < a.col_len[static_cast<std::size_t>(j)]; ++q) {
            const std::size_t k = static_cast<std::size_t>(rows[q]);
            std::int32_t at = cursor[k];
            const std::int32_t len = a.row_len[k];
            while (at < len && a.row_cols[k][at] < j)
                ++at;
            // The length is tested first, so a cursor at the end of its row never reads past the
            // column list.
            if (at >= len || a.row_cols[k][at] != j)
                stop_with_error_named("unexpected error", "scale_compact_matrix");
            a.row_vals[k][at] *= sj;
            cursor[k] = at + 1;
        }
    }
}

int setup_iter(const char *job)
{
    print_message("\nErstellung der Steifigkeitsmatrix:\n");
    if (run_context.setup_part != 0)
        stop_with_error_named("unexpected error 1,", "setup_iter");
    GLV &glv = run_context.glv;
    read_global_variables(job, glv, run_context.data_version);
    make_tmp_dir(job);
    make_stiff_dir(job);
    if (!run_context.inline_job) {
        // the matrix, the scale vector and the preconditioner are rewritten:
        // neither an earlier factor nor the set-up it belonged to stays current
        remove_factor_record(job);
        remove_setup_record(job);
    }
    const std::int32_t nodes = glv[1];
    // A value of 1 marks an axisymmetric model, which still has two coordinates per node: glv[24]
    // = 1 gives dim 2 with axisymmetric 1, while 3 gives dim 3 with axisymmetric 0.
    const std::int32_t dim = glv[24] < 2 ? 2 : glv[24];
    const int axisymmetric = glv[24] == 1 ? 1 : 0;
    const std::int32_t suppressed_nodes = glv[27];
    const std::int32_t prescribed_nodes = glv[28];
    const std::int32_t groups = glv[52];
    // These counts size the tables read below, so they are checked before any of them is used.
    if (nodes < 1 || groups < 0 || glv[30] < 0 || glv[31] < 0 || glv[71] < 0 || glv[72] < 0)
        stop_with_error_named("wrong global variables,", "setup_iter");
    check_coordinate_count(job, nodes, dim, run_context.data_version, "setup_iter");

    // -- numbering, element order --
    reset_setup_context();
    SetupContext &c = setup_context;
    // Set after the reset, which would otherwise clear it.
    c.coordinates_per_node = dim;
    // Also puts the elements into assembly order, so the matrix structure and the stiffness values
    // below are both built from the same sorted records.
    const std::int32_t n = build_freedom_tables(job, nodes, groups);

    // -- structure (its capacity estimate is made by the build) --
    if (solver_options.stop_after_size)
        stop_with_error("program stopped", 0);
    CompactMatrix a = build_compact_matrix(n, c.element_count);
    report_compact_size(a);
    cg_report_figures = CgReportFigures{};
    cg_report_figures.dofs = n;
    cg_report_figures.nnz_matrix = a.nnz;

    // -- what the element routines read --
    c.node_coordinates = read_renum_coors(c.renumbered_nodes, nodes, dim, job, run_context.data_version);
    // Comes after the coordinates because it publishes the tables: element_model is pointed at the
    // vectors as they stand at this moment.
    read_setup_property_tables(job, glv, run_context.data_version);

    // -- penalties, assembly --
    PenaltyList suppressed = collect_suppressed_dofs(suppressed_nodes, job, axisymmetric);
    PenaltyList prescribed = collect_prescribed_dofs(prescribed_nodes, job, axisymmetric);
    SetCompactMatrixStiffvals(a, c.element_count, 1, 0);
    // The penalties work on this separate vector and reach the matrix only when it is put back
    // below. It is taken after assembly so that it holds the complete element sums.
    std::vector<double> diagonal = GetCompactMatrixDiag(a);
    if (!suppressed.empty())
        apply_suppressions_compact(suppressed, diagonal);
    if (!prescribed.empty())
        apply_prescribed_compact(prescribed, diagonal);
    // Has to precede the scaling, which reads the diagonal from the matrix: with type 2 a
    // penalised diagonal of 1e12 gets s = 1e-6 and ends as 1, like the others.
    SetCompactMatrixDiag(a, diagonal);

    write_freelist(job, c.freelist.data(), nodes, 1, run_context.data_version);
    // Reported ahead of the check, so the extremes are also available for a matrix that is then
    // rejected.
    if (solver_options.diag_report)
        report_compact_diag_extremes(diagonal, c.freelist.data(), c.renumbered_nodes.data(), nodes, n);
    require_positive_diagonal(diagonal, n);
    write_penalty_files(job, suppressed_nodes, suppressed, prescribed_nodes, prescribed);

    // Stored before both writes below, so the global variables and the set-up record carry the
    // same equation count. glv is a reference, so run_context sees it too.
    glv[2] = n;
    write_global_variables(job, glv, run_context.data_version);
    // the re-run types trust the free list and the penalties only for the
    // model recorded here
    write_setup_record(job, glv);
    // From here on only the matrix and n are needed. Emptying the tables, and swapping the vectors
    // with empty ones, which gives up their capacity as clear() would not, lowers the memory in
    // use before the preconditioner is built. c now refers to empty tables.
    reset_setup_context();
    PenaltyList().swap(suppressed);
    PenaltyList().swap(prescribed);
    std::vector<double>().swap(diagonal);

    // -- scaling, files --
    {
        // The block ends the life of the scale vector once its file is written.
        const std::vector<double> s = make_scale_vector(a, solver_options.MatrixScaleType);
        // Overwrites K with S K S, so the scale vector must be kept on file: K x = f turns into A
        // y = S f, with x = S y.
        scale_compact_matrix(a, s);
        WriteCompactMatrix(job, "COMP_K", a, run_context.data_version);
        WriteScaleVector(job, "SCALE", s, n, run_context.data_version);
        WriteCompactBand(job, "BAND_COMP_K", a, run_context.data_version);
    }
    // Released first because the preconditioner works from the written COMP_K, so the two need not
    // be in memory together.
    FreeCompactMatrix(a);

    // -- preconditioner --
    const double start = platform_elapsed_seconds();
    const SolverOptions &o = solver_options;
    const PreconditionerResult result =
        make_preconditioner(job, "COMP_K", "COMP_P", o.PrecondType, o.MemFactorPrecond, o.PrecondInitS,
                            o.PrecondDroptol, o.PostcondType, o.MemFactorPostcond, o.PrecondDistribType,
                            run_context.data_version);
    // Covers the preconditioner alone, without assembly, scaling or the writing of the matrix.
    cg_report_figures.preconditioner_time = platform_elapsed_seconds() - start;
    cg_report_figures.nnz_preconditioner = result.entries;
    cg_report_figures.factor_s = result.shift;
    cg_report_figures.shift_attempts = result.attempts;
    // Comes last, when the matrix and preconditioner figures are all filled in.
    write_cg_report(job, 1, 0);
    return 0;
}
