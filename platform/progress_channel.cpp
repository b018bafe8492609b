// platform/progress_channel.cpp — one text line per report, written whole.
#include "platform/progress_channel.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <unistd.h>

int platform_progress_write(std::int64_t fd, int percent)
{
    if (fd < 0 || fd > INT_MAX)
        return -1;
    char line[32];
    int n = std::snprintf(line, sizeof line, "%d\n", percent);
    int done = 0;
    while (done < n) {
        ssize_t w = ::write(static_cast<int>(fd), line + done, static_cast<std::size_t>(n - done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<int>(w);
    }
    return 0;
}
