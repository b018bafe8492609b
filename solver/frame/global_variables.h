// solver/frame/global_variables.h — the job's global variables GLV in the
// three storage modes, and the storage-mode rule every front end follows.
//
// Storage mode of one access, in this order:
//   1. inline ("-ji", run_context.inline_job): the data lives in memjob;
//   2. data version 2: the headerless big-endian stream file of the key;
//   3. otherwise version 3: the headed file of the key, content type checked.
// The GLV file, key "GLV" of the "input" folder:
//   version 2:  0  400  entries 1 to 100, int32 big-endian
//   version 3:  0   23  FileHeader, content type 1001
//              23  400  entries 1 to 100, int32 little-endian
// Inline: entry k in memjob slot k + 1.  Readers and writers move all 100
// entries; entry 0 of the caller's table is neither read nor written.  A
// short file in either version is a read error; on any failure the caller's
// table is left unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "common/model_files.h"
#include "solver/frame/run_context.h"

enum class StorageMode { inline_block, stream_v2, headed_v3 };

// The mode of an access for a run of data_version (inline_job first).
StorageMode storage_mode(std::int32_t data_version);

// Reads GLV entries 1 to 100.  Stops with "memjob not defined" (inline
// without block), "can't open %s" (fileopen, version 2), "Error reading file
// '%s'" named read_global_variables (short version-2 file), or the messages
// of ReadGlobalVariables.  Returns 0.
std::int32_t read_global_variables(const std::string &job, GLV &glv, std::int32_t data_version);

// The mirror image: inline into slots 2 to 101, version 2 a new stream file,
// version 3 WriteGlobalVariables.  A short version-2 write stops with "Error
// writing file '%s'" named write_global_variables.  Returns 0.
std::int32_t write_global_variables(const std::string &job, const GLV &glv, std::int32_t data_version);

// Version 3 (common/model_files.h, whose messages end the run here):
// ReadGlobalVariables checks the header (data_version, 1001) and reads
// exactly 400 bytes ("Error reading file '%s'" named ReadGlobalVariables);
// WriteGlobalVariables creates the file anew ("Error writing file '%s'"
// named WriteGlobalVariables).  Return 0.
std::int32_t ReadGlobalVariables(const std::string &job, std::int32_t data_version, GLV &glv);
std::int32_t WriteGlobalVariables(const std::string &job, std::int32_t data_version, const GLV &glv);
