// common/file_names.h — the job folder tree and the file-key path builders.
//
// Every file of a job lies in a fixed sub-folder of the job folder (the job
// name, a folder path without extension, used as passed).  Callers name a
// file by its key — an upper-case word with an optional trailing number such
// as GLV, E12, IDX1, COMP_K, RUNLOG.TXT — and ask the builder of the folder
// for its path:
//   - the key's number begins at its first digit and is taken only when the
//     key's last character is a digit; the upper-cased text before it is the
//     base key, looked up in the folder's key-to-name table;
//   - the file name is the table's name, followed by the number ("%d") when
//     there is one (E007 -> e7, GLOBAL_K3 -> global_k3);
//   - the empty key yields the folder path itself (no trailing "/").
// Paths use "/" and the file names of the tables exactly (the file system is
// case-sensitive).  Only data versions 2 and 3 are accepted; both give the
// same paths.  Failures ("Wrong data-version", "unknown basename: %s", named
// with the builder) go to the deliverable's error routine; when it returns,
// the builder leaves the path empty.
#pragma once

#include <cstdint>
#include <string>

// Splits key into its upper-cased base key and its number (-1 when none).
void make_basename(const std::string &key, std::string &base_key, std::int32_t &key_number);

void make_tmp_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t data_version);
void make_input_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t data_version);
void make_result_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t data_version);
void make_nlresult_filename(std::string &path, const std::string &job, std::int32_t load_case, const std::string &key,
                            std::int32_t data_version);
void make_linbresult_filename(std::string &path, const std::string &job, std::int32_t load_case,
                              const std::string &key, std::int32_t data_version);
void make_thresult_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t data_version);
void make_stiff_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t data_version);
void make_thstiff_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t data_version);
void make_thincr_filename(std::string &path, const std::string &job, const std::string &key, std::int32_t data_version);
void make_incr_filename(std::string &path, const std::string &job, std::int32_t load_case, const std::string &key,
                        std::int32_t data_version);

// "progs": with check 1 the key goes through the table; otherwise the name
// is used as passed (program files named by the job's control files).  Such
// a name must be a plain file name inside "progs": one containing "/", "\"
// or ".." is refused with "invalid program name: %s" named with the builder.
void make_jobprog_filename(std::string &path, const std::string &job, const std::string &name, std::int32_t check,
                           std::int32_t data_version);

// "logfiles/loadcase<n>": table lookup only with check 1, else the name as
// passed.
void make_logfiles_filename(std::string &path, const std::string &job, std::int32_t load_case,
                            const std::string &name, std::int32_t check, std::int32_t data_version);

// "input" and "results" without lookup: the name as passed.
void make_nocheck_input_filename(std::string &path, const std::string &job, const std::string &name,
                                 std::int32_t data_version);
void make_nocheck_result_filename(std::string &path, const std::string &job, const std::string &name,
                                  std::int32_t data_version);

// Creates <job>/<name>; returns 0 when the folder was made, -1 when not (it
// exists already, or its parent is missing).  Callers ignore the result.
int make_job_subdir(const std::string &job, const std::string &name);

// -1 when path does not exist, -2 when it is a folder, 0 otherwise (a file).
int get_path_type(const std::string &path);
