// DynRespInfo.txt: the line parsers, valid files with German and English
// keys, mode 1, and every refusal with its message; the overwrite question
// with and without a console.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "solver/frame/dynresp_info.h"
#include "support/text_block.h"

namespace {
// Texts of DynRespInfo.txt are put together in memory from three sections, directions, spectra and
// load cases, and handed to the parser without a job folder. The helpers build valid sections, so
// a test can swap one for a damaged one and leave the rest intact. A refusal stops the run; the
// tests catch that stop and compare its whole text, or "<no stop>" if the parser returned. The
// overwrite question is tested apart, with temporary files standing in for the console through the
// global run_context.
const char *kPath = "job/input/DynRespInfo.txt";

// Builds one spectrum section. With the default count of -1 the header states the number of lines
// in values, one per newline; an explicit count lets header and data disagree, as 2 with a single
// line "0,1\n" does. The German and English forms also differ in the blanks around "=", so both
// spellings get parsed.
std::string spectrum(int d, bool english, const std::string &values, int count = -1)
{
    if (count < 0) {
        count = 0;
        for (char c : values)
            count += c == '\n';
    }
    std::string n = std::to_string(d);
    if (english)
        return "SPECTRUM_R" + n + "_NAME = Spectrum " + n + "\nSPECTRUM_R" + n + "_TYPE = 1\nSPECTRUM_R" + n +
               "_NUMVALUES = " + std::to_string(count) + "\n" + values;
    return "SPEKTRUM_R" + n + "_NAME = Spektrum " + n + "\nSPEKTRUM_R" + n + "_TYP=1\nSPEKTRUM_R" + n +
           "_NUMWERTE=" + std::to_string(count) + "\n" + values;
}

// The sections have to come in this order, behind a comment line that the parser must skip.
std::string file(const std::string &dirs, const std::string &spectra, const std::string &loadcases)
{
    return "# response spectrum\n" + dirs + spectra + loadcases;
}

// Directions 1 and 2 are set and 3 is left blank, which is allowed only because no later direction
// follows it. Blanks after the commas and a trailing comment belong to the test.
const std::string kDirs12 = "RICHTUNG1 = 1,0,0\nRICHTUNG2 = 0, 1, 0 # y\nRICHTUNG3 =\n";
// Meets the rules for a used spectrum: at least two pairs, the first at 0.0, then strictly rising.
const std::string kValues = "0.0,1.5\n0.5,2.0\n1.0,1.0\n";
// Must stay below kValues: objects at namespace scope in one source file are initialized in the
// order they are written.
const std::string kSpectra = spectrum(1, false, kValues) + spectrum(2, false, kValues) + spectrum(3, false, kValues);

// Entry 8 is the highest mode a load-case line may name; the other entries play no part in these
// tests.
GLV glv_modes(int modes)
{
    GLV g;
    g[8] = modes;
    return g;
}

// Returns the stop text or "<no stop>", and leaves the parsed values in rec for the caller to
// inspect.
std::string run(const std::string &text, int mode, DynRespInfoRecord &rec, int modes = 4)
{
    TextBlock tb(text);
    return stop_message([&] { parse_dynresp_info(tb.block, tb.used, kPath, glv_modes(modes), mode, rec); });
}

// Each refusal gets a fresh record, so nothing from one case reaches the next.
std::string failure(const std::string &text, int mode = 2)
{
    auto rec = std::make_unique<DynRespInfoRecord>();
    return run(text, mode, *rec);
}

// Stop texts end with the name of the reader, even though the tests call parse_dynresp_info
// directly.
std::string msg(const std::string &text)
{
    return text + " 'ReadDynrespInfo'";
}
} // namespace

