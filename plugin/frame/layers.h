// plugin/frame/layers.h — the plug-in's drawing layers.
//
// Sixteen fixed layers, each with its colour and the linetype CONTINUOUS.
// Every change goes through the host's "_LAYER" command with the command
// echo off; the current layer is the host variable CLAYER.  Names are wide
// texts as the host takes them.
#pragma once

#include <string>

// Makes the layer of the table when missing, then switches it on (on = 1)
// or off (0).  A name outside the table alerts "unexpected error,
// 'MakeLayerByName'" and gives RTERROR.  The layer made becomes current.
int MakeLayerByName(const wchar_t *name, int on);

// Makes a missing layer ("_M", so that it becomes current) with colour and
// linetype; an existing one stays as it is.  The command's status or RTNORM.
int create_layer(const wchar_t *name, const wchar_t *colour, const wchar_t *linetype);

// Switches an existing layer on or off (the current one with the host's
// question answered yes); RTNORM for a missing one.
int switch_layer(const wchar_t *name, int on);

// Deletes every entity of the layer under a progress bar, then redraws.
// An empty or missing layer gives the selection's status (RTERROR) without
// bar or redraw.
int erase_layer(const wchar_t *name);

// Moves every LINE of from to the layer to, under a progress bar, then
// redraws.  No line on from: the selection's status (RTERROR).
int move_layer_lines(const wchar_t *from, const wchar_t *to);

// Makes an existing layer current; RTNORM (also for a missing one).
int set_current_layer(const wchar_t *name);

// The current layer's name: RTNORM, the host status of a failed read, or
// RTERROR when CLAYER holds no text.
int get_current_layer(std::wstring &out);
