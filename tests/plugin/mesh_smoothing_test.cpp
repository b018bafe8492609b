// Mesh smoothing of stored groups: the inner node of a 2 x 2 mesh centred
// in a plane job and in the plane x = 2 of a spatial job, the coordinate
// file kept on "n", picked nodes and unselected groups kept, the refused
// groups and numbers, nodes without coordinates, and the drawing left as
// before.
#include "node_tools_fixture.h"

#include <fstream>
#include <iterator>

#include "common/file_names.h"
#include "plugin/frame/model_files.h"

namespace {

// The first value goes to index 1 and index 0 stays 0, so material and geometric index are at 1
// and 2 and the nodes from 3 on. The list must not be longer than the row less its first entry.
ElementRow row(std::initializer_list<std::int32_t> values)
{
    ElementRow r{};
    std::size_t k = 1;
    for (std::int32_t v : values)
        r[k++] = v;
    return r;
}

// The four 2DPS4 of a 3 x 3 grid of nodes first..first + 8, row by row.
std::vector<ElementRow> quads(std::int32_t first)
{
    std::vector<ElementRow> rows(1);
    for (std::int32_t j = 0; j < 2; ++j)
        for (std::int32_t k = 0; k < 2; ++k) {
            // Node a is the lower left corner and the next row begins three nodes later: first = 1
            // gives 1-2-5-4, 2-3-6-5, 4-5-8-7 and 5-6-9-8, which all meet in node 5.
            const std::int32_t a = first + 3 * j + k;
            rows.push_back(row({1, 1, a, a + 1, a + 4, a + 3}));
        }
    return rows;
}

// Read in binary for comparison before and after a command; a file that cannot be opened gives an
// empty string.
std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// The tests queue the answers for command 18 in the order of its prompts and then call it; what it
// did is read from the stored coordinates, the transcript and the layers.
class MeshSmoothing : public NodeTools {
protected:
    // Group 1: a 2 x 2 mesh on nodes 1-9 of spacing 1 with its inner node 5
    // at (1.3, 0.8); group 2: the same mesh on nodes 10-18 shifted by 10 in
    // x, its inner node 14 at (11.2, 1.1); group 3 a 3DBEAM.  In a spatial
    // job the plane coordinates are y and z at x = 2.
    void make_model(std::int32_t dimension)
    {
        select_job(18, dimension, 3);
        std::vector<NodeTriple> nodes(19);
        for (std::int32_t g = 0; g < 2; ++g)
            for (std::int32_t k = 0; k < 9; ++k) {
                // The integer quotient k / 3 is the row, so k = 4 is node 5 at (1, 1) before it is
                // displaced below.
                const double u = 10.0 * g + k % 3, v = k / 3;
                nodes[static_cast<std::size_t>(9 * g + k + 1)] =
                    dimension == 3 ? NodeTriple{2, u, v} : NodeTriple{u, v, 0};
            }
        auto at = [&](double u, double v) { return dimension == 3 ? NodeTriple{2, u, v} : NodeTriple{u, v, 0}; };
        // Only the inner nodes leave the regular grid. Node 5's neighbours 2, 4, 6 and 8 still
        // average to (1, 1), the place the tests expect it to return to.
        nodes[5] = at(1.3, 0.8);
        nodes[14] = at(11.2, 1.1);
        ASSERT_EQ(write_orig_coor_vector(nodes, 18, dimension, job, 3), 0);
        ASSERT_EQ(write_group(quads(1), job, 1, "2DPS4", 4, 6, 4001, 8, 0, 3), 0);
        ASSERT_EQ(write_group(quads(10), job, 2, "2DPS4", 4, 6, 4001, 8, 0, 3), 0);
        ASSERT_EQ(write_group({{}, row({1, 1, 1, 0, 3, 0, 7})}, job, 3, "3DBEAM", 1, 7, 2002, 12, 0, 3), 0);
        // The view has to show the mesh's own plane: y and z for the spatial job, since x is the
        // same at each of its nodes.
        if (dimension == 3)
            global_axes(1, 2);
        else
            global_axes(0, 1);
        // What the set-up logged must not count among the alerts and prompts the tests look for.
        cadhost_clear_transcript();
    }

