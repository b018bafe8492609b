// plugin/frame/layers.cpp — the layer table of the plug-in and the layer
// operations through the host's "_LAYER" command.
#include "plugin/frame/layers.h"

#include <cwchar>
#include <cwctype>

#include "plugin/frame/host_utilities.h"

namespace {

struct LayerRow {
    const wchar_t *name;
    const wchar_t *colour;   // as the host's layer command takes it
};

// Every layer has the linetype CONTINUOUS.
const LayerRow kLayers[] = {
    {L"TRAVONODEPT", L"_RED"},          // node symbols of node blocks
    {L"TRAVONODENUM", L"_RED"},         // node numbers (attribute of node blocks)
    {L"TRAVOTMPNODEPT", L"_RED"},       // node symbols of previewed nodes
    {L"TRAVOTMPNODENUM", L"_RED"},      // numbers of previewed nodes
    {L"TRAVOGRAYNODEPT", L"253"},       // node symbols shown as context
    {L"TRAVOGRAYNODENUM", L"253"},      // numbers of context nodes
    {L"TRAVOELEM", L"_YELLOW"},         // element edges
    {L"TRAVOTMPELEM", L"_GREEN"},       // element edges of a preview
    {L"TRAVOGRAYELEM", L"253"},         // element edges shown as context
    {L"TRAVOLAXES", L"_MAGENTA"},       // local element axes
    {L"TRAVOTMPLAXES", L"_BLUE"},       // local axes of a preview
    {L"TRAVOGRAYLAXES", L"253"},        // local axes shown as context
    {L"TRAVOMARKER", L"_CYAN"},         // marker circles
    {L"TRAVOTMPMARKER", L"_MAGENTA"},   // markers of picked corner points
    {L"TRAVOHIGHEDGE", L"_MAGENTA"},    // highlighted logical edges of mesh generation
    {L"TRAVOTMPBOUND", L"_WHITE"},      // boundaries found inside a clicked area
};

// A host command with the command echo off.
int layer_command(const std::vector<CommandToken> &tokens)
{
    handle_command_echo(1, 0);
    const int status = host_command(tokens);
    handle_command_echo(2, 0);
    return status;
}

int redraw()
{
    return layer_command({cmd_text(L"_REDRAW")});
}

bool same_layer_name(const std::wstring &a, const std::wstring &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::towupper(a[k]) != std::towupper(b[k]))
            return false;
    return true;
}

// The "_X" selection of type (any with "*") on layer.
int select_on_layer(const wchar_t *type, const wchar_t *layer, SelectionName &set)
{
    const DataList filter = {data_text(0, type), data_text(8, layer)};
    return host_ssget(L"_X", {}, &filter, set);
}

} // namespace

int MakeLayerByName(const wchar_t *name, int on)
{
    for (const LayerRow &row : kLayers) {
        if (std::wcscmp(row.name, name) != 0)
            continue;
        const int status = create_layer(row.name, row.colour, L"CONTINUOUS");
        if (status != RTNORM)
            return status;
        return switch_layer(row.name, on);
    }
    host_alert(L"unexpected error, 'MakeLayerByName'");
    return RTERROR;
}

int create_layer(const wchar_t *name, const wchar_t *colour, const wchar_t *linetype)
{
    if (find_symbol(L"LAYER", name))
        return RTNORM;
    return layer_command({cmd_text(L"_LAYER"), cmd_text(L"_M"), cmd_text(name), cmd_text(L"_C"), cmd_text(colour),
                          cmd_text(name), cmd_text(L"_L"), cmd_text(linetype), cmd_text(name), cmd_text(L"")});
}

int switch_layer(const wchar_t *name, int on)
{
    if (!find_symbol(L"LAYER", name))
        return RTNORM;
    std::wstring current;
    const int status = get_current_layer(current);
    if (status != RTNORM)
        return status;
    if (on || !same_layer_name(current, name))
        return layer_command(
            {cmd_text(L"_LAYER"), cmd_text(on ? L"_ON" : L"_OFF"), cmd_text(name), cmd_text(L"")});
    // "_Y" answers the host's question whether the current layer shall go off.
    return layer_command({cmd_text(L"_LAYER"), cmd_text(L"_OFF"), cmd_text(name), cmd_text(L"_Y"), cmd_text(L"")});
}

int erase_layer(const wchar_t *name)
{
    SelectionName set = 0;
    int status = select_on_layer(L"*", name, set);
    if (status != RTNORM)
        return status;   // empty or missing layer: no bar, no redraw
    long n = 0;
    host_sslength(set, n);
    const long interval = progress_interval(n);
    const WindowHandle bar = progress_open(acad_main_window());
    for (long i = 0; i < n; ++i) {
        EntityName entity = 0;
        status = host_ssname(set, i, entity);
        if (status == RTNORM)
            status = host_ent_del(entity);
        if (status != RTNORM) {
            // Entities deleted before stay deleted.
            host_ssfree(set);
            progress_close(bar);
            return status;
        }
        if ((i + 1) % interval == 0)
            progress_step(bar);
    }
    progress_close(bar);
    host_ssfree(set);
    redraw();
    return RTNORM;
}

int move_layer_lines(const wchar_t *from, const wchar_t *to)
{
    SelectionName set = 0;
    int status = select_on_layer(L"LINE", from, set);
    if (status != RTNORM)
        return status;
    long n = 0;
    host_sslength(set, n);
    const long interval = progress_interval(n);
    const WindowHandle bar = progress_open(acad_main_window());
    for (long i = 0; i < n; ++i) {
        EntityName line = 0;
        status = host_ssname(set, i, line);
        if (status != RTNORM) {
            host_ssfree(set);
            progress_close(bar);
            return status;
        }
        DataList data;
        DataItem *layer = nullptr;
        if (host_ent_get(line, data) == RTNORM)
            layer = find_data(data, 8);
        if (layer)
            layer->text = to;
        if (!layer || host_ent_mod(data) != RTNORM) {
            // Lines moved before stay moved.
            host_ssfree(set);
            progress_close(bar);
            return RTERROR;
        }
        if ((i + 1) % interval == 0)
            progress_step(bar);
    }
    progress_close(bar);
    host_ssfree(set);
    redraw();
    return RTNORM;
}

int set_current_layer(const wchar_t *name)
{
    if (!find_symbol(L"LAYER", name))
        return RTNORM;
    layer_command({cmd_text(L"_LAYER"), cmd_text(L"_S"), cmd_text(name), cmd_text(L"")});
    return RTNORM;
}

int get_current_layer(std::wstring &out)
{
    DataItem value;
    const int status = host_get_var(L"CLAYER", value);
    if (status != RTNORM)
        return status;
    if (value.kind != ValueKind::Text)
        return RTERROR;
    out = value.text;
    return RTNORM;
}
