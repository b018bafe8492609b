// solver/analyses/second_order.h — analysis type 2101: the second-order
// analysis of the imperfect structure by repeated solution, steered by the
// user's programs, and the routines it shares with the types 2102 and 2103
// (second_order_cooradd.h).
//
// One load case: the first-order solution on the coordinates plus the
// weighted imperfection shapes of SecondOrderInfo.txt (step 0), then steps
// 1, 2, ... each of which takes the element forces of the previous solution
// as base stresses, sets up the elastic plus geometric stiffness COMP_K on
// the sparse Cholesky factor and solves again, until the change of the
// deflections measured against the first-order deflections is at most
// EPSILON, MAXSTEPS steps are done, or a program ends the iteration.  The
// base stresses lag one solution behind, and the springs follow their law
// (nonlinear_springs.h) through them.  Everything is written into
// linbresults\loadcase<lc>; IterInfo2ndStruct.txt reports the steps.
//
// End states, handed to the END program as "-o2":
//   0 MAXSTEPS steps without convergence     1 INIT returned a code other
//   2 MAXSTEPS 0: the first-order solution      than 0 (nothing computed)
//   3 PRE returned 0                         4 PRE returned another code
//   5 POST returned 0                        6 POST returned another code
//   7 converged
// (PRE and POST: 1 goes on, as does no program; other codes are printed.)
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/model_files.h"
#include "solver/frame/second_order_info.h"

enum SecondOrderEndState : std::int32_t {
    kEndMaxSteps = 0,
    kEndInit = 1,
    kEndFirstOrderOnly = 2,
    kEndPreZero = 3,
    kEndPreOther = 4,
    kEndPostZero = 5,
    kEndPostOther = 6,
    kEndConverged = 7,
};

// Critical factor of a step without buckling analysis; only a factor of
// magnitude at most 1e19 is reported.
inline constexpr double kNoCriticalFactor = 1e20;

// run_second_order: type 2101 for load case lc.  A reading error of
// SecondOrderInfo.txt stops the run with the reader's message; an unlisted
// load case returns at once without output; "loadcase %d is not defined
// (max number possible=%d)"; a load case without loads prints "No external
// loads defined for Loadcase %d\n" and returns.  With "-inclev" every step
// also computes the lowest buckling factor of its base stresses ("-nev" 3,
// GLV[18] = min(GLV[2] / 2, 3), linbresults DEFPLOTB).  Sets SolverFlag to
// 100 for the rest of the run.  Returns 0.
int run_second_order(const char *job, std::int32_t lc);

// write_iterinfo_2nd: step 0 creates IterInfo2ndStruct.txt with "Start
// option: %s\n" (option) and "step:0  Linear analysis finished\n" and
// returns 0.  A step i >= 1 appends ("2nd order analysis started:\n" first
// at step 1) "step:%d  conv:%e\n", or with "  alpha_cr_min:%e" before the
// newline when |critical| <= 1e19, where conv = |u_new - u_prev| / |u_0|
// over all values_per_node x nodes values: u_new the linbresults DEFPLOT,
// u_prev DEFLT, u_0 DEFL0.  Both norms are scaled by the largest magnitude
// of their vector; a u_0 of zeros stops with "All deflections are zero !",
// an unchanged solution has conv 0.  Returns -1 when conv > EPSILON of the
// record, else 0.
int write_iterinfo_2nd(const char *job, std::int32_t nodes, std::int32_t values_per_node, std::int32_t lc,
                       std::int32_t step, const SecondOrderInfo &record, const char *option, double critical);

// add_imperfections: for each imperfection file k of the record in order
// (ASCII displacements of the input folder, d values per line; a reading
// error stops with the reader's message) adds factor_k times its ux, uy, uz
// to the nodes 1 .. min(nodes of the file, nodes) that have coordinates (x
// and y not above 1e19).  coords: nodes + 1 triples.  Returns 0.
int add_imperfections(const char *job, std::int32_t data_version, std::int32_t d, std::int32_t nodes,
                      std::vector<NodeTriple> &coords, const SecondOrderInfo &record);

