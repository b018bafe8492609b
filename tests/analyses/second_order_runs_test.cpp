// Second-order runs (types 2101, 2102, 2103): the imperfect pinned column
// against the amplification 1 / (1 - P / Pcr) and a dense reference of the
// same polygon iterated as each type iterates, a cantilever with axial load
// and the P-delta sway of a portal against their closed forms, the buckling
// factor of "-inclev", divergence above the critical load, the files and
// the report IterInfo2ndStruct.txt, the user's programs steering the
// iteration, the spring law through the steps, and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "analyses/eigen_results.h"
#include "analyses/second_order_models.h"
#include "common/bigendian.h"
#include "solver/frame/global_variables.h"

using namespace second_order_models;
using namespace eigen_results;

namespace {

// The report's lines and the measures and critical factors of its steps.
struct IterInfo {
    // Raw text of the report, header lines included, so that tests can also check what was written
    // before the first step.
    std::vector<std::string> lines;
    std::vector<double> conv;    // [0]: step 1
    // Stays empty without "-inclev"; with it there is one entry per step, parallel to conv.
    std::vector<double> alpha;   // per step line with alpha_cr_min
};

// Reads the report back and checks its format on the way. A missing report gives an empty result
// and no failure, so a test that needs the file must check the lines or the measures itself.
IterInfo iterinfo(const std::string &job, int lc = 1)
{
    IterInfo r;
    const std::string path = linb_path(job, lc, "ITERINFO2NDSTRUCT.TXT");
    if (!exists(path))
        return r;
    std::istringstream in(read_file_text(path));
    std::string line;
    while (std::getline(in, line)) {
        r.lines.push_back(line);
        int step = 0;
        double conv = 0.0, alpha = 0.0;
        // The line "step:0  Linear analysis finished" matches the step number alone and yields 1,
        // so it is not taken for an iteration step.
        const int got = std::sscanf(line.c_str(), "step:%d  conv:%lf  alpha_cr_min:%lf", &step, &conv, &alpha);
        if (got >= 2) {
            char text[120];
            // Scanning is lax about blanks and number formats. Printing the parsed values again
            // and comparing with the line pins the exact layout, including two blanks between
            // fields and six decimals.
            std::snprintf(text, sizeof text, got == 3 ? "step:%d  conv:%e  alpha_cr_min:%e" : "step:%d  conv:%e",
                          step, conv, alpha);
            EXPECT_EQ(line, text);
            // Steps must be numbered 1, 2, 3 without gaps or repeats, since conv is later indexed
            // by position.
            EXPECT_EQ(step, static_cast<int>(r.conv.size()) + 1);
            r.conv.push_back(conv);
            if (got == 3)
                r.alpha.push_back(alpha);
        }
    }
    return r;
}

// Value k of node (1-based) of a linbresults vector of 6 float64 per node.
double node_vector_value(const std::string &job, const char *key, int node, int k)
{
    const std::vector<unsigned char> b = read_file_bytes(linb_path(job, 1, key));
    // Byte offset of the value: node 11 with k = 1 lies at 8 * (6 * 10 + 1) = 488. A file too
    // short to hold it gives NAN, and since comparisons with NAN are false, the EXPECT_LT and
    // EXPECT_NEAR checks then fail rather than read past the end.
    const std::size_t at = 8 * (6 * static_cast<std::size_t>(node - 1) + static_cast<std::size_t>(k));
    if (b.size() < at + 8)
        return NAN;
    return get_be_double(b.data() + at);
}

// Takes the value from the first slot of DEFPLOT, the solution left at the end of the run. A node
// without a record gives NAN, which fails the checks in the same way.
double defplot_value(const std::string &job, int node, int k)
{
    const auto slot = compact_slot(linb_path(job, 1, "DEFPLOT"), 1);
    const auto it = slot.find(node);
    return it == slot.end() ? NAN : it->second[static_cast<std::size_t>(k)];
}

std::string runlog(const std::string &job)
{
    std::string path;
    make_tmp_filename(path, job, "RUNLOG.TXT", 3);
    return path;
}

// The second argument is the reference and must not be zero, otherwise the quotient is infinite or
// NAN; callers compare zero references directly.
double relative(double a, double b)
{
    return std::fabs(a - b) / std::fabs(b);
}

// A job folder with a "progs" folder, and programs that record their
// argument vectors into one file.
struct SecondOrderRun : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
    // Lies beside the job folder and not in it, so removing the job does not clear it and
    // write_job() has to delete it separately.
    std::string record = folder.path + "/record";

