// Exclusive opens: a held file fails, the retry waits for the holder, a
// create-always open never empties a held file; the advisory lock file.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/file_open.h"
#include "support/job_writer.h"

TEST(FileOpen, HeldFileFailsAndCreateAlwaysKeepsItsBytes)
{
    TempFolder t;
    std::string path = t.path + "/f";
    write_file_bytes(path, "data");
    // Both opens happen in one process, so the hold must belong to the open file, as with flock;
    // record locks owned by the process would not clash here.
    int a = platform_open_exclusive(path.c_str(), FileAccess::read, FileCreation::open_existing);
    ASSERT_GE(a, 0);
    // Cleared so that the value checked below comes from the second open.
    errno = 0;
    EXPECT_EQ(platform_open_exclusive(path.c_str(), FileAccess::read, FileCreation::open_existing), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    // The file may be emptied only once the hold is won; truncating as part of the open would lose
    // "data" even though the call fails.
    EXPECT_EQ(platform_open_exclusive(path.c_str(), FileAccess::read_write, FileCreation::create_always), -1);
    EXPECT_EQ(read_file_text(path), "data");
    platform_close(a);
    int b = platform_open_exclusive(path.c_str(), FileAccess::read_write, FileCreation::create_always);
    ASSERT_GE(b, 0);
    platform_close(b);
    EXPECT_EQ(read_file_text(path), "");
    EXPECT_EQ(platform_open_exclusive((t.path + "/missing").c_str(), FileAccess::read, FileCreation::open_existing),
              -1);
    // A folder is refused as well.
    EXPECT_EQ(platform_open_exclusive(t.path.c_str(), FileAccess::read, FileCreation::open_existing), -1);
}

TEST(FileOpen, RetrySucceedsWhenTheHolderClosesWithinTheWait)
{
    TempFolder t;
    std::string path = t.path + "/f";
    write_file_bytes(path, "x");
    int held = platform_open_exclusive(path.c_str(), FileAccess::read, FileCreation::open_existing);
    ASSERT_GE(held, 0);
    // Releases the file after 200 ms, well within the wait. The retry does not notice this early:
    // it sleeps the full time and then tries again.
    std::thread closer([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        platform_close(held);
    });
    auto t0 = std::chrono::steady_clock::now();
    int fd = platform_open_exclusive_retry(path.c_str(), FileAccess::read, FileCreation::open_existing, 1000);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // Joined before the checks, because destroying a thread that is still joinable ends the
    // program.
    closer.join();
    EXPECT_GE(fd, 0);
    EXPECT_GE(ms, 900);   // the one wait of 1000 ms
    platform_close(fd);

    // A holder that keeps the file: one retry, then failure.
    held = platform_open_exclusive(path.c_str(), FileAccess::read, FileCreation::open_existing);
    EXPECT_EQ(platform_open_exclusive_retry(path.c_str(), FileAccess::read, FileCreation::open_existing, 50), -1);
    platform_close(held);
}

// The child reports through its exit code, since a failed check recorded there would not reach the
// parent. Code 1 means it got the lock while the parent held it, 2 that the second wait ran out.
// It leaves with _exit so that it does not run the parent's exit handlers or flush its buffers.
TEST(FileOpen, LockFileExcludesAnotherProcessUntilReleased)
{
    TempFolder t;
    std::string lock = t.path + "/j.lock";
    int fd = platform_lock_file(lock.c_str(), 1000);
    ASSERT_GE(fd, 0);
    pid_t child = ::fork();
    if (child == 0) {
        int c = platform_lock_file(lock.c_str(), 100);   // held by the parent: times out
        if (c >= 0)
            ::_exit(1);
        c = platform_lock_file(lock.c_str(), 5000);      // the parent releases after 300 ms
        ::_exit(c >= 0 ? 0 : 2);
    }
    // Outlasts the child's first wait of 100 ms, so that attempt meets a held lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    platform_unlock_file(fd);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit code below has a meaning only if the child ended normally.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
