// The cross-section tool as cadhost-run drives it from LISP: the file names
// in the symbols "sectoinputfile" and "sectooutputfile", the entity records
// of the input, the 39 lines of the output read back against the closed
// forms of the sections, and every input and contour error ending with
// "not ok", -1 to LISP and no output file.
#include "script_run.h"

#include <cmath>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRatio = 1.228813559322034;   // the drawing window's width to height

struct Pt {
    double x, y;
};

// A real as a LISP data list prints it: always with a dot.
std::string real(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    std::string s = b;
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

// The data list of an entity as the outside LISP routine prints it.
std::string entity(const std::string &kind, const std::string &layer, const std::string &groups)
{
    return "((-1 . <Entity name: 7ff60a3c1e80>) (0 . \"" + kind +
           "\") (330 . <Entity name: 7ff60a3bf9f0>) (5 . \"24B\") (100 . \"AcDbEntity\") (67 . 0) (410 . \"Model\") "
           "(8 . \"" +
           layer + "\") " + groups + ")";
}

std::string line(Pt a, Pt b, const std::string &layer = "0")
{
    return entity("LINE", layer,
                  "(100 . \"AcDbLine\") (10 " + real(a.x) + " " + real(a.y) + " 0.0) (11 " + real(b.x) + " " +
                      real(b.y) + " 0.0) (210 0.0 0.0 1.0)");
}

std::string arc_groups(Pt c, double r)
{
    return "(100 . \"AcDbCircle\") (10 " + real(c.x) + " " + real(c.y) + " 0.0) (40 . " + real(r) +
           ") (210 0.0 0.0 1.0)";
}

std::string arc(Pt c, double r, double start, double end, const std::string &layer = "0")
{
    return entity("ARC", layer,
                  arc_groups(c, r) + " (100 . \"AcDbArc\") (50 . " + real(start) + ") (51 . " + real(end) + ")");
}

std::string circle(Pt c, double r, const std::string &layer = "0")
{
    return entity("CIRCLE", layer, arc_groups(c, r));
}

// The closed outline through the points, one LINE each.
std::vector<std::string> polygon(const std::vector<Pt> &p)
{
    std::vector<std::string> out;
    for (std::size_t k = 0; k < p.size(); ++k)
        out.push_back(line(p[k], p[(k + 1) % p.size()]));
    return out;
}

std::vector<Pt> reversed(std::vector<Pt> p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The input file: each record after a '#' and the writer's CR LF.
std::string records(const std::vector<std::string> &r)
{
    std::string text;
    for (const std::string &s : r)
        text += "#\r\n" + s + "\r\n";
    return text;
}

std::vector<std::string> percent_f(const std::vector<double> &values)
{
    std::vector<std::string> out;
    for (double v : values) {
        char b[64];
        std::snprintf(b, sizeof b, "%f", v);
        out.push_back(b);
    }
    return out;
}

const std::vector<Pt> kRectangle = {{1, 1}, {1, 3}, {5, 3}, {5, 1}};   // clockwise
const std::vector<Pt> kSquare = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
const std::vector<Pt> kISection = {{0, 0},   {10, 0},  {10, 1}, {5.5, 1}, {5.5, 11}, {10, 11},
                                   {10, 12}, {0, 12},  {0, 11}, {4.5, 11}, {4.5, 1}, {0, 1}};

const std::string kNoHoles = "box owner 0 flags 0x40 \"secto\" 0 Loecher gefunden.";
const std::string kOneHole = "box owner 0 flags 0x40 \"secto\" 1 Loecher gefunden.";

} // namespace

class SectionToolRun : public ScriptedRun {
protected:
    struct Call {
        std::vector<std::string> transcript;   // the lines of its call
        std::vector<std::string> output;       // the output file's lines
        bool written = false;                  // the output file exists
        std::string out_path;
    };

    // One cadhost-run of one call per input text, in order; each call reads
    // in_<k>.txt and writes out_<k>.txt.
    std::vector<Call> run_sections(const std::vector<std::string> &inputs)
    {
        std::string script;
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const std::string in = tmp + "/in_" + std::to_string(k) + ".txt";
            std::ofstream(in, std::ios::binary) << inputs[k];
            script += "setsym sectoinputfile text " + in + "\nsetsym sectooutputfile text " + tmp + "/out_" +
                      std::to_string(k) + ".txt\ncall secto\n";
        }
        const Result r = run(script);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<Call> calls;
        for (std::size_t k = 0; k < inputs.size(); ++k)
            calls.push_back(call_of(r, static_cast<int>(k) + 1, tmp + "/out_" + std::to_string(k) + ".txt"));
        return calls;
    }

    static Call call_of(const Result &r, int nth, const std::string &out)
    {
        Call c;
        c.transcript = step_lines(r.transcript, "call secto", nth);
        c.out_path = out;
        c.written = fs::exists(out);
        if (c.written) {
            c.output = split_lines(slurp(out));
            if (!c.output.empty() && c.output.back().empty())
                c.output.pop_back();
        }
        return c;
    }

    Call run_section(const std::string &input)
    {
        return run_sections({input})[0];
    }

    // Line n (1-based) of the output as a number.
    static double value(const Call &c, int n)
    {
        EXPECT_EQ(c.output.size(), 39u);
        return c.output.size() >= static_cast<std::size_t>(n) ? std::strtod(c.output[n - 1].c_str(), nullptr) : NAN;
    }

    static void expect_ok(const Call &c, const std::string &box)
    {
        EXPECT_EQ(c.transcript, (std::vector<std::string>{"message 5", "docmgr before", box, "alert ok",
                                                          "docmgr query yes", "result int 0", "returned 0",
                                                          "status 5100"}));
        EXPECT_EQ(c.output.size(), 39u);
    }

    // The failure's message line (an alert or a box), "not ok", -1 to LISP,
    // and no output file.
    static void expect_failure(const Call &c, const std::string &message_line)
    {
        EXPECT_EQ(c.transcript, (std::vector<std::string>{"message 5", "docmgr before", message_line,
                                                          "alert not ok", "docmgr query yes", "result int -1",
                                                          "returned 0", "status 5100"}));
        EXPECT_FALSE(c.written) << c.out_path;
    }
};

