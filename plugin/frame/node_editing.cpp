// plugin/frame/node_editing.cpp — node moving, storing and listing of
// selected node blocks, the erase commands, the node-number switches, the
// drawing options and the re-sizing of the symbols.
#include "plugin/frame/node_editing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "common/file_names.h"
#include "common/strings.h"
#include "plugin/frame/command_prologue.h"
#include "plugin/frame/command_table.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/job_selection.h"
#include "plugin/frame/layers.h"
#include "plugin/frame/model_files.h"
#include "plugin/frame/node_blocks.h"
#include "plugin/frame/node_digitising.h"
#include "plugin/frame/node_selection.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/frame/view_axes.h"
#include "plugin/tools/element_drawing.h"
#include "platform/cadhost/cadhost.h"

namespace {

// With a VIEWSIZE of 200 the window is 0.2 wide, while the plus sign of a node, at scale 0.3,
// spans 3.0. The window thus catches the node's own lines but little of its surroundings.
constexpr double kStretchBox = 0.001;   // side of the stretch window, times VIEWSIZE

// The blocks re-sized by TRAVODLLsetnodesize. The marker block is not among them.
const wchar_t *const kNodeBlocks[] = {L"TRAVONODE", L"TRAVOTMPNODE", L"TRAVOGRAYNODE"};

void redraw()
{
    handle_command_echo(1, 0);
    host_command({cmd_text(L"_REDRAW")});
    handle_command_echo(2, 0);
}

// A selection of every insert of block_name, read one by one with a
// progress bar and the drawing aids off; visit(insert, number) returns
// RTNORM to go on, else the status to end with.  An unreadable number ends
// the loop with the status of the last host call, without redraw.
template <class Visit>
int each_node_block(const wchar_t *block_name, Visit visit)
{
    // Erasing, removing duplicates and re-sizing all run through this loop and differ only in
    // visit. The drawing aids switched here must be switched back on each way out, the early
    // return included.
    handle_system_variables(1, 0, 0, 0, 0, 0);
    const DataList filter = {data_text(0, L"INSERT"), data_text(2, block_name)};
    SelectionName set = 0;
    // The set is fixed before the first visit. A visit may therefore delete its insert or draw a
    // new one without changing n or the positions, and inserts drawn by resize_node_blocks are not
    // visited again.
    int status = host_ssget(L"_X", {}, &filter, set);
    long n = 0;
    // The set exists by now, and the early return below does not reach the release after the loop.
    if (status == RTNORM && (status = host_sslength(set, n)) != RTNORM)
        host_ssfree(set);
    if (status != RTNORM) {
        handle_system_variables(2, 0, 0, 0, 0, 0);
        return status;
    }
    const long interval = progress_interval(n);
    const WindowHandle bar = progress_open(acad_main_window());
    bool stopped = false;
    for (long i = 0; i < n && !stopped; ++i) {
        EntityName insert = 0;
        std::int32_t number = 0;
        // Work done before a stop is kept. If the fourth of ten inserts has no node number, three
        // have been visited, seven are untouched and the result is RTNORM, so that status does not
        // prove a complete pass.
        if ((status = host_ssname(set, i, insert)) != RTNORM ||
            (status = node_block_number(insert, number)) != RTNORM) {
            stopped = true;
        } else if (number == 0) {
            stopped = true;   // no node number: the last host call's RTNORM
        } else if ((status = visit(insert, number)) != RTNORM) {
            stopped = true;
        } else if ((i + 1) % interval == 0) {
            // The remainder needs an interval of at least 1.
            progress_step(bar);
        }
    }
    progress_close(bar);
    host_ssfree(set);
    if (!stopped)
        redraw();
    handle_system_variables(2, 0, 0, 0, 0, 0);
    return status;
}

// A j/n or n/b option: the prompt until the answer (trimmed, upper-cased;
// empty the default) is one of the two letters.  RTNORM with option set,
// else the prompt's status and the option unchanged.
int ask_option(const std::string &prompt, const std::string &default_text, char one, char zero,
               std::int32_t &option)
{
    // Upper-casing also covers the default, which is passed in lower case: "j" becomes 'J' and
    // matches. The cast to unsigned char is needed because toupper is undefined for negative char
    // values, such as umlauts in a narrow code page.
    return ask_until_accepted(prompt, default_text, [one, zero, &option](std::string &answer) {
        for (char &c : answer)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (answer.size() != 1 || (answer[0] != one && answer[0] != zero))
            return false;
        option = answer[0] == one ? 1 : 0;
        host_ret_void();
        return true;
    });
}

int ask_yes_no_option(const std::string &question, std::int32_t &option)
{
    // The present setting is the default, so an empty answer keeps it. A value other than 1 counts
    // as no.
    const std::string default_text = option == 1 ? "j" : "n";
    return ask_option(question + "<" + default_text + ">", default_text, 'J', 'N', option);
}

} // namespace

