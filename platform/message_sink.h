// platform/message_sink.h — the stand-in of a message box.
//
// The solver shows one fixed message box after a failed run.  Here no window
// exists and an unattended run must never block, so the text is written as
// one line to standard error and the call returns at once.
#pragma once

// Writes text and a line feed to standard error and flushes it.  Line
// breaks inside the text become blanks, so that the message stays one line.
void platform_message_box(const char *text);
