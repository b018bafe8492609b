// Element input by nodes: new and extended groups, the keyword prompt and
// its refusals, node picks, placeholder groups, the group limit, the types
// and pairs that end the command, and the group-number prompt.
#include "element_tools_fixture.h"

#include "plugin/tools/element_digitising.h"

namespace fs = std::filesystem;

namespace {

// Each command test queues its answers first, in the order the command will ask for them, and then
// runs the command to its end with call(). What the command did is read back afterwards from the
// transcript (prompts, alerts, layers, double-click time) and from the job's files: E1 and its
// like for groups, IDX1 and IDX2 for material and geometric keywords, GLV for the counters.
// GLV[52] counts groups, GLV[71] and GLV[72] count the entries of the two keyword tables. An
// answer too many or too few shifts those that follow to the wrong prompt, so the queues must
// match the prompts exactly.
constexpr int kNew = 8;        // TRAVODLLdigi_elem_new
constexpr int kExtend = 15;    // TRAVODLLdigi_elem_cont

// The last layer line of the transcript.
std::string last_layer_line()
{
    // Stays empty when the transcript has no layer line, so a comparison with an expected line
    // then fails.
    std::string last;
    for (const std::string &l : cadhost_transcript())
        if (l.rfind("layer ", 0) == 0)
            last = l;
    return last;
}

// Binary mode keeps line-end translation out of the comparison. A file that cannot be opened gives
// an empty string.
std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(ElementTools, TheLayoutTable)
{
    // The start value -7 differs from the expected results, so an output the lookup does not set
    // shows up.
    std::int32_t v = -7, topology = -7, freedoms = -7, reserved = -7, material = -7, geometric = -7;
    ASSERT_EQ(find_element_type("3DBEAM", v, topology, freedoms, reserved, material, geometric), 0);
    // For 3DBEAM, topology 2002 means 2 nodes with 2 values each: 2 keyword numbers + 2 x 2 + 1
    // orientation node = 7 values per element.
    EXPECT_EQ(std::vector<std::int32_t>({v, topology, freedoms, reserved, material, geometric}),
              std::vector<std::int32_t>({7, 2002, 12, 0, 1, 1}));
    // BOUND2 has one value per node: 2 + 2 x 1 = 4. The reserved output is left out of this
    // comparison.
    ASSERT_EQ(find_element_type("BOUND2", v, topology, freedoms, reserved, material, geometric), 0);
    EXPECT_EQ(std::vector<std::int32_t>({v, topology, freedoms, material, geometric}),
              std::vector<std::int32_t>({4, 2001, 2, 0, 1}));
    // No row for the quadratic types; names compare case-sensitively; the
    // outputs stay as they were.
    for (const char *name : {"3DSOL15", "3DSOL20", "HSURF6", "2DPS8", "3dbeam", ""}) {
        // Set again in each round, since the successful lookup above left 4 in it.
        v = -7;
        EXPECT_EQ(find_element_type(name, v, topology, freedoms, reserved, material, geometric), -1) << name;
        EXPECT_EQ(v, -7);
    }
    // Each row's record holds the two keyword numbers and the node values
    // (and the orientation node of the 3DBEAM).
    for (const EltypeLayout &row : EltypeLayoutTable) {
        // The code packs the node count in the thousands and the values per node in the rest: 4001
        // is 4 nodes with 1 value each, which gives 2 + 4 = 6 values.
        const std::int32_t nodes = row.topology_code / 1000;
        EXPECT_EQ(row.values_per_element, 2 + nodes * (row.topology_code % 1000)
                                              + (std::string(row.type_name) == "3DBEAM" ? 1 : 0))
            << row.type_name;
    }
}

TEST_F(ElementTools, ExtendingAGroupOffersTheKeywordsOfItsLastElement)
{
    // The last three arguments are the counters GLV[52], GLV[71] and GLV[72]: 5 groups, of which
    // only group 3 gets a file here, and 2 entries in each keyword table.
    select_element_job(1, 2, 5, 2, 2);
    write_keywords("IDX1", {keyword("2DTRUSS", "ST1"), keyword("2DTRUSS", "ALU")});
    write_keywords("IDX2", {keyword("2DTRUSS", "A1"), keyword("2DTRUSS", "A2")});
    // Elements 1-9 of ST1 and A1, element 10 of ALU and A2.
    truss_group(3, 10, [](std::int32_t i) {
        // The pair holds the material and the geometric keyword number, counted from 1 in the
        // order of the tables written above.
        return std::pair<std::int32_t, std::int32_t>{i < 10 ? 1 : 2, i < 10 ? 1 : 2};
    });
    grid_nodes(1, 12);
    answer("text", {"3"});
    // An empty answer takes the default in angle brackets. That default comes from element 10, not
    // from the first element or the first table entry.
    answer("enter");   // ALU
    answer("enter");   // A2
    // Two nodes complete element 11; the command then asks for node 1 of element 12, where ESC
    // ends it.
    pick({11, 12});
    answer("esc");
    ASSERT_EQ(call(kExtend), RTNORM);
    EXPECT_TRUE(has_line("prompt Gruppennummer fuer zu erweiternde Gruppe   e=Ende (max=5):"));
    EXPECT_TRUE(has_line("prompt \\nMaterialkennwort fuer die folgenden Elemente (max. 4 Zeichen)  <ALU>:"));
    EXPECT_TRUE(has_line("prompt \\nGeometriekennwort fuer die folgenden Elemente (max. 4 Zeichen)  <A2>:"));
    EXPECT_TRUE(has_line("prompt Elementknoten 1 auswaehlen (g=generieren) (El:11/Gr:3) ESC=Ende\\n"));
    GroupHeader h;
    const std::vector<ElementRow> rows = group(3, h);
    // Row 0 is a filler so that rows[i] is element i: 11 elements give 12 rows.
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(h.element_count, 11);
    // Element 10 must survive the extension unchanged. A row starts with an unused 0, then come
    // the two keyword numbers and the nodes.
    EXPECT_EQ(rows[10], (ElementRow{0, 2, 2, 10, 11}));
    EXPECT_EQ(rows[11], (ElementRow{0, 2, 2, 11, 12}));
    // The group was already counted and both keywords already existed, so none of the three
    // counters may move.
    EXPECT_EQ(stored_glv(52), 5);
    EXPECT_EQ(stored_glv(71), 2);
    EXPECT_EQ(stored_glv(72), 2);
    EXPECT_EQ(cadhost_double_click_time(), 500);
}

TEST_F(ElementTools, KeywordsAreCheckedAndKeepTheirCase)
{
    // A 3DBEAM group already took material ST1 and the geometric keyword st1.
    select_element_job(1, 2, 0, 1, 1);
    write_keywords("IDX1", {keyword("3DBEAM", "ST1")});
    write_keywords("IDX2", {keyword("3DBEAM", "st1")});
    // Taken before the command, because reusing a material keyword must leave the whole table
    // untouched, not just its count.
    const std::string idx1_before = file_bytes(input_path("IDX1"));
    answer("dlg", {"Eltype2Dstruct", "pick", "302", "ok"});
    // Material keywords may be shared between element types, so this one is accepted without an
    // alert and without a new entry.
    answer("text", {"ST1"});     // reused by the 2DBEAM group
    // Geometric keywords belong to one element type. This one is held by 3DBEAM, so the prompt
    // refuses it and asks again.
    answer("text", {"st1"});     // another type's geometric keyword
    answer("text", {"ABCDE"});
    answer("text", {"a-b"});
    answer("enter");             // no default to take
    // Case matters in the comparison: ST1 does not collide with the st1 in the same table and
    // becomes entry 2.
    answer("text", {"ST1"});     // another keyword than st1
    answer("esc");               // no element
    ASSERT_EQ(call(kNew), RTNORM);
    // Four refusals for four bad answers, in the order they were given; the two accepted keywords
    // leave no alert.
    EXPECT_EQ(alerts(),
              (std::vector<std::string>{"Dieses Geometriekennwort ist bereits fuer andere Elementtype vergeben",
                                        "Falsche Eingabe, Laenge maximal 4 Zeichen",
                                        "Falsche Eingabe, nur Buchstaben, Ziffern und '_' moeglich",
                                        "Falsche Eingabe, Leerzeile nicht moeglich"}));
    // The grown geometric table is written, the material table is not; no
    // group file, GLV[52] as it was.
    EXPECT_EQ(file_bytes(input_path("IDX1")), idx1_before);
    EXPECT_EQ(stored_glv(71), 1);
    // The geometric table is saved once both keywords are accepted, so its new entry stays even
    // though no element followed.
    EXPECT_EQ(stored_glv(72), 2);
    const std::vector<KeywordEntry> idx2 = keywords("IDX2", 2);
    ASSERT_EQ(idx2.size(), 3u);
    EXPECT_STREQ(idx2[1].keyword, "st1");
    EXPECT_STREQ(idx2[2].eltype, "2DBEAM");
    EXPECT_STREQ(idx2[2].keyword, "ST1");
    // A new entry has no values yet, which position -1 marks.
    EXPECT_EQ(idx2[2].position, -1);
    EXPECT_FALSE(fs::exists(input_path("E1")));
    EXPECT_EQ(stored_glv(52), 0);
    // The time is lowered once for the whole node input, not once per prompt.
    EXPECT_EQ(std::count(lines().begin(), lines().end(), "app double-click time 1"), 1);
    EXPECT_EQ(cadhost_double_click_time(), 500);

    // A cancelled keyword prompt ends the command with nothing written.
    cadhost_clear_transcript();
    const std::string idx2_before = file_bytes(input_path("IDX2"));
    answer("dlg", {"Eltype2Dstruct", "pick", "302", "ok"});
    // This material keyword is accepted, but ESC at the geometric prompt drops it again: IDX1 and
    // GLV[71] must not show it.
    answer("text", {"NEW"});
    answer("esc");
    ASSERT_EQ(call(kNew), RTNORM);
    EXPECT_EQ(file_bytes(input_path("IDX1")), idx1_before);
    EXPECT_EQ(file_bytes(input_path("IDX2")), idx2_before);
    EXPECT_EQ(stored_glv(71), 1);
    // The command ended before node input began, so the double-click time was never touched.
    EXPECT_EQ(count_prefix("app double-click time"), 0u);
}

TEST_F(ElementTools, NodesPickedTwiceAndTheBeamsOrientationNode)
{
    select_element_job(1, 3, 0);
    grid_nodes(1, 3);
    answer("dlg", {"Eltype3Dstruct", "pick", "204", "ok"});
    answer("text", {"S"});
    answer("text", {"HEB"});
    pick({1});
    // Generation is offered only at node 1 of an element. The refused keyword uses up no node, so
    // the next pick is still node 2.
    answer("kw", {"g"});   // no keyword at the second node
    // Node 1 comes back as the orientation node, the third pick. The whole element is discarded
    // and input restarts at its first node.
    pick({2, 1});          // node 1 again
    pick({1, 2, 3});
    answer("esc");
    ASSERT_EQ(call(kNew), RTNORM);
    EXPECT_EQ(alerts(), std::vector<std::string>{"mindestens einen Knoten mehrfach ausgewaehhlt --> Neueingabe !"});
    EXPECT_TRUE(has_line("note refused: \"g\" is no keyword of this prompt"));
    // Asked once in the discarded attempt and once in the good one; the element number stays 1
    // because nothing was stored.
    EXPECT_EQ(count_prefix("prompt Elementknoten 3 auswaehlen  (El:1/Gr:1)"), 2u);
    EXPECT_EQ(count_prefix("prompt Elementknoten 1 auswaehlen (g=generieren) (El:1/Gr:1) ESC=Ende"), 2u);
    GroupHeader h;
    const std::vector<ElementRow> rows = group(1, h);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(h.eltype, "3DBEAM");
    EXPECT_EQ(std::vector<std::int32_t>({h.values_per_element, h.layout, h.header4}),
              std::vector<std::int32_t>({7, 2002, 12}));
    // After the leading 0 and the keyword numbers 1 and 1, each end node takes two places, (1, 0)
    // and (2, 0), and the orientation node 3 comes last.
    EXPECT_EQ(rows[1], (ElementRow{0, 1, 1, 1, 0, 2, 0, 3}));
    EXPECT_EQ(stored_glv(52), 1);
}

TEST_F(ElementTools, APlaceholderGroupAndItsNewType)
{
    select_element_job(1, 2, 0);
    grid_nodes(1, 2);
    answer("dlg", {"Eltype2Dstruct", "pick", "311", "ok"});
    ASSERT_EQ(call(kNew), RTNORM);
    // The placeholder is written at once: it needs no keywords and no nodes, yet it counts as a
    // group in GLV[52].
    EXPECT_EQ(fs::file_size(input_path("E1")), 68u);
    EXPECT_EQ(stored_glv(52), 1);
    EXPECT_TRUE(has_line("box owner 1 flags 0x2000 \"Info\" Gruppe 1 (Typ:DUMMY) angelegt"));
    EXPECT_EQ(count_prefix("prompt"), 0u);

    // Extended, it takes another type, written anew from element 1.
    cadhost_clear_transcript();
    answer("text", {"1"});
    // The empty answer takes the default j and so opens the type dialog for the same group number.
    answer("enter");   // j
    answer("dlg", {"Eltype2Dstruct", "pick", "301", "ok"});
    answer("text", {"ST"});
    answer("text", {"A"});
    pick({1, 2});
    answer("esc");
    ASSERT_EQ(call(kExtend), RTNORM);
    EXPECT_TRUE(has_line("box owner 1 flags 0x40 \"\" The element type of this group is 'DUMMY'.\\n"
                         "The placeholder group cannot be extended, but\\n"
                         "you may define another element type for this group\\n"
                         "and enter element definitions for the new type.\\n"));
    EXPECT_TRUE(has_line("prompt einen anderen Elementtyp f\xC3\xBCr diese Gruppe definieren ?  (j/n) <j>"));
    EXPECT_TRUE(has_line("print \\nElementtyp fuer Gruppe 1 auswaehlen\\n"));
    GroupHeader h;
    const std::vector<ElementRow> rows = group(1, h);
    EXPECT_EQ(h.eltype, "2DTRUSS");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (ElementRow{0, 1, 1, 1, 2}));
    // The new type replaces the placeholder under number 1, so the group count must not grow.
    EXPECT_EQ(stored_glv(52), 1);

