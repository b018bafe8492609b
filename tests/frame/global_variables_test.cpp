// GLV in the three storage modes: round trips, byte images, short and
// damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/memjob.h"
#include "support/job_writer.h"
#include "support/solver_scope.h"

namespace {
// Gives every entry a different value and makes every third one negative, so swapped entries and
// lost signs both show: entry 1 is 1007, entry 3 is 1021 - 5000 = -3979, entry 100 is 1700.
GLV sample()
{
    GLV g;
    for (int k = 0; k <= 100; ++k)
        g[k] = 1000 + 7 * k - (k % 3 == 0 ? 5000 : 0);
    return g;
}
} // namespace

TEST(GlobalVariables, RoundTripInEveryMode)
{
    for (int dv : {2, 3}) {
        SolverScope scope;
        TempFolder t;
        JobWriter w(t.path + "/job", dv);
        GLV g = sample();
        w.write_glv(g);
        GLV r;
        // A marker: the table counts from 1, and the reader must leave entry 0 alone.
        r[0] = -77;
        EXPECT_EQ(read_global_variables(w.job, r, dv), 0);
        EXPECT_EQ(r[0], -77) << "entry 0 untouched";
        for (int k = 1; k <= 100; ++k)
            ASSERT_EQ(r[k], g[k]) << "version " << dv << " entry " << k;
        // 100 entries of 4 bytes make 400; version 3 puts its 23-byte header in front.
        EXPECT_EQ(read_file_bytes(w.job + "/input/glv").size(), dv == 2 ? 400u : 423u);
    }
    SolverScope scope;
    std::vector<std::int64_t> block(kMemjobSlots, 0);
    block[1] = 12345;
    // With this set, the block replaces the files, and the job name passed below plays no part.
    run_context.inline_job = 1;
    run_context.memjob = block.data();
    GLV g = sample();
    write_global_variables("unused", g, 3);
    EXPECT_EQ(block[1], 12345) << "slot 1 is reserved";
    // Entry k lies in slot k + 1, so the table fills slots 2 to 101. Slot 1 below and slot 102
    // above must keep their values.
    EXPECT_EQ(block[memjob_slot::glv_first], g[1]);
    EXPECT_EQ(block[101], g[100]);
    EXPECT_EQ(block[102], 0);
    GLV r;
    read_global_variables("unused", r, 3);
    for (int k = 1; k <= 100; ++k)
        ASSERT_EQ(r[k], g[k]);
    // inline_job stays 1, so the reader still turns to the block and has to stop at the null
    // pointer instead of falling back to a file.
    run_context.memjob = nullptr;
    EXPECT_EQ(STOP_MESSAGE(read_global_variables("unused", r, 3)), "memjob not defined");
}

TEST(GlobalVariables, Version2ByteImage)
{
    SolverScope scope;
    TempFolder t;
    JobWriter w(t.path + "/job", 2);
    // A version 2 file is nothing but 100 words of 4 bytes, high byte first. Byte 3 is therefore
    // the low byte of entry 1, giving 0x2A = 42. Bytes 396 to 399 form entry 100: 0x80000001, the
    // smallest value plus 1, which fails if the sign bit is lost.
    std::string bytes(400, '\0');
    bytes[3] = 0x2A;
    bytes[399] = 0x01;
    bytes[396] = char(0x80);
    write_file_bytes(w.job + "/input/glv", bytes);
    GLV r;
    read_global_variables(w.job, r, 2);
    EXPECT_EQ(r[1], 42);
    EXPECT_EQ(r[100], INT32_MIN + 1);
}

TEST(GlobalVariables, ShortAndDamagedFilesStop)
{
    SolverScope scope;
    TempFolder t;
    const std::string job = t.path + "/job";
    const std::string path = job + "/input/glv";
    // Sizes sit at the edges: one byte less than the full 400 or 423, nothing at all, or the
    // header without data. A version 3 read that finds no valid end word in the header takes the
    // file for version 2 and says so, which is why two different kinds of damage share one
    // message.
    struct Case {
        const char *name;
        int dv;
        std::int64_t size;   // truncate to this size (-1: keep)
        void (*damage)(const std::string &);
        std::string message;
    } cases[] = {
        {"v2 short by one byte", 2, 399, nullptr, "Error reading file '" + path + "' 'read_global_variables'"},
        {"v2 empty", 2, 0, nullptr, "Error reading file '" + path + "' 'read_global_variables'"},
        {"v3 422 bytes", 3, 422, nullptr, "Error reading file '" + path + "' 'ReadGlobalVariables'"},
        {"v3 header only", 3, 23, nullptr, "Error reading file '" + path + "' 'ReadGlobalVariables'"},
        {"v3 wrong end word", 3, -1, break_end_word,
         "old DataVersion (2) in file '" + path + "' 'ReadAndCheckFileHeader'"},
        {"v3 a version-2 file", 3, -1,
         [](const std::string &p) { write_file_bytes(p, std::string(400, '\0')); },
         "old DataVersion (2) in file '" + path + "' 'ReadAndCheckFileHeader'"},
        {"v3 wrong content type", 3, -1, [](const std::string &p) { set_header_content_type(p, 1003); },
         "wrong content type in file '" + path + "' 'ReadAndCheckFileHeader'"},
        {"v3 wrong version", 3, -1, [](const std::string &p) { set_header_version(p, 2); },
         "wrong DataVersion (2 instead of 3) in file '" + path + "' 'ReadAndCheckFileHeader'"},
    };
    for (const auto &c : cases) {
        // Writes an intact file again for every case; truncation comes next and the damage
        // function last.
        JobWriter w(job, c.dv);
        GLV g = sample();
        w.write_glv(g);
        if (c.size >= 0)
            truncate_file(path, c.size);
        if (c.damage)
            c.damage(path);
        GLV r;
        // Marks the table, to show that a failed read does not leave it half filled.
        r[5] = 555;
        EXPECT_EQ(STOP_MESSAGE(read_global_variables(job, r, c.dv)), c.message) << c.name;
        EXPECT_EQ(r[5], 555) << c.name << ": the table keeps its values";
        EXPECT_EQ(TestOpenFile(path), 0) << c.name << ": the handle was closed";
    }
    // With the file gone, the stop comes from fileopen and has a wording of its own.
    std::filesystem::remove(path);
    GLV r;
    EXPECT_EQ(STOP_MESSAGE(read_global_variables(job, r, 2)), "can't open " + path + " 'fileopen'");
}

TEST(GlobalVariables, FailedWritesStop)
{
    // The device accepts being opened and refuses every write, which simulates a full disk.
    // Systems without it skip the test.
    if (!std::filesystem::is_character_file("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    SolverScope scope;
    TempFolder t;
    for (int dv : {2, 3}) {
        // Every version has its own job folder, because creating the link fails when the name
        // already exists.
        JobWriter w(t.path + "/job" + std::to_string(dv), dv);
        const std::string path = w.job + "/input/glv";
        std::filesystem::create_symlink("/dev/full", path);   // every write: no space left
        GLV g = sample();
        // Version 3 writes its header first and fails there; version 2 has no header and fails on
        // the values.
        std::string want = dv == 2 ? "Error writing file '" + path + "' 'write_global_variables'"
                                   : "Error writing header of file '" + path + "' 'WriteFileHeader'";
        EXPECT_EQ(STOP_MESSAGE(write_global_variables(w.job, g, dv)), want);
    }
}
