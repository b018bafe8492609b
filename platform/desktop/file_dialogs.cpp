// platform/desktop/file_dialogs.cpp — open and save dialogs over the
// script's file answers.
#include "platform/desktop/file_dialogs.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "platform/cadhost/desktop_answers.h"
#include "platform/utf8_text.h"

namespace {

// Answers open and save dialogs from the script instead of showing them. Both entry points go
// through run_dialog, which records a description of the dialog, turns an answer into a normalised
// path with the default extension, and checks it against the file system. An answer naming a
// missing file that must exist leads to the next answer; other outcomes end the dialog. Only
// regular files count as existing, so a folder of the chosen name does not.
bool is_file(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string in_quotes(const std::string &s)
{
    return "\"" + s + "\"";
}

std::string description(const char *kind, const FileDialog &d)
{
    std::string s = std::string(kind) + " " + in_quotes(d.title) + " owner " + std::to_string(d.owner) + " folder " +
                    in_quotes(d.initial_folder) + " name " + in_quotes(d.initial_name);
    if (d.filter) {
        s += " filter";
        // Walks strings laid end to end until an empty one: "Text\0*.txt\0\0" yields "Text" and
        // "*.txt". A block lacking the final empty string would be read past its end.
        for (const char *p = d.filter; *p;) {
            s += " " + in_quotes(p);
            p += std::strlen(p) + 1;
        }
    }
    s += " extension " + in_quotes(d.default_extension);
    if (d.must_exist)
        s += " must-exist";
    if (d.hide_read_only)
        s += " hide-read-only";
    if (d.confirm_overwrite)
        s += " confirm-overwrite";
    return s;
}

// The default extension appended to a file name without one.
std::string with_extension(const std::string &path, const std::string &extension)
{
    // Only the part after the last slash is searched, so a dot in a folder name does not count:
    // "/a.b/part" with "txt" becomes "/a.b/part.txt".
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (extension.empty() || name.find('.') != std::string::npos)
        return path;
    return path + "." + extension;
}

bool run_dialog(const char *kind, const FileDialog &d, bool save, std::string &path)
{
    // Cleared first and set only on success, so the false returns leave it empty.
    path.clear();
    const std::string shown = description(kind, d);
    cadhost_record("dialog", shown);
    for (;;) {
        ScriptAnswer a;
        if (!cadhost_take_dialog_answer(shown, a))
            return false;
        std::string chosen;
        if (a.kind == "cancel") {
            cadhost_record("dialog", std::string(kind) + " cancelled");
            return false;
        }
        if (a.kind == "file" && a.words.size() == 1) {
            chosen = wide_to_utf8(a.words[0]);
            if (chosen.empty() || chosen[0] != '/')
                chosen = d.initial_folder.empty() ? chosen : d.initial_folder + "/" + chosen;
        } else if (a.kind == "files" && a.words.size() == 2) {
            chosen = wide_to_utf8(a.words[0]) + "/" + wide_to_utf8(a.words[1]);
        } else {
            cadhost_refuse_answer(a, std::string("the ") + kind + " dialog " + in_quotes(d.title));
            return false;
        }
        // Done before the existence checks, so they test the final name. With folder "/work",
        // answer "../part" and extension "txt", "/work/../part" becomes "/part" and then
        // "/part.txt".
        chosen = with_extension(std::filesystem::path(chosen).lexically_normal().string(), d.default_extension);
        if (d.must_exist && !is_file(chosen)) {
            cadhost_record("note", in_quotes(chosen) + " does not exist");
            continue;
        }
        // The overwrite is confirmed here without taking a further answer from the script.
        if (save && d.confirm_overwrite && is_file(chosen))
            cadhost_record("dialog", std::string(kind) + " overwrite " + in_quotes(chosen) + " yes");
        cadhost_record("dialog", std::string(kind) + " chose " + in_quotes(chosen));
        path = chosen;
        return true;
    }
}

} // namespace

bool desktop_open_file_dialog(const FileDialog &dialog, std::string &path)
{
    return run_dialog("open", dialog, false, path);
}

bool desktop_save_file_dialog(const FileDialog &dialog, std::string &path)
{
    return run_dialog("save", dialog, true, path);
}
