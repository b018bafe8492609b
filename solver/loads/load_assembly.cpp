// solver/loads/load_assembly.cpp — make_loads, the load file and the
// right-hand side of a load increment.
//
// The model state (free list, renumbering, base stresses) is loaded once per
// call and released before return; the load file is given its full size at
// creation and written slot by slot at 64-bit offsets, one write per slot.
#include "solver/loads/load_assembly.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/bigendian.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "common/memory.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/frame/vector_slots.h"
#include "solver/frame/work_files.h"
#include "solver/loads/element_load_assembly.h"
#include "solver/loads/internal_loads.h"
#include "solver/loads/line_load_assembly.h"
#include "solver/loads/node_loads.h"
#include "solver/loads/pressure_loads.h"

// Turns the loads of a job into right-hand-side vectors and stores them in a load file or, for an
// inline job, sets up memory blocks for them. make_loads drives the work: it checks its arguments,
// fills load_model_state, creates the file, then assembles and writes one vector after another.
// The assemblers reach the free list and the renumbering through this one shared object, so it
// must be filled before the first of them runs, and two make_loads calls must not overlap.
// make_incremental_loads stands apart: it combines two finished increment files and leaves the
// shared state alone.
LoadModelState load_model_state;

void release_load_model_state()
{
    // May run on an empty state: make_loads calls it before filling the state and the guard calls
    // it again on exit. The reset at the end nulls both pointers, so a second call cannot free the
    // same memory twice.
    LoadModelState &s = load_model_state;
    if (s.freelist)
        private_free(s.freelist);
    FreeBaseStr(s.base_stresses, s.groups);
    s = LoadModelState{};
}

namespace {

// Releases the model state also when the error exit unwinds.
struct LoadStateGuard {
    ~LoadStateGuard() { release_load_model_state(); }
};

// The assemblers of the load kinds the load case's LoadIndices name, in the
// order of the bytes.  formulation: 1, or 2 for loads on the current
// geometry (follower loads).
void assemble_load_case(double *vector, std::int32_t lc, const char *job, const LoadIndices &li, int axisymmetric,
                        std::int32_t formulation)
{
    // The vector must arrive zeroed and the state filled, because the assemblers add to what they
    // find.
    const LoadModelState &s = load_model_state;
    const std::int32_t highest = s.nodes;
    // Several kinds may be flagged at once and their contributions sum up. With bytes 0 and 4 set,
    // node forces are added first and pressures second, and the other eight assemblers are not
    // called.
    for (int b = 0; b < 10; ++b) {
        if (li.flag[b] == 0)
            continue;
        switch (b) {
        case 0:
            assemble_nodal_forces(vector, lc, job, axisymmetric, highest);
            break;
        case 1:
            // neq is handed over because this assembler spreads the penalties over an array of neq
            // + 1 entries before multiplying them by the prescribed values.
            assemble_prescribed_displacements(vector, lc, job, s.neq, highest, axisymmetric);
            break;
        case 2:
            assemble_centrifugal_loads(vector, lc, job, highest, s.base_stresses);
            break;
        case 3:
            assemble_selfweight_loads(vector, lc, job, highest, s.base_stresses);
            break;
        case 4:
            // Pressures and line loads are the two kinds that receive formulation.
            assemble_pressure_loads(vector, lc, job, highest, formulation);
            break;
        case 5:
            assemble_line_loads(vector, lc, job, highest, formulation, s.base_stresses);
            break;
        case 6:
            assemble_temperature_loads(vector, lc, job, highest);
            break;
        case 7:
            assemble_contact_forces(vector, lc, job, axisymmetric, highest);
            break;
        case 8:
            assemble_idl_loads(vector, lc, job, highest);
            break;
        default:
            assemble_rotaccel_loads(vector, lc, job, highest, s.base_stresses);
            break;
        }
    }
}

} // namespace

