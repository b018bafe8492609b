// Parts of the cross-section tool called directly: the arc refinement of a
// contour whose area sum is 0, and point numbers beyond the 16-bit range.
#include "plugin_fixture.h"

#include <cmath>
#include <cstdio>

#include "plugin/tools/secto.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

SectionArc quarter_arc(std::int32_t start_point, std::int32_t end_point)
{
    SectionArc a;
    a.radius = 1.0;
    a.start_angle = 0.0;
    a.end_angle = kPi / 2.0;
    a.xs = 1.0;
    a.ys = 0.0;
    a.xe = std::cos(kPi / 2.0);
    a.ye = 1.0;
    a.start_point = start_point;
    a.end_point = end_point;
    return a;
}

} // namespace

using SectionParts = PluginHost;

TEST_F(SectionParts, AnArcOutAndBackEndsItsRefinementWithinTheBound)
{
    // The quarter circle from point 1 to point 2, and the same arc walked
    // back: the chords cancel, so no relative change can settle.
    secto = SectoRun{};
    secto.arcs = {quarter_arc(1, 2), quarter_arc(-1, -2)};
    SectionContour contour;
    contour.n = 2;
    contour.points = {0, 1, 2};
    contour.steps = {ContourStep{}, ContourStep{StepKind::Arc, 0}, ContourStep{StepKind::Arc, 1}};
    ASSERT_EQ(init_divisions(contour), 1);
    const std::int32_t initial = secto.arcs[0].divisions;
    EXPECT_EQ(initial, secto.arcs[1].divisions);
    EXPECT_GE(initial, 3);

    const double sum = contour_area(contour);
    EXPECT_LT(std::fabs(sum), 1e-9);
    EXPECT_GE(secto.arcs[0].divisions, 2 * initial);
    EXPECT_LE(secto.arcs[0].divisions, initial * (1 << 20));   // at most 20 doublings
    secto = SectoRun{};
}

TEST_F(SectionParts, MorePointsThanA16BitNumberHolds)
{
    // A regular polygon of 40000 sides in radius 1: area n/2 sin θ and
    // polar moment n/12 sin θ (2 + cos θ) with θ = 2π/n, half of it about
    // each axis through the centre.
    const int n = 40000;
    const double theta = 2.0 * kPi / n;
    const std::string in = tmp + "/polygon.txt";
    const std::string out = tmp + "/polygon.out";
    {
        std::FILE *f = std::fopen(in.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int k = 0; k < n; ++k) {
            const double a = 2.0 * kPi * k / n, b = 2.0 * kPi * (k + 1) / n;
            std::fprintf(f,
                         "#\r\n((-1 . <Entity name: 1>) (0 . \"LINE\") (8 . \"0\") (10 %.17g %.17g 0.0) "
                         "(11 %.17g %.17g 0.0))\r\n",
                         std::cos(a), std::sin(a), std::cos(b), std::sin(b));
        }
        std::fclose(f);
    }
    ASSERT_EQ(secto_main(in, out), 0);
    EXPECT_TRUE(has_line("box owner 0 flags 0x40 \"secto\" 0 Loecher gefunden."));
    std::vector<double> v;
    std::FILE *f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    double x;
    while (std::fscanf(f, "%lf", &x) == 1)
        v.push_back(x);
    std::fclose(f);
    ASSERT_EQ(v.size(), 39u);
    const double polar = n / 12.0 * std::sin(theta) * (2.0 + std::cos(theta));
    EXPECT_NEAR(v[0], n / 2.0 * std::sin(theta), 1e-6);
    EXPECT_NEAR(v[9], polar / 2, 1e-6);
    EXPECT_NEAR(v[10], polar / 2, 1e-6);
    EXPECT_NEAR(v[3], 0.0, 1e-6);
    EXPECT_NEAR(v[4], 0.0, 1e-6);
}
