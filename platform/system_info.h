// platform/system_info.h — physical memory, processor count, name and clock.
#pragma once

#include <cstdint>
#include <string>

// Total physical memory in bytes (sysconf).
std::uint64_t platform_physical_memory_bytes();

// Number of processors the process may use (at least 1).
int platform_processor_count();

// The processor's model name from /proc/cpuinfo, or "" when not found.
std::string platform_processor_name();

// The processor's clock in MHz as the integer text of the first "cpu MHz"
// of /proc/cpuinfo (truncated), or "" when the system gives none.
std::string platform_processor_mhz();
