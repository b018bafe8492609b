// tests/print/print_tree.h — runs listout and imageout as programs in a
// temporary tree, with a printers file and an answer file, and reads the
// journals and PDFs they leave; runs the PDF tools.
#pragma once

#include <string>
#include <vector>

#include "launcher/run_program.h"
#include "support/job_writer.h"

// One text call of a journal: its page, position and text.
struct JournalText {
    int page = 0;
    int x = 0, y = 0;
    std::string text;
};

class PrintTree {
public:
    PrintTree();
    TempFolder folder;
    std::string out;   // folder/out: the printers' output folder

    // Writes a file below the tree; returns its path.
    std::string file(const std::string &name, const std::string &bytes) const;

    // Runs build/bin/<program> in the tree.  printers: statements after
    // "output <out>" (unset: no TRAVO_PRINTERS, output in the tree itself);
    // answers: the answer file (unset: none).
    ProgramRun run(const std::string &program, const std::vector<std::string> &args,
                   const std::string &printers = "printer virtual\n", const std::string &answers = "",
                   bool with_printers = true) const;

    // The names in the output folder, sorted.
    std::vector<std::string> outputs() const;
    std::string journal(const std::string &name) const;
};

std::vector<JournalText> journal_texts(const std::string &journal);
// The journal lines that start with prefix.
std::vector<std::string> journal_lines(const std::string &journal, const std::string &prefix);

// Runs a tool by name from PATH; a missing tool fails the test (exit 122).
ProgramRun run_tool(const std::string &tool, const std::vector<std::string> &args);
// qpdf --check passes.
bool pdf_checks(const std::string &path);
