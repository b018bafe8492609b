// solver/analyses/nonlinear_springs.h — the force-deformation law of the
// springs 3DSPTRAN and 3DSPROT: from the force, deformation and stiffness of
// the last solution, the secant stiffness of the next one.
//
// The law is applied by iterating over successive solutions: each time a
// spring's stiffness or forces are formed with the base stresses of the
// previous solution, GetNewSpringStiffness locates the last state on the law
// and returns a new secant stiffness, relaxed and held within a change limit
// of the last one.  Option "-nospringiter" switches the law off for the run.
//
// Law parameters: the spring's 17 geometric values, 0-based:
//   0 law type, trunc(value + 0.01): 1 one branch per side, 2 two branches
//   1 linear stiffness (used whenever the law is not applied)
//   2 c1, first branch of the positive side
//   3 type 1: slope of the negative side; type 2: c2, second positive branch
//   4 c3, first branch of the negative side (type 2)
//   5 c4, second branch of the negative side (type 2)
//   8 u1, end of the first positive branch; 9 u2, the same on the negative
//     side as a positive number (type 2)
//  12, 13 lookup mode of the positive / negative side, trunc(value + 0.01):
//     0 automatic, 1 by force, 2 by deformation
//  14, 15 relaxation factor of the positive / negative side (magnitude below
//     2.220446049250313e-10: 1.0)
//  16 change limit M: within 2.220446049250313e-10 of 1.0 the law is off;
//     above 1.0001 it is M; any other value gives M = 10
// Values 6, 7, 10 and 11 are not read.
#pragma once

// GetNewSpringStiffness: the stiffness of the next solution.  law: the 17
// parameters above; N, u, K: force, deformation and stiffness of the last
// solution (the newest step of the spring's force record); law_flag: the
// number of stored steps (0: no earlier solution).  Returns the linear
// stiffness law[1] when law_flag is 0, "-nospringiter" is set, the change
// limit switches the law off or |N| < 2.220446049250313e-10.  Stops the run
// with "Type3 not yet implemented 'GetNewSpringStiffness'", "Wrong Type (%d)
// in 'GetNewSpringStiffness'", "Basissteifigkeit zu gering
// 'GetNewSpringStiffness'", "c2 oder c4 negativ 'GetNewSpringStiffness'",
// "u1 oder u2 negativ 'GetNewSpringStiffness'", "unexpected error
// 'GetNewSpringStiffness'" (a branch whose direction cannot be inverted) and
// "unexpected error (value not found) 'GetNewSpringStiffness'" (no branch
// holds the state, or an unknown lookup mode).
double GetNewSpringStiffness(const double *law, double N, double u, double K, int law_flag);

// CompNorm2D: r = sqrt(x^2 + y^2); divides x and y by r and returns r.  An r
// below 2.220446049250313e-10 stops the run with "unexpected error in
// 'CompNorm2D'".
double CompNorm2D(double *x, double *y);

// spring_step_count: the integer part of value + 0.01 of a stored step
// count or mode word (0.996 counts as 1); values outside the int range
// (NaN included) give -1, which no count or mode accepts.
int spring_step_count(double value);