TEST(DynRespInfo, LineParsers)
{
    struct SpectrumRow {
        const char *line;
        int rc;
        double t, v;
    };
    // Blanks around the numbers are accepted. Refused are a semicolon, a third number, a negative
    // first number, text before or after a number, an empty line, a number as large as 2e19 and
    // nan.
    const SpectrumRow spectra[] = {
        {"0.0,1.5", 0, 0.0, 1.5}, {" 2 , 3e-1 ", 0, 2.0, 0.3}, {"0.0;1.5", -1, 0, 0}, {"1,2,3", -1, 0, 0},
        {"-1,2", -1, 0, 0},       {"a1,2", -1, 0, 0},           {"", -1, 0, 0},        {"1,2x", -1, 0, 0},
        {"1,2e19", -1, 0, 0},     {"1,nan", -1, 0, 0},
    };
    for (const auto &c : spectra) {
        // No row expects -7, so a parser that reports success without setting an output fails the
        // comparison.
        double t = -7, v = -7;
        EXPECT_EQ(parse_spectrum_line(c.line, &t, &v), c.rc) << c.line;
        if (c.rc == 0) {
            EXPECT_EQ(t, c.t) << c.line;
            EXPECT_EQ(v, c.v) << c.line;
        }
    }
    struct Lc {
        const char *line;
        int rc, lc, dir, mode;
    };
    // Letter case and blanks do not matter. Load case, direction and mode count from 1, and the
    // direction ends at 3, so L0, R4 and MODE0 are refused, as are a missing comma, a doubled "=",
    // a fraction and trailing text.
    const Lc loadcases[] = {
        {"L4=R1,MODE2", 0, 4, 1, 2}, {"l3 = r2 , mode1", 0, 3, 2, 1}, {"L3=R2,MODE0", -1, 0, 0, 0},
        {"L3=R4,MODE1", -1, 0, 0, 0}, {"L0=R1,MODE1", -1, 0, 0, 0},   {"L3=R2MODE1", -1, 0, 0, 0},
        {"L3==R2,MODE1", -1, 0, 0, 0}, {"X3=R2,MODE1", -1, 0, 0, 0},  {"L3=R2,MODE1x", -1, 0, 0, 0},
        {"L3=R2,1", -1, 0, 0, 0},     {"L3.5=R2,MODE1", -1, 0, 0, 0},
    };
    for (const auto &c : loadcases) {
        std::int32_t lc = 0, dir = 0, mode = 0;
        EXPECT_EQ(parse_loadcase_line(c.line, &lc, &dir, &mode), c.rc) << c.line;
        if (c.rc == 0) {
            EXPECT_EQ(lc, c.lc);
            EXPECT_EQ(dir, c.dir);
            EXPECT_EQ(mode, c.mode);
        }
    }
    // Here, unlike in a load-case line, a repeated "=" is skipped together with the blanks and
    // tabs around it. The next two checks keep apart a key without a value, which gives an empty
    // string, and a different key, which gives a null pointer.
    EXPECT_STREQ(get_varfile_entry("RICHTUNG1 = \t= 1,0,0", "RICHTUNG1", "DIRECTION1"), "1,0,0");
    EXPECT_STREQ(get_varfile_entry("DIRECTION1=", "RICHTUNG1", "DIRECTION1"), "");
    EXPECT_EQ(get_varfile_entry("RICHTUNG2=1,0,0", "RICHTUNG1", "DIRECTION1"), nullptr);
}