    std::string cr_path() const
    {
        std::string path;
        make_input_filename(path, job, "CR", 3);
        return path;
    }

    static std::vector<std::string> alerts()
    {
        std::vector<std::string> out;
        for (const std::string &l : cadhost_transcript())
            if (l.rfind("alert ", 0) == 0)
                out.push_back(l.substr(6));
        return out;
    }

    static void expect_layers_empty()
    {
        for (const wchar_t *layer : {L"TRAVOGRAYELEM", L"TRAVOGRAYNODEPT", L"TRAVOGRAYNODENUM", L"TRAVOTMPELEM",
                                     L"TRAVOTMPNODEPT", L"TRAVOTMPNODENUM", L"TRAVOMARKER"})
            EXPECT_EQ(entities_on(L"", layer), 0u) << wide_to_utf8(layer);
    }
};

TEST_F(MeshSmoothing, TheInnerNodeIsCentredAndOnlyItIsRewritten)
{
    make_model(2);
    const std::vector<NodeTriple> before = stored(18, 2);
    const std::vector<std::string> aids = aids_and_layer();
    // Group 1, the end of the group list, the end of the fixed nodes, and yes to saving.
    answer("text", {"1"});
    answer("text", {"e"});
    answer("kw", {"E"});
    answer("text", {"j"});
    ASSERT_EQ(call(18), RTNORM);
    const std::vector<NodeTriple> after = stored(18, 2);
    EXPECT_NEAR(after[5][0], 1.0, 1e-9);
    EXPECT_NEAR(after[5][1], 1.0, 1e-9);
    // Compared without a tolerance, as nodes that are not moved must keep their stored values, the
    // boundary nodes of group 1 included.
    for (std::size_t k = 1; k <= 18; ++k)
        if (k != 5) {
            EXPECT_EQ(after[k], before[k]) << k;   // group 2's inner node 14 among them
        }
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(count_prefix("prompt Elemente in Ordnung ?, verschobene Knoten speichern ?  (j/n) <j>"), 1u);
    EXPECT_EQ(aids_and_layer(), aids);
    expect_layers_empty();
    EXPECT_FALSE(plugin_state.options.node_numbers_on);
    EXPECT_EQ(count_prefix("progress left open"), 0u);
}

TEST_F(MeshSmoothing, NoLeavesTheCoordinateFileAsItWas)
{
    make_model(2);
    const std::string cr = file_bytes(cr_path());
    const std::vector<std::string> aids = aids_and_layer();
    answer("text", {"1"});
    answer("text", {"e"});
    answer("kw", {"E"});
    answer("text", {"n"});
    ASSERT_EQ(call(18), RTNORM);
    EXPECT_EQ(file_bytes(cr_path()), cr);
    EXPECT_EQ(aids_and_layer(), aids);
    expect_layers_empty();
}

TEST_F(MeshSmoothing, ASpatialMeshIsSmoothedInItsViewPlane)
{
    make_model(3);
    answer("text", {"1"});
    answer("text", {"e"});
    answer("kw", {"E"});
    answer("text", {"j"});
    ASSERT_EQ(call(18), RTNORM);
    const std::vector<NodeTriple> after = stored(18, 3);
    // x is normal to the view plane and must stay 2 while y and z go from (1.3, 0.8) to (1, 1).
    EXPECT_NEAR(after[5][0], 2.0, 1e-9);
    EXPECT_NEAR(after[5][1], 1.0, 1e-9);
    EXPECT_NEAR(after[5][2], 1.0, 1e-9);
}

TEST_F(MeshSmoothing, APickedNodeStaysWhereItIs)
{
    make_model(2);
    const std::vector<NodeTriple> before = stored(18, 2);
    answer("text", {"1"});
    answer("text", {"2"});
    answer("text", {"e"});
    // The pick has to hit the displaced place of node 5, not its grid place (1, 1).
    answer("point", {"1.3,0.8"});   // the gray node 5
    answer("kw", {"E"});
    answer("text", {"j"});
    ASSERT_EQ(call(18), RTNORM);
    const std::vector<NodeTriple> after = stored(18, 2);
    EXPECT_EQ(after[5], before[5]);
    // Group 2 was selected too: its inner node is centred.
    EXPECT_NEAR(after[14][0], 11.0, 1e-9);
    EXPECT_NEAR(after[14][1], 1.0, 1e-9);
    // Asked once for the point and once more for the E that ends the selection.
    EXPECT_EQ(count_prefix("prompt \\nWeitere fixe Knoten auswaehlen  (e=ende)"), 2u);
    expect_layers_empty();
}

TEST_F(MeshSmoothing, RefusedGroupsAndNumbers)
{
    make_model(2);
    const std::string cr = file_bytes(cr_path());
    const std::vector<std::string> aids = aids_and_layer();
    // Each refused entry costs one alert and the prompt comes again; 4 exceeds the three groups, 3
    // is the beam. At e the list is still empty, which gives the sixth alert and RTERROR.
    for (const char *a : {"0", "-1", "x", "4", "3"})
        answer("text", {a});
    answer("text", {"e"});
    EXPECT_EQ(call(18), RTERROR);
    EXPECT_EQ(alerts(), (std::vector<std::string>{
                            "Falsche Eingabe", "Falsche Eingabe", "Falsche Eingabe", "Falsche Eingabe, Wert zu hoch",
                            "Elementtype '3DBEAM' f\xC3\xBCr Gruppe 3 nicht m\xC3\xB6glich, Gruppe ignoriert",
                            "keine verwertbaren Elementgruppen ausgew\xC3\xA4hlt"}));
    EXPECT_EQ(file_bytes(cr_path()), cr);
    EXPECT_EQ(aids_and_layer(), aids);
}

TEST_F(MeshSmoothing, NodesWithoutCoordinatesEndTheRunBeforeAnyDrawing)
{
    struct Case {
        std::vector<ElementRow> rows;
        const char *message;
    };
    // Node 18 without coordinates; a row naming node 19, above GLV[1].
    const Case cases[] = {
        {{{}, row({1, 1, 17, 18, 9, 8})}, "mindestens 1 Knoten (z.B. 18) nicht definiert"},
        {{{}, row({1, 1, 7, 8, 19, 4})}, "mindestens 1 Knoten (z.B. 19) nicht definiert"},
    };
    make_model(2);
    for (const Case &c : cases) {
        cadhost_clear_transcript();
        // Node 18 is undefined in both passes, yet the second group does not use it: its element
        // 7, 8, 19, 4 fails on 19 alone.
        std::vector<NodeTriple> nodes = stored(18, 2);
        nodes[18] = {1e20, 1e20, 0};
        ASSERT_EQ(write_orig_coor_vector(nodes, 18, 2, job, 3), 0);
        ASSERT_EQ(write_group(c.rows, job, 2, "2DPS4", 1, 6, 4001, 8, 0, 3), 0);
        // Read only after the test's own write above, so a difference can come only from the
        // command.
        const std::string cr = file_bytes(cr_path());
        answer("text", {"2"});
        answer("text", {"e"});
        EXPECT_EQ(call(18), RTERROR) << c.message;
        const std::vector<std::string> a = alerts();
        // Other alerts may accompany the message; it only has to be among them.
        EXPECT_NE(std::find(a.begin(), a.end(), c.message), a.end()) << c.message;
        EXPECT_EQ(entities_on(L"", L"TRAVOGRAYELEM"), 0u);
        EXPECT_EQ(file_bytes(cr_path()), cr);
    }
}
