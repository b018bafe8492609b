// solver/frame/run_context.h — the process-wide state of one solver call.
//
// RunContext holds the per-run globals (job, data version, storage mode,
// log and console, progress, unit table, partition and stiffness state);
// SolverOptions holds one field per command-line option.  Both are reset at
// every entry of solvix, so that a second call in the same process never sees
// the first call's values.  One process runs one call at a time, on the
// caller's thread; worker threads only read them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/frame/jobfile_state.h"

// The job's 100 global variables, 1-based (entry 0 unused).
struct GLV {
    std::int32_t v[101] = {};
    std::int32_t &operator[](int i) { return v[i]; }
    const std::int32_t &operator[](int i) const { return v[i]; }
};

// One unit system: 24 names of 41 bytes (40 characters and the NUL).
constexpr int kUnitNameSize = 41;
constexpr int kUnitQuantities = 24;
constexpr int kUnitSystems = 10;

// One file of the flat skyline stiffness array: flat indices first .. last
// (0-based) of the array live in the file at path, from its byte 0.
struct StiffPartitionEntry {
    std::string path;
    std::int32_t size_mb = 0;      // size allowance, 1 .. 2000 MB
    std::int64_t bytes = 0;        // 8 x doubles
    std::int64_t doubles = 0;
    std::int64_t first = 0;
    std::int64_t last = -1;
};

struct RunContext {
    std::int32_t data_version = 0;      // 0 until read at job start; 2 or 3 after
    std::int32_t inline_job = 0;        // 1 with "-ji": the model lives in memjob
    std::int64_t *memjob = nullptr;     // caller's block of 219 8-byte slots; not owned
    std::FILE *log_file = nullptr;      // run log, open between job start and finish
    std::FILE *console_out = nullptr;   // standard output, or none with "-nocon"
    std::FILE *console_in = nullptr;    // standard input, or none with "-nocon"
    std::int32_t console_created = 0;   // never 1 here: no console is ever created
    std::int32_t messages_on = 1;       // switch of print_message
    JobFileState jobfile_state;         // the job file record
    std::string profile_buffer;         // line buffer of the profile routines
    std::string rewrite_buffer;         // raw-and-rewrite buffer of the profile routines
    std::int32_t eltype_count = 47;     // rows of the element type table
    GLV glv;                            // global variables read at job start
    char *units_table = nullptr;        // UnitSystemTable: 10 x 24 x 41 bytes, owned
    const char *current_units = nullptr; // first name of the job's unit system
    double progress_total = 0.0;        // accumulated percentage reported
    double progress_increment = 0.0;    // what the next report adds
    double progress_phase = 0.0;        // percentage of the reporting phase
    std::int32_t progress_steps = 0;    // reports per factorisation block
    double share_loads = 5.0;           // shares in percent of a linear static run
    double share_factor = 70.0;
    double share_solve = 15.0;
    double share_stress = 10.0;
    std::int32_t partition_count = 0;   // stiffness partition state
    std::int32_t current_partition = 1;
    std::int32_t stiffness_kind = 0;    // 0 linear; set by nonlinear and buckling drivers
    std::int32_t suppression_mode = 0;  // suppressed-freedom collection flag
    // Stiffness set-up state (solver/equations): the part of a
    // large-deformation set-up (0 plain linear, 1 linear part, 2 nonlinear
    // part into GLOBAL_KNL, 3 both), the switch that silences the support
    // messages while a load case repeats its set-up, and the partition
    // tables of GLOBAL_K and GLOBAL_KNL (empty: one file, or the memjob array).
    std::int32_t setup_part = 0;
    std::int32_t quiet_setup_messages = 0;
    std::vector<StiffPartitionEntry> stiff_partitions;
    std::vector<StiffPartitionEntry> stiff_partitions_nl;
    // Subspace iterations (solver/analyses): the state of the 15-bit
    // generator of the start vectors (fixed seed, so that every run of a
    // job draws the same sequence; it continues across the iterations of
    // one run), and the step bound (0: kSubspaceStepLimit; a lower value
    // only for tests of the bound).
    std::uint32_t start_random_state = 1;
    std::int32_t subspace_step_bound = 0;
    // Nonlinear load cases (solver/analyses): whether the deflection logs
    // of "-deflog" are open, and the bounds on the iterations of one
    // increment and on the increments of one load case (0: the constants
    // kIterationBound and kIncrementBound; a lower value only for tests of
    // the bounds).
    std::int32_t deflogs_open = 0;
    std::int32_t iteration_bound = 0;
    std::int32_t increment_bound = 0;
    std::int32_t full_buckling_lc = 0;    // load case of the last full buckling iteration (0: none)
    std::int32_t stability_check_lc = 0;  // load case of the last stability check (0: none)
};

