// solver/frame/base_stress_files.cpp — BASESTR / BASESTRLINSTRUCT files and
// the base_stress_table.
//
// Layout (little-endian after the 23-byte FileHeader, content type 2027):
//   int32 NumOfGroups
//   per group g = 1 .. NumOfGroups:
//     int32 present                    0: nothing else follows for the group
//     int32 exception_group, element_count, nodes_per_element, values_per_node
//     float32 x (element_count x nodes_per_element x values_per_node)
// A group is written and read with one transfer of its fields and values.
// The reader bounds every value count by what is left of the file before it
// allocates, so a damaged count gives the read message, not a huge block.
#include "solver/frame/base_stress_files.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "common/memory.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/frame/messages.h"
#include "solver/frame/slot_file_io.h"

namespace {

struct BaseRow {
    const char *name;
    std::int32_t nodes;
    std::int32_t values;
};

// Base-stress layout per type; every type not listed has none.
const BaseRow kBaseRows[] = {
    {"2DTRUSS", 2, 1}, {"3DTRUSS", 2, 1}, {"2DBEAM", 2, 1}, {"3DBEAM", 2, 1},
    {"3DSPTRAN", 1, 61}, {"3DSPROT", 1, 61}, {"3DSH3", 3, 3}, {"3DSH4", 4, 3},
    {"HLINE2", 0, 0}, {"HSURF3", 0, 0}, {"HSURF4", 0, 0}, {"HSURF6", 0, 0},
    {"HSURF8", 0, 0}, {"DUMMY", 0, 0},
};

// The file of the result kind, or false for a kind other than 31, 41, 51.
bool base_stress_path(const char *job, std::int32_t data_version, std::int32_t loadcase,
                      std::int32_t result_kind, std::string &path)
{
    const char *key = nullptr;
    if (result_kind == 31)
        key = "BASESTR";
    else if (result_kind == 41 || result_kind == 51)
        key = "BASESTRLINSTRUCT";
    else
        return false;
    make_linbresult_filename(path, job, loadcase, key, data_version);
    return true;
}

// element_count x nodes_per_element x values_per_node in 64 bits; 0 when a
// factor is not positive, -1 when the product does not fit (no file could
// hold so many values).
std::int64_t value_count(std::int32_t elements, std::int32_t nodes, std::int32_t per_node)
{
    if (elements <= 0 || nodes <= 0 || per_node <= 0)
        return 0;
    const std::int64_t n = slot_product(elements, nodes, per_node);
    return n < 0 || n > INT64_MAX / 4 ? -1 : n;
}

} // namespace

int GetBaseStrSizeNum(const char *type_name, std::int32_t *nodes_per_element, std::int32_t *values_per_node)
{
    for (const BaseRow &row : kBaseRows) {
        if (std::strcmp(row.name, type_name) == 0) {
            *nodes_per_element = row.nodes;
            *values_per_node = row.values;
            return 0;
        }
    }
    *nodes_per_element = 0;
    *values_per_node = 0;
    return -1;
}

int WriteBaseStr(const char *job, std::int32_t data_version, std::int32_t loadcase, std::int32_t result_kind,
                 const base_stress_table *table, std::int32_t num_groups)
{
    const char *routine = "WriteBaseStr";
    std::string path;
    if (!base_stress_path(job, data_version, loadcase, result_kind, path))
        stop_with_error_named("unexpected error", routine);
    const std::string write_error = path_message("Error writing file '%s'", path);

    HandleGuard file(HandleOpenFile(path, FileAccess::read_write, FileCreation::create_always));
    WriteFileHeader(file.fd, path, data_version, kContentBaseStress);
    unsigned char count[4];
    put_le_int32(count, num_groups);
    if (!slot_write(file.fd, count, 4))
        stop_closing(file, write_error, routine);

    std::vector<unsigned char> bytes;
    for (std::int32_t g = 1; g <= num_groups; ++g) {
        const base_stress_table &e = table[g];
        const std::int64_t n = e.present != 0 ? value_count(e.element_count, e.nodes_per_element,
                                                            e.values_per_node)
                                              : 0;
        // values announced by the counts must be there, and fit a file
        if (n < 0 || (n > 0 && e.values == nullptr))
            stop_closing(file, write_error, routine);
        bytes.assign(static_cast<std::size_t>(e.present != 0 ? 20 + 4 * n : 4), 0);
        put_le_int32(bytes.data(), e.present);
        if (e.present != 0) {
            put_le_int32(bytes.data() + 4, e.exception_group);
            put_le_int32(bytes.data() + 8, e.element_count);
            put_le_int32(bytes.data() + 12, e.nodes_per_element);
            put_le_int32(bytes.data() + 16, e.values_per_node);
            for (std::int64_t i = 0; i < n; ++i)
                put_le_float(bytes.data() + 20 + 4 * i, e.values[i]);
        }
        if (!slot_write(file.fd, bytes.data(), static_cast<std::int64_t>(bytes.size())))
            stop_closing(file, write_error, routine);
    }
    file.close();
    return 0;
}

