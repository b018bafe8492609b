// The control-file and displacement readers on real job folders: file
// names of the input folder, missing files, inline runs, the job's GLV and
// load indices.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/frame/ascii_import.h"
#include "solver/frame/dynresp_info.h"
#include "solver/frame/second_order_info.h"
#include "solver/frame/tt_times.h"
#include "support/job_writer.h"
#include "support/model_writer.h"
#include "support/solver_scope.h"

namespace {
// A small job is laid out on disk in a temporary folder, the frame readers run on its input files,
// and their return codes, records and messages are checked. SetUp writes the GLV and load indices
// first, because the second-order and response-spectrum readers check their files against them.
// The tests then add or replace single input files between calls. Results also travel through
// global state: run_context steers the readers, while import_error_text and import_error_flag tell
// how the last displacement read ended.
struct JobFixture : ::testing::Test {
    SolverScope scope;
    TempFolder tmp;
    std::unique_ptr<JobWriter> w;
    void SetUp() override
    {
        // The 3 has to agree with run_context.data_version below; the version-2 test sets both to
        // 2.
        w = std::make_unique<JobWriter>(tmp.path + "/job", 3);
        GLV g;
        g[7] = 3;    // load cases
        g[8] = 2;    // eigenvalues
        g[52] = 2;   // groups
        w->write_glv(g);
        // Four entries serve three load cases: the table is indexed by load case number, so entry
        // 0 stands for none.
        w->add_input_file("LI", content_type::LI, encode_load_indices(std::vector<LoadIndices>(4), 3));
        run_context.data_version = 3;
    }
    std::string input(const std::string &name) const { return w->job + "/input/" + name; }
};

// Only direction 1 is given, yet all three spectra must be present. R1 needs at least two value
// pairs because its direction is used; one pair is enough for R2 and R3. Of the load cases, 2 lies
// within the job's three and 5 lies beyond them, and MODE2 just meets the limit in GLV[8].
const std::string kDynresp = "RICHTUNG1=1,0,0\nRICHTUNG2=\nRICHTUNG3=\n"
                             "SPEKTRUM_R1_NAME=a\nSPEKTRUM_R1_TYP=1\nSPEKTRUM_R1_NUMWERTE=2\n0,1\n1,2\n"
                             "SPEKTRUM_R2_NAME=b\nSPEKTRUM_R2_TYP=1\nSPEKTRUM_R2_NUMWERTE=1\n0,1\n"
                             "SPEKTRUM_R3_NAME=c\nSPEKTRUM_R3_TYP=1\nSPEKTRUM_R3_NUMWERTE=1\n0,1\n"
                             "L2=R1,MODE1\nL5=R1,MODE2\nENDE_L\n";
} // namespace

TEST_F(JobFixture, TimeTable)
{
    const std::string path = input("tt_times");
    EXPECT_EQ(STOP_MESSAGE(read_tt_times(w->job.c_str(), 3)), "can't open " + path + " 'fileopen'");
    // The last two lines name programs, and the word NULL reads back as an empty name.
    write_file_bytes(path, "0.1\n1\n0\n10\nPre\nNULL\n");
    TimeTableRecord r = read_tt_times(w->job.c_str(), 3);
    EXPECT_EQ(r.time_step, 0.1);
    EXPECT_EQ(r.run_length, 10);
    EXPECT_EQ(r.pre_program, "Pre");
    EXPECT_EQ(r.post_program, "");
    // Set only now that a readable file exists, so the stop can come from the inline flag alone
    // and not from a missing file.
    run_context.inline_job = 1;
    EXPECT_EQ(STOP_MESSAGE(read_tt_times(w->job.c_str(), 3)), "Inline job not possible 'read_tt_times'");
}

