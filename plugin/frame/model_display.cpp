// plugin/frame/model_display.cpp — the five display commands, the view
// coordinate table and the node and edge collections of element groups.
#include "plugin/frame/model_display.h"

#include <cmath>

#include "common/sorting.h"
#include "plugin/frame/command_prologue.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/layers.h"
#include "plugin/frame/model_readers.h"
#include "plugin/frame/node_blocks.h"
#include "plugin/frame/number_lists.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/plugin_tables.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/frame/view_axes.h"
#include "plugin/tools/element_drawing.h"
#include "platform/cadhost/cadhost.h"

namespace {

// Draws stored nodes and element edges, placed in view coordinates. Each command runs inside
// display_command, which opens the model, passes the GLV array to the command's own work and
// afterwards restores the drawing aids and the layer. The work reads the view table once through
// read_view_coors, then asks for number lists until the count comes back negative. Group lists go
// through the two collectors, which filter by the view table and remove repeats before anything is
// drawn. Lists and tables are 1-based with place 0 unused; job path, data version and view axes
// come from plugin_state.
struct EdgeCount {
    const char *type;
    // Multiplied by the element count to size the edge table in get_group_edges, so it must equal
    // the number of pairs edge_rows lists for the same type. "3DSOL6" has 9 here and nine pairs
    // there; a smaller number here would make eltype_edge_nodes stop early and drop edges.
    std::int32_t edges;
};

// EltypeEdgeTable, searched in this order.
const EdgeCount kEltypeEdgeTable[] = {
    {"AXSOL3", 3},  {"AXSOL4", 4},   {"2DTRUSS", 1}, {"2DBEAM", 1},  {"2DPS3", 3},   {"2DPS4", 4},   {"2DPN3", 3},
    {"2DPN4", 4},   {"BOUND2", 1},   {"3DTRUSS", 1}, {"3DSPTRAN", 1}, {"3DSPROT", 1}, {"3DBEAM", 1},  {"3DSH3", 3},
    {"3DSH4", 4},   {"3DSOL6", 9},   {"3DSOL8", 12}, {"3DSOL8T", 12}, {"SURF3", 3},   {"SURF4", 4},   {"3DSOL4", 6},
    {"HLINE2", 1},  {"HSURF3", 3},   {"HSURF4", 4},  {"HSURF8", 8},   {"DUMMY", 0},
};

// One row serves several element types whose edges join the same positions. A new type needs an
// entry here as well as in kEltypeEdgeTable: without a row here its capacity stays unfilled,
// without a count there its edges have no room.
struct EdgeNodes {
    std::vector<const char *> types;
    std::vector<std::pair<int, int>> edges;   // positions in the element's node list
};

const std::vector<EdgeNodes> &edge_rows()
{
    static const std::vector<EdgeNodes> rows = {
        {{"2DTRUSS", "3DTRUSS", "3DSPTRAN", "3DSPROT", "BOUND2", "HLINE2"}, {{1, 2}}},
        // A beam's node list: node 1, release, node 2, release (and the orientation node).
        {{"2DBEAM", "3DBEAM"}, {{1, 3}}},
        {{"2DPS3", "2DPN3", "AXSOL3", "3DSH3", "SURF3", "HSURF3"}, {{1, 2}, {2, 3}, {3, 1}}},
        {{"2DPS4", "2DPN4", "AXSOL4", "3DSH4", "SURF4", "HSURF4"}, {{1, 2}, {2, 3}, {3, 4}, {4, 1}}},
        {{"HSURF8"}, {{1, 5}, {5, 2}, {2, 6}, {6, 3}, {3, 7}, {7, 4}, {4, 8}, {8, 1}}},
        {{"3DSOL4"}, {{1, 2}, {2, 3}, {3, 1}, {1, 4}, {2, 4}, {3, 4}}},
        {{"3DSOL6"}, {{1, 2}, {2, 3}, {3, 1}, {4, 5}, {5, 6}, {6, 4}, {1, 4}, {2, 5}, {3, 6}}},
        {{"3DSOL8", "3DSOL8T"},
         {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7}, {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}}},
    };
    return rows;
}

