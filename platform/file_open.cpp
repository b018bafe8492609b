// platform/file_open.cpp — exclusive opens (open + flock) and the advisory
// lock file of the text-file rewrites.
#include "platform/file_open.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Opens files under an exclusive flock that is tried without blocking, and offers a separate lock
// file that is polled up to a time limit. An flock binds only programs that also take it.
// O_CLOEXEC keeps a program started by exec from inheriting a descriptor and with it the lock.
// Where locking or emptying fails, errno is saved around the close, which could change it, so that
// the caller sees the real cause.
int platform_open_exclusive(const char *path, FileAccess access, FileCreation creation)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    int flags = O_CLOEXEC;
    switch (access) {
    case FileAccess::read: flags |= O_RDONLY; break;
    case FileAccess::write: flags |= O_WRONLY; break;
    case FileAccess::read_write: flags |= O_RDWR; break;
    }
    // The file is emptied only after the lock is held (below), never by open.
    if (creation == FileCreation::create_always)
        flags |= O_CREAT;
    int fd;
    do {
        fd = ::open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    // -- no sharing: another holder makes this open fail --
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    // Only regular files are emptied, since ftruncate fails on a device such as /dev/null.
    if (creation == FileCreation::create_always && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

int platform_open_exclusive_retry(const char *path, FileAccess access, FileCreation creation, int wait_ms)
{
    int fd = platform_open_exclusive(path, access, creation);
    // Any failure leads to the wait and second attempt, not just a held lock; a missing file costs
    // the wait too.
    if (fd >= 0)
        return fd;
    platform_sleep_ms(wait_ms);
    return platform_open_exclusive(path, access, creation);
}

void platform_advise_sequential(int fd)
{
    // Length 0 means up to the end of the file.
    if (fd >= 0)
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void platform_close(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

void platform_sleep_ms(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int platform_lock_file(const char *lock_path, int timeout_ms)
{
    if (!lock_path || !*lock_path)
        return -1;
    int fd;
    do {
        fd = ::open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // The steady clock keeps a change of the system time from stretching or shortening the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        // Only a held lock or an interrupting signal is worth another try; other errors end the
        // wait at once.
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        // Tested after the attempt, so a timeout of 0 still tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        platform_sleep_ms(2);
    }
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
}

void platform_unlock_file(int fd)
{
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}
