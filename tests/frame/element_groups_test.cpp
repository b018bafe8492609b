// Element groups, keyword tables and property values in every storage mode,
// the limits of a row and of a type name, and the damaged-file messages.
#include "model_fixture.h"

#include <cmath>

#include "solver/frame/element_groups.h"

namespace {

// Adds no members of its own: the tests work on what ModelFixture supplies. use_model writes a
// TestModel in the chosen storage mode and returns the version number that the readers then take,
// so it has to run before a reader does, and the readers find the data through job.
struct ElementGroups : ModelFixture {};

// Two groups: 3DBEAM rows of 7 values (node 40000 needs unsigned 16-bit in
// version 2) and 2DTRUSS rows of 3 values only; keyword tables and values.
TestModel two_groups()
{
    TestModel m;
    // Node numbers serve directly as indices, with slot 0 as padding, so node 40000 needs 40001
    // entries.
    m.coords.assign(40001, NodeTriple{0.0, 0.0, 0.0});
    // After the type name come the values per element, the layout number and two further header
    // words, then the rows. 40000 lies above 32767 but below 65536: a signed 16-bit read would
    // return -25536 instead.
    ModelGroup beam{"3DBEAM", 7, 3002, 11, 12, {{1, 2, 1, 0, 2, 3, 40000}, {1, 2, 2, 1, 3, 0, 1}}};
    ModelGroup truss{"2DTRUSS", 3, 2001, 0, 0, {{1, 1, 5}}};
    m.groups = {beam, truss};
    // Tables count from 1, hence the empty entry in front. The last argument is the 0-based
    // position of the keyword's first value in the value array.
    m.idx1 = {KeywordEntry{}, keyword("3DBEAM", "STEEL", 0)};
    // IPE100 starts at gp[0] and BAR at gp[6], the seventh and last value. EMPTY carries -1, the
    // mark for a keyword without values.
    m.idx2 = {KeywordEntry{}, keyword("2DTRUSS", "BAR", 6), keyword("3DBEAM", "IPE100", 0),
              keyword("3DBEAM", "EMPTY", -1)};
    m.mp = {2.1e11, 0.3, 7850.0, 1.2e-5, 0.0, 0.0};
    m.gp = {1e-3, 2e-6, 3e-6, 4e-6, 0.8, 0.9, 5e-4};
    return m;
}

} // namespace

TEST_F(ElementGroups, EveryKindInEveryMode)
{
    const TestModel m = two_groups();
    for (Mode mode : {Mode::inline_block, Mode::v2, Mode::v3}) {
        SCOPED_TRACE(mode_name(mode));
        const std::int32_t version = use_model(mode, m);
        const char *j = job.c_str();

        // One header serves both reads below, so the second read must replace what the first left
        // in it.
        GroupHeader h;
        const std::vector<ElementRow> beams = read_group(j, 1, h, version);
        EXPECT_EQ(h.eltype, "3DBEAM");
        EXPECT_EQ(h.element_count, 2);
        EXPECT_EQ(h.values_per_element, 7);
        EXPECT_EQ(h.layout, 3002);
        EXPECT_EQ(h.header4, 11);
        EXPECT_EQ(h.header5, 12);
        // Two elements give three rows, because row 0 is padding. This has to be an ASSERT: the
        // next lines index rows 1 and 2.
        ASSERT_EQ(beams.size(), 3u);
        // Place 0 of a row stays 0 as well, so the seven stored values sit in places 1 to 7.
        EXPECT_EQ(beams[1], (ElementRow{0, 1, 2, 1, 0, 2, 3, 40000}));
        EXPECT_EQ(beams[2], (ElementRow{0, 1, 2, 2, 1, 3, 0, 1}));

        const std::vector<ElementRow> bars = read_group(j, 2, h, version);
        EXPECT_EQ(h.eltype, "2DTRUSS");
        EXPECT_EQ(bars[1], (ElementRow{0, 1, 1, 5}));   // places 4 to 25 stay 0

        std::int32_t count = 0;
        std::string name;
        // Fetches the name and the element count of a group without its rows. Both are set to
        // something else beforehand, so the expected values must come from this call.
        read_element_type(j, 2, count, name, version);
        EXPECT_EQ(name, "2DTRUSS");
        EXPECT_EQ(count, 1);

        const std::vector<KeywordEntry> idx2 = read_idx(j, "IDX2", 3, version);
        // Three keywords plus the empty slot 0.
        ASSERT_EQ(idx2.size(), 4u);
        EXPECT_STREQ(idx2[2].eltype, "3DBEAM");
        EXPECT_STREQ(idx2[2].keyword, "IPE100");
        EXPECT_EQ(idx2[3].position, -1);
        // The same table reduced to its positions, again with slot 0 in front. The -1 of EMPTY has
        // to come through as it is and must not be turned into a large unsigned number by the
        // narrower storage.
        EXPECT_EQ(read_prop_index(j, "IDX2", 3, version), (std::vector<std::int32_t>{0, 6, 0, -1}));
        EXPECT_EQ(read_prop_index(j, "IDX1", 1, version), (std::vector<std::int32_t>{0, 0}));
        // Value arrays have no padding slot: six values asked for give a vector of six. The
        // comparison is exact, so no mode may round a double.
        EXPECT_EQ(read_properties(j, "MP", 6, version), m.mp);
        EXPECT_EQ(read_properties(j, "GP", 7, version), m.gp);
    }
}

