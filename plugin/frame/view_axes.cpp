// plugin/frame/view_axes.cpp — the axes command, the transform between model
// and view coordinates and the point helpers of the axes prompts.
#include "plugin/frame/view_axes.h"

#include <cctype>
#include <cmath>

#include "common/strings.h"
#include "common/vec3.h"
#include "plugin/frame/command_table.h"
#include "plugin/frame/job_selection.h"
#include "plugin/frame/model_files.h"
#include "plugin/frame/model_readers.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/prompt_input.h"
#include "platform/cadhost/cadhost.h"

namespace {

// Asks for the view axes and converts points between model and view coordinates. Both kinds of
// axes end up as three points: an origin, a point on the x' axis and a point in the x'y' plane.
// From these the transform builds its unit vectors anew on each call. The command first ensures a
// job is selected, reads the model's dimension, prompts, and tests the points with one transform
// before storing them in plugin_state.view_axes. That shared record also supplies the defaults of
// the next run, and its kind influences the sign of the third view coordinate.
constexpr double kShortestAxis = 1e-7;   // shorter vectors span no plane

// The unit vector of a - b (into out) and the length before normalising.
double unit_difference(const double *a, const double *b, double *out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] - b[k];
    return normalize3(out);
}

void copy3(const double *from, std::array<double, 3> &to)
{
    to = {from[0], from[1], from[2]};
}

// The prompt's answer, empty taking the default; the prompt's status.
int ask_with_default(const std::string &prompt, const std::string &default_text, std::string &answer)
{
    const int status = ask_string(prompt, answer);
    // The default replaces an empty answer only after a normal return, so a cancelled prompt is
    // not mistaken for acceptance of the default.
    if (status == RTNORM && answer.empty())
        answer = default_text;
    return status;
}

// "%f,%f" or "%f,%f,%f" of a point.
std::string point_text(const std::array<double, 3> &p, std::int32_t d)
{
    std::string s = real_text("%f", p[0]) + "," + real_text("%f", p[1]);
    if (d == 3)
        s += "," + real_text("%f", p[2]);
    return s;
}

// Asks until parse_axis_point accepts the answer and check (a message, or
// "" when the point is fine) passes.  The prompt's status.
template <class Check>
int ask_axis_point(const std::string &prompt, const std::string &default_text, std::int32_t d, double *point,
                   Check check)
{
    for (;;) {
        std::string answer;
        const int status = ask_with_default(prompt, default_text, answer);
        if (status != RTNORM)
            return status;
        const int parsed = parse_axis_point(answer, point, plugin_state.job_path, d);
        if (parsed == 1) {
            alert_text("Falsche Eingabe");
            continue;
        }
        if (parsed == 2) {
            alert_text("ungueltiger Knoten");
            continue;
        }
        // The check sees the parsed point, so a node such as N10 is tested by its coordinates just
        // like typed numbers. A refusal asks the same prompt again and leaves earlier answers
        // alone.
        const std::string refused = check(point);
        if (!refused.empty()) {
            alert_text(refused);
            continue;
        }
        return RTNORM;
    }
}

