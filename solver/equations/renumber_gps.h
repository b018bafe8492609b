// solver/equations/renumber_gps.h — node renumbering by the
// Gibbs-Poole-Stockmeyer algorithm ("-optbw 2") and the matrix-level
// diagnostic of "-optbw 3".
//
// GPSKCA renumbers a graph for a small bandwidth in three stages, one
// connected component after the other:
//   1. endpoints of a pseudo-diameter: from a node of smallest degree, the
//      rooted level structure; the nodes of its last level, by increasing
//      degree (one of each degree), are tried as roots in turn; a deeper
//      structure restarts the search from that node, otherwise the one of
//      smallest width becomes the other endpoint;
//   2. the combined level structure: every node whose levels from both
//      ends agree keeps that level; the rest fall apart into connected
//      pieces, which are placed, largest first, by the end whose levels
//      give the smaller widest level;
//   3. numbering level by level from the end of smaller degree: the nodes
//      of a level next to numbered ones of the same level, by increasing
//      degree, then the unnumbered one of smallest degree, then the next
//      level's neighbours of the level just numbered.
// The numbering or its reverse, whichever has the smaller profile, is the
// new one; the numbering that PERMUT holds on entry is kept when its
// bandwidth is strictly smaller.  All arrays are 1-based; the routine
// works in WORK alone and allocates nothing.
//
// ERROR codes: 1 a negative degree, 2 no start node (N < 1), 3 a node in
// its own connection list, 4 a numbering that is not one number per node,
// 5 OPTPRO true (the profile variant does not exist),
// 10 WRKLEN below 2N, 33 a connection outside 1 .. N (with its console
// lines), 101 WORK too short for the pseudo-diameter stage, 102 too short
// for the level-structure stages, 201 and 202 a failed sort (GPSKCP,
// GPSKCQ).  A level structure of the second endpoint that is not as deep
// as the first stops the run with "unexpected error".
#pragma once

#include <cstdint>

#include "solver/equations/compact_matrix.h"

// N nodes; DEGREE[1 .. N]; node i's neighbours at CONNEC[RSTART[i] ..
// RSTART[i] + DEGREE[i] - 1]; OPTPRO false (the bandwidth variant) only;
// PERMUT[1 .. N] the entry numbering (new number of node i), replaced by
// the result; WORK[1 .. WRKLEN]; out BANDWD and PROFIL (sum over the nodes
// of their number minus the smallest number among themselves and their
// neighbours) of the result, ERROR and SPACE (the WORK entries used, or
// needed when 101 or 102 is returned).
void GPSKCA(std::int32_t N, const std::int32_t *DEGREE, const std::int64_t *RSTART, const std::int32_t *CONNEC,
            bool OPTPRO, std::int32_t WRKLEN, std::int32_t *PERMUT, std::int32_t *WORK, std::int32_t *BANDWD,
            std::int64_t *PROFIL, std::int32_t *ERROR, std::int32_t *SPACE);

// Sorts LIST[1 .. N] by increasing DEGREE (equal degrees by node number).
// N < 1 prints "error in GPSKCP\n" and sets ERROR to 1; else 0.
void GPSKCP(std::int32_t N, std::int32_t *LIST, const std::int32_t *DEGREE, std::int32_t *ERROR);

// Sorts KEY[1 .. N] decreasing with PARTNER[1 .. N] alongside (equal keys
// by increasing partner).  N < 1 prints "error in GPSKCQ\n" and sets ERROR
// to 1; else 0.
void GPSKCQ(std::int32_t N, std::int32_t *KEY, std::int32_t *PARTNER, std::int32_t *ERROR);

// "\nBandbreitenoptimierung:\n", the node graph, GPSKCA, "Profile/Bandwidth
// after optimization (node level): <profile> / <bandwidth>\n", REM:
// graph node k gets PERMUT[k], the orientation-only nodes N + 1 ..
// N + N2 in their order, every other node 0.  A nonzero ERROR stops with
// "Optimization not possible, error code: %d".  Returns 0.
int renumber_gps(const char *job);

// "-optbw 3": "optimizing\n", the graph of the matrix's equations, GPSKCA
// and "Bandw:<b>\nProfile:<p>\nError:<e>\n" on the standard output; then
// the wait for one character, under the rule of the job finish (not with
// "-nw", not without console handles; the end of input ends it).  The
// matrix and REM are not changed.
void renumber_matrix_gps(const CompactMatrix &a);
