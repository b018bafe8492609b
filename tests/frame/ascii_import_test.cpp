// ASCII model-data files: header rules, line splitting in both styles, the
// layout checks of every kind with their messages, the displacement table
// and the mode-shape number format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solver/frame/ascii_import.h"
#include "support/text_block.h"

namespace {
// Builds the table of job values the line parser takes, with just the dimension at index 24 set by
// hand. The other entries stay as GLV constructs them, so a check that depended on another entry
// would need it set here as well.
GLV glv_dim(int dimension)
{
    GLV g;
    g[24] = dimension;
    return g;
}

// Outcome of parsing one line. rc is 0 on success and otherwise comes with a message. The header
// check and the line parser share rc and message, so only the message text tells which of the two
// refused the input.
struct Parsed {
    int rc;
    std::string message;
    ImportLineValues v;
};

// Parses the first data line of a file of the kind (header included in text).
Parsed first_line(const char *kind, const std::string &text, const char *extra = "", int dimension = 3)
{
    // One block serves both calls below. The header check leaves cursor and offset where the data
    // begins and reports the separator style, and the line parser carries on from exactly there,
    // so the two calls cannot be swapped or given different blocks.
    TextBlock tb(text);
    const char *cursor = nullptr;
    std::int64_t offset = 0;
    int style = -1;
    Parsed p{};
    p.rc = check_import_header(kind, tb.block, tb.used, &cursor, &offset, &style, p.message);
    // After a refused header there is no valid position or style to read on with, so v goes back
    // value-initialised and only rc and message mean anything.
    if (p.rc != 0)
        return p;
    // The style goes in by value because the header has settled it, while cursor and offset are
    // passed by address as in the call before.
    p.rc = get_import_linevals(kind, extra, tb.block, tb.used, &cursor, &offset, style, p.message,
                               glv_dim(dimension), p.v);
    return p;
}

// Gives the full three-line header. Style 0 data is split at blanks and tabs, style 1 data at tabs
// with a comma as decimal sign, so the data appended by a caller must match the style passed here.
// A version 1 coordinate file has no third line and cannot be built with this.
std::string header(const char *keyword, int style)
{
    return std::string(keyword) + "\nVERSION=2\nEXCELSTYLE=" + std::to_string(style) + "\n";
}
} // namespace

TEST(AsciiImport, Headers)
{
    // The style is compared only for accepted headers, so the 0 in the refused rows is a filler
    // and not an expected result.
    struct Case {
        const char *name;
        const char *kind;
        std::string text;
        int rc, style;
        std::string message;
    };
    // The "normalised" row shows what is tolerated: a comment line first, quotes and outer blanks,
    // lower case, and blanks around the equals sign. Version 1 is accepted for COOR alone among
    // the kinds tried; its data follows the version line directly and the style comes out as 0. A
    // wrong line is quoted with its number, but a header that ends early gets the message without
    // one.
    const Case cases[] = {
        {"plain", "DISPLACEMENTS", "TRAVO_ASCII_DISPLACEMENTS\nVERSION=2\nEXCELSTYLE=1\n", 0, 1, ""},
        {"normalised", "Fi", "# comment\n  \"travo_ascii_nodeforces\"  \nversion = 2\n Excelstyle = 0 \n", 0, 0, ""},
        {"coordinates version 1", "COOR", "TRAVO_ASCII_COOR\nVERSION=1\n1 0 0\n", 0, 0, ""},
        {"version 1 elsewhere", "SUP", "TRAVO_ASCII_SUPPRESSIONS\nVERSION=1\n", -1, 0,
         "wrong header line 2 (VERSION=1) in SUPPRESSION-File"},
        {"coordinates version 3", "COOR", "TRAVO_ASCII_COOR\nVERSION=3\n", -1, 0,
         "wrong header line 2 (VERSION=3) in COOR-File"},
        {"wrong keyword", "MP", "TRAVO_ASCII_GEOPROPS\nVERSION=2\nEXCELSTYLE=0\n", -1, 0,
         "wrong header line 1 (TRAVO_ASCII_GEOPROPS) in MATERIAL PROPERTIES-File"},
        {"style 2", "GP", "TRAVO_ASCII_GEOPROPS\nVERSION=2\nEXCELSTYLE=2\n", -1, 0,
         "wrong header line 3 (EXCELSTYLE=2) in GEOMETRIC PROPERTIES-File"},
        {"no third line", "GP", "TRAVO_ASCII_GEOPROPS\nVERSION=2\n", -1, 0, "wrong header in GEOMETRIC PROPERTIES-File"},
        {"empty", "Ei", "", -1, 0, "wrong header in ELEMENT-File"},
    };
    for (const auto &c : cases) {
        TextBlock tb(c.text);
        const char *cursor = nullptr;
        std::int64_t offset = 0;
        // Starts at a value that is no valid style, so a row expecting 0 passes only if the check
        // really wrote it.
        int style = -1;
        std::string message;
        EXPECT_EQ(check_import_header(c.kind, tb.block, tb.used, &cursor, &offset, &style, message), c.rc) << c.name;
        // Compared for accepted headers too, where the message has to stay empty.
        EXPECT_EQ(message, c.message) << c.name;
        if (c.rc == 0) {
            EXPECT_EQ(style, c.style) << c.name;
        }
    }
    // An unknown kind stops the run instead of returning an error code, so the call has to go
    // through stop_message.
    EXPECT_EQ(stop_message([] { descript_from_type("XYZ"); }), "unexpected error 'descript_from_type'");
    EXPECT_EQ(descript_from_type("TFLUIDi"), "FLUID TEMPERATURE");
}