// A NaN or infinite property value stops the reader in every mode, naming
// its 0-based position (as the keyword tables count) and the file.
TEST_F(ElementGroups, NonFinitePropertyValuesStop)
{
    const Mode modes[] = {Mode::inline_block, Mode::v2, Mode::v3};
    // Runs parallel to modes. Version 3 goes through its own routine, and the message carries that
    // routine's name.
    const char *routines[] = {"read_properties", "read_properties", "ReadProperties"};
    for (int mi = 0; mi < 3; ++mi) {
        SCOPED_TRACE(mode_name(modes[mi]));
        TestModel m = two_groups();
        m.mp[2] = std::nan("");
        // HUGE_VAL is infinity here. Placed in the last of the seven values, it also shows that
        // the scan reaches the end of the array.
        m.gp[6] = -HUGE_VAL;
        const std::int32_t version = use_model(modes[mi], m);
        // An inline job has no file to name. Inline, the first message therefore reads "non-finite
        // value at position 2 in inline job 'read_properties'".
        const auto where = [&](const char *key) {
            return modes[mi] == Mode::inline_block ? std::string("inline job") : "file '" + input_path(key) + "'";
        };
        EXPECT_EQ(stop_message([&] { read_properties(job.c_str(), "MP", 6, version); }),
                  "non-finite value at position 2 in " + where("MP") + " '" + routines[mi] + "'");
        EXPECT_EQ(stop_message([&] { read_properties(job.c_str(), "GP", 7, version); }),
                  "non-finite value at position 6 in " + where("GP") + " '" + routines[mi] + "'");
    }
}

TEST_F(ElementGroups, NothingRequestedReadsNoFile)
{
    use_files(3, 1);   // an empty input folder
    // A count of 0 gives a wholly empty vector, without the usual slot 0. With no file in the
    // folder, an attempt to open one would end the test with a stop.
    EXPECT_TRUE(read_idx(job.c_str(), "IDX1", 0, 3).empty());
    EXPECT_TRUE(read_prop_index(job.c_str(), "IDX2", 0, 3).empty());
    EXPECT_TRUE(read_properties(job.c_str(), "GP", 0, 3).empty());
}

