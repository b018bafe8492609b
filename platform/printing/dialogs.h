// platform/printing/dialogs.h — message boxes, the print dialog and the
// open-file dialog, answered from the file named by TRAVO_DIALOG_ANSWERS.
//
// The answer file holds one answer per line, taken in order by the dialogs
// as they are shown ('#' starts a comment line; values with blanks in
// double quotes):
//   printdlg ok PRINTER [portrait|landscape]   the print dialog chooses a printer
//   printdlg cancel | printdlg fail            it is cancelled, or it fails
//   file PATH                                  an open-file dialog picks one file
//   files FOLDER NAME...                       it picks several files of one folder
//   cancel                                     an open-file dialog is cancelled
// Without the file the print dialog chooses the default printer and every
// open-file dialog is cancelled.  Every dialog shown writes one line
// "dialog: ..." to standard error (kind, title, filters, default extension,
// start folder, multiple selection); an answer that does not fit the dialog
// and an exhausted answer file are noted there too, and the dialog is then
// cancelled.  A message box writes "caption: text" (line breaks as blanks)
// to standard error and into the journal of every open document, and
// answers OK.  Asking for the default printer shows no dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/printing/device_context.h"
#include "platform/printing/window_loop.h"

constexpr unsigned MB_OK = 0;
constexpr int IDOK = 1;
int message_box(WindowHandle owner, const char *text, const char *caption, unsigned flags);

// -- the print dialog --
constexpr std::uint32_t PD_NOSELECTION = 0x4, PD_NOPAGENUMS = 0x8, PD_RETURNDC = 0x100, PD_RETURNDEFAULT = 0x400,
                        PD_USEDEVMODECOPIESANDCOLLATE = 0x40000;
// Extended errors after a failed dialog (0 after a cancel).
constexpr unsigned CDERR_DIALOGFAILURE = 0xFFFF, PDERR_PRINTERNOTFOUND = 0x100B, PDERR_NODEFAULTPRN = 0x1008,
                   PDERR_CREATEICFAILURE = 0x100A;

struct PrintDialog {
    WindowHandle owner = nullptr;
    std::unique_ptr<DeviceMode> device_mode;     // in: settings to start from; out: the chosen ones
    std::unique_ptr<DeviceNames> device_names;
    std::uint32_t flags = 0;
    DeviceContext *dc = nullptr;                 // out with PD_RETURNDC
};

// True when a printer was chosen (with PD_RETURNDEFAULT: the default
// printer, which must exist and open).  After a cancel or a failure the
// settings passed in stay in the request.
bool print_dialog(PrintDialog &request);
unsigned common_dialog_extended_error();

// -- the open-file dialog --
constexpr std::uint32_t OFN_HIDEREADONLY = 0x4, OFN_ALLOWMULTISELECT = 0x200, OFN_EXPLORER = 0x80000;

struct FileDialogFilter {
    std::string description, pattern;
};

struct OpenFileDialog {
    WindowHandle owner = nullptr;
    std::string title;
    std::vector<FileDialogFilter> filters;
    std::string default_extension;
    std::string initial_folder;                  // "": the system's choice
    std::uint32_t flags = 0;
    std::vector<std::string> result;             // out: a full path, or (several files) the folder, then the names
};

// True when files were picked.
bool get_open_file_name(OpenFileDialog &request);

// Forgets the answers read so far (for tests that change the answer file).
void reset_dialog_answers();
