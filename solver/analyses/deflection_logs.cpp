// solver/analyses/deflection_logs.cpp — the "-deflog" list and the rows of
// the deflection logs.
#include "solver/analyses/deflection_logs.h"

#include <cctype>
#include <cstdio>

#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/analyses/increment_files.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

namespace {

// The entries of the open logs.
std::vector<DeflogEntry> open_entries;

// The cast is needed because isdigit is undefined for negative values, which a plain char above
// 127 can have.
bool digit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

[[noreturn]] void bad_spec()
{
    stop_with_error("wrong format for 'deflog' option");
}

// Indexed by freedom 1 to 6. Entry 0 only fills the gap, since get_deflogs refuses freedom 0
// before it looks up a format.
const char *const kFileFormats[7] = {"", "x%d.txt", "y%d.txt", "z%d.txt", "rx%d.txt", "ry%d.txt", "rz%d.txt"};

void append_row(std::FILE *f, const IncrementRecord &record, double deflection)
{
    std::fprintf(f, "%f\t%f\t%f\t%f\t%d\t%f", record.load_factor, deflection, record.stiffness_parameter,
                 record.det_mantissa, static_cast<int>(record.det_exponent), record.det_slope);
    // Eigenvalues count from 1 and are capped at the record's capacity. Each is scaled to a
    // critical factor: load factor 2.0 with eigenvalue 1.5 writes 3.0.
    for (std::int32_t j = 1; j <= record.eigenvalue_count && j <= kIncrementEigenvalues; ++j)
        std::fprintf(f, "\t%f", record.load_factor * record.eigenvalues[static_cast<std::size_t>(j)]);
    std::fprintf(f, "\n");
}

void write_rows(const char *job, const IncrementRecord &record, std::int32_t lc)
{
    GLV glv;
    read_global_variables(job, glv, run_context.data_version);
    // Holds six values per node, counted from 0: node 12 with freedom 2 is read at 11 x 6 + 1 =
    // 67.
    const std::vector<double> deflt =
        read_vector_file(incr_path(job, lc, "DEFLT"), 6 * static_cast<std::int64_t>(glv[1]), "write_logs");
    for (const DeflogEntry &e : open_entries) {
        std::FILE *f = nullptr;
        // Opened for appending and closed again for each row, so finished increments are on disk
        // even if the run stops later.
        fileopen(f, e.path, "ab");
        if (e.node <= glv[1])
            append_row(f, record, deflt[static_cast<std::size_t>(e.node - 1) * 6 + static_cast<std::size_t>(e.freedom - 1)]);
        std::fclose(f);
    }
}

} // namespace

// Gives one per entry of a valid list, because r only prefixes another letter: "x12ry7" counts x
// and y and yields 2.
std::int32_t count_deflogs()
{
    std::int32_t count = 0;
    for (char c : solver_options.deflog)
        if (!digit(c) && c != 'r' && c != 'R')
            ++count;
    return count;
}

// Each pass of the loop takes one or two letters, then digits up to the next letter. "x12ry7"
// gives node 12 with freedom 1, then node 7 with freedom 5. An empty list yields no entries.
std::vector<DeflogEntry> get_deflogs(const char *job, std::int32_t count, std::int32_t lc)
{
    const std::string &list = solver_options.deflog;
    std::vector<DeflogEntry> entries;
    std::size_t p = 0;
    while (p < list.size()) {
        if (digit(list[p]))
            bad_spec();
        const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(list[p])));
        char second = '\0';
        std::size_t q = p + 1;
        if (q < list.size() && !digit(list[q])) {
            second = static_cast<char>(std::tolower(static_cast<unsigned char>(list[q])));
            ++q;
        }
        std::int64_t node = 0;
        const std::size_t digits_from = q;
        while (q < list.size() && digit(list[q])) {
            // The limit is tested after every digit, so node stays small enough that the next
            // multiplication by 10 cannot overflow 64 bits.
            node = node * 10 + (list[q] - '0');
            if (node > 2147483647)
                bad_spec();
            ++q;
        }
        if (q == digits_from || node <= 0)
            bad_spec();
        std::int32_t freedom = 0;
        if (first == 'r') {
            freedom = second == 'x' ? 4 : second == 'y' ? 5 : second == 'z' ? 6 : 0;
        } else if (first == 'x' || first == 'y' || first == 'z') {
            // A second letter after x, y or z leaves freedom at 0, so "xy5" is refused just like
            // "r5" or "rq5".
            if (second == '\0')
                freedom = first - 'x' + 1;
        }
        if (freedom == 0)
            bad_spec();
        if (static_cast<std::int32_t>(entries.size()) >= count)
            stop_with_error("unexpected error, 'get_deflogs'");
        DeflogEntry e;
        e.node = static_cast<std::int32_t>(node);
        e.freedom = freedom;
        char name[40];
        std::snprintf(name, sizeof name, kFileFormats[freedom], static_cast<int>(e.node));
        make_logfiles_filename(e.path, job, lc, name, 0, run_context.data_version);
        entries.push_back(e);
        p = q;
    }
    return entries;
}

int write_logs(const char *job, const IncrementRecord &record, std::int32_t lc, std::int32_t mode)
{
    if (mode == 1) {
        if (run_context.deflogs_open)
            stop_with_error("unexpected error 1 in 'write_logs'");
        run_context.deflogs_open = 1;
        make_logfiles_dir(job);
        make_logfiles_loadcase_dir(job, lc);
        open_entries.clear();
        // every non-empty list is parsed, so that a list of no counted
        // entry ("r5") is refused rather than taken for no log
        if (!solver_options.deflog.empty())
            open_entries = get_deflogs(job, count_deflogs(), lc);
        for (const DeflogEntry &e : open_entries) {
            std::FILE *f = nullptr;
            // Truncates a log left by an earlier run. It is closed again before write_rows reopens
            // it for appending, so the header comes first. An entry listed twice shares one file,
            // which then gets each row twice.
            fileopen(f, e.path, "wb");
            std::fprintf(f, "Deflections Logfile for Lc %d, node %d, dof:%d (1=x,2=y,3=z,4=rx,5=ry,6=rz):\n\n",
                         static_cast<int>(lc), static_cast<int>(e.node), static_cast<int>(e.freedom));
            std::fprintf(f, "lambda\tdeflection\tstiffpar\tdet_d1\tdet_d2\tv_det\tlam_krit1\tlam_krit2\tlam_krit3\n");
            std::fclose(f);
        }
        write_rows(job, record, lc);
        return 0;
    }
    if (mode == 2) {
        if (!run_context.deflogs_open)
            stop_with_error("unexpected error 3 in 'write_logs'");
        write_rows(job, record, lc);
        return 0;
    }
    // Any mode other than 1 and 2 ends up here and closes the logs. No stream is open at this
    // point, so dropping the entries is enough.
    if (!run_context.deflogs_open)
        stop_with_error("unexpected error 2 in 'write_logs'");
    open_entries.clear();
    run_context.deflogs_open = 0;
    return 0;
}
