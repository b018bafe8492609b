// plugin/tools/element_digitising.cpp — the two element-input commands, the
// element type table, the keyword prompt, the group input and the pick of
// an element's nodes.
#include "plugin/tools/element_digitising.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "common/strings.h"
#include "plugin/frame/command_prologue.h"
#include "plugin/frame/command_table.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/model_files.h"
#include "plugin/frame/model_readers.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/tools/element_drawing.h"
#include "plugin/tools/element_pattern.h"
#include "plugin/tools/eltype_dialogs.h"
#include "platform/cadhost/cadhost.h"
#include "platform/desktop/message_box.h"

// Lets the user enter finite elements by picking node blocks, either into a new group or at the
// end of an existing one. Both commands open the same frame, ElementCommand, which holds the
// global variables and the node table, and pass the group input on as a callback. enter_new_group
// and extend_group settle the type, header values and offered keywords in a GroupInputCall before
// running that callback. digitise_group_elements then asks the keywords and repeats enter_element
// until it returns something other than RTNORM. The array glv is shared down the whole chain, so a
// count raised deep inside is seen by the later steps.
const EltypeLayout EltypeLayoutTable[kEltypeLayoutRows] = {
    {"AXSOL3", 5, 3001, 6, 0, 1, 0},   {"AXSOL4", 6, 4001, 8, 0, 1, 0},    {"2DTRUSS", 4, 2001, 4, 0, 1, 1},
    {"2DBEAM", 6, 2002, 6, 0, 1, 1},   {"2DPS3", 5, 3001, 6, 0, 1, 1},     {"2DPS4", 6, 4001, 8, 0, 1, 1},
    {"2DPN3", 5, 3001, 6, 0, 1, 0},    {"2DPN4", 6, 4001, 8, 0, 1, 0},     {"BOUND2", 4, 2001, 2, 0, 0, 1},
    {"3DTRUSS", 4, 2001, 6, 0, 1, 1},  {"3DSPTRAN", 4, 2001, 6, 0, 1, 1},  {"3DSPROT", 4, 2001, 6, 0, 1, 1},
    {"3DBEAM", 7, 2002, 12, 0, 1, 1},  {"3DSH3", 5, 3001, 18, 0, 1, 1},    {"3DSH4", 6, 4001, 24, 0, 1, 1},
    {"3DSOL6", 8, 6001, 18, 0, 1, 0},  {"3DSOL8", 10, 8001, 24, 0, 1, 0},  {"3DSOL8T", 10, 8001, 24, 0, 1, 0},
    {"SURF3", 5, 3001, 3, 0, 0, 1},    {"SURF4", 6, 4001, 4, 0, 0, 1},     {"3DSOL4", 6, 4001, 12, 0, 1, 0},
    {"HLINE2", 4, 2001, 0, 0, 0, 0},   {"HSURF3", 5, 3001, 0, 0, 0, 0},    {"HSURF4", 6, 4001, 0, 0, 0, 0},
    {"HSURF8", 10, 8001, 0, 0, 0, 0},  {"DUMMY", 4, 2001, 0, 0, 0, 0},
};

namespace {

constexpr int kKeywordLength = 4;

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void print_text(const std::string &text)
{
    std::wstring wide;
    to_wide(wide, text.c_str());
    host_print(wide.c_str());
}

// Characters of a UTF-8 text.
std::size_t characters(const std::string &s)
{
    // Counts each byte that is not of the form 10xxxxxx, since those bytes only continue a
    // character. "ü" is C3 BC: C3 counts, BC does not, so the result is 1.
    std::size_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The ranges are spelled out so that the locale has no say in what counts as a letter. An empty
// text passes, which is why ask_keyword tests for an empty answer first.
bool keyword_characters(const std::string &s)
{
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'))
            return false;
    }
    return true;
}

// The keyword of a row (its field holds it NUL-terminated).
std::string keyword_of(const KeywordEntry &e)
{
    // strnlen bounds the read to the field, so a field filled to its last byte without a NUL does
    // not run into the next member.
    return std::string(e.keyword, strnlen(e.keyword, sizeof e.keyword));
}

std::string eltype_of(const KeywordEntry &e)
{
    return std::string(e.eltype, strnlen(e.eltype, sizeof e.eltype));
}

// The command frame around both commands: steps 1 and 2, and the common
// end.
struct ElementCommand {
    std::int32_t glv[101] = {};
    NodeCoorTable table;
    std::int32_t highest = 0;
    // Set once prepare_element_command has succeeded; end() restores the system variables only
    // then.
    bool aids_off = false;

