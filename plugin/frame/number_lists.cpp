// plugin/frame/number_lists.cpp — the number-list generator and the list
// prompt.
#include "plugin/frame/number_lists.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/error_routine.h"
#include "common/strings.h"
#include "plugin/frame/plugin_tables.h"
#include "plugin/frame/prompt_input.h"
#include "platform/cadhost/cadhost.h"

namespace {

// Compared with the text as typed, blanks included; exactly 300 characters still pass.
constexpr std::size_t kLongestList = 300;
constexpr int kLevels = 4;
constexpr std::int64_t kInt32Min = -2147483647LL - 1;
constexpr std::int64_t kInt32Max = 2147483647LL;

// One list at a time for the whole plug-in.
struct Generator {
    // While values remain, each counter runs from 1 to its count; the last counter above its count
    // marks the list as exhausted. Unused levels keep count 1 and step 0 and so add nothing to a
    // value.
    std::int64_t start = 0;
    std::int64_t count[kLevels] = {1, 1, 1, 1};
    std::int64_t step[kLevels] = {0, 0, 0, 0};
    std::int64_t counter[kLevels] = {2, 2, 2, 2};   // past the counts: nothing parsed yet
    int levels = 0;
} generator;

bool in_int32(long v)
{
    // Matters where long has 64 bits and strtol accepts larger numbers.
    return v >= kInt32Min && v <= kInt32Max;
}

// "%ld%*[,]%ld": a count, one or more commas, a step.
bool scan_pair(const std::string &piece, long &count, long &step)
{
    const char *text = piece.c_str();
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    count = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || *end != ',')
        return false;
    while (*end == ',')
        ++end;
    return scan_whole(end, step);
}

} // namespace

std::int64_t gener3(const char *text)
{
    if (!text) {
        std::int64_t v = 0;
        return gener3_next(v) ? v : -2;
    }
    // -- 1 --
    if (std::strlen(text) > kLongestList) {
        call_error_routine("unexpected error", "gener3");
        return -1;
    }
    // -- 2 --
    std::string list;
    // Blanks vanish even between digits, so "1 2" reads as 12.
    for (const char *c = text; *c; ++c) {
        if (*c == ' ' || *c == '\t')
            continue;
        if (!(*c >= '0' && *c <= '9') && *c != '/' && *c != ',' && *c != '-')
            return -1;
        list += *c;
    }
    // -- 3: a range becomes the list a/(b-a+1),1 --
    const std::size_t dash = list.find('-');
    if (dash == 0)
        return -1;
    // Only a dash that does not follow a comma makes a range; in "5/3,-1" it is the sign of the
    // step.
    if (dash != std::string::npos && list[dash - 1] != ',') {
        long a = 0, b = 0;
        if (!scan_whole(list.substr(0, dash).c_str(), a) || !scan_whole(list.substr(dash + 1).c_str(), b) || a < 1 ||
            b < 1 || b < a || !in_int32(b))
            return -1;
        // "4-9" becomes "4/6,1", six numbers from 4.
        list = format_text("%ld/%ld,1", a, b - a + 1);
    }
    // -- 4 --
    list += "/";
    std::vector<std::string> pieces;
    for (std::size_t at = 0, slash; (slash = list.find('/', at)) != std::string::npos; at = slash + 1)
        pieces.push_back(list.substr(at, slash - at));
    // Built in a local copy and assigned at the end, so a refused text leaves the previous list
    // and its position untouched.
    Generator g;
    long start = 0;
    if (!scan_whole(pieces[0].c_str(), start) || !in_int32(start))
        return -1;
    g.start = start;
    std::int64_t values = 1;
    for (std::size_t k = 1; k < pieces.size() && g.levels < kLevels; ++k) {
        long count = 0, step = 0;
        if (!scan_pair(pieces[k], count, step) || count < 1 || !in_int32(count) || !in_int32(step))
            return -1;
        values *= count;   // at most 2^31 x 2^31 before the test below
        if (values > kInt32Max)
            return -1;
        g.count[g.levels] = count;
        g.step[g.levels] = step;
        ++g.levels;
    }
    // -- 5 --
    for (int k = 0; k < kLevels; ++k)
        g.counter[k] = 1;
    generator = g;
    return 0;
}

bool gener3_next(std::int64_t &value)
{
    Generator &g = generator;
    if (g.counter[kLevels - 1] > g.count[kLevels - 1])
        return false;
    // "10/3,2/2,100" gives 10, 12, 14, then 110, 112, 114.
    value = g.start;
    for (int k = 0; k < kLevels; ++k)
        value += (g.counter[k] - 1) * g.step[k];
    // The innermost counter still below its count moves on, the inner ones
    // start again; when none can, the list is done.
    int k = 0;
    while (k < kLevels && g.counter[k] >= g.count[k])
        ++k;
    // Every counter has reached its count, so this value is the last: it is still returned, and
    // the outermost counter moves past its count to make the next call return false.
    if (k == kLevels) {
        g.counter[kLevels - 1] = g.count[kLevels - 1] + 1;
        return true;
    }
    // In that example, after 14 the counters go from 3 and 1 to 1 and 2, giving 110.
    ++g.counter[k];
    for (int inner = 0; inner < k; ++inner)
        g.counter[inner] = 1;
    return true;
}

std::vector<std::int32_t> ask_number_list(std::int32_t max, std::int32_t &count, const std::string &prefix)
{
    count = 0;
    const std::string prompt = format_text("%s  einzeln oder von-bis oder generieren   e=Ende (max=%ld):",
                                           prefix.c_str(), static_cast<long>(max));
    for (;;) {
        std::string answer;
        ask_string(prompt, answer, 1);
        // Tested before parsing, because gener3 refuses letters.
        if (answer == "e" || answer == "E") {
            count = -1;
            return {};
        }
        if (answer.empty() || gener3(answer.c_str()) != 0) {
            alert_text("Falsche Eingabe");
            continue;
        }
        std::vector<char> marked;
        // One place per number plus the unused 0. If the table cannot be made, the caller sees the
        // same count of -1 as for "e".
        if (!size_table(marked, static_cast<std::int64_t>(max > 0 ? max : 0) + 1, char(0))) {
            count = -1;
            return {};
        }
        // Marking sorts and removes repeats: "5/3,-2" runs 5, 3, 1 and comes back as 1, 3, 5.
        // Values outside 1..max are dropped silently, so a valid list can end with count 0.
        std::int64_t v = 0;
        while (gener3_next(v))
            if (v >= 1 && v <= max)
                marked[static_cast<std::size_t>(v)] = 1;
        std::vector<std::int32_t> numbers(1, 0);
        for (std::int64_t n = 1; n <= max; ++n)
            if (marked[static_cast<std::size_t>(n)])
                numbers.push_back(static_cast<std::int32_t>(n));
        count = static_cast<std::int32_t>(numbers.size() - 1);
        return numbers;
    }
}
