// plugin/frame/plugin_tables.h — tables the plug-in sizes from numbers found
// in the drawing or the job's files (node numbers, element counts), which
// may ask for more memory than there is.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "common/error_routine.h"
#include "common/strings.h"

// Sizes table to count rows of fill.  A count the heap cannot hold is
// reported as "Cannot allocate <n> bytes !" named private_calloc, like the
// plug-in's other allocations, and gives false with table empty.
template <class T>
bool size_table(std::vector<T> &table, std::int64_t count, const T &fill)
{
    table.clear();
    try {
        if (count < 0 || static_cast<std::uint64_t>(count) > table.max_size())
            throw std::bad_alloc();
        table.assign(static_cast<std::size_t>(count), fill);
    } catch (const std::bad_alloc &) {
        table.clear();
        table.shrink_to_fit();
        call_error_routine(format_text("Cannot allocate %lld bytes !",
                                       static_cast<long long>(count) * static_cast<long long>(sizeof(T)))
                               .c_str(),
                           "private_calloc");
        return false;
    }
    return true;
}
