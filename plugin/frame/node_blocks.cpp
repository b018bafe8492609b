// plugin/frame/node_blocks.cpp — node and marker blocks, their inserts, the
// pick and the reading of node blocks, and the storing of digitised nodes.
#include "plugin/frame/node_blocks.h"

#include <algorithm>
#include <cwchar>

#include "common/strings.h"
#include "plugin/frame/host_utilities.h"
#include "plugin/frame/layers.h"
#include "plugin/frame/model_files.h"
#include "plugin/frame/plugin_state.h"
#include "plugin/frame/plugin_tables.h"
#include "plugin/frame/prompt_input.h"
#include "plugin/frame/view_axes.h"
#include "platform/cadhost/cadhost.h"

namespace {

// Draws numbered nodes and markers as block inserts, finds them again in the drawing, and stores
// digitised nodes in the model files. create_nodeblock or create_markerblock defines the block
// that set_travonode or set_marker inserts. The node number is kept as the text of the insert's
// attribute, where node_block_number reads it for pick_travo_node and read_node_blocks. Symbol,
// pick box and circle sizes are multiples of the host's VIEWSIZE, and a size of 0 means that
// nothing can be drawn or picked. write_travonode works apart from the drawing, on CR and GLV.
struct NodeFamily {
    const wchar_t *block;
    const wchar_t *symbol_layer;
    const wchar_t *number_layer;
};

const NodeFamily kFamilies[] = {
    {L"TRAVONODE", L"TRAVONODEPT", L"TRAVONODENUM"},
    {L"TRAVOTMPNODE", L"TRAVOTMPNODEPT", L"TRAVOTMPNODENUM"},
    {L"TRAVOGRAYNODE", L"TRAVOGRAYNODEPT", L"TRAVOGRAYNODENUM"},
};

constexpr std::size_t kLongestPickText = 1000;

// The comparison is exact, including case. A null or unlisted name gives nullptr, which the
// callers report as an error.
const NodeFamily *family_of(const wchar_t *block_name)
{
    for (const NodeFamily &f : kFamilies)
        if (block_name && std::wcscmp(f.block, block_name) == 0)
            return &f;
    return nullptr;
}

// An INSERT with its one ATTRIB and the SEQEND.  A refused ATTRIB or SEQEND
// abandons the insert, so that no half-made insert holds up later entities.
int make_insert(const DataList &insert, const DataList &attrib)
{
    int status = host_ent_make(insert);
    if (status != RTNORM)
        return status;
    status = host_ent_make(attrib);
    if (status == RTNORM)
        status = host_ent_make({data_text(0, L"SEQEND")});
    // The empty call drops the pending insert. Its own result is ignored so that the caller gets
    // the status of the step that failed.
    if (status != RTNORM)
        host_ent_make({});
    return status;
}

DataList line_list(const wchar_t *layer, double x1, double y1, double x2, double y2)
{
    return {data_text(0, L"LINE"), data_text(8, layer), data_point3(10, x1, y1, 0), data_point3(11, x2, y2, 0)};
}

// Flags of 0 make the attribute visible, 1 invisible. The position and the height of 10 are in
// block units; an insert's ATTRIB carries its own position and height.
DataList attdef_list(const wchar_t *layer, double x, double y, int flags)
{
    return {data_text(0, L"ATTDEF"), data_text(8, layer), data_point3(10, x, y, 0), data_real(40, 10.0),
            data_text(1, L""), data_text(3, L""), data_text(2, L"NODENR"), data_short(70, flags)};
}

// The symbol scale of the current view, or 0.
double current_insert_scale()
{
    double viewsize = 0.0;
    if (!read_viewsize(viewsize))
        return 0.0;
    return NodeSymbolScale::insert_scale * viewsize;
}

// A block definition: BLOCK, the two lines, the attribute definition and
// ENDBLK, with the failure of each step handed to failed (step 1 BLOCK, 2
// and 3 the lines, 4 the attribute definition, 5 ENDBLK).
template <class Failed>
int define_block(const wchar_t *name, int flags, const wchar_t *line_layer, const DataList &attdef, Failed failed)
{
    // The base point is the origin, where the two lines of length 10 cross, so an insert's point
    // is the centre of its cross. At scale s each arm is 5 x s long.
    int status = host_ent_make(
        {data_text(0, L"BLOCK"), data_text(2, name), data_point3(10, 0, 0, 0), data_short(70, flags)});
    if (status != RTNORM)
        return failed(1, status);
    const DataList parts[] = {line_list(line_layer, -5, 0, 5, 0), line_list(line_layer, 0, -5, 0, 5), attdef};
    // Step numbers are k + 2: the lines are steps 2 and 3, the attribute definition (k = 2) is
    // step 4. The callers' handlers choose their alerts by these numbers, so the order of parts
    // must stay.
    for (int k = 0; k < 3; ++k) {
        status = host_ent_make(parts[k]);
        if (status != RTNORM) {
            host_ent_make({});   // the definition is abandoned
            return failed(k + 2, status);
        }
    }
    status = host_ent_make({data_text(0, L"ENDBLK")});
    // The host may answer a completed definition with RTKWORD instead of RTNORM. Both count as
    // success, and callers see only RTNORM.
    if (status != RTKWORD && status != RTNORM) {
        host_ent_make({});
        return failed(5, status);
    }
    return RTNORM;
}

void alert_errno()
{
    DataItem value;
    host_get_var(L"ERRNO", value);
    alert_text(format_text("unexpected error no.: %d", static_cast<int>(value.integer)));
}

} // namespace

