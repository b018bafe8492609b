// solver/elements/continuum_checks.h — the two job-data checks of the plane,
// axisymmetric and solid elements: a material whose elastic factors are not
// finite, and an integration point where the Jacobian vanishes.  Both stop
// the run naming the routine and the group (and the material or element), so
// that no element matrix with non-finite entries ever reaches an assembler.
// Also the two set-up steps every solid shares: its centred node coordinates
// and its checked material factors.
#pragma once

#include <cstdint>

#include "solver/elements/element_frame.h"

// The elastic law a material is used with; it fixes which Poisson's ratios
// give finite factors.
enum class ElasticLaw {
    plane_stress,   // D = E/(1 - nu^2) [...]:       needs -1 < nu < 1
    plane_strain,   // also axisymmetric and solids:  needs -1 < nu < 0.5
};

// check_elastic_material: stops the run unless E is positive and finite and
// nu lies inside the range of the law (NaN fails both) with
// "material <m> of group <g> cannot be used: E=<E>, nu=<nu> 'routine'".
void check_elastic_material(ElasticLaw law, double E, double nu, std::int32_t group,
                            std::int32_t material, const char *routine);

// stop_zero_jacobian: stops the run with "Jacobian determinant 0 at an
// integration point, group <g>, element <e> 'routine'".
[[noreturn]] void stop_zero_jacobian(std::int32_t group, std::int32_t element, const char *routine);

// jacobian_vanishes: 1 when det J cannot scale a point (|det J| not above 0,
// NaN included), else 0.
inline bool jacobian_vanishes(double detJ) { return !(detJ > 0.0 || detJ < 0.0); }

// element_solid_factors: checks the element's material (MP[0] E, MP[1] nu)
// for the solid law and forms ca, cb, c (solid_material_factors).  Stops as
// check_elastic_material does, naming the element's group and material.
void element_solid_factors(const element_record &rec, const double *MP, const char *routine,
                           double *ca, double *cb, double *c);

// gather_solid: the coordinates of the n (at most 20) nodes of a solid
// record (words 3 ..) into x, y, z [1..n], centred by centre_coordinates.
// Stops as gather_node_coordinates does, naming routine.
void gather_solid(const element_record &rec, int n, double *x, double *y, double *z,
                  const char *routine);
