// The frame of both print programs, run as programs: option parsing, the
// argument table, the folders the file dialog starts in, the print dialog's
// outcomes and a default printer that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "print/print_frame.h"
#include "print_tree.h"

namespace {

// The start folder of the first open-file dialog on standard error; "<none>"
// when no dialog was shown.
std::string dialog_folder(const std::string &err)
{
    std::size_t at = err.find("dialog: open-file ");
    if (at == std::string::npos)
        return "<none>";
    // Searching from `at` keeps a message printed before the dialog from supplying the mark.
    std::size_t folder = err.find(" folder \"", at);
    std::size_t end = err.find("\" multiple", folder);
    // Nine is the length of the mark itself: a space, the word folder, a space and the opening
    // quote.
    return err.substr(folder + 9, end - folder - 9);
}

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(PrintFrame, TitleOfBothPrograms)
{
    EXPECT_EQ(program_title(kListout), "LISTOUT (Rev.1.04)");
    EXPECT_EQ(program_title(kImageout), "IMAGEOUT (Rev.1.04)");
}

TEST(PrintFrame, JobOptionTakesTheNextTokenWhateverItIs)
{
    PrintTree t;
    // "-j" swallows "-sp" as its value, so the option for the print dialog is never seen. The
    // "cancel" line answers the file dialog that follows because no "-f" names a file.
    ProgramRun r = t.run("listout", {"-j", "-sp"}, "printer virtual\n", "cancel\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(has(r.err, "dialog: print")) << r.err;   // "-sp" is the job path
    EXPECT_EQ(dialog_folder(r.err), "");                   // "-sp/results" does not exist
    EXPECT_TRUE(t.outputs().empty());
    EXPECT_TRUE(has(r.err, "dialog: open-file title \"get name of FILE to print\" filters \"Text Files (*.TXT)\" "
                           "\"*.TXT\" \"All Files(*.*)\" \"*.*\" default-extension \"txt\" folder \"\" multiple no"))
        << r.err;

    // No arguments at all: no options, the file dialog (cancelled without an answer file).
    r = t.run("listout", {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dialog_folder(r.err), "");
    EXPECT_TRUE(t.outputs().empty());
}

TEST(PrintFrame, UnknownOptionsPrintNothingButTheDialogIsStillShown)
{
    PrintTree t;
    const std::string list = t.file("l.txt", "x\n");
    // The bad options stand on both sides of a valid "-f". Both messages in order show that
    // parsing goes on after the first error, and the empty output shows that one bad option is
    // enough to stop printing.
    ProgramRun r = t.run("listout", {"-x", "-f", list, "-y"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.err, "set_options: Unknown option: -x\nset_options: Unknown option: -y\n")) << r.err;
    EXPECT_TRUE(t.outputs().empty());

    // The answer accepts a printer, so the missing output comes from the unknown option and not
    // from a cancelled dialog.
    r = t.run("listout", {"-sp", "-x", "-f", list}, "printer virtual\n", "printdlg ok virtual\n");
    std::size_t box = r.err.find("set_options: Unknown option: -x");
    std::size_t dialog = r.err.find("dialog: print");
    // Both finds must succeed before the positions are compared: npos is the largest value, so a
    // missing dialog would otherwise pass as one that came after the box.
    ASSERT_NE(box, std::string::npos) << r.err;
    ASSERT_NE(dialog, std::string::npos) << r.err;
    EXPECT_LT(box, dialog);
    EXPECT_TRUE(t.outputs().empty());

    // An option without its value: the error box, nothing printed.
    r = t.run("listout", {"-f", list, "-lb"});
    EXPECT_TRUE(has(r.err, ": Wrong left border option\n")) << r.err;
    EXPECT_TRUE(t.outputs().empty());
    r = t.run("listout", {"-f"});
    EXPECT_TRUE(has(r.err, ": Wrong file option\n")) << r.err;
    // A "-f" without its value must not fall back to asking for a file as if "-f" were absent.
    EXPECT_FALSE(has(r.err, "dialog:"));
    // An empty argument is an empty slot, no option.
    r = t.run("listout", {"", "-f", list, ""});
    // The two files are the journal and the PDF. The runs before in this tree left no output, so
    // this document still gets the number 0001.
    EXPECT_EQ(t.outputs().size(), 2u) << r.err;
    EXPECT_TRUE(pdf_checks(t.out + "/0001-listout.pdf"));
}

TEST(PrintFrame, FileDialogStartsInTheJobsFolder)
{
    // Each row makes some folders and names the one the dialog must choose. Where two candidates
    // exist the first wins: listout takes results before input, imageout takes pictures before
    // input. With neither there, imageout falls back to the job folder if it exists, while listout
    // gives no folder at all.
    const struct {
        const char *program;
        std::vector<std::string> folders;   // made below the tree
        std::string job;                    // "@" stands for the tree
        std::string start;
    } cases[] = {
        {"listout", {"J/results", "J/input"}, "@/J.TRV", "@/J/results"},
        {"listout", {"J/input"}, "@/J.trv", "@/J/input"},
        {"listout", {"J"}, "@/J", ""},
        {"listout", {"J/results"}, "J.trv", "J/results"},        // five characters: loses ".trv"
        {"listout", {".TRV/results"}, ".TRV", ".TRV/results"},   // four: keeps them
        {"imageout", {"J/pictures", "J/input"}, "@/J.TRV", "@/J/pictures"},
        {"imageout", {"J/results"}, "@/J", "@/J"},
        {"imageout", {}, "@/J", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.job);
        PrintTree t;
        // The folders must exist before the program runs, since the start folder depends on which
        // of them are found.
        for (const std::string &f : c.folders)
            std::filesystem::create_directories(t.folder.path + "/" + f);
        // Only a leading "@" is replaced, so "J.trv" and ".TRV" reach the program as relative
        // paths and are expected back as relative paths. An empty start stays empty.
        auto in_tree = [&](std::string s) {
            if (!s.empty() && s[0] == '@')
                s.replace(0, 1, t.folder.path);
            return s;
        };
        // Cancelling ends the run right after the dialog, so a start folder is tested without
        // needing a file to print.
        ProgramRun r = t.run(c.program, {"-j", in_tree(c.job)}, "printer virtual\n", "cancel\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(dialog_folder(r.err), in_tree(c.start)) << r.err;
        EXPECT_TRUE(t.outputs().empty());
    }
}

TEST(PrintFrame, TokensOf256CharactersEndTheProgram)
{
    PrintTree t;
    // The slash and 254 letters make 255 characters, the longest token accepted here. It gets as
    // far as opening the file and fails there; one more letter makes 256.
    const std::string name255 = "/" + std::string(254, 'n');
    ProgramRun r = t.run("listout", {"-f", name255});
    EXPECT_TRUE(has(r.err, "Textdatei '" + name255 + "' kann nicht geoeffnet werden")) << r.err;
    r = t.run("listout", {"-f", name255 + "n"});
    EXPECT_EQ(r.status, 0);
    // The whole of standard error is compared, so the run must stop at the long token without
    // going on to open a file or show a dialog.
    EXPECT_EQ(r.err, "input: argument too long\n");
}

TEST(PrintFrame, PrintDialogOutcomes)
{
    // The first two answers select the printer and carry the orientation. The other three end in
    // the default printer on a portrait page: "nowhere" is no printer of this setup and gives the
    // same box as a dialog that failed.
    const struct {
        const char *answer;
        const char *box;          // "" for none
        const char *orientation;  // of the printed document
    } cases[] = {
        {"printdlg ok virtual landscape\n", "", "landscape"},
        {"printdlg ok virtual\n", "", "portrait"},
        {"printdlg cancel\n", ": selection cancelled, system printer will be used\n", "portrait"},
        {"printdlg fail\n", ": cannot open selected printer, system printer will be used\n", "portrait"},
        {"printdlg ok nowhere\n", ": cannot open selected printer, system printer will be used\n", "portrait"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        PrintTree t;
        ProgramRun r = t.run("listout", {"-sp", "-f", t.file("l.txt", "x\n")}, "printer virtual\n", c.answer);
        EXPECT_EQ(r.status, 0);
        // Both error boxes end in "system printer will be used", so looking for "system printer"
        // rules out either of them with one check.
        if (*c.box) {
            EXPECT_TRUE(has(r.err, c.box)) << r.err;
        } else {
            EXPECT_FALSE(has(r.err, "system printer")) << r.err;
        }
        const std::string journal = t.journal("0001-listout.journal");
        // The journal names the same printer for each answer, so the fallback is told from the
        // selection by the box above, and the orientation is checked here.
        EXPECT_TRUE(has(journal, std::string("printer \"virtual\" ") + c.orientation)) << journal;
        EXPECT_TRUE(pdf_checks(t.out + "/0001-listout.pdf"));
        ProgramRun info = run_tool("pdfinfo", {t.out + "/0001-listout.pdf"});
        ASSERT_EQ(info.status, 0);
        // pdfinfo gives width before height, in points. A4 is 210 x 297 mm, or 595.276 x 841.89
        // points, so landscape shows as the two numbers swapped.
        EXPECT_TRUE(has(info.out, std::string(c.orientation) == "landscape" ? "841.89 x 595.276" : "595.276 x 841.89"))
            << info.out;
    }
}

TEST(PrintFrame, DefaultPrinterThatCannotOpen)
{
    for (const char *program : {"listout", "imageout"}) {
        SCOPED_TRACE(program);
        PrintTree t;
        // "x\n" is no bitmap, yet imageout must not complain about it: the printer fails before
        // the file matters, and the same input serves both programs.
        ProgramRun r = t.run(program, {"-f", t.file("x", "x\n")}, "printer virtual\nopen-fails\n");
        EXPECT_EQ(r.status, 0);
        const std::string last = std::string(program) == "listout"
                                     ? "send_textfile_to_printer: cannot open text printer\n"
                                     : "send_picturefile_to_printer: cannot open graphic printer\n";
        // Equality instead of a search pins the order of the two messages and rules out a third
        // one. The first comes from the frame and is the same for both programs; the second
        // differs.
        EXPECT_EQ(r.err, ": cannot open system printer\n" + last);
        EXPECT_TRUE(t.outputs().empty());
    }
}
