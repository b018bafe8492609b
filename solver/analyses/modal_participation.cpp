// solver/analyses/modal_participation.cpp — directions, the participation
// report DynRespData1.txt and the mode inertia forces.
#include "solver/analyses/modal_participation.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "solver/analyses/linear_dynamics.h"
#include "solver/analyses/subspace_iteration.h"
#include "solver/equations/extended_sums.h"
#include "solver/equations/spectral_shift.h"
#include "solver/frame/dynresp_info.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/small_result_files.h"
#include "solver/frame/units.h"

// Evaluates stored vibration modes against the lumped mass, both as a table of participation per
// direction and as nodal inertia forces per mode. WriteDynRespData1 turns each direction into a
// unit vector over the equations and multiplies it with mass and mode; mass_inertia_forces loads
// the same data through read_stored_modes and passes mode after mode to mode_inertia_forces. Both
// expect the eigenvalues, modes and mass of a finished eigenvalue run to be on file. Masses and
// eigenvalues are indexed from 1, while modes and direction vectors start at 0, so the shifts by
// one in the loops matter.
double frequency_of(double lambda)
{
    // The eigenvalue is the squared angular frequency and the constant is 1 / (2 pi): 39.478 gives
    // 6.2832 rad/s and thus 1 Hz.
    return std::sqrt(lambda) * 0.15915494309189535;
}

