// solver/frame/stress_files.cpp — stress (STR, PSTR, CSTR) and element-force
// (GEF) slot files of one element group.
//
// Layout (little-endian after the 23-byte FileHeader; L = name length):
//   23      int32 L, L characters      element type name (counted string)
//   27+L    int32 Groupnumber
//   31+L    int32 NumOfElements
//   35+L    int32 EntriesPerElement
//   39+L    int32 MaxNumOfLoadcases
//   43+L    int32 OneLoadcase           0 for files in "results"
//   47+L    int32 StressSaveType        always 1 (float32 values)
//   51+L    int32 HighestLoadcaseWritten
//   55+L    MaxNumOfLoadcases blocks of NumOfElements x EntriesPerElement float32
// The blocks are reserved at creation by setting the end of the file, so a
// slot that was never written reads as zero bytes.  Each write checks the
// whole header against the caller's view before it touches the file, then
// raises the 4-byte high-water mark in place and writes its block with one
// positioned transfer.  The stress and element-force forms share one body;
// they differ in keys, content types, size table and messages.
#include "solver/frame/stress_files.h"

#include <cstdint>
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

// Stress values per element, in the order the names are compared.
struct SizeRow {
    const char *name;
    std::int32_t values;
};

const SizeRow kStressSizes[] = {
    {"2DTRUSS", 2},  {"3DTRUSS", 2},   {"2DPS4", 15},    {"2DPN4", 20},     {"AXSOL4", 20},
    {"2DPS3", 12},   {"2DPN3", 16},    {"AXSOL3", 16},   {"3DSOL8", 54},    {"3DSOL8T", 54},
    {"3DSOL6", 42},  {"3DSOL4", 30},   {"2DBEAM", 9},    {"3DBEAM", 18},    {"3DSH4", 85},
    {"3DSH3", 68},   {"2DPS8", 27},    {"3DSOL20", 162}, {"3DSOL15", 114},  {"3DSPTRAN", 61},
    {"3DSPROT", 61},
};

const SizeRow kGeforceSizes[] = {
    {"3DSH4", 24},
    {"3DSH3", 18},
};

// The two file families that share this body.
struct SlotFamily {
    bool geforce;               // element-force file (GEF) instead of stress file
    const char *init_routine;   // routine named by the creator's messages
    const char *write_routine;  // routine named by the writer's messages
    const char *file_word;      // "stress" or "geforce" in the creator's messages
    const char *block_word;     // "Stressblock" or "Geforceblock" in the writer's size message
};

const SlotFamily kStressFamily = {false, "InitStressFile", "WriteStresses", "stress", "Stressblock"};
const SlotFamily kGeforceFamily = {true, "InitGeforceFile", "WriteGeforces", "geforce", "Geforceblock"};

// The seven int32 fields after the type name.
constexpr std::int64_t kFieldBytes = 28;

struct SlotHeader {
    char type_name[kStoredTypeNameMax + 1] = {};
    std::int32_t group = 0;
    std::int32_t element_count = 0;
    std::int32_t entries = 0;
    std::int32_t max_loadcases = 0;
    std::int32_t one_loadcase = 0;
    std::int32_t save_type = 0;
    std::int32_t highest_written = 0;
    std::int64_t body_start = 0;          // H = 55 + L
    std::int64_t highest_offset = 0;      // byte offset of HighestLoadcaseWritten
};

// Key, folder and content type of a slot file; false when the folder kind
// (or, for folder kind 3, the nonlinear kind) is not served by the family.
bool slot_file_path(const SlotFamily &family, const char *job, std::int32_t data_version,
                    std::int32_t group, std::int32_t folder_kind, std::int32_t nonlinear_kind,
                    std::int32_t one_loadcase, std::string &path, std::int32_t &content_type)
{
    const char *base = nullptr;
    if (family.geforce) {
        if (folder_kind != 1 && folder_kind != 2)
            return false;
        base = "GEF";
        content_type = kContentGeforce;
    } else if (folder_kind == 1 || folder_kind == 2) {
        base = "STR";
        content_type = kContentStress;
    } else if (folder_kind == 3 && nonlinear_kind == 1) {
        base = "PSTR";
        content_type = kContentStressPK2;
    } else if (folder_kind == 3 && nonlinear_kind == 2) {
        base = "CSTR";
        content_type = kContentStressCauchy;
    } else {
        return false;
    }
    char key[64];
    std::snprintf(key, sizeof key, "%s%ld", base, static_cast<long>(group));
    if (folder_kind == 1)
        make_result_filename(path, job, key, data_version);
    else if (folder_kind == 2)
        make_linbresult_filename(path, job, one_loadcase, key, data_version);
    else
        make_nlresult_filename(path, job, one_loadcase, key, data_version);
    return true;
}

