// tools/example_models.h — the parametrised static models of
// make_example_job: a beam of 3DBEAM elements, a plane-stress strip of
// 2DPS4, a block of 3DSOL8 and a plate of 3DSH4, each with its sizes, mesh,
// load and supports chosen by the caller.  Units are N and m (GLV[20] = 3);
// every model has one load case of node forces.
//
// Distributed loads are node forces by tributary length or area (half at a
// loaded edge's end nodes, a quarter at a loaded face's corners), so that
// their sum is the given total.
#pragma once

#include <cstdint>

#include "example_cantilever.h"
#include "support/static_models.h"

// Material of the continuum models (the beam takes its own section).
struct ExampleMaterial {
    double E = 2.1e11, nu = 0.3;
};

// Beam along x, length L, n elements, section of BeamSection.  Clamped: node
// 1 held in all six freedoms, the force P in y at the free end (node n + 1).
// Simply supported: node 1 held in ux, uy, uz, rx, node n + 1 in uy, uz, the
// force P in y at mid-span (node n / 2 + 1, n even).  The defaults are the
// example cantilever of scripts/run-example.
struct BeamExample {
    int elements = kExampleElements;
    double length = kExampleLength;
    double force = kExampleForce;
    bool simply_supported = false;
    BeamSection section;
};

// Strip in the x-y plane, x from 0 to L, y from 0 to H, thickness t, nx x ny
// elements; node (i, j) is j (nx + 1) + i + 1.  The total force P acts on
// the edge x = L, along x (tension) or along y (bending).  Supports on the
// edge x = 0: roller holds ux of every node there and uy of its node at
// y = (ny / 2) H / ny, so that the strip contracts freely; clamped holds ux
// and uy of every node there.
struct StripExample {
    int nx = 40, ny = 4;
    double length = 10.0, height = 1.0, thickness = 0.1;
    double force = 1000.0;
    bool bending = false;
    bool clamped = false;
    ExampleMaterial material;
};

// Block x in [0, lx], y in [0, ly], z in [0, lz] of nx x ny x nz hexahedra;
// node (i, k, l) is (l (ny + 1) + k) (nx + 1) + i + 1.  The total force P
// acts on the face x = lx, along x (tension) or along z (bending).  Supports
// on the face x = 0: roller holds ux of every node there, uy and uz of the
// node at the origin and uz of the node at (0, ly, 0) (uniaxial stress
// under tension); clamped holds ux, uy and uz of every node there.
struct BlockExample {
    int nx = 8, ny = 2, nz = 2;
    double lx = 4.0, ly = 1.0, lz = 1.0;
    double force = 1000.0;
    bool bending = false;
    bool clamped = false;
    ExampleMaterial material;
};

// Plate in the x-y plane, a along x, b along y, thickness t, nx x ny
// elements; node (i, k) is k (nx + 1) + i + 1.  The pressure q acts in z on
// the whole plate, as node forces by tributary area.  Supports on all four
// edges: simple holds ux, uy, uz and the drilling rotation rz of every edge
// node (the in-plane freedoms do not change the bending of a flat plate;
// without rz a corner node, held in its plane, has a drilling rotation of
// no stiffness), clamped all six freedoms.  The edge rotations rx and ry of
// the simple support stay free.
struct PlateExample {
    int nx = 8, ny = 8;
    double a = 1.0, b = 1.0, thickness = 0.01;
    double pressure = 1000.0;
    bool clamped = false;
    ExampleMaterial material;
};

StaticJob beam_example(const BeamExample &p);
StaticJob strip_example(const StripExample &p);
StaticJob block_example(const BlockExample &p);
StaticJob plate_example(const PlateExample &p);
