// print/print_frame.cpp — the frame shared by listout and imageout: the
// argument table, option parsing, the main window and its first paint, the
// printer choice, the job's folders and the error box.
//
// The command line arrives as the argument vector, one token per element,
// so a quoted path may hold blanks and an empty element is an empty slot.
// The main window's first paint does all the work; the print step closes
// the window, and the program ends with 0.
#include "print/print_frame.h"

#include "common/error_routine.h"
#include "common/strings.h"
#include "print/picture_printing.h"
#include "print/text_printing.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>

// The programs' table of differences.
const PrintProgram kListout = {"LISTOUT", 1, "%s/results", "%s/input", send_textfile_to_printer, create_print_fonts};
// The printer use of 2 selects landscape when open_printer_dc opens the default printer; a printer
// picked in the dialog keeps the orientation set there.
const PrintProgram kImageout = {"IMAGEOUT", 2, "%s/pictures", "%s", send_picturefile_to_printer, nullptr};

// WinMain stores the address of its argument here, not a copy, so that row must live until the
// message loop has ended.
const PrintProgram *print_program = &kListout;
PrintOptionTable print_options;
PrinterSlot printer_slot;
PrintFonts print_fonts;
WindowHandle main_window = nullptr;
// One block of fixed slots; pointers from slot() and value_after() hold until find_arguments
// assigns the table again.
std::vector<char> argument_table;
int argument_count = 0;

// Flags of the main window.
static bool first_paint_pending = false;
static bool printing_started = false;

static constexpr const char *kRevision = "1.04";

// The error routine handed to the routines of common/.
static void print_error_routine(const char *text, const char *routine)
{
    // A null routine name becomes an empty caption; the box and the closing of the window are the
    // same as for the frame's own errors.
    show_error_and_close(text, routine ? routine : "");
}

std::string program_title(const PrintProgram &program)
{
    return format_text("%s (Rev.%s)", program.title_word, kRevision);
}

int WinMain(const PrintProgram &program, const std::vector<std::string> &command_line, int show_mode)
{
    // The row must be set before the window exists, because the first paint reads the printer use
    // and the print step from it.
    print_program = &program;
    set_error_routine(print_error_routine);
    std::string title = program_title(program);
    if (split_command_line(command_line) == -1)
        return 0;
    create_main_window(0, show_mode, title.c_str());
    return run_message_loop();
}

int run_message_loop()
{
    Message message;
    // The loop ends at the quit message that the destroy case posts, and the 0 given there becomes
    // the exit code.
    while (get_message(message)) {
        translate_message(message);
        dispatch_message(message);
    }
    return quit_code();
}

// -- argument table --

int split_command_line(const std::vector<std::string> &command_line)
{
    // The count must be stored first, since find_arguments sizes the table from it.
    argument_count = count_arguments(command_line);
    if (argument_count == -1)
        return -1;
    return find_arguments(command_line);
}

int count_arguments(const std::vector<std::string> &command_line)
{
    std::size_t longest = 0;
    for (const std::string &token : command_line)
        longest = std::max(longest, token.size());
    // A token of 255 characters still leaves one zero byte in its slot; one of 256 would fill it,
    // and the string functions working on slot(i) would run into the next slot.
    if (longest >= kArgumentSlot) {
        message_box(nullptr, "argument too long", "input", MB_OK);
        return -1;
    }
    // The extra one is for the empty slot 0: the tokens "-j" and "a" give 3, so the option loops
    // run over slots 1 and 2.
    return static_cast<int>(command_line.size()) + 1;
}

int find_arguments(const std::vector<std::string> &command_line)
{
    try {
        // The zero fill also ends each string, as only the characters are copied below. Three
        // slots take 768 bytes, with the first token at byte 256 and the second at 512.
        argument_table.assign(static_cast<std::size_t>(argument_count) * kArgumentSlot, '\0');
    } catch (const std::bad_alloc &) {
        message_box(nullptr, "cannot allocate storage", "find_arguments", MB_OK);
        return -1;
    }
    for (std::size_t k = 0; k < command_line.size(); ++k)   // slot 0 stays empty
        std::memcpy(&argument_table[(k + 1) * kArgumentSlot], command_line[k].c_str(), command_line[k].size());
    return 0;
}

