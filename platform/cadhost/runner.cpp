// platform/cadhost/runner.cpp — the script run of cadhost-run.
//
// Steps:
//   call VERB            message 5 for the code registered as "c:TRAVODLL" VERB
//   call-code N          message 5 for code N, registered or not
//   new-drawing          a fresh drawing, message 3
//   setvar NAME VALUE    a value of the variable's kind (integer, real, X,Y[,Z], text)
//   setsym NAME text WORDS... | number N | none
//   draw layer NAME COLOUR on|off [LINETYPE]
//   draw line LAYER X,Y[,Z] X,Y[,Z]
//   draw circle LAYER X,Y[,Z] R
//   draw arc LAYER X,Y[,Z] R START END          (degrees)
//   draw lwpolyline LAYER [closed] X,Y[,BULGE]...
//   draw block NAME X,Y[,Z] [line LAYER P P]... [attdef LAYER TAG P HEIGHT [invisible]]...
//   draw insert LAYER BLOCK X,Y[,Z] [scale S] [attrib LAYER TAG VALUE P HEIGHT [invisible]]...
//   refuse-register N    the next registration round refuses code N
//   docmgr no RESULT     the next call's document manager answers no, restoring with RESULT
// The answer lines after a call belong to it and must all be taken by it.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <fstream>

#include "platform/cadhost/environment.h"
#include "platform/cadhost/runner.h"
#include "platform/utf8_text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Set only while cadhost_run is working with exit_inside_calls. It points at the caller's options,
// so finish clears it before cadhost_run returns.
const RunOptions *hook_options = nullptr;

// Run end hook for an end reached inside a plug-in call, such as a prompt without an answer.
// std::exit does not return through the plug-in to cadhost_run, so finish never runs and the exit
// record and the output files have to be written here.
void exit_inside_call(int status)
{
    cadhost_record("exit", std::to_string(status));
    if (hook_options)
        write_run_outputs(*hook_options);
    std::exit(status);
}

// Accepts a word only if strtol uses it up entirely and the value fits 32 bits, so "12x", an empty
// word and 3000000000 are all refused. Callers rely on the range when they narrow v to int or
// int32_t. v may have been written even when the result is false.
bool integer_word(const std::string &s, long &v)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    v = std::strtol(s.c_str(), &end, 10);
    return end && *end == '\0' && errno == 0 && v >= -2147483647L - 1 && v <= 2147483647L;
}

bool real_word(const std::string &s, double &v)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // The finite test turns away "inf" and "nan", which strtod accepts, and also numbers too large
    // for a double, such as 1e999.
    return end && *end == '\0' && std::isfinite(v);
}

// Carries out the script's steps against one plug-in. The step methods return false once the run
// is to end, normally through wrong, which has then set the reason. Both references must outlive
// the object.
struct Run {
    const RunOptions &options;
    const PluginEntryPoints &plugin;
    int status = 0;

    // Ends the run at a wrong item; false, for the callers to return.
    bool wrong(int line, const std::string &why)
    {
        // This calls cadhost_end_run directly and not the hook: no plug-in call is on the stack
        // here, so the run can end by returning false up to cadhost_run.
        cadhost_end_run(4, "line " + std::to_string(line) + ": " + why);
        return false;
    }

    // Sends one message to the plug-in and records it before and its result after, so whatever the
    // call itself records stands between the two lines in the transcript.
    int send(int message)
    {
        cadhost_record("message", std::to_string(message));
        const int r = plugin.entry(message, cadhost_application());
        // The invocation is closed as soon as the entry point returns, before its result and
        // status are recorded.
        if (message == kMessageInvoke)
            cadhost_end_invocation();
        cadhost_record("returned", std::to_string(r));
        // The status is left out for the init message. last_status may be null, since cadhost_run
        // insists only on the other two entry points.
        if (message != kMessageInitApp && plugin.last_status)
            cadhost_record("status", std::to_string(plugin.last_status()));
        return r;
    }

