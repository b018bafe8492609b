// Message boxes, modal dialogs with push buttons and a list box, and the
// open and save file dialogs, answered from the host's script answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/cadhost/cadhost_test.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/file_dialogs.h"
#include "platform/desktop/message_box.h"
#include "platform/utf8_text.h"

namespace fs = std::filesystem;

namespace {

// Words are given in UTF-8 and stored wide; kind is stored as given. An answer without words, such
// as cancel, has an empty list.
ScriptAnswer answer(const std::string &kind, const std::vector<std::string> &words = {})
{
    ScriptAnswer a;
    a.kind = kind;
    for (const std::string &w : words)
        a.words.push_back(utf8_to_wide(w));
    return a;
}

// Each inner list becomes one "dlg" answer. Its first word names the dialog it is meant for and
// the rest are the steps to take in it, so {"Pick", "pick", "beta", "ok"} selects beta and then
// presses OK.
std::vector<ScriptAnswer> dlg(const std::vector<std::vector<std::string>> &list)
{
    std::vector<ScriptAnswer> out;
    for (const auto &words : list)
        out.push_back(answer("dlg", words));
    return out;
}

// A list of "alpha", "beta", "2" and buttons OK, Cancel and 7.  OK ends with
// 100 + the selected line, but not while "beta" is selected; a double click
// ends with 200 + the line; 7 ends with 7.
const DialogTemplate kPick = {"Pick",
                              "Pick one",
                              100,
                              60,
                              {{ControlKind::list_box, 5, "", 4, 4, 60, 40},
                               {ControlKind::default_push_button, kDialogOk, "OK", 70, 4, 26, 12},
                               {ControlKind::push_button, kDialogCancel, "Cancel", 70, 20, 26, 12},
                               {ControlKind::push_button, 7, "Seven", 70, 36, 26, 12}}};
// Has no control 5 and no OK button, so pick_procedure can end this dialog only through its id 7
// branch.
const DialogTemplate kButtons = {"Buttons", "Buttons only", 50, 30,
                                 {{ControlKind::push_button, 7, "Seven", 4, 4, 26, 12}}};

// Kept at file level because the procedure is a plain function and cannot capture a test's locals.
// The fixture does not empty it, so a test clears it before a run whose commands it compares.
std::vector<std::pair<unsigned, unsigned>> commands;   // (id, notification) the procedure saw

// Fills the list at the start, then records each command and decides whether it ends the dialog.
// The value given to dialog_end becomes the result of desktop_dialog_box.
std::intptr_t pick_procedure(DialogHandle d, unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    // 4711 is the last argument the tests pass to desktop_dialog_box; it has to arrive here
    // unchanged.
    if (message == kDialogInit) {
        EXPECT_EQ(lparam, 4711);
        dialog_list_reset(d, 5);
        for (const char *line : {"alpha", "beta", "2"})
            dialog_list_add(d, 5, line);
        dialog_list_set_selection(d, 5, 0);
        dialog_set_focus(d, 5);
        return 0;
    }
    if (message != kDialogCommand)
        return 0;
    const int id = dialog_command_id(wparam);
    const unsigned code = dialog_command_code(wparam);
    // Recorded before any decision, so an OK that is refused still appears in the list as {1, 0}.
    commands.emplace_back(id, code);
    const int selected = dialog_list_selection(d, 5);
    std::string line;
    // The text is fetched only for OK. On "beta" no branch applies and the dialog stays open; on
    // "2", the line with index 2, it ends with 100 + 2 = 102.
    if (id == kDialogOk && dialog_list_text(d, 5, selected, line) && line != "beta")
        dialog_end(d, 100 + selected);
    else if (id == 5 && code == kListDoubleClick)
        dialog_end(d, 200 + selected);
    else if (id == kDialogCancel || id == 7)
        dialog_end(d, id);
    return 1;
}

// The host's answers, transcript and run end are shared by the whole process, so they are reset on
// both sides of a test.
class DesktopDialogs : public ::testing::Test {
protected:
    void SetUp() override { cadhost_reset(); }
    void TearDown() override { cadhost_reset(); }

    // Answers are used in the order they are pushed.
    static void push(const std::vector<ScriptAnswer> &answers)
    {
        for (const ScriptAnswer &a : answers)
            cadhost_push_answer(a);
    }
};

} // namespace

TEST_F(DesktopDialogs, MessageBoxesAreRecordedAndAnsweredOk)
{
    // No answer is pushed here, so a message box needs none from the script. The transcript writes
    // the line break as a backslash and n, which keeps one box on one line.
    EXPECT_EQ(desktop_message_box(1, "two\nlines", "Caption:", kMbOk | kMbTaskModal), kIdOk);
    EXPECT_EQ(desktop_message_box(0, "text", "", kMbIconWarning), kIdOk);
    EXPECT_EQ(cadhost_transcript(), (std::vector<std::string>{"box owner 1 flags 0x2000 \"Caption:\" two\\nlines",
                                                             "box owner 0 flags 0x30 \"\" text"}));
}

