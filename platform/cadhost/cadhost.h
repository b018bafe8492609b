// platform/cadhost/cadhost.h — what the CAD host offers its plug-in.
//
// libcadhost.so stands in for the CAD program that loads the plug-in: one
// drawing at a time, a LISP function table, prompts answered from a script,
// host commands, system variables, selection sets, progress bars and the
// document manager.  Every call is deterministic and what changes is
// recorded in the transcript (cadhost_test.h).  Texts cross as wide strings;
// layer, block and variable names compare ignoring case.
//
// Status codes are the host's: RTNORM success, RTERROR failure, RTCAN a
// cancelled prompt, RTKWORD a keyword (and a completed block definition).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cadhost/data_list.h"

constexpr int RTNORM = 5100;
constexpr int RTNONE = 5000;
constexpr int RTERROR = -5001;
constexpr int RTCAN = -5002;
constexpr int RTREJ = -5003;
constexpr int RTKWORD = -5005;

// The interface version the plug-in and the runner must agree on
// (plugin_api_version).
constexpr int kCadhostApiVersion = 1;

// Entry messages the host sends to the plug-in.
constexpr int kMessageInitApp = 1;       // the application is initialised
constexpr int kMessageLoadDrawing = 3;   // a drawing has been loaded or created
constexpr int kMessageInvoke = 5;        // a registered function is invoked

// The plug-in's exported entry, as the host calls it.
using PluginEntryFunction = int (*)(int message, void *application);

// -- application --
void host_unlock_application(void *application);
void host_register_mdi_aware(void *application);
// The path of the loaded application: the plug-in library's own absolute
// path unless the runner set another.
int host_get_app_name(std::wstring &path);
// The module loaded from path (a narrow path), or 0 when none is.
ModuleHandle host_module_handle(const char *path);

// -- LISP functions --
// Registers name under code for the current drawing; RTNORM, or RTERROR when
// the host refuses it.
int host_defun(const wchar_t *name, int code);
// The code of the function being invoked (message 5).
int host_get_funcode();
// The value the invoked function hands back to LISP.
int host_ret_void();
int host_ret_none();
int host_ret_int(int value);
// A failure line of the invoked function (shown on the command line).
void host_fail(const wchar_t *text);
// Text printed on the command line.
void host_print(const wchar_t *text);
// The host's alert box (modal, answered OK).
int host_alert(const wchar_t *text);
// The value of a LISP symbol: RTNORM with value (kind None when the symbol
// holds no value or was never set).
int host_get_sym(const wchar_t *name, DataItem &value);

// -- prompts --
// A text typed at prompt; blanks allowed only when allow_blanks is nonzero.
// RTNORM with the text ("" for Enter), RTCAN for ESC.  A prompt that finds
// no answer, or an answer of another kind, ends the run (cadhost_test.h) and
// returns RTCAN.
int host_get_string(int allow_blanks, const wchar_t *prompt, std::wstring &text);

// Arms the next point prompt: flags kNoEmptyInput bars an empty answer,
// keywords is a blank-separated list of the words it takes besides a point
// (nullptr or "" for none).  The next prompt of any kind disarms it.  RTNORM.
constexpr int kNoEmptyInput = 1;
int host_initget(int flags, const wchar_t *keywords);
// A point picked at prompt, with a rubber band from base when one is given.
// RTNORM with the point (z = 0 when the answer gives none), RTNONE for
// Enter, RTCAN for ESC, RTKWORD for an armed keyword (host_get_input hands
// it out).  A word that is not armed, or Enter where empty input is barred,
// is refused and the prompt repeats.
int host_get_point(const HostPoint *base, const wchar_t *prompt, HostPoint &point);
// The keyword of the last prompt, as armed: RTNORM, or RTERROR when that
// prompt answered no keyword.
int host_get_input(std::wstring &keyword);

// -- windows --
struct HostRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
WindowHandle host_main_window();
// The client rectangle of a window; false for an unknown window.
bool host_client_rect(WindowHandle window, HostRect &rect);
// The rectangle of the main window on the screen, (0, 0)-(1024, 768); false
// for another window.
bool host_window_rect(WindowHandle window, HostRect &rect);
// The height of a horizontal scroll bar's arrow, the system's standard bar
// height (17 pixels).
int host_scroll_bar_height();
int host_double_click_time();
void host_set_double_click_time(int milliseconds);

// -- progress bars (children of a host window, range and step as set) --
WindowHandle host_progress_create(WindowHandle parent, int x, int y, int width, int height, ModuleHandle instance);
void host_progress_set_range(WindowHandle bar, int low, int high);
void host_progress_set_step(WindowHandle bar, int step);
void host_progress_step(WindowHandle bar);
void host_progress_destroy(WindowHandle bar);

// -- document manager --
// The operation before a command (its result means nothing).
void host_docmgr_before_command();
// The yes/no query after a command.
bool host_docmgr_query();
// The restoring operation after a "no": 0 success, 335 invalid context, or
// another error status.
int host_docmgr_restore();

// -- system variables --
// RTNORM with the value, RTERROR for an unknown name.
int host_get_var(const wchar_t *name, DataItem &value);
// RTNORM, or RTERROR for a name the plug-in may not set or a value of the
// wrong kind.  The plug-in may set the drawing aids (ORTHOMODE, GRIDMODE,
// SNAPMODE, OSMODE, AUTOSNAP) and CMDECHO.
int host_set_var(const wchar_t *name, const DataItem &value);

