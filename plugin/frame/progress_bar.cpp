// plugin/frame/progress_bar.cpp — the progress bar along the bottom of the
// host's main window.
//
// As tall as a horizontal scroll bar, as wide as the window's client area,
// range 0 to 100 and step 1; a caller steps it once per hundredth of its
// items, so that one pass moves it from 0 to 100.
#include "plugin/frame/host_utilities.h"

#include "plugin/frame/plugin_state.h"

WindowHandle progress_open(WindowHandle parent)
{
    HostRect client;
    if (!host_client_rect(parent, client))
        return 0;
    const int height = host_scroll_bar_height();
    const WindowHandle bar = host_progress_create(parent, client.left, client.bottom - height,
                                                  client.right - client.left, height, plugin_state.module);
    host_progress_set_range(bar, 0, 100);
    host_progress_set_step(bar, 1);
    return bar;
}

void progress_step(WindowHandle bar)
{
    host_progress_step(bar);
}

void progress_close(WindowHandle bar)
{
    host_progress_destroy(bar);
}

long progress_interval(long n)
{
    return n < 100 ? 1 : n / 100;
}
