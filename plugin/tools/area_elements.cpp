// plugin/tools/area_elements.cpp — elements inside clicked areas: the two
// commands, the orientation prompt, the element loop, the click, the corner
// order and the corner nodes.
#include "plugin/tools/area_elements.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/strings.h"
#include "plugin/frame/command_prologue.h"
#include "plugin/frame/command_table.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/model_files.h"
#include "plugin/frame/model_readers.h"
#include "plugin/frame/node_digitising.h"
#include "plugin/frame/node_selection.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/frame/view_axes.h"
#include "plugin/tools/element_digitising.h"
#include "plugin/tools/element_drawing.h"
#include "plugin/tools/eltype_dialogs.h"
#include "platform/cadhost/cadhost.h"

namespace {

// Half of 0.015 times the view height.
constexpr double kCornerMatchFactor = 0.015 / 2.0;

// A group of 3- or 4-node elements that the area input can extend; a
// 3DSOL4 group has four nodes too, but four coplanar corners would make a
// tetrahedron without volume.
bool area_group(const std::string &type, std::int32_t topology)
{
    // The thousands of the topology code give the node count, and integer division drops the rest:
    // 4008 gives 4 and 3003 gives 3. DUMMY passes with every count, but enter_area_element still
    // wants an outline with as many corners as its code says.
    const std::int32_t nodes = topology / 1000;
    return type == "DUMMY" || ((nodes == 3 || nodes == 4) && type != "3DSOL4");
}

} // namespace

// After a failure the caller returns at once without end: the layer is already put back here and
// aids_off is still false. After RTNORM each way out has to go through end, or the aids and the
// layer stay changed.
int AreaCommandFrame::start(const char *name)
{
    HandleCurrentLayer(3);
    const int status = prepare_model_command(glv, 0, 1);
    if (status != RTNORM) {
        alert_text(format_text("unexpected error, %s", name));
        HandleCurrentLayer(2);
        return status;
    }
    aids_off = true;
    return RTNORM;
}

// Both commands call this before the group input, which gets table and highest by reference and
// enters new nodes in them as they are made.
void AreaCommandFrame::read_nodes()
{
    table = read_node_blocks(highest, 1);
}

int AreaCommandFrame::end(int status, bool void_result)
{
    if (aids_off)
        handle_system_variables(2, 0, 0, 0, 0, 0);
    HandleCurrentLayer(2);
    table = NodeCoorTable{};
    if (void_result)
        host_ret_void();
    return status;
}

int TRAVODLLdigi_elem_quick_new()
{
    return run_new_area_group("TRAVODLLdigi_elem_quick_new", get_red_element_type, digitise_group_area_elements);
}

int TRAVODLLdigi_elem_quick_cont()
{
    return run_extend_area_group("TRAVODLLdigi_elem_quick_cont", get_red_element_type, area_group,
                                 "Schnelle Einzeleingabe nur f\xC3\xBCr 3- und 4-knotige Elemente",
                                 digitise_group_area_elements);
}

namespace {

// input within the command frame c, new nodes at z with d coordinates.
GroupInput area_input(AreaCommandFrame &c, AreaGroupInput input, double z, std::int32_t d)
{
    // The frame is captured by reference, so the returned input may be called only while the
    // caller's AreaCommandFrame exists; input, z and d are copies. glv, table and highest are
    // therefore the frame's own, and changes made for one element are there for the next.
    return [&c, input, z, d](const GroupInputCall &g) {
        input(g.group, g.type, g.existing, g.values_per_element, g.topology_code, g.element_freedoms, g.reserved,
              g.needs_material, g.needs_geometric, c.glv, c.table, c.highest, g.default_material,
              g.default_geometric, z, d);
    };
}

} // namespace

