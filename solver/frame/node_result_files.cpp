// solver/frame/node_result_files.cpp — compact deflection and reaction slot
// files and the compaction of node records.
//
// Layout (little-endian after the 23-byte FileHeader; n = result nodes):
//   23          int32 NumReacnodes / NumDeflnodes (n)
//   27          int32 Maxnode                 highest result node, 0 when n is 0
//   31          int32 MaxNumOfLoadcases
//   35          int32 OneLoadcase             0 for files in "results"
//   39          int32 HighestLoadcaseWritten
//   43          n x int32                     node numbers, ascending
//   43 + 4n     n x 6 bytes                   flags per listed node
//   43 + 10n    MaxNumOfLoadcases slots of n x 6 float32; slot k at 43 + (24k - 14) n
// When n is 0 the file ends after HighestLoadcaseWritten.  The slots are
// reserved at creation (they read as zeros until written).  A writer checks
// everything it can (slot range, load-case folder, node count, highest
// node, duplicate nodes) before it changes a byte, so a refused write
// leaves neither a raised high-water mark nor a slot of zeros behind.
#include "solver/frame/node_result_files.h"

#include <cstdint>
#include <cstdio>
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

// Keeps per-node results of load cases in fixed-size slots behind one shared node list and reads
// deflections back. Creating a file settles its node list, flags and slot count; each later write
// changes only the high-water mark and one slot, so creation must come first and the same node set
// must be passed again. Both families share one creating and one writing helper, which take kinds
// and message texts from a family record and compact the caller's records into ascending lists.
// Failed checks end in stop calls that must not return, because the code after them uses the
// checked pointers and fields at once.
enum Folder { kResults, kLinb, kNl };

// One kind selects a key, a folder and a content type. Kinds can share a key, so the content type
// written to the header and checked on opening is what tells such files apart: DEFPLOT is 2008,
// 2018 or 2013 depending on the folder.
struct KindRow {
    std::int32_t kind;
    const char *key;
    Folder folder;
    std::int32_t content_type;
};

// Each PRD kind is the matching SUP kind plus 10, with a content type one higher: 3 is SUP_REAC
// with 2020, 13 is PRD_REAC with 2021. Numbers left out, such as 5 or 15, have no file and make
// find_kind return null.
const KindRow kReactionKinds[] = {
    {1, "SUP_REAC", kResults, 2004}, {2, "SUP_RDY", kResults, 2006}, {3, "SUP_REAC", kLinb, 2020},
    {4, "SUP_RDY", kLinb, 2022},     {6, "SUP_REAC", kNl, 2024},     {11, "PRD_REAC", kResults, 2005},
    {12, "PRD_RDY", kResults, 2007}, {13, "PRD_REAC", kLinb, 2021},  {14, "PRD_RDY", kLinb, 2023},
    {16, "PRD_REAC", kNl, 2025},
};

// The numbering differs from the reaction table: kind 4 here is DEFPLOTD, and 7 and 8 exist. A
// kind is therefore meaningful only together with its family.
const KindRow kDeflectionKinds[] = {
    {1, "DEFPLOT", kResults, 2008}, {2, "DEFPLOTD", kResults, 2009}, {3, "DEFPLOT", kLinb, 2018},
    {4, "DEFPLOTD", kLinb, 2019},   {5, "DEFPLOTB", kLinb, 2012},    {6, "DEFPLOT", kNl, 2013},
    {7, "DEFPLOTB_I", kNl, 2010},   {8, "DEFPLOTB", kNl, 2011},
};

// The words that differ between the two families.
struct NodeFamily {
    // Points to a static table; kind_count has to travel with it because the array length is lost
    // in the pointer.
    const KindRow *kinds;
    std::size_t kind_count;
    const char *init_routine;
    const char *write_routine;
    const char *write_error;     // general write message
    const char *create_error;    // reserving the slots failed
    // This text and count_error are formats for value_path_message, with the number before the
    // path. The number shown is the one stored in the file, not the one the caller passed.
    const char *slots_error;     // MaxNumOfLoadcases below k
    const char *count_error;     // result-node count differs
};

const NodeFamily kReactions = {kReactionKinds, std::size(kReactionKinds), "InitReactionFile",
                               "WriteCompactReactions", "Error writing reactions file '%s'",
                               "Error creating empty reactions file '%s'",
                               "wrong MaxNumOfLoadcases (%d) in file '%s'", "wrong NumReacnodes (%d) in file '%s'"};

