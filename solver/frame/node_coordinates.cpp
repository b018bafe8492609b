// solver/frame/node_coordinates.cpp — readers of the coordinate file CR in
// input and internal order, the renumbering table REM, and the deformed
// coordinates COORT and displacements DEFLT of earlier steps.
//
// Files are read in one block per file and then placed: the file is always
// in input node order, only the destination is permuted by the renumbering
// table.  Placing checks every table entry, because an entry above n would
// land outside the result.  CR layouts:
//   version 2: per node dim float64 big-endian, no header, no counts
//   version 3: FileHeader 1003 | int32 dim | int32 nodes stored (>= n) |
//              per node dim float64 little-endian (only the first n read;
//              the reader is shared with the plug-in, common/model_files.h)
//   REM v2:    n uint16 big-endian          REM v3: FileHeader 1019 | int32 n | n int32
//   COORT/DEFLT of "incr", DEFLT/DEFLLINSTRUCT: n*v float64 big-endian, no header
#include "solver/frame/node_coordinates.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "common/memory.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/model_file_io.h"
#include "solver/frame/run_context.h"

namespace {


// The caller's coordinate triples of an inline job (node k at [k]).
const NodeTriple *inline_coordinates()
{
    return memjob_pointer<const NodeTriple>(run_context.memjob, memjob_slot::cr);
}

// "non-finite coordinate of node %d in <where>": a NaN or infinite
// coordinate is damage, not the 1e20 marker of a node without coordinates,
// and must not reach the element routines (where it would surface as a
// vanishing Jacobian or length).
std::string non_finite_coordinate(std::int64_t node, const std::string &where)
{
    return "non-finite coordinate of node " + std::to_string(node) + " in " + where;
}

// "non-finite value at node %d in file '%s'": a NaN or infinite displacement
// (or other deformed-state value) of an earlier step, named by its input
// node, would reach the element routines as it stands.
std::string non_finite_value(std::int64_t node, const std::string &path)
{
    return "non-finite value at node " + std::to_string(node) + " in file '" + path + "'";
}

// Stops when a coordinate of the n blocks of width values (block k at
// values[(k-1)*width]) read from the file is not finite.
template <class Reader>
void check_coordinates(Reader &file, const double *values, std::int32_t n, std::int32_t width)
{
    const std::int64_t bad = first_non_finite(values, static_cast<std::int64_t>(n) * width);
    if (bad >= 0)
        file.fail_text(non_finite_coordinate(bad / width + 1, "file '" + file.path() + "'"));
}

// The same for the first dim coordinates of nodes 1 .. n of an inline job.
void check_inline_coordinates(const NodeTriple *cr, std::int32_t n, std::int32_t dim, const char *routine)
{
    for (std::int32_t k = 1; k <= n; ++k)
        if (first_non_finite(cr[k].data(), dim) >= 0)
            stop_with_error_named(non_finite_coordinate(k, "inline job").c_str(), routine);
}

// Places the n blocks of width values of src (input order, block k at
// src[(k-1)*width]) at the internal numbers of the table into out
// (n*width + 1 doubles, 1-based).  Entries <= 0 drop their block; of two
// nodes with one internal number the later wins; an entry above n stops.
void place_by_table(const double *src, std::int32_t n, std::int32_t width, const std::vector<std::int32_t> &table,
                    std::vector<double> &out, const char *routine)
{
    assert(static_cast<std::int64_t>(table.size()) > n);   // callers pass a table of n + 1 entries
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::int32_t m = internal_node_number(table, k, n, routine);
        if (m <= 0)   // node outside the model
            continue;
        std::memcpy(&out[static_cast<std::size_t>(m - 1) * width + 1], &src[static_cast<std::size_t>(k - 1) * width],
                    sizeof(double) * static_cast<std::size_t>(width));
    }
}

std::size_t flat_size(std::int32_t n, std::int32_t width)
{
    return static_cast<std::size_t>(n > 0 ? n : 0) * static_cast<std::size_t>(width > 0 ? width : 0) + 1;
}

// The identity renumbering of n nodes (n + 1 entries).
std::vector<std::int32_t> identity_table(std::int32_t n)
{
    std::vector<std::int32_t> table(static_cast<std::size_t>(n > 0 ? n : 0) + 1, 0);
    for (std::int32_t k = 1; k <= n; ++k)
        table[k] = k;
    return table;
}

// The first n nodes of a version-3 coordinate file (the layout reader is
// shared with the plug-in), checked against the run's data version.
std::vector<double> read_headed_cr(const std::string &path, std::int32_t dim, std::int32_t n, const char *routine)
{
    std::vector<double> values = read_headed_coordinates(path, run_context.data_version, dim, n, routine, false);
    if (values.empty())
        stop_after_reported_failure(routine);
    return values;
}

