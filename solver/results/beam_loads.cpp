// solver/results/beam_loads.cpp — find_beam_groups, find_beamloads,
// free_beamloads, sw_add, ll_add, find_lineload_faces and the fixed-end
// forces forces_2DBEAM and forces_3DBEAM.
//
// The body loads (self weight, centrifugal and rotational acceleration)
// are collected in one pass over the beam groups, each group read once;
// line loads go through the matching of the load assembly, so that both
// sides pick the same beam where several join the same two nodes.  The
// fixed-end forces are those of the load assembly's beam kernels
// (beam_span_loads.h) before their turn to global axes.
#include "solver/results/beam_loads.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "solver/frame/element_groups.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/frame/run_context.h"
#include "solver/frame/small_result_files.h"
#include "solver/loads/beam_releases.h"
#include "solver/loads/beam_span_loads.h"
#include "solver/loads/centrifugal_loads.h"
#include "solver/loads/line_load_assembly.h"
#include "solver/loads/line_loads.h"
#include "solver/loads/rotaccel_loads.h"

namespace {

constexpr int kMaterialValues = 6;   // E, nu, density, alpha and two more

// The local axes of a beam: plane ex = (c, s), ey = (-s, c); spatial from
// the orientation node.  Zero length and collinear nodes stop named routine.
struct BeamAxes {
    double L = 0.0;
    double ex[3] = {}, ey[3] = {}, ez[3] = {};
};

BeamAxes beam_axes(std::int32_t dimension, const double *x, const double *y, const double *z, const char *routine)
{
    BeamAxes a;
    if (dimension == 3) {
        beam_local_axes_3DBEAM(x, y, z, &a.L, a.ex, a.ey, a.ez, routine);
        return a;
    }
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    a.L = std::sqrt(dx * dx + dy * dy);
    if (a.L == 0.0) {   // job data: coincident end nodes
        char text[120];
        std::snprintf(text, sizeof text, "error in '%s': element with ZERO length", routine);
        stop_with_error(text);
    }
    a.ex[0] = dx / a.L;
    a.ex[1] = dy / a.L;
    a.ey[0] = -a.ex[1];
    a.ey[1] = a.ex[0];
    return a;
}

// Adds the global intensities q1 (node 1) and q2 (node 2) to the record
// in local components (plane: x', y'; spatial: x', y', z').
void add_local(BeamLoadRecord &r, const BeamAxes &a, std::int32_t dimension, const double *q1, const double *q2)
{
    const int n = dimension == 3 ? 3 : 2;
    auto dot = [n](const double *e, const double *q) {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            s += e[i] * q[i];
        return s;
    };
    r.v[0] += dot(a.ex, q1);
    r.v[1] += dot(a.ey, q1);
    r.v[3] += dot(a.ex, q2);
    r.v[4] += dot(a.ey, q2);
    if (dimension == 3) {
        r.v[2] += dot(a.ez, q1);
        r.v[5] += dot(a.ez, q2);
    }
}

const char *beam_type_of(std::int32_t dimension)
{
    return dimension == 2 ? "2DBEAM" : dimension == 3 ? "3DBEAM" : nullptr;
}

[[noreturn]] void stop_element(std::int32_t element, std::int32_t group, const std::string &what)
{
    char text[320];
    std::snprintf(text, sizeof text, "Element %d of group %d %s ('find_beamloads')", element, group, what.c_str());
    stop_with_error(text);
}

[[noreturn]] void stop_undefined_node(std::int32_t element, std::int32_t group, std::int32_t node)
{
    char text[160];
    std::snprintf(text, sizeof text, "Element %d of group %d refers to undefined node %d", element, group, node);
    stop_with_error(text);
}

// What the collection reads once per call.
struct BeamModel {
    std::int32_t dimension = 0, d = 0, nodes = 0;
    std::vector<double> coords;   // by input node, d per node
    const std::vector<std::int32_t> *rem = nullptr;
};

// x, y, z [1..n] of the beam's input nodes beam[1..n] after the node tests.
void beam_coordinates(const BeamModel &m, const std::int32_t *beam, int n, std::int32_t group, std::int32_t element,
                      double *x, double *y, double *z)
{
    for (int i = 1; i <= n; ++i) {
        const std::int32_t node = beam[i];
        // job data: a beam node must be a node of the model
        if (node < 1 || node > m.nodes || (*m.rem)[static_cast<std::size_t>(node)] < 1)
            stop_undefined_node(element, group, node);
        const double *c = m.coords.data() + static_cast<std::int64_t>(node - 1) * m.d + 1;
        for (int k = 0; k < m.d; ++k)
            if (c[k] >= 1e19)
                stop_element(element, group, "refers to node " + std::to_string(node) + " without coordinates");
        x[i] = c[0];
        y[i] = c[1];
        z[i] = m.d == 3 ? c[2] : 0.0;
    }
}

// The element's values from position IDX[number] on, with at least count
// values; a number below 1 stops with the routine's unexpected error.
const double *record_values(const std::vector<std::int32_t> &idx, const std::vector<double> &values,
                            std::int32_t number, int count, std::int32_t group, std::int32_t element,
                            const char *what)
{
    if (number < 1)
        stop_with_error("unexpected error in 'find_beamloads'");
    const std::int64_t nidx = idx.empty() ? 0 : static_cast<std::int64_t>(idx.size()) - 1;
    const std::int64_t pos = number <= nidx ? idx[static_cast<std::size_t>(number)] : -1;
    // job data: the record must be there with its values
    if (pos < 0 || pos + count > static_cast<std::int64_t>(values.size()))
        stop_element(element, group, what);
    return values.data() + pos;
}

BeamLoadRecord &record_of(BeamLoadTable &table, std::int32_t group, std::int32_t element, std::int32_t count)
{
    BeamLoadGroup &entry = table[static_cast<std::size_t>(group)];
    if (entry.empty())
        entry.resize(static_cast<std::size_t>(count) + 1);
    std::unique_ptr<BeamLoadRecord> &r = entry[static_cast<std::size_t>(element)];
    if (!r)
        r = std::make_unique<BeamLoadRecord>();
    return *r;
}

// The body loads of one load case: self weight g, centrifugal (omega, P0)
// and rotational acceleration (unit axis u, |alpha|, P0), each when set.
struct BodyLoads {
    bool sw = false, cf = false, ra = false;
    double g[3] = {0.0, 0.0, 0.0};
    double cf_values[6] = {};   // omega x, y, z, point x0, y0, z0
    double ra_point[3] = {}, ra_axis[3] = {}, ra_alpha = 0.0;
};

void add_body_loads(BeamLoadTable &force, const BodyLoads &loads, const BeamModel &m,
                    const std::vector<double> &MP, const std::vector<double> &GP,
                    const std::vector<std::int32_t> &IDX1, const std::vector<std::int32_t> &IDX2,
                    const std::vector<std::int32_t> &beam_groups, const char *job)
{
    const std::int32_t groups = run_context.glv[52];
    const bool spatial = m.dimension == 3;
    for (std::int32_t g = 1; g <= groups; ++g) {
        const std::int32_t count = beam_groups[static_cast<std::size_t>(g)];
        if (count <= 0)
            continue;
        GroupHeader header;
        const std::vector<ElementRow> rows = read_group(job, g, header, run_context.data_version);
        for (std::int32_t e = 1; e <= count && e < static_cast<std::int32_t>(rows.size()); ++e) {
            const ElementRow &row = rows[static_cast<std::size_t>(e)];
            const double *mp = record_values(IDX1, MP, row[1], kMaterialValues, g, e, "has no material values");
            const double *gp = record_values(IDX2, GP, row[2], spatial ? 6 : 3, g, e, "has no geometric values");
            const std::int32_t beam[4] = {0, row[3], row[5], spatial ? row[7] : 0};
            double x[4], y[4], z[4];
            beam_coordinates(m, beam, spatial ? 3 : 2, g, e, x, y, z);
            if (!loads.sw && mp[2] == 0.0)   // no density: the accelerations add nothing
                continue;
            BeamLoadRecord &r = record_of(force, g, e, count);
            const double rhoA = mp[2] * gp[0];
            if (loads.sw)
                sw_add(&r, x, y, z, gp[0], mp[2], loads.g[0], loads.g[1], loads.g[2], m.dimension);
            if (!(loads.cf || loads.ra) || mp[2] == 0.0)
                continue;
            // -- the intensities rho A a(X) at the two nodes --
            const BeamAxes axes = beam_axes(m.dimension, x, y, z, "find_beamloads");
            double q[2][3] = {};
            if (loads.cf) {
                const double *w = loads.cf_values;
                for (int i = 0; i < 2; ++i) {
                    if (spatial)
                        centrifugal_accel_3D(w + 3, w, x[i + 1], y[i + 1], z[i + 1], q[i]);
                    else
                        centrifugal_accel_2D(w[3], w[4], w[2], x[i + 1], y[i + 1], &q[i][0], &q[i][1]);
                    for (double &c : q[i])
                        c *= rhoA;
                }
                add_local(r, axes, m.dimension, q[0], q[1]);
            }
            if (loads.ra) {
                for (int i = 0; i < 2; ++i) {
                    if (spatial)
                        tangential_accel_3D(loads.ra_point, loads.ra_axis, loads.ra_alpha, x[i + 1], y[i + 1],
                                            z[i + 1], &q[i][0], &q[i][1], &q[i][2]);
                    else
                        tangential_accel_2D(loads.ra_point[0], loads.ra_point[1], loads.ra_axis[2] * loads.ra_alpha,
                                            x[i + 1], y[i + 1], &q[i][0], &q[i][1]);
                    for (double &c : q[i])
                        c *= rhoA;
                }
                add_local(r, axes, m.dimension, q[0], q[1]);
            }
        }
    }
}

void add_line_loads(BeamLoadTable &force, BeamLoadTable &moment, std::int32_t lc, const BeamModel &m,
                    const std::vector<std::int32_t> &beam_groups, const char *job)
{
    std::int32_t count = 0;
    const std::vector<FaceLoadRecord> records = read_lineloads(job, lc, count, run_context.data_version);
    if (count <= 0)
        return;
    std::vector<LineLoadFace> faces(static_cast<std::size_t>(count) + 1);
    find_lineload_faces(job, faces.data(), count, records.data());
    const std::vector<std::int32_t> &rem = *m.rem;
    for (std::int32_t k = 1; k <= count; ++k) {
        const FaceLoadRecord &rec = records[static_cast<std::size_t>(k)];
        char word[16];
        lineload_typename(rec.face_kind, word);
        const int N = linelnumnodes(word);
        const int G = word[1] == 'L' ? N - 1 : N;
        char line[200];
        // -- the face's nodes --
        bool valid = true;
        for (int i = 0; i < N; ++i)
            valid = valid && rec.node[i] >= 1 && rec.node[i] <= m.nodes;
        if (!valid) {
            std::snprintf(line, sizeof line, "%s%ld%s%ld%s\n", "Line load face ", static_cast<long>(k),
                          " load case ", static_cast<long>(lc), " not valid, this face ignored !!");
            print_message(line);
            continue;
        }
        std::int32_t inactive = 0;
        for (int i = 0; i < G && inactive == 0; ++i)
            if (rem[static_cast<std::size_t>(rec.node[i])] == 0)
                inactive = rec.node[i];
        if (inactive != 0) {
            std::snprintf(line, sizeof line, "%s%ld%s%ld%s%ld%s\n", "Node ", static_cast<long>(inactive),
                          " of line load face ", static_cast<long>(k), " load case ", static_cast<long>(lc),
                          " not active, this face ignored !!");
            print_message(line);
            continue;
        }
        if (G < N) {
            const std::int32_t ref = rec.node[N - 1];
            const double *c = m.coords.data() + static_cast<std::int64_t>(ref - 1) * m.d + 1;
            bool defined = true;
            for (int i = 0; i < m.d; ++i)
                defined = defined && c[i] < 1e19;
            if (!defined) {
                std::snprintf(line, sizeof line, "%s%ld%s%ld%s%ld%s\n", "Node ", static_cast<long>(ref),
                              " of line load face ", static_cast<long>(k), " load case ", static_cast<long>(lc),
                              " not defined, this face ignored !!");
                print_message(line);
                continue;
            }
        }
        // -- its beam --
        const LineLoadFace &f = faces[static_cast<std::size_t>(k)];
        if (f.group == 0)
            continue;
        const bool is_moment = rec.face_kind > 11;
        BeamLoadRecord &r = record_of(is_moment ? moment : force, f.group, f.element,
                                      beam_groups[static_cast<std::size_t>(f.group)]);
        const std::int32_t beam[4] = {0, f.node1, f.node2, f.orientation};
        const std::int32_t face[4] = {0, rec.node[0], rec.node[1], N >= 3 ? rec.node[2] : 0};
        double bx[4] = {}, by[4] = {}, bz[4] = {}, fx[4] = {}, fy[4] = {}, fz[4] = {};
        beam_coordinates(m, beam, m.dimension == 3 ? 3 : 2, f.group, f.element, bx, by, bz);
        for (int i = 1; i <= N && i <= 3; ++i) {
            const double *c = m.coords.data() + static_cast<std::int64_t>(face[i] - 1) * m.d + 1;
            fx[i] = c[0];
            fy[i] = c[1];
            fz[i] = m.d == 3 ? c[2] : 0.0;
        }
        ll_add(is_moment ? nullptr : &r, is_moment ? &r : nullptr, beam, face, m.dimension, rec.face_kind,
               rec.value, bx, by, bz, fx, fy, fz);
    }
}

bool in_list(std::int32_t kind, std::initializer_list<std::int32_t> list)
{
    for (std::int32_t k : list)
        if (k == kind)
            return true;
    return false;
}

} // namespace

