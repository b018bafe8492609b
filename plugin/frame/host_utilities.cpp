// plugin/frame/host_utilities.cpp — save and restore of the current layer,
// the drawing aids and the command echo; text conversion, paths, zoom,
// table lookup and the main window.
#include "plugin/frame/host_utilities.h"

#include "plugin/frame/layers.h"
#include "platform/utf8_text.h"

namespace {

// The drawing aids in their fixed order.
const wchar_t *const kAidNames[5] = {L"ORTHOMODE", L"GRIDMODE", L"SNAPMODE", L"OSMODE", L"AUTOSNAP"};

std::wstring saved_layer;    // HandleCurrentLayer(3); no length limit
// Each mode 1 call overwrites these, so a second save before the restore would replace the user's
// values with the switched ones.
DataItem saved_aids[5];      // the values before the last save
DataItem saved_cmdecho;

void alert(const wchar_t *text)
{
    host_alert(text);
}

} // namespace

// Works through the single slot saved_layer, so a mode 3 call must come before mode 2. The result
// is RTNORM even for an unknown mode, which is only alerted.
int HandleCurrentLayer(int mode)
{
    if (mode == 3)
        get_current_layer(saved_layer);
    else if (mode == 2)
        set_current_layer(saved_layer.c_str());
    else
        alert(L"unexpected error in HandleCurrentLayer");
    return RTNORM;
}

// Both modes go through the aids in the order of kAidNames and stop at the first refusal; the aids
// after that one are not touched. Mode 2 ignores the five values and needs a completed mode 1
// before it.
int handle_system_variables(int mode, int orthomode, int gridmode, int snapmode, int osmode, int autosnap)
{
    const int values[5] = {orthomode, gridmode, snapmode, osmode, autosnap};
    if (mode == 1) {
        for (int k = 0; k < 5; ++k) {
            int status = host_get_var(kAidNames[k], saved_aids[k]);
            if (status != RTNORM) {
                alert(L"unexpected error 2, handle_system_variables");
                return status;
            }
            // Only the integer is replaced: the copy keeps the rest of the item as the host
            // delivered it, and the saved item stays as it was for mode 2.
            DataItem copy = saved_aids[k];
            copy.integer = values[k];
            status = host_set_var(kAidNames[k], copy);
            if (status != RTNORM) {
                // The variables before this one stay changed.
                alert(L"unexpected error 3, handle_system_variables");
                return status;
            }
        }
        return 0;
    }
    if (mode == 2) {
        for (int k = 0; k < 5; ++k) {
            const int status = host_set_var(kAidNames[k], saved_aids[k]);
            if (status != RTNORM) {
                alert(L"unexpected error 5, handle_system_variables");
                return status;
            }
        }
        return 0;
    }
    alert(L"unexpected error 6, handle_system_variables");
    return RTERROR;
}

// The same scheme for the one variable CMDECHO; value counts only in mode 1. Brackets must not be
// nested, since the inner save would overwrite the outer one.
int handle_command_echo(int mode, int value)
{
    if (mode == 1) {
        int status = host_get_var(L"CMDECHO", saved_cmdecho);
        if (status != RTNORM) {
            alert(L"unexpected error 1, handle_command_echo");
            return status;
        }
        DataItem copy = saved_cmdecho;
        copy.integer = value;
        status = host_set_var(L"CMDECHO", copy);
        if (status != RTNORM) {
            alert(L"unexpected error 2, handle_command_echo");
            return status;
        }
        return 0;
    }
    if (mode == 2) {
        const int status = host_set_var(L"CMDECHO", saved_cmdecho);
        if (status != RTNORM) {
            alert(L"unexpected error 3, handle_command_echo");
            return status;
        }
        return 0;
    }
    alert(L"unexpected error 4, handle_command_echo");
    return RTERROR;
}

void to_wide(std::wstring &destination, const char *narrow)
{
    destination = utf8_to_wide(narrow);
}

void to_narrow(std::string &destination, const wchar_t *wide)
{
    destination = wide_to_utf8(wide);
}

void join_path(std::string &out, const std::string &folder, const std::string &name)
{
    out = name.empty() ? folder : folder + "/" + name;
}

// Uses the echo slot for its own command, so it must not be called between another save of the
// echo and its restore. The statuses of the calls inside are not looked at.
int zoom_extents(double x_min, double y_min, double x_max, double y_max)
{
    const double w = x_max - x_min, h = y_max - y_min;
    handle_command_echo(1, 0);
    // With x from 0 to 100 the window runs from -2 to 102; a width or height of 0 gets no margin.
    host_command({cmd_text(L"_ZOOM"), cmd_text(L"_WINDOW"), cmd_point2(x_min - 0.02 * w, y_min - 0.02 * h),
                  cmd_point2(x_max + 0.02 * w, y_max + 0.02 * h)});
    handle_command_echo(2, 0);
    return RTNORM;
}

// Any status but RTNORM counts as no entry, so a failed search and an unknown name look the same
// to the caller.
std::optional<DataList> find_symbol(const wchar_t *table, const wchar_t *name)
{
    DataList entry;
    if (host_tbl_search(table, name, entry) != RTNORM)
        return std::nullopt;
    return entry;
}

WindowHandle acad_main_window()
{
    return host_main_window();
}
