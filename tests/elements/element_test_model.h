// tests/elements/element_test_model.h — a tiny in-test model for the element
// routines: nodes, one property table per kind and element records built
// directly, installed in element_model for the lifetime of the object.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "solver/elements/element_frame.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

struct ElementTestModel {
    int d;                           // coordinates per node
    std::vector<double> coords{0.0}; // [1..nnode*d]
    std::vector<double> MP, GP;      // value arrays, 0-based
    std::vector<std::int32_t> idx1{0}, idx2{0};  // positions, 1-based

    explicit ElementTestModel(int dim) : d(dim)
    {
        reset_element_model();
        solver_options = SolverOptions{};
    }
    ~ElementTestModel()
    {
        reset_element_model();
        solver_options = SolverOptions{};
    }

    // Adds a node, returns its number.
    int node(double x, double y, double z = 0.0)
    {
        coords.push_back(x);
        coords.push_back(y);
        if (d == 3)
            coords.push_back(z);
        install();
        return static_cast<int>((coords.size() - 1) / d);
    }
    // Adds a material (E, nu, density) with 6 values, returns its number.
    int material(double E, double nu, double density = 0.0)
    {
        idx1.push_back(static_cast<std::int32_t>(MP.size()));
        for (double v : {E, nu, density, 0.0, 0.0, 0.0})
            MP.push_back(v);
        install();
        return static_cast<int>(idx1.size()) - 1;
    }
    // Adds a geometric property, returns its number.
    int geometry(std::initializer_list<double> values)
    {
        idx2.push_back(static_cast<std::int32_t>(GP.size()));
        GP.insert(GP.end(), values);
        install();
        return static_cast<int>(idx2.size()) - 1;
    }
    // Appends a record {code, mat, geo, entries..., group, element}.
    std::int64_t element(std::initializer_list<std::int32_t> words)
    {
        std::vector<std::int32_t> w(words);
        return add_element_record(w.data(), static_cast<std::int32_t>(w.size()));
    }
    void install()
    {
        ElementModel &m = element_model;
        m.node_coordinates = coords.data();
        m.nnode = static_cast<std::int64_t>((coords.size() - 1) / d);
        m.coordinates_per_node = d;
        m.MP = MP.data();
        m.nMP = static_cast<std::int64_t>(MP.size());
        m.GP = GP.data();
        m.nGP = static_cast<std::int64_t>(GP.size());
        m.idx1 = idx1.data();
        m.nidx1 = static_cast<std::int32_t>(idx1.size()) - 1;
        m.idx2 = idx2.data();
        m.nidx2 = static_cast<std::int32_t>(idx2.size()) - 1;
    }
};

// The message of the SolverStop thrown by f, or "" when none is thrown.
template <class F>
std::string stop_message(F &&f)
{
    try {
        f();
    } catch (const SolverStop &s) {
        return s.message;
    }
    return "";
}

// Equation numbers of a small structure: nodes 1..nnode with nf freedoms
// each; fixed freedoms get 0, the others 1, 2, ... in node order.
struct Equations {
    int nf;
    std::vector<int> eq;   // [(node - 1) * nf + f], f = 1..nf
    int neq = 0;

    Equations(int nnode, int freedoms) : nf(freedoms), eq(static_cast<std::size_t>(nnode) * freedoms + 1, -1) {}
    void fix(int node, int f) { eq[(node - 1) * nf + f] = 0; }
    void fix_node(int node)
    {
        for (int f = 1; f <= nf; ++f)
            fix(node, f);
    }
    // Numbers all freedoms not fixed; call once after the fix calls.
    void number()
    {
        for (std::size_t i = 1; i < eq.size(); ++i)
            eq[i] = eq[i] == 0 ? 0 : ++neq;
    }
    int at(int node, int f) const { return eq[(node - 1) * nf + f]; }
    // Element equation list [1..nodes*nf] for the element's nodes.
    std::vector<int> element(std::initializer_list<int> nodes) const
    {
        std::vector<int> e{0};
        for (int n : nodes)
            for (int f = 1; f <= nf; ++f)
                e.push_back(at(n, f));
        return e;
    }
};