// Larger than the 1e19 that ask_distance accepts, so a typed limit stays distinct from this one.
// With it, the distance test in shown passes every node of ordinary size and just the test for
// coordinates remains.
constexpr double kAnyDistance = 1e20;

// A node of the view table with coordinates and within the distance.
bool shown(const std::vector<NodeTriple> &view, std::int32_t n, double max_distance)
{
    // The range check comes before the table is touched, so callers may pass a number straight
    // from a prompt or an element record. A table for 10 nodes has 11 rows: 10 is accepted, 0 and
    // 11 are not.
    if (n < 1 || static_cast<std::size_t>(n) >= view.size())
        return false;
    const NodeTriple &p = view[static_cast<std::size_t>(n)];
    // The third coordinate cannot show that a node is missing: read_view_coors gives such a node z
    // 0, which would pass as lying in the display plane. Hence x and y are tested too. The limit
    // itself still counts as near, so 0 shows the nodes exactly in the plane.
    return p[0] < kNoCoordinateBound && p[1] < kNoCoordinateBound && std::fabs(p[2]) <= max_distance;
}

// "max. Abstand von Darstellungsebene= " until a number not above 1e19 is
// typed (the prompt's status is not looked at).
void ask_distance(double &distance)
{
    for (;;) {
        std::string answer;
        ask_string("max. Abstand von Darstellungsebene= ", answer);
        double v = 0.0;
        // An empty answer, text that is no number, NaN and anything above 1e19 lead to the alert
        // and another prompt; distance is written just once, with the accepted value.
        if (!answer.empty() && scan_real(answer.c_str(), v) && !std::isnan(v) && v <= 1e19) {
            distance = v;
            return;
        }
        alert_text("Falsche Eingabe");
    }
}

// Inserts a TRAVONODE for each listed node (1-based) at its view point,
// with a progress bar when there is more than one.
void insert_nodes(const std::vector<std::int32_t> &nodes, std::int32_t n, const std::vector<NodeTriple> &view,
                  double max_distance)
{
    const long interval = progress_interval(static_cast<long>(n) + 1);
    // For a single node or an empty list no bar exists and the handle stays 0, which is why the
    // step and the close below repeat the test n > 1.
    const WindowHandle bar = n > 1 ? progress_open(acad_main_window()) : 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t node = nodes[static_cast<std::size_t>(i)];
        // Must come before view is indexed, because it is also the range check for node. Numbers
        // without coordinates or too far from the plane are passed over without a message.
        if (shown(view, node, max_distance))
            set_travonode(node, view[static_cast<std::size_t>(node)].data(), L"TRAVONODE");
        if (n > 1 && i % interval == 0)
            progress_step(bar);
    }
    if (n > 1)
        progress_close(bar);
}

// The frame of the display commands: layer saved, the prologue with the
// drawing aids off, work(glv), aids and layer restored.
template <class Work>
int display_command(const char *prologue_failure, const char *later_failure, Work work)
{
    std::int32_t glv[101] = {};
    // A failed prologue returns at once; the restoring calls below run just for a command that got
    // past it.
    int status = open_model_command(glv, 0, 1, prologue_failure);
    if (status != RTNORM)
        return status;
    status = work(glv);
    // The commands that show nodes alone pass null here and end without a further alert; the
    // element commands name themselves.
    if (status != RTNORM && later_failure)
        alert_text(later_failure);
    // Restored before status is looked at, so that a failure inside work also gives the user the
    // former drawing aids and current layer back.
    handle_system_variables(2, 0, 0, 0, 0, 0);
    HandleCurrentLayer(2);
    if (status != RTNORM)
        return status;
    host_ret_void();
    return RTNORM;
}

