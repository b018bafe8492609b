// Node input and the command frame as cadhost-run drives them: nodes
// digitised with their running numbers, keywords and refused answers, the
// coordinates and GLV read back by the solver's own readers, and the
// prologue's job selection, axes and restored drawing aids and layer.
#include "script_run.h"

#include "solver/frame/global_variables.h"
#include "solver/frame/node_coordinates.h"
#include "support/solver_scope.h"

namespace {

// The settings while a command has the drawing aids switched off, in the order in which they are
// written. The order matters because the lists are compared whole.
const std::vector<std::string> kAidsOff = {"variable ORTHOMODE 0", "variable GRIDMODE 0", "variable SNAPMODE 0",
                                           "variable OSMODE 0", "variable AUTOSNAP 0"};
// The values the aids are put back to, in the same order as they were switched off.
const std::vector<std::string> kAidsBack = {"variable ORTHOMODE 1", "variable GRIDMODE 1", "variable SNAPMODE 1",
                                            "variable OSMODE 33", "variable AUTOSNAP 3"};

// rfind with start 0 can match only at the beginning of the line, so this is a test for a prefix;
// the comparison adds 0 or 1.
std::size_t count_of(const std::vector<std::string> &t, const std::string &prefix)
{
    std::size_t n = 0;
    for (const std::string &l : t)
        n += l.rfind(prefix, 0) == 0;
    return n;
}

// Compares whole lines, unlike count_of, so a prompt must match to its last character, the shown
// default included.
bool has(const std::vector<std::string> &t, const std::string &line)
{
    return std::find(t.begin(), t.end(), line) != t.end();
}

// The lines of t that start with prefix, in order.
std::vector<std::string> starting(const std::vector<std::string> &t, const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &l : t)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

// The number attributes made, in order.
std::vector<std::string> numbers_made(const std::vector<std::string> &t)
{
    std::vector<std::string> out;
    for (const std::string &l : starting(t, "entity make ")) {
        const std::size_t at = l.find(" ATTRIB ");
        if (at == std::string::npos)
            continue;
        // The search starts at ATTRIB, and the leading blank keeps a group such as 41= from being
        // taken for group 1.
        const std::size_t value = l.find(" 1=\"", at);
        // The four characters of the search text are skipped and the value runs up to the next
        // quote: 1="43" gives 43.
        out.push_back(l.substr(value + 4, l.find('"', value + 4) - value - 4));
    }
    return out;
}

} // namespace

// Runs whole scripts and then checks two things: the transcript of a command and the job files it
// has written. The files are read by the solver's own readers, so a test fails if plug-in and
// solver disagree on the format.
class NodeRun : public ScriptedRun {
protected:
    std::string jobs;

    void SetUp() override
    {
        // The base class goes first because tmp and the ini file used below come from it.
        ScriptedRun::SetUp();
        jobs = tmp + "/jobs";
        write_ini("[general]\r\ndefault_jobdir=" + jobs + "\r\n[user_settings]\r\nmultiuser=OFF\r\n");
    }

    // The script lines that select job name and set global axes right x, up y.
    std::string select_with_axes(const std::string &name, std::int32_t dimension) const
    {
        // Each enter accepts the default of one axis question. A job of dimension 3 gets three, a
        // plane job two; the count must fit, since the script lines are answers in sequence.
        return "call set_fejob\nfile " + jobs + "/" + name + ".trv\ncall setaxes\nenter\nenter\n" +
               (dimension == 3 ? "enter\n" : "");
    }

    // CR and GLV of the job as the solver reads them.
    struct Stored {
        std::int32_t highest = -1;
        std::vector<NodeTriple> nodes;
    };
    Stored solver_reads(const std::string &name, std::int32_t d) const
    {
        const std::string job = jobs + "/" + name;
        // The solver state is set up before its readers are called and lasts until the function
        // returns.
        SolverScope solver;
        run_context.data_version = 3;
        GLV glv;
        read_global_variables(job, glv, 3);
        Stored s;
        // GLV[1] is the highest node number and also tells the coordinate reader how far to read,
        // so it has to be read first. The vector then has one slot more than that, with slot 0
        // unused.
        s.highest = glv[1];
        s.nodes = read_orig_coor_vector(glv[1], d, job.c_str(), 3);
        return s;
    }
};

