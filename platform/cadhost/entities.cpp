// platform/cadhost/entities.cpp — making, reading, changing and deleting
// entities, and the LAYER and BLOCK tables.
//
// Entities get ids 1, 2, ... in creation order; an INSERT with attributes is
// made as INSERT, ATTRIBs and SEQEND, and only the SEQEND puts the three
// kinds into the drawing together (the ATTRIBs and the SEQEND owned by the
// INSERT, so that the entity after an INSERT is its first ATTRIB).  BLOCK
// opens a definition of LINEs and ATTDEFs that ENDBLK closes.  Every refusal
// sets ERRNO to kRefusedErrno and is recorded with its reason.
#include <cmath>

#include "platform/cadhost/host_state.h"

namespace {

// Checks incoming group lists and turns them into stored entities, block definitions and table
// answers. A list that makes or modifies an entity first goes through normal_form and then
// complete, so the code after them can read group 8 and the type's required groups without null
// checks. Making spans several calls: a pending block or a pending INSERT in the host state
// decides how the next list is taken, until ENDBLK, SEQEND or an empty list ends it. Stored
// entities are found by position, so deletion here marks them and leaves them in place.
constexpr int kRefusedErrno = 4;   // the host's "invalid data list"

// Returns RTERROR so that a caller can refuse in one return statement. ERRNO keeps its value
// afterwards, since a later success in these functions does not clear it.
int refuse(const std::wstring &type, const std::string &reason)
{
    host_state().drawing.variables[L"ERRNO"].integer = kRefusedErrno;
    record("entity", "refused " + (type.empty() ? std::string("list") : narrow(type)) + ": " + reason);
    return RTERROR;
}

// Integers, texts and entity names cannot be infinite or NaN and pass at once. The z of a 2D point
// is tested too, because normal_form stores that point as 3D.
bool finite_item(const DataItem &d)
{
    if (d.kind == ValueKind::Real)
        return std::isfinite(d.real);
    if (d.kind == ValueKind::Point2 || d.kind == ValueKind::Point3)
        return std::isfinite(d.point.x) && std::isfinite(d.point.y) && std::isfinite(d.point.z);
    return true;
}

bool has(const DataList &l, int code)
{
    return find_data(l, code) != nullptr;
}

// Reads the real without looking at the item's kind, so the list must already have passed
// data_item_fits_code in normal_form.
double real_or(const DataList &l, int code, double fallback)
{
    const DataItem *d = find_data(l, code);
    return d ? d->real : fallback;
}

// The entity's groups in the stored form: (0 type) (8 layer) and the other
// groups in their order; a 2D point becomes 3D.  reason says why not.
bool normal_form(const DataList &in, std::wstring &type, DataList &out, std::string &reason)
{
    // The kind is checked here because the loop below skips group 0 before its own kind test.
    const DataItem *t = find_data(in, 0);
    if (!t || t->kind != ValueKind::Text || t->text.empty()) {
        reason = "no entity type (group 0)";
        return false;
    }
    // Upper case lets the later comparisons with L"LINE" and the like be plain ones: "line" is
    // stored as "LINE". The type is set before the other checks so that a refusal can name it.
    type = upper_name(t->text);
    std::wstring layer = L"0";
    DataList rest;
    for (const DataItem &d : in) {
        // Entity names are dropped, so a list read with host_ent_get can be handed back as it is.
        // Group 0 is written anew at the front.
        if (d.code == -1 || d.code == -2 || d.code == 0)
            continue;
        // This test must come before the reads of d.text and the numbers below, which take the
        // kind for granted.
        if (!data_item_fits_code(d)) {
            reason = "group " + std::to_string(d.code) + " holds a value of the wrong kind";
            return false;
        }
        if (!finite_item(d)) {
            reason = "group " + std::to_string(d.code) + " is not a finite number";
            return false;
        }
        // The layer is taken out of the running order and put second. If group 8 occurs more than
        // once, the last one counts.
        if (d.code == 8) {
            if (d.text.empty()) {
                reason = "empty layer name";
                return false;
            }
            layer = d.text;
            continue;
        }
        DataItem c = d;
        if (c.kind == ValueKind::Point2)
            c.kind = ValueKind::Point3;
        rest.push_back(c);
    }
    // out is touched only once the whole list has passed. Group 0 must stay first, because
    // entity_text skips the first item as the type.
    out.clear();
    out.push_back(data_text(0, type));
    out.push_back(data_text(8, layer));
    out.insert(out.end(), rest.begin(), rest.end());
    return true;
}

// The groups a type needs; reason says which is missing or wrong.
bool complete(const std::wstring &type, const DataList &l, std::string &reason)
{
    // The calls are chained with &&, so the reason names the first group that fails and the later
    // ones are not tried.
    auto need = [&](int code) {
        if (has(l, code))
            return true;
        reason = "group " + std::to_string(code) + " missing";
        return false;
    };
    // A missing group falls back to 0.0 and fails like a zero or negative value.
    auto positive = [&](int code) {
        if (real_or(l, code, 0.0) > 0.0)
            return true;
        reason = "group " + std::to_string(code) + " must be positive";
        return false;
    };
    if (type == L"LINE")
        return need(10) && need(11);
    if (type == L"CIRCLE")
        return need(10) && need(40) && positive(40);
    // The two angles may have any finite value and order; entity_shape works out the sweep from
    // them.
    if (type == L"ARC")
        return need(10) && need(40) && positive(40) && need(50) && need(51);
    if (type == L"LWPOLYLINE") {
        // Each comparison adds 0 or 1, which counts the group 10 items. Group 90 may be absent,
        // but if given it must agree: three vertices with 90 = 4 are refused.
        std::int32_t n = 0;
        for (const DataItem &d : l)
            n += d.code == 10;
        if (n < 1) {
            reason = "no vertex";
            return false;
        }
        const DataItem *count = find_data(l, 90);
        if (count && count->integer != n) {
            reason = "group 90 does not count the vertices";
            return false;
        }
        return true;
    }
    if (type == L"INSERT") {
        if (!need(2) || !need(10))
            return false;
        // The need(2) above makes this dereference valid. A block still being defined is not
        // found, since it enters the table at its ENDBLK.
        if (!find_block(find_data(l, 2)->text)) {
            reason = "block \"" + narrow(find_data(l, 2)->text) + "\" is not defined";
            return false;
        }
        // A missing scale counts as 1. Negative scales pass, so a mirrored insert with 41 = -1 is
        // accepted and only an exact zero is refused.
        for (int code : {41, 42, 43})
            if (real_or(l, code, 1.0) == 0.0) {
                reason = "group " + std::to_string(code) + " is zero";
                return false;
            }
        return true;
    }
    if (type == L"ATTRIB" || type == L"ATTDEF")
        return need(1) && need(2) && need(10) && need(40) && positive(40);
    if (type == L"SEQEND" || type == L"ENDBLK")
        return true;
    if (type == L"BLOCK")
        return need(2) && need(10);
    reason = "unknown entity type";
    return false;
}

std::string entity_text(const HostEntity &e)
{
    DataList shown(e.data.begin() + 1, e.data.end());
    return std::to_string(e.id) + " " + narrow(e.type) + " " + data_list_text(shown);
}

EntityName add_entity(const std::wstring &type, const DataList &data, EntityName owner)
{
    Drawing &d = host_state().drawing;
    HostEntity e;
    // The id is the position plus one: with two entities stored, the new one gets id 3 at index 2.
    // live_entity and host_ent_next count on this, so entities must not be erased or reordered.
    e.id = static_cast<EntityName>(d.entities.size()) + 1;
    e.type = type;
    e.data = data;
    e.owner = owner;
    d.entities.push_back(e);
    record("entity", "make " + entity_text(d.entities.back()));
    return e.id;
}

} // namespace