FileHandle create_load_file(std::int32_t neq, std::int32_t count, const char *job, const std::string &path)
{
    (void)job;
    // Widened before the multiplication: 500 load cases of 10,000,000 equations give 5e9 values,
    // more than 32 bits hold.
    const std::int64_t total = static_cast<std::int64_t>(count) * neq;
    if (run_context.inline_job) {
        std::int64_t *mj = run_context.memjob;
        // One contiguous block holds the vectors, and table[k - 1] points at the start of vector
        // k, so both access by offset and access by load case work.
        auto *block = static_cast<double *>(private_calloc(total, sizeof(double)));
        auto *table = static_cast<double **>(private_calloc(count, sizeof(double *)));
        for (std::int32_t k = 1; k <= count; ++k)
            table[k - 1] = block + static_cast<std::int64_t>(k - 1) * neq;
        // Neither allocation is freed here; both stay reachable through memjob after the return.
        memjob_set_pointer(mj, memjob_slot::loads_block, block);
        memjob_set_pointer(mj, memjob_slot::loads_table, table);
        return kNoHandle;
    }
    const FileHandle handle = platform_open_exclusive(path.c_str(), FileAccess::read_write, FileCreation::create_always);
    if (handle < 0)
        stop_with_error("unexpected error 1 with load file");
    // Holds the handle while the steps below can still stop the run; release() then passes it to
    // the caller, who has to close it.
    HandleGuard guard(handle);
    // The size is set by writing the last byte alone. With neq 1000 and count 3 the size is 24000,
    // the position steps back to 23999 and one zero byte goes there. A count of 0 would make the
    // step back fail, which make_loads rules out beforehand.
    const std::int64_t size = total * 8;
    if (handle_seek(handle, size, SEEK_SET) != size)
        stop_with_error("unexpected error 1 with load file");
    if (handle_seek(handle, -1, SEEK_CUR) != size - 1)
        stop_with_error("unexpected error 2 with load file");
    const unsigned char zero = 0;
    if (handle_write_bytes(handle, &zero, 1) != 1)
        stop_with_error("unexpected error 3 with load file");
    return guard.release();
}

int write_load_vector(FileHandle handle, std::int32_t slot, std::int32_t neq, const double *vector)
{
    // Slots count from 1: slot 3 with 1000 equations starts at byte 16000. The cast comes first so
    // that large models do not overflow.
    const std::int64_t offset = static_cast<std::int64_t>(slot - 1) * neq * 8;
    if (handle_seek(handle, offset, SEEK_SET) != offset)
        stop_with_error("unexpected error seeking load file");
    // The values are converted into a byte buffer first, which fixes the byte order on any host
    // and lets the slot go out in one write. vector[0] is unused and not written.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(neq) * 8);
    for (std::int32_t e = 1; e <= neq; ++e)
        put_le_double(bytes.data() + 8 * static_cast<std::size_t>(e - 1), vector[e]);
    if (handle_write_bytes(handle, bytes.data(), static_cast<std::int64_t>(bytes.size())) !=
        static_cast<std::int64_t>(bytes.size()))
        stop_with_error("unexpected error writing load file");
    return 0;
}

bool loads_file_little_endian(std::int32_t mode)
{
    // An inline job is excluded because create_load_file opens no file for it.
    return solver_options.solver_flag == 100 && !run_context.inline_job && (mode == 1 || mode == 2);
}

