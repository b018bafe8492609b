// plugin/frame/prompt_input.cpp — prompt answers and the numbers in them.
#include "plugin/frame/prompt_input.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/strings.h"
#include "plugin/frame/host_utilities.h"
#include "platform/cadhost/cadhost.h"

// Asks for text at the host's prompt and turns narrow text into numbers and back. The prompt loop
// builds on the single prompt and hands each answer, or the default for an empty one, to a
// caller's function until it is taken. The scanners stand apart from the prompts and report bad
// text by their return value instead of alerting. Text crosses to wide characters just at the host
// calls.
int ask_string(const std::string &prompt, std::string &answer, int allow_blanks)
{
    std::wstring wide_prompt, text;
    to_wide(wide_prompt, prompt.c_str());
    const int status = host_get_string(allow_blanks, wide_prompt.c_str(), text);
    to_narrow(answer, text.c_str());
    std::vector<char> buffer(answer.begin(), answer.end());
    buffer.push_back('\0');
    trim_blanks(buffer.data());
    answer = buffer.data();
    return status;
}

int ask_until_accepted(const std::string &prompt, const std::string &default_text,
                       const std::function<bool(std::string &answer)> &accept)
{
    for (;;) {
        std::string answer;
        const int status = ask_string(prompt, answer);
        if (status != RTNORM)
            return status;
        if (answer.empty())
            answer = default_text;
        if (accept(answer))
            return RTNORM;
        alert_text("Falsche Eingabe");
    }
}

bool scan_whole(const char *text, long &value)
{
    value = 0;
    if (!text)
        return false;
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE)
        return false;
    value = v;
    return true;
}

bool scan_real(const char *text, double &value)
{
    value = 0.0;
    if (!text)
        return false;
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text)
        return false;
    value = v;
    return true;
}

int scan_reals(const char *text, int n, double *values)
{
    const char *at = text;
    for (int k = 0; k < n; ++k) {
        char *end = nullptr;
        const double v = std::strtod(at, &end);
        // Stops at the first gap: "1.5,2,x" with n = 3 stores 1.5 and 2 and returns 2.
        if (end == at)
            return k;
        values[k] = v;
        at = end;
        if (k + 1 < n) {
            if (*at == '\0')
                return k + 1;   // no separator character left
            ++at;
        }
    }
    return n;
}

bool usable_real(double v)
{
    return !std::isnan(v) && std::fabs(v) <= 1e19;
}

std::string whole_text(long v)
{
    return format_text("%ld", v);
}

std::string real_text(const char *format, double v)
{
    // The largest double takes 309 digits before the point, so "%f" with sign and decimals needs
    // 317 characters and fits.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

void alert_text(const std::string &text)
{
    std::wstring wide;
    to_wide(wide, text.c_str());
    host_alert(wide.c_str());
}
