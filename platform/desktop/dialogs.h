// platform/desktop/dialogs.h — modal dialogs of the plug-in's desktop: a
// template of controls run by the plug-in's own dialog procedure, answered
// from the script.
//
// desktop_dialog_box sends kDialogInit to the procedure (a nonzero answer
// gives the focus to the first push button, list box or radio button of the
// template; 0 keeps the focus the procedure set), then kDialogPaint once as
// the dialog is shown, then takes the invocation's answers
// "dlg TEMPLATE [pick ID] ok|cancel|dblclick" until the procedure ends the
// dialog:
//   - pick ID in a dialog with a list box selects the line whose text is ID
//     (else, when ID is a number n of a line, line n) and notifies
//     kListSelectionChange; in a dialog without one it clicks the push or
//     radio button of id ID (radio buttons are checked by the procedure,
//     not by the click);
//   - ok and cancel click buttons 1 and 2, dblclick double-clicks the list
//     box (its selected line).
// Transcript lines: on opening "dialog <name> "<caption>" owner <w> at X,Y
// size WxH" (pixels; a dialog unit is 2 pixels, the dialog centred in the
// 1024 x 768 main window), "dialog <name> moved to X,Y size WxH" when the
// procedure places it, before each answer one line per list box
// "dialog <name> list <id> selected <line, 1-based; 0 none>: "<line>" ...",
// in a dialog with radio buttons "dialog <name> checked <id> ..." (or
// "checked none"), and the focus "dialog <name> focus <id>", at the end
// "dialog <name> end <result>", after a note when drawing objects made
// while it was open were not deleted.  A dialog that finds no answer ends
// the run with 3, an answer for another dialog or of another kind with 4;
// it then returns -1.
//
// Statics are canvases (platform/desktop/canvas.h): dialog_item gives their
// windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cadhost/cadhost.h"
#include "platform/cadhost/data_list.h"

using DialogHandle = std::int64_t;

enum class ControlKind { push_button, default_push_button, list_box, static_text, radio_button, group_box };

struct DialogControl {
    ControlKind kind = ControlKind::static_text;
    int id = -1;                  // -1: a static without id
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;   // dialog units
};

struct DialogTemplate {
    std::string name;             // the template's name, as scripts give it
    std::string caption;
    int width = 0, height = 0;    // dialog units
    std::vector<DialogControl> controls;
};

// Messages of a dialog procedure.
constexpr unsigned kDialogInit = 0x0110;      // lparam: the caller's parameter
constexpr unsigned kDialogCommand = 0x0111;   // wparam: control id | notification << 16
constexpr unsigned kDialogPaint = 0x000F;     // the dialog is shown
// Notifications of kDialogCommand.
constexpr unsigned kButtonClicked = 0;
constexpr unsigned kListSelectionChange = 1;
constexpr unsigned kListDoubleClick = 2;

// Button ids of OK and Cancel.
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;

using DialogProcedure = std::intptr_t (*)(DialogHandle dialog, unsigned message, std::uintptr_t wparam,
                                          std::intptr_t lparam);

// Runs the dialog modally; the result the procedure ended it with, or -1.
std::intptr_t desktop_dialog_box(ModuleHandle instance, const DialogTemplate &dialog_template, WindowHandle owner,
                                 DialogProcedure procedure, std::intptr_t parameter);

int dialog_command_id(std::uintptr_t wparam);
unsigned dialog_command_code(std::uintptr_t wparam);

// Ends the dialog with result once the procedure returns.
void dialog_end(DialogHandle dialog, std::intptr_t result);

// List boxes by control id; lines are 0-based here, as the procedure counts
// them.  An unknown dialog or id changes nothing (-1, false).
void dialog_list_reset(DialogHandle dialog, int id);
int dialog_list_add(DialogHandle dialog, int id, const std::string &line);   // the new line's index
void dialog_list_set_selection(DialogHandle dialog, int id, int index);      // -1: none
int dialog_list_selection(DialogHandle dialog, int id);                      // -1: none
bool dialog_list_text(DialogHandle dialog, int id, int index, std::string &line);

void dialog_set_focus(DialogHandle dialog, int id);

// -- radio buttons --
// Checks radio button id and clears every other radio button of first..last
// (ids the template lacks are left out).  An unknown dialog changes nothing.
void dialog_check_radio_button(DialogHandle dialog, int first, int last, int id);
bool dialog_button_checked(DialogHandle dialog, int id);

// -- the dialog's window --
// Its rectangle in the main window's pixels; false for an unknown dialog.
bool dialog_window_rect(DialogHandle dialog, HostRect &rect);
// Moves and sizes it (pixels); recorded.
void dialog_move(DialogHandle dialog, int x, int y, int width, int height);

// The window of control id (0 when the template has none), valid while the
// dialog is open.
WindowHandle dialog_item(DialogHandle dialog, int id);
