// The script runner, in this process, with a small plug-in of its own that
// registers two functions: "ask" prompts for a text and prints it, "foo"
// issues a command the host does not know.  Exit statuses, answers and
// their guards, the outputs written at every end; and cadhost-run ending a
// run inside a call of a plug-in library.
#include "host_drawing.h"

#include <fstream>
#include <iterator>
#include <unistd.h>

#include "launcher/run_program.h"
#include "platform/cadhost/runner.h"

namespace {

// Carries the result of the latest host call from fake_entry to fake_status, through which the
// runner reads it. Loading overwrites it, so a value from an earlier run does not last.
int last_status = 0;

// Handles both messages the runner sends: loading registers the two functions, invoking runs the
// one whose code the host reports.
int fake_entry(int message, void *)
{
    if (message == kMessageLoadDrawing) {
        // The codes 0 and 1 given here are what host_get_funcode returns on invocation, so they
        // must agree with the branch below.
        last_status = host_defun(L"c:TRAVODLLask", 0);
        host_defun(L"c:TRAVODLLfoo", 1);
    } else if (message == kMessageInvoke) {
        if (host_get_funcode() == 0) {
            std::wstring text;
            // The text stays empty when the prompt fails, so the function then returns 0 as its
            // integer result.
            last_status = host_get_string(0, L"\nName: ", text);
            if (last_status == RTNORM)
                host_print((L"got " + text).c_str());
            host_ret_int(static_cast<int>(text.size()));
        } else {
            last_status = host_command({cmd_text(L"_FOO")});
        }
    }
    return 0;
}

int fake_version()
{
    return kCadhostApiVersion;
}

int fake_status()
{
    return last_status;
}

// Reads a whole file unchanged, in binary mode. A file that cannot be opened gives an empty
// string, so a missing output shows up as a failed expectation in the caller.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What is left of a run once its files are removed: the exit status and the texts of the
// transcript and the DXF.
struct Outcome {
    int status;
    std::string transcript;
    std::string dxf;
};

// Writes the script to a temporary file, runs it in this process with the fake plug-in, reads the
// outputs back and removes all four files.
Outcome run_script(const std::string &script)
{
    static int n = 0;
    // The process id keeps test programs running at the same time apart, the counter the runs
    // within one program.
    const std::string base = testing::TempDir() + "runner_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
    {
        // The inner block closes the stream, so the script is completely on disk before
        // cadhost_run opens it.
        std::ofstream out(base + ".script", std::ios::binary);
        out << script;
    }
    RunOptions options;
    options.script = base + ".script";
    options.transcript = base + ".transcript";
    options.dxf = base + ".dxf";
    options.svg = base + ".svg";
    PluginEntryPoints plugin;
    plugin.entry = fake_entry;
    plugin.api_version = fake_version;
    plugin.last_status = fake_status;
    Outcome o;
    o.status = cadhost_run(options, plugin);
    o.transcript = slurp(options.transcript);
    o.dxf = slurp(options.dxf);
    // Checked here and not by the callers, because the SVG must be written at every end, also when
    // the run fails.
    EXPECT_FALSE(slurp(options.svg).empty());
    for (const char *ext : {".script", ".transcript", ".dxf", ".svg"})
        std::remove((base + ext).c_str());
    return o;
}

// Finds whole lines only: with a newline on both sides, "exit 3" does not match within "exit 30".
// The newline put before the text lets its first line match too; a last line without a newline is
// not found.
bool has_line(const std::string &text, const std::string &line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

} // namespace

TEST_F(FreshHost, ScriptRunsToTheirExitStatus)
{
    struct Case {
        const char *name;
        std::string script;
        int status;
        std::string line;   // a transcript line the run must write
    };
    // Status 0 is a run that went through, 3 a script that ran out of answers, 4 a script error or
    // a refused request. ESC is an ordinary answer and ends with 0; the plug-in's status then
    // appears in the transcript. Errors found in a script line carry its number, counted from 1.
    const Case cases[] = {
        {"an answered prompt", "call ask\ntext Anna\n", 0, "print got Anna"},
        {"the answer's guard occurs in the prompt", "call ask\ntext Bo ?\"Name\"\n", 0, "answer text Bo"},
        {"a guard that does not occur", "call ask\ntext Bo ?\"Knoten\"\n", 4,
         "error line 2: \"Knoten\" does not occur in the prompt"},
        {"ESC", "call ask\nesc\n", 0, "status -5002"},
        {"an exhausted script", "draw line L 0,0 1,1\ncall ask\n", 3,
         "error no answer left for the prompt \"\\nName: \""},
        {"an answer of the wrong kind", "call ask\npoint 1,2\n", 4,
         "error line 2: point does not answer a text prompt without blanks"},
        {"answers left when the call returns", "call ask\ntext A\ntext B\n", 4,
         "error line 1: answers left when the call returned: 1"},
        {"an answer without a call", "new-drawing\nenter\n", 4, "error line 2: an answer belongs to a call"},
        {"an unregistered verb", "call bar\n", 4, "error line 1: no function c:TRAVODLLbar is registered"},
        {"an unknown line after steps that ran", "call ask\nenter\nfrobnicate\n", 4,
         "error line 3: unknown step or answer \"frobnicate\""},
        {"a malformed answer keeps its call from running", "call ask\npoint 1\n", 4,
         "error line 2: point takes X,Y[,Z]"},
        {"a refused host command", "call foo\n", 4, "error command refused: unknown command \"_FOO\""},
        {"an unknown variable", "setvar NOPE 1\n", 4, "error line 1: no variable NOPE"},
        {"a value of the wrong kind", "setvar VIEWSIZE abc\n", 4,
         "error line 1: \"abc\" is no value for VIEWSIZE"},
        {"a block and an insert with its attribute",
         "draw block B 0,0 line 0 -1,0 1,0 attdef N TAG 1,1 1\ndraw insert L B 5,5 scale 2 attrib N TAG 42 5,5 1\n",
         0, "entity make 3 SEQEND 8=\"L\""},
        {"an insert of an undefined block", "draw insert L NOBLOCK 0,0\n", 4,
         "error line 1: the host refused the entity"},
        {"variables, symbols and drawing steps", "setvar viewsize 200\nsetvar SCREENSIZE 800,0\n"
                                                  "setsym sectoinputfile text /tmp/a b.txt\nsetsym n number 3\n"
                                                  "setsym x none\ndraw layer L 5 off CONTINUOUS\n"
                                                  "draw arc L 0,0 1 0 90\n",
         0, "variable symbol sectoinputfile \"/tmp/a b.txt\""},
    };
    for (const Case &c : cases) {
        // Every run must also record its own status as an exit line, so the transcript alone tells
        // how it ended.
        const Outcome o = run_script(c.script);
        EXPECT_EQ(o.status, c.status) << c.name << "\n" << o.transcript;
        EXPECT_TRUE(has_line(o.transcript, c.line)) << c.name << "\n" << o.transcript;
        EXPECT_TRUE(has_line(o.transcript, "exit " + std::to_string(c.status))) << c.name;
    }
}

TEST_F(FreshHost, AnExhaustedScriptStillWritesItsDrawing)
{
    const Outcome o = run_script("draw line L 0,0 1,1\ncall ask\n");
    EXPECT_EQ(o.status, 3);
    // In DXF, group 8 is the layer: this finds a LINE on layer L, drawn by the step before the
    // call that failed.
    EXPECT_NE(o.dxf.find("LINE\n  8\nL\n"), std::string::npos);
    // The prompt and the end are recorded in order, the call still returns.
    const std::size_t prompt = o.transcript.find("prompt \\nName: ");
    const std::size_t error = o.transcript.find("error no answer left");
    const std::size_t exit = o.transcript.find("exit 3");
    EXPECT_LT(prompt, error);
    EXPECT_LT(error, exit);
    // The failed prompt leaves the plug-in's text empty, so its size, 0, is the result; the
    // transcript has it because the call returned normally.
    EXPECT_TRUE(has_line(o.transcript, "result int 0"));
}

TEST_F(FreshHost, ScriptLines)
{
    // The kind is compared for refused lines as well. A malformed answer is still known as an
    // Answer, while a line with an unknown first word stays Blank.
    struct Case {
        const char *text;
        bool ok;
        ScriptItem::Kind kind;
    };
    // Numbers are strict: a trailing comma and nan are refused. A boundary vertex may have two or
    // three numbers, so 4,0,0.5 passes and 0,0,1,2 does not. Words after a complete answer are
    // refused unless they form a guard with both its quotes.
    const Case cases[] = {
        {"", true, ScriptItem::Blank},
        {"   # a comment", true, ScriptItem::Blank},
        {"call diginodes", true, ScriptItem::Step},
        {"point 1,2,3", true, ScriptItem::Answer},
        {"point 1,2,", false, ScriptItem::Answer},
        {"point 1,nan", false, ScriptItem::Answer},
        {"kw TRAVODLLdigiend", true, ScriptItem::Answer},
        {"select window 0,0 1,1", true, ScriptItem::Answer},
        {"select box 0,0 1,1", false, ScriptItem::Answer},
        {"dlg Eltype2Dstruct pick 304 ok", true, ScriptItem::Answer},
        {"dlg SelectUser maybe", false, ScriptItem::Answer},
        {"files /tmp a b", true, ScriptItem::Answer},
        {"boundary 0,0 4,0,0.5 4,2", true, ScriptItem::Answer},
        {"boundary none", true, ScriptItem::Answer},
        {"boundary 0,0,1,2", false, ScriptItem::Answer},
        {"enter ?\"Punkt anklicken\"", true, ScriptItem::Answer},
        {"enter ?\"open", false, ScriptItem::Answer},
        {"enter now", false, ScriptItem::Answer},
        {"jump", false, ScriptItem::Blank},
    };
    for (const Case &c : cases) {
        // A fresh item for each line, so its kind cannot be left over from the case before.
        ScriptItem it;
        std::string error;
        EXPECT_EQ(parse_script_line(c.text, 1, it, error), c.ok) << c.text << ": " << error;
        EXPECT_EQ(it.kind, c.kind) << c.text;
    }
    ScriptItem it;
    std::string error;
    // The two UTF-8 bytes C3 BC become one wide character. The guard is stored without its
    // question mark and quotes and is not among the words; the line number is the one passed in.
    ASSERT_TRUE(parse_script_line("text Men\xC3\xBC ?\"Gruppe 1\"", 7, it, error));
    EXPECT_EQ(it.answer.words, std::vector<std::wstring>{L"Men\u00FC"});
    EXPECT_EQ(it.answer.guard, L"Gruppe 1");
    EXPECT_EQ(it.answer.line, 7);
}

// Runs the real program as a child process with the plug-in library, since the end it tests comes
// while the plug-in's call has not returned.
TEST(CadhostRun, EndsInsideACallWithItsOutputsWritten)
{
    const std::string base = testing::TempDir() + "cadhost_run_" + std::to_string(::getpid());
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before the program starts.
    std::ofstream(base + ".script") << "draw line L 0,0 2,2\ncall askagain\n";
    ProgramStart start;
    start.program = bin_dir() + "/cadhost-run";
    // No output paths are given: the program writes them beside the script, under the same base
    // name, where they are read back below.
    start.args = {"--plugin", bin_dir() + "/libasking_plugin.so", base + ".script"};
    // The plug-in asks again after every ESC: the run still ends, with 3.
    const ProgramRun r = run_program(start);
    // With the script exhausted, the plug-in's loop would get RTCAN each time and never leave, so
    // the run cannot wait for the call to return.
    EXPECT_EQ(r.status, 3) << r.err;
    const std::string transcript = slurp(base + ".transcript");
    EXPECT_TRUE(has_line(transcript, "error no answer left for the prompt \"\\nText: \"")) << transcript;
    // "exit 3" and its newline are 7 characters: the exit line must be the very last thing
    // written.
    EXPECT_EQ(transcript.substr(transcript.size() - 7), "exit 3\n");
    EXPECT_NE(slurp(base + ".dxf").find("LINE\n  8\nL\n"), std::string::npos);
    EXPECT_NE(slurp(base + ".svg").find("<line"), std::string::npos);
    for (const char *ext : {".script", ".transcript", ".dxf", ".svg"})
        std::remove((base + ext).c_str());
}
