// solver/equations/setup_record.cpp — SETUPINFO and LOADSINFO of the stiff
// folder, and the block digest they and the factor record use.
//
// The digest takes the bytes in 32-byte stripes of four 8-byte lanes (a
// multiply-rotate round per word, lanes independent, so the loop runs at
// memory speed); files are read in blocks of 1 MB.  It detects changed
// files, not tampering.
#include "solver/equations/setup_record.h"

#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "common/file_names.h"
#include "common/little_endian.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/model_records.h"
#include "solver/frame/run_context.h"

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

inline std::uint64_t rotl(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

// The little-endian word at p, whatever the byte order of the machine.
inline std::uint64_t word_at(const unsigned char *p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    return w;
}

inline std::uint64_t round_of(std::uint64_t lane, std::uint64_t word)
{
    return rotl(lane + word * kPrime2, 31) * kPrime1;
}

inline void stripe(std::uint64_t lanes[4], const unsigned char *p)
{
    lanes[0] = round_of(lanes[0], word_at(p));
    lanes[1] = round_of(lanes[1], word_at(p + 8));
    lanes[2] = round_of(lanes[2], word_at(p + 16));
    lanes[3] = round_of(lanes[3], word_at(p + 24));
}

const char *const kRecordHead = "setup record 1";

// Files the set-up writes; every other entry is a model input.
bool is_setup_file(const std::string &key)
{
    return key == "FREELIST" || key == "KCOLS" || key == "SUPST" || key == "PRDST" || key == "PARTINFO";
}

std::string stiff_path(const char *job, const char *key)
{
    std::string path;
    make_stiff_filename(path, job, key, run_context.data_version);
    return path;
}

std::string input_path(const char *job, const std::string &key)
{
    std::string path;
    make_input_filename(path, job, key, run_context.data_version);
    return path;
}

std::string folder_file(const char *job, const char *name)
{
    std::string folder;
    make_stiff_filename(folder, job, "", run_context.data_version);
    return folder + "/" + name;
}

std::string setup_record_path(const char *job)
{
    return folder_file(job, "SETUPINFO");
}

std::string loads_record_path(const char *job)
{
    return folder_file(job, "LOADSINFO");
}

bool file_job()
{
    return !run_context.inline_job;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string file_entry(const std::string &path)
{
    std::int64_t size = 0;
    const std::uint64_t d = file_digest(path, &size);
    if (size < 0)
        return "-";
    return std::to_string(size) + " " + digest_text(d);
}

// The GLV entries that shape the set-up; load counts such as GLV[7] are
// not among them.
constexpr int kShapingEntries[] = {1, 2, 9, 24, 27, 28, 30, 31, 52, 71, 72};

std::string glv_key(int k)
{
    return "GLV[" + std::to_string(k) + "]";
}

// Nodes and freedoms of the prescribed displacements of load case 1 (the
// freedoms the set-up marks): a value below 1e19 prescribes.
std::string prescribed_entry(const char *job, const GLV &glv)
{
    std::int32_t found = 0;
    const std::vector<NodeValueRecord> records =
        read_compact_prescribed(job, 1, found, glv[7], run_context.data_version);
    ContentDigest d;
    for (std::size_t r = 1; r < records.size(); ++r) {
        unsigned char bytes[5];
        put_le_int32(bytes, records[r].node);
        bytes[4] = 0;
        for (int f = 0; f < 6; ++f)
            if (records[r].value[f] < 1e19)
                bytes[4] = static_cast<unsigned char>(bytes[4] | (1u << f));
        d.add(bytes, sizeof bytes);
    }
    return std::to_string(found) + " " + digest_text(d.value());
}

// The value of one entry for the files as they stand.  counts holds the
// counts the set-up read the model with (GLV[7] from the job as it is);
// stfpart tells whether the set-up read STFPART.  "?" for a key that no
// set-up records.
std::string entry_value(const char *job, const std::string &key, const GLV &counts, bool stfpart)
{
    if (is_setup_file(key))
        return file_entry(stiff_path(job, key.c_str()));
    if (key == "REM" || key == "CR")
        return file_entry(input_path(job, key));
    if (key.size() > 1 && key[0] == 'E' && key.find_first_not_of("0123456789", 1) == std::string::npos)
        return file_entry(input_path(job, key));
    const struct {
        const char *key;
        int count;
    } counted[] = {{"IDX1", 71}, {"IDX2", 72}, {"MP", 30}, {"GP", 31}, {"SUP", 27}};
    for (const auto &c : counted)
        if (key == c.key)
            return counts[c.count] > 0 ? file_entry(input_path(job, key)) : "-";
    // without a load case the set-up could not read them: recorded apart
    if (key == "PRESD1")
        return counts[28] <= 0 ? "-" : counts[7] < 1 ? "no load case" : prescribed_entry(job, counts);
    if (key == "STFPART")
        return stfpart ? file_entry(input_path(job, key)) : "-";
    return "?";
}

// The keys after the GLV entries of a set-up of glv: the model inputs,
// then the files the set-up writes.
std::vector<std::string> record_keys(const GLV &glv)
{
    std::vector<std::string> keys;
    keys.push_back("REM");
    keys.push_back("CR");
    for (std::int32_t g = 1; g <= glv[52]; ++g)
        keys.push_back("E" + std::to_string(g));
    for (const char *key : {"IDX1", "IDX2", "MP", "GP", "SUP", "PRESD1", "STFPART", "FREELIST", "KCOLS", "SUPST",
                            "PRDST", "PARTINFO"})
        keys.push_back(key);
    return keys;
}

std::string record_text(const Entries &entries)
{
    std::string text = std::string(kRecordHead) + "\n";
    for (const auto &[key, value] : entries)
        text += key + " " + value + "\n";
    return text;
}

// The whole file, or false when it cannot be read.
bool read_text(const std::string &path, std::string &text)
{
    text.clear();
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, got);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

void write_text(const std::string &path, const std::string &text, const char *routine)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        const std::string message = "cannot open file " + path;
        stop_with_error(message);
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) {
        std::remove(path.c_str());
        stop_with_error_named("data write error,", routine);
    }
}

