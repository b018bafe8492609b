// View axes: the transform in both directions, the axis points typed as
// coordinates or nodes, and the axes command's prompts, refusals and
// defaults.
#include "node_tools_fixture.h"

#include "plugin/frame/model_files.h"

namespace {

const char *const kKindPrompt = "prompt \\nArt des Koordinatensystems (G=global, L=lokal) <";

} // namespace

TEST_F(NodeTools, TransformOfTheSixGlobalPairsAndBack)
{
    // The third view coordinate is the remaining model axis with its own sign.
    const double model[3] = {1, 2, 3};
    const struct {
        int right, up;
        NodeTriple view;
    } cases[] = {{0, 1, {1, 2, 3}}, {0, 2, {1, 3, 2}}, {1, 0, {2, 1, 3}},
                 {1, 2, {2, 3, 1}}, {2, 0, {3, 1, 2}}, {2, 1, {3, 2, 1}}};
    for (const auto &c : cases) {
        global_axes(c.right, c.up);
        const ViewAxes &a = plugin_state.view_axes;
        NodeTriple view{}, back{};
        ASSERT_EQ(transform_point(a.origin.data(), a.x_axis_point.data(), a.plane_point.data(), model, view.data(), 1),
                  0);
        EXPECT_TRUE(near(view, c.view)) << a.right_axis << a.up_axis;
        ASSERT_EQ(transform_point(a.origin.data(), a.x_axis_point.data(), a.plane_point.data(), view.data(),
                                  back.data(), 2),
                  0);
        EXPECT_TRUE(near(back, NodeTriple{1, 2, 3})) << a.right_axis << a.up_axis;
    }
}

TEST_F(NodeTools, TransformOfLocalAxesAndDegeneratePoints)
{
    // Plane, origin "0,0", x' "0,1": the plane point is (-1, 0, 0).
    const double origin[3] = {0, 0, 0}, x_point[3] = {0, 1, 0};
    double plane[3];
    perpendicular_point(origin, x_point, plane);
    EXPECT_TRUE(near({plane[0], plane[1], plane[2]}, {-1, 0, 0}));
    local_axes({0, 0, 0}, {0, 1, 0}, {plane[0], plane[1], plane[2]});
    const double model[3] = {0, 1, 0};
    NodeTriple view{};
    ASSERT_EQ(transform_point(origin, x_point, plane, model, view.data(), 1), 0);
    EXPECT_TRUE(near(view, {1, 0, 0}));
    // Shifted and turned: view (1, 2, 5) of origin (10, 0, 0), x' along y, plane point along -x.
    const double o2[3] = {10, 0, 0}, x2[3] = {10, 3, 0}, p2[3] = {7, 0, 0}, v2[3] = {1, 2, 5};
    NodeTriple m2{};
    ASSERT_EQ(transform_point(o2, x2, p2, v2, m2.data(), 2), 0);
    EXPECT_TRUE(near(m2, {8, 1, 5}));
    // Points that span no plane: 1, the output untouched.
    const double same[3] = {10, 0, 0}, on_line[3] = {10, 6, 0};
    NodeTriple untouched{7, 7, 7};
    EXPECT_EQ(transform_point(o2, same, p2, v2, untouched.data(), 1), 1);
    EXPECT_EQ(transform_point(o2, x2, on_line, v2, untouched.data(), 1), 1);
    EXPECT_TRUE(near(untouched, {7, 7, 7}));
    // The point helpers.
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {-3, 0, 0}, d[3] = {1, 0.01, 0}, e[3] = {0, 0, 9e-6};
    EXPECT_EQ(collinear_points(a, b, c), 1);
    EXPECT_EQ(collinear_points(a, b, d), 0);
    EXPECT_EQ(same_point(a, e), 1);
    EXPECT_EQ(same_point(a, d), 0);
}

