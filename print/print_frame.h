// print/print_frame.h — the frame of the print programs listout and
// imageout: command-line table, options, main window, printer choice, job
// folders and the error box.
//
// Both programs run on this one frame; the points in which they differ are
// the rows of PrintProgram (kListout, kImageout).  Both accept all twelve
// options; imageout uses only "-j", "-sp" and "-f".  The frame's state is
// global, as the window procedure and the print steps share it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/printing/device_context.h"
#include "platform/printing/dialogs.h"
#include "platform/printing/window_loop.h"

// The rows of the programs' table of differences.
struct PrintProgram {
    const char *title_word;        // "LISTOUT", "IMAGEOUT"
    int printer_use;               // open_printer_dc use: 1 portrait with fonts, 2 landscape without
    const char *first_folder;      // find_job_listing_folder: "%s/results" or "%s/pictures"
    const char *second_folder;     // then "%s/input" or "%s" (the job folder itself)
    int (*print_step)();           // send_textfile_to_printer or send_picturefile_to_printer
    int (*create_fonts)(DeviceContext *dc);   // create_print_fonts, or nullptr
};

extern const PrintProgram kListout;
extern const PrintProgram kImageout;

// PrintOptionTable: the options of the command line (set by set_options).
struct PrintOptionTable {
    std::string job_path;            // "-j": job path, a final ".TRV" (any case) removed; "" when not given
    bool show_printer_dialog = false;   // "-sp"
    bool file_given = false;         // "-f" was given
    std::string file;                // "-f": the file to print
    bool remove_file = false;        // "-rm": delete the file once it is read
    double left_border = 20.0;       // "-lb", mm
    double right_border = 10.0;      // "-rb", mm
    double top_border = 10.0;        // "-tb", mm
    double bottom_border = 10.0;     // "-bb", mm
    bool roman8 = false;             // "-ux": Roman-8 umlauts and underline escapes
    int tab_width = 4;               // "-tab": blanks per tab character
    bool footer_date = false;        // "-date"
    bool footer_name = false;        // "-name"
    bool error = false;              // set by the error box and by unknown options
};

// PrinterSlot: the printer in use.
struct PrinterSlot {
    DeviceContext *dc = nullptr;
    std::unique_ptr<DeviceMode> device_mode;
    std::unique_ptr<DeviceNames> device_names;
};

// The print fonts of listout (created by create_print_fonts).
struct PrintFonts {
    Font *body = nullptr;
    Font *footer = nullptr;
};

// Slots of the argument table, 256 characters each.
constexpr int kArgumentSlot = 256;

extern const PrintProgram *print_program;   // the running program's row
extern PrintOptionTable print_options;
extern PrinterSlot printer_slot;
extern PrintFonts print_fonts;
extern WindowHandle main_window;
extern std::vector<char> argument_table;     // count x 256 bytes, slot 0 empty
extern int argument_count;                   // tokens + 1

// The program: title, command-line table, window, message loop.  Returns
// the exit code, 0 in every case.
int WinMain(const PrintProgram &program, const std::vector<std::string> &command_line, int show_mode);
int run_message_loop();

// 0, or -1 (after its box) when the table cannot be made.
int split_command_line(const std::vector<std::string> &command_line);
// Tokens + 1, or -1 after "argument too long" (caption "input") when a
// token has 256 characters or more.
int count_arguments(const std::vector<std::string> &command_line);
int find_arguments(const std::vector<std::string> &command_line);

void create_main_window(int previous_instance, int show_mode, const char *title);
std::intptr_t main_window_proc(WindowHandle window, WindowMessage message);

int set_options();
void get_fulljob(std::string &job_path, const char *value);
void strip_job_extension(std::string &path);

// Opens a printer: kind 1 the print dialog, kind 2 the default printer; use
// 1 portrait with the print fonts, use 2 landscape.  Always 0.
int open_printer_dc(int kind, int use, WindowHandle window, PrinterSlot &slot);

// The folder in which the file dialog starts; "" when none exists.
std::string find_job_listing_folder(const std::string &job_path);
int path_exists(const std::string &path);

// The error routine of the programs (also installed for common/).
void show_error_and_close(const char *text, const char *caption);
void show_message(const char *text);

// The window title "%s (Rev.%s)".
std::string program_title(const PrintProgram &program);