void find_beam_groups(std::vector<std::int32_t> &table, const char *job)
{
    const std::int32_t groups = run_context.glv[52];
    const char *beam = beam_type_of(run_context.glv[24]);
    table.assign(1, 0);
    for (std::int32_t g = 1; g <= groups; ++g) {
        std::int32_t count = 0;
        std::string type;
        read_element_type(job, g, count, type, run_context.data_version);
        const bool qualifies = beam && type == beam && count > 0;
        table.push_back(qualifies ? count : 0);
        if (qualifies)
            table[0] = 1;
    }
}

int find_beamloads(BeamLoadTable &force, BeamLoadTable &moment, std::int32_t lc, const LoadIndices &li,
                   const std::vector<double> &MP, const std::vector<double> &GP, const std::vector<std::int32_t> &IDX1,
                   const std::vector<std::int32_t> &IDX2, const std::vector<std::int32_t> &beam_groups,
                   const char *job, const std::vector<std::int32_t> &REM, std::int32_t mode)
{
    // -- 1. empty tables --
    const GLV &glv = run_context.glv;
    const std::size_t entries = static_cast<std::size_t>(glv[52] > 0 ? glv[52] : 0) + 1;
    force.clear();
    moment.clear();
    force.resize(entries);
    moment.resize(entries);

    // -- 2. beams of the model's beam type only; linear and second-order runs --
    if (glv[24] == 1 || beam_groups.empty() || beam_groups[0] == 0)
        return 0;
    if (mode != 1 && mode != 2)
        stop_with_error("find_beamloads not possible at moment for nonlinear analysis");
    const std::int32_t version = run_context.data_version;
    BodyLoads body;
    body.sw = li.flag[3] != 0;
    body.cf = li.flag[2] != 0;
    body.ra = li.flag[9] != 0;
    const bool line = li.flag[5] != 0;
    if (!body.sw && !body.cf && !body.ra && !line)
        return 0;

    // -- 3. model coordinates by input node --
    BeamModel m;
    m.dimension = glv[24];
    m.d = m.dimension == 3 ? 3 : 2;
    m.nodes = glv[1];
    m.coords = read_orig_coors(m.nodes, m.d, job, version);
    m.rem = &REM;
    if (static_cast<std::int64_t>(REM.size()) < static_cast<std::int64_t>(m.nodes) + 1)
        stop_with_error("unexpected error in 'find_beamloads'");   // rule: REM covers every node

    // -- 4. self weight, centrifugal and rotational-acceleration loads --
    if (body.sw)
        read_selfweight(job, lc, m.dimension, body.g, version);
    if (body.cf)
        read_centrifugal(job, lc, body.cf_values, version);
    if (body.ra) {
        double ra[6];
        ReadRotAccel(job, version, lc, ra);
        const double alpha = std::sqrt(ra[0] * ra[0] + ra[1] * ra[1] + ra[2] * ra[2]);
        body.ra = alpha >= 1e-6;   // a negligible acceleration, as in the load assembly
        for (int i = 0; i < 3 && body.ra; ++i) {
            body.ra_axis[i] = ra[i] / alpha;
            body.ra_point[i] = ra[3 + i];
        }
        body.ra_alpha = alpha;
    }
    if (body.sw || body.cf || body.ra)
        add_body_loads(force, body, m, MP, GP, IDX1, IDX2, beam_groups, job);

    // -- 5. line loads --
    if (line)
        add_line_loads(force, moment, lc, m, beam_groups, job);
    return 0;
}

