// platform/file_open.h — exclusive opens of handle files and the advisory
// lock that serialises rewrites of small text files.
//
// A handle file is "opened without sharing": every open takes an exclusive
// flock on the file, and a file that another opener holds counts as an open
// failure (errno EWOULDBLOCK).  A create-always open takes the lock before it
// empties the file, so a writer never truncates a file somebody else holds.
// Folders are refused (errno EISDIR), as the handle layer opens files only.
#pragma once

#include <string>

enum class FileAccess { read, write, read_write };
enum class FileCreation { open_existing, create_always };

// One attempt.  Returns the descriptor (close with platform_close), or -1
// with errno set.
int platform_open_exclusive(const char *path, FileAccess access, FileCreation creation);

// Like platform_open_exclusive; when the first attempt fails, waits wait_ms
// milliseconds and tries once more.
int platform_open_exclusive_retry(const char *path, FileAccess access, FileCreation creation,
                                  int wait_ms = 1000);

// Tells the system that the descriptor will be read or written from start
// to end (read-ahead, early release of cached pages); a hint only.
void platform_advise_sequential(int fd);

// Closes a descriptor of this layer (ignores -1); the flock goes with it.
void platform_close(int fd);

// Sleeps for ms milliseconds.
void platform_sleep_ms(int ms);

// Takes an exclusive flock on lock_path (created empty when missing and
// never removed, so every process locks the same inode), polling until
// timeout_ms has passed.  Returns the descriptor that holds the lock, or -1.
int platform_lock_file(const char *lock_path, int timeout_ms);

// Releases a lock of platform_lock_file (ignores -1).
void platform_unlock_file(int fd);
