// The drawing written as DXF (read back by a minimal reader here) and as
// SVG (checked for well-formed XML and what it shows).
#include "host_drawing.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

// Binary mode keeps the line ends as written. A file that cannot be opened gives an empty string,
// which read_dxf returns as a file without sections and with ended false.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct DxfEntity {
    std::string type;
    std::multimap<int, std::string> groups;
    std::string get(int code) const
    {
        auto it = groups.find(code);
        return it == groups.end() ? std::string("<none>") : it->second;
    }
    double real(int code) const { return std::stod(get(code)); }
};

struct DxfFile {
    std::map<std::string, std::vector<DxfEntity>> sections;   // TABLES, BLOCKS, ENTITIES
    bool ended = false;
};

// Pairs of lines, code then value; a "0" group starts an entity; the
// section names follow "SECTION".
DxfFile read_dxf(const std::string &text)
{
    // Lines are split at the newline alone, so a carriage return would stay in code and value: the
    // width check would see 4 characters and names such as "SECTION" would not match.
    DxfFile f;
    std::istringstream in(text);
    std::string code_line, value;
    std::string section;
    // Both lines of a pair must be there. A text that breaks off ends the loop with ended still
    // false.
    while (std::getline(in, code_line) && std::getline(in, value)) {
        const int code = std::stoi(code_line);
        // Codes are padded to a width of three, and std::stoi skips the leading blanks: "  0"
        // gives 0.
        EXPECT_EQ(code_line.size(), 3u) << "group code field " << code_line;
        // The pair after SECTION holds the section's name and is read here, so it never becomes a
        // group of an entity.
        if (code == 0 && value == "SECTION") {
            std::getline(in, code_line);
            std::getline(in, value);
            section = value;
            // Creates the entry even when the section stays empty, so the number of sections
            // counts those as well.
            f.sections[section];
            continue;
        }
        // With the name cleared, a group that comes before the next SECTION or EOF is reported as
        // a failure below.
        if (code == 0 && value == "ENDSEC") {
            section.clear();
            continue;
        }
        if (code == 0 && value == "EOF") {
            f.ended = true;
            break;
        }
        if (section.empty()) {
            ADD_FAILURE() << "group outside a section: " << code << " " << value;
            continue;
        }
        if (code == 0) {
            // Every other "0" group becomes an entry, whatever its type, which is why the tests
            // pick theirs with of_type.
            f.sections[section].push_back({value, {}});
        } else if (!f.sections[section].empty()) {
            f.sections[section].back().groups.emplace(code, value);
        }
    }
    return f;
}

// Keeps the order of the list. The pointers refer into it, so it must outlive the result and not
// grow meanwhile.
std::vector<const DxfEntity *> of_type(const std::vector<DxfEntity> &list, const std::string &type)
{
    std::vector<const DxfEntity *> out;
    for (const DxfEntity &e : list)
        if (e.type == type)
            out.push_back(&e);
    return out;
}

// Shared by the DXF and the SVG test, which rely on the order of the entities, their coordinates
// and the layer that is off. A change here shifts the indices and counts in both.
void small_drawing()
{
    HostLayer off;
    off.name = L"HIDDEN";
    off.colour = 3;
    off.on = false;
    cadhost_draw_layer(off);
    HostLayer gray;
    gray.name = L"GRAY";
    gray.colour = 253;
    cadhost_draw_layer(gray);
    host_ent_make(line_list(L"GRAY", 0, 0, 10, 5));
    host_ent_make(line_list(L"HIDDEN", 0, 0, -3, -3));
    // Angles are in radians in the host: acos(-1) / 2 is a quarter turn, expected as 90 in the
    // DXF.
    host_ent_make({data_text(0, L"ARC"), data_text(8, L"GRAY"), data_point3(10, 5, 5, 0), data_real(40, 2),
                   data_real(50, 0.0), data_real(51, std::acos(-1.0) / 2)});
    // A closed polyline of three vertices. The bulge, group 42, follows the first point and
    // belongs to it: the side from (0,0) to (4,0) is a half circle, the other two are straight.
    host_ent_make({data_text(0, L"LWPOLYLINE"), data_text(8, L"0"), data_long(90, 3), data_short(70, 1),
                   data_point2(10, 0, 0), data_real(42, 1.0), data_point2(10, 4, 0), data_point2(10, 4, 2)});
    define_plus_block(L"NODE");
    // The attribute text mixes a non-ASCII letter with &, < and >, which SVG must escape and DXF
    // keeps as they are.
    make_node_insert(L"NODE", 20, 0, 0.1, L"M\u00FC&<7>");
}

} // namespace

