// solver/elements/interpolate.h — weighted sums of three, four, six or eight
// values of a 1-based array.  The element routines use them both for values
// (shape functions times nodal values) and for natural derivatives
// (shape-function derivatives times nodal coordinates); the products are
// summed left to right, so every caller gets the same rounding.
#pragma once

// a·v[1] + b·v[2] + c·v[3]
double interpolate3(double a, double b, double c, const double *v);

// a·v[1] + b·v[2] + c·v[3] + d·v[4]
double interpolate4(double a, double b, double c, double d, const double *v);

// a·v[1] + b·v[2] + c·v[3] + d·v[4] + e·v[5] + f·v[6]
double interpolate6(double a, double b, double c, double d, double e, double f, const double *v);

// a·v[1] + b·v[2] + ... + h·v[8]: a field of an eight-node hexahedron at a
// point from its eight shape-function values (or derivatives).
double interpolate8(double a, double b, double c, double d, double e, double f, double g, double h,
                    const double *v);
