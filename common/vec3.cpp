// common/vec3.cpp — 3-vector helpers.
#include "common/vec3.h"

#include <cassert>
#include <cmath>

// Plain arithmetic on the caller's arrays with no shared state; only normalize3 writes to its own
// input.
double dot3(const double *a, const double *b)
{
    return a[2] * b[2] + a[1] * b[1] + a[0] * b[0];
}

void cross3(const double *a, const double *b, double *out)
{
    // Were out the same array as a, out[0] would overwrite a[0] before the next two lines read it.
    assert(out != a && out != b);
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double normalize3(double *v)
{
    double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len != 0.0) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
    return len;
}
