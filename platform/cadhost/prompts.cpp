// platform/cadhost/prompts.cpp — prompts answered from the script.
//
// Every prompt is recorded, then takes the next answer of the invocation.
// No answer left ends the run with 3, an answer of the wrong kind or a guard
// that does not occur in the prompt with 4; the prompt then answers RTCAN
// (and the runner's hook ends the process), never a silent ESC.
#include <cwctype>
#include <sstream>

#include "platform/cadhost/desktop_answers.h"
#include "platform/cadhost/host_state.h"
#include "platform/cadhost/runner.h"
#include "platform/utf8_text.h"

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

bool take_command_answer(const std::string &shown, ScriptAnswer &answer)
{
    return take_next_answer("the command", shown, answer);
}

bool cadhost_take_dialog_answer(const std::string &shown, ScriptAnswer &answer)
{
    return take_next_answer("the dialog", shown, answer);
}

void cadhost_refuse_answer(const ScriptAnswer &answer, const std::string &what)
{
    wrong_answer(answer, what.c_str());
}

std::string next_answer_kind()
{
    const HostState &s = host_state();
    return s.run_end != 0 || s.answers.empty() ? std::string() : s.answers.front().kind;
}

void disarm_prompt()
{
    HostState &s = host_state();
    s.initget_flags = 0;
    s.keywords.clear();
    s.last_keyword.clear();
    s.has_keyword = false;
}

int host_get_string(int allow_blanks, const wchar_t *prompt, std::wstring &text)
{
    text.clear();
    disarm_prompt();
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

// -- point prompts and keywords --

int host_initget(int flags, const wchar_t *keywords)
{
    disarm_prompt();
    HostState &s = host_state();
    s.initget_flags = flags;
    std::wistringstream in(keywords ? keywords : L"");
    std::wstring word;
    while (in >> word)
        s.keywords.push_back(word);
    return RTNORM;
}

namespace {

// The armed keyword that word names, ignoring case; nullptr when none does.
const std::wstring *armed_keyword(const std::vector<std::wstring> &keywords, const std::wstring &word)
{
    for (const std::wstring &k : keywords) {
        if (k.size() != word.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < k.size() && same; ++i)
            same = std::towupper(k[i]) == std::towupper(word[i]);
        if (same)
            return &k;
    }
    return nullptr;
}

} // namespace

int host_get_point(const HostPoint *base, const wchar_t *prompt, HostPoint &point)
{
    point = HostPoint{};
    HostState &s = host_state();
    // The arming belongs to this prompt alone.
    const int flags = s.initget_flags;
    const std::vector<std::wstring> keywords = s.keywords;
    disarm_prompt();
    const bool no_empty = (flags & kNoEmptyInput) != 0;
    std::string context;
    if (base)
        context += "from " + point_text(*base, true);
    if (!keywords.empty()) {
        context += std::string(context.empty() ? "" : "; ") + "keywords";
        for (const std::wstring &k : keywords)
            context += " " + narrow(k);
    }
    if (no_empty)
        context += std::string(context.empty() ? "" : "; ") + "no empty input";
    for (;;) {
        if (!context.empty())
            record("note", "point prompt: " + context);
        ScriptAnswer a;
        if (!take_answer(prompt ? prompt : L"", a))
            return RTCAN;
        if (a.kind == "esc")
            return RTCAN;
        if (a.kind == "enter") {
            if (!no_empty)
                return RTNONE;
            record("note", "refused: empty input is barred here");
            continue;
        }
        if (a.kind == "point") {
            bool has_z = false;
            parse_script_point(wide_to_utf8(a.words[0]), point, has_z);
            return RTNORM;
        }
        if (a.kind == "kw") {
            if (const std::wstring *k = armed_keyword(keywords, a.words[0])) {
                s.last_keyword = *k;
                s.has_keyword = true;
                return RTKWORD;
            }
            record("note", "refused: \"" + narrow(a.words[0]) + "\" is no keyword of this prompt");
            continue;
        }
        wrong_answer(a, "a point prompt");
        return RTCAN;
    }
}

int host_get_input(std::wstring &keyword)
{
    const HostState &s = host_state();
    keyword = s.has_keyword ? s.last_keyword : std::wstring();
    return s.has_keyword ? RTNORM : RTERROR;
}
