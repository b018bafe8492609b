// plugin/tools/eltype_dialogs.h — the element-type dialogs: the 27
// templates, their procedures, the last choice kept while the plug-in is
// loaded, and the sketch and description of the type under selection.
//
// The dialog of a job follows its (dimension GLV[24], analysis kind GLV[9])
// pair: (3|2|1, 1) structural, (3|2|1, 4) dynamic, (3|2|1, 2) thermal, for
// spatial, plane and axisymmetric jobs.  Each pair has a full dialog
// (element input by nodes), a reduced one (the 3- and 4-node surface types)
// and a four-node one (the 4-node types).  Radio-button ids are blocks per
// pair: 201-218 spatial structural, 301-311 plane structural, 401-407
// axisymmetric structural, 501-514, 601-610, 701-707 the dynamic ones,
// 801-810, 901-909, 1001-1007 the thermal ones; a type has the same id in
// the three dialogs of its pair, and the type name of an id is its label.
//
// Sketches are drawn in logical units on a 240 x 200 area centred on the
// static, y up, with the nodes as blue discs labelled "N1", "N2", ... in
// red, visible edges thick and hidden ones thin, in green.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop/canvas.h"
#include "platform/desktop/dialogs.h"

// The id of the last radio button chosen in any of the dialogs; 0 at load
// and after Cancel.
extern int remembered_button_id;

// The answer buffer of selected_element_type.
extern std::string selected_type_name;

// Open the full, reduced and four-node dialog of the pair, owned by owner,
// placed at its right and top edge.  0 with type_name "e" after Cancel,
// otherwise the type name of remembered_button_id; a pair without dialogs
// alerts "unexpected error, get_element_type" (get_red_element_type,
// get_reduced4_element_type) and gives -1.
int get_element_type(std::string &type_name, std::int32_t dimension, std::int32_t analysis_kind,
                     ModuleHandle instance, WindowHandle owner);
int get_red_element_type(std::string &type_name, std::int32_t dimension, std::int32_t analysis_kind,
                         ModuleHandle instance, WindowHandle owner);
int get_reduced4_element_type(std::string &type_name, std::int32_t dimension, std::int32_t analysis_kind,
                              ModuleHandle instance, WindowHandle owner);

// The type name of remembered_button_id into selected_type_name; "E" when
// the id is no radio button of the dialogs.
void selected_element_type();

// The sketch of the id's type into the static (nothing for an id without
// one), its description text into the other static.
void draw_button_sketch(WindowHandle sketch_static, int id);
void show_eltype_description(WindowHandle description_static, int id);
// Clip to the static's client area and map logical (0, 0) to its centre, y
// up, x -120..120 and y -100..100 inside.
void prepare_sketch_dc(WindowHandle window, CanvasHandle dc);
// Draws the sketch of that name ("3DTRUSS", "2DPS4", ...; "DUMMY" draws
// nothing but the cleared static); false for an unknown name.
bool draw_element_sketch(WindowHandle sketch_static, const std::string &sketch_name);

// The dialog procedures: the templates "Eltype...", "RedEltype..." and
// "Red4Eltype..." of each pair.
std::intptr_t Eltype3DstructDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Eltype2DstructDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t EltypeAXIstructDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Eltype3DdynDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Eltype2DdynDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t EltypeAXIdynDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Eltype3DthermDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Eltype2DthermDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t EltypeAXIthermDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t RedEltype3DstructDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t RedEltype2DstructDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t RedEltypeAXIstructDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t RedEltype3DdynDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t RedEltype2DdynDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t RedEltypeAXIdynDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t RedEltype3DthermDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t RedEltype2DthermDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t RedEltypeAXIthermDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Red4Eltype3DstructDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Red4Eltype2DstructDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Red4EltypeAXIstructDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Red4Eltype3DdynDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Red4Eltype2DdynDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Red4EltypeAXIdynDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Red4Eltype3DthermDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Red4Eltype2DthermDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);
std::intptr_t Red4EltypeAXIthermDlgProc(DialogHandle, unsigned, std::uintptr_t, std::intptr_t);

// The template of that name ("Eltype3Dstruct", ...), or none.
const DialogTemplate *eltype_dialog_template(const std::string &name);
