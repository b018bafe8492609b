// Static drivers: the progress shares and the iterative solver's report.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "platform/system_info.h"
#include "solver/frame/static_drivers.h"
#include "support/job_writer.h"
#include "support/solver_scope.h"

namespace {

TEST(StaticDrivers, ProgressSharesFollowTheLoadCases)
{
    SolverScope scope;
    struct Case {
        std::int32_t load_cases;
        double factor, solve, stress;
    };
    // The four shares add up to 100: loads stay at 5 and the other three split 95. The factor
    // share falls in a straight line from 90 at no load case to 5 at 800, so 100 load cases give
    // 90 - 85 x 100 / 800 = 79.375. The remaining 15.625 is split 55 to 45 between solve and
    // stress, which gives 8.59375 and 7.03125.
    for (const Case &c : {Case{0, 90, 2.75, 2.25}, Case{800, 5, 49.5, 40.5}, Case{100, 79.375, 8.59375, 7.03125}}) {
        set_static_progress_shares(c.load_cases);
        EXPECT_DOUBLE_EQ(run_context.share_loads, 5.0);
        EXPECT_DOUBLE_EQ(run_context.share_factor, c.factor) << c.load_cases;
        EXPECT_DOUBLE_EQ(run_context.share_solve, c.solve) << c.load_cases;
        EXPECT_DOUBLE_EQ(run_context.share_stress, c.stress) << c.load_cases;
    }
}

TEST(StaticDrivers, IterativeSolverReportIsAppended)
{
    SolverScope scope;
    TempFolder tmp;
    const std::string job = tmp.path + "/job";
    JobWriter w(job, 3);
    run_context.data_version = 3;
    solver_options.physmb = 2048.0;
    write_cg_report_header(job.c_str());
    // The report functions take their numbers from the shared cg_report_figures, so each figure
    // must be set before the call that prints it.
    cg_report_figures.dofs = 12;
    write_cg_report(job.c_str(), 1, 0);
    cg_report_figures.iterations = 7;
    write_cg_report(job.c_str(), 2, 3);
    write_cg_report(job.c_str(), 9, 3);
    // This header comes after load case 3 on purpose: the last check searches for a Job line
    // beyond that block, which exists only if the file was extended and not started anew.
    write_cg_report_header(job.c_str());
    std::string path;
    make_tmp_filename(path, job, "CG_ITER.TXT", 3);
    const std::string text = read_file_text(path);
    // Position 0 is required, not just a match: the first header must open the file, with nothing
    // before its blank lines and rule of 77 dashes.
    EXPECT_EQ(text.find("\n\n" + std::string(77, '-') + "\n\nJob: " + job + "\n\n"), 0u);
    EXPECT_NE(text.find("RAM: 2048.0 Mb\n\nProgramVersion: solvix.dll 15.02b\n"), std::string::npos);
    // the clock as the platform reports it ("" where it reports none)
    EXPECT_NE(text.find("(" + platform_processor_mhz() + " MHz)\n"), std::string::npos);
    EXPECT_NE(text.find("Startpoints (REM): 100\nPrecondType:       9\n"), std::string::npos);
    EXPECT_NE(text.find("\nNumber of DOFs: 12\nNNZ System compact Matrix: 0\n\n"), std::string::npos);
    EXPECT_NE(text.find("Loadcase: 3\nIterations: 7\nTime:       0.000000e+00\n\n"), std::string::npos);
    // the second header is appended, nothing is truncated
    EXPECT_NE(text.find("\nJob: " + job, text.find("Loadcase: 3")), std::string::npos);
}

} // namespace
