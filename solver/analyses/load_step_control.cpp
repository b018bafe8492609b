// solver/analyses/load_step_control.cpp — LAMBDA<lc>, the increment
// history, the load factor of every increment and the stiffness parameter.
#include "solver/analyses/load_step_control.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/textfile.h"
#include "solver/analyses/increment_files.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/text_numbers.h"

namespace {

// Produces the load factor of each increment and keeps the state of the stepping in text files, so
// that the calls share nothing in memory except what the caller hands over. next_load_factor
// appends a running lambda without a stiffness to LAMBDA_SP, and update_stiffness_parameter
// completes that pair once the deflections exist; the next call for a later increment stops if
// this was not done. EINCREMENT carries the first and the running lambda to increment_control,
// which ends the stepping or scales the base loads. Eigenvalues reach the step rule through
// critical_load_factor, whose result bounds the step in adapt_load_step.
[[noreturn]] void lambda_error(const char *text)
{
    stop_with_error_named(text, "ReadLambdaInfo");
}

// The blank-separated words of a cleaned line.
std::vector<std::string> words(const char *line)
{
    std::vector<std::string> out;
    std::string word;
    // The terminating zero is handled like a blank, so the last word is stored before the loop
    // ends. The test for an empty word lets runs of blanks pass without producing empty entries.
    for (const char *p = line;; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\0') {
            if (!word.empty())
                out.push_back(word);
            word.clear();
            if (*p == '\0')
                break;
        } else {
            word += *p;
        }
    }
    return out;
}

std::string read_text_file(const std::string &path)
{
    std::FILE *f = nullptr;
    fileopen(f, path, "rb");
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, got);
    std::fclose(f);
    return text;
}

void write_text_file(const std::string &path, const std::string &text, const char *routine)
{
    std::FILE *f = nullptr;
    fileopen(f, path, "wb");
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first in the condition so that the file is closed even after a short write;
    // buffered data may also fail only at this point.
    if (std::fclose(f) != 0 || !ok) {
        const std::string message = "Error writing file '" + path + "'";
        stop_with_error_named(message.c_str(), routine);
    }
}

// Ten decimals after the leading digit: a value read back from these files is rounded to 11
// significant digits, for example 1/3 to 3.3333333333e-01.
std::string e10(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.10e", v);
    return text;
}

// LAMBDA_SP as the step control keeps it.
struct StepHistory {
    std::int32_t n = 0;
    double scale = 0.0;
    // Negative means not yet known. update_stiffness_parameter takes this as the sign that the
    // first increment has just converged and stores the real norm.
    double reference_norm = -1.0;
    std::vector<LoadStep> pairs;   // [1 .. n]; pair n's stiffness only when complete
    // True when pair n has its stiffness, that is, when increment n was completed by
    // update_stiffness_parameter.
    bool last_complete = false;
};

// Splits the file into words regardless of line breaks, so the layout is checked by the word count
// alone. An incomplete last pair is accepted here and reported through last_complete; the callers
// decide whether it is allowed.
StepHistory read_step_history(const char *job, std::int32_t lc, const char *routine)
{
    const std::string path = incr_path(job, lc, "LAMBDA_SP");
    std::istringstream in(read_text_file(path));
    std::vector<std::string> w;
    for (std::string t; in >> t;)
        w.push_back(t);
    StepHistory h;
    std::int64_t n = 0;
    const auto bad = [&]() {
        const std::string message = "Error reading file '" + path + "'";
        stop_with_error_named(message.c_str(), routine);
    };
    // Three header words and two per pair, where only the very last stiffness may be absent: n = 2
    // needs 6 or 7 words.
    if (w.size() < 3 || !parse_whole_integer(w[0].c_str(), &n) || n < 1 ||
        static_cast<std::int64_t>(w.size()) < 3 + 2 * n - 1 || static_cast<std::int64_t>(w.size()) > 3 + 2 * n)
        bad();
    h.n = static_cast<std::int32_t>(n);
    std::vector<double> v(w.size(), 0.0);
    for (std::size_t i = 1; i < w.size(); ++i)
        if (!parse_whole_real(w[i].c_str(), &v[i]))
            bad();
    h.scale = v[1];
    h.reference_norm = v[2];
    // One slot more than the pairs 1 .. n need, because adapt_load_step stores its result in n +
    // 1. Element 0 stays zero.
    h.pairs.assign(static_cast<std::size_t>(n) + 2, LoadStep{});
    for (std::int64_t k = 1; k <= n; ++k) {
        // Pair k starts at word 3 + 2 (k - 1), so pair 2 has its lambda in word 5 and its
        // stiffness in word 6, if that word exists.
        const std::size_t at = static_cast<std::size_t>(3 + 2 * (k - 1));
        h.pairs[static_cast<std::size_t>(k)].lambda = v[at];
        if (at + 1 < v.size())
            h.pairs[static_cast<std::size_t>(k)].stiffness = v[at + 1];
    }
    h.last_complete = static_cast<std::int64_t>(w.size()) == 3 + 2 * n;
    return h;
}