// Each round picks a node, lets the user drag it with STRETCH, finds the moved insert again and
// writes its new place to the model. The drawing supplies only x and y; the third coordinate is
// asked once and holds for all nodes moved in this run. The loop has no normal end: it runs until
// a pick or a step returns another status, ESC being the usual one.
int TRAVODLLmovenodes()
{
    // -- 1 and 2 --
    auto finish = [](int status) {
        HandleCurrentLayer(2);
        return status;
    };
    std::int32_t glv[101] = {};
    int status = open_model_command(glv, 0, 0, "unexpected error, TRAVODLLmovenodes");
    if (status != RTNORM)
        return status;
    const std::int32_t d = coordinates_per_node(glv[24]);
    double third = 0.0;
    if ((status = ask_third_coordinate(third, glv[24], 0.0)) != RTNORM)
        return finish(status);
    // -- 3 --
    const DataList filter = {data_text(0, L"INSERT"), data_text(2, L"TRAVONODE")};
    for (;;) {
        std::int32_t node = 0;
        double at[3];
        std::string keyword;
        status = pick_travo_node(node, nullptr, at, "Zu verschiebenden Knoten anklicken (ESC = ende)\n", "", keyword,
                                 L"TRAVONODE");
        if (status != RTNORM)
            return finish(status);
        double viewsize = 0.0;
        read_viewsize(viewsize);
        const double box = kStretchBox * viewsize;
        // A VIEWSIZE of 0 would give a window without area, so the command ends before STRETCH
        // starts.
        if (box == 0.0)
            return finish(RTERROR);
        // Everything crossing the small window moves: the node block and the
        // ends of element lines at the node.
        handle_command_echo(1, 0);
        // The crossing window is centred on the node: for a node at (10, 20) and a box of 0.2 its
        // corners are (10.1, 20.1) and (9.9, 19.9). The empty text closes the selection, the
        // insertion point is the base point, and the pause leaves the target to the user.
        host_command({cmd_text(L"_STRETCH"), cmd_text(L"_C"), cmd_point3(at[0] + box / 2, at[1] + box / 2, 0.0),
                      cmd_point3(at[0] - box / 2, at[1] - box / 2, 0.0), cmd_text(L""),
                      cmd_point3(at[0], at[1], at[2]), cmd_pause()});
        handle_command_echo(2, 0);
        // -- 4 and 5: the moved node block in the previous set --
        SelectionName set = 0;
        // The previous set is what STRETCH has just selected, so no other selection may come
        // between the two. The filter drops the element lines that moved along.
        if ((status = host_ssget(L"_P", {}, &filter, set)) != RTNORM)
            return finish(status);
        long n = 0;
        if ((status = host_sslength(set, n)) != RTNORM) {
            host_ssfree(set);
            return finish(status);
        }
        bool found = false;
        for (long i = 0; i < n && !found; ++i) {
            EntityName insert = 0;
            DataList data;
            NodeTriple moved{};
            std::int32_t number = 0;
            if ((status = host_ssname(set, i, insert)) != RTNORM || (status = host_ent_get(insert, data)) != RTNORM) {
                host_ssfree(set);
                return finish(status);
            }
            if (!insertion_point(data, moved)) {
                host_ssfree(set);
                return finish(RTERROR);
            }
            if ((status = node_block_number(insert, number)) != RTNORM || number == 0) {
                host_ssfree(set);
                return finish(status);   // the last host call's status
            }
            // The window may also have caught other node blocks, so the insert is recognised by
            // the number picked before.
            if (number != node)
                continue;
            found = true;
            const double point[3] = {moved[0], moved[1], third};
            if ((status = write_travonode(node, d, point)) != RTNORM) {
                host_ssfree(set);
                return finish(status);
            }
        }
        host_ssfree(set);
        if (!found) {
            alert_text("unexpected error");
            return finish(RTERROR);
        }
    }
}

