// solver/analyses/response_spectrum.cpp — ResponseSpectrum,
// AddModalResponseLoads, the spectrum lookup and the modal load files.
#include "solver/analyses/response_spectrum.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/analyses/eigen_drivers.h"
#include "solver/analyses/linear_dynamics.h"
#include "solver/analyses/modal_participation.h"
#include "solver/analyses/subspace_iteration.h"
#include "solver/equations/spectral_shift.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/small_result_files.h"
#include "solver/frame/units.h"

namespace {

// The acceleration factor of a unit system (length unit per metre), 0 for
// a system without one.
double unit_factor(std::int32_t unit_system)
{
    // The case groups are the systems with millimetres (1000), centimetres (100) and metres (1).
    // The 0 of the default branch is a marker and not a factor: both callers compare with it and
    // stop.
    switch (unit_system) {
    case 1:
    case 5:
    case 7: return 1000.0;
    case 2:
    case 4:
    case 8: return 100.0;
    case 3:
    case 6:
    case 9: return 1.0;
    default: return 0.0;
    }
}

[[noreturn]] void stop_accel()
{
    stop_with_error("unexpected error, 'GetAccelFromResponseSpectrum'");
}

// Serves the message text of check_lines alone; the file itself is read by ReadDynrespInfo.
std::string dynresp_path(const char *job)
{
    std::string path;
    make_input_filename(path, job, "DYNRESPINFO.TXT", run_context.data_version);
    return path;
}

// The checks of the lines that nothing else makes before a file is
// written: the load-case bound and, with p known, the mode bound.
void check_lines(const char *job, const DynRespInfoRecord &record, std::int32_t p)
{
    // Load-case lines are counted from 1, so slot 0 of record.loadcase is not looked at here or in
    // the other loops over it.
    for (std::int32_t i = 1; i <= record.loadcase_count; ++i) {
        const DynRespLoadcaseLine &line = record.loadcase[static_cast<std::size_t>(i)];
        if (line.load_case > kResponseLoadCaseMax) {
            char text[300];
            std::snprintf(text, sizeof text,
                          "load case %d of load-case line %d (L%d=R%d,MODE%d) is above %d, the highest load case "
                          "of a response spectrum, 'AddModalResponseLoads'",
                          static_cast<int>(line.load_case), static_cast<int>(i), static_cast<int>(line.load_case),
                          static_cast<int>(line.direction), static_cast<int>(line.mode),
                          static_cast<int>(kResponseLoadCaseMax));
            stop_with_error(text);
        }
        // With p = 0 the mode test is skipped, because ResponseSpectrum calls this before the
        // eigenvalue run has settled how many modes there are. AddModalResponseLoads calls it
        // again with the real p, and that second call is what keeps line.mode within the p + 1
        // entries of its map.
        if (p > 0 && line.mode > p) {
            char text[1200];
            std::snprintf(text, sizeof text, "modes > %d not possible for loadcases in file '%s':\n",
                          static_cast<int>(p), dynresp_path(job).c_str());
            stop_with_error(std::string(text) + " 'ReadDynrespInfo'");
        }
    }
}

// One row of the report: a mode of a direction with its load case.
struct ModalRow {
    // Rows are collected in memory first and used twice, for the load files (gamma, Sa) and for
    // the report. Sd is the spectrum value as looked up, Sa the same value in the length unit of
    // the model.
    std::int32_t load_case = 0;
    std::int32_t mode = 0;
    double frequency = 0.0, period = 0.0, gamma = 0.0, meff = 0.0, percent = 0.0, Sd = 0.0, Sa = 0.0;
};

} // namespace

