// tests/support/base_stress_model.h — a base_stress_table built in a test:
// per group the counts, the exception flag and the float32 values, owned by
// the object, for the second-order element routines.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/frame/base_stress_files.h"

struct BaseStressModel {
    std::vector<base_stress_table> table;        // [0 .. groups], entry 0 unused
    std::vector<std::vector<float>> values;      // owned value arrays by group

    explicit BaseStressModel(int groups) : table(static_cast<std::size_t>(groups) + 1, base_stress_table{}),
                                           values(static_cast<std::size_t>(groups) + 1) {}

    // Group g present with count elements of npe x vpn values each (v holds
    // them element by element; it is padded with 0 to the full size).
    void set(int g, int count, int npe, int vpn, std::vector<float> v, int exception_group = 0)
    {
        v.resize(static_cast<std::size_t>(count) * npe * vpn, 0.0f);
        values[static_cast<std::size_t>(g)] = std::move(v);
        base_stress_table &e = table[static_cast<std::size_t>(g)];
        e.present = 1;
        e.exception_group = exception_group;
        e.element_count = count;
        e.nodes_per_element = npe;
        e.values_per_node = vpn;
        e.values = values[static_cast<std::size_t>(g)].data();
    }
    // The same value pair for every element of a bar or beam group.
    void set_forces(int g, int count, float n1, float n2, int exception_group = 0)
    {
        std::vector<float> v;
        for (int e = 0; e < count; ++e) {
            v.push_back(n1);
            v.push_back(n2);
        }
        set(g, count, 2, 1, v, exception_group);
    }
    const base_stress_table *get() const { return table.data(); }
};
