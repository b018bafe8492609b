// solver/equations/sparse_cholesky_setup.cpp — setup_SparseCholesky: the
// freedom numbering, the compact matrix with its penalties and the spin
// softening, the envelope and its files, and the records of the re-runs.
//
// The set-up keeps one compact matrix and the tables of the freedom
// numbering in memory; the envelope is three arrays of n.  Nothing is
// assembled twice: the element matrices go once into the compact values,
// the penalties onto its diagonal, and the files are written whole.
#include "solver/equations/sparse_cholesky_setup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/message_sink.h"
#include "solver/equations/compact_matrix.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/penalties.h"
#include "solver/equations/renumber_gps.h"
#include "solver/equations/setup_record.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/spectral_shift.h"
#include "solver/elements/element_frame.h"
#include "solver/frame/base_stress_files.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"

namespace {

const char *const kRoutine = "setup_SparseCholesky";

// The base stresses of a second-order set-up, released when the set-up
// ends or the error exit unwinds through it; the element routines' pointer
// to them goes with them.
struct BaseStressGuard {
    base_stress_table *table = nullptr;
    std::int32_t groups = 0;
    ~BaseStressGuard()
    {
        if (table == nullptr)
            return;
        setup_context.base_stresses = nullptr;
        element_model.base_stresses = nullptr;
        FreeBaseStr(table, groups);
    }
};

const char *compact_key(std::int32_t flag, std::int32_t kind)
{
    if (flag == 1 || kind == 3)
        return "COMP_K";
    return kind == 1 ? "COMP_KE" : "COMP_KG";
}

// "-spinsoft": the diagonal of every ux and uy equation loses omega_z^2 times
// its lumped mass (omega_z of the centrifugal load of load case 1).  Only
// these two freedoms of a node are softened: a node without ux or uy, or
// with a single freedom, keeps its other diagonals.
void spin_softening(const char *job, CompactMatrix &a, std::int32_t nodes)
{
    platform_message_box("before spin softening\n\nAchtung: nur f\xC3\xBCr omega_z von L1 ber\xC3\xBC"
                         "cksichtigt!!!\nDrehachse durch Ursprung!!!");
    std::vector<double> diagonal = GetCompactMatrixDiag(a);
    const std::vector<double> mass = read_mass(job, a.n);
    double cf[6] = {0, 0, 0, 0, 0, 0};
    read_centrifugal(job, 1, cf, run_context.data_version);
    const double omega2 = cf[2] * cf[2];
    const std::vector<FreelistEntry> &freelist = setup_context.freelist;
    for (std::int32_t node = 1; node <= nodes; ++node) {
        const FreelistEntry &entry = freelist[static_cast<std::size_t>(node)];
        if (entry.first_equation == 0)
            continue;
        for (int freedom = 0; freedom < 2; ++freedom) {
            const std::int32_t e = freelist_equation(entry, freedom);
            if (e >= 1 && e <= a.n)
                diagonal[static_cast<std::size_t>(e)] -= omega2 * mass[static_cast<std::size_t>(e)];
        }
    }
    SetCompactMatrixDiag(a, diagonal);
    platform_message_box("after spin softening");
}

} // namespace

