// The spring law: every return path and every stop of GetNewSpringStiffness
// as one table, and CompNorm2D.
#include "solver/analyses/nonlinear_springs.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "support/solver_scope.h"

namespace {

using Law = std::array<double, 17>;

// Type 1: linear 100, positive slope 200, negative slope 50, automatic
// lookup, no relaxation, change limit 0 (that is 10).
Law type1()
{
    // The braces zero every slot, so slots 12 (lookup mode), 14 (relaxation) and 16 (change limit)
    // keep their defaults until a case sets them.
    Law p{};
    p[0] = 1.0;
    p[1] = 100.0;
    p[2] = 200.0;
    p[3] = 50.0;
    return p;
}

// Type 2: c1 100 up to u1 1, then a plateau (c2 0); negative side c3 80 up
// to u2 0.5, then c4 40.
Law type2()
{
    // On the negative side, u = -1 gives 80 * 0.5 + 40 * 0.5 = 60, hence the stiffness 60 expected
    // of the second branch there.
    Law p{};
    p[0] = 2.0;
    p[1] = 100.0;
    p[2] = 100.0;
    p[3] = 0.0;
    p[4] = 80.0;
    p[5] = 40.0;
    p[8] = 1.0;
    p[9] = 0.5;
    return p;
}

// Takes the law by value, so a case changes only its own copy and calls can be nested to change
// two slots. The index is unchecked and must lie in 0 to 16.
Law with(Law p, int at, double v)
{
    p[static_cast<std::size_t>(at)] = v;
    return p;
}

} // namespace

