// solver/frame/tt_times.cpp — parse_tt_times and the file loading around it.
//
// Six meaningful lines at most are looked at, so the cost is the loading of
// the file; the line block is released on every path (also when the parse
// stops the run) by holding it in a unique_ptr.
#include "solver/frame/tt_times.h"

#include "common/file_layer.h"
#include "common/file_names.h"
#include "common/memory.h"
#include "common/strings.h"
#include "common/textfile.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"
#include "solver/frame/text_numbers.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {
using Line = TextPtr;

[[noreturn]] void tt_error(const char *text)
{
    stop_with_error_named(text, "read_tt_times");
}
} // namespace

TimeTableRecord parse_tt_times(const char *block, std::int64_t used)
{
    TimeTableRecord rec;
    const char *cursor = nullptr;
    std::int64_t offset = 0;
    get_next_text_line(block, used, &cursor, &offset, 0, 0);

    // -- lines 1 to 4: one number each --
    double *targets[4] = {&rec.time_step, &rec.output_interval, &rec.start_time, &rec.run_length};
    for (int i = 0; i < 4; ++i) {
        Line line(get_next_text_line(block, used, &cursor, &offset, 0, 1));
        double v = 1e20;
        // missing line, not a whole number, or above 1e19
        if (!line || !parse_whole_real(line.get(), &v) || v > 1e19)
            tt_error("Unexpected error in TT_TIMES");
        *targets[i] = v;
        // a step or interval of 0 or less never reaches the end time
        if (i == 0 && v <= 0.0)
            tt_error("time step in TT_TIMES must be greater than 0");
        if (i == 1 && v <= 0.0)
            tt_error("output interval in TT_TIMES must be greater than 0");
    }

    // -- lines 5 and 6: pre- and post-program --
    std::string *names[2] = {&rec.pre_program, &rec.post_program};
    const std::size_t limits[2] = {1000, 1006};
    for (int i = 0; i < 2; ++i) {
        Line line(get_next_text_line(block, used, &cursor, &offset, 0, 1));
        if (!line)
            tt_error("Unexpected error in TT_TIMES");
        if (std::strlen(line.get()) > limits[i])
            tt_error("program name too long in TT_TIMES");
        std::string name = line.get();
        std::string upper = name;
        to_upper(upper.data());
        *names[i] = upper == "NULL" ? std::string() : name;
    }
    return rec;
}

TimeTableRecord read_tt_times(const char *job, std::int32_t data_version)
{
    if (run_context.inline_job)
        tt_error("Inline job not possible");
    std::string path;
    make_input_filename(path, job, "TT_TIMES", data_version);
    std::FILE *f = nullptr;
    fileopen(f, path, "rb");
    if (!f)
        return TimeTableRecord{};   // only after a returning error routine
    std::int64_t used = 0;
    Line block(read_textfile_to_buffer(f, &used, 0));
    if (!block)
        return TimeTableRecord{};   // the loader closed the stream
    std::fclose(f);
    return parse_tt_times(block.get(), used);
}
