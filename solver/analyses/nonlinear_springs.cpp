// solver/analyses/nonlinear_springs.cpp — GetNewSpringStiffness and
// CompNorm2D (see nonlinear_springs.h for the law parameters).
//
// Each side of the law (positive: tension, negative: compression with force
// and deformation negated) is a chain of straight branches from the origin;
// a branch is its start point, its end point and the unit direction of its
// line.  The last state is located on the first branch that holds it, by
// force or by deformation, and the relaxed point gives the secant stiffness.
#include "solver/analyses/nonlinear_springs.h"

#include <cmath>
#include <cstdio>

#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

namespace {

constexpr double kTol = 2.220446049250313e-10;
constexpr double kTinyPositive = 4.440892098500626e-10;
constexpr double kFar = 1e20;   // end of the last branch of a side

struct Branch {
    double u0, F0;       // start point
    double u_end, F_end; // end point
    double dx, dy;       // unit direction of the line
};

struct Side {
    Branch b[2];
    int count;
};

Branch branch(double u0, double F0, double u_end, double F_end, double slope)
{
    Branch br{u0, F0, u_end, F_end, 1.0, slope};
    CompNorm2D(&br.dx, &br.dy);
    return br;
}

[[noreturn]] void stop_law(const char *text)
{
    stop_with_error(text);
}

} // namespace

int spring_step_count(double value)
{
    const double v = value + 0.01;
    if (!(v > -2147483648.0 && v < 2147483648.0))
        return -1;
    return static_cast<int>(v);   // truncation toward zero
}

double CompNorm2D(double *x, double *y)
{
    const double r = std::sqrt(*x * *x + *y * *y);
    if (!(r >= kTol))   // no direction (NaN included)
        stop_with_error_named("unexpected error in", "CompNorm2D");
    *x /= r;
    *y /= r;
    return r;
}

double GetNewSpringStiffness(const double *law, double N, double u, double K, int law_flag)
{
    // -- no earlier solution, or the law switched off for the run --
    if (law_flag == 0 || solver_options.nospringiter != 0)
        return law[1];

    // -- law type --
    const int type = spring_step_count(law[0]);
    if (type == 3)
        stop_law("Type3 not yet implemented 'GetNewSpringStiffness'");
    if (type != 1 && type != 2) {
        char text[120];
        std::snprintf(text, sizeof text, "Wrong Type (%d) in 'GetNewSpringStiffness'", type);
        stop_law(text);
    }

    // -- parameters (written so that NaN fails) --
    if (type == 1) {
        if (!(law[2] > kTol) || !(law[3] > kTol))
            stop_law("Basissteifigkeit zu gering 'GetNewSpringStiffness'");
    } else {
        if (!(law[2] > kTol) || !(law[4] > kTol))
            stop_law("Basissteifigkeit zu gering 'GetNewSpringStiffness'");
        if (!(law[3] >= 0.0) || !(law[5] >= 0.0))
            stop_law("c2 oder c4 negativ 'GetNewSpringStiffness'");
        if (!(law[8] >= 0.0) || !(law[9] >= 0.0))
            stop_law("u1 oder u2 negativ 'GetNewSpringStiffness'");
    }

    // -- branches of both sides --
    Side side[2];   // 0 positive, 1 negative
    if (type == 1) {
        side[0] = Side{{branch(0.0, 0.0, kFar, kFar, law[2])}, 1};
        side[1] = Side{{branch(0.0, 0.0, kFar, kFar, law[3])}, 1};
    } else {
        const double c1 = law[2], c2 = law[3], c3 = law[4], c4 = law[5], u1 = law[8], u2 = law[9];
        side[0] = Side{{branch(0.0, 0.0, u1, c1 * u1, c1), branch(u1, c1 * u1, kFar, kFar, c2)}, 2};
        side[1] = Side{{branch(0.0, 0.0, u2, c3 * u2, c3), branch(u2, c3 * u2, kFar, kFar, c4)}, 2};
    }

    // -- change limit --
    if (std::fabs(law[16] - 1.0) <= kTol)
        return law[1];
    const double M = law[16] > 1.0001 ? law[16] : 10.0;

    // -- lookup mode of each side: 1 by force, 2 by deformation --
    int mode[2];
    for (int s = 0; s < 2; ++s) {
        mode[s] = spring_step_count(law[12 + s]);
        if (mode[s] == 0) {
            if (type == 1)
                mode[s] = 1;
            else   // a flat second branch is looked up by its deformation
                mode[s] = side[s].b[1].dy > 0.1 * side[s].b[0].dy ? 1 : 2;
        }
    }

    // -- no force: the linear stiffness --
    if (std::fabs(N) < kTol)
        return law[1];

    // -- side of the state --
    int s = 0;
    double alpha = law[14];
    if (N < 0.0) {
        s = 1;
        N = -N;
        u = -u;
        alpha = law[15];
    }
    if (std::fabs(alpha) < kTol)
        alpha = 1.0;

    // -- the first branch holding the state --
    double k = 0.0;
    bool found = false;
    for (int i = 0; i < side[s].count && !found; ++i) {
        const Branch &b = side[s].b[i];
        if (mode[s] == 1 && b.F0 <= N && N <= b.F_end) {
            if (std::fabs(b.dy) < kTol)   // a flat branch has no deformation for a force
                stop_law("unexpected error 'GetNewSpringStiffness'");
            const double u_law = b.u0 + (N - b.F0) * b.dx / b.dy;
            double u_new = u + alpha * (u_law - u);
            if (u_new <= 0.0)
                u_new = kTinyPositive;
            k = N / u_new;
            found = true;
        } else if (mode[s] == 2 && b.u0 <= u && u <= b.u_end) {
            if (std::fabs(b.dx) < kTol)
                stop_law("unexpected error 'GetNewSpringStiffness'");
            const double F_law = b.F0 + (u - b.u0) * b.dy / b.dx;
            double F_new = N + alpha * (F_law - N);
            if (F_new <= 0.0)
                F_new = kTinyPositive;
            k = F_new / u;
            found = true;
        }
    }
    if (!found)
        stop_law("unexpected error (value not found) 'GetNewSpringStiffness'");

    // -- hold the change against the last stiffness --
    const double r = K / k;
    if (r > M)
        return K / M;
    if (1.0 / r > M)
        return K * M;
    return k;
}
