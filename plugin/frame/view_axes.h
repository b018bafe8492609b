// plugin/frame/view_axes.h — the view axes (plugin_state.view_axes) and the
// transform between model and view coordinates.
//
// The drawing's x and y are the view's x' (right) and y' (up), its z the
// third view coordinate.  Global axes name the model axes pointing right
// and up (the origin is the model's); local axes are an origin, a point on
// x' and a point in the x'y' plane on the positive y' side, in model
// coordinates, each typed as coordinates or as an existing node ("N10").
// The unit vectors follow from the three points at every transform.
#pragma once

#include <cstdint>
#include <string>

// Code 4, also run by the command prologue when no axes are set: asks the
// kind and the axes, empties the axes while it asks (a cancelled or failed
// run leaves none set) and stores them at its end.  RTNORM with no value
// for LISP, the status of a cancelled prompt or of the job selection, or
// RTERROR after an alert.
int TRAVODLLsetaxes();

// Direction 1 model to view, 2 view to model; points of 3 doubles.  0, or 1
// (nothing written) when the three points do not span a plane.  With global
// axes whose third unit vector points against a model axis, the third view
// coordinate changes sign, so that it is always the remaining model axis's
// value with its own sign.
int transform_point(const double *origin, const double *x_axis_point, const double *plane_point,
                    const double *input, double *output, int direction);

// An axis point typed as "x,y" (d = 2) or "x,y,z" (d = 3), or "N<k>" for
// node k of the job's coordinates.  0 accepted (z = 0 for d = 2), 1 wrong
// input (comma count, fewer than d numbers, a value above 1e19 or not a
// finite number), 2 invalid node (outside 1..2147483647, above the highest
// node, without coordinates, or an unreadable coordinate file).
int parse_axis_point(const std::string &text, double *point, const std::string &job, std::int32_t d);

// 1 when every coordinate differs by less than 1e-5.
int same_point(const double *a, const double *b);
// a plus the unit vector of b - a turned by +90 degrees in the x-y plane.
void perpendicular_point(const double *a, const double *b, double *out);
// 1 when the unit vectors of b - a and c - a are parallel within 0.99999.
int collinear_points(const double *a, const double *b, const double *c);

// Coordinates per node of a job dimension (GLV[24]): 2 for axisymmetric
// (1) and plane (2) jobs, 3 for every other value.
std::int32_t coordinates_per_node(std::int32_t dimension);