// n*width big-endian doubles of a headerless stream into a 1-based array; a
// file shorter than that stops with the read error before anything is sized.
std::vector<double> read_stream_block(const std::string &path, std::int32_t n, std::int32_t width, const char *routine)
{
    StreamReader file(path, routine);
    file.require(n, 8LL * width);   // a node count beyond the file is a read error, not an allocation
    std::vector<double> values(flat_size(n, width), 0.0);
    file.float64s(values.data() + 1, static_cast<std::int64_t>(n) * width);
    check_coordinates(file, values.data() + 1, n, width);
    file.close();
    return values;
}

// The same block placed by the table.
std::vector<double> renumber(const std::vector<double> &input_order, std::int32_t n, std::int32_t width,
                             const std::vector<std::int32_t> &table, const char *routine)
{
    std::vector<double> out(flat_size(n, width), 0.0);
    place_by_table(input_order.data() + 1, n, width, table, out, routine);
    return out;
}

} // namespace

// ---------------------------------------------------------------- front ends

std::vector<NodeTriple> read_orig_coor_vector(std::int32_t n, std::int32_t dim, const char *job, std::int32_t version)
{
    if (run_context.inline_job) {
        std::vector<NodeTriple> triples(static_cast<std::size_t>(n > 0 ? n : 0) + 1, NodeTriple{0.0, 0.0, 0.0});
        const NodeTriple *cr = inline_coordinates();
        check_inline_coordinates(cr, n, dim, "read_orig_coor_vector");
        for (std::int32_t k = 1; k <= n; ++k)
            for (std::int32_t c = 0; c < dim; ++c)
                triples[k][c] = cr[k][c];
        return triples;
    }
    if (version == 2) {
        // the triples are sized once the file has shown it holds the n nodes
        const std::vector<double> flat = read_stream_block(model_input_path(job, "CR", version), n, dim,
                                                           "read_orig_coor_vector");
        std::vector<NodeTriple> triples(static_cast<std::size_t>(n > 0 ? n : 0) + 1, NodeTriple{0.0, 0.0, 0.0});
        for (std::int32_t k = 1; k <= n; ++k)
            for (std::int32_t c = 0; c < dim; ++c)
                triples[k][c] = flat[static_cast<std::size_t>(k - 1) * dim + 1 + c];
        return triples;
    }
    std::vector<NodeTriple> triples = ReadOrigCoorVector(job, version, dim, n);
    if (triples.empty())
        stop_after_reported_failure("ReadOrigCoorVector");
    return triples;
}

std::vector<double> read_orig_coors(std::int32_t n, std::int32_t dim, const char *job, std::int32_t version)
{
    if (run_context.inline_job) {
        std::vector<double> out(flat_size(n, dim), 0.0);
        const NodeTriple *cr = inline_coordinates();
        check_inline_coordinates(cr, n, dim, "read_orig_coors");
        for (std::int32_t k = 1; k <= n; ++k)
            for (std::int32_t c = 0; c < dim; ++c)
                out[static_cast<std::size_t>(k - 1) * dim + 1 + c] = cr[k][c];
        return out;
    }
    if (version == 2)
        return read_stream_block(model_input_path(job, "CR", version), n, dim, "read_orig_coors");
    return ReadOrigCoors(job, version, dim, n);
}

std::vector<double> read_renum_coors(const std::vector<std::int32_t> &table, std::int32_t n, std::int32_t dim,
                                     const char *job, std::int32_t version)
{
    if (run_context.inline_job) {
        const NodeTriple *cr = inline_coordinates();
        check_inline_coordinates(cr, n, dim, "read_renum_coors");
        // Gather in input order first, then place like the file readers.
        std::vector<double> input_order(flat_size(n, dim), 0.0);
        for (std::int32_t k = 1; k <= n; ++k)
            for (std::int32_t c = 0; c < dim; ++c)
                input_order[static_cast<std::size_t>(k - 1) * dim + 1 + c] = cr[k][c];
        return renumber(input_order, n, dim, table, "read_renum_coors");
    }
    if (version == 2)
        return renumber(read_stream_block(model_input_path(job, "CR", version), n, dim, "read_renum_coors"), n, dim,
                        table, "read_renum_coors");
    return ReadRenumCoors(job, version, dim, n, table);
}

std::vector<double> read_coort(const std::vector<std::int32_t> &table, std::int32_t n, std::int32_t dim,
                               std::int32_t load_case, const char *job, std::int32_t kind)
{
    if (run_context.inline_job)
        stop_with_error("inline not yet supported, 'read_coort'");
    if (run_context.data_version <= 2)
        stop_with_error("old data version not supported, 'read_coort'");
    return ReadRenumCoorsEx(job, run_context.data_version, dim, n, table, load_case, kind);
}