// The global axes: right and up letters and the two unit vectors.
int ask_global_axes(std::int32_t dimension, const ViewAxes &kept, ViewAxes &axes)
{
    const bool kept_global = kept.kind == "G";
    auto right_default = [&](const char *fallback) {
        // Kept letters serve as default only if the last stored axes were global; otherwise the
        // caller's fallback is offered.
        return kept_global && !kept.right_axis.empty() ? kept.right_axis : std::string(fallback);
    };
    if (dimension == 1 || dimension == 2) {
        // Axisymmetric r, z or plane x, y: the first or the second model axis.
        const char first = dimension == 1 ? 'r' : 'x', second = dimension == 1 ? 'z' : 'y';
        const std::string prompt = dimension == 1 ? "Welche Achse weist nach rechts (r oder z) ? <%s>"
                                                  : "Welche Achse weist nach rechts (x oder y) ? <%s>";
        const std::string fallback(1, first);
        for (;;) {
            std::string answer;
            const std::string d = right_default(fallback.c_str());
            const int status = ask_with_default(format_text(prompt.c_str(), d.c_str()), d, answer);
            if (status != RTNORM)
                return status;
            // Either case is taken here. An answer of any other length becomes '\0', which matches
            // neither letter and is refused below.
            const char c = answer.size() == 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])))
                                              : '\0';
            if (c != first && c != second) {
                alert_text("Falsche Eingabe");
                continue;
            }
            // The other letter is forced to be the up axis, so one question is enough. With
            // dimension 1 the answer "Z" gives right z, up r, the x' point {0,1,0} and the plane
            // point {1,0,0}.
            const bool right_first = c == first;
            axes.right_axis = std::string(1, right_first ? first : second);
            axes.up_axis = std::string(1, right_first ? second : first);
            axes.x_axis_point = right_first ? std::array<double, 3>{1, 0, 0} : std::array<double, 3>{0, 1, 0};
            axes.plane_point = right_first ? std::array<double, 3>{0, 1, 0} : std::array<double, 3>{1, 0, 0};
            break;
        }
    } else {
        auto unit = [](char axis) {
            std::array<double, 3> e{0, 0, 0};
            // The letter's distance from 'x' is the index: 'y' gives 1 and {0,1,0}. Callers pass
            // only x, y or z, which keeps the index in 0..2.
            e[static_cast<std::size_t>(axis - 'x')] = 1.0;
            return e;
        };
        char right = 0;
        for (;;) {
            std::string answer;
            const std::string d = right_default("x");
            const int status = ask_with_default(
                format_text("Welche Achse weist nach rechts (x oder y oder z) ? <%s>", d.c_str()), d, answer);
            if (status != RTNORM)
                return status;
            if (answer != "x" && answer != "y" && answer != "z") {
                alert_text("Falsche Eingabe");   // upper case included
                continue;
            }
            right = answer[0];
            break;
        }
        const char *up_prompt = right == 'x'   ? "Welche Achse weist nach oben (y oder z) ? <%s>"
                                : right == 'y' ? "Welche Achse weist nach oben (x oder z) ? <%s>"
                                               : "Welche Achse weist nach oben (x oder y) ? <%s>";
        // The fallback is the next letter in the cycle x, y, z, x, so it can never equal the right
        // axis.
        const std::string successor(1, right == 'x' ? 'y' : right == 'y' ? 'z' : 'x');
        // The kept up axis may clash with the new right axis. If x and z were kept and the user
        // now chooses z as right, z cannot be offered again and the successor x is shown.
        const std::string up_default = kept_global && !kept.up_axis.empty() && kept.up_axis != std::string(1, right)
                                           ? kept.up_axis
                                           : successor;
        for (;;) {
            std::string answer;
            const int status = ask_with_default(format_text(up_prompt, up_default.c_str()), up_default, answer);
            if (status != RTNORM)
                return status;
            if ((answer != "x" && answer != "y" && answer != "z") || answer[0] == right) {
                alert_text("Falsche Eingabe");
                continue;
            }
            axes.right_axis = std::string(1, right);
            axes.up_axis = answer;
            axes.x_axis_point = unit(right);
            axes.plane_point = unit(answer[0]);
            break;
        }
    }
    // With the origin at zero, the unit vectors stored above serve directly as points on their
    // axes.
    axes.origin = {0, 0, 0};
    return RTNORM;
}

