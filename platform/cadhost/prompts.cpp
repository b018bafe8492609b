// platform/cadhost/prompts.cpp — prompts answered from the script.
//
// Every prompt is recorded, then takes the next answer of the invocation.
// No answer left ends the run with 3, an answer of the wrong kind or a guard
// that does not occur in the prompt with 4; the prompt then answers RTCAN
// (and the runner's hook ends the process), never a silent ESC.
#include "platform/cadhost/desktop_answers.h"
#include "platform/cadhost/host_state.h"

namespace {

RunEndHook run_end_hook = nullptr;

std::string answer_text(const ScriptAnswer &a)
{
    std::string s = a.kind;
    for (const std::wstring &w : a.words)
        s += " " + narrow(w);
    return s;
}

} // namespace

void cadhost_set_run_end_hook(RunEndHook hook)
{
    run_end_hook = hook;
}

void end_run_in_invocation(int status, const std::string &reason)
{
    if (host_state().run_end != 0)
        return;
    cadhost_end_run(status, reason);
    if (run_end_hook)
        run_end_hook(status);
}

namespace {

// Takes the next answer of the invocation for what `where` names ("the
// prompt" or "the dialog"), which showed `shown` (a guard must occur there),
// and records it; false when there is none.
bool take_next_answer(const char *where, const std::string &shown, ScriptAnswer &answer)
{
    HostState &s = host_state();
    if (s.run_end != 0)
        return false;
    if (s.answers.empty()) {
        end_run_in_invocation(3, std::string("no answer left for ") + where + " \"" + shown + "\"");
        return false;
    }
    answer = s.answers.front();
    s.answers.pop_front();
    if (!answer.guard.empty() && shown.find(narrow(answer.guard)) == std::string::npos) {
        end_run_in_invocation(4, "line " + std::to_string(answer.line) + ": \"" + narrow(answer.guard) +
                                     "\" does not occur in " + where);
        return false;
    }
    record("answer", answer_text(answer));
    return true;
}

} // namespace

// Records the prompt and takes its answer; false when there is none.
bool take_answer(const std::wstring &prompt, ScriptAnswer &answer)
{
    record("prompt", narrow(prompt));
    return take_next_answer("the prompt", narrow(prompt), answer);
}

void wrong_answer(const ScriptAnswer &answer, const char *what)
{
    end_run_in_invocation(4, "line " + std::to_string(answer.line) + ": " + answer.kind + " does not answer " + what);
}

bool cadhost_take_dialog_answer(const std::string &shown, ScriptAnswer &answer)
{
    return take_next_answer("the dialog", shown, answer);
}

void cadhost_refuse_answer(const ScriptAnswer &answer, const std::string &what)
{
    wrong_answer(answer, what.c_str());
}

int host_get_string(int allow_blanks, const wchar_t *prompt, std::wstring &text)
{
    text.clear();
    ScriptAnswer a;
    if (!take_answer(prompt ? prompt : L"", a))
        return RTCAN;
    if (a.kind == "esc")
        return RTCAN;
    if (a.kind == "enter")
        return RTNORM;
    if (a.kind == "text" && a.words.size() == 1 && (allow_blanks || a.words[0].find(L' ') == std::wstring::npos)) {
        text = a.words[0];
        return RTNORM;
    }
    wrong_answer(a, allow_blanks ? "a text prompt" : "a text prompt without blanks");
    return RTCAN;
}