std::vector<double> read_incr_coort(const std::vector<std::int32_t> &table, std::int32_t n, std::int32_t dim,
                                    std::int32_t load_case, const char *job)
{
    if (run_context.inline_job)
        stop_with_error("inline not yet supported, 'read_coort'");
    std::string path;
    make_incr_filename(path, job, load_case, "COORT", run_context.data_version);
    return renumber(read_stream_block(path, n, dim, "read_incr_coort"), n, dim, table, "read_incr_coort");
}

std::vector<double> read_deflt(const std::vector<std::int32_t> &table, std::int32_t n, std::int32_t v,
                               std::int32_t load_case, const char *job, std::int32_t kind)
{
    if (run_context.inline_job)
        stop_with_error("inline not yet supported, 'read_deflt'");
    const std::int32_t version = run_context.data_version;
    if (version <= 2)
        stop_with_error("old data version not supported, 'read_deflt'");
    std::string path;
    switch (kind) {
    case 31:
        make_linbresult_filename(path, job, load_case, "DEFLT", version);
        break;
    case 41:
    case 51:
        make_linbresult_filename(path, job, load_case, "DEFLLINSTRUCT", version);
        break;
    case 61:
    case 71:
    case 81:
        make_incr_filename(path, job, load_case, "DEFLT", version);
        break;
    default:   // 11, 21 and unknown kinds have no displacement file
        stop_with_error("unexpected error, 'read_deflt'");
    }
    const std::int64_t count = static_cast<std::int64_t>(n) * v;
    FileHandle handle = kNoHandle;
    handle_fileopen(handle, path, FileAccess::read, FileCreation::open_existing);
    HandleGuard guard(handle);
    struct stat st {};
    if (count > 0 && (::fstat(guard.fd, &st) != 0 || count > static_cast<std::int64_t>(st.st_size) / 8)) {
        guard.close();   // rule: the file holds the n*v values before they are allocated
        const std::string text = "Error reading file '" + path + "'";
        stop_with_error_named(text.c_str(), "read_deflt");
    }
    std::vector<double> scratch(static_cast<std::size_t>(count > 0 ? count : 0) + 1, 0.0);
    handle_readpart0(handle, 0, count, scratch.data());
    guard.close();
    const std::int64_t bad = first_non_finite(scratch.data(), count);
    if (bad >= 0)
        stop_with_error_named(non_finite_value(bad / v + 1, path).c_str(), "read_deflt");
    std::vector<double> out(flat_size(n, v), 0.0);
    place_by_table(scratch.data(), n, v, table, out, "read_deflt");
    return out;
}

std::vector<double> read_incr_deflt(std::int32_t n, std::int32_t v, std::int32_t load_case, const char *job)
{
    if (run_context.inline_job)
        stop_with_error("inline not yet supported, 'read_deflt'");
    std::string path;
    make_incr_filename(path, job, load_case, "DEFLT", run_context.data_version);
    StreamReader file(path, "read_incr_deflt");
    file.require(n, 8LL * v);   // a node count beyond the file is a read error, not an allocation
    std::vector<double> out(flat_size(n, v), 0.0);   // from element 0, one spare at the end
    file.float64s(out.data(), static_cast<std::int64_t>(n) * v);
    const std::int64_t bad = first_non_finite(out.data(), static_cast<std::int64_t>(n) * v);
    if (bad >= 0)
        file.fail_text(non_finite_value(bad / v + 1, file.path()));
    file.close();
    return out;
}

void check_coordinate_count(const char *job, std::int32_t n, std::int32_t dim, std::int32_t version,
                            const char *routine)
{
    if (run_context.inline_job || n <= 0)
        return;
    const std::string path = model_input_path(job, "CR", version);
    const std::int64_t skip = version == 2 ? 0 : kFileHeaderSize + 8;   // v3: header, dim, stored nodes
    struct stat st {};
    const std::int64_t size = ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
    if (dim < 1 || n > (size - skip) / (8LL * dim)) {
        const std::string text = "Error reading file '" + path + "'";
        stop_with_error_named(text.c_str(), routine);
    }
}

std::vector<std::int32_t> read_renumbered_nodes(const char *job, std::int32_t n, std::int32_t version)
{
    if (run_context.inline_job) {
        std::vector<std::int32_t> table = identity_table(n);
        const std::int64_t stored = run_context.memjob[memjob_slot::rem_count];
        if (stored == 0)
            return table;
        if (stored < n)   // rule: the stored table covers every node
            stop_with_error_named("Unexpected maxnode error in inline job", "read_renumbered_nodes");
        const std::int32_t *rem = memjob_pointer<const std::int32_t>(run_context.memjob, memjob_slot::rem);
        for (std::int32_t k = 1; k <= n; ++k)
            table[k] = rem[k];
        return table;
    }
    if (version == 2) {
        const std::string path = model_input_path(job, "REM", version);
        std::FILE *stream = std::fopen(path.c_str(), "rb");
        if (!stream)   // no stored table: the identity
            return identity_table(n);
        StreamReader file(stream, path, "read_renumbered_nodes");
        if (n > 0)
            file.require(n, 2);   // rule: one entry per node, before the table is sized
        std::vector<std::int32_t> table(static_cast<std::size_t>(n > 0 ? n : 0) + 1, 0);
        file.uint16s(table.data() + 1, n);
        file.close();
        return table;
    }
    return ReadRenumberedNodes(job, version, n);
}