    // The registration round must enclose the load message, because the plug-in registers its
    // functions while it handles that message. Used for the first drawing and again for each
    // new-drawing step.
    void load_drawing()
    {
        cadhost_begin_registration();
        send(kMessageLoadDrawing);
        cadhost_end_registration();
    }

    // The code has to be set before the message goes out. send closes the invocation again, so
    // there is no matching end call here.
    void invoke(int code)
    {
        cadhost_begin_invocation(code);
        send(kMessageInvoke);
    }

    // -- steps --
    bool step_setvar(const ScriptItem &it)
    {
        if (it.words.size() != 2)
            return wrong(it.line, "setvar takes a name and a value");
        const std::wstring name = utf8_to_wide(it.words[0]);
        const auto &vars = cadhost_drawing().variables;
        std::wstring upper = name;
        // Variables are looked up by upper-case name, so the script may write the name in either
        // case. The name as written is still the one passed on to cadhost_set_variable.
        for (wchar_t &c : upper)
            c = static_cast<wchar_t>(std::towupper(c));
        auto v = vars.find(upper);
        if (v == vars.end())
            return wrong(it.line, "no variable " + it.words[0]);
        // Starting from a copy of the present value keeps its kind and code. The kind then decides
        // how the word is read, so a script cannot turn an integer variable into a text.
        DataItem value = v->second;
        const std::string &w = it.words[1];
        long n = 0;
        bool ok = false;
        switch (value.kind) {
        case ValueKind::Short:
        case ValueKind::Long:
            ok = integer_word(w, n);
            // The narrowed number counts only if ok is true; otherwise value is dropped below
            // without being stored.
            value.integer = static_cast<std::int32_t>(n);
            break;
        case ValueKind::Real: ok = real_word(w, value.real); break;
        case ValueKind::Point2:
        case ValueKind::Point3: {
            bool has_z = false;
            ok = parse_script_point(w, value.point, has_z);
            break;
        }
        case ValueKind::Text:
            value.text = utf8_to_wide(w);
            ok = true;
            break;
        // Other kinds leave ok false and are reported as having no such value.
        default: break;
        }
        if (!ok || cadhost_set_variable(name, value) != RTNORM)
            return wrong(it.line, "\"" + w + "\" is no value for " + it.words[0]);
        return true;
    }

    bool step_setsym(const ScriptItem &it)
    {
        const std::size_t n = it.words.size();
        // Exactly two words are asked for, so "none" followed by anything else falls through to
        // the usage error. An empty DataItem stands for nil.
        if (n >= 2 && it.words[1] == "none" && n == 2) {
            cadhost_set_symbol(utf8_to_wide(it.words[0]), DataItem{});
            cadhost_record("variable", "symbol " + it.words[0] + " nil");
            return true;
        }
        if (n == 3 && it.words[1] == "number") {
            double v = 0.0;
            long i = 0;
            DataItem d;
            // The whole number is tried first: "5" is stored as a long, "5.0" as a real. A whole
            // number beyond 32 bits, such as 5000000000, fails the first test and becomes a real
            // too.
            if (integer_word(it.words[2], i))
                d = data_long(0, static_cast<std::int32_t>(i));
            else if (real_word(it.words[2], v))
                d = data_real(0, v);
            else
                return wrong(it.line, "\"" + it.words[2] + "\" is no number");
            cadhost_set_symbol(utf8_to_wide(it.words[0]), d);
            cadhost_record("variable", "symbol " + it.words[0] + " " + it.words[2]);
            return true;
        }
        if (n >= 3 && it.words[1] == "text") {
            // The text runs from the word after "text" to the end of the line.
            std::size_t at = it.text.find("text", it.text.find(it.words[0]) + it.words[0].size());
            // The text is cut from the line itself, so blanks between its words are kept as
            // written. The search for "text" began after the name, so a symbol called "context"
            // does not match by its own name. Adding 4 steps over the keyword, and the three words
            // required above ensure that something follows it.
            at = it.text.find_first_not_of(" \t", at + 4);
            std::string text = it.text.substr(at);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
                text.pop_back();
            cadhost_set_symbol(utf8_to_wide(it.words[0]), data_text(1, utf8_to_wide(text)));
            cadhost_record("variable", "symbol " + it.words[0] + " \"" + text + "\"");
            return true;
        }
        return wrong(it.line, "setsym takes NAME text WORDS, NAME number N or NAME none");
    }

