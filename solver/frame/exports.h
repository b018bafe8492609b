// solver/frame/exports.h — the two functions libsolvix.so exports by name.
//
// The launcher loads the library at run time and looks these names up; it
// includes this header only for their types.
#pragma once

#include <cstdint>

extern "C" {

// Runs one analysis of one job.  argv: argc texts, the program path first,
// not changed; memjob: the caller's zeroed block of 219 8-byte slots, used
// only with "-ji", not owned.  Returns 0 after a completed run, -1 after
// any failure.
std::int32_t solvix(std::int32_t argc, char **argv, void *memjob);

// Writes the full path of the library (cut at 260 characters; 261 bytes
// suffice) into path_out and its FileVersion string into version_out (""
// when none is found).  The caller provides both buffers.  Returns 0.
std::int32_t GetDllVersion(char *path_out, char *version_out);
}

using SolvixEntry = decltype(&solvix);
using GetDllVersionEntry = decltype(&GetDllVersion);
