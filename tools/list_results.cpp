// tools/list_results.cpp — prints the node results of a job as tables: the
// deflections (DEFPLOT), the support reactions (SUP_REAC) and the reactions
// of prescribed displacements (PRD_REAC) of the "results" folder, one table
// per load case with the node and its six values, headed by the unit names
// of the job's unit system (GLV[20]).
//
// Usage: list_results <job>
// A value whose freedom the node does not carry is shown as "-".  A
// reaction file that the last run did not write (a model without supports
// or without prescribed displacements) is reported as absent; a job without
// DEFPLOT has no results yet and stops.  A damaged file stops with the
// reader's message.  Exit 0 after the listing, 1 after a stop, 2 after a bad
// command line.
#include "common/error_routine.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "common/profile.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/jobfile.h"
#include "solver/frame/messages.h"
#include "solver/frame/slot_file_io.h"
#include "solver/frame/units.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char *kRoutine = "list_results";
constexpr std::int64_t kFieldsEnd = 43;   // FileHeader and the five count fields

struct NodeFile {
    const char *key;
    std::int32_t content_type;
    const char *title;
    const char *read_error;
    bool deflections;
};

const NodeFile kFiles[] = {
    {"DEFPLOT", content_type::DEFPLOT, "deflections", "Error reading deflections file '%s'", true},
    {"SUP_REAC", content_type::SUP_REAC, "support reactions", "Error reading reactions file '%s'", false},
    {"PRD_REAC", content_type::PRD_REAC, "reactions of prescribed displacements", "Error reading reactions file '%s'",
     false},
};

// A compact node-result file of "results" as stored: n result nodes with
// their freedom flags, and slots 1 .. written of n x 6 values.
struct NodeTable {
    std::int32_t max_loadcases = 0, written = 0;
    std::vector<std::int32_t> nodes;          // ascending
    std::vector<unsigned char> flags;         // 6 per node
    std::vector<float> values;                // slot k, node i, freedom d at ((k - 1) n + i) 6 + d
};

// Reads the whole file with the checks of the system's readers: the header
// of the job's data version and the file's content type, the count fields,
// the node list ascending from 1 and ending at Maxnode, and every written
// slot inside the file, all before anything is sized by a stored count.
NodeTable read_node_file(const std::string &path, const NodeFile &kind, std::int32_t data_version)
{
    const std::string read_error = path_message(kind.read_error, path);
    HandleGuard file(HandleOpenFile(path, FileAccess::read, FileCreation::open_existing));
    ReadAndCheckFileHeader(file.fd, path, data_version, kind.content_type);
    unsigned char fields[20];
    if (!slot_read(file.fd, fields, 20))
        stop_closing(file, read_error, kRoutine);
    const std::int64_t n = get_le_int32(fields);
    const std::int32_t max_node = get_le_int32(fields + 4);
    NodeTable t;
    t.max_loadcases = get_le_int32(fields + 8);
    const std::int32_t one_loadcase = get_le_int32(fields + 12);
    t.written = get_le_int32(fields + 16);
    if (n < 0 || t.max_loadcases < 0 || t.written < 0 || t.written > t.max_loadcases || one_loadcase != 0)
        stop_closing(file, read_error, kRoutine);
    if (n == 0) {
        t.written = 0;
        return t;
    }
    const std::int64_t size = slot_file_size(file.fd);
    if (size < kFieldsEnd + 10 * n + 24 * n * static_cast<std::int64_t>(t.written))
        stop_closing(file, read_error, kRoutine);
    std::vector<unsigned char> lists(10 * static_cast<std::size_t>(n));
    std::vector<unsigned char> slots(24 * static_cast<std::size_t>(n) * static_cast<std::size_t>(t.written));
    if (!slot_read(file.fd, lists.data(), 10 * n) ||
        (!slots.empty() && !slot_read(file.fd, slots.data(), static_cast<std::int64_t>(slots.size()))))
        stop_closing(file, read_error, kRoutine);
    file.close();

    t.nodes.resize(static_cast<std::size_t>(n));
    std::int32_t previous = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int32_t node = get_le_int32(lists.data() + 4 * i);
        if (node <= previous)
            stop_with_error_named(read_error.c_str(), kRoutine);
        t.nodes[static_cast<std::size_t>(i)] = previous = node;
    }
    if (previous != max_node)
        stop_with_error_named(read_error.c_str(), kRoutine);
    t.flags.assign(lists.begin() + 4 * n, lists.end());
    t.values.resize(slots.size() / 4);
    for (std::size_t v = 0; v < t.values.size(); ++v)
        t.values[v] = get_le_float(slots.data() + 4 * v);
    return t;
}

