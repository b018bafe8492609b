// solver/analyses/second_order_cooradd.cpp — LinearStatic2ndOrderCooradd
// and add_deflections_to_coors.
#include "solver/analyses/second_order_cooradd.h"

#include <algorithm>
#include <string>

#include "solver/analyses/second_order.h"
#include "solver/equations/sparse_cholesky_setup.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/loads/load_assembly.h"

// Runs second-order analysis as a chain of first-order solutions: run_second_order_type drives the
// steps and calls the lambda, which rebuilds the coordinates from the input, writes them, sets up
// stiffness and loads, and solves. Variant 1 also moves the nodes by the previous deflections
// through add_deflections_to_coors. Starting from the input each time keeps deflections from
// piling up over the steps.
int LinearStatic2ndOrderCooradd(const char *job, std::int32_t lc, std::int32_t variant)
{
    if (variant != 1 && variant != 2)
        stop_with_error("unexpected error in 'LinearStatic2ndOrderCooradd'");
    SecondOrderType type;
    type.option = variant == 1 ? "-a2102" : "-a2103";
    // the elastic stiffness on the coordinates of this step
    type.solve_step = [&](std::int32_t, std::int32_t nodes, std::int32_t d, const SecondOrderInfo &rec) {
        std::vector<NodeTriple> coords = imperfect_coordinates(job, d, nodes, rec);
        if (variant == 1)
            add_deflections_to_coors(job, run_context.data_version, d, nodes, coords, lc);
        write_second_order_coordinates(job, lc, d, nodes, coords, false);
        // The coordinates must be written before this setup, and stiffness and loads must both
        // stand before the solve, which assembles neither.
        setup_SparseCholesky(job, lc, 2, 1, 31);
        make_loads(job, lc, 1, 2, 1);
        solve_second_order_step(job, lc, "COMP_KE", 11);
        return kNoCriticalFactor;
    };
    return run_second_order_type(job, lc, type);
}

int add_deflections_to_coors(const char *job, std::int32_t data_version, std::int32_t d, std::int32_t nodes,
                             std::vector<NodeTriple> &coords, std::int32_t lc)
{
    GLV glv;
    read_global_variables(job, glv, data_version);
    const std::int64_t count = 6 * static_cast<std::int64_t>(std::max(glv[1], 0));
    const std::vector<double> u = read_linb_node_vector(job, lc, "DEFLT", count);
    // The smallest count wins, since u holds six values for each of GLV[1] nodes only; node 2
    // reads u[6] to u[8].
    const std::int64_t last =
        std::min<std::int64_t>({nodes, glv[1], static_cast<std::int64_t>(coords.size()) - 1});
    for (std::int64_t node = 1; node <= last; ++node) {
        NodeTriple &c = coords[static_cast<std::size_t>(node)];
        if (c[0] > kNoCoordinateBound || c[1] > kNoCoordinateBound)
            continue;
        const double *v = u.data() + 6 * (node - 1);
        c[0] += v[0];
        c[1] += v[1];
        if (d == 3)
            c[2] += v[2];
    }
    return 0;
}
