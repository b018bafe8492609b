// plugin/tools/element_pattern.h — a regular pattern of elements generated
// from three picked ones during element input.
//
// The user picks the first element F, the last element L1 of direction 1
// and, unless "e" is typed, the last element L2 of direction 2 (reached from
// L1), then the element counts a and b of both directions.  Node p of the
// element at position k (1..a) of row i (1..b) is F[p] + (k - 1) s1[p] +
// (i - 1) s2[p], the steps s1 and s2 fixed by F, L1 and L2; elements are
// numbered along direction 1 first.  Counts and node numbers are formed in
// 64 bits, so that no product wraps past the group limit or the node range.
// The pattern is previewed on the temporary layers and appended to the group
// after the user confirms it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/frame/node_blocks.h"

// RTNORM when the pattern was stored (count raised by a x b) or rejected;
// RTCAN or another prompt status when the user left it; RTERROR when the
// group limit would be passed, nodes are missing or a write failed (the
// elements written before it stay in the group file).
int generate_element_pattern(const std::string &type_name, std::int32_t &count, std::int32_t group,
                             int nodes_per_element, const NodeCoorTable &table, std::int32_t highest,
                             std::int32_t values_per_element, std::int32_t topology_code,
                             std::int32_t element_freedoms, std::int32_t reserved, std::int32_t material,
                             std::int32_t geometric);

// The steps s[1..m] from first[1..m] to last[1..m] over n elements: 0 with
// the steps, -1 when a node position cannot be reached by whole steps (with
// n = 1 the two must be the same element).
int generation_steps(std::int64_t n, int m, const std::vector<std::int32_t> &first,
                     const std::vector<std::int32_t> &last, std::vector<std::int32_t> &steps);

// A count above 0 at prompt ("Falsche Eingabe" and the prompt again
// otherwise): RTNORM with number, or the prompt's status.
int ask_positive_count(std::int64_t &number, const std::string &prompt);