// "name [unit]", or the bare name when the unit system has no names.
std::string column(const char *name, const char *unit)
{
    return unit[0] ? std::string(name) + " [" + unit + "]" : std::string(name);
}

void print_table(const NodeFile &kind, const std::string &path, const NodeTable &t, const std::string (&heads)[6])
{
    const std::size_t n = t.nodes.size();
    std::printf("\n%s: %s in %s, %zu node%s, %d of %d load case%s written\n", kind.key, kind.title, path.c_str(),
                n, n == 1 ? "" : "s", t.written, t.max_loadcases, t.max_loadcases == 1 ? "" : "s");
    for (std::int32_t k = 1; k <= t.written; ++k) {
        std::printf("load case %d\n%8s", k, "node");
        for (const std::string &h : heads)
            std::printf(" %14s", h.c_str());
        std::printf("\n");
        for (std::size_t i = 0; i < n; ++i) {
            std::printf("%8d", t.nodes[i]);
            for (std::size_t d = 0; d < 6; ++d) {
                const double v = t.values[((k - 1) * n + i) * 6 + d];
                if (t.flags[6 * i + d])
                    std::printf(" %14.6e", v == 0.0 ? 0.0 : v);   // no minus sign on a zero
                else
                    std::printf(" %14s", "-");
            }
            std::printf("\n");
        }
    }
}

// Owns the unit table of run_context for the listing.
struct UnitTable {
    explicit UnitTable(const GLV &glv)
    {
        init_unit_systems();
        run_context.glv = glv;
        select_unit_system();
    }
    ~UnitTable() { free_unit_systems(); }
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: list_results <job>\n"
                     "Prints the node results of the job's last static run (DEFPLOT, SUP_REAC, PRD_REAC\n"
                     "of <job>/results) as tables per load case, with the units of the job.\n");
        return 2;
    }
    const std::string job = argv[1];
    set_error_routine(solver_error_routine);
    try {
        std::int32_t version = 0;
        get_data_version(job, version);
        GLV glv;
        read_global_variables(job, glv, version);
        UnitTable units(glv);
        const char *length = current_unit_name(1), *angle = current_unit_name(2);
        const char *force = current_unit_name(kUnitForce), *moment = current_unit_name(9);

        char state[64] = "", error[300] = "";
        const std::string trv = jobfile_path(job);
        get_profile_string("runcontrol", "state", "", state, sizeof state, trv.c_str());
        get_profile_string("runcontrol", "error", "", error, sizeof error, trv.c_str());
        if (length[0])
            std::printf("job %s (data version %d), units of system %d: length %s, force %s\n", job.c_str(), version,
                        glv[20], length, force);
        else
            std::printf("job %s (data version %d), no unit system named (GLV[20] = %d)\n", job.c_str(), version,
                        glv[20]);
        std::printf("last run: %s%s%s\n", state[0] ? state : "no state recorded", error[0] ? ": " : "", error);
        if (error[0])
            std::printf("(the results below may be those of an earlier run)\n");

        const std::string deflection_heads[6] = {column("ux", length), column("uy", length), column("uz", length),
                                                 column("rx", angle),  column("ry", angle),  column("rz", angle)};
        const std::string reaction_heads[6] = {column("Fx", force),  column("Fy", force),  column("Fz", force),
                                               column("Mx", moment), column("My", moment), column("Mz", moment)};
        for (const NodeFile &kind : kFiles) {
            std::string path;
            make_result_filename(path, job, kind.key, version);
            std::error_code ec;
            if (!std::filesystem::exists(path, ec)) {
                if (kind.deflections)
                    stop_with_error("no results in job '" + job + "': " + path +
                                    " is missing (run the analysis first)");
                std::printf("\n%s: %s: none (the last run wrote no %s)\n", kind.key, kind.title, path.c_str());
                continue;
            }
            print_table(kind, path, read_node_file(path, kind, version),
                        kind.deflections ? deflection_heads : reaction_heads);
        }
    } catch (const SolverStop &stop) {
        std::fprintf(stderr, "%s\n", stop.message.c_str());
        return 1;
    }
    return 0;
}