    // On failure the layer is put back here, so the caller returns the status directly. After
    // RTNORM the caller must leave through end() on every path.
    int start(const char *name)
    {
        HandleCurrentLayer(3);
        const int status = prepare_element_command(glv, 0);
        if (status != RTNORM) {
            alert_text(format_text("unexpected error, %s", name));
            HandleCurrentLayer(2);
            return status;
        }
        aids_off = true;
        table = read_node_blocks(highest, 0);
        return RTNORM;
    }

    // Hands the status back unchanged, so that a command can undo the frame and return in one
    // statement.
    int end(int status, bool void_result)
    {
        if (aids_off)
            handle_system_variables(2, 0, 0, 0, 0, 0);
        HandleCurrentLayer(2);
        table = NodeCoorTable{};
        if (void_result)
            host_ret_void();
        return status;
    }
};

// A group number the group files can carry.
bool usable_group(std::int64_t group)
{
    // The parameter is 64 bits wide so that a number one past the 32-bit range arrives here intact
    // and can be refused before it is narrowed.
    return group >= 1 && group <= kLargestNumber;
}

// The group input by nodes within the command frame c.
GroupInput element_input(ElementCommand &c)
{
    // The callback holds c by reference and must not outlive the command's frame. It returns
    // nothing, so the status of digitise_group_elements does not reach the command's own result.
    return [&c](const GroupInputCall &g) {
        digitise_group_elements(g.group, g.type, g.existing, g.values_per_element, g.topology_code,
                                g.element_freedoms, g.reserved, g.needs_material, g.needs_geometric, c.glv, c.table,
                                c.highest, g.default_material, g.default_geometric);
    };
}

} // namespace

int find_element_type(const std::string &type_name, std::int32_t &values_per_element, std::int32_t &topology_code,
                      std::int32_t &element_freedoms, std::int32_t &reserved, std::int32_t &needs_material,
                      std::int32_t &needs_geometric)
{
    // The outputs are assigned only after a match. The comparison is exact, so callers rely on
    // choose_element_type having upper-cased the dialog's answer.
    for (const EltypeLayout &row : EltypeLayoutTable) {
        if (type_name != row.type_name)
            continue;
        values_per_element = row.values_per_element;
        topology_code = row.topology_code;
        element_freedoms = row.element_freedoms;
        reserved = row.reserved;
        needs_material = row.needs_material;
        needs_geometric = row.needs_geometric;
        return 0;
    }
    return -1;
}

int TRAVODLLdigi_elem_new()
{
    ElementCommand c;
    int status = c.start("TRAVODLLdigi_elem_new");
    if (status != RTNORM)
        return status;
    // Widened before adding: with GLV[52] at 2147483647 a 32-bit sum would overflow, while here it
    // gives 2147483648 for usable_group to judge.
    const std::int64_t group = static_cast<std::int64_t>(c.glv[52]) + 1;
    if (!usable_group(group)) {
        alert_text("unexpected error, TRAVODLLdigi_elem_new");
        return c.end(RTERROR, false);
    }
    // The input callback refers to c, so end() may run only after enter_new_group has returned.
    const CommandEnd e = enter_new_group(group, c.glv, get_element_type, element_input(c));
    return c.end(e.status, e.void_result);
}

