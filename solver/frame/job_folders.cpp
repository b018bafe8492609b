// solver/frame/job_folders.cpp — sub-folder makers; they read the run's data
// version themselves and stop on a wrong one before anything is created.
#include "solver/frame/job_folders.h"

#include "common/file_names.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

namespace {
int make_checked(const std::string &job, const char *name)
{
    // get_data_version refuses only numbers below 2, so a 4 in a job file gets past it. This test
    // also bounds the version from above.
    if (run_context.data_version != 2 && run_context.data_version != 3)
        stop_with_error("Wrong data-version");
    // The result passes through unchanged, so the one-line makers below return it to their own
    // callers.
    return make_job_subdir(job, name);
}

// Load case 12 under "incr" gives first "incr", then "incr/loadcase12". Both results are dropped,
// so a caller learns of a failure only when it opens a file there.
void make_loadcase(const std::string &job, const char *parent, std::int32_t load_case)
{
    // This must come first: it stops on a wrong version and makes the parent in which the next
    // line puts its folder. That is why the second call needs no version check of its own.
    make_checked(job, parent);
    make_job_subdir(job, std::string(parent) + "/loadcase" + std::to_string(load_case));
}
} // namespace

int make_tmp_dir(const std::string &job) { return make_checked(job, "tmp"); }
int make_stiff_dir(const std::string &job) { return make_checked(job, "stiff"); }
int make_results_dir(const std::string &job) { return make_checked(job, "results"); }
int make_thres_dir(const std::string &job) { return make_checked(job, "thres"); }
int make_thstiff_dir(const std::string &job) { return make_checked(job, "thstiff"); }
int make_thincr_dir(const std::string &job) { return make_checked(job, "thincr"); }
int make_incr_dir(const std::string &job) { return make_checked(job, "incr"); }
int make_logfiles_dir(const std::string &job) { return make_checked(job, "logfiles"); }
int make_nlresults_dir(const std::string &job) { return make_checked(job, "nlresults"); }
int make_linbresults_dir(const std::string &job) { return make_checked(job, "linbresults"); }

void make_nlresults_loadcase_dir(const std::string &job, std::int32_t lc) { make_loadcase(job, "nlresults", lc); }
void make_linbresults_loadcase_dir(const std::string &job, std::int32_t lc) { make_loadcase(job, "linbresults", lc); }
void make_incr_loadcase_dir(const std::string &job, std::int32_t lc) { make_loadcase(job, "incr", lc); }
void make_logfiles_loadcase_dir(const std::string &job, std::int32_t lc) { make_loadcase(job, "logfiles", lc); }
