// platform/system_info.cpp — machine facts from sysconf and /proc/cpuinfo.
#include "platform/system_info.h"

#include <fstream>
#include <thread>
#include <unistd.h>

// Each function queries the system anew and reports a missing fact as a plain value (0, 1 or an
// empty text), not as an error.
std::uint64_t platform_physical_memory_bytes()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, which would become a huge number once cast to unsigned.
    if (pages <= 0 || page <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

int platform_processor_count()
{
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown.
    return n == 0 ? 1 : static_cast<int>(n);
}

std::string platform_processor_name()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // Matches only at the start of the line; the first such line decides, so further
        // processors are not read.
        if (line.rfind("model name", 0) == 0) {
            auto colon = line.find(':');
            if (colon == std::string::npos)
                return "";
            auto start = line.find_first_not_of(" \t", colon + 1);
            return start == std::string::npos ? "" : line.substr(start);
        }
    }
    return "";
}

std::string platform_processor_mhz()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cpu MHz", 0) != 0)
            continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            return "";
        const auto start = line.find_first_of("0123456789", colon + 1);
        if (start == std::string::npos)
            return "";
        // The digits end at the decimal point: "cpu MHz : 2894.561" gives "2894".
        const auto end = line.find_first_not_of("0123456789", start);
        return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return "";
}