// pairs 1 .. complete with their stiffness, then the running lambda when
// running is set.
void write_step_history(const char *job, std::int32_t lc, std::int32_t n, double scale, double reference_norm,
                        const std::vector<LoadStep> &pairs, std::int32_t complete, const double *running)
{
    // n counts the running increment too, so with running set the callers pass complete = n - 1,
    // and without it complete = n. Other combinations give a word count that read_step_history
    // refuses or misreads.
    std::string text = std::to_string(n) + "\n" + e10(scale) + "  " + e10(reference_norm) + "\n\n";
    for (std::int32_t k = 1; k <= complete; ++k)
        text += e10(pairs[static_cast<std::size_t>(k)].lambda) + "  " +
                e10(pairs[static_cast<std::size_t>(k)].stiffness) + "\n";
    if (running)
        text += e10(*running) + "  ";
    write_text_file(incr_path(job, lc, "LAMBDA_SP", true), text, "next_load_factor");
}

void write_eincrement(const char *job, std::int32_t lc, double first, double current)
{
    write_text_file(incr_path(job, lc, "EINCREMENT", true), e10(first) + "\n" + e10(current) + "\n",
                    "next_load_factor");
}

} // namespace

ScaledNorm scaled_norm(const double *v, std::int64_t count, const char *message)
{
    // Works in two passes, the largest magnitude first and then the quotients, which lie within 1.
    // For 3e200 and 4e200 the quotients are 0.75 and 1, their squares sum to 1.5625, and the norm
    // is 4e200 x 1.25 = 5e200, although the plain squares would overflow.
    ScaledNorm r;
    for (std::int64_t i = 0; i < count; ++i)
        r.scale = std::fmax(r.scale, std::fabs(v[i]));
    if (!(r.scale > 0.0)) {
        if (message)
            stop_with_error(message);
        // Reached only without a message: the caller then gets a zero scale and a zero norm
        // instead of a stop.
        r.scale = 0.0;
        return r;
    }
    double sum = 0.0;
    for (std::int64_t i = 0; i < count; ++i) {
        const double q = v[i] / r.scale;
        sum += q * q;
    }
    r.norm = r.scale * std::sqrt(sum);
    return r;
}

