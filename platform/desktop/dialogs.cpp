// platform/desktop/dialogs.cpp — the modal dialog loop over the script's
// answers and the controls' state.
#include "platform/desktop/dialogs.h"

#include <cerrno>
#include <cstdlib>
#include <map>

#include "platform/cadhost/desktop_answers.h"
#include "platform/utf8_text.h"

namespace {

constexpr int kPixelsPerUnit = 2;
constexpr int kMainWidth = 1024, kMainHeight = 768;

struct ListBox {
    std::vector<std::string> lines;
    int selection = -1;
};

struct OpenDialog {
    const DialogTemplate *dialog_template = nullptr;
    std::map<int, ListBox> lists;   // by control id
    int focus = -1;
    bool ended = false;
    std::intptr_t result = -1;
};

std::map<DialogHandle, OpenDialog> &open_dialogs()
{
    static std::map<DialogHandle, OpenDialog> dialogs;
    return dialogs;
}

DialogHandle next_handle = 1;

OpenDialog *find(DialogHandle dialog)
{
    auto it = open_dialogs().find(dialog);
    return it == open_dialogs().end() ? nullptr : &it->second;
}

ListBox *find_list(DialogHandle dialog, int id)
{
    OpenDialog *d = find(dialog);
    if (!d)
        return nullptr;
    auto it = d->lists.find(id);
    return it == d->lists.end() ? nullptr : &it->second;
}

std::uintptr_t command(int id, unsigned code)
{
    return static_cast<std::uintptr_t>(static_cast<unsigned>(id) & 0xFFFFu) | (static_cast<std::uintptr_t>(code) << 16);
}

const DialogControl *first_list_box(const DialogTemplate &t)
{
    for (const DialogControl &c : t.controls)
        if (c.kind == ControlKind::list_box)
            return &c;
    return nullptr;
}

const DialogControl *button(const DialogTemplate &t, int id)
{
    for (const DialogControl &c : t.controls)
        if (c.id == id && (c.kind == ControlKind::push_button || c.kind == ControlKind::default_push_button))
            return &c;
    return nullptr;
}

bool whole_number(const std::string &s, long &n)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    n = std::strtol(s.c_str(), &end, 10);
    return end && *end == '\0' && errno == 0;
}

void record_state(const std::string &name, const OpenDialog &d)
{
    for (const auto &[id, list] : d.lists) {
        std::string line = name + " list " + std::to_string(id) + " selected " + std::to_string(list.selection + 1) + ":";
        for (const std::string &l : list.lines)
            line += " \"" + l + "\"";
        cadhost_record("dialog", line);
    }
    if (d.focus >= 0)
        cadhost_record("dialog", name + " focus " + std::to_string(d.focus));
}

} // namespace

int dialog_command_id(std::uintptr_t wparam)
{
    return static_cast<int>(wparam & 0xFFFFu);
}

unsigned dialog_command_code(std::uintptr_t wparam)
{
    return static_cast<unsigned>((wparam >> 16) & 0xFFFFu);
}

