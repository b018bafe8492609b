// Pattern generation during element input: the steps of a count, whole
// patterns in one and two directions stored after the preview, and the
// group limit, missing nodes, a rejected preview and a failed write.
#include "element_tools_fixture.h"

#include "plugin/tools/element_digitising.h"
#include "plugin/tools/element_pattern.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNew = 8;
constexpr int kExtend = 15;

std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

class ElementPattern : public ElementTools {
protected:
    // A new 2DPS4 (4 nodes) or 2DTRUSS (2 nodes) group of a plane job with
    // nodes 1..n on the grid: the dialog and keyword answers.
    void new_group(const char *id, int nodes)
    {
        select_element_job(1, 2, 0);
        grid_nodes(1, nodes);
        answer("dlg", {"Eltype2Dstruct", "pick", id, "ok"});
        answer("text", {"ST"});
        answer("text", {"T"});
    }
};

TEST(GenerationSteps, EachNodePositionByItself)
{
    const std::vector<std::int32_t> first = {0, 1, 2}, last = {0, 9, 10};
    struct Case {
        std::int64_t n;
        int result;
        std::vector<std::int32_t> steps;
    } cases[] = {{4, -1, {}}, {5, 0, {0, 2, 2}}, {9, 0, {0, 1, 1}}, {1, -1, {}}, {2, 0, {0, 8, 8}}};
    for (const Case &c : cases) {
        std::vector<std::int32_t> steps = {42};
        EXPECT_EQ(generation_steps(c.n, 2, first, last, steps), c.result) << c.n;
        if (c.result == 0) {
            EXPECT_EQ(steps, c.steps) << c.n;
        } else {
            EXPECT_EQ(steps, std::vector<std::int32_t>{42}) << c.n;
        }
    }
    // One position that does not fit is enough; steps run backwards too; a
    // count of one needs the same element; no count is too large to test.
    std::vector<std::int32_t> steps;
    EXPECT_EQ(generation_steps(5, 2, {0, 1, 2}, {0, 9, 11}, steps), -1);
    EXPECT_EQ(generation_steps(3, 2, {0, 5, 6}, {0, 1, 2}, steps), 0);
    EXPECT_EQ(steps, (std::vector<std::int32_t>{0, -2, -2}));
    EXPECT_EQ(generation_steps(1, 2, {0, 5, 6}, {0, 5, 6}, steps), 0);
    EXPECT_EQ(steps, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(generation_steps(INT64_MAX, 2, {0, 5, 6}, {0, 5, 6}, steps), 0);
    EXPECT_EQ(generation_steps(INT64_MAX, 1, {0, 1}, {0, 2147483647}, steps), -1);
}

TEST_F(ElementPattern, TwoDirectionsOfQuadrilaterals)
{
    new_group("304", 120);
    answer("kw", {"g"});
    pick({1, 2, 12, 11});
    pick({9, 10, 20, 19});
    pick({109, 110, 120, 119});
    answer("text", {"9"});
    answer("text", {"11"});
    answer("enter");   // j
    answer("esc");
    ASSERT_EQ(call(kNew), RTNORM);
    for (const char *prompt : {"prompt erstes Elem. in Gen-Richtung 1 - Elem.Knoten 1 waehlen \\n",
                               "prompt letztes Elem. in Gen-Richtung 1 - Elem.Knoten 4 waehlen \\n",
                               "prompt letztes Elem. in Gen-Richtung 2 - Elem.Knoten 1 waehlen (e=keine Richtung 2)\\n",
                               "prompt Zahl der Elemente in Richtung 1:", "prompt Zahl der Elemente in Richtung 2:",
                               "prompt Elemente in Ordnung ?  (j/n) <j>",
                               "prompt Elementknoten 1 auswaehlen (g=generieren) (El:100/Gr:1) ESC=Ende\\n"})
        EXPECT_TRUE(has_line(prompt)) << prompt;
    GroupHeader h;
    const std::vector<ElementRow> rows = group(1, h);
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(h.element_count, 99);
    EXPECT_EQ(rows[1], (ElementRow{0, 1, 1, 1, 2, 12, 11}));
    EXPECT_EQ(rows[9], (ElementRow{0, 1, 1, 9, 10, 20, 19}));
    EXPECT_EQ(rows[10], (ElementRow{0, 1, 1, 11, 12, 22, 21}));
    EXPECT_EQ(rows[99], (ElementRow{0, 1, 1, 109, 110, 120, 119}));
    EXPECT_EQ(stored_glv(52), 1);
    // The preview is on the final layers now, once per element.
    EXPECT_EQ(entities_on(L"LINE", L"TRAVOELEM"), 99u * 4);
    EXPECT_EQ(entities_on(L"LINE", L"TRAVOLAXES"), 99u * 2);
    EXPECT_EQ(entities_on(L"LINE", L"TRAVOTMPELEM"), 0u);
}

TEST_F(ElementPattern, CountsThatDoNotFitAndOneDirection)
{
    new_group("301", 10);
    answer("kw", {"G"});
    pick({1, 2});
    pick({9, 10});
    answer("kw", {"e"});
    for (const char *a : {"0", "x", "4", "5"})
        answer("text", {a});
    answer("text", {"j"});
    answer("esc");
    ASSERT_EQ(call(kNew), RTNORM);
    EXPECT_EQ(alerts(), (std::vector<std::string>{"Falsche Eingabe", "Falsche Eingabe",
                                                  "Generierung mit dieser Elementzahl nicht moeglich"}));
    EXPECT_EQ(count_prefix("prompt Zahl der Elemente in Richtung 2:"), 0u);
    GroupHeader h;
    const std::vector<ElementRow> rows = group(1, h);
    ASSERT_EQ(rows.size(), 6u);
    for (std::int32_t k = 1; k <= 5; ++k)
        EXPECT_EQ(rows[static_cast<std::size_t>(k)], (ElementRow{0, 1, 1, 2 * k - 1, 2 * k})) << k;
}

TEST_F(ElementPattern, ARejectedPreviewAndASingleElement)
{
    new_group("301", 10);
    pick({1, 2});   // element 1 picked by hand
    answer("kw", {"g"});
    pick({2, 3});
    pick({5, 6});
    answer("kw", {"e"});
    answer("text", {"4"});
    answer("text", {"n"});   // nothing stored
    answer("kw", {"g"});
    pick({7, 8});
    pick({7, 8});            // the same element: a = 1
    answer("kw", {"e"});
    answer("text", {"1"});
    answer("enter");
    answer("esc");
    ASSERT_EQ(call(kNew), RTNORM);
    GroupHeader h;
    const std::vector<ElementRow> rows = group(1, h);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (ElementRow{0, 1, 1, 1, 2}));
    EXPECT_EQ(rows[2], (ElementRow{0, 1, 1, 7, 8}));
    EXPECT_EQ(entities_on(L"LINE", L"TRAVOELEM"), 2u);
    EXPECT_EQ(entities_on(L"LINE", L"TRAVOTMPELEM"), 0u);
    EXPECT_EQ(entities_on(L"LINE", L"TRAVOTMPLAXES"), 0u);

    // "n" in an extended group leaves its file byte for byte.
    const std::string before = file_bytes(input_path("E1"));
    cadhost_clear_transcript();
    answer("text", {"1"});
    answer("enter");
    answer("enter");
    answer("kw", {"g"});
    pick({1, 2});
    pick({9, 10});
    answer("kw", {"e"});
    answer("text", {"9"});
    answer("text", {"n"});
    answer("esc");
    ASSERT_EQ(call(kExtend), RTNORM);
    EXPECT_EQ(file_bytes(input_path("E1")), before);
    EXPECT_EQ(entities_on(L"LINE", L"TRAVOTMPELEM"), 0u);
    EXPECT_EQ(cadhost_double_click_time(), 500);
}

