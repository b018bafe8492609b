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
int host_command(const std::vector<CommandToken> &tokens);