TEST_F(SectionToolRun, RectangleDrawnEitherWay)
{
    const std::vector<Call> c = run_sections({records(polygon(kRectangle)), records(polygon(reversed(kRectangle)))});
    // b = 4 along x, h = 2 along y, corners (1,1) and (5,3).
    const double a = 8, ix = 4.0 * 8.0 / 12.0, iy = 2.0 * 64.0 / 12.0;
    const double half_height = 6.0 / kRatio / 2.0;   // window 6 wide after the tenths
    const double shrink = 9.0 / 200.0 * 6.0;
    const std::vector<std::string> expected = percent_f({
        a, a * 2, a * 3, 3, 2,                                  // A, Sx, Sy, centroid
        2, 2, 1, 1,                                             // e left, right, bottom, top
        ix, iy, 0,                                              // Ix, Iy, Ixy
        ix / 1, ix / 1, iy / 2, iy / 2,                         // Wx top, bottom, Wy left, right
        std::sqrt(ix / a), std::sqrt(iy / a),                   // ix, iy
        -90,                                                    // the major axis along y
        iy, ix, std::sqrt(iy / a), std::sqrt(ix / a),           // I1, I2, i1, i2
        iy / 2, iy / 2, ix / 1, ix / 1,                         // W1 top, bottom, W2 left, right
        1, 1, 2, 2,                                             // ξ max, |ξ min|, η max, |η min|
        -0.5, 5.5, 1.5 - half_height, 1.5 + half_height,        // window
        3, 1.5 - half_height + shrink, 5.5 - shrink, 2,         // (xc, bottom), (right, yc)
    });
    for (const Call &k : c) {
        expect_ok(k, kNoHoles);
        EXPECT_EQ(k.output, expected);
    }
    EXPECT_EQ(expected[33], "-0.941379");
    EXPECT_EQ(expected[36], "-0.671379");
}

