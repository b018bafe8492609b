// tests/support/model_writer.h — whole models for tests: one description of
// a job's model (coordinates, renumbering, groups, keyword tables, property
// values, supports, load cases, thermal loads, nodal masses) written as the
// model input files of a job folder in data version 2 or 3, or placed in an
// in-memory job block for inline runs.
//
// The bodies are encoded field by field (FileBody: big-endian for version 2,
// little-endian after the header for version 3) and written through the job
// writer, so a test can also write a single kind, or damage one on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "solver/frame/model_records.h"
#include "solver/frame/node_coordinates.h"
#include "support/job_writer.h"

// One element group: values of element e (1-based) in elements[e - 1].
struct ModelGroup {
    std::string eltype;
    std::int32_t values_per_element = 0;
    std::int32_t layout = 0;   // nodes x 1000 + step
    std::int32_t header4 = 0;
    std::int32_t header5 = 0;
    std::vector<std::vector<std::int32_t>> elements;
};

// One record of an IDL file: group, element within the group, length change.
struct ImposedLength {
    std::int32_t group = 0, element = 0;
    double delta = 0.0;
};

// A face-load record (P or LINE): type name, face code, nodes and values.
FaceLoadRecord face_load(const char *name, std::int32_t code, std::initializer_list<std::int32_t> nodes,
                         std::initializer_list<double> values);

struct TestModel {
    std::int32_t dim = 3;                          // coordinates per node
    std::vector<NodeTriple> coords;                // 1-based by node; size n + 1
    std::vector<std::int32_t> rem;                 // renumbering table, 1-based; empty: none stored
    std::vector<ModelGroup> groups;                // group g in groups[g - 1]
    std::vector<KeywordEntry> idx1, idx2;          // 1-based
    std::vector<double> mp, gp;                    // 0-based
    std::vector<LoadIndices> li;                   // 1-based; empty: no LI file
    std::vector<SuppressionRecord> sup;            // 1-based; empty: no SUP file
    std::map<int, std::vector<NodeValueRecord>> f, presd, contf;   // by load case, lists 1-based
    std::map<int, std::array<double, 6>> cf;
    std::map<int, std::array<double, 6>> ra;       // rotational acceleration, the layout of CF
    std::map<int, std::array<double, 3>> sw;       // the first 2 or 3 components are written
    std::int32_t sw_dimension = 3;                 // GLV[24] stored in version-3 SW files
    std::map<int, std::vector<FaceLoadRecord>> p, line;
    std::map<int, std::vector<double>> temp;       // by load case, 1-based values
    std::map<int, std::vector<ImposedLength>> idl; // by load case, 1-based records
    std::vector<LoadIndices> thli;                 // 1-based; empty: no THLI file
    std::map<int, std::vector<NodeScalarRecord>> tpresd, tfluid, nflux;
    std::vector<NodalMassRecord> nmass;            // 1-based; empty: no NMASS file
    bool write_nmass = false;                      // write NMASS even when empty
    std::int32_t nmass_highest = -1;               // stored highest node; -1: the largest node

    std::int32_t node_count() const { return coords.empty() ? 0 : static_cast<std::int32_t>(coords.size() - 1); }
};

// -- encoders: the body of one file kind (without FileHeader) --
FileBody encode_coordinates(const TestModel &m, std::int32_t version);
FileBody encode_renumbering(const std::vector<std::int32_t> &rem, std::int32_t version);
FileBody encode_group(const ModelGroup &g, std::int32_t version);
FileBody encode_keywords(const std::vector<KeywordEntry> &rows, std::int32_t version);
FileBody encode_properties(const std::vector<double> &values, std::int32_t version);
FileBody encode_load_indices(const std::vector<LoadIndices> &rows, std::int32_t version);
FileBody encode_suppressions(const std::vector<SuppressionRecord> &rows, std::int32_t version);
FileBody encode_node_values(const std::vector<NodeValueRecord> &rows, std::int32_t version);
FileBody encode_centrifugal(const std::array<double, 6> &v, std::int32_t version);
FileBody encode_selfweight(const std::array<double, 3> &v, std::int32_t dimension,
                                             std::int32_t version);
FileBody encode_face_loads(const std::vector<FaceLoadRecord> &rows, bool pressure,
                                             std::int32_t version);
FileBody encode_temperatures(const std::vector<double> &values, std::int32_t version);
FileBody encode_imposed_lengths(const std::vector<ImposedLength> &rows, std::int32_t version);
FileBody encode_node_scalars(const std::vector<NodeScalarRecord> &rows, std::int32_t version);
FileBody encode_nodal_masses(const std::vector<NodalMassRecord> &rows, std::int32_t highest,
                                               std::int32_t version);

// Writes every kind the model holds into the job's "input" folder, in the
// job writer's data version.
void write_model_files(const JobWriter &job, const TestModel &m);

// The model in the layout of an inline job block.  Owns every array whose
// address it places in the block's slots; must outlive the inline run.
struct InlineModel {
    explicit InlineModel(const TestModel &m);
    // Places the model's arrays in slots 153 to 180 of the block (the
    // renumbering table is left to write_renumbered_nodes).
    void place(std::int64_t *memjob) const;

    std::vector<unsigned char> group_table;                // entries of 80 bytes, 1-based
    std::vector<std::vector<std::int32_t>> group_rows;     // (count + 1) x 26 per group
    std::vector<double> mp, gp;
    std::vector<KeywordEntry> idx1, idx2;
    std::vector<LoadIndices> li;
    std::vector<std::vector<double>> f_arrays;             // per load case 6 doubles per node, node 1 first
    std::vector<const double *> f_table;                   // by load case
    std::int64_t f_nodes = 0;
    std::vector<double> sw;                                // 3 per load case, record 0 unused
    std::vector<std::int32_t> line_counts;                 // by load case
    std::vector<std::vector<FaceLoadRecord>> line_records; // by load case, 1-based
    std::vector<const FaceLoadRecord *> line_table;
    std::vector<SuppressionRecord> sup;
    std::vector<NodeTriple> coords;
    std::vector<double> nmass;                             // 4 per node, 1-based by node (slots 175, 176)
};
