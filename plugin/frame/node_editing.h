// plugin/frame/node_editing.h — commands around the node blocks: move a
// node, store or list selected node blocks, erase drawn elements, nodes and
// second inserts of a number, switch the node numbers, set the drawing
// options and re-size the symbols to the current view.
//
// Every command ends the host call with no value on success.  Moving and
// storing run the command prologue without switching the drawing aids; the
// node list works in the selected job (selecting one first); the removal,
// option and size commands need no job.
#pragma once

// Codes 21, 28, 26, 25, 24, 22, 2, 3, 17, 16, 23 and 9.
int TRAVODLLmovenodes();
int TRAVODLLnodeSelectionToFE();
int TRAVODLLwriteNodesToAscii();
int TRAVODLLremoveAcadElems();
int TRAVODLLremoveAcadNodes();
int TRAVODLLremovemultnodes();
int TRAVODLLnodenumon();
int TRAVODLLnodenumoff();
int TRAVODLLsetelaxesflag();
int TRAVODLLsetelboundflag();
int TRAVODLLsetthirdvalueflag();
int TRAVODLLsetnodesize();

// The number layers TRAVONODENUM, TRAVOTMPNODENUM and TRAVOGRAYNODENUM on
// (1) or off (0), and node_numbers_on set to match.  RTNORM.
int switch_node_numbers(int on);

// Erases everything on TRAVOELEM, then on TRAVOLAXES.  RTNORM.
int erase_element_layers();
// Deletes every insert of block_name that carries a node number, with the
// drawing aids off, and redraws.  RTNORM, or the status of the last host
// call at the first unreadable insert (those before are deleted, no
// redraw).
int erase_node_blocks(const wchar_t *block_name);
// As erase_node_blocks, deleting only the second and later inserts of each
// number in selection order.
int erase_duplicate_node_blocks(const wchar_t *block_name);
// Every insert of block_name inserted again with its number at its point at
// the current symbol scale (z = 0 unless keep_third_coordinate), with the
// drawing aids off, then a redraw.  RTNORM, RTERROR for an insert without
// insertion point, or the failing step's status.
int resize_node_blocks(const wchar_t *block_name);
