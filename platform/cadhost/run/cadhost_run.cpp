// platform/cadhost/run/cadhost_run.cpp — cadhost-run: loads the plug-in
// library as the CAD host does and runs a script against it.
//
//   cadhost-run [--plugin FILE] [--app-path PATH] [--documents DIR]
//               [--config DIR] [--user NAME] [--computer NAME]
//               [--transcript FILE] [--dxf FILE] [--svg FILE]
//               [--canvas-svg DIR] SCRIPT
//
// The plug-in defaults to libtravo.so beside this program, the application
// path to the plug-in's own absolute path, the outputs to the script's path
// with ".transcript", ".dxf" and ".svg" in place of its extension.  The
// documents and configuration folders and the login and computer names
// default to the user's own; with --canvas-svg every paint of a dialog's
// canvas is written as an SVG into DIR (platform/desktop/canvas.h).  The
// exit status is the run's (platform/cadhost/runner.h); 2 also for a bad
// command line or a library that cannot be loaded.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include "platform/cadhost/runner.h"
#include "platform/module_path.h"

namespace {

void usage()
{
    std::fprintf(stderr, "usage: cadhost-run [--plugin FILE] [--app-path PATH] [--documents DIR]\n"
                         "                   [--config DIR] [--user NAME] [--computer NAME]\n"
                         "                   [--transcript FILE] [--dxf FILE] [--svg FILE]\n"
                         "                   [--canvas-svg DIR] SCRIPT\n");
}

std::string without_extension(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return path;
    return path.substr(0, dot);
}

std::string absolute(const std::string &path)
{
    char *real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string s = real;
    std::free(real);
    return s;
}

// Ends a run that could not start: the transcript says why.
int cannot_start(const RunOptions &options, const std::string &why)
{
    std::fprintf(stderr, "cadhost-run: %s\n", why.c_str());
    cadhost_reset();
    cadhost_record("error", why);
    cadhost_record("exit", "2");
    write_run_outputs(options);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    RunOptions options;
    std::string plugin;
    bool transcript = false, dxf = false, svg = false;
    int k = 1;
    for (; k < argc && std::strncmp(argv[k], "--", 2) == 0; k += 2) {
        const std::string opt = argv[k];
        if (k + 1 >= argc) {
            usage();
            return 2;
        }
        const std::string value = argv[k + 1];
        if (opt == "--plugin")
            plugin = value;
        else if (opt == "--app-path")
            options.app_path = value;
        else if (opt == "--documents")
            options.documents = value;
        else if (opt == "--config")
            options.config = value;
        else if (opt == "--user")
            options.user = value;
        else if (opt == "--computer")
            options.computer = value;
        else if (opt == "--transcript")
            options.transcript = value, transcript = true;
        else if (opt == "--dxf")
            options.dxf = value, dxf = true;
        else if (opt == "--svg")
            options.svg = value, svg = true;
        else if (opt == "--canvas-svg")
            options.canvas_svg = value;
        else {
            usage();
            return 2;
        }
    }
    if (k != argc - 1) {
        usage();
        return 2;
    }
    options.script = argv[k];
    const std::string stem = without_extension(options.script);
    if (!transcript)
        options.transcript = stem + ".transcript";
    if (!dxf)
        options.dxf = stem + ".dxf";
    if (!svg)
        options.svg = stem + ".svg";
    options.exit_inside_calls = true;

    if (plugin.empty()) {
        const std::string self = platform_executable_path();
        plugin = self.substr(0, self.find_last_of('/') + 1) + "libtravo.so";
    }
    plugin = absolute(plugin);
    void *library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *e = dlerror();
        return cannot_start(options, "cannot load " + plugin + ": " + (e ? e : "unknown error"));
    }
    PluginEntryPoints entry;
    entry.entry = reinterpret_cast<int (*)(int, void *)>(dlsym(library, "plugin_entry"));
    entry.api_version = reinterpret_cast<int (*)()>(dlsym(library, "plugin_api_version"));
    entry.last_status = reinterpret_cast<int (*)()>(dlsym(library, "plugin_last_status"));
    if (!entry.entry || !entry.api_version || !entry.last_status)
        return cannot_start(options, plugin + " lacks plugin_entry, plugin_api_version or plugin_last_status");
    if (options.app_path.empty())
        options.app_path = plugin;
    const int status = cadhost_run(options, entry);
    // The plug-in stays loaded: the host never unloads it while it runs.
    return status;
}