// Gives RTNORM when a list is taken, RTKWORD when ENDBLK completes a block, and RTERROR on
// refusal. A refused list leaves the pending block or INSERT as it was, so the caller can send a
// corrected list or abandon it with an empty one.
int host_ent_make(const DataList &list)
{
    HostState &s = host_state();
    if (list.empty()) {
        // An empty list abandons the entity being made.
        if (s.pending_block) {
            record("entity", "abandoned block \"" + narrow(s.pending_block->block.name) + "\"");
            s.pending_block.reset();
            return RTNORM;
        }
        if (s.pending_insert) {
            record("entity", "abandoned INSERT");
            s.pending_insert.reset();
            return RTNORM;
        }
        return refuse(L"", "nothing to abandon");
    }
    std::wstring type;
    DataList data;
    std::string reason;
    // complete runs only if normal_form has filled data.
    if (!normal_form(list, type, data, reason) || !complete(type, data, reason))
        return refuse(type, reason);
    const std::wstring layer = find_data(data, 8)->text;

    // -- inside a block definition --
    if (s.pending_block) {
        HostBlock &b = s.pending_block->block;
        if (type == L"ENDBLK") {
            // b refers into pending_block, so it is copied to the table and used for the record
            // before the reset below destroys it.
            s.drawing.blocks.push_back(b);
            record("entity", "block \"" + narrow(b.name) + "\" defined with " + std::to_string(b.entities.size()) +
                                 " entities");
            s.pending_block.reset();
            return RTKWORD;
        }
        // A definition therefore holds no INSERT, and add_block_lines can go through it without
        // recursion.
        if (type != L"LINE" && type != L"ATTDEF")
            return refuse(type, "not allowed in a block definition");
        // The layer is made if it is missing, and the stored name takes the spelling of the layer
        // table: "walls" becomes "Walls" if that layer exists.
        find_data(data, 8)->text = layer_for_use(layer).name;
        b.entities.push_back(data);
        return RTNORM;
    }

    // -- after an INSERT that has attributes --
    if (s.pending_insert) {
        if (type == L"ATTRIB") {
            // The part is only kept for later. Its layer is not made yet, so an abandoned INSERT
            // adds neither entities nor layers to the drawing.
            HostEntity part;
            part.type = type;
            part.data = data;
            s.pending_insert->parts.push_back(part);
            return RTNORM;
        }
        if (type != L"SEQEND")
            return refuse(type, "an INSERT waits for its ATTRIBs and SEQEND");
        // Copied because the reset on the next line destroys the pending parts.
        std::vector<HostEntity> parts = s.pending_insert->parts;
        s.pending_insert.reset();
        EntityName insert = 0;
        // The first part is the INSERT itself, added with owner 0; its id then owns the rest. With
        // five entities stored and two ATTRIBs, the INSERT gets id 6, the ATTRIBs 7 and 8, and the
        // SEQEND 9.
        for (HostEntity &p : parts) {
            find_data(p.data, 8)->text = layer_for_use(entity_layer(p)).name;
            EntityName id = add_entity(p.type, p.data, insert);
            if (insert == 0)
                insert = id;
        }
        // A SEQEND without a layer of its own lies on its INSERT's.
        const std::wstring seqend_layer = find_data(list, 8) ? layer : entity_layer(parts.front());
        // Whether the SEQEND named a layer is asked of the caller's list, because data has a group
        // 8 in either case.
        find_data(data, 8)->text = layer_for_use(seqend_layer).name;
        add_entity(type, data, insert);
        return RTNORM;
    }

    if (type == L"BLOCK") {
        const std::wstring name = find_data(data, 2)->text;
        // complete proves only that group 2 is present, so an empty name is caught here. Names
        // compare without regard to case: "Door" and "DOOR" clash.
        if (name.empty() || find_block(name))
            return refuse(type, "block \"" + narrow(name) + "\" exists already or has no name");
        PendingBlock p;
        p.block.name = name;
        p.block.base = find_data(data, 10)->point;
        const DataItem *flags = find_data(data, 70);
        p.block.flags = flags ? flags->integer : 0;
        s.pending_block = p;
        return RTNORM;
    }
    if (type == L"ENDBLK" || type == L"ATTRIB" || type == L"SEQEND" || type == L"ATTDEF")
        return refuse(type, "no block definition or INSERT is being made");
    if (type == L"INSERT") {
        const DataItem *follow = find_data(data, 66);
        // Nothing is recorded and no id is given until the SEQEND arrives. An INSERT without 66 =
        // 1 falls through and is stored at once.
        if (follow && follow->integer == 1) {
            HostEntity part;
            part.type = type;
            part.data = data;
            s.pending_insert = PendingInsert{{part}};
            return RTNORM;
        }
    }
    // Layers are made after all checks, so a refused list leaves no new layer behind.
    find_data(data, 8)->text = layer_for_use(layer).name;
    add_entity(type, data, 0);
    return RTNORM;
}

