// listout as a program on the virtual printer: the page layout read from
// the journal, footers, form feeds, Roman-8 umlauts and underlines, tabs,
// "-rm", failing page calls, extreme borders, the character-stream printer,
// and the PDF checked with qpdf and poppler's pdftotext.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "print_tree.h"

namespace {

std::string numbered_lines(int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "Zeile " + std::to_string(i) + "\n";
    return text;
}

// Texts per page (pages from 1), footer lines (at footer_y) left out.
std::map<int, int> texts_per_page(const std::vector<JournalText> &texts, int footer_y = -1)
{
    // Pages without text do not appear in the map at all, so a blank page shows as a missing key
    // and not as a count of 0. The default footer_y of -1 lets normal rows through.
    std::map<int, int> count;
    for (const JournalText &t : texts)
        if (t.y != footer_y)
            ++count[t.page];
    return count;
}

// The pages of pdftotext's output, each as its non-empty lines.
std::vector<std::vector<std::string>> pdf_pages(const std::string &pdf)
{
    ProgramRun r = run_tool("pdftotext", {pdf, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    // There is one open page from the start, and each form feed closes it and opens the next. A
    // blank page in the middle therefore stays as an empty entry and keeps the page count right.
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    for (char c : r.out) {
        if (c == '\f') {
            if (!line.empty())
                pages.back().push_back(line);
            line.clear();
            pages.emplace_back();
        } else if (c == '\n') {
            if (!line.empty())
                pages.back().push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    // pdftotext ends each page with a form feed, so the last one opens a page that does not exist:
    // "a\n\f" gives two entries, of which the second is dropped here.
    if (pages.back().empty() && line.empty())
        pages.pop_back();   // after the last form feed
    return pages;
}

const std::string kJournal = "0001-listout.journal";
const std::string kPdf = "0001-listout.pdf";

}  // namespace

TEST(Listout, TwoHundredLinesFillThreePagesOfTheDefaultPrinter)
{
    PrintTree t;
    const std::string list = t.file("list.txt", numbered_lines(200));
    ProgramRun r = t.run("listout", {"-f", list}, "", "", false);   // the built-in printer
    ASSERT_EQ(r.status, 0) << r.err;
    // The full list is compared, so the run must leave one journal and one PDF and nothing else.
    ASSERT_EQ(t.outputs(), (std::vector<std::string>{kJournal, kPdf}));
    const std::string journal = t.journal(kJournal);

    std::vector<JournalText> texts = journal_texts(journal);
    // The count is asserted first because the loop below derives the expected row and text from
    // the index.
    ASSERT_EQ(texts.size(), 200u);
    EXPECT_EQ(texts_per_page(texts), (std::map<int, int>{{1, 85}, {2, 85}, {3, 30}}));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        // The row starts again at 0 on each page: text 86 has index 85, so it stands in row 0 of
        // page 2 at y = 60 again. The last row of a full page is 84, at 60 + 32 x 84 = 2748.
        int row = static_cast<int>(i % 85);
        EXPECT_EQ(texts[i].x, 160);            // 20 mm from the paper edge, 4 mm unprintable
        EXPECT_EQ(texts[i].y, 60 + 32 * row);  // 10 mm top; rows of 37 - 5 pixels
        EXPECT_EQ(texts[i].text, "Zeile " + std::to_string(i + 1));
    }
    for (const std::string &font : journal_lines(journal, "font "))
        EXPECT_EQ(font, "font 33 15 700");
    // The loop above would also pass with no font line at all, so at least one must be there.
    EXPECT_FALSE(journal_lines(journal, "font ").empty());
    EXPECT_EQ(journal_lines(journal, "end-document").size(), 1u);

    // -- the PDF: checked, its text layer in order, word positions in points --
    const std::string pdf = t.out + "/" + kPdf;
    EXPECT_TRUE(pdf_checks(pdf));
    std::vector<std::vector<std::string>> pages = pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 3u);
    // The pages are joined to one list, which checks that no line is lost, doubled or out of order
    // at a page break.
    std::vector<std::string> all;
    for (const auto &p : pages)
        all.insert(all.end(), p.begin(), p.end());
    std::vector<std::string> expected;
    for (int i = 1; i <= 200; ++i)
        expected.push_back("Zeile " + std::to_string(i));
    EXPECT_EQ(all, expected);
    EXPECT_EQ(pages[2].size(), 30u);

    // With -bbox pdftotext writes each word with its box in points, which allows the positions in
    // the PDF to be compared with the pixels of the journal.
    ProgramRun bbox = run_tool("pdftotext", {"-bbox", pdf, "-"});
    ASSERT_EQ(bbox.status, 0);
    // The groups are the left edge, the right edge and the word itself. The vertical values are
    // matched but not used.
    static const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    // A character is 15 pixels wide at 254 pixels to the inch, which makes about 4.25 points.
    const double pitch = 15 * 72.0 / 254;
    int first_words = 0;
    for (std::sregex_iterator m(bbox.out.begin(), bbox.out.end(), word), end; m != end; ++m) {
        double x0 = std::stod((*m)[1]), x1 = std::stod((*m)[2]);
        std::string w = (*m)[3];
        // The fixed pitch makes the width a plain product: "Zeile" takes 5 x 4.25, about 21.3
        // points. A replaced font or a scaled text would break this.
        EXPECT_NEAR(x1 - x0, pitch * static_cast<double>(w.size()), 1e-3) << w;
        if (w == "Zeile") {
            // The journal counts from the printable corner and the PDF from the paper edge, so the
            // 4 mm between them are added as 40 pixels.
            EXPECT_NEAR(x0, (160 + 40) * 72.0 / 254, 1e-3);   // 56.69 pt
            ++first_words;
        }
    }
    // This also guards the loop: if the expression matched nothing, the checks inside would never
    // run.
    EXPECT_EQ(first_words, 200);
}

TEST(Listout, DateAndNameFooterOnEveryPage)
{
    PrintTree t;
    const std::string list = t.file("my list.txt", numbered_lines(200));
    // The date comes from the printer setup, so the footer text does not depend on the day of the
    // test. The blank in the file name must not split the argument.
    ProgramRun r = t.run("listout", {"-f", list, "-date", "-name"}, "printer virtual\ndate 2026-03-05\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string journal = t.journal(kJournal);
    std::vector<JournalText> texts = journal_texts(journal);
    const int footer_y = 2804;   // 2890 - 26 (text height of the 23-pixel font) - 60
    // The footer costs three rows on each page: 82 + 82 + 36 = 200 instead of 85 + 85 + 30.
    EXPECT_EQ(texts_per_page(texts, footer_y), (std::map<int, int>{{1, 82}, {2, 82}, {3, 36}}));
    int footers = 0;
    // The name ends 60 pixels before the right edge of 2020. Its start moves left by 11 pixels for
    // each character, so it depends on the length of the tree's path and has to be computed.
    const int name_x = 2020 - 11 * static_cast<int>(list.size()) - 60;
    for (const JournalText &f : texts) {
        if (f.y != footer_y)
            continue;
        ++footers;
        // x = 160 is the left border and marks the date. Whatever else stands at the height of the
        // footer has to be the name, so a stray text there fails the test.
        if (f.x == 160) {
            EXPECT_EQ(f.text, "05:03:2026");
        } else {
            EXPECT_EQ(f.x, name_x) << f.text;
            EXPECT_EQ(f.text, list);
        }
    }
    EXPECT_EQ(footers, 6);   // date and name on three pages
    EXPECT_FALSE(journal_lines(journal, "font 23 11 400").empty());
    EXPECT_TRUE(pdf_checks(t.out + "/" + kPdf));
}

TEST(Listout, FormFeedsAndEmptyFiles)
{
    // A form feed starts a new page and the rest of its line prints there; alone on its line it
    // prints no row. In the first case "b" opens page 2, the next form feed leaves page 3 blank
    // and the one after opens page 4 for "c". In the last case the form feed counts as one of the
    // 150 characters, which leaves 149.
    const struct {
        const char *name;
        std::string text;
        int pages;
        std::vector<std::pair<int, std::string>> lines;   // page, text
    } cases[] = {
        {"form feeds alone and in a row", "a\n\fb\n\f\n\f\nc\n", 4, {{1, "a"}, {2, "b"}, {4, "c"}}},
        {"first line a form feed", "\fx\n", 2, {{2, "x"}}},
        {"empty lines print blank rows", "\n\n", 1, {{1, ""}, {1, ""}}},
        {"a form feed line is cut to 150 characters", "\f" + std::string(200, 'w') + "\n", 2,
         {{2, std::string(149, 'w')}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PrintTree t;
        ProgramRun r = t.run("listout", {"-f", t.file("l.txt", c.text)});
        ASSERT_EQ(r.status, 0);
        const std::string journal = t.journal(kJournal);
        // The pages are counted from the journal because a blank one has no texts: the file
        // "\fx\n" has two pages but text only on the second.
        EXPECT_EQ(static_cast<int>(journal_lines(journal, "end-page ").size()), c.pages);
        std::vector<std::pair<int, std::string>> got;
        for (const JournalText &x : journal_texts(journal))
            got.emplace_back(x.page, x.text);
        EXPECT_EQ(got, c.lines);
        EXPECT_TRUE(pdf_checks(t.out + "/" + kPdf));
    }
    // A file without a single line differs from one with empty lines: the latter prints blank rows
    // on a page, the former must not even open a document.
    PrintTree empty;
    ProgramRun r = empty.run("listout", {"-f", empty.file("e.txt", "")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(empty.outputs().empty());   // no document
}

TEST(Listout, Roman8UmlautsAndUnderlineEscapes)
{
    PrintTree t;
    // ESC &d3D switches underlining on and ESC &d@ switches it off. In the third row nothing
    // switches it off, and ESC z is no known sequence: the escape byte goes and the "z" stays as
    // text.
    const std::string text = "AB\033&d3DCD\033&d@EF\n"
                             "\xCC\xDE\n"
                             "A\033&d3DBC\033zD\n";   // an open underline, an unknown escape
    const std::string list = t.file("r8.txt", text);
    ProgramRun r = t.run("listout", {"-f", list, "-ux"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string journal = t.journal(kJournal);
    std::vector<JournalText> texts = journal_texts(journal);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "ABCDEF");
    EXPECT_EQ(texts[1].text, "äß");
    EXPECT_EQ(texts[2].text, "ABCzD");
    // A character is 15 pixels wide and the line lies 34 below the top of the row. "CD" covers
    // columns 2 and 3, so x runs from 160 + 30 to 160 + 60 at y = 60 + 34. The third row starts at
    // y = 124; its line runs from column 1 to the end of five characters, 160 + 75 = 235. The
    // escapes must not count as columns.
    EXPECT_EQ(journal_lines(journal, "line "),
              (std::vector<std::string>{"line 190 94 220 94 width 5",      // under CD of row 1
                                        "line 175 158 235 158 width 5"}));  // from B to the end of row 3
    const std::string pdf = t.out + "/" + kPdf;
    EXPECT_TRUE(pdf_checks(pdf));
    std::vector<std::vector<std::string>> pages = pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], (std::vector<std::string>{"ABCDEF", "äß", "ABCzD"}));

    // Without "-ux" the bytes stay as they are (Latin-1) and nothing is underlined.
    PrintTree plain;
    ASSERT_EQ(plain.run("listout", {"-f", plain.file("r8.txt", text)}).status, 0);
    std::vector<JournalText> raw = journal_texts(plain.journal(kJournal));
    // The escape sequences now reach the page as ordinary characters, escape byte included.
    EXPECT_EQ(raw[0].text, "AB\033&d3DCD\033&d@EF");
    EXPECT_EQ(raw[1].text, "ÌÞ");
    EXPECT_TRUE(journal_lines(plain.journal(kJournal), "line ").empty());
    EXPECT_TRUE(pdf_checks(plain.out + "/" + kPdf));
}

TEST(Listout, TabWidthsAndBorderValues)
{
    // Borders count from the paper edge and lose the 4 mm that cannot be printed: "-lb 30" gives
    // (30 - 4) x 10 = 260 and "-tb 5" gives 10. Results below 0 are held at 0. A tab at the start
    // of the line turns into 4 spaces unless "-tab" says otherwise, and a negative width acts like
    // 0.
    const struct {
        std::vector<std::string> options;
        int x, y;
        std::string text;
    } cases[] = {
        {{}, 160, 60, "    x  y"},
        {{"-tab", "0"}, 160, 60, "x  y"},
        {{"-tab", "2"}, 160, 60, "  x  y"},
        {{"-tab", "99999999999"}, 160, 60, "    x  y"},   // outside 32 bits: no number
        {{"-tab", "-3"}, 160, 60, "x  y"},
        {{"-lb", "abc"}, 160, 60, "    x  y"},           // no number: 20 mm stay
        {{"-lb", "-1e300"}, 0, 60, "    x  y"},
        {{"-lb", "-inf"}, 0, 60, "    x  y"},
        {{"-lb", "30", "-tb", "5"}, 260, 10, "    x  y"},
        {{"-tb", "1e18"}, 160, 2890, "    x  y"},         // held at the page's end
        {{"-lb", "1e300"}, 160, 60, "    x  y"},          // 1e19 and above: not taken
        {{"-lb", "1e18"}, 2020, 60, "    x  y"},           // held at the page's end
    };
    for (const auto &c : cases) {
        std::string shown;
        for (const std::string &o : c.options)
            shown += o + " ";
        SCOPED_TRACE(shown);
        PrintTree t;
        std::vector<std::string> args = {"-f", t.file("t.txt", "\tx  y\n")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ProgramRun r = t.run("listout", args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string journal = t.journal(kJournal);
        std::vector<JournalText> texts = journal_texts(journal);
        // Even a border at the very end of the page must not drop the row or move it to another
        // page.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].x, c.x);
        EXPECT_EQ(texts[0].y, c.y);
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_EQ(journal_lines(journal, "end-document").size(), 1u);
        EXPECT_TRUE(pdf_checks(t.out + "/" + kPdf));
    }
}

TEST(Listout, RemoveOptionAndFailingPageCalls)
{
    // "-rm": the file is gone once read, also when the first page call fails.
    for (const char *printers : {"printer virtual\n", "printer virtual\nfail-call 2\n"}) {
        SCOPED_TRACE(printers);
        PrintTree t;
        const std::string list = t.file("gone.txt", numbered_lines(3));
        ASSERT_EQ(t.run("listout", {"-f", list, "-rm"}, printers).status, 0);
        EXPECT_FALSE(std::filesystem::exists(list));
        EXPECT_EQ(journal_lines(t.journal(kJournal), "end-document").size(), 1u);
        EXPECT_TRUE(pdf_checks(t.out + "/" + kPdf));
    }

    // The second page cannot start: the document ends with the first page.
    PrintTree t;
    // The calls count the start of the document, the start and end of page 1 and then the start of
    // page 2, so number 4 fails exactly there.
    ASSERT_EQ(t.run("listout", {"-f", t.file("l.txt", numbered_lines(200))}, "printer virtual\nfail-call 4\n").status,
              0);
    const std::string journal = t.journal(kJournal);
    EXPECT_EQ(texts_per_page(journal_texts(journal)), (std::map<int, int>{{1, 85}}));
    // The three lines must follow each other directly: after the failure there is no further
    // attempt at a page, only the end of the document.
    EXPECT_NE(journal.find("end-page 1\nstart-page failed\nend-document\n"), std::string::npos) << journal;
    EXPECT_EQ(journal.find("unfinished"), std::string::npos);
    const std::string pdf = t.out + "/" + kPdf;
    EXPECT_TRUE(pdf_checks(pdf));
    // The page that could not start must not appear in the PDF as a blank one.
    EXPECT_EQ(pdf_pages(pdf).size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(t.folder.path + "/l.txt"));   // kept without "-rm"
}

TEST(Listout, MissingFileStartsNoDocument)
{
    PrintTree t;
    const std::string missing = t.folder.path + "/nothing.txt";
    ProgramRun r = t.run("listout", {"-f", missing});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(": Textdatei '" + missing + "' kann nicht geoeffnet werden\n"), std::string::npos) << r.err;
    EXPECT_TRUE(t.outputs().empty());
    // a folder is no text file either
    r = t.run("listout", {"-f", t.out});
    EXPECT_NE(r.err.find("Textdatei '" + t.out + "' kann nicht geoeffnet werden"), std::string::npos) << r.err;
    EXPECT_TRUE(t.outputs().empty());
}

TEST(Listout, CharacterStreamPrinterHasNoFontsAndNoMargins)
{
    PrintTree t;
    // "-date" is given on purpose: the count of 200 texts below shows that it adds nothing on a
    // printer of this kind.
    ProgramRun r = t.run("listout", {"-f", t.file("l.txt", numbered_lines(200)), "-date"},
                         "printer lines\ncharstream\ndate 2026-03-05\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string journal = t.journal(kJournal);
    EXPECT_TRUE(journal_lines(journal, "font").empty());
    std::vector<JournalText> texts = journal_texts(journal);
    ASSERT_EQ(texts.size(), 200u);   // no footer without a footer font
    // The borders of 20 and 10 mm, which give 160 and 60 on the other printer, have no effect
    // here.
    EXPECT_EQ(texts[0].x, 0);
    EXPECT_EQ(texts[0].y, 0);
    EXPECT_EQ(texts[1].y, 1);        // one character cell per row
    // 66 rows of the default font: 65 lines per page
    EXPECT_EQ(texts_per_page(texts), (std::map<int, int>{{1, 65}, {2, 65}, {3, 65}, {4, 5}}));
    const std::string pdf = t.out + "/" + kPdf;
    EXPECT_TRUE(pdf_checks(pdf));
    EXPECT_EQ(pdf_pages(pdf).size(), 4u);
}
