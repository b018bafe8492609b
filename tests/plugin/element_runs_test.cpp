// Element input as cadhost-run drives it: a square of four nodes and one
// 2DPS4 element entered in the drawing, the job's files byte for byte and as
// the solver's readers see them, the solver's input check on that job, and
// the transcript of the element-type dialog with its sketch.
#include "script_run.h"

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

// Runs one script through cadhost-run and follows its result outwards: first the transcript and
// the drawing, then the job files as the solver's own readers decode them, and at last the solver
// program started on the same job. The fixture writes a settings file and a job without nodes or
// elements; the script selects that job, digitises four nodes and enters one element on them. The
// steps build on each other, since the element input picks the nodes that the node input has drawn
// and the solver reads what both have stored.
bool has(const std::vector<std::string> &t, const std::string &line)
{
    return std::find(t.begin(), t.end(), line) != t.end();
}

// Keeps transcript order, which the comparisons of whole sequences below rely on.
std::vector<std::string> starting(const std::vector<std::string> &t, const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &l : t)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

} // namespace

// Adds a job folder to ScriptedRun and makes jobs that hold just enough for the commands to start.
class ElementRun : public ScriptedRun {
protected:
    std::string jobs;

    void SetUp() override
    {
        // Must come first: the folder and the settings file below are built on tmp, which the base
        // class provides.
        ScriptedRun::SetUp();
        jobs = tmp + "/jobs";
        write_ini("[general]\r\ndefault_jobdir=" + jobs + "\r\n[user_settings]\r\nmultiuser=OFF\r\n");
    }

    // A job of 0 load cases as it comes from outside: the job file, GLV with
    // the analysis kind and dimension, and the load indices.
    std::string outside_job(const std::string &name, std::int32_t analysis_kind, std::int32_t dimension) const
    {
        // The 3 is the data version. It has to agree with the job file text, the load indices and
        // the version later given to the readers.
        JobWriter w(jobs + "/" + name, 3);
        w.write_job_file_text("[version]\ndataversion=3\n");
        GLV glv;
        // GLV[9] holds the analysis kind and GLV[24] the dimension; together they decide which
        // element-type dialog opens. The other counters are not set here.
        glv[9] = analysis_kind;
        glv[24] = dimension;
        w.write_glv(glv);
        w.add_input_file("LI", content_type::LI, encode_load_indices({}, 3));
        // The job's path without extension: the script adds .trv to it, and the readers take it as
        // it is.
        return w.job;
    }

    static std::string input_path(const std::string &job, const std::string &key)
    {
        std::string p;
        make_input_filename(p, job, key, 3);
        return p;
    }
};