int host_ent_get(EntityName entity, DataList &list)
{
    // The list is emptied even if the entity is not found. A failure here leaves ERRNO alone and
    // is not recorded.
    list.clear();
    const HostEntity *e = live_entity(entity);
    if (!e)
        return RTERROR;
    list.push_back(data_entity(-1, e->id));
    list.insert(list.end(), e->data.begin(), e->data.end());
    return RTNORM;
}

int host_ent_next(EntityName entity, EntityName &next)
{
    next = 0;
    const auto &all = host_state().drawing.entities;
    if (entity != 0 && !live_entity(entity))
        return RTERROR;
    // Entity k sits at index k - 1, so index k is the one after it: from id 3 the search starts at
    // id 4, and from 0 at the first entity. ATTRIBs and SEQENDs are visited too. A deleted entity
    // is no valid start, so a loop that deletes must fetch the next id first.
    for (std::size_t k = static_cast<std::size_t>(entity); k < all.size(); ++k) {
        if (!all[k].deleted) {
            next = all[k].id;
            return RTNORM;
        }
    }
    return RTERROR;
}

// The new list replaces the stored one and is not merged into it. Groups left out are gone
// afterwards, and a list without group 8 puts the entity on layer "0", so callers read the whole
// list, change it and hand it back.
int host_ent_mod(const DataList &list)
{
    const DataItem *name = find_data(list, -1);
    HostEntity *e = name && name->kind == ValueKind::Entity ? live_entity(name->entity) : nullptr;
    if (!e)
        return refuse(L"", "no live entity named by group -1");
    DataList in = list;
    if (!find_data(in, 0))
        in.insert(in.begin(), data_text(0, e->type));
    std::wstring type;
    DataList data;
    std::string reason;
    if (!normal_form(in, type, data, reason) || !complete(type, data, reason))
        return refuse(type, reason);
    if (type != e->type)
        return refuse(type, "the entity is a " + narrow(e->type));
    // layer_for_use may add to the layer table but leaves the entities alone, so e still points at
    // the right one.
    find_data(data, 8)->text = layer_for_use(find_data(data, 8)->text).name;
    e->data = data;
    record("entity", "modify " + entity_text(*e));
    return RTNORM;
}