TEST_F(FreshHost, DxfReadsBackAsTheDrawing)
{
    small_drawing();
    const std::string path = testing::TempDir() + "cadhost_outputs.dxf";
    ASSERT_TRUE(cadhost_write_dxf(path));
    const DxfFile f = read_dxf(slurp(path));
    EXPECT_TRUE(f.ended);
    ASSERT_EQ(f.sections.size(), 3u);

    // -- tables --
    const auto &tables = f.sections.at("TABLES");
    std::map<std::string, std::string> colours;
    // A layer missing from the file leaves no entry, and the lookups below then compare an empty
    // string and fail without throwing.
    for (const DxfEntity *l : of_type(tables, "LAYER"))
        colours[l->get(2)] = l->get(62);
    EXPECT_EQ(colours["0"], "7");
    EXPECT_EQ(colours["GRAY"], "253");
    EXPECT_EQ(colours["HIDDEN"], "-3");   // off
    ASSERT_EQ(of_type(tables, "LTYPE").size(), 1u);
    EXPECT_EQ(of_type(tables, "LTYPE")[0]->get(2), "CONTINUOUS");

    // -- blocks --
    const auto &blocks = f.sections.at("BLOCKS");
    ASSERT_EQ(of_type(blocks, "BLOCK").size(), 1u);
    EXPECT_EQ(of_type(blocks, "BLOCK")[0]->get(2), "NODE");
    EXPECT_EQ(of_type(blocks, "LINE").size(), 2u);
    EXPECT_EQ(of_type(blocks, "ATTDEF")[0]->get(2), "NODENR");
    EXPECT_EQ(of_type(blocks, "ENDBLK").size(), 1u);

    // -- entities in drawing order --
    const auto &entities = f.sections.at("ENTITIES");
    std::vector<std::string> types;
    for (const DxfEntity &e : entities)
        types.push_back(e.type);
    // The LWPOLYLINE is written as a POLYLINE with a VERTEX per point and its own SEQEND. The line
    // on the layer that is off is written too. The indices below follow this order: 3 is the
    // polyline, 4 to 6 its vertices, 8 the insert, 9 the attribute.
    EXPECT_EQ(types, (std::vector<std::string>{"LINE", "LINE", "ARC", "POLYLINE", "VERTEX", "VERTEX", "VERTEX",
                                               "SEQEND", "INSERT", "ATTRIB", "SEQEND"}));
    const DxfEntity &line = entities[0];
    EXPECT_EQ(line.get(8), "GRAY");
    EXPECT_EQ(line.real(11), 10.0);
    // Groups 11, 21 and 31 are x, y and z of the same end point.
    EXPECT_EQ(line.real(21), 5.0);
    EXPECT_EQ(line.real(31), 0.0);
    EXPECT_EQ(entities[2].real(51), 90.0);   // degrees in the file
    EXPECT_EQ(entities[3].get(70), "1");     // closed
    EXPECT_EQ(entities[3].get(66), "1");
    EXPECT_EQ(entities[4].real(42), 1.0);
    // A vertex without a bulge has no group 42 at all, not one with 0.
    EXPECT_EQ(entities[5].get(42), "<none>");
    EXPECT_EQ(entities[6].real(10), 4.0);
    EXPECT_EQ(entities[6].real(20), 2.0);
    EXPECT_EQ(entities[8].get(2), "NODE");
    EXPECT_EQ(entities[8].real(41), 0.1);
    // The text is written as UTF-8: U+00FC becomes the bytes C3 BC.
    EXPECT_EQ(entities[9].get(1), "M\xC3\xBC&<7>");
    std::remove(path.c_str());
}

TEST_F(FreshHost, SvgIsWellFormedAndShowsTheVisibleLayers)
{
    small_drawing();
    const std::string path = testing::TempDir() + "cadhost_outputs.svg";
    ASSERT_TRUE(cadhost_write_svg(path));
    const std::string svg = slurp(path);

    // Well-formed: every tag closes in order, attributes are quoted, text is escaped.
    std::vector<std::string> open;
    std::map<std::string, int> count;
    // The scan starts behind the XML declaration, which has no closing tag and would otherwise
    // stay on the stack.
    std::size_t i = svg.find("?>");
    ASSERT_NE(i, std::string::npos);
    for (i += 2; (i = svg.find('<', i)) != std::string::npos;) {
        const std::size_t end = svg.find('>', i);
        ASSERT_NE(end, std::string::npos);
        std::string tag = svg.substr(i + 1, end - i - 1);
        // A second '<' before the closing '>' means that a tag was left open or a '<' in an
        // attribute was not escaped.
        const std::size_t between = svg.find('<', i + 1);
        ASSERT_TRUE(between == std::string::npos || between > end) << "'<' inside a tag at " << i;
        std::size_t quotes = 0;
        for (char c : tag)
            quotes += c == '"';
        EXPECT_EQ(quotes % 2, 0u) << tag;
        // A closing tag must name the element opened last: "/svg" is compared as "svg" with the
        // top of the stack.
        if (tag[0] == '/') {
            ASSERT_FALSE(open.empty()) << tag;
            EXPECT_EQ(open.back(), tag.substr(1));
            open.pop_back();
        } else {
            const std::string name = tag.substr(0, tag.find_first_of(" /"));
            ++count[name];
            // A tag that ends in '/' closes itself and is counted but not stacked.
            if (tag.back() != '/')
                open.push_back(name);
        }
        i = end + 1;
    }
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(count["svg"], 1);

    // Shown: the gray line, the arc, the polyline's arc and lines, the two
    // block lines and the attribute; not the line on the layer that is off.
    EXPECT_NE(svg.find("stroke=\"lightgray\""), std::string::npos);
    // The gray line, the two straight sides of the closed polyline and the two lines of the
    // inserted block.
    EXPECT_EQ(count["line"], 1 + 2 + 2);
    // The ARC and the polyline's bulged side.
    EXPECT_EQ(count["path"], 2);
    // Only the insert's attribute is drawn as text; the block's ATTDEF is not.
    EXPECT_EQ(count["text"], 1);
    EXPECT_NE(svg.find(">M\xC3\xBC&amp;&lt;7&gt;</text>"), std::string::npos);
    // The line on HIDDEN ends at x = -3, and nothing else in the drawing has a line ending there.
    EXPECT_EQ(svg.find("x2=\"-3\""), std::string::npos);
    // y points up: the line's end (10,5) is at SVG y -5.
    EXPECT_NE(svg.find("x2=\"10\" y2=\"-5\""), std::string::npos);
    std::remove(path.c_str());
}
