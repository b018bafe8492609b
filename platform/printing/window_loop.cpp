// platform/printing/window_loop.cpp — window records, synchronous sends and
// the loop that paints, closes and quits.
#include "platform/printing/window_loop.h"

#include <memory>
#include <string>
#include <vector>

// Runs windows as plain records: a program registers a class, creates a window from it, then
// alternates get_message and dispatch_message. A window takes its procedure from its class, and
// messages reach it as direct calls, with no queue in between. get_message derives the next
// message from the window flags and the quit flag, so handlers steer the loop by changing those.
// This state is file-wide and lasts until reset_windows.
struct Window {
    std::string title;
    WindowProcedure procedure = nullptr;
    bool shown = false;
    bool needs_paint = true;
    bool destroyed = false;
};

namespace {

struct RegisteredClass {
    std::string name;
    WindowProcedure procedure;
};

std::vector<RegisteredClass> classes;
std::vector<std::unique_ptr<Window>> windows;   // kept after destruction, so handles stay valid
bool quit_posted = false;
int quit_value = 0;

}  // namespace

bool register_class(const WindowClass &window_class)
{
    if (!window_class.class_name || !window_class.procedure)
        return false;
    for (const RegisteredClass &c : classes)
        if (c.name == window_class.class_name)
            return false;
    classes.push_back({window_class.class_name, window_class.procedure});
    return true;
}

WindowHandle create_window(const char *class_name, const char *title, std::uint32_t style, int, int, int, int)
{
    for (const RegisteredClass &c : classes) {
        if (c.name != class_name)
            continue;
        auto w = std::make_unique<Window>();
        w->title = title ? title : "";
        w->procedure = c.procedure;
        w->shown = (style & WS_VISIBLE) != 0;
        Window *handle = w.get();
        // Stored before create is sent, so the handler can already use the handle. The handle
        // points at the heap object, not the vector slot, and survives growth of the vector when a
        // handler creates more windows.
        windows.push_back(std::move(w));
        send_message(handle, WindowMessage::create);
        return handle;
    }
    return nullptr;
}

bool show_window(WindowHandle window, int)
{
    if (!window || window->destroyed)
        return false;
    bool was = window->shown;
    window->shown = true;
    return was;
}

// Leaves the flag to the procedure: one that does not validate gets paint again from get_message.
void update_window(WindowHandle window)
{
    if (window && !window->destroyed && window->shown && window->needs_paint)
        send_message(window, WindowMessage::paint);
}

void validate_window(WindowHandle window)
{
    if (window)
        window->needs_paint = false;
}

std::intptr_t send_message(WindowHandle window, WindowMessage message)
{
    if (!window || window->destroyed)
        return 0;
    return window->procedure(window, message);
}

bool destroy_window(WindowHandle window)
{
    if (!window || window->destroyed)
        return false;
    // The flag is set after this call, so the procedure can still send messages to its window
    // during destroy.
    window->procedure(window, WindowMessage::destroy);
    window->destroyed = true;
    return true;
}

std::intptr_t default_window_procedure(WindowHandle window, WindowMessage message)
{
    if (message == WindowMessage::close)
        destroy_window(window);
    else if (message == WindowMessage::paint)
        validate_window(window);
    return 0;
}

void post_quit_message(int code)
{
    quit_posted = true;
    quit_value = code;
}

// A posted quit beats pending paints, and paints beat closing. One visible window yields paint,
// then close; once the default procedure has destroyed it, the result is false.
bool get_message(Message &message)
{
    if (quit_posted)
        return false;
    for (auto &w : windows) {
        if (!w->destroyed && w->shown && w->needs_paint) {
            w->needs_paint = false;   // one paint per invalidation, also for a handler that does not validate
            message = {w.get(), WindowMessage::paint};
            return true;
        }
    }
    for (auto &w : windows) {
        if (!w->destroyed) {   // nothing left to do: the user closes the window
            message = {w.get(), WindowMessage::close};
            return true;
        }
    }
    return false;
}

int quit_code()
{
    return quit_value;
}

void translate_message(const Message &)
{
}

std::intptr_t dispatch_message(const Message &message)
{
    return send_message(message.window, message.message);
}

const char *window_title(WindowHandle window)
{
    return window ? window->title.c_str() : "";
}

// Also frees the records of destroyed windows, so earlier handles and title pointers must not be
// used afterwards.
void reset_windows()
{
    classes.clear();
    windows.clear();
    quit_posted = false;
    quit_value = 0;
}