// copy_deflt_to_defl0: linbresults DEFLT copied to DEFL0 ("cannot copy file
// %s to %s").
void copy_deflt_to_defl0(const char *job, std::int32_t lc);

// CopyProps: mode 1 the input files MP and GP to linbresults MP_INIT and
// GP_INIT, mode 2 to MP_CURRENT and GP_CURRENT.  Stops: "unexpected error
// copying 'mp'", "unexpected error copying 'gp'", another mode "unexpected
// error in 'CopyProps'".  Returns 0.
int CopyProps(const char *job, std::int32_t lc, std::int32_t mode);

// -- shared with the types 2102 and 2103 --

// How a second-order type iterates: the option its report names; whether
// it keeps the properties (CopyProps mode 1 before step 0, mode 2 before the
// base state of every later step); and its solution of step i >= 1 once
// the base state is made (d the coordinates per node, rec the load case's
// record), which returns the critical factor of the step
// (kNoCriticalFactor without one).
struct SecondOrderType {
    const char *option = nullptr;
    bool keeps_properties = false;
    std::function<double(std::int32_t step, std::int32_t nodes, std::int32_t d, const SecondOrderInfo &rec)>
        solve_step;
};

// run_second_order_type: load case lc of a second-order type: its record
// (second_order_loadcase; nothing done without one), the INIT program,
// step 0 (first order on the imperfect coordinates, SolverFlag 100) and
// the steps 1 .. MAXSTEPS with their PRE and POST programs while no end
// state is reached, then the END program with the end state.  Returns 0.
int run_second_order_type(const char *job, std::int32_t lc, const SecondOrderType &type);

// The count big-endian float64 of a linbresults node vector (DEFLT, DEFL0);
// a missing or short file stops with "Error reading file '%s'".
std::vector<double> read_linb_node_vector(const char *job, std::int32_t lc, const char *key, std::int64_t count);

// The record of load case lc when it is to be iterated, else null (not
// listed, or "No external loads defined for Loadcase %d\n" printed).  holder
// receives the file; *d the coordinates per node (2 for GLV[24] 1 or 2,
// else 3).  Stops as run_second_order.
const SecondOrderInfo *second_order_loadcase(const char *job, std::int32_t lc, SecondOrderInfoHolder &holder,
                                             std::int32_t *d);

// The input coordinates plus the imperfections: nodes + 1 triples.
std::vector<NodeTriple> imperfect_coordinates(const char *job, std::int32_t d, std::int32_t nodes,
                                              const SecondOrderInfo &record);

// Writes coords as linbresults COORT, and as COOR0 too when also_coor0.
void write_second_order_coordinates(const char *job, std::int32_t lc, std::int32_t d, std::int32_t nodes,
                                    const std::vector<NodeTriple> &coords, bool also_coor0);

// One solution of load case lc on the stiffness of key (COMP_KE or COMP_K,
// set up and LOADS assembled by the caller): factor, substitution into
// linbresults DISPLS, DEFPLOT, stresses of kind (11 first order, 12 second
// order), DISPLS removed.
void solve_second_order_step(const char *job, std::int32_t lc, const char *key, std::int32_t stress_kind);

// The exit code of INIT or END ends nothing when 0 or no program; other
// codes are printed "Program %s returned exit code %d, Loadcase %d\n".
bool report_program_code(const char *program, int code, std::int32_t lc);

// The state after a PRE (post false) or POST (post true) code of step i: -1
// to go on, else the end state; codes other than 0, 1 and no program print
// "Program %s returned exit code %d, Loadcase %d Iteration %d\n".
std::int32_t iteration_program_state(const char *program, int code, std::int32_t lc, std::int32_t step,
                                     bool post);