struct SolverOptions {
    std::int32_t analysis_type = 1;      // "-a"
    std::int32_t starting_points = 100;  // "-b"
    std::int32_t check_input = 1;        // "-nc" sets 0
    std::int32_t stop_after_size = 0;    // "-ss"
    std::int32_t debug = 0;              // "-debug"
    std::int32_t lock = 0;               // "-lock"
    std::int32_t partition_input = 0;    // "-sp"
    std::int32_t memory_mb = 0;          // "-m", else the memory default
    std::int32_t nev = 3;                // "-nev"
    std::int32_t distortion_rule = 1;    // "-nd" sets 0
    std::int32_t stresses = 1;           // "-ns" sets 0
    std::int32_t wait_for_enter = 1;     // "-nw" sets 0
    std::int32_t centring = 1;           // "-elst" sets 0
    std::int32_t nbuff = 0;              // "-nbuff"
    std::int32_t nbuff_mb = 30;
    std::int32_t diag_report = 1;        // "-ndc" sets 0
    std::int32_t pd = 0;                 // "-pd"
    std::int32_t orthoaxi = 0;           // "-orthoaxi"
    std::int32_t fast1 = 0;              // "-fast1"
    std::int32_t solver_flag = 0;        // "-s": 0, 1, 2, 10, 100, 1000
    std::string log;                     // "-log", at most 999 characters
    std::int32_t displacements = 1;      // "-ndp" sets 0
    std::string deflog;                  // "-deflog", at most 999 characters
    double nrtol = 0.001;                // "-nrtol"
    std::int32_t lc = 0;                 // "-lc": 0 all load cases
    std::int32_t stype = 1;              // "-stype"
    std::int32_t prf = 1;                // "-prf"
    std::int32_t cdm = 0;                // "-cdm"
    std::int32_t PrecondType = 9;        // "-precond"
    double MemFactorPrecond = 1.0;       // "-premem"
    std::int32_t MatrixScaleType = 2;    // "-scale"
    double CGtol = 1e-7;                 // "-cgtol"
    double PrecondInitS = 0.0;           // "-icinits"
    double PrecondDroptol = 0.1;         // "-droptol"
    std::int32_t PostcondType = 1;       // "-postcond"
    double MemFactorPostcond = 0.0;      // "-postmem"
    std::int32_t PrecondDistribType = 1; // "-predist"
    std::int32_t cocoeff = 0;            // "-cocoeff"
    std::int32_t optbw = 1;              // "-optbw"
    std::int32_t threads = 1;            // "-singlep" sets 0
    std::int32_t thav = 0;               // "-thav"
    std::int32_t rotm = 0;               // "-rotm"
    std::int32_t progress = 0;           // "-progress"
    std::int64_t progress_window = -1;   // descriptor that receives progress lines
    double progrpercent = 100.0;         // "-progrpercent"
    double physmb = 512.0;               // "-physmb"
    std::int32_t nospringiter = 0;       // "-nospringiter"
    std::int32_t inclev = 0;             // "-inclev"
    std::int32_t silentex = 0;           // "-silentex"
    std::int32_t cmif = 0;               // "-cmif"
    std::int32_t gef = 0;                // "-gef"
    std::int32_t tses = 0;               // "-tses"
    std::int32_t spinsoft = 0;           // "-spinsoft"
    std::string job_name;                // "-j" (the job name of the run)
    std::int32_t priority = 3;           // fixed
    std::string user_name;               // fixed, empty
};

extern RunContext run_context;
extern SolverOptions solver_options;

// Program name and revision of the library.
inline constexpr const char *kProgramName = "TRAVO solvix";
inline constexpr const char *kRevision = "15.02b";
