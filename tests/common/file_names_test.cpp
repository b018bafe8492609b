// Key split, key tables and path building of the job folder tree.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/file_names.h"
#include "support/error_capture.h"
#include "support/job_writer.h"

// Checks how a key turns into a file path: it is split into an upper-case base and a number, and
// the builders join the job folder, a subfolder and the table spelling of the name. The tests
// cover first the split alone, then finished paths, then refusals, where the message arrives
// through ErrorCapture and the path must come back empty. The last test leaves the name tables and
// creates and classifies entries in a real temporary folder.
TEST(FileNames, KeySplit)
{
    // A number of -1 means that the key has none. In A1B2 the number ends at the first non-digit,
    // so the 2 is lost, while MYFILE1.TXT stays whole in spite of its digit.
    struct Case {
        const char *key, *base;
        int number;
    } cases[] = {
        {"E12", "E", 12}, {"idx1", "IDX", 1}, {"E007", "E", 7}, {"MYFILE1.TXT", "MYFILE1.TXT", -1},
        {"12", "", 12},   {"A1B2", "A", 1},   {"glv", "GLV", -1}, {"", "", -1},
    };
    for (const auto &c : cases) {
        std::string base;
        // Starts at a value no row expects, so the -1 of a key without a number has to be written
        // by the call.
        std::int32_t n = 99;
        make_basename(c.key, base, n);
        EXPECT_EQ(base, c.base) << c.key;
        EXPECT_EQ(n, c.number) << c.key;
    }
}