// Stores node k in row k, growing the table to exactly k + 1 rows if needed. With 4 rows (nodes 1
// to 3) and k = 6 it gets 7 rows: 4 and 5 are undefined, 6 holds the point. Returns false for k
// below 1, for growth the table does not permit, or when the new size cannot be had.
bool add_node_row(NodeCoorTable &table, std::int32_t k, const NodeTriple &point)
{
    if (k < 1)
        return false;
    const auto row = static_cast<std::size_t>(k);
    if (row >= table.rows.size()) {
        if (!table.room_for_added_nodes)
            return false;
        // The larger table is built apart and swapped in only when complete, so a failed sizing
        // leaves the old rows as they were.
        std::vector<NodeTriple> grown;
        const NodeTriple undefined{kNoCoordinate, kNoCoordinate, kNoCoordinate};
        if (!size_table(grown, static_cast<std::int64_t>(row) + 1, undefined))
            return false;
        std::copy(table.rows.begin(), table.rows.end(), grown.begin());
        // Row 0 belongs to no node and holds zeros, not the undefined mark. A table that had rows
        // brought its row 0 along in the copy.
        if (table.rows.empty())
            grown[0] = NodeTriple{0.0, 0.0, 0.0};
        table.rows.swap(grown);
    }
    table.rows[row] = point;
    return true;
}

bool read_viewsize(double &viewsize)
{
    DataItem value;
    // Zeroed before the query, so that callers which ignore the return value can test for a size
    // of 0 instead.
    viewsize = 0.0;
    if (host_get_var(L"VIEWSIZE", value) != RTNORM || value.kind != ValueKind::Real)
        return false;
    viewsize = value.real;
    return true;
}

bool insertion_point(const DataList &data, NodeTriple &point)
{
    const DataItem *at = find_data(data, 10);
    if (!at || (at->kind != ValueKind::Point3 && at->kind != ValueKind::Point2))
        return false;
    point = {at->point.x, at->point.y, at->kind == ValueKind::Point3 ? at->point.z : 0.0};
    return true;
}

// Relies on the attribute being the entity right after the INSERT, as make_insert creates it.
// RTNORM with number 0 means that the host calls worked but no usable number was found, so callers
// must test both.
int node_block_number(EntityName insert, std::int32_t &number)
{
    number = 0;
    EntityName attribute = 0;
    int status = host_ent_next(insert, attribute);
    if (status != RTNORM)
        return status;
    DataList data;
    status = host_ent_get(attribute, data);
    if (status != RTNORM)
        return status;
    const DataItem *text = find_data(data, 1);
    if (!text || text->kind != ValueKind::Text)
        return RTNORM;
    std::string narrow_text;
    to_narrow(narrow_text, text->text.c_str());
    long value = 0;
    // The range test has to come before the cast, because a long can hold values that do not fit
    // in 32 bits.
    if (scan_whole(narrow_text.c_str(), value) && valid_number(value))
        number = static_cast<std::int32_t>(value);
    return RTNORM;
}

