// solver/frame/small_result_files.cpp — EIGVAL, LAMBDA_KRIT(_I), MIF<m>,
// IDL<lc> and RA<lc>: files of one vector, written or read whole.
//
// Headered layouts (little-endian after the 23-byte FileHeader):
//   EIGVAL (2014), LAMBDA_KRIT (2017 / 2016), LAMBDA_KRIT_I (2015):
//       int32 n, n float64
//   MIF<m> (1011): int32 count, int32 highest node, count x (int32 node, 6 float64)
//   IDL<lc> (1025): int32 n, n x (int32 group, int32 element, float64 change)
//   RA<lc> (1026): 6 float64
// EIGVAL of a data-version-2 job is the one exception: a headerless stream
// of n big-endian float64, the form its version-2 front end reads, so that
// writer and every reader of a version-2 job agree on one form.  Each body
// moves in one transfer; stored counts are bounded by the file's size
// before anything is allocated.
#include "solver/frame/small_result_files.h"

#include <cmath>

#include <cstdio>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/little_endian.h"
#include "common/memory.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/frame/messages.h"
#include "solver/frame/slot_file_io.h"

namespace {

// Creates path anew and writes the header and the body in one pass.
void write_headed(const std::string &path, std::int32_t data_version, std::int32_t content_type,
                  const std::vector<unsigned char> &body, const char *routine)
{
    HandleGuard file(HandleOpenFile(path, FileAccess::read_write, FileCreation::create_always));
    WriteFileHeader(file.fd, path, data_version, content_type);
    if (!slot_write(file.fd, body.data(), static_cast<std::int64_t>(body.size())))
        stop_closing(file, path_message("Error writing file '%s'", path), routine);
    file.close();
}

// int32 n, then factors[1..n] as float64.
std::vector<unsigned char> counted_doubles(std::int32_t n, const double *values)
{
    const std::int32_t m = n > 0 ? n : 0;
    std::vector<unsigned char> body(4 + 8 * static_cast<std::size_t>(m));
    put_le_int32(body.data(), n);
    for (std::int32_t i = 1; i <= m; ++i)
        put_le_double(body.data() + 4 + 8 * static_cast<std::size_t>(i - 1), values[i]);
    return body;
}

} // namespace

int WriteDynEigvals(const char *job, std::int32_t data_version, std::int32_t n, const double *eigenvalues)
{
    const char *routine = "WriteDynEigvals";
    std::string path;
    make_result_filename(path, job, "EIGVAL", data_version);
    if (data_version == 2) {
        std::FILE *stream = nullptr;
        fileopen(stream, path, "wb");
        const std::int64_t m = n > 0 ? n : 0;
        const bool ok = write_doubles(eigenvalues + 1, m, stream) == m;
        if (std::fclose(stream) != 0 || !ok)
            stop_with_error_named(path_message("Error writing file '%s'", path).c_str(), routine);
        return 0;
    }
    write_headed(path, data_version, kContentEigenvalues, counted_doubles(n, eigenvalues), routine);
    return 0;
}

double *ReadDynEigvals(const char *job, std::int32_t data_version, std::int32_t n)
{
    const char *routine = "ReadDynEigvals";
    std::string path;
    make_result_filename(path, job, "EIGVAL", data_version);
    const std::string read_error = path_message("Error reading file '%s'", path);
    const std::string count_error = path_message("Wrong NumEigvals value in file '%s'", path);
    const std::int64_t m = n > 0 ? n : 0;

    if (data_version == 2) {
        // -- headerless stream: the stored count is the file's length in doubles --
        std::FILE *stream = nullptr;
        fileopen(stream, path, "rb");
        std::int64_t stored = -1;
        if (std::fseek(stream, 0, SEEK_END) == 0) {
            const long end = std::ftell(stream);
            if (end >= 0 && std::fseek(stream, 0, SEEK_SET) == 0)
                stored = end / 8;
        }
        if (stored < 0) {
            std::fclose(stream);
            stop_with_error_named(read_error.c_str(), routine);
        }
        if (stored < m) {
            std::fclose(stream);
            stop_with_error_named(count_error.c_str(), routine);
        }
        double *values = static_cast<double *>(private_calloc(m + 1, sizeof(double)));
        const bool ok = read_doubles(values + 1, m, stream) == m;
        std::fclose(stream);
        if (!ok) {
            private_free(values);
            stop_with_error_named(read_error.c_str(), routine);
        }
        return values;
    }

    HandleGuard file(HandleOpenFile(path, FileAccess::read, FileCreation::open_existing));
    ReadAndCheckFileHeader(file.fd, path, data_version, kContentEigenvalues);
    unsigned char word[4];
    if (!slot_read(file.fd, word, 4))
        stop_closing(file, read_error, routine);
    if (get_le_int32(word) < n)
        stop_closing(file, count_error, routine);
    // the values must lie inside the file before they are allocated
    if (m > (slot_file_size(file.fd) - kFileHeaderSize - 4) / 8)
        stop_closing(file, read_error, routine);
    std::vector<unsigned char> bytes(8 * static_cast<std::size_t>(m));
    if (!slot_read(file.fd, bytes.data(), 8 * m))
        stop_closing(file, read_error, routine);
    file.close();
    double *values = static_cast<double *>(private_calloc(m + 1, sizeof(double)));
    for (std::int64_t i = 0; i < m; ++i)
        values[i + 1] = get_le_double(bytes.data() + 8 * i);
    return values;
}

