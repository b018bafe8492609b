// Four-sided meshing and elements inside areas as cadhost-run drives them:
// a unit square meshed into a 4 x 3 grid of 2DPS4 elements, its files as
// the solver's readers see them and the solver's input check on the job;
// the same square with divisions 3 and 2; and two squares entered as one
// element each by clicks inside them.
#include "script_run.h"

#include <cmath>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "launcher/run_program.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/node_coordinates.h"
#include "support/job_writer.h"
#include "support/model_writer.h"
#include "support/solver_scope.h"

namespace {

// Keeps transcript order, so back() on the result is the last setting made. The prefix has to
// stand at the very start of a line.
std::vector<std::string> starting(const std::vector<std::string> &t, const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &l : t)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

// The live entities of a type on a layer in a DXF's ENTITIES section,
// counted by their "0" and "8" groups.
std::size_t dxf_entities(const std::string &dxf, const std::string &type, const std::string &layer)
{
    const std::vector<std::string> l = split_lines(dxf);
    std::size_t n = 0;
    // Set at the line ENTITIES and kept to the end, so entities of block definitions, which a DXF
    // lists earlier, do not count.
    bool entities = false;
    // Each match reads four lines from i on, so the loop stops three short of the end; a text of
    // fewer than four lines counts 0.
    for (std::size_t i = 0; i + 3 < l.size(); ++i) {
        if (l[i] == "ENTITIES")
            entities = true;
        if (entities && l[i] == "  0" && l[i + 1] == type && l[i + 2] == "  8" && l[i + 3] == layer)
            ++n;
    }
    return n;
}

const char *const kSquare = "draw line 0 0,0 1,0\ndraw line 0 1,0 1,1\ndraw line 0 1,1 0,1\ndraw line 0 0,1 0,0\n";

} // namespace

// Every test here writes an empty job, lets one script draw and mesh in it, and then reads the
// job's files back in this process with the solver's own readers.
class MeshRun : public ScriptedRun {
protected:
    std::string jobs;

    void SetUp() override
    {
        ScriptedRun::SetUp();
        jobs = tmp + "/jobs";
        write_ini("[general]\r\ndefault_jobdir=" + jobs + "\r\n[user_settings]\r\nmultiuser=OFF\r\n");
    }

    // A plane structural job of 0 load cases as it comes from outside.
    std::string outside_job(const std::string &name) const
    {
        // The 3 here, in the version text and in encode_load_indices is one data version and has
        // to agree with the 3 the tests pass to the readers.
        JobWriter w(jobs + "/" + name, 3);
        w.write_job_file_text("[version]\ndataversion=3\n");
        GLV glv;
        glv[9] = 1;
        glv[24] = 2;
        w.write_glv(glv);
        w.add_input_file("LI", content_type::LI, encode_load_indices({}, 3));
        return w.job;
    }

    Result mesh_square(const std::string &job, int division1, int division2)
    {
        // The answers are consumed in prompt order: three defaults, the element type dialog, the
        // two keywords, a point inside the area, the divisions of logical edges 1 and 2, the
        // default yes to the generation, and esc to end the command. With 4 and 3 the first
        // division runs along x, the second along y.
        return run("call set_fejob\nfile " + job + ".trv\n" + kSquare +
                   "call gen4_new\nenter\nenter\nenter\ndlg Red4Eltype2Dstruct ok\ntext ST1\ntext T10\n"
                   "point 0.5,0.1\ntext " + std::to_string(division1) + "\ntext " + std::to_string(division2) +
                   "\nenter\nesc\n");
    }
};

