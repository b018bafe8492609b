// common/conventions.h — conventions every routine of the system follows.
//
// - Arrays that cross routines are 1-based: n entries are held in n + 1
//   places and place 0 is not used (std::vector<T>(n + 1) where a container
//   owns them).
// - Arguments come as inputs, then in/out values, then outputs.
// - Solver failures are fatal: they end the run through stop_with_error or
//   stop_with_error_named (solver/frame/messages.h) and are reported once.
//   The routines of common/ report through call_error_routine and return
//   their failure value when the deliverable's routine returns.
// - Numbers in files are written field by field with an explicit byte order
//   (common/bigendian.h, common/little_endian.h); sizes and offsets are
//   64-bit.
// - Element freedom order: node by node, at each node ux, uy, uz, rx, ry, rz
//   as far as the element type uses them.
#pragma once

#include <cstdint>
