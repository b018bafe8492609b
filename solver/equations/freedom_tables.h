// solver/equations/freedom_tables.h — the tables every global stiffness
// set-up starts from: the element records of all stiffness elements, the
// node free list with its equation numbers, and the element freedom lists
// derived from both; plus the conversions between an equation number and a
// node freedom, and the equation numbers of an element's nodes for the load,
// mass and recovery loops.
//
// Equations are numbered node by node in internal (renumbered) node order;
// a node freedom owns an equation when some element uses it.  Supports and
// prescribed freedoms keep their equations (codes 2 and 3 of the free list).
//
// The element records live in element_model (solver/elements), where the
// element matrix routines read them by element index; the other tables of
// one set-up are held by setup_context for the duration of the set-up call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "solver/frame/base_stress_files.h"
#include "solver/frame/work_files.h"

struct EltypeRow;
struct GLV;

// Largest number of freedoms of one element freedom list.
inline constexpr int kMaxElementFreedoms = 99;

// Capacity of an element freedom list: entry 0 the count, entries 1 .. 99.
inline constexpr int kFreedomListSize = kMaxElementFreedoms + 1;

// The tables of one set-up.  Element records, coordinates and property
// values are published to element_model for the element routines
// (publish_setup_tables); min_freedom and max_freedom follow the records'
// assembly order.
struct SetupContext {
    std::int32_t element_count = 0;
    std::int32_t nodes = 0;                                // GLV[1]
    std::vector<FreelistEntry> freelist;                   // [1 .. nodes] by internal node
    std::vector<std::int32_t> renumbered_nodes;            // [1 .. nodes] by original node
    std::vector<double> node_coordinates;                  // internal order, [1 .. nodes * d]
    std::int32_t coordinates_per_node = 2;                 // GLV[24], at least 2
    std::vector<double> current_coordinates;               // nonlinear set-ups only
    std::vector<double> current_displacements;             // six per node, nonlinear set-ups only
    std::vector<std::int32_t> material_index;              // IDX1 positions [1 .. GLV[71]]
    std::vector<std::int32_t> geometric_index;             // IDX2 positions [1 .. GLV[72]]
    std::vector<double> material_values;                   // MP
    std::vector<double> geometric_values;                  // GP
    std::vector<std::int32_t> min_freedom;                 // [1 .. element_count]
    std::vector<std::int32_t> max_freedom;                 // [1 .. element_count]
    base_stress_table *base_stresses = nullptr;            // not owned
};

extern SetupContext setup_context;

// Clears setup_context and element_model.
void reset_setup_context();

// Points element_model at the coordinates, property tables and base
// stresses of setup_context (call after they are read).
void publish_setup_tables();

// Reads IDX1, IDX2, MP and GP of job (their counts GLV[71], GLV[72],
// GLV[30] and GLV[31]) into setup_context and publishes the tables; the
// node coordinates are read before.
void read_setup_property_tables(const char *job, const GLV &glv, std::int32_t version);

// A zeroed free list of nodes + 1 entries.
std::vector<FreelistEntry> alloc_freelist(std::int32_t nodes);

// The number of elements of groups 1 .. groups, auxiliary groups excluded.
// A total beyond the int32 range stops the run.
std::int32_t count_stiffness_elements(const char *job, std::int32_t groups);

// Appends the record of every stiffness element of groups 1 .. groups to
// element_model, in group order, and ORs each element type's node-freedom
// flags into the free-list codes of its nodes.  Needs setup_context.nodes,
// freelist and renumbered_nodes.  Stops with "undefined element type '<name>'
// for group <g>" for an unknown type name, and — because the input check
// may have been skipped ("-nc") — with "Element %d of group %d refers to
// undefined node %d" when a node number lies outside 1 .. GLV[1] or the
// renumbering maps it outside the internal nodes, and with "wrong node
// layout %d for element type '%s' in group %d" when the group's node layout
// differs from the type's.  Returns the number of records.
std::int32_t make_element_dof_tables(const char *job, std::int32_t groups);

