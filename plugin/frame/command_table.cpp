// plugin/frame/command_table.cpp — the command table: LISP names and
// handlers in code order.
#include "plugin/frame/command_table.h"

// Ties each LISP name to the function that carries it out, with the position in the array as the
// only link between the two. register_commands hands the host every name together with its index;
// on a call, dispatch_command gets that index back, checks it against kCommandCount and runs the
// handler in that row, so code 4 runs TRAVODLLsetaxes. A new row therefore needs kCommandCount
// raised with it: a surplus row does not compile, while a count too high leaves rows with a null
// name and handler. The numbers at the row ends are only remarks and have to be kept in step by
// hand.
const CommandEntry CommandTable[kCommandCount] = {
    {L"c:TRAVODLLset_fejob", TRAVODLLset_fejob},                      // 0
    {L"c:TRAVODLLfejobinfo", TRAVODLLfejobinfo},                      // 1
    {L"c:TRAVODLLnodenumon", TRAVODLLnodenumon},                      // 2
    {L"c:TRAVODLLnodenumoff", TRAVODLLnodenumoff},                    // 3
    {L"c:TRAVODLLsetaxes", TRAVODLLsetaxes},                          // 4
    {L"c:TRAVODLLfecr2acr_nr", TRAVODLLfecr2acr_nr},                  // 5
    {L"c:TRAVODLLfecr2acr_plane", TRAVODLLfecr2acr_plane},            // 6
    {L"c:TRAVODLLfecr2acr_group", TRAVODLLfecr2acr_group},            // 7
    {L"c:TRAVODLLdigi_elem_new", TRAVODLLdigi_elem_new},              // 8
    {L"c:TRAVODLLsetnodesize", TRAVODLLsetnodesize},                  // 9
    {L"c:TRAVODLLsetstartnode", node_input_menu_stub},                // 10
    {L"c:TRAVODLLsetthirdval", node_input_menu_stub},                 // 11
    {L"c:TRAVODLLsetnodeincr", node_input_menu_stub},                 // 12
    {L"c:TRAVODLLdigiend", node_input_menu_stub},                     // 13
    {L"c:TRAVODLLdiginodes", TRAVODLLdiginodes},                      // 14
    {L"c:TRAVODLLdigi_elem_cont", TRAVODLLdigi_elem_cont},            // 15
    {L"c:TRAVODLLsetelboundflag", TRAVODLLsetelboundflag},            // 16
    {L"c:TRAVODLLsetelaxesflag", TRAVODLLsetelaxesflag},              // 17
    {L"c:TRAVODLLelemopt", TRAVODLLelemopt},                          // 18
    {L"c:TRAVODLLelemgen", TRAVODLLelemgen},                          // 19
    {L"c:TRAVODLLabout", TRAVODLLabout},                              // 20
    {L"c:TRAVODLLmovenodes", TRAVODLLmovenodes},                      // 21
    {L"c:TRAVODLLremovemultnodes", TRAVODLLremovemultnodes},          // 22
    {L"c:TRAVODLLsetthirdvalueflag", TRAVODLLsetthirdvalueflag},      // 23
    {L"c:TRAVODLLremoveAcadNodes", TRAVODLLremoveAcadNodes},          // 24
    {L"c:TRAVODLLremoveAcadElems", TRAVODLLremoveAcadElems},          // 25
    {L"c:TRAVODLLwriteNodesToAscii", TRAVODLLwriteNodesToAscii},      // 26
    {L"c:TRAVODLLsecto", TRAVODLLsecto},                              // 27
    {L"c:TRAVODLLnodeSelectionToFE", TRAVODLLnodeSelectionToFE},      // 28
    {L"c:TRAVODLLfeelem2aelem_plane", TRAVODLLfeelem2aelem_plane},    // 29
    {L"c:TRAVODLLfeelem2aelem_group", TRAVODLLfeelem2aelem_group},    // 30
    {L"c:TRAVODLLdigi_elem_quick_new", TRAVODLLdigi_elem_quick_new},  // 31
    {L"c:TRAVODLLdigi_elem_quick_cont", TRAVODLLdigi_elem_quick_cont},// 32
    {L"c:TRAVODLLgen4_new", TRAVODLLgen4_new},                        // 33
    {L"c:TRAVODLLgen4_cont", TRAVODLLgen4_cont},                      // 34
};