const NodeFamily kDeflections = {kDeflectionKinds, std::size(kDeflectionKinds), "InitDeflectionFile",
                                 "WriteCompactDeflections", "Error writing deflections file '%s'",
                                 "Error creating empty deflections file '%s'",
                                 "wrong NumOfLoadcases (%d) in file '%s'", "wrong NumDeflnodes (%d) in file '%s'"};

// Equals the 23-byte header plus five int32 fields, 23 + 20. The node list starts here, and the
// last field, HighestLoadcaseWritten, lies 4 bytes before it.
constexpr std::int64_t kFieldsEnd = 43;   // end of the five header fields
// Also the routine named in messages when the read was started through ReadCompactDefplot or
// ExpandCompactDeflections.
constexpr const char *kReadRoutine = "ReadCompactDeflections";

// Linear search by kind. Null means the family has no such kind; the creating, writing and reading
// paths stop on it, while RemoveReactionFile treats it as nothing to do.
const KindRow *find_kind(const NodeFamily &family, std::int32_t kind)
{
    for (std::size_t i = 0; i < family.kind_count; ++i)
        if (family.kinds[i].kind == kind)
            return &family.kinds[i];
    return nullptr;
}

// The load case enters the path only for the two per-load-case folders. For "results" it is not
// used here, yet the reader and the slot writer still compare it with OneLoadcase in the file.
std::string kind_path(const KindRow &row, const char *job, std::int32_t data_version, std::int32_t one_loadcase,
                      const char *key)
{
    std::string path;
    switch (row.folder) {
    case kResults:
        make_result_filename(path, job, key, data_version);
        break;
    case kLinb:
        make_linbresult_filename(path, job, one_loadcase, key, data_version);
        break;
    case kNl:
        make_nlresult_filename(path, job, one_loadcase, key, data_version);
        break;
    }
    return path;
}

// A record counts when its node number is at least 1 and one of its six flags is nonzero. The
// values play no part: a record with values but all flags zero is left out of the file. Counting
// and compaction both use this test, so their node counts agree.
bool is_result_node(const CompactNodeRecord &r)
{
    if (r.node < 1)
        return false;
    for (int j = 0; j < 6; ++j)
        if (r.flags[j] != 0)
            return true;
    return false;
}

// Number of result nodes among records[1..count] and the highest of them.
void count_result_nodes(const CompactNodeRecord *records, std::int32_t count, std::int32_t &n,
                        std::int32_t &highest)
{
    // Records are 1-based, so element 0 is never looked at. With no result node both outputs stay
    // 0, which matches the header of a file without lists. Duplicates are counted twice here and
    // refused later by CompactNodeValues.
    n = 0;
    highest = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
        if (!is_result_node(records[i]))
            continue;
        ++n;
        if (records[i].node > highest)
            highest = records[i].node;
    }
}

// Owner of the three compacted lists.
struct CompactLists {
    std::int32_t *nodes = nullptr;
    std::uint8_t *flags = nullptr;
    float *values = nullptr;
    // Releases the lists on normal return. When there are no result nodes, CompactNodeValues is
    // not called and the three pointers reach private_free still null.
    ~CompactLists()
    {
        private_free(nodes);
        private_free(flags);
        private_free(values);
    }
};

// Members follow the order of the five int32 fields in the file; read_fields fills them by fixed
// byte offsets.
struct NodeFields {
    std::int32_t count = 0;
    std::int32_t max_node = 0;
    std::int32_t max_loadcases = 0;
    std::int32_t one_loadcase = 0;
    std::int32_t highest_written = 0;
};

// Expects the file position just behind the 23-byte header and leaves it at 43, where the node
// list begins. ReadCompactDeflections depends on that and reads the lists without a seek. On a
// failed read f keeps its zeros.
bool read_fields(HandleGuard &file, NodeFields &f)
{
    unsigned char b[20];
    if (!slot_read(file.fd, b, 20))
        return false;
    f.count = get_le_int32(b);
    f.max_node = get_le_int32(b + 4);
    f.max_loadcases = get_le_int32(b + 8);
    f.one_loadcase = get_le_int32(b + 12);
    f.highest_written = get_le_int32(b + 16);
    return true;
}

