// tests/frame/model_fixture.h — the frame of the model reader tests: a fresh
// job folder, the run state of one storage mode, and the message of a stop.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/error_routine.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "support/job_writer.h"
#include "support/model_writer.h"

// Storage modes the round trips run through.
enum class Mode { inline_block, v2, v3 };

inline const char *mode_name(Mode m)
{
    return m == Mode::inline_block ? "inline" : m == Mode::v2 ? "version 2" : "version 3";
}

struct ModelFixture : ::testing::Test {
    TempFolder tmp;
    std::string job = tmp.path + "/job";
    std::unique_ptr<JobWriter> writer;
    std::vector<std::int64_t> block = std::vector<std::int64_t>(kMemjobSlots, 0);
    std::unique_ptr<InlineModel> inline_model;

    void SetUp() override
    {
        run_context = RunContext{};
        solver_options = SolverOptions{};
        set_error_routine(solver_error_routine);
    }
    void TearDown() override
    {
        set_error_routine(nullptr);
        run_context = RunContext{};
        solver_options = SolverOptions{};
    }

    // A job folder of data version 2 or 3 (files) for the run state.
    void use_files(std::int32_t version, std::int32_t highest_node)
    {
        writer = std::make_unique<JobWriter>(job, version);
        run_context.inline_job = 0;
        run_context.memjob = nullptr;
        run_context.data_version = version;
        run_context.glv[1] = highest_node;
    }

    // Writes the model in mode (files of the version, or the inline block)
    // and sets the run state to read it back.  Returns the version argument
    // the front ends get.
    std::int32_t use_model(Mode mode, const TestModel &m)
    {
        if (mode == Mode::inline_block) {
            use_files(3, m.node_count());
            inline_model = std::make_unique<InlineModel>(m);
            inline_model->place(block.data());
            run_context.inline_job = 1;
            run_context.memjob = block.data();
            return 3;
        }
        const std::int32_t version = mode == Mode::v2 ? 2 : 3;
        use_files(version, m.node_count());
        write_model_files(*writer, m);
        return version;
    }

    std::string input_path(const std::string &key) const
    {
        std::string path;
        make_input_filename(path, job, key, run_context.data_version);
        return path;
    }

    // An expected stop message: its "%s" (if any) replaced by the input
    // path of key.
    std::string with_input_path(std::string message, const char *key) const
    {
        if (const auto at = message.find("%s"); at != std::string::npos)
            message.replace(at, 2, input_path(key));
        return message;
    }
};

// The message of the stop that f ends in, or "(no stop)".
inline std::string stop_message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const SolverStop &stop) {
        return stop.message;
    }
    return "(no stop)";
}

// A keyword entry with its names.
inline KeywordEntry keyword(const char *eltype, const char *name, std::int32_t position)
{
    KeywordEntry e{};
    std::snprintf(e.eltype, sizeof e.eltype, "%s", eltype);
    std::snprintf(e.keyword, sizeof e.keyword, "%s", name);
    e.position = position;
    return e;
}

// Load indices with the given kinds set.
inline LoadIndices load_kinds(std::initializer_list<int> kinds)
{
    LoadIndices li{};
    for (int k : kinds)
        li.flag[k] = 1;
    return li;
}