// Nodes by number (max_distance 1e20) or near the display plane.
int show_listed_nodes(const std::int32_t *glv, double max_distance)
{
    // Read once, before the loop, so that all lists typed during the command use the same
    // coordinates. A job without nodes gives a table of one row, not an empty one, and therefore
    // still reaches the prompt.
    const std::vector<NodeTriple> view = read_view_coors(glv);
    if (view.empty())
        return RTERROR;
    for (;;) {
        std::int32_t n = 0;
        const std::vector<std::int32_t> nodes = ask_number_list(glv[1], n, "Knotennummern");
        // Just a negative count ends the command. A count of 0 inserts nothing and the prompt
        // comes again.
        if (n < 0)
            return RTNORM;
        insert_nodes(nodes, n, view, max_distance);
    }
}

} // namespace

std::vector<NodeTriple> read_view_coors(const std::int32_t *glv)
{
    const PluginState &p = plugin_state;
    const std::int32_t n = glv[1] > 0 ? glv[1] : 0;
    // The single row for place 0 lets callers tell a job without nodes (size 1) from a coordinate
    // file that could not be read (size 0).
    std::vector<NodeTriple> view(1, NodeTriple{0.0, 0.0, 0.0});
    if (n == 0)
        return view;   // no node, nothing to read
    view = read_orig_coor_vector(n, coordinates_per_node(glv[24]), p.job_path, p.data_version);
    if (view.empty())
        return view;
    const ViewAxes &axes = p.view_axes;
    const long interval = progress_interval(static_cast<long>(n) + 1);
    const WindowHandle bar = progress_open(acad_main_window());
    for (std::int32_t k = 1; k <= n; ++k) {
        NodeTriple &row = view[static_cast<std::size_t>(k)];
        // Nodes without coordinates must not be transformed: rotating and shifting 1e20 could
        // bring x or y below the bound, and the node would then look real. One missing value of
        // the two is enough to mark both.
        if (row[0] > kNoCoordinateBound || row[1] > kNoCoordinateBound) {
            row = {kNoCoordinate, kNoCoordinate, 0.0};
        } else {
            // The copy is needed because the result goes into the same row; otherwise the
            // transformation could overwrite a coordinate it has yet to read.
            const NodeTriple model = row;
            transform_point(axes.origin.data(), axes.x_axis_point.data(), axes.plane_point.data(), model.data(),
                            row.data(), 1);
        }
        if (k % interval == 0)
            progress_step(bar);
    }
    progress_close(bar);
    view[0] = NodeTriple{0.0, 0.0, 0.0};
    return view;
}

std::int32_t eltype_edge_count(const std::string &type_name)
{
    for (const EdgeCount &row : kEltypeEdgeTable)
        if (type_name == row.type)
            return row.edges;
    return 0;
}

// Looks for the row that lists the type and appends its pairs as node numbers; an unknown type
// appends nothing. A beam row with the values 1, 2, 7, 0, 9, 0 has nodes at positions 1 and 3 of
// its list, that is at values 3 and 5, and gives the edge 7 to 9.
void eltype_edge_nodes(std::vector<EdgePair> &edges, std::int64_t &fill, const ElementRow &row,
                       const std::string &type_name, std::int64_t capacity)
{
    for (const EdgeNodes &r : edge_rows()) {
        bool match = false;
        for (const char *t : r.types)
            match = match || type_name == t;
        if (!match)
            continue;
        for (const auto &[a, b] : r.edges) {
            // Both limits count place 0 as unused. With capacity 12 and 13 places, fill 11 still
            // stores an edge in place 12, and fill 12 stops; edges left over are dropped without a
            // message.
            if (fill >= capacity || static_cast<std::size_t>(fill) + 1 >= edges.size())
                return;
            ++fill;
            // Node position p of the node list is value p + 2 of the row.
            edges[static_cast<std::size_t>(fill)] = {row[static_cast<std::size_t>(a + 2)],
                                                    row[static_cast<std::size_t>(b + 2)]};
        }
        return;
    }
}

