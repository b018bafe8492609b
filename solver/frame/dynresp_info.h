// solver/frame/dynresp_info.h — the response-spectrum control file
// DynRespInfo.txt (key DYNRESPINFO.TXT of the input folder): up to three
// excitation directions, one response spectrum per direction and the load
// cases that take the response of one mode in one direction.
//
// Keys come in German or English, each on its own line, in a fixed order.
// Every malformed content stops the run through the error exit, named
// "ReadDynrespInfo"; a missing file is no error (0 directions).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "solver/frame/run_context.h"

constexpr int kSpectrumValuesMax = 500;
constexpr int kDynrespLinesMax = 300;

// One response spectrum: periods (seconds) and spectral values, 1-based.
struct SpectrumBlock {
    std::int32_t defined = 0;                 // 1 once the name line was read
    std::string name;                         // at most 199 characters
    std::int32_t type = 0;                    // 1 after a valid type line
    std::int32_t value_count = 0;             // 1 to 500
    std::array<double, kSpectrumValuesMax + 1> period{};  // [1..value_count], increasing from 0
    std::array<double, kSpectrumValuesMax + 1> value{};   // [1..value_count], >= 0
};

struct DynRespLoadcaseLine {
    std::int32_t load_case = 0;  // >= 1
    std::int32_t direction = 0;  // 1 to direction count
    std::int32_t mode = 0;       // 1 to GLV[8]
};

struct DynRespInfoRecord {
    std::int32_t direction_count = 0;                 // leading defined directions, 0 to 3
    std::array<std::array<double, 3>, 4> direction{}; // [1..3] x, y, z; 1e20 throughout when undefined
    std::array<SpectrumBlock, 4> spectrum;            // [1..3]
    std::int32_t loadcase_count = 0;                  // load-case lines, 0 to 300
    std::array<DynRespLoadcaseLine, kDynrespLinesMax + 1> loadcase{};  // [1..loadcase_count]
};

// The value of the first occurrence of the German key anywhere in the line,
// else of the English key: the text after the key past blanks, tabs and
// "=" signs.  nullptr when neither key occurs.
const char *get_varfile_entry(const char *line, const char *german, const char *english);

// A spectrum value line "period,value": one comma, two whole numbers, each
// between 0 and 1e19; a line beginning with a letter is refused.  Returns 0
// or -1.
int parse_spectrum_line(const char *line, double *period, double *value);

// A load-case line "L<lc>=R<direction>,MODE<mode>" in any letter case and
// spacing: exactly one "=", "R" and ",", the word MODE, three whole numbers,
// load case >= 1, direction 1 to 3, mode >= 1.  Returns 0 or -1.
int parse_loadcase_line(const char *line, std::int32_t *load_case, std::int32_t *direction, std::int32_t *mode);

// Parses the line block of the file at path (named in messages) for a job
// with the global variables glv (modes GLV[8]).  Mode 1 reads the
// directions only, mode 2 the whole file.  Stops the run on any fault.
void parse_dynresp_info(const char *block, std::int64_t used, const char *path, const GLV &glv, int mode,
                        DynRespInfoRecord &record);

// The overwrite question "Kontrolle" for the load cases of the file at path
// that already carry loads (ascending).  With a console (run_context
// console_out and console_in) the question is asked there and answered by
// a line beginning with Y, y, J or j for Yes; anything else, and the end of
// input, is No.  Without a console the answer is No, and the run log says
// so.  No stops the run with "overwriting of existing loadcases not
// confirmed" named "ReadDynrespInfo"; Yes returns.
void confirm_dynresp_overwrite(const char *path, const std::vector<std::int32_t> &load_cases);

// Reads DynRespInfo.txt (key DYNRESPINFO.TXT of the input folder) of the
// job into record; returns 0.  A missing file leaves direction_count 0.
// Otherwise the job's GLV is read with ReadGlobalVariables (a version-2 job
// stops there), the file is parsed (mode 1: directions only, 2: all), and
// with confirm nonzero and GLV[7] > 0 the load cases of the file that
// already carry loads (any of bytes 0 to 7 of their load indices) go to
// confirm_dynresp_overwrite.
int ReadDynrespInfo(const char *job, std::int32_t data_version, int mode, DynRespInfoRecord &record, int confirm);
