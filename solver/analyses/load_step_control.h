// solver/analyses/load_step_control.h — the load factors of the increments
// of a nonlinear load case and the end of its increments.
//
// The user's LAMBDA<lc> of the input folder gives the first and the final
// load factor, the largest and the smallest adaptive step and the output
// load levels.  The first increment takes the first factor, the second
// doubles it, every later one follows the current stiffness parameter S
// (the incremental stiffness against that of the first increment): the
// step is 0.1 S d / |dS| of the last step d, within the largest and the
// smallest step and never more than a factor 3 from d.  A step is cut
// short to end exactly on the next output level and on 1.0, and capped
// near a critical load factor of the stability check.
//
// Files of incr/loadcase<lc> (text, numbers "%.10e"):
//   LAMBDA_SP   "%d\n%.10e  %.10e\n\n" (increments started, displacement
//               scale, reference norm), then "%.10e  %.10e\n" per converged
//               increment (lambda, S) and "%.10e  " for the running one
//   EINCREMENT  "%.10e\n%.10e\n": lambda_1 and the running lambda
//   ELOADST     lambda times ELOADS0 ("-prf" 1) or ELOADSF0 ("-prf" 2),
//               big-endian float64, n = the first value of KCOLS
#pragma once

#include <cstdint>
#include <vector>

// Record slots for stability eigenvalues ("-nev" is bounded by them).
inline constexpr std::int32_t kIncrementEigenvalues = 1000;

struct LambdaInfo {
    double first_factor = 0.0;
    double final_factor = 0.0;
    double largest_step = 0.0;
    double smallest_step = 0.0;
    std::int32_t level_count = 0;
    std::vector<double> levels;   // [1 .. level_count], element 0 unused
};

struct IncrementRecord {
    double load_factor = 0.0;
    double det_mantissa = 0.0;    // determinant = mantissa x 100^exponent
    std::int32_t det_exponent = 0;
    double det_slope = 0.0;       // d log100(det) / d lambda since the previous increment
    double stiffness_parameter = 0.0;
    std::int32_t eigenvalue_count = 0;
    std::vector<double> eigenvalues = std::vector<double>(kIncrementEigenvalues + 1, 0.0);   // [1 .. 1000]
    std::int32_t capacity = 0;    // record 0 only: records allocated
};

using IncrementHistory = std::vector<IncrementRecord>;

// LAMBDA<lc> read and checked: "Unexpected error in LAMBDA0" for a missing
// one of the four numbers, anything that is not one whole finite number
// (C locale), a value above 1e19, a first factor not above 0, and level
// lines that are not an integer index and a whole number, a level above
// 1e19 or an index out of sequence; "error in LAMBDA0, load levels <=0.0
// for output not allowed" and "error in LAMBDA0, load levels for output
// must be in ascending order".  All named 'ReadLambdaInfo'.
LambdaInfo ReadLambdaInfo(const char *job, std::int32_t lc, std::int32_t data_version);
// The same rules on a text block (the lines of get_next_text_line).
LambdaInfo parse_lambda_info(const char *block, std::int64_t used);

// 10 records, record 0: load factor 0, stiffness parameter 1, eigenvalue
// count = slots, capacity 10.
IncrementHistory new_increment_history(std::int32_t eigenvalue_slots);
// Grows by 10 records when e is at or above the capacity.
void grow_increment_history(std::int32_t e, IncrementHistory &history);

// Form 1 (first increment) or 3 (later): lambda_e into record.load_factor,
// LAMBDA_SP and EINCREMENT written, "Increment:%d (load factor=%f)\n";
// *level_flag 1 when lambda_e was placed on target.  Returns 0.
int next_load_factor(const char *job, std::int32_t lc, const LambdaInfo &info, int form, IncrementRecord &record,
                     double target, std::int32_t *level_flag, double critical_factor);

// pairs[1 .. n] = (lambda_k, S_k); stores lambda_(n+1) into pairs[n + 1]
// (the vector grows when needed).
struct LoadStep {
    double lambda = 0.0;
    double stiffness = 0.0;
};
void adapt_load_step(const LambdaInfo &info, std::vector<LoadStep> &pairs, std::int32_t n, double critical_factor);

// 1 when the running lambda exceeds the final factor by more than a tenth
// of lambda_1; else writes ELOADST and returns 0.
int increment_control(const char *job, std::int32_t lc, double final_factor);

// After increment n converged: S_n from DEFLT (and DEFLTMINUS), LAMBDA_SP
// completed, "current stiffness parameter: %f\n".  Returns 0.
int update_stiffness_parameter(const char *job, std::int32_t lc, double *stiffness_parameter);

void determinant_slope(const IncrementHistory &history, std::int32_t e, double *slope);
double log100_value(double mantissa, std::int32_t exponent);
// load factor x the first positive eigenvalue of the record, or 1e20.
double critical_load_factor(const IncrementRecord &record);

// Scaled Euclidean norm of v[0 .. count - 1]: the scale is the largest
// magnitude, norm = scale sqrt(sum (v / scale)^2), so neither overflows nor
// underflows.  A field without a nonzero component stops with message
// (error exit).
struct ScaledNorm {
    double scale = 0.0;
    double norm = 0.0;
};
ScaledNorm scaled_norm(const double *v, std::int64_t count, const char *message);
