// solver/frame/jobfile.cpp — data version, lock protocol and run stamps of
// the job file.
//
// Writes go through set_profile_string, which rewrites the file atomically
// under the companion lock; set_lock holds that lock across its test and its
// writes.  Writes never create a missing job file: a file made of stamps
// alone would carry no data version and refuse every later run.
#include "solver/frame/jobfile.h"

#include "common/file_names.h"
#include "common/profile.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The value of a key (at most size - 1 characters), default empty.
std::string profile_value(const std::string &path, const char *section, const char *key, int size = 512)
{
    // The buffer counts the terminating zero, so size 100 leaves room for 99 characters. The later
    // resize to the returned length cuts the unused zeros, which would otherwise stay part of the
    // string and spoil comparisons such as the one with "ON".
    std::string buf(static_cast<std::size_t>(size), '\0');
    std::int32_t n = get_profile_string(section, key, "", buf.data(), size, path.c_str());
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

// The leading decimal integer of a trimmed text; false when there is none or
// it does not fit an int32.
bool leading_integer(const std::string &text, std::int32_t &value)
{
    // Text after the digits is ignored: "3.1" gives 3 and " -4x" gives -4, while "+" or "x3" gives
    // false. On false the caller's value stays untouched.
    std::size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos)
        return false;
    std::size_t i = a;
    bool negative = false;
    // Either sign moves the index on by one, but only '-' sets negative.
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    long long n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        n = n * 10 + (text[i] - '0');
        // The bound is tested at each digit, so a very long number ends here before the long long
        // can overflow. It allows one more than INT_MAX so that "-2147483648" is still accepted;
        // the same digits without the minus are refused after the sign is applied.
        if (n > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    n = negative ? -n : n;
    if (n > INT_MAX || n < INT_MIN)
        return false;
    value = static_cast<std::int32_t>(n);
    return true;
}

bool jobfile_exists(const std::string &path)
{
    return get_path_type(path) == 0;
}

// One key of the job file; 1 when written.
std::int32_t write_key(const std::string &job, const char *section, const char *key, const std::string &value)
{
    std::string path = jobfile_path(job);
    // A missing file gives 0, the same as a write that did not happen. set_lock relies on this:
    // any result but 1 for the "lock" key stops the run.
    if (!jobfile_exists(path))
        return 0;
    return set_profile_string(section, key, value.c_str(), path.c_str());
}

std::string program_text(const std::string &program, const std::string &revision)
{
    return program + " (Rev." + revision + ")";
}

std::string time_stamp()
{
    std::string t;
    make_time_stamp(t);
    return t;
}

const char *stamp_section(std::int32_t kind)
{
    // The null for other kinds makes both run stamps return 0 before they touch the file.
    return kind == 1 ? "runcontrol" : kind == 2 ? "extensioncontrol" : nullptr;
}

// The prefix is joined to fixed key endings, so "stiff" gives "stiffmodify_user". The four writes
// are separate and their results are ignored; a failed stamp does not stop the run.
std::int32_t stamp_modification(const std::string &job, const char *prefix, const std::string &program,
                                const std::string &revision)
{
    const JobFileState &s = run_context.jobfile_state;
    std::string p = prefix;
    write_key(job, "last_modification", (p + "modify_user").c_str(), s.user_name);
    write_key(job, "last_modification", (p + "modify_prog").c_str(), program_text(program, revision));
    write_key(job, "last_modification", (p + "modify_node").c_str(), s.node_name);
    write_key(job, "last_modification", (p + "modify_time").c_str(), time_stamp());
    return 0;
}

[[noreturn]] void stop_lock_not_set(const std::string &path)
{
    std::string text = "Cannot set lock in job file '" + path + "'";
    stop_with_error_named(text.c_str(), "set_lock");
}

} // namespace

std::string jobfile_path(const std::string &job)
{
    return job + ".trv";
}

void init_jobfile_state(const std::string &job, const std::string &user_name, std::int32_t lock_mode)
{
    JobFileState &s = run_context.jobfile_state;
    // The whole record is reset first, so no held lock or name of an earlier job survives. The job
    // name stored below is the one mark_job_file_error uses later.
    s = JobFileState{};
    s.lock_mode = lock_mode;
    s.lock_held = 0;
    s.user_name = user_name;
    s.node_name.clear();
    s.job_name = job;
}

void get_data_version(const std::string &job, std::int32_t &version)
{
    const std::string path = jobfile_path(job);
    // The file is opened only to prove that it can be read. Without this an unreadable file would
    // look like one with an empty version and be reported as "Invalid data version".
    std::FILE *f = jobfile_exists(path) ? std::fopen(path.c_str(), "rb") : nullptr;
    if (!f)
        stop_with_error_named("Job not found (no '.trv-file')", "get_data_version");
    std::fclose(f);
    std::int32_t n = 0;
    if (!leading_integer(profile_value(path, "version", "dataversion", 513), n))
        stop_with_error_named("Invalid data version", "get_data_version");
    if (n < 2)
        stop_with_error_named("Wrong data version", "get_data_version");
    // Assigned only after every test has passed, so the caller never receives a refused number.
    version = n;
}

std::int32_t read_lock_state(const std::string &job, std::int32_t &version)
{
    version = -1;
    const std::string path = jobfile_path(job);
    struct stat st;
    // Any failure of stat counts as "no job file", not just a missing name.
    if (::stat(path.c_str(), &st) != 0)
        return 2;
    // Write access is needed as well as read access, because taking the lock means changing this
    // file.
    if (!S_ISREG(st.st_mode) || ::access(path.c_str(), R_OK | W_OK) != 0)
        return 3;
    std::int32_t n = 0;
    if (!leading_integer(profile_value(path, "version", "dataversion"), n))
        return 3;
    // Set before the lock mode is looked at, so a run without "-lock" still receives the version.
    version = n;
    if (run_context.jobfile_state.lock_mode == 0)
        return 0;
    std::string lock = profile_value(path, "locking", "lock");
    // Upper case makes "on", "On" and "ON" equal. Any other text, including an empty or absent
    // key, counts as free.
    for (char &c : lock)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return lock == "ON" ? 1 : 0;
}

