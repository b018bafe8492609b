// Folder makers: parents first, repeat calls harmless, wrong version stops
// before anything is made.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_names.h"
#include "solver/frame/job_folders.h"
#include "support/job_writer.h"
#include "support/solver_scope.h"

// Drives the folder makers on an empty job folder and then reads back with get_path_type what they
// left, where -2 is expected for a folder and -1 for a path that must not exist. The load-case
// makers run before the plain ones, so their parent folders have to appear on the way. At the end
// run_context.data_version is set to refused values, and the makers must stop without leaving a
// folder.
TEST(JobFolders, MakersCreateOnDemand)
{
    SolverScope scope;
    TempFolder t;
    const std::string job = t.path + "/job";
    std::filesystem::create_directory(job);
    run_context.data_version = 3;
    EXPECT_EQ(make_tmp_dir(job), 0);
    EXPECT_EQ(make_tmp_dir(job), -1);   // exists: no message
    make_nlresults_loadcase_dir(job, 3);
    make_linbresults_loadcase_dir(job, 0);
    make_incr_loadcase_dir(job, 2);
    make_logfiles_loadcase_dir(job, 1);
    make_incr_loadcase_dir(job, 2);
    for (const char *f : {"tmp", "nlresults/loadcase3", "linbresults/loadcase0", "incr/loadcase2",
                          "logfiles/loadcase1"})
        EXPECT_EQ(get_path_type(job + "/" + f), -2) << f;
    int (*makers[])(const std::string &) = {make_stiff_dir,   make_results_dir, make_thres_dir,
                                             make_thstiff_dir, make_thincr_dir,  make_incr_dir,
                                             make_logfiles_dir, make_nlresults_dir, make_linbresults_dir};
    for (auto m : makers)
        m(job);
    for (const char *f : {"stiff", "results", "thres", "thstiff", "thincr"})
        EXPECT_EQ(get_path_type(job + "/" + f), -2) << f;

    for (int dv : {1, 4}) {
        run_context.data_version = dv;
        EXPECT_EQ(STOP_MESSAGE(make_stiff_dir(t.path + "/other")), "Wrong data-version");
        EXPECT_EQ(STOP_MESSAGE(make_incr_loadcase_dir(t.path, 1)), "Wrong data-version");
        // The stopped call had t.path itself as its job, so a parent made ahead of the version
        // check would show up here.
        EXPECT_EQ(get_path_type(t.path + "/incr"), -1);
    }
}
