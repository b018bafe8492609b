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

#include <array>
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

// The view axes: how model coordinates map to the drawing's x', y' and
// third coordinate.  The job selection resets them; the axes command sets
// them, and an empty kind makes every drawing command ask for them first.
struct ViewAxes {
    std::string kind;         // "G" global, "L" local, "" none set (at most 9 characters)
    std::string right_axis;   // global: the model axis letter pointing right; "" local
    std::string up_axis;      // global: the model axis letter pointing up; "" local
    std::array<double, 3> origin{0.0, 0.0, 0.0};         // model coordinates
    std::array<double, 3> x_axis_point{1.0, 0.0, 0.0};   // a point on the positive x' axis
    std::array<double, 3> plane_point{0.0, 1.0, 0.0};    // a point in the x'y' plane, positive y' side
};

// The settings record of the users and settings files, made at the first
// job selection.
struct PluginSettings;

struct PluginState {
    std::int32_t job_selected = 0;   // 0 until a job is selected
    // The selected job: job_path is the job file's folder and name without
    // ".trv" joined by "/", the job folder of every file operation;
    // data_version is at least 3 once a job is selected (0 while one is).
    std::string job_path;
    std::string job_name;
    std::int32_t data_version = 0;
    ViewAxes view_axes;
    // Turning sense of elements entered inside areas and of four-sided
    // meshes: 1 counter-clockwise, 2 clockwise, 0 not asked yet.
    std::int32_t element_orientation = 0;
    DrawingOptions options;
    std::string install_folder;      // the folder above the plug-in's folder, no trailing "/"
    // Two zero-filled buffers of kProfileBufferSize bytes for the profile reader.
    std::unique_ptr<char, PrivateBlockFree> profile_buffers[2];
    // None until the first job selection makes it; kept while the host runs
    // (a new start-up replaces it).
    std::unique_ptr<PluginSettings> settings;
    ModuleHandle module = 0;              // instance of the plug-in's dialogs and progress bar
    std::string default_jobdir;           // the job dialog's folder when no job was selected before
};

extern PluginState plugin_state;