    // Reads the point at index k of the step's words. Messages count the verb as word 1 and words
    // holds what comes after it, hence k + 2: index 2 of a "draw line" step is reported as word 4.
    bool point_at(const ScriptItem &it, std::size_t k, HostPoint &p)
    {
        bool has_z = false;
        if (k >= it.words.size() || !parse_script_point(it.words[k], p, has_z))
            return wrong(it.line, "expected a point X,Y[,Z] as word " + std::to_string(k + 2));
        return true;
    }

    bool real_at(const ScriptItem &it, std::size_t k, double &v)
    {
        if (k >= it.words.size() || !real_word(it.words[k], v))
            return wrong(it.line, "expected a number as word " + std::to_string(k + 2));
        return true;
    }

    // Drops a block or insert left half made.
    static bool abandon()
    {
        // An empty list makes no entity; it tells the host to forget the pending block or insert,
        // so that its parts do not mix with a later entity. The result is false so that callers
        // can return it directly.
        cadhost_draw({});
        return false;
    }

    // Sends one entity list to the host. Only RTERROR counts as refusal; other results pass, as
    // the parts of a block or insert are not yet finished entities.
    bool made(const ScriptItem &it, const DataList &l)
    {
        if (cadhost_draw(l) == RTERROR)
            return wrong(it.line, "the host refused the entity");
        return true;
    }