LambdaInfo parse_lambda_info(const char *block, std::int64_t used)
{
    LambdaInfo info;
    info.levels.assign(1, 0.0);
    const char *cursor = nullptr;
    std::int64_t offset = 0;
    get_next_text_line(block, used, &cursor, &offset, 0, 0);
    // The order of this table is the order of the four lines in the input.
    double *targets[4] = {&info.first_factor, &info.final_factor, &info.largest_step, &info.smallest_step};
    for (int i = 0; i < 4; ++i) {
        TextPtr line(get_next_text_line(block, used, &cursor, &offset, 0, 1));
        double v = 0.0;
        if (!line || !parse_whole_real(line.get(), &v) || v > 1e19)
            lambda_error("Unexpected error in LAMBDA0");
        // a first factor of 0 or less never reaches the final factor
        if (i == 0 && !(v > 0.0))
            lambda_error("Unexpected error in LAMBDA0");
        *targets[i] = v;
    }
    for (;;) {
        TextPtr line(get_next_text_line(block, used, &cursor, &offset, 0, 1));
        if (!line)
            break;
        const std::vector<std::string> w = words(line.get());
        std::int64_t index = 0;
        double level = 0.0;
        // The index must continue the sequence from 1, so after level 1 a line with index 3 stops.
        // This keeps levels[index] equal to the level just read, since push_back adds exactly one
        // element.
        if (w.size() != 2 || !parse_whole_integer(w[0].c_str(), &index) || !parse_whole_real(w[1].c_str(), &level) ||
            index < 0 || level > 1e19 || index != info.level_count + 1)
            lambda_error("Unexpected error in LAMBDA0");
        info.level_count = static_cast<std::int32_t>(index);
        info.levels.push_back(level);
    }
    if (info.level_count > 0) {
        // Checking the first level against 0 is enough for all of them, because the loop below
        // demands strictly rising values; equal neighbours stop as well.
        if (!(info.levels[1] > 0.0))
            lambda_error("error in LAMBDA0, load levels <=0.0 for output not allowed");
        for (std::int32_t k = 2; k <= info.level_count; ++k)
            if (!(info.levels[static_cast<std::size_t>(k)] > info.levels[static_cast<std::size_t>(k) - 1]))
                lambda_error("error in LAMBDA0, load levels for output must be in ascending order");
    }
    return info;
}

LambdaInfo ReadLambdaInfo(const char *job, std::int32_t lc, std::int32_t data_version)
{
    const std::string key = "LAMBDA" + std::to_string(lc);
    std::FILE *f = BinOpenDirTextfile(job, key, "INPUT", "ReadLambdaInfo", data_version);
    if (!f)
        lambda_error("Unexpected error in LAMBDA0");
    std::int64_t used = 0;
    TextPtr block(read_textfile_to_buffer(f, &used, 0));
    if (!block)
        lambda_error("Unexpected error in LAMBDA0");
    std::fclose(f);
    return parse_lambda_info(block.get(), used);
}

// Record 0 stands for the unloaded state and also carries the bookkeeping, so increments are
// numbered from 1 and the first nine fit without growing.
IncrementHistory new_increment_history(std::int32_t eigenvalue_slots)
{
    IncrementHistory h(10);
    h[0].load_factor = 0.0;
    h[0].stiffness_parameter = 1.0;
    h[0].eigenvalue_count = eigenvalue_slots;
    h[0].capacity = 10;
    return h;
}

// To be called before history[e] is touched: e = 9 still fits the first 10 records, e = 10 makes
// it 20. One call adds 10 records only, which suffices while e advances one by one. The resize can
// move the records, so references taken earlier must be fetched again.
void grow_increment_history(std::int32_t e, IncrementHistory &history)
{
    if (e >= history[0].capacity) {
        history.resize(history.size() + 10);
        history[0].capacity += 10;
    }
}

