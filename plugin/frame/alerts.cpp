// plugin/frame/alerts.cpp — the message alone in the host's alert box.
#include "plugin/frame/alerts.h"

#include "plugin/frame/host_utilities.h"
#include "platform/desktop/message_box.h"

// Shows the plug-in's messages: the two alert routines widen the text for the host's alert box,
// the third opens a desktop box, and all three take null as empty text.
void alert_error(const char *message, const char *)
{
    std::wstring text;
    to_wide(text, message ? message : "");
    host_alert(text.c_str());
}

void alert_message(const char *message, int)
{
    std::wstring text;
    to_wide(text, message ? message : "");
    host_alert(text.c_str());
}

void shared_message_box(const char *text)
{
    desktop_message_box(0, text ? text : "", "", kMbOk);
}
