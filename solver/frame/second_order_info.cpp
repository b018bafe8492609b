// solver/frame/second_order_info.cpp — parse_second_order_info and its list
// and value helpers.
//
// Number lists are split into items first and never expanded blindly: the
// load-case list is walked number by number, and every number either fails
// (below 1, above GLV[7], repeated) or activates one of the GLV[7] records,
// so a range like 1-2000000000 ends at GLV[7] + 1 at the latest.  Exception
// groups are checked by their ranges' end points.
#include "solver/frame/second_order_info.h"

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "common/strings.h"
#include "common/textfile.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/text_numbers.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
using Line = TextPtr;

// A copy of s[0..n) without surrounding blanks and tabs.
std::string trimmed(const char *s, std::size_t n)
{
    std::size_t b = 0, e = n;
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s + b, e - b);
}

std::string trimmed(const std::string &s)
{
    return trimmed(s.data(), s.size());
}

// Splits s at every sep into trimmed parts.
std::vector<std::string> split_trimmed(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t pos = s.find(sep, start);
        std::size_t end = pos == std::string::npos ? s.size() : pos;
        parts.push_back(trimmed(s.data() + start, end - start));
        if (pos == std::string::npos)
            break;
        start = pos + 1;
    }
    return parts;
}

// One list item: a whole integer, or two joined by '-'.
bool parse_item(const std::string &item, NumberListItem &out)
{
    std::int64_t v = 0;
    if (parse_whole_integer(item.c_str(), &v)) {
        out = {v, v};
        return true;
    }
    // the joining '-' is the first one after the first character (which may
    // be the sign of the first number)
    std::size_t dash = item.find('-', 1);
    if (dash == std::string::npos)
        return false;
    std::string a = trimmed(item.data(), dash);
    std::string b = trimmed(item.data() + dash + 1, item.size() - dash - 1);
    std::int64_t first = 0, last = 0;
    if (!parse_whole_integer(a.c_str(), &first) || !parse_whole_integer(b.c_str(), &last))
        return false;
    out = {first, last};
    return true;
}

std::string block_message(const char *format, int block)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, format, block);
    return buf;
}
} // namespace

const char *get_SecondOrderInfo_entry(const char *line, const char *german, const char *english)
{
    if (const char *p = std::strstr(line, german))
        return p + std::strlen(german);
    if (const char *p = std::strstr(line, english))
        return p + std::strlen(english);
    return nullptr;
}

bool split_number_list(const char *text, std::vector<NumberListItem> &items)
{
    items.clear();
    bool any_number = false;
    for (const std::string &part : split_trimmed(text ? text : "", ',')) {
        NumberListItem item{};
        // empty, over-long or not a number or range
        if (part.empty() || part.size() > 256 || !parse_item(part, item)) {
            items.clear();
            return false;
        }
        if (item.last >= item.first)
            any_number = true;
        items.push_back(item);
    }
    if (!any_number)
        items.clear();
    return any_number;
}

std::vector<std::int32_t> extract_beamlong(const char *text, std::int32_t &count, std::int64_t lo, std::int64_t hi)
{
    count = 0;
    std::vector<NumberListItem> items;
    if (!split_number_list(text, items))
        return {};
    std::int64_t total = 0;
    for (const auto &it : items) {
        if (it.last < it.first)
            continue;
        // bounds first: nothing outside lo..hi is ever expanded
        if (it.first < lo || it.last > hi)
            return {};
        total += it.last - it.first + 1;
    }
    std::vector<std::int32_t> numbers;
    numbers.reserve(static_cast<std::size_t>(total));
    for (const auto &it : items)
        for (std::int64_t n = it.first; n <= it.last; ++n)
            numbers.push_back(static_cast<std::int32_t>(n));
    count = static_cast<std::int32_t>(numbers.size());
    return numbers;
}

int split_imperfection_files(const char *text, std::vector<std::string> &names, std::int32_t &count)
{
    names.assign(1, std::string());
    count = 0;
    std::string value = trimmed(text, std::strlen(text));
    if (value.empty())
        return 0;
    std::vector<std::string> parts = split_trimmed(value, ';');
    if (parts.size() > 20)
        return -1;
    for (auto &p : parts)
        names.push_back(p);
    count = static_cast<std::int32_t>(parts.size());
    return 0;
}

