// plugin/tools/element_digitising.h — element input by nodes: the element
// type table, the keyword prompt, the group input frame (keywords, then one
// element after the other until ESC) and the pick of an element's nodes.
//
// Every element is appended to its group file E<g> as soon as its nodes are
// picked and drawn on the final layers; the keyword tables IDX1 (material)
// and IDX2 (geometric) and their counts GLV[71] and GLV[72] are written
// before the first element, GLV[52] when a new group got its first element.
// Keywords are 1 to 4 ASCII letters, digits or underscores and keep their
// case (st1 and ST1 are two keywords); a geometric keyword belongs to one
// element type, a material keyword may serve several.
//
// Status values are the host's (RTNORM, RTERROR, RTCAN, RTKWORD).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/model_files.h"
#include "plugin/frame/node_blocks.h"
#include "platform/cadhost/data_list.h"

// Elements per group: numbers 1 to 65000.
constexpr std::int32_t kMaxGroupElements = 65000;

// One row of the element type table: the group-file header values of the
// type and whether its elements take a material and a geometric keyword.
// Nodes to pick: topology_code / 1000, but 3 for 3DBEAM (its orientation
// node).
struct EltypeLayout {
    const char *type_name;
    std::int32_t values_per_element;   // keyword numbers and node values of one record
    std::int32_t topology_code;        // nodes x 1000 + values per node
    std::int32_t element_freedoms;
    std::int32_t reserved;
    std::int32_t needs_material;
    std::int32_t needs_geometric;
};

constexpr int kEltypeLayoutRows = 26;
extern const EltypeLayout EltypeLayoutTable[kEltypeLayoutRows];

// The row of type_name (exact, case-sensitive): 0 with the six values, or
// -1 with the outputs untouched.  3DSOL15, 3DSOL20, HSURF6 and 2DPS8 have no
// row.
int find_element_type(const std::string &type_name, std::int32_t &values_per_element, std::int32_t &topology_code,
                      std::int32_t &element_freedoms, std::int32_t &reserved, std::int32_t &needs_material,
                      std::int32_t &needs_geometric);

// Asks the "MATERIAL" or "GEOMETRIC" keyword of the elements that follow
// (the keyword of row default_number offered, -1 for none) until the answer
// passes its checks: RTNORM with the keyword's row in keyword_number, a new
// row (type_name, the keyword, position -1) appended to table and count
// raised when it is not there yet; or the status of a cancelled prompt.
// table holds count + 1 rows at least (row 0 unused); it grows when a row
// must be added.
int ask_keyword(const char *kind, std::vector<KeywordEntry> &table, std::int32_t &count, const std::string &type_name,
                std::int32_t &keyword_number, std::int32_t default_number);

// The group input: keywords (when the type takes them), the keyword tables
// and global variables written when they grew, then elements until ESC,
// with the double-click time at 1 ms meanwhile.  existing: the elements
// already in the group; glv: the command's global variables (101 places).
// RTNORM; the status of a cancelled keyword prompt; RTERROR when a keyword
// table cannot be read or the tables or global variables cannot be written.
int digitise_group_elements(std::int32_t group, const std::string &type_name, std::int32_t existing,
                            std::int32_t values_per_element, std::int32_t topology_code, std::int32_t element_freedoms,
                            std::int32_t reserved, std::int32_t needs_material, std::int32_t needs_geometric,
                            std::int32_t *glv, const NodeCoorTable &table, std::int32_t highest,
                            std::int32_t default_material, std::int32_t default_geometric);

// One element (or, after "G", a generated pattern): RTNORM while the input
// goes on (count raised by what was stored), any other status to end it.
int enter_element(const std::string &type_name, std::int32_t &count, std::int32_t group,
                  std::int32_t values_per_element, std::int32_t topology_code, std::int32_t element_freedoms,
                  std::int32_t reserved, std::int32_t material, std::int32_t geometric, const NodeCoorTable &table,
                  std::int32_t highest);

// Picks n node blocks (TRAVONODE) into nodes[1..n] and points[1..n], the
// keywords armed at the first node only and a rubber band from each node to
// the next; all n again when a node was picked twice.  keywords "G" gives
// the element-input prompts, any other list the short ones with prefix.
// RTNORM; RTKWORD with the keyword upper-cased; or the pick's status.
int pick_element_nodes(const std::string &type_name, std::int32_t count, std::int32_t group, int n,
                       std::vector<std::int32_t> &nodes, std::vector<NodeTriple> &points, const std::string &keywords,
                       std::string &keyword, const std::string &prefix, const std::string &hint);

