// solver/analyses/response_spectrum.h — the response-spectrum analysis
// (types 6001, 6002, 6011, 6012): the modes of the sparse factor turned
// into node-force load cases F = Gamma Sa M phi for the directions and
// spectra of DynRespInfo.txt, with the report DynRespData2.txt.  The static
// types solve those load cases; combining their results is the user's step.
//
// A run that adds load cases checks every line first (load case, mode, unit
// system, spectrum values), then writes the F<lc> files, then GLV and
// LoadIndices, then the report; a refused run leaves GLV, LoadIndices and
// every F file as they were.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "solver/frame/dynresp_info.h"
#include "solver/frame/run_context.h"

// The highest load case a DynRespInfo.txt line may name.
inline constexpr std::int32_t kResponseLoadCaseMax = 99999;

// kind 1 the eigen part only, 2 with the modal loads; start 1 builds,
// factorises and iterates, start 2 works from an earlier run (kind 1: its
// factor of an eigenvalue run and MASS; kind 2: its EIGVAL and VECTORS).
// Returns 0.
int ResponseSpectrum(const char *job, std::int32_t kind, std::int32_t start);

// The modal loads, the load-case bookkeeping and DynRespData2.txt.
int AddModalResponseLoads(const char *job, std::int32_t data_version);

// Sd: the spectrum at period T (m/s2), Sa = Sd x 1000, 100 or 1 by unit
// system (1, 5, 7 mm; 2, 4, 8 cm; 3, 6, 9 m).  Another unit system, no
// interval or a value above 1e19 stops with "unexpected error,
// 'GetAccelFromResponseSpectrum'".  Returns 0.
int GetAccelFromResponseSpectrum(const SpectrumBlock &spectrum, double period, std::int32_t unit_system, double *Sd,
                                 double *Sa);

// F_i = (Gamma Sa)(phi_i m_i) spread over the model nodes into F<lc>.
int write_modal_loads(const char *job, std::int32_t data_version, std::int32_t load_case, const double *phi,
                      const std::vector<double> &mass, std::int32_t n, const GLV &glv,
                      const std::vector<std::array<std::int32_t, 6>> &dofs, double gamma, double Sa);