std::int32_t size_of(const SlotFamily &family, const char *type_name)
{
    return family.geforce ? GetGeforceSizeNum(type_name) : GetStressSizeNum(type_name);
}

// Reads the counted type name and the seven fields behind the checked
// FileHeader.  The name goes through the layer's bounded string reader: a
// stored name longer than kStoredTypeNameMax is refused there.  A short read
// of the fields stops with "Error reading file '%s'" named routine.
void read_slot_header(HandleGuard &file, const std::string &path, const char *routine, SlotHeader &h)
{
    HandleEnterString(file.fd, h.type_name, sizeof h.type_name);
    unsigned char f[kFieldBytes];
    if (!slot_read(file.fd, f, kFieldBytes) || handle_seek(file.fd, 0, SEEK_CUR) < 0)
        stop_closing(file, path_message("Error reading file '%s'", path), routine);
    h.group = get_le_int32(f);
    h.element_count = get_le_int32(f + 4);
    h.entries = get_le_int32(f + 8);
    h.max_loadcases = get_le_int32(f + 12);
    h.one_loadcase = get_le_int32(f + 16);
    h.save_type = get_le_int32(f + 20);
    h.highest_written = get_le_int32(f + 24);
    h.body_start = handle_seek(file.fd, 0, SEEK_CUR);   // H = 55 + L, whatever the name holds
    h.highest_offset = h.body_start - 4;
}

int init_slot_file(const SlotFamily &family, const char *job, std::int32_t data_version,
                   std::int32_t group, const char *type_name, std::int32_t element_count,
                   std::int32_t folder_kind, std::int32_t nonlinear_kind, std::int32_t one_loadcase,
                   std::int32_t max_loadcases)
{
    std::string path;
    std::int32_t content_type = 0;
    if (!slot_file_path(family, job, data_version, group, folder_kind, nonlinear_kind, one_loadcase,
                        path, content_type))
        stop_with_error_named("Unexpected error", family.geforce ? "InitGeforceFile" : "InitStresses");
    // The type must have a record before any file is made.
    const std::int32_t entries = size_of(family, type_name);
    const std::size_t name_len = std::strlen(type_name);

    char write_msg[64], create_msg[64];
    std::snprintf(write_msg, sizeof write_msg, "Error writing %s file '%%s'", family.file_word);
    std::snprintf(create_msg, sizeof create_msg, "Error creating empty %s file '%%s'", family.file_word);

    HandleGuard file(HandleOpenFile(path, FileAccess::read_write, FileCreation::create_always));
    WriteFileHeader(file.fd, path, data_version, content_type);
    HandleOutputString(file.fd, type_name);

    unsigned char fields[kFieldBytes];
    put_le_int32(fields, group);
    put_le_int32(fields + 4, element_count);
    put_le_int32(fields + 8, entries);
    put_le_int32(fields + 12, max_loadcases);
    put_le_int32(fields + 16, one_loadcase);
    put_le_int32(fields + 20, 1);   // StressSaveType: float32 values
    put_le_int32(fields + 24, 0);   // HighestLoadcaseWritten
    if (!slot_write(file.fd, fields, kFieldBytes))
        stop_closing(file, path_message(write_msg, path), family.init_routine);

    // -- reserve every slot: the file ends after the last block --
    const std::int64_t body_start = kFileHeaderSize + 4 + static_cast<std::int64_t>(name_len) + kFieldBytes;
    const std::int64_t body = slot_product(max_loadcases, element_count, entries, 4);
    if (body < 0 || body > INT64_MAX - body_start || !slot_set_end(file.fd, body_start + body))
        stop_closing(file, path_message(create_msg, path), family.init_routine);
    file.close();
    return 0;
}

// Which of the two header checks that differ between the routines applies:
// a writer needs a reserved slot k, the reader a written one.
enum class SlotUse { write, read };