TEST_F(ElementPattern, TheGroupLimitInSixtyFourBits)
{
    // F = L1 = L2 with a = b = 65536: the steps are 0, and a x b is 2^32,
    // which a 32-bit product would take for 0.
    new_group("301", 2);
    answer("kw", {"g"});
    pick({1, 2});
    pick({1, 2});
    pick({1, 2});
    answer("text", {"65536"});
    answer("text", {"65536"});
    ASSERT_EQ(call(kNew), RTNORM);
    EXPECT_EQ(alerts(), std::vector<std::string>{"Maximale Elementzahl pro Gruppe ueberschritten"});
    EXPECT_FALSE(fs::exists(input_path("E1")));
    EXPECT_EQ(entities_on(L"LINE", L"TRAVOTMPELEM"), 0u);
    EXPECT_EQ(stored_glv(52), 0);

    // A group 10 elements short of the limit refuses 11 more.
    cadhost_clear_transcript();
    set_glv({{52, 1}, {71, 1}, {72, 1}});
    write_keywords("IDX1", {keyword("2DTRUSS", "ST")});
    write_keywords("IDX2", {keyword("2DTRUSS", "T")});
    truss_group(1, kMaxGroupElements - 10, [](std::int32_t) { return std::pair<std::int32_t, std::int32_t>{1, 1}; });
    grid_nodes(3, 12);
    const std::string before = file_bytes(input_path("E1"));
    answer("text", {"1"});
    answer("enter");
    answer("enter");
    answer("kw", {"g"});
    pick({1, 2});
    pick({11, 12});
    answer("kw", {"e"});
    answer("text", {"11"});
    ASSERT_EQ(call(kExtend), RTNORM);
    EXPECT_EQ(alerts(), std::vector<std::string>{"Maximale Elementzahl pro Gruppe ueberschritten"});
    EXPECT_EQ(file_bytes(input_path("E1")), before);
}

