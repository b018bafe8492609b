// plugin/frame/pending_commands.cpp — the handlers of the command table
// whose commands this build does not have yet.
//
// Each alerts "<handler> is not available yet" and returns RTERROR; the
// dispatch still brackets it with both document-manager calls.  A command
// that is built moves out of this file into its own.
#include "plugin/frame/command_table.h"

#include <string>

#include "platform/cadhost/cadhost.h"

namespace {

int not_available_yet(const wchar_t *handler)
{
    host_alert((std::wstring(handler) + L" is not available yet").c_str());
    return RTERROR;
}

} // namespace

// Node tools, view axes and model display.
int TRAVODLLnodenumon() { return not_available_yet(L"TRAVODLLnodenumon"); }
int TRAVODLLnodenumoff() { return not_available_yet(L"TRAVODLLnodenumoff"); }
int TRAVODLLsetaxes() { return not_available_yet(L"TRAVODLLsetaxes"); }
int TRAVODLLfecr2acr_nr() { return not_available_yet(L"TRAVODLLfecr2acr_nr"); }
int TRAVODLLfecr2acr_plane() { return not_available_yet(L"TRAVODLLfecr2acr_plane"); }
int TRAVODLLfecr2acr_group() { return not_available_yet(L"TRAVODLLfecr2acr_group"); }
int TRAVODLLsetnodesize() { return not_available_yet(L"TRAVODLLsetnodesize"); }
int TRAVODLLdiginodes() { return not_available_yet(L"TRAVODLLdiginodes"); }
int TRAVODLLsetelboundflag() { return not_available_yet(L"TRAVODLLsetelboundflag"); }
int TRAVODLLsetelaxesflag() { return not_available_yet(L"TRAVODLLsetelaxesflag"); }
int TRAVODLLmovenodes() { return not_available_yet(L"TRAVODLLmovenodes"); }
int TRAVODLLremovemultnodes() { return not_available_yet(L"TRAVODLLremovemultnodes"); }
int TRAVODLLsetthirdvalueflag() { return not_available_yet(L"TRAVODLLsetthirdvalueflag"); }
int TRAVODLLremoveAcadNodes() { return not_available_yet(L"TRAVODLLremoveAcadNodes"); }
int TRAVODLLremoveAcadElems() { return not_available_yet(L"TRAVODLLremoveAcadElems"); }
int TRAVODLLwriteNodesToAscii() { return not_available_yet(L"TRAVODLLwriteNodesToAscii"); }
int TRAVODLLnodeSelectionToFE() { return not_available_yet(L"TRAVODLLnodeSelectionToFE"); }
int TRAVODLLfeelem2aelem_plane() { return not_available_yet(L"TRAVODLLfeelem2aelem_plane"); }
int TRAVODLLfeelem2aelem_group() { return not_available_yet(L"TRAVODLLfeelem2aelem_group"); }

// Element input by nodes and patterns.
int TRAVODLLdigi_elem_new() { return not_available_yet(L"TRAVODLLdigi_elem_new"); }
int TRAVODLLdigi_elem_cont() { return not_available_yet(L"TRAVODLLdigi_elem_cont"); }

// Elements inside areas and four-sided meshes.
int TRAVODLLelemgen() { return not_available_yet(L"TRAVODLLelemgen"); }
int TRAVODLLdigi_elem_quick_new() { return not_available_yet(L"TRAVODLLdigi_elem_quick_new"); }
int TRAVODLLdigi_elem_quick_cont() { return not_available_yet(L"TRAVODLLdigi_elem_quick_cont"); }
int TRAVODLLgen4_new() { return not_available_yet(L"TRAVODLLgen4_new"); }
int TRAVODLLgen4_cont() { return not_available_yet(L"TRAVODLLgen4_cont"); }

// Mesh smoothing.
int TRAVODLLelemopt() { return not_available_yet(L"TRAVODLLelemopt"); }
