// solver/analyses/thermal_drivers.cpp — run_thermal_steady,
// run_thermal_transient, run_thermal_transient_step and the user's
// programs of a transient run.
//
// The time of a transient run is what CTIME says: every step reads it
// back, adds the time step and writes "%.10f" again, so a program started
// between the steps sees the current time.  Before the first step the run
// is stepped through once in memory the same way, so that a time step the
// CTIME text cannot hold and output steps whose copies would share a name
// stop the run before anything is computed; the loop checks both again,
// since a program may rewrite CTIME.
#include "solver/analyses/thermal_drivers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "platform/process_start.h"
#include "solver/analyses/thermal_load_vectors.h"
#include "solver/analyses/thermal_model.h"
#include "solver/analyses/thermal_results.h"
#include "solver/analyses/thermal_setup.h"
#include "solver/equations/bandwidth_optimisation.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/stiffness_partitions.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/jobfile.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/slot_file_io.h"
#include "solver/results/heat_flows.h"

namespace {

// The largest copy number: a time beyond it has none.
constexpr double kLargestCopyTime = 9.0e18;

bool file_job()
{
    return run_context.data_version > 1 && !run_context.inline_job;
}

// A line of the run log, also while the message output is off.
void log_line(const std::string &text)
{
    if (run_context.messages_on == 1) {
        print_message(text);
        return;
    }
    if (run_context.log_file) {
        std::fputs(text.c_str(), run_context.log_file);
        std::fflush(run_context.log_file);
    }
}

std::string ctime_path(const char *job)
{
    std::string path;
    make_thincr_filename(path, job, "CTIME", run_context.data_version);
    return path;
}

// The CTIME text of t: "%.10f\n", whatever the process's locale.
std::string ctime_text(double t)
{
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text - 2, t, std::chars_format::fixed, 10);
    *r.ptr = '\n';
    return std::string(text, r.ptr + 1);
}

// The time a CTIME text holds; false when it holds no finite number.
bool parse_ctime(const std::string &text, double &t)
{
    std::size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string::npos)
        return false;
    const char *begin = text.data() + at, *end = text.data() + text.size();
    if (*begin == '+')
        ++begin;
    const auto r = std::from_chars(begin, end, t, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(t))
        return false;
    for (const char *p = r.ptr; p < end; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    return true;
}

// t as CTIME stores it.
double stored_time(double t)
{
    double v = 0.0;
    parse_ctime(ctime_text(t), v);
    return v;
}

void write_ctime(const char *job, double t)
{
    const std::string path = ctime_path(job);
    const std::string text = ctime_text(t);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "w");
    const bool ok = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if (std::fclose(stream) != 0 || !ok)
        stop_with_error(path_message("Error writing file '%s'", path));
}

double read_ctime(const char *job)
{
    const std::string path = ctime_path(job);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "r");
    std::string text;
    char buffer[256];
    for (std::size_t got; text.size() < 4096 && (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        text.append(buffer, got);
    std::fclose(stream);
    double t = 0.0;
    if (!parse_ctime(text, t))
        stop_with_error(path_message("the time file '%s' does not hold a time", path));
    return t;
}

[[noreturn]] void stop_time_not_advancing(double t, double dt)
{
    char text[300];
    std::snprintf(text, sizeof text,
                  "the time step %g of TT_TIMES does not advance the time %.10f as CTIME stores it "
                  "(10 decimals)",
                  dt, t);
    stop_with_error(text);
}

// The time after the step from the stored time t_read; stops when CTIME
// could not tell it from t_read.
double advance_time(double t_read, double dt)
{
    const double t = t_read + dt;
    if (!(stored_time(t) > t_read))
        stop_time_not_advancing(t_read, dt);
    return t;
}

// Whether t is an output time of the run, and its copy number.
bool output_time(double t, const TimeTableRecord &times, long &number)
{
    const double dt = times.time_step, interval = times.output_interval;
    const double k = std::trunc((0.1 * dt + t) / interval);
    if (!(std::fabs(t - k * interval) < 0.2 * dt))
        return false;
    const double shifted = t + 0.00001;
    if (!(shifted > -1.0) || !(shifted < kLargestCopyTime)) {
        char text[300];
        std::snprintf(text, sizeof text,
                      "output time %f of TT_TIMES gives no copy number of TPLOT (the copies are numbered by the "
                      "time from 0 on)",
                      t);
        stop_with_error(text);
    }
    number = static_cast<long>(std::trunc(shifted));
    return true;
}

[[noreturn]] void stop_same_copy(long number, double t1, double t2)
{
    char text[300];
    std::snprintf(text, sizeof text,
                  "output times %f and %f both give the copy TPLOT%ld: the output interval of TT_TIMES is too "
                  "small for its time step",
                  t1, t2, number);
    stop_with_error(text);
}

std::string copy_path(const char *job, long number)
{
    char key[40];
    std::snprintf(key, sizeof key, "TPLOT%ld", number);
    std::string path;
    make_thresult_filename(path, job, key, run_context.data_version);
    return path;
}

} // namespace

TransientStepPlan plan_transient_steps(const TimeTableRecord &times)
{
    TransientStepPlan plan;
    const double end = times.output_interval + times.run_length;
    double t = times.start_time;
    bool copied = false;
    long last_number = 0;
    double last_time = 0.0;
    while (t < end) {
        t = advance_time(stored_time(t), times.time_step);
        ++plan.steps;
        long number = 0;
        if (!output_time(t, times, number))
            continue;
        // the times rise, so equal numbers can only follow each other
        if (copied && number == last_number)
            stop_same_copy(number, last_time, t);
        copied = true;
        last_number = number;
        last_time = t;
        ++plan.copies;
    }
    return plan;
}