    // Turns one draw step into the entity lists that the host takes from a plug-in, so drawn
    // entities pass through the same cadhost_draw checks whatever their kind. Layers are the
    // exception and go in through cadhost_draw_layer.
    bool step_draw(const ScriptItem &it)
    {
        const auto &w = it.words;
        if (w.size() < 2)
            return wrong(it.line, "draw takes a kind and its values");
        const std::string &kind = w[0];
        // For "layer" this word is the layer's own name. For "block" it is the block's name, and
        // draw_block reads it again for itself.
        const std::wstring layer = utf8_to_wide(w[1]);
        HostPoint p, q;
        double a = 0.0, b = 0.0, r = 0.0;
        if (kind == "layer") {
            long colour = 0;
            if (w.size() < 4 || w.size() > 5 || !integer_word(w[2], colour) ||
                !((colour >= 1 && colour <= 7) || colour == 253) || (w[3] != "on" && w[3] != "off"))
                return wrong(it.line, "draw layer takes NAME COLOUR(1-7, 253) on|off [LINETYPE]");
            HostLayer l;
            l.name = layer;
            l.colour = static_cast<int>(colour);
            l.on = w[3] == "on";
            // Without a fifth word the linetype stays as HostLayer sets it by default.
            if (w.size() == 5)
                l.linetype = utf8_to_wide(w[4]);
            cadhost_draw_layer(l);
            return true;
        }
        if (kind == "line") {
            if (w.size() != 4)
                return wrong(it.line, "draw line takes LAYER P1 P2");
            if (!point_at(it, 2, p) || !point_at(it, 3, q))
                return false;
            return made(it, {data_text(0, L"LINE"), data_text(8, layer), data_point3(10, p.x, p.y, p.z),
                             data_point3(11, q.x, q.y, q.z)});
        }
        if (kind == "circle") {
            if (w.size() != 4)
                return wrong(it.line, "draw circle takes LAYER CENTRE RADIUS");
            if (!point_at(it, 2, p) || !real_at(it, 3, r))
                return false;
            return made(it, {data_text(0, L"CIRCLE"), data_text(8, layer), data_point3(10, p.x, p.y, p.z),
                             data_real(40, r)});
        }
        if (kind == "arc") {
            if (w.size() != 6)
                return wrong(it.line, "draw arc takes LAYER CENTRE RADIUS START END");
            if (!point_at(it, 2, p) || !real_at(it, 3, r) || !real_at(it, 4, a) || !real_at(it, 5, b))
                return false;
            // The script gives degrees, while codes 50 and 51 are passed in radians: 90 becomes
            // about 1.5708.
            return made(it, {data_text(0, L"ARC"), data_text(8, layer), data_point3(10, p.x, p.y, p.z),
                             data_real(40, r), data_real(50, a * kPi / 180.0), data_real(51, b * kPi / 180.0)});
        }
        if (kind == "lwpolyline") {
            std::size_t k = 2;
            const bool closed = k < w.size() && w[k] == "closed";
            // The bool adds 1 when the word "closed" is there, so k then stands at the first
            // vertex either way.
            k += closed;
            DataList l = {data_text(0, L"LWPOLYLINE"), data_text(8, layer)};
            // Vertices are gathered in a list of their own because their number has to go in under
            // code 90 ahead of them.
            DataList vertices;
            for (; k < w.size(); ++k) {
                HostPoint v;
                bool has_bulge = false;
                // A vertex is read with the point parser, so a third number lands in z and is
                // taken as the bulge of the segment starting there.
                if (!parse_script_point(w[k], v, has_bulge))
                    return wrong(it.line, "a vertex is X,Y[,BULGE]");
                vertices.push_back(data_point2(10, v.x, v.y));
                if (has_bulge)
                    vertices.push_back(data_real(42, v.z));
            }
            std::int32_t n = 0;
            // Only the points are counted, since bulges share the list. The words 0,0 10,0,1 10,10
            // give four items (10, 10, 42, 10) and a count of 3.
            for (const DataItem &d : vertices)
                n += d.code == 10;
            l.push_back(data_long(90, n));
            l.push_back(data_short(70, closed ? 1 : 0));
            l.insert(l.end(), vertices.begin(), vertices.end());
            return made(it, l);
        }
        if (kind == "block")
            return draw_block(it);
        if (kind == "insert")
            return draw_insert(it);
        return wrong(it.line, "unknown draw kind \"" + kind + "\"");
    }

    // Sends BLOCK, then each part, then ENDBLK. From the moment BLOCK is accepted the host holds a
    // pending block, so a wrong part has to go through abandon and not merely return false.
    bool draw_block(const ScriptItem &it)
    {
        const auto &w = it.words;
        HostPoint base;
        if (!point_at(it, 2, base))
            return false;
        // The BLOCK header goes out before the parts are read, yet its flags must already say
        // whether attribute definitions follow (value 2), so the words are scanned ahead.
        bool has_attdef = false;
        for (const std::string &s : w)
            has_attdef = has_attdef || s == "attdef";
        if (!made(it, {data_text(0, L"BLOCK"), data_text(2, utf8_to_wide(w[1])),
                       data_point3(10, base.x, base.y, base.z), data_short(70, has_attdef ? 2 : 0)}))
            return false;
        std::size_t k = 3;
        while (k < w.size()) {
            HostPoint p, q;
            double h = 0.0;
            // The length test makes sure the whole part is present; a part cut short falls through
            // to the error below. For "block B 0,0 line L 0,0 1,1" k is 3, the layer is word 4,
            // the points are 5 and 6, and k ends at 7, the number of words.
            if (w[k] == "line" && k + 3 < w.size()) {
                if (!point_at(it, k + 2, p) || !point_at(it, k + 3, q))
                    return abandon();
                if (!made(it, {data_text(0, L"LINE"), data_text(8, utf8_to_wide(w[k + 1])),
                               data_point3(10, p.x, p.y, p.z), data_point3(11, q.x, q.y, q.z)}))
                    return abandon();
                k += 4;
            } else if (w[k] == "attdef" && k + 4 < w.size()) {
                if (!point_at(it, k + 3, p) || !real_at(it, k + 4, h))
                    return abandon();
                // "invisible" is optional, so the part takes five words or six. k must move by the
                // same number, or the next part would be read from the wrong word.
                const bool invisible = k + 5 < w.size() && w[k + 5] == "invisible";
                if (!made(it, {data_text(0, L"ATTDEF"), data_text(8, utf8_to_wide(w[k + 1])),
                               data_point3(10, p.x, p.y, p.z), data_real(40, h), data_text(1, L""),
                               data_text(3, L""), data_text(2, utf8_to_wide(w[k + 2])),
                               data_short(70, invisible ? 1 : 0)}))
                    return abandon();
                k += invisible ? 6 : 5;
            } else {
                wrong(it.line, "a block holds line LAYER P P and attdef LAYER TAG P HEIGHT [invisible]");
                return abandon();
            }
        }
        // A finished block is answered with RTKWORD and not RTNORM, so the general test in made
        // would not be strict enough here.
        if (cadhost_draw({data_text(0, L"ENDBLK")}) != RTKWORD)
            return wrong(it.line, "the block was refused");
        return true;
    }