// The local axes: origin, x' point and, in spatial jobs, the plane point.
int ask_local_axes(std::int32_t dimension, const ViewAxes &kept, ViewAxes &axes)
{
    const bool kept_local = kept.kind == "L";
    const std::int32_t d = coordinates_per_node(dimension);
    const char *names = dimension == 1 ? "r,s" : d == 2 ? "x,y" : "x,y,z";
    double origin[3] = {0, 0, 0}, x_point[3] = {0, 0, 0}, plane[3] = {0, 0, 0};
    auto fine = [](const double *) { return std::string(); };

    const std::string origin_default = kept_local ? point_text(kept.origin, d) : d == 2 ? "0,0" : "0,0,0";
    int status = ask_axis_point(
        format_text("Ursprung des lokalen Systems (%s oder zB. N10 fuer Knoten 10) ? <%s>", names,
                    origin_default.c_str()),
        origin_default, d, origin, fine);
    if (status != RTNORM)
        return status;

    const std::string x_default = kept_local ? point_text(kept.x_axis_point, d) : d == 2 ? "1,0" : "1,0,0";
    status = ask_axis_point(
        format_text("Punkt auf lokaler x'-Achse (%s oder zB. N11 fuer Knoten 11) ? <%s>", names, x_default.c_str()),
        x_default, d, x_point, [&](const double *p) {
            // The origin was filled by the prompt before, so the order of the questions matters.
            // Coinciding points would give the x' axis no direction.
            return same_point(p, origin) ? std::string("Ungueltiger Punkt, gleich wie Ursprung des lokalen Systems")
                                         : std::string();
        });
    if (status != RTNORM)
        return status;

    if (d == 2) {
        // A plane job leaves no choice for the second axis, so the point is computed instead of
        // asked.
        perpendicular_point(origin, x_point, plane);
    } else {
        const std::string plane_default = kept_local ? point_text(kept.plane_point, d) : "0,1,0";
        status = ask_axis_point(
            format_text("Punkt in pos. x'y'-Ebene (x,y,z oder zB. N12 fuer Knoten 12) ? <%s>", plane_default.c_str()),
            plane_default, d, plane, [&](const double *p) {
                // The two coincidence tests come before the collinear test, which compares
                // directions from the origin and needs vectors of nonzero length.
                if (same_point(p, origin))
                    return std::string("Ungueltiger Punkt, gleich wie Ursprung des lokalen Systems");
                if (same_point(p, x_point))
                    return std::string("Ungueltiger Punkt, gleich wie Punkt auf x'-Achse");
                if (collinear_points(origin, x_point, p))
                    return std::string("Ungueltiger Punkt, 3 eingegebene Punkte liegen auf Linie");
                return std::string();
            });
        if (status != RTNORM)
            return status;
    }
    // Local axes have no letters; clearing them keeps the record from naming model axes that do
    // not apply.
    axes.right_axis.clear();
    axes.up_axis.clear();
    copy3(origin, axes.origin);
    copy3(x_point, axes.x_axis_point);
    copy3(plane, axes.plane_point);
    return RTNORM;
}

} // namespace

int TRAVODLLsetaxes()
{
    PluginState &p = plugin_state;
    // -- 1 --
    if (!p.job_selected) {
        const int status = TRAVODLLset_fejob();
        if (status != RTNORM)
            return status;
    }
    std::int32_t glv[101] = {};
    if (read_global_variables(p.job_path, glv, p.data_version) != 0)
        return RTERROR;
    // -- 2: no axes until the new ones are stored --
    const std::int32_t dimension = glv[24];
    // The copy must be taken before the kind is cleared, because the prompts draw their defaults
    // from it.
    const ViewAxes kept = p.view_axes;
    // Cancelling a later prompt leaves the kind empty. The next run then offers "G" and the plain
    // fallbacks instead of the points still held in the record.
    p.view_axes.kind.clear();
    // -- 3 --
    const std::string kind_default = kept.kind == "G" || kept.kind.empty() ? "G" : "L";
    char kind = 0;
    for (;;) {
        std::string answer;
        const int status = ask_with_default(
            format_text("\nArt des Koordinatensystems (G=global, L=lokal) <%s>", kind_default.c_str()), kind_default,
            answer);
        if (status != RTNORM)
            return status;
        if (answer == "G" || answer == "g" || answer == "L" || answer == "l") {
            kind = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
            break;
        }
        alert_text("Falsche Eingabe");
    }
    // -- 4 to 6 --
    ViewAxes axes;
    const int status = kind == 'G' ? ask_global_axes(dimension, kept, axes) : ask_local_axes(dimension, kept, axes);
    if (status != RTNORM)
        return status;
    // -- 7: the points must span a plane --
    const double test[3] = {1, 1, 1};
    // Only the return value of this trial matters; the point and its result are thrown away.
    double view[3];
    if (transform_point(axes.origin.data(), axes.x_axis_point.data(), axes.plane_point.data(), test, view, 1) != 0) {
        alert_text("unexpected matrix error, TRAVODLLsetaxes");
        return RTERROR;
    }
    axes.kind = std::string(1, kind);
    p.view_axes = axes;
    host_ret_void();
    return RTNORM;
}

