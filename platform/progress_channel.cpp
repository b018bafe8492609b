// platform/progress_channel.cpp — one text line per report, written whole.
//
// A caller that has closed its end of a progress pipe must cost the run only
// the report: a write to such a pipe raises SIGPIPE, whose default action
// would end the solver's process.  The library must not change the process's
// signal handling, so SIGPIPE is blocked in the calling thread for the
// write, a SIGPIPE that the write raised is taken back, and the thread's
// mask is restored.
#include "platform/progress_channel.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace {

// Writes the whole line; -1 on a failed write (errno set).
int write_line(int fd, const char *line, int n)
{
    int done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, line + done, static_cast<std::size_t>(n - done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<int>(w);
    }
    return 0;
}

}  // namespace

int platform_progress_write(std::int64_t fd, int percent)
{
    if (fd < 0 || fd > INT_MAX)
        return -1;
    char line[32];
    int n = std::snprintf(line, sizeof line, "%d\n", percent);

    sigset_t pipe_signal, old_mask, pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
    // A SIGPIPE that was pending before this write is not ours to take.
    sigemptyset(&pending);
    sigpending(&pending);
    const bool pending_before = sigismember(&pending, SIGPIPE) == 1;

    int result = write_line(static_cast<int>(fd), line, n);
    if (result != 0 && errno == EPIPE && !pending_before) {
        const timespec no_wait{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR)
            ;
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    return result;
}
