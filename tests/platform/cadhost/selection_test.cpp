// Selection sets: the five modes, the filters, the previous set.
#include "host_drawing.h"

namespace {

// 1 LINE A (0,0)-(10,0); 2 LINE B (0,5)-(10,5); 3 CIRCLE A (20,0) r 2;
// 4 INSERT of the plus block at (30,0), scale 0.1 (lines (29.5..30.5, 0) and
// (30, -0.5..0.5)), 5 its ATTRIB, 6 its SEQEND; 7 closed LWPOLYLINE C
// (40,0) (44,0) (44,4) (40,4).
void make_drawing()
{
    // The host numbers entities as they are made, and the tests use these numbers directly. Call
    // this on a fresh host before anything else is made, and add new entities at the end. The
    // block definition takes no number: the insert after it is 4.
    host_ent_make(line_list(L"A", 0, 0, 10, 0));
    host_ent_make(line_list(L"B", 0, 5, 10, 5));
    host_ent_make(circle_list(L"A", 20, 0, 2));
    define_plus_block(L"NODE");
    make_node_insert(L"NODE", 30, 0, 0.1, L"1");
    // Group 90 is the number of vertices and must agree with the four points that follow; bit 1 of
    // group 70 closes the polyline, giving it the side from (40,4) back to (40,0).
    host_ent_make({data_text(0, L"LWPOLYLINE"), data_text(8, L"C"), data_long(90, 4), data_short(70, 1),
                   data_point2(10, 40, 0), data_point2(10, 44, 0), data_point2(10, 44, 4), data_point2(10, 40, 4)});
}

HostPoint P(double x, double y)
{
    return {x, y, 0.0};
}

// In a filter list, group -4 marks an operator such as <NOT, not a property to compare; each
// opening one needs its closing partner.
DataItem op(const wchar_t *text)
{
    return data_text(-4, text);
}

} // namespace

