// SecondOrderInfo.txt: number lists, imperfection files and factors, valid
// files in both languages with continuation lines, and every refusal with
// its message and block number.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "solver/frame/second_order_info.h"
#include "support/text_block.h"

namespace {
// Writes one complete block. The default values form a valid block, so a test changes only the
// field it is about and a refusal can be traced to that field.
struct Block {
    std::string lc = "1", files = "", factors = "1", steps = "10", eps = "0.001";
    std::string init = "init", pre = "pre", post = "post", end = "end", groups = "", info = "";
    bool english = false;
    std::string text() const
    {
        // Key names by row, with German in column 0 and English in column 1. The rows are in the
        // order in which the keys appear in the text.
        const char *k[11][2] = {{"LASTFAELLE=", "LOADCASES="},
                                {"IMPERFEKTIONSDATEI=", "IMPERFECTIONFILE="},
                                {"IMPERFEKTIONSFAKTOR=", "IMPERFECTIONFACTOR="},
                                {"MAXSCHRITTE=", "MAXSTEPS="},
                                {"EPSILON=", "EPSILON="},
                                {"PROGRAMM_INIT=", "PROGRAM_INIT="},
                                {"PROGRAMM_PRE=", "PROGRAM_PRE="},
                                {"PROGRAMM_POST=", "PROGRAM_POST="},
                                {"PROGRAMM_END=", "PROGRAM_END="},
                                {"AUSNAHMEGRUPPEN=", "EXCEPTIONGROUPS="},
                                {"ZUSATZINFO=", "ADDINFO="}};
        // Must stay in the same order as the key table, because one index picks both the key and
        // its value.
        const std::string *v[11] = {&lc, &files, &factors, &steps, &eps, &init, &pre, &post, &end, &groups, &info};
        std::string s;
        // A blank goes between key and value. It is the leading blank that ValidFiles expects in
        // the groups and info texts, which are stored as the raw rest of the line.
        for (int i = 0; i < 11; ++i)
            s += std::string(k[i][english ? 1 : 0]) + " " + *v[i] + "\n";
        return s;
    }
};

// Sets the two entries that the tests vary: 7 for the number of load cases and 52 for the number
// of groups. They are the upper bounds for the numbers in a block.
GLV job_glv(int load_cases, int groups)
{
    GLV g;
    g[7] = load_cases;
    g[52] = groups;
    return g;
}

int parse(const std::string &text, const GLV &glv, SecondOrderInfoHolder &holder, std::string &message)
{
    TextBlock tb(text, 1);
    return parse_second_order_info(tb.block, tb.used, glv, holder, message);
}

// Returns the message of a refused text. The default job has 8 load cases and 3 groups, which is
// where the 8 in "Wrong loadcase number >8" comes from.
std::string failure(const std::string &text, const GLV &glv = job_glv(8, 3))
{
    SecondOrderInfoHolder holder;
    std::string message;
    int rc = parse(text, glv, holder, message);
    // A refusal must leave no records behind, so a caller cannot go on with half a file. For an
    // accepted text this line checks nothing.
    EXPECT_TRUE(rc == -1 ? holder.records.empty() : true);
    // Only -1 counts as a refusal. The marker in brackets cannot be mistaken for a message of the
    // parser.
    return rc == -1 ? message : "<accepted>";
}
} // namespace

TEST(SecondOrderInfo, NumberLists)
{
    struct Case {
        const char *text;
        std::vector<std::int32_t> numbers;   // empty: invalid or out of bounds
    };
    // Order and repeats are kept, so "4 , 2-2 ,4" gives 4, 2, 4. A falling range adds nothing but
    // does not spoil the list: "5-3,1" still gives 1. One number outside 1 to 8 empties the whole
    // result, and for "1-2000000000" this has to be noticed without building two thousand million
    // numbers first.
    const Case cases[] = {
        {"1-3,7", {1, 2, 3, 7}},  {" 4 , 2-2 ,4", {4, 2, 4}}, {"5-3", {}},   {"5-3,1", {1}},
        {"2,,4", {}},             {"", {}},                   {"1x", {}},    {"1-", {}},
        {"3 - 5", {3, 4, 5}},     {"1-2000000000", {}},       {"0", {}},     {"9", {}},
        {"1,2,8", {1, 2, 8}},     {"+2", {2}},                {"1.5", {}},
    };
    for (const auto &c : cases) {
        // Starts at a value that no list can give, so the check below also proves that the count
        // is written for invalid lists.
        std::int32_t count = -1;
        auto numbers = extract_beamlong(c.text, count, 1, 8);
        EXPECT_EQ(numbers, c.numbers) << "[" << c.text << "]";
        EXPECT_EQ(count, static_cast<std::int32_t>(c.numbers.size())) << "[" << c.text << "]";
    }
    std::vector<NumberListItem> items;
    // The limit is on characters, not on the value: the second text is 255 zeros and a 1, which is
    // just the number 1, and its 256 characters still pass.
    EXPECT_FALSE(split_number_list(std::string(257, '1').c_str(), items));
    EXPECT_TRUE(split_number_list((std::string(255, '0') + "1").c_str(), items));   // 256 characters
}

