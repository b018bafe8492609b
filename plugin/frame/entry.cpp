// plugin/frame/entry.cpp — the plug-in's exported entry, the registration
// and dispatch of the command table, the document-manager guard and the
// start-up state.
#include "plugin/frame/entry.h"

#include "common/error_routine.h"
#include "common/strings.h"
#include "plugin/frame/alerts.h"
#include "plugin/frame/command_table.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/settings.h"
#include "platform/cadhost/cadhost.h"
#include "platform/desktop/profile_files.h"
#include "platform/desktop/user_folders.h"
#include "platform/message_sink.h"

PluginState plugin_state;

namespace {

constexpr int kInvalidContext = 335;   // the document manager's invalid-context status
constexpr int kDefaultJobdirLimit = 256;   // "default_jobdir": at most 255 characters

int last_status = 0;   // of the last registration round or handler

// The part of path up to and including its last "/" ("" without one).
std::string folder_part(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void drop_trailing_separator(std::string &s)
{
    if (!s.empty() && s.back() == '/')
        s.pop_back();
}

} // namespace

extern "C" __attribute__((visibility("default"))) int plugin_entry(int message, void *application)
{
    switch (message) {
    case kMessageInitApp:
        host_unlock_application(application);
        host_register_mdi_aware(application);
        // The shared routines report through the alert box and return; their
        // message boxes are the desktop's.
        set_error_routine(alert_error);
        set_message_box_routine(shared_message_box);
        init_plugin();
        break;
    case kMessageLoadDrawing:
        last_status = register_commands();
        break;
    case kMessageInvoke:
        last_status = dispatch_command();
        break;
    default:
        break;   // every other message is ignored
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) int plugin_api_version(void)
{
    return kCadhostApiVersion;
}

extern "C" __attribute__((visibility("default"))) int plugin_last_status(void)
{
    return last_status;
}

int register_commands()
{
    for (int code = 0; code < kCommandCount; ++code)
        if (host_defun(CommandTable[code].name, code) != RTNORM)
            return RTERROR;   // the later names stay unregistered
    return RTNORM;
}

int dispatch_command()
{
    const int code = host_get_funcode();
    if (code < 0 || code >= kCommandCount) {
        host_fail(L"Received nonexistent function code.");
        return RTERROR;
    }
    guard_document(0);
    const int status = CommandTable[code].handler();
    guard_document(1);
    return status;
}

void guard_document(int mode)
{
    if (mode != 1) {
        host_docmgr_before_command();   // its result means nothing
        return;
    }
    if (host_docmgr_query())
        return;
    const int result = host_docmgr_restore();
    if (result == 0)
        return;
    if (result == kInvalidContext)
        host_print(L" ==== Acad::eInvalidContext ====\n");
    else
        host_print(L" ==== I have no clue what's going on.... ====\n");
}

void init_plugin()
{
    PluginState &s = plugin_state;
    // -- 1: flags and folders --
    s.job_selected = 0;
    s.options.element_edges_on = 1;
    s.options.local_axes_on = 1;
    s.options.node_numbers_on = 0;
    s.install_folder.clear();
    // -- 2: profile buffers, no settings record yet --
    for (auto &buffer : s.profile_buffers)
        buffer.reset(static_cast<char *>(private_calloc(kProfileBufferSize, 1)));
    s.settings = nullptr;
    // -- 3: the application's path and module --
    std::wstring app;
    host_get_app_name(app);
    std::string path;
    to_narrow(path, app.c_str());
    s.module = host_module_handle(path.c_str());
    // -- 4: folders; a failure is alerted there and start-up goes on --
    get_install_folder(s.install_folder, path);
    find_default_jobdir(s.default_jobdir);
    // -- 5 --
    s.options.keep_third_coordinate = 0;
}

void get_install_folder(std::string &out, const std::string &path)
{
    std::string folder = folder_part(path);   // "/opt/x/bin/"
    drop_trailing_separator(folder);          // "/opt/x/bin"
    folder = folder_part(folder);             // "/opt/x/"
    drop_trailing_separator(folder);          // "/opt/x"
    out = folder;
}

int find_default_jobdir(std::string &out)
{
    // The job folder of last resort.
    out = desktop_home_folder();
    std::string ini;
    join_path(ini, plugin_state.install_folder, "travo.ini");
    if (!desktop_profile_readable(ini)) {
        std::wstring text;
        to_wide(text, format_text("Cannot open '%s'", ini.c_str()).c_str());
        host_alert(text.c_str());
        return -1;
    }
    std::string value;
    desktop_profile_string("general", "default_jobdir", "", value, kDefaultJobdirLimit, ini);
    if (!value.empty()) {
        out = value;
        return 0;
    }
    std::string documents;
    if (desktop_documents_folder(documents) != 0) {
        host_alert(L"Cannot set 'default_jobdir'");
        return -1;
    }
    out = format_text("%s/travo", documents.c_str());
    return 0;
}
