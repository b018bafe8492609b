// plugin/frame/alerts.cpp — the message alone in the host's alert box.
#include "plugin/frame/alerts.h"

#include "plugin/frame/host_utilities.h"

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
