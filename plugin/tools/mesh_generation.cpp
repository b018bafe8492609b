// plugin/tools/mesh_generation.cpp — the two four-sided mesh commands, the
// group input around their area loop, and one area from its outline to the
// stored mesh.
#include "plugin/tools/mesh_generation.h"

#include <memory>
#include <vector>

#include "common/strings.h"
#include "plugin/frame/command_table.h"
#include "plugin/frame/model_files.h"
#include "plugin/frame/model_readers.h"
#include "plugin/frame/node_digitising.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/frame/view_axes.h"
#include "plugin/tools/area_elements.h"
#include "plugin/tools/boundary_curves.h"
#include "plugin/tools/element_digitising.h"
#include "plugin/tools/element_drawing.h"
#include "plugin/tools/eltype_dialogs.h"
#include "plugin/tools/generated_mesh.h"
#include "plugin/tools/grid_mapping.h"
#include "plugin/tools/logical_edges.h"
#include "platform/cadhost/cadhost.h"

namespace {

// A group the mesh generation can extend: four-node elements, but no
// 3DSOL4, whose four coplanar corners would make a tetrahedron without
// volume.
bool four_node_group(const std::string &type, std::int32_t topology)
{
    // Integer division leaves the thousands of the topology code, so 4000 to 4999 pass; DUMMY
    // groups pass whatever their code.
    return type == "DUMMY" || (topology / 1000 == 4 && type != "3DSOL4");
}

} // namespace

int TRAVODLLgen4_new()
{
    // The group dialogue is left to the shared routine; gen4_group_elements is handed over as the
    // callback that does the area loop.
    return run_new_area_group("TRAVODLLgen4_new", get_reduced4_element_type, gen4_group_elements);
}

int TRAVODLLgen4_cont()
{
    // four_node_group decides whether the chosen group may be extended, and the text is the
    // message that goes with a refusal.
    return run_extend_area_group("TRAVODLLgen4_cont", get_reduced4_element_type, four_node_group,
                                 "Gruppe besteht nicht aus 4-knotigen Elementen", gen4_group_elements);
}

// Asks for the group's keywords once and then meshes area after area with them. count starts at
// the existing number of elements and goes by reference through gen4_one_boundary to the storing
// step, so that count_new_group can compare it with existing at the end.
int gen4_group_elements(std::int32_t group, const std::string &type_name, std::int32_t existing,
                        std::int32_t values_per_element, std::int32_t topology_code, std::int32_t element_freedoms,
                        std::int32_t reserved, std::int32_t needs_material, std::int32_t needs_geometric,
                        std::int32_t *glv, NodeCoorTable &table, std::int32_t &highest,
                        std::int32_t default_material, std::int32_t default_geometric, double z, std::int32_t d)
{
    // -- 1 to 3 --
    std::int32_t material = 0, geometric = 0;
    const int status = ask_group_keywords(type_name, needs_material, needs_geometric, glv, default_material,
                                          default_geometric, material, geometric);
    if (status != RTNORM)
        return status;
    // -- 4: until ESC, or until an area is refused before its point is asked --
    std::int32_t count = existing;
    for (;;) {
        // Has to be worked out before the call, because the call can raise count. An area that
        // just fills the group is then followed by one more round, which shows the limit message
        // and ends the loop.
        const bool refused_before_point = count >= kMaxGroupElements || topology_code / 1000 != 4;
        const int area = gen4_one_boundary(type_name, count, group, values_per_element, topology_code,
                                           element_freedoms, reserved, material, geometric, table, highest, z, d);
        // Other results than RTCAN do not end the loop: after a failed outline or a dropped area
        // the user is asked for the next point.
        if (area == RTCAN || refused_before_point)
            break;
    }
    // -- 5 and 6 --
    return count_new_group(group, existing, count, glv);
}

// Takes one area from the click to the stored mesh. RTNORM does not mean that a mesh was stored:
// it is also returned when the area was dropped or the user declined, so that the caller's loop
// goes on.
int gen4_one_boundary(const std::string &type_name, std::int32_t &count, std::int32_t group,
                      std::int32_t values_per_element, std::int32_t topology_code, std::int32_t element_freedoms,
                      std::int32_t reserved, std::int32_t material, std::int32_t geometric, NodeCoorTable &table,
                      std::int32_t &highest, double z, std::int32_t d)
{
    // -- 1 and 2 --
    if (count >= kMaxGroupElements) {
        alert_text("Maximale Elementnummer pro Gruppe erreicht");
        return RTERROR;
    }
    if (topology_code / 1000 != 4) {
        alert_text("unexpected error, 'gen4_one_boundary'");
        return RTERROR;
    }
    // -- 3 and 4 --
    std::unique_ptr<BoundaryCurve> curve;
    const int status = get_boundary_curve(curve, "\nPunkt in Flaeche anklicken", kBoundarySetDrawing);
    if (status != RTNORM) {
        host_ret_void();
        return status;
    }
    // Must come before the corners are looked for, since vertex numbers, logical edges and the
    // order of element corners all follow the start and direction set here.
    reorder_boundary(*curve, plugin_state.element_orientation);
    // -- 5 to 10: a region that cannot be meshed is dropped after its message --
    std::vector<NodeTriple> points;
    std::vector<std::int32_t> node_numbers;
    std::vector<ElementRow> elements;
    std::int32_t point_count = 0, element_count = 0;
    double factor = 0.0;
    // The short-circuit keeps the order: corners define the edges, the edges collect their nodes,
    // the checks fix equal divisions on opposite edges, and only then can the grid be built. The
    // first failure skips the rest.
    if (FindLogicalCorners(*curve, 4) != RTNORM || find_edge_nodes(*curve) != RTNORM ||
        check_logical_edges(*curve) != RTNORM || check_logical_quadrilateral(*curve) != RTNORM ||
        CreateHelpelem4NodesIn4Edges(*curve, points, node_numbers, elements, point_count, element_count, table,
                                     factor) != RTNORM) {
        free_boundary_curve(curve);
        return RTNORM;
    }
    // The preview may have drawn part of the mesh when it fails, so the temporary layers are
    // cleared before the area is dropped.
    if (preview_generated_mesh(points, elements, point_count, element_count, factor) != RTNORM) {
        erase_tmp_element_layers();
        free_boundary_curve(curve);
        return RTNORM;
    }
    // -- 11 --
    if (ask_yes_no("Generierung ok ?", "j")) {
        if (store_generated_mesh(points, node_numbers, elements, point_count, element_count, type_name, count, group,
                                 values_per_element, topology_code, element_freedoms, reserved, material, geometric,
                                 table, highest, z, d) != RTNORM)
            erase_tmp_element_layers();
    } else {
        erase_tmp_element_layers();
    }
    // -- 12 --
    free_boundary_curve(curve);
    host_ret_void();
    return RTNORM;
}
