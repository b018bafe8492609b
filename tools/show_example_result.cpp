// tools/show_example_result.cpp — prints the tip deflection of the example
// cantilever from its result file DEFPLOT beside the hand value
// P L^3 / (3 E I) + P L / (k G A), and the moment at its clamped end (Mz at
// node 1 of element 1, from STR1) beside P L.
//
// Usage: show_example_result <job>
#include "common/memory.h"
#include "common/error_routine.h"
#include "example_cantilever.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_result_files.h"
#include "solver/frame/stress_files.h"

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: show_example_result <job>\n");
        return 2;
    }
    set_error_routine(solver_error_routine);
    try {
        std::int32_t count = 0;
        std::unique_ptr<CompactNodeRecord[], PrivateBlockFree> records(ReadCompactDefplot(argv[1], 3, 1, 0, 1, &count));
        for (std::int32_t i = 1; i <= count; ++i) {
            if (records[i].node != kExampleTipNode)
                continue;
            const double hand = cantilever_tip_deflection(BeamSection{}, kExampleLength, kExampleForce);
            std::printf("tip deflection uy of node %d from DEFPLOT: %.6e m\n", kExampleTipNode,
                        static_cast<double>(records[i].values[1]));
            std::printf("hand value P L^3/(3 E I) + P L/(k G A):  %.6e m\n", hand);
            // the root moment: value 6 (Mz at node 1) of element 1
            std::int32_t n = 0;
            std::unique_ptr<float[], PrivateBlockFree> str(
                ReadStresses(argv[1], 3, 1, "3DBEAM", kExampleElements, 1, 0, 0, 1, &n));
            std::printf("moment Mz at the clamped end from STR1:  %.6e N m\n", static_cast<double>(str[6]));
            std::printf("hand value P L:                          %.6e N m\n", kExampleForce * kExampleLength);
            return 0;
        }
        std::fprintf(stderr, "node %d not found in the result file\n", kExampleTipNode);
    } catch (const SolverStop &stop) {
        std::fprintf(stderr, "%s\n", stop.message.c_str());
    }
    return 1;
}