TEST_F(NodeRun, RunningNumbersWithAnIncrement)
{
    make_job("frame", "[version]\r\ndataversion=3\r\n", 40, 3);
    // The answers are the third coordinate, the start number and the increment, in that order. The
    // two enters take 0 and 41, the highest stored number 40 plus 1; the typed 2 then gives 41, 43
    // and 45. The closing keyword is in lower case here and in mixed case elsewhere, and both end
    // the input.
    const Result r = run(select_with_axes("frame", 3) +
                         "call diginodes\nenter\nenter\ntext 2\n"
                         "point 1,1\npoint 2,1\npoint 3,1,7\nkw travodlldigiend\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> t = step_lines(r.transcript, "call diginodes");
    EXPECT_EQ(numbers_made(t), (std::vector<std::string>{"41", "43", "45"}));
    EXPECT_TRUE(has(t, "prompt \\nErste Knotennummer: <41>"));
    EXPECT_TRUE(has(t, "prompt \\n3. Koordinatenwert fuer die folgenden Knoten: <0.00000>"));
    // The user's drawing aids stay in force throughout.
    EXPECT_EQ(count_of(t, "variable ORTHOMODE") + count_of(t, "variable GRIDMODE") + count_of(t, "variable SNAPMODE") +
                  count_of(t, "variable OSMODE") + count_of(t, "variable AUTOSNAP"),
              0u);
    // The end of the command is checked by position, counted from the last line, so an extra line
    // there would fail the test.
    EXPECT_EQ(t[t.size() - 4], "docmgr query yes");
    EXPECT_EQ(t.back(), "status 5100");
    EXPECT_TRUE(has(t, "result void"));

    const Stored s = solver_reads("frame", 3);
    EXPECT_EQ(s.highest, 45);
    // Slots 0 to 45.
    ASSERT_EQ(s.nodes.size(), 46u);
    EXPECT_EQ(s.nodes[41], (NodeTriple{1, 1, 0}));
    EXPECT_EQ(s.nodes[43], (NodeTriple{2, 1, 0}));
    EXPECT_EQ(s.nodes[45], (NodeTriple{3, 1, 0}));   // the picked z is replaced by the third coordinate
    // Numbers 1 and 40 belong to the job but never had coordinates; 42 and 44 were jumped over by
    // the increment. All of them must read as unset and not as the origin.
    for (int k : {1, 40, 42, 44})
        EXPECT_EQ(s.nodes[static_cast<std::size_t>(k)], (NodeTriple{1e20, 1e20, 1e20})) << k;
}

TEST_F(NodeRun, KeywordsDuringInput)
{
    make_job("frame", "[version]\r\ndataversion=3\r\n", 40, 3);
    // Each keyword comes between two points, so its effect shows in the next point: the new start
    // number 100 on the third, the third coordinate 12.5 on the fourth, and the increment kept by
    // enter on the fifth.
    const Result r = run(select_with_axes("frame", 3) +
                         "call diginodes\nenter\nenter\ntext 2\npoint 1,1\npoint 2,1\n"
                         "kw TRAVODLLsetstartnode\ntext 100\npoint 3,1\n"
                         "kw TRAVODLLsetthirdval\ntext 12.5\npoint 4,1\n"
                         "kw TRAVODLLsetnodeincr\nenter\npoint 5,1\n"
                         "kw TRAVODLLnodenumon\nkw TRAVODLLnodenumoff\n"
                         "kw TRAVODLLdigiend\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> t = step_lines(r.transcript, "call diginodes");
    // After the jump to 100 the increment 2 still holds, which gives 102 and 104.
    EXPECT_EQ(numbers_made(t), (std::vector<std::string>{"41", "43", "100", "102", "104"}));
    // The start number offered is the highest stored + 1; the defaults are the current values.
    EXPECT_TRUE(has(t, "prompt \\nErste Knotennummer: <44>"));
    EXPECT_TRUE(has(t, "prompt \\n3. Koordinatenwert fuer die folgenden Knoten: <0.00000>"));
    // The keyword offers the increment in use, not the initial default.
    EXPECT_TRUE(has(t, "prompt \\nKnotennummernschritt: <2>"));
    EXPECT_TRUE(has(t, "layer \"TRAVONODENUM\" on"));
    EXPECT_TRUE(has(t, "layer \"TRAVONODENUM\" off"));
    // Drawn at z = 0, stored with the third coordinate.
    EXPECT_TRUE(has(t, "entity make 10 INSERT 8=\"TRAVONODEPT\" 2=\"TRAVONODE\" 10=(4,1,0) 41=0.015 42=0.015 "
                       "43=0.015 66=1"));
    const Stored s = solver_reads("frame", 3);
    EXPECT_EQ(s.highest, 104);
    ASSERT_EQ(s.nodes.size(), 105u);
    // This point was picked before the third coordinate was changed, so it keeps 0 while the two
    // after it have 12.5.
    EXPECT_EQ(s.nodes[100], (NodeTriple{3, 1, 0}));
    EXPECT_EQ(s.nodes[102], (NodeTriple{4, 1, 12.5}));
    EXPECT_EQ(s.nodes[104], (NodeTriple{5, 1, 12.5}));
    // The gap left by the increment stays unset although 100 and 102 around it are stored.
    EXPECT_EQ(s.nodes[101], (NodeTriple{1e20, 1e20, 1e20}));
}

TEST_F(NodeRun, LocalAxesAndTheThirdCoordinate)
{
    // Origin (1,0,0), x' along +y, the plane on the -x side: view (1, 2, 5) is model (-1, 1, 5).
    make_job("frame", "[version]\r\ndataversion=3\r\n", 0, 3);
    // L chooses local axes; the three points are the origin, a point on x' and a point in the
    // plane. That makes x' = (0,1,0), y' = (-1,0,0) and z' = (0,0,1), so the picked (1,2) at
    // height 5 becomes (1,0,0) + 1*x' + 2*y' + 5*z' = (-1,1,5).
    const Result r = run("call set_fejob\nfile " + jobs +
                         "/frame.trv\ncall setaxes\ntext L\ntext 1,0,0\ntext 1,1,0\ntext 0,0,0\n"
                         "call diginodes\ntext 5.0\nenter\nenter\npoint 1,2\nesc\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> t = step_lines(r.transcript, "call diginodes");
    EXPECT_TRUE(has(t, "prompt \\n3. Koordinatenwert (Abst. von x'y'-Ebene) fuer die folgenden Knoten: <0.00000>"));
    EXPECT_TRUE(has(t, "prompt \\nErste Knotennummer: <1>"));
    EXPECT_TRUE(has(t, "result void"));
    EXPECT_EQ(t.back(), "status -5002");   // ended by ESC
    const Stored s = solver_reads("frame", 3);
    // The node picked before ESC is stored all the same.
    EXPECT_EQ(s.highest, 1);
    ASSERT_EQ(s.nodes.size(), 2u);
    // The axes are computed, so the result is compared with a small tolerance instead of exactly.
    EXPECT_NEAR(s.nodes[1][0], -1.0, 1e-15);
    EXPECT_NEAR(s.nodes[1][1], 1.0, 1e-15);
    EXPECT_NEAR(s.nodes[1][2], 5.0, 1e-15);
}

TEST_F(NodeRun, RefusedAnswersAndNumbersBeyondInt32)
{
    make_job("frame", "[version]\r\ndataversion=3\r\n", 0, 3);
    // Each question is repeated until a valid answer comes: -2.5 after nan and 1e20, 1 after
    // 2147483648 and 0, and 2147483647 after 0, -1 and 2147483648. The largest increment passes by
    // itself, but the second node would be 1 + 2147483647, which is beyond int32.
    const Result r = run(select_with_axes("frame", 3) +
                         "call diginodes\ntext nan\ntext 1e20\ntext -2.5\n"
                         "text 2147483648\ntext 0\ntext 1\n"
                         "text 0\ntext -1\ntext 2147483648\ntext 2147483647\n"
                         "point 1,1\npoint 2,2\npoint 3,3\nenter\nkw TRAVODLLdigiend\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> t = step_lines(r.transcript, "call diginodes");
    // Third coordinate, start number and increment: 2 + 2 + 3 refusals; then
    // the second and third points would pass 2147483647.
    std::vector<std::string> alerts(7, "alert Falsche Eingabe");
    alerts.insert(alerts.end(), 2, "alert ungueltige Knotennummer");
    // The whole list is compared, so the bare enter given after the refused points must not raise
    // an alert of its own.
    EXPECT_EQ(starting(t, "alert"), alerts);
    EXPECT_EQ(numbers_made(t), (std::vector<std::string>{"1"}));
    const Stored s = solver_reads("frame", 3);
    // The refused points leave the highest number at 1.
    EXPECT_EQ(s.highest, 1);
    ASSERT_EQ(s.nodes.size(), 2u);
    EXPECT_EQ(s.nodes[1], (NodeTriple{1, 1, -2.5}));
}

TEST_F(NodeRun, PlaneJobAsksNoThirdCoordinate)
{
    make_job("plane", "[version]\r\ndataversion=3\r\n", 0, 2);
    // The keyword for the third coordinate has no answer of its own in this script. In a plane job
    // it must ask nothing, so that the next line, 3,4, is taken as the second node.
    const Result r = run(select_with_axes("plane", 2) +
                         "call diginodes\nenter\nenter\npoint 1,2\nkw TRAVODLLsetthirdval\npoint 3,4\n"
                         "kw TRAVODLLdigiend\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> t = step_lines(r.transcript, "call diginodes");
    EXPECT_EQ(count_of(t, "prompt \\n3. Koordinatenwert"), 0u);
    EXPECT_EQ(numbers_made(t), (std::vector<std::string>{"1", "2"}));
    const Stored s = solver_reads("plane", 2);
    ASSERT_EQ(s.nodes.size(), 3u);
    EXPECT_EQ(s.nodes[2], (NodeTriple{3, 4, 0}));
}

TEST_F(NodeRun, PrologueSelectsTheJobAndAsksTheAxes)
{
    make_job("frame", "[version]\r\ndataversion=3\r\n", 0, 3);
    // The first drawing command of a run shows the job dialog; a cancel ends it.
    const Result cancelled = run("call diginodes\ncancel\n");
    // The run as a whole succeeds with status 0; the failure of the cancelled command shows only
    // in its own status line, -5001.
    ASSERT_EQ(cancelled.status, 0) << cancelled.err;
    const std::vector<std::string> c = step_lines(cancelled.transcript, "call diginodes");
    EXPECT_EQ(count_of(c, "dialog open \"Auswahl TRAVO job\""), 1u);
    EXPECT_TRUE(has(c, "alert unexpected error, TRAVODLLdiginodes"));
    EXPECT_EQ(c.back(), "status -5001");
    // The one layer line is the restoring of the current layer, which happens even though the
    // command stopped at the dialog.
    EXPECT_EQ(starting(c, "layer "), (std::vector<std::string>{"layer \"0\" current"}));
    EXPECT_EQ(count_of(c, "prompt"), 0u);

    // Right after a job selection, a display command asks the axes first;
    // it ends with the aids and the layer as before.
    const Result asked = run("call set_fejob\nfile " + jobs +
                             "/frame.trv\ncall fecr2acr_nr\nenter\nenter\nenter\ntext e\n");
    ASSERT_EQ(asked.status, 0) << asked.err;
    const std::vector<std::string> a = step_lines(asked.transcript, "call fecr2acr_nr");
    const std::vector<std::string> prompts = starting(a, "prompt");
    // An ASSERT, because the next check reads the first element.
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts[0], "prompt \\nArt des Koordinatensystems (G=global, L=lokal) <G>");
    const std::vector<std::string> aids = starting(a, "variable ");
    std::vector<std::string> aid_lines;
    // CMDECHO is also written as a variable but is not a drawing aid, so its lines are left out of
    // the comparison.
    for (const std::string &l : aids)
        if (l.rfind("variable CMDECHO", 0) != 0)
            aid_lines.push_back(l);
    // The aids must go off once and come back once, with nothing in between; a second switch or a
    // missing one would change the list.
    std::vector<std::string> expected = kAidsOff;
    expected.insert(expected.end(), kAidsBack.begin(), kAidsBack.end());
    EXPECT_EQ(aid_lines, expected);
    EXPECT_EQ(starting(a, "layer ").back(), "layer \"0\" current");
    EXPECT_EQ(a.back(), "status 5100");
}

TEST_F(NodeRun, MovingANodeStretchesItsLines)
{
    make_job("plane", "[version]\r\ndataversion=3\r\n", 0, 2);
    // The line is drawn on the element layer between the two new nodes, so moving node 1 has to
    // take along the line's start but not its end at node 2.
    const Result r = run(select_with_axes("plane", 2) +
                         "call diginodes\nenter\nenter\npoint 1,0\npoint 4,0\nkw TRAVODLLdigiend\n"
                         "draw line TRAVOELEM 1,0 4,0\n"
                         "call movenodes\npoint 1,0\npoint 2,0.5\nesc\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> t = step_lines(r.transcript, "call movenodes");
    // The crossing window reaches 0.005 to each side of the node at (1,0), and the node itself is
    // the base point of the stretch.
    EXPECT_TRUE(has(t, "command \"_STRETCH\" \"_C\" (1.005,0.005,0) (0.995,-0.005,0) \"\" (1,0,0) <pause>"));
    EXPECT_TRUE(has(t, "prompt Specify second point:"));
    EXPECT_EQ(count_of(t, "entity stretch"), 3u);   // the insert, its number, the line's end
    EXPECT_EQ(t.back(), "status -5002");
    const Stored s = solver_reads("plane", 2);
    // Moving a node makes no new number, so the highest stays 2.
    EXPECT_EQ(s.highest, 2);
    ASSERT_EQ(s.nodes.size(), 3u);
    EXPECT_EQ(s.nodes[1], (NodeTriple{2, 0.5, 0}));
    // Node 2, at the far end of the line, keeps its stored place.
    EXPECT_EQ(s.nodes[2], (NodeTriple{4, 0, 0}));
}