// Creates the file in three steps: compact the records, write fields and lists in one block, then
// extend the file by the slots. The values in the records are compacted but not stored; only node
// numbers and flags are used here, and the values come later through write_node_slot.
int init_node_file(const NodeFamily &family, const char *job, std::int32_t data_version, std::int32_t kind,
                   std::int32_t one_loadcase, std::int32_t max_loadcases, std::int32_t record_count,
                   const CompactNodeRecord *records)
{
    const char *routine = family.init_routine;
    const KindRow *row = find_kind(family, kind);
    if (!row)   // no path exists for the kind: the message shows an empty path
        stop_with_error_named(path_message(family.create_error, "").c_str(), routine);
    const std::string path = kind_path(*row, job, data_version, one_loadcase, row->key);

    // -- compact before the file is made: a duplicate node creates nothing --
    std::int32_t n = 0, highest = 0;
    count_result_nodes(records, record_count, n, highest);
    CompactLists lists;
    // CompactNodeValues is skipped for an empty set, so the lists stay null; the code below
    // touches them only when n is above 0.
    if (n > 0 && CompactNodeValues(records, record_count, n, highest, &lists.nodes, &lists.flags,
                                   &lists.values) != 0)
        stop_with_error_named(path_message(family.write_error, path).c_str(), routine);

    // An existing file of this kind is replaced, and its slots are lost. That is why the
    // compaction that can fail comes first.
    HandleGuard file(HandleOpenFile(path, FileAccess::read_write, FileCreation::create_always));
    WriteFileHeader(file.fd, path, data_version, row->content_type);
    // 20 bytes of fields, 4 per node number and 6 per node for flags. For n = 3 that is 50 bytes,
    // which end at file offset 73.
    std::vector<unsigned char> bytes(20 + 10 * static_cast<std::size_t>(n));
    put_le_int32(bytes.data(), n);
    put_le_int32(bytes.data() + 4, highest);
    put_le_int32(bytes.data() + 8, max_loadcases);
    put_le_int32(bytes.data() + 12, one_loadcase);
    // With the mark at 0 a reader refuses every slot until a write raises it.
    put_le_int32(bytes.data() + 16, 0);   // HighestLoadcaseWritten
    for (std::int32_t i = 1; i <= n; ++i)
        put_le_int32(bytes.data() + 20 + 4 * (i - 1), lists.nodes[i]);
    // The compacted lists are 1-based, so the flags of the first node start at element 6. The
    // guard also keeps null out of the pointer arithmetic when there are no nodes.
    if (n > 0)
        std::memcpy(bytes.data() + 20 + 4 * static_cast<std::size_t>(n), lists.flags + 6,
                    6 * static_cast<std::size_t>(n));
    if (!slot_write(file.fd, bytes.data(), static_cast<std::int64_t>(bytes.size())))
        stop_closing(file, path_message(family.write_error, path), routine);
    // Without nodes a slot would hold no bytes, so the file ends at offset 43 and max_loadcases is
    // kept only as a header field.
    if (n == 0) {
        file.close();
        return 0;
    }

    // -- reserve the slots --
    const std::int64_t slots = slot_product(max_loadcases, 24, n);
    const std::int64_t lists_end = kFieldsEnd + 10 * static_cast<std::int64_t>(n);
    // A negative product is refused, and the limit is tested by subtraction because adding first
    // could overflow the sum being checked.
    if (slots < 0 || slots > INT64_MAX - lists_end || !slot_set_end(file.fd, lists_end + slots))
        stop_closing(file, path_message(family.create_error, path), routine);
    file.close();
    return 0;
}

