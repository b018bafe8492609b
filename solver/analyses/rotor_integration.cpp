// solver/analyses/rotor_integration.cpp — type 5001: set-up, time loop,
// forces, contacts, stop springs, support sums and the text files.
#include "solver/analyses/rotor_integration.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/file_layer.h"
#include "common/fd_transfer.h"
#include "common/file_names.h"
#include "common/little_endian.h"
#include "common/memory.h"
#include "platform/console_io.h"
#include "platform/steady_clock.h"
#include "solver/analyses/rotor_matvec.h"
#include "solver/elements/mass_setup.h"
#include "solver/equations/bandwidth_optimisation.h"
#include "solver/equations/compact_matrix.h"
#include "solver/equations/freedom_tables.h"
#include "solver/equations/skyline_solution.h"
#include "solver/equations/sparse_cholesky_setup.h"
#include "solver/equations/spectral_shift.h"
#include "solver/frame/element_groups.h"
#include "solver/frame/global_variables.h"
#include "solver/frame/job_folders.h"
#include "solver/frame/load_cases.h"
#include "solver/frame/messages.h"
#include "solver/frame/node_coordinates.h"
#include "solver/loads/load_assembly.h"
#include "solver/results/deflections.h"
#include "solver/results/stress_recovery.h"

namespace {

// The float64 constants of the scheme.
constexpr double kDt = 5e-6;
// The three reciprocals are written out for kDt = 5e-6, where dt^2 is 2.5e-11 and 1 / dt^2 about
// 4e10. A new step size has to be carried into all of them, into kPhiStep and into the 5e-6 passed
// to central_difference_acceleration.
constexpr double kInvDt2 = 39999999999.99999;     // 1 / dt^2
constexpr double kInv2Dt = 99999.99999999999;     // 1 / (2 dt)
constexpr double kTwoInvDt2 = 79999999999.99998;  // 2 / dt^2
constexpr double kPiBy30 = 0.10471975511965977;
// The angle turned in one step: 720 * pi / 30 = 75.398 rad/s, times 5e-6 s. It has to change
// together with kRpm, because the force amplitude is taken from kRpm and the angle from here.
constexpr double kPhiStep = 0.0003769911184307752;   // omega dt
constexpr double kTwoPi = 6.283185307179586;
constexpr double kRpm = 720.0;
constexpr double kUnbalance = 29.8112;
// Factors of a damping proportional to the mass. The strong one settles the model under its static
// loads, the normal one holds from t = 0 on.
constexpr double kAlphaStrong = 15.7;
constexpr double kAlphaNormal = 5.0;
// The run from -1.5 to 1.0 s takes about 500000 steps of 5e-6 s; a row is due every 200 steps and
// a stored state every 500.
constexpr double kStartTime = -1.5;
constexpr double kEndTime = 1.0;
constexpr double kFirstStoreTime = 0.5;
constexpr double kPrintStep = 0.001;
constexpr double kStoreStep = 0.0025;
// Time is summed step by step and carries rounding, so due times are met within a tolerance. It is
// a little more than half a step: the window of 6e-6 is wider than the step of 5e-6, so no due
// time can fall between two steps.
constexpr double kTimeMatch = 3e-6;
constexpr double kClearance = 20.0;

// The order is the column order of Auslenkungen.txt; the head and the rows both walk this list, so
// they stay in step when it is changed. Its length also stands in displacement_output_nodes and in
// write_displacement_head.
const std::int32_t kDisplacementNodes[26] = {1,   1001, 2001, 3001, 39,   2039, 19,   1019, 57,
                                             160, 1160, 2160, 3160, 609,  2609, 511,  1511, 3466,
                                             3032, 3028, 767, 2767, 4101, 4102, 4103, 4104};
const std::int32_t kDiverseNodes[4] = {1003, 3003, 1003, 3003};
const std::int32_t kAccelerationNodes[4] = {498, 1498, 3498, 2498};
const std::int32_t kConsoleNodes[4] = {1, 1001, 2001, 3001};
const std::int32_t kUnbalanceNodes[4] = {1957, 1963, 3957, 3963};
const std::int32_t kSupportGroups[4] = {73, 148, 223, 298};
const char *const kContactLabels[8] = {"Qk5_v8r", "Qk5_v9r", "Qk6_v5", "Qk6_v6",
                                       "Qk6_v7",  "Qk6_v8",  "Qk6_v9", "Qk6_v10"};

// A text file of the results folder, created anew; closed on every way out.
struct TextFile {
    // The object owns the stream, which is why copying is deleted: two copies would close the same
    // stream twice.
    std::FILE *stream = nullptr;
    TextFile() = default;
    TextFile(const TextFile &) = delete;
    TextFile &operator=(const TextFile &) = delete;
    ~TextFile() { close(); }
    void close()
    {
        if (stream)
            std::fclose(stream);
        stream = nullptr;
    }
    // An already open stream is not closed here, so each object is opened once. put, value and
    // end_row need that open to have happened.
    void open(const char *job, const char *name)
    {
        std::string path;
        make_nocheck_result_filename(path, job, name, run_context.data_version);
        fileopen(stream, path, "w");
    }
    void put(const std::string &text) { std::fputs(text.c_str(), stream); }
    // The tab comes before the number, so a row starts with put for the time and then takes any
    // number of values without a trailing tab. The 1 asks for a decimal comma.
    void value(double v)
    {
        std::string text;
        make_format1(v, text, 1);
        std::fputc('\t', stream);
        std::fputs(text.c_str(), stream);
    }
    // The flush hands each finished row to the system at once, so the rows so far can be read
    // during a long run and survive an abort.
    void end_row()
    {
        std::fputc('\n', stream);
        std::fflush(stream);
    }
};

// The arguments are long to match %ld in the formats. A format may use fewer than three, since
// printf ignores surplus arguments; the result is cut at 119 characters.
std::string format_text(const char *format, long a, long b = 0, long c = 0)
{
    char text[120];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The heads of the two files of rows.
void write_displacement_head(TextFile &file)
{
    file.put("Zeit\t");
    for (int k = 0; k < 26; ++k) {
        const long node = kDisplacementNodes[k];
        if (k > 0)
            file.put("\t");
        file.put(format_text("fx%ld\tfy%ld\tfz%ld", node, node, node));
    }
    // Nine columns follow the node columns. The time loop fills SumK1 and Fmax1 and writes 0 in
    // the other seven, so a column added or removed here needs the same change there.
    file.put("\tSumK1\tSumK2\tFmax1\tFx53\tFx2053\tFy97\tFy2097\tFy1097\tFy3097\n");
    std::fflush(file.stream);
}

void write_diverse_head(TextFile &file)
{
    // The rows must keep this order: 6 pairs of measure and force for the stop springs, 4 x 3
    // support sums, 4 x 3 displacements and 4 accelerations, 40 values after the time.
    file.put("Zeit\t");
    for (long s = 1; s <= 6; ++s) {
        if (s > 1)
            file.put("\t");
        file.put(format_text("s_A%ld\tF_A%ld", s, s));
    }
    for (long g = 1; g <= 4; ++g)
        file.put("\t" + format_text("sumFx%ld\tsumFy%ld\tsumFz%ld", g, g, g));
    for (const std::int32_t node : kDiverseNodes)
        file.put("\t" + format_text("fx%ld\tfy%ld\tfz%ld", node, node, node));
    for (const std::int32_t node : kAccelerationNodes)
        file.put("\t" + format_text("az%ld", node));
    file.put("\n");
    std::fflush(file.stream);
}

// The node tables of the equation lookups (read once for the run).
struct NodeTables {
    std::int32_t nodes = 0;
    std::unique_ptr<FreelistEntry[], PrivateBlockFree> freelist;
    std::vector<std::int32_t> renumbered;

    // Takes a node in its original numbering and a freedom counted from 1, as the input and the
    // node lists of this file give them; 1, 2 and 3 are x, y and z.
    std::int32_t equation(std::int32_t node, std::int32_t freedom) const
    {
        return dof_from_orig_node(node, freedom, freelist.get(), renumbered.data(), nodes);
    }
};

// F0: slot load_case - 1 of LOADS, in the byte order its writer used.
void read_static_loads(const char *job, std::int32_t load_case, std::int32_t n, std::vector<double> &F0)
{
    HandleGuard loads(open_loads_file(job));
    // The offset counts doubles, not bytes, and is widened to 64 bits before the multiplication so
    // that large models do not overflow. Load case 3 with n = 1000 starts at double 2000, which is
    // byte 16000 in the seek below.
    const std::int64_t offset = static_cast<std::int64_t>(load_case - 1) * n;
    if (!loads_file_little_endian(1)) {
        handle_readpart(loads.fd, offset, n, F0.data());
        return;
    }
    // For a little-endian file the bytes are fetched raw and each double is assembled singly; the
    // other branch leaves reading and conversion to handle_readpart. Either way the whole slot
    // must be there, a short read stops.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(n) * 8);
    if (handle_seek(loads.fd, offset * 8, SEEK_SET) != offset * 8)
        stop_with_error_named("unexpected error 2", "handle_readpart");
    if (handle_read_bytes(loads.fd, bytes.data(), static_cast<std::int64_t>(bytes.size())) !=
        static_cast<std::int64_t>(bytes.size()))
        stop_with_error_named("data read error 3", "handle_readpart");
    for (std::int32_t i = 1; i <= n; ++i)
        F0[static_cast<std::size_t>(i)] = get_le_double(bytes.data() + 8 * static_cast<std::size_t>(i - 1));
}

// Stops with the list of the equations whose mass is exactly 0.
void check_zero_masses(const std::vector<double> &mass, std::int32_t n, const NodeTables &tables)
{
    // A zero mass would make the coefficient A zero, and the step divides by A. The zeros are
    // counted first so that a good model prints nothing, and all of them are listed before the
    // stop. Only an exact 0 is caught, a tiny mass passes.
    long zeros = 0;
    for (std::int32_t i = 1; i <= n; ++i)
        zeros += mass[static_cast<std::size_t>(i)] == 0.0;
    if (zeros == 0)
        return;
    print_message("\n");
    for (std::int32_t i = 1; i <= n; ++i) {
        if (mass[static_cast<std::size_t>(i)] != 0.0)
            continue;
        std::int32_t node = 0, count = 0, position = 0;
        orig_node_from_dof(i, tables.freelist.get(), tables.renumbered.data(), tables.nodes, &node, &count, &position);
        print_messagef("Zero Mass diagonal at dof %ld  (freedom %ld/%ld of node %ld)\n", static_cast<long>(i),
                       static_cast<long>(position), static_cast<long>(count), static_cast<long>(node));
    }
    print_messagef("\nZero Mass diagonal values found for %d dof(s)\n\n", static_cast<int>(zeros));
    stop_with_error("errors found");
}

// Central differences put into M a + alpha M v + K u = F give A u_next = F - (K - 2M/dt^2) u - B
// u_prev. M is diagonal, so A and B are plain vectors and no system has to be solved. For m = 1
// and alpha = 5 the damping share is 5e5: A is about 4.00005e10 and B about 3.99995e10.
void damping_coefficients(const std::vector<double> &mass, std::int32_t n, double alpha, std::vector<double> &A,
                          std::vector<double> &B)
{
    for (std::int32_t i = 1; i <= n; ++i) {
        const double m = mass[static_cast<std::size_t>(i)];
        A[static_cast<std::size_t>(i)] = m * kInvDt2 + alpha * m * kInv2Dt;
        B[static_cast<std::size_t>(i)] = m * kInvDt2 - alpha * m * kInv2Dt;
    }
}

} // namespace

// Each row holds node, freedom and the sign that turns the displacement into a measure growing
// towards the stop. The first row, with -1, therefore acts when the x displacement of node 1069
// falls below minus the clearance.
const StopSpringRow kStopSprings[6] = {{1069, 1, -1.0}, {69, 1, -1.0},  {3, 2, 1.0},
                                       {2003, 2, 1.0},  {2069, 1, 1.0}, {3069, 1, 1.0}};

const std::int32_t *displacement_output_nodes(int &count)
{
    count = 26;
    return kDisplacementNodes;
}

// The count must equal the length of the list, and rotor_time_integration holds fixed arrays of 12
// diverse, 4 acceleration and 4 console equations. A longer list needs those arrays enlarged too.
const std::int32_t *diverse_output_nodes(int &count)
{
    count = 4;
    return kDiverseNodes;
}

const std::int32_t *acceleration_output_nodes(int &count)
{
    count = 4;
    return kAccelerationNodes;
}

const std::int32_t *console_output_nodes(int &count)
{
    count = 4;
    return kConsoleNodes;
}

// -- formats --

void make_format1_text(const char *printed, std::string &text, int comma)
{
    text = printed;
    // Some C libraries print three exponent digits where others print two, and the files need one
    // width. In " 1.234E+05" the E is at 6 and the length is 10, so width is 2. Infinity and
    // not-a-number print without a usable exponent and stop below, which ends a diverged run at
    // its next row.
    const std::size_t e = text.find('E');
    // the exponent: its sign, then its digits
    const std::size_t width = e == std::string::npos || e + 1 >= text.size() ? 0 : text.size() - e - 2;
    const bool digits = width > 0 && (text[e + 1] == '+' || text[e + 1] == '-') &&
                        text.find_first_not_of("0123456789", e + 2) == std::string::npos;
    if (!digits || (width != 2 && width != 3))
        stop_with_error("incorrect format, make_format1");
    // A leading zero is dropped, so E+005 becomes E+05. A true three-digit exponent cannot be
    // shortened: a value such as 1E-120 is written as zero, one such as 1E+120 stops.
    if (width == 3) {
        if (text[e + 2] == '0')
            text.erase(e + 2, 1);
        else if (text[e + 1] == '-')
            text = " 0.000E+00";
        else
            stop_with_error("number too large, make_format1");
    }
    if (comma)
        for (char &c : text)
            if (c == '.')
                c = ',';
}

// The blank in the format reserves a place for the sign, so positive and negative numbers have
// equal length.
void make_format1(double value, std::string &text, int comma)
{
    char printed[64];
    std::snprintf(printed, sizeof printed, "% 1.3E", value);
    make_format1_text(printed, text, comma);
}

// -- forces --

double contact_force(const double *u, ContactPoint &point)
{
    // a is the z displacement of the second node relative to the first, and d is how far it is
    // past the point where contact begins. The force depends on the history kept in the point, so
    // the calls must follow the steps in time.
    const double a = u[point.eq_uz2] - u[point.eq_uz1];
    const double d = a - point.contact_zero;
    double force = 0.0;
    // The gap is open: the force drops to 0 and the next contact is counted from zero penetration.
    // contact_zero stays, so an earlier lasting indentation is remembered.
    if (d < 0.0) {
        point.previous_penetration = 0.0;
    } else {
        // Loading is soft and unloading very stiff, which takes energy out of the contact. From
        // rest, a = 2 gives 9000 * 2 = 18000; going back to a = 1.9999 gives 18000 - 1e8 * 0.0001
        // = 8000.
        const double k = d >= point.previous_penetration ? 9000.0 : 1e8;
        force = point.previous_force + k * (d - point.previous_penetration);
        // The force is held at the limit while the penetration goes on being followed, so
        // unloading starts at once from 6e5 and not from a higher force that was never applied.
        if (force > 6e5) {
            force = 6e5;
            point.previous_penetration = d;
        } else if (force > 0.0) {
            point.previous_penetration = d;
        } else {
            // The force has just run out during unloading, so contact now begins at the present
            // position. In the example above, a = 1.9997 would give -12000; the force becomes 0
            // and contact_zero 1.9997, an indentation that remains. If there was no force before,
            // only the penetration is followed.
            if (point.previous_force > 0.0) {
                point.contact_zero = a;
                point.previous_penetration = 0.0;
            } else {
                point.previous_penetration = d;
            }
            force = 0.0;
        }
    }
    point.previous_force = force;
    // The sign is that of the force on the second node, which is pushed back against a positive
    // penetration.
    return -force;
}

double stop_spring_force(const double *u, StopSpring &spring)
{
    // With sign -1, clearance 20 and a displacement of -25, the measure is 25, the force 1200 * 5
    // = 6000 and the result +6000, pointing back from the stop. Below the clearance the force is
    // 0. The measure and the force are kept in the spring for the rows of Diverses.txt.
    const double measure = spring.sign * u[spring.equation];
    const double force = measure > spring.clearance ? 1200.0 * (measure - spring.clearance) : 0.0;
    spring.last_measure = measure;
    spring.last_force = force;
    return -spring.sign * force;
}

void rotor_forces(double *F, double phi, double rpm, const double *u, const std::int32_t unbalance[8],
                  std::vector<ContactPoint> &points, std::array<StopSpring, 6> &springs, ContactSums &sums,
                  int &count, std::vector<double> &values, std::vector<std::int32_t> &equations)
{
    count = 0;
    // Every contribution goes into F and is also logged, so that remove_step_forces can take it
    // out again. A force written into F without add would stay there for all later steps. The two
    // logs must be sized by the caller, as nothing here extends them.
    auto add = [&](std::int32_t equation, double value) {
        F[equation] += value;
        values[static_cast<std::size_t>(count)] = value;
        equations[static_cast<std::size_t>(count)] = equation;
        ++count;
    };
    // At 720 rpm omega is 75.398 rad/s and Fu about 169500. The amplitude does not depend on time,
    // only phi moves.
    const double omega = rpm * kPiBy30;
    const double Fu = kUnbalance * (omega * omega);
    const double c = Fu * std::cos(phi), s = Fu * std::sin(phi);
    // The entries of unbalance are pairs of x and z equations, one pair per node. The x parts of
    // the first two nodes oppose those of the last two while all z parts agree, so the four forces
    // cancel in x and add up to 4 s in z.
    add(unbalance[0], -c);
    add(unbalance[1], s);
    add(unbalance[2], -c);
    add(unbalance[3], s);
    add(unbalance[4], c);
    add(unbalance[5], s);
    add(unbalance[6], c);
    add(unbalance[7], s);
    for (ContactPoint &point : points) {
        // The sign is turned so that f is the pressing force, 0 or positive. It acts with opposite
        // signs on the two nodes, so a contact adds no net force to the model.
        const double f = -contact_force(u, point);
        sums.sum_k1 += f * 0.001;
        // Unlike sum_k1, which the time loop clears before each step, fmax1 is the largest single
        // contact force since the start of the run.
        if (std::fabs(sums.fmax1) < f)
            sums.fmax1 = f;
        add(point.eq_uz2, -f);
        add(point.eq_uz1, f);
    }
    for (StopSpring &spring : springs)
        add(spring.equation, stop_spring_force(u, spring));
}

// The logged values are subtracted one by one, so an equation that received several forces is
// restored too, up to rounding. The count must be the one rotor_forces returned for the same step.
void remove_step_forces(double *F, int count, const std::vector<double> &values,
                        const std::vector<std::int32_t> &equations)
{
    for (int k = 0; k < count; ++k)
        F[equations[static_cast<std::size_t>(k)]] -= values[static_cast<std::size_t>(k)];
}

// The result belongs to the middle state u, so it needs u_next computed and the three states not
// yet rotated.
double central_difference_acceleration(const double *u_next, const double *u, const double *u_prev, double dt,
                                       std::int32_t equation)
{
    return (u_next[equation] - 2.0 * u[equation] + u_prev[equation]) / dt / dt;
}

// -- contact points and support groups --

std::vector<ContactPoint> read_contact_elements(const char *job, std::int32_t &count)
{
    GroupHeader header;
    // Rows count from 1 and points from 0. Only the two node numbers are set here;
    // rotor_time_integration looks up the equations before the first force is computed.
    const std::vector<ElementRow> rows = read_group(job, 303, header, run_context.data_version);
    std::vector<ContactPoint> points(static_cast<std::size_t>(header.element_count));
    for (std::int32_t e = 1; e <= header.element_count; ++e) {
        points[static_cast<std::size_t>(e - 1)].node1 = rows[static_cast<std::size_t>(e)][3];
        points[static_cast<std::size_t>(e - 1)].node2 = rows[static_cast<std::size_t>(e)][4];
    }
    count = header.element_count;
    return points;
}

std::vector<ContactPoint> SetKontaktstellen(const char *job, std::int32_t &count, const char *label)
{
    // The label is only checked against the list; each accepted one leads to the same element
    // group 303.
    for (const char *accepted : kContactLabels)
        if (std::strcmp(label, accepted) == 0)
            return read_contact_elements(job, count);
    stop_with_error("unexpected error, 'SetKontaktstellen'");
}

std::array<SupportGroup, 4> read_support_groups(const char *job, const FreelistEntry *freelist,
                                                const std::int32_t *renumbered_nodes, const GLV &glv)
{
    std::array<SupportGroup, 4> groups{};
    for (int g = 0; g < 4; ++g) {
        SupportGroup &group = groups[static_cast<std::size_t>(g)];
        group.group = kSupportGroups[g];
        GroupHeader header;
        const std::vector<ElementRow> rows = read_group(job, group.group, header, run_context.data_version);
        // The loops here and in support_spring_sums run over exactly nine elements, so any other
        // count is refused before rows are accessed.
        if (header.element_count != 9)
            stop_with_error("unexpected error");
        for (int e = 0; e < 9; ++e) {
            const std::int32_t node = rows[static_cast<std::size_t>(e) + 1][5];
            group.nodes[e] = node;
            group.eq_ux[e] = dof_from_orig_node(node, 1, freelist, renumbered_nodes, glv[1]);
            group.eq_uy[e] = dof_from_orig_node(node, 2, freelist, renumbered_nodes, glv[1]);
            group.eq_uz[e] = dof_from_orig_node(node, 3, freelist, renumbered_nodes, glv[1]);
        }
    }
    return groups;
}

void support_spring_sums(const double *u, std::array<SupportGroup, 4> &groups)
{
    for (SupportGroup &group : groups) {
        // Each node adds its displacement times a fixed stiffness, so the sums have the sign of
        // the displacement. A uniform z displacement of 1 gives 9 * 400 = 3600.
        double fx = 0.0, fy = 0.0, fz = 0.0;
        for (int e = 0; e < 9; ++e) {
            fx += 267.0 * u[group.eq_ux[e]];
            fy += 267.0 * u[group.eq_uy[e]];
            fz += 400.0 * u[group.eq_uz[e]];
        }
        group.sums[0] = fx;
        group.sums[1] = fy;
        group.sums[2] = fz;
    }
}

// -- the integration --

int rotor_time_integration(const char *job, std::int32_t load_case)
{
    const std::int32_t dv = run_context.data_version;
    // 1. output lists, contact points, GLV
    int displacement_count = 0, diverse_count = 0, acceleration_count = 0, console_count = 0;
    const std::int32_t *displacement_nodes = displacement_output_nodes(displacement_count);
    const std::int32_t *diverse_nodes = diverse_output_nodes(diverse_count);
    const std::int32_t *acceleration_nodes = acceleration_output_nodes(acceleration_count);
    const std::int32_t *console_nodes = console_output_nodes(console_count);
    std::int32_t contact_count = 0;
    std::vector<ContactPoint> points = SetKontaktstellen(job, contact_count, "Qk6_v9");
    print_message("\nIntegration:\n");
    GLV glv;
    read_global_variables(job, glv, dv);
    const std::int32_t n = glv[2];

    // 2. the stiffness, reduced to what the product needs
    CompactMatrix K;
    ReadCompactMatrix(job, "COMP_K", K, dv);
    // All vectors are sized from glv[2] while the product runs over the matrix, so the two must
    // agree.
    if (K.n != n)
        stop_with_error("unexpected error");
    // Swapping with an empty vector really releases the memory, which clear would not do. From
    // here on K serves only the product and the access to its diagonal.
    std::vector<std::int32_t *>().swap(K.col_rows);
    std::vector<std::int32_t>().swap(K.trans_index);
    std::vector<std::int32_t>().swap(K.col_len);
    std::printf("Dofs:%d  NonzeroK:%d\n", static_cast<int>(n), static_cast<int>(K.nnz));

    // 3. masses and node tables
    const std::vector<double> mass = read_mass(job, n);
    NodeTables tables;
    tables.nodes = glv[1];
    tables.freelist.reset(read_freelist(job, glv[1], 1, dv));
    tables.renumbered = read_renumbered_nodes(job, glv[1], dv);
    report_mass_diag_extremes(mass, tables.freelist.get(), tables.renumbered.data(), tables.nodes, n);
    check_zero_masses(mass, n, tables);

    // 4. stiffness diagonal and static loads
    std::vector<double> diagonal = GetCompactMatrixDiag(K);
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    std::vector<double> F0(size, 0.0);
    read_static_loads(job, load_case, n, F0);

    // 5. the wait
    if (solver_options.wait_for_enter) {
        std::printf("alpha_stark:%e  alpha_normal:%e\n", kAlphaStrong, kAlphaNormal);
        std::fflush(stdout);
        platform_read_one_character(platform_console_in());
    }

    // 6. coefficients, modified diagonal, states
    std::vector<double> A_strong(size, 0.0), B_strong(size, 0.0), A_normal(size, 0.0), B_normal(size, 0.0);
    std::vector<double> A_ramp(size, 0.0), B_ramp(size, 0.0);
    damping_coefficients(mass, n, kAlphaStrong, A_strong, B_strong);
    damping_coefficients(mass, n, kAlphaNormal, A_normal, B_normal);
    // 2M/dt^2 is taken off the diagonal once, so that a single product per step yields (K -
    // 2M/dt^2) u. After SetCompactMatrixDiag the matrix in memory is no longer the stiffness.
    for (std::int32_t i = 1; i <= n; ++i)
        diagonal[static_cast<std::size_t>(i)] -= mass[static_cast<std::size_t>(i)] * kTwoInvDt2;
    SetCompactMatrixDiag(K, diagonal);
    // The model starts at rest, with both past states zero. Slot 0 is never computed and stays 0
    // in the three states.
    std::vector<double> u_prev(size, 0.0), u(size, 0.0), u_next(size, 0.0), w(size, 0.0);
    std::vector<double> F = F0;

    // 7. workers
    int workers = rotor_worker_count();

    // 8. console nodes
    std::int32_t console_eq[4];
    for (int k = 0; k < console_count; ++k)
        console_eq[k] = tables.equation(console_nodes[k], 3);

    // 9. text files
    make_results_dir(job);
    TextFile displacement_file, diverse_file, times_file;
    displacement_file.open(job, "Auslenkungen.txt");
    diverse_file.open(job, "Diverses.txt");
    times_file.open(job, "Outtimes.txt");
    write_displacement_head(displacement_file);
    write_diverse_head(diverse_file);

    // 10. equations of the output nodes, springs, unbalance and contacts
    std::vector<std::int32_t> displacement_eq(static_cast<std::size_t>(3 * displacement_count));
    for (int k = 0; k < displacement_count; ++k)
        for (int f = 0; f < 3; ++f)
            displacement_eq[static_cast<std::size_t>(3 * k + f)] = tables.equation(displacement_nodes[k], f + 1);
    std::int32_t diverse_eq[12], acceleration_eq[4];
    for (int k = 0; k < diverse_count; ++k)
        for (int f = 0; f < 3; ++f)
            diverse_eq[3 * k + f] = tables.equation(diverse_nodes[k], f + 1);
    for (int k = 0; k < acceleration_count; ++k)
        acceleration_eq[k] = tables.equation(acceleration_nodes[k], 3);
    std::array<StopSpring, 6> springs{};
    for (int s = 0; s < 6; ++s) {
        springs[static_cast<std::size_t>(s)].node = kStopSprings[s].node;
        springs[static_cast<std::size_t>(s)].equation = tables.equation(kStopSprings[s].node, kStopSprings[s].freedom);
        springs[static_cast<std::size_t>(s)].sign = kStopSprings[s].sign;
        springs[static_cast<std::size_t>(s)].clearance = kClearance;
    }
    std::int32_t unbalance_eq[8];
    // The pairs of x and z equations must keep this order, as rotor_forces addresses the eight
    // entries by position.
    for (int k = 0; k < 4; ++k) {
        unbalance_eq[2 * k] = tables.equation(kUnbalanceNodes[k], 1);
        unbalance_eq[2 * k + 1] = tables.equation(kUnbalanceNodes[k], 3);
    }
    for (ContactPoint &point : points) {
        point.eq_uz1 = tables.equation(point.node1, 3);
        point.eq_uz2 = tables.equation(point.node2, 3);
        point.eq_ux2 = tables.equation(point.node2, 1);
        point.eq_uy2 = tables.equation(point.node2, 2);
    }
    std::array<SupportGroup, 4> supports = read_support_groups(job, tables.freelist.get(), tables.renumbered.data(), glv);

    // 11. workers, stopped and joined on every way out of this function
    std::unique_ptr<RotorMatvecWorkers> worker_threads;
    // If the threads cannot be started, the run goes on with one worker instead of stopping.
    if (workers == 2) {
        worker_threads = std::make_unique<RotorMatvecWorkers>(n);
        if (!worker_threads->running())
            workers = 1;
    }

    // 12. state file, slot 0, clock, times
    std::string state_path;
    make_result_filename(state_path, job, "DISPLS", dv);
    HandleGuard states(HandleOpenFile(state_path, FileAccess::read_write, FileCreation::create_always));
    // The zero state takes slot 0, so slot lc - 1 holds load case lc. Q counts the states written
    // and is at the same time the next free slot.
    handle_writepart(states.fd, 0, n, u.data());
    std::int32_t Q = 1;
    const std::int64_t start_ms = platform_elapsed_ms();
    // tp begins at the start time, so the very first step prints a row; storing begins at 0.5 s.
    double t = kStartTime, tp = kStartTime, ts = kFirstStoreTime, phi = 0.0;

    // 8 unbalance entries, 2 for each contact and 6 stop springs; 10 contacts give 34. This has to
    // grow with any further add in rotor_forces.
    const int force_capacity = 8 + 2 * contact_count + 6;
    std::vector<double> force_values(static_cast<std::size_t>(force_capacity), 0.0);
    std::vector<std::int32_t> force_equations(static_cast<std::size_t>(force_capacity), 0);
    ContactSums sums;
    do {
        // 1. coefficients of the phase
        const double *Ac = A_strong.data(), *Bc = B_strong.data();
        // Up to -0.5 s the strong damping holds, then alpha = 42.8 t^2 + 5 leads over without a
        // jump: 10.7 + 5 = 15.7 at -0.5 and 5 at 0. The ramp changes with t, so its coefficients
        // are computed anew in each of its steps.
        if (t > 0.0) {
            Ac = A_normal.data();
            Bc = B_normal.data();
        } else if (t > -0.5) {
            damping_coefficients(mass, n, 42.8 * t * t + 5.0, A_ramp, B_ramp);
            Ac = A_ramp.data();
            Bc = B_ramp.data();
        }
        // 2. w = (K - 2M/dt^2) u
        rotor_matvec(K, u.data(), w.data(), workers);
        // 3. the forces of the step
        sums.sum_k1 = 0.0;
        int force_count = 0;
        rotor_forces(F.data(), phi, kRpm, u.data(), unbalance_eq, points, springs, sums, force_count, force_values, force_equations);
        // 4. the next state
        for (std::int32_t i = 1; i <= n; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            // w already holds the product, so this completes the negated right-hand side and the
            // next line divides it by A. Each equation uses only its own entries, so the order of
            // the loop does not matter.
            w[k] = Bc[k] * u_prev[k] - F[k] + w[k];
            u_next[k] = -w[k] / Ac[k];
        }
        // 5. back to the static loads
        remove_step_forces(F.data(), force_count, force_values, force_equations);
        // 6. rows
        if (std::fabs(t - tp) < kTimeMatch) {
            std::printf("time:%f  Fmax1:%f  1z:%f  1001z:%f  2001z:%f  3001z:%f  FmaxQ:%f\n", t, sums.fmax1,
                        u_next[static_cast<std::size_t>(console_eq[0])], u_next[static_cast<std::size_t>(console_eq[1])],
                        u_next[static_cast<std::size_t>(console_eq[2])], u_next[static_cast<std::size_t>(console_eq[3])],
                        0.0);
            std::string time_text;
            make_format1(t, time_text, 1);
            displacement_file.put(time_text);
            for (const std::int32_t e : displacement_eq)
                displacement_file.value(u_next[static_cast<std::size_t>(e)]);
            displacement_file.value(sums.sum_k1);
            displacement_file.value(0.0);
            displacement_file.value(sums.fmax1 * 0.001);
            for (int k = 0; k < 6; ++k)
                displacement_file.value(0.0);
            displacement_file.end_row();

            // Needed only for the rows, so the sums are formed here and not in each step. They use
            // u_next, as the displacement columns do, while the spring and contact values stem
            // from the forces computed with u.
            support_spring_sums(u_next.data(), supports);
            diverse_file.put(time_text);
            for (const StopSpring &spring : springs) {
                diverse_file.value(spring.last_measure);
                diverse_file.value(spring.last_force * 0.001);
            }
            for (const SupportGroup &group : supports)
                for (const double sum : group.sums)
                    diverse_file.value(sum * 0.001);
            for (const std::int32_t e : diverse_eq)
                diverse_file.value(u_next[static_cast<std::size_t>(e)]);
            for (const std::int32_t e : acceleration_eq)
                diverse_file.value(
                    central_difference_acceleration(u_next.data(), u.data(), u_prev.data(), 5e-6, e) * 0.001);
            diverse_file.end_row();
            // The due time advances by the fixed interval and not from t, so small deviations of
            // one row are not passed on to the next.
            tp = tp + kPrintStep;
        }
        // 7. stored states
        if (t <= kEndTime && std::fabs(t - ts) < kTimeMatch) {
            std::printf("               ok_all\n");
            // The first stored state, at 0.5 s, goes to slot 1 and is listed as load case 2,
            // because load case 1 is the zero state in slot 0.
            handle_writepart(states.fd, static_cast<std::int64_t>(Q) * n, n, u_next.data());
            std::fprintf(times_file.stream, "lc:\t%d\ttime:\t%e\n", static_cast<int>(Q + 1), t);
            std::fflush(times_file.stream);
            Q = Q + 1;
            ts = ts + kStoreStep;
        }
        // 8. advance
        u_prev.swap(u);
        u.swap(u_next);
        t = t + kDt;
        // The angle is summed separately from t and kept within one turn. One subtraction is
        // enough, since a step is far smaller than a full turn.
        phi = phi + kPhiStep;
        if (phi > kTwoPi)
            phi = phi - kTwoPi;
    } while (t <= kEndTime);
    // The threads end here, before the bookkeeping; a two-worker product is no longer possible
    // after this.
    worker_threads.reset();

    print_messagef("used time: %.2f s\n", static_cast<double>(platform_elapsed_ms() - start_ms) * 0.001);

    // GLV[7] and the load indices of the stored states
    const std::int32_t old_count = glv[7];
    read_global_variables(job, glv, dv);
    glv[7] = Q;
    write_global_variables(job, glv, dv);
    const std::vector<LoadIndices> old_indices = read_load_indices(job, old_count, dv);
    std::vector<LoadIndices> indices(static_cast<std::size_t>(Q) + 1, LoadIndices{});
    // Load case 1 keeps its indices, and the stored states get fresh entries with only the first
    // flag set. Former load cases above 1 are dropped from the table.
    indices[1] = old_indices[1];
    for (std::int32_t lc = 2; lc <= Q; ++lc)
        indices[static_cast<std::size_t>(lc)].flag[0] = 1;
    write_load_indices(indices, job, Q, dv);

    states.close();
    times_file.close();
    diverse_file.close();
    displacement_file.close();
    return 0;
}

int run_rotor_dynamics(const char *job, std::int32_t load_case)
{
    // The integration reads the matrix, the masses and the static loads from files, so the
    // preparing steps come first. Displacement and stress output follow it, when the states and
    // the new load-case count are on disk.
    optimize_bandwidth(job);
    setup_SparseCholesky(job, 0, 1, 1, 11);
    make_loads(job, 0, 4, 1, 0);
    setup_mass(job);
    rotor_time_integration(job, load_case);
    if (solver_options.displacements)
        disprot(job, 0, 1);
    if (solver_options.stresses)
        make_stresses(job, 0, 0, 0, 1, 0);
    CleanupResults(job, 0, 1);
    return 0;
}
