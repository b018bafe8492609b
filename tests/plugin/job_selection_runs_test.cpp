// Job selection as cadhost-run drives it: the users and settings files, the
// registry file, the job dialog and where it starts, the data version, the
// job information and About boxes.
#include "script_run.h"

namespace fs = std::filesystem;

namespace {

// The version section of a job file whose selection raises no version alert; DataVersions varies
// the number.
const std::string kVersion3 = "[version]\r\ndataversion=3\r\n";

// Adds the quotes only and escapes nothing, which suits texts without quotes of their own.
std::string quoted(const std::string &s)
{
    return "\"" + s + "\"";
}

// The transcript line of the job dialog started in folder on name.
std::string job_dialog(const std::string &folder, const std::string &name)
{
    // The name carries the extension, as in "old.trv", and is empty when there is no job to
    // recall. Folder and name are compared literally, so a wrong starting point fails the test.
    return "dialog open \"Auswahl TRAVO job\" owner 1 folder " + quoted(folder) + " name " + quoted(name) +
           " filter \"TRAVO Jobs (*.TRV)\" \"*.trv\" extension \"trv\" must-exist hide-read-only";
}

// Serves both as input and as expected output, so key order and line ends must match byte for
// byte. The job stands without its extension, apart from its folder.
std::string registry_text(const std::string &job, const std::string &folder)
{
    return "[HKEY_CURRENT_USER\\Software\\Belmo\\Travo17s]\r\nLastJob=" + job + "\r\nLastJobdir=" + folder + "\r\n";
}

// Compares whole lines: a line that merely contains the text is not counted.
std::size_t count_of(const std::vector<std::string> &t, const std::string &line)
{
    return static_cast<std::size_t>(std::count(t.begin(), t.end(), line));
}

bool has(const std::vector<std::string> &t, const std::string &line)
{
    return count_of(t, line) > 0;
}

} // namespace

// SetUp prepares the folder for user files but no travo.ini. A test that needs settings calls
// settings() before run(), and the missing-file test works by leaving that call out.
class JobSelectionRun : public ScriptedRun {
protected:
    std::string jobs;

    void SetUp() override
    {
        // The base goes first, because the paths below are built on its tmp.
        ScriptedRun::SetUp();
        jobs = tmp + "/jobs";
        fs::create_directories(tmp + "/users");
    }

    // travo.ini with the default job folder and the given user settings.
    void settings(const std::string &user_settings, const std::string &usernames = "")
    {
        // The user settings get their line end here, while the user names are appended last and
        // bring their own.
        write_ini("[general]\r\ndefault_jobdir=" + jobs + "\r\n[user_settings]\r\n" + user_settings +
                  "\r\n[usernames]\r\n" + usernames);
    }

    // Wraps the lines of a dialog in the fixed frame of a successful selection, so that a test
    // spells out only what lies between. Failed selections end with status -5001 and have no
    // "result void" line; the tests write those out in full.
    static std::vector<std::string> selected(const std::vector<std::string> &dialog_lines)
    {
        std::vector<std::string> out = {"message 5", "docmgr before"};
        out.insert(out.end(), dialog_lines.begin(), dialog_lines.end());
        for (const char *l : {"docmgr query yes", "result void", "returned 0", "status 5100"})
            out.push_back(l);
        return out;
    }
};