// Forms the path of the caller's view, opens the slot file (read-write for a
// writer, read-only for the reader), checks its FileHeader and reads its
// fields into h, then compares them with the caller's view in the routine's
// order: type name, Groupnumber, NumOfElements, EntriesPerElement, then
// MaxNumOfLoadcases not below k (writer) or HighestLoadcaseWritten not below
// k (reader), then OneLoadcase and StressSaveType.  The first mismatch closes
// the file and stops named routine.
void open_checked_slot_file(const SlotFamily &family, SlotUse use, const char *routine, const char *job,
                            std::int32_t data_version, std::int32_t group, const char *type_name,
                            std::int32_t element_count, std::int32_t folder_kind, std::int32_t nonlinear_kind,
                            std::int32_t one_loadcase, std::int32_t k, HandleGuard &file, std::string &path,
                            SlotHeader &h)
{
    std::int32_t content_type = 0;
    // a slot below 1 would land on the header: a call the routine cannot serve
    if (!slot_file_path(family, job, data_version, group, folder_kind, nonlinear_kind, one_loadcase,
                        path, content_type) ||
        k < 1)
        stop_with_error_named("unexpected error, adapt function call", routine);

    file.fd = HandleOpenFile(path, use == SlotUse::write ? FileAccess::read_write : FileAccess::read,
                             FileCreation::open_existing);
    ReadAndCheckFileHeader(file.fd, path, data_version, content_type);
    read_slot_header(file, path, routine, h);

    if (std::strcmp(h.type_name, type_name) != 0) {
        char buf[800];
        std::snprintf(buf, sizeof buf, "wrong Element type (%s) in file '%s'", h.type_name, path.c_str());
        stop_closing(file, buf, routine);
    }
    if (h.group != group)
        stop_closing(file, value_path_message("wrong Groupnumber (%d) in file '%s'", h.group, path), routine);
    if (h.element_count != element_count)
        stop_closing(file, value_path_message("wrong NumOfElements (%d) in file '%s'", h.element_count, path), routine);
    if (h.entries != size_of(family, type_name))
        stop_closing(file, value_path_message("wrong EntriesPerElement (%d) in file '%s'", h.entries, path), routine);
    if (use == SlotUse::write && h.max_loadcases < k)
        stop_closing(file, value_path_message("wrong MaxNumOfLoadcases (%d) in file '%s'", h.max_loadcases, path),
                     routine);
    if (use == SlotUse::read && h.highest_written < k)
        stop_closing(file,
                     value_path_message("wrong HighestLoadcaseWritten (%d) in file '%s'", h.highest_written, path),
                     routine);
    if (h.one_loadcase != one_loadcase)
        stop_closing(file, value_path_message("wrong OneLoadcase (%d) in file '%s'", h.one_loadcase, path), routine);
    if (h.save_type != 1)
        stop_closing(file, value_path_message("wrong StressSaveType (%d) in file '%s'", h.save_type, path), routine);
}

int write_slot(const SlotFamily &family, const char *job, std::int32_t data_version, std::int32_t group,
               const char *type_name, std::int32_t element_count, std::int32_t folder_kind,
               std::int32_t nonlinear_kind, std::int32_t one_loadcase, std::int32_t k,
               std::int32_t block_size, const float *values)
{
    const char *routine = family.write_routine;
    std::string path;
    HandleGuard file(kNoHandle);
    SlotHeader h;
    open_checked_slot_file(family, SlotUse::write, routine, job, data_version, group, type_name, element_count,
                           folder_kind, nonlinear_kind, one_loadcase, k, file, path, h);
    if (block_size < 0 ||
        static_cast<std::int64_t>(block_size) != static_cast<std::int64_t>(element_count) * h.entries) {
        char buf[100];
        std::snprintf(buf, sizeof buf, "wrong %sSizeNum (%d)", family.block_word, block_size);
        stop_closing(file, buf, routine);
    }

    // -- raise the high-water mark in place --
    const std::string write_error = path_message("Error writing file '%s'", path);
    if (k > h.highest_written) {
        unsigned char mark[4];
        put_le_int32(mark, k);
        if (!slot_seek(file.fd, h.highest_offset) || !slot_write(file.fd, mark, 4))
            stop_closing(file, write_error, routine);
    }

    // -- the block, one positioned transfer --
    std::vector<unsigned char> bytes(static_cast<std::size_t>(block_size) * 4);
    for (std::int32_t i = 0; i < block_size; ++i)
        put_le_float(bytes.data() + 4 * static_cast<std::size_t>(i), values[i + 1]);
    const std::int64_t offset = h.body_start + static_cast<std::int64_t>(k - 1) * block_size * 4;
    if (!slot_seek(file.fd, offset) || !slot_write(file.fd, bytes.data(), static_cast<std::int64_t>(bytes.size())))
        stop_closing(file, write_error, routine);
    file.close();
    return 0;
}