// Slot values are stored by position alone, in ascending node order. The header lets this routine
// compare only the node count and highest node, so the caller must pass the node set the file was
// created with. For nodes 2, 5 and 9 the second group of six floats belongs to node 5.
int write_node_slot(const NodeFamily &family, const char *job, std::int32_t data_version, std::int32_t kind,
                    std::int32_t one_loadcase, std::int32_t k, std::int32_t record_count,
                    const CompactNodeRecord *records)
{
    const char *routine = family.write_routine;
    const KindRow *row = find_kind(family, kind);
    if (!row)
        stop_with_error_named(path_message(family.write_error, "").c_str(), routine);
    const std::string path = kind_path(*row, job, data_version, one_loadcase, row->key);
    const std::string write_error = path_message(family.write_error, path);
    // a slot below 1 would land on the header and the node list
    if (k < 1)
        stop_with_error_named(write_error.c_str(), routine);

    HandleGuard file(HandleOpenFile(path, FileAccess::read_write, FileCreation::open_existing));
    ReadAndCheckFileHeader(file.fd, path, data_version, row->content_type);
    NodeFields f;
    if (!read_fields(file, f))
        stop_closing(file, write_error, routine);

    // -- every check before the first byte is changed --
    if (f.max_loadcases < k)
        stop_closing(file, value_path_message(family.slots_error, f.max_loadcases, path), routine);
    // For a per-load-case file this confirms that the file belongs to the folder it was found in;
    // for "results" the caller has to pass the value given at creation.
    if (f.one_loadcase != one_loadcase)
        stop_closing(file, value_path_message("wrong OneLoadcase (%d) in file '%s'", f.one_loadcase, path), routine);
    std::int32_t m = 0, highest = 0;
    count_result_nodes(records, record_count, m, highest);
    if (m != f.count)
        stop_closing(file, value_path_message(family.count_error, f.count, path), routine);
    if (highest != f.max_node)
        stop_closing(file, value_path_message("wrong Maxnode (%d) in file '%s'", f.max_node, path), routine);
    CompactLists lists;
    if (m > 0 &&
        CompactNodeValues(records, record_count, m, highest, &lists.nodes, &lists.flags, &lists.values) != 0)
        stop_closing(file, write_error, routine);

    // -- raise the high-water mark, then fill the slot --
    if (k > f.highest_written) {
        unsigned char mark[4];
        put_le_int32(mark, k);
        if (!slot_seek(file.fd, kFieldsEnd - 4) || !slot_write(file.fd, mark, 4))
            stop_closing(file, write_error, routine);
    }
    // The mark has already been raised, so readers accept load case k even though a file without
    // nodes has no slot to fill.
    if (m == 0) {
        file.close();
        return 0;
    }
    std::vector<unsigned char> bytes(24 * static_cast<std::size_t>(m));
    // Starts at element 6 because the six values of index 0 are unused.
    for (std::int64_t i = 0; i < 6 * static_cast<std::int64_t>(m); ++i)
        put_le_float(bytes.data() + 4 * i, lists.values[6 + i]);
    // The lists end at 43 + 10m and k - 1 slots of 24m bytes come before this one, which gives 43
    // + (24k - 14)m. For m = 3 and k = 2 the offset is 43 + 34 * 3 = 145, that is 73 plus one slot
    // of 72 bytes.
    const std::int64_t offset = kFieldsEnd + (24 * static_cast<std::int64_t>(k) - 14) * m;
    if (!slot_seek(file.fd, offset) || !slot_write(file.fd, bytes.data(), static_cast<std::int64_t>(bytes.size())))
        stop_closing(file, write_error, routine);
    file.close();
    return 0;
}

} // namespace

// Sorts without comparing: an index by node number records where each node's record is, and a walk
// over the index yields ascending order. Input order is therefore free. Work and index memory grow
// with highest_node, not just with the number of records. On success the caller owns the three
// lists; on -1 the output pointers are left untouched.
int CompactNodeValues(const CompactNodeRecord *records, std::int32_t record_count, std::int32_t n,
                      std::int32_t highest_node, std::int32_t **node_list, std::uint8_t **flag_list,
                      float **value_list)
{
    if (n < 0 || highest_node < 0)
        return -1;
    // -- index of the record of every result node; a second record of a node is refused --
    std::int32_t *index =
        static_cast<std::int32_t *>(private_calloc(static_cast<std::int64_t>(highest_node) + 1, sizeof(std::int32_t)));
    std::int32_t found = 0;
    for (std::int32_t i = 1; i <= record_count; ++i) {
        if (!is_result_node(records[i]))
            continue;
        const std::int32_t node = records[i].node;
        // a node beyond the caller's highest, a duplicate, or more nodes than n
        if (node > highest_node || index[node] != 0 || ++found > n) {
            private_free(index);
            return -1;
        }
        // Record numbers start at 1, so 0 in the zeroed index can stand for a node without a
        // record. The duplicate test above and the walk below both rely on this.
        index[node] = i;
    }

    // -- the lists in ascending node order --
    std::int32_t *nodes = static_cast<std::int32_t *>(private_calloc(static_cast<std::int64_t>(n) + 1, sizeof(std::int32_t)));
    std::uint8_t *flags = static_cast<std::uint8_t *>(private_calloc((static_cast<std::int64_t>(n) + 1) * 6, 1));
    float *values = static_cast<float *>(private_calloc((static_cast<std::int64_t>(n) + 1) * 6, sizeof(float)));
    std::int32_t j = 0;
    // If the records hold nodes 9, 2 and 5, this walk meets 2, 5 and 9 and places them at j = 1, 2
    // and 3. The check in the first loop keeps j from passing n.
    for (std::int32_t node = 1; node <= highest_node; ++node) {
        if (index[node] == 0)
            continue;
        const CompactNodeRecord &r = records[index[node]];
        ++j;
        nodes[j] = node;
        std::memcpy(flags + 6 * static_cast<std::int64_t>(j), r.flags, 6);
        for (int c = 0; c < 6; ++c)
            values[6 * static_cast<std::int64_t>(j) + c] = r.values[c];
    }
    private_free(index);
    *node_list = nodes;
    *flag_list = flags;
    *value_list = values;
    return 0;
}

