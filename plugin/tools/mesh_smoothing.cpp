// plugin/tools/mesh_smoothing.cpp — the smoothing command, its fixed nodes
// and their markers.
#include "plugin/tools/mesh_smoothing.h"

#include <algorithm>
#include <cmath>

#include "common/strings.h"
#include "plugin/frame/command_table.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/layers.h"
#include "plugin/frame/model_files.h"
#include "plugin/frame/model_readers.h"
#include "plugin/frame/node_blocks.h"
#include "plugin/frame/node_editing.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/frame/view_axes.h"
#include "plugin/tools/element_drawing.h"
#include "plugin/tools/mesh_relaxation.h"
#include "platform/cadhost/cadhost.h"

namespace {

// Lets the user choose element groups, smooths their common mesh in the view plane and stores the
// moved nodes after a yes. Group rows give the edges and the outline, and outline nodes together
// with picked ones become the fixed flags from which the neighbour table is built. Smoothing works
// on a copy of the coordinates in view axes, while the job's own coordinates are read again and
// changed just before writing. Layers and host settings changed on the way are put back at the
// end, whichever answer was given.
const wchar_t *const kMarkerLayer = L"TRAVOMARKER";
// The layers of both pictures, the grey one of the old mesh and the temporary one of the smoothed
// mesh. The command makes them before drawing and switches them with 1 again at the end.
const wchar_t *const kShownLayers[] = {L"TRAVOGRAYNODEPT", L"TRAVOGRAYELEM", L"TRAVOGRAYNODENUM",
                                       L"TRAVOTMPNODEPT",  L"TRAVOTMPELEM",  L"TRAVOTMPNODENUM"};

// Runs before drawing, to clear what an earlier picture left, and again at the end, to remove this
// one.
void erase_smoothing_layers()
{
    erase_tmp_element_layers();
    erase_gray_element_layers();
    erase_tmp_node_layers();
    erase_gray_node_layers();
    erase_layer(kMarkerLayer);
}

// Looks at x and y alone, the two coordinates that the smoothing uses; z does not decide.
bool defined(const NodeTriple &p)
{
    return p[0] < kNoCoordinateBound && p[1] < kNoCoordinateBound;
}

// The selected groups: GLV[52] entries, rows only for the groups named.
// RTNORM when the selection is complete, else the prompt's status.
int select_groups(std::int32_t groups, std::vector<ElementGroupRef> &table)
{
    const PluginState &p = plugin_state;
    // Entries of groups that are not named keep empty rows, which the later steps take as not
    // selected.
    table.assign(static_cast<std::size_t>(groups) + 1, ElementGroupRef{});
    const std::string prompt =
        format_text("\nGruppennummern, Einzeleingabe   e=Ende (max=%ld):", static_cast<long>(groups));
    for (;;) {
        std::string answer;
        const int status = ask_string(prompt, answer);
        if (status != RTNORM)
            return status;
        if (answer == "E" || answer == "e")
            return RTNORM;
        long number = 0;
        // Numbers above the group count get their own message; 0, negative numbers and text that
        // is no number end in the general one. None of them ends the input, the prompt comes
        // again.
        if (scan_whole(answer.c_str(), number) && number > groups) {
            alert_text("Falsche Eingabe, Wert zu hoch");
        } else if (scan_whole(answer.c_str(), number) && number >= 1) {
            ElementGroupRef &entry = table[static_cast<std::size_t>(number)];
            std::int32_t count = 0, v = 0, topology = 0, freedoms = 0, reserved = 0;
            // Naming a group a second time reads it afresh instead of adding to it, so its
            // elements are not counted twice. Doubled elements would make each outline edge look
            // shared and leave the outline free.
            entry = ElementGroupRef{};
            entry.rows = read_group(p.job_path, static_cast<std::int32_t>(number), entry.type_name, count, v, topology,
                                    freedoms, reserved, p.data_version);
            // The count is taken over only together with rows; a group that gave none stays out
            // like one that was never named.
            entry.element_count = entry.rows.empty() ? 0 : count;
        } else {
            alert_text("Falsche Eingabe");
        }
    }
}

// The job's coordinates in view coordinates; (1e20, 1e20) for a node
// without coordinates.  Empty when CR cannot be read.
std::vector<NodeTriple> view_coordinates(std::int32_t nodes, std::int32_t d)
{
    const PluginState &p = plugin_state;
    const std::vector<NodeTriple> model = read_orig_coor_vector(nodes, d, p.job_path, p.data_version);
    if (model.empty())
        return {};
    const ViewAxes &axes = p.view_axes;
    // Nodes start as undefined and are overwritten when the model has coordinates for them.
    // Sending the marker value itself through the transformation could turn it into a number that
    // no longer reads as undefined.
    std::vector<NodeTriple> view(model.size(), NodeTriple{kNoCoordinate, kNoCoordinate, kNoCoordinate});
    view[0] = {0.0, 0.0, 0.0};
    for (std::size_t k = 1; k < model.size(); ++k)
        if (defined(model[k]))
            transform_point(axes.origin.data(), axes.x_axis_point.data(), axes.plane_point.data(), model[k].data(),
                            view[k].data(), 1);
    return view;
}

} // namespace