// -- the frame the element commands share (by nodes, inside areas, meshes) --

// One of the three element-type dialogs of the job's pair.
using EltypeDialog = int (*)(std::string &type_name, std::int32_t dimension, std::int32_t analysis_kind,
                             ModuleHandle instance, WindowHandle owner);

// "\nElementtyp fuer Gruppe %ld auswaehlen\n", the dialog for GLV[24] and
// GLV[9] owned by the host's main window, then " \n \n": RTNORM with the
// answer upper-cased ("E" after Cancel), or RTERROR when the dialog failed.
int choose_element_type(std::int64_t group, const std::int32_t *glv, EltypeDialog dialog, std::string &type);

// What a command's group input runs with: the group, its type, the
// elements already in it, the group file's header values, the type's
// keyword flags and the keywords offered (-1 for none).
struct GroupInputCall {
    std::int32_t group = 0;
    std::string type;
    std::int32_t existing = 0;
    std::int32_t values_per_element = 0;
    std::int32_t topology_code = 0;
    std::int32_t element_freedoms = 0;
    std::int32_t reserved = 0;
    std::int32_t needs_material = 0;
    std::int32_t needs_geometric = 0;
    std::int32_t default_material = -1;
    std::int32_t default_geometric = -1;
};
// The group input of one command (by nodes, inside areas, meshes).
using GroupInput = std::function<void(const GroupInputCall &)>;

// How an element command ends: its status, and whether it answers with an
// empty LISP result.
struct CommandEnd {
    int status;
    bool void_result;
};

// The new group GLV[52] + 1 (its number checked by the caller): the type
// chosen with dialog ("E" ends the command), then a placeholder group made
// or input run from element 1.  RTERROR when the dialog fails, the type has
// no row or the placeholder group cannot be written.
CommandEnd enter_new_group(std::int64_t group, std::int32_t *glv, EltypeDialog dialog, const GroupInput &input);

// The group of type read by the caller, extended: a placeholder group takes
// another type on request (chosen with dialog, written anew from element 1,
// "E" ends the command), any other group runs input from its last element
// on, with that element's keywords offered.  RTERROR when the dialog fails,
// the type has no row or the group file cannot be read.
CommandEnd extend_group(std::int32_t group, std::string type, std::int32_t *glv, EltypeDialog dialog,
                        const GroupInput &input);

// The placeholder group GLV[52] + 1: its file written, GLV[52] raised and
// written, and "Gruppe %d (Typ:DUMMY) angelegt" shown.  RTNORM, or RTERROR
// when a file cannot be written (a group whose file is missing is not
// counted) or the next group number would pass 2147483647.
int create_placeholder_group(std::int32_t *glv);
// The "Info" box of a placeholder group.
void show_placeholder_created(std::int32_t group);
// The notice on a placeholder group and the question whether it takes
// another type: 1 yes, 0 no.
int ask_retype_placeholder();

// Asks the group to extend (1..groups) until the answer is one; 0 for ESC,
// "E", "e" and 0.  Too high a number alerts "Falsche Eingabe, Wert zu hoch",
// an empty answer, no leading number or a negative one "Falsche Eingabe".
std::int32_t ask_group_to_extend(std::int32_t groups);

// The keywords of a group input: the keyword prompts the type takes (the
// defaults offered, -1 for none), then the keyword tables and the global
// variables written when they grew.  RTNORM with the keyword numbers (0 for
// a keyword not asked); the status of a cancelled prompt; RTERROR when a
// table cannot be read or the tables or global variables cannot be written.
int ask_group_keywords(const std::string &type_name, std::int32_t needs_material, std::int32_t needs_geometric,
                       std::int32_t *glv, std::int32_t default_material, std::int32_t default_geometric,
                       std::int32_t &material, std::int32_t &geometric);

// After the element loop: a group that started empty and got elements is
// counted in GLV[52] when GLV[52] is below its number.  RTNORM, or RTERROR
// when GLV cannot be written.
int count_new_group(std::int32_t group, std::int32_t existing, std::int32_t count, std::int32_t *glv);
