// platform/cadhost/host_state.cpp — the host's single state record, its
// set-up and the transcript; the shared helpers of the host's files.
#include "platform/cadhost/host_state.h"

#include <cmath>
#include <cstdio>
#include <cwctype>
#include <fstream>

#include "platform/cadhost/environment.h"
#include "platform/utf8_text.h"

// Holds the one state record behind the host's calls, built on first use and shared by whoever
// asks for it, and gives the functions that set it up, read it and write its transcript. Starting
// a new drawing replaces the drawing and what refers to it; a reset replaces the whole record. A
// plug-in call is bracketed by cadhost_begin_invocation and cadhost_end_invocation, a registration
// round by its own pair, and the end calls report leftovers or clear one-time settings. Transcript
// lines are added through record, which escapes their text.
HostState &host_state()
{
    static HostState state;
    return state;
}

// Kept apart from HostState, so cadhost_reset leaves the session's folders and names as they were
// set.
HostEnvironment &host_environment()
{
    static HostEnvironment environment;
    return environment;
}

// -- helpers --

std::wstring upper_name(const std::wstring &name)
{
    std::wstring u = name;
    // Changes a to z alone and does not depend on the locale. Names that differ in the case of
    // other letters, such as an umlaut, therefore stay different in same_name.
    for (wchar_t &c : u)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return u;
}

bool same_name(const std::wstring &a, const std::wstring &b)
{
    return upper_name(a) == upper_name(b);
}

std::string narrow(const std::wstring &text)
{
    return wide_to_utf8(text);
}

std::string number_text(double value)
{
    // Negative zero compares equal to 0.0, so this branch replaces it as well.
    if (value == 0.0)
        value = 0.0;   // no "-0"
    char buf[64];
    // Ten significant digits hide rounding noise in the transcript: 2.5 stays 2.5, and 0.1 + 0.2
    // is written as 0.3.
    std::snprintf(buf, sizeof buf, "%.10g", value);
    return buf;
}

std::string point_text(const HostPoint &p, bool with_z)
{
    std::string s = "(" + number_text(p.x) + "," + number_text(p.y);
    if (with_z)
        s += "," + number_text(p.z);
    return s + ")";
}

static std::string item_value_text(const DataItem &d)
{
    switch (d.kind) {
    case ValueKind::Text:
        return "\"" + narrow(d.text) + "\"";
    case ValueKind::Short:
    case ValueKind::Long:
        return std::to_string(d.integer);
    case ValueKind::Real:
        return number_text(d.real);
    case ValueKind::Point2:
        return point_text(d.point, false);
    case ValueKind::Point3:
        return point_text(d.point, true);
    case ValueKind::Entity:
        return "<" + std::to_string(d.entity) + ">";
    case ValueKind::None:
        break;
    }
    // Reached for an item without a value.
    return "nil";
}

std::string data_list_text(const DataList &list)
{
    std::string s;
    for (const DataItem &d : list) {
        if (!s.empty())
            s += " ";
        s += std::to_string(d.code) + "=" + item_value_text(d);
    }
    return s;
}

// Keeps a transcript entry on one line. The backslash is doubled as well, so a real line break and
// the two characters \n in a text stay distinct. Working byte by byte does no harm to UTF-8, whose
// multi-byte characters contain none of these bytes.
std::string cadhost_escape(const std::string &text)
{
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': s += "\\\\"; break;
        case '\n': s += "\\n"; break;
        case '\r': s += "\\r"; break;
        case '\t': s += "\\t"; break;
        default: s += c;
        }
    }
    return s;
}

void record(const char *kind, const std::string &text)
{
    std::string line = kind;
    // The kind is written as it is, so it must not contain line breaks. Without text the line is
    // just the kind, with no trailing space.
    if (!text.empty())
        line += " " + cadhost_escape(text);
    host_state().transcript.push_back(line);
}

void cadhost_record(const char *kind, const std::string &text)
{
    record(kind, text);
}

HostLayer *find_layer(const std::wstring &name)
{
    for (HostLayer &l : host_state().drawing.layers)
        if (same_name(l.name, name))
            return &l;
    return nullptr;
}