int GetAccelFromResponseSpectrum(const SpectrumBlock &spectrum, double period, std::int32_t unit_system, double *Sd,
                                 double *Sa)
{
    const std::int32_t c = spectrum.value_count;
    if (c < 1 || c > kSpectrumValuesMax)
        stop_accel();
    const auto &T = spectrum.period;
    const auto &V = spectrum.value;
    double v = 0.0;
    // Outside the table the spectrum is held constant at its first or last value instead of being
    // extrapolated. A frequency of 0 gives an infinite period and so takes the last value.
    if (period <= T[1]) {
        v = V[1];
    } else if (period >= T[static_cast<std::size_t>(c)]) {
        v = V[static_cast<std::size_t>(c)];
    } else {
        bool found = false;
        // Linear interpolation in the first interval that holds the period. With T = 0.1, 0.5 and
        // V = 2, 4, a period of 0.2 gives 2 + 0.1 / 0.4 * 2 = 2.5. In an ascending table a doubled
        // period forms a step, and the interval ending there answers before the one of zero width
        // can divide by 0.
        for (std::int32_t i = 1; i < c; ++i) {
            const double t0 = T[static_cast<std::size_t>(i)], t1 = T[static_cast<std::size_t>(i) + 1];
            if (t0 <= period && period <= t1) {
                const double v0 = V[static_cast<std::size_t>(i)], v1 = V[static_cast<std::size_t>(i) + 1];
                v = v0 + (period - t0) / (t1 - t0) * (v1 - v0);
                found = true;
                break;
            }
        }
        // Reached when the table does not ascend around the period, or when the period is not a
        // number and fails every comparison above.
        if (!found)
            stop_accel();
    }
    // Written as a negation so that a value that is not a number stops as well as one that is too
    // large.
    if (!(v <= 1e19))
        stop_accel();
    const double factor = unit_factor(unit_system);
    if (factor == 0.0)
        stop_accel();
    *Sd = v;
    *Sa = v * factor;
    return 0;
}

int write_modal_loads(const char *job, std::int32_t data_version, std::int32_t load_case, const double *phi,
                      const std::vector<double> &mass, std::int32_t n, const GLV &glv,
                      const std::vector<std::array<std::int32_t, 6>> &dofs, double gamma, double Sa)
{
    (void)n;
    // Both factors are the same for all equations of a mode, so they are multiplied once.
    const double scale = gamma * Sa;
    const std::int32_t nodes = glv[1];
    std::vector<double> table(6 * static_cast<std::size_t>(nodes) + 1, 0.0);
    for (std::int32_t k = 1; k <= nodes; ++k)
        for (int f = 0; f < 6; ++f) {
            // The equation number is 0 for a freedom without an equation, and its entry then keeps
            // the 0 the table started with. The bases differ: phi starts at 0, mass and table at
            // 1. Node 3 with f = 2 lands in table[2 * 6 + 2 + 1] = table[15].
            const std::int32_t e = dofs[static_cast<std::size_t>(k)][static_cast<std::size_t>(f)];
            if (e != 0)
                table[static_cast<std::size_t>(k - 1) * 6 + static_cast<std::size_t>(f) + 1] =
                    scale * (phi[e - 1] * mass[static_cast<std::size_t>(e)]);
        }
    WriteNodeforces(job, data_version, load_case, nodes, table);
    return 0;
}