TEST(AsciiImport, DataLines)
{
    const std::string d0 = header("TRAVO_ASCII_DISPLACEMENTS", 0);
    const std::string d1 = header("TRAVO_ASCII_DISPLACEMENTS", 1);
    // An empty message marks a row that must be accepted, and the three lists are then compared in
    // full. Refused rows leave the lists at their defaults. The extra text changes the count check
    // for some kinds: three self-weight values are refused with "2", while four pass with an empty
    // extra.
    struct Case {
        const char *name;
        const char *kind;
        std::string text;
        const char *extra;
        int dimension;
        std::string message;                  // empty: accepted
        std::vector<std::int32_t> ints = {};  // [1..]
        std::vector<double> reals = {};
        std::vector<std::string> texts = {};
    };
    const std::string p3 = header("TRAVO_ASCII_PRESSURE", 0);
    const std::string l1 = header("TRAVO_ASCII_LINELOAD", 1);
    // A quoted field counts as one part, so 5 "1.0 2.0" has two parts and is refused, while 5 1.0
    // 2.0 has three and passes. The values 1e100 and -1000000000 are well-formed numbers but are
    // refused, so neither can be used as data. For pressure the type name fixes the length: PGZ8P
    // takes an element number, two names, eight nodes and eight values, 19 parts in all, so the
    // row with 11 fails. Messages quote the line as written, tabs and quotes included.
    const Case cases[] = {
        {"style 1 decimal commas", "DISPLACEMENTS", d1 + "12\t1,5\t-2,0E-03\t0\n", "", 3, "", {12}, {1.5, -0.002, 0}, {}},
        {"style 0 blank runs", "DISPLACEMENTS", d0 + "5  1.0 2.0\n", "", 3, "", {5}, {1.0, 2.0}, {}},
        {"style 0 tabs are blanks", "DISPLACEMENTS", d0 + "5\t\t1.0\t 2.0 3\n", "", 3, "", {5}, {1, 2, 3}, {}},
        {"quoted field", "DISPLACEMENTS", d0 + "5  \"1.0 2.0\"\n", "", 3,
         "wrong number of parts (2) in line (5  \"1.0 2.0\") of DISPLACEMENTS-File"},
        {"odd quotes", "DISPLACEMENTS", d0 + "5 \"1.0 2.0\n", "", 3,
         "wrong number of quotation marks in line (5 \"1.0 2.0)"},
        {"sentinel real", "DISPLACEMENTS", d0 + "5 1e100 0\n", "", 3,
         "wrong displacement1 in line (5 1e100 0) of DISPLACEMENTS-File"},
        {"sentinel integer", "DISPLACEMENTS", d0 + "-1000000000 1 0\n", "", 3,
         "wrong node number in line (-1000000000 1 0) of DISPLACEMENTS-File"},
        {"comma in style 0", "DISPLACEMENTS", d0 + "5 1,5 0\n", "", 3,
         "wrong displacement1 in line (5 1,5 0) of DISPLACEMENTS-File"},
        {"two commas in style 1", "DISPLACEMENTS", d1 + "5\t1,000,5\t0\n", "", 3,
         "wrong displacement1 in line (5\t1,000,5\t0) of DISPLACEMENTS-File"},
        {"trailing text", "DISPLACEMENTS", d0 + "5 1.0 2.0mm\n", "", 3,
         "wrong displacement2 in line (5 1.0 2.0mm) of DISPLACEMENTS-File"},
        {"node with text", "Fi", header("TRAVO_ASCII_NODEFORCES", 0) + "3a 1 2 3 4 5 6\n", "", 3,
         "wrong node number in line (3a 1 2 3 4 5 6) of NODEFORCE-File"},
        {"node forces", "Fi", header("TRAVO_ASCII_NODEFORCES", 0) + "3 1 2 3 4 5 6\n", "", 3, "", {3}, {1, 2, 3, 4, 5, 6}, {}},
        {"prescribed u3", "PRESDi", header("TRAVO_ASCII_PRESCRIBED", 0) + "3 1 2 x 4 5 6\n", "", 3,
         "wrong u3 in line (3 1 2 x 4 5 6) of PRESCRIBED-File"},
        {"centrifugal", "CFi", header("TRAVO_ASCII_CENTRIFUGAL", 0) + "1 2 nan\n", "", 3,
         "wrong val3 in line (1 2 nan) of CENTRIFUGAL-File"},
        {"self weight 2", "SWi", header("TRAVO_ASCII_SELFWEIGHT", 0) + "0 -9.81 0\n", "2", 3,
         "wrong number of parts (3) in line (0 -9.81 0) of SELFWEIGHT-File"},
        {"self weight any", "SWi", header("TRAVO_ASCII_SELFWEIGHT", 0) + "0 -9.81 0 1\n", "", 3, "", {}, {0, -9.81, 0, 1}, {}},
        {"temperature", "TEMPi", header("TRAVO_ASCII_THERMLOAD", 0) + "4 20.5\n", "", 3, "", {4}, {20.5}, {}},
        {"nodal flux", "NFLUXi", header("TRAVO_ASCII_NODALFLUX", 0) + "4 x\n", "", 3,
         "wrong f1 in line (4 x) of NODAL FLUX-File"},
        {"suppression", "SUP", header("TRAVO_ASCII_SUPPRESSIONS", 0) + "4 1 1 0 0 0 1.5\n", "", 3,
         "wrong s6 in line (4 1 1 0 0 0 1.5) of SUPPRESSION-File"},
        {"pressure 8 nodes", "Pi", p3 + "1 3dsol20 pgz8p 1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8\n", "", 3, "",
         {1, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {"3DSOL20", "PGZ8P"}},
        {"pressure 8 nodes short", "Pi", p3 + "1 3DSOL20 PGZ8P 1 2 3 4 1 2 3 4\n", "", 3,
         "wrong number of parts (11) in line (1 3DSOL20 PGZ8P 1 2 3 4 1 2 3 4) of PRESSURE-File"},
        {"pressure in plane job", "Pi", p3 + "1 2DPS4 PN4 1 2 3 4 1 1 1 1\n", "", 2,
         "wrong presstype in line (1 2DPS4 PN4 1 2 3 4 1 1 1 1) of PRESSURE-File"},
        {"pressure eltype", "Pi", p3 + "1 2DPS4 PN4 1 2 3 4 1 1 1 1\n", "", 3,
         "wrong eltype in line (1 2DPS4 PN4 1 2 3 4 1 1 1 1) of PRESSURE-File"},
        {"pressure n2", "Pi", p3 + "1 3DSH4 PN4 1 x 3 4 1 1 1 1\n", "", 3,
         "wrong n2 in line (1 3DSH4 PN4 1 x 3 4 1 1 1 1) of PRESSURE-File"},
        {"axisymmetric pressure", "Pi", p3 + "2 AXSOL4 PGR2 1 2 0 0 1 1 0 0\n", "", 1, "", {2, 1, 2, 0, 0},
         {1, 1, 0, 0}, {"AXSOL4", "PGR2"}},
        {"line load", "LINEi", l1 + "1\t3dbeam\tlgz2\t1\t2\t0\t0\t-1,5\t-1,5\t0\t0\n", "", 3, "", {1, 1, 2, 0, 0},
         {-1.5, -1.5, 0, 0}, {"3DBEAM", "LGZ2"}},
        {"line load type", "LINEi", l1 + "1\t3DBEAM\tLX\t1\t2\t0\t0\t1\t1\t0\t0\n", "", 3,
         "wrong loadtype in line (1\t3DBEAM\tLX\t1\t2\t0\t0\t1\t1\t0\t0) of LINELOAD-File"},
        {"element line", "Ei", header("TRAVO_ASCII_ELGROUP", 0) + "7 steel \"tube 1\" 1 2\n", "4", 3, "", {7, 1, 2},
         {}, {"steel", "tube 1"}},
        {"element line count", "Ei", header("TRAVO_ASCII_ELGROUP", 0) + "7 steel tube 1 2 3\n", "4", 3,
         "wrong number of parts (6) in line (7 steel tube 1 2 3) of ELEMENT-File"},
        {"element text too long", "Ei", header("TRAVO_ASCII_ELGROUP", 0) + "7 " + std::string(51, 'm') + " tube 1 2\n",
         "4", 3, "text too long in line (7 " + std::string(51, 'm') + " tube 1 2) of ELEMENT-File"},
        {"material", "MP", header("TRAVO_ASCII_MATPROPS", 0) + "1 steel 3dbeam 2.1e5 0.3 7.85e-9 1.2e-5 0 0\n", "",
         3, "", {1}, {2.1e5, 0.3, 7.85e-9, 1.2e-5, 0, 0}, {"steel", "3DBEAM"}},
        {"geometry of a beam", "GP", header("TRAVO_ASCII_GEOPROPS", 0) + "2 tube 3DBEAM 1 2 3 4 5\n", "", 3,
         "wrong number of parts (8) in line (2 tube 3DBEAM 1 2 3 4 5) of GEOMETRIC PROPERTIES-File"},
    };
    for (const auto &c : cases) {
        Parsed p = first_line(c.kind, c.text, c.extra, c.dimension);
        if (c.message.empty()) {
            // Has to be an assertion that ends the test: the comparisons below start at begin() +
            // 1, which is valid only if slot 0 exists, and a failed parse does not promise that.
            ASSERT_EQ(p.rc, 0) << c.name << ": " << p.message;
            // Slot 0 of each list is unused and values count from 1, so it is skipped here. Names
            // of element and load types come back in upper case ("3dbeam" as "3DBEAM"), while free
            // texts such as "steel" keep their case.
            EXPECT_EQ(std::vector<std::int32_t>(p.v.ints.begin() + 1, p.v.ints.end()), c.ints) << c.name;
            EXPECT_EQ(std::vector<double>(p.v.reals.begin() + 1, p.v.reals.end()), c.reals) << c.name;
            EXPECT_EQ(std::vector<std::string>(p.v.texts.begin() + 1, p.v.texts.end()), c.texts) << c.name;
            // The count leaves out the unused slot 0: the PGZ8P row gives 9, one element number
            // and eight nodes.
            EXPECT_EQ(p.v.nint, static_cast<std::int32_t>(c.ints.size())) << c.name;
        } else {
            EXPECT_EQ(p.rc, -1) << c.name;
            EXPECT_EQ(p.message, c.message) << c.name;
        }
    }
    // geometric values of a material-only type, material values of BOUND2: run stops
    EXPECT_EQ(stop_message([&] { first_line("GP", header("TRAVO_ASCII_GEOPROPS", 0) + "2 x 3DSOL8 1\n"); }),
              "unknown geometric-property-eltype combination 'num_propvals_from_eltype'");
    // Such a type ends the run inside the parser, so there is no Parsed result to look at, unlike
    // the refused rows above.
    EXPECT_EQ(stop_message([&] { first_line("MP", header("TRAVO_ASCII_MATPROPS", 0) + "2 x BOUND2 1\n"); }),
              "unknown material group 'num_propvals_from_eltype'");
    // end of the data lines
    Parsed eof = first_line("DISPLACEMENTS", d0 + "# only a comment\n");
    // The end of the data has the same rc as a bad line. A caller reading line by line must
    // compare the message with "EOF" to tell a normal end from an error.
    EXPECT_EQ(eof.rc, -1);
    EXPECT_EQ(eof.message, "EOF");
}

TEST(AsciiImport, TypeTables)
{
    // Names match in any case, and the code depends on the dimension too: PN3 is 2 in dimension 3
    // but 103 in dimension 1. PN4 is refused in dimensions 1 and 2.
    EXPECT_EQ(get_import_presstype("pgz8p", 3), 119);
    EXPECT_EQ(get_import_presstype("PN3", 3), 2);
    EXPECT_EQ(get_import_presstype("PN3", 1), 103);
    EXPECT_EQ(get_import_presstype("PN4", 2), -1);
    EXPECT_EQ(get_import_presstype("PN4", 1), -1);
    EXPECT_EQ(get_import_loadtype("lgmz2"), 17);
    // A known name with more characters behind it must be refused, so matching on the first
    // characters would not do.
    EXPECT_EQ(get_import_loadtype("LGMZ2XXXXXXXXXXXXXXXXXXXXXXXXX"), -1);
    // This returns a status, 0 for accepted and -1 for refused, not a type code like the two
    // lookups above.
    EXPECT_EQ(check_import_eltype("axsol3", 1), 0);
    EXPECT_EQ(check_import_eltype("3DBEAM", 2), -1);
    EXPECT_EQ(check_import_eltype("2DPN4", 2), 0);
    EXPECT_EQ(check_import_eltype("HSURF8", 7), 0);
    EXPECT_EQ(num_propvals_from_eltype("3DSPROT", 2), 17);
    EXPECT_EQ(num_propvals_from_eltype("2DPSO4", 2), 4);
    EXPECT_EQ(num_propvals_from_eltype("3DSOL8", 1), 6);
    // Here 0 and 1 mean no and yes, the reverse of the status convention of check_import_eltype.
    EXPECT_EQ(has_material_props("SURF4"), 0);
    EXPECT_EQ(has_material_props("SURF8"), 1);
}

TEST(AsciiImport, DisplacementTable)
{
    const std::string d1 = header("TRAVO_ASCII_DISPLACEMENTS", 1);
    std::int32_t highest = -1;
    {
        TextBlock tb("# mode\n" + d1 + "7\t1\t2\t3\n9\t4\t5\t6\n7\t-1\t-2\n");
        // The table is indexed by node number, so its size is the highest node plus one: nodes 7
        // and 9 give 10 entries. The arguments 2 and 100 are the fewest values a line may have and
        // the highest node to store.
        auto t = parse_ascii_displacements(tb.block, tb.used, 2, 100, &highest);
        ASSERT_EQ(t.size(), 10u) << import_error_text;
        EXPECT_EQ(highest, 9);
        EXPECT_EQ(import_error_flag, 0);
        // Nodes the file does not mention, and the unused entry 0, must read as zero displacement.
        for (int n = 0; n <= 9; ++n)
            if (n != 7 && n != 9) {
                EXPECT_EQ(t[n], (std::array<double, 3>{0, 0, 0})) << n;
            }
        EXPECT_EQ(t[7], (std::array<double, 3>{-1, -2, 3}));   // later line, third component kept
        EXPECT_EQ(t[9], (std::array<double, 3>{4, 5, 6}));
    }
    {
        // nodes far above the job's highest node are not stored, and cost nothing
        TextBlock tb(d1 + "2000000000\t1\t2\t3\n3\t1\t1\t1\n");
        // With a limit of 5 the table has 6 entries although the highest node stored is 3. The
        // reported highest node is the file's 2000000000 cut down to the limit, not the last node
        // stored.
        auto t = parse_ascii_displacements(tb.block, tb.used, 3, 5, &highest);
        ASSERT_EQ(t.size(), 6u) << import_error_text;
        EXPECT_EQ(highest, 5);
        EXPECT_EQ(t[3], (std::array<double, 3>{1, 1, 1}));
    }
    struct Case {
        const char *name;
        std::string text;
        int min_values;
        std::string message;
    };
    // The minimum counts displacement values without the node number, so "1 1 2" has two and fails
    // a minimum of 3. A bad node number is reported with the fields joined by blanks, while a bad
    // value quotes the line with its tabs.
    const Case cases[] = {
        {"two values, minimum 3", d1 + "1\t1\t2\n", 3, "wrong data line in DISPLACEMENT-File"},
        {"no data lines", d1, 2, "no data lines in DISPLACEMENT-File"},
        {"bad first field", d1 + "x\t1\t2\n", 2, "wrong data line (x 1 2) in DISPLACEMENTS-File"},
        {"negative node", d1 + "-3\t1\t2\n", 2, "wrong data line (-3 1 2) in DISPLACEMENTS-File"},
        {"bad value", d1 + "1\t1\tz\n", 2, "wrong displacement2 in line (1\t1\tz) of DISPLACEMENTS-File"},
        {"header", "TRAVO_ASCII_COOR\nVERSION=2\nEXCELSTYLE=1\n1\t0\t0\n", 2,
         "wrong header line 1 (TRAVO_ASCII_COOR) in DISPLACEMENTS-File"},
    };
    for (const auto &c : cases) {
        TextBlock tb(c.text);
        auto t = parse_ascii_displacements(tb.block, tb.used, c.min_values, 100, &highest);
        // One bad line discards the whole table. The reason is left in the shared
        // import_error_flag and import_error_text, which the next parse overwrites, so they must
        // be read before another call.
        EXPECT_TRUE(t.empty()) << c.name;
        EXPECT_EQ(import_error_flag, 1) << c.name;
        EXPECT_EQ(import_error_text, c.message) << c.name;
    }
    // with a minimum of 2 the two-value line is accepted, the third component 0
    TextBlock tb(d1 + "1\t1\t2\n");
    // Runs straight after a refused file, so it also shows that an error flag left at 1 does not
    // block the next parse.
    auto t = parse_ascii_displacements(tb.block, tb.used, 2, 100, &highest);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1], (std::array<double, 3>{1, 2, 0}));
}

