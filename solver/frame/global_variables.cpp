// solver/frame/global_variables.cpp — GLV readers and writers in the inline,
// version-2 and version-3 forms (the version-3 bodies are shared with the
// plug-in: common/model_files.cpp).  Each file form moves the 400 bytes of
// the table in one transfer and decodes into a local copy, so that a failed
// read never leaves a half-updated table behind.
#include "solver/frame/global_variables.h"

#include "common/bigendian.h"
#include "common/file_layer.h"
#include "common/file_names.h"
#include "solver/frame/memjob.h"
#include "solver/frame/messages.h"
#include "solver/frame/model_file_io.h"

#include <cstring>

namespace {
// The table's 100 entries take 4 bytes each in the file; the version-2 reader and writer size both
// their buffer and their transfer check with this.
constexpr std::int64_t kGlvBytes = 400;

std::int64_t *inline_block()
{
    if (!run_context.memjob)
        stop_with_error("memjob not defined");
    return run_context.memjob;
}

[[noreturn]] void stop_on_file(const char *what, const std::string &path, const char *routine)
{
    std::string text = std::string(what) + " '" + path + "'";
    stop_with_error_named(text.c_str(), routine);
}
} // namespace

// Only inline_job equal to 1 selects memjob, and it wins over the data version. Every version
// other than 2 falls through to the headed form, so version 4 would also give headed_v3.
StorageMode storage_mode(std::int32_t data_version)
{
    if (run_context.inline_job == 1)
        return StorageMode::inline_block;
    return data_version == 2 ? StorageMode::stream_v2 : StorageMode::headed_v3;
}

std::int32_t read_global_variables(const std::string &job, GLV &glv, std::int32_t data_version)
{
    switch (storage_mode(data_version)) {
    case StorageMode::inline_block: {
        const std::int64_t *block = inline_block();
        // Entries count from 1, so k - 1 turns them into offsets from the first GLV slot: entry 1
        // comes from slot 2, entry 100 from slot 101. Each 8-byte slot is narrowed to 32 bits.
        for (int k = 1; k <= 100; ++k)
            glv[k] = static_cast<std::int32_t>(block[memjob_slot::glv_first + k - 1]);
        return 0;
    }
    case StorageMode::stream_v2: {
        std::string path;
        make_input_filename(path, job, "GLV", data_version);
        std::FILE *f = nullptr;
        fileopen(f, path, "rb");
        StreamGuard guard(f);
        unsigned char raw[kGlvBytes];
        // -- a short file is a read error, never a partial table --
        if (std::fread(raw, 1, kGlvBytes, f) != static_cast<std::size_t>(kGlvBytes)) {
            guard.close();
            stop_on_file("Error reading file", path, "read_global_variables");
        }
        // Decoding starts only once all bytes have arrived, which keeps the caller's table intact
        // on a short file. Entry 100 comes from bytes 396 to 399.
        for (int k = 1; k <= 100; ++k)
            glv[k] = get_be_int32(raw + 4 * (k - 1));
        return 0;
    }
    case StorageMode::headed_v3:
        break;
    }
    return ReadGlobalVariables(job, data_version, glv);
}

std::int32_t write_global_variables(const std::string &job, const GLV &glv, std::int32_t data_version)
{
    switch (storage_mode(data_version)) {
    case StorageMode::inline_block: {
        std::int64_t *block = inline_block();
        // Widening keeps the sign, so a negative entry reads back unchanged.
        for (int k = 1; k <= 100; ++k)
            block[memjob_slot::glv_first + k - 1] = glv[k];
        return 0;
    }
    case StorageMode::stream_v2: {
        std::string path;
        make_input_filename(path, job, "GLV", data_version);
        std::FILE *f = nullptr;
        fileopen(f, path, "wb");
        StreamGuard guard(f);
        unsigned char raw[kGlvBytes];
        for (int k = 1; k <= 100; ++k)
            put_be_int32(raw + 4 * (k - 1), glv[k]);
        bool ok = std::fwrite(raw, 1, kGlvBytes, f) == static_cast<std::size_t>(kGlvBytes);
        // The guard must let go of the stream before the explicit close, or it could be closed
        // twice. The close result counts because buffered bytes may fail to reach the disk only
        // then; fclose stands left of && so that it runs even after a short write.
        guard.stream = nullptr;
        ok = (std::fclose(f) == 0) && ok;
        if (!ok)
            stop_on_file("Error writing file", path, "write_global_variables");
        return 0;
    }
    case StorageMode::headed_v3:
        break;
    }
    return WriteGlobalVariables(job, data_version, glv);
}

std::int32_t ReadGlobalVariables(const std::string &job, std::int32_t data_version, GLV &glv)
{
    // Passing glv.v selects the overload on the raw array; passing glv would call this function
    // again without end.
    if (ReadGlobalVariables(job, data_version, glv.v) != 0)
        stop_after_reported_failure("ReadGlobalVariables");
    return 0;
}

std::int32_t WriteGlobalVariables(const std::string &job, std::int32_t data_version, const GLV &glv)
{
    // As in the reader, glv.v reaches the raw-array overload, and its nonzero result ends the run
    // here.
    if (WriteGlobalVariables(job, data_version, glv.v) != 0)
        stop_after_reported_failure("WriteGlobalVariables");
    return 0;
}
