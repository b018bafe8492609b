// The set-up record of the stiff folder: the block digest, the record
// written by the set-up and its check against the model and the set-up
// files, the factor record's tie to it, and the load record of type 51.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "equations/setup_fixture.h"
#include "solver/equations/setup_record.h"
#include "solver/equations/skyline_setup.h"
#include "solver/equations/skyline_solution.h"
#include "solver/frame/static_drivers.h"
#include "support/static_models.h"

namespace {

TEST(ContentDigest, SameBytesInAnyPiecesAndEveryByteCounts)
{
    std::vector<unsigned char> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    ContentDigest whole;
    whole.add(bytes.data(), bytes.size());
    for (std::size_t piece : {1u, 5u, 31u, 32u, 33u, 100u}) {
        ContentDigest split;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            split.add(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(split.value(), whole.value()) << piece;
    }
    // a changed byte in a full stripe or in the tail, and a shorter length
    for (std::size_t at : {0u, 17u, 990u, 999u}) {
        std::vector<unsigned char> other = bytes;
        other[at] ^= 1;
        ContentDigest d;
        d.add(other.data(), other.size());
        EXPECT_NE(d.value(), whole.value()) << at;
    }
    ContentDigest shorter, zeros1, zeros2;
    shorter.add(bytes.data(), bytes.size() - 1);
    EXPECT_NE(shorter.value(), whole.value());
    const unsigned char z[2] = {0, 0};
    zeros1.add(z, 1);
    zeros2.add(z, 2);
    EXPECT_NE(zeros1.value(), zeros2.value());
}

struct SetupRecord : SetupJob {
    StaticJob model = cantilever_3DBEAM_job(3, 1.0, 10.0);
    void SetUp() override
    {
        SetupJob::SetUp();
        write_job(model.model, model.glv);
        setup(job.c_str(), 0, 10, 0, 1);
    }
    std::string record(const char *name) const
    {
        std::string folder;
        make_stiff_filename(folder, job, "", run_context.data_version);
        return folder + "/" + name;
    }
};

TEST_F(SetupRecord, ChangedSetupFilesAndMissingRecordStop)
{
    EXPECT_EQ(STOP_MESSAGE(require_current_setup(job.c_str())), "");
    // a load-only change (another force) keeps the set-up
    StaticJob loads = cantilever_3DBEAM_job(3, 1.0, 99.0);
    loads.glv[2] = run_context.glv[2];
    write_job(loads.model, loads.glv);
    EXPECT_EQ(STOP_MESSAGE(require_current_setup(job.c_str())), "");

    const std::vector<unsigned char> freelist = read_file_bytes(stiff("FREELIST"));
    std::vector<unsigned char> damaged = freelist;
    damaged[5] ^= 1;
    write_file_bytes(stiff("FREELIST"), std::string(damaged.begin(), damaged.end()));
    EXPECT_EQ(STOP_MESSAGE(require_current_setup(job.c_str())),
              "the files of the last stiffness set-up have changed (FREELIST): run analysis type 1 or 3 first");
    write_file_bytes(stiff("FREELIST"), std::string(freelist.begin(), freelist.end()));
    std::filesystem::remove(stiff("SUPST"));
    EXPECT_EQ(STOP_MESSAGE(require_current_setup(job.c_str())),
              "the files of the last stiffness set-up have changed (SUPST): run analysis type 1 or 3 first");

    // a record without one of its lines, or none at all
    const std::string none = "no stiffness set-up recorded for this job: run analysis type 1 or 3 first";
    std::string text = read_file_text(record("SETUPINFO"));
    const std::size_t cr = text.find("\nCR ");
    ASSERT_NE(cr, std::string::npos);
    write_file_bytes(record("SETUPINFO"), text.erase(cr, text.find('\n', cr + 1) - cr));
    EXPECT_EQ(STOP_MESSAGE(require_current_setup(job.c_str())), none);
    std::filesystem::remove(record("SETUPINFO"));
    EXPECT_EQ(STOP_MESSAGE(require_current_setup(job.c_str())), none);
}

TEST_F(SetupRecord, FactorRecordBelongsToTheSetupRecord)
{
    ASSERT_EQ(solution1(job.c_str(), 0, 1, 0), 0);
    write_factor_record(job.c_str(), 0);
    ASSERT_EQ(factor_is_current(job.c_str(), 0), 1);
    EXPECT_NE(read_file_text(record("FACTORINFO")).find("setup " + setup_record_id(job.c_str()) + "\n"),
              std::string::npos);
    // another set-up record beside the same files: not this factor's
    const std::string text = read_file_text(record("SETUPINFO"));
    write_file_bytes(record("SETUPINFO"), text + "X -\n");
    EXPECT_EQ(factor_is_current(job.c_str(), 0), 0);
    std::filesystem::remove(record("SETUPINFO"));
    EXPECT_EQ(factor_is_current(job.c_str(), 0), 0);
}

TEST_F(SetupRecord, LoadRecordNamesTheSetupOfItsLoadFile)
{
    solver_options.stresses = 0;
    solver_options.check_input = 0;
    run_static_partial(job.c_str(), 2);   // type 51
    ASSERT_TRUE(std::filesystem::exists(stiff("LOADS")));
    EXPECT_EQ(read_file_text(record("LOADSINFO")),
              "loads of setup " + setup_record_id(job.c_str()) + " solver 0\n");
    EXPECT_EQ(STOP_MESSAGE(require_loads_of_current_setup(job.c_str())), "");
    // the load file of another solver (its byte order) is refused
    solver_options.solver_flag = 100;
    EXPECT_EQ(STOP_MESSAGE(require_loads_of_current_setup(job.c_str())),
              "the load vectors were written for solver 0, not for solver 100: run analysis type 51 with this "
              "solver first");
    solver_options.solver_flag = 0;
    // a new set-up drops the record of the old load file
    setup(job.c_str(), 0, 10, 0, 1);
    EXPECT_FALSE(std::filesystem::exists(record("LOADSINFO")));
    EXPECT_EQ(STOP_MESSAGE(require_loads_of_current_setup(job.c_str())),
              "no load vectors of the current stiffness set-up: run analysis type 51 first");
}

} // namespace