// Writes the places of node blocks already in the drawing to the model. The selection comes before
// the coordinate prompt, so that an empty one ends the command without a needless question. One
// third coordinate serves all selected nodes.
int TRAVODLLnodeSelectionToFE()
{
    // -- 1 --
    auto finish = [](int status) {
        HandleCurrentLayer(2);
        return status;
    };
    std::int32_t glv[101] = {};
    int status = open_model_command(glv, 0, 0, "unexpected error, TRAVODLLnodeSelectionToFE");
    if (status != RTNORM)
        return status;
    // -- 2 --
    std::int32_t count = 0;
    std::vector<NodeBlockRef> selected;
    if ((status = select_node_blocks(L"TRAVONODE", count, selected)) != RTNORM)
        return finish(status);
    if (count == 0) {
        alert_text("Nichts ausgewählt");
        host_ret_void();
        return finish(RTNORM);
    }
    // -- 3 and 4: the first insert of a number is stored --
    double third = 0.0;
    if ((status = ask_third_coordinate(third, glv[24], 0.0)) != RTNORM)
        return finish(status);
    const std::int32_t d = coordinates_per_node(glv[24]);
    std::unordered_set<std::int32_t> stored;
    // Entries count from 1, so the vector holds count + 1 elements and element 0 is no node.
    for (std::int32_t i = 1; i <= count; ++i) {
        const NodeBlockRef &r = selected[static_cast<std::size_t>(i)];
        if (!stored.insert(r.node).second)
            continue;
        const double point[3] = {r.point[0], r.point[1], third};
        write_travonode(r.node, d, point);
    }
    // -- 5 --
    host_ret_void();
    return finish(RTNORM);
}

// Writes the selected node numbers to a text file, one per line. It needs the job's folder but not
// its model data, so it asks for a job only when none is selected and does not call
// open_model_command.
int TRAVODLLwriteNodesToAscii()
{
    // The marker layer made by the selection would otherwise stay current.
    HandleCurrentLayer(3);
    auto finish = [](int status) {
        HandleCurrentLayer(2);
        return status;
    };
    PluginState &p = plugin_state;
    // The list belongs into a job's "addmesh" folder: a job first.
    if (!p.job_selected) {
        const int status = TRAVODLLset_fejob();
        if (status != RTNORM)
            return finish(status);
    }
    // -- 1 --
    std::int32_t count = 0;
    std::vector<NodeBlockRef> selected;
    const int status = select_node_blocks(L"TRAVONODE", count, selected);
    if (status != RTNORM)
        return finish(status);
    if (count == 0) {
        alert_text("Nichts ausgewählt");
        host_ret_void();
        return finish(RTNORM);
    }
    // -- 2 and 3 --
    make_job_subdir(p.job_path, "addmesh");
    std::string folder, path;
    make_addmesh_filename(folder, p.job_path, "", p.data_version);
    ask_text_file(path, folder, "Ausgabedatei für Knotennummern", "save");
    // A dialog left without a path and a file that cannot be opened end the same way. Mode "w"
    // empties an existing file at once, before the sorting question is answered.
    std::FILE *file = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    if (!file) {
        alert_text("Kann Datei nicht anlegen");
        host_ret_void();
        return finish(RTNORM);
    }
    // -- 4 --
    std::vector<std::int32_t> numbers;
    std::unordered_set<std::int32_t> seen;
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::int32_t n = selected[static_cast<std::size_t>(i)].node;
        // The first appearance of a number decides its place: a selection of 7, 3, 7, 5 is listed
        // as 7, 3, 5, or as 3, 5, 7 when sorted.
        if (seen.insert(n).second)
            numbers.push_back(n);
    }
    if (ask_yes_no("Nummern in aufsteigender Reihenfolge sortieren ?", "j"))
        std::sort(numbers.begin(), numbers.end());
    // The cast matches %ld, as std::int32_t need not be a long.
    for (std::int32_t n : numbers)
        std::fprintf(file, "%ld\n", static_cast<long>(n));
    std::fclose(file);
    host_ret_void();
    return finish(RTNORM);
}

