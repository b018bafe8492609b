// platform/cadhost/application.cpp — the host calls around the plug-in's
// functions: application registration, the LISP function table and results,
// command-line output and alerts, symbols, the main window, progress bars,
// the double-click time and the document manager.
#include <climits>
#include <cstdlib>

#include "platform/cadhost/host_state.h"
#include "platform/module_path.h"
#include "platform/utf8_text.h"

namespace {

// Stands in for the CAD host inside the process: the calls read or change the one object behind
// host_state(), and visible actions such as prints, alerts and registrations become log lines
// through record. Windows are only numbers, either the fixed main window or a progress bar, and a
// bar must be created before range, step or destroy calls on its handle have an effect. The
// answers for refusals, symbols and the document manager are read from the same state, so whoever
// fills it decides how the host behaves.
constexpr WindowHandle kMainWindow = 1;
constexpr HostRect kMainClient = {0, 0, 1024, 768};
constexpr int kScrollBarHeight = 17;
constexpr ModuleHandle kApplicationModule = 1;

// Closed bars stay in the list but are not found here, so late calls on a destroyed handle do
// nothing. The pointer refers into the list; use it before another bar is added.
ProgressRecord *open_bar(WindowHandle bar)
{
    for (ProgressRecord &b : host_state().bars)
        if (b.bar == bar && b.open)
            return &b;
    return nullptr;
}

std::string canonical(const std::string &path)
{
    // Given a null buffer, realpath allocates the result, which is why it is freed below. It fails
    // for a path that does not exist, and such a path is then compared as written.
    char *real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string s = real;
    std::free(real);
    return s;
}

} // namespace

// -- application --

void host_unlock_application(void *)
{
    record("app", "unlock");
}

void host_register_mdi_aware(void *)
{
    record("app", "mdi-aware");
}

int host_get_app_name(std::wstring &path)
{
    HostState &s = host_state();
    // A path already set in the state wins; otherwise the program's own path is looked up once and
    // kept.
    if (!s.app_path_set) {
        // Statically linked into a program: the program file is the application.
        s.app_path = utf8_to_wide(platform_executable_path());
        s.app_path_set = true;
    }
    path = s.app_path;
    return RTNORM;
}

ModuleHandle host_module_handle(const char *path)
{
    std::wstring app;
    host_get_app_name(app);
    if (!path)
        return 0;
    // Both sides are resolved first, so a relative path or a symbolic link to the program also
    // matches. Any other file gives 0.
    return canonical(path) == canonical(wide_to_utf8(app)) ? kApplicationModule : 0;
}

// -- LISP functions --

int host_defun(const wchar_t *name, int code)
{
    HostState &s = host_state();
    const std::wstring n = name ? name : L"";
    // Tested before the table is touched, so a refusal leaves an earlier registration of the same
    // name in place.
    if (code == s.refuse_code) {
        record("register", std::to_string(code) + " " + narrow(n) + " refused");
        return RTERROR;
    }
    // A name keeps one entry: registering it with code 3 and then with 7 leaves only 7.
    for (auto &r : s.registrations) {
        if (same_name(r.second, n)) {
            r.first = code;
            record("register", std::to_string(code) + " " + narrow(n));
            return RTNORM;
        }
    }
    s.registrations.emplace_back(code, n);
    record("register", std::to_string(code) + " " + narrow(n));
    return RTNORM;
}

int host_get_funcode()
{
    return host_state().funcode;
}

int host_ret_void()
{
    // The host_ret_ functions share this one slot, so the last call decides the result.
    host_state().result = {LispResult::Void, 0};
    return RTNORM;
}

int host_ret_none()
{
    host_state().result = {LispResult::None, 0};
    return RTNORM;
}

int host_ret_int(int value)
{
    host_state().result = {LispResult::Integer, value};
    return RTNORM;
}

void host_fail(const wchar_t *text)
{
    record("fail", narrow(text ? text : L""));
}

void host_print(const wchar_t *text)
{
    record("print", narrow(text ? text : L""));
}

int host_alert(const wchar_t *text)
{
    record("alert", narrow(text ? text : L""));
    return RTNORM;
}