// -- entities and tables --
int host_ent_make(const DataList &list);
// The data list of an entity: (-1 name) (0 type) (8 layer) and its groups.
int host_ent_get(EntityName entity, DataList &list);
// The entity after entity in creation order, sub-entities (ATTRIB, SEQEND)
// included; entity 0 gives the first.  RTERROR after the last.
int host_ent_next(EntityName entity, EntityName &next);
int host_ent_mod(const DataList &list);
int host_ent_del(EntityName entity);
// The entry of table "LAYER" or "BLOCK"; RTNORM with its list, else RTERROR.
int host_tbl_search(const wchar_t *table, const wchar_t *name, DataList &entry);

// -- drawing objects: lightweight polylines and their circular arcs --
// An entity's object is named by an id and opened for reading; what an open
// LWPOLYLINE holds is read vertex by vertex.  Segment k of a polyline runs
// from vertex k to vertex k + 1 (0-based; the last one of a closed polyline
// back to vertex 0).  A segment of bulge b is an arc of sweep 4·atan|b|:
// normal +z for b > 0, -z for b < 0, reference vector from the centre to
// its start, start angle 0 and end angle the sweep, measured in the arc's
// own turning sense.  An object left open by a call is reported and closed
// when the call returns; an open object cannot be deleted.
using ObjectId = std::int64_t;       // 0 = none
using ObjectHandle = std::int64_t;   // an object open for reading; 0 = none

enum class SegmentKind { Line, Arc, Other };   // Other: zero length, or after the last vertex of an open one

struct HostCircularArc {
    HostPoint centre;
    double radius = 0.0;
    double start_angle = 0.0;   // radians from the reference vector, in the arc's own sense
    double end_angle = 0.0;
    HostPoint normal;           // (0, 0, 1) counter-clockwise, (0, 0, -1) clockwise
    HostPoint reference;        // from the centre to the start point
};

// The id of a live top-level entity; RTERROR for none.
int host_get_object_id(EntityName entity, ObjectId &id);
// Opens the object for reading; RTERROR when it no longer exists.
int host_open_object(ObjectId id, ObjectHandle &object);
int host_close_object(ObjectHandle object);
// The entity type of an open object ("LWPOLYLINE", "LINE", ...), "" for none.
std::wstring host_object_type(ObjectHandle object);
// Of an open LWPOLYLINE; RTERROR for another object or a vertex that it does
// not have (and for an arc read of a segment that is no arc).
int host_polyline_is_closed(ObjectHandle object, bool &closed);
int host_polyline_vertex_count(ObjectHandle object, int &count);
int host_polyline_point(ObjectHandle object, int vertex, HostPoint &point);
int host_polyline_segment_kind(ObjectHandle object, int vertex, SegmentKind &kind);
int host_polyline_arc(ObjectHandle object, int vertex, HostCircularArc &arc);
// The exact extents of an open object in the plane (arcs by their extreme
// points), z = 0; RTERROR for an object without parts.
int host_object_extents(ObjectHandle object, HostPoint &min, HostPoint &max);

// -- selection sets --
// mode "_X" whole drawing, "_C" crossing window (2 points), "_W" window (2
// points), "_F" open fence (2 or more points), "_P" previous set.  filter
// may be nullptr.  RTNORM with a new set, RTERROR when nothing is selected.
int host_ssget(const wchar_t *mode, const std::vector<HostPoint> &points, const DataList *filter,
               SelectionName &set);
// The user's own selection: picks add to the set at add_prompt and remove
// from it at remove_prompt until Enter, in the order picked, each through
// filter (may be nullptr).  RTNORM with a new set (the previous set from
// now on), RTERROR when it ends empty, RTCAN for ESC.
int host_ssget_interactive(const wchar_t *add_prompt, const wchar_t *remove_prompt, const DataList *filter,
                           SelectionName &set);
int host_sslength(SelectionName set, long &length);
int host_ssname(SelectionName set, long index, EntityName &entity);
int host_ssfree(SelectionName set);

// -- host commands --
struct CommandToken {
    enum Kind { Text, Point2, Point3, Real, Integer, Pause };
    Kind kind = Text;
    std::wstring text;
    HostPoint point;
    double real = 0.0;
    int integer = 0;
};
CommandToken cmd_text(const std::wstring &text);
CommandToken cmd_point2(double x, double y);
CommandToken cmd_point3(double x, double y, double z);
CommandToken cmd_real(double value);
CommandToken cmd_int(int value);
CommandToken cmd_pause();
// Runs the tokens as typed at the command line; RTNORM, RTERROR when a
// command fails or is refused, RTCAN when a pause is answered with ESC.
// Besides "_LAYER", "_REDRAW", "_ZOOM" and "_STRETCH" (docs/platform.md):
// "_BOUNDARY" "_A" "_B" "_N" "_P" "" "" point "" traces the closed outline
// around the point (a point or its text "x,y") among the LINEs, ARCs,
// CIRCLEs and LWPOLYLINEs of the previous selection set and draws it as a
// closed LWPOLYLINE on the current layer, with one more per island inside
// it (none when no closed area surrounds the point); "_ARC" "_CE" centre
// start "_A" degrees draws an ARC on the current layer from start about
// centre by the included angle (negative: clockwise).
int host_command(const std::vector<CommandToken> &tokens);