    // Sends the INSERT, then its attributes and a SEQEND if there are any. The script's attributes
    // are all read before the first list is sent, so a wrong word among them leaves no pending
    // insert behind.
    bool draw_insert(const ScriptItem &it)
    {
        const auto &w = it.words;
        HostPoint at;
        if (w.size() < 4)
            return wrong(it.line, "draw insert takes LAYER BLOCK P ...");
        if (!point_at(it, 3, at))
            return false;
        std::size_t k = 4;
        double scale = 1.0;
        // The scale must come before the attributes. Left out, it is 1, and k stays on the first
        // attribute.
        if (k + 1 < w.size() && w[k] == "scale") {
            if (!real_at(it, k + 1, scale))
                return false;
            k += 2;
        }
        std::vector<DataList> parts;
        while (k < w.size()) {
            HostPoint p;
            double h = 0.0;
            // An attribute takes six words from k to k + 5: the keyword, layer, tag, value, point
            // and height. The length is tested first because the code below reads w[k + 1] to w[k
            // + 3] unchecked.
            if (w[k] != "attrib" || k + 5 >= w.size() || !point_at(it, k + 4, p) || !real_at(it, k + 5, h))
                return wrong(it.line, "an attribute is attrib LAYER TAG VALUE P HEIGHT [invisible]");
            const bool invisible = k + 6 < w.size() && w[k + 6] == "invisible";
            parts.push_back({data_text(0, L"ATTRIB"), data_text(8, utf8_to_wide(w[k + 1])),
                             data_point3(10, p.x, p.y, p.z), data_real(40, h), data_text(1, utf8_to_wide(w[k + 3])),
                             data_text(2, utf8_to_wide(w[k + 2])), data_short(70, invisible ? 1 : 0)});
            k += invisible ? 7 : 6;
        }
        // One scale from the script serves all three axes, under codes 41, 42 and 43.
        DataList insert = {data_text(0, L"INSERT"),       data_text(8, utf8_to_wide(w[1])),
                           data_text(2, utf8_to_wide(w[2])), data_point3(10, at.x, at.y, at.z),
                           data_real(41, scale),          data_real(42, scale),
                           data_real(43, scale)};
        // Code 66 announces that attributes follow. The host then waits for them up to the SEQEND,
        // so the flag and the SEQEND below must be sent under the same condition.
        if (!parts.empty())
            insert.push_back(data_short(66, 1));
        if (!made(it, insert))
            return false;
        // The INSERT is pending from here on, so a refused attribute has to drop it through
        // abandon.
        for (const DataList &p : parts)
            if (!made(it, p))
                return abandon();
        if (!parts.empty() && !made(it, {data_text(0, L"SEQEND")}))
            return abandon();
        return true;
    }