    // Starts from an empty job, so no result or record of an earlier case can satisfy a later
    // check. Programs have to be written after this call, because it removes the whole job folder
    // with its "progs".
    void write_job(const StaticJob &j, const std::vector<InfoBlock> &blocks)
    {
        std::filesystem::remove_all(job);
        std::remove(record.c_str());
        write_static_job(job, j);
        write_text(input_path(job, "SECONDORDERINFO.TXT"), second_order_info(blocks));
        std::string imp;
        make_nocheck_input_filename(imp, job, "imp.txt", 3);
        write_text(imp, imperfection_file());
        std::filesystem::create_directories(job + "/progs");
    }
    // A shell program of "progs": records "$0|arg|arg|...|" and runs body.
    void program(const std::string &name, const std::string &body)
    {
        const std::string path = job + "/progs/" + name;
        // The shell's printf repeats its format for each argument, which puts a bar after every
        // one and makes blanks within an argument visible; the echo ends the record. The body
        // comes last, so its exit code becomes that of the program.
        write_text(path, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" >> '" + record + "'\necho >> '" + record + "'\n" +
                             body + "\n");
        // The solver starts the file directly, which needs the execute bit; the "not executable"
        // case further down leaves it out on purpose.
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }
    // One string per program start, in the order of the calls. No record file means that no
    // recording program ran.
    std::vector<std::string> records() const
    {
        std::vector<std::string> out;
        if (!exists(record))
            return out;
        std::istringstream in(read_file_text(record));
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }
    // The argument record of a phase: "path|-j|job|-o1|lc|-o2|n|-o3|PHASE|-nw|".
    std::string argv_of(const std::string &name, int lc, int n, const char *phase) const
    {
        // The meaning of "-o2" depends on the phase: 0 for INIT, the step number for PRE and POST,
        // and the final state for END.
        return job + "/progs/" + name + "|-j|" + job + "|-o1|" + std::to_string(lc) + "|-o2|" + std::to_string(n) +
               "|-o3|" + phase + "|-nw|";
    }
    // The END state that the recording END program "end" received.
    int end_state() const
    {
        // The tests below pin these states: 0 step limit reached without convergence, 1 ended by
        // INIT, 2 first order only, 3 and 4 ended by PRE with exit code 0 or an error code, 5 and
        // 6 likewise by POST, 7 converged. The result -1 means that END was not started. The
        // number ends at the next bar, where atoi stops.
        for (const std::string &r : records())
            if (r.find("|END|") != std::string::npos)
                return std::atoi(r.substr(r.find("|-o2|") + 5).c_str());
        return -1;
    }
};

// The name must match the file that the tests write with program("end", ...), since a named
// program that is not found stops the run.
InfoBlock with_end()
{
    InfoBlock b;
    b.end = "end";
    return b;
}