void spawn_job_program(const char *job, const std::string &program)
{
    if (program.empty())
        return;
    std::string path;
    make_jobprog_filename(path, job, program, 0, run_context.data_version);
    if (get_path_type(path) != 0) {
        log_line("program file '" + path + "' not found -- ignored\n");
        return;
    }
    const ProgramEnd end = platform_run_program(path, {"abc", "-j", job});
    char text[1400];
    switch (end.kind) {
    case ProgramEnd::exited:
        if (end.status == 0)
            return;
        std::snprintf(text, sizeof text, "program file '%s' ended with exit code %d -- ignored\n", path.c_str(),
                      end.status);
        break;
    case ProgramEnd::not_started:
        std::snprintf(text, sizeof text, "program file '%s' could not be started (error code %d) -- ignored\n",
                      path.c_str(), end.error);
        break;
    case ProgramEnd::signalled:
        std::snprintf(text, sizeof text, "program file '%s' was ended by signal %d (%s) -- ignored\n", path.c_str(),
                      end.signal, strsignal(end.signal));
        break;
    default:
        std::snprintf(text, sizeof text, "the end of program file '%s' could not be observed (error code %d) -- "
                                         "ignored\n",
                      path.c_str(), end.error);
        break;
    }
    log_line(text);
}

void run_thermal_steady(const char *job, std::int32_t renumber)
{
    const std::int32_t budget = solver_options.memory_mb;
    // the prescribed nodes are counted in every run; "-nc" silences the report only
    thermal::check_prescribed_temps(job, 0);
    if (renumber == 1)
        optimize_bandwidth(job);
    thermal::thsetup(job, budget, 0);
    thermal_load_vectors(job);
    solution1(job, budget, 2, 0);
    write_thermal_factor_record(job, FactorOrigin::thermal_steady, 0.0);
    solution2(job, budget, 2, 0);
    if (file_job())
        stamp_stiffness_modification(job, kProgramName, kRevision);
    thermal_results(job, 0);
    if (file_job())
        stamp_result_modification(job, kProgramName, kRevision);
    heat_flow_output(job, 0, 0);
    if (file_job())
        stamp_result_modification(job, kProgramName, kRevision);
}

void run_thermal_transient(const char *job, std::int32_t renumber, std::int32_t mode)
{
    const std::int32_t version = run_context.data_version;
    const std::int32_t budget = solver_options.memory_mb;
    const TimeTableRecord times = read_tt_times(job, version);

    // -- what the run will do, before anything is written --
    std::string unused;
    for (const std::string *program : {&times.pre_program, &times.post_program})
        if (!program->empty())
            make_jobprog_filename(unused, job, *program, 0, version);
    plan_transient_steps(times);

    // -- start state --
    make_thincr_dir(job);
    write_ctime(job, times.start_time);
    std::string temps0, tempst;
    make_input_filename(temps0, job, "TEMPS0", version);
    make_thincr_filename(tempst, job, "TEMPST", version);
    if (get_path_type(temps0) == -1)
        log_line("no initial temperatures '" + temps0 + "': the run starts from '" + tempst + "'\n");
    else
        copy_heat_file(temps0, tempst);
    thermal::check_prescribed_temps(job, 1);
    run_context.messages_on = 0;
    if (renumber == 1)
        optimize_bandwidth(job);

    // -- the steps --
    std::string tplot;
    make_thresult_filename(tplot, job, "TPLOT", version);
    std::set<long> copies;
    const double end = times.output_interval + times.run_length;
    double t = times.start_time;
    bool first = true;
    while (t < end) {
        spawn_job_program(job, times.pre_program);
        if (first || mode == 1) {
            thermal::thsetup(job, budget, 1);
            transient_load_vectors(job);
            solution1(job, budget, 2, 0);
            write_thermal_factor_record(job, FactorOrigin::thermal_transient, times.time_step);
            solution2(job, budget, 2, 1);
            if (file_job())
                stamp_stiffness_modification(job, kProgramName, kRevision);
        } else {
            read_partition_info(job, 2);
            transient_load_vectors(job);
            solution2(job, budget, 2, 1);
        }
        first = false;
        thermal_results(job, 1);
        if (file_job())
            stamp_result_modification(job, kProgramName, kRevision);

        t = advance_time(read_ctime(job), times.time_step);
        write_ctime(job, t);
        run_context.messages_on = 1;
        print_messagef("time=%f\n", t);
        long number = 0;
        if (output_time(t, times, number)) {
            // a copy never replaces one made before in this run
            if (!copies.insert(number).second) {
                char text[300];
                std::snprintf(text, sizeof text,
                              "the copy TPLOT%ld for time %f was made before in this run: the time in CTIME has "
                              "gone back",
                              number, t);
                stop_with_error(text);
            }
            copy_heat_file(tplot, copy_path(job, number));
            print_messagef("file TPLOT%ld for time:%f\n", number, t);
        }
        run_context.messages_on = 0;
        spawn_job_program(job, times.post_program);
    }
    run_context.messages_on = 1;
}

void run_thermal_transient_step(const char *job)
{
    const std::int32_t budget = solver_options.memory_mb;
    const char *no_factor = "no current factor of a transient heat run: run analysis type 201 or 202 first";
    if (!thermal_factor_record_names(job, FactorOrigin::thermal_transient))
        stop_with_error(no_factor);
    read_partition_info(job, 2);
    if (!thermal_factor_is_current(job, FactorOrigin::thermal_transient))
        stop_with_error(no_factor);
    transient_load_vectors(job);
    solution2(job, budget, 2, 1);
    thermal_results(job, 1);
    if (file_job())
        stamp_result_modification(job, kProgramName, kRevision);
}