// Marks each node number the groups use in a table indexed by number, then walks that table
// upwards. The result is thereby ascending and free of repeats without a sort, however many
// elements share a node.
std::vector<std::int32_t> get_group_activenodes(const std::string &job, const std::vector<std::int32_t> &groups,
                                                std::int32_t group_count, std::int32_t highest,
                                                std::int32_t &count, std::int32_t data_version,
                                                const std::vector<NodeTriple> &view, double max_distance)
{
    count = 0;
    // -- 1 --
    std::vector<char> flagged;
    // On failure count is still 0 from the line above, so a caller that loops up to count does not
    // touch the empty list.
    if (!size_table(flagged, static_cast<std::int64_t>(highest > 0 ? highest : 0) + 1, char(0))) {
        alert_text("Allocation error, get_group_activenodes");
        return {};
    }
    // -- 2 --
    const long interval = progress_interval(static_cast<long>(group_count) + 1);
    const WindowHandle bar = progress_open(acad_main_window());
    for (std::int32_t g = 1; g <= group_count; ++g) {
        std::string type;
        std::int32_t m = 0, v = 0, topology = 0, freedoms = 0, reserved = 0;
        const std::vector<ElementRow> rows = read_group(job, groups[static_cast<std::size_t>(g)], type, m, v,
                                                        topology, freedoms, reserved, data_version);
        // A group that cannot be read adds nothing and the rest go on. A "DUMMY" group holds an
        // element on nodes 1 and 2 merely to fill the file, as write_dummy_group does, so its
        // nodes must not appear.
        if (!rows.empty() && type != "DUMMY") {
            // Beam records alternate node and release, so every second value is a node. For a
            // "3DBEAM" with 7 values, k takes 3, 5 and 7: both end nodes and the orientation node,
            // which is shown although no edge leads to it.
            const int stride = type == "3DBEAM" || type == "2DBEAM" ? 2 : 1;
            for (std::int32_t e = 1; e <= m; ++e)
                for (std::int32_t k = 3; k <= v; k += stride) {
                    const std::int32_t n = rows[static_cast<std::size_t>(e)][static_cast<std::size_t>(k)];
                    // Keeps the flag table within bounds: an unfilled place holding 0 or a number
                    // above the highest node is ignored.
                    if (n >= 1 && n <= highest)
                        flagged[static_cast<std::size_t>(n)] = 1;
                }
        }
        if (g % interval == 0)
            progress_step(bar);
    }
    progress_close(bar);
    // -- 3 --
    std::vector<std::int32_t> nodes(1, 0);
    // The 64-bit counter can pass the largest 32-bit value of highest, so the loop ends even then.
    for (std::int64_t n = 1; n <= highest; ++n)
        if (flagged[static_cast<std::size_t>(n)] && shown(view, static_cast<std::int32_t>(n), max_distance))
            nodes.push_back(static_cast<std::int32_t>(n));
    count = static_cast<std::int32_t>(nodes.size() - 1);
    return nodes;
}