TEST(DynRespInfo, ValidFiles)
{
    auto rec = std::make_unique<DynRespInfoRecord>();
    // Mode 4 equals the limit and still passes. A blank between "mode" and its number is accepted,
    // and the end line works in lower case; whatever follows it is not parsed.
    ASSERT_EQ(run(file(kDirs12, kSpectra, "L1=R1,MODE1\nl2 = r2 , mode 4\nL7=R1,MODE3\nende_l\nignored\n"), 2, *rec),
              "<no stop>");
    EXPECT_EQ(rec->direction_count, 2);
    // Directions count from 1 but their components from 0, so [2][1] is the middle number of "0,
    // 1, 0".
    EXPECT_EQ(rec->direction[2][1], 1.0);
    // 1e20 marks a direction that was left blank.
    EXPECT_EQ(rec->direction[3][0], 1e20);
    EXPECT_EQ(rec->spectrum[1].defined, 1);
    EXPECT_EQ(rec->spectrum[1].name, "Spektrum 1");
    EXPECT_EQ(rec->spectrum[2].value_count, 3);
    // Value pairs count from 1: period[2] comes from the second line "0.5,2.0", and value[3] from
    // the third, "1.0,1.0".
    EXPECT_EQ(rec->spectrum[2].period[2], 0.5);
    EXPECT_EQ(rec->spectrum[2].value[3], 1.0);
    ASSERT_EQ(rec->loadcase_count, 3);
    // Load cases are stored by their position in the file and not by their number, so entry 3
    // holds load case 7.
    EXPECT_EQ(rec->loadcase[2].load_case, 2);
    EXPECT_EQ(rec->loadcase[2].direction, 2);
    EXPECT_EQ(rec->loadcase[2].mode, 4);
    EXPECT_EQ(rec->loadcase[3].load_case, 7);

    // English keys, CR LF, one direction; a byte-order mark in front
    rec = std::make_unique<DynRespInfoRecord>();
    // The byte-order mark is a literal of its own because a hex escape takes in all hex digits
    // that follow: joined to the text, "\xBF" would swallow the D of DIRECTION1.
    std::string english = "\xEF\xBB\xBF" "DIRECTION1=0,0,1\r\nDIRECTION2=\r\nDIRECTION3=\r\n" +
                          spectrum(1, true, "0,2\r\n1,1\r\n") + spectrum(2, true, "0,1\r\n") +
                          spectrum(3, true, "0,1\r\n") + "L5=R1,MODE1\r\nEND_L\r\n";
    // Spectra 2 and 3 hold a single pair each and still pass, since only direction 1 is in use.
    ASSERT_EQ(run(english, 2, *rec), "<no stop>");
    EXPECT_EQ(rec->direction_count, 1);
    EXPECT_EQ(rec->spectrum[1].name, "Spectrum 1");
    EXPECT_EQ(rec->loadcase[1].load_case, 5);

    // mode 1 stops after the directions, whatever follows
    rec = std::make_unique<DynRespInfoRecord>();
    // The garbage stands where the first spectrum name is due, so a full read in mode 2 would stop
    // there.
    ASSERT_EQ(run(kDirs12 + "garbage\n", 1, *rec), "<no stop>");
    EXPECT_EQ(rec->direction_count, 2);
}