// Sums mass x direction x mode over the equations. The mass is multiplied into r first, so that
// the remaining product is a single compensated sum. The sign follows the sign of the stored mode.
double participation_factor(const std::vector<double> &mass, const std::vector<double> &r, const double *phi,
                            std::int32_t n)
{
    std::vector<double> w(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        w[static_cast<std::size_t>(i)] = mass[static_cast<std::size_t>(i) + 1] * r[static_cast<std::size_t>(i)];
    return -xdot_sub(0.0, w.data(), phi, n);
}

void note_zero_total_mass(const char *report)
{
    print_messagef("TotalMass is 0 (no mass at the ux freedoms): the percentages of %s are shown as 0\n", report);
}

// Collects what mode_inertia_forces needs for all q modes at once. The blocks returned by the
// readers of eigenvalues and freelist are handed to the owning pointers of the result, which
// release them. The node renumbering is needed only to build dofs and is not kept.
StoredModes read_stored_modes(const char *job, std::int32_t data_version, const GLV &glv, std::int32_t n,
                              std::int32_t q)
{
    StoredModes s;
    s.lambda.reset(ReadDynEigvals(job, data_version, q));
    const std::vector<std::int32_t> renumbered = read_renumbered_nodes(job, glv[1], data_version);
    s.modes = ReadVectors_LinD(job, n, q, 2, 1);
    s.mass = read_mass(job, n);
    s.freelist.reset(read_freelist(job, glv[1], 1, data_version));
    s.dofs = node_dof_numbers(job, s.freelist.get(), n, renumbered, glv);
    return s;
}

// Uses the participation sum with a vector of ones in place of a mode, which leaves the plain sum
// of the masses at the x freedoms. A node with mass 2 in x, y and z thus counts 2, not 6.
double total_ux_mass(const GLV &glv, std::int32_t n, const FreelistEntry *freelist, const std::vector<double> &mass)
{
    const std::vector<double> ux = direction_dof_vector(glv[1], glv[24], n, freelist, DirectionRecord{1, 1, 0, 0});
    const std::vector<double> ones(static_cast<std::size_t>(n), 1.0);
    return participation_factor(mass, ux, ones.data(), n);
}

ModalReport::ModalReport(const char *job, const char *key, std::int32_t data_version)
{
    std::string path;
    make_result_filename(path, job, key, data_version);
    fileopen(f_, path, "wt");
    if (f_ == nullptr)
        stop_with_error("can't open " + path);   // only after a returning error routine
}

// Closes the file when a report is abandoned before finish; after finish the pointer is null and
// nothing is closed twice.
ModalReport::~ModalReport()
{
    if (f_ != nullptr)
        std::fclose(f_);
}

void ModalReport::write_head(const char *job, double total, const char *mass_unit, std::int32_t p, std::int32_t q,
                             std::int32_t directions)
{
    std::fprintf(f_, "Fulljob:\t%s\n", job);
    std::fprintf(f_, "TotalMass:\t%f\t[%s]\n", total, mass_unit);
    std::fprintf(f_, "NumOfModes:\t%d\n", static_cast<int>(p));
    std::fprintf(f_, "SizeSubspace:\t%d\n", static_cast<int>(q));
    std::fprintf(f_, "NumOfDirections:\t%d\n\n\n", static_cast<int>(directions));
}

void ModalReport::finish(const char *routine)
{
    std::FILE *f = f_;
    // The error flag has to be read before fclose, which ends the life of the stream. f_ is
    // cleared before a possible stop so that the destructor leaves the closed stream alone.
    const bool ok = std::ferror(f) == 0;
    f_ = nullptr;
    if (std::fclose(f) != 0 || !ok)
        stop_with_error_named("data write error,", routine);
}

std::vector<DirectionRecord> ReadDirections(const char *job, std::int32_t data_version, std::int32_t *count)
{
    auto record = std::make_unique<DynRespInfoRecord>();
    ReadDynrespInfo(job, data_version, 1, *record, 0);
    // Element 0 is a placeholder, so direction d sits at index d and the vector holds count + 1
    // entries, or just the placeholder when there are no directions.
    std::vector<DirectionRecord> directions(1);
    *count = record->direction_count;
    if (*count <= 0) {
        *count = 0;
        return directions;
    }
    for (std::int32_t d = 1; d <= *count; ++d) {
        const auto &c = record->direction[static_cast<std::size_t>(d)];
        directions.push_back(DirectionRecord{d, c[0], c[1], c[2]});
    }
    GLV glv;
    read_global_variables(job, glv, data_version);
    const bool three = glv[24] == 3;
    for (std::int32_t d = 1; d <= *count; ++d) {
        const DirectionRecord &r = directions[static_cast<std::size_t>(d)];
        // direction_dof_vector divides by the length, so a zero vector must stop here. Outside
        // three dimensions z is not part of the length, and (0, 0, 1) counts as zero there.
        if (r.x == 0.0 && r.y == 0.0 && (!three || r.z == 0.0))
            stop_with_error("Nullvektoren in input-Datei 'directions' nicht zulässig");
    }
    return directions;
}

// Spreads the unit vector over the equations: each free translation gets its component, everything
// else stays 0. The direction must not have zero length, which ReadDirections ensures for
// directions from the input.
std::vector<double> direction_dof_vector(std::int32_t highest_node, std::int32_t dimension, std::int32_t n,
                                         const FreelistEntry *freelist, const DirectionRecord &direction)
{
    const bool three = dimension == 3;
    // Scales to unit length so that the size of the user's numbers has no influence: (3, 4, 0)
    // becomes (0.6, 0.8, 0).
    double d = direction.x * direction.x + direction.y * direction.y;
    if (three)
        d += direction.z * direction.z;
    d = std::sqrt(d);
    const double value[3] = {direction.x / d, direction.y / d, three ? direction.z / d : direction.z};
    std::vector<double> r(static_cast<std::size_t>(n), 0.0);
    for (std::int32_t node = 1; node <= highest_node; ++node) {
        const FreelistEntry &e = freelist[node];
        if (e.first_equation == 0)
            continue;
        // Equations of a node are consecutive over its nonzero codes only. With first equation 10
        // and codes 1, 0, 1 the x freedom is equation 10 and z is 11, while y takes no number.
        std::int32_t eq = e.first_equation;
        for (int f = 0; f < 6; ++f) {
            if (e.codes[f] == 0)
                continue;
            // rule: an equation outside the system is no part of it
            if (f < 3 && eq >= 1 && eq <= n)
                r[static_cast<std::size_t>(eq - 1)] = value[f];
            ++eq;
        }
    }
    return r;
}

// Builds the table node by freedom to equation number, with 0 for none. The index k leads through
// renumbered to the entry r of the freelist, but the result is stored under k, so callers need no
// renumbering of their own.
std::vector<std::array<std::int32_t, 6>> node_dof_numbers(const char *job, const FreelistEntry *freelist,
                                                          std::int32_t n, const std::vector<std::int32_t> &renumbered,
                                                          const GLV &glv)
{
    (void)job;
    const std::int32_t nodes = glv[1];
    std::vector<std::array<std::int32_t, 6>> dofs(static_cast<std::size_t>(nodes) + 1,
                                                  std::array<std::int32_t, 6>{0, 0, 0, 0, 0, 0});
    for (std::int32_t k = 1; k <= nodes; ++k) {
        // A node beyond the end of the list is treated like one with entry 0 and keeps six zeros.
        const std::int32_t r = static_cast<std::size_t>(k) < renumbered.size() ? renumbered[static_cast<std::size_t>(k)] : 0;
        if (r == 0)
            continue;
        if (r < 0 || r > nodes)
            stop_with_error("unexpected error in 'node_dof_numbers'");
        // Starts one below because the number is raised before use: first equation 10 with codes
        // 1, 0, 1, 0, 0, 1 gives 10, 0, 11, 0, 0, 12.
        std::int32_t e = freelist[r].first_equation - 1;
        for (int f = 0; f < 6; ++f) {
            if (freelist[r].codes[f] == 0)
                continue;
            ++e;
            // Stops on an equation outside 1 .. n, where direction_dof_vector merely skips it,
            // because these numbers later index the mode and the mass directly.
            if (e < 1 || e > n)
                stop_with_error("unexpected error in 'node_dof_numbers'");
            dofs[static_cast<std::size_t>(k)][static_cast<std::size_t>(f)] = e;
        }
    }
    return dofs;
}

int WriteDynRespData1(const char *job, std::int32_t n, std::int32_t q)
{
    const std::int32_t dv = run_context.data_version;
    std::int32_t count = 0;
    const std::vector<DirectionRecord> directions = ReadDirections(job, dv, &count);
    // Leaves before the report is opened, so a job without directions creates no file here.
    if (count == 0)
        return 0;

    // -- what the report is made of --
    std::unique_ptr<double[], PrivateBlockFree> lambda(ReadDynEigvals(job, dv, q));
    ModalReport report(job, "DYNRESPDATA1.TXT", dv);
    GLV glv;
    read_global_variables(job, glv, dv);
    const std::int32_t p = glv[8];
    const std::vector<double> modes = ReadVectors_LinD(job, n, q, 2, 1);
    const std::vector<double> mass = read_mass(job, n);
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> freelist(read_freelist(job, glv[1], 1, dv));

    // -- the total mass: the masses at the ux freedoms --
    const double total = total_ux_mass(glv, n, freelist.get(), mass);
    // A zero total is only reported; the loop below then writes 0 percent instead of dividing by
    // it.
    if (total == 0.0)
        note_zero_total_mass("DynRespData1.txt");
    const char *unit = current_unit_name(kUnitMass);

    std::FILE *f = report.file();
    report.write_head(job, total, unit, p, q, count);
    for (std::int32_t d = 1; d <= count; ++d) {
        const DirectionRecord &dir = directions[static_cast<std::size_t>(d)];
        std::fprintf(f, "Direction:\t%d\t(x=%f  y=%f  z=%f)\n", static_cast<int>(dir.number), dir.x, dir.y, dir.z);
        std::fprintf(f, "Mode\tFreq.\tPeriod\tParticipation\tEffModMass\tEffModMass Percent\n");
        std::fprintf(f, "\t[Hz]\t[s]\t[]\t[%s]\t[%%]\n", unit);
        const std::vector<double> r = direction_dof_vector(glv[1], glv[24], n, freelist.get(), dir);
        // p modes are wanted but only q are held in memory, so both bounds are needed.
        for (std::int32_t k = 1; k <= p && k <= q; ++k) {
            const double fr = frequency_of(lambda[k]);
            const double gamma = participation_factor(mass, r, modes.data() + static_cast<std::size_t>(k - 1) * n, n);
            // The square is the effective mass without a further divisor because the stored modes
            // are scaled to x^T M x = 1. A factor of 3 gives 9, which is 45 percent of a total
            // mass of 20.
            const double meff = gamma * gamma;
            const double percent = total != 0.0 ? 100.0 * meff / total : 0.0;
            std::fprintf(f, "%d\t%e\t%e\t%e\t%e\t%e\n", static_cast<int>(k), fr, 1.0 / fr, gamma, meff, percent);
        }
        std::fprintf(f, "\n");
    }
    report.finish("WriteDynRespData1");
    return 0;
}

// Rescales the mode so that its largest component is exactly +1 and takes omega^2 x component x
// mass as the force of each freedom. The scaling on file therefore cancels out, and its sign as
// well.
int mode_inertia_forces(const char *job, std::int32_t data_version, std::int32_t mode, const double *phi,
                        const std::vector<double> &mass, std::int32_t n, const GLV &glv,
                        const std::vector<std::array<std::int32_t, 6>> &dofs, double frequency)
{
    double c = 0.0;
    // Keeps the signed value of the largest magnitude, the first one among equals: for components
    // 0.5 and -2, c is -2 and the scaled mode is -0.25 and 1.
    for (std::int32_t i = 0; i < n; ++i)
        if (std::fabs(phi[i]) > std::fabs(c))
            c = phi[i];
    // rule: a stored mode has a largest component; a zero one is no mode
    if (c == 0.0 || !std::isfinite(c))
        stop_with_error("unexpected error in 'mode_inertia_forces'");
    // Multiplies by 2 pi and so undoes frequency_of. At 1 Hz omega^2 is 39.478, and a mass of 2 at
    // a scaled component of -0.25 yields a force of -19.739.
    const double omega = 6.283185307179586 * frequency;
    const double omega2 = omega * omega;
    const std::int32_t nodes = glv[1];
    // Six values per node with an unused row 0, so node 1 starts at element 6. Freedoms without an
    // equation keep force 0.
    std::vector<double> table(6 * (static_cast<std::size_t>(nodes) + 1), 0.0);
    for (std::int32_t k = 1; k <= nodes; ++k)
        for (int f = 0; f < 6; ++f) {
            const std::int32_t e = dofs[static_cast<std::size_t>(k)][static_cast<std::size_t>(f)];
            if (e != 0)
                table[6 * static_cast<std::size_t>(k) + static_cast<std::size_t>(f)] =
                    omega2 * (phi[e - 1] / c) * mass[static_cast<std::size_t>(e)];
        }
    WriteMassInertiaNodeforces(job, data_version, mode, nodes, table.data());
    return 0;
}

int mass_inertia_forces(const char *job, std::int32_t data_version)
{
    GLV glv;
    read_global_variables(job, glv, data_version);
    const std::int32_t n = glv[2];
    // The check receives the address of glv[8] and may change the number of modes, so p is taken
    // from glv only afterwards and the globals are written back.
    const std::int32_t q = check_required_eigenvalues(&glv[8], job, n);
    write_global_variables(job, glv, data_version);
    const std::int32_t p = glv[8];
    const StoredModes s = read_stored_modes(job, data_version, glv, n, q);
    for (std::int32_t k = 1; k <= p && k <= q; ++k)
        mode_inertia_forces(job, data_version, k, s.modes.data() + static_cast<std::size_t>(k - 1) * n, s.mass, n,
                            glv, s.dofs, frequency_of(s.lambda[k]));
    return 0;
}