// Goes over the groups twice, first for their headers to size the table, then for their records to
// fill it. The edges are then filtered, put into one direction, sorted and freed of repeats, so
// that a side shared by two elements is drawn once.
std::vector<EdgePair> get_group_edges(const std::string &job, const std::vector<std::int32_t> &groups,
                                      std::int32_t group_count, std::int32_t highest, std::int64_t &count,
                                      std::int32_t data_version, const std::vector<NodeTriple> &view,
                                      double max_distance)
{
    count = 0;
    // -- 1: the capacity, in 64 bits --
    std::int64_t capacity = 0;
    for (std::int32_t g = 1; g <= group_count; ++g) {
        std::int32_t m = 0;
        std::string type;
        // Widened before multiplying: 12 edges for each of 200 million elements make 2.4 billion,
        // more than 32 bits hold. Groups whose header cannot be read add nothing.
        if (read_element_type(job, groups[static_cast<std::size_t>(g)], m, type, data_version) == 0 && m > 0)
            capacity += static_cast<std::int64_t>(eltype_edge_count(type)) * m;
    }
    if (capacity == 0)
        return {};
    // -- 2 --
    std::vector<EdgePair> edges;
    if (!size_table(edges, capacity + 1, EdgePair{})) {
        alert_text("Allocation error, get_group_edges");
        return {};
    }
    // -- 3 --
    std::int64_t fill = 0;
    const long interval = progress_interval(static_cast<long>(group_count) + 1);
    const WindowHandle bar = progress_open(acad_main_window());
    for (std::int32_t g = 1; g <= group_count; ++g) {
        std::string type;
        std::int32_t m = 0, v = 0, topology = 0, freedoms = 0, reserved = 0;
        const std::vector<ElementRow> rows = read_group(job, groups[static_cast<std::size_t>(g)], type, m, v,
                                                        topology, freedoms, reserved, data_version);
        if (!rows.empty() && type != "DUMMY")
            for (std::int32_t e = 1; e <= m; ++e)
                eltype_edge_nodes(edges, fill, rows[static_cast<std::size_t>(e)], type, capacity);
        if (g % interval == 0)
            progress_step(bar);
    }
    progress_close(bar);
    // -- 4: both nodes stored and shown, as (smaller, larger) --
    std::int64_t kept = 0;
    // Compacts the table in place. The write position kept never passes the read position i, so no
    // edge is overwritten before it has been read.
    for (std::int64_t i = 1; i <= fill; ++i) {
        const EdgePair e = edges[static_cast<std::size_t>(i)];
        // Both ends must qualify, so an edge that leaves the distance range is left out whole, not
        // cut. Numbers below 1 are caught inside shown.
        if (e.first > highest || e.second > highest || !shown(view, e.first, max_distance) ||
            !shown(view, e.second, max_distance))
            continue;
        // Neighbouring elements often run along a shared side in opposite directions. Ordering the
        // ends turns 8 to 5 and 5 to 8 into the same pair, which the comparison of repeats relies
        // on.
        edges[static_cast<std::size_t>(++kept)] = {std::min(e.first, e.second), std::max(e.first, e.second)};
    }
    if (kept == 0)
        return {};
    // -- 5: sorted by the first node, then by the second; repeats dropped --
    std::vector<std::int32_t> firsts(static_cast<std::size_t>(kept)), seconds(static_cast<std::size_t>(kept));
    for (std::int64_t i = 0; i < kept; ++i) {
        firsts[static_cast<std::size_t>(i)] = edges[static_cast<std::size_t>(i + 1)].first;
        seconds[static_cast<std::size_t>(i)] = edges[static_cast<std::size_t>(i + 1)].second;
    }
    quicksort_index(firsts.data(), seconds.data(), kept);
    // The sort above orders by first node alone, so each run of equal first nodes has its second
    // nodes sorted here. From (2,9), (1,4), (2,3), (1,4) come the runs for 1 and 2, then (1,4),
    // (1,4), (2,3), (2,9), with equal pairs side by side.
    for (std::int64_t run = 0; run < kept;) {
        std::int64_t end = run + 1;
        while (end < kept && firsts[static_cast<std::size_t>(end)] == firsts[static_cast<std::size_t>(run)])
            ++end;
        quicksort_int(seconds.data() + run, end - run);
        run = end;
    }
    std::vector<EdgePair> distinct(1);
    for (std::int64_t i = 0; i < kept; ++i) {
        const EdgePair e{firsts[static_cast<std::size_t>(i)], seconds[static_cast<std::size_t>(i)]};
        // Comparing with the last kept edge is enough because equal pairs are adjacent by now. The
        // size test keeps the unused place 0 out of the comparison.
        if (distinct.size() > 1 && distinct.back().first == e.first && distinct.back().second == e.second)
            continue;
        distinct.push_back(e);
    }
    count = static_cast<std::int64_t>(distinct.size()) - 1;
    return distinct;
}