std::int32_t lookup_size(const SizeRow *rows, std::size_t n, const char *type_name, const char *routine)
{
    for (std::size_t i = 0; i < n; ++i)
        if (std::strcmp(rows[i].name, type_name) == 0)
            return rows[i].values;
    stop_with_error_named("unknown element type found", routine);
}

} // namespace

std::int32_t GetStressSizeNum(const char *type_name)
{
    return lookup_size(kStressSizes, std::size(kStressSizes), type_name, "GetStressSizeNum");
}

std::int32_t GetGeforceSizeNum(const char *type_name)
{
    return lookup_size(kGeforceSizes, std::size(kGeforceSizes), type_name, "GetGeforceSizeNum");
}

int InitStressFile(const char *job, std::int32_t data_version, std::int32_t group, const char *type_name,
                   std::int32_t element_count, std::int32_t folder_kind, std::int32_t nonlinear_kind,
                   std::int32_t one_loadcase, std::int32_t max_loadcases)
{
    return init_slot_file(kStressFamily, job, data_version, group, type_name, element_count, folder_kind,
                          nonlinear_kind, one_loadcase, max_loadcases);
}

int InitGeforceFile(const char *job, std::int32_t data_version, std::int32_t group, const char *type_name,
                    std::int32_t element_count, std::int32_t folder_kind, std::int32_t nonlinear_kind,
                    std::int32_t one_loadcase, std::int32_t max_loadcases)
{
    return init_slot_file(kGeforceFamily, job, data_version, group, type_name, element_count, folder_kind,
                          nonlinear_kind, one_loadcase, max_loadcases);
}

int WriteStresses(const char *job, std::int32_t data_version, std::int32_t group, const char *type_name,
                  std::int32_t element_count, std::int32_t folder_kind, std::int32_t nonlinear_kind,
                  std::int32_t one_loadcase, std::int32_t k, std::int32_t block_size, const float *values)
{
    return write_slot(kStressFamily, job, data_version, group, type_name, element_count, folder_kind,
                      nonlinear_kind, one_loadcase, k, block_size, values);
}

int WriteGeforces(const char *job, std::int32_t data_version, std::int32_t group, const char *type_name,
                  std::int32_t element_count, std::int32_t folder_kind, std::int32_t nonlinear_kind,
                  std::int32_t one_loadcase, std::int32_t k, std::int32_t block_size, const float *values)
{
    return write_slot(kGeforceFamily, job, data_version, group, type_name, element_count, folder_kind,
                      nonlinear_kind, one_loadcase, k, block_size, values);
}

float *ReadStresses(const char *job, std::int32_t data_version, std::int32_t group, const char *type_name,
                    std::int32_t element_count, std::int32_t folder_kind, std::int32_t nonlinear_kind,
                    std::int32_t one_loadcase, std::int32_t k, std::int32_t *count)
{
    const char *routine = "ReadStresses";
    std::string path;
    HandleGuard file(kNoHandle);
    SlotHeader h;
    open_checked_slot_file(kStressFamily, SlotUse::read, routine, job, data_version, group, type_name,
                           element_count, folder_kind, nonlinear_kind, one_loadcase, k, file, path, h);

    // -- one positioned read of the block --
    const std::int64_t n = static_cast<std::int64_t>(element_count) * h.entries;
    if (n < 0)   // a negative stored count (the caller's view matched it)
        stop_closing(file, path_message("Error reading file '%s'", path), routine);
    // the block must lie inside the file before it is allocated
    const std::int64_t skip = slot_product(k - 1, n, 4, 1);
    if (skip < 0 || slot_file_size(file.fd) - h.body_start - skip < n * 4)
        stop_closing(file, path_message("Error reading file '%s'", path), routine);
    const std::int64_t offset = h.body_start + skip;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(n) * 4);
    if (!slot_seek(file.fd, offset) || !slot_read(file.fd, bytes.data(), n * 4))
        stop_closing(file, path_message("Error reading file '%s'", path), routine);
    file.close();

    float *values = static_cast<float *>(private_calloc(n + 1, sizeof(float)));
    for (std::int64_t i = 0; i < n; ++i)
        values[i + 1] = get_le_float(bytes.data() + 4 * i);
    *count = static_cast<std::int32_t>(n);
    return values;
}
