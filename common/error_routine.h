// common/error_routine.h — the failure hook of the shared routines.
//
// The routines of common/ are built into every deliverable, and each
// deliverable decides what a failure means: the solver ends the run (its
// routine never returns), the plug-in and the print programs report the
// message and return.  A shared routine therefore calls call_error_routine
// and, when that returns, returns its own failure value to its caller.
#pragma once

// text: the message; routine: the routine name for the named form
// ("%s '%s'"), or nullptr for the unnamed form.
using ErrorRoutine = void (*)(const char *text, const char *routine);

// Installs the deliverable's routine; nullptr restores the default, which
// writes the message to standard error and returns.
void set_error_routine(ErrorRoutine routine);

// Reports a failure through the installed routine.  Returns only when the
// installed routine returns.
void call_error_routine(const char *text, const char *routine);
