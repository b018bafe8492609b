// tests/plugin/node_tools_fixture.h — the plug-in started on a fresh host
// with one job selected, as the node tools need it: helpers that set the
// view axes, draw node blocks as the plug-in does and read the drawing back.
#pragma once

#include "plugin_fixture.h"

#include <cmath>

#include "plugin/frame/node_blocks.h"
#include "plugin/frame/view_axes.h"

class NodeTools : public PluginHost {
protected:
    std::string job;

    void SetUp() override
    {
        PluginHost::SetUp();
        write_ini("[user_settings]\nmultiuser=OFF\n");
        start();
    }

    // Selects the job "frame" with GLV[1] nodes, dimension and groups; its
    // view axes are not set yet.
    void select_job(std::int32_t nodes, std::int32_t dimension, std::int32_t groups = 0)
    {
        job = make_job("frame", "[version]\r\ndataversion=3\r\n", nodes, dimension, groups);
        answer("file", {job + ".trv"});
        ASSERT_EQ(call(0), RTNORM);
        cadhost_clear_transcript();
    }

    // Global axes: the unit vectors of the model axes (0 x, 1 y, 2 z)
    // pointing right and up.
    static void global_axes(int right, int up)
    {
        ViewAxes a;
        a.kind = "G";
        a.right_axis = std::string(1, static_cast<char>('x' + right));
        a.up_axis = std::string(1, static_cast<char>('x' + up));
        a.x_axis_point = {0, 0, 0};
        a.plane_point = {0, 0, 0};
        a.x_axis_point[static_cast<std::size_t>(right)] = 1;
        a.plane_point[static_cast<std::size_t>(up)] = 1;
        plugin_state.view_axes = a;
    }

    static void local_axes(const std::array<double, 3> &origin, const std::array<double, 3> &x_point,
                           const std::array<double, 3> &plane)
    {
        ViewAxes a;
        a.kind = "L";
        a.origin = origin;
        a.x_axis_point = x_point;
        a.plane_point = plane;
        plugin_state.view_axes = a;
    }

    // A TRAVONODE insert of number text at (x, y) as the plug-in draws it,
    // the block defined first; its entity id.
    static EntityName node_insert(const std::string &number, double x, double y, double z = 0.0)
    {
        create_nodeblock(L"TRAVONODE");
        const double s = 0.0015 * viewsize();
        host_ent_make({data_text(0, L"INSERT"), data_text(8, L"TRAVONODEPT"), data_text(2, L"TRAVONODE"),
                       data_point3(10, x, y, z), data_real(41, s), data_real(42, s), data_real(43, s),
                       data_short(66, 1)});
        host_ent_make({data_text(0, L"ATTRIB"), data_text(8, L"TRAVONODENUM"), data_point3(10, x + 5 * s, y + 5 * s, z),
                       data_real(40, 10 * s), data_text(1, utf8_to_wide(number)), data_text(2, L"NODENR"),
                       data_short(70, 0)});
        host_ent_make({data_text(0, L"SEQEND")});
        return static_cast<EntityName>(cadhost_drawing().entities.size()) - 2;
    }

    static double viewsize()
    {
        DataItem v;
        host_get_var(L"VIEWSIZE", v);
        return v.real;
    }

    // Live top-level entities of a type on a layer.
    static std::size_t entities_on(const std::wstring &type, const std::wstring &layer)
    {
        return cadhost_entities(type, layer).size();
    }

    // The live TRAVONODE inserts as (number, insertion point), in creation order.
    struct DrawnNode {
        std::string number;
        HostPoint at;
        double scale = 0.0;
    };
    static std::vector<DrawnNode> drawn_nodes()
    {
        std::vector<DrawnNode> out;
        const auto &all = cadhost_drawing().entities;
        for (const HostEntity *e : cadhost_entities(L"INSERT", L"")) {
            const DataItem *block = find_data(e->data, 2);
            if (!block || block->text != L"TRAVONODE")
                continue;
            const HostEntity &attribute = all[static_cast<std::size_t>(e->id)];   // id + 1 at index id
            out.push_back({wide_to_utf8(find_data(attribute.data, 1)->text), find_data(e->data, 10)->point,
                           find_data(e->data, 41)->real});
        }
        return out;
    }

    // The selected job's stored coordinates of nodes 1..n, d per node.
    std::vector<NodeTriple> stored(std::int32_t n, std::int32_t d) const
    {
        return ReadOrigCoorVector(job, 3, d, n);
    }

    std::int32_t stored_glv(int index) const
    {
        std::int32_t glv[101] = {};
        EXPECT_EQ(ReadGlobalVariables(job, 3, glv), 0);
        return glv[index];
    }

    static bool near(const NodeTriple &a, const NodeTriple &b)
    {
        return std::fabs(a[0] - b[0]) < 1e-12 && std::fabs(a[1] - b[1]) < 1e-12 && std::fabs(a[2] - b[2]) < 1e-12;
    }
};