TEST_F(NodeTools, AxisPointsAsCoordinatesOrNodes)
{
    select_job(0, 3);
    ASSERT_EQ(WriteOneCoor(job, 3, 3, 0, 3, {4, 5, 6}), 0);
    ASSERT_EQ(write_gl1(job, 5, 3), 0);   // nodes 1, 2, 4, 5 have no coordinates
    const struct {
        const char *text;
        std::int32_t d;
        int result;
        NodeTriple point;
    } cases[] = {
        {"1,2", 2, 0, {1, 2, 0}},     {"1,2,3", 3, 0, {1, 2, 3}},  {"1,2", 3, 1, {}},
        {"1,2,3", 2, 1, {}},          {"1, 2", 2, 0, {1, 2, 0}},   {"1;2", 2, 1, {}},
        {"1,,2", 3, 1, {}},           {"1,nan", 2, 1, {}},         {"inf,0", 2, 1, {}},
        {"-inf,0", 2, 1, {}},         {"1e20,0", 2, 1, {}},        {"-1e30,0", 2, 0, {-1e30, 0, 0}},
        {"N3", 3, 0, {4, 5, 6}},      {"n3", 3, 0, {4, 5, 6}},     {"N 3", 3, 0, {4, 5, 6}},
        {"N2", 3, 2, {}},             {"N10", 3, 2, {}},           {"N0", 3, 2, {}},
        {"N-3", 3, 2, {}},            {"N4294967299", 3, 2, {}},   {"Nx", 3, 1, {}},
        {"N", 3, 1, {}},          {"N3", 2, 2, {}},   // the file holds three values per node
    };
    for (const auto &c : cases) {
        double p[3] = {9, 9, 9};
        EXPECT_EQ(parse_axis_point(c.text, p, job, c.d), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_TRUE(near({p[0], p[1], p[2]}, c.point)) << c.text;
        }
    }
}

TEST_F(NodeTools, GlobalAxesPrompts)
{
    // Spatial: "X" is refused, "x" taken; up defaults to the successor.
    select_job(0, 3);
    answer("enter");
    answer("text", {"X"});
    answer("text", {"y"});
    answer("text", {"y"});   // the right axis again
    answer("enter");         // z
    ASSERT_EQ(call(4), RTNORM);
    EXPECT_EQ(count_prefix("alert Falsche Eingabe"), 2u);
    EXPECT_TRUE(has_line(std::string(kKindPrompt) + "G>"));
    EXPECT_TRUE(has_line("prompt Welche Achse weist nach rechts (x oder y oder z) ? <x>"));
    EXPECT_TRUE(has_line("prompt Welche Achse weist nach oben (x oder z) ? <z>"));
    EXPECT_TRUE(has_line("result void"));
    const ViewAxes &a = plugin_state.view_axes;
    EXPECT_EQ(a.kind, "G");
    EXPECT_EQ(a.right_axis + a.up_axis, "yz");
    EXPECT_TRUE(near(a.x_axis_point, {0, 1, 0}) && near(a.plane_point, {0, 0, 1}) && near(a.origin, {0, 0, 0}));
    // The next run offers the kept axes.
    cadhost_clear_transcript();
    answer("enter");
    answer("enter");
    answer("enter");
    ASSERT_EQ(call(4), RTNORM);
    EXPECT_TRUE(has_line("prompt Welche Achse weist nach rechts (x oder y oder z) ? <y>"));
    EXPECT_TRUE(has_line("prompt Welche Achse weist nach oben (x oder z) ? <z>"));
    // Right z keeps no up axis equal to it: the kept up "z" gives way to the successor x.
    cadhost_clear_transcript();
    answer("enter");
    answer("text", {"z"});
    answer("enter");
    ASSERT_EQ(call(4), RTNORM);
    EXPECT_TRUE(has_line("prompt Welche Achse weist nach oben (x oder y) ? <x>"));
    EXPECT_EQ(a.right_axis + a.up_axis, "zx");

    // Plane: "X" is accepted, and so is "Y" (up the other axis).
    for (const char *answer_text : {"X", "Y"}) {
        select_job(0, 2);
        answer("text", {"g"});
        answer("text", {answer_text});
        ASSERT_EQ(call(4), RTNORM) << answer_text;
        EXPECT_TRUE(has_line("prompt Welche Achse weist nach rechts (x oder y) ? <x>"));
        EXPECT_EQ(count_prefix("alert"), 0u);
    }
    EXPECT_EQ(a.right_axis + a.up_axis, "yx");
    EXPECT_TRUE(near(a.x_axis_point, {0, 1, 0}) && near(a.plane_point, {1, 0, 0}));
    // Axisymmetric: r or z.
    select_job(0, 1);
    answer("enter");
    answer("text", {"x"});
    answer("text", {"Z"});
    ASSERT_EQ(call(4), RTNORM);
    EXPECT_TRUE(has_line("prompt Welche Achse weist nach rechts (r oder z) ? <r>"));
    EXPECT_EQ(count_prefix("alert Falsche Eingabe"), 1u);
    EXPECT_EQ(a.right_axis + a.up_axis, "zr");
}