TEST_F(JobFixture, SecondOrderInfoFile)
{
    SecondOrderInfoHolder holder;
    std::string message;
    const std::string path = input("SecondOrderInfo.txt");
    // A missing file comes back as -1 with a message, whereas the time table reader stops the run.
    EXPECT_EQ(ReadSecondOrderInfo(w->job.c_str(), 3, holder, message), -1);
    EXPECT_EQ(message, "file '" + path + "' not found");
    write_file_bytes(path, "LOADCASES=2-3\nIMPERFECTIONFILE=../../etc/passwd\nIMPERFECTIONFACTOR=1\nMAXSTEPS=5\n"
                           "EPSILON=1e-4\nPROGRAM_INIT=NULL\nPROGRAM_PRE=../evil\nPROGRAM_POST=Post.sh\n"
                           "PROGRAM_END=end\nEXCEPTIONGROUPS=2\nADDINFO=\n");
    // Three load cases give four records, indexed by number. The range 2-3 switches on records 2
    // and 3 and leaves 1 inactive.
    ASSERT_EQ(ReadSecondOrderInfo(w->job.c_str(), 3, holder, message), 0) << message;
    ASSERT_EQ(holder.records.size(), 4u);
    EXPECT_EQ(holder.records[1].active, 0);
    EXPECT_EQ(holder.records[3].active, 1);
    // names are stored as written; they are refused where they are used
    EXPECT_EQ(holder.records[3].pre_program, "../evil");
    EXPECT_EQ(holder.records[3].imperfection_files[1], "../../etc/passwd");
    std::int32_t highest = 0;
    EXPECT_TRUE(read_ascii_displacements(&highest, 3, w->job.c_str(), "../../etc/passwd", 3, 10).empty());
    EXPECT_EQ(import_error_text, "invalid file name '../../etc/passwd' for a displacement file");
    // group 3 is beyond GLV[52]
    write_file_bytes(path, read_file_text(path).replace(read_file_text(path).find("GROUPS=2"), 8, "GROUPS=3"));
    // The same holder still has the four records of the good read, so the empty vector below shows
    // that a failed read clears them. The message names the German key although the file uses the
    // English one.
    EXPECT_EQ(ReadSecondOrderInfo(w->job.c_str(), 3, holder, message), -1);
    EXPECT_EQ(message, "Wrong value of AUSNAHMEGRUPPEN in block 1");
    EXPECT_TRUE(holder.records.empty());
}

TEST_F(JobFixture, DynrespFileAndOverwriteQuestion)
{
    auto rec = std::make_unique<DynRespInfoRecord>();
    // Preset to a wrong value, so the 0 below proves that the reader resets the record even when
    // there is no file.
    rec->direction_count = 2;
    EXPECT_EQ(ReadDynrespInfo(w->job.c_str(), 3, 2, *rec, 1), 0);   // no file
    EXPECT_EQ(rec->direction_count, 0);

    write_file_bytes(input("DynRespInfo.txt"), kDynresp);
    EXPECT_EQ(ReadDynrespInfo(w->job.c_str(), 3, 2, *rec, 0), 0);
    EXPECT_EQ(rec->direction_count, 1);
    EXPECT_EQ(rec->loadcase_count, 2);

    // load case 2 carries node forces: the question, answered No without a console
    std::vector<LoadIndices> li(4);
    // Start from cleared flags, so that only the bytes set below can mark a load case as occupied.
    for (auto &r : li)
        for (auto &b : r.flag)
            b = 0;
    li[2].flag[0] = 1;
    li[3].flag[8] = 1;   // bytes beyond 7 do not count
    w->add_input_file("LI", content_type::LI, encode_load_indices(li, 3));
    EXPECT_EQ(STOP_MESSAGE(ReadDynrespInfo(w->job.c_str(), 3, 2, *rec, 1)),
              "overwriting of existing loadcases not confirmed 'ReadDynrespInfo'");
    // With this flag cleared nothing is left to overwrite: load case 3 is not named in kDynresp,
    // and 5 has no entry in the table. An empty string from STOP_MESSAGE means that no stop
    // happened.
    li[2].flag[0] = 0;
    w->add_input_file("LI", content_type::LI, encode_load_indices(li, 3));
    EXPECT_EQ(STOP_MESSAGE(ReadDynrespInfo(w->job.c_str(), 3, 2, *rec, 1)), "");
}

