// platform/cadhost/selection.cpp — selection sets and their filters.
//
// A selection takes the drawing's top-level entities (no ATTRIB, no SEQEND)
// in creation order.  Modes: "_X" all, "_C" crossing window (touching it),
// "_W" window (wholly inside), "_F" fence (an open polyline: the closing
// side is no part of it), "_P" the previous set.  A filter is a data list of
// pairs, AND-ed: entity type (0), block name (2) and layer (8), compared
// ignoring case, "*" matching any present value; (-4 "<NOT") ... (-4 "NOT>")
// negates the AND of what it encloses, (-4 "<AND") ... (-4 "AND>") groups.
// An empty selection is RTERROR; a set made becomes the previous set.  The
// interactive selection takes the script's select and unselect answers
// (all, window or crossing) until Enter.
#include <algorithm>

#include "platform/cadhost/geometry.h"
#include "platform/cadhost/host_state.h"
#include "platform/cadhost/runner.h"

namespace {

struct Filter {
    enum Kind { Pair, And, Not } kind = And;
    int code = 0;
    std::wstring value;
    std::vector<Filter> parts;
};

// Parses items from position i up to the closing marker close ("" for the
// end of the list) into the AND node out.
bool parse_filter(const DataList &list, std::size_t &i, const std::wstring &close, Filter &out)
{
    out.kind = Filter::And;
    while (i < list.size()) {
        const DataItem &d = list[i++];
        if (d.code == -4) {
            if (d.kind != ValueKind::Text)
                return false;
            const std::wstring op = upper_name(d.text);
            if (!close.empty() && op == close)
                return true;
            Filter group;
            if (op == L"<NOT" || op == L"<AND") {
                if (!parse_filter(list, i, op == L"<NOT" ? L"NOT>" : L"AND>", group))
                    return false;
                if (op == L"<NOT") {
                    Filter negated;
                    negated.kind = Filter::Not;
                    negated.parts.push_back(group);
                    group = negated;
                }
                out.parts.push_back(group);
                continue;
            }
            return false;
        }
        if ((d.code != 0 && d.code != 2 && d.code != 8) || d.kind != ValueKind::Text)
            return false;
        Filter pair;
        pair.kind = Filter::Pair;
        pair.code = d.code;
        pair.value = d.text;
        out.parts.push_back(pair);
    }
    return close.empty();
}

bool matches(const Filter &f, const HostEntity &e)
{
    switch (f.kind) {
    case Filter::Pair: {
        std::wstring value;
        if (f.code == 0) {
            value = e.type;
        } else if (f.code == 8) {
            value = entity_layer(e);
        } else {
            const DataItem *d = find_data(e.data, 2);
            if (!d || d->kind != ValueKind::Text)
                return false;
            value = d->text;
        }
        return f.value == L"*" || same_name(f.value, value);
    }
    case Filter::And:
        for (const Filter &p : f.parts)
            if (!matches(p, e))
                return false;
        return true;
    case Filter::Not:
        return !matches(f.parts[0], e);
    }
    return false;
}

std::string mode_text(const std::wstring &mode, const std::vector<HostPoint> &points, const DataList *filter)
{
    std::string s = narrow(mode);
    for (const HostPoint &p : points)
        s += " " + point_text(p, false);
    if (filter && !filter->empty())
        s += " filter " + data_list_text(*filter);
    return s;
}

// The entities that mode and points take through the filter, in creation
// order (for "_P" in the previous set's order).
std::vector<EntityName> taken_by(const std::wstring &mode, const std::vector<HostPoint> &points, const Filter &f)
{
    HostState &s = host_state();
    std::vector<EntityName> chosen;
    auto consider = [&](const HostEntity &e) {
        if (e.deleted || e.owner != 0 || !matches(f, e))
            return;
        bool in = mode == L"_X" || mode == L"_P";
        if (mode == L"_C") {
            in = shape_touches_box(entity_shape(e), box_of(points[0], points[1]));
        } else if (mode == L"_W") {
            in = shape_inside_box(entity_shape(e), box_of(points[0], points[1]));
        } else if (mode == L"_F") {
            const Shape shape = entity_shape(e);
            for (std::size_t k = 0; k + 1 < points.size() && !in; ++k)
                in = shape_touches_segment(shape, {points[k], points[k + 1]});
        }
        if (in)
            chosen.push_back(e.id);
    };
    if (mode == L"_P") {
        for (EntityName id : s.drawing.previous)
            if (const HostEntity *e = live_entity(id))
                consider(*e);
    } else {
        for (const HostEntity &e : s.drawing.entities)
            consider(e);
    }
    return chosen;
}

// A new set of the entities, which become the previous set.
SelectionName new_set(const std::vector<EntityName> &chosen)
{
    HostState &s = host_state();
    const SelectionName set = s.next_selection++;
    s.selections[set].entities = chosen;
    s.drawing.previous = chosen;
    return set;
}

} // namespace