int run_new_area_group(const char *name, EltypeDialog dialog, AreaGroupInput input)
{
    AreaCommandFrame c;
    int status = c.start(name);
    if (status != RTNORM)
        return status;
    // -- orientation, third coordinate, nodes --
    ask_orientation();
    // z is asked before the group input starts and bound into it, so all nodes made in one run of
    // the command share this third coordinate.
    double z = 0.0;
    if ((status = ask_third_coordinate(z, c.glv[24], 0.0)) != RTNORM)
        return c.end(status, false);
    const std::int32_t d = coordinates_per_node(c.glv[24]);
    c.read_nodes();
    // -- the group, its type, its elements --
    const std::int64_t group = static_cast<std::int64_t>(c.glv[52]) + 1;
    // The sum is formed in 64 bits because GLV[52] may already be the largest 32-bit value:
    // 2147483647 + 1 stays 2147483648 here and is refused, where a 32-bit sum would overflow.
    if (group > kLargestNumber) {
        alert_text(format_text("unexpected error, %s", name));
        return c.end(RTERROR, false);
    }
    const CommandEnd e = enter_new_group(group, c.glv, dialog, area_input(c, input, z, d));
    return c.end(e.status, e.void_result);
}

int run_extend_area_group(const char *name, EltypeDialog dialog, bool (*fits)(const std::string &type,
                                                                             std::int32_t topology),
                          const char *refusal, AreaGroupInput input)
{
    AreaCommandFrame c;
    int status = c.start(name);
    if (status != RTNORM)
        return status;
    c.read_nodes();
    // -- the group and its header --
    const std::int32_t group = ask_group_to_extend(c.glv[52]);
    // No group chosen is a normal end, not an error, but the frame still has to be closed.
    if (group == 0)
        return c.end(RTNORM, false);
    std::string type;
    std::int32_t m = 0, v = 0, topology = 0, freedoms = 0, reserved = 0;
    if (read_group_header(plugin_state.job_path, group, type, m, v, topology, freedoms, reserved,
                          plugin_state.data_version) != 0)
        return c.end(RTERROR, false);
    // The test needs the type and topology from the header just read, and it comes before the
    // orientation and z prompts so that nothing is asked for a group that is refused.
    if (!fits(type, topology)) {
        alert_text(refusal);
        return c.end(RTNORM, false);
    }
    // -- orientation, third coordinate, the elements --
    ask_orientation();
    double z = 0.0;
    if ((status = ask_third_coordinate(z, c.glv[24], 0.0)) != RTNORM)
        return c.end(status, false);
    const std::int32_t d = coordinates_per_node(c.glv[24]);
    const CommandEnd e = extend_group(group, type, c.glv, dialog, area_input(c, input, z, d));
    return c.end(e.status, e.void_result);
}

int ask_orientation()
{
    // A reference into the plugin state: the accepted answer is stored there, becomes the default
    // of the next prompt and is read again by pick_area_element_nodes at every click.
    std::int32_t &orientation = plugin_state.element_orientation;
    const std::string default_text = format_text("%d", orientation);
    const std::string prompt =
        "\nUmfahrungssinn f\xC3\xBCr Elemente (1..gegen, 2.. im Uhrzeigersinn) <" + default_text + ">";
    for (;;) {
        std::string answer;
        if (ask_string(prompt, answer) == RTNORM) {
            // An empty answer takes the default but still passes the test below, so a stored value
            // other than 1 or 2 is not accepted by pressing Enter.
            if (answer.empty())
                answer = default_text;
            if (answer == "1" || answer == "2") {
                orientation = answer == "1" ? 1 : 2;
                return orientation;
            }
        }
        alert_text("Falsche Eingabe");
    }
}

int digitise_group_area_elements(std::int32_t group, const std::string &type_name, std::int32_t existing,
                                 std::int32_t values_per_element, std::int32_t topology_code,
                                 std::int32_t element_freedoms, std::int32_t reserved, std::int32_t needs_material,
                                 std::int32_t needs_geometric, std::int32_t *glv, NodeCoorTable &table,
                                 std::int32_t &highest, std::int32_t default_material,
                                 std::int32_t default_geometric, double z, std::int32_t d)
{
    std::int32_t material = 0, geometric = 0;
    // Asked once before the first click; the material and geometric numbers obtained here go into
    // each element of this run.
    const int status = ask_group_keywords(type_name, needs_material, needs_geometric, glv, default_material,
                                          default_geometric, material, geometric);
    if (status != RTNORM)
        return status;
    std::int32_t count = existing;
    // Any status but RTNORM ends the loop, ESC as well as the group limit or a failed write. The
    // elements written up to then remain, and count holds their number.
    while (enter_area_element(type_name, count, group, values_per_element, topology_code, element_freedoms,
                              reserved, material, geometric, table, highest, z, d) == RTNORM) {
    }
    // Gets the count before and after the input: a new group with three elements entered passes 0
    // and 3, a run ended at the first prompt passes the same value twice.
    return count_new_group(group, existing, count, glv);
}