// Number of the six codes of entry that are greater than 0.
std::int32_t count_node_freedoms(const FreelistEntry &entry);

// Numbers the equations of setup_context.freelist node by node and returns
// their number n.  A count beyond the int32 range stops the run.
std::int32_t number_dofs(std::int32_t nodes);

// The freedom list of element (1-based in element_model): list[0] the count,
// list[1 ..] the equations in element freedom order.  With mode 1 an entry
// outside lo .. hi is stored negated.  list holds kFreedomListSize entries.
void element_dofs(std::int64_t element, std::int32_t *list, int mode, std::int32_t lo, std::int32_t hi);

// element_dofs over the freedoms of flags (the structural or the thermal
// flags of the element's type row); routine names the caller in the stop
// on more than 99 freedoms.
void element_flagged_dofs(std::int64_t element, const std::uint8_t (EltypeRow::*flags)[6], std::int32_t *list, int mode,
                          std::int32_t lo, std::int32_t hi, const char *routine);

// Fills setup_context.min_freedom and max_freedom for elements 1 ..
// element_count (an empty list gives 10000000 and 0).
void element_dof_range(std::int32_t element_count);

// element_dof_range over the freedom lists of dofs (element_dofs or the
// heat set-up's list).
void element_dof_range_of(std::int32_t element_count,
                          void (*dofs)(std::int64_t, std::int32_t *, int, std::int32_t, std::int32_t));

// 1 .. count at entries 1 .. count (entry 0 unused).
std::vector<std::int32_t> identity_index_vector(std::int32_t count);

// Puts element_model's records into the order permutation[1 .. count] (the
// new i-th record is the old record permutation[i]) and permutes
// setup_context.max_freedom alike.
void reorder_elements(const std::vector<std::int32_t> &permutation, std::int32_t count);

// Sorts the elements ascending by their smallest equation (min_freedom),
// the assembly order of every block-wise assembler.
void sort_elements_for_assembly(std::int32_t element_count);

// The set-up's first steps: renumbering table, free list, element records,
// equation numbers, freedom ranges and assembly order.  Returns n; a model
// without an active freedom stops with "no active degrees of freedom in
// model, 'setup'".
std::int32_t build_freedom_tables(const char *job, std::int32_t nodes, std::int32_t groups);

// The original node that owns equation, its number of active freedoms and
// the 1-based position of the equation among them.  An equation that no
// node owns stops with "unexpected error, 'orig_node_from_dof'".
void orig_node_from_dof(std::int32_t equation, const FreelistEntry *freelist,
                        const std::int32_t *renumbered_nodes, std::int32_t nodes, std::int32_t *node,
                        std::int32_t *count, std::int32_t *position);

// Equation of direction 1 .. 6 (ux .. rz) of original node.  Stops with
// "wrong indexdof_orignode, 'dof_from_orig_node'" for another direction and
// "indexdof_orignode not defined, 'dof_from_orig_node'" when the freedom
// does not exist (or the node lies outside the model).
std::int32_t dof_from_orig_node(std::int32_t node, std::int32_t direction, const FreelistEntry *freelist,
                                const std::int32_t *renumbered_nodes, std::int32_t nodes);

// The equations of node_count internal nodes (node_list[1 ..]) for the
// freedoms flagged in flags (ux .. rz): out[0] = node_count x (number of
// flags above 0), out[k] the equation of element freedom k.  An entry whose
// node lacks that freedom (or has none, or lies outside 1 .. nodes) is 0:
// every caller skips entries of 0.
void element_equation_numbers(const std::int32_t *node_list, std::int32_t *out, std::int32_t node_count,
                              const std::uint8_t flags[6], const FreelistEntry *freelist, std::int32_t nodes);

// The freedom names of messages: " X", " Y", " Z", "RX", "RY", "RZ", or with
// axisymmetric set " R", " Z", " H", "RR", "RZ", "RH"; direction 0 .. 5.
const char *freedom_name(int direction, int axisymmetric);
