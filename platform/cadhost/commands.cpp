// platform/cadhost/commands.cpp — host commands typed as token sequences.
//
// Known commands:
//   "_LAYER" then options until an empty text: "_M" name (made when missing,
//     colour 7, CONTINUOUS, and made current), "_C" colour names ("_RED",
//     "_YELLOW", "_GREEN", "_CYAN", "_BLUE", "_MAGENTA", "_WHITE" for 1-7, or
//     a number 1-7 or 253), "_L" linetype names, "_ON" names, "_OFF" names
//     (for the current layer the next token answers the host's question:
//     "_Y" switches it off, "_N" or an empty text keeps it), "_S" name;
//     names are one layer, an empty text naming the current one;
//   "_REDRAW";
//   "_ZOOM" "_WINDOW" p1 p2: VIEWCTR the window's centre, VIEWSIZE
//     max(h, w·SCREENSIZE.y/SCREENSIZE.x);
//   "_STRETCH" "_C" p1 p2 "" base second: second a point or a pause, which
//     the script answers with a point (ESC cancels the command).  What
//     crosses the window becomes the previous set; of it, every INSERT whose
//     insertion point lies in the window moves with its ATTRIBs by second -
//     base, and so does every LINE end in the window.
// A command that cannot do what it is asked (a missing layer, a window
// without area) fails with RTERROR.  Any other command or token sequence is
// refused: the run ends as a wrong item.
#include <cmath>

#include "platform/cadhost/geometry.h"
#include "platform/cadhost/host_state.h"
#include "platform/cadhost/runner.h"

namespace {

std::string token_text(const CommandToken &t)
{
    switch (t.kind) {
    case CommandToken::Text: return "\"" + narrow(t.text) + "\"";
    case CommandToken::Point2: return point_text(t.point, false);
    case CommandToken::Point3: return point_text(t.point, true);
    case CommandToken::Real: return number_text(t.real);
    case CommandToken::Integer: return std::to_string(t.integer);
    case CommandToken::Pause: return "<pause>";
    }
    return "?";
}

struct Reader {
    const std::vector<CommandToken> &tokens;
    std::size_t i = 0;
    bool refused = false;
    std::string reason;