// The entries of a stored record; false when its head is not ours.
bool parse_record(const std::string &text, Entries &entries)
{
    entries.clear();
    std::size_t at = 0;
    bool head = true;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (head) {
            if (line != kRecordHead)
                return false;
            head = false;
            continue;
        }
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || blank == 0)
            return false;
        entries.emplace_back(line.substr(0, blank), line.substr(blank + 1));
    }
    return !head;
}

std::string value_of(const Entries &entries, const std::string &key, bool *found)
{
    for (const auto &[k, v] : entries)
        if (k == key) {
            *found = true;
            return v;
        }
    *found = false;
    return std::string();
}

[[noreturn]] void stop_changed(const char *head, const std::vector<std::string> &keys, const char *tail)
{
    std::string list;
    const std::size_t shown = keys.size() > 6 ? 6 : keys.size();
    for (std::size_t i = 0; i < shown; ++i)
        list += (i ? ", " : "") + keys[i];
    if (shown < keys.size())
        list += ", ...";
    stop_with_error(std::string(head) + " (" + list + ")" + tail);
}

} // namespace

ContentDigest::ContentDigest()
    : lanes_{kPrime1 + kPrime2, kPrime2, 0, 0ULL - kPrime1}
{
}

void ContentDigest::add(const void *bytes, std::size_t count)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    total_ += count;
    if (pending_count_ > 0) {
        const std::size_t take = count < 32 - pending_count_ ? count : 32 - pending_count_;
        std::memcpy(pending_ + pending_count_, p, take);
        pending_count_ += take;
        p += take;
        count -= take;
        if (pending_count_ < 32)
            return;
        stripe(lanes_, pending_);
        pending_count_ = 0;
    }
    for (; count >= 32; p += 32, count -= 32)
        stripe(lanes_, p);
    std::memcpy(pending_, p, count);
    pending_count_ = count;
}

std::uint64_t ContentDigest::value() const
{
    std::uint64_t h = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
    for (std::uint64_t lane : lanes_)
        h = (h ^ round_of(0, lane)) * kPrime1 + kPrime4;
    h += total_;
    std::size_t i = 0;
    for (; i + 8 <= pending_count_; i += 8)
        h = rotl(h ^ round_of(0, word_at(pending_ + i)), 27) * kPrime1 + kPrime4;
    for (; i < pending_count_; ++i)
        h = rotl(h ^ (pending_[i] * kPrime5), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

std::uint64_t file_digest(const std::string &path, std::int64_t *size)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *size = -1;
        return 0;
    }
    ContentDigest d;
    std::vector<unsigned char> block(1 << 20);
    std::int64_t total = 0;
    std::size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), f)) > 0) {
        d.add(block.data(), got);
        total += static_cast<std::int64_t>(got);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // a file that cannot be read whole counts as missing
    *size = failed ? -1 : total;
    return failed ? 0 : d.value();
}