TEST_F(JobSelectionRun, MultiUserChoiceRecallsAndStoresTheUsersLastJob)
{
    make_job("frame", kVersion3, 120, 3, 4);
    settings("multiuser=on", "a=" + tmp + "/users/a.ini\r\nb=" + tmp + "/users/b.ini\r\nnobody=\r\n");
    // The nodeinfo section has nothing to do with the selection and must survive the rewriting of
    // the file. The job "old" is never created: the recalled name only fills the dialog and need
    // not exist.
    std::ofstream(tmp + "/users/b.ini", std::ios::binary)
        << "[nodeinfo]\r\nnodename=bhost\r\n[last_selections]\r\njob=old\r\njobdir=" + jobs + "\r\n";
    // The lines after a call are the answers to its dialogs in the order they open, here the user
    // list and then the job file.
    const Result r = run("call set_fejob\ndlg SelectUser pick b ok\nfile " + jobs + "/frame.trv\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The two users with a file are offered; b's last job starts the job dialog.
    EXPECT_EQ(step_lines(r.transcript, "call set_fejob"),
              selected({"dialog SelectUser \"Select User\" owner 1 at 352,264 size 320x240",
                        "dialog SelectUser list 102 selected 1: \"a\" \"b\"", "dialog SelectUser focus 102",
                        "answer dlg SelectUser pick b ok", "dialog SelectUser end 1", job_dialog(jobs, "old.trv"),
                        "answer file " + jobs + "/frame.trv", "dialog open chose " + quoted(jobs + "/frame.trv")}));
    // The choice goes into b's file, nowhere else.
    EXPECT_EQ(text_file(tmp + "/users/b.ini"),
              "[nodeinfo]\r\nnodename=bhost\r\n[last_selections]\r\njob=frame\r\njobdir=" + jobs + "\r\n");
    EXPECT_FALSE(fs::exists(tmp + "/users/a.ini"));
    EXPECT_FALSE(fs::exists(cfg + "/registry.ini"));
}

TEST_F(JobSelectionRun, OneUserWithoutFileIsSingleUserModeWithTheRegistry)
{
    make_job("frame", kVersion3, 1);
    // The only user has no file, so nobody is left to choose from: no SelectUser dialog opens, and
    // the last job comes from the registry file although multiuser is set.
    settings("multiuser=ON", "a=\r\n");
    fs::create_directories(cfg);
    // The folder "elsewhere" is never created, yet the dialog starts there. From it,
    // ../jobs/frame.trv resolves to the frame job in the jobs folder.
    std::ofstream(cfg + "/registry.ini", std::ios::binary) << registry_text("old", tmp + "/elsewhere");
    // A name relative to the dialog's folder.
    const Result r = run("call set_fejob\nfile ../jobs/frame.trv\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> t = step_lines(r.transcript, "call set_fejob");
    EXPECT_EQ(t, selected({job_dialog(tmp + "/elsewhere", "old.trv"), "answer file ../jobs/frame.trv",
                           "dialog open chose " + quoted(jobs + "/frame.trv")}));
    // What is stored is the resolved folder, not the relative text of the answer.
    EXPECT_EQ(text_file(cfg + "/registry.ini"), registry_text("frame", jobs));
}

TEST_F(JobSelectionRun, MissingSettingsFileFailsTheFirstSelectionOnly)
{
    make_job("frame", kVersion3, 1);
    // Two calls but one file answer: the first call fails before it opens a dialog, so the answer
    // is left for the second. A failed command does not end the run, whose own status stays 0.
    const Result r = run("call set_fejob\ncall set_fejob\nfile " + jobs + "/frame.trv\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The last argument picks the occurrence of the call, counted from 1.
    EXPECT_EQ(step_lines(r.transcript, "call set_fejob", 1),
              (std::vector<std::string>{"message 5", "docmgr before",
                                        "box owner 0 flags 0x30 \"set_selected_user\" Cannot open '" + tmp +
                                            "/x/travo.ini'",
                                        "docmgr query yes", "returned 0", "status -5001"}));
    // Then no users and nothing recalled or stored; the home folder of start-up.
    EXPECT_EQ(step_lines(r.transcript, "call set_fejob", 2),
              selected({job_dialog(home, ""), "answer file " + jobs + "/frame.trv",
                        "dialog open chose " + quoted(jobs + "/frame.trv")}));
    EXPECT_FALSE(fs::exists(cfg + "/registry.ini"));
}

TEST_F(JobSelectionRun, UnwritableUserFileWarnsOncePerRun)
{
    make_job("frame", kVersion3, 1);
    const std::string file = tmp + "/users/a.ini";
    // A folder at the path fails whatever rights the test's user has, whereas a write-protected
    // file could still be written by a privileged one.
    fs::create_directories(file);   // a folder: neither read nor written
    settings("multiuser=on", "a=" + file + "\r\n");
    const std::string pick = "file " + jobs + "/frame.trv\n";
    // The script has no answer for SelectUser: a single user with a file is taken without asking.
    // All three selections meet the unusable path, yet each warning may appear once only.
    const Result r = run("call set_fejob\n" + pick + "call set_fejob\n" + pick + "call set_fejob\n" + pick);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(r.transcript, "alert Warning: cannot open '" + file + "'"), 1u);
    EXPECT_EQ(count_of(r.transcript, "alert Warning: cannot write '" + file + "'"), 1u);
    EXPECT_EQ(count_of(r.transcript, "status 5100"), 4u);   // the drawing's registration and three selections
    // A failed write to the user's file does not fall back on the registry file.
    EXPECT_FALSE(fs::exists(cfg + "/registry.ini"));
}

TEST_F(JobSelectionRun, SelectedJobAndItsInformation)
{
    // The numbers return in the information box: 120 as Knoten, 3 as dimension 3D and 4 as
    // Gruppen.
    make_job("frame", kVersion3, 120, 3, 4);
    settings("multiuser=OFF");
    // One file answer is enough, because fejobinfo uses the job already selected and opens no
    // dialog.
    const Result r = run("call set_fejob\nfile " + jobs + "/frame.trv\ncall fejobinfo\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The transcript writes a line break as a backslash and an n, which keeps a message of several
    // lines on one transcript line.
    EXPECT_EQ(step_lines(r.transcript, "call fejobinfo"),
              (std::vector<std::string>{"message 5", "docmgr before",
                                        "box owner 1 flags 0x2000 \"Jobinfo:\" Jobinfo fuer " + jobs +
                                            "/frame\\ndimension: 3D, Knoten: 120, Gruppen: 4",
                                        "docmgr query yes", "result void", "returned 0", "status 5100"}));
    // Job name "frame", current folder <tmp>/jobs.
    EXPECT_EQ(text_file(cfg + "/registry.ini"), registry_text("frame", jobs));
}

TEST_F(JobSelectionRun, DimensionTexts)
{
    settings("multiuser=OFF");
    // Dimension 0 is not refused but shown as 3D, the same text that a job of dimension 3 gets.
    const std::pair<const char *, int> jobs_of[] = {{"axi", 1}, {"plane", 2}, {"zero", 0}};
    std::string script;
    for (const auto &[name, dimension] : jobs_of) {
        make_job(name, kVersion3, 7, dimension, 1);
        script += "call set_fejob\nfile " + jobs + "/" + name + ".trv\ncall fejobinfo\n";
    }
    const Result r = run(script);
    ASSERT_EQ(r.status, 0) << r.err;
    // Runs parallel to jobs_of: the texts must keep the order of the jobs.
    const char *texts[] = {"Axi", "2D", "3D"};
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(has(r.transcript, "box owner 1 flags 0x2000 \"Jobinfo:\" Jobinfo fuer " + jobs + "/" +
                                          jobs_of[k].first + "\\ndimension: " + texts[k] +
                                          ", Knoten: 7, Gruppen: 1"))
            << texts[k];
}

TEST_F(JobSelectionRun, DataVersions)
{
    settings("multiuser=OFF");
    struct Case {
        const char *job;
        std::string job_file;
        std::string alert;   // of the selection
    };
    // These versions raise one alert each but are selected all the same. A missing key counts as
    // old, just like version 2, and a value that is no number as unknown.
    const Case cases[] = {
        {"two", "[version]\r\ndataversion=2\r\n", "alert unexpected error, old data version"},
        {"letter", "[version]\r\ndataversion= x \r\n", "alert unexpected error, unknown data version"},
        {"nokey", "[version]\r\nother=3\r\n", "alert unexpected error, old data version"},
    };
    std::string script;
    for (const Case &c : cases) {
        make_job(c.job, c.job_file, 5);
        script += "call set_fejob\nfile " + jobs + "/" + c.job + ".trv\ncall fejobinfo\n";
    }
    // Kept out of the table because it behaves the other way round: selection stays silent, and
    // the failure comes only when the job's data is read.
    make_job("four", "[version]\r\ndataversion=4\r\n", 5);
    script += "call set_fejob\nfile " + jobs + "/four.trv\ncall fejobinfo\n";
    const Result r = run(script);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(cases[k].job);
        const std::vector<std::string> t = step_lines(r.transcript, "call set_fejob", k + 1);
        EXPECT_EQ(count_of(t, cases[k].alert), 1u);
        EXPECT_EQ(t.back(), "status 5100");
        // Version 3: its GLV reads.
        EXPECT_EQ(step_lines(r.transcript, "call fejobinfo", k + 1).back(), "status 5100");
    }
    // Version 4 is selected as it is, and the file layer refuses its files.
    const std::vector<std::string> four = step_lines(r.transcript, "call set_fejob", 4);
    EXPECT_EQ(four.back(), "status 5100");
    // Searching backwards from position 0 can match only at the start of the line, so this counts
    // the lines that begin with "alert".
    EXPECT_EQ(std::count_if(four.begin(), four.end(), [](const std::string &l) { return l.rfind("alert", 0) == 0; }),
              0);
    EXPECT_EQ(step_lines(r.transcript, "call fejobinfo", 4),
              (std::vector<std::string>{"message 5", "docmgr before", "alert Wrong data-version",
                                        "alert unexpected error 1, 'TRAVODLLfejobinfo'", "docmgr query yes",
                                        "returned 0", "status -5001"}));
}

TEST_F(JobSelectionRun, JobWithoutGlobalVariables)
{
    settings("multiuser=OFF");
    // The last argument leaves the job without its GLV file. Selecting it fails with an alert, and
    // the second file answer goes to the dialog that fejobinfo then has to open.
    make_job("bare", kVersion3, 0, 3, 0, false);
    make_job("frame", kVersion3, 3);
    const Result r = run("call set_fejob\nfile " + jobs + "/bare.trv\ncall fejobinfo\nfile " + jobs + "/frame.trv\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> t = step_lines(r.transcript, "call set_fejob");
    // The literal is split because the f of "ffnen" is a hexadecimal digit and would be read as
    // part of the escape before it.
    EXPECT_TRUE(has(t, "alert Kann 'GLV'-Datei nicht \xC3\xB6" "ffnen"));
    EXPECT_EQ(t.back(), "status -5001");
    // No job selected: the job information selects one first.
    const std::vector<std::string> info = step_lines(r.transcript, "call fejobinfo");
    EXPECT_TRUE(has(info, "dialog open chose " + quoted(jobs + "/frame.trv")));
    EXPECT_EQ(info.back(), "status 5100");
}

TEST_F(JobSelectionRun, CancelledDialogLeavesNoJob)
{
    settings("multiuser=OFF");
    make_job("frame", kVersion3, 3);
    // The first selection succeeds, the second is cancelled, and the last "cancel" answers the
    // dialog that fejobinfo opens because no job is left.
    const Result r = run("call set_fejob\nfile " + jobs + "/frame.trv\ncall set_fejob\ncancel\ncall fejobinfo\n"
                         "cancel\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Cancelling drops the current job but not the record of the last one: the first selection
    // stored it, so both this dialog and the one of fejobinfo start on frame.trv.
    EXPECT_EQ(step_lines(r.transcript, "call set_fejob", 2),
              (std::vector<std::string>{"message 5", "docmgr before", job_dialog(jobs, "frame.trv"), "answer cancel",
                                        "dialog open cancelled", "docmgr query yes", "returned 0", "status -5001"}));
    // The earlier selection is gone: the job information asks again.
    EXPECT_EQ(step_lines(r.transcript, "call fejobinfo"),
              (std::vector<std::string>{"message 5", "docmgr before", job_dialog(jobs, "frame.trv"), "answer cancel",
                                        "dialog open cancelled", "docmgr query yes", "returned 0", "status -5001"}));
}

TEST_F(JobSelectionRun, DialogStartsOnTheCurrentElseTheLastElseTheDefaultFolder)
{
    settings("multiuser=OFF");
    make_job("frame", kVersion3, 3);
    // A job in a folder other than the default one, put together by hand: the job file, the input
    // folder and a GLV file. The values in it may all be zero, since the selection only needs it
    // to be readable.
    fs::create_directories(tmp + "/other/second/input");
    std::ofstream(tmp + "/other/second.trv", std::ios::binary) << kVersion3;
    std::int32_t glv[101] = {};
    ASSERT_EQ(WriteGlobalVariables(tmp + "/other/second", 3, glv), 0);

    // A first run without a last job: the default folder, then the current job.
    Result r = run("call set_fejob\nfile frame.trv\ncall set_fejob\nfile " + tmp + "/other/second.trv\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(step_lines(r.transcript, "call set_fejob", 1), job_dialog(jobs, "")));
    EXPECT_TRUE(has(step_lines(r.transcript, "call set_fejob", 2), job_dialog(jobs, "frame.trv")));
    // A new run: the last job of the registry, then the current one.
    r = run("call set_fejob\nfile " + jobs + "/frame.trv\ncall set_fejob\ncancel\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(step_lines(r.transcript, "call set_fejob", 1), job_dialog(tmp + "/other", "second.trv")));
    EXPECT_TRUE(has(step_lines(r.transcript, "call set_fejob", 2), job_dialog(jobs, "frame.trv")));
}

TEST_F(JobSelectionRun, AboutBox)
{
    const Result r = run("call about\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The box needs neither settings nor a job: no travo.ini is written here, and the exact
    // comparison rules out an alert about it.
    EXPECT_EQ(step_lines(r.transcript, "call about"),
              (std::vector<std::string>{"message 5", "docmgr before",
                                        "box owner 1 flags 0x2000 \"About Zemo:\" Module: libtravo.so\\nVersion: "
                                        "18.01\\n",
                                        "docmgr query yes", "returned 0", "status 5100"}));
}