int erase_element_layers()
{
    erase_layer(L"TRAVOELEM");
    erase_layer(L"TRAVOLAXES");
    return RTNORM;
}

int erase_node_blocks(const wchar_t *block_name)
{
    // The number is not used here, yet the loop still has to read it, so an insert without a node
    // number stops the erasing.
    return each_node_block(block_name, [](EntityName insert, std::int32_t) { return host_ent_del(insert); });
}

// Only the number counts, not the place: of inserts numbered 4, 9, 4 the third is deleted even if
// it lies elsewhere. The one that comes first in the selection stays.
int erase_duplicate_node_blocks(const wchar_t *block_name)
{
    std::unordered_set<std::int32_t> seen;
    return each_node_block(block_name, [&](EntityName insert, std::int32_t number) {
        return seen.insert(number).second ? RTNORM : host_ent_del(insert);
    });
}

// The insert is replaced, not scaled, since set_travonode takes its size from the current
// VIEWSIZE: 200 gives scale 0.3, 50 gives 0.075. The z value is handed on, but the new insert lies
// at z = 0 unless keep_third_coordinate is set.
int resize_node_blocks(const wchar_t *block_name)
{
    return each_node_block(block_name, [&](EntityName insert, std::int32_t number) {
        DataList data;
        NodeTriple at{};
        int status = host_ent_get(insert, data);
        if (status != RTNORM)
            return status;
        // Number and place must be known before the insert is deleted, as the new one is built
        // from them. A missing point leaves the old insert standing.
        if (!insertion_point(data, at))
            return RTERROR;
        if ((status = host_ent_del(insert)) != RTNORM)
            return status;
        return set_travonode(number, at.data(), block_name);
    });
}

int TRAVODLLremoveAcadElems()
{
    erase_element_layers();
    host_ret_void();
    return RTNORM;
}

int TRAVODLLremoveAcadNodes()
{
    const int status = erase_node_blocks(L"TRAVONODE");
    // The return value is set only on success; otherwise the status alone goes back.
    if (status == RTNORM)
        host_ret_void();
    return status;
}

int TRAVODLLremovemultnodes()
{
    const int status = erase_duplicate_node_blocks(L"TRAVONODE");
    if (status == RTNORM)
        host_ret_void();
    return status;
}

// Sets no return value for the host, so that node input can call it between two points.
int switch_node_numbers(int on)
{
    for (const wchar_t *layer : {L"TRAVONODENUM", L"TRAVOTMPNODENUM", L"TRAVOGRAYNODENUM"})
        switch_layer(layer, on);
    // Kept for create_nodeblock, which makes a number layer in this state when a block is defined
    // later.
    plugin_state.options.node_numbers_on = on ? 1 : 0;
    return RTNORM;
}

int TRAVODLLnodenumon()
{
    switch_node_numbers(1);
    host_ret_void();
    return RTNORM;
}

int TRAVODLLnodenumoff()
{
    switch_node_numbers(0);
    host_ret_void();
    return RTNORM;
}

int TRAVODLLsetelaxesflag()
{
    // Stores the setting only; nothing already drawn is changed by this call.
    return ask_yes_no_option("\nLokale Elementachsen zeichnen ? (j/n): ", plugin_state.options.local_axes_on);
}

int TRAVODLLsetelboundflag()
{
    return ask_yes_no_option("\nElementraender zeichnen ? (j/n): ", plugin_state.options.element_edges_on);
}

int TRAVODLLsetthirdvalueflag()
{
    // Here 1 keeps the z value (b) and 0 sets it to zero (n). Node blocks already drawn stay where
    // they are until they are inserted anew.
    std::int32_t &option = plugin_state.options.keep_third_coordinate;
    const std::string default_text = option == 1 ? "b" : "n";
    return ask_option("\n3. Koordinatenwert im CAD immer Null setzen (n) oder beibehalten (b) ? <" + default_text + ">",
                      default_text, 'B', 'N', option);
}

int TRAVODLLsetnodesize()
{
    // The families are handled independently: one that stops early does not keep the next ones, or
    // the marker circles, from being re-sized.
    for (const wchar_t *block : kNodeBlocks)
        resize_node_blocks(block);
    resize_marker_circles(L"TRAVOMARKER");
    host_ret_void();
    return RTNORM;
}