int TRAVODLLdigi_elem_cont()
{
    ElementCommand c;
    int status = c.start("TRAVODLLdigi_elem_cont");
    if (status != RTNORM)
        return status;
    // -- 2 --
    const std::int32_t group = ask_group_to_extend(c.glv[52]);
    // -- 3 --
    if (group == 0)
        return c.end(RTNORM, false);
    // -- 4 --
    std::string type;
    std::int32_t m = 0, v = 0, topology = 0, freedoms = 0, reserved = 0;
    // Only the type is used from this read, to tell a placeholder from other groups; extend_group
    // takes the header values from read_group or, for a new type, from the table.
    if (read_group_header(plugin_state.job_path, group, type, m, v, topology, freedoms, reserved,
                          plugin_state.data_version) != 0)
        return c.end(RTERROR, false);
    // -- 5 and 6 --
    const CommandEnd e = extend_group(group, type, c.glv, get_element_type, element_input(c));
    return c.end(e.status, e.void_result);
}

CommandEnd enter_new_group(std::int64_t group, std::int32_t *glv, EltypeDialog dialog, const GroupInput &input)
{
    GroupInputCall call;
    call.group = static_cast<std::int32_t>(group);
    if (choose_element_type(group, glv, dialog, call.type) != RTNORM)
        return {RTERROR, false};
    // Must come before the table lookup: "E" has no row there and would turn a cancelled dialog
    // into RTERROR.
    if (call.type == "E")
        return {RTNORM, false};
    if (find_element_type(call.type, call.values_per_element, call.topology_code, call.element_freedoms,
                          call.reserved, call.needs_material, call.needs_geometric) != 0)
        return {RTERROR, false};
    // DUMMY has a table row, so the lookup above succeeds for it, but it takes no nodes or
    // keywords. create_placeholder_group works out the number again from GLV[52], which is still
    // unchanged here.
    if (call.type == "DUMMY") {
        if (create_placeholder_group(glv) != RTNORM)
            return {RTERROR, false};
    } else {
        input(call);
    }
    return {RTNORM, true};
}

CommandEnd extend_group(std::int32_t group, std::string type, std::int32_t *glv, EltypeDialog dialog,
                        const GroupInput &input)
{
    // existing starts at 0 and keeps that value on the placeholder path, which makes the first
    // element stored there number 1.
    GroupInputCall call;
    call.group = group;
    // -- a placeholder group takes another type, written anew from element 1 --
    if (type == "DUMMY") {
        if (!ask_retype_placeholder())
            return {RTNORM, false};
        if (choose_element_type(group, glv, dialog, call.type) != RTNORM)
            return {RTERROR, false};
        if (call.type == "E")
            return {RTNORM, false};
        if (find_element_type(call.type, call.values_per_element, call.topology_code, call.element_freedoms,
                              call.reserved, call.needs_material, call.needs_geometric) != 0)
            return {RTERROR, false};
        // Choosing DUMMY again leaves the group as it is: only the box is shown, and neither the
        // group file nor GLV[52] is written.
        if (call.type == "DUMMY")
            show_placeholder_created(group);
        else
            input(call);
        return {RTNORM, true};
    }
    // -- the group's own header values, the table's keyword flags --
    call.type = std::move(type);
    // These four take the table's header values and are then dropped. Records appended to the
    // group must match the header of its own file, so those values come from read_group below and
    // only the keyword flags from the table.
    std::int32_t row_v = 0, row_topology = 0, row_freedoms = 0, row_reserved = 0;
    if (find_element_type(call.type, row_v, row_topology, row_freedoms, row_reserved, call.needs_material,
                          call.needs_geometric) != 0)
        return {RTERROR, false};
    const std::vector<ElementRow> rows =
        read_group(plugin_state.job_path, group, call.type, call.existing, call.values_per_element, call.topology_code,
                   call.element_freedoms, call.reserved, plugin_state.data_version);
    // An empty result means the read failed. A group without elements is told apart by existing
    // being 0 and still goes on to the input.
    if (rows.empty())
        return {RTERROR, false};
    // The keywords of the last element are offered; a group without
    // elements offers none.
    if (call.existing > 0) {
        // Rows count from 1, so with 12 elements rows[12] is the last one; its places 1 and 2 hold
        // the material and geometric keyword numbers.
        call.default_material = rows[static_cast<std::size_t>(call.existing)][1];
        call.default_geometric = rows[static_cast<std::size_t>(call.existing)][2];
    }
    input(call);
    return {RTNORM, true};
}

