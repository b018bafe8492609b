// solver/elements/interpolate.cpp — interpolate3, interpolate4, interpolate6,
// interpolate8.
#include "solver/elements/interpolate.h"

// v[0] is not read, so v needs four entries. Weights 0.5, 0.25, 0.25 on values 4, 8, 12 give 2 + 2
// + 3 = 7.
double interpolate3(double a, double b, double c, const double *v)
{
    return a * v[1] + b * v[2] + c * v[3];
}

double interpolate4(double a, double b, double c, double d, const double *v)
{
    return a * v[1] + b * v[2] + c * v[3] + d * v[4];
}

double interpolate6(double a, double b, double c, double d, double e, double f, const double *v)
{
    return a * v[1] + b * v[2] + c * v[3] + d * v[4] + e * v[5] + f * v[6];
}

// v must reach index 8, nine entries in all; v[0] is skipped here too.
double interpolate8(double a, double b, double c, double d, double e, double f, double g, double h,
                    const double *v)
{
    return a * v[1] + b * v[2] + c * v[3] + d * v[4] + e * v[5] + f * v[6] + g * v[7] + h * v[8];
}
