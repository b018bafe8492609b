// tests/plugin/mesh_tools_fixture.h — the node-tools fixture for the mesh
// generation: a plane job with global axes, outlines drawn as LINEs and
// ARCs, traced and run through as the mesh commands do, the chain from the
// outline to the grid with the division prompts answered, and the measures
// of a grid's elements.
#pragma once

#include "node_tools_fixture.h"

#include <algorithm>
#include <memory>

#include "plugin/tools/boundary_curves.h"
#include "plugin/tools/grid_mapping.h"
#include "plugin/tools/logical_edges.h"

class MeshTools : public NodeTools {
protected:
    static constexpr double kPi = 3.14159265358979323846;

    void SetUp() override
    {
        NodeTools::SetUp();
        select_job(0, 2);
        global_axes(0, 1);
    }

    static void line(double x1, double y1, double x2, double y2)
    {
        host_ent_make(
            {data_text(0, L"LINE"), data_text(8, L"0"), data_point3(10, x1, y1, 0), data_point3(11, x2, y2, 0)});
    }

    static void polygon(const std::vector<std::pair<double, double>> &p)
    {
        for (std::size_t i = 0; i < p.size(); ++i)
            line(p[i].first, p[i].second, p[(i + 1) % p.size()].first, p[(i + 1) % p.size()].second);
    }

    // A counter-clockwise ARC about (x, y) from one angle to the other, degrees.
    static void arc(double x, double y, double r, double from_degrees, double to_degrees)
    {
        host_ent_make({data_text(0, L"ARC"), data_text(8, L"0"), data_point3(10, x, y, 0), data_real(40, r),
                       data_real(50, from_degrees * kPi / 180.0), data_real(51, to_degrees * kPi / 180.0)});
    }

    using Answers = std::vector<std::pair<std::string, std::string>>;

    // The outline around point (the mesh generation's boundary set), run
    // through from its start segment in the orientation; the answers after
    // the click (corner picks, divisions) are queued behind it.
    std::unique_ptr<BoundaryCurve> traced(const std::string &point, int orientation = 1, const Answers &then = {})
    {
        answer("point", {point});
        for (const auto &[kind, word] : then)
            answer(kind, {word});
        std::unique_ptr<BoundaryCurve> c;
        EXPECT_EQ(get_boundary_curve(c, "\nPunkt in Flaeche anklicken", kBoundarySetDrawing), RTNORM) << point;
        if (c)
            reorder_boundary(*c, orientation);
        return c;
    }

    struct Grid {
        int status = RTERROR;
        std::unique_ptr<BoundaryCurve> curve;
        std::vector<NodeTriple> points;
        std::vector<std::int32_t> nodes;
        std::vector<ElementRow> elements;
        std::int32_t point_count = 0, element_count = 0, m = 0, n = 0;
        double factor = -1.0;
    };

    // Corners, edge nodes, divisions (the answers then) and the grid of the
    // area around point, as one area of the mesh commands.
    Grid grid_at(const std::string &point, int orientation = 1, const Answers &then = {})
    {
        Grid g;
        g.curve = traced(point, orientation, then);
        if (!g.curve)
            return g;
        std::int32_t highest = 0;
        const NodeCoorTable table = read_node_blocks(highest, 1);
        BoundaryCurve &c = *g.curve;
        if ((g.status = FindLogicalCorners(c, 4)) != RTNORM || (g.status = find_edge_nodes(c)) != RTNORM ||
            (g.status = check_logical_edges(c)) != RTNORM || (g.status = check_logical_quadrilateral(c)) != RTNORM)
            return g;
        g.m = c.logical_edge[1].point_count;
        g.n = c.logical_edge[2].point_count;
        g.status = CreateHelpelem4NodesIn4Edges(c, g.points, g.nodes, g.elements, g.point_count, g.element_count,
                                                table, g.factor);
        return g;
    }

    static NodeTriple grid_point(const Grid &g, int c, int r)
    {
        return g.points[static_cast<std::size_t>((r - 1) * g.m + c)];
    }

    // The shoelace area of element e (positive counter-clockwise).
    static double signed_area(const std::vector<NodeTriple> &p, const ElementRow &row)
    {
        double a = 0.0;
        for (int k = 0; k < 4; ++k) {
            const NodeTriple &u = p[static_cast<std::size_t>(row[static_cast<std::size_t>(3 + k)])];
            const NodeTriple &v = p[static_cast<std::size_t>(row[static_cast<std::size_t>(3 + (k + 1) % 4)])];
            a += u[0] * v[1] - v[0] * u[1];
        }
        return a / 2.0;
    }

    // The worst |corner angle - 90 degrees| of the elements, in degrees.
    static double worst_angle(const std::vector<NodeTriple> &p, const std::vector<ElementRow> &elements)
    {
        double worst = 0.0;
        for (std::size_t e = 1; e < elements.size(); ++e)
            for (int k = 0; k < 4; ++k) {
                const ElementRow &r = elements[e];
                const NodeTriple &c = p[static_cast<std::size_t>(r[static_cast<std::size_t>(3 + k)])];
                const NodeTriple &a = p[static_cast<std::size_t>(r[static_cast<std::size_t>(3 + (k + 1) % 4)])];
                const NodeTriple &b = p[static_cast<std::size_t>(r[static_cast<std::size_t>(3 + (k + 3) % 4)])];
                const double ux = a[0] - c[0], uy = a[1] - c[1], vx = b[0] - c[0], vy = b[1] - c[1];
                const double angle = std::acos((ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy)));
                worst = std::max(worst, std::fabs(angle - kPi / 2) * 180.0 / kPi);
            }
        return worst;
    }

    static std::vector<std::string> alerts()
    {
        std::vector<std::string> out;
        for (const std::string &l : cadhost_transcript())
            if (l.rfind("alert ", 0) == 0)
                out.push_back(l.substr(6));
        return out;
    }
};
