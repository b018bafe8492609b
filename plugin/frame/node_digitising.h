// plugin/frame/node_digitising.h — node input: every picked point becomes
// the node of a running number, drawn and stored at once; and the prompts
// for the start number, the increment and the third coordinate, which node
// moving and the element tools share.
#pragma once

#include <cstdint>

// Code 14.  The keywords TRAVODLLdigiend, TRAVODLLsetstartnode,
// TRAVODLLsetthirdval, TRAVODLLsetnodeincr, TRAVODLLnodenumon and
// TRAVODLLnodenumoff are armed at the point prompt.  RTNORM when ended by
// TRAVODLLdigiend, RTCAN when ended by ESC, else the failing step's status;
// the nodes stored before stay.
int TRAVODLLdiginodes();

// Codes 10-13 called as functions, outside node input: a notice.  RTNORM.
int node_input_menu_stub();

// "\nErste Knotennummer: <%ld>" with highest + 1: a whole number in
// 1..2147483647, else "Falsche Eingabe" and again.  RTNORM or the prompt's
// status.
int ask_start_node(std::int32_t &number, std::int64_t highest);
// "\nKnotennummernschritt: <%ld>": as ask_start_node.
int ask_node_increment(std::int32_t &increment, std::int32_t default_increment);
// The third coordinate of the following nodes: 0 without asking in
// axisymmetric (1) and plane (2) jobs; otherwise the global or the local
// prompt by the view axes, the default shown and taken as "%.5f"; a number
// not above 1e19 in absolute value, else "Falsche Eingabe" and again.
int ask_third_coordinate(double &value, std::int32_t dimension, double default_value);