    bool at_end() const { return i >= tokens.size(); }
    void refuse(const std::string &why)
    {
        if (!refused) {
            refused = true;
            reason = why;
        }
    }
    // The next token as a text; refuses anything else.
    bool text(std::wstring &out, const char *what)
    {
        if (at_end() || tokens[i].kind != CommandToken::Text) {
            refuse(std::string("expected ") + what);
            return false;
        }
        out = tokens[i++].text;
        return true;
    }
    bool point(HostPoint &out)
    {
        if (at_end() || (tokens[i].kind != CommandToken::Point2 && tokens[i].kind != CommandToken::Point3)) {
            refuse("expected a point");
            return false;
        }
        out = tokens[i++].point;
        return true;
    }
};

// Colour number of a colour answer, or 0.
int colour_number(const CommandToken &t)
{
    if (t.kind == CommandToken::Integer)
        return (t.integer >= 1 && t.integer <= 7) || t.integer == 253 ? t.integer : 0;
    if (t.kind != CommandToken::Text)
        return 0;
    static const wchar_t *const names[] = {L"RED", L"YELLOW", L"GREEN", L"CYAN", L"BLUE", L"MAGENTA", L"WHITE"};
    std::wstring u = upper_name(t.text);
    if (!u.empty() && u[0] == L'_')
        u.erase(0, 1);
    for (int k = 0; k < 7; ++k)
        if (u == names[k])
            return k + 1;
    if (u == L"253")
        return 253;
    if (u.size() == 1 && u[0] >= L'1' && u[0] <= L'7')
        return u[0] - L'0';
    return 0;
}

void record_layer(const HostLayer &l, const std::string &what)
{
    record("layer", "\"" + narrow(l.name) + "\" " + what);
}

void set_current(const HostLayer &l)
{
    host_state().drawing.variables[L"CLAYER"].text = l.name;
    record_layer(l, "current");
}

// A layer named in an option: "" is the current layer.  nullptr (and a
// failed command) for a missing one.
HostLayer *named_layer(const std::wstring &name, bool &failed)
{
    HostLayer *l = find_layer(name.empty() ? current_layer_name() : name);
    if (!l) {
        record("command", "failed: layer \"" + narrow(name) + "\" not found");
        failed = true;
    }
    return l;
}

void run_layer(Reader &r, bool &failed)
{
    for (;;) {
        std::wstring option;
        if (!r.text(option, "a _LAYER option or an empty text"))
            return;
        const std::wstring op = upper_name(option);
        if (op.empty())
            return;
        std::wstring name;
        if (op == L"_M") {
            if (!r.text(name, "a layer name") || name.empty()) {
                r.refuse("_M needs a layer name");
                return;
            }
            HostLayer *l = find_layer(name);
            if (!l) {
                HostLayer made;
                made.name = name;
                host_state().drawing.layers.push_back(made);
                l = &host_state().drawing.layers.back();
                record_layer(*l, "made colour 7 CONTINUOUS on");
            }
            set_current(*l);
        } else if (op == L"_C") {
            if (r.at_end()) {
                r.refuse("_C needs a colour");
                return;
            }
            const int colour = colour_number(r.tokens[r.i++]);
            if (colour == 0) {
                r.refuse("unknown colour " + token_text(r.tokens[r.i - 1]));
                return;
            }
            if (!r.text(name, "a layer name"))
                return;
            if (HostLayer *l = named_layer(name, failed)) {
                l->colour = colour;
                record_layer(*l, "colour " + std::to_string(colour));
            }
        } else if (op == L"_L") {
            std::wstring linetype;
            if (!r.text(linetype, "a linetype") || linetype.empty()) {
                r.refuse("_L needs a linetype");
                return;
            }
            if (!r.text(name, "a layer name"))
                return;
            if (HostLayer *l = named_layer(name, failed)) {
                l->linetype = linetype;
                record_layer(*l, "linetype " + narrow(linetype));
            }
        } else if (op == L"_ON" || op == L"_OFF") {
            if (!r.text(name, "a layer name"))
                return;
            HostLayer *l = named_layer(name, failed);
            if (!l)
                continue;
            if (op == L"_ON") {
                l->on = true;
                record_layer(*l, "on");
                continue;
            }
            if (same_name(l->name, current_layer_name())) {
                // "Really want layer ... (the CURRENT layer) off?"
                std::wstring answer;
                if (!r.text(answer, "the answer to switching the current layer off"))
                    return;
                const std::wstring a = upper_name(answer);
                if (a == L"_Y" || a == L"Y") {
                    l->on = false;
                    record_layer(*l, "off (the current layer)");
                } else if (a == L"_N" || a == L"N" || a.empty()) {
                    record_layer(*l, "kept on (the current layer)");
                    if (a.empty())
                        continue;
                } else {
                    r.refuse("\"" + narrow(answer) + "\" does not answer the question");
                    return;
                }
            } else {
                l->on = false;
                record_layer(*l, "off");
            }
        } else if (op == L"_S") {
            if (!r.text(name, "a layer name"))
                return;
            if (HostLayer *l = named_layer(name, failed))
                set_current(*l);
        } else {
            r.refuse("unknown _LAYER option \"" + narrow(option) + "\"");
            return;
        }
    }
}

void run_zoom(Reader &r, bool &failed)
{
    std::wstring option;
    if (!r.text(option, "_WINDOW"))
        return;
    const std::wstring op = upper_name(option);
    if (op != L"_WINDOW" && op != L"_W") {
        r.refuse("unknown _ZOOM option \"" + narrow(option) + "\"");
        return;
    }
    HostPoint p, q;
    if (!r.point(p) || !r.point(q))
        return;
    auto &v = host_state().drawing.variables;
    const HostPoint screen = v[L"SCREENSIZE"].point;
    const double w = std::fabs(q.x - p.x), h = std::fabs(q.y - p.y);
    if (!(w > 0.0) || !(h > 0.0) || !(screen.x > 0.0) || !(screen.y > 0.0)) {
        record("command", "failed: the window has no area");
        failed = true;
        return;
    }
    v[L"VIEWCTR"].point = {(p.x + q.x) / 2.0, (p.y + q.y) / 2.0, 0.0};
    v[L"VIEWSIZE"].real = std::max(h, w * screen.y / screen.x);
    record("variable", "VIEWCTR " + point_text(v[L"VIEWCTR"].point, true));
    record("variable", "VIEWSIZE " + number_text(v[L"VIEWSIZE"].real));
}

// Moves a point group of the entity's data by delta when it is there.
void shift_point(DataList &data, int code, const HostPoint &delta)
{
    if (DataItem *d = find_data(data, code)) {
        d->point.x += delta.x;
        d->point.y += delta.y;
        d->point.z += delta.z;
    }
}

void record_change(const HostEntity &e)
{
    DataList shown(e.data.begin() + 1, e.data.end());
    record("entity", "stretch " + std::to_string(e.id) + " " + narrow(e.type) + " " + data_list_text(shown));
}

// Returns RTCAN when the pause is answered with ESC, else RTNORM (failed
// set for a refusal).
int run_stretch(Reader &r)
{
    std::wstring option, end;
    if (!r.text(option, "_C"))
        return RTNORM;
    if (upper_name(option) != L"_C") {
        r.refuse("_STRETCH takes a crossing window \"_C\", not \"" + narrow(option) + "\"");
        return RTNORM;
    }
    HostPoint p, q, base, second;
    if (!r.point(p) || !r.point(q) || !r.text(end, "an empty text ending the selection"))
        return RTNORM;
    if (!end.empty()) {
        r.refuse("_STRETCH selects one crossing window only");
        return RTNORM;
    }
    if (!r.point(base))
        return RTNORM;
    if (!r.at_end() && r.tokens[r.i].kind == CommandToken::Pause) {
        ++r.i;
        ScriptAnswer a;
        if (!take_answer(L"Specify second point:", a))
            return RTCAN;
        if (a.kind == "esc")
            return RTCAN;
        bool has_z = false;
        if (a.kind != "point" || !parse_script_point(narrow(a.words[0]), second, has_z)) {
            wrong_answer(a, "the second point of _STRETCH");
            return RTCAN;
        }
    } else if (!r.point(second)) {
        return RTNORM;
    }
    // -- the crossing set, then the move --
    const Box box = box_of(p, q);
    const HostPoint delta{second.x - base.x, second.y - base.y, second.z - base.z};
    HostState &s = host_state();
    std::vector<EntityName> crossing;
    for (const HostEntity &e : s.drawing.entities)
        if (!e.deleted && e.owner == 0 && shape_touches_box(entity_shape(e), box))
            crossing.push_back(e.id);
    s.drawing.previous = crossing;
    record("selection", "_STRETCH crossing: " + std::to_string(crossing.size()));
    for (EntityName id : crossing) {
        HostEntity &e = *live_entity(id);
        if (e.type == L"INSERT") {
            const DataItem *at = find_data(e.data, 10);
            if (!at || !point_inside_box(at->point, box))
                continue;
            shift_point(e.data, 10, delta);
            record_change(e);
            for (HostEntity &part : s.drawing.entities)
                if (part.owner == id && !part.deleted && part.type == L"ATTRIB") {
                    shift_point(part.data, 10, delta);
                    shift_point(part.data, 11, delta);
                    record_change(part);
                }
        } else if (e.type == L"LINE") {
            bool moved = false;
            for (int code : {10, 11}) {
                const DataItem *end_point = find_data(e.data, code);
                if (end_point && point_inside_box(end_point->point, box)) {
                    shift_point(e.data, code, delta);
                    moved = true;
                }
            }
            if (moved)
                record_change(e);
        }
    }
    return RTNORM;
}

} // namespace