int draw_group_elements(const std::int32_t *glv, double max_distance)
{
    // -- 1 and 2 --
    int status = MakeLayerByName(L"TRAVOELEM", 1);
    if (status != RTNORM)
        return status;
    // Asked once, before the loop, so the answer holds for all group lists of this command.
    const int with_nodes = ask_yes_no("Knoten ebenfalls darstellen ?", "j");
    // -- 3 --
    const PluginState &p = plugin_state;
    const std::vector<NodeTriple> view = read_view_coors(glv);
    if (view.empty())
        return RTERROR;
    for (;;) {
        std::int32_t groups_listed = 0;
        const std::vector<std::int32_t> groups = ask_number_list(glv[52], groups_listed, "Gruppennummern");
        if (groups_listed < 0)
            return RTNORM;
        std::int32_t node_count = 0;
        std::int64_t edge_count = 0;
        const std::vector<std::int32_t> nodes = get_group_activenodes(p.job_path, groups, groups_listed, glv[1],
                                                                      node_count, p.data_version, view, max_distance);
        const std::vector<EdgePair> edges =
            get_group_edges(p.job_path, groups, groups_listed, glv[1], edge_count, p.data_version, view, max_distance);
        const long interval = progress_interval(static_cast<long>(edge_count));
        const WindowHandle bar = progress_open(acad_main_window());
        for (std::int64_t i = 1; i <= edge_count; ++i) {
            const EdgePair &e = edges[static_cast<std::size_t>(i)];
            // Both rows can be indexed without a test, since get_group_edges kept just edges whose
            // nodes passed shown against this same view table.
            draw_line(view[static_cast<std::size_t>(e.first)].data(), view[static_cast<std::size_t>(e.second)].data(),
                      L"TRAVOELEM");
            if (i % interval == 0)
                progress_step(bar);
        }
        progress_close(bar);
        if (with_nodes)
            insert_nodes(nodes, node_count, view, kAnyDistance);
    }
}

int TRAVODLLfecr2acr_nr()
{
    return display_command("unexpected error, TRAVODLLfecr2acr_nr", nullptr,
                           [](const std::int32_t *glv) { return show_listed_nodes(glv, kAnyDistance); });
}

int TRAVODLLfecr2acr_plane()
{
    // The distance is asked inside the work, after the prologue has succeeded, and applies to all
    // number lists of the command.
    return display_command("unexpected error 1, TRAVODLLfecr2acr_plane", nullptr, [](const std::int32_t *glv) {
        double distance = 0.0;
        ask_distance(distance);
        return show_listed_nodes(glv, distance);
    });
}

int TRAVODLLfecr2acr_group()
{
    return display_command("unexpected error, TRAVODLLfecr2acr_group", nullptr, [](const std::int32_t *glv) {
        const PluginState &p = plugin_state;
        const std::vector<NodeTriple> view = read_view_coors(glv);
        if (view.empty())
            return RTERROR;
        for (;;) {
            std::int32_t groups_listed = 0;
            const std::vector<std::int32_t> groups = ask_number_list(glv[52], groups_listed, "Gruppennummern");
            if (groups_listed < 0)
                return RTNORM;
            std::int32_t n = 0;
            const std::vector<std::int32_t> nodes = get_group_activenodes(p.job_path, groups, groups_listed, glv[1],
                                                                          n, p.data_version, view, kAnyDistance);
            insert_nodes(nodes, n, view, kAnyDistance);
        }
    });
}

int TRAVODLLfeelem2aelem_plane()
{
    return display_command("unexpected error 1, TRAVODLLfeelem2aelem_plane",
                           "unexpected error, TRAVODLLfeelem2aelem_plane", [](const std::int32_t *glv) {
                               double distance = 0.0;
                               ask_distance(distance);
                               return draw_group_elements(glv, distance);
                           });
}

int TRAVODLLfeelem2aelem_group()
{
    return display_command("unexpected error, TRAVODLLfeelem2aelem_group",
                           "unexpected error, TRAVODLLfeelem2aelem_group",
                           [](const std::int32_t *glv) { return draw_group_elements(glv, kAnyDistance); });
}
