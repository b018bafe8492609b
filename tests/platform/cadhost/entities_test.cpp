// The host's entity functions: complex inserts, block definitions, the
// entity order, deletion with sub-entities, refusals, tables.
#include "host_drawing.h"

#include <cmath>
#include <functional>

namespace {

// Reads ERRNO the way the plug-in would, through host_get_var. The cases compare it only with 0,
// so they depend on a refusal being recorded and not on a particular code.
int errno_value()
{
    DataItem v;
    host_get_var(L"ERRNO", v);
    return v.integer;
}

// Deleted entities stay in the vector with their flag set, so its size would count them too.
// Attributes and SEQENDs count as entities here: an insert with one attribute adds 3.
std::size_t live_count()
{
    std::size_t n = 0;
    for (const HostEntity &e : cadhost_drawing().entities)
        n += !e.deleted;
    return n;
}

} // namespace

// Each case is a lambda of its own, so a failed ASSERT leaves only that case and the loop still
// runs the others.
TEST_F(FreshHost, EntitySequences)
{
    struct Case {
        const char *name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"an insert with attributes stays pending until its SEQEND",
         [] {
             ASSERT_EQ(define_plus_block(L"NODE"), RTKWORD);
             // The last argument adds group 66 with value 1, which announces attributes. The
             // INSERT is accepted but held back until a SEQEND or an empty list settles it.
             EXPECT_EQ(host_ent_make(insert_list(L"NODE", 1, 2, 0.5, true)), RTNORM);
             EXPECT_EQ(host_ent_make(attrib_list(L"7", 3, 4)), RTNORM);
             EXPECT_EQ(live_count(), 0u);
             // selected() also returns an empty list when the selection call fails, so this holds
             // whether the host finds nothing or answers with an error.
             EXPECT_TRUE(selected(L"_X", {}, nullptr).empty());
             EXPECT_EQ(host_ent_make({data_text(0, L"SEQEND")}), RTNORM);
             // The INSERT, its ATTRIB and the SEQEND enter the drawing together.
             EXPECT_EQ(live_count(), 3u);
             // A selection names the insert alone. Its attribute and SEQEND are reached by walking
             // on from it with host_ent_next.
             EXPECT_EQ(selected(L"_X", {}, nullptr), std::vector<EntityName>{1});
         }},
        {"an empty list abandons the pending insert",
         [] {
             define_plus_block(L"NODE");
             host_ent_make(insert_list(L"NODE", 1, 2, 0.5, true));
             host_ent_make(attrib_list(L"7", 3, 4));
             // Answered RTNORM because something was pending. The same call at the end of this
             // case, with nothing pending, gets RTERROR.
             EXPECT_EQ(host_ent_make({}), RTNORM);
             EXPECT_EQ(live_count(), 0u);
             // Nothing is pending any more: a SEQEND alone is refused, a line is made.
             EXPECT_EQ(host_ent_make({data_text(0, L"SEQEND")}), RTERROR);
             EXPECT_EQ(host_ent_make(line_list(L"A", 0, 0, 1, 1)), RTNORM);
             EXPECT_EQ(live_count(), 1u);
             EXPECT_EQ(host_ent_make({}), RTERROR);   // nothing left to abandon
         }},
        {"ENDBLK is answered RTKWORD and the block enters its table",
         [] {
             EXPECT_EQ(host_ent_make({data_text(0, L"BLOCK"), data_text(2, L"B"), data_point3(10, 1, 1, 0)}),
                       RTNORM);
             EXPECT_EQ(host_ent_make(line_list(L"0", 0, 0, 1, 0)), RTNORM);
             DataList entry;
             EXPECT_EQ(host_tbl_search(L"BLOCK", L"b", entry), RTERROR);   // not before ENDBLK
             EXPECT_EQ(host_ent_make({data_text(0, L"ENDBLK")}), RTKWORD);
             ASSERT_EQ(host_tbl_search(L"BLOCK", L"b", entry), RTNORM);
             // The lookup ignores case, but the entry gives the name as it was defined.
             EXPECT_EQ(find_data(entry, 2)->text, L"B");
             EXPECT_EQ(cadhost_find_block(L"B")->entities.size(), 1u);
             EXPECT_EQ(live_count(), 0u);   // block entities are no drawing entities
         }},
        {"a block definition takes only LINEs and ATTDEFs; a second one of the name is refused",
         [] {
             host_ent_make({data_text(0, L"BLOCK"), data_text(2, L"B"), data_point3(10, 0, 0, 0)});
             // The refused circle does not close the definition: the ENDBLK that follows still
             // completes the block, which then has no entities.
             EXPECT_EQ(host_ent_make(circle_list(L"0", 0, 0, 1)), RTERROR);
             EXPECT_EQ(host_ent_make({data_text(0, L"ENDBLK")}), RTKWORD);
             // Names that differ only in case are the same block, so "b" collides with "B".
             EXPECT_EQ(host_ent_make({data_text(0, L"BLOCK"), data_text(2, L"b"), data_point3(10, 0, 0, 0)}),
                       RTERROR);
         }},
        {"the entity after an insert is its first attribute, then the SEQEND",
         [] {
             define_plus_block(L"NODE");
             host_ent_make(line_list(L"A", 0, 0, 1, 0));
             // Ids are positions in the drawing counted from 1: the line is 1, the insert 2, its
             // attribute 3 and the SEQEND 4. make_node_insert gets the insert's id as the size
             // less 2, here 4 - 2.
             const EntityName insert = make_node_insert(L"NODE", 5, 5, 0.1, L"12");
             EntityName next = 0;
             ASSERT_EQ(host_ent_next(insert, next), RTNORM);
             DataList l;
             ASSERT_EQ(host_ent_get(next, l), RTNORM);
             EXPECT_EQ(find_data(l, 0)->text, L"ATTRIB");
             EXPECT_EQ(find_data(l, 1)->text, L"12");
             // Group -1 holds the entity's own name.
             EXPECT_EQ(find_data(l, -1)->entity, next);
             // The same variable is both start and result, so each call steps one entity further.
             EXPECT_EQ(host_ent_next(next, next), RTNORM);
             host_ent_get(next, l);
             EXPECT_EQ(find_data(l, 0)->text, L"SEQEND");
             // The SEQEND list carried no layer group, so the host supplied this one.
             EXPECT_EQ(find_data(l, 8)->text, L"NODES");   // on its insert's layer
             EXPECT_EQ(host_ent_next(next, next), RTERROR);
             // Starting from 0 gives the first entity of the drawing, here the line.
             EXPECT_EQ(host_ent_next(0, next), RTNORM);
             EXPECT_EQ(next, 1);
         }},
        {"deleting an insert deletes its attributes and SEQEND; a part alone is refused",
         [] {
             define_plus_block(L"NODE");
             const EntityName insert = make_node_insert(L"NODE", 5, 5, 0.1, L"12");
             host_ent_make(line_list(L"A", 0, 0, 1, 0));
             // insert + 1 is the attribute, which can go only together with its insert.
             EXPECT_EQ(host_ent_del(insert + 1), RTERROR);
             EXPECT_EQ(host_ent_del(insert), RTNORM);
             DataList l;
             // Covers ids 1 to 3: insert, attribute and SEQEND. The line made afterwards is id 4
             // and has to survive.
             for (EntityName e = insert; e < insert + 3; ++e)
                 EXPECT_EQ(host_ent_get(e, l), RTERROR) << e;
             EXPECT_EQ(live_count(), 1u);
             EXPECT_EQ(host_ent_del(insert), RTERROR);   // no second delete
         }},
        {"a refusal sets ERRNO: undefined block, missing groups, wrong kinds, NaN",
         [] {
             EXPECT_EQ(errno_value(), 0);
             EXPECT_EQ(host_ent_make(insert_list(L"NOBLOCK", 0, 0, 1, false)), RTERROR);
             EXPECT_NE(errno_value(), 0);
             // A LINE needs its end point, group 11, as well as its start.
             EXPECT_EQ(host_ent_make({data_text(0, L"LINE"), data_point3(10, 0, 0, 0)}), RTERROR);
             // The radius is given as a short where circle_list passes a real.
             EXPECT_EQ(host_ent_make({data_text(0, L"CIRCLE"), data_point3(10, 0, 0, 0), data_short(40, 1)}),
                       RTERROR);
             EXPECT_EQ(host_ent_make(line_list(L"A", 0, 0, std::nan(""), 0)), RTERROR);
             EXPECT_EQ(host_ent_make({data_text(0, L"SPLINE"), data_point3(10, 0, 0, 0)}), RTERROR);
             // None of the refused lists may leave an entity behind.
             EXPECT_EQ(live_count(), 0u);
         }},
        {"a missing layer is made, colour 7 and CONTINUOUS, with a note",
         [] {
             EXPECT_EQ(host_ent_make(line_list(L"NewLayer", 0, 0, 1, 0)), RTNORM);
             const HostLayer *l = cadhost_find_layer(L"NEWLAYER");
             ASSERT_NE(l, nullptr);
             EXPECT_EQ(l->colour, 7);
             EXPECT_EQ(l->linetype, L"CONTINUOUS");
             EXPECT_TRUE(l->on);
             EXPECT_TRUE(transcript_has("note layer \"NewLayer\" made with colour 7 and linetype CONTINUOUS"));
             // A second entity on it, named in another case, uses the same layer.
             host_ent_make(line_list(L"newlayer", 0, 0, 1, 0));
             // Layer "0" is there from the start, so two layers mean that the second line added
             // none.
             EXPECT_EQ(cadhost_drawing().layers.size(), 2u);
             // The entity was made with "newlayer" but reports the layer's own spelling.
             EXPECT_EQ(entity_layer(cadhost_drawing().entities[1]), L"NewLayer");
         }},
        {"modifying an entity replaces its groups; its type cannot change",
         [] {
             host_ent_make(line_list(L"A", 0, 0, 1, 0));
             DataList l;
             // The list is a copy to edit: the drawing changes only when host_ent_mod gets it
             // back. The list is the call's only argument, so it must still hold the group -1 that
             // names the entity.
             host_ent_get(1, l);
             find_data(l, 8)->text = L"B";
             find_data(l, 11)->point = {2, 3, 0};
             EXPECT_EQ(host_ent_mod(l), RTNORM);
             // Reads the entity afresh, so the checks see what the host stored and not the edited
             // list.
             host_ent_get(1, l);
             EXPECT_EQ(find_data(l, 8)->text, L"B");
             EXPECT_EQ(find_data(l, 11)->point.y, 3.0);
             find_data(l, 0)->text = L"CIRCLE";
             EXPECT_EQ(host_ent_mod(l), RTERROR);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture resets once for the whole test, but the cases rely on an empty drawing, with
        // ids from 1 and ERRNO at 0, so each one needs its own reset.
        cadhost_reset();
        c.run();
    }
}

TEST_F(FreshHost, LayerEntriesShowTheStateOfTheLayer)
{
    HostLayer l;
    l.name = L"Hidden";
    l.colour = 5;
    l.on = false;
    cadhost_draw_layer(l);
    DataList entry;
    ASSERT_EQ(host_tbl_search(L"LAYER", L"HIDDEN", entry), RTNORM);
    EXPECT_EQ(find_data(entry, 2)->text, L"Hidden");
    EXPECT_EQ(find_data(entry, 62)->integer, -5);   // negative: off
    // The test never sets a linetype, so this is the default of HostLayer or of the host.
    EXPECT_EQ(find_data(entry, 6)->text, L"CONTINUOUS");
    EXPECT_EQ(host_tbl_search(L"LAYER", L"missing", entry), RTERROR);
    // "0" does exist as a layer. The lookup fails because of the table asked for.
    EXPECT_EQ(host_tbl_search(L"STYLE", L"0", entry), RTERROR);
}

TEST_F(FreshHost, VariablesThePlugInMaySet)
{
    DataItem v;
    // Variable names are matched without regard to case.
    ASSERT_EQ(host_get_var(L"osmode", v), RTNORM);
    EXPECT_EQ(v.integer, 33);
    EXPECT_EQ(host_set_var(L"OSMODE", data_short(70, 0)), RTNORM);
    EXPECT_EQ(host_set_var(L"CMDECHO", data_short(70, 0)), RTNORM);
    // Not the plug-in's to set, or not of the variable's kind.
    EXPECT_EQ(host_set_var(L"VIEWSIZE", data_real(40, 5.0)), RTERROR);
    EXPECT_EQ(host_set_var(L"CLAYER", data_text(8, L"0")), RTERROR);
    // ORTHOMODE is offered a real here, while the switches accepted above got shorts.
    EXPECT_EQ(host_set_var(L"ORTHOMODE", data_real(40, 1.0)), RTERROR);
    EXPECT_EQ(host_get_var(L"NOSUCHVAR", v), RTERROR);
    // The script may set them.
    EXPECT_EQ(cadhost_set_variable(L"VIEWSIZE", data_real(40, 5.0)), RTNORM);
    // Even the script cannot make a layer current that does not exist.
    EXPECT_EQ(cadhost_set_variable(L"CLAYER", data_text(8, L"missing")), RTERROR);
    host_get_var(L"VIEWSIZE", v);
    EXPECT_EQ(v.real, 5.0);
}
