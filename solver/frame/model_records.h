// solver/frame/model_records.h — the in-memory records of the model input
// readers: element rows, keyword entries, load indices and the node, face,
// temperature and mass records of the load-case files.
//
// The records have the natural layout of their fields (every double on an
// 8-byte boundary), because the same records form the arrays that a caller
// hands over in the in-memory job block of an inline run; their sizes are
// therefore part of the interface and fixed below.  Files never receive a
// record as a whole: readers and writers move them field by field.  Lists of
// records are 1-based std::vector (record 0 unused); an empty vector stands
// for the null list of a count of 0.
#pragma once

#include <array>
#include <cstdint>

// ElementRow, KeywordEntry and their limits: shared with the plug-in.
#include "common/model_files.h"

// Load kinds of one load case: flag[k] nonzero when the load case has loads
// of kind k (0 F, 1 PRESD, 2 CF, 3 SW, 4 P, 5 LINE, 6 TEMP, 7 CONTF, 8 IDL,
// 9 RA); flag[10] is reserved and only carried along.
struct LoadIndices {
    unsigned char flag[11];
};
static_assert(sizeof(LoadIndices) == 11);

// Node forces (F), prescribed displacements (PRESD) and contact forces
// (CONTF) of one node: values for ux, uy, uz, rx, ry, rz.  In PRESD a value
// of at least 1e19 leaves its freedom free.
struct NodeValueRecord {
    std::int32_t node;        // input node number, 1..GLV[1]
    double value[6];
};
static_assert(sizeof(NodeValueRecord) == 56);

// Supports (SUP) of one node: flag 1 suppressed, 0 free, per freedom.
struct SuppressionRecord {
    std::int32_t node;        // input node number, 1..GLV[1]
    std::int16_t flag[6];
};
static_assert(sizeof(SuppressionRecord) == 16);

// A face pressure (P) or line load (LINE).  Pressures of face kind 100 or
// more use 8 nodes and values, other records 4; unused places are 0.
constexpr int kFaceLoadNameSize = 12;
struct FaceLoadRecord {
    char name[kFaceLoadNameSize];   // NUL-terminated, at most 11 characters
    std::int32_t face_kind;
    std::int32_t node[8];           // input node numbers, not checked here
    double value[8];
};
static_assert(sizeof(FaceLoadRecord) == 112);

// A prescribed temperature (TPRESD), fluid temperature (TFLUID) or nodal heat
// flux (NFLUX) of one node.
struct NodeScalarRecord {
    std::int32_t node;        // input node number
    double value;
};
static_assert(sizeof(NodeScalarRecord) == 16);

// A nodal mass (NMASS): the mass of the translations and the rotational
// inertias about x, y and z.
struct NodalMassRecord {
    std::int32_t node;        // input node number, 1..GLV[1]
    double mass;
    double inertia[3];
};
static_assert(sizeof(NodalMassRecord) == 40);