base_stress_table *ReadBaseStr(const char *job, std::int32_t data_version, std::int32_t loadcase,
                               std::int32_t result_kind, std::int32_t num_groups)
{
    const char *routine = "ReadBaseStr";
    std::string path;
    if (!base_stress_path(job, data_version, loadcase, result_kind, path))
        stop_with_error_named("unexpected error", routine);
    const std::string read_error = path_message("Error reading file '%s'", path);

    HandleGuard file(HandleOpenFile(path, FileAccess::read, FileCreation::open_existing));
    ReadAndCheckFileHeader(file.fd, path, data_version, kContentBaseStress);
    const std::int64_t file_size = slot_file_size(file.fd);
    unsigned char word[4];
    if (!slot_read(file.fd, word, 4))
        stop_closing(file, read_error, routine);
    const std::int32_t stored = get_le_int32(word);
    if (stored != num_groups) {
        char buf[700];
        std::snprintf(buf, sizeof buf, "wrong NumOfGroups (%d) in file '%s'", static_cast<int>(stored),
                      path.c_str());
        stop_closing(file, buf, routine);
    }
    // a negative count that matches the caller's is still no table, and
    // every group takes at least its 4-byte flag of the file
    if (num_groups < 0 || num_groups > (file_size - kFileHeaderSize - 4) / 4)
        stop_closing(file, read_error, routine);

    base_stress_table *table =
        static_cast<base_stress_table *>(private_calloc(static_cast<std::int64_t>(num_groups) + 1,
                                                        sizeof(base_stress_table)));
    std::int64_t position = kFileHeaderSize + 4;
    for (std::int32_t g = 1; g <= num_groups; ++g) {
        base_stress_table &e = table[g];
        if (!slot_read(file.fd, word, 4)) {
            FreeBaseStr(table, num_groups);
            stop_closing(file, read_error, routine);
        }
        position += 4;
        const std::int32_t present = get_le_int32(word);
        if (present == 0)
            continue;
        unsigned char counts[16];
        if (!slot_read(file.fd, counts, 16)) {
            FreeBaseStr(table, num_groups);
            stop_closing(file, read_error, routine);
        }
        position += 16;
        e.present = present;
        e.exception_group = get_le_int32(counts);
        e.element_count = get_le_int32(counts + 4);
        e.nodes_per_element = get_le_int32(counts + 8);
        e.values_per_node = get_le_int32(counts + 12);
        // a negative count belongs to no group: the file is damaged
        if (e.element_count < 0 || e.nodes_per_element < 0 || e.values_per_node < 0) {
            FreeBaseStr(table, num_groups);
            stop_closing(file, read_error, routine);
        }
        const std::int64_t n = value_count(e.element_count, e.nodes_per_element, e.values_per_node);
        if (n == 0)
            continue;
        // the values must lie inside the file before they are allocated
        if (n < 0 || n > (file_size - position) / 4) {
            FreeBaseStr(table, num_groups);
            stop_closing(file, read_error, routine);
        }
        std::vector<unsigned char> bytes(static_cast<std::size_t>(n) * 4);
        if (!slot_read(file.fd, bytes.data(), n * 4)) {
            FreeBaseStr(table, num_groups);
            stop_closing(file, read_error, routine);
        }
        position += n * 4;
        e.values = static_cast<float *>(private_calloc(n, sizeof(float)));
        for (std::int64_t i = 0; i < n; ++i)
            e.values[i] = get_le_float(bytes.data() + 4 * i);
    }
    file.close();
    return table;
}

int FreeBaseStr(base_stress_table *table, std::int32_t num_groups)
{
    if (!table)
        return 0;
    for (std::int32_t g = 1; g <= num_groups; ++g)
        private_free(table[g].values);
    private_free(table);
    return 0;
}
