// tests/analyses/sparse_modes_models.h — spring-mass jobs with closed-form
// modes for the runs on the sparse factor and the response spectrum, and
// readers of what those runs leave (big-endian vector sets, MASS, F and
// MIF files, DynRespData reports).
//
// A spring chain: node 1 the held base, nodes 2 .. N + 1 along x, each
// joined to the one before by a 3DSPTRAN of constant k and carrying a nodal
// mass of 1 t (N-mm); uy and uz of every mass node rest on springs of 100 k
// to held ground nodes, so that their frequencies lie far above the chain's
// in every unit system (a held freedom without stiffness would get the
// absolute penalty).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "analyses/eigen_models.h"
#include "analyses/eigen_results.h"
#include "common/bigendian.h"
#include "common/little_endian.h"

namespace sparse_modes {

using namespace eigen_models;
using namespace eigen_results;

inline StaticJob spring_chain_job(int masses, double k, std::int32_t p, std::int32_t units = 1)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 3;
    m.idx1 = {KeywordEntry{}};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DSPTRAN", "SPRING", 0), frame_keyword("3DSPTRAN", "LATERAL", 17)};
    m.gp.assign(34, 0.0);
    m.gp[1] = k;
    m.gp[18] = 100.0 * k;
    const int chain = masses + 1;
    m.coords.assign(static_cast<std::size_t>(chain + 2 * masses) + 1, NodeTriple{0.0, 0.0, 0.0});
    ModelGroup g;
    g.eltype = "3DSPTRAN";
    g.values_per_element = 4;
    g.layout = 2001;
    m.sup = {SuppressionRecord{}, support(1, {0, 1, 2})};
    m.nmass = {NodalMassRecord{}};
    for (int i = 1; i <= masses + 1; ++i) {
        m.coords[static_cast<std::size_t>(i)] = {100.0 * (i - 1), 0.0, 0.0};
        if (i == 1)
            continue;
        g.elements.push_back({0, 1, i - 1, i});
        const int gy = chain + 2 * (i - 1) - 1, gz = gy + 1;
        m.coords[static_cast<std::size_t>(gy)] = {100.0 * (i - 1), 100.0, 0.0};
        m.coords[static_cast<std::size_t>(gz)] = {100.0 * (i - 1), 0.0, 100.0};
        g.elements.push_back({0, 2, i, gy});
        g.elements.push_back({0, 2, i, gz});
        m.sup.push_back(support(gy, {0, 1, 2}));
        m.sup.push_back(support(gz, {0, 1, 2}));
        m.nmass.push_back(NodalMassRecord{i, 1.0, {0.0, 0.0, 0.0}});
    }
    m.groups = {g};
    j.glv = dynamic_glv(m, p);
    j.glv[20] = units;
    j.glv[24] = 3;
    return j;
}

// The n big-endian float64 of a headerless file, 0-based.
inline std::vector<double> be_doubles(const std::string &path)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    std::vector<double> v(b.size() / 8);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = get_be_double(b.data() + 8 * i);
    return v;
}

// Node -> six values of a node-force file (F<lc>, MIF<k>: header, count,
// highest node, records of node and six little-endian float64).
inline std::map<int, std::array<double, 6>> node_forces(const std::string &path)
{
    std::map<int, std::array<double, 6>> out;
    const std::vector<unsigned char> b = read_file_bytes(path);
    if (b.size() < 31)
        return out;
    const int count = get_le_int32(b.data() + 23);
    for (int r = 0; r < count; ++r) {
        const std::size_t at = 31 + 52 * static_cast<std::size_t>(r);
        if (b.size() < at + 52)
            break;
        std::array<double, 6> v{};
        for (int f = 0; f < 6; ++f)
            v[static_cast<std::size_t>(f)] = get_le_double(b.data() + at + 4 + 8 * static_cast<std::size_t>(f));
        out[get_le_int32(b.data() + at)] = v;
    }
    return out;
}

// The tab-separated fields of the first report line that starts with
// prefix, from the text position from on.
inline std::vector<std::string> report_row(const std::string &text, const std::string &prefix, std::size_t from = 0)
{
    std::size_t at = text.find("\n" + prefix, from);
    if (at == std::string::npos)
        return {};
    ++at;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    std::vector<std::string> fields;
    std::size_t s = 0;
    for (std::size_t e; (e = line.find('\t', s)) != std::string::npos; s = e + 1)
        fields.push_back(line.substr(s, e - s));
    fields.push_back(line.substr(s));
    return fields;
}

// DynRespInfo.txt with directions (one line each), one spectrum for every
// direction and the load-case lines.
inline std::string dynresp_text(const std::vector<std::string> &directions, const std::string &spectrum_values,
                                const std::vector<std::string> &lines)
{
    std::string t;
    for (int d = 1; d <= 3; ++d)
        t += "RICHTUNG" + std::to_string(d) + " = " +
             (d <= static_cast<int>(directions.size()) ? directions[static_cast<std::size_t>(d - 1)] : "") + "\n";
    int count = 0;
    for (char c : spectrum_values)
        count += c == '\n';
    for (int d = 1; d <= 3; ++d) {
        const std::string n = std::to_string(d);
        t += "SPEKTRUM_R" + n + "_NAME=Spektrum " + n + "\nSPEKTRUM_R" + n + "_TYP=1\nSPEKTRUM_R" + n +
             "_NUMWERTE=" + std::to_string(count) + "\n" + spectrum_values;
    }
    for (const std::string &l : lines)
        t += l + "\n";
    return t + "END_L\n";
}

} // namespace sparse_modes
