// platform/message_sink.h — the stand-in of a message box.
//
// The solver shows one fixed message box after a failed run.  Here no window
// exists and an unattended run must never block, so the text is written as
// one line to standard error and the call returns at once.  A deliverable
// that has message boxes of its own (the plug-in's desktop) installs its
// routine, which the shared routines of common/ then reach.
#pragma once

// Writes text and a line feed to standard error and flushes it.  Line
// breaks inside the text become blanks, so that the message stays one line.
// With a routine installed, the text goes to that routine instead.
void platform_message_box(const char *text);

// Installs the routine that shows a message box without caption; nullptr
// restores the line on standard error.
using MessageBoxRoutine = void (*)(const char *text);
void set_message_box_routine(MessageBoxRoutine routine);
