// Whole runs of cadhost-run on libtravo.so, as a host would drive the
// plug-in: the transcript of each step against the entry and command table,
// and the outputs every run writes.
#include "script_run.h"

namespace {

// The 35 function names in code order.
const char *const kNames[35] = {
    "c:TRAVODLLset_fejob",           "c:TRAVODLLfejobinfo",          "c:TRAVODLLnodenumon",
    "c:TRAVODLLnodenumoff",          "c:TRAVODLLsetaxes",            "c:TRAVODLLfecr2acr_nr",
    "c:TRAVODLLfecr2acr_plane",      "c:TRAVODLLfecr2acr_group",     "c:TRAVODLLdigi_elem_new",
    "c:TRAVODLLsetnodesize",         "c:TRAVODLLsetstartnode",       "c:TRAVODLLsetthirdval",
    "c:TRAVODLLsetnodeincr",         "c:TRAVODLLdigiend",            "c:TRAVODLLdiginodes",
    "c:TRAVODLLdigi_elem_cont",      "c:TRAVODLLsetelboundflag",     "c:TRAVODLLsetelaxesflag",
    "c:TRAVODLLelemopt",             "c:TRAVODLLelemgen",            "c:TRAVODLLabout",
    "c:TRAVODLLmovenodes",           "c:TRAVODLLremovemultnodes",    "c:TRAVODLLsetthirdvalueflag",
    "c:TRAVODLLremoveAcadNodes",     "c:TRAVODLLremoveAcadElems",    "c:TRAVODLLwriteNodesToAscii",
    "c:TRAVODLLsecto",               "c:TRAVODLLnodeSelectionToFE",  "c:TRAVODLLfeelem2aelem_plane",
    "c:TRAVODLLfeelem2aelem_group",  "c:TRAVODLLdigi_elem_quick_new", "c:TRAVODLLdigi_elem_quick_cont",
    "c:TRAVODLLgen4_new",            "c:TRAVODLLgen4_cont",
};

// The lines of message 3 with codes 0 to up_to - 1 registered: 7 gives the message line and codes
// 0 to 6. Callers append what follows, a refusal or the entry's answer and status.
std::vector<std::string> registrations(int up_to)
{
    std::vector<std::string> out = {"message 3"};
    for (int code = 0; code < up_to; ++code)
        out.push_back("register " + std::to_string(code) + " " + kNames[code]);
    return out;
}

// The literal is split after \xBC because a hex escape takes every hex digit that follows, and the
// "fe" of "feld" would be drawn into it. The "h" after \xA4 is no hex digit, so that one needs no
// split.
const std::string kMenuAlert = "alert Dieses Men\xC3\xBC" "feld ist nur w\xC3\xA4hrend der Knoteneingabe aktiv";

} // namespace

TEST_F(ScriptedRun, StartUpAndRegistration)
{
    // With a settings file in place start-up raises no alert, which would otherwise stand before
    // the "returned 0" of message 1 and shift the positions compared below.
    write_ini("[general]\ndefault_jobdir=" + tmp + "/jobs\n");
    // The host opens a first drawing by itself before any script step, so the refusal meets the
    // second drawing and the last step shows a third one without it.
    const Result r = run("refuse-register 7\nnew-drawing\nnew-drawing\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto &t = r.transcript;
    // Message 1: unlock and multi-document registration, then start-up (no alert here).
    ASSERT_GE(t.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 4),
              (std::vector<std::string>{"message 1", "app unlock", "app mdi-aware", "returned 0"}));
    // The first drawing: the 35 names in code order, exactly.
    std::vector<std::string> first = registrations(35);
    first.push_back("returned 0");
    first.push_back("status 5100");
    // 38 lines follow the four of message 1: the message line, 35 registrations, the answer and
    // the status.
    EXPECT_EQ(std::vector<std::string>(t.begin() + 4, t.begin() + 4 + static_cast<long>(first.size())), first);
    // Code 7 refused: 0-6 registered, 8-34 not tried, the entry answers 0.
    std::vector<std::string> refused = registrations(7);
    // The refused code has a line of its own in place of the plain one. The entry still answers 0;
    // the failure shows in the status alone.
    refused.push_back("register 7 c:TRAVODLLfecr2acr_group refused");
    refused.push_back("returned 0");
    refused.push_back("status -5001");
    // The start-up drawing has no "step" line, so nth = 1 is the first "new-drawing" of the
    // script, the one with the refusal.
    EXPECT_EQ(step_lines(t, "new-drawing", 1), refused);
    // A further drawing registers all 35 again.
    EXPECT_EQ(step_lines(t, "new-drawing", 2), first);
    EXPECT_FALSE(r.dxf.empty());
    EXPECT_FALSE(r.svg.empty());
}

TEST_F(ScriptedRun, StartUpWithoutSettingsFile)
{
    const Result r = run("");
    ASSERT_EQ(r.status, 0) << r.err;
    // The missing file is alerted within message 1, yet the entry answers 0 and the empty script
    // runs through to "exit 0".
    EXPECT_EQ(std::vector<std::string>(r.transcript.begin(), r.transcript.begin() + 5),
              (std::vector<std::string>{"message 1", "app unlock", "app mdi-aware",
                                        "alert Cannot open '" + tmp + "/x/travo.ini'", "returned 0"}));
    EXPECT_EQ(r.transcript.back(), "exit 0");
}