// The names have to match exactly, and 0 means that the type cannot be smoothed. The result
// decides how many corner nodes are read from each row, so a type listed under the wrong number
// would produce wrong edges.
int smoothing_nodes_per_element(const std::string &type_name)
{
    static const char *const kFour[] = {"2DPS4", "2DPN4", "3DSH4", "AXSOL4", "SURF4", "HSURF4"};
    static const char *const kThree[] = {"2DPS3", "2DPN3", "3DSH3", "AXSOL3", "SURF3", "HSURF3"};
    for (const char *t : kFour)
        if (type_name == t)
            return 4;
    for (const char *t : kThree)
        if (type_name == t)
            return 3;
    return 0;
}

int TRAVODLLelemopt()
{
    PluginState &p = plugin_state;
    // -- 1 and 2 --
    HandleCurrentLayer(3);
    auto leave = [](int status) {
        HandleCurrentLayer(2);
        return status;
    };
    int status = RTNORM;
    if (!p.job_selected && (status = TRAVODLLset_fejob()) != RTNORM)
        return leave(status);
    // Entries 1..100 are used with their own numbers, hence 101.
    std::int32_t glv[101] = {};
    if (read_global_variables(p.job_path, glv, p.data_version) != 0)
        return leave(RTERROR);
    if (p.view_axes.kind.empty() && (status = TRAVODLLsetaxes()) != RTNORM)
        return leave(status);
    // -- 3 --
    const std::int32_t groups = std::max(glv[52], 0);
    std::vector<ElementGroupRef> table;
    if ((status = select_groups(groups, table)) != RTNORM) {
        host_ret_void();
        return leave(status);
    }
    // -- 4 --
    for (std::int32_t g = 1; g <= groups; ++g) {
        ElementGroupRef &entry = table[static_cast<std::size_t>(g)];
        if (entry.rows.empty())
            continue;
        entry.nodes_per_element = smoothing_nodes_per_element(entry.type_name);
        if (entry.nodes_per_element == 0) {
            alert_text(format_text("Elementtype '%s' f\xC3\xBCr Gruppe %d nicht m\xC3\xB6glich, Gruppe ignoriert",
                                   entry.type_name.c_str(), g));
            // Emptying the entry removes the group from the edge search and from the neighbour
            // search, which both go through this table.
            entry = ElementGroupRef{};
        }
    }
    // -- 5 --
    std::int64_t edges = 0, outline = 0;
    std::vector<std::int32_t> first, second, outline_first, outline_second;
    if (find_boundary_edges(table, groups, edges, first, second, outline, outline_first, outline_second) != 0)
        return leave(RTERROR);
    // -- 6 --
    const std::int32_t nodes = std::max(glv[1], 0);
    const std::int32_t d = coordinates_per_node(glv[24]);
    const std::vector<NodeTriple> view = view_coordinates(nodes, d);
    if (view.empty())
        return leave(RTERROR);
    // -- 7: every corner of the selected elements is a node with coordinates --
    std::vector<std::int32_t> edge_counts(static_cast<std::size_t>(nodes) + 1, 0);
    // Checking the edges covers each corner of the selected elements, since each corner is an end
    // of some edge. The steps below use these numbers as indices without testing them again, and
    // an undefined position would spoil the mean length and the zoom window.
    for (std::int64_t k = 1; k <= edges; ++k)
        for (const std::int32_t n : {first[static_cast<std::size_t>(k)], second[static_cast<std::size_t>(k)]}) {
            if (n < 1 || n > nodes || !defined(view[static_cast<std::size_t>(n)])) {
                alert_text(format_text("mindestens 1 Knoten (z.B. %d) nicht definiert", n));
                return leave(RTERROR);
            }
            // Counts the edges that end at a node; above 0 means that the node belongs to the
            // selected mesh.
            ++edge_counts[static_cast<std::size_t>(n)];
        }
    // -- 8 --
    std::vector<std::uint8_t> fixed(static_cast<std::size_t>(nodes) + 1, 0);
    // Holding the outline keeps the shape of the area. Without it the edge nodes would be drawn
    // inwards, as their neighbours lie on one side. An edge between two selected groups is shared
    // and therefore free, whereas next to a group that was not selected it is outline and stays.
    for (std::int64_t k = 1; k <= outline; ++k) {
        fixed[static_cast<std::size_t>(outline_first[static_cast<std::size_t>(k)])] = 1;
        fixed[static_cast<std::size_t>(outline_second[static_cast<std::size_t>(k)])] = 1;
    }
    // -- 9 --
    handle_system_variables(1, 0, 0, 0, 0, 0);
    for (const wchar_t *layer : kShownLayers)
        MakeLayerByName(layer, 1);
    erase_smoothing_layers();
    TRAVODLLnodenumoff();
    // -- 10 --
    double x_min = 1e300, y_min = 1e300, x_max = -1e300, y_max = -1e300;
    for (std::size_t k = 1; k <= static_cast<std::size_t>(nodes); ++k)
        if (edge_counts[k] > 0) {
            x_min = std::min(x_min, view[k][0]);
            x_max = std::max(x_max, view[k][0]);
            y_min = std::min(y_min, view[k][1]);
            y_max = std::max(y_max, view[k][1]);
        }
    zoom_extents(x_min, y_min, x_max, y_max);
    // -- 11 --
    NodeCoorTable shown;
    shown.rows = view;
    draw_edges_and_nodes(shown, nodes, first, second, static_cast<std::int32_t>(edges), L"TRAVOGRAYNODE",
                         L"TRAVOGRAYELEM");
    // Shows the outline nodes as fixed before the user is asked for more.
    mark_fixed_nodes(view, nodes, fixed);
    // Adds the picked nodes to the same flags. It has to precede the neighbour search, which reads
    // the flags once; a node flagged later would still be moved.
    smoothing_fixed_nodes(nodes, fixed);
    // -- 12 --
    MakeLayerByName(L"TRAVOTMPNODENUM", p.options.node_numbers_on);
    MakeLayerByName(L"TRAVOTMPNODEPT", 1);
    // -- 13 --
    std::vector<std::int32_t> corners;
    const std::vector<NodeNeighbours> neighbours = collect_node_neighbours(table, groups, nodes, fixed, corners);
    double sum = 0.0;
    for (std::int64_t k = 1; k <= edges; ++k) {
        const NodeTriple &a = view[static_cast<std::size_t>(first[static_cast<std::size_t>(k)])];
        const NodeTriple &b = view[static_cast<std::size_t>(second[static_cast<std::size_t>(k)])];
        // Lengths are taken in the view plane, as the movement is, so the stop test compares like
        // with like. The division by edges below is sound because the edge search fails when there
        // are none.
        sum += std::hypot(a[0] - b[0], a[1] - b[1]);
    }
    NodeCoorTable smoothed;
    run_smoothing(neighbours, edge_counts, view, smoothed.rows, nodes, sum / static_cast<double>(edges), 1);
    // -- 14 --
    draw_edges_and_nodes(smoothed, nodes, first, second, static_cast<std::int32_t>(edges), L"TRAVOTMPNODE",
                         L"TRAVOTMPELEM");
    switch_layer(L"TRAVOGRAYNODEPT", 0);
    switch_layer(L"TRAVOTMPNODEPT", 0);
    switch_layer(L"TRAVOGRAYELEM", 1);
    // -- 15: nothing is written before the answer --
    if (ask_yes_no("Elemente in Ordnung ?, verschobene Knoten speichern ?", "j")) {
        // The view step kept no model coordinates, so they are read again. The whole vector is
        // needed because it is written back as a whole.
        std::vector<NodeTriple> model = read_orig_coor_vector(nodes, d, p.job_path, p.data_version);
        if (!model.empty()) {
            const ViewAxes &axes = p.view_axes;
            for (std::size_t k = 1; k < model.size(); ++k)
                if (corners[k] > 0 && !fixed[k])
                    transform_point(axes.origin.data(), axes.x_axis_point.data(), axes.plane_point.data(),
                                    smoothed.rows[k].data(), model[k].data(), 2);
            write_orig_coor_vector(model, nodes, d, p.job_path, p.data_version);
        }
    }
    // -- 16 and 17 --
    for (const wchar_t *layer : kShownLayers)
        switch_layer(layer, 1);
    erase_smoothing_layers();
    handle_system_variables(2, 0, 0, 0, 0, 0);
    host_ret_void();
    return leave(RTNORM);
}

