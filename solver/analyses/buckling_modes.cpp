// solver/analyses/buckling_modes.cpp — run_buckling_modes, CreateBaseStr,
// CreateLinbDefl, CreateLinbNullDefl and write_defmode_files.
#include "solver/analyses/buckling_modes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "common/model_files.h"
#include "solver/analyses/linear_buckling.h"
#include "solver/equations/sparse_cholesky_factor.h"
#include "solver/equations/sparse_cholesky_setup.h"
#include "solver/frame/ascii_import.h"
#include "solver/frame/base_stress_files.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_result_files.h"
#include "solver/frame/stress_files.h"
#include "solver/results/deflections.h"

namespace {

// Turns the results of an earlier static solution into the input of a linear buckling run, drives
// that run and exports its mode shapes as text. The steps hand data on mainly through files in the
// load case's linbresults folder, so their order matters: deflections and base stresses come
// before the stiffness set-ups, mode deflections before the text export. The result kind picks
// both the source read and the name written. Errors leave through stop_with_error, which is why
// tables, handles and streams are held by guards.
constexpr std::int32_t kMostEigenvalues = 1000;

// Each public routine here calls this first, so an in-memory job is refused before any of its
// files is read or written.
void refuse_inline_job()
{
    if (run_context.inline_job)
        stop_with_error("inline option not yet supported");
}

// Owns the table of CreateBaseStr, also while the error exit unwinds.
struct BaseTableGuard {
    base_stress_table *table = nullptr;
    std::int32_t groups = 0;
    ~BaseTableGuard() { FreeBaseStr(table, groups); }
};

// The values of an element's stress row that make its base stresses, in
// base-stress order (value v of the row at row[v]); a x b of them.
void take_base_values(const std::string &type, const float *row, std::int32_t a, std::int32_t b, float *out)
{
    // Each element type orders its row differently, hence the fixed offsets. The shell branch
    // packs the kept values tightly: with b = 3, value 1 of corner 2 comes from row[35] (17 x 2 +
    // 1) and lands in out[7]. The last branch relies on the caller's check that a row holds at
    // least a x b values.
    if (type == "2DTRUSS" || type == "3DTRUSS") {
        out[0] = row[0];
        out[1] = row[1];
    } else if (type == "2DBEAM") {
        out[0] = row[0];
        out[1] = row[3];
    } else if (type == "3DBEAM") {
        out[0] = row[0];
        out[1] = row[6];
    } else if (type == "3DSH3" || type == "3DSH4") {
        // corner k: its first three values of the shell's 17 per corner
        for (std::int32_t k = 0; k < a; ++k)
            for (std::int32_t v = 0; v < b; ++v)
                out[k * b + v] = row[17 * k + v];
    } else {
        // the springs: the whole row
        std::copy(row, row + static_cast<std::ptrdiff_t>(a) * b, out);
    }
}

// Writes 6 x nodes big-endian float64 as the linbresults file of key.
void write_node_vector(const char *job, std::int32_t lc, const char *key, const std::vector<double> &values)
{
    std::string path;
    make_linbresult_filename(path, job, lc, key, run_context.data_version);
    FileHandle fd = kNoHandle;
    handle_fileopen(fd, path, FileAccess::write, FileCreation::create_always);
    HandleGuard guard(fd);
    const std::int64_t count = static_cast<std::int64_t>(values.size());
    if (fd == kNoHandle || handle_writepart0(fd, 0, count, values.data()) != count) {
        char text[1200];
        std::snprintf(text, sizeof text, "Error writing file '%s'", path.c_str());
        stop_with_error(text);
    }
}

} // namespace