int WriteLambdaBuck(const char *job, std::int32_t data_version, std::int32_t kind, std::int32_t loadcase,
                    std::int32_t n, const double *factors)
{
    const char *routine = "WriteLambdaBuck";
    std::string path;
    std::int32_t content_type = 0;
    switch (kind) {
    case 0:
        make_nlresult_filename(path, job, loadcase, "LAMBDA_KRIT_I", data_version);
        content_type = kContentBucklingFirstIncrement;
        break;
    case 1:
        make_nlresult_filename(path, job, loadcase, "LAMBDA_KRIT", data_version);
        content_type = kContentBucklingNonlinear;
        break;
    case 2:
        make_linbresult_filename(path, job, loadcase, "LAMBDA_KRIT", data_version);
        content_type = kContentBucklingLinear;
        break;
    default:   // no path exists for the kind: the message shows an empty path
        stop_with_error_named(path_message("Error writing file '%s'", "").c_str(), routine);
    }
    write_headed(path, data_version, content_type, counted_doubles(n, factors), routine);
    return 0;
}

std::int32_t WriteMassInertiaNodeforces(const char *job, std::int32_t data_version, std::int32_t mode,
                                        std::int32_t node_count, const double *forces)
{
    // -- first pass: the nodes with a value other than 0.0 (-0.0 counts as 0) --
    auto counts = [forces](std::int32_t node) {
        for (int c = 0; c < 6; ++c)
            if (forces[6 * static_cast<std::int64_t>(node) + c] != 0.0)
                return true;
        return false;
    };
    std::int32_t count = 0, highest = 0;
    for (std::int32_t node = 1; node <= node_count; ++node) {
        if (counts(node)) {
            ++count;
            highest = node;
        }
    }

    // -- second pass: the body in ascending node order --
    std::vector<unsigned char> body(8 + 52 * static_cast<std::size_t>(count));
    put_le_int32(body.data(), count);
    put_le_int32(body.data() + 4, highest);
    std::size_t at = 8;
    for (std::int32_t node = 1; node <= node_count; ++node) {
        if (!counts(node))
            continue;
        put_le_int32(body.data() + at, node);
        for (int c = 0; c < 6; ++c)
            put_le_double(body.data() + at + 4 + 8 * c, forces[6 * static_cast<std::int64_t>(node) + c]);
        at += 52;
    }
    char key[32];
    std::snprintf(key, sizeof key, "MIF%d", static_cast<int>(mode));
    std::string path;
    make_result_filename(path, job, key, data_version);
    write_headed(path, data_version, kContentNodeForces, body, "WriteMassInertiaNodeforces");
    return count;
}

InitialDeltaLength *ReadInitialDeltaLength(const char *job, std::int32_t data_version, std::int32_t loadcase,
                                           std::int32_t *n)
{
    const char *routine = "ReadInitialDeltaLength";
    char key[32];
    std::snprintf(key, sizeof key, "IDL%d", static_cast<int>(loadcase));
    std::string path;
    make_input_filename(path, job, key, data_version);
    const std::string read_error = path_message("Error reading file '%s'", path);

    HandleGuard file(HandleOpenFile(path, FileAccess::read, FileCreation::open_existing));
    ReadAndCheckFileHeader(file.fd, path, data_version, kContentImposedLength);
    unsigned char word[4];
    if (!slot_read(file.fd, word, 4))
        stop_closing(file, read_error, routine);
    const std::int32_t count = get_le_int32(word);
    // the records must lie inside the file before they are allocated
    if (count < 0 || count > (slot_file_size(file.fd) - kFileHeaderSize - 4) / 16)
        stop_closing(file, read_error, routine);
    std::vector<unsigned char> bytes(16 * static_cast<std::size_t>(count));
    if (!slot_read(file.fd, bytes.data(), 16 * static_cast<std::int64_t>(count)))
        stop_closing(file, read_error, routine);
    file.close();

    InitialDeltaLength *records = static_cast<InitialDeltaLength *>(
        private_calloc(static_cast<std::int64_t>(count) + 1, sizeof(InitialDeltaLength)));
    for (std::int32_t i = 1; i <= count; ++i) {
        const unsigned char *r = bytes.data() + 16 * static_cast<std::size_t>(i - 1);
        records[i].group = get_le_int32(r);
        records[i].element = get_le_int32(r + 4);
        records[i].delta_length = get_le_double(r + 8);
        // the length change scales the element's load: it must be finite
        if (!std::isfinite(records[i].delta_length)) {
            private_free(records);
            const std::string text =
                "non-finite value at record " + std::to_string(i) + " in file '" + path + "'";
            stop_with_error_named(text.c_str(), routine);
        }
    }
    *n = count;
    return records;
}

int ReadRotAccel(const char *job, std::int32_t data_version, std::int32_t loadcase, double values[6])
{
    const char *routine = "ReadRotAccel";
    char key[32];
    std::snprintf(key, sizeof key, "RA%d", static_cast<int>(loadcase));
    std::string path;
    make_input_filename(path, job, key, data_version);

    HandleGuard file(HandleOpenFile(path, FileAccess::read, FileCreation::open_existing));
    ReadAndCheckFileHeader(file.fd, path, data_version, kContentRotAccel);
    unsigned char bytes[48];
    if (!slot_read(file.fd, bytes, 48))
        stop_closing(file, path_message("Error reading file '%s'", path), routine);
    for (int i = 0; i < 6; ++i)
        values[i] = get_le_double(bytes + 8 * i);
    // the values scale every element load of the load case: they must be finite
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(values[i]))
            stop_closing(file, path_message("non-finite value in file '%s'", path), routine);
    file.close();
    return 0;
}