// Repeats the prompt until an answer passes the checks, then looks it up among rows 1 to count. A
// known keyword leaves the table and count alone; a new one is appended in memory only, and
// ask_group_keywords writes the file afterwards.
int ask_keyword(const char *kind, std::vector<KeywordEntry> &table, std::int32_t &count, const std::string &type_name,
                std::int32_t &keyword_number, std::int32_t default_number)
{
    const bool geometric = std::strcmp(kind, "GEOMETRIC") == 0;
    const char *what = geometric ? "Geometriekennwort" : "Materialkennwort";
    // A default the table does not hold is no default.
    const bool has_default = default_number >= 1 && default_number <= count &&
                             static_cast<std::size_t>(default_number) < table.size();
    const std::string default_keyword =
        has_default ? keyword_of(table[static_cast<std::size_t>(default_number)]) : std::string();
    const std::string prompt =
        has_default ? format_text("\n%s fuer die folgenden Elemente (max. 4 Zeichen)  <%s>:", what,
                                  default_keyword.c_str())
                    : format_text("\n%s fuer die folgenden Elemente (max. 4 Zeichen):", what);
    std::string answer;
    for (;;) {
        // A cancelled prompt returns before the table, count or keyword_number has been touched.
        const int status = ask_string(prompt, answer);
        if (status != RTNORM)
            return status;
        // Enter takes the offered keyword. Without a default the answer stays empty and is refused
        // below.
        if (answer.empty()) {
            // trim_blanks works in place on a NUL-terminated buffer, hence the copy. The trimmed
            // default goes through the same checks as a typed answer.
            std::vector<char> b(default_keyword.begin(), default_keyword.end());
            b.push_back('\0');
            trim_blanks(b.data());
            answer = b.data();
        }
        // The first check that fails decides the message. Length is counted in characters, not
        // bytes: "äöü" has 6 bytes but 3 characters, so it passes the length check and is refused
        // for its letters. The last check applies to geometric keywords only and stops at the
        // first row where the same keyword belongs to another type.
        const char *refusal = nullptr;
        if (answer.empty())
            refusal = "Falsche Eingabe, Leerzeile nicht moeglich";
        else if (characters(answer) > kKeywordLength)
            refusal = "Falsche Eingabe, Laenge maximal 4 Zeichen";
        else if (!keyword_characters(answer))
            refusal = "Falsche Eingabe, nur Buchstaben, Ziffern und '_' moeglich";
        else if (geometric)
            for (std::int32_t i = 1; i <= count && !refusal; ++i)
                if (keyword_of(table[static_cast<std::size_t>(i)]) == answer &&
                    eltype_of(table[static_cast<std::size_t>(i)]) != type_name)
                    refusal = "Dieses Geometriekennwort ist bereits fuer andere Elementtype vergeben";
        if (!refusal)
            break;
        alert_text(refusal);
    }
    // For a geometric keyword a row found here has the right type, because the check above refused
    // the other case. For a material keyword the type is not compared, so elements of several
    // types share one row.
    for (std::int32_t i = 1; i <= count; ++i) {
        if (keyword_of(table[static_cast<std::size_t>(i)]) == answer) {
            keyword_number = i;
            return RTNORM;
        }
    }
    // Row 0 is unused, so with count 3 the new keyword goes to row 4 and the table needs 5 rows.
    const std::size_t row = static_cast<std::size_t>(count) + 1;
    if (table.size() <= row)
        table.resize(row + 1, KeywordEntry{});
    KeywordEntry &e = table[row];
    // Cleared first because strncpy below copies at most one byte less than each field holds; the
    // zeroed last byte ends the text.
    e = KeywordEntry{};
    std::strncpy(e.eltype, type_name.c_str(), sizeof e.eltype - 1);
    std::strncpy(e.keyword, answer.c_str(), sizeof e.keyword - 1);
    e.position = -1;
    ++count;
    keyword_number = count;
    return RTNORM;
}