int CreateBaseStr(const char *job, std::int32_t lc, std::int32_t result_kind, std::int32_t zero_flag,
                  const SecondOrderInfo &record)
{
    refuse_inline_job();
    const std::int32_t dv = run_context.data_version;
    if (result_kind != 31 && result_kind != 41 && result_kind != 51)
        stop_with_error("unexpected error in 'CreateBaseStr'");
    GLV glv;
    read_global_variables(job, glv, dv);
    const std::int32_t groups = glv[52];
    BaseTableGuard owner;
    // Groups count from 1, so entry 0 is spare. The memory must start zeroed: auxiliary groups are
    // skipped below without touching their entry, and present must then read 0.
    owner.table = static_cast<base_stress_table *>(private_calloc(static_cast<std::int64_t>(groups) + 1,
                                                                  sizeof(base_stress_table)));
    owner.groups = groups;
    base_stress_table *table = owner.table;

    // -- exception groups --
    std::int32_t count = 0;
    const std::vector<std::int32_t> exceptions = extract_beamlong(record.exception_groups.c_str(), count, 1, groups);
    for (std::int32_t g : exceptions)
        table[g].exception_group = 1;

    // -- per group --
    for (std::int32_t g = 1; g <= groups; ++g) {
        std::string type;
        std::int32_t elements = 0;
        if (ReadElementType(job, dv, g, type, elements) != 0)
            stop_with_error("unexpected error in 'CreateBaseStr'");
        std::int32_t a = 0, b = 0;
        // Two cases are told apart: a non-zero return means the type has no base-stress layout and
        // ends the run, while a zero return with a x b = 0 is an auxiliary group, which is passed
        // over.
        if (GetBaseStrSizeNum(type.c_str(), &a, &b) != 0) {
            char text[200];
            std::snprintf(text, sizeof text, "Element type %s not yet implemented for 2nd order calculations",
                          type.c_str());
            stop_with_error(text);
        }
        const std::int64_t per_element = static_cast<std::int64_t>(a) * b;
        if (per_element <= 0)
            continue;   // auxiliary groups carry no base stresses
        base_stress_table &e = table[g];
        e.present = 1;
        e.element_count = elements;
        e.nodes_per_element = a;
        e.values_per_node = b;
        // At least one float is requested, so a group without elements does not depend on what a
        // zero-size allocation returns. For kind 31 with zero_flag the zeros are already the
        // result and no stresses are read.
        e.values = static_cast<float *>(private_calloc(std::max<std::int64_t>(per_element * elements, 1), sizeof(float)));
        if (result_kind == 31 && zero_flag != 0)
            continue;
        std::int32_t stored = 0;
        // Kind 31 passes load case lc and slot 1; the other kinds pass load case 0 and use lc as
        // the slot. CreateLinbDefl makes the same switch, so both files describe one solution.
        std::unique_ptr<float[], PrivateBlockFree> stresses(
            result_kind == 31 ? ReadStresses(job, dv, g, type.c_str(), elements, 2, 0, lc, 1, &stored)
                              : ReadStresses(job, dv, g, type.c_str(), elements, 1, 0, 0, lc, &stored));
        const std::int32_t row_size = GetStressSizeNum(type.c_str());
        // rule: every element has its whole stress row
        if (!stresses || static_cast<std::int64_t>(stored) < static_cast<std::int64_t>(row_size) * elements ||
            row_size < per_element)
            stop_with_error("unexpected error in 'CreateBaseStr'");
        // The values read start at index 1, hence the + 1. With row_size 6 and per_element 2, el =
        // 2 reads from index 13 and writes from index 4.
        for (std::int32_t el = 0; el < elements; ++el)
            take_base_values(type, stresses.get() + 1 + static_cast<std::int64_t>(el) * row_size, a, b,
                             e.values + per_element * el);
    }
    make_linbresults_loadcase_dir(job, lc);
    if (WriteBaseStr(job, dv, lc, result_kind, table, groups) != 0)
        stop_with_error("unexpected error in 'CreateBaseStr'");
    return 0;
}

