// A plug-in for the runner's tests: "c:TRAVODLLask" asks for a text once,
// "c:TRAVODLLaskagain" asks again after every ESC, as some prompts of the
// real plug-in do.  Loaded by cadhost-run like libtravo.so.
#include <string>

#include "platform/cadhost/cadhost.h"

namespace {
int last_status = 0;
}

extern "C" __attribute__((visibility("default"))) int plugin_entry(int message, void *)
{
    if (message == kMessageLoadDrawing) {
        host_defun(L"c:TRAVODLLask", 0);
        last_status = host_defun(L"c:TRAVODLLaskagain", 1);
    } else if (message == kMessageInvoke) {
        std::wstring text;
        const bool again = host_get_funcode() == 1;
        do
            last_status = host_get_string(0, L"\nText: ", text);
        while (again && last_status == RTCAN);
        host_ent_make({data_text(0, L"LINE"), data_text(8, L"ASKED"), data_point3(10, 0, 0, 0),
                       data_point3(11, 1, 1, 0)});
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) int plugin_api_version()
{
    return kCadhostApiVersion;
}

extern "C" __attribute__((visibility("default"))) int plugin_last_status()
{
    return last_status;
}
