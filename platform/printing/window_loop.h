// platform/printing/window_loop.h — windows without a screen and their
// message loop.
//
// A window exists only as a record with its procedure.  Creating it sends
// create; updating a shown window sends paint while it needs painting; the
// loop delivers a pending paint, and when nothing is pending it closes the
// first live window, as a user would, so that a program always ends:
// close (the default procedure destroys the window), destroy, and the quit
// message ends the loop.  Destroying a destroyed window does nothing.
#pragma once

#include <cstdint>

struct Window;
using WindowHandle = Window *;

enum class WindowMessage { create, paint, close, destroy };

using WindowProcedure = std::intptr_t (*)(WindowHandle window, WindowMessage message);

// Class styles, as a program asks for them (recorded, no effect here).
constexpr std::uint32_t CS_HREDRAW = 0x2, CS_VREDRAW = 0x1;
// Window styles.
constexpr std::uint32_t WS_CAPTION = 0x00C00000, WS_VISIBLE = 0x10000000;
constexpr int CW_USEDEFAULT = -2147483647 - 1;

struct WindowClass {
    std::uint32_t style = 0;
    WindowProcedure procedure = nullptr;
    const char *cursor = nullptr;          // "arrow"
    const char *background = nullptr;      // "white"
    const char *menu_name = nullptr;
    const char *class_name = nullptr;
};

struct Message {
    WindowHandle window = nullptr;
    WindowMessage message = WindowMessage::paint;
};

// False when the class exists already or has no name or procedure.
bool register_class(const WindowClass &window_class);

// A new window of a registered class (create is sent before it returns), or
// nullptr for an unknown class.
WindowHandle create_window(const char *class_name, const char *title, std::uint32_t style, int x, int y, int width,
                           int height);

bool show_window(WindowHandle window, int show_mode);

// Sends paint when the shown window needs painting.
void update_window(WindowHandle window);

// The window no longer needs painting (what a paint handler does).
void validate_window(WindowHandle window);

// Calls the window's procedure; 0 for a destroyed window.
std::intptr_t send_message(WindowHandle window, WindowMessage message);

// Sends destroy and marks the window destroyed; false when it was already.
bool destroy_window(WindowHandle window);

// close destroys the window, paint validates it, others do nothing.
std::intptr_t default_window_procedure(WindowHandle window, WindowMessage message);

// Ends the loop with the code once the current message is handled.
void post_quit_message(int code);

// The next message; false when the quit message is reached (or no window is
// left), quit_code then holds its code.
bool get_message(Message &message);
int quit_code();
void translate_message(const Message &message);
std::intptr_t dispatch_message(const Message &message);

// The window's title; "" for none.
const char *window_title(WindowHandle window);

// Forgets every class and window (for tests that run several loops).
void reset_windows();