    // "n" leaves a placeholder as it is.
    const std::string before = file_bytes(input_path("E1"));
    // Puts a placeholder back over the truss group so that the refusal can be tested on group 1
    // again.
    ASSERT_EQ(write_dummy_group(job, 1, 3), 0);
    const std::string dummy = file_bytes(input_path("E1"));
    cadhost_clear_transcript();
    answer("text", {"1"});
    answer("text", {"n"});
    ASSERT_EQ(call(kExtend), RTNORM);
    EXPECT_EQ(file_bytes(input_path("E1")), dummy);
    // Shows that the truss file really was replaced; otherwise the check above could pass on the
    // wrong content.
    EXPECT_NE(before, dummy);
}

TEST_F(ElementTools, TheGroupLimit)
{
    select_element_job(1, 2, 1, 1, 1);
    write_keywords("IDX1", {keyword("2DTRUSS", "ST")});
    write_keywords("IDX2", {keyword("2DTRUSS", "A")});
    // Fills the group to exactly kMaxGroupElements, so not even one more element fits.
    truss_group(1, kMaxGroupElements, [](std::int32_t) { return std::pair<std::int32_t, std::int32_t>{1, 1}; });
    const std::string before = file_bytes(input_path("E1"));
    answer("text", {"1"});
    answer("enter");
    answer("enter");
    // A full group is reported by an alert but is no error for the caller. The limit is tested
    // after both keywords and before the first node prompt.
    ASSERT_EQ(call(kExtend), RTNORM);
    EXPECT_EQ(alerts(), std::vector<std::string>{"Maximale Elementnummer pro Gruppe erreicht"});
    EXPECT_EQ(file_bytes(input_path("E1")), before);
    EXPECT_EQ(cadhost_double_click_time(), 500);
    EXPECT_EQ(count_prefix("prompt Elementknoten"), 0u);
}