TEST_F(SectionToolRun, TriangleAndRunsInARowAreIndependent)
{
    const std::string triangle = records(polygon({{0, 0}, {0, 3}, {6, 0}}));
    const std::vector<Call> c = run_sections({records(polygon(kRectangle)), triangle, records(polygon(kRectangle))});
    const Call &t = c[1];
    expect_ok(t, kNoHoles);
    // b = 6, h = 3, the right angle at the origin.
    const double b = 6, h = 3;
    const double ix = b * h * h * h / 36, iy = h * b * b * b / 36, ixy = -b * b * h * h / 72;
    EXPECT_NEAR(value(t, 1), b * h / 2, 1e-6);
    EXPECT_NEAR(value(t, 4), 2, 1e-6);
    EXPECT_NEAR(value(t, 5), 1, 1e-6);
    EXPECT_NEAR(value(t, 10), ix, 1e-6);
    EXPECT_NEAR(value(t, 11), iy, 1e-6);
    EXPECT_NEAR(value(t, 12), ixy, 1e-6);
    const double o = (ix + iy) / 2, r = std::hypot((ix - iy) / 2, ixy);
    EXPECT_NEAR(value(t, 20), o + r, 1e-6);
    EXPECT_NEAR(value(t, 21), o - r, 1e-6);
    EXPECT_EQ(t.output[18], "73.154966");
    // I1 is the moment about the axis at φ: Ix cos²φ + Iy sin²φ - Ixy sin 2φ.
    const double phi = value(t, 19) * kPi / 180;
    EXPECT_NEAR(ix * std::cos(phi) * std::cos(phi) + iy * std::sin(phi) * std::sin(phi) - ixy * std::sin(2 * phi),
                o + r, 1e-5);
    // The rectangle before and after gives the same file: nothing is kept.
    EXPECT_EQ(c[0].output, c[2].output);
    EXPECT_EQ(c[0].output[0], "8.000000");
}

TEST_F(SectionToolRun, ISectionDrawnEitherWay)
{
    const std::vector<Call> c = run_sections({records(polygon(kISection)), records(polygon(reversed(kISection)))});
    const double width = 14.4 * kRatio;   // the window keeps the height -1.2 .. 13.2
    const double shrink = 9.0 / 200.0 * width;
    for (const Call &k : c) {
        expect_ok(k, kNoHoles);
        const std::vector<std::pair<int, double>> expected = {
            {1, 30},
            {2, 180},
            {3, 150},
            {4, 5},
            {5, 6},
            {10, (10 * 12 * 12 * 12 - 9 * 10 * 10 * 10) / 12.0},
            {11, (2 * 10 * 10 * 10 + 10) / 12.0},
            {12, 0},
            {13, 690.0 / 6},
            {14, 690.0 / 6},
            {15, 167.5 / 5},
            {16, 167.5 / 5},
            {19, 0},
            {20, 690},
            {21, 167.5},
            {32, 5 - width / 2},
            {33, 5 + width / 2},
            {34, -1.2},
            {35, 13.2},
            {36, 5 + width / 2 - shrink},
            {37, 6},
            {38, 5},
            {39, 13.2 - shrink},
        };
        for (const auto &[n, v] : expected)
            EXPECT_NEAR(value(k, n), v, 1e-6) << "line " << n;
        EXPECT_EQ(k.output[31], "-3.847458");
        EXPECT_EQ(k.output[35], "13.051186");
        EXPECT_EQ(k.output[38], "12.403729");
    }
    EXPECT_EQ(c[0].output, c[1].output);
}

TEST_F(SectionToolRun, HollowRectangleWithTheHoleDrawnEitherWay)
{
    const std::vector<Pt> outer = {{0, 0}, {0, 4}, {6, 4}, {6, 0}};
    const std::vector<Pt> hole = {{1, 1}, {1, 3}, {5, 3}, {5, 1}};
    const std::vector<Call> c = run_sections(
        {records(polygon(outer) + polygon(hole)), records(polygon(reversed(hole)) + polygon(outer))});
    for (const Call &k : c) {
        expect_ok(k, kOneHole);
        EXPECT_NEAR(value(k, 1), 24 - 8, 1e-6);
        EXPECT_NEAR(value(k, 4), 3, 1e-6);
        EXPECT_NEAR(value(k, 5), 2, 1e-6);
        EXPECT_NEAR(value(k, 10), (6 * 64 - 4 * 8) / 12.0, 1e-6);
        EXPECT_NEAR(value(k, 11), (4 * 216 - 2 * 64) / 12.0, 1e-6);
        EXPECT_EQ(k.output[9], "29.333333");
        EXPECT_EQ(k.output[10], "61.333333");
        // The fibre distances are the outer contour's.
        EXPECT_NEAR(value(k, 6), 3, 1e-6);
        EXPECT_NEAR(value(k, 9), 2, 1e-6);
    }
    EXPECT_EQ(c[0].output, c[1].output);
}

