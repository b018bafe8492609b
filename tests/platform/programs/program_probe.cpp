// tests/platform/programs/program_probe.cpp — a program that the tests of
// the program start run in place of a user's program.  It records what it
// was given and ends as its environment tells it:
//   PROBE_RECORD   file to which one record is appended:
//                    "arg <text>"         per argument, argument 0 first
//                    "fd <n> <target>"    per open descriptor above 2
//                    "nice <n>"           its nice value
//                    "cwd <folder>"       its current folder
//                    "mark <text>"        the value of PROBE_MARK ("-" when unset)
//                    "end"
//   PROBE_SLEEP_MS sleep this long before the record is written
//   PROBE_SIGNAL   end by raising this signal after the record
//   PROBE_EXIT     exit with this status (default 0); passed to exit() as
//                  given, so 259 shows what becomes of a wider code
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> open_descriptors()
{
    std::vector<std::string> lines;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return {"fd ? cannot read /proc/self/fd"};
    const int own = dirfd(dir);
    while (dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        int fd = std::atoi(e->d_name);
        if (fd <= 2 || fd == own)
            continue;
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        char target[4096];
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        target[n > 0 ? n : 0] = '\0';
        lines.push_back("fd " + std::to_string(fd) + " " + target);
    }
    closedir(dir);
    return lines;
}

}  // namespace

int main(int argc, char **argv)
{
    if (const char *ms = std::getenv("PROBE_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));

    // The descriptors are listed before the record file is opened.
    std::vector<std::string> fds = open_descriptors();
    errno = 0;
    int nice_value = getpriority(PRIO_PROCESS, 0);
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';
    const char *mark = std::getenv("PROBE_MARK");

    if (const char *record = std::getenv("PROBE_RECORD")) {
        if (std::FILE *f = std::fopen(record, "a")) {
            for (int i = 0; i < argc; ++i)
                std::fprintf(f, "arg %s\n", argv[i]);
            for (const std::string &line : fds)
                std::fprintf(f, "%s\n", line.c_str());
            std::fprintf(f, "nice %d\ncwd %s\nmark %s\nend\n", nice_value, cwd, mark ? mark : "-");
            std::fclose(f);
        }
    }
    if (const char *sig = std::getenv("PROBE_SIGNAL"))
        std::raise(std::atoi(sig));
    const char *code = std::getenv("PROBE_EXIT");
    std::exit(code ? std::atoi(code) : 0);
}
