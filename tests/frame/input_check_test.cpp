// The input check: a table of faulty models, each with the exact lines of
// the run log and the final stop; a correct model passes without finding.
#include "model_fixture.h"

#include <cstdio>

#include "solver/frame/global_variables.h"
#include "solver/frame/input_check.h"

namespace {

// A unit cube of one 3DSOL8 (group 1) and one 3DBEAM over its edge 1-2
// oriented by node 4 (group 2); one material, one beam section, one load
// case with node forces, one supported node.
struct CheckModel {
    // The two members must agree: the check takes its counts from glv, so a test that adds a
    // group, keyword, value or load case to m has to raise the matching entry. Changing one
    // without the other is how several faulty models are made.
    TestModel m;
    GLV glv;
    CheckModel()
    {
        // Slot 0 is padding. Nodes 1 to 4 run round the lower face, and 5 to 8 lie above them in
        // the same order.
        const double corners[9][3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        m.coords.assign(9, NodeTriple{0.0, 0.0, 0.0});
        for (int k = 1; k <= 8; ++k)
            m.coords[k] = {corners[k][0], corners[k][1], corners[k][2]};
        // A row begins with the material number and the geometric number, 0 meaning none, followed
        // by the nodes. In the beam row {1, 1, 1, 0, 2, 0, 4} the nodes are 1, 2 and 4; the zeros
        // between them belong to places where 0 is allowed.
        m.groups = {ModelGroup{"3DSOL8", 10, 8001, 0, 0, {{1, 0, 1, 2, 3, 4, 5, 6, 7, 8}}},
                    ModelGroup{"3DBEAM", 7, 2002, 0, 0, {{1, 1, 1, 0, 2, 0, 4}}}};
        // The beam uses this material too although it was entered for 3DSOL8. For materials that
        // gives no finding; for sections a differing type does.
        m.idx1 = {KeywordEntry{}, keyword("3DSOL8", "STEEL", 0)};
        m.idx2 = {KeywordEntry{}, keyword("3DBEAM", "IPE", 0)};
        // Six values for the one material and six for the one section, so every value is
        // referenced and none lies outside its array.
        m.mp = {2.1e11, 0.3, 7850, 1.2e-5, 0, 0};
        m.gp = {1e-3, 1e-6, 2e-6, 3e-6, 0.8, 0.8};
        m.li = {LoadIndices{}, load_kinds({0})};
        // Counts as the tests below use them: 1 nodes, 7 load cases, 27 supported nodes, 30 and 31
        // the lengths of mp and gp, 52 groups, 71 and 72 the entries of the two keyword tables.
        glv[1] = 8;
        glv[7] = 1;
        glv[9] = 1;
        glv[24] = 3;
        glv[27] = 1;
        glv[30] = 6;
        glv[31] = 6;
        glv[52] = 2;
        glv[71] = 1;
        glv[72] = 1;
    }
};

struct InputCheck : ModelFixture {
    // Relies on tmp of the base class, which is constructed before this member.
    std::string log_path = tmp.path + "/runlog.txt";
    int runs = 0;

    // Writes the model, runs the check with its log and returns the log
    // text; stopped is set when the check ended in the error exit.
    std::string run_check(const CheckModel &c, std::int32_t version, bool &stopped, std::string &stop)
    {
        job = tmp.path + "/job" + std::to_string(++runs);   // a fresh folder per run
        // Sets up the folder and run state for this version, so it has to come before the writer
        // puts the model there.
        use_files(version, c.glv[1]);
        write_model_files(*writer, c.m);
        writer->write_glv(c.glv);
        // Opening with "w" empties the file, so the text returned belongs to this run alone.
        run_context.log_file = std::fopen(log_path.c_str(), "w");
        // A return value other than 0 counts as a failure too, so a check that finds errors has to
        // leave through the stop.
        stop = stop_message([&] { EXPECT_EQ(check_input_data(job.c_str()), 0); });
        stopped = stop != "(no stop)";
        if (run_context.log_file) {   // the error exit closes it itself
            std::fclose(run_context.log_file);
            run_context.log_file = nullptr;
        }
        // Read after the log is closed, since text still in the stream's buffer would not be in
        // the file yet.
        return read_file_text(log_path);
    }

