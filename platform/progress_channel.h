// platform/progress_channel.h — progress reports to the caller.
//
// The caller of a run names, with "-progress", an open file descriptor of
// its own (inherited by the solver process).  Each report writes the
// accumulated percentage as one text line ("42\n") to it and returns when
// the whole line is written, so the caller sees reports in order and never
// a torn line.  There is no message queue to service here.
#pragma once

#include <cstdint>

// Writes percent and a line feed to descriptor fd.  Returns 0 when the line
// was written, -1 when fd is not a valid descriptor or the write failed (the
// report is then lost; the run goes on, also when the reader has closed its
// end of a pipe: no SIGPIPE ends the process).
int platform_progress_write(std::int64_t fd, int percent);