TEST_F(SecondOrderRun, ImperfectColumnAgainstClosedFormsAndTheDenseReference)
{
    const double alpha = kP / pcr();
    ASSERT_NEAR(alpha, 0.57898, 1e-5);
    struct Case {
        int type;
        double closed_form, tolerance;
    };
    // With e0 = 2 mm and alpha = 0.57898 the additional deflection is 2 * 0.57898 / 0.42102 =
    // 2.750 mm for 2101 and 2102. Type 2103 feeds nothing back and stays at the first-order value
    // 2 * 0.57898 = 1.158 mm.
    const Case cases[] = {
        {2101, kE0 * alpha / (1 - alpha), 5e-3},
        {2102, kE0 * alpha / (1 - alpha), 1e-2},
        {2103, kE0 * alpha, 5e-3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        write_job(imperfect_column(), {with_end()});
        program("end", "exit 0");
        const ProgramRun r = solvixcon(job, {"-a" + std::to_string(c.type)});
        ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
        const ReferenceRun ref = reference_run(c.type);
        ASSERT_TRUE(ref.converged);
        const double w = defplot_value(job, kMidNode, 1);
        // The closed form belongs to a smooth sine, the reference to the same polygon as the
        // model, so the second bound can be far tighter than the first.
        EXPECT_LT(relative(w, c.closed_form), c.tolerance) << w;
        EXPECT_LT(relative(w, ref.midspan), 1e-4) << w << " reference " << ref.midspan;

        // the report: option, step 0, then one line per step to convergence
        const IterInfo info = iterinfo(job);
        ASSERT_GE(info.lines.size(), 3u);
        EXPECT_EQ(info.lines[0], "Start option: -a" + std::to_string(c.type));
        EXPECT_EQ(info.lines[1], "step:0  Linear analysis finished");
        EXPECT_EQ(info.lines[2], "2nd order analysis started:");
        // Three header lines plus one line per step leave no room for a stray line that iterinfo()
        // would have skipped.
        EXPECT_EQ(info.lines.size(), 3 + info.conv.size());
        EXPECT_TRUE(info.alpha.empty());
        ASSERT_EQ(info.conv.size(), ref.conv.size());
        for (std::size_t i = 0; i < info.conv.size(); ++i) {
            // The measure is exactly zero for 2103, where a relative error would divide by zero.
            if (ref.conv[i] == 0.0)
                EXPECT_EQ(info.conv[i], 0.0) << i;
            else
                EXPECT_LT(relative(info.conv[i], ref.conv[i]), 2e-3) << i;
        }
        EXPECT_LE(info.conv.back(), 1e-4);
        EXPECT_EQ(end_state(), 7);
        if (c.type == 2101) {
            // The deflection grows from e0 * alpha to e0 * alpha / (1 - alpha) in the first step,
            // so the change relative to the first is 1 / (1 - alpha) - 1 = 1.375. The normal
            // forces hardly change after that, and step 2 already meets epsilon.
            EXPECT_NEAR(info.conv[0], 1.0 / (1 - alpha) - 1, 2e-3);
            EXPECT_EQ(info.conv.size(), 2u);
        }
        if (c.type == 2102) {
            // Each step adds the deflection caused by the previous increment, so the measures fall
            // roughly like alpha to the power of the step. Reaching 1e-4 takes about ln(1e-4) /
            // ln(0.57898) = 16.9 steps, and the bound admits 15 to 18.
            EXPECT_NEAR(static_cast<double>(info.conv.size()), std::log(1e-4) / std::log(alpha), 2.0);
        }
        if (c.type == 2103) {
            // Step 1 solves the same system as step 0 again, so the difference is exactly zero and
            // the run ends there.
            EXPECT_EQ(info.conv, std::vector<double>{0.0});
        }
    }
}

// A portal in the x-y plane: two clamped columns of height h (10 elements
// each) at x = 0 and x = b joined at the top by a beam of 4 elements 10^4
// times stiffer; P down on both top corners, F along x on the left one.
// uz, rx and ry are held at every node.
StaticJob portal_job(double P, double F)
{
    const double h = kL, b = kL;
    StaticJob j;
    TestModel &m = j.model;
    BeamSection s;
    s.E = kE;
    s.nu = kNu;
    s.A = area();
    s.Iz = s.Iy = inertia();
    s.It = 0.1406 * kSide * kSide * kSide * kSide;
    s.ky = s.kz = 0.0;
    beam_properties_3d(m, s);
    // Second property set, for the top beam. Its values follow the column section in gp, and the
    // beam elements below select it with the 2 in their second entry.
    m.idx2.push_back(frame_keyword("3DBEAM", "G2", 6));
    m.gp.insert(m.gp.end(), {1e4 * s.A, 1e4 * s.Iz, 1e4 * s.Iy, 1e4 * s.It, 0.0, 0.0});
    m.coords = {NodeTriple{}};
    // Returns the 1-based node number, because entry 0 of the coordinates is a placeholder. The
    // order of the calls fixes the numbering: left column 1 to 11, right column 12 to 22, inner
    // beam nodes 23 to 25, orientation node 26. The test relies on node 11 being the loaded left
    // corner.
    auto node = [&m](double x, double y) {
        m.coords.push_back({x, y, 0.0});
        return static_cast<int>(m.coords.size()) - 1;
    };
    std::vector<int> left, right, top;
    for (int i = 0; i <= 10; ++i)
        left.push_back(node(0.0, h * i / 10));
    for (int i = 0; i <= 10; ++i)
        right.push_back(node(b, h * i / 10));
    // The beam reuses the top nodes of the columns. New nodes at the same place would leave the
    // frame unconnected.
    top.push_back(left.back());
    for (int i = 1; i < 4; ++i)
        top.push_back(node(b * i / 4, h));
    top.push_back(right.back());
    // The centre of the frame lies off the axis of both columns and of the beam, so one
    // orientation node can define the cross-section axes of all of them.
    const int orientation = node(b / 2, h / 2);
    std::vector<std::array<int, 3>> columns;
    for (const std::vector<int> *c : {&left, &right})
        for (std::size_t i = 1; i < c->size(); ++i)
            columns.push_back({(*c)[i - 1], (*c)[i], orientation});
    m.groups.push_back(beam_group_3d(columns));
    ModelGroup beam = beam_group_3d({});
    for (std::size_t i = 1; i < top.size(); ++i)
        beam.elements.push_back({1, 2, top[i - 1], 0, top[i], 0, orientation});
    m.groups.push_back(beam);
    m.sup = {SuppressionRecord{}};
    // Holding components 2, 3 and 4 keeps the motion in the plane. The feet get 0, 1 and 5 in
    // addition, which clamps them completely.
    for (int n = 1; n < static_cast<int>(m.coords.size()); ++n) {
        SuppressionRecord r = support(n, {2, 3, 4});
        if (n == left.front() || n == right.front())
            r.flag[0] = r.flag[1] = r.flag[5] = 1;
        m.sup.push_back(r);
    }
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(left.back(), {F, -P}), node_values(right.back(), {0.0, -P})};
    j.glv = static_glv(m, 1, 3);
    return j;
}

