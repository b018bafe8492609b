// platform/cadhost/script.cpp — the line grammar of runner scripts.
//
// A line is blank, a comment (first non-blank "#"), a step or an answer;
// words are separated by blanks and tabs.  An answer may end with a guard
// ?"text": the text must occur in the prompt it answers.  Answers are
// checked for their form here; whether they suit their prompt is decided
// when a prompt takes them.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/cadhost/runner.h"
#include "platform/utf8_text.h"

namespace {

// The first word of a line is looked up here before kAnswers. A step's words are stored without
// any check of their number or form, so a bad argument passes the parser.
const char *const kSteps[] = {"call", "call-code", "new-drawing", "setvar", "setsym", "draw", "refuse-register",
                              "docmgr"};
// A word added here also needs a branch in answer_form_error, or its lines end at "unknown
// answer".
const char *const kAnswers[] = {"enter", "esc", "text", "point", "kw", "select", "unselect",
                                "dlg", "file", "files", "cancel", "boundary"};

// There is no quoting: a path with a blank in it becomes two words, and "file" then refuses it.
std::vector<std::string> split_words(const std::string &s)
{
    std::vector<std::string> w;
    std::istringstream in(s);
    std::string word;
    while (in >> word)
        w.push_back(word);
    return w;
}

bool one_of(const std::string &w, const char *const *list, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k)
        if (w == list[k])
            return true;
    return false;
}

// The end test refuses trailing characters, as in "1.5x", and isfinite refuses "inf", "nan" and
// overflow such as "1e999". v may be written even when the result is false.
bool number(const std::string &s, double &v)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(v);
}

// The error for an answer whose words do not fit its kind, or "".
std::string answer_form_error(const std::string &kind, const std::vector<std::string> &w)
{
    // p and has_z only receive the trial parse. The answer keeps its words as text, and the
    // coordinates are parsed again when a prompt uses them.
    HostPoint p;
    bool has_z = false;
    const std::size_t n = w.size();
    if (kind == "enter" || kind == "esc" || kind == "cancel")
        return n == 0 ? "" : kind + " takes no words";
    if (kind == "text" || kind == "kw")
        return n == 1 ? "" : kind + " takes one word";
    if (kind == "point")
        return n == 1 && parse_script_point(w[0], p, has_z) ? "" : "point takes X,Y[,Z]";
    if (kind == "select" || kind == "unselect") {
        if (n == 1 && w[0] == "all")
            return "";
        if (n == 3 && (w[0] == "window" || w[0] == "crossing") && parse_script_point(w[1], p, has_z) &&
            parse_script_point(w[2], p, has_z))
            return "";
        return kind + " takes all, or window or crossing with two points";
    }
    if (kind == "dlg") {
        // With no words, last binds to an empty string, so w[n - 1] is not read at n = 0.
        const std::string &last = n ? w[n - 1] : std::string();
        const bool end_ok = last == "ok" || last == "cancel" || last == "dblclick";
        if (n == 2 && end_ok)
            return "";
        // "dlg T pick 5 ok" gives n = 4, w[1] = "pick" and last = "ok"; the ID in w[2] is not
        // checked here.
        if (n == 4 && w[1] == "pick" && end_ok)
            return "";
        return "dlg takes TEMPLATE [pick ID] ok|cancel|dblclick";
    }
    if (kind == "file")
        return n == 1 ? "" : "file takes one path";
    if (kind == "files")
        return n >= 2 ? "" : "files takes a folder and names";
    if (kind == "boundary") {
        if (n == 1 && w[0] == "none")
            return "";
        if (n == 0)
            return "boundary takes points or none";
        for (const std::string &v : w) {
            // X,Y or X,Y,BULGE.
            std::vector<double> parts;
            std::stringstream in(v);
            std::string part;
            double x;
            while (std::getline(in, part, ','))
                if (number(part, x))
                    parts.push_back(x);
                else
                    return "boundary vertex \"" + v + "\" is not X,Y[,BULGE]";
            if (parts.size() != 2 && parts.size() != 3)
                return "boundary vertex \"" + v + "\" is not X,Y[,BULGE]";
        }
        return "";
    }
    return "unknown answer";
}

} // namespace

bool parse_script_point(const std::string &text, HostPoint &p, bool &has_z)
{
    std::vector<double> v;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        double x;
        if (!number(part, x))
            return false;
        v.push_back(x);
    }
    // getline yields no empty field after a final comma, so "1,2," would otherwise pass as a point
    // with two coordinates.
    if (!text.empty() && text.back() == ',')
        return false;
    if (v.size() != 2 && v.size() != 3)
        return false;
    // p and has_z are set only on success; z is 0 for a point of two numbers.
    p = {v[0], v[1], v.size() == 3 ? v[2] : 0.0};
    has_z = v.size() == 3;
    return true;
}

bool parse_script_line(const std::string &raw, int line, ScriptItem &item, std::string &error)
{
    // The reset lets a caller reuse one item for many lines. The line number and text are filled
    // before the first return, so they are there for an error report too.
    item = ScriptItem{};
    item.line = line;
    std::string text = raw;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    item.text = text;
    std::vector<std::string> w = split_words(text);
    if (w.empty() || w[0][0] == '#')
        return true;
    const std::string head = w[0];
    if (one_of(head, kSteps, sizeof kSteps / sizeof kSteps[0])) {
        item.kind = ScriptItem::Step;
        item.verb = head;
        item.words.assign(w.begin() + 1, w.end());
        return true;
    }
    // kind is still Blank here, which tells an unknown word from a malformed answer.
    if (!one_of(head, kAnswers, sizeof kAnswers / sizeof kAnswers[0])) {
        error = "unknown step or answer \"" + head + "\"";
        return false;
    }
    // -- the guard ?"text" at the end --
    std::string guard;
    // The guard runs from the first ?" to the last quote, so it may hold blanks and quotes. In
    // enter ?"Pick", g is 6 and close is 12, so substr(8, 4) gives Pick.
    const std::size_t g = text.find("?\"");
    if (g != std::string::npos) {
        const std::size_t close = text.find_last_of('"');
        // close equals g + 1 when the opening quote is the only one.
        if (close == g + 1 || text.find_first_not_of(" \t", close + 1) != std::string::npos) {
            item.kind = ScriptItem::Answer;
            error = "a guard is ?\"text\" at the end of the line";
            return false;
        }
        guard = text.substr(g + 2, close - g - 2);
        text.resize(g);
        // Splitting again drops the guard's words from the count. The answer word stands before
        // the guard, so w keeps at least one element and w.begin() + 1 below is valid.
        w = split_words(text);
    }
    // A wrong answer is still marked as one: it belongs to the call before it.
    item.kind = ScriptItem::Answer;
    std::vector<std::string> words(w.begin() + 1, w.end());
    const std::string form = answer_form_error(head, words);
    if (!form.empty()) {
        error = form;
        return false;
    }
    // item.answer is filled only after the form check, so a refused answer leaves it at its
    // defaults.
    item.answer.kind = head;
    for (const std::string &s : words)
        item.answer.words.push_back(utf8_to_wide(s));
    item.answer.guard = utf8_to_wide(guard);
    item.answer.line = line;
    return true;
}