TEST(SecondOrderInfo, FilesAndFactors)
{
    std::vector<std::string> names;
    std::int32_t count = -1;
    // Blanks around names are dropped, and the closing semicolon opens a third, empty name, so the
    // count is 3. Names start at index 1 and entry 0 stays empty, which is why four strings are
    // expected.
    ASSERT_EQ(split_imperfection_files(" a.imp; b.imp ;", names, count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(names, (std::vector<std::string>{"", "a.imp", "b.imp", ""}));
    ASSERT_EQ(split_imperfection_files("  ", names, count), 0);
    EXPECT_EQ(count, 0);
    std::string many;
    // Builds 21 names with a semicolon between them, which is more than the list accepts.
    for (int i = 0; i < 21; ++i)
        many += (i ? ";" : "") + std::string("f");
    EXPECT_EQ(split_imperfection_files(many.c_str(), names, count), -1);

    std::vector<double> factors;
    // A single factor is used for every file, here both of them. As with the names, entry 0 is a
    // filler and the factors start at index 1.
    ASSERT_EQ(split_imperfection_factors("0.5", factors, 2), 0);
    EXPECT_EQ(factors, (std::vector<double>{0, 0.5, 0.5}));
    ASSERT_EQ(split_imperfection_factors("1; 2", factors, 2), 0);
    EXPECT_EQ(factors, (std::vector<double>{0, 1, 2}));
    // With no files the factor text is not looked at, so even a word passes. An English block in
    // ValidFiles relies on this.
    EXPECT_EQ(split_imperfection_factors("anything", factors, 0), 0);
    // Covers more factors than files, no factor at all, a decimal comma, a value that is not a
    // number, one that is too large and a bad second item.
    for (const char *bad : {"1;2;3", "", "0,5", "nan", "2e19", "1;x"})
        EXPECT_EQ(split_imperfection_factors(bad, factors, 2), -1) << bad;
}

TEST(SecondOrderInfo, ValidFiles)
{
    // comments only: no block, every record inactive
    SecondOrderInfoHolder holder;
    std::string message;
    ASSERT_EQ(parse("# nothing here\n   # still nothing\n", job_glv(5, 1), holder, message), 0);
    // One record more than there are load cases, so that a load case number can be used directly
    // as an index; record 0 belongs to no load case.
    ASSERT_EQ(holder.records.size(), 6u);
    for (const auto &r : holder.records)
        EXPECT_EQ(r.active, 0);

    Block german;
    german.lc = "1-3,7";
    german.files = "a.imp;b.imp";
    german.factors = "0.5";
    german.init = "Init.exe";
    german.groups = "1,3";
    german.info = "free text";
    Block english;
    english.english = true;
    // The backslash and plus at the end of the line continue the value on the next one, and the
    // text from "#" on is dropped. What remains is "4,5", so this block applies to load cases 4
    // and 5.
    english.lc = "4,\\+\n      5   # continued";
    english.factors = "not read without files";
    // Zero steps and the negative epsilon below are accepted values; a negative step count is
    // refused in the Refusals test.
    english.steps = "0";
    english.eps = "-1e-3";
    english.pre = "NULL";
    // Uses the holder that already has 6 records from the first parse; the 9 expected below show
    // that the old ones are replaced and not added to.
    ASSERT_EQ(parse("# two blocks\n" + german.text() + english.text(), job_glv(8, 3), holder, message), 0)
        << message;
    ASSERT_EQ(holder.records.size(), 9u);
    // Indexed by load case: 1, 2, 3 and 7 come from the German block, 4 and 5 from the English
    // one, and 6 and 8 are named in neither.
    const std::vector<int> active = {0, 1, 1, 1, 1, 1, 0, 1, 0};
    for (int lc = 0; lc <= 8; ++lc)
        EXPECT_EQ(holder.records[lc].active, active[lc]) << lc;
    // The last load case of the list "1-3,7", to show that the values of a block reach each load
    // case it names. Its single factor 0.5 also holds for the second file.
    const SecondOrderInfo &r = holder.records[7];
    EXPECT_EQ(r.file_count, 2);
    EXPECT_EQ(r.imperfection_files[2], "b.imp");
    EXPECT_EQ(r.imperfection_factors[2], 0.5);
    EXPECT_EQ(r.max_steps, 10);
    EXPECT_EQ(r.epsilon, 0.001);
    EXPECT_EQ(r.initial_program, "Init.exe");   // case kept
    EXPECT_EQ(r.final_program, "end");
    EXPECT_EQ(r.exception_groups, " 1,3");   // the rest of the line after the key
    EXPECT_EQ(r.additional_info, " free text");
    // Load case 5 stands on the continued line, so this record is filled only if the two lines
    // were joined.
    const SecondOrderInfo &e = holder.records[5];
    EXPECT_EQ(e.file_count, 0);
    EXPECT_EQ(e.max_steps, 0);
    EXPECT_EQ(e.epsilon, -1e-3);
    EXPECT_EQ(e.pre_program, "NULL");   // stored as written; the control decides
    EXPECT_EQ(e.exception_groups, "");
}

TEST(SecondOrderInfo, Refusals)
{
    // Applies one change to a valid block and returns its text. The parameter is auto because each
    // lambda has its own type.
    auto with = [](auto change) {
        Block b;
        change(b);
        return b.text();
    };
    struct Case {
        const char *name;
        std::string text;
        std::string message;
    };
    // Load case numbers are checked against the list and against earlier blocks: "2,1-3" meets 2
    // again inside the range, and "1,3" meets the 3 of the block before it, so that message names
    // block 2. For PROGRAMM_INIT, (1) means that the text ended and (2) that another key stood in
    // its place. The messages use the German key names here, as these blocks are German.
    const Case cases[] = {
        {"empty range", with([](Block &b) { b.lc = "5-3"; }), "Wrong value of LASTFAELLE in block 1"},
        {"empty item", with([](Block &b) { b.lc = "2,,4"; }), "Wrong value of LASTFAELLE in block 1"},
        {"huge range", with([](Block &b) { b.lc = "1-2000000000"; }), "Wrong loadcase number >8 in block 1"},
        {"huge negative range", with([](Block &b) { b.lc = "-2000000000-3"; }),
         "Wrong loadcase number <1 in block 1"},
        {"load case 0", with([](Block &b) { b.lc = "0"; }), "Wrong loadcase number <1 in block 1"},
        {"repeated in list", with([](Block &b) { b.lc = "2,1-3"; }), "loadcases 2 defined more than once in block 1"},
        {"too many files", with([](Block &b) { b.files = "a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;p;q;r;s;t;u"; }),
         "Wrong value of IMPERFEKTIONSDATEI in block 1"},
        {"file list too long", with([](Block &b) { b.files = std::string(1024, 'f'); }),
         "Wrong value of IMPERFEKTIONSDATEI in block 1"},
        {"three factors for two files", with([](Block &b) { b.files = "a;b"; b.factors = "1;2;3"; }),
         "Wrong or missing var. IMPERFEKTIONSFAKTOR in block 1"},
        {"decimal comma factor", with([](Block &b) { b.files = "a"; b.factors = "0,5"; }),
         "Wrong or missing var. IMPERFEKTIONSFAKTOR in block 1"},
        {"negative steps", with([](Block &b) { b.steps = "-1"; }), "Wrong value of MAXSCHRITTE in block 1"},
        {"steps with text", with([](Block &b) { b.steps = "3x"; }), "Wrong value of MAXSCHRITTE in block 1"},
        {"epsilon comma", with([](Block &b) { b.eps = "0,001"; }), "Wrong value of EPSILON in block 1"},
        {"epsilon nan", with([](Block &b) { b.eps = "nan"; }), "Wrong value of EPSILON in block 1"},
        {"epsilon too high", with([](Block &b) { b.eps = "2e19"; }), "Wrong value of EPSILON in block 1"},
        {"long program", with([](Block &b) { b.pre = std::string(1024, 'p'); }),
         "Wrong value of PROGRAMM_PRE in block 1"},
        {"group 0", with([](Block &b) { b.groups = "0"; }), "Wrong value of AUSNAHMEGRUPPEN in block 1"},
        {"group range too high", with([](Block &b) { b.groups = "1-2000000000"; }),
         "Wrong value of AUSNAHMEGRUPPEN in block 1"},
        {"groups too long", with([](Block &b) { b.groups = std::string(1024, '1'); }),
         "value of AUSNAHMEGRUPPEN in block 1 is too long"},
        {"info too long", with([](Block &b) { b.info = std::string(2048, 'i'); }),
         "Wrong value of ZUSATZINFO in block 1"},
        {"load case in two blocks", with([](Block &b) { b.lc = "3"; }) + with([](Block &b) { b.lc = "1,3"; }),
         "loadcases 3 defined more than once in block 2"},
        {"second block without LASTFAELLE", with([](Block &) {}) + "IMPERFEKTIONSDATEI= a\n",
         "Wrong or missing var. LASTFAELLE in block 2"},
        {"file ends before PROGRAMM_INIT", "LASTFAELLE=1\nIMPERFEKTIONSDATEI=\nIMPERFEKTIONSFAKTOR=1\n"
                                           "MAXSCHRITTE=1\nEPSILON=1\n",
         "Wrong (1) or missing var. PROGRAMM_INIT in block 1"},
        {"PROGRAMM_INIT key missing", "LASTFAELLE=1\nIMPERFEKTIONSDATEI=\nIMPERFEKTIONSFAKTOR=1\n"
                                      "MAXSCHRITTE=1\nEPSILON=1\nPROGRAM=init\n",
         "Wrong (2) or missing var. PROGRAMM_INIT in block 1"},
        {"keys are case-sensitive", "lastfaelle=1\n", "Wrong or missing var. LASTFAELLE in block 1"},
    };
    // Compares the whole message, so a refusal for a different reason or with the wrong block
    // number also fails.
    for (const auto &c : cases)
        EXPECT_EQ(failure(c.text), c.message) << c.name;
}
