// plugin/frame/node_digitising.cpp — node input: the handler of the four
// functions that only act as keywords during node input.
#include "plugin/frame/command_table.h"

#include "platform/cadhost/cadhost.h"

// "c:TRAVODLLsetstartnode", "c:TRAVODLLsetthirdval", "c:TRAVODLLsetnodeincr"
// and "c:TRAVODLLdigiend" called as functions, outside the point prompt.
int node_input_menu_stub()
{
    host_alert(L"Dieses Menüfeld ist nur während der Knoteneingabe aktiv");
    host_ret_void();
    return RTNORM;
}