CommandToken cmd_text(const std::wstring &text)
{
    CommandToken t;
    t.kind = CommandToken::Text;
    t.text = text;
    return t;
}

CommandToken cmd_point2(double x, double y)
{
    CommandToken t;
    t.kind = CommandToken::Point2;
    t.point = {x, y, 0.0};
    return t;
}

CommandToken cmd_point3(double x, double y, double z)
{
    CommandToken t;
    t.kind = CommandToken::Point3;
    t.point = {x, y, z};
    return t;
}

CommandToken cmd_real(double value)
{
    CommandToken t;
    t.kind = CommandToken::Real;
    t.real = value;
    return t;
}

CommandToken cmd_int(int value)
{
    CommandToken t;
    t.kind = CommandToken::Integer;
    t.integer = value;
    return t;
}

CommandToken cmd_pause()
{
    CommandToken t;
    t.kind = CommandToken::Pause;
    return t;
}

int host_command(const std::vector<CommandToken> &tokens)
{
    std::string shown;
    for (const CommandToken &t : tokens)
        shown += (shown.empty() ? "" : " ") + token_text(t);
    record("command", shown);
    Reader r{tokens, 0, false, {}};
    bool failed = false;
    while (!r.at_end() && !r.refused) {
        std::wstring name;
        if (!r.text(name, "a command name"))
            break;
        const std::wstring n = upper_name(name);
        if (n == L"_LAYER" || n == L"_-LAYER")
            run_layer(r, failed);
        else if (n == L"_REDRAW")
            record("command", "redraw");
        else if (n == L"_ZOOM")
            run_zoom(r, failed);
        else if (n == L"_STRETCH") {
            if (run_stretch(r) == RTCAN) {
                record("command", "cancelled");
                return RTCAN;
            }
        } else
            r.refuse("unknown command \"" + narrow(name) + "\"");
    }
    if (r.refused) {
        end_run_in_invocation(4, "command refused: " + r.reason);
        return RTERROR;
    }
    return failed ? RTERROR : RTNORM;
}
