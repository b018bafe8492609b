// plugin/frame/command_prologue.h — the frame every drawing command runs in.
//
// A command saves the current layer (HandleCurrentLayer 3), runs a prologue
// and, when that fails, restores the layer and returns its status; it does
// its work, restores the drawing aids when the prologue set them and the
// layer, and returns its status.  The prologue makes sure a job is selected
// (the job dialog otherwise), reads its global variables into glv (101
// places, entries 1 to 100), asks the view axes when none are set and
// defines the node block TRAVONODE and the marker block TRAVOTMPMARKER.
#pragma once

#include <cstdint>

// The prologue of the node, display, node-editing, area and mesh commands.
// With set_aids nonzero the five drawing aids are switched off at its end
// (object snap snap_mode).  RTNORM; the job selection's or the axes
// command's status; -5001 when GLV cannot be read (after the file layer's
// alert); a block's status after "Kann TRAVONODE nicht erstellen" or "Kann
// TRAVOTMPMARKER nicht erstellen".
int prepare_model_command(std::int32_t *glv, int snap_mode, int set_aids);

// The opening of a command that names a failed prologue: the current layer
// saved (HandleCurrentLayer 3), then prepare_model_command; when that fails,
// the alert failure_text, the layer restored and the prologue's status.
int open_model_command(std::int32_t *glv, int snap_mode, int set_aids, const char *failure_text);

// The shorter prologue of the element commands: job, global variables, and
// the drawing aids switched off.
int prepare_element_command(std::int32_t *glv, int snap_mode);