// Works only from what is on disk, so it serves equally after a fresh eigenvalue run and with the
// modes of an earlier one. Everything that can be refused is computed first; the files are touched
// after that.
int AddModalResponseLoads(const char *job, std::int32_t data_version)
{
    auto record = std::make_unique<DynRespInfoRecord>();
    ReadDynrespInfo(job, data_version, 2, *record, 0);
    if (record->direction_count == 0)
        stop_with_error("Unerwarteter Fehler in 'AddModalResponseLoads'");

    // -- sizes; p and q of the stored modes --
    GLV glv;
    read_global_variables(job, glv, data_version);
    const std::int32_t n = glv[2];
    // check_required_eigenvalues is handed the address of glv[8], so p is read from there only
    // after the call, and a change made in it would reach p. The count q it returns is the one
    // used to read the stored modes.
    const std::int32_t q = check_required_eigenvalues(&glv[8], job, n);
    const std::int32_t p = glv[8];
    check_lines(job, *record, p);
    std::int32_t highest = 0;
    for (std::int32_t i = 1; i <= record->loadcase_count; ++i)
        highest = std::max(highest, record->loadcase[static_cast<std::size_t>(i)].load_case);

    std::int32_t D = 0;
    // Without directions the function returns here, with no load file, table or report written.
    const std::vector<DirectionRecord> directions = ReadDirections(job, data_version, &D);
    if (D == 0)
        return 0;
    const StoredModes stored = read_stored_modes(job, data_version, glv, n, q);
    const double *lambda = stored.lambda.get();
    const std::vector<double> &modes = stored.modes, &mass = stored.mass;
    const FreelistEntry *freelist = stored.freelist.get();
    const auto &dofs = stored.dofs;
    const double total = total_ux_mass(glv, n, freelist, mass);

    // -- every row computed and checked before anything is written --
    std::vector<std::vector<ModalRow>> rows(static_cast<std::size_t>(D) + 1);
    for (std::int32_t d = 1; d <= D; ++d) {
        const std::vector<double> r =
            direction_dof_vector(glv[1], glv[24], n, freelist, directions[static_cast<std::size_t>(d)]);
        // the load case of each mode; a later line replaces an earlier one
        std::vector<std::int32_t> map(static_cast<std::size_t>(p) + 1, 0);
        // The map has one slot per mode for the current direction, 0 meaning that no line asks for
        // that mode. If lines name load case 5 and then 7 for direction 1, mode 2, map[2] ends as
        // 7 and a single row is made.
        for (std::int32_t i = 1; i <= record->loadcase_count; ++i) {
            const DynRespLoadcaseLine &line = record->loadcase[static_cast<std::size_t>(i)];
            if (line.direction == d)
                map[static_cast<std::size_t>(line.mode)] = line.load_case;
        }
        // Running over the modes and not over the lines puts the rows of a direction in ascending
        // mode order, whatever the order in the input.
        for (std::int32_t j = 1; j <= p; ++j) {
            const std::int32_t lc = map[static_cast<std::size_t>(j)];
            if (lc == 0)
                continue;
            ModalRow row;
            row.load_case = lc;
            row.mode = j;
            row.frequency = frequency_of(lambda[j]);
            row.period = 1.0 / row.frequency;
            // The modes lie one after another with n values each, so mode j starts at (j - 1) * n;
            // with n = 1000, mode 3 starts at 2000.
            row.gamma = participation_factor(mass, r, modes.data() + static_cast<std::size_t>(j - 1) * n, n);
            // The square of gamma is the effective mass for modes scaled to a modal mass of 1;
            // with another scaling it would have to be divided by the modal mass.
            row.meff = row.gamma * row.gamma;
            row.percent = total != 0.0 ? row.meff / total * 100.0 : 0.0;
            // The lookup can stop the run, which is why it stands in this loop and not in the one
            // that writes the load files.
            GetAccelFromResponseSpectrum(record->spectrum[static_cast<std::size_t>(d)], row.period, glv[20], &row.Sd,
                                         &row.Sa);
            rows[static_cast<std::size_t>(d)].push_back(row);
        }
    }
    if (total == 0.0)
        note_zero_total_mass("DynRespData2.txt");

    // -- the new load-case table --
    const std::int32_t N = glv[7];
    std::vector<LoadIndices> indices;
    if (N > 0)
        indices = read_load_indices(job, N, data_version);
    // The table only grows: with N = 3 and a highest line of 7 it gets 8 entries, slot 0 included,
    // of which 4 to 7 start empty. If the lines name only load cases up to N, the count stays at
    // N.
    const std::int32_t count = std::max(N, highest);
    indices.resize(static_cast<std::size_t>(count) + 1, LoadIndices{});
    // resize fills only the entries it adds, so this loop also clears anything the vector already
    // held beyond N.
    for (std::size_t i = static_cast<std::size_t>(N) + 1; i < indices.size(); ++i)
        indices[i] = LoadIndices{};
    // A named load case loses its previous indices completely before the flag is set, so an
    // existing load case is replaced and not added to. Load cases no line names keep theirs.
    for (std::int32_t i = 1; i <= record->loadcase_count; ++i) {
        LoadIndices &li = indices[static_cast<std::size_t>(record->loadcase[static_cast<std::size_t>(i)].load_case)];
        li = LoadIndices{};
        li.flag[0] = 1;
    }

    // -- the report is opened first, so that a refused open changes nothing --
    ModalReport report(job, "DYNRESPDATA2.TXT", data_version);

    // -- load files, then GLV and LoadIndices --
    for (std::int32_t d = 1; d <= D; ++d)
        for (const ModalRow &row : rows[static_cast<std::size_t>(d)])
            write_modal_loads(job, data_version, row.load_case,
                              modes.data() + static_cast<std::size_t>(row.mode - 1) * n, mass, n, glv, dofs, row.gamma,
                              row.Sa);
    glv[7] = count;
    write_global_variables(job, glv, data_version);
    write_load_indices(indices, job, count, data_version);

    // -- the report --
    const char *mass_unit = current_unit_name(kUnitMass);
    const char *force_unit = current_unit_name(kUnitForce);
    std::FILE *f = report.file();
    report.write_head(job, total, mass_unit, p, q, D);
    for (std::int32_t d = 1; d <= D; ++d) {
        const DirectionRecord &dir = directions[static_cast<std::size_t>(d)];
        std::fprintf(f, "Direction:\t%d\t(x=%f  y=%f  z=%f)\n", static_cast<int>(d), dir.x, dir.y, dir.z);
        std::fprintf(f, "SpectrumName:%s\n", record->spectrum[static_cast<std::size_t>(d)].name.c_str());
        std::fprintf(f, "Loadcase\tMode\tFreq.\tPeriod\tParticipation\tEffModMass\tEffModMass "
                        "Percent\tSd\tSd*EffModMass\n");
        std::fprintf(f, "\t\t[Hz]\t[s]\t[]\t[%s]\t[%%]\t[m/s2]\t[%s]\n", mass_unit, force_unit);
        double sum_meff = 0.0, sum_percent = 0.0, sum_force = 0.0;
        for (const ModalRow &row : rows[static_cast<std::size_t>(d)]) {
            // The column headed Sd*EffModMass is filled with Sa * meff, so it carries the length
            // unit of the model and agrees with the force unit in its head; the Sd column stays in
            // m/s2.
            std::fprintf(f, "%d\t%d\t%e\t%e\t%e\t%e\t%e\t%e\t%e\n", static_cast<int>(row.load_case),
                         static_cast<int>(row.mode), row.frequency, row.period, row.gamma, row.meff, row.percent,
                         row.Sd, row.Sa * row.meff);
            sum_meff += row.meff;
            sum_percent += row.percent;
            sum_force += row.Sa * row.meff;
        }
        std::fprintf(f, "\t\t\t\tSummen:\t%e\t%e\t\t%e\n", sum_meff, sum_percent, sum_force);
        std::fprintf(f, "\n");
    }
    report.finish("AddModalResponseLoads");
    return 0;
}

