// platform/desktop/file_dialogs.h — the open and save file dialogs of the
// plug-in's desktop, answered from the script.
//
// A dialog records "dialog open|save "<title>" owner <w> folder "<initial
// folder>" name "<initial name>" filter "<text>" "<pattern>" ... extension
// "<ext>"" and its flags (must-exist, hide-read-only, confirm-overwrite),
// then takes one answer:
//   - file P: the path P, taken relative to the initial folder unless it
//     starts with "/"; files DIR NAME: DIR/NAME (one name: the dialogs allow
//     no multiple selection);
//   - cancel: no path.
// The path is made lexically normal (no "." or ".." parts), and the default
// extension is appended to a chosen name without one.  A path
// that must exist and does not is noted ("note "<path>" does not exist")
// and the dialog takes the next answer; overwriting an existing file in a
// save dialog is confirmed ("dialog save overwrite "<path>" yes").  The
// outcome is recorded as "dialog open|save chose "<path>"" or "... cancelled".
// No answer left ends the run with 3 and another kind of answer with 4; the
// dialog then counts as cancelled.
#pragma once

#include <string>

#include "platform/cadhost/data_list.h"

struct FileDialog {
    WindowHandle owner = 0;
    std::string title;
    // Pairs of a description and a pattern, each NUL-terminated, the list
    // ended by an empty description (the usual filter block); nullptr none.
    const char *filter = nullptr;
    std::string default_extension;   // without the dot; "" none
    std::string initial_folder;
    std::string initial_name;
    bool must_exist = false;
    bool hide_read_only = false;
    bool confirm_overwrite = false;
};

// True with the chosen path; false, path empty, when cancelled.
bool desktop_open_file_dialog(const FileDialog &dialog, std::string &path);
bool desktop_save_file_dialog(const FileDialog &dialog, std::string &path);
