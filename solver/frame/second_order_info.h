// solver/frame/second_order_info.h — the second-order control file
// SecondOrderInfo.txt (key SECONDORDERINFO.TXT of the input folder): per
// load case the imperfection files and factors, the iteration limits and the
// four external programs of the second-order control.
//
// The file is read with line continuation ("\+" joins the next line) and
// consists of blocks of eleven keyed lines, each key in German or English.
// Unlike the other control-file readers this one reports content errors to
// its caller (message and -1) instead of stopping the run: some callers take
// a failure as "no second-order data".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "solver/frame/run_context.h"

struct SecondOrderInfo {
    std::int32_t active = 0;                     // 1 when a block names the load case
    std::int32_t file_count = 0;                 // imperfection files, 0 to 20
    std::vector<std::string> imperfection_files; // [1..file_count], as written (checked where opened)
    std::vector<double> imperfection_factors;    // [1..file_count], one per file
    std::int32_t max_steps = 0;                  // maximum steps, >= 0
    double epsilon = 0.0;                        // not above 1e19
    std::string initial_program;                 // run once before the iteration
    std::string pre_program;                     // run before each step
    std::string post_program;                    // run after each step
    std::string final_program;                   // run last
    std::string exception_groups;                // the group list as written (validated; may be empty)
    std::string additional_info;                 // free text, at most 2047 characters
};

// The result of ReadSecondOrderInfo: records [1..GLV[7]] by load case
// (record 0 unused); empty after a failure.
struct SecondOrderInfoHolder {
    std::int32_t reserved = 0;             // always 0
    std::vector<SecondOrderInfo> records;  // GLV[7] + 1 records, or empty
};

// The text right after the first occurrence of the German key in the line,
// else after the English key, else nullptr.  Keys include their "="; the
// search is case-sensitive and may match anywhere in the line.
const char *get_SecondOrderInfo_entry(const char *line, const char *german, const char *english);

// One item of a number list: a number (first == last) or a range first-last
// (empty when last < first).
struct NumberListItem {
    std::int64_t first;
    std::int64_t last;
};

// Splits a number list ("1-3,7"): items separated by ",", each a whole
// integer or two joined by "-", blanks around items and numbers cut.  An
// item longer than 256 characters, an empty item or one that is no number
// or range makes the list invalid, as does a list without any number.
// Returns false for an invalid list.  Nothing is expanded, so a range like
// 1-2000000000 costs nothing here.
bool split_number_list(const char *text, std::vector<NumberListItem> &items);

// The numbers of a list in order, repetitions included, when every number
// lies within lo..hi; an invalid list, or a number outside lo..hi, gives an
// empty result with count 0.  Ranges are checked against the bounds before
// they are expanded.
std::vector<std::int32_t> extract_beamlong(const char *text, std::int32_t &count, std::int64_t lo, std::int64_t hi);

// Imperfection file names separated by ";": the value trimmed, empty for no
// file; each part trimmed (parts may be empty).  names receives [1..count]
// ([0] empty).  More than 20 parts: -1.
int split_imperfection_files(const char *text, std::vector<std::string> &names, std::int32_t &count);

// Factors separated by ";": one for all files or one per file, each a whole
// finite number not above 1e19.  factors receives [1..file_count].  With no
// files the text is not looked at.  Returns 0 or -1.
int split_imperfection_factors(const char *text, std::vector<double> &factors, std::int32_t file_count);

// Parses the line block of the file (loaded with continuation) for a job
// whose global variables are glv (load cases GLV[7], groups GLV[52]).
// Returns 0 with holder.records filled, or -1 with the reason in message
// (e.g. "Wrong value of EPSILON in block 2") and holder.records empty.
int parse_second_order_info(const char *block, std::int64_t used, const GLV &glv, SecondOrderInfoHolder &holder,
                            std::string &message);

// The second-order control of the job: "file '%s' not found" (path) and -1
// when SecondOrderInfo.txt (key SECONDORDERINFO.TXT of the input folder) is
// not a plain file; otherwise the job's GLV is read with ReadGlobalVariables
// (a version-2 job, or a missing GLV file, stops the run there), GLV[7] is
// confirmed by the load indices LI before it sizes the records (a count LI
// does not hold stops with that reader's message), the file is loaded with
// line continuation and parsed by parse_second_order_info.
// Program and imperfection file names are stored as written; they are
// checked where they are used (make_jobprog_filename,
// read_ascii_displacements).
int ReadSecondOrderInfo(const char *job, std::int32_t data_version, SecondOrderInfoHolder &holder,
                        std::string &message);