    bool step_number(const ScriptItem &it, std::size_t k, long &v)
    {
        if (k >= it.words.size() || !integer_word(it.words[k], v))
            return wrong(it.line, "expected a whole number");
        return true;
    }

    // Runs one step with its answers; false when the run ends.
    bool step(const ScriptItem &it, const std::vector<ScriptItem> &answers)
    {
        // The step is recorded before it is checked, so a step that turns out wrong still shows in
        // the transcript ahead of its error.
        cadhost_record("step", it.text.substr(it.text.find_first_not_of(" \t")));
        const bool is_call = it.verb == "call" || it.verb == "call-code";
        // The line reported is that of the first stray answer and not that of the step.
        if (!is_call && !answers.empty())
            return wrong(answers[0].line, "an answer belongs to a call");
        long n = 0;
        if (is_call) {
            int code = -1;
            if (it.verb == "call") {
                if (it.words.size() != 1)
                    return wrong(it.line, "call takes one verb");
                code = cadhost_registered_code(L"c:TRAVODLL" + utf8_to_wide(it.words[0]));
                // A negative code means that no such name is registered. call-code has no such
                // test, so a script can use it to send a code nobody registered.
                if (code < 0)
                    return wrong(it.line, "no function c:TRAVODLL" + it.words[0] + " is registered");
            } else {
                if (it.words.size() != 1)
                    return wrong(it.line, "call-code takes a number");
                if (!step_number(it, 0, n))
                    return false;
                code = static_cast<int>(n);
            }
            // The answers must be queued before the invocation starts, because the prompts take
            // them from the front of the queue while the plug-in is still running.
            for (const ScriptItem &a : answers)
                cadhost_push_answer(a.answer);
            invoke(code);
            // A prompt may have ended the run during the call. This matters when no exit hook is
            // set, as the call then returns here normally; the end already recorded stands and
            // leftover answers are not reported on top of it.
            if (cadhost_run_end() != 0)
                return false;
            // An unused answer means that the plug-in asked less than the script expected. It ends
            // the run here, so it cannot slip into the next call.
            if (cadhost_answers_left() != 0) {
                wrong(it.line, "answers left when the call returned: " + std::to_string(cadhost_answers_left()));
                return false;
            }
            return true;
        }
        if (it.verb == "new-drawing") {
            if (!it.words.empty())
                return wrong(it.line, "new-drawing takes nothing");
            // The fresh drawing must be in place before the load message, during which the plug-in
            // registers its functions again.
            cadhost_new_drawing();
            load_drawing();
            return true;
        }
        if (it.verb == "refuse-register") {
            if (it.words.size() != 1)
                return wrong(it.line, "refuse-register takes a code");
            if (!step_number(it, 0, n))
                return false;
            // This only arms the refusal. It takes effect in a later registration round, so a
            // new-drawing step has to follow for it to show.
            cadhost_refuse_registration(static_cast<int>(n));
            return true;
        }
        if (it.verb == "docmgr") {
            if (it.words.size() != 2 || it.words[0] != "no")
                return wrong(it.line, "docmgr takes no RESULT");
            if (!step_number(it, 1, n))
                return false;
            cadhost_docmgr_answer_no(static_cast<int>(n));
            return true;
        }
        if (it.verb == "setvar")
            return step_setvar(it);
        if (it.verb == "setsym")
            return step_setsym(it);
        // Verbs not matched above are handled as draw.
        return step_draw(it);
    }
};

} // namespace

// Writes the outputs that have a path; an empty path leaves that output out. The exit record
// should be made before this call, or it will be missing from the transcript file.
void write_run_outputs(const RunOptions &options)
{
    if (!options.transcript.empty())
        cadhost_write_transcript(options.transcript);
    if (!options.dxf.empty())
        cadhost_write_dxf(options.dxf);
    if (!options.svg.empty())
        cadhost_write_svg(options.svg);
}

