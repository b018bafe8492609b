// solver/elements/continuum_checks.h — the job-data checks of the plane,
// axisymmetric and solid elements: a material whose elastic factors are not
// finite, a node thickness that is not above 0 or not finite (also the
// shells'), and an integration point where the Jacobian vanishes or has
// another sign than at the element's other points (an element folded over
// itself).  Each stops the run naming the routine and the group (and the
// material or element), so that no element matrix with non-finite or
// meaningless entries ever reaches an assembler.  Also the two set-up steps
// every solid shares: its centred node coordinates and its checked material
// factors.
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
// integration point, group <g>, element <e> 'routine'"; a kernel that knows
// neither passes group and element 0 and gets "Jacobian determinant 0 at
// an integration point 'routine'".
[[noreturn]] void stop_zero_jacobian(std::int32_t group, std::int32_t element, const char *routine);

// jacobian_vanishes: 1 when det J cannot scale a point (|det J| not above 0,
// NaN included), else 0.
inline bool jacobian_vanishes(double detJ) { return !(detJ > 0.0 || detJ < 0.0); }

// check_thicknesses: stops unless each of the n node thicknesses t[0..n-1]
// is above 0 and finite, with "Element <e> of group <g> has a thickness not
// above 0 ('routine')" or "Element <e> of group <g> has a thickness that is
// not finite ('routine')".  A negative thickness would enter the stiffness
// or the mass as a negative share of the element.
void check_thicknesses(std::int32_t group, std::int32_t element, const double *t, int n,
                       const char *routine);

// JacobianSigns: the signs det J took at the integration points of one
// element.  Only |det J| scales a point, so an element numbered clockwise
// throughout (det J < 0 everywhere) is as valid as one numbered
// anticlockwise; one whose det J is positive at some points and negative at
// others is folded over itself (a node moved across the element) and adds a
// part of itself negatively.
struct JacobianSigns {
    bool positive = false;
    bool negative = false;
    void add(double detJ)
    {
        if (detJ > 0.0)
            positive = true;
        else if (detJ < 0.0)
            negative = true;
    }
    bool changed() const { return positive && negative; }
};

// stop_jacobian_sign_change: stops the run with "Jacobian determinant changes
// sign between the integration points, group <g>, element <e> 'routine'".
[[noreturn]] void stop_jacobian_sign_change(std::int32_t group, std::int32_t element,
                                            const char *routine);

// check_point_jacobian: the checks of one integration point of the element
// rec with the signed det J the point kernel returned: stops at det J = 0
// (stop_zero_jacobian) and at a sign other than at an earlier point of the
// element (stop_jacobian_sign_change), collected in signs.
inline void check_point_jacobian(JacobianSigns &signs, double detJ, const element_record &rec,
                                 const char *routine)
{
    if (jacobian_vanishes(detJ))
        stop_zero_jacobian(rec.group(), rec.element(), routine);
    signs.add(detJ);
    if (signs.changed())
        stop_jacobian_sign_change(rec.group(), rec.element(), routine);
}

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
