// solver/equations/setup_record.h — the record of the last stiffness set-up
// of a job (SETUPINFO) and of the load file written for it (LOADSINFO).
//
// The re-run types (2, 51, 52, 53) work with what a set-up left in the stiff
// folder: the free list, the support and prescription penalties and the
// factor.  Those files are right only for the model they were made from, so
// every set-up of a file job records, at its end, each model input it read
// and each file it wrote:
//   - the values of the GLV entries that shape the set-up (1, 2, 9, 24, 27,
//     28, 30, 31, 52, 71, 72; load counts such as GLV[7] are left out);
//   - the size and digest of CR, REM (when stored), E1 .. E<GLV[52]>, IDX1,
//     IDX2, MP, GP and SUP (each when its count is above 0) and STFPART
//     (with "-sp");
//   - the prescribed freedoms of load case 1 (count, and a digest of nodes
//     and freedoms, not of the values, which are loads);
//   - the size and digest of FREELIST, KCOLS, SUPST, PRDST and PARTINFO.
// A model input that was not read, or a file that does not exist, is
// recorded as "-".  SETUPINFO is text, one line per entry ("GLV[1] 125",
// "CR 3083 9f0c..."), after the line "setup record 1".
//
// The factor record (skyline_solution.h) names the set-up record it was
// made with, and a type 51 run writes LOADSINFO with the set-up record its
// load file belongs to, so that neither a factor nor a load file of another
// set-up is used.  In-memory jobs keep no record: their model and set-up
// arrays both live in the caller's block, which the caller keeps together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "solver/frame/run_context.h"

// 64-bit digest of byte strings, fed in pieces of any length; the same bytes
// give the same value however they are split.
class ContentDigest {
public:
    ContentDigest();
    void add(const void *bytes, std::size_t count);
    std::uint64_t value() const;

private:
    std::uint64_t lanes_[4];
    unsigned char pending_[32];
    std::size_t pending_count_ = 0;
    std::uint64_t total_ = 0;
};

// The digest of a file's bytes, read in blocks; *size receives the length,
// or -1 when the file cannot be opened (the digest is then 0).
std::uint64_t file_digest(const std::string &path, std::int64_t *size);

// The digest as 16 lower-case hexadecimal digits.
std::string digest_text(std::uint64_t digest);

// Writes SETUPINFO for the model and set-up files as they stand (file jobs;
// an in-memory job writes nothing).  glv is the set-up's table after it has
// stored GLV[2].
void write_setup_record(const char *job, const GLV &glv);

// Drops SETUPINFO and LOADSINFO (at the start of every set-up).
void remove_setup_record(const char *job);

// The digest of the stored SETUPINFO ("" when there is none).
std::string setup_record_id(const char *job);

// Stops unless SETUPINFO exists and matches the model and the set-up files
// as they stand, with
//   "no stiffness set-up recorded for this job: run analysis type 1 or 3
//    first",
//   "the model has changed since the last stiffness set-up (GLV[1], CR, E1):
//    run analysis type 1 or 3 first" (at most six entries named), or
//   "the files of the last stiffness set-up have changed (FREELIST): run
//    analysis type 1 or 3 first".
// The model files are compared as the recorded set-up read them (with its
// counts), so a changed count is named and never sizes the comparison.
// File jobs only; an in-memory job passes.
void require_current_setup(const char *job);

// LOADSINFO: the set-up record the load file LOADS was written for, and the
// solver flag it was written with ("loads of setup <digest> solver <flag>"):
// LOADS is little-endian for the sparse Cholesky solver, big-endian else.
void write_loads_record(const char *job);
void remove_loads_record(const char *job);

// Stops with "no load vectors of the current stiffness set-up: run analysis
// type 51 first" unless LOADSINFO names the current set-up record, and with
// "the load vectors were written for solver <a>, not for solver <b>: run
// analysis type 51 with this solver first" unless it names the solver flag
// of the run.
void require_loads_of_current_setup(const char *job);