// -- main window --

void create_main_window(int previous_instance, int show_mode, const char *title)
{
    // The class is registered only when no earlier instance is named; WinMain passes 0, so its
    // call registers it.
    if (!previous_instance) {
        WindowClass c;
        c.style = CS_HREDRAW | CS_VREDRAW;
        c.procedure = main_window_proc;
        c.cursor = "arrow";
        c.background = "white";
        c.menu_name = "PRTWND";
        c.class_name = "PRTWND";
        register_class(c);
    }
    WindowHandle window =
        create_window("PRTWND", title, WS_CAPTION | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 500, 10);
    show_window(window, show_mode);
    // Updating asks for the pending paint, so option parsing and the whole print step may run
    // inside this call, before run_message_loop is entered.
    update_window(window);
}

std::intptr_t main_window_proc(WindowHandle window, WindowMessage message)
{
    switch (message) {
    case WindowMessage::create:
        // The handle is kept here, not from the result of create_window, so that it is already set
        // when the first paint needs an owner for its boxes.
        main_window = window;
        first_paint_pending = true;
        printing_started = false;
        return 0;
    case WindowMessage::paint:
        // Validating comes first, on repeated paints too: an area left invalid would go on asking
        // for paint messages.
        validate_window(window);   // the paint itself draws nothing
        if (!first_paint_pending)
            return 0;
        // Cleared before any work, because the boxes and dialogs below handle messages while they
        // are open; a paint arriving then must not parse the options or print a second time.
        first_paint_pending = false;
        set_options();
        if (print_options.show_printer_dialog)
            open_printer_dc(1, print_program->printer_use, window, printer_slot);
        // Unknown options only set the error flag and leave the window standing, so it is closed
        // here and the print step is skipped.
        if (print_options.error) {
            destroy_window(window);
        } else if (!printing_started) {
            printing_started = true;
            print_program->print_step();
        }
        return 0;
    case WindowMessage::destroy:
        // The window owns the fonts and the printer context, and they go with it. Clearing the
        // globals keeps stale pointers out of later tests, and print code must check
        // print_options.error before using a context again.
        delete_font(print_fonts.body);
        delete_font(print_fonts.footer);
        print_fonts = PrintFonts{};
        delete_dc(printer_slot.dc);
        printer_slot.dc = nullptr;
        printer_slot.device_mode.reset();
        printer_slot.device_names.reset();
        post_quit_message(0);
        return 0;
    default:
        return default_window_procedure(window, message);
    }
}

// -- options --

static char *slot(int i)
{
    return &argument_table[static_cast<std::size_t>(i) * kArgumentSlot];
}

// Clears the whole slot, which marks it as used up: later passes match nothing in it and the final
// check for unknown options passes over it.
static void blank(int i)
{
    std::memset(slot(i), 0, kArgumentSlot);
}

// The slot after i when it exists and is not empty.
static const char *value_after(int i)
{
    return i + 1 <= argument_count - 1 && slot(i + 1)[0] ? slot(i + 1) : nullptr;
}

// A floating-point number read as "%lf" does; false when there is none.
static bool scan_double(const char *text, double &value)
{
    // Text after the number is ignored, so "12mm" reads as 12; only text without a leading number
    // fails, and then value stays as the caller set it.
    char *end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text)
        return false;
    value = v;
    return true;
}

