// solver/equations/stiffness_partitions.h — the flat skyline stiffness array
// laid out over one or several partition files.
//
// Every reader and writer of the skyline array addresses it by its flat
// index (0-based, m doubles) through stiff_write / stiff_read, which split
// each access over the files of the partition table (run_context): the
// first file is GLOBAL_K of the stiff folder (thstiff for conduction), the
// others are named by STFPART of the input folder (option "-sp").  The
// layout is recorded in PARTINFO, big-endian: int32 count, per entry a
// counted string (the path), then int32 size_mb, bytes, doubles, first,
// last.  The nonlinear part of a large-deformation set-up, GLOBAL_KNL,
// always lives in one file.  Values are stored big-endian.
// An empty table (the state at the start of a run) stands for one file; an
// inline job reads and writes its memjob array (slot 186) instead.
#pragma once

#include "solver/equations/skyline_store.h"

#include <cstdint>
#include <cstdio>

// One MB of doubles.
inline constexpr std::int64_t kDoublesPerMB = 131072;

// Lays out the GLOBAL_K table for m doubles; kind 1 stiff folder, any other
// value thstiff.  Without "-sp" one file of at most 2000 MB ("global
// stiffness matrix is too large for 1 file, use partitioning").  With "-sp"
// the STFPART lines, reported on the message output, and PARTINFO written.
void set_stiff_partitioning(const char *job, std::int64_t m, int kind);

// The single-file GLOBAL_KNL table ("-sp" stops with "stiffness partitioning
// for nonlinear analysis not supported").
void set_stiff_partitioning_nl(const char *job, std::int64_t m, int kind);

// The GLOBAL_K table of an earlier run: from PARTINFO (partitioning on,
// entry 0 renamed to the job's current GLOBAL_K), else the single file
// sized from KCOLS.
void read_partition_info(const char *job, int kind);

// Pre-sizes every file of the table in use (GLOBAL_KNL when setup_part is 2)
// with zeros and opens the first with "r+b".  Inline job: nullptr.
std::FILE *open_new_stiffness_file();

// buffer[start .. start + count - 1] to / from flat indices flat ..
// flat + count - 1 of GLOBAL_K, over the partition files.
void stiff_write(std::FILE *stream, std::int64_t flat, std::int64_t count, const double *buffer, std::int64_t start);
void stiff_read(std::FILE *stream, std::int64_t flat, std::int64_t count, double *buffer, std::int64_t start);

// The same over the GLOBAL_KNL table.
void stiff_write_nl(std::FILE *stream, std::int64_t flat, std::int64_t count, const double *buffer,
                    std::int64_t start);
void stiff_read_nl(std::FILE *stream, std::int64_t flat, std::int64_t count, double *buffer, std::int64_t start);

// The skyline array of the job through the partition table: a SkylineStore
// whose blocks move with stiff_read / stiff_write from the first partition
// file on.
struct PartitionSkylineStore final : SkylineStore {
    std::FILE *stream;   // first partition file; not owned
    explicit PartitionSkylineStore(std::FILE *s) : stream(s) {}
    void read(std::int64_t flat, std::int64_t count, double *buffer) override
    {
        stiff_read(stream, flat, count, buffer, 0);
    }
    void write(std::int64_t flat, std::int64_t count, const double *buffer) override
    {
        stiff_write(stream, flat, count, buffer, 0);
    }
};