std::intptr_t desktop_dialog_box(ModuleHandle, const DialogTemplate &t, WindowHandle owner, DialogProcedure procedure,
                                 std::intptr_t parameter)
{
    const DialogHandle handle = next_handle++;
    OpenDialog &opened = open_dialogs()[handle];
    opened.dialog_template = &t;
    for (const DialogControl &c : t.controls)
        if (c.kind == ControlKind::list_box)
            opened.lists[c.id];
    const int w = t.width * kPixelsPerUnit, h = t.height * kPixelsPerUnit;
    cadhost_record("dialog", t.name + " \"" + t.caption + "\" owner " + std::to_string(owner) + " at " +
                                 std::to_string((kMainWidth - w) / 2) + "," + std::to_string((kMainHeight - h) / 2) +
                                 " size " + std::to_string(w) + "x" + std::to_string(h));
    const std::string shown = t.name + " " + t.caption;
    auto finish = [&](std::intptr_t r) {
        open_dialogs().erase(handle);
        return r;
    };

    procedure(handle, kDialogInit, 0, parameter);
    while (!find(handle)->ended) {
        record_state(t.name, *find(handle));
        ScriptAnswer a;
        if (!cadhost_take_dialog_answer(shown, a))
            return finish(-1);
        const std::string what = "the dialog " + t.name;
        const std::size_t n = a.words.size();
        if (a.kind != "dlg" || n < 2 || wide_to_utf8(a.words[0]) != t.name) {
            cadhost_refuse_answer(a, what);
            return finish(-1);
        }
        const std::string action = wide_to_utf8(a.words[n - 1]);
        if (n == 4) {
            const std::string id = wide_to_utf8(a.words[2]);
            const DialogControl *list = first_list_box(t);
            long number = 0;
            if (list) {
                ListBox &box = find(handle)->lists[list->id];
                int line = -1;
                for (std::size_t k = 0; k < box.lines.size() && line < 0; ++k)
                    if (box.lines[k] == id)
                        line = static_cast<int>(k);
                if (line < 0 && whole_number(id, number) && number >= 1 &&
                    number <= static_cast<long>(box.lines.size()))
                    line = static_cast<int>(number - 1);
                if (line < 0) {
                    cadhost_refuse_answer(a, what + " (no list line " + id + ")");
                    return finish(-1);
                }
                box.selection = line;
                procedure(handle, kDialogCommand, command(list->id, kListSelectionChange), 0);
            } else if (whole_number(id, number) && button(t, static_cast<int>(number))) {
                procedure(handle, kDialogCommand, command(static_cast<int>(number), kButtonClicked), 0);
            } else {
                cadhost_refuse_answer(a, what + " (no button " + id + ")");
                return finish(-1);
            }
            if (find(handle)->ended)
                break;
        }
        if (action == "ok") {
            procedure(handle, kDialogCommand, command(kDialogOk, kButtonClicked), 0);
        } else if (action == "cancel") {
            procedure(handle, kDialogCommand, command(kDialogCancel, kButtonClicked), 0);
        } else {
            const DialogControl *list = first_list_box(t);
            if (!list) {
                cadhost_refuse_answer(a, what + " (no list box to double-click)");
                return finish(-1);
            }
            procedure(handle, kDialogCommand, command(list->id, kListDoubleClick), 0);
        }
    }
    const std::intptr_t result = find(handle)->result;
    cadhost_record("dialog", t.name + " end " + std::to_string(result));
    return finish(result);
}

void dialog_end(DialogHandle dialog, std::intptr_t result)
{
    if (OpenDialog *d = find(dialog)) {
        d->ended = true;
        d->result = result;
    }
}

void dialog_list_reset(DialogHandle dialog, int id)
{
    if (ListBox *l = find_list(dialog, id))
        *l = ListBox{};
}

int dialog_list_add(DialogHandle dialog, int id, const std::string &line)
{
    ListBox *l = find_list(dialog, id);
    if (!l)
        return -1;
    l->lines.push_back(line);
    return static_cast<int>(l->lines.size()) - 1;
}

void dialog_list_set_selection(DialogHandle dialog, int id, int index)
{
    if (ListBox *l = find_list(dialog, id))
        l->selection = index >= 0 && index < static_cast<int>(l->lines.size()) ? index : -1;
}

int dialog_list_selection(DialogHandle dialog, int id)
{
    const ListBox *l = find_list(dialog, id);
    return l ? l->selection : -1;
}

bool dialog_list_text(DialogHandle dialog, int id, int index, std::string &line)
{
    line.clear();
    const ListBox *l = find_list(dialog, id);
    if (!l || index < 0 || index >= static_cast<int>(l->lines.size()))
        return false;
    line = l->lines[static_cast<std::size_t>(index)];
    return true;
}

void dialog_set_focus(DialogHandle dialog, int id)
{
    if (OpenDialog *d = find(dialog))
        d->focus = id;
}
