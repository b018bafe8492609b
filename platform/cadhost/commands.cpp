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
//   "_BOUNDARY" "_A" "_B" "_N" "_P" "" "" point "": the outline around the
//     point (a point, or its text "x,y") among the previous set, traced
//     (boundary_tracer.h) or given by the invocation's next answer when
//     that is a "boundary" item; drawn as closed LWPOLYLINEs on the current
//     layer, the outline first, then its islands;
//   "_ARC" "_CE" centre start "_A" degrees: an ARC on the current layer
//     about centre from start by the included angle, clockwise when it is
//     negative (0 < |degrees| < 360).
// A command that cannot do what it is asked (a missing layer, a window
// without area, an arc without radius) fails with RTERROR.  Any other command or token sequence is
// refused: the run ends as a wrong item.
#include <cmath>
#include <cstdlib>

#include "platform/cadhost/boundary_tracer.h"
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

// The point of a token: a point, or a text "x,y[,z]".
bool token_point(const CommandToken &t, HostPoint &p)
{
    if (t.kind == CommandToken::Point2 || t.kind == CommandToken::Point3) {
        p = t.point;
        return true;
    }
    bool has_z = false;
    return t.kind == CommandToken::Text && parse_script_point(narrow(t.text), p, has_z);
}

// The number of a token: a real, an integer or a text holding one.
bool token_number(const CommandToken &t, double &v)
{
    if (t.kind == CommandToken::Real) {
        v = t.real;
        return std::isfinite(v);
    }
    if (t.kind == CommandToken::Integer) {
        v = t.integer;
        return true;
    }
    if (t.kind != CommandToken::Text || t.text.empty())
        return false;
    const std::string text = narrow(t.text);
    char *end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(v);
}

// A closed LWPOLYLINE of the outline on the current layer.
void draw_outline(const TracedOutline &outline)
{
    DataList l = {data_text(0, L"LWPOLYLINE"), data_text(8, current_layer_name()),
                  data_long(90, static_cast<std::int32_t>(outline.size())), data_short(70, 1)};
    for (const TracedVertex &v : outline) {
        l.push_back(data_point2(10, v.point.x, v.point.y));
        if (v.bulge != 0.0)
            l.push_back(data_real(42, v.bulge));
    }
    host_ent_make(l);
}

// The outline of a "boundary" answer: its vertices as given.
bool answered_outline(const ScriptAnswer &a, std::vector<TracedOutline> &outlines)
{
    outlines.clear();
    if (a.words.size() == 1 && a.words[0] == L"none")
        return true;
    TracedOutline outline;
    for (const std::wstring &w : a.words) {
        HostPoint p;
        bool has_bulge = false;
        if (!parse_script_point(narrow(w), p, has_bulge))
            return false;
        outline.push_back({{p.x, p.y, 0.0}, has_bulge ? p.z : 0.0});
    }
    outlines.push_back(outline);
    return true;
}

void run_boundary(Reader &r)
{
    static const wchar_t *const options[] = {L"_A", L"_B", L"_N", L"_P", L"", L""};
    for (const wchar_t *expected : options) {
        std::wstring option;
        if (!r.text(option, "a _BOUNDARY option"))
            return;
        if (upper_name(option) != expected) {
            r.refuse("_BOUNDARY takes \"_A\" \"_B\" \"_N\" \"_P\" \"\" \"\" point \"\", not \"" + narrow(option) +
                     "\"");
            return;
        }
    }
    HostPoint at;
    std::wstring end;
    if (r.at_end() || !token_point(r.tokens[r.i], at)) {
        r.refuse("_BOUNDARY needs an internal point");
        return;
    }
    ++r.i;
    if (!r.text(end, "an empty text ending _BOUNDARY"))
        return;
    if (!end.empty()) {
        r.refuse("_BOUNDARY ends after its internal point");
        return;
    }
    std::vector<TracedOutline> outlines;
    if (next_answer_kind() == "boundary") {
        ScriptAnswer a;
        if (!take_command_answer("_BOUNDARY " + point_text(at, false), a))
            return;
        if (!answered_outline(a, outlines)) {
            wrong_answer(a, "_BOUNDARY");
            return;
        }
    } else {
        std::vector<const HostEntity *> set;
        for (EntityName id : host_state().drawing.previous)
            if (const HostEntity *e = live_entity(id))
                set.push_back(e);
        outlines = trace_boundary(set, at);
    }
    if (outlines.empty()) {
        record("command", "boundary: no closed area around " + point_text(at, false));
        return;
    }
    record("command", "boundary: outline of " + std::to_string(outlines[0].size()) + " vertices, " +
                          std::to_string(outlines.size() - 1) + " islands");
    for (const TracedOutline &o : outlines)
        draw_outline(o);
}

void run_arc(Reader &r, bool &failed)
{
    std::wstring option;
    HostPoint centre, start;
    if (!r.text(option, "_CE"))
        return;
    if (upper_name(option) != L"_CE") {
        r.refuse("_ARC takes \"_CE\" centre start \"_A\" angle, not \"" + narrow(option) + "\"");
        return;
    }
    if (!r.point(centre) || !r.point(start) || !r.text(option, "_A"))
        return;
    double degrees = 0.0;
    if (upper_name(option) != L"_A" || r.at_end() || !token_number(r.tokens[r.i], degrees)) {
        r.refuse("_ARC takes \"_A\" and an included angle after its start point");
        return;
    }
    ++r.i;
    const double radius = std::hypot(start.x - centre.x, start.y - centre.y);
    if (!(radius > 0.0) || degrees == 0.0 || std::fabs(degrees) >= 360.0) {
        record("command", "failed: no arc of radius " + number_text(radius) + " and " + number_text(degrees) +
                              " degrees");
        failed = true;
        return;
    }
    constexpr double kPi = 3.14159265358979323846;
    const double from = std::atan2(start.y - centre.y, start.x - centre.x);
    const double to = from + degrees * kPi / 180.0;
    auto turn = [&](double a) {
        a = std::fmod(a, 2.0 * kPi);
        return a < 0.0 ? a + 2.0 * kPi : a;
    };
    host_ent_make({data_text(0, L"ARC"), data_text(8, current_layer_name()),
                   data_point3(10, centre.x, centre.y, centre.z), data_real(40, radius),
                   data_real(50, turn(degrees > 0.0 ? from : to)), data_real(51, turn(degrees > 0.0 ? to : from))});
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
        } else if (n == L"_BOUNDARY")
            run_boundary(r);
        else if (n == L"_ARC")
            run_arc(r, failed);
        else
            r.refuse("unknown command \"" + narrow(name) + "\"");
    }
    if (r.refused) {
        end_run_in_invocation(4, "command refused: " + r.reason);
        return RTERROR;
    }
    return failed ? RTERROR : RTNORM;
}