TEST_F(DesktopDialogs, ListBoxAndButtons)
{
    // The transcript counts lines from 1 while the procedure counts from 0: "selected 1" is
    // "alpha", index 0.
    const std::string list = "dialog Pick list 5 selected ";
    const std::string lines = ": \"alpha\" \"beta\" \"2\"";
    // In these cases run_end is 0 when the dialog ended normally, 3 when the answers ran out and 4
    // when an answer did not fit. The last two give the result -1.
    struct Case {
        const char *name;
        std::vector<ScriptAnswer> answers;
        std::intptr_t result;
        int run_end;
        std::vector<std::pair<unsigned, unsigned>> commands;
    };
    // A pick sends {5, 1} and a double click {5, 2}, so the second case ends with 200 + 1 = 201.
    // The word after pick is compared with the line texts first: "2" is the text of the third line
    // and gives 102, while "1" matches no text and is taken as the first line, giving 100. "gamma"
    // is neither, and the run ends before any command is sent.
    const Case cases[] = {
        {"ok on the first line", dlg({{"Pick", "ok"}}), 100, 0, {{1, 0}}},
        {"a double click on a picked line", dlg({{"Pick", "pick", "beta", "dblclick"}}), 201, 0, {{5, 1}, {5, 2}}},
        {"a line's text before its number", dlg({{"Pick", "pick", "2", "ok"}}), 102, 0, {{5, 1}, {1, 0}}},
        {"a line number", dlg({{"Pick", "pick", "1", "ok"}}), 100, 0, {{5, 1}, {1, 0}}},
        {"cancel", dlg({{"Pick", "cancel"}}), 2, 0, {{2, 0}}},
        {"refused, so the dialog stays open", dlg({{"Pick", "pick", "beta", "ok"}, {"Pick", "pick", "alpha", "ok"}}),
         100, 0, {{5, 1}, {1, 0}, {5, 1}, {1, 0}}},
        {"another dialog's answer", dlg({{"Other", "ok"}}), -1, 4, {}},
        {"another kind of answer", {answer("file", {"/x"})}, -1, 4, {}},
        {"a line that is not there", dlg({{"Pick", "pick", "gamma", "ok"}}), -1, 4, {}},
        {"no answer left", {}, -1, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes before the push so that the queue and transcript hold this case alone.
        // The commands belong to this test file and not to the host, so they are cleared
        // separately.
        cadhost_reset();
        commands.clear();
        push(c.answers);
        EXPECT_EQ(desktop_dialog_box(0, kPick, 1, pick_procedure, 4711), c.result);
        EXPECT_EQ(cadhost_run_end(), c.run_end) << cadhost_run_end_reason();
        EXPECT_EQ(commands, c.commands);
        const auto &t = cadhost_transcript();
        // Stops here if the transcript is too short, since the next checks index its first three
        // entries.
        ASSERT_GE(t.size(), 3u);
        // The size is twice the template's 100 by 60. The position puts the dialog's middle at
        // 512,384, as 412 + 100 and 324 + 60 show.
        EXPECT_EQ(t[0], "dialog Pick \"Pick one\" owner 1 at 412,324 size 200x120");
        EXPECT_EQ(t[1], list + "1" + lines);
        EXPECT_EQ(t[2], "dialog Pick focus 5");
        if (c.run_end == 0) {
            EXPECT_EQ(t.back(), "dialog Pick end " + std::to_string(c.result));
        } else {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ(t.back().rfind("error ", 0), 0u) << t.back();
        }
        // An answer that did not fit has been taken from the queue too.
        EXPECT_EQ(cadhost_answers_left(), 0u);
    }
    // The dialog that stayed open showed its state again before the second answer.
    cadhost_reset();
    push(dlg({{"Pick", "pick", "beta", "ok"}, {"Pick", "cancel"}}));
    desktop_dialog_box(0, kPick, 1, pick_procedure, 4711);
    // The refused OK left "beta" selected, index 1, so the repeated state reads "selected 2". The
    // count of one shows that the pick alone does not log the list again.
    EXPECT_EQ(std::count(cadhost_transcript().begin(), cadhost_transcript().end(), list + "2" + lines), 1);

    // Without a list box, pick clicks a button.
    cadhost_reset();
    commands.clear();
    push(dlg({{"Buttons", "pick", "7", "ok"}}));
    EXPECT_EQ(desktop_dialog_box(0, kButtons, 0, pick_procedure, 4711), 7);
    // The click on 7 already ends the dialog, so the "ok" after it sends no command.
    EXPECT_EQ(commands, (std::vector<std::pair<unsigned, unsigned>>{{7, 0}}));
    cadhost_reset();
    push(dlg({{"Buttons", "dblclick"}}));
    // A double click needs a list box; without one the run ends as for any answer that does not
    // fit.
    EXPECT_EQ(desktop_dialog_box(0, kButtons, 0, pick_procedure, 4711), -1);
    EXPECT_EQ(cadhost_run_end(), 4);
}

TEST_F(DesktopDialogs, FileDialogs)
{
    // The process id keeps test runs side by side apart; the removal below clears what an earlier
    // run with the same id left.
    const std::string folder = testing::TempDir() + "desktop_files_" + std::to_string(::getpid());
    fs::remove_all(folder);
    fs::create_directories(folder + "/sub");
    // The unnamed streams are closed at the end of their statements, so both files are complete
    // before a dialog looks for them.
    std::ofstream(folder + "/frame.trv") << "[version]\n";
    std::ofstream(folder + "/list.txt") << "1\n";
    // The length is needed because the text contains zero bytes: 13 + 6 + 4 + 2 = 25 with the zero
    // after each part. The string's own terminator then supplies the second zero that ends the
    // list.
    const std::string filter("Jobs (*.TRV)\0*.trv\0All\0*\0", 25);
    FileDialog open;
    open.owner = 1;
    open.title = "Auswahl";
    // The dialog reads beyond the first zero through this pointer, so filter has to outlive open.
    open.filter = filter.c_str();
    open.default_extension = "trv";
    // Relative answers are resolved from sub, so "../frame" leads to frame.trv one level up, while
    // a plain "frame.trv" is not found.
    open.initial_folder = folder + "/sub";
    open.initial_name = "old.trv";
    open.must_exist = true;
    open.hide_read_only = true;
    const std::string shown = "dialog open \"Auswahl\" owner 1 folder \"" + folder + "/sub\" name \"old.trv\" filter "
                              "\"Jobs (*.TRV)\" \"*.trv\" \"All\" \"*\" extension \"trv\" must-exist hide-read-only";
    struct Case {
        const char *name;
        std::vector<ScriptAnswer> answers;
        std::string path;   // "" cancelled
        int run_end;
        std::vector<std::string> lines;   // after the dialog's line
    };
    // A missing file only adds a note and the dialog takes the next answer. A "files" answer gives
    // a folder and then names; one name is joined to the folder, two are refused because this
    // dialog returns a single path. In the last case substr(7) drops "dialog " from the shown
    // line.
    const Case cases[] = {
        {"a missing file, then one relative to the folder with the extension added",
         {answer("file", {"frame.trv"}), answer("file", {"../frame"})}, folder + "/frame.trv", 0,
         {"answer file frame.trv", "note \"" + folder + "/sub/frame.trv\" does not exist", "answer file ../frame",
          "dialog open chose \"" + folder + "/frame.trv\""}},
        {"files with one name", {answer("files", {folder, "frame.trv"})}, folder + "/frame.trv", 0,
         {"answer files " + folder + " frame.trv", "dialog open chose \"" + folder + "/frame.trv\""}},
        {"cancel", {answer("cancel")}, "", 0, {"answer cancel", "dialog open cancelled"}},
        {"files with two names", {answer("files", {folder, "a.trv", "b.trv"})}, "", 4,
         {"answer files " + folder + " a.trv b.trv",
          "error line 0: files does not answer the open dialog \"Auswahl\""}},
        {"another kind of answer", dlg({{"Pick", "ok"}}), "", 4,
         {"answer dlg Pick ok", "error line 0: dlg does not answer the open dialog \"Auswahl\""}},
        {"no answer left", {}, "", 3, {"error no answer left for the dialog \"" + shown.substr(7) + "\""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cadhost_reset();
        push(c.answers);
        // Starts with text so that the comparison proves a cancelled or failed dialog empties the
        // path.
        std::string path = "stale";
        EXPECT_EQ(desktop_open_file_dialog(open, path), !c.path.empty());
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(cadhost_run_end(), c.run_end) << cadhost_run_end_reason();
        std::vector<std::string> expected = {shown};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(cadhost_transcript(), expected);
    }

    // Save: overwriting is confirmed, a new file is not asked about.
    FileDialog save;
    save.title = "Ausgabe";
    save.initial_folder = folder;
    save.default_extension = "txt";
    save.confirm_overwrite = true;
    cadhost_reset();
    // Two answers serve two dialogs: the overwrite question for list.txt is answered yes without
    // taking one. Both names get the extension "txt".
    push({answer("file", {"list"}), answer("file", {"new"})});
    std::string path;
    EXPECT_TRUE(desktop_save_file_dialog(save, path));
    EXPECT_EQ(path, folder + "/list.txt");
    EXPECT_TRUE(desktop_save_file_dialog(save, path));
    EXPECT_EQ(path, folder + "/new.txt");
    // Fields left unset, such as the filter, do not appear in the line, but an empty name does.
    const std::string head = "dialog save \"Ausgabe\" owner 0 folder \"" + folder + "\" name \"\" extension \"txt\" "
                             "confirm-overwrite";
    EXPECT_EQ(cadhost_transcript(),
              (std::vector<std::string>{head, "answer file list", "dialog save overwrite \"" + folder + "/list.txt\" yes",
                                        "dialog save chose \"" + folder + "/list.txt\"", head, "answer file new",
                                        "dialog save chose \"" + folder + "/new.txt\""}));
    fs::remove_all(folder);
}