TEST_F(ElementPattern, MissingNodes)
{
    // Node 4 is not drawn: (1,3), (2,4), (3,5) miss it once.
    new_group("301", 0);
    grid_nodes({1, 2, 3, 5});
    answer("kw", {"g"});
    pick({1, 3});
    pick({3, 5});
    answer("kw", {"e"});
    answer("text", {"3"});
    ASSERT_EQ(call(kNew), RTNORM);
    EXPECT_EQ(alerts(), std::vector<std::string>{"Fuer Generierung benoetigter Knoten 4 nicht in Zeichnung"});
    EXPECT_EQ(entities_on(L"LINE", L"TRAVOTMPELEM"), 0u);
    EXPECT_FALSE(fs::exists(input_path("E1")));

    // The corner the two directions span lies below node 1: (5,6) + (1,2) -
    // (9,10) is (-3,-2), two missing references.
    cadhost_clear_transcript();
    grid_nodes({6, 9, 10});
    answer("dlg", {"Eltype2Dstruct", "ok"});
    answer("text", {"ST"});
    answer("text", {"T"});
    answer("kw", {"g"});
    pick({5, 6});
    pick({9, 10});
    pick({1, 2});
    answer("text", {"2"});
    answer("text", {"2"});
    ASSERT_EQ(call(kNew), RTNORM);
    EXPECT_EQ(alerts(),
              std::vector<std::string>{"Mehrere fuer Generierung benoetigte Knoten (z.B. -3) nicht in Zeichnung"});
    EXPECT_FALSE(fs::exists(input_path("E1")));
}

TEST_F(ElementPattern, AFailedWriteErasesThePreview)
{
    new_group("301", 4);
    fs::create_directories(input_path("E1"));   // the group file cannot be made
    answer("kw", {"g"});
    pick({1, 2});
    pick({3, 4});
    answer("kw", {"e"});
    answer("text", {"2"});
    answer("enter");
    ASSERT_EQ(call(kNew), RTNORM);
    const std::vector<std::string> a = alerts();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_NE(a[0].find(input_path("E1")), std::string::npos) << a[0];   // the file layer's alert
    EXPECT_EQ(a[1], "unerwarteter Fehler beim Speichern der Elemente");
    EXPECT_EQ(entities_on(L"LINE", L"TRAVOTMPELEM"), 0u);
    EXPECT_EQ(entities_on(L"LINE", L"TRAVOELEM"), 0u);
    EXPECT_EQ(stored_glv(52), 0);
}