int transform_point(const double *origin, const double *x_axis_point, const double *plane_point,
                    const double *input, double *output, int direction)
{
    double e1[3], t[3], e3[3], e2[3];
    // Points that coincide, or nearly so, are caught here before their directions are used.
    if (unit_difference(x_axis_point, origin, e1) < kShortestAxis ||
        unit_difference(plane_point, origin, t) < kShortestAxis)
        return 1;
    // Both factors are unit vectors, so the length of e3 is the sine of the angle between them. A
    // value near zero means the three points lie on one line.
    cross3(e1, t, e3);
    if (normalize3(e3) < kShortestAxis)
        return 1;
    // e2 is square to e1 within the plane, so the plane point need not lie on the y' axis. With
    // origin 0, x' point (1,0,0) and plane point (1,1,0), e3 is (0,0,1) and e2 is (0,1,0).
    cross3(e3, e1, e2);
    normalize3(e2);
    // For global axes the third coordinate should run along the positive model axis. Right y and
    // up x give e3 = (0,0,-1), so the sign is turned and model point (1,2,3) becomes (2,1,3)
    // instead of (2,1,-3).
    const bool mirror = plugin_state.view_axes.kind == "G" && (e3[0] < -0.5 || e3[1] < -0.5 || e3[2] < -0.5);
    if (direction == 1) {
        double d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = input[k] - origin[k];
        output[0] = dot3(e1, d);
        output[1] = dot3(e2, d);
        output[2] = mirror ? -dot3(e3, d) : dot3(e3, d);
    } else {
        // Any direction other than 1 goes from view back to model. The same sign change is applied
        // to the input, which undoes the one made on the way out. The input is copied first, so
        // input and output may be the same array.
        const double a = input[0], b = input[1], c = mirror ? -input[2] : input[2];
        for (int k = 0; k < 3; ++k)
            output[k] = origin[k] + a * e1[k] + b * e2[k] + c * e3[k];
    }
    return 0;
}

// Returns 0 for a point, 1 for text that cannot be read as one and 2 for a node that is out of
// range or cannot be read. The prompt loop picks its alert by this code. The point is zeroed
// first, so it holds zeros after a failure.
int parse_axis_point(const std::string &text, double *point, const std::string &job, std::int32_t d)
{
    point[0] = point[1] = point[2] = 0.0;
    // -- 1: a node --
    if (!text.empty() && (text[0] == 'N' || text[0] == 'n')) {
        long k = 0;
        if (!scan_whole(text.c_str() + 1, k))
            return 1;
        // The range test has to precede the cast below, as a long may hold more than an int32.
        if (!valid_number(k))
            return 2;
        NodeTriple node{};
        if (read_one_coor(job, static_cast<std::int32_t>(k), node, d, plugin_state.data_version) != 0)
            return 2;
        point[0] = node[0];
        point[1] = node[1];
        point[2] = d == 2 ? 0.0 : node[2];
        return 0;
    }
    // -- 2: coordinates --
    std::int32_t commas = 0;
    for (char c : text)
        commas += c == ',';
    // scan_reals ignores what follows the last value, so without this count "1,2,3" would pass as
    // a plane point.
    if (commas != d - 1)
        return 1;
    double v[3] = {0, 0, 0};
    // The comma count alone does not prove there are values: "1,,2" has two commas, but reading
    // stops after the first number.
    if (scan_reals(text.c_str(), d, v) < d)
        return 1;
    for (int k = 0; k < d; ++k)
        if (!std::isfinite(v[k]) || v[k] > 1e19)
            return 1;
    point[0] = v[0];
    point[1] = v[1];
    point[2] = d == 2 ? 0.0 : v[2];
    return 0;
}

int same_point(const double *a, const double *b)
{
    // Each coordinate is compared by itself. The negated form makes a NaN difference count as not
    // the same.
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(a[k] - b[k]) < 1e-5))
            return 0;
    return 1;
}

void perpendicular_point(const double *a, const double *b, double *out)
{
    const double up[3] = {0, 0, 1};
    double d[3], n[3];
    for (int k = 0; k < 3; ++k)
        d[k] = b[k] - a[k];
    // up x d turns the direction a quarter turn counterclockwise in the xy plane. For a = (2,3,0)
    // and b = (5,3,0), d is (3,0,0), n becomes (0,1,0) and the result is (2,4,0).
    cross3(up, d, n);
    normalize3(n);
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] + n[k];
}

int collinear_points(const double *a, const double *b, const double *c)
{
    double u[3], v[3];
    unit_difference(b, a, u);
    unit_difference(c, a, v);
    // The dot product of unit vectors is the cosine of their angle. Its absolute value also
    // catches a point on the far side of a, and the limit corresponds to about a quarter of a
    // degree.
    return std::fabs(dot3(u, v)) > 0.99999 ? 1 : 0;
}

std::int32_t coordinates_per_node(std::int32_t dimension)
{
    // Any value other than 1 or 2 counts as spatial, here as in the branch that asks for global
    // axes.
    return dimension == 1 || dimension == 2 ? 2 : 3;
}
