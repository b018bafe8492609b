// plugin/frame/command_table.h — the 35 LISP functions of the plug-in.
//
// The row index is the function code registered with the host and passed
// back on invocation.  Every handler takes no arguments and returns a host
// status.  Codes 10-13 share node_input_menu_stub: the same words are
// keywords of node input.
#pragma once

using CommandHandler = int (*)();

struct CommandEntry {
    const wchar_t *name;      // "c:TRAVODLL" followed by the command word
    CommandHandler handler;
};

constexpr int kCommandCount = 35;
extern const CommandEntry CommandTable[kCommandCount];

int TRAVODLLset_fejob();
int TRAVODLLfejobinfo();
int TRAVODLLnodenumon();
int TRAVODLLnodenumoff();
int TRAVODLLsetaxes();
int TRAVODLLfecr2acr_nr();
int TRAVODLLfecr2acr_plane();
int TRAVODLLfecr2acr_group();
int TRAVODLLdigi_elem_new();
int TRAVODLLsetnodesize();
int node_input_menu_stub();
int TRAVODLLdiginodes();
int TRAVODLLdigi_elem_cont();
int TRAVODLLsetelboundflag();
int TRAVODLLsetelaxesflag();
int TRAVODLLelemopt();
int TRAVODLLelemgen();
int TRAVODLLabout();
int TRAVODLLmovenodes();
int TRAVODLLremovemultnodes();
int TRAVODLLsetthirdvalueflag();
int TRAVODLLremoveAcadNodes();
int TRAVODLLremoveAcadElems();
int TRAVODLLwriteNodesToAscii();
int TRAVODLLsecto();
int TRAVODLLnodeSelectionToFE();
int TRAVODLLfeelem2aelem_plane();
int TRAVODLLfeelem2aelem_group();
int TRAVODLLdigi_elem_quick_new();
int TRAVODLLdigi_elem_quick_cont();
int TRAVODLLgen4_new();
int TRAVODLLgen4_cont();