TEST_F(ScriptedRun, DispatchBetweenTheDocumentManagerCalls)
{
    // The script holds five "call-code 10" steps, told apart below by nth: 1 is plain, 2 to 4 each
    // follow a "docmgr no" with its own number, and 5 follows none.
    const Result r = run("call-code -1\ncall-code 35\n"
                         "call-code 10\ncall setthirdval\ncall-code 12\ncall digiend\n"
                         "call elemopt\n"
                         "docmgr no 335\ncall-code 10\ndocmgr no 7\ncall-code 10\ndocmgr no 0\ncall-code 10\n"
                         "call-code 10\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto &t = r.transcript;
    // A nonexistent code: the failure line alone, no document-manager call, no result.
    const std::vector<std::string> nonexistent = {"message 5", "fail Received nonexistent function code.",
                                                  "returned 0", "status -5001"};
    // -1 and 35 lie just outside the table's codes 0 to 34, so both bounds are tried.
    EXPECT_EQ(step_lines(t, "call-code -1"), nonexistent);
    EXPECT_EQ(step_lines(t, "call-code 35"), nonexistent);
    // Codes 10-13: the notice, a void result, RTNORM.
    const std::vector<std::string> menu = {"message 5",   "docmgr before", kMenuAlert, "docmgr query yes",
                                           "result void", "returned 0",    "status 5100"};
    EXPECT_EQ(step_lines(t, "call-code 10"), menu);
    // "call" takes the name without "c:TRAVODLL": setthirdval is code 11 and digiend code 13, so
    // with the two numbered calls all of 10 to 13 are covered.
    EXPECT_EQ(step_lines(t, "call setthirdval"), menu);
    EXPECT_EQ(step_lines(t, "call-code 12"), menu);
    EXPECT_EQ(step_lines(t, "call digiend"), menu);
    // A row not built yet: its alert, RTERROR, and still the query after it.
    EXPECT_EQ(step_lines(t, "call elemopt"),
              (std::vector<std::string>{"message 5", "docmgr before", "alert TRAVODLLelemopt is not available yet",
                                        "docmgr query yes", "returned 0", "status -5001"}));
    // The document manager's no: the restoring operation and its lines.
    auto after_no = [&](int nth) { return step_lines(t, "call-code 10", nth); };
    // The number given with the no comes back in the restore line, and 335 is printed by its name.
    // The "\\n" is a backslash and an n, as the transcript keeps each message on one line. The
    // handler has already run by then, so its void result and status 5100 stand despite the no.
    EXPECT_EQ(after_no(2), (std::vector<std::string>{"message 5", "docmgr before", kMenuAlert, "docmgr query no",
                                                     "docmgr restore 335", "print  ==== Acad::eInvalidContext ====\\n",
                                                     "result void", "returned 0", "status 5100"}));
    // 7 stands for a number without a name of its own, which gets the general text.
    EXPECT_EQ(after_no(3),
              (std::vector<std::string>{"message 5", "docmgr before", kMenuAlert, "docmgr query no",
                                        "docmgr restore 7", "print  ==== I have no clue what's going on.... ====\\n",
                                        "result void", "returned 0", "status 5100"}));
    // For 0 the restore still happens, but no message is printed after it.
    EXPECT_EQ(after_no(4), (std::vector<std::string>{"message 5", "docmgr before", kMenuAlert, "docmgr query no",
                                                     "docmgr restore 0", "result void", "returned 0",
                                                     "status 5100"}));
    // The no held for one call only.
    EXPECT_EQ(after_no(5), menu);
}

TEST_F(ScriptedRun, EveryRowNotBuiltYetAlertsItsHandler)
{
    // Each code occurs once, so every "call-code" step below is found with the default nth of 1. A
    // row that gets its real handler has to leave this list, and 18 also the elemopt check in the
    // test above.
    const int pending[] = {31, 32, 33, 34, 18};
    std::string script;
    for (int code : pending)
        script += "call-code " + std::to_string(code) + "\n";
    const Result r = run(script);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int code : pending) {
        // The alert names the handler even though the call came by number: code 18 gives
        // "TRAVODLLelemopt".
        const std::string handler = std::string(kNames[code]).substr(2);   // without "c:"
        EXPECT_EQ(step_lines(r.transcript, "call-code " + std::to_string(code)),
                  (std::vector<std::string>{"message 5", "docmgr before", "alert " + handler + " is not available yet",
                                            "docmgr query yes", "returned 0", "status -5001"}))
            << code;
    }
}

TEST_F(ScriptedRun, WrongItemsAndALibraryThatCannotLoad)
{
    // An unknown function name ends the whole run with status 4, not just its own step.
    const Result wrong = run("call nosuchverb\ncall-code 10\n");
    EXPECT_EQ(wrong.status, 4);
    EXPECT_EQ(wrong.transcript.back(), "exit 4");
    // A call that ran would have written at least "message 5", so an empty result shows that it
    // was not made.
    EXPECT_TRUE(step_lines(wrong.transcript, "call-code 10").empty());   // the run ended before it

    // Code 10 only alerts and asks for nothing, so the text answer is left over, and that too ends
    // the run with 4.
    const Result left = run("call-code 10\ntext x\n");
    EXPECT_EQ(left.status, 4);

    // The script is empty, so the status 2 can only come from the library named by --plugin. The
    // reason goes to the error output, while the transcript is still written and closed with its
    // exit line.
    const Result missing = run("", {"--plugin", tmp + "/none.so"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot load"), std::string::npos);
    EXPECT_EQ(missing.transcript.back(), "exit 2");
}