TEST_F(ElementGroups, RefusedGroupsAndTables)
{
    // A row has usable places 1 to 25, so 26 is the smallest count that no longer fits.
    ModelGroup wide{"3DSOL20", 26, 20001, 0, 0, {std::vector<std::int32_t>(26, 1)}};
    // Exactly 20 characters, which leaves no room for a terminating zero in 20 bytes. The two file
    // versions report it as a plain reading error; the inline job has a message of its own.
    ModelGroup long_name{"A_TYPE_NAME_OF_20_CH", 3, 2001, 0, 0, {{1, 1, 1}}};
    struct Case {
        const char *name;
        Mode mode;
        ModelGroup group;
        std::string message;   // %s: path of E1
    };
    const Case cases[] = {
        {"26 values, version 3", Mode::v3, wide, "Too many values per element in file '%s' 'ReadGroup'"},
        {"26 values, version 2", Mode::v2, wide, "Too many values per element in file '%s' 'read_group'"},
        {"26 values, inline", Mode::inline_block, wide, "too many values per element 'read_group'"},
        {"20-character name, version 3", Mode::v3, long_name, "Error reading file '%s' 'ReadGroup'"},
        {"20-character name, version 2", Mode::v2, long_name, "Error reading file '%s' 'read_group'"},
        {"20-character name, inline", Mode::inline_block, long_name, "element type name too long 'read_group'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestModel m;
        m.groups = {c.group};
        const std::int32_t version = use_model(c.mode, m);
        GroupHeader h;
        // with_input_path puts the path of E1 in place of %s. The inline messages hold no %s and
        // stay as they are.
        EXPECT_EQ(stop_message([&] { read_group(job.c_str(), 1, h, version); }), with_input_path(c.message, "E1"));
    }
}

TEST_F(ElementGroups, DamagedFiles)
{
    struct Case {
        const char *name;
        std::int32_t version;
        // May be empty, which means the model stays intact and the fault lies in the request, such
        // as a count that differs from the stored one.
        std::function<void(ModelFixture &)> damage;
        std::function<void(const char *)> read;
        std::string message;
        const char *key;
    };
    // Takes the version from run_context, which use_model has set by then, so the same lambda
    // serves the cases of both versions.
    const auto group1 = [](const char *j) {
        GroupHeader h;
        read_group(j, 1, h, run_context.data_version);
    };
    // Byte counts of a group file: version 3 has a 23-byte file header, 10 bytes, then five 4-byte
    // header words and 4 bytes per value; version 2 has 10 bytes, five 2-byte words and 2 bytes
    // per value. Group 1 holds 2 x 7 = 14 values, and both truncations leave 10 of them. Version 3
    // keyword tables store their count, so asking for 4 of 3 is a wrong number; version 2 stores
    // none and simply runs out of data.
    const Case cases[] = {
        {"short group, version 3", 3, [](ModelFixture &f) { truncate_file(f.input_path("E1"), 23 + 10 + 20 + 4 * 10); },
         group1, "Error reading file '%s' 'ReadGroup'", "E1"},
        {"short group, version 2", 2, [](ModelFixture &f) { truncate_file(f.input_path("E1"), 10 + 10 + 2 * 10); },
         group1, "Error reading file '%s' 'read_group'", "E1"},
        {"element count beyond the file", 3,
         [](ModelFixture &f) {
             auto b = read_file_bytes(f.input_path("E1"));
             // Only the low byte of the count 2 changes, as version 3 stores the low byte first.
             // The group then claims 255 x 7 values, or 7140 bytes, where 56 are present.
             b[23 + 10] = 0xFF;   // element count 255
             f.writer->add_file(f.input_path("E1"), 0, FileBody(3).raw(b), false);
         },
         group1, "Error reading file '%s' 'ReadGroup'", "E1"},
        {"elements without values", 3,
         [](ModelFixture &f) {
             auto b = read_file_bytes(f.input_path("E1"));
             // With 0 values per element the claimed data size is 0 however large the count is.
             // Comparing that size with the file would let it pass, and the reader would go on to
             // allocate INT32_MAX rows.
             const unsigned char header[8] = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};   // count INT32_MAX, 0 values
             std::copy(header, header + 8, b.begin() + 23 + 10);
             f.writer->add_file(f.input_path("E1"), 0, FileBody(3).raw(b), false);
         },
         group1, "Error reading file '%s' 'ReadGroup'", "E1"},
        {"IDX2 read as IDX1", 3,
         [](ModelFixture &f) { set_header_content_type(f.input_path("IDX1"), content_type::IDX2); },
         [](const char *j) { read_idx(j, "IDX1", 1, 3); }, "wrong content type in file '%s' 'ReadAndCheckFileHeader'",
         "IDX1"},
        {"fewer keyword entries", 3, nullptr, [](const char *j) { read_prop_index(j, "IDX2", 4, 3); },
         "Wrong number of indices in file '%s' 'ReadPropertyIndices'", "IDX2"},
        {"short keyword table, version 2", 2, nullptr, [](const char *j) { read_idx(j, "IDX2", 4, 2); },
         "Error reading file '%s' 'read_idx'", "IDX2"},
        {"keyword count beyond the file, version 2", 2, nullptr,
         [](const char *j) { read_prop_index(j, "IDX1", INT32_MAX, 2); }, "Error reading file '%s' 'read_prop_index'",
         "IDX1"},
        {"unterminated keyword", 3,
         [](ModelFixture &f) {
             auto b = read_file_bytes(f.input_path("IDX1"));
             // The first entry starts after the file header and the 4-byte count, with its keyword
             // in the second 10 bytes. Filling all ten removes the terminating zero.
             std::fill(b.begin() + 23 + 4 + 10, b.begin() + 23 + 4 + 20, 'K');
             f.writer->add_file(f.input_path("IDX1"), 0, FileBody(3).raw(b), false);
         },
         [](const char *j) { read_idx(j, "IDX1", 1, 3); }, "Error reading file '%s' 'ReadIDX'", "IDX1"},
        {"other value count", 3, nullptr, [](const char *j) { read_properties(j, "GP", 8, 3); },
         "Wrong number of entries in file '%s' 'ReadProperties'", "GP"},
        {"short values, version 2", 2, nullptr, [](const char *j) { read_properties(j, "MP", 7, 2); },
         "Error reading file '%s' 'read_properties'", "MP"},
        {"value count beyond the file, version 2", 2, nullptr,
         [](const char *j) { read_properties(j, "GP", INT32_MAX, 2); }, "Error reading file '%s' 'read_properties'",
         "GP"},
        {"unknown value array", 3, nullptr, [](const char *j) { ReadProperties(j, 3, "XP", 2); },
         "unexpected error 'ReadProperties'", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the files anew for every case, so damage done by one case does not reach the
        // next.
        use_model(c.version == 2 ? Mode::v2 : Mode::v3, two_groups());
        // Must come after the files are written and before they are read.
        if (c.damage)
            c.damage(*this);
        EXPECT_EQ(stop_message([&] { c.read(job.c_str()); }), with_input_path(c.message, c.key));
    }
}

TEST_F(ElementGroups, InlineRefusals)
{
    // The readers get version 3 below although the job is inline: the inline branch wins over the
    // version argument.
    use_model(Mode::inline_block, two_groups());
    // The block holds seven GP values, and a request for five is refused rather than cut short.
    EXPECT_EQ(stop_message([&] { read_properties(job.c_str(), "GP", 5, 3); }), "wrong number of entries 'read_properties'");
    // Just IDX1 and IDX2 are known tables. The next line checks that a bare prefix of those names
    // is not accepted either.
    EXPECT_EQ(stop_message([&] { read_idx(job.c_str(), "IDX3", 1, 3); }), "unexpected error 'read_idx'");
    EXPECT_EQ(stop_message([&] { read_prop_index(job.c_str(), "IDX", 1, 3); }), "unexpected error 'read_prop_index'");
}