TEST_F(SectionToolRun, SquareHasEveryAxisPrincipal)
{
    const Call c = run_section(records(polygon(kSquare)));
    expect_ok(c, kNoHoles);
    const double i = 4.0 * 64 / 12;
    EXPECT_EQ(std::vector<std::string>(c.output.begin() + 9, c.output.begin() + 12), percent_f({i, i, 0}));
    EXPECT_EQ(c.output[11], "0.000000");   // exactly 0, not -0
    EXPECT_EQ(c.output[18], "999999.000000");
    // Lines 20 to 31 as for the axes x and y; no axis ends.
    const double r = std::sqrt(i / 16);
    EXPECT_EQ(std::vector<std::string>(c.output.begin() + 19, c.output.begin() + 31),
              percent_f({i, i, r, r, i / 2, i / 2, i / 2, i / 2, 2, 2, 2, 2}));
    EXPECT_EQ(std::vector<std::string>(c.output.begin() + 35, c.output.end()), percent_f({0, 0, 0, 0}));
}

TEST_F(SectionToolRun, CircleAndTube)
{
    const std::vector<Call> c =
        run_sections({records({circle({0, 0}, 1)}), records({circle({0, 0}, 2), circle({0, 0}, 1)})});
    const Call &disc = c[0];
    expect_ok(disc, kNoHoles);
    // Chords: 24, 24 and 49 divisions doubled four times, 1552 in all.
    const std::vector<std::pair<int, std::string>> lines = {
        {1, "3.141584"},  {6, "1.000000"},  {7, "1.000000"},  {8, "1.000000"},   {9, "1.000000"},
        {10, "0.785394"}, {11, "0.785394"}, {13, "0.785394"}, {14, "0.785394"},  {15, "0.785394"},
        {16, "0.785394"}, {17, "0.499999"}, {18, "0.499999"}, {20, "0.785394"},  {21, "0.785394"},
        {22, "0.499999"}, {23, "0.499999"}, {24, "0.785394"}, {25, "0.785394"},  {26, "0.785394"},
        {27, "0.785394"}, {28, "1.000000"}, {29, "1.000000"}, {30, "1.000000"},  {31, "1.000000"},
        {32, "-1.474576"}, {33, "1.474576"}, {34, "-1.200000"}, {35, "1.200000"},
    };
    ASSERT_EQ(disc.output.size(), 39u);
    for (const auto &[n, text] : lines)
        EXPECT_EQ(disc.output[n - 1], text) << "line " << n;
    for (int n : {2, 3, 4, 5, 12})
        EXPECT_NEAR(value(disc, n), 0, 1e-6) << "line " << n;
    // Ix and Iy agree within 1e-7: 45° (or -45°) unless Ixy came out exactly 0.
    const std::vector<std::string> tail(disc.output.begin() + 35, disc.output.end());
    const std::string &phi = disc.output[18];
    if (phi == "45.000000")
        EXPECT_EQ(tail, (std::vector<std::string>{"1.067288", "1.067288", "-1.067288", "1.067288"}));
    else if (phi == "-45.000000")
        EXPECT_EQ(tail, (std::vector<std::string>{"1.067288", "-1.067288", "1.067288", "1.067288"}));
    else
        EXPECT_EQ(tail, percent_f({0, 0, 0, 0})) << phi;
    EXPECT_TRUE(phi == "45.000000" || phi == "-45.000000" || phi == "999999.000000") << phi;
    EXPECT_NEAR(value(disc, 1) / kPi, 1, 1e-5);
    EXPECT_NEAR(value(disc, 10) / (kPi / 4), 1, 1e-5);
    EXPECT_NEAR(value(disc, 11) / (kPi / 4), 1, 1e-5);
    EXPECT_NEAR((value(disc, 10) + value(disc, 11)) / (kPi / 2), 1, 1e-5);   // the polar moment

    const Call &tube = c[1];
    expect_ok(tube, kOneHole);
    EXPECT_NEAR(value(tube, 1) / (3 * kPi), 1, 1e-5);
    EXPECT_NEAR(value(tube, 10) / (15 * kPi / 4), 1, 1e-5);
    EXPECT_NEAR(value(tube, 11) / (15 * kPi / 4), 1, 1e-5);
    EXPECT_NEAR((value(tube, 10) + value(tube, 11)) / (15 * kPi / 2), 1, 1e-5);
}