void free_beamloads(BeamLoadTable &force, BeamLoadTable &moment, const std::vector<std::int32_t> &)
{
    for (BeamLoadGroup &g : force)
        g.clear();
    for (BeamLoadGroup &g : moment)
        g.clear();
}

BeamLoadRecord *sw_add(BeamLoadRecord *record, const double *x, const double *y, const double *z, double A,
                       double density, double gx, double gy, double gz, std::int32_t dimension)
{
    if (dimension != 2 && dimension != 3)
        return record;
    const BeamAxes axes = beam_axes(dimension, x, y, z, "sw_add");
    const double w = density * A;
    const double q[3] = {w * gx, w * gy, dimension == 3 ? w * gz : 0.0};
    add_local(*record, axes, dimension, q, q);
    return record;
}

BeamLoadRecord *ll_add(BeamLoadRecord *force, BeamLoadRecord *moment, const std::int32_t *beam,
                       const std::int32_t *face, std::int32_t dimension, std::int32_t kind, const double *q,
                       const double *bx, const double *by, const double *bz, const double *fx, const double *fy,
                       const double *fz)
{
    // -- the kinds the load assembly takes for the beam type --
    const bool plane = dimension == 2;
    if (plane ? !in_list(kind, {1, 2, 3, 4, 9, 10, 14, 17}) : !(dimension == 3 && kind >= 3 && kind <= 17))
        stop_with_error("Invalid line load face found");
    BeamLoadRecord *r = (plane ? kind == 14 || kind == 17 : kind > 11) ? moment : force;
    if (!r)   // rule: the caller hands the record of the load's sort
        stop_with_error("unexpected error in 'll_add'");

    // -- global components at the beam's nodes --
    double c1[3] = {0.0, 0.0, 0.0}, c2[3] = {0.0, 0.0, 0.0};
    if (plane)
        load_2D_components(face, beam, q, fx, fy, c1, c2, kind);
    else
        load_3D_components(face, beam, q, fx, fy, fz, c1, c2, kind);
    const BeamAxes axes = beam_axes(dimension, bx, by, bz, "ll_add");
    if (plane && r == moment) {   // a moment about z: unchanged
        r->v[2] += c1[0];
        r->v[5] += c2[0];
        return r;
    }
    add_local(*r, axes, dimension, c1, c2);
    return r;
}

