// solver/frame/progress.h — progress reports to the caller of a run.
//
// With "-progress" the reporting phases of a run (load vectors, sparse
// factorisation and substitution, stress recovery) send the accumulated
// percentage to the caller: progress_total starts at "-progrstart" and a
// phase with share s (percent of the run) adds "-progrpercent" x s / 100 in
// equal steps over its reports.  Here each report is one text line written
// to the caller's descriptor (platform/progress_channel.h).
#pragma once

#include <cstdint>

// Starts a reporting phase: progress_phase = progrpercent x share / 100 and
// progress_increment = progress_phase / reports (reports >= 1).
void start_progress_phase(double share, std::int32_t reports);

// With "-progress": adds progress_increment to progress_total, writes the
// truncated total to the caller's descriptor, returns when it is written,
// then services pending messages.  Without "-progress" it does nothing.
void report_progress();

// Services the messages waiting for the solver's thread.  No message queue
// exists here, so there is nothing to service.
void dispatch_pending_messages();