int setup_SparseCholesky(const char *job, std::int32_t load_case, std::int32_t classification_flag,
                         std::int32_t kind, std::int32_t result_kind)
{
    const std::int32_t flag = classification_flag;
    const std::int32_t version = run_context.data_version;
    print_message("\nErstellung der Steifigkeitsmatrix:\n");
    if (flag < 1 || flag > 3)
        stop_with_error_named("wrong ClassificationFlag,", kRoutine);
    if (kind < 1 || kind > 3)
        stop_with_error_named("unexpected error,", kRoutine);
    GLV &glv = run_context.glv;
    read_global_variables(job, glv, version);
    const bool penalties = kind != 2;
    if (!run_context.inline_job) {
        make_tmp_dir(job);
        make_stiff_dir(job);
        // the envelope files and the compact matrix are rewritten: a factor
        // recorded before belongs to another set-up
        remove_factor_record(job);
        // so are the free list and the penalties of the set-up record, and
        // with them the load file written for that set-up
        if (penalties)
            remove_setup_record(job);
    }

    const std::int32_t nodes = glv[1];
    const std::int32_t dim = glv[24] < 2 ? 2 : glv[24];
    const int axisymmetric = glv[24] == 1 ? 1 : 0;
    const std::int32_t groups = glv[52];
    if (nodes < 1 || groups < 0 || glv[27] < 0 || glv[28] < 0 || glv[30] < 0 || glv[31] < 0 || glv[71] < 0 ||
        glv[72] < 0)
        stop_with_error_named("wrong global variables,", kRoutine);
    check_coordinate_count(job, nodes, dim, version, kRoutine);

    reset_setup_context();
    SetupContext &c = setup_context;
    c.coordinates_per_node = dim;
    const std::int32_t n = build_freedom_tables(job, nodes, groups);

    CompactMatrix a = build_compact_matrix(n, c.element_count);
    report_compact_size(a);

    c.node_coordinates = read_renum_coors(c.renumbered_nodes, nodes, dim, job, version);
    BaseStressGuard base;
    if (flag == 2) {
        c.current_coordinates = read_coort(c.renumbered_nodes, nodes, dim, load_case, job, result_kind);
        base.table = ReadBaseStr(job, version, load_case, result_kind, groups);
        base.groups = groups;
        c.base_stresses = base.table;
    } else if (flag == 3) {
        c.current_coordinates = read_incr_coort(c.renumbered_nodes, nodes, dim, load_case, job);
        c.current_displacements = read_deflt(c.renumbered_nodes, nodes, 6, load_case, job, result_kind);
    }
    c.material_index = read_prop_index(job, "IDX1", glv[71], version);
    c.geometric_index = read_prop_index(job, "IDX2", glv[72], version);
    c.material_values = read_properties(job, "MP", glv[30], version);
    c.geometric_values = read_properties(job, "GP", glv[31], version);
    publish_setup_tables();

    PenaltyList suppressed, prescribed;
    if (penalties) {
        suppressed = collect_suppressed_dofs(glv[27], job, axisymmetric);
        prescribed = collect_prescribed_dofs(glv[28], job, axisymmetric);
    }

    SetCompactMatrixStiffvals(a, c.element_count, flag, kind);

    if (penalties) {
        std::vector<double> diagonal = GetCompactMatrixDiag(a);
        if (!suppressed.empty())
            apply_suppressions_compact(suppressed, diagonal);
        if (!prescribed.empty())
            apply_prescribed_compact(prescribed, diagonal);
        SetCompactMatrixDiag(a, diagonal);
        write_freelist(job, c.freelist.data(), nodes, 1, version);
        if (solver_options.diag_report)
            report_compact_diag_extremes(diagonal, c.freelist.data(), c.renumbered_nodes.data(), nodes, n);
        // a file of an earlier model must not survive a set-up without a list
        if (glv[27] > 0 && !suppressed.empty())
            write_supst(job, suppressed);
        else
            remove_supst(job);
        if (glv[28] > 0 && !prescribed.empty())
            write_prdst(job, prescribed);
        else
            remove_prdst(job);
        if (solver_options.spinsoft)
            spin_softening(job, a, nodes);
    }

    const SparseEnvelope env = make_sparse_envelope(a);
    const std::int64_t entries = env.addresses[static_cast<std::size_t>(n) + 1];
    if (solver_options.stop_after_size) {
        print_message("size of global stiffness matrix = " + format_thousands(8.0 * static_cast<double>(entries)) +
                      " bytes\n");
        stop_with_error("program stopped", 0);
    }
    WriteWidthsHeights_SpChol(job, "HEIGHTS_SPCHOL", n, env.heights.data(), version);
    WriteWidthsHeights_SpChol(job, "WIDTHS_SPCHOL", n, env.widths.data(), version);
    WriteAddress_SpChol(job, "ADDRESS_SPCHOL", n, env.addresses.data(), version);

    glv[2] = n;
    write_global_variables(job, glv, version);

    suppressed.clear();
    prescribed.clear();
    reset_setup_context();

    WriteCompactMatrix(job, compact_key(flag, kind), a, version);
    if (solver_options.optbw == 3) {
        std::printf("EntriesGlobalK before renumbering on matrix level: %lld\n", static_cast<long long>(entries));
        std::fflush(stdout);
        renumber_matrix_gps(a);
    }
    // the re-run types trust the free list and the penalties only for the
    // model recorded here
    if (penalties)
        write_setup_record(job, glv);
    FreeCompactMatrix(a);
    return 0;
}
