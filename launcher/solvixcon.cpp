// launcher/solvixcon.cpp — the console program that runs the solver.
//
// It loads libsolvix.so by full path from the folder of its own executable
// (/proc/self/exe: a program started by a bare name from the search path
// must not pick up a library from the current folder), hands the entry
// solvix all its arguments, with "-physmb" and the machine's physical
// memory in MB added when no argument after the program path is exactly
// "-physmb", and a zeroed memjob block, prints the entry's result and exits
// with it.  A missing library or entry ends with -999 after one character
// is read.
//
// The added pair goes right after the program path, before the user's
// arguments: an option that takes the next argument as its value and ends
// the command line without one (as "-log") must meet the end of the list
// and get its own "missing value" message, not take "-physmb" as its value.
// Nothing can take the pair there: no option reads the argument before
// itself, and the options are read by word, not by place.
#include "platform/console_io.h"
#include "platform/module_path.h"
#include "platform/system_info.h"
#include "solver/frame/exports.h"
#include "solver/frame/memjob.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

// The library beside the running executable; "" when the executable's own
// path cannot be read.
std::string library_path()
{
    std::string exe = platform_executable_path();
    std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return "";
    return exe.substr(0, slash + 1) + "libsolvix.so";
}

// 1 when some argv[i], 1 <= i < argc, is exactly "-physmb"; argv[0] does
// not count.
int has_physmb_option(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-physmb") == 0)
            return 1;
    return 0;
}

// The total physical memory in MB, "%f".
std::string format_physical_memory_mb()
{
    char text[200];
    double mb = static_cast<double>(platform_physical_memory_bytes()) / 1024.0 / 1024.0;
    std::snprintf(text, sizeof text, "%f", mb);
    return text;
}

[[noreturn]] void binding_failure(const char *message)
{
    std::fputs(message, stdout);
    std::fflush(stdout);
    platform_read_one_character(platform_console_in());
    std::exit(-999);
}

}  // namespace

int main(int argc, char **argv)
{
    // -- library path, memjob block, argument copies --
    std::string path = library_path();
    std::vector<std::int64_t> memjob(kMemjobSlots, 0);
    std::vector<std::string> copies(argv, argv + argc);
    if (!has_physmb_option(argc, argv)) {
        const std::string memory[2] = {"-physmb", format_physical_memory_mb()};
        // (an empty argument vector has no program path to follow)
        copies.insert(copies.begin() + (argc > 0 ? 1 : 0), memory, memory + 2);
    }
    std::vector<char *> args;
    for (std::string &c : copies)
        args.push_back(c.data());
    args.push_back(nullptr);

    // -- binding, by full path only --
    void *library = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        binding_failure("error loading library\n");
    auto entry = reinterpret_cast<SolvixEntry>(dlsym(library, "solvix"));
    if (!entry)
        binding_failure("error in function call\n");

    // -- the run --
    std::int32_t result = entry(static_cast<std::int32_t>(copies.size()), args.data(), memjob.data());
    std::printf("Return value from solvix:%d\n", static_cast<int>(result));
    std::fflush(stdout);
    dlclose(library);
    return result;
}