// Keywords are settled before the first pick, so a cancelled prompt or a failed table write leaves
// the group file untouched.
int digitise_group_elements(std::int32_t group, const std::string &type_name, std::int32_t existing,
                            std::int32_t values_per_element, std::int32_t topology_code, std::int32_t element_freedoms,
                            std::int32_t reserved, std::int32_t needs_material, std::int32_t needs_geometric,
                            std::int32_t *glv, const NodeCoorTable &table, std::int32_t highest,
                            std::int32_t default_material, std::int32_t default_geometric)
{
    // -- 1 to 3 --
    std::int32_t material = 0, geometric = 0;
    const int status = ask_group_keywords(type_name, needs_material, needs_geometric, glv, default_material,
                                          default_geometric, material, geometric);
    if (status != RTNORM)
        return status;
    // -- 4 to 6: picks are single clicks meanwhile --
    const int double_click_time = host_double_click_time();
    // Nothing returns between here and the line that restores the old time; an early exit added in
    // the loop would leave the changed setting behind.
    host_set_double_click_time(1);
    std::int32_t count = existing;
    // Any status but RTNORM ends the loop, and that status is not kept. Elements stored up to then
    // are in the group file, so count_new_group runs however the loop ended.
    while (enter_element(type_name, count, group, values_per_element, topology_code, element_freedoms, reserved,
                         material, geometric, table, highest) == RTNORM) {
    }
    host_set_double_click_time(double_click_time);
    // -- 7 --
    return count_new_group(group, existing, count, glv);
}

int enter_element(const std::string &type_name, std::int32_t &count, std::int32_t group,
                  std::int32_t values_per_element, std::int32_t topology_code, std::int32_t element_freedoms,
                  std::int32_t reserved, std::int32_t material, std::int32_t geometric, const NodeCoorTable &table,
                  std::int32_t highest)
{
    // Tested before the pick: at 64999 one more element, number 65000, is accepted, and at 65000
    // none.
    if (count >= kMaxGroupElements) {
        alert_text("Maximale Elementnummer pro Gruppe erreicht");
        return RTERROR;
    }
    // A code of 4001 gives 4 nodes. 2DBEAM and 3DBEAM both have 2002, hence 2, but 3DBEAM needs a
    // third pick, which is also why its record has 7 values instead of 6.
    const int n = type_name == "3DBEAM" ? 3 : topology_code / 1000;
    std::vector<std::int32_t> nodes;
    std::vector<NodeTriple> points;
    std::string keyword;
    const int status =
        pick_element_nodes(type_name, count, group, n, nodes, points, "G", keyword, "", "(g=generieren)");
    if (status == RTNORM) {
        // Stored before it is counted and drawn, so a failed write leaves count as it was and no
        // element on the screen that the file lacks.
        if (write_one_element(plugin_state.job_path, group, type_name, count + 1, values_per_element, topology_code,
                              element_freedoms, reserved, material, geometric, nodes, plugin_state.data_version) != 0)
            return RTERROR;
        ++count;
        draw_element(type_name, points, 0);
        host_ret_void();
        return RTNORM;
    }
    // "G" is the only keyword armed, so its text need not be checked.
    if (status == RTKWORD) {
        const int generated = generate_element_pattern(type_name, count, group, n, table, highest, values_per_element,
                                                       topology_code, element_freedoms, reserved, material, geometric);
        // Cancelling the pattern only leaves the generator: RTCAN becomes RTNORM and the loop asks
        // for the next element. Other failures end the input.
        return generated == RTNORM || generated == RTCAN ? RTNORM : generated;
    }
    return status;
}

