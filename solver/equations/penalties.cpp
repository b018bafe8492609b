// solver/equations/penalties.cpp — collection of the suppressed and the
// prescribed freedoms, the diagonal penalty rule and the SUPST / PRDST files.
//
// The collections run after the equations are numbered and change codes
// only, never equation numbers; suppressions go first, so that a freedom
// both suppressed and prescribed stays suppressed.
#include "solver/equations/penalties.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "common/sorting.h"
#include "solver/equations/freedom_tables.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

namespace {

// The format has to match the arguments: five conversions without tail2, six with it, the second
// being %ld for the node. The tail starts with the quote that closes the freedom name. Texts
// beyond 299 characters are cut.
void node_message(const char *format, std::int32_t node, int direction, int axisymmetric, const char *tail,
                  const char *tail2 = nullptr)
{
    char text[300];
    if (tail2)
        std::snprintf(text, sizeof text, format, "node ", static_cast<long>(node), " freedom '",
                      freedom_name(direction, axisymmetric), tail, tail2);
    else
        std::snprintf(text, sizeof text, format, "node ", static_cast<long>(node), " freedom '",
                      freedom_name(direction, axisymmetric), tail);
    print_message(text);
}

// The free-list entry of an original node, or null when the node is not
// part of the model.
FreelistEntry *entry_of(std::int32_t node)
{
    SetupContext &c = setup_context;
    if (node < 1 || node > c.nodes)
        return nullptr;
    // The free list is indexed by the new node number, so the original one is translated first. A
    // translation outside 1 to nodes also gives null, which the collectors treat like code 0 and
    // report as not defined.
    const std::int32_t m = c.renumbered_nodes[static_cast<std::size_t>(node)];
    if (m < 1 || m > c.nodes)
        return nullptr;
    return &c.freelist[static_cast<std::size_t>(m)];
}

// Sorts the caller's vector in place and leaves the penalties at 0 until apply_rule fills them.
// Equations 17 and 4 give the entries (2, 0), (4, 0), (17, 0), the first being the count. The
// order matters because the records come in by node, while apply_rule searches by equation.
PenaltyList make_list(std::vector<std::int32_t> &equations)
{
    if (equations.empty())
        return {};
    quicksort_index(equations.data(), nullptr, static_cast<std::int64_t>(equations.size()));
    PenaltyList list(equations.size() + 1, PenaltyEntry{0, 0.0});
    list[0].equation = static_cast<std::int32_t>(equations.size());
    for (std::size_t i = 0; i < equations.size(); ++i)
        list[i + 1].equation = equations[i];
    return list;
}

std::string stiff_path(const char *job, const char *key)
{
    std::string path;
    make_stiff_filename(path, job, key, run_context.data_version);
    return path;
}

void write_list_file(const std::string &path, const PenaltyList &list, const char *routine)
{
    const std::int32_t count = penalty_count(list);
    // Entries are packed to 12 bytes in the file but take 16 in memory, so the fields are written
    // one by one instead of copying the array. Two entries make 4 + 24 = 28 bytes.
    std::vector<unsigned char> bytes(4 + 12 * static_cast<std::size_t>(count));
    put_be_int32(bytes.data(), count);
    for (std::int32_t i = 1; i <= count; ++i) {
        unsigned char *at = bytes.data() + 4 + 12 * static_cast<std::size_t>(i - 1);
        put_be_int32(at, list[static_cast<std::size_t>(i)].equation);
        put_be_double(at + 4, list[static_cast<std::size_t>(i)].penalty);
    }
    std::FILE *stream = nullptr;
    fileopen(stream, path, "wb");
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    // The stream is buffered, so a full disk may show up only at closing; the result of fclose
    // therefore counts as well. It is called before the test so that the stream is closed after a
    // short write too.
    const bool closed = std::fclose(stream) == 0;
    if (!ok || !closed) {
        const std::string text = "Error writing file '" + path + "'";
        stop_with_error_named(text.c_str(), routine);
    }
}

// Handles the part of the list that lies in one block, so it is called block by block. With
// equations 4, 17, 30 and a block of 10 to 20, the search lands on 17, whose diagonal is at
// block[rel[8]], and 30 ends the loop. A block must pass through once only: a second pass would
// multiply its diagonals by 100000 again.
void apply_rule(PenaltyList &list, double *block, const std::int64_t *rel, std::int32_t first, std::int32_t last)
{
    const std::int32_t count = penalty_count(list);
    if (count == 0)
        return;
    // the list is ascending: start at the first equation of the block
    auto begin = list.begin() + 1, end = list.begin() + 1 + count;
    auto it = std::lower_bound(begin, end, first,
                               [](const PenaltyEntry &e, std::int32_t v) { return e.equation < v; });
    for (; it != end && it->equation <= last; ++it) {
        double &k = block[rel[it->equation - first + 1]];
        k = penalty_diagonal(k);
        // The list keeps the diagonal after the change, which is the value that the files store.
        it->penalty = k;
    }
}

} // namespace

