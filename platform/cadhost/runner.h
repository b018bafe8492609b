// platform/cadhost/runner.h — running a plug-in from a script, as
// cadhost-run does (script format in docs/platform.md).
//
// The run resets the host, sends entry messages 1 and 3, then works through
// the script's steps; the answers after a call belong to it.  Exit status:
// 0 done; 2 the run could not start (script unreadable, wrong interface
// version); 3 a prompt found no answer; 4 a wrong item, a failed guard,
// answers left when a call returned, or a refused host command.  Every end
// writes the transcript, the DXF and the SVG that the options name.
#pragma once

#include <string>
#include <vector>

#include "platform/cadhost/cadhost_test.h"

struct PluginEntryPoints {
    int (*entry)(int message, void *application) = nullptr;
    int (*api_version)() = nullptr;
    int (*last_status)() = nullptr;
};

struct RunOptions {
    std::string script;        // the script file
    std::string transcript;    // output files ("" none)
    std::string dxf;
    std::string svg;
    std::string app_path;      // the application path the host reports ("" keep the host's)
    std::string documents;     // the documents folder ("" the user's own)
    std::string config;        // the configuration folder of the registry file ("" the user's own)
    std::string user;          // the login name ("" the process's own)
    std::string computer;      // the computer name ("" the system's host name)
    std::string canvas_svg;    // the folder of an SVG per painted dialog canvas ("" none)
    // End the process where a run ends inside a call (the program does, so
    // that a plug-in asking again after an ESC cannot loop).
    bool exit_inside_calls = false;
};

// One script line, parsed.
struct ScriptItem {
    enum Kind { Blank, Step, Answer } kind = Blank;
    std::string verb;                 // a step's verb
    std::vector<std::string> words;   // the words after the verb
    ScriptAnswer answer;              // an answer line
    std::string text;                 // the line as read
    int line = 0;
};

// Parses one line; false with error for a line that is neither blank, a
// comment ("#"), a step nor a well-formed answer (a malformed answer is
// still of kind Answer).
bool parse_script_line(const std::string &text, int line, ScriptItem &item, std::string &error);

// Reads "x,y" or "x,y,z" (finite numbers); false otherwise.
bool parse_script_point(const std::string &text, HostPoint &p, bool &has_z);

int cadhost_run(const RunOptions &options, const PluginEntryPoints &plugin);

// Writes the outputs the options name.
void write_run_outputs(const RunOptions &options);