    // Reads the table back from the folder of the latest run, so it shows what the check stored
    // and not what the test passed in. Call it after run_check.
    GLV stored_glv()
    {
        GLV g;
        read_global_variables(job, g, run_context.data_version);
        return g;
    }
};

// The error exit writes this text to the log as well, without a line end, so it appears both at
// the end of the log and as the stop message.
const char *kStop = "Die Eingabedaten sind fehlerhaft !";

} // namespace

TEST_F(InputCheck, CorrectModelPasses)
{
    for (std::int32_t version : {2, 3}) {
        SCOPED_TRACE(version);
        CheckModel c;
        c.glv[28] = 5;   // recomputed: no load case prescribes displacements
        bool stopped = false;
        std::string stop;
        // The log has three sections with an empty line's end between them: the model, the shape
        // of the elements, and the property addresses. Two line ends alone mean that none of them
        // found anything.
        EXPECT_EQ(run_check(c, version, stopped, stop), "\n\n");
        EXPECT_FALSE(stopped) << stop;
        EXPECT_EQ(stored_glv()[28], 0);
    }
}

TEST_F(InputCheck, FaultyModels)
{
    struct Case {
        const char *name;
        std::function<void(CheckModel &)> change;
        // The place of the two separating line ends matters. Findings on counts, loads, properties
        // and nodes stand before both, zero-length edges between them, and findings on value
        // addresses after them. The stop comes after the last section, so one run reports the
        // findings of all three.
        std::string findings;   // the log before the stop
    };
    const auto no_values = [](CheckModel &c) {
        // -1 also means that STEEL claims no address, so all six material values are reported a
        // second time as not referenced.
        c.m.idx1[1].position = -1;
    };
    const Case cases[] = {
        {"static job without loads and supports",
         [](CheckModel &c) {
             // With no load case there is neither a load nor a prescribed displacement, and with
             // entry 27 at 0 no support either.
             c.glv[7] = 0;
             c.glv[27] = 0;
             c.m.li = {LoadIndices{}};
         },
         "ERROR: no load data found\n"
         "ERROR: no suppressions or prescibed displacements found\n\n\n"},
        {"no nodes, no groups, dynamic without frequencies",
         [](CheckModel &c) {
             // The groups and nodes remain in the model; setting the counts to 0 is enough for the
             // findings.
             c.glv[1] = 0;
             c.glv[52] = 0;
             // This analysis kind needs the number of frequencies in entry 8.
             c.glv[9] = 4;
             c.glv[8] = 0;
         },
         "ERROR: no nodal coordinates found\n"
         "ERROR: no element data found\n"
         "ERROR: number of frequencies not set\n\n\n"},
        {"load cases prescribing different freedoms",
         [](CheckModel &c) {
             c.glv[7] = 3;
             // load_kinds({1}) flags a load case as having prescribed displacements,
             // load_kinds({0}) one with other loads. As soon as one case prescribes, the others
             // are expected to as well, so case 3 is reported.
             c.m.li = {LoadIndices{}, load_kinds({1}), load_kinds({1}), load_kinds({0})};
             NodeValueRecord r{};
             // 1e20 marks a freedom that is not prescribed. Zero cannot serve for that, being a
             // valid prescribed value.
             std::fill(r.value, r.value + 6, 1e20);
             NodeValueRecord a = r, b = r;
             a.node = 5;
             a.value[2] = 0.0;   // node 5, uz in load case 1 only
             b.node = 6;
             b.value[0] = 0.5;   // node 6, ux in load case 2 only
             // Case 1 fixes node 5, freedom 3 (index 2), and case 2 fixes node 6, freedom 1. Each
             // lacks what the other has, which gives the two listed lines. Case 3 has no records
             // and is left out of this comparison.
             c.m.presd[1] = {NodeValueRecord{}, a};
             c.m.presd[2] = {NodeValueRecord{}, b};
         },
         "ERROR: no prescribed displacements for load case 3\n"
         "ERROR: the following freedoms should be prescribed in the listed load cases:\n"
         "  node:6, freedom:1, load case:1\n"
         "  node:5, freedom:3, load case:2\n\n\n"},
        {"property numbers and nodes of elements",
         [](CheckModel &c) {
             // The solid needs a material, so 0 is as wrong as a number above the table.
             c.m.groups[0].elements[0][0] = 0;    // material 0
             c.m.groups[0].elements[0][9] = 9;    // node above GLV[1]
             c.m.groups[1].elements[0][1] = 2;    // geometric number above GLV[72]
             // Of the zeros in this row, the one in place 4 is the second end node and is
             // reported; those in places 3 and 5 are not, as in the correct beam.
             c.m.groups[1].elements.push_back({2, 0, 1, 0, 0, 0, -4});   // material 2; no section; nodes 0 and -4
         },
         "ERROR: group 1, element 1, wrong material property index (0)\n"
         "ERROR: node 9 used for element definition, but no coordinates defined\n"
         "ERROR: group 2, element 1, wrong geometric property index (2)\n"
         "ERROR: group 2, element 2, wrong material property index (2)\n"
         "ERROR: group 2, element 2, wrong geometric property index (0)\n"
         "ERROR: node 0 used for element definition, but no coordinates defined\n"
         "ERROR: node -4 used for element definition, but no coordinates defined\n\n\n"},
        {"springs need no material",
         [](CheckModel &c) {
             c.glv[52] = 3;
             c.glv[72] = 2;
             // 6 values of the beam section plus 17 of the spring, which starts at position 6,
             // make 23. A smaller number would add address findings to the log.
             c.glv[31] = 23;
             c.m.idx2.push_back(keyword("3DSPTRAN", "SPRING", 6));
             c.m.gp.resize(23, 1.0);
             // Both springs have material 0 and neither is reported for it. The second one also
             // has section 0, which a spring does need.
             c.m.groups.push_back(ModelGroup{"3DSPTRAN", 4, 2001, 0, 0, {{0, 2, 1, 7}, {0, 0, 1, 7}}});
         },
         "ERROR: group 3, element 2, wrong geometric property index (0)\n\n\n"},
        {"a section used by two element types",
         [](CheckModel &c) {
             c.glv[52] = 3;
             // The beam of group 2 already uses section 1, so the finding falls on the truss, the
             // later user. When the truss is the sole user, as in the next case, the message
             // compares it with the type given in the keyword table.
             c.m.groups.push_back(ModelGroup{"3DTRUSS", 4, 2001, 0, 0, {{1, 1, 1, 7}}});
         },
         "ERROR: group 3, element 1, geometric property 'IPE' is used for different element types\n\n\n"},
        {"a section defined for another type",
         [](CheckModel &c) { c.m.groups[1] = ModelGroup{"3DTRUSS", 4, 2001, 0, 0, {{1, 1, 1, 7}}}; },
         "ERROR: geometric property 'IPE' was defined for element type '3DBEAM' but is used with type '3DTRUSS'\n\n\n"},
        {"node without coordinates", [](CheckModel &c) { c.m.coords[3] = {1e20, 1e20, 1e20}; },
         "ERROR: node 3 used for element definition, but no coordinates defined\n\n\n"},
        {"keyword without values", no_values,
         "ERROR: no values entered for material property 'STEEL'\n\n\n"
         "ERROR: MPROP: Index 0 in value-File is not referenced\n"
         "ERROR: MPROP: Index 1 in value-File is not referenced\n"
         "ERROR: MPROP: Index 2 in value-File is not referenced\n"
         "ERROR: MPROP: Index 3 in value-File is not referenced\n"
         "ERROR: MPROP: Index 4 in value-File is not referenced\n"
         "ERROR: MPROP: Index 5 in value-File is not referenced\n"},
        {"values beyond the value array",
         [](CheckModel &c) {
             c.glv[31] = 8;
             c.m.gp.assign(8, 0.1);
             // A beam section takes 6 values, here positions 4 to 9, but the array ends at 7.
             // Positions 8 and 9 give one line each, which is why the same text appears twice; 0
             // to 3 are left without a user.
             c.m.idx2[1] = keyword("3DBEAM", "IPE", 4);
         },
         "\n\n"
         "ERROR: GPROP-Index 1 (IPE): address (4) for eltype (3DBEAM) too high for Props (Size:8)\n"
         "ERROR: GPROP-Index 1 (IPE): address (4) for eltype (3DBEAM) too high for Props (Size:8)\n"
         "ERROR: GPROP: Index 0 in value-File is not referenced\n"
         "ERROR: GPROP: Index 1 in value-File is not referenced\n"
         "ERROR: GPROP: Index 2 in value-File is not referenced\n"
         "ERROR: GPROP: Index 3 in value-File is not referenced\n"},
        {"overlapping materials",
         [](CheckModel &c) {
             c.glv[71] = 2;
             // STEEL takes positions 0 to 5 and ALU 3 to 8. They share 3, 4 and 5, which are
             // subindex 0, 1 and 2 of ALU. Nine values in all leave none unreferenced.
             c.m.idx1.push_back(keyword("3DSOL8", "ALU", 3));
             c.glv[30] = 9;
             c.m.mp.resize(9, 1.0);
         },
         "\n\n"
         "ERROR: MPROP-Index 2 (ALU): address (3), eltype (3DSOL8) overlaps in subindex 0\n"
         "ERROR: MPROP-Index 2 (ALU): address (3), eltype (3DSOL8) overlaps in subindex 1\n"
         "ERROR: MPROP-Index 2 (ALU): address (3), eltype (3DSOL8) overlaps in subindex 2\n"},
        {"section of a type without sections",
         [](CheckModel &c) { c.m.idx2[1] = keyword("3DSOL8", "IPE", 0); },
         "ERROR: geometric property 'IPE' was defined for element type '3DSOL8' but is used with type '3DBEAM'\n\n\n"
         "ERROR: GPROP-Index 1 (IPE): unknown element type (3DSOL8)\n"
         "ERROR: GPROP: Index 0 in value-File is not referenced\n"
         "ERROR: GPROP: Index 1 in value-File is not referenced\n"
         "ERROR: GPROP: Index 2 in value-File is not referenced\n"
         "ERROR: GPROP: Index 3 in value-File is not referenced\n"
         "ERROR: GPROP: Index 4 in value-File is not referenced\n"
         "ERROR: GPROP: Index 5 in value-File is not referenced\n"},
        {"hexahedron with a zero-length edge", [](CheckModel &c) { c.m.coords[2] = c.m.coords[1]; },
         "\nERROR: 3DSOL8 group 1, element 1 edge with zero length found\n\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new correct model for every case, so the findings come from that one change.
        CheckModel model;
        c.change(model);
        bool stopped = false;
        std::string stop;
        EXPECT_EQ(run_check(model, 3, stopped, stop), c.findings + kStop);
        EXPECT_EQ(stop, kStop);
    }
}

TEST_F(InputCheck, PrescribedNodesAreCounted)
{
    CheckModel c;
    // No supported node is left, yet the model passes: prescribed displacements are enough to hold
    // it.
    c.glv[27] = 0;
    // A wrong count on purpose. The check counts again and stores 2, one for each node listed.
    c.glv[28] = 7;
    c.m.li = {LoadIndices{}, load_kinds({1})};
    NodeValueRecord r{};
    std::fill(r.value, r.value + 6, 1e20);
    // Zero counts as prescribed, unlike 1e20.
    r.value[0] = 0.0;
    NodeValueRecord a = r, b = r;
    a.node = 2;
    b.node = 5;
    c.m.presd[1] = {NodeValueRecord{}, a, b};
    bool stopped = false;
    std::string stop;
    EXPECT_EQ(run_check(c, 3, stopped, stop), "\n\n");
    EXPECT_FALSE(stopped) << stop;
    EXPECT_EQ(stored_glv()[28], 2);
}

TEST_F(InputCheck, AuxiliaryGroupsNeedNoProperties)
{
    // help faces and lines carry material and geometric number 0
    for (std::int32_t version : {2, 3}) {
        SCOPED_TRACE(version);
        CheckModel c;
        // Raised from 2 by the two groups added below.
        c.glv[52] = 4;
        c.m.groups.push_back(ModelGroup{"HSURF4", 6, 4001, 0, 0, {{0, 0, 5, 6, 7, 8}}});
        c.m.groups.push_back(ModelGroup{"HLINE2", 4, 2001, 0, 0, {{0, 0, 1, 5}}});
        bool stopped = false;
        std::string stop;
        EXPECT_EQ(run_check(c, version, stopped, stop), "\n\n");
        EXPECT_FALSE(stopped) << stop;
    }
}

TEST_F(InputCheck, LoadCaseWithEmptyPrescribedDisplacementFile)
{
    // load case 2 is flagged but its PRESD file lists no node: it is
    // reported once and not compared freedom by freedom
    CheckModel c;
    c.glv[7] = 2;
    c.m.li = {LoadIndices{}, load_kinds({1}), load_kinds({1})};
    NodeValueRecord r{};
    std::fill(r.value, r.value + 6, 1e20);
    r.node = 5;
    r.value[2] = 0.0;
    c.m.presd[1] = {NodeValueRecord{}, r};
    // Just the padding record, so the file exists but names no node.
    c.m.presd[2] = {NodeValueRecord{}};
    bool stopped = false;
    std::string stop;
    EXPECT_EQ(run_check(c, 2, stopped, stop),
              std::string("ERROR: no prescribed displacements for load case 2\n\n\n") + kStop);
    EXPECT_EQ(stop, kStop);
    // Although the run ends in the error exit, the new count is in the file: it is stored before
    // the stop. Node 5 of load case 1 is the one counted.
    EXPECT_EQ(stored_glv()[28], 1);
}

TEST_F(InputCheck, DistortionWarningAndSwitches)
{
    // a 2 x 2 x 2 box whose top face is narrowed in x to 0.01 of its width
    CheckModel c;
    // The upper face keeps its extent in y and shrinks in x from 2 to 0.02, so the side edges lean
    // strongly while no edge has zero length.
    const double box[9][3] = {{0, 0, 0},      {-1, -1, -1},  {1, -1, -1},  {1, 1, -1}, {-1, 1, -1},
                              {-0.01, -1, 1}, {0.01, -1, 1}, {0.01, 1, 1}, {-0.01, 1, 1}};
    for (int k = 1; k <= 8; ++k)
        c.m.coords[k] = {box[k][0], box[k][1], box[k][2]};
    bool stopped = false;
    std::string stop;
    solver_options.pd = 1;
    const std::string warned = run_check(c, 3, stopped, stop);
    // A warning alone does not lead to the error exit.
    EXPECT_FALSE(stopped) << stop;
    // the angle of this box is 87.15 degrees
    EXPECT_EQ(warned, "\nWARNING: 3DSOL8 group 1, element 1, weighted distortion angle= 87.15 --> no incompatible "
                      "modes used\n\n");
    // without "-pd" no warning; with "-nd" no angle at all, so no zero-edge error either
    solver_options.pd = 0;
    EXPECT_EQ(run_check(c, 3, stopped, stop), "\n\n");
    // Back to the defaults, so that just the distortion rule differs in the last run.
    solver_options = SolverOptions{};
    solver_options.distortion_rule = 0;
    CheckModel degenerate;
    // The same collapsed edge that ends the run in the table of faulty models.
    degenerate.m.coords[2] = degenerate.m.coords[1];
    EXPECT_EQ(run_check(degenerate, 3, stopped, stop), "\n\n");
    EXPECT_FALSE(stopped);
}

TEST_F(InputCheck, SkippedWithNc)
{
    CheckModel c;
    c.glv[7] = 0;   // faulty, but not looked at
    c.glv[28] = 3;
    // The whole check is passed over: the log stays empty, without even the separating line ends,
    // and entry 28 is not counted again.
    solver_options.check_input = 0;
    bool stopped = false;
    std::string stop;
    EXPECT_EQ(run_check(c, 3, stopped, stop), "");
    EXPECT_FALSE(stopped);
    EXPECT_EQ(stored_glv()[28], 3);
}

TEST_F(InputCheck, DummyGroupsAndOutOfTableNodes)
{
    // a DUMMY group is not looked at; a 3DSOL8 node above GLV[1] is reported
    // once and the distortion step leaves that element alone
    CheckModel c;
    c.glv[52] = 3;
    // Material -1, section -1 and node 99 would each be a finding in any other group.
    c.m.groups.push_back(ModelGroup{"DUMMY", 3, 1001, 0, 0, {{-1, -1, 99}}});
    // The coordinate table has 9 slots, so the distortion step may not use 4000 as an index into
    // it. The log shows that step's section empty.
    c.m.groups[0].elements[0][9] = 4000;
    bool stopped = false;
    std::string stop;
    EXPECT_EQ(run_check(c, 3, stopped, stop),
              std::string("ERROR: node 4000 used for element definition, but no coordinates defined\n\n\n") + kStop);
    EXPECT_TRUE(stopped);
}

TEST(GetNumPropsFromEltype, Table)
{
    // This test runs without the fixture and installs the routine itself, so that errors arrive as
    // stops that stop_message can catch. It is taken out again at the end because it is
    // process-wide.
    set_error_routine(solver_error_routine);
    const struct {
        const char *type;
        // Kind 1 asks for the number of material values, kind 2 for that of section values. The
        // address checks rely on these lengths: with 6 for 3DBEAM, a section at position 4 reaches
        // up to position 9.
        std::int32_t kind, values;
    } rows[] = {{"3DSOL8", 1, 6}, {"2DPSO4", 2, 4}, {"SURF3", 2, 3}, {"2DTRUSS", 2, 1}, {"3DSPROT", 2, 17},
                {"3DBEAM", 2, 6}, {"2DPS8", 2, 8},  {"BOUND2", 2, 4}};
    for (const auto &r : rows)
        EXPECT_EQ(GetNumPropsFromEltype(r.type, r.kind), r.values) << r.type;
    // A solid has no section, so kind 2 is refused instead of answered with 0. The next line does
    // the same for a kind other than 1 and 2.
    EXPECT_EQ(stop_message([] { GetNumPropsFromEltype("3DSOL8", 2); }), "unexpected error 'GetNumPropsFromEltype'");
    EXPECT_EQ(stop_message([] { GetNumPropsFromEltype("3DBEAM", 3); }), "unexpected error 'GetNumPropsFromEltype'");
    set_error_routine(nullptr);
}
