// Stress and element-force slot files: exact sizes, slots written out of
// order, header checks in both directions and the bounded type name.
#include "result_job_fixture.h"

#include <cstring>

#include "common/little_endian.h"
#include "common/memory.h"
#include "solver/frame/stress_files.h"

namespace {

class StressFiles : public ResultJob {
protected:
    // values[1..n] = base + i
    static std::vector<float> block(std::int32_t n, float base)
    {
        // One extra element keeps index 0 free. It stays 0.0, so a block can be compared as a
        // whole with what read() returns.
        std::vector<float> v(static_cast<std::size_t>(n) + 1, 0.0f);
        for (std::int32_t i = 1; i <= n; ++i)
            v[static_cast<std::size_t>(i)] = base + static_cast<float>(i);
        return v;
    }

    // The defaults describe the file most tests create: group 12, ten 3DSH4 elements, folder kind
    // 1. Only the slot k has to be given then. The nonlinear argument is always passed as 0.
    std::vector<float> read(std::int32_t k, const char *type = "3DSH4", std::int32_t group = 12,
                            std::int32_t elements = 10, std::int32_t folder = 1, std::int32_t one = 0)
    {
        // The version comes from run_context, so a test that changes it also changes what the
        // reader expects. The copy includes index 0, which makes it count + 1 long, and the
        // reader's array is released before returning.
        std::int32_t count = -1;
        float *v = ReadStresses(job(), run_context.data_version, group, type, elements, folder, 0, one, k, &count);
        std::vector<float> out(v, v + count + 1);
        private_free(v);
        return out;
    }
};

TEST_F(StressFiles, CreatedFileHasExactLayoutAndSize)
{
    // The last argument is the number of load case slots to reserve. All of them are laid out at
    // creation, so later writes fill slots in place and the file does not grow.
    ASSERT_EQ(InitStressFile(job(), 3, 12, "3DSH4", 10, 1, 0, 0, 4), 0);
    // header 23, name length 4, name 5, seven fields 28, body 4 x 10 x 85 x 4
    EXPECT_EQ(size_of("results/str12"), 13660u);
    const auto b = bytes_of("results/str12");
    EXPECT_EQ(std::memcmp(b.data(), "###TRAVO###", 11), 0);
    EXPECT_EQ(get_le_int32(&b[15]), 2001);
    EXPECT_EQ(get_le_int32(&b[23]), 5);
    EXPECT_EQ(std::string(b.begin() + 27, b.begin() + 32), "3DSH4");
    // In file order: group, elements, entries per element, reserved slots, single load case, save
    // type and the highest slot written. The last one starts at 0, since nothing has been written
    // yet.
    const std::int32_t fields[7] = {12, 10, 85, 4, 0, 1, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(get_le_int32(&b[32 + 4 * static_cast<std::size_t>(i)]), fields[i]) << "field " << i;
    // The body begins at 23 + 4 + 5 + 28 = 60. It must be zero because a slot that was skipped can
    // be read later and then gives these bytes.
    for (std::size_t i = 60; i < b.size(); ++i)
        ASSERT_EQ(b[i], 0) << "reserved body byte " << i;
}

TEST_F(StressFiles, SlotsWrittenOutOfOrderReadBackPerSlot)
{
    const std::int32_t n = 10 * 85;
    InitStressFile(job(), 3, 12, "3DSH4", 10, 1, 0, 0, 4);
    const auto third = block(n, 300.0f);
    // Slot 3 is filled first, which lifts the highest written slot from 0 straight to 3.
    ASSERT_EQ(WriteStresses(job(), 3, 12, "3DSH4", 10, 1, 0, 0, 3, n, third.data()), 0);

    EXPECT_EQ(read(3), third);
    EXPECT_EQ(read(2), std::vector<float>(n + 1, 0.0f));   // below the mark, never written
    // Slot 4 is reserved and lies within the file, but it is above the mark, so reading it stops
    // instead of returning zeros.
    EXPECT_EQ(stop_message([&] { read(4); }),
              "wrong HighestLoadcaseWritten (3) in file '" + file("results/str12") + "' 'ReadStresses'");

    const auto first = block(n, 100.0f);
    // Going back to slot 1 must neither lower the mark nor touch slot 3. If the mark fell to 1,
    // the stored slot 3 could no longer be read.
    WriteStresses(job(), 3, 12, "3DSH4", 10, 1, 0, 0, 1, n, first.data());
    EXPECT_EQ(get_le_int32(&bytes_of("results/str12")[56]), 3);   // the mark stays at 3
    EXPECT_EQ(read(1), first);
    EXPECT_EQ(read(3), third);
    EXPECT_EQ(size_of("results/str12"), 13660u);
}

TEST_F(StressFiles, SlotBeyondReservedBlocksLeavesFileUnchanged)
{
    InitStressFile(job(), 3, 12, "3DSH4", 10, 1, 0, 0, 4);
    // The whole file is kept, so the comparison at the end also catches a changed mark and not
    // only changed values.
    const auto before = bytes_of("results/str12");
    const auto v = block(850, 1.0f);
    EXPECT_EQ(stop_message([&] { WriteStresses(job(), 3, 12, "3DSH4", 10, 1, 0, 0, 5, 850, v.data()); }),
              "wrong MaxNumOfLoadcases (4) in file '" + file("results/str12") + "' 'WriteStresses'");
    // Slots count from 1, so 0 is a wrong call. It is reported as such, without a file name,
    // unlike slot 5, which is measured against the four slots in the file.
    EXPECT_EQ(stop_message([&] { WriteStresses(job(), 3, 12, "3DSH4", 10, 1, 0, 0, 0, 850, v.data()); }),
              "unexpected error, adapt function call 'WriteStresses'");
    EXPECT_EQ(bytes_of("results/str12"), before);
}

TEST_F(StressFiles, HeaderMismatchesGiveTheirMessages)
{
    InitStressFile(job(), 3, 12, "3DBEAM", 5, 2, 0, 2, 1);
    const std::string path = file("linbresults/loadcase2/str12");
    // A 3DBEAM element has 18 entries, so five elements need a block of 90 values.
    const auto v = block(90, 0.0f);
    WriteStresses(job(), 3, 12, "3DBEAM", 5, 2, 0, 2, 1, 90, v.data());

    struct Case {
        const char *type;
        std::int32_t elements;
        std::int32_t one;
        std::int32_t block;
        std::string message;   // without the routine name
    };
    // Each case breaks one thing only. The type comparison is case-sensitive and the message shows
    // the stored name. Six elements come with 6 x 18 = 108 values, so the block size fits and the
    // element count is what fails. 89 fits no five elements, and that message names no file.
    const Case cases[] = {
        {"3dbeam", 5, 2, 90, "wrong Element type (3DBEAM) in file '" + path + "'"},
        {"3DBEAM", 6, 2, 108, "wrong NumOfElements (5) in file '" + path + "'"},
        {"3DBEAM", 5, 2, 89, "wrong StressblockSizeNum (89)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(stop_message([&] { WriteStresses(job(), 3, 12, c.type, c.elements, 2, 0, c.one, 1, c.block, v.data()); }),
                  c.message + " 'WriteStresses'")
            << c.type << " " << c.elements;
    }
    EXPECT_EQ(stop_message([&] { read(1, "3dbeam", 12, 5, 2, 2); }),
              "wrong Element type (3DBEAM) in file '" + path + "' 'ReadStresses'");
    EXPECT_EQ(stop_message([&] { read(1, "3DBEAM", 12, 4, 2, 2); }),
              "wrong NumOfElements (5) in file '" + path + "' 'ReadStresses'");

    // Stored fields that differ from what the caller's view implies: patch them.
    auto patched = [&](std::size_t offset, std::int32_t value) {
        // Changes one field of the file as it is at that moment. Patches would add up, so the
        // original bytes are put back before each new one.
        auto b = bytes_of("linbresults/loadcase2/str12");
        put_le_int32(&b[offset], value);
        write_bytes("linbresults/loadcase2/str12", b);
    };
    const auto original = bytes_of("linbresults/loadcase2/str12");
    struct Patch {
        std::size_t offset;   // name "3DBEAM": fields start at 33
        std::int32_t value;
        std::string message;
    };
    // The fields start at 23 + 4 + 6 = 33 and are four bytes apart: group 33, elements 37, entries
    // 41, reserved slots 45, single load case 49, save type 53. A type name of another length
    // moves them all.
    const Patch patches[] = {
        {33, 13, "wrong Groupnumber (13) in file '" + path + "'"},
        {41, 17, "wrong EntriesPerElement (17) in file '" + path + "'"},
        {49, 1, "wrong OneLoadcase (1) in file '" + path + "'"},
        {53, 2, "wrong StressSaveType (2) in file '" + path + "'"},
    };
    // Reader and writer are run on the same damaged file and must give the same message, apart
    // from the routine name at its end.
    for (const Patch &p : patches) {
        write_bytes("linbresults/loadcase2/str12", original);
        patched(p.offset, p.value);
        EXPECT_EQ(stop_message([&] { read(1, "3DBEAM", 12, 5, 2, 2); }), p.message + " 'ReadStresses'");
        EXPECT_EQ(stop_message([&] { WriteStresses(job(), 3, 12, "3DBEAM", 5, 2, 0, 2, 1, 90, v.data()); }),
                  p.message + " 'WriteStresses'");
    }

    // The reader does not compare MaxNumOfLoadcases; the writer does.
    write_bytes("linbresults/loadcase2/str12", original);
    // With no reserved slots on record, slot 1 is still at or below the written mark, and that is
    // all the reader asks for.
    patched(45, 0);
    std::int32_t n = 0;
    float *r = ReadStresses(job(), 3, 12, "3DBEAM", 5, 2, 0, 2, 1, &n);
    EXPECT_EQ(n, 90);
    private_free(r);
    EXPECT_EQ(stop_message([&] { WriteStresses(job(), 3, 12, "3DBEAM", 5, 2, 0, 2, 1, 90, v.data()); }),
              "wrong MaxNumOfLoadcases (0) in file '" + path + "' 'WriteStresses'");

    // An element count the caller shares with the file but no file could hold.
    write_bytes("linbresults/loadcase2/str12", original);
    // Caller and file agree on the count, so the comparison passes. The block would need
    // 2147483647 x 18 x 4 bytes, about 154 GB, and the request must end as a read error.
    patched(37, 0x7FFFFFFF);
    EXPECT_EQ(stop_message([&] { read(1, "3DBEAM", 12, 0x7FFFFFFF, 2, 2); }),
              "Error reading file '" + path + "' 'ReadStresses'");

    // The file layer's header checks come first.
    write_bytes("linbresults/loadcase2/str12", original);
    // The file was written as version 3 and read() now passes 2. The stop comes from the header
    // routine, before any of the stress fields are compared.
    run_context.data_version = 2;
    EXPECT_EQ(stop_message([&] { read(1, "3DBEAM", 12, 5, 2, 2); }),
              "wrong DataVersion (3 instead of 2) in file '" + path + "' 'ReadAndCheckFileHeader'");
}

TEST_F(StressFiles, OverlongStoredTypeNameIsRefused)
{
    InitStressFile(job(), 3, 4, "3DTRUSS", 2, 1, 0, 0, 1);
    auto b = bytes_of("results/str4");
    // A damaged length far beyond the name field ...
    put_le_int32(&b[23], 100000);
    write_bytes("results/str4", b);
    const std::string expected = "cannot read string from file 'HandleEnterString'";
    EXPECT_EQ(stop_message([&] { read(1, "3DTRUSS", 4, 2); }), expected);

    // ... and a real name one character longer than the field.
    std::vector<unsigned char> big(b.begin(), b.begin() + 23);
    const std::string name(kStoredTypeNameMax + 1, 'X');
    big.resize(27);
    put_le_int32(&big[23], static_cast<std::int32_t>(name.size()));
    big.insert(big.end(), name.begin(), name.end());
    big.insert(big.end(), b.begin() + 34, b.end());
    write_bytes("results/str4", big);
    EXPECT_EQ(stop_message([&] { read(1, "3DTRUSS", 4, 2); }), expected);
    const std::vector<float> v = {0, 1, 2, 3, 4};
    // The writer reads the stored name as well before it writes. The block of four is right for
    // two elements with two entries each, so the arguments give no reason to stop.
    EXPECT_EQ(stop_message([&] { WriteStresses(job(), 3, 4, "3DTRUSS", 2, 1, 0, 0, 1, 4, v.data()); }), expected);
    EXPECT_EQ(bytes_of("results/str4"), big);   // refused before anything was written
}

TEST_F(StressFiles, FolderKindsKeysAndContentTypes)
{
    struct Case {
        std::int32_t folder, nonlinear, one;
        const char *relative;
        std::int32_t content_type;
    };
    // Folder kind 3 needs the nonlinear argument: 1 gives pstr and 2 gives cstr, each with its own
    // content type. In kinds 2 and 3 the single load case names the folder.
    const Case cases[] = {
        {1, 0, 0, "results/str7", 2001},
        {2, 0, 1, "linbresults/loadcase1/str7", 2001},
        {3, 1, 3, "nlresults/loadcase3/pstr7", 2002},
        {3, 2, 3, "nlresults/loadcase3/cstr7", 2003},
    };
    const std::vector<float> v = {0, 1.5f, -2.5f, 3.5f, -4.5f};
    for (const Case &c : cases) {
        // Two slots are reserved and the second is used, so the offset of a slot is tested in
        // every folder and not just the start of the body.
        InitStressFile(job(), 3, 7, "2DTRUSS", 2, c.folder, c.nonlinear, c.one, 2);
        ASSERT_EQ(get_le_int32(&bytes_of(c.relative)[15]), c.content_type) << c.relative;
        WriteStresses(job(), 3, 7, "2DTRUSS", 2, c.folder, c.nonlinear, c.one, 2, 4, v.data());
        std::int32_t count = 0;
        float *r = ReadStresses(job(), 3, 7, "2DTRUSS", 2, c.folder, c.nonlinear, c.one, 2, &count);
        ASSERT_EQ(count, 4);
        EXPECT_EQ(std::vector<float>(r, r + 5), v) << c.relative;
        private_free(r);
    }
    // Folder kind 4 and, below, nonlinear value 3 lead to no file name. Creation stops with a
    // message that carries no path.
    EXPECT_EQ(stop_message([&] { InitStressFile(job(), 3, 7, "2DTRUSS", 2, 4, 0, 0, 1); }),
              "Unexpected error 'InitStresses'");
    EXPECT_EQ(stop_message([&] { InitStressFile(job(), 3, 7, "2DTRUSS", 2, 3, 3, 1, 1); }),
              "Unexpected error 'InitStresses'");
    // read() passes 0 for nonlinear, and folder kind 3 has no file for that value, so the call
    // itself is refused.
    EXPECT_EQ(stop_message([&] { read(1, "2DTRUSS", 7, 2, 3, 3); }), "unexpected error, adapt function call 'ReadStresses'");
    // a reservation no file can hold
    EXPECT_EQ(stop_message([&] { InitStressFile(job(), 3, 7, "3DSOL20", 0x7FFFFFFF, 1, 0, 0, 0x7FFFFFFF); }),
              "Error creating empty stress file '" + file("results/str7") + "' 'InitStressFile'");
    // A negative number of slots fails in creation, after the path has been formed, which is why
    // the message can name the file.
    EXPECT_EQ(stop_message([&] { InitGeforceFile(job(), 3, 7, "3DSH4", 2, 1, 0, 0, -1); }),
              "Error creating empty geforce file '" + file("results/gef7") + "' 'InitGeforceFile'");
}

TEST_F(StressFiles, TruncatedBodyIsAReadError)
{
    InitStressFile(job(), 3, 12, "3DSH4", 10, 1, 0, 0, 4);
    const auto v = block(850, 1.0f);
    WriteStresses(job(), 3, 12, "3DSH4", 10, 1, 0, 0, 4, 850, v.data());
    auto b = bytes_of("results/str12");
    // The four bytes are the last float of slot 4. Slot 3 lies wholly before the cut and still
    // reads: 850 values plus index 0 make 851.
    b.resize(b.size() - 4);
    write_bytes("results/str12", b);
    EXPECT_EQ(read(3).size(), 851u);
    EXPECT_EQ(stop_message([&] { read(4); }), "Error reading file '" + file("results/str12") + "' 'ReadStresses'");
    // The fields run from 32 to 60, so at 50 bytes the fifth one is cut. Even slot 1 fails, before
    // its values are reached.
    b.resize(50);   // inside the seven fields
    write_bytes("results/str12", b);
    EXPECT_EQ(stop_message([&] { read(1); }), "Error reading file '" + file("results/str12") + "' 'ReadStresses'");
}

TEST_F(StressFiles, DataVersionTwoUsesTheSameHeadedForm)
{
    // Unlike the version 2 eigenvalue file, this one keeps its header; only the version number at
    // offset 11 changes.
    run_context.data_version = 2;
    InitStressFile(job(), 2, 3, "3DSOL8", 1, 1, 0, 0, 2);
    EXPECT_EQ(get_le_int32(&bytes_of("results/str3")[11]), 2);
    const auto v = block(54, 0.25f);
    WriteStresses(job(), 2, 3, "3DSOL8", 1, 1, 0, 0, 2, 54, v.data());
    EXPECT_EQ(read(2, "3DSOL8", 3, 1), v);
    // One element with 54 entries and two slots: 23 + 4 + 6 + 28 + 432 = 493 bytes.
    EXPECT_EQ(size_of("results/str3"), 23u + 4 + 6 + 28 + 2 * 54 * 4);
}

TEST_F(StressFiles, ElementForceFiles)
{
    // The nonlinear argument is 7 here and 0 in the write below, yet both reach the same file:
    // folder kind 2 does not use it.
    InitGeforceFile(job(), 3, 2, "3DSH3", 3, 2, 7, 1, 1);
    EXPECT_EQ(size_of("linbresults/loadcase1/gef2"), 23u + 4 + 5 + 28 + 3 * 18 * 4);
    EXPECT_EQ(get_le_int32(&bytes_of("linbresults/loadcase1/gef2")[15]), 2028);
    const auto v = block(54, 2.0f);
    EXPECT_EQ(WriteGeforces(job(), 3, 2, "3DSH3", 3, 2, 0, 1, 1, 54, v.data()), 0);
    const auto b = bytes_of("linbresults/loadcase1/gef2");
    // The values start at 60, and index 1 of the block comes first: 2 + 1 = 3. The 54th and last
    // value is 2 + 54 = 56, so index 0 was not stored.
    EXPECT_FLOAT_EQ(get_le_float(&b[60]), 3.0f);
    EXPECT_FLOAT_EQ(get_le_float(&b[60 + 53 * 4]), 56.0f);
    EXPECT_EQ(stop_message([&] { WriteGeforces(job(), 3, 2, "3DSH3", 3, 2, 0, 1, 1, 5, v.data()); }),
              "wrong GeforceblockSizeNum (5) 'WriteGeforces'");
    // Element forces have no file in folder kind 3, where stresses do. Creating and writing both
    // stop, each with its own message.
    EXPECT_EQ(stop_message([&] { InitGeforceFile(job(), 3, 2, "3DSH3", 3, 3, 1, 1, 1); }),
              "Unexpected error 'InitGeforceFile'");
    EXPECT_EQ(stop_message([&] { WriteGeforces(job(), 3, 2, "3DSH3", 3, 3, 1, 1, 1, 54, v.data()); }),
              "unexpected error, adapt function call 'WriteGeforces'");
    // 3DBEAM is known to the stress table but not to the force table, so a type that works for
    // stresses may still be refused here.
    EXPECT_EQ(stop_message([&] { InitGeforceFile(job(), 3, 2, "3DBEAM", 3, 1, 0, 0, 1); }),
              "unknown element type found 'GetGeforceSizeNum'");
}

TEST(StressSizes, TableAndUnknownTypes)
{
    // These are entries per element, and they set the slot size in the files. A changed number
    // makes existing files fail the EntriesPerElement check.
    const std::pair<const char *, std::int32_t> sizes[] = {
        {"2DTRUSS", 2}, {"2DPS4", 15}, {"AXSOL3", 16}, {"3DSOL8T", 54}, {"2DBEAM", 9},
        {"3DSH4", 85},  {"2DPS8", 27}, {"3DSOL20", 162}, {"3DSOL15", 114}, {"3DSPROT", 61},
    };
    for (const auto &[name, n] : sizes)
        EXPECT_EQ(GetStressSizeNum(name), n) << name;
    EXPECT_EQ(GetGeforceSizeNum("3DSH4"), 24);
    // An unknown name stops instead of giving size 0. Names must match exactly, so "3dsh4" is
    // refused although "3DSH4" is in the table.
    for (const char *name : {"2DPSO4", "HLINE2", "DUMMY", "3dsh4"})
        EXPECT_EQ(stop_message([&] { GetStressSizeNum(name); }), "unknown element type found 'GetStressSizeNum'")
            << name;
}

} // namespace
