// platform/cadhost/desktop_answers.h — what the desktop stand-ins
// (platform/desktop/: message boxes, dialogs, file dialogs) take from the
// host: the script's answers of the running invocation and the transcript.
//
// A dialog records its own lines (kind "box", "dialog" or "note") and then
// takes its answer like a prompt: the answer is recorded, a guard ?"text"
// must occur in what the dialog showed, and when no answer is left the run
// ends with 3.  An answer that does not fit the dialog ends the run with 4.
#pragma once

#include <string>

#include "platform/cadhost/cadhost_test.h"

// The next answer of the invocation, for a dialog that showed `shown`; false
// when there is none (the run has ended) or its guard fails.
bool cadhost_take_dialog_answer(const std::string &shown, ScriptAnswer &answer);

// Ends the run with 4: the answer does not answer `what`.
void cadhost_refuse_answer(const ScriptAnswer &answer, const std::string &what);
