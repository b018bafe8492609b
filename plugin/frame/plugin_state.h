// plugin/frame/plugin_state.h — the plug-in's state while the host runs.
//
// One instance, plain global data set by init_plugin at the host's first
// message and kept until the host ends; every drawing works on the same
// selected job and options.  All calls come on the host's main thread.
//
// Glossary of the plug-in: RTNORM/RTERROR host status codes
// (platform/cadhost/cadhost.h); "aids" the five drawing-aid system
// variables; CLAYER the current layer; a handler is the function behind one
// row of the command table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/memory.h"
#include "platform/cadhost/data_list.h"

// Drawing options kept while the plug-in is loaded (set by the option
// commands, read when nodes and elements are drawn).
struct DrawingOptions {
    std::int32_t node_numbers_on = 0;         // number layers are created in this state
    std::int32_t keep_third_coordinate = 0;   // drawn points keep their z, else z = 0
    std::int32_t element_edges_on = 1;        // "Elementraender zeichnen"
    std::int32_t local_axes_on = 1;           // "Lokale Elementachsen zeichnen"
};

constexpr std::int32_t kProfileBufferSize = 2000;

// The settings record of the users and settings files, made at the first
// job selection.
struct PluginSettings;

struct PluginState {
    std::int32_t job_selected = 0;   // 0 until a job is selected
    DrawingOptions options;
    std::string install_folder;      // the folder above the plug-in's folder, no trailing "/"
    // Two zero-filled buffers of kProfileBufferSize bytes for the profile reader.
    std::unique_ptr<char, PrivateBlockFree> profile_buffers[2];
    PluginSettings *settings = nullptr;   // none until the first job selection; never freed
    ModuleHandle module = 0;              // instance of the plug-in's dialogs and progress bar
    std::string default_jobdir;           // the job dialog's folder when no job was selected before
};

extern PluginState plugin_state;