void find_lineload_faces(const char *job, LineLoadFace *faces, std::int32_t count, const FaceLoadRecord *records)
{
    std::vector<BeamMatch> matches(static_cast<std::size_t>(count > 0 ? count : 0) + 1);
    match_lineloads_to_beams(records, job, matches.data(), count);
    for (std::int32_t k = 1; k <= count; ++k) {
        const BeamMatch &b = matches[static_cast<std::size_t>(k)];
        faces[k] = LineLoadFace{b.node1, b.node2, b.orientation, b.group, b.element};
    }
}

void forces_2DBEAM(double *out, const double *x, const double *y, double E, double nu, double A, double I, double k,
                   int release1, int release2, const double *f1, const double *f2, const double *m1,
                   const double *m2)
{
    for (int i = 1; i <= 6; ++i)
        out[i] = 0.0;
    const double dx = x[2] - x[1], dy = y[2] - y[1];
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L == 0.0)   // job data: coincident end nodes
        stop_with_error("error in 'forces_2DBEAM': element with ZERO length");
    const double s = beam_shear_parameter(nu, I, A, k);
    if (f1 && f2) {
        linear_axial_end_forces(L, f1[0], f2[0], &out[1], &out[4]);
        linear_bending_end_forces(L, f1[1], f2[1], s, &out[2], &out[3], &out[5], &out[6]);
    }
    if (m1 && m2) {
        double V1, M1, V2, M2;
        linear_moment_end_forces(L, m1[2], m2[2], s, &V1, &M1, &V2, &M2);
        out[2] += V1;
        out[3] += M1;
        out[5] += V2;
        out[6] += M2;
    }
    release_end_forces_2DBEAM(out, L, E, nu, A, I, k, release1, release2);
}

