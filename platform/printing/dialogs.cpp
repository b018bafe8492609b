// platform/printing/dialogs.cpp — the answer file, the dialog lines on
// standard error and the dialogs' results.
#include "platform/printing/dialogs.h"

#include "platform/printing/printers.h"
#include "platform/printing/text_codec.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Plays message boxes, the print dialog and the open-file dialog from scripted answers instead of
// a user. The first print or open-file dialog loads the answer file into a shared list, and a
// dialog that needs an answer uses up the next line whether or not it fits. Message boxes and
// default-printer requests take no answer. Both dialogs clear last_error on entry, and
// common_dialog_extended_error reports what the latest one left there. The state is plain globals
// without locking, so calls must not overlap.
bool answers_loaded = false;
// True as soon as the variable names a file, even an unreadable one. The dialogs then find the
// list empty and are cancelled, rather than falling back to the default printer.
bool answers_given = false;
std::vector<std::vector<std::string>> answers;   // the lines, split into words
std::size_t next_answer = 0;
unsigned last_error = 0;

void load_answers()
{
    if (answers_loaded)
        return;
    // Set before anything can fail, so a missing or unreadable file is looked for and reported
    // once, until reset_dialog_answers clears it.
    answers_loaded = true;
    const char *path = std::getenv("TRAVO_DIALOG_ANSWERS");
    if (!path || !*path)
        return;
    answers_given = true;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "dialog answers: '%s' cannot be read\n", path);
        return;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> words = split_words(line);
        // Dropping lines without words here is what lets the dialogs read w[0] with no size check.
        if (!words.empty() && words[0][0] != '#')
            answers.push_back(words);
    }
}

// The next answer, or nullptr (noted) when none is left.
const std::vector<std::string> *take_answer()
{
    if (next_answer >= answers.size()) {
        std::fprintf(stderr, "dialog answers: none left\n");
        return nullptr;
    }
    // The pointer leads into answers, so it holds only until that list changes or is cleared.
    return &answers[next_answer++];
}

std::string one_line(const char *text)
{
    std::string s = text ? text : "";
    for (char &c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string quoted(const std::string &s)
{
    return journal_quote(s);
}

}  // namespace

int message_box(WindowHandle, const char *text, const char *caption, unsigned)
{
    std::string line = one_line(caption) + ": " + one_line(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    journal_note("box " + line);
    return IDOK;
}

// Settles the printer name first, then builds the settings and the context, and writes to the
// request only when nothing can fail any more. That order keeps the caller's settings intact after
// a cancel or an error.
bool print_dialog(PrintDialog &request)
{
    last_error = 0;
    std::string printer;
    // 0 means that the answer named no orientation.
    short orientation = 0;
    if (request.flags & PD_RETURNDEFAULT) {   // no dialog is shown
        const PrinterConfig *p = default_printer();
        if (!p || p->open_fails) {
            last_error = PDERR_NODEFAULTPRN;
            return false;
        }
        printer = p->name;
    } else {
        load_answers();
        std::fprintf(stderr, "dialog: print\n");
        if (!answers_given) {
            const PrinterConfig *p = default_printer();
            if (!p) {
                last_error = PDERR_NODEFAULTPRN;
                return false;
            }
            printer = p->name;
        } else {
            const std::vector<std::string> *a = take_answer();
            if (!a)
                return false;   // cancelled
            const std::vector<std::string> &w = *a;
            if (w[0] != "printdlg" || w.size() < 2) {
                std::fprintf(stderr, "dialog answers: '%s' does not answer a print dialog\n", w[0].c_str());
                return false;
            }
            if (w[1] == "cancel")
                return false;
            if (w[1] == "fail") {
                last_error = CDERR_DIALOGFAILURE;
                return false;
            }
            if (w[1] != "ok" || w.size() < 3 || w.size() > 4) {
                std::fprintf(stderr, "dialog answers: 'printdlg %s' is no print dialog answer\n", w[1].c_str());
                return false;
            }
            printer = w[2];
            if (w.size() == 4)
                orientation = w[3] == "landscape" ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        }
    }
    // A name from the answer file has not been checked yet, so an unknown printer is caught here.
    const PrinterConfig *p = find_printer(printer);
    if (!p) {
        last_error = PDERR_PRINTERNOTFOUND;
        return false;
    }
    auto mode = default_device_mode(p->name);
    // An orientation in the answer wins. Next comes the one passed in, if it is marked as set and
    // belongs to the same printer; otherwise the printer's default stays.
    if (orientation != 0)
        mode->orientation = orientation;
    else if (!(request.flags & PD_RETURNDEFAULT) && request.device_mode &&
             request.device_mode->device_name == p->name && (request.device_mode->fields & DM_ORIENTATION))
        mode->orientation = request.device_mode->orientation;   // the settings it started from
    DeviceContext *dc = nullptr;
    if (request.flags & PD_RETURNDC) {
        // Has to come before the move below, which empties mode.
        dc = create_dc(p->name.c_str(), mode.get());
        if (!dc) {
            last_error = PDERR_CREATEICFAILURE;
            return false;
        }
    }
    request.dc = dc;
    request.device_mode = std::move(mode);
    request.device_names = std::make_unique<DeviceNames>(DeviceNames{"travo", p->name, "PDF"});
    return true;
}

unsigned common_dialog_extended_error()
{
    return last_error;
}

bool get_open_file_name(OpenFileDialog &request)
{
    load_answers();
    last_error = 0;
    request.result.clear();
    const bool multiple = (request.flags & OFN_ALLOWMULTISELECT) != 0;
    std::string line = "dialog: open-file title " + quoted(request.title) + " filters";
    for (const FileDialogFilter &f : request.filters)
        line += " " + quoted(f.description) + " " + quoted(f.pattern);
    line += " default-extension " + quoted(request.default_extension) + " folder " + quoted(request.initial_folder) +
            " multiple " + (multiple ? "yes" : "no");
    std::fprintf(stderr, "%s\n", line.c_str());
    if (!answers_given)
        return false;
    const std::vector<std::string> *a = take_answer();
    if (!a)
        return false;
    const std::vector<std::string> &w = *a;
    if (w[0] == "cancel" && w.size() == 1)
        return false;
    if (w[0] == "file" && w.size() == 2 && !w[1].empty()) {
        request.result = {w[1]};
        return true;
    }
    // "files /data a.txt" gives the single path "/data/a.txt", while "files /data a.txt b.txt"
    // gives "/data", "a.txt", "b.txt". Callers tell the two forms apart by the size of the result.
    if (w[0] == "files" && w.size() >= 3 && multiple) {
        if (w.size() == 3)   // one file: its full path
            request.result = {w[1] + "/" + w[2]};
        else
            request.result.assign(w.begin() + 1, w.end());
        return true;
    }
    std::fprintf(stderr, "dialog answers: '%s' does not answer this open-file dialog\n", w[0].c_str());
    return false;
}

// The next dialog reads the environment variable and the file afresh, starting at the first
// answer; last_error is left as it is.
void reset_dialog_answers()
{
    answers_loaded = false;
    answers_given = false;
    answers.clear();
    next_answer = 0;
}