int ResponseSpectrum(const char *job, std::int32_t kind, std::int32_t start)
{
    // Only kind is checked; start is just compared with 1, so any other value means working from
    // an earlier run.
    if (kind != 1 && kind != 2)
        stop_with_error("unexpected error in 'ResponseSpectrum'");
    const std::int32_t dv = run_context.data_version;
    auto record = std::make_unique<DynRespInfoRecord>();
    ReadDynrespInfo(job, dv, kind, *record, 1);
    if (record->direction_count == 0)
        stop_with_error("input file 'DynRespInfo.txt' not found or not valid");
    if (kind == 2) {
        // the lines are checked before the eigen part, so that a refused
        // line costs no set-up and changes no file
        GLV glv;
        // This copy lives only for the early checks. AddModalResponseLoads reads the variables
        // again, since the eigenvalue run in between may have changed them.
        read_global_variables(job, glv, dv);
        check_lines(job, *record, 0);
        // Without load-case lines no spectrum is looked up, so the unit system does not matter
        // then and is not refused.
        if (record->loadcase_count > 0 && unit_factor(glv[20]) == 0.0)
            stop_accel();
    }
    // The eigen part is left out only for kind 2 with a start other than 1, where the stored modes
    // are used as they are. Kind 1 enters it with either start and passes on whether to build
    // anew.
    if (kind == 1 || start == 1)
        run_sparse_frequencies(job, start == 1, 1, 11, 0, 7);
    if (kind == 2)
        AddModalResponseLoads(job, dv);
    return 0;
}