void adapt_load_step(const LambdaInfo &info, std::vector<LoadStep> &pairs, std::int32_t n, double critical_factor)
{
    if (pairs.size() < static_cast<std::size_t>(n) + 2)
        pairs.resize(static_cast<std::size_t>(n) + 2);
    const double x = critical_factor;
    const double lambda_n = pairs[static_cast<std::size_t>(n)].lambda;
    double cap = info.largest_step;
    // The step may use a tenth of the distance to the critical factor: lambda 0.8 and critical 2.0
    // give 0.12. When that is too small, or negative because lambda is already past it, the
    // smallest step takes over. The value 1e20 for "none found" fails this test and leaves the
    // largest step in force.
    if (x > 0.0 && x < 1e19)
        cap = std::fmax(std::fmin(info.largest_step, 0.1 * (x - lambda_n)), info.smallest_step);
    double next = 0.0;
    // With one converged increment there is no change of stiffness to follow yet, so the factor is
    // doubled without regard to cap.
    if (n == 1) {
        next = 2.0 * pairs[1].lambda;
    } else {
        const LoadStep &last = pairs[static_cast<std::size_t>(n)], &before = pairs[static_cast<std::size_t>(n) - 1];
        const double d = last.lambda - before.lambda;
        const double dS = std::fabs(last.stiffness - before.stiffness);
        // For lambdas 0.2 and 0.4 with stiffnesses 1.0 and 0.8, d and dS are both 0.2 and the step
        // is 0.1 x 0.8 x 0.2 / 0.2 = 0.08. An unchanged stiffness would divide by zero and takes
        // the cap instead; a negative stiffness gives a negative step, which the next line raises.
        double step = dS == 0.0 ? cap : std::fmin(0.1 * last.stiffness * d / dS, cap);
        step = std::fmax(step, info.smallest_step);
        // The limits relative to d come last and therefore win over the cap and the smallest step:
        // with d = 0.3 a cap of 0.05 still yields a step of 0.1.
        step = std::fmin(step, 3.0 * d);
        step = std::fmax(step, d / 3.0);
        next = lambda_n + step;
    }
    // Applies only when coming from below, so 0.9 followed by 1.08 becomes 1.0, and from 1.0 the
    // stepping goes on unhindered.
    if (lambda_n < 1.0 && next > 1.0)
        next = 1.0;
    pairs[static_cast<std::size_t>(n) + 1].lambda = next;
}

// Any form other than 1 is treated as a later increment and needs a completed LAMBDA_SP. The
// factor placed on the target is the one stored, so a shortened step becomes the d of the next
// one, which can then be at most three times as long.
int next_load_factor(const char *job, std::int32_t lc, const LambdaInfo &info, int form, IncrementRecord &record,
                     double target, std::int32_t *level_flag, double critical_factor)
{
    std::int32_t count = 1;
    double lambda = 0.0, first = 0.0;
    if (form == 1) {
        lambda = info.first_factor;
        *level_flag = target <= lambda ? 1 : 0;
        if (*level_flag)
            lambda = target;
        first = lambda;
        // Starts the history afresh: no completed pairs, and a reference norm of -1 that marks the
        // norm as still to be set.
        write_step_history(job, lc, 1, 0.0, -1.0, {}, 0, &lambda);
    } else {
        StepHistory h = read_step_history(job, lc, "next_load_factor");
        // A missing stiffness means the previous increment was never completed, and
        // adapt_load_step would take it as 0.
        if (!h.last_complete)
            stop_with_error_named("unexpected error,", "next_load_factor");
        adapt_load_step(info, h.pairs, h.n, critical_factor);
        lambda = h.pairs[static_cast<std::size_t>(h.n) + 1].lambda;
        *level_flag = target <= lambda ? 1 : 0;
        if (*level_flag)
            lambda = target;
        count = h.n + 1;
        first = h.pairs[1].lambda;
        write_step_history(job, lc, count, h.scale, h.reference_norm, h.pairs, h.n, &lambda);
    }
    write_eincrement(job, lc, first, lambda);
    print_messagef("Increment:%d (load factor=%f)\n", static_cast<int>(count), lambda);
    record.load_factor = lambda;
    return 0;
}

int increment_control(const char *job, std::int32_t lc, double final_factor)
{
    const std::string path = incr_path(job, lc, "EINCREMENT");
    std::istringstream in(read_text_file(path));
    std::string a, b;
    double first = 0.0, current = 0.0;
    if (!(in >> a >> b) || !parse_whole_real(a.c_str(), &first) || !parse_whole_real(b.c_str(), &current)) {
        const std::string message = "Error reading file '" + path + "'";
        stop_with_error_named(message.c_str(), "increment_control");
    }
    // The margin lets a final factor be overshot slightly: with a first factor of 0.2 and a final
    // one of 1.0, a running 1.01 is still computed and 1.05 ends the stepping. ELOADST is left
    // untouched in that case.
    if (current - final_factor > 0.1 * first)
        return 1;
    const std::int32_t n = equation_count(job);
    std::vector<double> loads =
        read_vector_file(incr_path(job, lc, solver_options.prf == 1 ? "ELOADS0" : "ELOADSF0"), n, "increment_control");
    // The unscaled loads are read anew for every increment, so the factor is total and does not
    // pile up over the increments.
    for (double &v : loads)
        v *= current;
    write_vector_file(incr_path(job, lc, "ELOADST", true), loads.data(), n, "increment_control");
    return 0;
}

