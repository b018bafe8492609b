// imageout as a program on the virtual printer: the order of the pictures,
// their placement on landscape and portrait pages, unreadable files, every
// stored form, the rendered page (poppler's pdftoppm), and the header
// routines of the packed bitmap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/picture_printing.h"
#include "print_tree.h"
#include "support/bitmap_bytes.h"

namespace {

const std::string kJournal = "0001-imageout.journal";

// A picture of w x h pixels: left half red, right half blue (24 bits).
std::string halves(int w, int h)
{
    // Each row is w / 2 characters of '0' and then '1' up to the width, so an odd width gives the
    // extra column to the right half. All rows are equal, so this picture can show a left-right
    // swap but not an upside-down one.
    std::vector<std::string> rows(static_cast<std::size_t>(h),
                                  std::string(static_cast<std::size_t>(w / 2), '0') +
                                      std::string(static_cast<std::size_t>(w - w / 2), '1'));
    return bitmap_file(packed_bitmap(rows, BitmapForm::bits24));
}

}  // namespace

TEST(Imageout, PicturesPrintFromTheLastChosenOnLandscapePages)
{
    PrintTree t;
    t.file("pictures/A.bmp", halves(400, 300));
    t.file("pictures/B.bmp", halves(600, 100));
    t.file("pictures/C.bmp", halves(300, 1000));
    ProgramRun r = t.run("imageout", {}, "printer virtual\n", "files " + t.folder.path + "/pictures A.bmp B.bmp C.bmp\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.find("dialog: open-file title \"get name(s) of FILE(s) to print\" filters \"Bitmap Files "
                           "(*.BMP)\" \"*.BMP\" \"All Files(*.*)\" \"*.*\" default-extension \"txt\" folder \"\" "
                           "multiple yes") != std::string::npos)
        << r.err;
    const std::string journal = t.journal(kJournal);
    // The numbers are x, y, width and height of the target. The height is limited to 2020 - 270 =
    // 1750 pixels and the bottom edge lies at 1950 for all three. C becomes 1750 x 300 / 1000 =
    // 525 wide and is centred on the 2890 pixels of the page: (2890 - 525) / 2 = 1182. A is 1750 x
    // 400 / 300 = 2333 wide, with x = 278. B is limited by the width and starts at 0.
    EXPECT_EQ(journal_lines(journal, "image "),
              (std::vector<std::string>{"image 1182 200 525 1750 source 0 0 300 1000",    // C, fitted to 27 mm less
                                        "image 0 1470 2885 480 source 0 0 600 100",       // B, the whole width
                                        "image 278 200 2333 1750 source 0 0 400 300"}));  // A
    // Three pictures must give three pages, one picture to a page.
    EXPECT_EQ(journal_lines(journal, "end-page ").size(), 3u);
    const std::string pdf = t.out + "/0001-imageout.pdf";
    EXPECT_TRUE(pdf_checks(pdf));
    ProgramRun info = run_tool("pdfinfo", {pdf});
    EXPECT_NE(info.out.find("Page size:       841.89 x 595.276 pts (A4)"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Pages:           3"), std::string::npos) << info.out;
}

TEST(Imageout, PortraitPagesAndTheTallPicture)
{
    PrintTree t;
    const std::string a = t.file("A.bmp", halves(400, 300));
    const std::string c = t.file("C.bmp", halves(300, 1000));
    // The print dialog opened by "-sp" comes before the file dialog, so its answer stands first in
    // the answer text.
    ProgramRun r = t.run("imageout", {"-sp"}, "printer virtual\n",
                         "printdlg ok virtual portrait\nfiles " + t.folder.path + " A.bmp C.bmp\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The usable width is now 2020 - 270 = 1750 pixels, starting at 200. C takes the full height
    // of 2890, is 867 wide and is centred in that strip: 200 + (1750 - 867) / 2 = 641. A fills the
    // strip with a height of 1750 x 300 / 400 = 1312 and sits at the bottom: 2890 - 1312 = 1578.
    EXPECT_EQ(journal_lines(t.journal(kJournal), "image "),
              (std::vector<std::string>{"image 641 0 867 2890 source 0 0 300 1000",     // fitted to the height
                                        "image 200 1578 1749 1312 source 0 0 400 300"}));
    EXPECT_TRUE(pdf_checks(t.out + "/0001-imageout.pdf"));
}

TEST(Imageout, UnreadablePictureEndsTheDocumentWithThePagesBefore)
{
    PrintTree t;
    t.file("A.bmp", halves(400, 300));
    std::string broken = halves(600, 100);
    // One missing byte is enough. The size field still holds the old length, so the mismatch alone
    // must make the file unreadable.
    t.file("B.bmp", broken.substr(0, broken.size() - 1));   // shorter than its size field
    t.file("C.bmp", halves(300, 1000));
    ProgramRun r = t.run("imageout", {}, "printer virtual\n", "files " + t.folder.path + " A.bmp B.bmp C.bmp\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("print_picturefile: Bilddatei kann nicht geoeffnet werden\n"), std::string::npos) << r.err;
    const std::string journal = t.journal(kJournal);
    // Printing runs C, B, A. C is done when B fails, and A, although readable, is not printed any
    // more.
    EXPECT_EQ(journal_lines(journal, "image "),
              (std::vector<std::string>{"image 1182 200 525 1750 source 0 0 300 1000"}));
    // The document must still be closed in the normal way after the failure, or the page already
    // printed would be lost with it.
    EXPECT_EQ(journal_lines(journal, "end-document").size(), 1u);
    EXPECT_EQ(journal.find("unfinished"), std::string::npos);
    EXPECT_TRUE(pdf_checks(t.out + "/0001-imageout.pdf"));
}

TEST(Imageout, DamagedFilesAreRefused)
{
    // Two rows of four pixels keep the files small, so the offsets below can be counted by hand.
    const std::vector<std::string> rows = {"0110", "1001"};
    const std::string good24 = bitmap_file(packed_bitmap(rows, BitmapForm::bits24));
    const std::string good8 = bitmap_file(packed_bitmap(rows, BitmapForm::bits8));
    const std::string fields = bitmap_file(packed_bitmap(rows, BitmapForm::fields32));
    const std::string rle = bitmap_file(packed_bitmap(rows, BitmapForm::rle8));
    // The string is taken by value, so each call changes a copy and the good files stay usable for
    // the next case. In a bitmap file, offset 2 holds the file size and offset 14 the size of the
    // header that follows.
    auto with_u32 = [](std::string s, std::size_t at, std::uint32_t v) { put_u32(s, at, v); return s; };
    // size field and contents cut alike
    auto cut = [&](const std::string &s, std::size_t n) { return with_u32(s.substr(0, n), 2, static_cast<std::uint32_t>(n)); };
    std::string past_row = rle;
    // Offset 14 + 48 passes the 14-byte file header, the 40-byte header and 8 bytes of colours,
    // and lands on the count of the first run. A count of 5 does not fit a row of 4 pixels.
    past_row[14 + 48] = 5;   // the first run is longer than the row
    // Each file breaks one rule. Examples: the 8-bit colour table needs 256 x 4 = 1024 bytes and
    // finds 100; the three masks need 12 bytes after the 40-byte header and find 4; the cut pixel
    // rows lack just the last byte.
    const struct {
        const char *name;
        std::string file;
    } cases[] = {
        {"no BM", "XM" + good24.substr(2)},
        {"size field beyond the file", with_u32(good24, 2, static_cast<std::uint32_t>(good24.size() + 1))},
        {"size field below 26", with_u32(good24, 2, 25)},
        {"header size 13", with_u32(good24, 14, 13)},
        {"colour table beyond the file", cut(good8, 14 + 40 + 100)},
        {"masks beyond the file", cut(fields, 14 + 44)},
        {"pixel rows beyond the file", cut(good24, good24.size() - 1)},
        {"run-length data past its rows", past_row},
        {"a 14-byte file", good24.substr(0, 14)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PrintTree t;
        ProgramRun r = t.run("imageout", {"-f", t.file("bad.bmp", c.file)});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find("print_picturefile: Bilddatei kann nicht geoeffnet werden"), std::string::npos) << r.err;
        // The picture is checked before its page is started, so a refused file leaves a document
        // without pages instead of a blank sheet. That document must still give a valid PDF.
        EXPECT_TRUE(journal_lines(t.journal(kJournal), "start-page").empty());
        EXPECT_TRUE(pdf_checks(t.out + "/0001-imageout.pdf"));
    }
}

TEST(Imageout, EveryStoredFormPrints)
{
    // Seven pixels fill neither whole bytes at 1 and 4 bits nor a multiple of four bytes at 24
    // bits, so the padding at the end of the rows comes into play.
    const std::vector<std::string> rows = {"0011100", "0110010", "1100001"};
    const BitmapForm forms[] = {BitmapForm::bits1,    BitmapForm::bits4,    BitmapForm::bits8,   BitmapForm::bits16,
                                BitmapForm::bits24,   BitmapForm::bits32,   BitmapForm::fields16, BitmapForm::fields32,
                                BitmapForm::fields32_v4, BitmapForm::rle8, BitmapForm::rle4,    BitmapForm::top_down,
                                BitmapForm::core1,    BitmapForm::core4,    BitmapForm::core24};
    PrintTree t;
    std::string answer = "files " + t.folder.path;
    int n = 0;
    // All forms go into one run and one document. The files are named f0.bmp to f14.bmp in the
    // order of the table, and they print from the last to the first.
    for (BitmapForm f : forms) {
        std::string name = "f" + std::to_string(n++) + ".bmp";
        t.file(name, bitmap_file(packed_bitmap(rows, f)));
        answer += " " + name;
    }
    ProgramRun r = t.run("imageout", {}, "printer virtual\n", answer + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string journal = t.journal(kJournal);
    std::vector<std::string> images = journal_lines(journal, "image ");
    // An unreadable picture ends the document, so a single unsupported form would show up here as
    // a smaller count.
    ASSERT_EQ(images.size(), 15u);
    // The placement depends on width and height alone, so all lines must be equal. The width is
    // trunc(1238 x 7 / 3) = 2888 and y is 1950 - 1238 = 712. The top-down form stores a negative
    // height and must still appear as 3 rows.
    for (const std::string &line : images)
        EXPECT_EQ(line, "image 0 712 2888 1238 source 0 0 7 3");   // height trunc(2890 x 3 / 7)
    EXPECT_TRUE(journal_lines(journal, "image refused").empty());
    EXPECT_TRUE(pdf_checks(t.out + "/0001-imageout.pdf"));
}

TEST(Imageout, RenderedPageShowsThePictureOnItsTarget)
{
    PrintTree t;
    ProgramRun r = t.run("imageout", {"-f", t.file("A.bmp", halves(400, 300))});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(pdf_checks(t.out + "/0001-imageout.pdf"));
    // at 25.4 dpi a pixel is a millimetre of the landscape sheet
    ProgramRun render = run_tool("pdftoppm", {"-r", "25.4", "-f", "1", "-l", "1", t.out + "/0001-imageout.pdf"});
    ASSERT_EQ(render.status, 0) << render.err;
    const std::string &ppm = render.out;
    int w = 0, h = 0, max = 0, consumed = 0;
    // %n stores how many characters were read but is not counted in the result, so three
    // conversions are the full success.
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &consumed), 3);
    ASSERT_GE(w, 297);   // the landscape sheet, 297 x 210 mm
    ASSERT_GE(h, 210);
    ASSERT_LT(h, w);
    // A single whitespace byte separates the header from the pixels, hence the + 1. The pointer
    // looks into render.out and is valid as long as that string lives unchanged.
    const unsigned char *px = reinterpret_cast<const unsigned char *>(ppm.data()) + consumed + 1;
    // Pixels lie row by row with three bytes each. Nothing checks the range here, so callers must
    // stay inside the 297 x 210 pixels asserted above.
    auto at = [&](int x, int y) {
        const unsigned char *p = px + (static_cast<std::size_t>(y) * w + x) * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // target (278, 200, 2333, 1750) px from the printable corner (4 mm in):
    // x 31.8 to 265.1 mm, y 24 to 199 mm
    const std::vector<int> red = {255, 0, 0}, blue = {0, 0, 255}, white = {255, 255, 255};
    // The colour changes in the middle of the target, at (278 + 2333 / 2) / 10 + 4, about 148 mm.
    // 140 and 160 lie on either side of it, 40 and 255 near the outer edges, all far enough away
    // not to catch a blended pixel.
    for (int y : {30, 111, 190}) {
        EXPECT_EQ(at(40, y), red) << y;
        EXPECT_EQ(at(140, y), red) << y;
        EXPECT_EQ(at(160, y), blue) << y;
        EXPECT_EQ(at(255, y), blue) << y;
    }
    // One point in the corner of the sheet and one just outside each edge: left of 31.8, right of
    // 265.1, above 24 and below 199.
    for (auto [x, y] : {std::pair{10, 10}, {28, 100}, {270, 100}, {150, 20}, {150, 204}})
        EXPECT_EQ(at(x, y), white) << x << "," << y;
}

TEST(PackedBitmap, HeaderRoutines)
{
    const std::vector<std::string> rows = {"01"};
    std::string info8 = packed_bitmap(rows, BitmapForm::bits8);
    // The pointer looks into the buffer of info8, so the later write through put_u32 is seen
    // without fetching it again.
    auto *dib = reinterpret_cast<const unsigned char *>(info8.data());
    EXPECT_EQ(dib_header_size(dib), 40u);
    EXPECT_EQ(dib_width(dib), 2);
    EXPECT_EQ(dib_height(dib), 1);
    EXPECT_EQ(dib_palette_entries(dib), 256);   // colours used 0
    EXPECT_EQ(dib_palette_bytes(dib), 1024);
    EXPECT_EQ(dib_bits(dib), dib + 40 + 1024);
    // Offset 32 is the field for the colours used. With 0 the count follows from the depth, 2 to
    // the power 8 = 256; any stored count such as 16 takes its place, and the table shrinks to 16
    // x 4 = 64 bytes.
    put_u32(info8, 32, 16);
    EXPECT_EQ(dib_palette_entries(dib), 16);
    EXPECT_EQ(dib_palette_bytes(dib), 64);

    // The core header is 12 bytes long and its colours take three bytes instead of four, so 16
    // colours make 48 bytes.
    std::string core = packed_bitmap(rows, BitmapForm::core4);
    dib = reinterpret_cast<const unsigned char *>(core.data());
    EXPECT_EQ(dib_palette_entries(dib), 16);
    EXPECT_EQ(dib_palette_bytes(dib), 48);
    EXPECT_EQ(dib_bits(dib), dib + 12 + 48);

    std::string fields = packed_bitmap(rows, BitmapForm::fields32);   // masks after the header
    dib = reinterpret_cast<const unsigned char *>(fields.data());
    // There is no colour table at 32 bits, but the three masks of four bytes push the pixels to 40
    // + 12 = 52.
    EXPECT_EQ(dib_bits(dib), dib + 52);
    std::string top = packed_bitmap({"01", "10"}, BitmapForm::top_down);
    // The sign is kept as stored, since it marks the top-down order. Callers that need a number of
    // rows have to drop it themselves.
    EXPECT_EQ(dib_height(reinterpret_cast<const unsigned char *>(top.data())), -2);
}
