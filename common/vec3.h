// common/vec3.h — dot product, cross product and normalisation of 3-vectors
// (three consecutive doubles x, y, z).
#pragma once

// a.z b.z + a.y b.y + a.x b.x, summed in this order.
double dot3(const double *a, const double *b);

// out = a x b; out must not be a or b.
void cross3(const double *a, const double *b, double *out);

// Returns |v| and divides v by it in place unless it is 0.
double normalize3(double *v);