TEST_F(SectionToolRun, SquareWithACircularHoleLosesTheCirclesOwnValues)
{
    const std::vector<Call> c =
        run_sections({records(polygon(kSquare) + std::vector<std::string>{circle({2, 2}, 1)}),
                      records({circle({2, 2}, 1)})});
    expect_ok(c[0], kOneHole);
    expect_ok(c[1], kNoHoles);
    const double i = 4.0 * 64 / 12;
    EXPECT_NEAR(value(c[0], 1), 16 - value(c[1], 1), 2e-6);
    EXPECT_NEAR(value(c[0], 10), i - value(c[1], 10), 2e-6);
    EXPECT_NEAR(value(c[0], 11), i - value(c[1], 11), 2e-6);
    EXPECT_NEAR(value(c[0], 4), 2, 1e-6);
    EXPECT_NEAR(value(c[0], 5), 2, 1e-6);
}

TEST_F(SectionToolRun, KindsComeFromTheEntityTypeGroupAlone)
{
    // A half disc of radius 2 (its diameter on x = 0, in two lines) with a hole of radius
    // 0.5, on layers whose names hold other kinds' words; polylines, a text
    // naming the kinds and empty records in between.
    const std::string lwpolyline = entity(
        "LWPOLYLINE", "0",
        "(100 . \"AcDbPolyline\") (90 . 4) (70 . 1) (43 . 0.0) (38 . 0.0) (39 . 0.0) (10 0.0 0.0) (40 . 0.0) "
        "(41 . 0.0) (42 . 0.0) (91 . 0) (10 9.0 0.0) (40 . 0.0) (41 . 0.0) (42 . 0.0) (91 . 0) (10 9.0 9.0) "
        "(40 . 0.0) (41 . 0.0) (42 . 0.0) (91 . 0) (10 0.0 9.0) (210 0.0 0.0 1.0)");
    const std::string polyline = entity("POLYLINE", "0", "(100 . \"AcDb2dPolyline\") (66 . 1) (10 0.0 0.0 0.0) (70 . 1)");
    const std::string text = entity("TEXT", "LINE", "(10 0.0 0.0 0.0) (40 . 1.0) (1 . \"LINE ARC CIRCLE\")");
    const std::string input = "##\r\n" + line({0, 2}, {0, 0}, "MYPOLYLINES") + "\r\n#\r\n#\r\n" +
                              line({0, 0}, {0, -2}, "MYPOLYLINES") + "\r\n#\r\n" +
                              arc({0, 0}, 2, 1.5 * kPi, 0.5 * kPi, "OUTLINE") + "\r\n#\r\n" + lwpolyline +
                              "\r\n#\r\n" + polyline + "\r\n#\r\n" + text + "\r\n#\r\n" +
                              circle({1, 0}, 0.5, "ARCS") + "\r\n#";
    const std::vector<Call> c = run_sections({input, records({lwpolyline, polyline})});
    expect_ok(c[0], kOneHole);
    EXPECT_NEAR(value(c[0], 1) / (2 * kPi - kPi / 4), 1, 1e-5);
    // Polylines alone give no segment, so no section.
    expect_failure(c[1], "alert area of section is not positive (set_section_values)");
}

TEST_F(SectionToolRun, OpenContoursAndBranches)
{
    // The rectangle's last side ends short of its start by 2e-5 or 5e-6 of
    // the extent 4; the tolerance is 1e-5 of it.
    auto with_gap = [](double gap) {
        return records({line({1, 1}, {5, 1}), line({5, 1}, {5, 3}), line({5, 3}, {1, 3}), line({1, 3}, {1, 1 + gap})});
    };
    const std::vector<Call> c = run_sections({
        with_gap(2e-5 * 4),
        with_gap(5e-6 * 4),
        records(polygon(kRectangle) + std::vector<std::string>{line({1, 1}, {0, 0})}),
        records({line({1, 0}, {-1, 0}), arc({0, 0}, 1, 0, kPi)}),
        records(polygon({{0, 0}, {1, 1}, {2, 2}})),
    });
    expect_failure(c[0], "box owner 0 flags 0x10 \"secto\" Kontur nicht geschlossen !\\nx:1.000000  "
                         "y:1.000000\\ntol:0.000040\\n");
    expect_ok(c[1], kNoHoles);
    EXPECT_NEAR(value(c[1], 1), 8, 1e-4);
    expect_failure(c[2], "alert Verzweigungspunkt in  Geometrie");
    // A line and an arc between the same two points: one neighbour each.
    expect_failure(c[3], "box owner 0 flags 0x10 \"secto\" Kontur nicht geschlossen !\\nx:1.000000  "
                         "y:0.000000\\ntol:0.000020\\n");
    // Three collinear points as a closed contour enclose nothing.
    expect_failure(c[4], "alert area of section is not positive (set_section_values)");
}