int host_ent_del(EntityName entity)
{
    HostEntity *e = live_entity(entity);
    if (!e)
        return refuse(L"", "no live entity " + std::to_string(entity));
    if (e->owner != 0)
        return refuse(e->type, "a part of INSERT " + std::to_string(e->owner) + " is deleted with it");
    // This check comes before the entity is marked, so a refusal changes nothing in the drawing.
    for (const auto &open : host_state().open_objects)
        if (open.second == entity)
            return refuse(e->type, "the object is open for reading");
    e->deleted = true;
    record("entity", "delete " + std::to_string(e->id) + " " + narrow(e->type));
    // The parts go without records of their own. The id is at least 1 here, so entities with owner
    // 0 cannot match.
    for (HostEntity &p : host_state().drawing.entities)
        if (p.owner == entity)
            p.deleted = true;
    return RTNORM;
}

int host_tbl_search(const wchar_t *table, const wchar_t *name, DataList &entry)
{
    entry.clear();
    // A null table or name is read as empty text. An unknown table and a missing entry both give
    // RTERROR with an empty list.
    const std::wstring t = upper_name(table ? table : L"");
    const std::wstring n = name ? name : L"";
    if (t == L"LAYER") {
        const HostLayer *l = find_layer(n);
        if (!l)
            return RTERROR;
        // A layer that is off shows its colour negated: colour 7 is given as -7.
        entry = {data_text(0, L"LAYER"), data_text(2, l->name), data_short(70, 0),
                 data_short(62, l->on ? l->colour : -l->colour), data_text(6, l->linetype)};
        return RTNORM;
    }
    if (t == L"BLOCK") {
        const HostBlock *b = find_block(n);
        if (!b)
            return RTERROR;
        entry = {data_text(0, L"BLOCK"), data_text(2, b->name), data_short(70, b->flags),
                 data_point3(10, b->base.x, b->base.y, b->base.z)};
        return RTNORM;
    }
    return RTERROR;
}

int cadhost_draw(const DataList &list)
{
    return host_ent_make(list);
}

void cadhost_draw_layer(const HostLayer &layer)
{
    HostLayer *l = find_layer(layer.name);
    if (!l) {
        host_state().drawing.layers.push_back(layer);
        l = &host_state().drawing.layers.back();
    } else {
        // The name is saved before the assignment overwrites it, so the table keeps the spelling
        // that stored entities already carry in group 8.
        const std::wstring kept = l->name;
        *l = layer;
        l->name = kept;
    }
    record("layer", "\"" + narrow(l->name) + "\" colour " + std::to_string(l->colour) + " " + narrow(l->linetype) +
                        (l->on ? " on" : " off"));
}