int CreateLinbDefl(const char *job, std::int32_t lc, std::int32_t result_kind)
{
    refuse_inline_job();
    const std::int32_t dv = run_context.data_version;
    GLV glv;
    read_global_variables(job, glv, dv);
    const std::int32_t nodes = glv[1];
    // Nodes without a record keep these zeros, so the file has six values for every node. The
    // clamp keeps a negative count from becoming a huge size_t.
    std::vector<double> v(6 * static_cast<std::size_t>(std::max(nodes, 0)), 0.0);
    std::int32_t count = 0;
    CompactNodeRecord *raw = nullptr;
    if (result_kind == 31)
        raw = ReadCompactDeflections(job, dv, 3, lc, 1, &count, "DEFPLOT");
    else if (result_kind == 41 || result_kind == 51)
        raw = ReadCompactDeflections(job, dv, 1, 0, lc, &count, "DEFPLOT");
    else
        stop_with_error("unexpected error 1 in 'CreateLinbDefl'");
    std::unique_ptr<CompactNodeRecord[], PrivateBlockFree> records(raw);
    // Records count from 1 and are placed by node number, not by position: node 3 fills v[12] to
    // v[17]. If a node occurs twice, the later record wins.
    for (std::int32_t r = 1; r <= count; ++r) {
        const CompactNodeRecord &rec = records[static_cast<std::size_t>(r)];
        // rule: a record of a node outside the model is a damaged file
        if (rec.node < 1 || rec.node > nodes)
            stop_with_error("unexpected error 1 in 'CreateLinbDefl'");
        for (int k = 0; k < 6; ++k)
            v[6 * static_cast<std::size_t>(rec.node - 1) + static_cast<std::size_t>(k)] = rec.values[k];
    }
    make_linbresults_loadcase_dir(job, lc);
    // Kinds 41 and 51 share one name, and the file is created anew, so a later call replaces the
    // earlier vector of the same load case.
    write_node_vector(job, lc, result_kind == 31 ? "DEFLT" : "DEFLLINSTRUCT", v);
    return 0;
}

int CreateLinbNullDefl(const char *job, std::int32_t lc, std::int32_t result_kind)
{
    refuse_inline_job();
    if (result_kind != 31)
        stop_with_error("unexpected error in 'CreateLinbNullDefl'");
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    make_linbresults_loadcase_dir(job, lc);
    write_node_vector(job, lc, "DEFLT", std::vector<double>(6 * static_cast<std::size_t>(std::max(glv[1], 0)), 0.0));
    return 0;
}

// The mode count is taken from the glv passed in, so the caller must hand over the current one,
// and DEFPLOTB must already be written.
int write_defmode_files(const char *job, std::int32_t lc, const GLV &glv)
{
    refuse_inline_job();
    static const char *const kHeader[12] = {
        "# ASCII Travo File\n",
        "#\n",
        "# Text between '#' and end of line is interpreted as comment\n",
        "# Blank lines are ignored\n",
        "#\n",
        "# Header (3 lines)\n",
        "TRAVO_ASCII_DISPLACEMENTS\n",
        "VERSION=2\n",
        "EXCELSTYLE=1\n",
        "#\n",
        "# Data format: NodeNumber  Displacement1  Displacement2  Displacement3  (for 2D and AXI Displacement3=0.0)\n",
        "#\n",
    };
    const std::int32_t dv = run_context.data_version;
    const std::int32_t nodes = glv[1];
    std::string base;
    make_linbresult_filename(base, job, lc, "DEFMODE", dv);
    for (std::int32_t mode = 1; mode <= glv[18]; ++mode) {
        char number[24];
        std::snprintf(number, sizeof number, "%d.txt", static_cast<int>(mode));
        const std::string path = base + number;
        std::FILE *f = nullptr;
        fileopen(f, path, "w");
        if (f == nullptr)
            stop_with_error("unexpected error in 'write_defmode_files'");
        StreamGuard guard(f);
        for (const char *line : kHeader)
            std::fputs(line, f);
        // -- the mode's ux, uy, uz by node --
        std::vector<double> u(3 * (static_cast<std::size_t>(std::max(nodes, 0)) + 1), 0.0);
        std::int32_t count = 0;
        std::unique_ptr<CompactNodeRecord[], PrivateBlockFree> records(
            ReadCompactDeflections(job, dv, 5, lc, mode, &count, "DEFPLOTB"));
        for (std::int32_t r = 1; r <= count; ++r) {
            const CompactNodeRecord &rec = records[static_cast<std::size_t>(r)];
            // A record of a foreign node is passed over here, whereas CreateLinbDefl stops on it.
            // The test guards the index into u, whose first triple is spare: node 5 uses u[15] to
            // u[17].
            if (rec.node < 1 || rec.node > nodes)
                continue;
            for (int k = 0; k < 3; ++k)
                u[3 * static_cast<std::size_t>(rec.node) + static_cast<std::size_t>(k)] = rec.values[k];
        }
        std::string x, y, z;
        // Looping over nodes instead of records gives rows in ascending order, with zeros for a
        // node that has no record.
        for (std::int32_t node = 1; node <= nodes; ++node) {
            make_doubleformat_excel(u[3 * static_cast<std::size_t>(node)], x, 1);
            make_doubleformat_excel(u[3 * static_cast<std::size_t>(node) + 1], y, 1);
            make_doubleformat_excel(u[3 * static_cast<std::size_t>(node) + 2], z, 1);
            std::fprintf(f, "%ld\t%s\t%s\t%s\n", static_cast<long>(node), x.c_str(), y.c_str(), z.c_str());
        }
        // Output is buffered, so a full disk may show only at the flush; both tests are needed
        // before the file counts as written.
        const bool ok = std::ferror(f) == 0 && std::fflush(f) == 0;
        if (!ok) {
            char text[1200];
            std::snprintf(text, sizeof text, "Error writing file '%s'", path.c_str());
            stop_with_error(text);
        }
    }
    return 0;
}

