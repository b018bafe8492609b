// solver/analyses/rotor_integration.h — analysis type 5001: the explicit
// time integration of one particular rotor model.
//
// The integration refers to fixed node numbers, element groups and
// constants of that model: the unbalance nodes 1957, 1963, 3957 and 3963
// turning at 720 rpm, the one-sided hysteretic contacts of the elements of
// group 303, six stop springs, the support groups 73, 148, 223 and 298 of
// nine elements each, and the output nodes of the three text files.  Any
// other model stops at the first of these nodes or freedoms that has no
// equation.
//
// Scheme: central differences, dt = 5e-6 s from t = -1.5 to 1.0 s, on the
// linear stiffness in compact form (its diagonal turned into K_ii - 2 m_i /
// dt^2 once, so that one product per step gives (K - 2M/dt^2) u) and the
// lumped masses, with the damping C = alpha M: alpha 15.7 up to -0.5 s, then
// 42.8 t^2 + 5 up to 0 s, then 5.  The step is explicit and not checked
// against its stability limit: a diverging run ends when a number no longer
// fits the text files.
//
// Output (results folder): the state file DISPLS (slot 0 all zero, then
// every 0.0025 s from 0.5 s on, slot k = load case k + 1 for the recovery;
// big-endian, slot k at byte k x n x 8), "Auslenkungen.txt" and
// "Diverses.txt" every 0.001 s (tab-separated, decimal comma), and
// "Outtimes.txt" with the load case and time of every stored state.  GLV[7]
// becomes the number of slots and LoadIndices rows 2 and on name node forces
// only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"

// One contact point: an element of group 303.
struct ContactPoint {
    std::int32_t node1 = 0, node2 = 0;   // values 3 and 4 of the element row
    std::int32_t eq_uz1 = 0, eq_uz2 = 0, eq_ux2 = 0, eq_uy2 = 0;
    double previous_penetration = 0.0;
    double previous_force = 0.0;
    double contact_zero = 0.0;           // a0
};

struct StopSpring {
    std::int32_t node = 0;
    std::int32_t equation = 0;
    double sign = 0.0;
    double clearance = 0.0;
    double last_measure = 0.0;
    double last_force = 0.0;
};

struct SupportGroup {
    std::int32_t group = 0;
    std::int32_t nodes[9] = {};   // value 5 of each element row
    std::int32_t eq_ux[9] = {}, eq_uy[9] = {}, eq_uz[9] = {};
    double sums[3] = {};          // sumFx, sumFy, sumFz
};

// The contact sums of the step and of the run.
struct ContactSums {
    double sum_k1 = 0.0;   // contact forces of the step x 0.001
    double fmax1 = 0.0;    // largest contact force since the start
};

// The six springs with their nodes, freedoms (1 ux, 2 uy), signs and
// clearances; equations and running values 0.
struct StopSpringRow {
    std::int32_t node;
    std::int32_t freedom;
    double sign;
};
extern const StopSpringRow kStopSprings[6];

// The output node lists: 26 nodes of "Auslenkungen.txt"; 4 displacement
// and 4 acceleration nodes of "Diverses.txt"; the 4 nodes of the console
// line.
const std::int32_t *displacement_output_nodes(int &count);
const std::int32_t *diverse_output_nodes(int &count);
const std::int32_t *acceleration_output_nodes(int &count);
const std::int32_t *console_output_nodes(int &count);

// Driver of type 5001 (load case 1 from the dispatch): bandwidth, sparse
// set-up of COMP_K, loads of load case 1, masses, integration, deflections
// (unless "-ndp"), stresses (unless "-ns"), clean-up.  Returns 0.
int run_rotor_dynamics(const char *job, std::int32_t load_case);
int rotor_time_integration(const char *job, std::int32_t load_case);

// Adds the unbalance (at the equations of ux and uz of the four unbalance
// nodes, in that order), contact and spring forces of the step to F and
// lists each (equation, value) added: 8 unbalance entries, 2 per contact
// point, 6 springs.  values and equations hold 8 + 2 x points + 6 entries.
void rotor_forces(double *F, double phi, double rpm, const double *u, const std::int32_t unbalance[8],
                  std::vector<ContactPoint> &points, std::array<StopSpring, 6> &springs, ContactSums &sums,
                  int &count, std::vector<double> &values, std::vector<std::int32_t> &equations);
// Subtracts each listed value from F at its equation.
void remove_step_forces(double *F, int count, const std::vector<double> &values,
                        const std::vector<std::int32_t> &equations);

// Minus the contact force of the point (one-sided, hysteretic, in z); the
// stop spring's force at its equation.  Both update their record.
double contact_force(const double *u, ContactPoint &point);
double stop_spring_force(const double *u, StopSpring &spring);

// The contact points of group 303 for one of the eight accepted labels;
// another label stops with "unexpected error, 'SetKontaktstellen'".
std::vector<ContactPoint> SetKontaktstellen(const char *job, std::int32_t &count, const char *label);
std::vector<ContactPoint> read_contact_elements(const char *job, std::int32_t &count);

// The four support groups with their nodes' equations; a group without
// exactly nine elements stops with "unexpected error".
std::array<SupportGroup, 4> read_support_groups(const char *job, const FreelistEntry *freelist,
                                                const std::int32_t *renumbered_nodes, const GLV &glv);
void support_spring_sums(const double *u, std::array<SupportGroup, 4> &groups);

double central_difference_acceleration(const double *u_next, const double *u, const double *u_prev, double dt,
                                       std::int32_t equation);

// value as "% 1.3E" with a two-digit exponent (a three-digit one loses its
// leading 0; one that does not begin with 0 gives " 0.000E+00" when
// negative and stops with "number too large, make_format1" when positive;
// any other exponent stops with "incorrect format, make_format1"); with
// comma every "." becomes ",".  make_format1_text is the step after the
// printing, on the printed text.
void make_format1(double value, std::string &text, int comma);
void make_format1_text(const char *printed, std::string &text, int comma);