int update_stiffness_parameter(const char *job, std::int32_t lc, double *stiffness_parameter)
{
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    const std::int64_t count = 6 * static_cast<std::int64_t>(glv[1]);
    const std::vector<double> deflt = read_vector_file(incr_path(job, lc, "DEFLT"), count, "update_stiffness_parameter");
    StepHistory h = read_step_history(job, lc, "update_stiffness_parameter");
    double S = 1.0;
    // The first converged increment defines the reference: its displacement norm is stored, and S
    // is 1 by definition.
    if (h.reference_norm < 0.0) {
        const ScaledNorm norm = scaled_norm(deflt.data(), count, "All deflections are zero !\n");
        h.scale = norm.scale;
        h.reference_norm = norm.norm;
    } else {
        std::vector<double> change =
            read_vector_file(incr_path(job, lc, "DEFLTMINUS"), count, "update_stiffness_parameter");
        // change comes in holding the earlier deflections and is overwritten in place with the
        // increment of the deflections.
        for (std::int64_t i = 0; i < count; ++i)
            change[static_cast<std::size_t>(i)] = deflt[static_cast<std::size_t>(i)] - change[static_cast<std::size_t>(i)];
        const double r = scaled_norm(change.data(), count, "All deflections are zero !\n").norm;
        const std::size_t n = static_cast<std::size_t>(h.n);
        // Load per displacement of this increment over that of the first. With lambda_1 = 0.2 at
        // norm 1.0, a further 0.2 that moves the structure by 1.25 gives 0.16 / 0.2 = 0.8, a
        // softening structure. r cannot be zero, as scaled_norm has stopped on a zero field.
        S = ((h.pairs[n].lambda - h.pairs[n - 1].lambda) / r) / (h.pairs[1].lambda / h.reference_norm);
    }
    h.pairs[static_cast<std::size_t>(h.n)].stiffness = S;
    // Written with all n pairs complete and no running value, which is the state next_load_factor
    // requires.
    write_step_history(job, lc, h.n, h.scale, h.reference_norm, h.pairs, h.n, nullptr);
    print_messagef("current stiffness parameter: %f\n", S);
    *stiffness_parameter = S;
    return 0;
}

// Works on the logarithm so that the determinant itself, which may exceed the range of a double,
// is never formed. Mantissa 100 with exponent 1 is 10^4 and gives 2 / 2 + 1 = 2. The mantissa must
// be positive for a finite result.
double log100_value(double mantissa, std::int32_t exponent)
{
    return std::log10(mantissa) / 2.0 + exponent;
}

void determinant_slope(const IncrementHistory &history, std::int32_t e, double *slope)
{
    // Increment 1 has only record 0 before it, whose zero mantissa has no logarithm.
    if (e <= 1) {
        *slope = 0.0;
        return;
    }
    const IncrementRecord &a = history[static_cast<std::size_t>(e)], &b = history[static_cast<std::size_t>(e) - 1];
    *slope = (log100_value(a.det_mantissa, a.det_exponent) - log100_value(b.det_mantissa, b.det_exponent)) /
             (a.load_factor - b.load_factor);
}

// An eigenvalue multiplies the load of its own increment: at load factor 0.5 the eigenvalues -3
// and 4 give 2.0. The first positive one in stored order is taken, not the smallest, so the result
// depends on how the record was filled.
double critical_load_factor(const IncrementRecord &record)
{
    for (std::int32_t j = 1; j <= record.eigenvalue_count && j <= kIncrementEigenvalues; ++j)
        if (record.eigenvalues[static_cast<std::size_t>(j)] > 0.0)
            return record.load_factor * record.eigenvalues[static_cast<std::size_t>(j)];
    return 1e20;
}