int enter_area_element(const std::string &type_name, std::int32_t &count, std::int32_t group,
                       std::int32_t values_per_element, std::int32_t topology_code, std::int32_t element_freedoms,
                       std::int32_t reserved, std::int32_t material, std::int32_t geometric, NodeCoorTable &table,
                       std::int32_t &highest, double z, std::int32_t d)
{
    // Tested before the click, because the click may already draw and store new nodes for an
    // element that could then not be added.
    if (count >= kMaxGroupElements) {
        alert_text("Maximale Elementnummer pro Gruppe erreicht");
        return RTERROR;
    }
    // A 3DBEAM is entered from a three-cornered area whatever its topology code says; for other
    // types the thousands of the code give the number of corners.
    const int m = type_name == "3DBEAM" ? 3 : topology_code / 1000;
    std::vector<std::int32_t> nodes;
    std::vector<NodeTriple> corners;
    const int status = pick_area_element_nodes(type_name, count, group, m, nodes, corners, table, highest, z, d);
    if (status != RTNORM)
        return status;
    if (write_one_element(plugin_state.job_path, group, type_name, count + 1, values_per_element, topology_code,
                          element_freedoms, reserved, material, geometric, nodes, plugin_state.data_version) != 0)
        return RTERROR;
    // Raised only after the element is in the group file. A failed write therefore leaves count at
    // the last element written, and element numbers stay without gaps.
    ++count;
    draw_element(type_name, corners, 0);
    host_ret_void();
    return RTNORM;
}

int pick_area_element_nodes(const std::string &type_name, std::int32_t count, std::int32_t group, int m,
                            std::vector<std::int32_t> &nodes, std::vector<NodeTriple> &corners,
                            NodeCoorTable &table, std::int32_t &highest, double z, std::int32_t d)
{
    (void)type_name;   // the prompt does not name the type
    const std::string prompt = format_text("\nElement %ld (Gr:%ld) eingeben (in Fl\xC3\xA4" "che klicken) ESC=Ende\n",
                                           static_cast<long>(count) + 1, static_cast<long>(group));
    const PluginState &p = plugin_state;
    for (;;) {
        // -- 2.1 and 2.2 --
        std::unique_ptr<BoundaryCurve> curve;
        const int status = get_boundary_curve(curve, prompt, kBoundarySetView);
        // ESC is the only way out without an element. Other failures of the outline search go back
        // to the prompt.
        if (status == RTCAN)
            return RTCAN;
        if (status != RTNORM)
            continue;
        if (curve->count != m) {
            alert_text(format_text("Bereich hat %d Ecken (%d sind erforderlich)", curve->count, m));
            continue;
        }
        // -- 2.3 --
        order_area_corners(*curve, p.element_orientation, corners);
        // corners holds its own copy of the vertices, so the outline can go before the nodes are
        // matched.
        free_boundary_curve(curve);
        if (match_corner_nodes(corners, m, nodes) != RTNORM)
            continue;
        // -- 2.4 and 2.5: new nodes numbered on from GLV[1], stored at once --
        bool complete = true;
        // After the match 0 marks a corner without a node. Slot 0 of nodes and corners is unused;
        // corners count from 1 to m.
        for (int k = 1; k <= m; ++k)
            complete = complete && nodes[static_cast<std::size_t>(k)] != 0;
        if (complete)
            break;
        // A GLV[1] that cannot be read is no node count to number from.
        std::int64_t n = read_gl1(p.job_path, p.data_version);
        bool stored = n >= 0;
        for (int k = 1; k <= m && stored; ++k) {
            std::int32_t &node = nodes[static_cast<std::size_t>(k)];
            if (node != 0)
                continue;
            // Numbers run on within one area: with GLV[1] at 12 and corners 2 and 4 without nodes,
            // these become 13 and 14. The sum is 64-bit, so passing the largest number is caught
            // here instead of wrapping round.
            if (!valid_number(++n)) {
                stored = false;
                break;
            }
            const auto number = static_cast<std::int32_t>(n);
            const NodeTriple &corner = corners[static_cast<std::size_t>(k)];
            const double point[3] = {corner[0], corner[1], z};
            highest = std::max(highest, number);
            // The row in the table carries z only when keep_third_coordinate is set and 0
            // otherwise, while the drawn block and the stored coordinates below get z in either
            // case.
            add_node_row(table, number, NodeTriple{point[0], point[1], p.options.keep_third_coordinate ? z : 0.0});
            stored = set_travonode(number, point, L"TRAVONODE") == RTNORM && write_travonode(number, d, point) == RTNORM;
            // The number is entered only when the node is both drawn and stored. After a failure
            // the loop stops, the area is asked for again, and blocks already drawn can then be
            // found by match_corner_nodes.
            if (stored)
                node = number;
        }
        if (stored)
            break;
    }
    host_ret_void();
    return RTNORM;
}