// Keeps the sign of k: 2000000 becomes 2e11 and -3 becomes -300000. A value of exactly 1e-10 still
// counts as no stiffness and gives 100000.
double penalty_diagonal(double k)
{
    return std::fabs(k) > 1e-10 ? k * 100000.0 : 100000.0;
}

PenaltyList collect_suppressed_dofs(std::int32_t count, const char *job, int axisymmetric)
{
    // Returns before the records are read, so a model without supports needs none.
    if (count == 0)
        return {};
    const std::vector<SuppressionRecord> records = read_compact_suppressions(job, count, run_context.data_version);
    const bool talk = run_context.quiet_setup_messages == 0;
    std::vector<std::int32_t> equations;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const SuppressionRecord &rec = records[r];
        FreelistEntry *entry = entry_of(rec.node);
        for (int d = 0; d < 6; ++d) {
            if (rec.flag[d] == 0)
                continue;
            // A missing node counts as code 0, so entry is dereferenced only where the code is 1
            // and it cannot be null.
            const int code = entry ? entry->codes[d] : 0;
            if (code == 1) {
                // Changing the code at once is what catches repeats: a second record for the same
                // freedom finds 2 and adds no equation, so the list stays free of duplicates.
                entry->codes[d] = 2;
                equations.push_back(freelist_equation(*entry, d));
            } else if (!talk) {
                // The quiet case is tested after code 1, so quiet runs still collect the
                // suppressions and lose only the messages.
                continue;
            } else if (code == 2) {
                node_message("%s%ld%s%s%s%s\n", rec.node, d, axisymmetric, "' suppressed more than once -- ",
                             "additional suppr. ignored");
            } else if (code == 3) {
                node_message("%s%ld%s%s%s\n", rec.node, d, axisymmetric, "' suppression not allowed -- ignored");
            } else {
                node_message("%s%ld%s%s%s\n", rec.node, d, axisymmetric, "' not defined -- ignored");
            }
        }
    }
    return make_list(equations);
}

PenaltyList collect_prescribed_dofs(std::int32_t count, const char *job, int axisymmetric)
{
    if (count == 0)
        return {};
    std::int32_t found = 0;
    const std::vector<NodeValueRecord> records =
        read_compact_prescribed(job, 1, found, run_context.glv[7], run_context.data_version);
    // The count comes from the caller and found from the records; a mismatch stops before any code
    // is changed.
    if (found != count)
        stop_with_error("Unexpected error with prescribed displacements--program stopped", 1);
    std::vector<std::int32_t> equations;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const NodeValueRecord &rec = records[r];
        FreelistEntry *entry = entry_of(rec.node);
        for (int d = 0; d < 6; ++d) {
            // a value of 1e19 or more leaves the direction free
            if (!(rec.value[d] < 1e19))
                continue;
            const int code = entry ? entry->codes[d] : 0;
            if (code == 1) {
                // Only the mark and the equation are kept here, not the prescribed value. Unlike
                // the suppressions, the messages below do not depend on quiet_setup_messages.
                entry->codes[d] = 3;
                equations.push_back(freelist_equation(*entry, d));
            } else if (code == 3) {
                node_message("%s%ld%s%s%s%s\n", rec.node, d, axisymmetric, "' prescribed more than once -- ",
                             "first value taken, additional values ignored ");
            } else if (code == 2) {
                node_message("%s%ld%s%s%s\n", rec.node, d, axisymmetric, "' prescribing not allowed -- ignored");
            } else {
                node_message("%s%ld%s%s%s\n", rec.node, d, axisymmetric, "' not defined -- ignored");
            }
        }
    }
    return make_list(equations);
}

void apply_suppressions_skyline(PenaltyList &list, double *block, const std::int64_t *rel, std::int32_t first,
                                std::int32_t last, int kind)
{
    (void)kind;   // every kind takes the same rule
    // Has to run over all blocks before write_supst, otherwise the stored penalties are still 0.
    apply_rule(list, block, rel, first, last);
}

void apply_prescribed_skyline(PenaltyList &list, double *block, const std::int64_t *rel, std::int32_t first,
                              std::int32_t last)
{
    apply_rule(list, block, rel, first, last);
}