TEST_F(MeshRun, AUnitSquareMeshedAndReadByTheSolver)
{
    const std::string job = outside_job("sq");
    const Result r = mesh_square(job, 4, 3);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> t = step_lines(r.transcript, "call gen4_new");
    // Whole lines are compared; the transcript shows a newline as the two characters backslash and
    // n.
    auto has = [&](const std::string &line) { return std::find(t.begin(), t.end(), line) != t.end(); };
    // The bytes C3 BC are UTF-8 for the umlaut; the hex escape ends at the following r, which is
    // no hex digit.
    EXPECT_TRUE(has("prompt \\nUmfahrungssinn f\xC3\xBCr Elemente (1..gegen, 2.. im Uhrzeigersinn) <1>"));
    EXPECT_TRUE(has("print \\nElementtyp fuer Gruppe 1 auswaehlen\\n"));
    EXPECT_TRUE(has("prompt \\nPunkt in Flaeche anklicken"));
    EXPECT_TRUE(has("prompt \\nTeilung f\xC3\xBCr logische Kante 1:"));
    EXPECT_TRUE(has("prompt \\nTeilung f\xC3\xBCr logische Kante 2:"));
    EXPECT_TRUE(has("prompt Generierung ok ?  (j/n) <j>"));
    // 5100 is the value of RTNORM; as the last line of the step it also shows that no output
    // follows the return.
    EXPECT_EQ(t.back(), "status 5100");
    // The aids off and back, the layer "0" again, every bar closed.
    EXPECT_TRUE(has("variable OSMODE 0"));
    EXPECT_EQ(starting(t, "variable OSMODE").back(), "variable OSMODE 33");
    EXPECT_EQ(starting(t, "variable AUTOSNAP").back(), "variable AUTOSNAP 3");
    EXPECT_EQ(starting(t, "layer ").back(), "layer \"0\" current");
    EXPECT_TRUE(starting(t, "progress left open").empty());

    // The drawing: 20 node blocks, the 31 grid edges and element 1's axes.
    EXPECT_EQ(dxf_entities(r.dxf, "INSERT", "TRAVONODEPT"), 20u);
    // A grid of 4 x 3 has 4 * 4 horizontal and 3 * 5 vertical edges, 16 + 15 = 31, so an edge
    // shared by two elements is drawn once.
    EXPECT_EQ(dxf_entities(r.dxf, "LINE", "TRAVOELEM"), 31u);
    EXPECT_EQ(dxf_entities(r.dxf, "LINE", "TRAVOLAXES"), 2u);
    for (const char *layer : {"TRAVOTMPELEM", "TRAVOTMPLAXES", "TRAVOTMPBOUND", "TRAVOHIGHEDGE", "TRAVOMARKER"})
        EXPECT_EQ(dxf_entities(r.dxf, "LINE", layer) + dxf_entities(r.dxf, "POLYLINE", layer), 0u) << layer;

    // What the solver reads.
    {
        SolverScope solver;
        run_context.data_version = 3;
        GLV glv;
        read_global_variables(job, glv, 3);
        EXPECT_EQ(glv[1], 20);
        EXPECT_EQ(glv[52], 1);
        EXPECT_EQ(glv[71], 1);
        EXPECT_EQ(glv[72], 1);
        const std::vector<NodeTriple> nodes = read_orig_coor_vector(20, 2, job.c_str(), 3);
        // Slot 0 is unused, so 20 nodes give 21 entries.
        ASSERT_EQ(nodes.size(), 21u);
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 5; ++c) {
                // Nodes are numbered row by row from the bottom left: c = 2, r = 2 is node 7 at
                // (0.25, 1/3).
                const NodeTriple &p = nodes[static_cast<std::size_t>((r - 1) * 5 + c)];
                EXPECT_NEAR(p[0], (c - 1) / 4.0, 1e-12) << c << "," << r;
                EXPECT_NEAR(p[1], (r - 1) / 3.0, 1e-12) << c << "," << r;
            }
        GroupHeader h;
        const std::vector<ElementRow> rows = read_group(job.c_str(), 1, h, 3);
        EXPECT_EQ(h.eltype, "2DPS4");
        EXPECT_EQ(h.element_count, 12);
        ASSERT_EQ(rows.size(), 13u);
        // After the unused entry come the material and geometric index, then the nodes
        // counter-clockwise. Element 1 has 1 and 2 below and, five numbers further on, 7 and 6
        // above.
        EXPECT_EQ(rows[1], (ElementRow{0, 1, 1, 1, 2, 7, 6}));
        // Column 4 of row 3 starts at node 2 * 5 + 4 = 14.
        EXPECT_EQ(rows[12], (ElementRow{0, 1, 1, 14, 15, 20, 19}));
        for (const auto &[name, keyword] : {std::pair{"IDX1", "ST1"}, std::pair{"IDX2", "T10"}}) {
            const std::vector<KeywordEntry> idx = read_idx(job.c_str(), name, 1, 3);
            ASSERT_EQ(idx.size(), 2u) << name;
            EXPECT_STREQ(idx[1].keyword, keyword) << name;
        }
    }

    // The solver's input check finds the keywords without values.
    ProgramStart start;
    start.program = bin_dir() + "/solvixcon";
    start.args = {"-j", job, "-nw", "-a1"};
    const ProgramRun solved = run_program(start);
    // The keywords still lack their values, so the run must fail, and both have to be reported in
    // the same run.
    EXPECT_NE(solved.status, 0);
    EXPECT_NE(solved.out.find("ERROR: no values entered for material property 'ST1'"), std::string::npos) << solved.out;
    EXPECT_NE(solved.out.find("ERROR: no values entered for geometric property 'T10'"), std::string::npos)
        << solved.out;
}

TEST_F(MeshRun, OtherDivisionsOfTheSquare)
{
    const std::string job = outside_job("sq");
    const Result r = mesh_square(job, 3, 2);
    ASSERT_EQ(r.status, 0) << r.err;
    SolverScope solver;
    run_context.data_version = 3;
    GLV glv;
    read_global_variables(job, glv, 3);
    EXPECT_EQ(glv[1], 12);
    GroupHeader h;
    const std::vector<ElementRow> rows = read_group(job.c_str(), 1, h, 3);
    EXPECT_EQ(h.element_count, 6);
    ASSERT_EQ(rows.size(), 7u);
    // Rows are four nodes wide here: the last element starts at 1 * 4 + 3 = 7 and its upper nodes
    // are 12 and 11.
    EXPECT_EQ(rows[6], (ElementRow{0, 1, 1, 7, 8, 12, 11}));
    EXPECT_EQ(dxf_entities(r.dxf, "LINE", "TRAVOELEM"), 17u);
}

