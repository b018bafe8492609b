// tests/plugin/plugin_fixture.h — the plug-in on a fresh host, installed in
// a temporary tree: the application path <tmp>/x/bin/libtravo.so, so that
// the install folder is <tmp>/x; HOME <tmp>/home, documents <tmp>/docs, the
// registry file in <tmp>/cfg, login name "tester", computer "testhost".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/error_routine.h"
#include "common/model_files.h"
#include "platform/cadhost/cadhost.h"
#include "platform/cadhost/cadhost_test.h"
#include "platform/cadhost/environment.h"
#include "plugin/frame/entry.h"
#include "plugin/frame/plugin_state.h"
#include "platform/message_sink.h"
#include "platform/utf8_text.h"

// Thrown when a prompt finds no answer (or a wrong one) inside a test, so
// that a command that asks again after ESC ends instead of looping.
struct RunEnded {
    int status;
};

// The drawing aids ORTHOMODE, GRIDMODE, SNAPMODE, OSMODE and AUTOSNAP.
inline std::vector<int> drawing_aids()
{
    std::vector<int> out;
    for (const wchar_t *name : {L"ORTHOMODE", L"GRIDMODE", L"SNAPMODE", L"OSMODE", L"AUTOSNAP"}) {
        DataItem v;
        host_get_var(name, v);
        out.push_back(v.integer);
    }
    return out;
}

// The drawing aids as texts, then the current layer.
inline std::vector<std::string> aids_and_layer()
{
    std::vector<std::string> out;
    for (int v : drawing_aids())
        out.push_back(std::to_string(v));
    DataItem layer;
    host_get_var(L"CLAYER", layer);
    out.push_back(wide_to_utf8(layer.text));
    return out;
}

class PluginHost : public ::testing::Test {
protected:
    std::string tmp;    // the tree, without trailing "/"
    std::string home;
    std::string docs;
    std::string cfg;

    void SetUp() override
    {
        static int n = 0;
        tmp = testing::TempDir() + "plugin_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
        std::filesystem::remove_all(tmp);
        std::filesystem::create_directories(tmp + "/x/bin");
        home = tmp + "/home";
        docs = tmp + "/docs";
        cfg = tmp + "/cfg";
        std::filesystem::create_directories(home);
        const char *h = std::getenv("HOME");
        saved_home_ = h ? h : "";
        had_home_ = h != nullptr;
        ::setenv("HOME", home.c_str(), 1);
        cadhost_reset();
        cadhost_set_app_path(utf8_to_wide(tmp + "/x/bin/libtravo.so"));
        HostEnvironment &environment = host_environment();
        environment.documents_folder = docs;
        environment.config_folder = cfg;
        environment.user_name = "tester";
        environment.computer_name = "testhost";
        cadhost_set_run_end_hook([](int status) { throw RunEnded{status}; });
    }

    void TearDown() override
    {
        cadhost_set_run_end_hook(nullptr);
        set_error_routine(nullptr);
        set_message_box_routine(nullptr);
        host_environment() = HostEnvironment{};
        if (had_home_)
            ::setenv("HOME", saved_home_.c_str(), 1);
        else
            ::unsetenv("HOME");
        cadhost_reset();
        std::filesystem::remove_all(tmp);
    }

    void write_ini(const std::string &text)
    {
        std::ofstream out(tmp + "/x/travo.ini", std::ios::binary);
        out << text;
    }

    // A job <tmp>/jobs/<name>: the job file with job_file_text and, unless
    // glv is false, input/glv with GLV[1] nodes, GLV[24] dimension and
    // GLV[52] groups.  Returns the job path.
    std::string make_job(const std::string &name, const std::string &job_file_text, std::int32_t nodes = 0,
                         std::int32_t dimension = 3, std::int32_t groups = 0, bool glv = true)
    {
        const std::string job = tmp + "/jobs/" + name;
        std::filesystem::create_directories(job + "/input");
        std::ofstream(job + ".trv", std::ios::binary) << job_file_text;
        if (glv) {
            std::int32_t v[101] = {};
            v[1] = nodes;
            v[24] = dimension;
            v[52] = groups;
            EXPECT_EQ(WriteGlobalVariables(job, 3, v), 0);
        }
        return job;
    }

    static std::string text_file(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Messages 1 and 3 as the host sends them at start.
    void start()
    {
        plugin_entry(1, cadhost_application());
        cadhost_begin_registration();
        plugin_entry(3, cadhost_application());
        cadhost_end_registration();
        cadhost_clear_transcript();
    }

    // Script answers for the next call.
    static void answer(const std::string &kind, const std::vector<std::string> &words = {})
    {
        ScriptAnswer a;
        a.kind = kind;
        for (const std::string &w : words)
            a.words.push_back(utf8_to_wide(w));
        cadhost_push_answer(a);
    }

    // Message 5 for code; the handler's status.
    // A prompt without its answer fails the test and gives -1.
    int call(int code)
    {
        if (cadhost_run_end() != 0) {
            ADD_FAILURE() << "the run has ended: " << cadhost_run_end_reason();
            return -1;
        }
        cadhost_begin_invocation(code);
        try {
            plugin_entry(5, cadhost_application());
        } catch (const RunEnded &) {
            cadhost_end_invocation();
            ADD_FAILURE() << "the call ended the run: " << cadhost_run_end_reason();
            return -1;
        }
        cadhost_end_invocation();
        return plugin_last_status();
    }

    static const std::vector<std::string> &lines() { return cadhost_transcript(); }

    static bool has_line(const std::string &line)
    {
        for (const std::string &l : cadhost_transcript())
            if (l == line)
                return true;
        return false;
    }

    static std::size_t count_prefix(const std::string &prefix)
    {
        std::size_t n = 0;
        for (const std::string &l : cadhost_transcript())
            n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

private:
    std::string saved_home_;
    bool had_home_ = false;
};