std::string digest_text(std::uint64_t digest)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

void write_setup_record(const char *job, const GLV &glv)
{
    if (!file_job())
        return;
    const bool stfpart = solver_options.partition_input != 0;
    Entries entries;
    for (int k : kShapingEntries)
        entries.emplace_back(glv_key(k), std::to_string(glv[k]));
    for (const std::string &key : record_keys(glv))
        entries.emplace_back(key, entry_value(job, key, glv, stfpart));
    write_text(setup_record_path(job), record_text(entries), "write_setup_record");
}

void remove_setup_record(const char *job)
{
    if (!file_job())
        return;
    std::remove(setup_record_path(job).c_str());
    std::remove(loads_record_path(job).c_str());
}

std::string setup_record_id(const char *job)
{
    if (!file_job())
        return std::string();
    std::int64_t size = 0;
    const std::uint64_t d = file_digest(setup_record_path(job), &size);
    return size < 0 ? std::string() : digest_text(d);
}

void require_current_setup(const char *job)
{
    if (!file_job())
        return;
    const char *const none = "no stiffness set-up recorded for this job: run analysis type 1 or 3 first";
    std::string text;
    Entries stored;
    if (!read_text(setup_record_path(job), text) || !parse_record(text, stored))
        stop_with_error(none);
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    // the model files are read with the counts of the recorded set-up, so
    // that a changed (or damaged) count is named and never sizes a loop
    GLV counts = glv;
    std::vector<std::string> model, files;
    const std::size_t shaping = std::size(kShapingEntries);
    if (stored.size() < shaping)
        stop_with_error(none);
    for (std::size_t i = 0; i < shaping; ++i) {
        const int k = kShapingEntries[i];
        const std::string &value = stored[i].second;
        char *end = nullptr;
        const long recorded = std::strtol(value.c_str(), &end, 10);
        if (stored[i].first != glv_key(k) || value.empty() || *end != '\0' || recorded < INT32_MIN ||
            recorded > INT32_MAX)
            stop_with_error(none);
        counts[k] = static_cast<std::int32_t>(recorded);
        if (counts[k] != glv[k])
            model.push_back(glv_key(k));
    }
    // a record that does not list what its own counts say is not ours
    if (counts[52] < 0 || static_cast<std::size_t>(counts[52]) > stored.size())
        stop_with_error(none);
    const std::vector<std::string> keys = record_keys(counts);
    if (stored.size() != shaping + keys.size())
        stop_with_error(none);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (stored[shaping + i].first != keys[i])
            stop_with_error(none);
    bool found = false;
    const bool stfpart = value_of(stored, "STFPART", &found) != "-" && found;
    for (std::size_t i = shaping; i < stored.size(); ++i) {
        const auto &[key, value] = stored[i];
        if (entry_value(job, key, counts, stfpart) != value)
            (is_setup_file(key) ? files : model).push_back(key);
    }
    if (!model.empty())
        stop_changed("the model has changed since the last stiffness set-up", model,
                     ": run analysis type 1 or 3 first");
    if (!files.empty())
        stop_changed("the files of the last stiffness set-up have changed", files,
                     ": run analysis type 1 or 3 first");
}

void write_loads_record(const char *job)
{
    if (!file_job())
        return;
    const std::string id = setup_record_id(job);
    if (id.empty())
        stop_with_error("no stiffness set-up recorded for this job: run analysis type 1 or 3 first");
    // the byte order of LOADS follows the solver: the record names it
    write_text(loads_record_path(job),
               "loads of setup " + id + " solver " + std::to_string(solver_options.solver_flag) + "\n",
               "write_loads_record");
}

void remove_loads_record(const char *job)
{
    if (file_job())
        std::remove(loads_record_path(job).c_str());
}

void require_loads_of_current_setup(const char *job)
{
    if (!file_job())
        return;
    std::string text;
    const std::string id = setup_record_id(job);
    const std::string head = "loads of setup " + id + " solver ";
    if (!id.empty() && read_text(loads_record_path(job), text) && text.rfind(head, 0) == 0) {
        const std::string flag = std::to_string(solver_options.solver_flag);
        if (text == head + flag + "\n")
            return;
        // LOADS of another solver: another byte order on the sparse path
        const std::string other = text.substr(head.size(), text.size() - head.size() - 1);
        stop_with_error("the load vectors were written for solver " + other + ", not for solver " + flag +
                        ": run analysis type 51 with this solver first");
    }
    stop_with_error("no load vectors of the current stiffness set-up: run analysis type 51 first");
}
