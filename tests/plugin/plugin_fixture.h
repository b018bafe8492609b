// tests/plugin/plugin_fixture.h — the plug-in on a fresh host, installed in
// a temporary tree: the application path <tmp>/x/bin/libtravo.so, so that
// the install folder is <tmp>/x; HOME <tmp>/home, documents <tmp>/docs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/error_routine.h"
#include "platform/cadhost/cadhost_test.h"
#include "platform/cadhost/environment.h"
#include "plugin/frame/entry.h"
#include "plugin/frame/plugin_state.h"
#include "platform/utf8_text.h"

class PluginHost : public ::testing::Test {
protected:
    std::string tmp;    // the tree, without trailing "/"
    std::string home;
    std::string docs;

    void SetUp() override
    {
        static int n = 0;
        tmp = testing::TempDir() + "plugin_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
        std::filesystem::remove_all(tmp);
        std::filesystem::create_directories(tmp + "/x/bin");
        home = tmp + "/home";
        docs = tmp + "/docs";
        std::filesystem::create_directories(home);
        const char *h = std::getenv("HOME");
        saved_home_ = h ? h : "";
        had_home_ = h != nullptr;
        ::setenv("HOME", home.c_str(), 1);
        cadhost_reset();
        cadhost_set_app_path(utf8_to_wide(tmp + "/x/bin/libtravo.so"));
        host_environment().documents_folder = docs;
    }

    void TearDown() override
    {
        set_error_routine(nullptr);
        host_environment().documents_folder.clear();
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

    // Messages 1 and 3 as the host sends them at start.
    void start()
    {
        plugin_entry(1, cadhost_application());
        cadhost_begin_registration();
        plugin_entry(3, cadhost_application());
        cadhost_end_registration();
        cadhost_clear_transcript();
    }

    // Message 5 for code; the handler's status.
    int call(int code)
    {
        cadhost_begin_invocation(code);
        plugin_entry(5, cadhost_application());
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