int host_get_sym(const wchar_t *name, DataItem &value)
{
    auto &symbols = host_state().symbols;
    // The lookup uses the upper-case name, so the table's keys must be upper case too. Success is
    // returned even for an unset symbol; callers must inspect the value.
    auto it = symbols.find(upper_name(name ? name : L""));
    if (it == symbols.end()) {
        value = DataItem{};   // an unset symbol holds nil
        return RTNORM;
    }
    value = it->second;
    return RTNORM;
}

// -- windows --

WindowHandle host_main_window()
{
    return kMainWindow;
}

bool host_client_rect(WindowHandle window, HostRect &rect)
{
    if (window == kMainWindow) {
        rect = kMainClient;
        return true;
    }
    if (const ProgressRecord *b = open_bar(window)) {
        // Client coordinates start at 0,0: a bar at (10,20) of size 200x15 gives {0, 0, 200, 15}.
        rect = {0, 0, b->rect.right - b->rect.left, b->rect.bottom - b->rect.top};
        return true;
    }
    return false;
}

bool host_window_rect(WindowHandle window, HostRect &rect)
{
    // Unlike the client rectangle, this is not available for progress bars; rect is then left
    // unchanged.
    if (window != kMainWindow)
        return false;
    rect = kMainClient;
    return true;
}

int host_scroll_bar_height()
{
    return kScrollBarHeight;
}

int host_double_click_time()
{
    return host_state().double_click_time;
}

void host_set_double_click_time(int milliseconds)
{
    host_state().double_click_time = milliseconds;
    record("app", "double-click time " + std::to_string(milliseconds));
}

// -- progress bars --

WindowHandle host_progress_create(WindowHandle parent, int x, int y, int width, int height, ModuleHandle instance)
{
    HostRect parent_rect;
    // An open bar also passes as a parent, because host_client_rect accepts it.
    if (!host_client_rect(parent, parent_rect) || width <= 0 || height <= 0) {
        record("progress", "refused: no parent window or no size");
        return 0;
    }
    HostState &s = host_state();
    ProgressRecord b;
    b.bar = s.next_window++;
    b.rect = {x, y, x + width, y + height};
    s.bars.push_back(b);
    record("progress", "open " + std::to_string(b.bar) + " at (" + std::to_string(x) + "," + std::to_string(y) +
                           ") size " + std::to_string(width) + "x" + std::to_string(height) +
                           (instance ? "" : " without instance"));
    return b.bar;
}

void host_progress_set_range(WindowHandle bar, int low, int high)
{
    if (ProgressRecord *b = open_bar(bar)) {
        b->low = low;
        b->high = high;
        // A new range rewinds the bar, so setting it midway loses the progress shown, though not
        // the step count.
        b->position = low;
    }
}

void host_progress_set_step(WindowHandle bar, int step)
{
    if (ProgressRecord *b = open_bar(bar))
        b->step = step;
}

void host_progress_step(WindowHandle bar)
{
    if (ProgressRecord *b = open_bar(bar)) {
        ++b->steps;
        // Past the end the bar starts over from the beginning.
        b->position += b->step;
        // With range 0 to 100 and step 30, position 90 becomes 120 and wraps to 20. Landing
        // exactly on the upper end does not wrap.
        if (b->position > b->high)
            b->position = b->low + (b->position - b->high);
    }
}

void host_progress_destroy(WindowHandle bar)
{
    if (ProgressRecord *b = open_bar(bar)) {
        // The record is only marked closed, so its range and step count remain readable; a second
        // destroy logs nothing.
        b->open = false;
        record("progress", "close " + std::to_string(bar) + " after " + std::to_string(b->steps) + " steps");
    }
}

// -- document manager --

void host_docmgr_before_command()
{
    record("docmgr", "before");
}

bool host_docmgr_query()
{
    const bool no = host_state().docmgr_no;
    record("docmgr", no ? "query no" : "query yes");
    return !no;
}

int host_docmgr_restore()
{
    const int result = host_state().docmgr_result;
    record("docmgr", "restore " + std::to_string(result));
    return result;
}