int pick_element_nodes(const std::string &type_name, std::int32_t count, std::int32_t group, int n,
                       std::vector<std::int32_t> &nodes, std::vector<NodeTriple> &points, const std::string &keywords,
                       std::string &keyword, const std::string &prefix, const std::string &hint)
{
    (void)type_name;   // the prompts do not name the type
    const bool element_input = keywords == "G";
    // Place 0 stays unused so that node i sits at index i; a negative n is treated as 0.
    const std::size_t size = static_cast<std::size_t>(n > 0 ? n : 0) + 1;
    // Each round starts with cleared arrays, so nothing of a refused pick carries over into the
    // next one.
    for (;;) {
        nodes.assign(size, 0);
        points.assign(size, NodeTriple{});
        for (int i = 1; i <= n; ++i) {
            // The hint names the keyword, which is accepted only at the first node, so later
            // prompts leave it out.
            const char *shown_hint = i == 1 ? hint.c_str() : "";
            std::string prompt;
            if (element_input)
                prompt = format_text(i == 1 ? "%sElementknoten %d auswaehlen %s (El:%ld/Gr:%ld) ESC=Ende\n"
                                            : "%sElementknoten %d auswaehlen %s (El:%ld/Gr:%ld)\n",
                                     prefix.c_str(), i, shown_hint, static_cast<long>(count) + 1,
                                     static_cast<long>(group));
            else
                prompt = format_text("%sElem.Knoten %d waehlen %s\n", prefix.c_str(), i, shown_hint);
            std::int32_t node = 0;
            double at[3] = {0.0, 0.0, 0.0};
            const std::size_t k = static_cast<std::size_t>(i);
            // The previous point is the base of the rubber band; the first node has none and
            // passes null.
            const int status = pick_travo_node(node, i == 1 ? nullptr : points[k - 1].data(), at, prompt,
                                               i == 1 ? keywords : std::string(), keyword, L"TRAVONODE");
            if (status == RTKWORD) {
                keyword = upper(keyword);
                return RTKWORD;
            }
            if (status != RTNORM)
                return status;
            nodes[k] = node;
            points[k] = {at[0], at[1], at[2]};
        }
        // Compares every pair once, 28 pairs for 8 nodes. Both loop conditions test twice because
        // the assignment would otherwise overwrite a match with the result of a later pair: for
        // nodes 5, 7, 5, 9 the pair (1, 3) matches and the search must stop there.
        bool twice = false;
        for (int i = 1; i <= n && !twice; ++i)
            for (int j = i + 1; j <= n && !twice; ++j)
                twice = nodes[static_cast<std::size_t>(i)] == nodes[static_cast<std::size_t>(j)];
        if (!twice)
            break;
        alert_text("mindestens einen Knoten mehrfach ausgewaehhlt --> Neueingabe !");
    }
    host_ret_void();
    return RTNORM;
}

int choose_element_type(std::int64_t group, const std::int32_t *glv, EltypeDialog dialog, std::string &type)
{
    print_text(format_text("\nElementtyp fuer Gruppe %lld auswaehlen\n", static_cast<long long>(group)));
    if (dialog(type, glv[24], glv[9], plugin_state.module, acad_main_window()) != 0)
        return RTERROR;
    print_text(" \n \n");
    // Table names and the tests for "E" and "DUMMY" are in capitals and compared exactly.
    type = upper(type);
    return RTNORM;
}

int create_placeholder_group(std::int32_t *glv)
{
    // Computed in 64 bits and checked before narrowing, as in TRAVODLLdigi_elem_new.
    const std::int64_t group = static_cast<std::int64_t>(glv[52]) + 1;
    if (!usable_group(group))
        return RTERROR;
    const std::string &job = plugin_state.job_path;
    const std::int32_t dv = plugin_state.data_version;
    // The group counts only once its file is there.
    if (write_dummy_group(job, static_cast<std::int32_t>(group), dv) != 0)
        return RTERROR;
    glv[52] = static_cast<std::int32_t>(group);
    if (write_global_variables(job, glv, dv) != 0)
        return RTERROR;
    show_placeholder_created(glv[52]);
    return RTNORM;
}

void show_placeholder_created(std::int32_t group)
{
    desktop_message_box(acad_main_window(), format_text("Gruppe %d (Typ:DUMMY) angelegt", group), "Info",
                        kMbOk | kMbTaskModal);
}

int ask_retype_placeholder()
{
    desktop_message_box(acad_main_window(),
                        std::string("The element type of this group is 'DUMMY'.\n") +
                            "The placeholder group cannot be extended, but\n" +
                            "you may define another element type for this group\n" +
                            "and enter element definitions for the new type.\n",
                        "", kMbOk | kMbIconInformation);
    // The two escapes are the UTF-8 bytes of "ü". A hex escape runs on as long as hex digits
    // follow; the "r" ends this one, but a letter from a to f in its place would be swallowed.
    return ask_yes_no("einen anderen Elementtyp f\xC3\xBCr diese Gruppe definieren ?", "j");
}