int host_ssget(const wchar_t *mode_in, const std::vector<HostPoint> &points, const DataList *filter,
               SelectionName &set)
{
    set = 0;
    const std::wstring mode = upper_name(mode_in ? mode_in : L"");
    const std::string shown = mode_text(mode, points, filter);
    Filter f;
    std::size_t i = 0;
    if (filter && !parse_filter(*filter, i, L"", f)) {
        record("selection", shown + ": refused, the filter is not understood");
        return RTERROR;
    }
    bool known = (mode == L"_X" && points.empty()) || (mode == L"_P" && points.empty()) ||
                 ((mode == L"_C" || mode == L"_W") && points.size() == 2) || (mode == L"_F" && points.size() >= 2);
    if (!known) {
        record("selection", shown + ": refused, unknown mode or wrong number of points");
        return RTERROR;
    }
    const std::vector<EntityName> chosen = taken_by(mode, points, f);
    if (chosen.empty()) {
        record("selection", shown + ": nothing");
        return RTERROR;
    }
    set = new_set(chosen);
    record("selection", shown + ": " + std::to_string(chosen.size()));
    return RTNORM;
}

int host_ssget_interactive(const wchar_t *add_prompt, const wchar_t *remove_prompt, const DataList *filter,
                           SelectionName &set)
{
    set = 0;
    const std::string shown = "interactive" + (filter && !filter->empty() ? " filter " + data_list_text(*filter) : "");
    Filter f;
    std::size_t i = 0;
    if (filter && !parse_filter(*filter, i, L"", f)) {
        record("selection", shown + ": refused, the filter is not understood");
        return RTERROR;
    }
    const std::wstring adding = add_prompt ? add_prompt : L"", removing = remove_prompt ? remove_prompt : L"";
    std::vector<EntityName> chosen;
    bool removing_mode = false;
    for (;;) {
        // A pick that removes is made at the removing prompt; Enter and ESC
        // answer the prompt of the last pick.
        const std::string next = next_answer_kind();
        if (next == "select" || next == "unselect")
            removing_mode = next == "unselect";
        ScriptAnswer a;
        if (!take_answer(removing_mode ? removing : adding, a))
            return RTCAN;
        if (a.kind == "esc") {
            record("selection", shown + ": cancelled");
            return RTCAN;
        }
        if (a.kind == "enter")
            break;
        if (a.kind != "select" && a.kind != "unselect") {
            wrong_answer(a, "a selection prompt");
            return RTCAN;
        }
        std::vector<EntityName> picked;
        if (a.words[0] == L"all") {
            picked = taken_by(L"_X", {}, f);
        } else {
            HostPoint p, q;
            bool has_z = false;
            parse_script_point(narrow(a.words[1]), p, has_z);
            parse_script_point(narrow(a.words[2]), q, has_z);
            picked = taken_by(a.words[0] == L"window" ? L"_W" : L"_C", {p, q}, f);
        }
        for (EntityName id : picked) {
            auto at = std::find(chosen.begin(), chosen.end(), id);
            if (!removing_mode && at == chosen.end())
                chosen.push_back(id);
            else if (removing_mode && at != chosen.end())
                chosen.erase(at);
        }
    }
    if (chosen.empty()) {
        record("selection", shown + ": nothing");
        return RTERROR;
    }
    set = new_set(chosen);
    record("selection", shown + ": " + std::to_string(chosen.size()));
    return RTNORM;
}

int host_sslength(SelectionName set, long &length)
{
    length = 0;
    auto &all = host_state().selections;
    auto it = all.find(set);
    if (it == all.end())
        return RTERROR;
    length = static_cast<long>(it->second.entities.size());
    return RTNORM;
}

int host_ssname(SelectionName set, long index, EntityName &entity)
{
    entity = 0;
    auto &all = host_state().selections;
    auto it = all.find(set);
    if (it == all.end() || index < 0 || index >= static_cast<long>(it->second.entities.size()))
        return RTERROR;
    entity = it->second.entities[static_cast<std::size_t>(index)];
    return RTNORM;
}

int host_ssfree(SelectionName set)
{
    return host_state().selections.erase(set) == 1 ? RTNORM : RTERROR;
}
