// platform/desktop/message_box.h — message boxes of the plug-in's desktop.
//
// A box is answered OK at once: it records one transcript line
//   box owner <window> flags 0x<hex> "<caption>" <text>
// and returns kIdOk.  Flags are the usual message-box bits; only their value
// is recorded.
#pragma once

#include <string>

#include "platform/cadhost/data_list.h"

constexpr unsigned kMbOk = 0x0;
constexpr unsigned kMbIconError = 0x10;
constexpr unsigned kMbIconWarning = 0x30;
constexpr unsigned kMbIconInformation = 0x40;
constexpr unsigned kMbTaskModal = 0x2000;

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

int desktop_message_box(WindowHandle owner, const std::string &text, const std::string &caption, unsigned flags);