int make_loads(const char *job, std::int32_t lc, std::int32_t vector_kind, std::int32_t mode,
               std::int32_t load_flag_2nd_order)
{
    // -- 1. arguments and heading --
    if (mode == 1) {
        // Mode 1 covers the whole job, so it refuses internal forces (kind 2), which belong to one
        // load case, and it insists on lc 0.
        if (vector_kind != 1 && vector_kind != 3 && vector_kind != 4)
            stop_with_error_named("unexpected error 1,", "make_loads");
        if (lc != 0)
            stop_with_error_named("unexpected error 2,", "make_loads");
        print_message(vector_kind == 4 ? "\nErstellung des Lastvektors (Lastfall 1):\n"
                                       : "\nErstellung des Lastvektors:\n");
    } else {
        // Kind 4 is not tested here because it uses load case 1 whatever lc says.
        if ((vector_kind == 1 || vector_kind == 3) && lc < 1)
            stop_with_error_named("unexpected error, no loadcase defined,", "make_loads");
        print_message(vector_kind == 1   ? "\nErstellung des aeusseren Lastvektors:\n"
                      : vector_kind == 3 ? "\nErstellung des aeusseren Lastvektors (Folgelast):\n"
                                         : "\nErstellung des inneren Lastvektors:\n");
        if (mode == 2 && load_flag_2nd_order != 1 && load_flag_2nd_order != 2)
            stop_with_error_named("unexpected error, wrong 'LoadFlag2ndOrder',", "make_loads");
    }

    // -- 2. global variables --
    GLV &glv = run_context.glv;
    read_global_variables(job, glv, run_context.data_version);
    std::int32_t count = glv[7];
    // Modes other than 1 write one vector and need one slot. Only values above 1 are cut, so a job
    // without load cases still reaches the stop below.
    if (mode != 1 && count > 1)
        count = 1;
    if (count <= 0)
        stop_with_error("there are no loadcases for this job");
    // Compares with glv[7] and not with count, which has just been cut to 1.
    if (mode != 1 && (vector_kind == 1 || vector_kind == 3) && lc > glv[7])
        stop_with_error_named("unexpected error, loadcase number too high,", "make_loads");
    const std::int32_t neq = glv[2];
    const std::int32_t nodes = glv[1];
    if (neq < 1 || nodes < 1)
        stop_with_error_named("unexpected error, no equations defined,", "make_loads");
    const int axisymmetric = glv[24] == 1 ? 1 : 0;
    // the increments of the nonlinear analysis load the geometry "-prf" names
    const std::int32_t formulation = mode == 1 || mode == 2 ? 1 : solver_options.prf;
    // the little-endian LOADS is only the one the sparse substitution reads
    const bool little_endian = loads_file_little_endian(mode);

    // -- 3. load indices --
    std::vector<LoadIndices> indices;
    // Kinds 1 and 3 may pick any load case, so the indices of the whole job are read even when one
    // slot is written. Kind 4 outside mode 1 needs load case 1 alone, and internal forces need no
    // indices.
    if (mode == 1 || vector_kind == 1 || vector_kind == 3)
        indices = read_load_indices(job, glv[7], run_context.data_version);
    else if (vector_kind != 2)
        indices = read_load_indices(job, count, run_context.data_version);

    const bool external = vector_kind == 1 || vector_kind == 3 || vector_kind == 4;

    // Declared before the first allocation, so every later exit, normal or by error, runs the
    // release. The explicit release that follows drops whatever an earlier call left behind.
    LoadStateGuard state_guard;
    LoadModelState &s = load_model_state;
    release_load_model_state();
    s.nodes = nodes;
    s.neq = neq;

    // -- 4. free list --
    s.freelist = read_freelist(job, nodes, 1, run_context.data_version);
    // The assemblers use the equation numbers of the free list as indices into the vector, so the
    // list is compared with neq before any assembly.
    check_freelist_equations(job, neq, nodes, 1, run_context.data_version, "make_loads");

    // -- 5. load file --
    std::string path;
    // Modes 1 and 2 share LOADS in the stiff folder, so each such call replaces the previous file;
    // the increments get one folder per load case and one file per vector kind.
    if (mode == 1 || mode == 2) {
        make_stiff_dir(job);
        make_stiff_filename(path, job, "LOADS", run_context.data_version);
    } else {
        make_incr_loadcase_dir(job, lc);
        const char *key = vector_kind == 1 ? "ELOADS0" : vector_kind == 3 ? "ELOADSF0" : "ILOADS";
        make_incr_filename(path, job, lc, key, run_context.data_version);
    }
    HandleGuard file(create_load_file(neq, count, job, path));

    // -- 6. renumbering and base stresses --
    s.renumbered_nodes = read_renumbered_nodes(job, nodes, run_context.data_version);
    // The base stresses stay null in the other cases. groups is stored with them because the
    // release passes it to FreeBaseStr.
    if (mode == 2 && load_flag_2nd_order == 2) {
        s.groups = glv[52];
        s.base_stresses = ReadBaseStr(job, run_context.data_version, lc, 31, glv[52]);
    }

    // -- 8. internal forces, big-endian whatever the solver --
    std::vector<double> vector;
    // count is 1 here, since mode 1 has already refused the kinds that are not external.
    if (!external) {
        for (std::int32_t slot = 1; slot <= count; ++slot) {
            vector.assign(static_cast<std::size_t>(neq) + 1, 0.0);
            assemble_internal_loads(vector.data(), job, lc, nodes);
            write_load_slot(file.fd, slot, neq, vector.data());
        }
        return 0;
    }

    // -- 7. external loads --
    {
        // With three load cases, mode 1 runs 1 to 3, while mode 2 with lc 2 runs 2 alone. Kind 4
        // narrows either range to load case 1, so in mode 1 the further slots are not written by
        // this loop.
        std::int32_t from = mode == 1 ? 1 : lc, to = mode == 1 ? count : lc;
        if (vector_kind == 4)
            from = to = 1;
        for (std::int32_t c = from; c <= to; ++c) {
            // Cleared for each load case; otherwise the loads of the previous one would be carried
            // into the next slot.
            vector.assign(static_cast<std::size_t>(neq) + 1, 0.0);
            // indices is 1-based, so n entries need a size of n + 1 and c equal to the size is
            // already too high.
            if (static_cast<std::size_t>(c) >= indices.size())
                stop_with_error_named("unexpected error, loadcase number too high,", "make_loads");
            assemble_load_case(vector.data(), c, job, indices[static_cast<std::size_t>(c)], axisymmetric,
                               formulation);
            if (!solver_options.fast1) {
                char line[60];
                std::snprintf(line, sizeof line, "lc: %ld finished\n", static_cast<long>(c));
                print_message(line);
            }
            // In mode 1 the slot follows the load case; elsewhere the file has one slot, so load
            // case 5 also goes into slot 1.
            const std::int32_t slot = mode == 1 ? c : 1;
            if (little_endian)
                write_load_vector(file.fd, slot, neq, vector.data());
            else
                write_load_slot(file.fd, slot, neq, vector.data());
        }
    }
    return 0;
}

