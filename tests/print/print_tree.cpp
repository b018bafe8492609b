// tests/print/print_tree.cpp — the print programs' runs and their outputs.
#include "print_tree.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

// Builds a scratch tree for the print programs, starts them in it and turns what they leave behind
// into values a test can compare. The constructor makes the output folder first, because run names
// it in the printers file and outputs and journal read from it. The free functions work on journal
// text already in memory, or start external tools without a tree.
PrintTree::PrintTree()
{
    out = folder.path + "/out";
    std::filesystem::create_directory(out);
}

std::string PrintTree::file(const std::string &name, const std::string &bytes) const
{
    std::string path = folder.path + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_file_bytes(path, bytes);
    return path;
}

ProgramRun PrintTree::run(const std::string &program, const std::vector<std::string> &args,
                          const std::string &printers, const std::string &answers, bool with_printers) const
{
    if (with_printers) {
        // The output statement comes first, then the caller's statements. The file is rewritten on
        // each such run, so settings from an earlier run do not carry over.
        file("printers.txt", "output " + out + "\n" + printers);
        setenv("TRAVO_PRINTERS", (folder.path + "/printers.txt").c_str(), 1);
    } else {
        unsetenv("TRAVO_PRINTERS");
    }
    if (!answers.empty()) {
        file("answers.txt", answers);
        setenv("TRAVO_DIALOG_ANSWERS", (folder.path + "/answers.txt").c_str(), 1);
    } else {
        unsetenv("TRAVO_DIALOG_ANSWERS");
    }
    ProgramStart start;
    start.program = bin_dir() + "/" + program;
    start.args = args;
    // Without a printers file the program starts inside the output folder, so files it writes to
    // its working directory still show up in outputs().
    start.cwd = with_printers ? folder.path : out;
    ProgramRun r = run_program(start);
    unsetenv("TRAVO_PRINTERS");
    unsetenv("TRAVO_DIALOG_ANSWERS");
    return r;
}

std::vector<std::string> PrintTree::outputs() const
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(out))
        names.push_back(e.path().filename().string());
    // Directory iteration has no specified order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string PrintTree::journal(const std::string &name) const
{
    return read_file_text(out + "/" + name);
}

// The text of a quoted journal field.
static std::string unquote(const std::string &q)
{
    std::string s;
    // Skips the first and last characters, the quotes. Writing i + 1 < size, not i < size - 1,
    // keeps an empty string from wrapping around.
    for (std::size_t i = 1; i + 1 < q.size(); ++i) {
        if (q[i] != '\\') {
            s.push_back(q[i]);
            continue;
        }
        char c = q[++i];
        if (c == 'n')
            s.push_back('\n');
        else if (c == 'r')
            s.push_back('\r');
        else if (c == 't')
            s.push_back('\t');
        else if (c == 'x') {
            // Two hex digits follow the x: \x41 gives 'A', and i then moves onto the 1 so that the
            // loop continues after it.
            s.push_back(static_cast<char>(std::stoi(q.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else
            s.push_back(c);
    }
    return s;
}

std::vector<JournalText> journal_texts(const std::string &journal)
{
    std::vector<JournalText> texts;
    std::istringstream in(journal);
    std::string line;
    int page = 0;
    while (std::getline(in, line)) {
        // The number starts after the 11 characters of the prefix. A failed start has none, so
        // stoi would throw; the page then stays as it was, 0 before the first start.
        if (line.rfind("start-page ", 0) == 0 && line != "start-page failed")
            page = std::stoi(line.substr(11));
        if (line.rfind("text ", 0) != 0)
            continue;
        JournalText t;
        t.page = page;
        std::istringstream fields(line.substr(5));
        fields >> t.x >> t.y;
        std::size_t quote = line.find('"');
        t.text = unquote(line.substr(quote));
        texts.push_back(t);
    }
    return texts;
}

std::vector<std::string> journal_lines(const std::string &journal, const std::string &prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(journal);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

ProgramRun run_tool(const std::string &tool, const std::vector<std::string> &args)
{
    ProgramStart start;
    start.program = tool;
    start.args = args;
    const char *path = std::getenv("PATH");
    start.path_env = path ? path : "/usr/bin:/bin";
    return run_program(start);
}

bool pdf_checks(const std::string &path)
{
    ProgramRun r = run_tool("qpdf", {"--check", path});
    return r.status == 0;
}
