// platform/cadhost/variables.cpp — the system variables of the drawing.
//
// The plug-in reads every variable but may set only the five drawing aids
// and CMDECHO, each a 16-bit integer; VIEWSIZE, VIEWCTR and CLAYER follow
// the host's commands, SCREENSIZE is the window's.  The script and the tests
// set any variable with a value of its kind (cadhost_set_variable).
#include <cmath>

#include "platform/cadhost/host_state.h"

namespace {

// Compares exactly, so the name must already be in upper case, as host_set_var passes it.
bool plugin_may_set(const std::wstring &name)
{
    static const wchar_t *const settable[] = {L"ORTHOMODE", L"GRIDMODE", L"SNAPMODE",
                                              L"OSMODE",    L"AUTOSNAP", L"CMDECHO"};
    for (const wchar_t *s : settable)
        if (name == s)
            return true;
    return false;
}

std::string value_text(const DataItem &d)
{
    switch (d.kind) {
    case ValueKind::Text: return "\"" + narrow(d.text) + "\"";
    case ValueKind::Short:
    case ValueKind::Long: return std::to_string(d.integer);
    case ValueKind::Real: return number_text(d.real);
    case ValueKind::Point2: return point_text(d.point, false);
    case ValueKind::Point3: return point_text(d.point, true);
    default: return "nil";
    }
}

// The value in the variable's kind; false when it has another.
bool converted(const DataItem &old, const DataItem &value, DataItem &out)
{
    // Starting from the old item keeps the variable's kind, and only the value field is replaced
    // below. After a false result out is no usable value; both callers store it only on success.
    out = old;
    switch (old.kind) {
    case ValueKind::Short:
        // The kind must match, so a Long is refused even when its number would fit. 32767 is
        // accepted, 32768 is not.
        if (value.kind != ValueKind::Short || value.integer < -32768 || value.integer > 32767)
            return false;
        out.integer = value.integer;
        return true;
    case ValueKind::Real:
        if (value.kind != ValueKind::Real || !std::isfinite(value.real))
            return false;
        out.real = value.real;
        return true;
    case ValueKind::Point2:
    case ValueKind::Point3:
        // Either kind of point will do, and the variable keeps its own: (3,4,5) given to a Point2
        // variable is stored as (3,4,0).
        if (value.kind != ValueKind::Point2 && value.kind != ValueKind::Point3)
            return false;
        if (!std::isfinite(value.point.x) || !std::isfinite(value.point.y) || !std::isfinite(value.point.z))
            return false;
        out.point = value.point;
        if (old.kind == ValueKind::Point2)
            out.point.z = 0.0;
        return true;
    case ValueKind::Text:
        if (value.kind != ValueKind::Text)
            return false;
        out.text = value.text;
        return true;
    // A variable of any other kind, Long included, cannot be changed through this function.
    default:
        return false;
    }
}

} // namespace

// A null name is looked up as an empty one. On RTERROR the caller's value is left as it was.
int host_get_var(const wchar_t *name, DataItem &value)
{
    auto &v = host_state().drawing.variables;
    auto it = v.find(upper_name(name ? name : L""));
    if (it == v.end())
        return RTERROR;
    value = it->second;
    return RTNORM;
}

int host_set_var(const wchar_t *name, const DataItem &value)
{
    const std::wstring n = upper_name(name ? name : L"");
    auto &v = host_state().drawing.variables;
    auto it = v.find(n);
    DataItem out;
    // The order matters: converted reads through the iterator, so the test for an unknown name has
    // to come first. A refusal is recorded with the value that was offered, and the variable keeps
    // its old one.
    if (it == v.end() || !plugin_may_set(n) || !converted(it->second, value, out)) {
        record("variable", narrow(n) + " not set to " + value_text(value));
        return RTERROR;
    }
    it->second = out;
    record("variable", narrow(n) + " " + value_text(out));
    return RTNORM;
}

// Unlike host_set_var this has no list of settable names, and a refusal is returned without being
// recorded.
int cadhost_set_variable(const std::wstring &name, const DataItem &value)
{
    const std::wstring n = upper_name(name);
    auto &v = host_state().drawing.variables;
    auto it = v.find(n);
    DataItem out;
    if (it == v.end() || !converted(it->second, value, out))
        return RTERROR;
    if (n == L"CLAYER") {
        const HostLayer *l = find_layer(out.text);
        if (!l)
            return RTERROR;
        // The layer's own spelling is stored instead of the caller's.
        out.text = l->name;
    }
    // Zero passes: cadhost_write_svg falls back to a square view when the screen height is 0.
    if (n == L"SCREENSIZE" && (out.point.x < 0.0 || out.point.y < 0.0))
        return RTERROR;
    it->second = out;
    record("variable", narrow(n) + " " + value_text(out));
    return RTNORM;
}