std::int32_t ask_group_to_extend(std::int32_t groups)
{
    const std::string prompt =
        format_text("Gruppennummer fuer zu erweiternde Gruppe   e=Ende (max=%ld):", static_cast<long>(groups));
    for (;;) {
        std::string answer;
        const int status = ask_string(prompt, answer);
        // A failed or cancelled prompt gives the same 0 as "E", and the caller ends the command
        // quietly with RTNORM.
        if (status != RTNORM || answer == "E" || answer == "e")
            return 0;
        long number = 0;
        // 0 passes this check and the next and is returned as it is, which the caller reads as the
        // end.
        if (!scan_whole(answer.c_str(), number) || number < 0) {
            alert_text("Falsche Eingabe");
            continue;
        }
        // Compared as long before the cast, so the value returned is at most groups and fits 32
        // bits. With no groups yet, every positive number is refused.
        if (number > groups) {
            alert_text("Falsche Eingabe, Wert zu hoch");
            continue;
        }
        return static_cast<std::int32_t>(number);
    }
}

int ask_group_keywords(const std::string &type_name, std::int32_t needs_material, std::int32_t needs_geometric,
                       std::int32_t *glv, std::int32_t default_material, std::int32_t default_geometric,
                       std::int32_t &material, std::int32_t &geometric)
{
    const std::string &job = plugin_state.job_path;
    const std::int32_t dv = plugin_state.data_version;
    // A type that takes no keyword of a kind stores 0 in its elements for it.
    material = 0;
    geometric = 0;
    // -- 1: a table that cannot be read is not written anew without its rows --
    std::vector<KeywordEntry> idx1 = read_idx_add(job, "IDX1", glv[71], dv, 1);
    // Both tables are read before the first prompt, so a read failure shows before the user has
    // typed anything.
    std::vector<KeywordEntry> idx2 = read_idx_add(job, "IDX2", glv[72], dv, 1);
    if (idx1.empty() || idx2.empty())
        return RTERROR;
    // The prompts raise these copies, not GLV. When the second prompt is cancelled, a new material
    // keyword is dropped with the local table, and files and GLV stay as they were.
    std::int32_t count1 = glv[71], count2 = glv[72];
    // -- 2 --
    int status = RTNORM;
    if (needs_material)
        status = ask_keyword("MATERIAL", idx1, count1, type_name, material, default_material);
    if (status == RTNORM && needs_geometric)
        status = ask_keyword("GEOMETRIC", idx2, count2, type_name, geometric, default_geometric);
    if (status != RTNORM)
        return status;
    // -- 3 --
    const bool grew = count1 != glv[71] || count2 != glv[72];
    // grew is taken before this point because the assignments below make the counts equal again.
    // Each GLV count is raised only after its table is written, and the global variables go last,
    // so they do not announce rows that a table file lacks.
    if (count1 != glv[71]) {
        if (write_idx(idx1, job, "IDX1", count1, dv) != 0)
            return RTERROR;
        glv[71] = count1;
    }
    if (count2 != glv[72]) {
        if (write_idx(idx2, job, "IDX2", count2, dv) != 0)
            return RTERROR;
        glv[72] = count2;
    }
    if (grew && write_global_variables(job, glv, dv) != 0)
        return RTERROR;
    return RTNORM;
}

int count_new_group(std::int32_t group, std::int32_t existing, std::int32_t count, std::int32_t *glv)
{
    // With GLV[52] at 7, new group 8 is counted after its first element; without one, GLV[52]
    // stays 7 and the next new group is 8 again. A retyped placeholder also starts with existing
    // 0, but its number is not above GLV[52], so it is not counted twice.
    if (count > 0 && existing == 0 && glv[52] < group) {
        if (write_gl52(plugin_state.job_path, group, plugin_state.data_version) != 0)
            return RTERROR;
        // Raised in memory only after the file has taken the number, so the two agree when the
        // write fails.
        glv[52] = group;
    }
    return RTNORM;
}