TEST_F(FreshHost, SelectionModesAndFilters)
{
    make_drawing();
    using Ids = std::vector<EntityName>;
    // The lower-case type, layer and block names here and in the next two filters are deliberate:
    // the drawing has them in capitals, and they must still match.
    const DataList lines = {data_text(0, L"line")};
    const DataList any_on_a = {data_text(0, L"*"), data_text(8, L"a")};
    const DataList node_block = {data_text(2, L"node")};
    const DataList not_line = {op(L"<NOT"), data_text(0, L"LINE"), op(L"NOT>")};
    // Only entity 1 is both a LINE and on layer A, so the negation drops it alone; 2, a LINE on B,
    // and 3, a CIRCLE on A, stay.
    const DataList not_line_on_a = {op(L"<NOT"), op(L"<AND"), data_text(0, L"LINE"), data_text(8, L"A"),
                                    op(L"AND>"), op(L"NOT>")};
    struct Case {
        const char *name;
        const wchar_t *mode;
        std::vector<HostPoint> points;
        const DataList *filter;
        Ids expected;   // empty: nothing selected (RTERROR)
    };
    // Crossing tests the curves, not the areas they enclose: the box (19,-1)-(21,1) lies within
    // the circle of radius 2 and takes nothing, while (21.5,-0.5)-(23,0.5) meets the curve at
    // (22,0). The attribute 5 and the SEQEND 6 belong to the insert and are never selected
    // themselves. The open fence passes below the plus block; only its closing side, from (35,1)
    // to (25,-1), runs through (30,0).
    const Case cases[] = {
        {"whole drawing: top-level entities in creation order", L"_X", {}, nullptr, {1, 2, 3, 4, 7}},
        {"entity type, ignoring case", L"_X", {}, &lines, {1, 2}},
        {"any type on a layer", L"_X", {}, &any_on_a, {1, 3}},
        {"block name", L"_X", {}, &node_block, {4}},
        {"NOT", L"_X", {}, &not_line, {3, 4, 7}},
        {"NOT of an AND", L"_X", {}, &not_line_on_a, {2, 3, 4, 7}},
        {"crossing an insert's block line", L"_C", {P(29.9, 0.2), P(30.1, 0.4)}, nullptr, {4}},
        {"crossing near the insertion point but off its lines", L"_C", {P(30.2, 0.2), P(30.4, 0.4)}, nullptr, {}},
        {"crossing inside a circle touches no curve", L"_C", {P(19, -1), P(21, 1)}, nullptr, {}},
        {"crossing a circle's curve", L"_C", {P(21.5, -0.5), P(23, 0.5)}, nullptr, {3}},
        {"crossing touching a line end", L"_C", {P(10, -1), P(11, 1)}, nullptr, {1}},
        {"crossing inside a closed polyline touches nothing", L"_C", {P(41, 1), P(43, 3)}, nullptr, {}},
        {"window: wholly inside", L"_W", {P(-1, -1), P(11, 6)}, nullptr, {1, 2}},
        {"window: a line only partly inside is not taken", L"_W", {P(-1, -1), P(5, 6)}, nullptr, {}},
        {"window around a circle's extents", L"_W", {P(17.9, -2.1), P(22.1, 2.1)}, nullptr, {3}},
        {"fence crossing two lines", L"_F", {P(5, -1), P(5, 6), P(20, 6)}, nullptr, {1, 2}},
        {"open fence: the closing side selects nothing", L"_F", {P(25, -1), P(35, -1), P(35, 1)}, nullptr, {}},
        {"the same fence closed by hand", L"_F", {P(25, -1), P(35, -1), P(35, 1), P(25, -1)}, nullptr, {4}},
        {"fence through a polyline side", L"_F", {P(42, -1), P(42, 1)}, nullptr, {7}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selected(c.mode, c.points, c.filter), c.expected) << c.name;
    // The host keeps a set until it is freed, so a count of 0 shows that none of the selections
    // above left one open.
    EXPECT_EQ(cadhost_open_selection_sets(), 0u);
}

TEST_F(FreshHost, ThePreviousSetIsTheLastSelectionMade)
{
    make_drawing();
    SelectionName set = 0;
    EXPECT_EQ(host_ssget(L"_P", {}, nullptr, set), RTERROR);   // none yet
    const DataList on_a = {data_text(8, L"A")};
    EXPECT_EQ(selected(L"_X", {}, &on_a), (std::vector<EntityName>{1, 3}));
    // An empty selection leaves the previous set alone.
    const DataList nothing = {data_text(8, L"NOSUCH")};
    // Had this empty result replaced the previous set {1, 3}, the next selection with _P would
    // find no circle.
    EXPECT_TRUE(selected(L"_X", {}, &nothing).empty());
    const DataList circles = {data_text(0, L"CIRCLE")};
    // The filter is applied to the previous set {1, 3}, of which only 3 is a circle.
    EXPECT_EQ(selected(L"_P", {}, &circles), std::vector<EntityName>{3});
    // That was a selection too: the previous set is now the circle alone.
    EXPECT_EQ(selected(L"_P", {}, nullptr), std::vector<EntityName>{3});
    // The previous set still refers to the circle; once that is deleted, selecting from it gives
    // an empty result, not a dead name.
    host_ent_del(3);
    EXPECT_TRUE(selected(L"_P", {}, nullptr).empty());
}

TEST_F(FreshHost, SelectionSetsAreHeldUntilFreed)
{
    make_drawing();
    SelectionName set = 0;
    ASSERT_EQ(host_ssget(L"_X", {}, nullptr, set), RTNORM);
    long n = 0;
    EXPECT_EQ(host_sslength(set, n), RTNORM);
    // The five top-level entities 1, 2, 3, 4 and 7, so the valid indices run from 0 to 4 and both
    // 5 and -1 are refused.
    EXPECT_EQ(n, 5);
    EntityName e = 0;
    EXPECT_EQ(host_ssname(set, 5, e), RTERROR);
    EXPECT_EQ(host_ssname(set, -1, e), RTERROR);
    EXPECT_EQ(cadhost_open_selection_sets(), 1u);
    EXPECT_EQ(host_ssfree(set), RTNORM);
    // A freed name is dead at once: freeing it again or asking for its length gives RTERROR.
    EXPECT_EQ(host_ssfree(set), RTERROR);
    EXPECT_EQ(host_sslength(set, n), RTERROR);
    // Malformed requests are refused.
    const DataList open_not = {op(L"<NOT"), data_text(0, L"LINE")};
    // The <NOT is never closed, so the whole filter is refused.
    EXPECT_EQ(host_ssget(L"_X", {}, &open_not, set), RTERROR);
    const DataList colour = {data_short(62, 1)};
    // A group the filter does not support is an error; it is not skipped, which would select too
    // much.
    EXPECT_EQ(host_ssget(L"_X", {}, &colour, set), RTERROR);
    // A crossing needs two corners, and _Q is no known mode.
    EXPECT_EQ(host_ssget(L"_C", {P(0, 0)}, nullptr, set), RTERROR);
    EXPECT_EQ(host_ssget(L"_Q", {}, nullptr, set), RTERROR);
}

TEST_F(FreshHost, InteractiveSelectionAddsAndRemovesUntilEnter)
{
    make_drawing();
    make_node_insert(L"NODE", 50, 0, 0.1, L"2");   // 8 INSERT, 9 ATTRIB, 10 SEQEND
    const DataList inserts = {data_text(0, L"INSERT")};
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::vector<std::wstring>>> answers;
        const DataList *filter;
        int status;
        std::vector<EntityName> expected;
        std::vector<std::string> prompts;
    };
    // In the second case the window takes 8 first; the crossing then covers the whole drawing and
    // adds 1, 2, 3, 4 and 7 behind it, without a second 8. In the third, all through the filter
    // gives 4 and 8, and the window around x = 30 removes 4. After a removal the host stays at the
    // removing prompt, so Enter is asked for there. An empty result is RTERROR, ESC is RTCAN even
    // when something was already picked.
    const Case cases[] = {
        {"all through the filter",
         {{"select", {L"all"}}, {"enter", {}}},
         &inserts,
         RTNORM,
         {4, 8},
         {"prompt Add:", "prompt Add:"}},
        {"picks in the order made, a repeat kept once",
         {{"select", {L"window", L"49,-1", L"51,1"}}, {"select", {L"crossing", L"-1,-1", L"100,100"}},
          {"enter", {}}},
         nullptr,
         RTNORM,
         {8, 1, 2, 3, 4, 7},
         {"prompt Add:", "prompt Add:", "prompt Add:"}},
        {"a removal at the removing prompt; Enter answers it",
         {{"select", {L"all"}}, {"unselect", {L"window", L"29,-1", L"31,1"}}, {"enter", {}}},
         &inserts,
         RTNORM,
         {8},
         {"prompt Add:", "prompt Remove:", "prompt Remove:"}},
        {"everything removed: empty", {{"select", {L"all"}}, {"unselect", {L"all"}}, {"enter", {}}}, &inserts,
         RTERROR, {}, {"prompt Add:", "prompt Remove:", "prompt Remove:"}},
        {"Enter at once: empty", {{"enter", {}}}, nullptr, RTERROR, {}, {"prompt Add:"}},
        {"ESC", {{"select", {L"all"}}, {"esc", {}}}, nullptr, RTCAN, {}, {"prompt Add:", "prompt Add:"}},
    };
    for (const Case &c : cases) {
        // Only the transcript is cleared: a full reset would also remove the drawing all the cases
        // share.
        cadhost_clear_transcript();
        for (const auto &[kind, words] : c.answers)
            push_answer(kind, words);
        SelectionName set = 0;
        EXPECT_EQ(host_ssget_interactive(L"Add:", L"Remove:", c.filter, set), c.status) << c.name;
        std::vector<EntityName> ids;
        long n = 0;
        // The members are read only after RTNORM; otherwise ids stays empty, as the table expects.
        if (c.status == RTNORM && host_sslength(set, n) == RTNORM)
            for (long i = 0; i < n; ++i) {
                EntityName e = 0;
                host_ssname(set, i, e);
                ids.push_back(e);
            }
        // The result is ignored, since cases that made no set come through here as well.
        host_ssfree(set);
        EXPECT_EQ(ids, c.expected) << c.name;
        std::vector<std::string> prompts;
        // The transcript also holds the answers, so only the prompt lines are kept for comparison.
        for (const std::string &l : cadhost_transcript())
            if (l.rfind("prompt ", 0) == 0)
                prompts.push_back(l);
        EXPECT_EQ(prompts, c.prompts) << c.name;
        EXPECT_EQ(cadhost_run_end(), 0) << c.name;
    }
    // The set made is the previous set.
    push_answer("select", {L"window", L"49,-1", L"51,1"});
    push_answer("enter");
    SelectionName set = 0;
    ASSERT_EQ(host_ssget_interactive(L"Add:", L"Remove:", nullptr, set), RTNORM);
    host_ssfree(set);
    EXPECT_EQ(selected(L"_P", {}, nullptr), std::vector<EntityName>{8});
    // A point is no answer to a selection prompt.
    push_answer("point", {L"1,1"});
    // The wrong kind of answer cancels the prompt for the caller and ends the run with 4, as with
    // the other prompts.
    EXPECT_EQ(host_ssget_interactive(L"Add:", L"Remove:", nullptr, set), RTCAN);
    EXPECT_EQ(cadhost_run_end(), 4);
}