int InitReactionFile(const char *job, std::int32_t data_version, std::int32_t kind, std::int32_t one_loadcase,
                     std::int32_t max_loadcases, std::int32_t record_count, const CompactNodeRecord *records)
{
    return init_node_file(kReactions, job, data_version, kind, one_loadcase, max_loadcases, record_count,
                          records);
}

// Returns 0 in all cases. An unknown kind is ignored instead of stopping the run, and the result
// of the removal is not examined, so a file that does not exist is no error.
int RemoveReactionFile(const char *job, std::int32_t data_version, std::int32_t kind, std::int32_t one_loadcase)
{
    const KindRow *row = find_kind(kReactions, kind);
    if (row == nullptr)
        return 0;
    const std::string path = kind_path(*row, job, data_version, one_loadcase, row->key);
    if (!path.empty())
        std::remove(path.c_str());
    return 0;
}

int WriteCompactReactions(const char *job, std::int32_t data_version, std::int32_t kind,
                          std::int32_t one_loadcase, std::int32_t k, std::int32_t record_count,
                          const CompactNodeRecord *records)
{
    return write_node_slot(kReactions, job, data_version, kind, one_loadcase, k, record_count, records);
}

int InitDeflectionFile(const char *job, std::int32_t data_version, std::int32_t kind, std::int32_t one_loadcase,
                       std::int32_t max_loadcases, std::int32_t record_count, const CompactNodeRecord *records)
{
    return init_node_file(kDeflections, job, data_version, kind, one_loadcase, max_loadcases, record_count,
                          records);
}

int WriteCompactDeflections(const char *job, std::int32_t data_version, std::int32_t kind,
                            std::int32_t one_loadcase, std::int32_t k, std::int32_t record_count,
                            const CompactNodeRecord *records)
{
    return write_node_slot(kDeflections, job, data_version, kind, one_loadcase, k, record_count, records);
}

