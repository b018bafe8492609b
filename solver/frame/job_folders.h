// solver/frame/job_folders.h — the folder makers of the job folder tree.
//
// Each maker checks the run's data version (run_context.data_version must be
// 2 or 3, else the run stops with "Wrong data-version") and creates its
// sub-folder of the job folder once; the per-load-case makers create the
// parent first, then <parent>/loadcase<n>.  Whether a folder existed is
// neither tested nor reported; a folder that cannot be made shows up when a
// file in it is opened.  The result is that of make_job_subdir (0 made, -1
// not made); callers ignore it.
#pragma once

#include <cstdint>
#include <string>

int make_tmp_dir(const std::string &job);
int make_stiff_dir(const std::string &job);
int make_results_dir(const std::string &job);
int make_thres_dir(const std::string &job);
int make_thstiff_dir(const std::string &job);
int make_thincr_dir(const std::string &job);
int make_incr_dir(const std::string &job);
int make_logfiles_dir(const std::string &job);
int make_nlresults_dir(const std::string &job);
int make_linbresults_dir(const std::string &job);

void make_nlresults_loadcase_dir(const std::string &job, std::int32_t load_case);
void make_linbresults_loadcase_dir(const std::string &job, std::int32_t load_case);
void make_incr_loadcase_dir(const std::string &job, std::int32_t load_case);
void make_logfiles_loadcase_dir(const std::string &job, std::int32_t load_case);