TEST(FileNames, BuildersGiveTheTableNames)
{
    const std::string j = "/x/job";
    std::string p;
    struct Case {
        std::string got, want;
    };
    // Returns a copy of the shared p, so each row keeps its own path although the next call
    // overwrites p.
    auto in = [&](const char *k, int dv = 3) { make_input_filename(p, j, k, dv); return p; };
    // The 3 selects the folder loadcase3 and the final 2 is the data version. Each result is saved
    // under its own name because the next builder reuses p.
    make_nlresult_filename(p, j, 3, "STR5", 2);
    std::string nl = p;
    make_linbresult_filename(p, j, 0, "DEFLLINSTRUCT", 3);
    std::string linb = p;
    make_tmp_filename(p, j, "MYFILE1.TXT", 3);
    std::string tmp1 = p;
    make_tmp_filename(p, j, "cg_iter.txt", 3);
    std::string cg = p;
    make_result_filename(p, j, "DYNRESPDATA1.TXT", 3);
    std::string dyn = p;
    make_stiff_filename(p, j, "GLOBAL_K3", 3);
    std::string gk = p;
    make_incr_filename(p, j, 2, "DEFLTMINUS", 3);
    std::string incr = p;
    make_jobprog_filename(p, j, "myprog.exe", 0, 3);
    std::string prog = p;
    make_logfiles_filename(p, j, 4, "DETERMINANT.TXT", 1, 3);
    std::string log = p;
    make_thresult_filename(p, j, "TEMPS", 2);
    std::string thres = p;
    make_thstiff_filename(p, j, "CAPACITY", 3);
    std::string thstiff = p;
    make_thincr_filename(p, j, "CTIME", 3);
    std::string thincr = p;
    make_nocheck_result_filename(p, j, "Rotor.Out", 3);
    std::string nocheck = p;
    // An empty name asks for the load case folder itself, and the path then ends without a slash.
    make_linbresult_filename(p, j, 1, "", 3);
    std::string folder = p;
    // The number is written back from its integer value, so E007 becomes e7 without the zeros. The
    // table may change more than the case: TPRESD2 becomes tprd2. The nocheck builder keeps
    // Rotor.Out exactly as given.
    Case cases[] = {
        {in("e12"), j + "/input/e12"},
        {in("E12", 2), j + "/input/e12"},
        {in("E007"), j + "/input/e7"},
        {in("TPRESD"), j + "/input/tprd"},
        {in("TPRESD2"), j + "/input/tprd2"},
        {in("SECONDORDERINFO.TXT"), j + "/input/SecondOrderInfo.txt"},
        {in("DynRespInfo.txt"), j + "/input/DynRespInfo.txt"},
        {in("IDX2"), j + "/input/idx2"},
        {in(""), j + "/input"},
        {in("7"), j + "/input/7"},
        {nl, j + "/nlresults/loadcase3/str5"},
        {linb, j + "/linbresults/loadcase0/DeflLinStruct"},
        {tmp1, j + "/tmp/Myfile1.txt"},
        {cg, j + "/tmp/CG_iter.txt"},
        {dyn, j + "/results/DynRespData1.txt"},
        {gk, j + "/stiff/global_k3"},
        {incr, j + "/incr/loadcase2/defltminus"},
        {prog, j + "/progs/myprog.exe"},
        {log, j + "/logfiles/loadcase4/determinant.txt"},
        {thres, j + "/thres/temps"},
        {thstiff, j + "/thstiff/capacity"},
        {thincr, j + "/thincr/ctime"},
        {nocheck, j + "/results/Rotor.Out"},
        {folder, j + "/linbresults/loadcase1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(FileNames, FailuresAreReportedAndLeaveNoPath)
{
    ErrorCapture capture;
    std::string p = "stale";
    // STR in data version 1 is refused under the name make_result_filename, but in version 4 under
    // make_nlresult_filename. For programs, myprog.exe is refused with a fourth argument of 1 but
    // accepted with 0 in the test above. Even with 0 a slash or backslash is refused, since
    // ../bin/sh would lead out of the progs folder.
    struct Case {
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {[&] { make_input_filename(p, "j", "GLVX", 3); }, "unknown basename: GLVX 'make_input_filename'"},
        {[&] { make_input_filename(p, "j", "A1B2", 3); }, "unknown basename: A 'make_input_filename'"},
        {[&] { make_tmp_filename(p, "j", "RUNLOG.TXT", 1); }, "Wrong data-version 'make_tmp_filename'"},
        {[&] { make_input_filename(p, "j", "GLV", 4); }, "Wrong data-version 'make_input_filename'"},
        {[&] { make_nlresult_filename(p, "j", 1, "STR", 1); }, "Wrong data-version 'make_result_filename'"},
        {[&] { make_nlresult_filename(p, "j", 1, "STR", 4); }, "Wrong data-version 'make_nlresult_filename'"},
        {[&] { make_jobprog_filename(p, "j", "myprog.exe", 1, 3); },
         "unknown basename: MYPROG.EXE 'make_jobprog_filename'"},
        {[&] { make_jobprog_filename(p, "j", "../bin/sh", 0, 3); },
         "invalid program name: ../bin/sh 'make_jobprog_filename'"},
        {[&] { make_jobprog_filename(p, "j", "sub/prog", 0, 3); },
         "invalid program name: sub/prog 'make_jobprog_filename'"},
        {[&] { make_jobprog_filename(p, "j", "a\\b", 0, 3); }, "invalid program name: a\\b 'make_jobprog_filename'"},
        {[&] { make_logfiles_filename(p, "j", 1, "x.txt", 1, 3); },
         "unknown basename: X.TXT 'make_logfiles_filename'"},
    };
    for (const auto &c : cases) {
        // Without this reset the empty path left by the previous row would satisfy the check even
        // if this call never touched p.
        p = "stale";
        ErrorCapture::last.clear();
        c.call();
        EXPECT_EQ(ErrorCapture::last, c.message);
        EXPECT_TRUE(p.empty()) << c.message;
    }
}

TEST(FileNames, SubdirAndPathType)
{
    TempFolder t;
    EXPECT_EQ(make_job_subdir(t.path, "tmp"), 0);
    EXPECT_EQ(make_job_subdir(t.path, "tmp"), -1);   // exists already
    EXPECT_EQ(make_job_subdir(t.path, "none/loadcase1"), -1);   // parent missing
    // The codes are -2 for a folder, -1 for a path that does not exist and 0 for a file, so a test
    // for a negative value alone cannot tell a folder from a missing entry.
    EXPECT_EQ(get_path_type(t.path + "/tmp"), -2);
    EXPECT_EQ(get_path_type(t.path + "/missing"), -1);
    write_file_bytes(t.path + "/f", "x");
    EXPECT_EQ(get_path_type(t.path + "/f"), 0);
}