TEST_F(MeshRun, TwoSquaresEnteredByClicksInsideThem)
{
    const std::string job = outside_job("sq");
    const Result r = run("call set_fejob\nfile " + job + ".trv\n" + kSquare +
                         "draw line 0 1,0 2,0\ndraw line 0 2,0 2,1\ndraw line 0 2,1 1,1\n"
                         "call digi_elem_quick_new\nenter\nenter\nenter\ndlg RedEltype2Dstruct pick 304 ok\n"
                         "text ST1\ntext T10\npoint 0.5,0.1\npoint 1.5,0.1\nesc\n");
    ASSERT_EQ(r.status, 0) << r.err;
    SolverScope solver;
    run_context.data_version = 3;
    const std::vector<NodeTriple> nodes = read_orig_coor_vector(6, 2, job.c_str(), 3);
    ASSERT_EQ(nodes.size(), 7u);
    // Compared exactly, as the corners are drawn points and not interpolated ones. Only two new
    // nodes appear, since the second click reuses nodes 2 and 3.
    EXPECT_EQ(nodes[5], (NodeTriple{2, 0, 0}));
    EXPECT_EQ(nodes[6], (NodeTriple{2, 1, 0}));
    GroupHeader h;
    const std::vector<ElementRow> rows = read_group(job.c_str(), 1, h, 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (ElementRow{0, 1, 1, 1, 2, 3, 4}));
    EXPECT_EQ(rows[2], (ElementRow{0, 1, 1, 2, 5, 6, 3}));
    EXPECT_EQ(dxf_entities(r.dxf, "INSERT", "TRAVONODEPT"), 6u);
    // Each element draws its four sides itself, so the shared edge 2-3 counts twice, unlike in a
    // generated grid.
    EXPECT_EQ(dxf_entities(r.dxf, "LINE", "TRAVOELEM"), 8u);
}

TEST_F(MeshRun, AQuarterAnnulusMeshedAndReadByTheSolver)
{
    const std::string job = outside_job("ring");
    // The click lies near the straight bottom side; 4 divides the radial sides and 6 the arcs.
    const Result r = run("call set_fejob\nfile " + job + ".trv\n"
                         "draw line 0 1,0 2,0\ndraw arc 0 0,0 2 0 90\ndraw line 0 0,2 0,1\ndraw arc 0 0,0 1 0 90\n"
                         "call gen4_new\nenter\nenter\nenter\ndlg Red4Eltype2Dstruct ok\ntext ST1\ntext T10\n"
                         "point 1.5,0.1\ntext 4\ntext 6\nenter\nesc\n");
    ASSERT_EQ(r.status, 0) << r.err;
    SolverScope solver;
    run_context.data_version = 3;
    GLV glv;
    read_global_variables(job, glv, 3);
    EXPECT_EQ(glv[1], 35);
    const std::vector<NodeTriple> nodes = read_orig_coor_vector(35, 2, job.c_str(), 3);
    ASSERT_EQ(nodes.size(), 36u);
    GroupHeader h;
    const std::vector<ElementRow> rows = read_group(job.c_str(), 1, h, 3);
    ASSERT_EQ(h.element_count, 24);
    ASSERT_EQ(rows.size(), 25u);
    // Every element counter-clockwise; together the chord polygon 9 sin 15 deg.
    double sum = 0.0;
    for (std::size_t e = 1; e <= 24; ++e) {
        double a = 0.0;
        for (int k = 0; k < 4; ++k) {
            // Entries 3 to 6 hold the nodes; the modulo on the next line closes the polygon from
            // the fourth node back to the first.
            const NodeTriple &u = nodes[static_cast<std::size_t>(rows[e][static_cast<std::size_t>(3 + k)])];
            const NodeTriple &v = nodes[static_cast<std::size_t>(rows[e][static_cast<std::size_t>(3 + (k + 1) % 4)])];
            a += (u[0] * v[1] - v[0] * u[1]) / 2.0;
        }
        EXPECT_GT(a, 0.0) << e;
        sum += a;
    }
    // Six chords of 15 degrees span 6 * sin 15 deg * (4 - 1) / 2 = 9 sin 15 deg = 2.32937. Shared
    // edges cancel in the sum, so the inner nodes do not affect it.
    EXPECT_NEAR(sum, 2.3293714059226867, 1e-12);
    // The first row on the bottom line, the last column on the outer arc.
    for (int c = 1; c <= 5; ++c)
        EXPECT_NEAR(nodes[static_cast<std::size_t>(c)][0], 1.0 + (c - 1) / 4.0, 1e-12) << c;
    for (int row = 1; row <= 7; ++row)
        EXPECT_NEAR(std::hypot(nodes[static_cast<std::size_t>(row * 5)][0], nodes[static_cast<std::size_t>(row * 5)][1]),
                    2.0, 1e-12)
            << row;
    EXPECT_EQ(dxf_entities(r.dxf, "INSERT", "TRAVONODEPT"), 35u);
}