TEST_F(ElementTools, TypesWithoutARowAndPairsWithoutADialogEndTheCommand)
{
    // The dialog offers these ids, but their types have no usable row, so the command must stop
    // before it asks for a keyword.
    const struct {
        std::int32_t kind, dimension;
        const char *dialog, *id;
    } cases[] = {{1, 3, "Eltype3Dstruct", "209"},
                 {1, 3, "Eltype3Dstruct", "210"},
                 {1, 3, "Eltype3Dstruct", "216"},
                 {1, 2, "Eltype2Dstruct", "305"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        select_element_job(c.kind, c.dimension, 0);
        const std::string glv_before = file_bytes(input_path("GLV"));
        answer("dlg", {c.dialog, "pick", c.id, "ok"});
        EXPECT_EQ(call(kNew), RTERROR);
        // The command gives up silently here: the return code is the only sign, unlike the pairs
        // without a dialog below, which raise an alert.
        EXPECT_TRUE(alerts().empty());
        EXPECT_EQ(count_prefix("prompt"), 0u);
        EXPECT_EQ(file_bytes(input_path("GLV")), glv_before);
        EXPECT_FALSE(fs::exists(input_path("E1")));
        EXPECT_FALSE(fs::exists(input_path("IDX1")));
        // The current layer must be "0" again on the error path too.
        EXPECT_EQ(last_layer_line(), "layer \"0\" current");
    }
    // An analysis kind 3 or a dimension 0 has no dialog.
    for (const auto &[kind, dimension] : {std::pair{3, 2}, std::pair{1, 0}}) {
        // No dialog answer is queued, because the command fails before one could open.
        select_element_job(kind, dimension, 0);
        EXPECT_EQ(call(kNew), RTERROR);
        EXPECT_EQ(alerts(), std::vector<std::string>{"unexpected error, get_element_type"});
        EXPECT_TRUE(has_line("variable AUTOSNAP 3"));   // the aids back
    }
    // Cancel ends the command as done, with nothing written.
    select_element_job(1, 2, 0);
    answer("dlg", {"Eltype2Dstruct", "cancel"});
    EXPECT_EQ(call(kNew), RTNORM);
    EXPECT_FALSE(fs::exists(input_path("E1")));
}

TEST_F(ElementTools, TheGroupNumberPrompt)
{
    select_element_job(1, 2, 2);
    // With 2 groups, 3 is the first number too high. The 20-digit number does not fit 64 bits and
    // is refused as bad input, not as too high.
    for (const char *a : {"-1", "3", "x", "99999999999999999999"})
        answer("text", {a});
    answer("enter");
    // Zero is no bad input: it ends the command like "e", without an alert.
    answer("text", {"0"});
    EXPECT_EQ(call(kExtend), RTNORM);
    EXPECT_EQ(alerts(), (std::vector<std::string>{"Falsche Eingabe", "Falsche Eingabe, Wert zu hoch",
                                                  "Falsche Eingabe", "Falsche Eingabe", "Falsche Eingabe"}));
    // Six prompts for six answers: four bad texts, the empty line and the closing 0.
    EXPECT_EQ(count_prefix("prompt Gruppennummer fuer zu erweiternde Gruppe   e=Ende (max=2):"), 6u);
    // "e" and ESC end it too; without groups every positive number is too high.
    for (const char *end : {"e", "E"}) {
        cadhost_clear_transcript();
        answer("text", {end});
        EXPECT_EQ(call(kExtend), RTNORM);
        EXPECT_TRUE(alerts().empty());
    }
    cadhost_clear_transcript();
    answer("esc");
    EXPECT_EQ(call(kExtend), RTNORM);
    select_element_job(1, 2, 0);
    answer("text", {"1"});
    // The refusal of 1 asks again, so a closing answer is needed.
    answer("text", {"0"});
    EXPECT_EQ(call(kExtend), RTNORM);
    EXPECT_EQ(alerts(), std::vector<std::string>{"Falsche Eingabe, Wert zu hoch"});
    // A group that GLV counts but whose file is missing ends with RTERROR.
    select_element_job(1, 2, 1);
    answer("text", {"1"});
    EXPECT_EQ(call(kExtend), RTERROR);
    EXPECT_EQ(alerts().size(), 1u);
}
