// plugin/frame/job_selection.cpp — job selection, data version, job
// information, About and the text-file dialog.
#include "plugin/frame/job_selection.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/profile.h"
#include "common/strings.h"
#include "plugin/frame/alerts.h"
#include "plugin/frame/command_table.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/model_readers.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/settings.h"
#include "platform/cadhost/cadhost.h"
#include "platform/desktop/file_dialogs.h"
#include "platform/desktop/message_box.h"

namespace {

// Lets the user choose a job and keeps it in plugin_state, where the other commands find its path,
// name and data version. TRAVODLLset_fejob drives this: it loads the settings once, asks for the
// file, checks that the job's GLV file opens, and only then takes over the job, reads its version
// and resets the view axes. The job information command starts the same selection when no job is
// set. The settings remember the chosen job, which becomes the dialog's next proposal. The About
// box and the text-file dialog stand apart and need no job.
constexpr std::int32_t kVersionBuffer = 260;   // "dataversion": at most 259 characters
constexpr const char *kModuleName = "libtravo.so";
constexpr const char *kVersionText = "18.01";

// The filter texts; every '|' becomes a NUL the first time a dialog uses
// them, which makes them the dialogs' lists of description and pattern.
std::string job_filter = "TRAVO Jobs (*.TRV)|*.trv|";
bool job_filter_ready = false;
std::string text_filter = "Textfiles (*.txt)|*.TXT|";
bool text_filter_ready = false;

// Changes the text in place and returns a pointer into the static string, so it stays valid after
// the call. The job filter turns into description, NUL, pattern, NUL, followed by the terminator.
const char *filter_block(std::string &filter, bool &ready)
{
    if (!ready) {
        for (char &c : filter)
            if (c == '|')
                c = '\0';
        ready = true;
    }
    return filter.c_str();   // the string's own terminator ends the list
}

// The folder part of a path without its trailing separator, and the name
// part.
std::string folder_of(const std::string &path)
{
    // "/jobs/a/bridge" gives "/jobs/a"; without a "/" the folder is empty and name_of returns the
    // whole text.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string name_of(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path without the extension of its name part.
std::string without_extension(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last "/" belongs to a folder name: "/a.b/job" stays whole, while
    // "/a/job.trv" becomes "/a/job".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// The empty kind is what makes prepare_model_command run the axes command.
void reset_view_axes(ViewAxes &axes)
{
    axes = ViewAxes{};   // kind and remembered axes empty, origin 0, x' (1,0,0), y' (0,1,0)
}

// A whole decimal number, nothing else.
bool whole_number(const char *text, long &value)
{
    char *end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    // Empty text fails because nothing was read, "3a" because of the leftover character, and too
    // large a number by errno or the range test. The range also lets the caller narrow the value
    // to 32 bits without loss.
    return end != text && *end == '\0' && errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
}

void alert(const char *text)
{
    alert_message(text, 0);
}

} // namespace

int TRAVODLLset_fejob()
{
    PluginState &p = plugin_state;
    // -- 1: the settings, at the first selection --
    if (!p.settings && set_selected_user("travo.ini", acad_main_window(), p.install_folder, p.module) != 0)
        return RTERROR;
    // -- 2: no job while the selection runs --
    p.job_selected = 0;
    // From here on a return before step 5 leaves no job selected and these fields empty, so the
    // next command that needs a job asks again.
    p.job_path.clear();
    p.job_name.clear();
    p.data_version = 0;
    // -- 3: the job file (a cancel keeps no earlier selection) --
    std::string job_path, job_name;
    ask_job_file(job_path, job_name);
    if (job_path.empty())
        return RTERROR;
    // -- 4: the job's global variables must open --
    std::string glv;
    make_input_filename(glv, job_path, "GLV", 3);
    // Checked before read_job_version runs, so a job whose GLV file does not open is not written
    // to the settings as the current one.
    if (glv.empty() || TestOpenFile(glv) != 0) {
        alert("Kann 'GLV'-Datei nicht öffnen");
        return RTERROR;
    }
    // -- 5 --
    p.job_path = job_path;
    p.job_name = job_name;
    // Sets data_version, falling back to 3 for an unusable entry; it always answers 0, so there is
    // nothing to test here.
    read_job_version(p.job_path);
    p.job_selected = 1;
    // -- 6: a new job has no view axes yet --
    reset_view_axes(p.view_axes);
    p.element_orientation = 1;
    // -- 7 --
    host_ret_void();
    return RTNORM;
}

// Both results stay empty when the dialog is cancelled; the caller tests job_path for that.
void ask_job_file(std::string &job_path, std::string &job_name)
{
    job_path.clear();
    job_name.clear();
    FileDialog d;
    d.filter = filter_block(job_filter, job_filter_ready);
    const PluginSettings *s = plugin_state.settings.get();
    // A proposal needs both name and folder: first the current job, then the last one, else only
    // the default folder without a name. The settings hold the name without its extension, so
    // ".trv" is added again.
    if (s && !s->current_job_name.empty() && !s->current_job_folder.empty()) {
        d.initial_name = s->current_job_name + ".trv";
        d.initial_folder = s->current_job_folder;
    } else if (s && !s->last_job_name.empty() && !s->last_job_folder.empty()) {
        d.initial_name = s->last_job_name + ".trv";
        d.initial_folder = s->last_job_folder;
    } else {
        d.initial_folder = plugin_state.default_jobdir;
    }
    d.owner = acad_main_window();
    d.title = "Auswahl TRAVO job";
    d.default_extension = "trv";
    d.must_exist = true;
    d.hide_read_only = true;
    std::string chosen;
    if (!desktop_open_file_dialog(d, chosen))
        return;
    job_path = without_extension(chosen);
    job_name = name_of(job_path);
}

int read_job_version(const std::string &job_path)
{
    // -- 1 --
    const std::string job_file = job_path + ".trv";
    std::vector<char> value(kVersionBuffer, '\0');
    get_profile_string("version", "dataversion", "", value.data(), kVersionBuffer, job_file.c_str());
    trim_blanks(value.data());
    // -- 2 --
    long version = 0;
    // An unusable entry does not stop the selection: an empty text, "x" and "2" each give version
    // 3 after an alert, while "4" gives 4.
    if (value[0] == '\0') {
        plugin_state.data_version = 3;
        alert("unexpected error, old data version");
    } else if (!whole_number(value.data(), version)) {
        plugin_state.data_version = 3;
        alert("unexpected error, unknown data version");
    } else if (version < 3) {
        plugin_state.data_version = 3;
        alert("unexpected error, old data version");
    } else {
        plugin_state.data_version = static_cast<std::int32_t>(version);
    }
    // -- 3 and 4: the current job in the settings, stored as the last one --
    if (PluginSettings *s = plugin_state.settings.get()) {
        // "/jobs/bridge" is split into "bridge" and "/jobs", the pair that ask_job_file proposes
        // next time.
        s->current_job_name = name_of(job_path);
        s->current_job_folder = folder_of(job_path);
    }
    store_last_selection();
    return 0;
}

int TRAVODLLfejobinfo()
{
    PluginState &p = plugin_state;
    if (!p.job_selected) {
        const int status = TRAVODLLset_fejob();
        if (status != RTNORM)
            return status;
    }
    std::int32_t glv[101] = {};
    if (read_global_variables(p.job_path, glv, p.data_version) != 0) {
        alert("unexpected error 1, 'TRAVODLLfejobinfo'");
        return RTERROR;
    }
    // Only 1 and 2 have a text of their own; any other value, 0 included, is shown as "3D".
    const char *dimension = glv[24] == 1 ? "Axi" : glv[24] == 2 ? "2D" : "3D";
    // The casts to long are needed for %ld, since the entries are 32 bits wide and long may be
    // wider.
    const std::string text = format_text("%s%s\n%s%s,%s%ld,%s%ld", "Jobinfo fuer ", p.job_path.c_str(),
                                         "dimension: ", dimension, " Knoten: ", static_cast<long>(glv[1]),
                                         " Gruppen: ", static_cast<long>(glv[52]));
    desktop_message_box(acad_main_window(), text, "Jobinfo:", kMbOk | kMbTaskModal);
    host_ret_void();
    return RTNORM;
}

int TRAVODLLabout()
{
    const std::string text = format_text("Module: %s\nVersion: %s\n", kModuleName, kVersionText);
    desktop_message_box(acad_main_window(), text, "About Zemo:", kMbOk | kMbTaskModal);
    return RTNORM;
}

void ask_text_file(std::string &path, const std::string &initial_folder, const std::string &title, const char *mode)
{
    // With a null or unknown mode no dialog opens and path stays empty. The dialogs' results are
    // not passed on, so the caller has only path to go by.
    path.clear();
    FileDialog d;
    d.filter = filter_block(text_filter, text_filter_ready);
    d.initial_name = "*.txt";
    d.default_extension = "txt";
    d.initial_folder = initial_folder;
    d.title = title;
    d.owner = acad_main_window();
    d.hide_read_only = true;
    if (mode && std::strcmp(mode, "open") == 0) {
        d.must_exist = true;
        desktop_open_file_dialog(d, path);
    } else if (mode && std::strcmp(mode, "save") == 0) {
        d.confirm_overwrite = true;
        desktop_save_file_dialog(d, path);
    }
}