int cadhost_run(const RunOptions &options, const PluginEntryPoints &plugin)
{
    // The reset comes first so that nothing from an earlier run in the same process remains. The
    // application path and the environment are set after it and before the plug-in gets its first
    // message.
    cadhost_reset();
    if (!options.app_path.empty())
        cadhost_set_app_path(utf8_to_wide(options.app_path));
    HostEnvironment &environment = host_environment();
    environment.documents_folder = options.documents;
    environment.config_folder = options.config;
    environment.user_name = options.user;
    environment.computer_name = options.computer;
    environment.canvas_svg_folder = options.canvas_svg;
    // The options and the hook are set together. Without exit_inside_calls both are null, and a
    // run that ends inside a plug-in call returns through the plug-in to this function.
    hook_options = options.exit_inside_calls ? &options : nullptr;
    cadhost_set_run_end_hook(options.exit_inside_calls ? exit_inside_call : nullptr);

    // The common way out once the hook is set. The exit record precedes the writing so that the
    // transcript contains it, and the hook and its options are cleared so that neither outlives
    // the caller's options.
    auto finish = [&](int status) {
        cadhost_record("exit", std::to_string(status));
        write_run_outputs(options);
        cadhost_set_run_end_hook(nullptr);
        hook_options = nullptr;
        return status;
    };

    std::ifstream in(options.script, std::ios::binary);
    if (!in) {
        cadhost_record("error", "cannot read the script " + options.script);
        return finish(2);
    }
    // The whole script is read before the plug-in gets a message. Reading stops at the first wrong
    // line, which is kept aside and reported only when the steps before it are done.
    std::vector<ScriptItem> items;
    std::string text;
    int line = 0;
    std::string parse_error;
    int parse_error_line = 0;
    bool parse_error_in_answer = false;
    while (std::getline(in, text)) {
        ++line;
        ScriptItem it;
        std::string error;
        if (!parse_script_line(text, line, it, error)) {
            // Steps before the wrong line still run.
            parse_error = error;
            parse_error_line = line;
            // Remembered because a wrong answer line also spoils the call it belongs to, while a
            // wrong step line leaves the steps before it intact.
            parse_error_in_answer = it.kind == ScriptItem::Answer;
            break;
        }
        if (it.kind != ScriptItem::Blank)
            items.push_back(it);
    }
    // Nothing is sent to a plug-in whose interface version differs. The test follows the reading
    // of the script, but a parse error is not reported in this case.
    if (!plugin.entry || !plugin.api_version || plugin.api_version() != kCadhostApiVersion) {
        cadhost_record("error", "the plug-in does not offer interface version " + std::to_string(kCadhostApiVersion));
        return finish(2);
    }

    Run run{options, plugin};
    // The init message goes out once per run, ahead of the first load. Later new-drawing steps
    // repeat only the load.
    run.send(kMessageInitApp);
    run.load_drawing();
    std::size_t k = 0;
    // The end is tested before the first step too, since the plug-in may already have ended the
    // run while loading.
    while (k < items.size() && cadhost_run_end() == 0) {
        const ScriptItem &it = items[k++];
        // The inner loop below takes the answers that follow a step, so an answer can turn up here
        // only at the very start of the script.
        if (it.kind == ScriptItem::Answer) {
            run.wrong(it.line, "an answer belongs to a call");
            break;
        }
        std::vector<ScriptItem> answers;
        while (k < items.size() && items[k].kind == ScriptItem::Answer)
            answers.push_back(items[k++]);
        // A wrong line among the answers of the last call ends the run before it.
        if (k == items.size() && parse_error_in_answer)
            break;
        if (!run.step(it, answers))
            break;
    }
    // An end that came earlier takes precedence; the parse error is reported only if the steps
    // before it went through.
    if (cadhost_run_end() == 0 && !parse_error.empty())
        run.wrong(parse_error_line, parse_error);
    // cadhost_run_end is 0 when no step or call ended the run, and this becomes the exit status.
    return finish(cadhost_run_end());
}
