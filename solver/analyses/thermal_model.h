// solver/analyses/thermal_model.h — what the heat routines share: the
// coordinate rule of a heat job, the node and property tables of the load
// and result passes, the element records they form from group rows, and the
// vector files of the heat folders.
//
// The heat set-up (thermal_setup.h) publishes its tables into element_model
// like the structural set-up.  The load and result passes work group by
// group instead; HeatModelScope points element_model at their coordinate
// and property tables for the duration of a pass, so that the element
// frame's gather and value routines check node numbers and property rows
// with the same messages in every pass.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/model_files.h"
#include "solver/elements/element_frame.h"
#include "solver/frame/run_context.h"
#include "solver/frame/work_files.h"

// Coordinates per node of a heat job: GLV[24] when above 1, else 2.
std::int32_t heat_coordinates_per_node(const GLV &glv);

// The tables of one load or result pass: coordinates (by internal number
// when the pass works on equations, by model node number otherwise; d per
// node), the keyword positions and the property values.
struct HeatModelTables {
    std::vector<double> coordinates;       // [1 .. nodes * d]
    std::int32_t nodes = 0;                // GLV[1]
    std::int32_t per_node = 2;             // d
    std::vector<std::int32_t> idx1, idx2;  // [1 .. GLV[71]], [1 .. GLV[72]]
    std::vector<double> mp, gp;            // GLV[30], GLV[31] values
};

// Reads CR in internal order (renumbering given) or in model order
// (renumbering null), IDX1, IDX2, MP and GP.
HeatModelTables read_heat_model_tables(const char *job, const GLV &glv, const std::vector<std::int32_t> *renumbering);

// Points element_model at the tables (coordinates, positions, values) and
// restores what it held before at scope end.
class HeatModelScope {
public:
    explicit HeatModelScope(const HeatModelTables &tables);
    ~HeatModelScope();
    HeatModelScope(const HeatModelScope &) = delete;
    HeatModelScope &operator=(const HeatModelScope &) = delete;

private:
    ElementModel saved_;
};

// The record of element `element` of group `group` built from its group
// row: type code, material and geometric number, the node entries of the
// layout (as given: model node numbers), group and element number last.
struct GroupElementRecord {
    std::vector<std::int32_t> words;
    element_record view() const { return element_record{words.data(), static_cast<std::int32_t>(words.size())}; }
};
GroupElementRecord group_element_record(std::int32_t code, const GroupHeader &header, const ElementRow &row,
                                        std::int32_t group, std::int32_t element);

// The internal number of model node `node` of an element row.  A node
// outside 1 .. nodes, or one the renumbering places outside them, stops
// with "Element %d of group %d refers to undefined node %d".
std::int32_t heat_internal_node(const std::vector<std::int32_t> &renumbering, std::int32_t nodes, std::int32_t node,
                                std::int32_t element, std::int32_t group);
// The same check for a model node number alone (the result passes).
void check_heat_node(std::int32_t nodes, std::int32_t node, std::int32_t element, std::int32_t group);

// The heat equation of an internal node: its first equation when the free
// list carries its temperature (first freedom flag above 0), else 0.
std::int32_t heat_equation(const FreelistEntry &entry);

// count big-endian doubles of the file at path into values[1 .. count] in
// one transfer.  A file that holds fewer stops with "Error reading file
// '%s'" named after routine; a missing one with the file layer's message.
std::vector<double> read_heat_vector_file(const std::string &path, std::int64_t count, const char *routine);

// values[1 .. count] as the whole file at path ("wb"), big-endian, in one
// transfer; "Error writing file '%s'" named after routine when it fails.
void write_heat_vector_file(const std::string &path, const double *values, std::int64_t count, const char *routine);

// Copies source over target.  Either that cannot be opened stops with the
// file layer's message ("can't open %s"); a failed transfer with "Error
// writing file '%s'" (the target).
void copy_heat_file(const std::string &source, const std::string &target);
