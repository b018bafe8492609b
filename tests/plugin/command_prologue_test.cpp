// The two prologues: what each makes sure of, and the drawing aids.
#include "node_tools_fixture.h"

#include "plugin/frame/command_prologue.h"
#include "plugin/frame/host_utilities.h"

// Runs the element and the model prologue on a selected job and compares what each leaves behind:
// the global variables read into glv, the node blocks and the five drawing aids. Where a prologue
// has switched the aids off, they stay off until handle_system_variables is called with 2, so each
// test makes that call before it expects the old values.
TEST_F(NodeTools, ElementPrologueAsksNoAxesAndDefinesNoBlocks)
{
    select_job(7, 3, 2);
    std::int32_t glv[101] = {};
    ASSERT_EQ(prepare_element_command(glv, 0), RTNORM);
    EXPECT_EQ(glv[1], 7);
    EXPECT_EQ(glv[52], 2);
    EXPECT_EQ(count_prefix("prompt"), 0u);
    EXPECT_EQ(cadhost_find_block(L"TRAVONODE"), nullptr);
    EXPECT_EQ(drawing_aids(), (std::vector<int>{0, 0, 0, 0, 0}));
    handle_system_variables(2, 0, 0, 0, 0, 0);
    EXPECT_EQ(drawing_aids(), (std::vector<int>{1, 1, 1, 33, 3}));
}

TEST_F(NodeTools, ModelPrologueWithAndWithoutTheAids)
{
    select_job(3, 2);
    global_axes(0, 1);
    std::int32_t glv[101] = {};
    // With a last argument of 0 the aids keep their values; with 1, as below, they are switched
    // off.
    ASSERT_EQ(prepare_model_command(glv, 0, 0), RTNORM);
    EXPECT_EQ(glv[24], 2);
    EXPECT_NE(cadhost_find_block(L"TRAVONODE"), nullptr);
    EXPECT_NE(cadhost_find_block(L"TRAVOTMPMARKER"), nullptr);
    EXPECT_EQ(drawing_aids(), (std::vector<int>{1, 1, 1, 33, 3}));
    ASSERT_EQ(prepare_model_command(glv, 0, 1), RTNORM);
    EXPECT_EQ(drawing_aids(), (std::vector<int>{0, 0, 0, 0, 0}));
    handle_system_variables(2, 0, 0, 0, 0, 0);
    // Global variables that cannot be read: -5001 after the file layer's alert.
    std::filesystem::remove(job + "/input/glv");
    cadhost_clear_transcript();
    EXPECT_EQ(prepare_model_command(glv, 0, 1), RTERROR);
    EXPECT_EQ(count_prefix("alert"), 1u);
    EXPECT_EQ(drawing_aids(), (std::vector<int>{1, 1, 1, 33, 3}));
}