// Returns a 1-based array of count records that the caller owns. Null with count 0 means that the
// file lists no nodes; errors do not return at all.
CompactNodeRecord *ReadCompactDeflections(const char *job, std::int32_t data_version, std::int32_t kind,
                                          std::int32_t one_loadcase, std::int32_t k, std::int32_t *count,
                                          const char *key)
{
    const KindRow *row = find_kind(kDeflections, kind);
    if (!row)
        stop_with_error_named(path_message("Error reading deflections file '%s'", "").c_str(), kReadRoutine);
    // Kind 1 takes the caller's key, named through the key table like the
    // writer's, so that reader and writer meet on a case-sensitive file system.
    const std::string path = kind_path(*row, job, data_version, one_loadcase, kind == 1 ? key : row->key);
    const std::string read_error = path_message("Error reading deflections file '%s'", path);
    if (k < 1)
        stop_with_error_named(read_error.c_str(), kReadRoutine);

    HandleGuard file(HandleOpenFile(path, FileAccess::read, FileCreation::open_existing));
    ReadAndCheckFileHeader(file.fd, path, data_version, row->content_type);
    NodeFields f;
    if (!read_fields(file, f))
        stop_closing(file, read_error, kReadRoutine);
    // Checked against the mark rather than MaxNumOfLoadcases, because slots above the mark are
    // reserved but have not been written.
    if (f.highest_written < k)
        stop_closing(file,
                     value_path_message("wrong HighestLoadcaseWritten (%d) in file '%s'", f.highest_written, path),
                     kReadRoutine);
    if (f.one_loadcase != one_loadcase)
        stop_closing(file, value_path_message("wrong OneLoadcase (%d) in file '%s'", f.one_loadcase, path),
                     kReadRoutine);
    // Must come before the size check and the list reads, since such a file ends at offset 43 and
    // has neither lists nor slots.
    if (f.count == 0) {
        file.close();
        *count = 0;
        return nullptr;
    }
    const std::int64_t n = f.count;
    // the lists and slot k must lie inside the file before anything is allocated
    const std::int64_t slot = kFieldsEnd + (24 * static_cast<std::int64_t>(k) - 14) * n;
    // The slot must fit completely: for n = 3 and k = 2 the file needs at least 145 + 72 = 217
    // bytes. A negative count is rejected first, before n is used as a size.
    if (n < 0 || slot_file_size(file.fd) < slot + 24 * n)
        stop_closing(file, read_error, kReadRoutine);

    std::vector<unsigned char> lists(10 * static_cast<std::size_t>(n));
    std::vector<unsigned char> vals(24 * static_cast<std::size_t>(n));
    // The lists follow the fields directly, so the first read needs no seek; the slot does,
    // because earlier slots may lie between.
    if (!slot_read(file.fd, lists.data(), 10 * n) || !slot_seek(file.fd, slot) || !slot_read(file.fd, vals.data(), 24 * n))
        stop_closing(file, read_error, kReadRoutine);
    // The writer lists the nodes from 1 up in strictly ascending order and
    // stores the last as Maxnode; a list that breaks this is damaged (and a
    // wild node number would size the table of ExpandCompactDeflections).
    std::int32_t previous = 0;
    // Starting from 0 makes the first node at least 1. The list 2, 5, 9 passes with Maxnode 9,
    // while 2, 5, 5 stops at the third entry.
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int32_t node = get_le_int32(lists.data() + 4 * i);
        if (node <= previous)
            stop_closing(file, read_error, kReadRoutine);
        previous = node;
    }
    if (previous != f.max_node)
        stop_closing(file, read_error, kReadRoutine);
    file.close();

    CompactNodeRecord *records = static_cast<CompactNodeRecord *>(private_calloc(n + 1, sizeof(CompactNodeRecord)));
    for (std::int64_t i = 1; i <= n; ++i) {
        CompactNodeRecord &r = records[i];
        r.node = get_le_int32(lists.data() + 4 * (i - 1));
        // The flags follow all n node numbers, so record i finds its six at 4n + 6(i - 1) in the
        // list buffer. For n = 3 and i = 2 that is byte 18.
        std::memcpy(r.flags, lists.data() + 4 * n + 6 * (i - 1), 6);
        for (int c = 0; c < 6; ++c)
            r.values[c] = get_le_float(vals.data() + 24 * (i - 1) + 4 * c);
    }
    *count = static_cast<std::int32_t>(n);
    return records;
}

CompactNodeRecord *ReadCompactDefplot(const char *job, std::int32_t data_version, std::int32_t kind,
                                      std::int32_t one_loadcase, std::int32_t k, std::int32_t *count)
{
    // The key matters only for kind 1; for other kinds the path comes from the kind table.
    return ReadCompactDeflections(job, data_version, kind, one_loadcase, k, count, "DEFPLOT");
}

// Turns the compact list into a table indexed directly by node number, from 0 to highest_node.
// Nodes that are not in the file keep zero flags and values, so a caller tells them apart by their
// flags. The caller owns the table; for a file without nodes it gets null and highest_node 0.
CompactNodeRecord *ExpandCompactDeflections(const char *job, std::int32_t data_version, std::int32_t kind,
                                            std::int32_t one_loadcase, std::int32_t k, std::int32_t *highest_node)
{
    std::int32_t count = 0;
    CompactNodeRecord *compact = ReadCompactDefplot(job, data_version, kind, one_loadcase, k, &count);
    if (!compact) {
        *highest_node = 0;
        return nullptr;
    }
    std::int32_t highest = 0;
    for (std::int32_t i = 1; i <= count; ++i)
        if (compact[i].node > highest)
            highest = compact[i].node;
    CompactNodeRecord *table =
        static_cast<CompactNodeRecord *>(private_calloc(static_cast<std::int64_t>(highest) + 1, sizeof(CompactNodeRecord)));
    // Every entry gets its own number, including element 0 and nodes missing from the file, so
    // node alone does not show that a result exists.
    for (std::int32_t node = 0; node <= highest; ++node)
        table[node].node = node;
    for (std::int32_t i = 1; i <= count; ++i) {
        const CompactNodeRecord &r = compact[i];
        if (r.node < 1)   // a damaged list entry has no place in the table
            continue;
        std::memcpy(table[r.node].flags, r.flags, 6);
        std::memcpy(table[r.node].values, r.values, sizeof r.values);
    }
    // The entries were copied into the table, so the compact list can be released before
    // returning.
    private_free(compact);
    *highest_node = highest;
    return table;
}