TEST_F(SecondOrderRun, GeometricStiffnessAgainstClosedForms)
{
    const double EI = kE * inertia();
    // cantilever: delta = H / (k P) (tan kL - kL), k^2 = P / EI
    const double P = 200.0, H = 10.0, k = std::sqrt(P / EI);
    StaticJob cantilever = column_job(kElements, Ends::clamped_free);
    cantilever.model.f[1] = {NodeValueRecord{}, node_values(kElements + 1, {-P, H})};
    // portal, each column guided by the stiff beam and sharing F:
    // delta = 2 (F / 2) / (k P) (tan(k h / 2) - k h / 2)
    const double Pp = 500.0, F = 10.0, kp = std::sqrt(Pp / EI);
    struct Case {
        const char *name;
        StaticJob job;
        int node, freedom;
        double first_order, second_order;
        double tolerance;   // relative; the portal's beam is stiff, not rigid
    };
    const Case cases[] = {
        {"cantilever", cantilever, kElements + 1, 1, H * kL * kL * kL / (3 * EI),
         H / (k * P) * (std::tan(k * kL) - k * kL), 1e-4},
        {"portal", portal_job(Pp, F), 11, 0, F / 2 * kL * kL * kL / (12 * EI),
         F / (kp * Pp) * (std::tan(kp * kL / 2) - kp * kL / 2), 1e-3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InfoBlock b = with_end();
        // No imperfection is read: the lateral load alone starts the sway, as in the closed forms.
        b.files = "";
        write_job(c.job, {b});
        program("end", "exit 0");
        const ProgramRun r = solvixcon(job, {"-a2101"});
        ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
        // DEFL0 holds the first-order solution and DEFPLOT the last one, so one run is checked
        // against both formulas.
        EXPECT_LT(relative(node_vector_value(job, "DEFL0", c.node, c.freedom), c.first_order), c.tolerance);
        EXPECT_LT(relative(defplot_value(job, c.node, c.freedom), c.second_order), c.tolerance)
            << defplot_value(job, c.node, c.freedom) << " " << c.second_order;
        // Guards the test itself: with an amplification above 1.3 a plain first-order result could
        // not pass the second-order check.
        EXPECT_GT(c.second_order / c.first_order, 1.3);
        EXPECT_EQ(end_state(), 7);
    }
}

TEST_F(SecondOrderRun, InclevGivesTheLowestBucklingFactorOfEveryStep)
{
    write_job(imperfect_column(), {InfoBlock{}});
    const ProgramRun r = solvixcon(job, {"-a2101", "-inclev"});
    ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
    const IterInfo info = iterinfo(job);
    ASSERT_EQ(info.conv.size(), 2u);
    ASSERT_EQ(info.alpha.size(), 2u);
    // The factor refers to the applied load: 1727 N / 1000 N = 1.727. It is the same in both steps
    // because the normal force hardly changes between them.
    for (double a : info.alpha)
        EXPECT_LT(relative(a, pcr() / kP), 2e-3) << a;
    // Computing the factor must leave the deflections alone, so the same reference applies as
    // without the option.
    EXPECT_LT(relative(defplot_value(job, kMidNode, 1), reference_run(2101).midspan), 1e-4);
    EXPECT_EQ(stored_glv(job, 18), 3);
    EXPECT_TRUE(exists(linb_path(job, 1, "DEFPLOTB")));
    EXPECT_FALSE(exists(linb_path(job, 1, "VECTORSB")));
}

TEST_F(SecondOrderRun, AboveTheCriticalLoad)
{
    // updated coordinates: the measure grows in every step, END gets 0
    InfoBlock b = with_end();
    b.max_steps = 6;
    // 2000 N is 1.158 times the critical load, so with updated coordinates each change is about
    // 1.16 times the previous one and the measure cannot fall below epsilon. The step limit of 6
    // ends the run.
    write_job(imperfect_column(2000.0), {b});
    program("end", "exit 0");
    ProgramRun r = solvixcon(job, {"-a2102"});
    // Failing to converge is not an error: the exit code stays 0 and only the state passed to END
    // tells the difference.
    ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
    const IterInfo info = iterinfo(job);
    ASSERT_EQ(info.conv.size(), 6u);
    for (std::size_t i = 1; i < info.conv.size(); ++i)
        EXPECT_GT(info.conv[i], info.conv[i - 1]) << i;
    EXPECT_EQ(end_state(), 0);

    // geometric stiffness: K_E + K_G is not positive definite
    write_job(imperfect_column(2000.0), {b});
    program("end", "exit 0");
    r = solvixcon(job, {"-a2101"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(stop_of(job).rfind("stiffness matrix not positive definite", 0), 0u) << stop_of(job);
    // Just the option and the step 0 line are there. The stop happens inside step 1, before the
    // heading of the iteration is written, and END is not started either.
    EXPECT_EQ(iterinfo(job).lines.size(), 2u);
    EXPECT_EQ(end_state(), -1);
}

TEST_F(SecondOrderRun, FirstOrderOnlyAndTheFilesOfTheLoadCase)
{
    InfoBlock b = with_end();
    // A step limit of zero ends the run after the linear solution, which END learns from state 2.
    b.max_steps = 0;
    write_job(imperfect_column(), {b});
    program("end", "exit 0");
    ProgramRun r = solvixcon(job, {"-a2101"});
    ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
    EXPECT_EQ(iterinfo(job).lines,
              (std::vector<std::string>{"Start option: -a2101", "step:0  Linear analysis finished"}));
    // With no steps allowed the reference returns its start solution, so its type has no influence
    // here.
    EXPECT_LT(relative(defplot_value(job, kMidNode, 1), reference_run(2103, kP, 0).midspan), 1e-4);
    EXPECT_EQ(end_state(), 2);
    // DEFL0 serves as the reference of the convergence measure, and without an iteration it is not
    // written.
    EXPECT_FALSE(exists(linb_path(job, 1, "DEFL0")));

    // every file of a full run; MP and GP copies for 2101 only
    const char *always[] = {"COORT", "COOR0", "DEFLT", "DEFL0", "BASESTR", "DEFPLOT", "STR1", "ITERINFO2NDSTRUCT.TXT"};
    for (const char *type : {"-a2101", "-a2102", "-a2103"}) {
        SCOPED_TRACE(type);
        write_job(imperfect_column(), {InfoBlock{}});
        r = solvixcon(job, {type});
        ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
        for (const char *key : always)
            EXPECT_TRUE(exists(linb_path(job, 1, key))) << key;
        // The property copies go with the geometric stiffness of 2101; the other two types must
        // not leave them behind.
        const bool props = std::string(type) == "-a2101";
        for (const char *key : {"MP_INIT", "GP_INIT", "MP_CURRENT", "GP_CURRENT"})
            EXPECT_EQ(exists(linb_path(job, 1, key)), props) << key;
        EXPECT_FALSE(exists(linb_path(job, 1, "DISPLS")));
        EXPECT_FALSE(exists(linb_path(job, 1, "DEFPLOTB")));
        // the updated coordinates of 2102 differ from step 0's, the others not
        const bool same = read_file_bytes(linb_path(job, 1, "COORT")) == read_file_bytes(linb_path(job, 1, "COOR0"));
        EXPECT_EQ(same, std::string(type) != "-a2102");
        // DEFL0: the first-order midspan deflection
        EXPECT_LT(relative(node_vector_value(job, "DEFL0", kMidNode, 1), reference_run(2103, kP, 0).midspan), 1e-4);
    }
}

TEST_F(SecondOrderRun, ProgramsSteerTheIteration)
{
    // every phase with its argument vector: 2101 converges at step 2
    InfoBlock all = with_end();
    all.init = "init";
    // A name with blanks, quotes and a semicolon has to be taken literally as one file name. If it
    // went through a shell, the part after the semicolon would create a file named pwned, which is
    // looked for below both in the test folder and in the job.
    all.pre = "my \"pre\"; touch pwned";
    all.post = "post";
    write_job(imperfect_column(), {all});
    program("init", "exit 0");
    // For PRE and POST the exit code 1 means go on and 0 means end the iteration, whereas INIT
    // lets the run go on with 0.
    program(all.pre, "exit 1");
    program("post", "exit 1");
    program("end", "exit 0");
    ProgramRun r = solvixcon(job, {"-a2101"});
    ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
    // POST is missing for step 2: convergence is decided before it would be called, and END
    // follows at once with state 7.
    EXPECT_EQ(records(), (std::vector<std::string>{argv_of("init", 1, 0, "INIT"), argv_of(all.pre, 1, 1, "PRE"),
                                                   argv_of("post", 1, 1, "POST"), argv_of(all.pre, 1, 2, "PRE"),
                                                   argv_of("end", 1, 7, "END")}));
    EXPECT_FALSE(exists(folder.path + "/pwned"));
    EXPECT_FALSE(exists(job + "/pwned"));

    struct Case {
        const char *name;
        const char *phase;   // the key of the program
        std::string body;
        int state;
        std::string printed;   // "" for none
        int steps;             // step lines in the report
    };
    // The sixth argument of a program is the value after "-o2", so the second case lets step 1
    // pass and ends at step 2 with one step line in the report. PRE runs before its step is
    // computed and leaves no line for it; POST runs after the line is written. For INIT the -1
    // stands for no computation at all.
    const Case cases[] = {
        {"INIT 2", "init", "exit 2", 1, "Program init returned exit code 2, Loadcase 1\n", -1},
        {"PRE 0 at step 2", "pre", "[ \"$6\" = 2 ] && exit 0; exit 1", 3, "", 1},
        {"PRE 5", "pre", "exit 5", 4, "Program pre returned exit code 5, Loadcase 1 Iteration 1\n", 0},
        {"POST 0", "post", "exit 0", 5, "", 1},
        {"POST 5", "post", "exit 5", 6, "Program post returned exit code 5, Loadcase 1 Iteration 1\n", 1},
        {"END 3", "end", "exit 3", 7, "Program end returned exit code 3, Loadcase 1\n", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InfoBlock b = with_end();
        // The conditional expression picks the field that belongs to the phase, and the program is
        // named like the phase. In the "end" case this sets the same name again.
        std::string phase = c.phase;
        (phase == "init" ? b.init : phase == "pre" ? b.pre : phase == "post" ? b.post : b.end) = c.phase;
        write_job(imperfect_column(), {b});
        // For the "end" case the recording program is written below with its own body, so a plain
        // one is not needed here.
        if (phase != "end")
            program("end", "exit 0");
        program(c.phase, c.body);
        r = solvixcon(job, {"-a2101"});
        ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
        // END is started even when INIT refused the run, so a user's program can clean up in each
        // of these cases.
        EXPECT_EQ(end_state(), c.state);
        if (!c.printed.empty()) {
            EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
            // The message must appear both on the output and in the run log.
            EXPECT_NE(read_file_text(runlog(job)).find(c.printed), std::string::npos);
        }
        if (c.steps < 0) {
            // nothing was computed
            EXPECT_TRUE(!exists(linb_path(job, 1, "")) || std::filesystem::is_empty(linb_path(job, 1, "")));
        } else {
            EXPECT_EQ(iterinfo(job).conv.size(), static_cast<std::size_t>(c.steps));
        }
    }
}

TEST_F(SecondOrderRun, ProgramsThatCannotRunStopTheRunBeforeAnyStep)
{
    struct Case {
        const char *name;
        std::string program;   // the name in SecondOrderInfo.txt
        std::string message;
    };
    const std::string progs = job + "/progs/";
    // The first two names are refused for their form, before any file is looked for. "NULL" is an
    // ordinary name and does not mean that no program is given.
    const Case cases[] = {
        {"outside progs", "../x", "invalid program name: ../x 'make_jobprog_filename'"},
        {"absolute", "/bin/sh", "invalid program name: /bin/sh 'make_jobprog_filename'"},
        {"missing", "missing", "Program file '" + progs + "missing' not found"},
        {"folder", "folder", "Program file '" + progs + "folder' not found"},
        {"NULL names a file", "NULL", "Program file '" + progs + "NULL' not found"},
        {"not executable", "plain", "Program file '" + progs + "plain' could not be started"},
        {"killed", "killed", "Program file '" + progs + "killed' could not be started"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InfoBlock b;
        b.init = c.program;
        write_job(imperfect_column(), {b});
        // These files are created again for each case because write_job() has just emptied the job
        // folder. The folder and the plain file separate two messages: what is not a regular file
        // counts as not found, what lacks the execute bit as not startable.
        std::filesystem::create_directories(progs + "folder");
        write_text(progs + "plain", "#!/bin/sh\nexit 0\n");
        // A program ended by a signal has no exit code that could steer the run, so it is treated
        // like one that did not start; the run log names the signal.
        program("killed", "kill -9 $$");
        const ProgramRun r = solvixcon(job, {"-a2103"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(stop_of(job), c.message);
        // INIT runs before the first-order solution, so a failure there leaves no report.
        EXPECT_FALSE(exists(linb_path(job, 1, "ITERINFO2NDSTRUCT.TXT")));
        if (std::string(c.name) == "killed") {
            EXPECT_NE(read_file_text(runlog(job)).find("was ended by signal 9"), std::string::npos);
        }
    }
}

TEST_F(SecondOrderRun, ProgramSeesNoSolverDescriptorAndRunsAtLowerPriority)
{
    InfoBlock b;
    b.pre = "probe";
    write_job(imperfect_column(), {b});
    // A link to the compiled probe stands in for the script. The probe is told by environment
    // variables where to write its findings and which code to return; 1 lets the iteration go on
    // to step 2.
    ASSERT_EQ(symlink((std::string(TRAVO_BIN_DIR) + "/program_probe").c_str(), (job + "/progs/probe").c_str()), 0);
    const std::string probe_record = folder.path + "/probe";
    setenv("PROBE_RECORD", probe_record.c_str(), 1);
    setenv("PROBE_EXIT", "1", 1);
    // This descriptor is handed to the solver on purpose. It guarantees that the solver holds at
    // least one descriptor above 2 that the user's program must not inherit.
    const int progress = open((folder.path + "/progress").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(progress, 0);
    ProgramStart start;
    start.program = bin_dir() + "/solvixcon";
    start.args = {"-j", job, "-nw", "-a2101", "-lock", "-progress", std::to_string(progress)};
    start.keep_fds = {progress};
    const ProgramRun r = run_program(start);
    close(progress);
    // The variables belong to the test process itself and would otherwise be passed on to programs
    // started by later tests.
    unsetenv("PROBE_RECORD");
    unsetenv("PROBE_EXIT");
    ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
    const std::string text = read_file_text(probe_record);
    // PRE ran at steps 1 and 2 and listed no descriptor above 2
    EXPECT_NE(text.find("arg 2\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nfd "), std::string::npos) << text;
    const std::size_t at = text.find("nice ");
    ASSERT_NE(at, std::string::npos);
    // A larger nice value means a lower priority. It is compared with that of the test process,
    // which may already run at a raised value.
    EXPECT_GT(std::atoi(text.c_str() + at + 5), getpriority(PRIO_PROCESS, 0));
    // Something was written to the progress descriptor, so it was open and in use during the run
    // while the probe did not see it.
    EXPECT_NE(read_file_text(folder.path + "/progress"), "");
}

// One 3DSPTRAN from the held node 1 to node 2 along x, loaded at node 2: a
// type 2 law of 1000 N/mm up to 1 mm and c2 beyond, mirrored.
StaticJob spring_job(double N, double c1, double c2)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 3;
    m.coords = {NodeTriple{}, {0, 0, 0}, {1, 0, 0}};
    m.idx1 = {KeywordEntry{}};
    m.idx2 = {KeywordEntry{}, frame_keyword("3DSPTRAN", "LAW", 0)};
    // Places not set below stay zero. The stiffness at 1 is the one of the first-order solution,
    // c1 and c2 are the two branches of the law for both directions, and the ones at 8 and 9 are
    // the limits of 1 mm between them.
    std::vector<double> law(17, 0.0);
    law[0] = 2;
    law[1] = 1000;
    law[2] = law[4] = c1;
    law[3] = law[5] = c2;
    law[8] = law[9] = 1;
    m.gp = law;
    m.mp = {0.0};
    ModelGroup g;
    g.eltype = "3DSPTRAN";
    g.values_per_element = 4;
    g.layout = 2001;
    g.elements.push_back({0, 1, 1, 2});
    m.groups.push_back(g);
    // Node 2 can move along x only, which makes the job a problem with one unknown that can be
    // checked by hand.
    m.sup = {SuppressionRecord{}, support(1, {0, 1, 2, 3, 4, 5}), support(2, {1, 2, 3, 4, 5})};
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(2, {N})};
    j.glv = static_glv(m, 1, 3);
    return j;
}

TEST_F(SecondOrderRun, SpringsFollowTheirLawThroughTheSteps)
{
    struct Case {
        const char *name;
        const char *type;
        double N, c1, c2;
        std::vector<std::string> options;
        double u0, u;   // first order, last solution
        int state;
    };
    // First order gives 1500 N / 1000 N/mm = 1.5 mm. On the law the spring carries 1000 N at 1 mm,
    // and the other 500 N at 100 N/mm add 5 mm, hence 6 mm. With c2 = 0 it cannot carry more than
    // 1000 N: the deflection grows by 1500 / 1000 = 1.5 in each step and reaches 1.5 * 1.5^8 =
    // 38.4 mm after 8 steps without converging.
    const Case cases[] = {
        {"2103", "-a2103", 1500, 1000, 100, {}, 1.5, 6.0, 7},
        {"2101", "-a2101", 1500, 1000, 100, {}, 1.5, 6.0, 7},
        {"-nospringiter", "-a2103", 1500, 1000, 100, {"-nospringiter"}, 1.5, 1.5, 7},
        {"compression", "-a2103", -1500, 1000, 100, {}, -1.5, -6.0, 7},
        {"plateau", "-a2103", 1500, 1000, 0, {}, 1.5, 1.5 * std::pow(1.5, 8), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InfoBlock b = with_end();
        b.files = "";
        // The exponent 8 of the plateau case depends on this limit.
        b.max_steps = 8;
        write_job(spring_job(c.N, c.c1, c.c2), {b});
        program("end", "exit 0");
        std::vector<std::string> options = c.options;
        options.insert(options.begin(), c.type);
        const ProgramRun r = solvixcon(job, options);
        ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
        // within the penalty of the held ground node
        EXPECT_NEAR(node_vector_value(job, "DEFL0", 2, 0), c.u0, 1e-4 * std::fabs(c.u0));
        EXPECT_NEAR(defplot_value(job, 2, 0), c.u, 1e-4 * std::fabs(c.u));
        EXPECT_EQ(end_state(), c.state);
        // This leaves out the plateau, which does not converge, and "-nospringiter", which keeps
        // the first-order stiffness and so has nothing to change in step 1.
        if (c.state == 7 && c.u != c.u0) {
            // step 1 reaches the law, step 2 repeats it
            const IterInfo info = iterinfo(job);
            ASSERT_EQ(info.conv.size(), 2u);
            EXPECT_EQ(info.conv[1], 0.0);
            // DEFLT is the previous solution that the measure compares with. In step 2 it already
            // holds the 6 mm reached in step 1.
            EXPECT_NEAR(node_vector_value(job, "DEFLT", 2, 0), c.u, 1e-4 * std::fabs(c.u));
        }
    }

    // a law the spring routine refuses stops at step 1, after the first order
    for (const char *type : {"-a2103", "-a2101"}) {
        SCOPED_TRACE(type);
        InfoBlock b;
        b.files = "";
        // A zero first branch is refused. The first-order solution does not use c1 but the
        // stiffness of 1000 N/mm, so DEFL0 is complete with 1.5 mm before the stop.
        write_job(spring_job(1500, 0, 100), {b});
        const ProgramRun r = solvixcon(job, {type});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(stop_of(job), "Basissteifigkeit zu gering 'GetNewSpringStiffness'");
        EXPECT_EQ(iterinfo(job).lines.size(), 2u);
        EXPECT_NEAR(node_vector_value(job, "DEFL0", 2, 0), 1.5, 1e-4);
    }
}

TEST_F(SecondOrderRun, LoadCasesThatAreNotIterated)
{
    // load case 2 without loads, load case 3 not listed
    StaticJob j = imperfect_column();
    // Load case 2 gets neither a load flag nor a load record beyond the placeholder, although
    // SecondOrderInfo.txt lists it. Load case 3 is the opposite: loaded but not listed.
    j.model.li.push_back(LoadIndices{});
    j.model.li.push_back(load_flags({0}));
    j.model.f[2] = {NodeValueRecord{}};
    j.model.f[3] = {NodeValueRecord{}, node_values(kElements + 1, {-kP})};
    // Number of load cases, raised to match the two added above; the stop message for load case 4
    // quotes it as the maximum.
    j.glv[7] = 3;
    InfoBlock second;
    second.lc = 2;
    for (const char *type : {"-a2101", "-a2102", "-a2103"}) {
        SCOPED_TRACE(type);
        write_job(j, {InfoBlock{}, second});
        ProgramRun r = solvixcon(job, {type});
        // An unloaded load case is reported and passed over, it does not make the run fail.
        ASSERT_EQ(r.status, 0) << r.out << stop_of(job);
        EXPECT_NE(r.out.find("No external loads defined for Loadcase 2\n"), std::string::npos) << r.out;
        EXPECT_TRUE(exists(linb_path(job, 1, "ITERINFO2NDSTRUCT.TXT")));
        EXPECT_FALSE(exists(linb_path(job, 2, "ITERINFO2NDSTRUCT.TXT")));
        // A load case that is not listed does not even get a result folder.
        EXPECT_FALSE(exists(linb_path(job, 3, "")));

        r = solvixcon(job, {type, "-lc", "4"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(stop_of(job), "loadcase 4 is not defined (max number possible=3)");

        // a reading error of SecondOrderInfo.txt stops every type
        write_text(input_path(job, "SECONDORDERINFO.TXT"), "LOADCASES=x\n");
        r = solvixcon(job, {type});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(stop_of(job).rfind("Wrong ", 0), 0u) << stop_of(job);
        // and so does a missing imperfection file
        write_text(input_path(job, "SECONDORDERINFO.TXT"), second_order_info({InfoBlock{}}));
        std::string imp;
        make_nocheck_input_filename(imp, job, "imp.txt", 3);
        std::remove(imp.c_str());
        r = solvixcon(job, {type, "-lc", "1"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(stop_of(job), "Cannot open " + imp);
    }
}

} // namespace