int split_imperfection_factors(const char *text, std::vector<double> &factors, std::int32_t file_count)
{
    factors.assign(static_cast<std::size_t>(file_count > 0 ? file_count : 0) + 1, 0.0);
    if (file_count <= 0)
        return 0;
    std::string value = trimmed(text, std::strlen(text));
    // the value's working copy holds 999 characters
    if (value.size() > 999)
        return -1;
    std::vector<std::string> parts;
    if (!value.empty())
        parts = split_trimmed(value, ';');
    if (parts.size() != 1 && parts.size() != static_cast<std::size_t>(file_count))
        return -1;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        double v = 1e20;
        if (!parse_whole_real(parts[i].c_str(), &v) || v > 1e19)
            return -1;
        factors[i + 1] = v;
    }
    if (parts.size() == 1)
        for (std::int32_t i = 2; i <= file_count; ++i)
            factors[i] = factors[1];
    return 0;
}

// The eleven keys of a block, their missing-line messages and their
// wrong-value messages, in line order.
namespace {
struct BlockKey {
    const char *german;
    const char *english;
    const char *missing;      // no line, or a line without the key
    const char *missing_key;  // a line without the key, where it differs
};
const BlockKey kBlockKeys[11] = {
    {"LASTFAELLE=", "LOADCASES=", "Wrong or missing var. LASTFAELLE in block %d", nullptr},
    {"IMPERFEKTIONSDATEI=", "IMPERFECTIONFILE=", "Wrong or missing var. IMPERFEKTIONSDATEI in block %d", nullptr},
    {"IMPERFEKTIONSFAKTOR=", "IMPERFECTIONFACTOR=", "Wrong or missing var. IMPERFEKTIONSFAKTOR in block %d", nullptr},
    {"MAXSCHRITTE=", "MAXSTEPS=", "Wrong or missing var. MAXSCHRITTE in block %d", nullptr},
    {"EPSILON=", "EPSILON=", "Wrong or missing var. EPSILON in block %d", nullptr},
    {"PROGRAMM_INIT=", "PROGRAM_INIT=", "Wrong (1) or missing var. PROGRAMM_INIT in block %d",
     "Wrong (2) or missing var. PROGRAMM_INIT in block %d"},
    {"PROGRAMM_PRE=", "PROGRAM_PRE=", "Wrong or missing var. PROGRAMM_PRE in block %d", nullptr},
    {"PROGRAMM_POST=", "PROGRAM_POST=", "Wrong or missing var. PROGRAMM_POST in block %d", nullptr},
    {"PROGRAMM_END=", "PROGRAM_END=", "Wrong or missing var. PROGRAMM_END in block %d", nullptr},
    {"AUSNAHMEGRUPPEN=", "EXCEPTIONGROUPS=", "Wrong or missing var. AUSNAHMEGRUPPEN in block %d", nullptr},
    {"ZUSATZINFO=", "ADDINFO=", "Wrong or missing var. ZUSATZINFO in block %d", nullptr},
};
const char *const kProgramMessages[4] = {
    "Wrong value of PROGRAMM_INIT in block %d", "Wrong value of PROGRAMM_PRE in block %d",
    "Wrong value of PROGRAMM_POST in block %d", "Wrong value of PROGRAMM_END in block %d"};
} // namespace

// One block's values, checked.  Returns an empty text or the failure.
static std::string parse_block(const std::string value[11], int block, const GLV &glv,
                               std::vector<NumberListItem> &load_cases, SecondOrderInfo &info)
{
    // -- load-case list --
    if (!split_number_list(value[0].c_str(), load_cases))
        return block_message("Wrong value of LASTFAELLE in block %d", block);
    // -- imperfection files and factors --
    if (value[1].size() > 1023 ||
        split_imperfection_files(value[1].c_str(), info.imperfection_files, info.file_count) != 0)
        return block_message("Wrong value of IMPERFEKTIONSDATEI in block %d", block);
    if (split_imperfection_factors(value[2].c_str(), info.imperfection_factors, info.file_count) != 0)
        return block_message("Wrong or missing var. IMPERFEKTIONSFAKTOR in block %d", block);
    // -- step limit and epsilon: whole numbers --
    std::int64_t steps = -1;
    if (!parse_whole_integer(value[3].c_str(), &steps) || steps < 0 || steps > INT32_MAX)
        return block_message("Wrong value of MAXSCHRITTE in block %d", block);
    info.max_steps = static_cast<std::int32_t>(steps);
    double eps = 1e20;
    if (!parse_whole_real(value[4].c_str(), &eps) || eps > 1e19)
        return block_message("Wrong value of EPSILON in block %d", block);
    info.epsilon = eps;
    // -- programs: kept as written (checked where they are started) --
    std::string *programs[4] = {&info.initial_program, &info.pre_program, &info.post_program, &info.final_program};
    for (int p = 0; p < 4; ++p) {
        std::string name = trimmed(value[5 + p]);
        if (name.size() > 1023)
            return block_message(kProgramMessages[p], block);
        *programs[p] = name;
    }
    // -- exception groups: empty, or groups 1..GLV[52] --
    const std::string &groups = value[9];
    if (groups.size() > 1023)
        return block_message("value of AUSNAHMEGRUPPEN in block %d is too long", block);
    if (!trimmed(groups).empty()) {
        std::vector<NumberListItem> items;
        if (!split_number_list(groups.c_str(), items))
            return block_message("Wrong value of AUSNAHMEGRUPPEN in block %d", block);
        for (const auto &it : items)
            if (it.last >= it.first && (it.first < 1 || it.last > glv[52]))
                return block_message("Wrong value of AUSNAHMEGRUPPEN in block %d", block);
    }
    info.exception_groups = groups;
    // -- additional information --
    if (value[10].size() > 2047)
        return block_message("Wrong value of ZUSATZINFO in block %d", block);
    info.additional_info = value[10];
    return std::string();
}