int make_incremental_loads(const char *job, std::int32_t lc)
{
    const char *routine = "make_incremental_loads";
    if (run_context.inline_job)
        stop_with_error("inline option not yet supported");
    std::int32_t n = 0;
    // Read just for n, the number of equations; the column data itself is not used and is freed at
    // once.
    std::int32_t *kcols = read_kcols(job, &n);
    private_free(kcols);
    std::vector<double> iloads(static_cast<std::size_t>(n) + 1, 0.0), eloadst(static_cast<std::size_t>(n) + 1, 0.0);
    const char *keys[2] = {"ILOADS", "ELOADST"};
    std::vector<double> *arrays[2] = {&iloads, &eloadst};
    for (int f = 0; f < 2; ++f) {
        std::string path;
        make_incr_filename(path, job, lc, keys[f], run_context.data_version);
        std::FILE *stream = nullptr;
        fileopen(stream, path, "rb");
        // Index 0 stays unused, so reading starts at element 1. A short file counts as an error
        // and is not padded with zeros.
        const bool ok = read_doubles(arrays[f]->data() + 1, n, stream) == n;
        std::fclose(stream);
        if (!ok) {
            const std::string text = "Error reading file '" + path + "'";
            stop_with_error_named(text.c_str(), routine);
        }
    }
    // External minus internal forces: the part of the load not yet in balance. An external 100
    // against an internal 97.5 leaves 2.5.
    for (std::int32_t e = 1; e <= n; ++e)
        eloadst[static_cast<std::size_t>(e)] -= iloads[static_cast<std::size_t>(e)];
    std::string path;
    make_stiff_filename(path, job, "LOADS", run_context.data_version);
    std::FILE *stream = nullptr;
    fileopen(stream, path, "wb");
    const bool ok = write_doubles(eloadst.data() + 1, n, stream) == n;
    // fclose stands first in the condition so that the stream is closed even after a short write;
    // its result counts too, because buffered data may fail to reach the disk only then.
    if (std::fclose(stream) != 0 || !ok) {
        const std::string text = "Error writing file '" + path + "'";
        stop_with_error_named(text.c_str(), routine);
    }
    return 0;
}