int set_travonode(std::int32_t node, const double *point, const wchar_t *block_name)
{
    const NodeFamily *family = family_of(block_name);
    if (!family) {
        alert_text("unexpected error, 'set_travonode'");
        return RTERROR;
    }
    // Node 0 stands for no node. Here, and when the view size is unknown, nothing is drawn and 0
    // is returned, not RTNORM.
    if (node == 0)
        return 0;
    const double s = current_insert_scale();
    if (s == 0.0)
        return 0;
    // With the option off the symbol is put at z = 0 and point[2] is not read.
    const double z = plugin_state.options.keep_third_coordinate ? point[2] : 0.0;
    const double offset = NodeSymbolScale::text_offset * s;
    std::wstring number;
    to_wide(number, whole_text(node).c_str());
    // The value 66 = 1 announces that an ATTRIB follows. The insert's scale does not act on the
    // ATTRIB, whose position and height are drawing coordinates; this is why offset and height are
    // multiplied by s here.
    return make_insert({data_text(0, L"INSERT"), data_text(8, family->symbol_layer), data_text(2, family->block),
                        data_point3(10, point[0], point[1], z), data_real(41, s), data_real(42, s), data_real(43, s),
                        data_short(66, 1)},
                       {data_text(0, L"ATTRIB"), data_text(8, family->number_layer),
                        data_point3(10, point[0] + offset, point[1] + offset, z),
                        data_real(40, NodeSymbolScale::text_height * s), data_text(1, number),
                        data_text(2, L"NODENR"), data_short(70, 0)});
}

// Transforms the digitised point into model coordinates with the current view axes, then writes it
// to CR and, if the node is a new highest one, raises GLV[1]. With GLV[1] = 8 and node 10, CR gets
// an undefined node 9 and the point as node 10, and GLV[1] becomes 10.
int write_travonode(std::int32_t node, std::int32_t d, const double *point)
{
    PluginState &p = plugin_state;
    const ViewAxes &axes = p.view_axes;
    double model[3];
    if (transform_point(axes.origin.data(), axes.x_axis_point.data(), axes.plane_point.data(), point, model, 2) != 0) {
        alert_text("unexpected transformation error 2, write_travonode");
        return RTERROR;
    }
    // A negative result is a failed read, not a count, and must stop the operation before
    // WriteOneCoor uses it as the old count.
    const std::int32_t highest = read_gl1(p.job_path, p.data_version);
    if (highest < 0 ||
        WriteOneCoor(p.job_path, p.data_version, d, highest, node, NodeTriple{model[0], model[1], model[2]}) != 0) {
        alert_text("unexpected error 3, write_travonode");
        return RTERROR;
    }
    // The writer of GLV has alerted its own failure.
    if (node > highest && write_gl1(p.job_path, node, p.data_version) != 0)
        return RTERROR;
    return RTNORM;
}

// Asks until a pick hits exactly one insert of the block with a nonzero number, or until a
// keyword, a cancel or a failure ends the loop. node and insert_point are set only with RTNORM,
// keyword_out is filled only with RTKWORD.
int pick_travo_node(std::int32_t &node, const double *base, double *insert_point, const std::string &prompt,
                    const std::string &keywords, std::string &keyword_out, const wchar_t *block_name)
{
    keyword_out.clear();
    const std::wstring block = block_name ? block_name : L"";
    if (prompt.size() > kLongestPickText || keywords.size() > kLongestPickText || block.size() > kLongestPickText) {
        alert_text("unexpected error in pick_travo_node");
        return RTERROR;
    }
    double viewsize = 0.0;
    read_viewsize(viewsize);
    const double d = NodeSymbolScale::pick_box * viewsize;
    if (d == 0.0)
        return RTERROR;
    std::wstring wide_prompt, wide_keywords;
    to_wide(wide_prompt, prompt.c_str());
    to_wide(wide_keywords, keywords.c_str());
    const HostPoint base_point = base ? HostPoint{base[0], base[1], base[2]} : HostPoint{};
    const DataList filter = {data_text(0, L"INSERT"), data_text(2, block)};
    for (;;) {
        // The host applies these settings to the next input call only, so they must be given again
        // on every pass.
        host_initget(kNoEmptyInput, wide_keywords.c_str());
        HostPoint p;
        int status = host_get_point(base ? &base_point : nullptr, wide_prompt.c_str(), p);
        if (status == RTCAN)
            return RTCAN;
        if (status == RTKWORD) {
            std::wstring word;
            status = host_get_input(word);
            if (status != RTNORM)
                return status;
            to_narrow(keyword_out, word.c_str());
            return RTKWORD;
        }
        if (status != RTNORM)
            return RTERROR;
        SelectionName set = 0;
        // A crossing window of side d centred on the pick: with d = 4 and a pick at (10, 20) the
        // corners are (12, 18) and (8, 22). An insert that merely touches it counts. If nothing is
        // found, the prompt simply comes again.
        if (host_ssget(L"_C", {{p.x + d / 2, p.y - d / 2, 0.0}, {p.x - d / 2, p.y + d / 2, 0.0}}, &filter, set) !=
            RTNORM)
            continue;
        long n = 0;
        if (host_sslength(set, n) != RTNORM || n == 0) {
            host_ssfree(set);
            continue;
        }
        // Two or more hits leave the choice open, so the user is told and must pick again, perhaps
        // after zooming in, which shrinks the box in drawing units.
        if (n >= 2) {
            host_ssfree(set);
            alert_text("nicht eindeutig");
            continue;
        }
        EntityName insert = 0;
        DataList data;
        NodeTriple at{};
        std::int32_t number = 0;
        // Each call needs the result of the one before, so the chain stops at the first failure.
        // An insert whose number reads as 0 is treated like a miss.
        const bool read = host_ssname(set, 0, insert) == RTNORM && host_ent_get(insert, data) == RTNORM &&
                          insertion_point(data, at) && node_block_number(insert, number) == RTNORM && number != 0;
        host_ssfree(set);
        if (!read)
            continue;
        node = number;
        insert_point[0] = at[0];
        insert_point[1] = at[1];
        insert_point[2] = at[2];
        return RTNORM;
    }
}