TEST(AsciiImport, ModeShapeNumbers)
{
    struct Case {
        double value;
        int comma;
        const char *text;
    };
    // Every result is 17 characters wide: a sign or blank, one digit, the decimal sign, ten
    // decimals and a two-digit exponent. 1234.5 becomes 1.2345000000E+03. As -3e-150 would need
    // three exponent digits, it is written as zero without its minus sign, while 1e-99 still fits
    // and is kept.
    const Case cases[] = {
        {1234.5, 1, " 1,2345000000E+03"},  {1234.5, 0, " 1.2345000000E+03"}, {-3e-150, 0, " 0.0000000000E+00"},
        {-3e-150, 1, " 0,0000000000E+00"}, {0.0, 0, " 0.0000000000E+00"},  {-2.5e-7, 1, "-2,5000000000E-07"},
        {9.99e99, 0, " 9.9900000000E+99"}, {1e-99, 0, " 1.0000000000E-99"},
    };
    for (const auto &c : cases) {
        std::string s;
        make_doubleformat_excel(c.value, s, c.comma);
        EXPECT_EQ(s, c.text) << c.value;
    }
    std::string s;
    EXPECT_EQ(stop_message([&] { make_doubleformat_excel(2e150, s, 0); }),
              "number too large 'make_doubleformat_excel'");
    // 1e100 is the first power of ten whose exponent needs three digits. Large values stop the
    // run, unlike tiny ones, which turn into zero.
    EXPECT_EQ(stop_message([&] { make_doubleformat_excel(1e100, s, 0); }),
              "number too large 'make_doubleformat_excel'");
    // A NaN compares false with every limit, so a size check alone would let it through; it has
    // its own message.
    EXPECT_EQ(stop_message([&] { make_doubleformat_excel(0.0 / 0.0, s, 0); }),
              "incorrect format 'make_doubleformat_excel'");
}
