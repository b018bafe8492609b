// platform/process_start.cpp — posix_spawn with an argument vector, at the
// lowest priority, and a polled wait.
//
// Priority: posix_spawn has no attribute for the nice value, and a process
// that raises its own nice value cannot lower it again without privilege.
// On Linux the nice value belongs to the thread, and a child inherits the
// value of the thread that starts it.  So the program is started from a
// short-lived thread that first raises its own nice value to 19: the child
// runs at that priority from its first instruction, and the solver's threads
// keep theirs.
//
// Descriptors: every descriptor from 3 up is closed in the child before the
// program is loaded, whatever flags its opener gave it.
#include "platform/process_start.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kIdleNice = 19;
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// The spawn set-up, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool have_actions = false;
    bool have_attributes = false;
    int error = 0;

    SpawnSetup()
    {
        error = posix_spawn_file_actions_init(&actions);
        have_actions = error == 0;
        if (error == 0) {
            error = posix_spawnattr_init(&attributes);
            have_attributes = error == 0;
        }
        sigset_t none;
        sigemptyset(&none);
        if (error == 0)
            error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        if (error == 0)
            error = posix_spawnattr_setsigmask(&attributes, &none);
        if (error == 0)
            error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnSetup()
    {
        if (have_attributes)
            posix_spawnattr_destroy(&attributes);
        if (have_actions)
            posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;
};

// Starts the program; 0 and pid, or the errno of the failed start.
int start_at_idle_priority(const std::string &file, const std::vector<std::string> &argv, pid_t &pid)
{
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    SpawnSetup setup;
    if (setup.error != 0)
        return setup.error;
    int result = 0;
    try {
        std::thread starter([&] {
            // A refused change leaves the child at the solver's priority;
            // the start itself goes on.
            (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kIdleNice);
            result = posix_spawn(&pid, file.c_str(), &setup.actions, &setup.attributes, args.data(), environ);
        });
        starter.join();
    } catch (const std::system_error &e) {
        return e.code().value() != 0 ? e.code().value() : EAGAIN;
    }
    return result;
}

// Polls the child's state until it has ended.
ProgramEnd wait_by_polling(pid_t pid)
{
    ProgramEnd end;
    for (;;) {
        std::this_thread::sleep_for(kPollInterval);
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == 0)
            continue;
        if (r < 0) {
            if (errno == EINTR)
                continue;
            end.kind = ProgramEnd::end_not_observed;
            end.error = errno;
            return end;
        }
        if (WIFEXITED(status)) {
            end.kind = ProgramEnd::exited;
            end.status = WEXITSTATUS(status);
            return end;
        }
        if (WIFSIGNALED(status)) {
            end.kind = ProgramEnd::signalled;
            end.signal = WTERMSIG(status);
            return end;
        }
        // Stops and continuations are not asked for; any other report
        // leaves the child running.
    }
}

}  // namespace

ProgramEnd platform_run_program(const std::string &file, const std::vector<std::string> &argv)
{
    pid_t pid = -1;
    int error = start_at_idle_priority(file, argv, pid);
    if (error != 0) {
        ProgramEnd end;
        end.kind = ProgramEnd::not_started;
        end.error = error;
        return end;
    }
    return wait_by_polling(pid);
}
