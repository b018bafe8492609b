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

// Elements inside areas and four-sided meshes.
int TRAVODLLdigi_elem_quick_new() { return not_available_yet(L"TRAVODLLdigi_elem_quick_new"); }
int TRAVODLLdigi_elem_quick_cont() { return not_available_yet(L"TRAVODLLdigi_elem_quick_cont"); }
int TRAVODLLgen4_new() { return not_available_yet(L"TRAVODLLgen4_new"); }
int TRAVODLLgen4_cont() { return not_available_yet(L"TRAVODLLgen4_cont"); }

// Mesh smoothing.
int TRAVODLLelemopt() { return not_available_yet(L"TRAVODLLelemopt"); }