TEST_F(NodeTools, LocalAxesPromptsAndRefusals)
{
    select_job(0, 3);
    ASSERT_EQ(WriteOneCoor(job, 3, 3, 0, 2, {2, 0, 0}), 0);
    ASSERT_EQ(write_gl1(job, 2, 3), 0);
    answer("text", {"L"});
    answer("text", {"N10"});      // above GLV[1]
    answer("text", {"N0"});
    answer("text", {"1,2"});      // two values in a spatial job
    answer("enter");              // 0,0,0
    answer("text", {"0,0,0"});    // the origin again
    answer("text", {"N2"});       // (2, 0, 0)
    answer("text", {"0,0,0"});    // the origin
    answer("text", {"2,0,0"});    // the x' point
    answer("text", {"-5,0,0"});   // on the line, beyond the origin
    answer("text", {"1,1,0"});
    ASSERT_EQ(call(4), RTNORM);
    const std::vector<std::string> alerts = [&] {
        std::vector<std::string> out;
        for (const std::string &l : lines())
            if (l.rfind("alert ", 0) == 0)
                out.push_back(l);
        return out;
    }();
    EXPECT_EQ(alerts, (std::vector<std::string>{"alert ungueltiger Knoten", "alert ungueltiger Knoten",
                                                "alert Falsche Eingabe",
                                                "alert Ungueltiger Punkt, gleich wie Ursprung des lokalen Systems",
                                                "alert Ungueltiger Punkt, gleich wie Ursprung des lokalen Systems",
                                                "alert Ungueltiger Punkt, gleich wie Punkt auf x'-Achse",
                                                "alert Ungueltiger Punkt, 3 eingegebene Punkte liegen auf Linie"}));
    EXPECT_TRUE(has_line("prompt Ursprung des lokalen Systems (x,y,z oder zB. N10 fuer Knoten 10) ? <0,0,0>"));
    EXPECT_TRUE(has_line("prompt Punkt auf lokaler x'-Achse (x,y,z oder zB. N11 fuer Knoten 11) ? <1,0,0>"));
    EXPECT_TRUE(has_line("prompt Punkt in pos. x'y'-Ebene (x,y,z oder zB. N12 fuer Knoten 12) ? <0,1,0>"));
    const ViewAxes &a = plugin_state.view_axes;
    EXPECT_EQ(a.kind, "L");
    EXPECT_EQ(a.right_axis + a.up_axis, "");
    EXPECT_TRUE(near(a.x_axis_point, {2, 0, 0}) && near(a.plane_point, {1, 1, 0}));
    // The kept points are the next defaults, written "%f".
    cadhost_clear_transcript();
    for (int k = 0; k < 4; ++k)
        answer("enter");
    ASSERT_EQ(call(4), RTNORM);
    EXPECT_TRUE(has_line(std::string(kKindPrompt) + "L>"));
    EXPECT_TRUE(has_line(
        "prompt Punkt auf lokaler x'-Achse (x,y,z oder zB. N11 fuer Knoten 11) ? <2.000000,0.000000,0.000000>"));

    // Plane: two prompts; the plane point is the x' point turned left.
    select_job(0, 2);
    answer("text", {"l"});
    answer("text", {"1,1"});
    answer("text", {"1,1"});   // the origin again
    answer("text", {"1,3"});
    ASSERT_EQ(call(4), RTNORM);
    EXPECT_TRUE(has_line("prompt Ursprung des lokalen Systems (x,y oder zB. N10 fuer Knoten 10) ? <0,0>"));
    EXPECT_TRUE(has_line("prompt Punkt auf lokaler x'-Achse (x,y oder zB. N11 fuer Knoten 11) ? <1,0>"));
    EXPECT_EQ(count_prefix("prompt Punkt in pos."), 0u);
    EXPECT_TRUE(near(a.plane_point, {0, 1, 0}));
    // Axisymmetric names its coordinates r,s.
    select_job(0, 1);
    answer("text", {"L"});
    answer("enter");
    answer("enter");
    ASSERT_EQ(call(4), RTNORM);
    EXPECT_TRUE(has_line("prompt Ursprung des lokalen Systems (r,s oder zB. N10 fuer Knoten 10) ? <0,0>"));
}

TEST_F(NodeTools, EscapeLeavesTheAxesUnsetAndTheNextCommandAsksAgain)
{
    select_job(0, 3);
    global_axes(0, 1);
    answer("text", {"Q"});
    answer("esc");
    EXPECT_EQ(call(4), RTCAN);
    EXPECT_TRUE(has_line("alert Falsche Eingabe"));
    EXPECT_EQ(plugin_state.view_axes.kind, "");
    EXPECT_FALSE(has_line("result void"));
    // A drawing command asks for them before anything else.
    cadhost_clear_transcript();
    answer("esc");
    EXPECT_EQ(call(14), RTCAN);
    std::vector<std::string> prompts;
    for (const std::string &l : lines())
        if (l.rfind("prompt ", 0) == 0)
            prompts.push_back(l);
    EXPECT_EQ(prompts, std::vector<std::string>{std::string(kKindPrompt) + "G>"});
    EXPECT_EQ(plugin_state.view_axes.kind, "");
}
