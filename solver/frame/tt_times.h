// solver/frame/tt_times.h — the transient time table TT_TIMES of the job's
// input folder: time step, output interval, start time, run length and the
// programs run before and after every step of a transient heat run.
//
// The file is a text file of cleaned lines ("#" comments, blanks and empty
// lines removed): four lines of one number each, then the pre-program and
// the post-program name.  Further lines are ignored.  Every fault stops the
// run through the error exit, named "read_tt_times".
#pragma once

#include <cstdint>
#include <string>

struct TimeTableRecord {
    double time_step = 0.0;        // value 1: added to the current time after each step; > 0
    double output_interval = 0.0;  // value 2: a snapshot near each multiple of it; > 0
    double start_time = 0.0;       // value 3: the initial current time
    double run_length = 0.0;       // value 4: steps run while time < value 2 + value 4
    std::string pre_program;       // as written, at most 1000 characters; empty for none ("NULL")
    std::string post_program;      // as written, at most 1006 characters; empty for none ("NULL")
};

// Parses the line block of a TT_TIMES file (common/textfile.h).  Numbers
// must fill their line (locale-independent, finite, not above 1e19);
// anything else stops with "Unexpected error in TT_TIMES", as does a missing
// line.  A time step or an output interval not greater than 0 stops with
// "time step in TT_TIMES must be greater than 0" or "output interval in
// TT_TIMES must be greater than 0" (the driver would never finish or would
// divide by it); an over-long program name with "program name too long in
// TT_TIMES".  Program names keep their case (the file system is
// case-sensitive); "NULL" in any letter case means no program.  The names
// are not checked here: the driver checks them where it starts them.
TimeTableRecord parse_tt_times(const char *block, std::int64_t used);

// The time table of the job: an inline run stops with "Inline job not
// possible" named "read_tt_times"; the file (key TT_TIMES of the input
// folder) is opened with fileopen ("can't open %s" when missing), loaded
// without line continuation and parsed as above.
TimeTableRecord read_tt_times(const char *job, std::int32_t data_version);
