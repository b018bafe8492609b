// plugin/frame/job_selection.h — selecting the job every command works on,
// its data version, the job information and About boxes, and the text-file
// dialog.
//
// A job is the job file <folder>/<name>.trv beside the folder <name> with
// the job's sub-folders; the plug-in identifies it by its job path
// <folder>/<name> (plugin_state.job_path), the job folder of every file
// operation.  Of the job file only "dataversion" of section "version" is
// read.  A selection replaces the previous one for every drawing; a
// cancelled or failed one leaves no job selected.
#pragma once

#include <string>

// Code 0: selects a job (settings made first, job dialog, GLV must open,
// data version, view axes and element orientation reset).  RTNORM with no
// value for LISP, or RTERROR.
int TRAVODLLset_fejob();

// The open dialog of job files, started on the current job, else the last
// one, else the default job folder.  Both outputs empty when cancelled;
// otherwise the chosen file without its extension and its name part.
void ask_job_file(std::string &job_path, std::string &job_name);

// Reads the data version of <job_path>.trv (3 after the alert for a
// missing, unknown or older one), records the job as the current one in
// the settings and stores it as the last selection.  Returns 0.
int read_job_version(const std::string &job_path);

// Code 1: the box "Jobinfo:" with the dimension and the GLV counts of
// nodes and groups (a job is selected first when none is).  RTNORM with no
// value for LISP, the selection's status, or RTERROR.
int TRAVODLLfejobinfo();

// Code 20: the box "About Zemo:" with the module and its version.  RTNORM.
int TRAVODLLabout();

// The open (mode "open") or save (mode "save") dialog of text files in
// initial_folder; path empty when cancelled (or for another mode).
void ask_text_file(std::string &path, const std::string &initial_folder, const std::string &title, const char *mode);