void forces_3DBEAM(double *out, const double *x, const double *y, const double *z, double E, double nu,
                   double A, double Iz, double Iy, double It, double ky, double kz, int release1, int release2,
                   const double *f1, const double *f2, const double *m1, const double *m2, int group, int element,
                   const base_stress_table *base_stresses)
{
    for (int i = 1; i <= 12; ++i)
        out[i] = 0.0;
    double L, ex[3], ey[3], ez[3];
    beam_local_axes_3DBEAM(x, y, z, &L, ex, ey, ez, "forces_3DBEAM");
    const double sy = beam_shear_parameter(nu, Iz, A, ky);
    const double sz = beam_shear_parameter(nu, Iy, A, kz);
    double V1, M1, V2, M2;
    if (f1 && f2) {
        // -- axial; along y' (moments about z'); along z' (moments about y', other sign) --
        linear_axial_end_forces(L, f1[0], f2[0], &out[1], &out[7]);
        linear_bending_end_forces(L, f1[1], f2[1], sy, &V1, &M1, &V2, &M2);
        out[2] += V1;
        out[6] += M1;
        out[8] += V2;
        out[12] += M2;
        linear_bending_end_forces(L, f1[2], f2[2], sz, &V1, &M1, &V2, &M2);
        out[3] += V1;
        out[5] -= M1;
        out[9] += V2;
        out[11] -= M2;
    }
    if (m1 && m2) {
        // -- torsion; about y' (transverse forces of the other sign); about z' --
        double T1, T2;
        linear_axial_end_forces(L, m1[0], m2[0], &T1, &T2);
        out[4] += T1;
        out[10] += T2;
        linear_moment_end_forces(L, m1[1], m2[1], sz, &V1, &M1, &V2, &M2);
        out[3] -= V1;
        out[5] += M1;
        out[9] -= V2;
        out[11] += M2;
        linear_moment_end_forces(L, m1[2], m2[2], sy, &V1, &M1, &V2, &M2);
        out[2] += V1;
        out[6] += M1;
        out[8] += V2;
        out[12] += M2;
    }
    release_end_forces_3DBEAM(out, x, y, z, L, E, nu, A, Iz, Iy, It, ky, kz, release1, release2, group, element,
                              base_stresses);
}
