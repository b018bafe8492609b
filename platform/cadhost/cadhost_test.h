// platform/cadhost/cadhost_test.h — the side of the CAD host that the runner
// and the tests use: set-up, the scripted answers and refusals, inspection
// of the drawing and the transcript, and the output files.
//
// The transcript holds one line per event, "<kind> <text>", with line
// breaks, tabs and backslashes of the text escaped (\n, \r, \t, \\).  Kinds:
// message, returned, status, step, app, register, docmgr, result, fail,
// print, alert, prompt, answer, command, variable, layer, entity, selection,
// progress, box, dialog, canvas, note, error, exit (docs/platform.md).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/cadhost/cadhost.h"

// -- the drawing --
struct HostLayer {
    std::wstring name;
    int colour = 7;                        // 1-7 or 253
    std::wstring linetype = L"CONTINUOUS";
    bool on = true;
};

struct HostBlock {
    std::wstring name;
    HostPoint base;
    int flags = 0;
    std::vector<DataList> entities;   // LINE and ATTDEF lists, without -1
};

struct HostEntity {
    EntityName id = 0;
    std::wstring type;     // "LINE", "CIRCLE", "ARC", "LWPOLYLINE", "INSERT", "ATTRIB", "SEQEND"
    DataList data;         // its groups from 0 on, without -1; always holds 0 and 8
    EntityName owner = 0;  // ATTRIB and SEQEND: their INSERT
    bool deleted = false;
};

// The entity's layer (group 8).
std::wstring entity_layer(const HostEntity &entity);

struct Drawing {
    std::vector<HostEntity> entities;   // entity id k at index k - 1, deleted ones kept
    std::vector<HostLayer> layers;      // "0" first
    std::vector<HostBlock> blocks;
    std::map<std::wstring, DataItem> variables;   // upper-case names
    std::vector<EntityName> previous;              // the previous selection set
};

// The drawing the host holds now.
const Drawing &cadhost_drawing();
const HostLayer *cadhost_find_layer(const std::wstring &name);
const HostBlock *cadhost_find_block(const std::wstring &name);
// The live entities of a layer of the given type ("" any), in creation
// order, top-level ones only.
std::vector<const HostEntity *> cadhost_entities(const std::wstring &type, const std::wstring &layer);

// -- set-up --
// A fresh host: a new drawing, no registrations, no transcript, no answers,
// no scripted refusals, the main window, nothing open.
void cadhost_reset();
// A new drawing (default variables, layer "0"); the registrations of the old
// drawing lapse.  The transcript and the plug-in state stay.
void cadhost_new_drawing();
void cadhost_set_app_path(const std::wstring &path);
// The handle the host passes to the plug-in's entry.
void *cadhost_application();

// -- scripted behaviour --
// The next registration round refuses code (-1: none).
void cadhost_refuse_registration(int code);
// For the next invocation only: the document manager's query answers no and
// its restoring operation returns result.
void cadhost_docmgr_answer_no(int result);
// Sets a variable without the plug-in's restrictions (a value of the
// variable's kind; "SCREENSIZE", "VIEWCTR" points, "CLAYER" an existing
// layer).  RTNORM or RTERROR.
int cadhost_set_variable(const std::wstring &name, const DataItem &value);
// Sets a LISP symbol (kind None: the symbol holds no value).
void cadhost_set_symbol(const std::wstring &name, const DataItem &value);
// Makes an entity, or an entity sequence, as the plug-in would; refusals are
// recorded.  RTNORM or the refusal's status.
int cadhost_draw(const DataList &list);
// Makes or changes a layer directly.
void cadhost_draw_layer(const HostLayer &layer);

// The next read of a polyline object fails at the step named: taking an
// entity's object id, opening it, reading a vertex or segment (point, kind
// or arc) of it, or its extents.  The fault is used up by the failing call.
enum class ObjectReadFault { ObjectId, Open, Segment, Extents };
void cadhost_fail_next_object_read(ObjectReadFault fault);

// -- answers of the prompts of one invocation --
struct ScriptAnswer {
    std::string kind;                  // "enter", "esc", "text", "point", "kw", "select", "unselect",
                                       // "dlg", "file", "files", "cancel", "boundary"
                                       // ("boundary" gives "_BOUNDARY" its outline)
    std::vector<std::wstring> words;   // the answer's words after its kind
    std::wstring guard;                // text that must occur in the prompt ("" none)
    int line = 0;                      // script line
};
void cadhost_push_answer(const ScriptAnswer &answer);
std::size_t cadhost_answers_left();

// -- invocations --
// Starts an invocation of code (message 5 follows): the LISP result is
// cleared and a document-manager refusal stays armed for it.
void cadhost_begin_invocation(int code);
// Ends it: reports and closes progress bars and selection sets left open,
// records the LISP result, and disarms the document manager.
void cadhost_end_invocation();
// Starts a registration round (message 3 follows).
void cadhost_begin_registration();
void cadhost_end_registration();

struct LispResult {
    enum Kind { Unset, Void, None, Integer } kind = Unset;
    int value = 0;
};
LispResult cadhost_lisp_result();
// The code registered for name in the current drawing (ignoring case), or -1.
int cadhost_registered_code(const std::wstring &name);
// The registrations of the current drawing in the order made.
std::vector<std::pair<int, std::wstring>> cadhost_registrations();

// -- how the run stands --
// 0 running; 3 a prompt found no answer; 4 a wrong item, a failed guard or a
// refused command.  The first reason is kept.
int cadhost_run_end();
const std::string &cadhost_run_end_reason();
void cadhost_end_run(int status, const std::string &reason);
// Called once when the run ends inside an invocation (the runner writes its
// outputs and exits there, so that a plug-in that asks again after ESC
// cannot loop); nullptr: none, the prompts then answer RTCAN.
using RunEndHook = void (*)(int status);
void cadhost_set_run_end_hook(RunEndHook hook);

// -- inspection --
struct ProgressRecord {
    WindowHandle bar = 0;
    HostRect rect;               // as created, in the parent's client area
    int low = 0, high = 100, step = 10;
    int steps = 0;               // step calls
    int position = 0;
    bool open = true;
};
// Every progress bar created since the reset, in creation order.
const std::vector<ProgressRecord> &cadhost_progress_bars();
std::size_t cadhost_open_selection_sets();
int cadhost_double_click_time();

// -- transcript and outputs --
const std::vector<std::string> &cadhost_transcript();
void cadhost_clear_transcript();
// Adds a line "<kind> <text>" (text UTF-8, escaped here).
void cadhost_record(const char *kind, const std::string &text);
// The escaped form of a text in transcript lines.
std::string cadhost_escape(const std::string &text);
// Write the transcript (one line each, LF), the drawing as DXF, as SVG;
// false when the file cannot be written.
bool cadhost_write_transcript(const std::string &path);
bool cadhost_write_dxf(const std::string &path);
bool cadhost_write_svg(const std::string &path);
