// solver/analyses/modal_participation.h — what the modes of a frequency run
// on the sparse factor mean for the structure: the excitation directions of
// DynRespInfo.txt spread over the equations, the participation report
// DynRespData1.txt and the inertia node forces MIF<mode> of "-cmif".
// Nothing here writes to the run log but the note on a model without ux
// mass (its percentages are shown as 0).
//
// Mode data come from the results folder: EIGVAL (q eigenvalues), VECTORS
// (q mass-normalised modes, big-endian), and MASS and FREELIST of the stiff
// folder.  Frequencies f = sqrt(lambda) x 0.15915494309189535 (1 / 2 pi).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/memory.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"

// One excitation direction: its number (1 to 3) and the components as read.
struct DirectionRecord {
    std::int32_t number = 0;
    double x = 0.0, y = 0.0, z = 0.0;
};

// The directions of DynRespInfo.txt, 1-based (entry 0 unused); count 0 and
// only entry 0 when the file is missing or names none.  A direction without
// a nonzero x or y (or z in a model of dimension 3, GLV[24]) stops with
// "Nullvektoren in input-Datei 'directions' nicht zulässig".
std::vector<DirectionRecord> ReadDirections(const char *job, std::int32_t data_version, std::int32_t *count);

// The unit direction over the equations (0-based, n entries): x / d at ux,
// y / d at uy, z / d at uz (z unscaled in a model of dimension 2), 0 at
// the rotations, d = |(x, y)| or |(x, y, z)| by the dimension; freelist
// holds highest_node + 1 entries.
std::vector<double> direction_dof_vector(std::int32_t highest_node, std::int32_t dimension, std::int32_t n,
                                         const FreelistEntry *freelist, const DirectionRecord &direction);

// Per model node 1 .. GLV[1] its six equation numbers (1-based, 0 for a
// freedom without an equation) in the order ux uy uz rx ry rz; row 0 unused.
// renumbered[k] is node k's free-list position (0: none).  A position or an
// equation outside the model stops with "unexpected error in
// 'node_dof_numbers'".
std::vector<std::array<std::int32_t, 6>> node_dof_numbers(const char *job, const FreelistEntry *freelist,
                                                          std::int32_t n, const std::vector<std::int32_t> &renumbered,
                                                          const GLV &glv);

// DynRespData1.txt of the results folder for the q stored modes (p =
// GLV[8] rows per direction); no file without directions.  Returns 0.
int WriteDynRespData1(const char *job, std::int32_t n, std::int32_t q);

// MIF<k> for k = 1 .. p: the inertia forces omega^2 m phi of mode k scaled
// to its largest component +1.  Returns 0.
int mass_inertia_forces(const char *job, std::int32_t data_version);
int mode_inertia_forces(const char *job, std::int32_t data_version, std::int32_t mode, const double *phi,
                        const std::vector<double> &mass, std::int32_t n, const GLV &glv,
                        const std::vector<std::array<std::int32_t, 6>> &dofs, double frequency);

// The participation sum Gamma = sum_i m_i r_i phi_i over the n equations
// (mass 1-based, r and phi 0-based), one compensated sum in order.
double participation_factor(const std::vector<double> &mass, const std::vector<double> &r, const double *phi,
                            std::int32_t n);

// The frequency of an eigenvalue: sqrt(lambda) x 0.15915494309189535.
double frequency_of(double lambda);

// The run-log note for a model whose TotalMass is 0, naming the report.
void note_zero_total_mass(const char *report);

// What the mode-based loads and forces read of a frequency run: the q
// eigenvalues of EIGVAL (1-based), the q modes of the results VECTORS
// (0-based, n per mode), the mass (1-based), the free list and the
// equation numbers of every node (node_dof_numbers on the renumbered
// nodes), read in that order.
struct StoredModes {
    std::unique_ptr<double[], PrivateBlockFree> lambda;
    std::vector<double> modes;
    std::vector<double> mass;
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> freelist;
    std::vector<std::array<std::int32_t, 6>> dofs;
};
StoredModes read_stored_modes(const char *job, std::int32_t data_version, const GLV &glv, std::int32_t n,
                              std::int32_t q);

// TotalMass of the reports: the participation of the unit ux direction
// with a vector of ones, i.e. the masses at the ux freedoms.
double total_ux_mass(const GLV &glv, std::int32_t n, const FreelistEntry *freelist, const std::vector<double> &mass);

// A participation report of the results folder (key DYNRESPDATA1.TXT or
// DYNRESPDATA2.TXT): opened "wt" at construction ("can't open <path>"
// when it cannot be), closed on every path (also while the error exit
// unwinds).
class ModalReport {
public:
    ModalReport(const char *job, const char *key, std::int32_t data_version);
    ~ModalReport();
    ModalReport(const ModalReport &) = delete;
    ModalReport &operator=(const ModalReport &) = delete;

    std::FILE *file() const { return f_; }
    // "Fulljob:", "TotalMass:" with its unit, "NumOfModes:" (p),
    // "SizeSubspace:" (q) and "NumOfDirections:" lines, two empty lines.
    void write_head(const char *job, double total, const char *mass_unit, std::int32_t p, std::int32_t q,
                    std::int32_t directions);
    // Closes the report; a write or close error stops with "data write
    // error," named routine.
    void finish(const char *routine);

private:
    std::FILE *f_ = nullptr;
};