TEST_F(ElementRun, ASquareOfFourNodesAndOnePlaneStressElement)
{
    const std::string job = outside_job("sq", 1, 2);
    // Used twice in the script: the points first create nodes 1 to 4, then the same points pick
    // them, so the element gets its nodes in the order 1, 2, 3, 4.
    const std::string square = "point 0,0\npoint 1,0\npoint 1,1\npoint 0,1\n";
    // The closing esc answers the prompt for node 1 of element 2; an esc is how element input ends
    // normally.
    const Result r = run("call set_fejob\nfile " + job + ".trv\n"
                         "call diginodes\nenter\nenter\nenter\nenter\n" + square + "kw TRAVODLLdigiend\n"
                         "call digi_elem_new\ndlg Eltype2Dstruct pick 304 ok\ntext ST1\ntext T10\n" + square + "esc\n",
                         {"--canvas-svg", tmp + "/canvas"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Limits the checks to the lines of the element command, so that prompts and settings of the
    // node input cannot satisfy them.
    const std::vector<std::string> t = step_lines(r.transcript, "call digi_elem_new");
    EXPECT_TRUE(has(t, "print \\nElementtyp fuer Gruppe 1 auswaehlen\\n"));
    EXPECT_TRUE(has(t, "prompt \\nMaterialkennwort fuer die folgenden Elemente (max. 4 Zeichen):"));
    EXPECT_TRUE(has(t, "prompt \\nGeometriekennwort fuer die folgenden Elemente (max. 4 Zeichen):"));
    EXPECT_TRUE(has(t, "prompt Elementknoten 1 auswaehlen (g=generieren) (El:1/Gr:1) ESC=Ende\\n"));
    EXPECT_TRUE(has(t, "prompt Elementknoten 4 auswaehlen  (El:1/Gr:1)\\n"));
    // Asking for element 2 shows that element 1 was completed by its fourth node.
    EXPECT_TRUE(has(t, "prompt Elementknoten 1 auswaehlen (g=generieren) (El:2/Gr:1) ESC=Ende\\n"));
    // The double-click time at 1 ms while nodes are picked, then back.
    EXPECT_EQ(starting(t, "app double-click time"),
              (std::vector<std::string>{"app double-click time 1", "app double-click time 500"}));
    // The drawing aids off and back, the layer back to "0".
    const std::vector<std::string> aids = starting(t, "variable ");
    // CMDECHO is switched as well but is not one of the drawing aids, so its lines are taken out
    // before the comparison.
    std::vector<std::string> aid_lines;
    for (const std::string &l : aids)
        if (l.rfind("variable CMDECHO", 0) != 0)
            aid_lines.push_back(l);
    // Five aids go to 0 and come back in the same order with their earlier values, such as 33 for
    // OSMODE, not simply 1.
    EXPECT_EQ(aid_lines, (std::vector<std::string>{"variable ORTHOMODE 0", "variable GRIDMODE 0",
                                                   "variable SNAPMODE 0", "variable OSMODE 0", "variable AUTOSNAP 0",
                                                   "variable ORTHOMODE 1", "variable GRIDMODE 1",
                                                   "variable SNAPMODE 1", "variable OSMODE 33",
                                                   "variable AUTOSNAP 3"}));
    EXPECT_EQ(starting(t, "layer ").back(), "layer \"0\" current");
    // 5100 is RTNORM, the normal end of a command.
    EXPECT_EQ(t.back(), "status 5100");
    // The element's four edges and its axes cross in the drawing.
    EXPECT_NE(r.dxf.find("TRAVOELEM"), std::string::npos);
    const std::vector<std::string> made = starting(t, "entity make ");
    std::vector<std::string> lines;
    // Cuts off everything up to and including " LINE " (6 characters), so that the comparison
    // covers only layer and end points.
    for (const std::string &l : made)
        if (l.find(" LINE ") != std::string::npos)
            lines.push_back(l.substr(l.find(" LINE ") + 6));
    // The fourth edge runs from node 4 back to node 1 and closes the square. The two axis lines
    // share the start (0.25, 0.1); the first is 0.5 long, the second 0.25.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "8=\"TRAVOELEM\" 10=(0,0,0) 11=(1,0,0)", "8=\"TRAVOELEM\" 10=(1,0,0) 11=(1,1,0)",
                         "8=\"TRAVOELEM\" 10=(1,1,0) 11=(0,1,0)", "8=\"TRAVOELEM\" 10=(0,1,0) 11=(0,0,0)",
                         "8=\"TRAVOLAXES\" 10=(0.25,0.1,0) 11=(0.75,0.1,0)",
                         "8=\"TRAVOLAXES\" 10=(0.25,0.1,0) 11=(0.25,0.35,0)"}));
    // The dialog's canvases were written as SVG.
    EXPECT_FALSE(starting(t, "canvas Eltype2Dstruct 103 svg " + tmp + "/canvas/").empty());

    // The files, byte for byte in size.
    EXPECT_EQ(std::filesystem::file_size(input_path(job, "CR")), 95u);
    EXPECT_EQ(std::filesystem::file_size(input_path(job, "E1")), 76u);
    // Both keyword tables hold one entry, and a three-letter keyword each, so their sizes agree.
    EXPECT_EQ(std::filesystem::file_size(input_path(job, "IDX1")), 51u);
    EXPECT_EQ(std::filesystem::file_size(input_path(job, "IDX2")), 51u);

    // What the solver reads of them.
    {
        SolverScope solver;
        // Set before the readers run, to match the version the job was written with.
        run_context.data_version = 3;
        GLV glv;
        read_global_variables(job, glv, 3);
        // GLV[1] is the node count left by the node input; the next three are the group and the
        // two keyword counts left by the element input.
        EXPECT_EQ(glv[1], 4);
        EXPECT_EQ(glv[52], 1);
        EXPECT_EQ(glv[71], 1);
        EXPECT_EQ(glv[72], 1);
        // The kind and dimension from outside_job must survive the rewriting of GLV by both
        // commands.
        EXPECT_EQ(glv[9], 1);
        EXPECT_EQ(glv[24], 2);
        const std::vector<NodeTriple> nodes = read_orig_coor_vector(4, 2, job.c_str(), 3);
        // Entry 0 is a filler so that nodes[i] is node i: 4 nodes give 5 entries.
        ASSERT_EQ(nodes.size(), 5u);
        EXPECT_EQ(nodes[1], (NodeTriple{0, 0, 0}));
        EXPECT_EQ(nodes[2], (NodeTriple{1, 0, 0}));
        EXPECT_EQ(nodes[3], (NodeTriple{1, 1, 0}));
        EXPECT_EQ(nodes[4], (NodeTriple{0, 1, 0}));
        GroupHeader h;
        const std::vector<ElementRow> rows = read_group(job.c_str(), 1, h, 3);
        // The header must agree with the layout: 4001 is 4 nodes with 1 value each, so an element
        // has 2 + 4 = 6 values.
        EXPECT_EQ(h.eltype, "2DPS4");
        EXPECT_EQ(std::vector<std::int32_t>({h.element_count, h.values_per_element, h.layout, h.header4, h.header5}),
                  std::vector<std::int32_t>({1, 6, 4001, 8, 0}));
        ASSERT_EQ(rows.size(), 2u);
        // The leading 0 is unused; then come keyword numbers 1 and 1 and the four nodes in the
        // order they were picked.
        EXPECT_EQ(rows[1], (ElementRow{0, 1, 1, 1, 2, 3, 4}));
        for (const auto &[name, keyword] : {std::pair{"IDX1", "ST1"}, std::pair{"IDX2", "T10"}}) {
            const std::vector<KeywordEntry> idx = read_idx(job.c_str(), name, 1, 3);
            ASSERT_EQ(idx.size(), 2u) << name;
            EXPECT_STREQ(idx[1].eltype, "2DPS4") << name;
            EXPECT_STREQ(idx[1].keyword, keyword) << name;
            // No values have been entered for the keyword yet, which is exactly what the input
            // check below complains about.
            EXPECT_EQ(idx[1].position, -1) << name;
        }
    }

    // The solver's input check finds the keywords without values.
    ProgramStart start;
    start.program = bin_dir() + "/solvixcon";
    start.args = {"-j", job, "-nw", "-a1"};
    const ProgramRun solved = run_program(start);
    // The run has to fail: the job is readable, but neither keyword has values.
    EXPECT_NE(solved.status, 0);
    // Both missing properties must be named in one run, so the check may not stop at the first.
    EXPECT_NE(solved.out.find("ERROR: no values entered for material property 'ST1'"), std::string::npos) << solved.out;
    EXPECT_NE(solved.out.find("ERROR: no values entered for geometric property 'T10'"), std::string::npos)
        << solved.out;
}