// The expected value is the secant stiffness, force over deformation on the law. For type 1, force
// 50 on slope 200 gives u = 0.25 and K = 200. Relaxation 0.5 moves u only halfway from 0.5 to
// 0.25, so K = 50 / 0.375. Relaxation 2 from u = 1 overshoots to -0.5, and the result ends at the
// change limit. On the plateau of type 2 the force stays 100, so u = 2 gives 50; a lookup by force
// finds no single deformation there and stops.
TEST(NonlinearSprings, GetNewSpringStiffness)
{
    struct Case {
        const char *name;
        Law law;
        double N, u, K;
        int flag;
        int nospringiter;
        // The 0.0 in rows that expect a stop is a filler and is not compared.
        double expected;         // when message is empty
        const char *message;     // expected stop, or "" for a value
    };
    const Case cases[] = {
        {"no earlier solution", type1(), 50.0, 0.5, 100.0, 0, 0, 100.0, ""},
        {"-nospringiter", type1(), 50.0, 0.5, 100.0, 1, 1, 100.0, ""},
        {"change limit 1 switches the law off", with(type1(), 16, 1.0), 50.0, 0.5, 100.0, 1, 0, 100.0, ""},
        {"no force", type1(), 1e-10, 0.5, 100.0, 3, 0, 100.0, ""},
        {"tension on the law by force", type1(), 50.0, 0.5, 100.0, 1, 0, 200.0, ""},
        {"type read as trunc(value + 0.01)", with(type1(), 0, 0.995), 50.0, 0.5, 100.0, 1, 0, 200.0, ""},
        {"compression: negative side, positive stiffness", type1(), -20.0, -0.1, 100.0, 1, 0, 50.0, ""},
        {"relaxation 0.5", with(type1(), 14, 0.5), 50.0, 0.5, 100.0, 1, 0, 50.0 / 0.375, ""},
        {"stiffer law held at K x 10", with(type1(), 2, 5000.0), 50.0, 0.5, 100.0, 1, 0, 1000.0, ""},
        {"softer law held at K / 10", with(type1(), 2, 1.0), 50.0, 0.5, 100.0, 1, 0, 10.0, ""},
        {"change limit 5", with(with(type1(), 2, 5000.0), 16, 5.0), 50.0, 0.5, 100.0, 1, 0, 500.0, ""},
        {"relaxed deformation below 0: tiny, then K x M", with(type1(), 14, 2.0), 50.0, 1.0, 100.0, 1, 0, 1000.0,
         ""},
        {"plateau looked up by deformation", type2(), 150.0, 2.0, 100.0, 1, 0, 50.0, ""},
        {"first branch of type 2", type2(), 40.0, 0.5, 100.0, 1, 0, 100.0, ""},
        {"negative second branch", type2(), -60.0, -1.0, 70.0, 2, 0, 60.0, ""},
        {"type 3", with(type1(), 0, 3.0), 50.0, 0.5, 100.0, 1, 0, 0.0,
         "Type3 not yet implemented 'GetNewSpringStiffness'"},
        {"type 4", with(type1(), 0, 4.0), 50.0, 0.5, 100.0, 1, 0, 0.0, "Wrong Type (4) in 'GetNewSpringStiffness'"},
        {"type 0", with(type1(), 0, 0.0), 50.0, 0.5, 100.0, 1, 0, 0.0, "Wrong Type (0) in 'GetNewSpringStiffness'"},
        {"type 1 slope 0", with(type1(), 3, 0.0), 50.0, 0.5, 100.0, 1, 0, 0.0,
         "Basissteifigkeit zu gering 'GetNewSpringStiffness'"},
        {"type 2 c3 0", with(type2(), 4, 0.0), 50.0, 0.5, 100.0, 1, 0, 0.0,
         "Basissteifigkeit zu gering 'GetNewSpringStiffness'"},
        {"type 2 c4 negative", with(type2(), 5, -1.0), 50.0, 0.5, 100.0, 1, 0, 0.0,
         "c2 oder c4 negativ 'GetNewSpringStiffness'"},
        {"type 2 u2 negative", with(type2(), 9, -0.1), 50.0, 0.5, 100.0, 1, 0, 0.0,
         "u1 oder u2 negativ 'GetNewSpringStiffness'"},
        {"checks come before the change limit", with(with(type1(), 2, 0.0), 16, 1.0), 50.0, 0.5, 100.0, 1, 0, 0.0,
         "Basissteifigkeit zu gering 'GetNewSpringStiffness'"},
        {"plateau looked up by force", with(type2(), 12, 1.0), 150.0, 2.0, 100.0, 1, 0, 0.0,
         "unexpected error 'GetNewSpringStiffness'"},
        {"deformation off the side", type2(), 10.0, -1.0, 100.0, 1, 0, 0.0,
         "unexpected error (value not found) 'GetNewSpringStiffness'"},
        {"unknown lookup mode", with(type1(), 12, 3.0), 50.0, 0.5, 100.0, 1, 0, 0.0,
         "unexpected error (value not found) 'GetNewSpringStiffness'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SolverScope scope;
        // Set for each case, so the 1 of the "-nospringiter" row does not carry over to the rows
        // after it.
        solver_options.nospringiter = c.nospringiter;
        double k = 0.0;
        // The assignment sits inside the macro, so one call yields both the stop text and the
        // stiffness. After a stop k is still 0.
        const std::string message = STOP_MESSAGE(k = GetNewSpringStiffness(c.law.data(), c.N, c.u, c.K, c.flag));
        EXPECT_EQ(message, c.message);
        if (std::string(c.message).empty()) {
            // The tolerance is relative, so a row without a stop needs a positive expected value.
            EXPECT_NEAR(k, c.expected, 1e-11 * c.expected);
        }
    }
}

TEST(NonlinearSprings, CompNorm2D)
{
    SolverScope scope;
    double x = 3.0, y = -4.0;
    // The call returns the length and also scales both components in place, keeping their signs.
    EXPECT_DOUBLE_EQ(CompNorm2D(&x, &y), 5.0);
    EXPECT_DOUBLE_EQ(x, 0.6);
    EXPECT_DOUBLE_EQ(y, -0.8);
    // A vector this short has no usable direction, so a stop is expected instead of a division by
    // its length.
    double a = 1e-11, b = 0.0;
    EXPECT_EQ(STOP_MESSAGE(CompNorm2D(&a, &b)), "unexpected error in 'CompNorm2D'");
    // 0.996 counts as 1 but 0.98 as 0, which fits adding 0.01 before truncating: 1.006 and 0.99.
    EXPECT_EQ(spring_step_count(0.996), 1);
    EXPECT_EQ(spring_step_count(0.98), 0);
    EXPECT_EQ(spring_step_count(20.0), 20);
    // C++ does not define the conversion of NaN to an integer, so NaN has its own result, -1.
    EXPECT_EQ(spring_step_count(std::nan("")), -1);
}
