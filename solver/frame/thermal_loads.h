// solver/frame/thermal_loads.h — thermal load indices THLI, prescribed
// temperatures TPRESD, fluid temperatures TFLUID, nodal heat fluxes NFLUX
// and nodal masses NMASS.
//
// None of these has an inline form: the compact readers stop an inline run,
// and read_renum_fluid_temps reads its file in every run.  Compact lists are
// 1-based std::vector of count + 1 records; fluid temperatures come as
// 1-based doubles with 1e20 where no value is stored.  Node numbers of
// TPRESD, NFLUX and NMASS are checked against 1..GLV[1] (run_context.glv);
// TFLUID is checked against its own highest node number.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/frame/model_records.h"

// -- front ends --

std::vector<LoadIndices> read_thload_indices(const char *job, std::int32_t count, std::int32_t version);
std::vector<NodalMassRecord> read_compact_nodalmass(const char *job, std::int32_t &count, std::int32_t version);
std::vector<NodeScalarRecord> read_compact_prescribed_temps(const char *job, std::int32_t load_case,
                                                            std::int32_t &count, std::int32_t version);
// h + 1 doubles by input node number; h is the file's highest node number
// (version 3: the stored one, which must not lie above GLV[1]).
std::vector<double> read_fluid_temps(const char *job, std::int32_t load_case, std::int32_t &h, std::int32_t version);
std::vector<NodeScalarRecord> read_compact_nodal_flux(const char *job, std::int32_t load_case, std::int32_t &count,
                                                      std::int32_t version);
// n + 1 doubles by internal node number; records of nodes above n or with
// internal number <= 0 are skipped.
std::vector<double> read_renum_fluid_temps(const std::vector<std::int32_t> &table, std::int32_t n, const char *job,
                                           std::int32_t load_case, std::int32_t version);

// -- version-3 readers --

std::vector<LoadIndices> ReadThLoadIndices(const char *job, std::int32_t version, std::int32_t count);
std::vector<NodalMassRecord> ReadCompactNodalMass(const char *job, std::int32_t version, std::int32_t &count);
std::vector<NodeScalarRecord> ReadCompactPrescribedTemps(const char *job, std::int32_t version, std::int32_t load_case,
                                                         std::int32_t &count);
std::vector<double> ReadFluidTemps(const char *job, std::int32_t version, std::int32_t load_case, std::int32_t &h);
std::vector<NodeScalarRecord> ReadCompactNodalFlux(const char *job, std::int32_t version, std::int32_t load_case,
                                                   std::int32_t &count);
std::vector<double> ReadRenumFluidTemps(const char *job, std::int32_t version, std::int32_t load_case, std::int32_t n,
                                        const std::vector<std::int32_t> &table);