TEST_F(SectionToolRun, RecordErrors)
{
    // An arc of 13 data groups and 8 more; a line with a group of 100
    // characters, and one of 99 that is still read.
    std::string arc21 = arc({0, 0}, 1, 0, kPi);
    arc21.insert(arc21.size() - 1, " (62 . 1) (62 . 1) (62 . 1) (62 . 1) (62 . 1) (62 . 1) (62 . 1) (62 . 1)");
    std::string arc20 = arc({0, 0}, 1, 0, kPi);
    arc20.insert(arc20.size() - 1, " (62 . 1) (62 . 1) (62 . 1) (62 . 1) (62 . 1) (62 . 1) (62 . 1)");
    auto with_group = [](std::size_t n) {
        std::string l = line({1, 1}, {1, 3});
        l.insert(l.size() - 1, " (1 . \"" + std::string(n - 6, 'x') + "\")");   // n characters inside
        return records({line({1, 3}, {5, 3}), line({5, 3}, {5, 1}), line({5, 1}, {1, 1}), l});
    };
    const std::vector<Call> c = run_sections({
        records({arc21, line({-1, 0}, {0, 0}), line({0, 0}, {1, 0})}),
        records({arc20, line({-1, 0}, {0, 0}), line({0, 0}, {1, 0})}),
        with_group(100),
        with_group(99),
        records(polygon(kSquare)) + "#\r\n((-1 . <Entity name: 7ff60a3c1e80>) (0 . \"CIRCLE\"",
        records({line({0, 0}, {4, 0}), "((-1 . <Entity name: 1>) (0 . \"LINE\") (10 0.0 nan 0.0) (11 4.0 4.0 0.0))"}),
    });
    expect_failure(c[0], "alert Fehler in 'add_arc'");
    expect_ok(c[1], kNoHoles);
    EXPECT_NEAR(value(c[1], 1), kPi / 2, 1e-5);
    expect_failure(c[2], "alert Fehler in 'add_line'");
    expect_ok(c[3], kNoHoles);
    expect_failure(c[4], "alert unexpected error (add_circle)");
    // A number that is not finite is refused like a malformed group.
    expect_failure(c[5], "alert Fehler in 'add_line'");
}

TEST_F(SectionToolRun, FilesThatCannotBeOpened)
{
    const std::string in = tmp + "/rect.txt";
    std::ofstream(in, std::ios::binary) << records(polygon(kRectangle));
    const std::string missing_folder = tmp + "/no/such/folder/out.txt";
    std::string script = "call secto\n"                                           // no symbols at all
                         "setsym sectoinputfile number 3\nsetsym sectooutputfile text " + tmp + "/o1.txt\ncall secto\n"
                         "setsym sectoinputfile none\ncall secto\n"
                         "setsym sectoinputfile text " + tmp + "/none.txt\ncall secto\n"
                         "setsym sectoinputfile text " + in + "\nsetsym sectooutputfile text " + missing_folder +
                         "\ncall secto\n"
                         "setsym sectooutputfile number 1\ncall secto\n";
    const bool full = fs::exists("/dev/full");
    if (full)
        script += "setsym sectooutputfile text /dev/full\ncall secto\n";
    const Result r = run(script);
    ASSERT_EQ(r.status, 0) << r.err;
    expect_failure(call_of(r, 1, tmp + "/o1.txt"), "alert Kann Datei  nicht oeffnen !");
    expect_failure(call_of(r, 2, tmp + "/o1.txt"), "alert Kann Datei  nicht oeffnen !");
    expect_failure(call_of(r, 3, tmp + "/o1.txt"), "alert Kann Datei  nicht oeffnen !");
    expect_failure(call_of(r, 4, tmp + "/o1.txt"), "alert Kann Datei " + tmp + "/none.txt nicht oeffnen !");
    expect_failure(call_of(r, 5, missing_folder), "alert Kann Datei " + missing_folder + " nicht oeffnen !");
    expect_failure(call_of(r, 6, tmp + "/o1.txt"), "alert Kann Datei  nicht oeffnen !");
    if (full) {
        // The values that do not reach the file are no success.
        const Call c = call_of(r, 7, tmp + "/o1.txt");
        EXPECT_EQ(c.transcript, (std::vector<std::string>{"message 5", "docmgr before",
                                                          "alert Kann Datei /dev/full nicht oeffnen !",
                                                          "alert not ok", "docmgr query yes", "result int -1",
                                                          "returned 0", "status 5100"}));
    }
}
