// solver/frame/exports.cpp — the two functions the library exports by name
// (solvix and GetDllVersion); everything else of the library is hidden.
#include "solver/frame/exports.h"

#include "solver/frame/entry.h"
#include "solver/frame/version_query.h"

extern "C" __attribute__((visibility("default"))) std::int32_t solvix(std::int32_t argc, char **argv,
                                                                      void *memjob)
{
    return solvix_entry(argc, argv, memjob);
}

extern "C" __attribute__((visibility("default"))) std::int32_t GetDllVersion(char *path_out, char *version_out)
{
    return get_dll_version(path_out, version_out);
}