// Returns the existing layer if the name matches without regard to case, otherwise makes one.
// Callers store the returned name, not the one they asked for, so that entities carry the table's
// spelling.
HostLayer &layer_for_use(const std::wstring &name)
{
    if (HostLayer *l = find_layer(name))
        return *l;
    HostLayer made;
    made.name = name;
    host_state().drawing.layers.push_back(made);
    // Colour and linetype come from the defaults of HostLayer but are fixed words in this note, so
    // the two must be changed together.
    record("note", "layer \"" + narrow(name) + "\" made with colour 7 and linetype CONTINUOUS");
    return host_state().drawing.layers.back();
}

HostBlock *find_block(const std::wstring &name)
{
    for (HostBlock &b : host_state().drawing.blocks)
        if (same_name(b.name, name))
            return &b;
    return nullptr;
}

HostEntity *live_entity(EntityName id)
{
    auto &e = host_state().drawing.entities;
    // The range is tested before the index is used, so 0, negative ids and ids not yet given yield
    // null. Id 1 is at index 0.
    if (id < 1 || id > static_cast<EntityName>(e.size()) || e[static_cast<std::size_t>(id - 1)].deleted)
        return nullptr;
    return &e[static_cast<std::size_t>(id - 1)];
}

std::wstring current_layer_name()
{
    return host_state().drawing.variables[L"CLAYER"].text;
}

std::wstring entity_layer(const HostEntity &entity)
{
    const DataItem *d = find_data(entity.data, 8);
    // An entity without a text in group 8 counts as lying on layer "0".
    return d && d->kind == ValueKind::Text ? d->text : std::wstring(L"0");
}

void reset_variables(Drawing &drawing)
{
    auto &v = drawing.variables;
    // Cleared first, so variables that a run added or changed do not carry over into the next
    // drawing.
    v.clear();
    v[L"VIEWSIZE"] = data_real(40, 10.0);
    v[L"VIEWCTR"] = data_point3(10, 0.0, 0.0, 0.0);
    v[L"SCREENSIZE"] = data_point2(10, 800.0, 600.0);
    v[L"CLAYER"] = data_text(8, L"0");
    v[L"ORTHOMODE"] = data_short(70, 1);
    v[L"GRIDMODE"] = data_short(70, 1);
    v[L"SNAPMODE"] = data_short(70, 1);
    v[L"OSMODE"] = data_short(70, 33);
    v[L"AUTOSNAP"] = data_short(70, 3);
    v[L"CMDECHO"] = data_short(70, 1);
    v[L"ERRNO"] = data_short(70, 0);
}

// -- set-up --

void cadhost_new_drawing()
{
    HostState &s = host_state();
    // Symbols, script answers, progress bars, the transcript and the state of the run are not
    // touched here; cadhost_reset is what clears those.
    s.drawing = Drawing{};
    // Layer "0" must exist from the start: CLAYER names it and entities without a layer go there.
    // Otherwise the first such entity would make it and add a note to the transcript.
    HostLayer zero;
    zero.name = L"0";
    s.drawing.layers.push_back(zero);
    reset_variables(s.drawing);
    // Pending parts, selections and open objects belong to the old drawing. Ids start again at 1,
    // so a leftover id could name a different entity.
    s.pending_block.reset();
    s.pending_insert.reset();
    s.registrations.clear();
    s.selections.clear();
    s.open_objects.clear();
}

void cadhost_reset()
{
    HostState &s = host_state();
    // Assigns into the same object, so the pointer given out by cadhost_application stays valid.
    // The new drawing must follow, because a bare HostState has not been given layer "0" or the
    // variables.
    s = HostState{};
    cadhost_new_drawing();
}

void cadhost_set_app_path(const std::wstring &path)
{
    host_state().app_path = path;
    // The flag tells a path that was set to empty text from one that was not set.
    host_state().app_path_set = true;
}

void *cadhost_application()
{
    return &host_state();
}

// The code stays in force until cadhost_end_registration puts it back to -1, so it is set before
// or during the round it is meant for.
void cadhost_refuse_registration(int code)
{
    host_state().refuse_code = code;
}

// Lasts until the end of the invocation. cadhost_begin_invocation does not clear it, so it can be
// set beforehand.
void cadhost_docmgr_answer_no(int result)
{
    host_state().docmgr_no = true;
    host_state().docmgr_result = result;
}

void cadhost_set_symbol(const std::wstring &name, const DataItem &value)
{
    // The key is stored in upper case, so a lookup must convert its name in the same way.
    host_state().symbols[upper_name(name)] = value;
}

void cadhost_push_answer(const ScriptAnswer &answer)
{
    host_state().answers.push_back(answer);
}

