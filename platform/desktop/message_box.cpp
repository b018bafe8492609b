// platform/desktop/message_box.cpp — message boxes recorded and answered OK.
#include "platform/desktop/message_box.h"

#include <cstdio>

#include "platform/cadhost/desktop_answers.h"

// Formats the owner and flags, both bounded in length, in a fixed buffer, and joins the caption
// and text, of any length, as strings.
int desktop_message_box(WindowHandle owner, const std::string &text, const std::string &caption, unsigned flags)
{
    char head[64];
    std::snprintf(head, sizeof head, "owner %lld flags 0x%x ", static_cast<long long>(owner), flags);
    cadhost_record("box", head + ("\"" + caption + "\" ") + text);
    return kIdOk;
}