void write_renumbered_nodes(const char *job, const std::vector<std::int32_t> &table, std::int32_t n,
                            std::int32_t version)
{
    if (run_context.inline_job) {
        std::int64_t *slots = run_context.memjob;
        if (slots[memjob_slot::rem_count] != 0 && slots[memjob_slot::rem] != 0)
            private_free(memjob_pointer<void>(slots, memjob_slot::rem));
        auto *stored = static_cast<std::int32_t *>(private_calloc(static_cast<std::int64_t>(n) + 1, 4));
        for (std::int32_t k = 1; k <= n; ++k)
            stored[k] = table[k];
        memjob_set_pointer(slots, memjob_slot::rem, stored);
        slots[memjob_slot::rem_count] = n;
        return;
    }
    if (version == 2)
        stop_with_error_named("Function not possible with data version 2", "write_renumbered_nodes");
    WriteRenumberedNodes(job, version, n, table);
}

// ---------------------------------------------------------------- version-3 readers and writers

std::vector<double> ReadOrigCoors(const char *job, std::int32_t version, std::int32_t dim, std::int32_t n)
{
    return read_headed_cr(model_input_path(job, "CR", version), dim, n, "ReadOrigCoors");
}

std::vector<double> ReadRenumCoors(const char *job, std::int32_t version, std::int32_t dim, std::int32_t n,
                                   const std::vector<std::int32_t> &table)
{
    return renumber(read_headed_cr(model_input_path(job, "CR", version), dim, n, "ReadRenumCoors"), n,
                    dim, table, "ReadRenumCoors");
}

std::vector<double> ReadRenumCoorsEx(const char *job, std::int32_t version, std::int32_t dim, std::int32_t n,
                                     const std::vector<std::int32_t> &table, std::int32_t load_case,
                                     std::int32_t kind)
{
    std::string path;
    switch (kind) {
    case 11:
    case 21:
    case 41:
    case 51:
        path = model_input_path(job, "CR", version);
        break;
    case 31:
        make_linbresult_filename(path, job, load_case, "COORT", version);
        break;
    case 61:
    case 71:
    case 81:
        // The incremental procedures write this COORT headerless; read it as they write it.
        return read_incr_coort(table, n, dim, load_case, job);
    default:
        stop_with_error_named("unexpected error", "ReadRenumCoorsEx");
    }
    return renumber(read_headed_cr(path, dim, n, "ReadRenumCoorsEx"), n, dim, table,
                    "ReadRenumCoorsEx");
}

int WriteOrigCoorVectorEx(const char *job, std::int32_t version, std::int32_t dim, std::int32_t n,
                          const std::vector<NodeTriple> &triples, std::int32_t load_case, const char *key,
                          std::int32_t kind)
{
    if (kind != 31)
        stop_with_error_named("unexpected error", "WriteOrigCoorVectorEx");
    std::string path;
    make_linbresult_filename(path, job, load_case, key, version);
    HeadedWriter file(path, version, content_type::CR, "WriteOrigCoorVectorEx");
    file.int32(dim);
    file.int32(n);
    for (std::int32_t k = 1; k <= n; ++k)
        file.float64s(triples[k].data(), dim);
    file.close();
    return 0;
}

std::vector<std::int32_t> ReadRenumberedNodes(const char *job, std::int32_t version, std::int32_t n)
{
    const std::string path = model_input_path(job, "REM", version);
    if (TestOpenFile(path) != 0)   // no stored table: the identity
        return identity_table(n);
    HeadedReader file(path, content_type::REM, "ReadRenumberedNodes");
    if (file.int32() != n)   // rule: one entry per node
        file.fail("Unexpected maxnode error in file '%s'");
    file.require(n, 4);
    std::vector<std::int32_t> table(static_cast<std::size_t>(n > 0 ? n : 0) + 1, 0);
    file.int32s(table.data() + 1, n);
    file.close();
    return table;
}

int WriteRenumberedNodes(const char *job, std::int32_t version, std::int32_t n, const std::vector<std::int32_t> &table)
{
    HeadedWriter file(model_input_path(job, "REM", version), version, content_type::REM, "WriteRenumberedNodes");
    file.int32(n);
    for (std::int32_t k = 1; k <= n; ++k)
        file.int32(table[k]);
    file.close();
    return 0;
}