int create_nodeblock(const wchar_t *block_name)
{
    // An existing definition is kept as it is, and its layers are not touched. A null name skips
    // the lookup and is refused by family_of below.
    if (block_name && find_symbol(L"BLOCK", block_name))
        return RTNORM;
    const NodeFamily *family = family_of(block_name);
    if (!family) {
        alert_text("unexpected error, 'create_nodeblock'");
        return RTERROR;
    }
    // Both layers are made before the definition that puts entities on them. Only the number layer
    // follows the user's option; the symbol layer is given a fixed 1.
    int status = MakeLayerByName(family->number_layer, plugin_state.options.node_numbers_on);
    if (status != RTNORM)
        return status;
    status = MakeLayerByName(family->symbol_layer, 1);
    if (status != RTNORM)
        return status;
    return define_block(family->block, 2, family->symbol_layer, attdef_list(family->number_layer, 5, 5, 0),
                        [](int step, int failure) {
                            if (step == 4)
                                alert_errno();
                            return failure;
                        });
}

// The one name serves as block name and as layer of the lines and the attribute. Failures at steps
// 1 to 3 are alerted by step number, step 4 by the host's ERRNO, and step 5 is only returned.
int create_markerblock(const wchar_t *block_name)
{
    if (find_symbol(L"BLOCK", block_name))
        return RTNORM;
    const int status = MakeLayerByName(block_name, 1);
    if (status != RTNORM)
        return status;
    return define_block(block_name, 0, block_name, attdef_list(block_name, 0, 5, 1), [](int step, int failure) {
        if (step <= 3)
            alert_text(format_text("error %d", step));
        else if (step == 4)
            alert_errno();
        return failure;
    });
}

int set_marker(std::int32_t node, const double *point, const wchar_t *block_name)
{
    if (node == 0)
        return 0;
    const double s = current_insert_scale();
    if (s == 0.0)
        return 0;
    std::wstring number;
    to_wide(number, whole_text(node).c_str());
    // The number is written with flag 1, invisible: it stays readable by node_block_number without
    // showing in the drawing. It sits on the insertion point itself, and z is always taken from
    // point.
    return make_insert({data_text(0, L"INSERT"), data_text(8, block_name), data_text(2, block_name),
                        data_point3(10, point[0], point[1], point[2]), data_real(41, s), data_real(42, s),
                        data_real(43, s), data_short(66, 1)},
                       {data_text(0, L"ATTRIB"), data_text(8, block_name),
                        data_point3(10, point[0], point[1], point[2]),
                        data_real(40, NodeSymbolScale::text_height * s), data_text(1, number),
                        data_text(2, L"NODENR"), data_short(70, 1)});
}

