// solver/elements/continuum_checks.cpp — material and Jacobian stops of the
// continuum elements (see continuum_checks.h).
#include "solver/elements/continuum_checks.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "solver/elements/solid_kernels.h"
#include "solver/frame/messages.h"

// Returns silently for a usable material. The values are printed as received, so a NaN or infinite
// input shows up in the message.
void check_elastic_material(ElasticLaw law, double E, double nu, std::int32_t group,
                            std::int32_t material, const char *routine)
{
    // The limit depends on the law: nu = 0.5 passes for plane stress, but is refused for plane
    // strain, axisymmetric and solid use, where 1 - 2 nu would be zero.
    const double nu_max = law == ElasticLaw::plane_stress ? 1.0 : 0.5;
    // rule: 0 < E < inf and -1 < nu < nu_max, written so that NaN fails
    if (E > 0.0 && std::isfinite(E) && nu > -1.0 && nu < nu_max)
        return;
    char text[200];
    std::snprintf(text, sizeof text, "material %d of group %d cannot be used: E=%g, nu=%g",
                  static_cast<int>(material), static_cast<int>(group), E, nu);
    stop_with_error_named(text, routine);
}

void stop_zero_jacobian(std::int32_t group, std::int32_t element, const char *routine)
{
    char text[160];
    if (group == 0 && element == 0)   // a kernel whose caller is not known to it
        std::snprintf(text, sizeof text, "Jacobian determinant 0 at an integration point");
    else
        std::snprintf(text, sizeof text,
                      "Jacobian determinant 0 at an integration point, group %d, element %d",
                      static_cast<int>(group), static_cast<int>(element));
    stop_with_error_named(text, routine);
}

void check_thicknesses(std::int32_t group, std::int32_t element, const double *t, int n,
                       const char *routine)
{
    // The array is 0-based here, unlike the 1-based node arrays of the kernels. The first bad node
    // ends the run, and n = 0 checks nothing.
    for (int k = 0; k < n; ++k) {
        // rule: 0 < t < inf, written so that NaN fails
        const char *what = !(t[k] > 0.0)        ? "a thickness not above 0"
                           : !std::isfinite(t[k]) ? "a thickness that is not finite"
                                                  : nullptr;
        // Zero, negative values, NaN and minus infinity get the first wording; only plus infinity
        // reaches the second.
        if (what == nullptr)
            continue;
        char text[256];
        std::snprintf(text, sizeof text, "Element %d of group %d has %s ('%s')", static_cast<int>(element),
                      static_cast<int>(group), what, routine);
        stop_with_error(text);
    }
}

// Reached from check_point_jacobian once both signs have been collected. Group and element are
// printed even when 0, unlike in stop_zero_jacobian.
void stop_jacobian_sign_change(std::int32_t group, std::int32_t element, const char *routine)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "Jacobian determinant changes sign between the integration points, group %d, element %d",
                  static_cast<int>(group), static_cast<int>(element));
    stop_with_error_named(text, routine);
}

// The check comes first, so the factors are formed only from an accepted E and nu. The record
// supplies just the numbers for the message; the values themselves come from MP.
void element_solid_factors(const element_record &rec, const double *MP, const char *routine,
                           double *ca, double *cb, double *c)
{
    check_elastic_material(ElasticLaw::plane_strain, MP[0], MP[1], rec.group(), rec.material(),
                           routine);
    solid_material_factors(MP[0], MP[1], ca, cb, c);
}

void gather_solid(const element_record &rec, int n, double *x, double *y, double *z,
                  const char *routine)
{
    // Slot 0 stays unused, leaving room for nodes 1 to 20; a larger n would write past the end.
    std::int32_t nodes[21];
    for (int i = 1; i <= n; ++i)
        nodes[i] = rec.node(i);
    gather_node_coordinates(rec, nodes, n, x, y, z, routine);
    // Must follow the gathering, since it works on the coordinates just stored. The caller's
    // arrays need n + 1 slots each.
    centre_coordinates(x, y, z, n);
}
