// solver/frame/work_files.cpp — FREELIST, KCOLS, ITERINFO, CONTINFO and the
// eigenvalue front end read_dyn_eigvals.
//
// Layouts (no FileHeader in any data version):
//   FREELIST  per node (internal order): int32 first equation (big-endian),
//             6 code bytes — 10 bytes, no alignment bytes
//   KCOLS     int32 n_eq, then n_eq + 1 int32 addresses (big-endian)
//   ITERINFO  int32, float64, int32, int32 (big-endian, 20 bytes)
//   CONTINFO  4 bytes not interpreted, int32 count, count records of 56
//             bytes: int32 node 1, int32 node 2, 3 float64, 3 float64
//             (little-endian, natural alignment)
// Each file moves in one transfer; counts read from a file are bounded by
// the file's size before anything is allocated.  The inline branches copy
// out of (or into) the memjob slots of the kind.
#include "solver/frame/work_files.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/little_endian.h"
#include "common/memory.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/slot_file_io.h"
#include "solver/frame/small_result_files.h"

namespace {

// The count and the address held by a memjob slot of the run.
std::int64_t slot_count(int slot)
{
    return run_context.memjob[slot];
}

// Returns the address stored in the slot itself, not a copy. The element type is the caller's
// claim, so T must match what was stored there. The readers below copy the data out, so their
// callers never hold a pointer into memjob.
template <class T>
T *slot_pointer(int slot)
{
    return memjob_pointer<T>(run_context.memjob, slot);
}

// Path of the free list of the kind, or false for a kind other than 1 to 4.
bool freelist_path(const char *job, std::int32_t kind, std::int32_t data_version, std::string &path)
{
    // An unknown kind leaves path as it came in. read_freelist and write_freelist refuse such
    // kinds before calling, which is why they ignore the result.
    switch (kind) {
    case 1:
        make_stiff_filename(path, job, "FREELIST", data_version);
        return true;
    case 2:
        make_result_filename(path, job, "FREELIST", data_version);
        return true;
    case 3:
        make_thstiff_filename(path, job, "FREELIST", data_version);
        return true;
    case 4:
        make_thresult_filename(path, job, "FREELIST", data_version);
        return true;
    default:
        return false;
    }
}

// Byte length of an open stream, or -1; the stream is left at its start.
std::int64_t stream_size(std::FILE *stream)
{
    // Measures by seeking to the end and then rewinding, so a caller can read from byte 0 straight
    // afterwards. The -1 of a failed seek or tell is below every size the callers accept for a
    // non-empty read.
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(stream);
    if (end < 0 || std::fseek(stream, 0, SEEK_SET) != 0)
        return -1;
    return end;
}

// Loads a whole address file into a new 1-based array, shared by read_kcols and
// read_thermal_kcols; routine only changes the name in the error message. The result has n + 2
// elements: element 0 is unused and elements 1 to n + 1 hold the addresses. The caller owns the
// block, and *n_eq is set only once everything has been read.
std::int32_t *read_kcols_file(const std::string &path, std::int32_t *n_eq, const char *routine)
{
    std::FILE *stream = nullptr;
    fileopen(stream, path, "rb");
    const std::string read_error = path_message("Error reading file '%s'", path);
    const std::int64_t size = stream_size(stream);
    // The tests run left to right, so n is used only after it was read. A file of 20 bytes leaves
    // (20 - 4) / 4 = 4 addresses, which allows n up to 3, since n equations need n + 1 addresses.
    // The sum is taken in 64 bits so that the largest int32 count cannot wrap round and pass.
    std::int32_t n = 0;
    // the addresses must lie inside the file before they are allocated
    if (size < 4 || read_ints(&n, 1, stream) != 1 || n < 0 || static_cast<std::int64_t>(n) + 1 > (size - 4) / 4) {
        std::fclose(stream);
        stop_with_error_named(read_error.c_str(), routine);
    }
    std::int32_t *cols = static_cast<std::int32_t *>(private_calloc(static_cast<std::int64_t>(n) + 2, sizeof(std::int32_t)));
    std::vector<unsigned char> bytes(4 * (static_cast<std::size_t>(n) + 1));
    const bool ok = std::fread(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    // The stream is closed before the result is tested, because the error exit does not come back
    // here.
    std::fclose(stream);
    if (!ok) {
        private_free(cols);
        stop_with_error_named(read_error.c_str(), routine);
    }
    // cols is 1-based while the file bytes start at 0, hence i - 1 in the offset.
    for (std::int32_t i = 1; i <= n + 1; ++i)
        cols[i] = get_be_int32(bytes.data() + 4 * static_cast<std::size_t>(i - 1));
    *n_eq = n;
    return cols;
}

// The reader and the writer both build the name here, so they agree on the file of a load case.
std::string iterinfo_path(const char *job, std::int32_t loadcase, std::int32_t data_version)
{
    std::string path;
    make_nlresult_filename(path, job, loadcase, "ITERINFO", data_version);
    return path;
}

} // namespace

// Equation number of component j (0 to 5) of a node, or 0 when j is out of range or its code is
// not positive. Only the first number is stored per node; the others follow by counting the
// positive codes up to and including j. With first equation 10 and codes 1, 0, 1, 1, 0, 1,
// component 0 gives 10, component 1 gives 0, component 2 gives 11 and component 5 gives 13.
std::int32_t freelist_equation(const FreelistEntry &entry, int j)
{
    if (j < 0 || j > 5 || entry.codes[j] <= 0)
        return 0;
    std::int32_t active = 0;
    for (int i = 0; i <= j; ++i)
        if (entry.codes[i] > 0)
            ++active;
    return entry.first_equation - 1 + active;
}

// Returns the entries of nodes 1 to n as a new block that the caller owns, with element 0 unused.
// The file holds no count, so n must come from the caller and is checked against the stored count
// or the file size. An n of 0 or less still gives a block of one entry, not a null pointer.
FreelistEntry *read_freelist(const char *job, std::int32_t n, std::int32_t kind, std::int32_t data_version)
{
    const char *routine = "read_freelist";
    if (kind < 1 || kind > 4)
        stop_with_error_named("unexpected error", routine);
    const std::int32_t m = n > 0 ? n : 0;

    // In an inline job only kinds 1 and 2 are served, and both use the same slot pair.
    if (run_context.inline_job) {
        if (kind > 2)
            stop_with_error_named("Inline job not possible", routine);
        const FreelistEntry *stored = slot_pointer<FreelistEntry>(memjob_slot::freelist);
        // the stored list must hold the n entries asked for
        if (m > 0 && (stored == nullptr || slot_count(memjob_slot::freelist_count) < m))
            stop_with_error_named("unexpected error", routine);
        FreelistEntry *entries =
            static_cast<FreelistEntry *>(private_calloc(static_cast<std::int64_t>(m) + 1, sizeof(FreelistEntry)));
        for (std::int32_t i = 1; i <= m; ++i)
            entries[i] = stored[i];
        return entries;
    }

    // -- the file in one read, then the 12-byte entries --
    std::string path;
    freelist_path(job, kind, data_version, path);
    std::FILE *stream = nullptr;
    // Each entry takes 10 bytes on disk, so a file of 125 bytes holds 12 entries and n = 13 stops.
    // Extra bytes are accepted. A failed size query gives -1 / 10 = 0 in integer division, which
    // refuses every n above 0.
    fileopen(stream, path, "rb");
    // the entries must lie inside the file before they are allocated
    if (static_cast<std::int64_t>(m) > stream_size(stream) / 10) {
        std::fclose(stream);
        stop_with_error_named(path_message("Error reading file '%s'", path).c_str(), routine);
    }
    std::vector<unsigned char> bytes(10 * static_cast<std::size_t>(m));
    const bool ok = std::fread(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    std::fclose(stream);
    if (!ok)
        stop_with_error_named(path_message("Error reading file '%s'", path).c_str(), routine);
    FreelistEntry *entries =
        static_cast<FreelistEntry *>(private_calloc(static_cast<std::int64_t>(m) + 1, sizeof(FreelistEntry)));
    // The entries are unpacked field by field because the file has no padding and stores the
    // number big-endian: node 3 starts at byte 20, with its codes at bytes 24 to 29. The codes are
    // single bytes and need no swapping.
    for (std::int32_t i = 1; i <= m; ++i) {
        const unsigned char *b = bytes.data() + 10 * static_cast<std::size_t>(i - 1);
        entries[i].first_equation = get_be_int32(b);
        std::memcpy(entries[i].codes, b + 4, 6);
    }
    return entries;
}

// Stops when there are more equations than six per node could supply: 100 nodes allow 600
// equations, and 601 is reported as a read error of the free list. The file is not opened here;
// the path serves the message only. A negative node count is taken as 0, and the product is formed
// in 64 bits.
void check_freelist_equations(const char *job, std::int32_t equations, std::int32_t nodes, std::int32_t kind,
                              std::int32_t data_version, const char *routine)
{
    if (run_context.inline_job || equations <= 6 * static_cast<std::int64_t>(nodes > 0 ? nodes : 0))
        return;
    std::string path;
    freelist_path(job, kind, data_version, path);
    stop_with_error_named(path_message("Error reading file '%s'", path).c_str(), routine);
}

// Stores entries[1..n]; element 0 is never written. The inline branch keeps its own copy, so the
// caller still owns entries afterwards.
int write_freelist(const char *job, const FreelistEntry *entries, std::int32_t n, std::int32_t kind,
                   std::int32_t data_version)
{
    const char *routine = "write_freelist";
    if (kind < 1 || kind > 4)
        stop_with_error_named("unexpected error", routine);
    const std::int32_t m = n > 0 ? n : 0;

    if (run_context.inline_job) {
        if (kind > 2)
            stop_with_error_named("Inline job not possible", routine);
        // the list the pair holds is released before the new one is stored
        if (slot_count(memjob_slot::freelist_count) != 0 && slot_pointer<FreelistEntry>(memjob_slot::freelist) != nullptr)
            private_free(slot_pointer<FreelistEntry>(memjob_slot::freelist));
        FreelistEntry *copy = static_cast<FreelistEntry *>(private_calloc(static_cast<std::int64_t>(m) + 1, sizeof(FreelistEntry)));
        for (std::int32_t i = 1; i <= m; ++i)
            copy[i] = entries[i];
        // The slot now owns the copy, and the next inline write releases it. Pointer and count
        // have to change together, because read_freelist checks its n against this count before it
        // copies.
        memjob_set_pointer(run_context.memjob, memjob_slot::freelist, copy);
        run_context.memjob[memjob_slot::freelist_count] = n;
        return 0;
    }

    std::string path;
    freelist_path(job, kind, data_version, path);
    std::vector<unsigned char> bytes(10 * static_cast<std::size_t>(m));
    for (std::int32_t i = 1; i <= m; ++i) {
        unsigned char *b = bytes.data() + 10 * static_cast<std::size_t>(i - 1);
        put_be_int32(b, entries[i].first_equation);
        std::memcpy(b + 4, entries[i].codes, 6);
    }
    std::FILE *stream = nullptr;
    fileopen(stream, path, "wb");
    // Buffered output may reach the disk only at fclose, so its result counts as well as that of
    // fwrite. fclose stands first in the condition so that the stream is closed even after a short
    // write.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    if (std::fclose(stream) != 0 || !ok)
        stop_with_error_named(path_message("Error writing file '%s'", path).c_str(), routine);
    return 0;
}

// Returns a new block with the addresses in elements 1 to n + 1, owned by the caller, in both the
// inline and the file branch. The data version is taken from run_context, not from a parameter.
std::int32_t *read_kcols(const char *job, std::int32_t *n_eq)
{
    if (run_context.inline_job) {
        const std::int32_t n = static_cast<std::int32_t>(slot_count(memjob_slot::kcols_count));
        const std::int32_t *stored = slot_pointer<std::int32_t>(memjob_slot::kcols);
        // no stored addresses: the skyline set-up has not run
        if (n < 0 || stored == nullptr)
            stop_with_error_named("unexpected error", "read_kcols");
        std::int32_t *cols = static_cast<std::int32_t *>(private_calloc(static_cast<std::int64_t>(n) + 2, sizeof(std::int32_t)));
        for (std::int32_t i = 1; i <= n + 1; ++i)
            cols[i] = stored[i];
        *n_eq = n;
        return cols;
    }
    std::string path;
    make_stiff_filename(path, job, "KCOLS", run_context.data_version);
    return read_kcols_file(path, n_eq, "read_kcols");
}

// Has no inline branch: it reads the file whatever the job type.
std::int32_t *read_thermal_kcols(const char *job, std::int32_t *n_eq)
{
    std::string path;
    make_thstiff_filename(path, job, "KCOLS", run_context.data_version);
    return read_kcols_file(path, n_eq, "read_thermal_kcols");
}

// Returns the first count eigenvalues in elements 1 to count of a block the caller owns, or a null
// pointer when there are none. Callers must therefore test the result before using it.
double *read_dyn_eigvals(const char *job, std::int32_t count, std::int32_t data_version)
{
    if (run_context.inline_job) {
        // An empty slot is a normal case and is answered before the pointer is looked at. With 10
        // stored values, a count of 4 copies the first 4 and a count of 12 stops.
        const std::int64_t stored = slot_count(memjob_slot::eigval_count);
        if (stored == 0)
            return nullptr;
        const double *values = slot_pointer<double>(memjob_slot::eigval);
        // no more values than the block holds
        if (values == nullptr || count > stored)
            stop_with_error_named("Wrong NumEigvals value", "read_dyn_eigvals");
        const std::int32_t m = count > 0 ? count : 0;
        double *copy = static_cast<double *>(private_calloc(static_cast<std::int64_t>(m) + 1, sizeof(double)));
        for (std::int32_t i = 1; i <= m; ++i)
            copy[i] = values[i];
        return copy;
    }
    if (data_version == 2) {
        // the version-2 EIGVAL is optional: a missing file means no eigenvalues
        std::string path;
    make_result_filename(path, job, "EIGVAL", data_version);
        // Plain fopen is used for this test because fileopen treats a missing file as an error.
        // The probe is closed at once, and ReadDynEigvals does the actual reading.
        std::FILE *probe = std::fopen(path.c_str(), "rb");
        if (!probe)
            return nullptr;
        std::fclose(probe);
    }
    // Note the order of the arguments: here the data version comes before the count.
    return ReadDynEigvals(job, data_version, count);
}

// The record is packed by hand at offsets 0, 4, 12 and 16. Writing the struct directly would bring
// in the machine's byte order and any padding before the double. An existing file is replaced.
int write_iterinfo(const char *job, std::int32_t loadcase, const IterInfo *record, std::int32_t data_version)
{
    const std::string path = iterinfo_path(job, loadcase, data_version);
    unsigned char b[20];
    put_be_int32(b, record->eigenvalue_count);
    put_be_double(b + 4, record->check_load_factor);
    put_be_int32(b + 12, record->level_count);
    put_be_int32(b + 16, record->levels_written);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "wb");
    const bool ok = std::fwrite(b, 1, 20, stream) == 20;
    if (std::fclose(stream) != 0 || !ok)
        stop_with_error_named(path_message("Error writing file '%s'", path).c_str(), "write_iterinfo");
    return 0;
}

int read_iterinfo(const char *job, std::int32_t loadcase, IterInfo *record, std::int32_t data_version)
{
    const std::string path = iterinfo_path(job, loadcase, data_version);
    unsigned char b[20];
    std::FILE *stream = nullptr;
    fileopen(stream, path, "rb");
    // Exactly the first 20 bytes are needed; anything behind them is ignored. The record is filled
    // only after the read succeeded.
    const bool ok = std::fread(b, 1, 20, stream) == 20;
    std::fclose(stream);
    if (!ok)
        stop_with_error_named(path_message("Error reading file '%s'", path).c_str(), "read_iterinfo");
    record->eigenvalue_count = get_be_int32(b);
    record->check_load_factor = get_be_double(b + 4);
    record->level_count = get_be_int32(b + 12);
    record->levels_written = get_be_int32(b + 16);
    return 0;
}

// Writes an all-zero record, so a later read_iterinfo finds a complete file with zero counts. It
// also overwrites the values of an earlier run for the same load case.
int init_iterinfo(const char *job, std::int32_t loadcase, std::int32_t data_version)
{
    const IterInfo zero{0, 0.0, 0, 0};
    return write_iterinfo(job, loadcase, &zero, data_version);
}

// Returns the contact records in elements 1 to *count of a block the caller owns. Unlike the other
// files here, this one is little-endian, so the le readers must be used throughout. *count is set
// only on success.
ContactRecord *ReadContinfo(const char *job, std::int32_t *count, std::int32_t data_version)
{
    const char *routine = "ReadContinfo";
    const char *message = "unexpected error reading continfo file";
    std::string path;
    make_stiff_filename(path, job, "CONTINFO", data_version);
    FileHandle fd = kNoHandle;
    handle_fileopen(fd, path, FileAccess::read, FileCreation::open_existing);
    HandleGuard file(fd);
    unsigned char head[8];
    if (!slot_read(file.fd, head, 8))
        stop_closing(file, message, routine);
    // The first 4 bytes of the header are skipped. A file of 120 bytes has room for (120 - 8) / 56
    // = 2 records, so a count of 3 stops.
    const std::int32_t n = get_le_int32(head + 4);
    // a count of 0, or more records than the file holds, is refused before allocating
    if (n <= 0 || n > (slot_file_size(file.fd) - 8) / 56)
        stop_closing(file, message, routine);
    std::vector<unsigned char> bytes(56 * static_cast<std::size_t>(n));
    if (!slot_read(file.fd, bytes.data(), 56 * static_cast<std::int64_t>(n)))
        stop_closing(file, message, routine);
    file.close();

    ContactRecord *records =
        static_cast<ContactRecord *>(private_calloc(static_cast<std::int64_t>(n) + 1, sizeof(ContactRecord)));
    for (std::int32_t i = 1; i <= n; ++i) {
        const unsigned char *r = bytes.data() + 56 * static_cast<std::size_t>(i - 1);
        records[i].node1 = get_le_int32(r);
        records[i].node2 = get_le_int32(r + 4);
        // The two vectors lie one after the other, not interleaved: direction1 at offsets 8, 16
        // and 24, direction2 at 32, 40 and 48, which ends the record at byte 56.
        for (int c = 0; c < 3; ++c) {
            records[i].direction1[c] = get_le_double(r + 8 + 8 * c);
            records[i].direction2[c] = get_le_double(r + 32 + 8 * c);
        }
    }
    *count = n;
    return records;
}