// An integer read as "%d" does; a number outside 32 bits counts as none.
static bool scan_int(const char *text, int &value)
{
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Each pass looks for its own words and blanks what it uses, so the order of the passes decides
// who gets a slot. In "-f -sp" the "-sp" pass runs first and blanks its slot, so "-f" finds no
// value and reports an error. In "-j -sp" the job path takes "-sp" and no dialog is asked for.
int set_options()
{
    PrintOptionTable &o = print_options;
    const int last = argument_count - 1;
    auto is = [](int i, const char *word) { return std::strcmp(slot(i), word) == 0; };

    // -- "-j": the job path, whatever the next slot holds --
    for (int i = 1; i <= last; ++i) {
        if (!is(i, "-j"))
            continue;
        const char *value = value_after(i);
        if (!value) {
            show_error_and_close("Wrong job option", "");
            return -1;
        }
        // The value points into the table, so it must be copied before its slot is blanked. When
        // an option is repeated, the last one wins.
        get_fulljob(o.job_path, value);
        blank(i);
        blank(i + 1);
    }
    for (int i = 1; i <= last; ++i) {
        if (is(i, "-sp")) {
            o.show_printer_dialog = true;
            blank(i);
        }
    }
    for (int i = 1; i <= last; ++i) {
        if (!is(i, "-f"))
            continue;
        const char *value = value_after(i);
        if (!value) {
            show_error_and_close("Wrong file option", "");
            return -1;
        }
        o.file = value;
        o.file_given = true;
        blank(i);
        blank(i + 1);
    }
    for (int i = 1; i <= last; ++i) {
        if (is(i, "-rm")) {
            o.remove_file = true;
            blank(i);
        }
    }

    // -- borders in mm: taken only when the value reads as a number below 1e19 --
    struct Border {
        const char *word;
        double *field;
        const char *message;
    };
    const Border borders[] = {{"-lb", &o.left_border, "Wrong left border option"},
                              {"-rb", &o.right_border, "Wrong right border option"},
                              {"-tb", &o.top_border, "Wrong top border option"},
                              {"-bb", &o.bottom_border, "Wrong bottom border option"}};
    for (const Border &b : borders) {
        for (int i = 1; i <= last; ++i) {
            if (!is(i, b.word))
                continue;
            const char *value = value_after(i);
            if (!value) {
                show_error_and_close(b.message, "");
                return -1;
            }
            // The start value fails the test below, so text that is no number leaves the default
            // border in place. Negative numbers are accepted here and become a margin of 0 or more
            // in compute_text_layout.
            double v = 1e20;
            scan_double(value, v);
            if (v < 1e19)
                *b.field = v;
            blank(i);
            blank(i + 1);
        }
    }
    for (int i = 1; i <= last; ++i) {
        if (is(i, "-ux")) {
            o.roman8 = true;
            blank(i);
        }
    }
    for (int i = 1; i <= last; ++i) {
        if (!is(i, "-tab"))
            continue;
        const char *value = value_after(i);
        if (!value) {
            show_error_and_close("Wrong tab option", "");
            return -1;
        }
        // Text without a number, or a width of 10000 or more, keeps the width set before. "-tab 8"
        // gives 8, and 0 or a negative width is taken too and makes tabs vanish in draw_text_line.
        int v = 10000;
        scan_int(value, v);
        if (v < 10000)
            o.tab_width = v;
        blank(i);
        blank(i + 1);
    }
    for (int i = 1; i <= last; ++i) {
        if (is(i, "-date")) {
            o.footer_date = true;
            blank(i);
        } else if (is(i, "-name")) {
            o.footer_name = true;
            blank(i);
        }
    }

    // -- whatever is left is unknown: one box per slot, nothing is printed --
    bool unknown = false;
    // An empty argument passes here, while a stray value does not: "-rm x" leaves "x" in its slot
    // and is reported.
    for (int i = 1; i <= last; ++i) {
        if (slot(i)[0]) {
            std::string text = format_text("Unknown option: %s\n", slot(i));
            message_box(main_window, text.c_str(), "set_options", MB_OK);
            unknown = true;
        }
    }
    if (unknown) {
        o.error = true;
        return -1;
    }
    return 0;
}

void get_fulljob(std::string &job_path, const char *value)
{
    if (!value || !value[0]) {
        show_error_and_close("unexpected error", "get_fulljob");
        return;
    }
    job_path = value;
    strip_job_extension(job_path);
    if (job_path.size() > kArgumentSlot)
        job_path.resize(kArgumentSlot);
}

// At least one character must stay in front of the extension: ".trv" alone is kept, "a.trv"
// becomes "a". Only the copied tail is put in upper case, so the path keeps its own.
void strip_job_extension(std::string &path)
{
    if (path.size() < 5)
        return;
    std::string tail = path.substr(path.size() - 4);
    to_upper(tail.data());
    if (tail == ".TRV")
        path.resize(path.size() - 4);
}

// -- printer --

int open_printer_dc(int kind, int use, WindowHandle window, PrinterSlot &slot)
{
    PrintDialog dialog;
    dialog.owner = window;
    if (kind == 1) {   // the slot gives its settings to the dialog
        dialog.device_mode = std::move(slot.device_mode);
        dialog.device_names = std::move(slot.device_names);
        dialog.flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE;
    } else {
        slot.device_mode.reset();
        slot.device_names.reset();
        // This flag returns the default printer's settings without showing a dialog and creates no
        // context, which is why one is made below from the device name.
        dialog.flags = PD_RETURNDEFAULT;
    }
    auto make_fonts = [&] {
        if (slot.dc && use == 1 && print_program->create_fonts)
            print_program->create_fonts(slot.dc);
    };

    if (print_dialog(dialog)) {
        // The old context is released only once the dialog has succeeded, so that a cancelled
        // choice can go on with it.
        delete_dc(slot.dc);
        slot.dc = nullptr;
        if (kind == 1) {
            slot.dc = dialog.dc;
            slot.device_mode = std::move(dialog.device_mode);
            slot.device_names = std::move(dialog.device_names);
        } else {   // the default printer in the orientation of the use
            slot.device_names = std::move(dialog.device_names);
            const std::string device = dialog.device_mode->device_name;
            std::unique_ptr<DeviceMode> full;
            if (PrinterHandle *printer = open_printer(device.c_str())) {
                // The first call fetches the driver's full settings, the second passes the changed
                // orientation through the driver to get a consistent set. The orientation is
                // touched only if the driver marks that field as present.
                full = document_properties(printer, nullptr);
                if (full && (full->fields & DM_ORIENTATION))
                    full->orientation = use == 1 ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
                if (full)
                    full = document_properties(printer, full.get());
                close_printer(printer);
            }
            // Without settings no context is made and slot.dc stays null, which
            // send_textfile_to_printer reports as its error.
            if (full)
                slot.dc = create_dc(device.c_str(), full.get());
            slot.device_mode = std::move(full);
        }
        make_fonts();
        return 0;
    }

    // An error code of 0 means that the user cancelled; other values mean that the dialog itself
    // failed.
    const bool cancelled = common_dialog_extended_error() == 0;
    if (kind == 1) {   // the settings come back from the dialog
        slot.device_mode = std::move(dialog.device_mode);
        slot.device_names = std::move(dialog.device_names);
    }
    // Cancelling with a printer already open keeps that printer, and the fonts are made anew for
    // it.
    if (cancelled && slot.dc) {
        make_fonts();
        return 0;
    }
    if (kind == 2)
        message_box(window, "cannot open system printer", "", MB_OK);
    else if (cancelled)
        message_box(window, "selection cancelled, system printer will be used", "", MB_OK);
    else
        message_box(window, "cannot open selected printer, system printer will be used", "", MB_OK);
    return 0;
}

// -- job folders --

std::string find_job_listing_folder(const std::string &job_path)
{
    if (job_path.empty())
        return "";
    // The first folder that exists wins: for listout and the job "a/b", "a/b/results" is tried
    // before "a/b/input".
    for (const char *form : {print_program->first_folder, print_program->second_folder}) {
        std::string folder = format_text(form, job_path.c_str());
        if (path_exists(folder) == 0)
            return folder;
    }
    return "";
}

// Folders are recognised by stat and files by opening them, so a file that cannot be read counts
// as missing.
int path_exists(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return 0;
    }
    return -1;
}

// -- boxes --

void show_error_and_close(const char *text, const char *caption)
{
    // The flag is set before the box and the destroying, as both can run other code of the
    // program. Once this returns, the printer context is gone, and callers must leave without
    // touching it.
    print_options.error = true;
    message_box(main_window, text, caption, MB_OK);
    destroy_window(main_window);
}

void show_message(const char *text)
{
    // Unlike show_error_and_close, this leaves the error flag and the window alone, so the caller
    // goes on to its normal end.
    message_box(main_window, text, "", MB_OK);
}
