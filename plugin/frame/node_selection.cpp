// plugin/frame/node_selection.cpp — interactive, fence and window
// selections of node blocks.
#include "plugin/frame/node_selection.h"

#include "plugin/frame/host_utilities.h"
#include "plugin/frame/layers.h"
#include "plugin/frame/node_blocks.h"
#include "plugin/tools/element_drawing.h"
#include "platform/cadhost/cadhost.h"

namespace {

// Reads every insert of the set into list (1-based), with a progress bar
// when asked.  RTNORM with the list; on an unreadable insert no list and
// count 0, with RTERROR (no insertion point), the failed host call's status
// (entity name, the entity after it), or RTNORM (its data or its number).
int read_selected(SelectionName set, std::int32_t &count, std::vector<NodeBlockRef> &list, bool with_bar)
{
    // Count and list are emptied first and filled only at the very end, so each early return hands
    // back an empty result. The set stays the caller's to free.
    count = 0;
    list.clear();
    long n = 0;
    int status = host_sslength(set, n);
    if (status != RTNORM)
        return status;
    // At least 1, so the modulo below never divides by zero; 1000 inserts give 10, a bar step
    // after every tenth.
    const long interval = progress_interval(n);
    const WindowHandle bar = with_bar ? progress_open(acad_main_window()) : 0;
    // Slot 0 is a placeholder so that the first insert lands at index 1.
    std::vector<NodeBlockRef> read(1);
    // Early exits inside the loop go through here, or the bar would stay on the host's window.
    auto failed = [&](int failure) {
        if (with_bar)
            progress_close(bar);
        return failure;
    };
    for (long i = 0; i < n; ++i) {
        EntityName insert = 0;
        if ((status = host_ssname(set, i, insert)) != RTNORM)
            return failed(status);
        DataList data;
        // An insert without readable data ends the read with RTNORM and count 0, so callers must
        // test the count as well as the status.
        if (host_ent_get(insert, data) != RTNORM)
            return failed(RTNORM);
        NodeBlockRef r;
        if (!insertion_point(data, r.point))
            return failed(RTERROR);
        if ((status = node_block_number(insert, r.node)) != RTNORM)
            return failed(status);
        if (r.node == 0)
            return failed(RTNORM);
        read.push_back(r);
        if (with_bar && (i + 1) % interval == 0)
            progress_step(bar);
    }
    if (with_bar)
        progress_close(bar);
    // Handed over only once every insert is read; three inserts give four places and count 3.
    list.swap(read);
    count = static_cast<std::int32_t>(list.size() - 1);
    return RTNORM;
}

int select_by(const wchar_t *mode, const std::vector<HostPoint> &points, const wchar_t *block_name,
              std::int32_t &count, std::vector<NodeBlockRef> &list)
{
    count = 0;
    list.clear();
    // Group 0 is the entity type and group 2 the block name; an insert must match both.
    const DataList filter = {data_text(0, L"INSERT"), data_text(2, block_name)};
    SelectionName set = 0;
    int status = host_ssget(mode, points, &filter, set);
    if (status != RTNORM)
        return status;
    status = read_selected(set, count, list, false);
    // Freed whether or not the read succeeded; the list holds its own numbers and points.
    host_ssfree(set);
    return status;
}

} // namespace

int select_node_blocks(const wchar_t *block_name, std::int32_t &count, std::vector<NodeBlockRef> &list)
{
    // -- 1 --
    count = 0;
    list.clear();
    handle_system_variables(1, 0, 0, 0, 0, 0);
    // Pairs the call with 1 above with the call with 2; every return from here on must pass
    // through it.
    auto finish = [](int status) {
        handle_system_variables(2, 0, 0, 0, 0, 0);
        return status;
    };
    // -- 2 and 3 --
    int status = MakeLayerByName(L"TRAVOMARKER", 1);
    if (status != RTNORM)
        return finish(status);
    const DataList filter = {data_text(0, L"INSERT"), data_text(2, block_name)};
    SelectionName set = 0;
    status = host_ssget_interactive(L"Knotenpunkte auswaehlen", L"Knotenpunkte waehlen fuer Auswahl rueckgaengig",
                                    &filter, set);
    if (status != RTNORM)
        return finish(status);
    // -- 4 --
    status = read_selected(set, count, list, true);
    host_ssfree(set);
    // Count 0 with RTNORM means an unreadable insert; nothing is marked and no question is asked.
    if (status != RTNORM || count == 0)
        return finish(status);
    // -- 5 to 8 --
    for (std::int32_t i = 1; i <= count; ++i)
        draw_marker_circle(list[static_cast<std::size_t>(i)].point.data(), L"TRAVOMARKER");
    const int yes = ask_yes_no("Auswahl in Ordnung ?", "j");
    // Erased only after the answer, since the user judges the selection by the circles, and erased
    // for yes and no alike.
    erase_layer(L"TRAVOMARKER");
    handle_command_echo(1, 0);
    host_command({cmd_text(L"_REDRAW")});
    handle_command_echo(2, 0);
    // A refusal still returns RTNORM; only the count of 0 shows it.
    if (!yes) {
        list.clear();
        count = 0;
    }
    return finish(RTNORM);
}

int fence_select_node_blocks(const wchar_t *block_name, std::int32_t &count, std::vector<NodeBlockRef> &list,
                             int corner_count, const std::vector<NodeTriple> &corners)
{
    std::vector<HostPoint> points;
    // Slot 0 is skipped, and an array shorter than corner_count + 1 just yields fewer points.
    for (int k = 1; k <= corner_count && static_cast<std::size_t>(k) < corners.size(); ++k)
        points.push_back({corners[static_cast<std::size_t>(k)][0], corners[static_cast<std::size_t>(k)][1], 0.0});
    return select_by(L"_F", points, block_name, count, list);
}

int window_select_node_blocks(const wchar_t *block_name, std::int32_t &count, std::vector<NodeBlockRef> &list,
                              const NodeTriple &first_corner, const NodeTriple &second_corner)
{
    return select_by(L"_C", {{first_corner[0], first_corner[1], 0.0}, {second_corner[0], second_corner[1], 0.0}},
                     block_name, count, list);
}
