// solver/frame/progress.cpp — progress phases and reports.
#include "solver/frame/progress.h"

#include "platform/progress_channel.h"
#include "solver/frame/run_context.h"

#include <climits>
#include <cmath>

void start_progress_phase(double share, std::int32_t reports)
{
    run_context.progress_phase = solver_options.progrpercent * share / 100.0;
    run_context.progress_increment = run_context.progress_phase / (reports > 0 ? reports : 1);
}

void report_progress()
{
    if (!solver_options.progress)
        return;
    run_context.progress_total += run_context.progress_increment;
    // Truncated to an integer; totals beyond the int range are held at its
    // ends (the scale may be as large as 1e19).
    double t = std::trunc(run_context.progress_total);
    int percent = t >= static_cast<double>(INT_MAX)   ? INT_MAX
                  : t <= static_cast<double>(INT_MIN) ? INT_MIN
                                                      : static_cast<int>(t);
    platform_progress_write(solver_options.progress_window, percent);
    dispatch_pending_messages();
}

void dispatch_pending_messages()
{
}
