// plugin/frame/host_utilities.h — small host routines every command shares:
// the current layer, the drawing aids and the command echo saved and
// restored, the progress bar, text conversion, paths, zoom, table lookup and
// the host's main window.
//
// Save slots are single and global: each holds the state of one command at
// a time (save at its start, restore at its end).  Every host command the
// plug-in issues is bracketed by handle_command_echo(1, 0) and (2, 0).
#pragma once

#include <optional>
#include <string>

#include "platform/cadhost/cadhost.h"

// Mode 3 saves the current layer's name, mode 2 makes it current again;
// another mode alerts "unexpected error in HandleCurrentLayer".  RTNORM.
int HandleCurrentLayer(int mode);

// Mode 1 saves ORTHOMODE, GRIDMODE, SNAPMODE, OSMODE and AUTOSNAP and sets
// them to the given values; mode 2 restores them.  0, or the failing host
// status after its alert (RTERROR for a wrong mode).
int handle_system_variables(int mode, int orthomode, int gridmode, int snapmode, int osmode, int autosnap);

// Mode 1 saves CMDECHO and sets it to value, mode 2 restores it.  0 or the
// failing host status after its alert.
int handle_command_echo(int mode, int value);

// A progress bar along the bottom of parent's client area, range 0-100,
// step 1; closed by progress_close.
WindowHandle progress_open(WindowHandle parent);
void progress_step(WindowHandle bar);
void progress_close(WindowHandle bar);
// Items per bar step for n items: one step per hundredth, every item when
// there are fewer than 100 (n / 100 in whole numbers, at least 1).
long progress_interval(long n);

// UTF-8 to wide text and back, whole (platform/utf8_text.h): a byte that is
// no part of valid UTF-8 becomes the character of the same value.
void to_wide(std::wstring &destination, const char *narrow);
void to_narrow(std::string &destination, const wchar_t *wide);

// folder + "/" + name, or the folder alone when name is empty.
void join_path(std::string &out, const std::string &folder, const std::string &name);

// Zooms to the window around the extents with a margin of 2 % of the width
// and height on each side.  RTNORM.
int zoom_extents(double x_min, double y_min, double x_max, double y_max);

// The entry of table "LAYER" or "BLOCK", or none.
std::optional<DataList> find_symbol(const wchar_t *table, const wchar_t *name);

// The host's main window: owner of the plug-in's boxes, dialogs and bar.
WindowHandle acad_main_window();
