// solver/analyses/deflection_logs.h — the freedoms of option "-deflog"
// followed increment by increment in text files of logfiles/loadcase<lc>.
//
// A list is a run of entries without separators, each a freedom word
// (x, y, z, rx, ry, rz in either case) and a node number above 0 in
// decimal digits: "x12ry7".  Each entry's file ("x%d.txt" ... "rz%d.txt"
// with the node) holds
//   "Deflections Logfile for Lc %d, node %d, dof:%d (1=x,2=y,3=z,4=rx,5=ry,6=rz):\n\n"
//   "lambda\tdeflection\tstiffpar\tdet_d1\tdet_d2\tv_det\tlam_krit1\tlam_krit2\tlam_krit3\n"
// and one row per increment: "%f\t%f\t%f\t%f\t%d\t%f" (load factor,
// deflection from DEFLT, stiffness parameter, determinant mantissa and
// power of 100, determinant slope), "\t%f" per stored stability eigenvalue
// (the critical factor lambda x mu_j), "\n".  A node above GLV[1] keeps the
// header only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "solver/analyses/load_step_control.h"

struct DeflogEntry {
    std::string path;
    std::int32_t node = 0;
    std::int32_t freedom = 0;   // 1 ux .. 6 rz
};

// Characters of the "-deflog" list that are neither digits nor r/R.
std::int32_t count_deflogs();
// The entries of the list; a bad list stops with "wrong format for
// 'deflog' option" (every entry needs a word and a node number 1 ..
// 2147483647), more entries than counted with "unexpected error,
// 'get_deflogs'".
std::vector<DeflogEntry> get_deflogs(const char *job, std::int32_t count, std::int32_t lc);

// Mode 1 opens the logs (new files with the header) and writes the row of
// record, 2 appends its row, 3 closes them; out of order "unexpected
// error 1 in 'write_logs'" (open twice), 3 (a row while closed), 2 (close
// while closed).  The open state is run_context.deflogs_open.  Returns 0.
int write_logs(const char *job, const IncrementRecord &record, std::int32_t lc, std::int32_t mode);
