// tools/example_cantilever.h — the example job of scripts/run-example: a
// cantilever of ten 3DBEAM elements, 2 m long, clamped at node 1, with a
// force of 1000 N in y at its tip (node 11).
#pragma once

#include "support/static_models.h"

inline constexpr int kExampleElements = 10;
inline constexpr double kExampleLength = 2.0;
inline constexpr double kExampleForce = 1000.0;
inline constexpr int kExampleTipNode = kExampleElements + 1;

inline StaticJob example_cantilever()
{
    return cantilever_3DBEAM_job(kExampleElements, kExampleLength, kExampleForce);
}