std::size_t cadhost_answers_left()
{
    return host_state().answers.size();
}

// -- invocations and registration rounds --

void cadhost_begin_invocation(int code)
{
    HostState &s = host_state();
    s.funcode = code;
    // Cleared so that a call which returns nothing does not report the result of the call before.
    s.result = LispResult{};
}

void cadhost_end_invocation()
{
    HostState &s = host_state();
    // A bar left open is reported and closed but stays in the list, so cadhost_progress_bars still
    // shows it.
    for (ProgressRecord &b : s.bars) {
        if (b.open) {
            record("progress", "left open " + std::to_string(b.bar) + " after " + std::to_string(b.steps) + " steps");
            b.open = false;
        }
    }
    if (!s.selections.empty()) {
        record("selection", "left open " + std::to_string(s.selections.size()));
        s.selections.clear();
    }
    if (!s.open_objects.empty()) {
        record("note", "objects left open " + std::to_string(s.open_objects.size()));
        s.open_objects.clear();
    }
    // Recorded after the leftovers, so the result comes last. A call that set no result adds no
    // line.
    switch (s.result.kind) {
    case LispResult::Void: record("result", "void"); break;
    case LispResult::None: record("result", "none"); break;
    case LispResult::Integer: record("result", "int " + std::to_string(s.result.value)); break;
    case LispResult::Unset: break;
    }
    s.docmgr_no = false;
    s.docmgr_result = 0;
    s.funcode = -1;
}

void cadhost_begin_registration()
{
    // Each round starts with an empty list, so commands from an earlier round are no longer found
    // by name.
    host_state().registrations.clear();
    host_state().registering = true;
}

void cadhost_end_registration()
{
    host_state().registering = false;
    host_state().refuse_code = -1;
}

LispResult cadhost_lisp_result()
{
    return host_state().result;
}

// Case does not matter. If a name was registered twice the first code is returned, and -1 if it is
// unknown.
int cadhost_registered_code(const std::wstring &name)
{
    for (const auto &r : host_state().registrations)
        if (same_name(r.second, name))
            return r.first;
    return -1;
}

std::vector<std::pair<int, std::wstring>> cadhost_registrations()
{
    return host_state().registrations;
}

// -- the run --

int cadhost_run_end()
{
    return host_state().run_end;
}

const std::string &cadhost_run_end_reason()
{
    return host_state().run_end_reason;
}

void cadhost_end_run(int status, const std::string &reason)
{
    HostState &s = host_state();
    // The first nonzero status is kept, so a follow-up error cannot hide the original reason. The
    // later call is not recorded either.
    if (s.run_end != 0)
        return;
    s.run_end = status;
    s.run_end_reason = reason;
    record("error", reason);
}

// -- inspection --

const Drawing &cadhost_drawing()
{
    return host_state().drawing;
}

const HostLayer *cadhost_find_layer(const std::wstring &name)
{
    return find_layer(name);
}

const HostBlock *cadhost_find_block(const std::wstring &name)
{
    return find_block(name);
}

// An empty type or layer matches everything. The parts of an INSERT are left out, so an INSERT
// with attributes counts once. The result points into the drawing and holds no copies, so use it
// before the drawing is changed or replaced.
std::vector<const HostEntity *> cadhost_entities(const std::wstring &type, const std::wstring &layer)
{
    std::vector<const HostEntity *> out;
    for (const HostEntity &e : host_state().drawing.entities) {
        if (e.deleted || e.owner != 0)
            continue;
        if (!type.empty() && !same_name(e.type, type))
            continue;
        if (!layer.empty() && !same_name(entity_layer(e), layer))
            continue;
        out.push_back(&e);
    }
    return out;
}

const std::vector<ProgressRecord> &cadhost_progress_bars()
{
    return host_state().bars;
}

std::size_t cadhost_open_selection_sets()
{
    return host_state().selections.size();
}

int cadhost_double_click_time()
{
    return host_state().double_click_time;
}

// -- transcript --

const std::vector<std::string> &cadhost_transcript()
{
    return host_state().transcript;
}

void cadhost_clear_transcript()
{
    host_state().transcript.clear();
}

bool cadhost_write_transcript(const std::string &path)
{
    // Binary mode keeps the line ends as a single \n on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string &line : host_state().transcript)
        out << line << '\n';
    // Flushed before the stream is tested, so a write that fails late still gives false, as does a
    // file that could not be opened.
    out.flush();
    return static_cast<bool>(out);
}