NodeCoorTable read_node_blocks(std::int32_t &highest, int room_for_added_nodes)
{
    highest = 0;
    NodeCoorTable table;
    table.room_for_added_nodes = room_for_added_nodes != 0;
    table.rows.assign(1, NodeTriple{0.0, 0.0, 0.0});
    // Copied while the table has only its row 0, so every failure returns a valid table that still
    // carries the permission to grow.
    const NodeCoorTable empty = table;
    // -- 1 --
    const DataList filter = {data_text(0, L"INSERT"), data_text(2, L"TRAVONODE")};
    SelectionName set = 0;
    long n = 0;
    if (host_ssget(L"_X", {}, &filter, set) != RTNORM)
        return empty;
    if (host_sslength(set, n) != RTNORM) {
        host_ssfree(set);
        return empty;
    }
    // -- 2 and 3 --
    const long interval = progress_interval(n);
    const WindowHandle bar = progress_open(acad_main_window());
    // The numbers are collected first because the table size depends on the highest one, known
    // only after the last insert.
    std::vector<std::pair<std::int32_t, NodeTriple>> found;
    found.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        EntityName insert = 0;
        DataList data;
        NodeTriple at{};
        std::int32_t number = 0;
        // One unreadable insert, or one without a number, discards the whole result; callers get a
        // complete table or an empty one with highest 0.
        if (host_ssname(set, i, insert) != RTNORM || host_ent_get(insert, data) != RTNORM ||
            !insertion_point(data, at) || node_block_number(insert, number) != RTNORM || number == 0) {
            progress_close(bar);
            host_ssfree(set);
            highest = 0;
            return empty;
        }
        found.emplace_back(number, at);
        highest = std::max(highest, number);
        if ((i + 1) % interval == 0)
            progress_step(bar);
    }
    progress_close(bar);
    host_ssfree(set);
    // -- 4: the later insert of a number wins --
    if (!size_table(table.rows, static_cast<std::int64_t>(highest) + 1,
                    NodeTriple{kNoCoordinate, kNoCoordinate, kNoCoordinate})) {
        highest = 0;
        return empty;
    }
    table.rows[0] = NodeTriple{0.0, 0.0, 0.0};
    for (const auto &[number, at] : found)
        table.rows[static_cast<std::size_t>(number)] = at;
    return table;
}

// The radius follows the view size at the time of drawing and is then fixed in drawing units;
// resize_marker_circles adapts it after the view has changed.
int draw_marker_circle(const double *centre, const wchar_t *layer)
{
    double viewsize = 0.0;
    read_viewsize(viewsize);
    const double r = NodeSymbolScale::marker_radius * viewsize;
    if (r == 0.0)
        return RTERROR;
    return host_ent_make({data_text(0, L"CIRCLE"), data_text(8, layer),
                          data_point3(10, centre[0], centre[1], centre[2]), data_real(40, r)});
}

int resize_marker_circles(const wchar_t *layer)
{
    // -- 1 --
    double viewsize = 0.0;
    read_viewsize(viewsize);
    const double r = NodeSymbolScale::marker_radius * viewsize;
    if (r == 0.0)
        return RTERROR;
    // -- 2: the aids off, restored on every way out --
    handle_system_variables(1, 0, 0, 0, 0, 0);
    // From here on each return must go through finish; a plain return would leave the system
    // variables switched off.
    auto finish = [](int status) {
        handle_system_variables(2, 0, 0, 0, 0, 0);
        return status;
    };
    // -- 3 --
    const DataList filter = {data_text(0, L"CIRCLE"), data_text(8, layer)};
    SelectionName set = 0;
    int status = host_ssget(L"_X", {}, &filter, set);
    if (status != RTNORM)
        return finish(status);
    long n = 0;
    status = host_sslength(set, n);
    if (status != RTNORM) {
        host_ssfree(set);
        return finish(status);
    }
    // -- 4 --
    const long interval = progress_interval(n);
    const WindowHandle bar = progress_open(acad_main_window());
    for (long i = 0; i < n; ++i) {
        EntityName circle = 0;
        status = host_ssname(set, i, circle);
        DataList data;
        if (status == RTNORM)
            status = host_ent_get(circle, data);
        if (status != RTNORM) {
            progress_close(bar);
            host_ssfree(set);
            return finish(status);
        }
        // The pointer leads into data itself, so changing the radius (code 40) there is enough for
        // host_ent_mod to write it back. Circles done before a failure keep their new radius.
        DataItem *radius = find_data(data, 40);
        if (radius)
            radius->real = r;
        if (!radius || host_ent_mod(data) != RTNORM) {
            progress_close(bar);
            host_ssfree(set);
            return finish(RTERROR);
        }
        if ((i + 1) % interval == 0)
            progress_step(bar);
    }
    progress_close(bar);
    host_ssfree(set);
    return finish(RTNORM);
}