void write_supst(const char *job, const PenaltyList &list)
{
    if (run_context.inline_job) {
        std::int64_t *mj = run_context.memjob;
        // The count slot tells whether an array is owned, so the old one is released before its
        // pointer is overwritten.
        if (mj[memjob_slot::supst_count] != 0)
            private_free(memjob_pointer<PenaltyEntry>(mj, memjob_slot::supst));
        // The list must have its entry 0 here, since count + 1 entries are copied;
        // write_penalty_files sends a null list to remove_supst instead.
        const std::int32_t count = penalty_count(list);
        auto *copy = static_cast<PenaltyEntry *>(private_calloc(static_cast<std::int64_t>(count) + 1,
                                                                sizeof(PenaltyEntry)));
        std::copy(list.begin(), list.begin() + count + 1, copy);
        // The job array owns this copy from here on, so it outlives the caller's list; it is
        // released by the next write_supst or by remove_supst.
        memjob_set_pointer(mj, memjob_slot::supst, copy);
        mj[memjob_slot::supst_count] = count;
        return;
    }
    write_list_file(stiff_path(job, "SUPST"), list, "write_supst");
}

void write_prdst(const char *job, const PenaltyList &list)
{
    if (run_context.inline_job)
        return;   // prescribed displacements need a file job
    write_list_file(stiff_path(job, "PRDST"), list, "write_prdst");
}

void remove_supst(const char *job)
{
    if (run_context.inline_job) {
        std::int64_t *mj = run_context.memjob;
        if (mj[memjob_slot::supst_count] != 0)
            private_free(memjob_pointer<PenaltyEntry>(mj, memjob_slot::supst));
        // Both slots are cleared, so a second call finds count 0 and does not free the array
        // again.
        mj[memjob_slot::supst_count] = 0;
        mj[memjob_slot::supst] = 0;
        return;
    }
    // The result is ignored because a file that does not exist is the normal case.
    std::remove(stiff_path(job, "SUPST").c_str());
}

void remove_prdst(const char *job)
{
    // An inline job has nothing to remove, as write_prdst stores nothing for it.
    if (!run_context.inline_job)
        std::remove(stiff_path(job, "PRDST").c_str());
}

void write_penalty_files(const char *job, std::int32_t suppressed_nodes, const PenaltyList &suppressed,
                         std::int32_t prescribed_nodes, const PenaltyList &prescribed)
{
    // The list is tested besides the count because it can be null with a positive count, when each
    // record was ignored.
    if (suppressed_nodes > 0 && !suppressed.empty())
        write_supst(job, suppressed);
    else
        remove_supst(job);
    if (prescribed_nodes > 0 && !prescribed.empty())
        write_prdst(job, prescribed);
    else
        remove_prdst(job);
}

PenaltyList read_penalty_file(const std::string &path, std::int32_t n, const char *routine, int *exists)
{
    *exists = 0;
    struct stat st {};
    // A missing file and a file with count 0 differ: the first gives the null list, the second a
    // list with just its entry 0 and *exists 1.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    *exists = 1;
    std::FILE *stream = nullptr;
    fileopen(stream, path, "rb");
    std::vector<unsigned char> bytes(static_cast<std::size_t>(st.st_size));
    const bool ok = std::fread(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    std::fclose(stream);
    const std::string read_error = "Error reading file '" + path + "'";
    if (!ok || bytes.size() < 4)
        stop_with_error_named(read_error.c_str(), routine);
    const std::int32_t count = get_be_int32(bytes.data());
    // Compared in 64 bits, since 12 times a large count overflows 32: 200000000 entries would need
    // 2400000004 bytes. The test comes before the list is allocated, so a wrong count never sets
    // its size.
    if (count < 0 || static_cast<std::int64_t>(bytes.size()) != 4 + 12 * static_cast<std::int64_t>(count))
        stop_with_error_named(read_error.c_str(), routine);
    PenaltyList list(static_cast<std::size_t>(count) + 1, PenaltyEntry{0, 0.0});
    list[0].equation = count;
    for (std::int32_t i = 1; i <= count; ++i) {
        const unsigned char *at = bytes.data() + 4 + 12 * static_cast<std::size_t>(i - 1);
        PenaltyEntry &e = list[static_cast<std::size_t>(i)];
        e.equation = get_be_int32(at);
        e.penalty = get_be_double(at + 4);
        // Checked entry by entry while reading, so a returned list holds no equation outside the
        // model. The ascending order is not checked here and rests on the writer.
        if (e.equation < 1 || e.equation > n) {
            char text[700];
            std::snprintf(text, sizeof text, "wrong equation number %d in file '%s'", e.equation, path.c_str());
            stop_with_error_named(text, routine);
        }
    }
    return list;
}
