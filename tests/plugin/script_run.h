// tests/plugin/script_run.h — whole runs of cadhost-run on libtravo.so in
// the fixture's tree (the same folders and names as the in-process host),
// and the helpers that take their transcripts apart.
#pragma once

#include "plugin_fixture.h"

#include <iterator>

#include "launcher/run_program.h"

// A file that can't be opened reads as "", so an output a run didn't write shows up as empty text.
inline std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A final newline adds no empty last line: "a\nb\n" and "a\nb" both give {a, b}. An empty line in
// the middle is kept.
inline std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        // Without a further newline nl is npos, and substr cuts the huge length down to the rest
        // of the text.
        out.push_back(text.substr(at, nl - at));
        if (nl == std::string::npos)
            break;
        at = nl + 1;
    }
    return out;
}

// The lines a step wrote: after its "step" line up to the next one.
inline std::vector<std::string> step_lines(const std::vector<std::string> &t, const std::string &step, int nth = 1)
{
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string &l : t) {
        if (l.rfind("step ", 0) == 0 || l.rfind("exit ", 0) == 0) {
            if (inside)
                break;
            // && counts nth down on matching steps only. With nth = 2 the first match leaves 1 and
            // stays outside, the second reaches 0 and opens the step.
            inside = l == "step " + step && --nth == 0;
            continue;
        }
        if (inside)
            out.push_back(l);
    }
    return out;
}

class ScriptedRun : public PluginHost {
protected:
    struct Result {
        int status = -1;
        std::vector<std::string> transcript;
        std::string dxf, svg, err;
    };

    Result run(const std::string &script, std::vector<std::string> extra = {})
    {
        const std::string path = tmp + "/run.script";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the program starts.
        std::ofstream(path, std::ios::binary) << script;
        ProgramStart start;
        start.program = bin_dir() + "/cadhost-run";
        start.args = {"--app-path", tmp + "/x/bin/libtravo.so", "--documents", docs, "--config", cfg,
                      "--user", "tester", "--computer", "testhost"};
        start.args.insert(start.args.end(), extra.begin(), extra.end());
        // The script path stays last, behind any extra options.
        start.args.push_back(path);
        const ProgramRun r = run_program(start);
        Result out;
        out.status = r.status;
        out.err = r.err;
        out.transcript = split_lines(slurp(tmp + "/run.transcript"));
        out.dxf = slurp(tmp + "/run.dxf");
        out.svg = slurp(tmp + "/run.svg");
        return out;
    }
};