void order_area_corners(const BoundaryCurve &curve, int orientation, std::vector<NodeTriple> &corners)
{
    const std::int32_t n = curve.count;
    std::vector<NodeTriple> v(static_cast<std::size_t>(n > 0 ? n : 0) + 1, NodeTriple{0.0, 0.0, 0.0});
    // A start segment outside 1..n falls back to the first one, so the index below stays within
    // the segments. From there the walk wraps from n to 1: with n = 4 and start 3 the vertices
    // come as 3, 4, 1, 2.
    std::int32_t k = curve.start_segment >= 1 && curve.start_segment <= n ? curve.start_segment : 1;
    for (std::int32_t i = 1; i <= n; ++i) {
        const BoundarySegment &s = curve.segments[static_cast<std::size_t>(k)];
        v[static_cast<std::size_t>(i)] = {s.x1, s.y1, 0.0};
        k = k == n ? 1 : k + 1;
    }
    // Swapping in pairs reverses the turning sense but keeps the first edge on the start segment:
    // A, B, C, D becomes B, A, D, C, the same quadrilateral run backwards from B. For a triangle
    // A, B, C becomes B, A, C, and one swap is enough.
    if (orientation != curve.orientation && n >= 3) {
        std::swap(v[1], v[2]);
        if (n == 4)
            std::swap(v[3], v[4]);
    }
    corners = v;
}

int match_corner_nodes(const std::vector<NodeTriple> &corners, int m, std::vector<std::int32_t> &nodes)
{
    // -- 1 and 2 --
    nodes.assign(static_cast<std::size_t>(m > 0 ? m : 0) + 1, 0);
    std::int32_t found = 0;
    std::vector<NodeBlockRef> list;
    // No blocks on the fence, or a failed selection, leaves all entries 0, so the caller numbers
    // each corner as a new node.
    if (fence_select_node_blocks(L"TRAVONODE", found, list, m, corners) != RTNORM || found == 0)
        return RTNORM;
    // -- 3 --
    double viewsize = 0.0;
    if (!read_viewsize(viewsize))
        return RTNORM;
    // The tolerance follows the zoom: at a view height of 200 it is 1.5 drawing units, at 20 it is
    // 0.15.
    const double radius = kCornerMatchFactor * viewsize;
    // -- 4 --
    for (int c = 1; c <= m; ++c) {
        const NodeTriple &corner = corners[static_cast<std::size_t>(c)];
        std::int32_t &node = nodes[static_cast<std::size_t>(c)];
        for (std::int32_t i = 1; i <= found; ++i) {
            const NodeBlockRef &block = list[static_cast<std::size_t>(i)];
            if (std::hypot(block.point[0] - corner[0], block.point[1] - corner[1]) > radius)
                continue;
            // The search goes on after the first hit, since a second block with another number
            // makes the corner ambiguous. Several blocks with the same number are accepted.
            if (node == 0) {
                node = block.node;
            } else if (block.node != node) {
                alert_text("vorhandene Eckknoten nicht eindeutig");
                return RTERROR;
            }
        }
    }
    // -- 5 --
    for (int a = 1; a <= m; ++a)
        for (int b = a + 1; b <= m; ++b)
            if (nodes[static_cast<std::size_t>(a)] != 0 &&
                nodes[static_cast<std::size_t>(a)] == nodes[static_cast<std::size_t>(b)]) {
                // One block can lie within the radius of two corners when these are no more than
                // twice the radius apart. An element with the same node twice would have an edge
                // without length. Corners still at 0 are left out of the comparison.
                alert_text("mindestens einen Knoten kommt an mehreren Ecken vor !");
                return RTERROR;
            }
    return RTNORM;
}