void lock_message(const std::string &job, std::string &text)
{
    const std::string path = jobfile_path(job);
    auto value = [&](const char *key) {
        std::string v = profile_value(path, "locking", key, 100);
        return v.empty() ? std::string("unknown") : v;
    };
    text = "is locked by user:" + value("lastlock_user") + ", node:" + value("lastlock_node") +
           ", program:" + value("lastlock_prog");
}

// This only looks at the lock and does not take it. Another run may lock the job before set_lock
// is called, which is why set_lock tests again. States 2 and 3 are left to the caller.
std::int32_t test_lock(const std::string &job)
{
    std::int32_t version = -1;
    std::int32_t state = read_lock_state(job, version);
    if (state == 1) {
        std::string text;
        lock_message(job, text);
        stop_with_error_named(text.c_str(), "test_lock");
    }
    return state;
}

std::int32_t set_lock(const std::string &job, const std::string &program, const std::string &revision)
{
    JobFileState &s = run_context.jobfile_state;
    if (s.lock_mode != 1) {
        // With lock_held at 0 a later release_lock returns at once and writes nothing.
        s.lock_held = 0;
        return 0;
    }
    const std::string path = jobfile_path(job);
    // -- test and set in one hold of the job file lock --
    ProfileFileLock hold(path);
    // The hold lasts until the function returns and so covers the test and all the writes below.
    // Going on without it would let two runs both find the job free.
    if (!hold.held())
        stop_lock_not_set(path);
    std::int32_t version = -1;
    std::int32_t state = read_lock_state(job, version);
    if (state == 1) {   // another run took the lock since test_lock
        std::string text;
        lock_message(job, text);
        stop_with_error_named(text.c_str(), "test_lock");
    }
    // States 2 and 3 stop here too, and the "lock" key is written only when the state is 0.
    if (state != 0 || write_key(job, "locking", "lock", "on") != 1)
        stop_lock_not_set(path);
    // Set directly after "on" is written and before the lastlock keys, so that an error exit from
    // here on knows it has a lock to release. The results of the lastlock writes are not checked.
    s.lock_held = 1;
    write_key(job, "locking", "lastlock_user", s.user_name);
    write_key(job, "locking", "lastlock_prog", program_text(program, revision));
    write_key(job, "locking", "lastlock_node", s.node_name);
    write_key(job, "locking", "lastlock_time", time_stamp());
    return 0;
}

std::int32_t release_lock(const std::string &job)
{
    JobFileState &s = run_context.jobfile_state;
    if (s.lock_held == 0)
        return 0;
    if (s.lock_mode != 1)
        return 1;
    // Cleared before the write, so a second call, for instance from the error exit, returns 0
    // without writing again, even if this write fails.
    s.lock_held = 0;
    return write_key(job, "locking", "lock", "off") == 1 ? 0 : 1;
}

std::int32_t stamp_run_start(const std::string &job, const std::string &program, const std::string &revision,
                             std::int32_t kind)
{
    const char *section = stamp_section(kind);
    if (!section)
        return 0;
    // This result is dropped; the caller sees only that of "starttime".
    write_key(job, section, "program", program_text(program, revision));
    return write_key(job, section, "starttime", time_stamp());
}

std::int32_t stamp_run_end(const std::string &job, std::int32_t kind)
{
    const char *section = stamp_section(kind);
    if (!section)
        return 0;
    return write_key(job, section, "endtime", time_stamp());
}

std::int32_t stamp_stiffness_modification(const std::string &job, const std::string &program,
                                          const std::string &revision)
{
    return stamp_modification(job, "stiff", program, revision);
}

std::int32_t stamp_result_modification(const std::string &job, const std::string &program,
                                       const std::string &revision)
{
    return stamp_modification(job, "result", program, revision);
}

void make_time_stamp(std::string &out)
{
    out.clear();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // On failure the text stays empty, as cleared above.
    if (!::localtime_r(&now, &local))
        return;
    char buf[100];
    // The format yields 20 characters for a four-digit year, well within the buffer. strftime
    // returns 0 when a text does not fit, which also gives an empty stamp.
    std::size_t n = std::strftime(buf, sizeof buf, "%d:%m:%Y::%H:%M:%S", &local);
    out.assign(buf, n);
}

void mark_job_file_error(const char *message)
{
    const std::string &job = run_context.jobfile_state.job_name;
    // The name is empty until init_jobfile_state has run; without this test an early error would
    // look for a file named just ".trv".
    if (job.empty() || !jobfile_exists(jobfile_path(job)))
        return;
    // One hold spans all the writes below, so no other writer's change under this lock can fall
    // between them.
    ProfileFileLock hold(jobfile_path(job));
    if (!hold.held())
        return;   // another process keeps the file: leave it as it is
    write_key(job, "runcontrol", "state", "error");
    write_key(job, "runcontrol", "error", message ? message : "");
    // The end time goes into "runcontrol" here whatever kind the run was started with.
    stamp_run_end(job, 1);
    // Released last, so the job stays locked until the error is recorded. release_lock writes
    // nothing unless this run holds the lock, so another run's lock stays in place.
    release_lock(job);
}

void install_job_file_marker()
{
    // Only registers the function. Errors raised before init_jobfile_state has stored a job name
    // leave every job file unmarked.
    set_job_file_error_marker(mark_job_file_error);
}
