// platform/process_start.h — starting a program file and waiting for its end.
//
// The solver starts programs of the user (from a job's "progs" folder) and
// waits for them.  A program is started as a file with an argument vector:
// no shell reads a command line, so that blanks, quotes and ";" in a name or
// an argument stay part of that one argument, and no search path is
// consulted, so that the file named is the file run.
//
// The child inherits the environment and the current folder of the process
// and, of its open descriptors, only 0 to 2: the run log, the job's lock,
// result files and the caller's progress channel are not handed on.  It
// starts with an empty signal mask and at the lowest scheduling priority
// (nice 19), the counterpart of an idle-priority program: it runs when the
// machine has nothing better to do.  Its end is observed by polling its
// state every 100 ms.
#pragma once

#include <string>
#include <vector>

// How a started program ended.
struct ProgramEnd {
    enum Kind {
        not_started,       // the start failed; error holds the errno
        exited,            // the program exited; status holds its exit status
        signalled,         // a signal ended it; signal holds the signal number
        end_not_observed,  // it was started, but its state could not be read
                           // (error holds the errno; e.g. ECHILD when the
                           // process reaps its children itself)
    };
    Kind kind = not_started;
    int error = 0;
    int status = 0;   // 0 to 255
    int signal = 0;
};

// Starts the program file (a path, relative to the current folder unless
// absolute; never looked up in PATH) with argv as its argument vector
// (argv[0] is the program's argument 0 and need not name the file), waits
// for its end and reports it.  Returns only after the program has ended (or
// could not be observed); a program that never ends is waited for without
// end.
ProgramEnd platform_run_program(const std::string &file, const std::vector<std::string> &argv);
