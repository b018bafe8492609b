// platform/desktop/dialog_items.h — what the dialog loop and the canvases
// share inside the desktop stand-in (not part of its interface): the
// windows of a dialog's controls and the drawing objects still alive.
//
// The window of control id of dialog d is d x 65536 + id, far above the
// host's own windows (the main window 1, progress bars from 2 on).
#pragma once

#include <cstdint>
#include <string>

#include "platform/cadhost/data_list.h"

using DialogHandle = std::int64_t;

constexpr std::int64_t kItemWindowFactor = 65536;

struct DialogItemInfo {
    std::string dialog_name;   // the template's name
    int id = 0;
    int width = 0, height = 0;   // client size, pixels
};

// The control behind an item window of an open dialog; false otherwise.
bool dialog_item_info(WindowHandle window, DialogItemInfo &info);

// Drawing objects made and not yet deleted (stock objects not counted).
long canvas_live_objects();
// Drops the canvases of a dialog that closes.
void canvas_dialog_closed(DialogHandle dialog);