int parse_second_order_info(const char *block, std::int64_t used, const GLV &glv, SecondOrderInfoHolder &holder,
                            std::string &message)
{
    holder.reserved = 0;
    holder.records.clear();
    message.clear();
    const std::int32_t nlc = glv[7] > 0 ? glv[7] : 0;
    std::vector<SecondOrderInfo> records(static_cast<std::size_t>(nlc) + 1);

    const char *cursor = nullptr;
    std::int64_t offset = 0;
    get_next_text_line(block, used, &cursor, &offset, 0, 0);
    for (int nblock = 1;; ++nblock) {
        // -- the eleven lines of the block; none at all ends the file --
        std::string value[11];
        for (int k = 0; k < 11; ++k) {
            Line line(get_next_text_line(block, used, &cursor, &offset, 0, 1));
            if (!line && k == 0) {
                holder.records = std::move(records);
                return 0;
            }
            const char *v = line ? get_SecondOrderInfo_entry(line.get(), kBlockKeys[k].german, kBlockKeys[k].english)
                                 : nullptr;
            if (!v) {
                const char *format = line && kBlockKeys[k].missing_key ? kBlockKeys[k].missing_key
                                                                        : kBlockKeys[k].missing;
                message = block_message(format, nblock);
                return -1;
            }
            value[k] = v;
        }
        // -- the values --
        SecondOrderInfo info;
        std::vector<NumberListItem> load_cases;
        message = parse_block(value, nblock, glv, load_cases, info);
        if (!message.empty())
            return -1;
        info.active = 1;
        // -- the load cases, number by number --
        for (const auto &it : load_cases) {
            for (std::int64_t lc = it.first; lc <= it.last; ++lc) {
                char buf[200];
                if (lc < 1) {
                    message = block_message("Wrong loadcase number <1 in block %d", nblock);
                    return -1;
                }
                if (lc > nlc) {
                    std::snprintf(buf, sizeof buf, "Wrong loadcase number >%d in block %d", glv[7], nblock);
                    message = buf;
                    return -1;
                }
                if (records[static_cast<std::size_t>(lc)].active) {
                    std::snprintf(buf, sizeof buf, "loadcases %d defined more than once in block %d",
                                  static_cast<int>(lc), nblock);
                    message = buf;
                    return -1;
                }
                records[static_cast<std::size_t>(lc)] = info;
            }
        }
    }
}

int ReadSecondOrderInfo(const char *job, std::int32_t data_version, SecondOrderInfoHolder &holder,
                        std::string &message)
{
    holder.reserved = 0;
    holder.records.clear();
    message.clear();
    std::string path;
    make_input_filename(path, job, "SECONDORDERINFO.TXT", data_version);
    if (path.empty() || get_path_type(path) != 0) {
        message = "file '" + path + "' not found";
        return -1;
    }
    std::FILE *f = nullptr;
    fileopen(f, path, "rb");
    if (!f) {
        message = "file '" + path + "' not found";
        return -1;
    }
    // closed also when reading the job's GLV stops the run
    StreamGuard guard(f);
    GLV glv;
    ReadGlobalVariables(job, data_version, glv);
    // one record per load case of GLV[7]: the count is believed as far as
    // the load indices confirm it, before it sizes the records
    if (glv[7] > 0)
        ReadLoadIndices(job, data_version, glv[7]);
    std::int64_t used = 0;
    Line block(read_textfile_to_buffer(f, &used, 1));
    if (!block) {
        guard.stream = nullptr;   // the loader closed the stream
        message = "data_read_error 'read_textfile_to_buffer'";
        return -1;
    }
    guard.close();
    return parse_second_order_info(block.get(), used, glv, holder, message);
}
