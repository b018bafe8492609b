// solver/elements/element_frame.cpp — element records, the packed element
// matrix, centring, coordinate gathering and property-value resolution.
//
// The records of all elements live back to back in one vector with a start
// table, so that the set-up's element loop touches one block instead of one
// allocation per element.
#include "solver/elements/element_frame.h"

#include "common/memory.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

#include <cassert>
#include <cstdio>
#include <string>

ElementModel element_model;

void reset_element_model()
{
    element_model = ElementModel{};
}

std::int64_t add_element_record(const std::int32_t *words, std::int32_t nwords)
{
    assert(words && nwords >= 5);
    ElementModel &m = element_model;
    if (m.record_start.empty())
        m.record_start.assign(2, 0);   // [0] unused, [1] start of record 1
    m.record_words.insert(m.record_words.end(), words, words + nwords);
    m.record_start.push_back(static_cast<std::int64_t>(m.record_words.size()));
    return static_cast<std::int64_t>(m.record_start.size()) - 2;
}

std::int64_t element_record_count()
{
    const auto n = static_cast<std::int64_t>(element_model.record_start.size());
    return n < 2 ? 0 : n - 2;
}

element_record element_record_of(std::int64_t ielem)
{
    assert(ielem >= 1 && ielem <= element_record_count());
    const ElementModel &m = element_model;
    const std::int64_t first = m.record_start[ielem];
    element_record rec;
    rec.w = m.record_words.data() + first;
    rec.nwords = static_cast<std::int32_t>(m.record_start[ielem + 1] - first);
    return rec;
}

void PrivateFreeDeleter::operator()(double *p) const
{
    private_free(p);
}

packed_element_matrix new_packed_element_matrix(std::int32_t n)
{
    assert(n >= 1);
    packed_element_matrix ke;
    ke.n = n;
    ke.a.reset(static_cast<double *>(private_calloc(packed_size(n), sizeof(double))));
    return ke;
}

int centre_coordinates(double *x, double *y, double *z, int n)
{
    if (solver_options.centring == 0 || n < 1)
        return 0;
    double *arrays[3] = {x, y, z};
    for (double *v : arrays) {
        if (!v)
            continue;
        double sum = 0.0;
        for (int i = 1; i <= n; ++i)
            sum += v[i];
        const double mean = sum / n;
        for (int i = 1; i <= n; ++i)
            v[i] -= mean;
    }
    return 0;
}

// "Element %d of group %d <what> ('<routine>')" through the error exit.
[[noreturn]] static void stop_element(std::int32_t group, std::int32_t element, const char *what,
                                      const char *routine)
{
    char text[400];
    std::snprintf(text, sizeof text, "Element %d of group %d %s ('%s')", element, group, what, routine ? routine : "");
    stop_with_error(text);
}

[[noreturn]] static void stop_element(const element_record &rec, const char *what, const char *routine)
{
    stop_element(rec.group(), rec.element(), what, routine);
}

[[noreturn]] static void stop_node_without_coordinates(std::int32_t group, std::int32_t element,
                                                       std::int32_t node, const char *routine)
{
    char what[80];
    std::snprintf(what, sizeof what, "refers to node %d without coordinates", node);
    stop_element(group, element, what, routine);
}

void gather_coordinates_from(const double *coords, std::int32_t group, std::int32_t element,
                             const std::int32_t *nodes, int nnode, double *x, double *y, double *z,
                             const char *routine)
{
    const ElementModel &m = element_model;
    const int d = m.coordinates_per_node;
    // -- a spatial element needs three coordinates per node --
    if (z && d < 3)
        stop_element(group, element, "needs three coordinates per node", routine);
    for (int i = 1; i <= nnode; ++i) {
        const std::int32_t node = nodes[i];
        // -- job data: the node must exist and carry coordinates --
        if (!coords || node < 1 || node > m.nnode)
            stop_node_without_coordinates(group, element, node, routine);
        const double *c = coords + static_cast<std::int64_t>(node - 1) * d + 1;
        if (c[0] >= 1e19 || c[1] >= 1e19 || (z && c[2] >= 1e19))
            stop_node_without_coordinates(group, element, node, routine);
        x[i] = c[0];
        y[i] = c[1];
        if (z)
            z[i] = c[2];
    }
}

void gather_node_coordinates(const element_record &rec, const std::int32_t *nodes, int nnode,
                             double *x, double *y, double *z, const char *routine)
{
    gather_coordinates_from(element_model.node_coordinates, rec.group(), rec.element(), nodes, nnode, x, y, z,
                            routine);
}

void gather_current_displacements(const element_record &rec, const double *disps, const std::int32_t *nodes,
                                  int nnode, double *u, double *v, double *w, const char *routine)
{
    // -- a large-deformation element is formed on its total displacements --
    if (!disps)
        stop_element(rec, "has no current displacements", routine);
    for (int i = 1; i <= nnode; ++i) {
        const std::int32_t node = nodes[i];
        if (node < 1 || node > element_model.nnode)
            stop_node_without_coordinates(rec.group(), rec.element(), node, routine);
        const double *d = disps + static_cast<std::int64_t>(node - 1) * 6 + 1;
        u[i] = d[0];
        v[i] = d[1];
        if (w)
            w[i] = d[2];
    }
}

// Position of the first of nvalues values for keyword number number of a
// position list of length nidx into a value array of nval values; -1 when
// the keyword or its values are missing.
static std::int64_t value_position(std::int32_t number, const std::int32_t *idx, std::int32_t nidx,
                                   const double *values, std::int64_t nval, int nvalues)
{
    if (number < 1 || number > nidx || !idx || !values)
        return -1;
    const std::int64_t pos = idx[number];
    if (pos < 0 || pos + nvalues > nval)
        return -1;
    return pos;
}

const double *material_values(const element_record &rec, const char *routine)
{
    const ElementModel &m = element_model;
    const std::int64_t pos = value_position(rec.material(), m.idx1, m.nidx1, m.MP, m.nMP, 6);
    // -- job data: a type that reads material values must have them --
    if (pos < 0)
        stop_element(rec, "has no material values", routine);
    return m.MP + pos;
}

const double *geometric_values(const element_record &rec, int nvalues, const char *routine)
{
    const ElementModel &m = element_model;
    const std::int64_t pos = value_position(rec.geometric(), m.idx2, m.nidx2, m.GP, m.nGP, nvalues);
    // -- job data: a type that reads geometric values must have them --
    if (pos < 0)
        stop_element(rec, "has no geometric values", routine);
    return m.GP + pos;
}