TEST(DynRespInfo, Refusals)
{
    const std::string p = kPath;
    // The shortest valid load-case section, added so that a case fails for its own defect and not
    // for a missing end.
    const std::string lc = "L1=R1,MODE1\nENDE_L\n";
    struct Case {
        const char *name;
        std::string text;
        std::string message;
    };
    // The parser stops at the first defect, so a text need only be valid up to that point.
    // "0,5,0,0" fails because decimal commas split it into four numbers. Repeated load cases are
    // listed once each in rising order: 5,2,5,2,2,9 gives "2,5", and 9 is left out because it
    // occurs once.
    const Case cases[] = {
        {"no direction line", "", msg("cannot find variable 'RICHTUNG1' in file '" + p + "'")},
        {"gap in directions", "RICHTUNG1=1,0,0\nRICHTUNG2=\nRICHTUNG3=0,0,1\n" + kSpectra + lc,
         msg("wrong value for 'RICHTUNG3' in file '" + p + "'")},
        {"one comma", "RICHTUNG1=1,0\nRICHTUNG2=\nRICHTUNG3=\n",
         msg("invalid value for variable 'RICHTUNG1' in file '" + p + "'")},
        {"decimal commas", "RICHTUNG1=0,5,0,0\nRICHTUNG2=\nRICHTUNG3=\n",
         msg("invalid value for variable 'RICHTUNG1' in file '" + p + "'")},
        {"direction text", "RICHTUNG1=1,0,0x\nRICHTUNG2=\nRICHTUNG3=\n",
         msg("invalid value for variable 'RICHTUNG1' in file '" + p + "'")},
        {"direction nan", "RICHTUNG1=1,nan,0\nRICHTUNG2=\nRICHTUNG3=\n",
         msg("invalid value for variable 'RICHTUNG1' in file '" + p + "'")},
        {"missing spectrum", file(kDirs12, "", lc),
         msg("cannot find variable 'SPEKTRUM_R1_NAME' in file '" + p + "'")},
        {"type 2", file(kDirs12, "SPEKTRUM_R1_NAME=a\nSPEKTRUM_R1_TYP=2\n", lc),
         msg("wrong value for variable 'SPEKTRUM_R1_TYP' in file '" + p + "'")},
        {"no type", file(kDirs12, "SPEKTRUM_R1_NAME=a\nSPEKTRUM_R1_NUMWERTE=2\n", lc),
         msg("cannot find variable 'SPEKTRUM_R1_TYP' in file '" + p + "'")},
        {"501 values", file(kDirs12, spectrum(1, false, "", 501), lc),
         msg("value too high for variable 'SPEKTRUM_R1_NUMWERTE' in file '" + p + "'")},
        {"0 values", file(kDirs12, spectrum(1, false, "", 0), lc),
         msg("wrong value for variable 'SPEKTRUM_R1_NUMWERTE' in file '" + p + "'")},
        {"count with text", file(kDirs12, "SPEKTRUM_R1_NAME=a\nSPEKTRUM_R1_TYP=1\nSPEKTRUM_R1_NUMWERTE=2x\n", lc),
         msg("wrong value for variable 'SPEKTRUM_R1_NUMWERTE' in file '" + p + "'")},
        {"short spectrum", file(kDirs12, spectrum(1, false, "0,1\n", 2), ""),
         msg("not enough values for SPECTRUM_R1 in file '" + p + "'")},
        {"bad value line", file(kDirs12, spectrum(1, false, "0,1\n1;2\n"), lc),
         msg("invalid value-line 2 for SPECTRUM_R1 in file '" + p + "'")},
        {"one value", file(kDirs12, spectrum(1, false, "0,1\n") + spectrum(2, false, kValues) +
                                        spectrum(3, false, kValues), lc),
         msg("too less values for SPECTRUM_R1 in file '" + p + "'")},
        {"T from 0.5", file(kDirs12, spectrum(1, false, "0.5,1\n1,1\n") + spectrum(2, false, kValues) +
                                         spectrum(3, false, kValues), lc),
         msg("T must begin with 0.0 seconds for SPECTRUM_R1 in file '" + p + "'")},
        {"T unsorted", file(kDirs12, spectrum(1, false, kValues) + spectrum(2, false, "0,1\n1,1\n1,2\n") +
                                         spectrum(3, false, kValues), lc),
         msg("T must be sorted in increasing order for SPECTRUM_R2 in file '" + p + "'")},
        {"no end line", file(kDirs12, kSpectra, "L1=R1,MODE1\n"),
         msg("missing data (after loadcases) in file '" + p + "'")},
        {"bad load-case line", file(kDirs12, kSpectra, "L1=R1,MODE0\nENDE_L\n"),
         msg("invalid value-line 'L1=R1,MODE0' for loadcases in file '" + p + "'")},
        {"no load case", file(kDirs12, kSpectra, "END_L\n"), msg("no valid loadcases defined in file '" + p + "'")},
        {"direction 3 unused", file(kDirs12, kSpectra, "L1=R3,MODE1\nENDE_L\n"),
         msg("direction 3 cannot be used for loadcases in file '" + p + "':\n")},
        {"mode above GLV 8", file(kDirs12, kSpectra, "L1=R1,MODE5\nENDE_L\n"),
         msg("modes > 4 not possible for loadcases in file '" + p + "':\n")},
        {"load case 4 twice", file(kDirs12, kSpectra, "L4=R1,MODE1\nL4=R2,MODE1\nENDE_L\n"),
         msg("the following loadcase(s) are defined more than once in file '" + p + "':\n4")},
        {"2 and 5 twice", file(kDirs12, kSpectra, "L5=R1,MODE1\nL2=R1,MODE1\nL5=R1,MODE2\nL2=R2,MODE1\nL2=R1,MODE3\n"
                                                  "L9=R1,MODE1\nENDE_L\n"),
         msg("the following loadcase(s) are defined more than once in file '" + p + "':\n2,5")},
        {"long name", file(kDirs12, "SPEKTRUM_R1_NAME=" + std::string(200, 'n') + "\n", lc),
         msg("value too long for variable 'SPEKTRUM_R1_NAME' in file '" + p + "'")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failure(c.text), c.message) << c.name;

    // at most 300 load-case lines; a huge load-case number costs nothing
    std::string many;
    for (int i = 1; i <= 300; ++i)
        many += "L" + std::to_string(i == 300 ? 2000000000 : i) + "=R1,MODE1\n";
    auto rec = std::make_unique<DynRespInfoRecord>();
    EXPECT_EQ(run(file(kDirs12, kSpectra, many + "ENDE_L\n"), 2, *rec), "<no stop>");
    EXPECT_EQ(rec->loadcase[300].load_case, 2000000000);
    // 301 is a new number, so the line count is the only reason to refuse.
    EXPECT_EQ(failure(file(kDirs12, kSpectra, many + "L301=R1,MODE1\nENDE_L\n")),
              msg("more than 300 loadcase lines in file '" + p + "'"));
}

TEST(DynRespInfo, OverwriteQuestion)
{
    const std::string stopped = msg("overwriting of existing loadcases not confirmed");
    std::FILE *out = std::tmpfile();
    // The destructor also runs when an ASSERT below leaves the test early, so run_context does not
    // keep pointers to these local streams for later tests.
    struct Restore {
        ~Restore()
        {
            run_context.console_out = nullptr;
            run_context.console_in = nullptr;
        }
    } restore;
    // Leading blanks are skipped, and both "Yes" and the German "j" agree. An empty input, which
    // is end of file at once, and a bare newline both count as No.
    const std::pair<const char *, bool> answers[] = {{"Yes\n", true}, {"  j\n", true}, {"no\n", false},
                                                    {"", false}, {"\n", false}};
    for (const auto &[answer, yes] : answers) {
        std::FILE *in = std::tmpfile();
        std::fputs(answer, in);
        // C requires repositioning between writing and reading the same stream; here it also takes
        // the reader back to the start of the answer.
        std::rewind(in);
        run_context.console_out = out;
        run_context.console_in = in;
        EXPECT_EQ(stop_message([] { confirm_dynresp_overwrite(kPath, {2, 5}); }), yes ? "<no stop>" : stopped)
            << "[" << answer << "]";
        std::fclose(in);
    }
    // the question shown on the console
    std::rewind(out);
    // The output holds all five questions in a row. fgets stops at the first newline, so only the
    // heading of the first one is compared.
    char buf[300] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, out), nullptr);
    EXPECT_EQ(std::string(buf), "Kontrolle: the following loadcase(s) defined in file '" + std::string(kPath) +
                                    "' will overwrite existing ones:\n");
    std::fclose(out);

    // no console: No, and the log says so
    const std::string log_path = ::testing::TempDir() + "dynresp_question_log.txt";
    // Both streams have been closed by now, so the pointers must be cleared before the next
    // question; null is also what makes the code take the path without a console.
    run_context.console_out = nullptr;
    run_context.console_in = nullptr;
    run_context.log_file = std::fopen(log_path.c_str(), "w");
    EXPECT_EQ(stop_message([] { confirm_dynresp_overwrite(kPath, {3}); }), stopped);
    // The close also flushes the text, so the log can be opened again and read in full below.
    EXPECT_EQ(run_context.log_file, nullptr);   // closed by the error exit
    std::FILE *log = std::fopen(log_path.c_str(), "r");
    // Reads up to 4096 bytes, then shrinks the string to what fread delivered, so the searches see
    // no padding.
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), log));
    std::fclose(log);
    std::remove(log_path.c_str());
    EXPECT_NE(text.find("will overwrite existing ones:\n3\n\nContinue ?\nno console to answer: No assumed\n"),
              std::string::npos) << text;
    // The log has to hold the final stop message as well as the question and its assumed answer.
    EXPECT_NE(text.find(stopped), std::string::npos) << text;
    // nothing to overwrite: no question
    EXPECT_EQ(stop_message([] { confirm_dynresp_overwrite(kPath, {}); }), "<no stop>");
}