// Flags are set at once for each pick, so what was picked before the end stays fixed. A failure to
// make the marker layer returns before any prompt.
int smoothing_fixed_nodes(std::int32_t node_count, std::vector<std::uint8_t> &fixed)
{
    const int status = MakeLayerByName(kMarkerLayer, 1);
    if (status != RTNORM)
        return status;
    for (;;) {
        std::int32_t node = 0;
        double at[3] = {0.0, 0.0, 0.0};
        std::string keyword;
        const int picked = pick_travo_node(node, nullptr, at, "\nWeitere fixe Knoten auswaehlen  (e=ende)",
                                           "E TRAVODLLsetnodesize", keyword, L"TRAVOGRAYNODE");
        if (picked == RTNORM) {
            // The circle is drawn even if the node is fixed already, and setting the flag again
            // changes nothing.
            draw_marker_circle(at, kMarkerLayer);
            // A node number above the node count or the flag list is marked on screen but not
            // flagged, as writing it would run past the end.
            if (node <= node_count && static_cast<std::size_t>(node) < fixed.size())
                fixed[static_cast<std::size_t>(node)] = 1;
        } else if (picked == RTKWORD && keyword == "TRAVODLLsetnodesize") {
            // The change of the node size is a side step; the loop goes on to ask for the next
            // node.
            TRAVODLLsetnodesize();
        } else {
            // The keyword E, a cancelled prompt and any other status all end the input here, and
            // the command carries on with smoothing.
            return RTNORM;
        }
    }
}

int mark_fixed_nodes(const std::vector<NodeTriple> &positions, std::int32_t node_count,
                     const std::vector<std::uint8_t> &fixed)
{
    const int status = MakeLayerByName(kMarkerLayer, 1);
    // Empty lists have to leave here, because size() - 1 below would wrap round to a huge number.
    if (status != RTNORM || positions.empty() || fixed.empty())
        return status;
    // The smallest of the three limits keeps the loop inside both lists: 10 nodes, 8 positions
    // with the filler and 11 flags give 7.
    const auto last = std::min<std::size_t>({static_cast<std::size_t>(std::max(node_count, 0)), positions.size() - 1,
                                             fixed.size() - 1});
    for (std::size_t k = 1; k <= last; ++k)
        if (fixed[k] && defined(positions[k]))
            draw_marker_circle(positions[k].data(), kMarkerLayer);
    return RTNORM;
}