TEST_F(JobFixture, DisplacementFile)
{
    std::int32_t highest = 0;
    EXPECT_TRUE(read_ascii_displacements(&highest, 3, w->job.c_str(), "imp1.txt", 3, 10).empty());
    EXPECT_EQ(import_error_text, "Cannot open " + input("imp1.txt"));
    EXPECT_EQ(import_error_flag, 1);
    // Tab-separated columns with a decimal comma: "0,5" becomes 0.5. The leading 2 is the row's
    // index in the result, which therefore has three entries, 0 to 2.
    write_file_bytes(input("Imp1.txt"), "TRAVO_ASCII_DISPLACEMENTS\r\nVERSION=2\r\nEXCELSTYLE=1\r\n2\t0,5\t0\t-1\r\n");
    auto t = read_ascii_displacements(&highest, 3, w->job.c_str(), "Imp1.txt", 3, 10);
    ASSERT_EQ(t.size(), 3u);
    // The failed read above left the flag at 1; a good read has to set it back.
    EXPECT_EQ(import_error_flag, 0);
    EXPECT_EQ(t[2], (std::array<double, 3>{0.5, 0, -1}));
    // Names that are empty, hold a slash or backslash, or point to the parent folder yield an
    // empty table.
    for (const char *bad : {"", "a/b.txt", "a\\b.txt", ".."})
        EXPECT_TRUE(read_ascii_displacements(&highest, 3, w->job.c_str(), bad, 3, 10).empty()) << bad;
}

namespace {
// The descriptors this process holds open.
std::size_t open_descriptors()
{
    std::size_t n = 0;
    // The iterator's own descriptor is listed too, but it adds the same to each count, so
    // comparing two counts stays valid.
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}
} // namespace

// A version-2 job has no headed GLV: reading the second-order control stops
// there, and the control file it had opened is closed on the way out.
TEST_F(JobFixture, SecondOrderInfoOfAVersion2JobStopsWithoutKeepingTheFile)
{
    JobWriter v2(tmp.path + "/old", 2);
    v2.write_glv(GLV{});
    run_context.data_version = 2;
    const std::string path = v2.job + "/input/SecondOrderInfo.txt";
    write_file_bytes(path, "# nothing\n");
    SecondOrderInfoHolder holder;
    std::string message;
    // Counted after the job's files are written, so a difference can only stem from the read
    // itself.
    const std::size_t before = open_descriptors();
    EXPECT_EQ(STOP_MESSAGE(ReadSecondOrderInfo(v2.job.c_str(), 2, holder, message)),
              "old DataVersion (2) in file '" + v2.job + "/input/glv' 'ReadAndCheckFileHeader'");
    EXPECT_EQ(open_descriptors(), before);
}

// A folder in the place of a control or displacement file is no file: the
// readers answer as for a missing one instead of failing to read it.
TEST_F(JobFixture, FolderInPlaceOfAFileCountsAsMissing)
{
    // On Linux a folder can be opened for reading and fails only at the first read, so a
    // successful open does not prove that there is a file.
    std::filesystem::create_directories(input("DynRespInfo.txt"));
    auto rec = std::make_unique<DynRespInfoRecord>();
    rec->direction_count = 2;
    EXPECT_EQ(ReadDynrespInfo(w->job.c_str(), 3, 2, *rec, 0), 0);
    EXPECT_EQ(rec->direction_count, 0);

    std::filesystem::create_directories(input("imp"));
    std::int32_t highest = -1;
    EXPECT_TRUE(read_ascii_displacements(&highest, 3, w->job.c_str(), "imp", 3, 10).empty());
    EXPECT_EQ(import_error_text, "Cannot open " + input("imp"));
    EXPECT_EQ(import_error_flag, 1);
}
