// The virtual printer: page geometry of the printers, font metrics, the
// document files (numbering, journal, PDF), failing calls, unfinished
// documents, the printers file, the dialogs' answers and the window loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "platform/printing/device_context.h"
#include "platform/printing/dialogs.h"
#include "platform/printing/printers.h"
#include "platform/printing/window_loop.h"
#include "support/job_writer.h"

namespace {

// A printers file (and optionally an answer file) in force for one test;
// documents go to out/ of a fresh folder.
struct PrinterEnv {
    TempFolder t;
    std::string out;
    explicit PrinterEnv(const std::string &printers, const std::string &answers = "")
    {
        out = t.path + "/out";
        std::filesystem::create_directory(out);
        write_file_bytes(t.path + "/printers", "output " + out + "\n" + printers);
        setenv("TRAVO_PRINTERS", (t.path + "/printers").c_str(), 1);
        if (!answers.empty()) {
            write_file_bytes(t.path + "/answers", answers);
            setenv("TRAVO_DIALOG_ANSWERS", (t.path + "/answers").c_str(), 1);
        }
        // The reload comes last, when files and variables are both in place.
        reload_printing_setup();
        reset_dialog_answers();
    }
    // The variables go before the reload, so that the next test does not start with this test's
    // printers. With two objects alive in one test, the later one is in force and the earlier one
    // still gives access to its own folder.
    ~PrinterEnv()
    {
        unsetenv("TRAVO_PRINTERS");
        unsetenv("TRAVO_DIALOG_ANSWERS");
        reload_printing_setup();
        reset_dialog_answers();
    }
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(out))
            names.push_back(e.path().filename().string());
        // A directory iterator promises no order, so the names are sorted before a test compares
        // them.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Runs a tool of the PDF check; its exit status.
int tool(const std::string &command)
{
    // std::system gives a wait status, not the exit code. A tool that the shell cannot find ends
    // with 127, so a missing tool fails the comparison with 0 and is not taken for a good PDF.
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string tool_output(const std::string &command)
{
    std::string text;
    if (std::FILE *p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        // Reading goes on to the end of the output before pclose waits for the command. The text
        // is appended by length; if the pipe cannot be opened, the result is empty.
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            text.append(buffer, n);
        pclose(p);
    }
    return text;
}

// The member order must match the list in caps_of, which fills this aggregate by position; all
// members are int, so a swap would compile unnoticed.
struct Caps {
    int technology, hres, vres, hsize, vsize, dpi_x, dpi_y, pw, ph, offx, offy;
};

Caps caps_of(DeviceContext *dc)
{
    return {get_device_caps(dc, TECHNOLOGY),     get_device_caps(dc, HORZRES),       get_device_caps(dc, VERTRES),
            get_device_caps(dc, HORZSIZE),       get_device_caps(dc, VERTSIZE),      get_device_caps(dc, LOGPIXELSX),
            get_device_caps(dc, LOGPIXELSY),     get_device_caps(dc, PHYSICALWIDTH), get_device_caps(dc, PHYSICALHEIGHT),
            get_device_caps(dc, PHYSICALOFFSETX), get_device_caps(dc, PHYSICALOFFSETY)};
}

}  // namespace

TEST(VirtualPrinter, PagesOfTheDefaultTheLandscapeAndTheCharacterStreamPrinter)
{
    // With no printers file named, the setup falls back to a built-in A4 printer.
    unsetenv("TRAVO_PRINTERS");
    reload_printing_setup();
    ASSERT_NE(default_printer(), nullptr);
    DeviceContext *dc = create_dc(default_printer()->name.c_str(), nullptr);
    ASSERT_NE(dc, nullptr);
    Caps a4 = caps_of(dc);
    EXPECT_EQ(a4.technology, DT_RASPRINTER);
    EXPECT_EQ(a4.hres, 2020);   // 210 mm at 10 px/mm less 4 mm on each side
    // 297 mm at 10 px/mm is 2970, less 40 at the top and at the bottom; the sizes in mm below are
    // 2020 / 10 and 2890 / 10.
    EXPECT_EQ(a4.vres, 2890);
    EXPECT_EQ(a4.hsize, 202);
    EXPECT_EQ(a4.vsize, 289);
    // 10 px/mm times 25.4 mm per inch.
    EXPECT_EQ(a4.dpi_x, 254);
    EXPECT_EQ(a4.pw, 2100);
    EXPECT_EQ(a4.ph, 2970);
    EXPECT_EQ(a4.offx, 40);
    EXPECT_EQ(a4.offy, 40);
    delete_dc(dc);

    PrinterEnv env("printer wide\npaper 100x200\nresolution 300x600\nmargins 1 2 3 4\n"
                   "printer lines\ncharstream\n");
    DeviceMode landscape;
    // The bit in fields marks which member of the mode is to count.
    landscape.fields = DM_ORIENTATION;
    landscape.orientation = DMORIENT_LANDSCAPE;
    dc = create_dc("wide", &landscape);
    Caps w = caps_of(dc);
    // turned a quarter to the right: width 200 mm at 600 dpi, left margin the
    // former bottom one (4 mm), top margin the former left one (1 mm)
    EXPECT_EQ(w.pw, 4724);
    // The 100 mm side now runs down the page at 300 dpi: 100 / 25.4 x 300 = 1181.1. The
    // resolutions stay with the axes of the turned page, 600 across and 300 down.
    EXPECT_EQ(w.ph, 1181);
    EXPECT_EQ(w.dpi_x, 600);
    EXPECT_EQ(w.dpi_y, 300);
    EXPECT_EQ(w.offx, 94);
    EXPECT_EQ(w.offy, 12);
    // The margins are given as left, top, right, bottom. After the turn the right margin is the
    // former top one, 2 mm at 600 dpi = 47, and the bottom margin the former right one, 3 mm at
    // 300 dpi = 35.
    EXPECT_EQ(w.hres, 4724 - 94 - 47);
    EXPECT_EQ(w.vres, 1181 - 12 - 35);
    delete_dc(dc);

    dc = create_dc("lines", nullptr);
    Caps c = caps_of(dc);
    EXPECT_EQ(c.technology, DT_CHARSTREAM);
    EXPECT_EQ(c.hres, 85);   // Letter in cells of 10 per inch across, 6 per inch down
    EXPECT_EQ(c.vres, 66);
    EXPECT_EQ(c.offx, 0);
    EXPECT_EQ(c.offy, 0);
    TextMetrics tm;
    // Units are character cells on this printer, so a character measures 1 by 1, before and after
    // a larger font is selected.
    ASSERT_TRUE(get_text_metrics(dc, &tm));
    EXPECT_EQ(tm.height, 1);
    EXPECT_EQ(tm.average_char_width, 1);
    FontRequest big;
    big.height = -33;
    Font *font = create_font(big);
    select_font(dc, font);   // no font choice
    get_text_metrics(dc, &tm);
    EXPECT_EQ(tm.height, 1);
    delete_font(font);
    delete_dc(dc);
}

TEST(VirtualPrinter, FixedPitchFontMetricsAndExtents)
{
    unsetenv("TRAVO_PRINTERS");
    reload_printing_setup();
    DeviceContext *dc = create_dc(default_printer()->name.c_str(), nullptr);
    FontRequest r;
    // A negative height is the em height, without the internal leading; the metrics below are
    // therefore computed from 33.
    r.height = -33;
    r.width = 15;
    r.weight = FW_BOLD;
    Font *font = create_font(r);
    select_font(dc, font);
    TextMetrics tm;
    get_text_metrics(dc, &tm);
    EXPECT_EQ(tm.height, 37);   // round(1.1328 x 33)
    EXPECT_EQ(tm.ascent, 27);   // round(0.8325 x 33)
    EXPECT_EQ(tm.external_leading, 0);
    // The length argument counts bytes: 7 for these 5 characters, as ü and ß take two each.
    EXPECT_EQ(get_tabbed_text_extent(dc, "Grüße", 7).width, 5 * 15);   // characters, not bytes
    // The tab leads to the next multiple of 8 character widths, 8 x 15 = 120, and "c" adds 15.
    EXPECT_EQ(get_tabbed_text_extent(dc, "ab\tc", 4).width, 8 * 15 + 15);
    // Width 0 leaves the character width to the font, which derives it from the height.
    r.width = 0;
    r.height = -20;
    Font *plain = create_font(r);
    select_font(dc, plain);
    EXPECT_EQ(get_tabbed_text_extent(dc, "x", 1).width, 12);   // 0.6 x 20
    select_font(dc, nullptr);
    delete_font(font);
    delete_font(plain);
    delete_dc(dc);
}

TEST(VirtualPrinter, DocumentsAreNumberedOnAndWriteJournalAndPdf)
{
    PrinterEnv env("printer p\n");
    // The next number is one above the highest in the folder, so 7 leads to 8; a file without a
    // leading number does not count.
    write_file_bytes(env.out + "/0007-old.pdf", "keep");
    write_file_bytes(env.out + "/notes.txt", "x");
    DeviceContext *dc = create_dc("p", nullptr);
    FontRequest r;
    r.height = -33;
    r.width = 15;
    r.weight = FW_BOLD;
    Font *font = create_font(r);
    DocInfo info;
    info.document_name = "listing";
    ASSERT_GT(start_doc(dc, info), 0);
    ASSERT_GT(start_page(dc), 0);
    select_font(dc, font);
    const std::string text = "Grüße € Ω";
    // The length is in bytes, as in the extent calls, so size() and not the count of characters is
    // passed.
    text_out(dc, 160, 60, text.c_str(), static_cast<int>(text.size()));
    text_out(dc, 160, 92, "\xE4\xDF", 2);   // not UTF-8: Latin-1
    Pen *pen = create_pen(PS_SOLID, 5, 0);
    select_pen(dc, pen);
    move_to(dc, 190, 94);
    line_to(dc, 220, 94);
    ASSERT_GT(end_page(dc), 0);
    ASSERT_GT(end_doc(dc), 0);
    // One context can carry several documents in turn; the second gets the next number and its own
    // pair of files.
    ASSERT_GT(start_doc(dc, info), 0);
    ASSERT_GT(start_page(dc), 0);
    ASSERT_GT(end_doc(dc), 0);   // ends the open page too
    delete_pen(pen);
    delete_font(font);
    delete_dc(dc);

    // The document name becomes part of the file name, and journal and PDF share one number.
    EXPECT_EQ(env.files(), (std::vector<std::string>{"0007-old.pdf", "0008-listing.journal", "0008-listing.pdf",
                                                     "0009-listing.journal", "0009-listing.pdf", "notes.txt"}));
    EXPECT_EQ(read_file_text(env.out + "/0007-old.pdf"), "keep");
    // The journal is compared as a whole, so the order of the calls counts too. The font line
    // shows the em height without its sign, the width and the weight (FW_BOLD is 700); the Latin-1
    // bytes appear as UTF-8; the move shows up merely as the start of the line.
    EXPECT_EQ(read_file_text(env.out + "/0008-listing.journal"),
              "start-document \"listing\" printer \"p\" portrait paper 2100x2970 printable 2020x2890 offset 40 40 "
              "dpi 254x254\n"
              "start-page 1\nfont 33 15 700\ntext 160 60 \"Grüße € Ω\"\ntext 160 92 \"äß\"\n"
              "line 190 94 220 94 width 5\nend-page 1\nend-document\n");
    const std::string pdf = env.out + "/0008-listing.pdf";
    EXPECT_EQ(tool("qpdf --check '" + pdf + "'"), 0);
    EXPECT_EQ(tool("qpdf --check '" + env.out + "/0009-listing.pdf'"), 0);
    // WinAnsi has ü, ß and €, not Ω
    EXPECT_EQ(tool_output("pdftotext '" + pdf + "' -"), "Grüße € ?\näß\n\n\f");
}

TEST(VirtualPrinter, FailingCallsAndUnfinishedDocuments)
{
    // The count covers the document and page calls but not text_out: the end_page below is the
    // third although a text_out comes before it.
    PrinterEnv env("printer p\nfail-call 3\n");
    DeviceContext *dc = create_dc("p", nullptr);
    DocInfo info;
    info.document_name = "doc";
    ASSERT_GT(start_doc(dc, info), 0);   // call 1
    ASSERT_GT(start_page(dc), 0);        // call 2
    text_out(dc, 0, 0, "lost", 4);
    EXPECT_LE(end_page(dc), 0);          // call 3 fails: the page is lost
    // A lost page does not end the document, and its number is not given again: this page is
    // number 2 in the journal.
    EXPECT_GT(start_page(dc), 0);
    text_out(dc, 0, 0, "kept", 4);
    EXPECT_GT(end_page(dc), 0);
    EXPECT_GT(start_page(dc), 0);        // left open when the context goes
    // Deleting the context with a document open closes the files: the journal ends in "unfinished"
    // and the PDF is still well formed.
    delete_dc(dc);

    std::string journal = read_file_text(env.out + "/0001-doc.journal");
    // The text of the lost page stays in the journal, which records the calls and not the result.
    EXPECT_NE(journal.find("text 0 0 \"lost\"\nend-page failed\nstart-page 2\n"), std::string::npos) << journal;
    const std::string tail = "end-page 2\nstart-page 3\nunfinished\n";
    ASSERT_GE(journal.size(), tail.size());
    EXPECT_EQ(journal.substr(journal.size() - tail.size()), tail);
    const std::string pdf = env.out + "/0001-doc.pdf";
    EXPECT_EQ(tool("qpdf --check '" + pdf + "'"), 0);
    // pdftotext ends a page with a form feed. The single one shows that neither the failed page 1
    // nor the open page 3 went into the PDF.
    EXPECT_EQ(tool_output("pdftotext '" + pdf + "' -"), "kept\n\n\f");

    // A document whose first page fails: ended with no page.
    PrinterEnv second("printer q\nfail-call 2\n");
    // From here the second printers file is in force. Its output folder is new, so numbering
    // starts at 0001 again, and the same DocInfo can be used once more.
    dc = create_dc("q", nullptr);
    ASSERT_GT(start_doc(dc, info), 0);
    EXPECT_LE(start_page(dc), 0);
    // The document stays open after the failed start_page, so end_doc must still succeed and leave
    // a PDF that passes the check without a page.
    EXPECT_GT(end_doc(dc), 0);
    delete_dc(dc);
    EXPECT_EQ(read_file_text(second.out + "/0001-doc.journal").substr(0, 15), "start-document ");
    EXPECT_EQ(tool("qpdf --check '" + second.out + "/0001-doc.pdf'"), 0);
}

TEST(VirtualPrinter, PrintersFileErrorsLeaveNoPrinter)
{
    // Each message is a prefix of the expected error: the line number and the statement are fixed,
    // the rest of the wording is free.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"paper A4\n", "line 1: 'paper' before any printer"},
        {"printer p\npaper B7\n", "line 2: paper needs"},
        {"printer p\nresolution 0\n", "line 2: resolution must be"},
        {"printer p\nmargins 1 2\n", "line 2: margins needs"},
        {"printer p\nfail-call 0\n", "line 2: fail-call needs"},
        {"printer p\ncolour red\n", "line 2: unknown statement 'colour'"},
        {"date 2026-13-01\n", "line 1: date needs"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // A new setup for each case, so nothing parsed from an earlier text can hide an error.
        PrintingSetup setup;
        std::string error;
        EXPECT_FALSE(parse_printers_text(c.text, setup, error));
        // rfind with position 0 can match at the start alone, which makes it a prefix test.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
    PrinterEnv env("printer p\nbad line\n");
    // One bad line discards the whole file: printer "p" stood before it and is gone as well.
    EXPECT_EQ(default_printer(), nullptr);
    EXPECT_EQ(create_dc("p", nullptr), nullptr);

    PrintingSetup setup;
    std::string error;
    // Covers a comment line, a quoted name with a blank, and a default that is not the first
    // printer. A statement such as "orientation" applies to the printer named last before it.
    ASSERT_TRUE(parse_printers_text("# two printers\nprinter \"first one\"\nprinter b\norientation landscape\n"
                                    "default b\ndate 2026-03-05\n",
                                    setup, error));
    EXPECT_EQ(setup.printers[0].name, "first one");
    EXPECT_TRUE(setup.printers[1].landscape);
    EXPECT_EQ(setup.default_printer, "b");
    EXPECT_EQ(setup.date.tm_mday, 5);
}

TEST(VirtualPrinter, DialogsAnswerInOrderFromTheAnswerFile)
{
    // The answers form one queue: a dialog that is shown takes the next line whether it fits or
    // not. The blocks below therefore have to stay in the order of these lines.
    PrinterEnv env("printer p\nprinter broken\nopen-fails\n",
                   "printdlg ok p landscape\nprintdlg cancel\nprintdlg fail\nfile /x/a.txt\n"
                   "printdlg ok broken\nfiles /x a.bmp \"b c.bmp\"\nfile /x/one.txt\n");
    PrintDialog d;
    // This flag asks for a ready context; the caller owns it and must delete it.
    d.flags = PD_RETURNDC;
    ASSERT_TRUE(print_dialog(d));
    ASSERT_NE(d.dc, nullptr);
    EXPECT_EQ(get_device_caps(d.dc, HORZRES), 2890);   // landscape
    EXPECT_EQ(d.device_mode->orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(d.device_names->device, "p");
    delete_dc(d.dc);

    PrintDialog quiet;   // the default printer: no dialog, no answer taken
    // Had this call taken an answer, the next dialog would meet "fail" in place of "cancel" and
    // its error would not be 0.
    quiet.flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(print_dialog(quiet));
    EXPECT_EQ(quiet.device_mode->device_name, "p");
    EXPECT_EQ(quiet.dc, nullptr);

    PrintDialog cancelled;
    // The caller's own mode goes in with the dialog and must survive a cancel.
    cancelled.device_mode = std::make_unique<DeviceMode>();
    EXPECT_FALSE(print_dialog(cancelled));
    // Cancel and failure both return false; the extended error tells them apart, with 0 for a
    // cancel.
    EXPECT_EQ(common_dialog_extended_error(), 0u);
    EXPECT_NE(cancelled.device_mode, nullptr);   // given back
    PrintDialog failed;
    EXPECT_FALSE(print_dialog(failed));
    EXPECT_NE(common_dialog_extended_error(), 0u);
    PrintDialog mismatched;   // "file" does not answer a print dialog: cancelled
    // The unsuitable line is used up, so the next print dialog gets "ok broken".
    EXPECT_FALSE(print_dialog(mismatched));
    EXPECT_EQ(common_dialog_extended_error(), 0u);
    PrintDialog unopenable;
    unopenable.flags = PD_RETURNDC;
    // The user's answer is "ok", but the context asked for cannot be opened, which counts as a
    // failure and not as a cancel.
    EXPECT_FALSE(print_dialog(unopenable));
    EXPECT_NE(common_dialog_extended_error(), 0u);

    OpenFileDialog several;
    several.flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    ASSERT_TRUE(get_open_file_name(several));
    // A multiple selection gives the folder first and then bare file names; a single one gives one
    // full path. The quotes keep the blank inside a name.
    EXPECT_EQ(several.result, (std::vector<std::string>{"/x", "a.bmp", "b c.bmp"}));
    OpenFileDialog single;
    ASSERT_TRUE(get_open_file_name(single));
    EXPECT_EQ(single.result, (std::vector<std::string>{"/x/one.txt"}));
    // When the lines are used up, a dialog behaves as if cancelled.
    OpenFileDialog exhausted;
    EXPECT_FALSE(get_open_file_name(exhausted));
    EXPECT_TRUE(exhausted.result.empty());

    // With an answer file but no default printer, the default cannot be had.
    PrinterEnv none("default nobody\n");
    // The default names a printer that is not defined, and no other is taken in its place.
    PrintDialog no_default;
    no_default.flags = PD_RETURNDEFAULT;
    EXPECT_FALSE(print_dialog(no_default));
    EXPECT_NE(common_dialog_extended_error(), 0u);
}

namespace {

// A window procedure has no argument for a test's own data, so the events are collected at
// namespace scope.
std::vector<std::string> window_events;

std::intptr_t recording_proc(WindowHandle window, WindowMessage message)
{
    // Indexed by the message's value: the names must stand in the order of the enumerators.
    const char *names[] = {"create", "paint", "close", "destroy"};
    window_events.push_back(names[static_cast<int>(message)]);
    // The quit request makes get_message return false and so ends the loop; 7 is the code that
    // quit_code() reports.
    if (message == WindowMessage::destroy)
        post_quit_message(7);
    if (message == WindowMessage::paint)
        return 0;   // leaves the window unvalidated: still one paint
    return default_window_procedure(window, message);
}

}  // namespace

TEST(WindowLoop, CreatePaintCloseDestroyThenQuit)
{
    // Class names are unique, so classes left from earlier use must go before "REC" is registered.
    reset_windows();
    WindowClass c;
    c.class_name = "REC";
    c.procedure = recording_proc;
    ASSERT_TRUE(register_class(c));
    EXPECT_FALSE(register_class(c));
    EXPECT_EQ(create_window("NONE", "x", WS_VISIBLE, 0, 0, 1, 1), nullptr);
    WindowHandle w = create_window("REC", "TITLE (Rev.1)", WS_CAPTION, 0, 0, 500, 10);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(window_title(w), "TITLE (Rev.1)");
    // The window was created without WS_VISIBLE and gets its paint after this call.
    show_window(w, 1);
    Message m;
    int loops = 0;
    // The test sends no close itself: the loop brings it once the paint is done, and the default
    // procedure turns it into destroy. The limit of 10 keeps a missing quit from hanging the test.
    while (get_message(m) && loops++ < 10)
        dispatch_message(m);
    EXPECT_EQ(window_events, (std::vector<std::string>{"create", "paint", "close", "destroy"}));
    EXPECT_EQ(quit_code(), 7);
    // The handle can still be passed after destruction, but it is refused and adds no fifth event.
    EXPECT_FALSE(destroy_window(w));                      // already destroyed
    EXPECT_EQ(send_message(w, WindowMessage::close), 0);   // a destroyed window gets nothing
    EXPECT_EQ(window_events.size(), 4u);
    reset_windows();
}
