// platform/desktop/dialogs.cpp — the modal dialog loop over the script's
// answers and the controls' state.
#include "platform/desktop/dialogs.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/cadhost/desktop_answers.h"
#include "platform/desktop/dialog_items.h"
#include "platform/utf8_text.h"

namespace {

// Runs modal dialogs without a real window: an open dialog is an entry in one shared map, keyed by
// handle, and the other functions look it up there. desktop_dialog_box adds the entry, calls the
// dialog procedure, and turns script answers into command messages until dialog_end marks the
// entry ended. The procedure calls back into the list, radio, focus and item functions while it
// runs, so the loop looks the entry up again after such calls. The entry is erased when the call
// returns, and its handle and item windows then resolve to nothing.
constexpr int kPixelsPerUnit = 2;
constexpr int kMainWidth = 1024, kMainHeight = 768;

struct ListBox {
    std::vector<std::string> lines;
    int selection = -1;
};

struct OpenDialog {
    // Points at the caller's template, not a copy, so the template has to stay alive and unchanged
    // while the dialog is open.
    const DialogTemplate *dialog_template = nullptr;
    std::map<int, ListBox> lists;   // by control id
    std::set<int> checked;          // radio buttons
    HostRect rect;                  // pixels
    long objects_at_open = 0;       // live drawing objects when it opened
    int focus = -1;
    bool ended = false;
    std::intptr_t result = -1;
};

// A map keeps references to its entries valid while others are added or erased, so a procedure may
// open a further dialog without disturbing the entry of the outer one.
std::map<DialogHandle, OpenDialog> &open_dialogs()
{
    static std::map<DialogHandle, OpenDialog> dialogs;
    return dialogs;
}

// Starts at 1 and is not reused, so a handle kept after its dialog closed finds no entry, and item
// windows stay at or above 65536.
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

// Id in the low 16 bits, notification above: id 5 with kListDoubleClick (2) gives 2 x 65536 + 5 =
// 131077, which dialog_command_id and dialog_command_code split back into 5 and 2.
std::uintptr_t command(int id, unsigned code)
{
    return static_cast<std::uintptr_t>(static_cast<unsigned>(id) & 0xFFFFu) | (static_cast<std::uintptr_t>(code) << 16);
}

// Script picks and double-clicks act on this box alone; further list boxes of a template are
// filled and recorded but cannot be picked from.
const DialogControl *first_list_box(const DialogTemplate &t)
{
    for (const DialogControl &c : t.controls)
        if (c.kind == ControlKind::list_box)
            return &c;
    return nullptr;
}

bool is_button(const DialogControl &c)
{
    return c.kind == ControlKind::push_button || c.kind == ControlKind::default_push_button ||
           c.kind == ControlKind::radio_button;
}

// A push or radio button of id.
const DialogControl *button(const DialogTemplate &t, int id)
{
    for (const DialogControl &c : t.controls)
        if (c.id == id && is_button(c))
            return &c;
    return nullptr;
}

const DialogControl *control(const DialogTemplate &t, int id)
{
    // The id >= 0 test keeps a lookup of -1 from matching the statics that have no id.
    for (const DialogControl &c : t.controls)
        if (c.id == id && id >= 0)
            return &c;
    return nullptr;
}

bool has_radio_buttons(const DialogTemplate &t)
{
    for (const DialogControl &c : t.controls)
        if (c.kind == ControlKind::radio_button)
            return true;
    return false;
}

std::string rect_text(int x, int y, int w, int h)
{
    return std::to_string(x) + "," + std::to_string(y) + " size " + std::to_string(w) + "x" + std::to_string(h);
}

// The whole string has to be consumed: "12" gives 12, while "12x", an empty string and a number
// too large for long are rejected. n may be overwritten even when the result is false.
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
        // Selections are stored 0-based with -1 for none, so adding 1 gives the transcript's
        // numbering with 0 for none.
        std::string line = name + " list " + std::to_string(id) + " selected " + std::to_string(list.selection + 1) + ":";
        for (const std::string &l : list.lines)
            line += " \"" + l + "\"";
        cadhost_record("dialog", line);
    }
    if (has_radio_buttons(*d.dialog_template)) {
        std::string line = name + " checked";
        for (int id : d.checked)
            line += " " + std::to_string(id);
        cadhost_record("dialog", d.checked.empty() ? line + " none" : line);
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
    // Indexing creates an empty entry for each list box now; find_list adds none later, which is
    // how ids that are no list box are told apart.
    for (const DialogControl &c : t.controls)
        if (c.kind == ControlKind::list_box)
            opened.lists[c.id];
    const int w = t.width * kPixelsPerUnit, h = t.height * kPixelsPerUnit;
    // A template of 200 x 100 units is 400 x 200 pixels, so left is (1024 - 400) / 2 = 312, top is
    // (768 - 200) / 2 = 284, and the far corner is (712, 484).
    opened.rect = {(kMainWidth - w) / 2, (kMainHeight - h) / 2, (kMainWidth - w) / 2 + w, (kMainHeight - h) / 2 + h};
    opened.objects_at_open = canvas_live_objects();
    cadhost_record("dialog", t.name + " \"" + t.caption + "\" owner " + std::to_string(owner) + " at " +
                                 rect_text(opened.rect.left, opened.rect.top, w, h));
    const std::string shown = t.name + " " + t.caption;
    // Each way out passes through here. The object count is taken before the canvases are dropped,
    // and the entry is erased last because the lines above still need it. Afterwards find(handle)
    // is null and the reference opened is dangling.
    auto finish = [&](std::intptr_t r) {
        // Objects alive before the opening are subtracted: 3 then and 5 now gives 2 left. A
        // negative difference, when older objects were deleted meanwhile, is not noted.
        const long left = canvas_live_objects() - find(handle)->objects_at_open;
        if (left > 0)
            cadhost_record("note", t.name + " left " + std::to_string(left) + " drawing objects undeleted");
        canvas_dialog_closed(handle);
        open_dialogs().erase(handle);
        return r;
    };

    if (procedure(handle, kDialogInit, 0, parameter) != 0) {
        // The first control that takes the focus gets it.
        for (const DialogControl &c : t.controls)
            if (is_button(c) || c.kind == ControlKind::list_box) {
                find(handle)->focus = c.id;
                break;
            }
    }
    // The procedure may already have ended the dialog during kDialogInit; it then gets no paint
    // message and no answer is taken.
    if (!find(handle)->ended)
        procedure(handle, kDialogPaint, 0, 0);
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
        // Four words carry a pick, with the id in words[2]. It is handled before the action in the
        // last word, so one answer can both select and confirm.
        if (n == 4) {
            const std::string id = wide_to_utf8(a.words[2]);
            const DialogControl *list = first_list_box(t);
            long number = 0;
            if (list) {
                ListBox &box = find(handle)->lists[list->id];
                int line = -1;
                // Line text wins over line number, and the first of equal lines is taken. With
                // lines "3" and "7", pick 3 selects the first line by its text and pick 2 the
                // second by its number.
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
                // Stored before the notification, so the procedure already reads the new line
                // through dialog_list_selection.
                box.selection = line;
                procedure(handle, kDialogCommand, command(list->id, kListSelectionChange), 0);
            } else if (whole_number(id, number) && button(t, static_cast<int>(number))) {
                procedure(handle, kDialogCommand, command(static_cast<int>(number), kButtonClicked), 0);
            } else {
                cadhost_refuse_answer(a, what + " (no button " + id + ")");
                return finish(-1);
            }
            // The procedure may end the dialog on the pick itself; the answer's action is then
            // dropped.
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
    // Copied out because finish erases the entry. The end line is recorded after finish so that a
    // note about undeleted objects comes before it.
    const std::intptr_t result = find(handle)->result;
    const std::string end_line = t.name + " end " + std::to_string(result);
    const std::intptr_t r = finish(result);
    cadhost_record("dialog", end_line);
    return r;
}

void dialog_end(DialogHandle dialog, std::intptr_t result)
{
    // Only marks the entry; the loop sees the mark after the procedure returns. Called twice, the
    // later result stands.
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
    // An index outside the lines clears the selection. The procedure is not notified, unlike for a
    // pick from the script.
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

void dialog_check_radio_button(DialogHandle dialog, int first, int last, int id)
{
    OpenDialog *d = find(dialog);
    if (!d)
        return;
    for (const DialogControl &c : d->dialog_template->controls) {
        if (c.kind != ControlKind::radio_button)
            continue;
        // Tested before the range, so id is not cleared by its own group: with 10..12 and id 11,
        // 11 is checked and 10 and 12 are cleared. If id is no radio button of the template, the
        // range is still cleared.
        if (c.id == id)
            d->checked.insert(c.id);
        else if (c.id >= first && c.id <= last)
            d->checked.erase(c.id);
    }
}

bool dialog_button_checked(DialogHandle dialog, int id)
{
    const OpenDialog *d = find(dialog);
    return d && d->checked.count(id) != 0;
}

bool dialog_window_rect(DialogHandle dialog, HostRect &rect)
{
    const OpenDialog *d = find(dialog);
    if (!d)
        return false;
    rect = d->rect;
    return true;
}

void dialog_move(DialogHandle dialog, int x, int y, int width, int height)
{
    OpenDialog *d = find(dialog);
    if (!d)
        return;
    d->rect = {x, y, x + width, y + height};
    cadhost_record("dialog", d->dialog_template->name + " moved to " + rect_text(x, y, width, height));
}

WindowHandle dialog_item(DialogHandle dialog, int id)
{
    const OpenDialog *d = find(dialog);
    // An id of 65536 or more would spill into the dialog part of the window number, so it is
    // refused.
    if (!d || id < 0 || id >= kItemWindowFactor || !control(*d->dialog_template, id))
        return 0;
    return dialog * kItemWindowFactor + id;
}

bool dialog_item_info(WindowHandle window, DialogItemInfo &info)
{
    // Reverses dialog_item: window 131082 is dialog 131082 / 65536 = 2 and control 131082 % 65536
    // = 10. Smaller numbers belong to the host's windows.
    if (window < kItemWindowFactor)
        return false;
    const OpenDialog *d = find(window / kItemWindowFactor);
    if (!d)
        return false;
    const DialogControl *c = control(*d->dialog_template, static_cast<int>(window % kItemWindowFactor));
    if (!c)
        return false;
    info.dialog_name = d->dialog_template->name;
    info.id = c->id;
    info.width = c->width * kPixelsPerUnit;
    info.height = c->height * kPixelsPerUnit;
    return true;
}
