// plugin/frame/model_readers.cpp — the version-3 front ends of the shared
// model readers.
#include "plugin/frame/model_readers.h"

// Each function passes its arguments to the shared reader or writer in the order that one expects,
// and returns its result unchanged. Only read_group does more: it receives the header in a
// GroupHeader and hands the fields out through separate reference arguments.
std::int32_t read_global_variables(const std::string &job, std::int32_t *glv, std::int32_t data_version)
{
    return ReadGlobalVariables(job, data_version, glv);
}

std::int32_t write_global_variables(const std::string &job, const std::int32_t *glv, std::int32_t data_version)
{
    return WriteGlobalVariables(job, data_version, glv);
}

std::vector<NodeTriple> read_orig_coor_vector(std::int32_t n, std::int32_t d, const std::string &job,
                                              std::int32_t data_version)
{
    return ReadOrigCoorVector(job, data_version, d, n);
}

std::vector<ElementRow> read_group(const std::string &job, std::int32_t group, std::string &type_name,
                                   std::int32_t &element_count, std::int32_t &values_per_element,
                                   std::int32_t &topology, std::int32_t &element_freedoms, std::int32_t &reserved,
                                   std::int32_t data_version)
{
    GroupHeader h;
    std::vector<ElementRow> rows = ReadGroup(job, data_version, group, h);
    // An empty table means the read failed. Returning here leaves the type name and the five
    // header values as the caller had them, so callers must test the rows before using any of
    // them.
    if (rows.empty())
        return rows;
    type_name = h.eltype;
    element_count = h.element_count;
    values_per_element = h.values_per_element;
    topology = h.layout;
    element_freedoms = h.header4;
    reserved = h.header5;
    return rows;
}

std::int32_t read_element_type(const std::string &job, std::int32_t group, std::int32_t &element_count,
                               std::string &type_name, std::int32_t data_version)
{
    return ReadElementType(job, data_version, group, type_name, element_count);
}