int run_buckling_modes(const char *job, std::int32_t lc)
{
    refuse_inline_job();
    const std::int32_t dv = run_context.data_version;
    // the spring law is for second-order iterations, not for one buckling state
    solver_options.nospringiter = 1;

    // -- second-order control: the load case must be listed --
    SecondOrderInfoHolder holder;
    std::string message;
    if (ReadSecondOrderInfo(job, dv, holder, message) != 0)
        stop_with_error(message);
    // The list is indexed by the load case number itself. An inactive load case ends quietly here,
    // while a number outside the list is refused further down, once glv[7] is known for the
    // message.
    const bool in_range = lc >= 1 && static_cast<std::size_t>(lc) < holder.records.size();
    if (in_range && holder.records[static_cast<std::size_t>(lc)].active == 0)
        return 0;

    // -- load case and its loads --
    GLV glv;
    read_global_variables(job, glv, dv);
    if (lc < 1 || lc > glv[7] || !in_range) {
        char text[120];
        std::snprintf(text, sizeof text, "loadcase %d is not defined (max number possible=%d)", static_cast<int>(lc),
                      static_cast<int>(glv[7]));
        stop_with_error(text);
    }
    const std::vector<LoadIndices> li = read_load_indices(job, glv[7], dv);
    const LoadIndices &flags = li[static_cast<std::size_t>(lc)];
    // Flags 0 to 6 and 9 count as loads. Flags 7 and 8 are not looked at, so a load case with only
    // those ends as unloaded, without an error.
    bool loaded = flags.flag[9] != 0;
    for (int k = 0; k <= 6; ++k)
        loaded = loaded || flags.flag[k] != 0;
    if (!loaded) {
        print_messagef("No external loads defined for Loadcase %d\n", static_cast<int>(lc));
        return 0;
    }

    // -- modes wanted --
    if (solver_options.nev > kMostEigenvalues)
        stop_with_error("number of eigenvalues too high");
    // Integer division caps the modes at half of glv[2]: 31 with nev = 20 gives 15. The result is
    // stored at once because the steps up to the clean-up receive job and lc, not glv.
    glv[18] = std::min(glv[2] / 2, solver_options.nev);
    write_global_variables(job, glv, dv);

    // -- base structure, stiffness, factor, iteration --
    make_linbresults_loadcase_dir(job, lc);
    // Both kind 51 files must exist before the set-ups that name this kind. The set-ups then build
    // COMP_KE (1) and COMP_KG (2), and only the first is factorised for the iteration.
    CreateLinbDefl(job, lc, 51);
    CreateBaseStr(job, lc, 51, 0, holder.records[static_cast<std::size_t>(lc)]);
    setup_SparseCholesky(job, lc, 2, 1, 51);
    setup_SparseCholesky(job, lc, 2, 2, 51);
    factorize_SparseCholesky(job, "COMP_KE", 1);
    double lambda_1 = 0.0;
    SubspaceIterateLinearBuckling(job, lc, &lambda_1);

    // -- mode deflections and files --
    disprot(job, lc, 5);
    // Must follow disprot, which makes the DEFPLOTB records from the mode vectors; the vector file
    // is removed here.
    CleanupResults(job, lc, 5);
    // Read again so that the export uses the mode count held in the file after the iteration, not
    // the local copy from before it.
    read_global_variables(job, glv, dv);
    write_defmode_files(job, lc, glv);
    return 0;
}
