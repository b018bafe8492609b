// The example tools as a user runs them: every model of make_example_job
// solved by solvixcon against its closed form, its command-line errors, and
// the tables of list_results against the values stored in the result files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/little_endian.h"
#include "common/profile.h"
#include "run_program.h"
#include "support/job_writer.h"
#include "support/static_models.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Runs one program from bin_dir() and hands back its status, output and error text together.
// Callers check status first, because out only holds a job path or tables after a good run.
ProgramRun tool(const std::string &name, const std::vector<std::string> &args)
{
    ProgramStart start;
    start.program = bin_dir() + "/" + name;
    start.args = args;
    return run_program(start);
}

// Type 1 renumbers the nodes and stores REM, which a data-version-2 job
// cannot hold: such jobs run without renumbering ("-b0").
ProgramRun solvixcon(const std::string &job, std::int32_t data_version = 3)
{
    // The stress example further down calls tool() directly with the same switches except "-ns",
    // since it goes on to read the moment from STR1.
    std::vector<std::string> args = {"-j", job, "-a1", "-ns", "-nw"};
    if (data_version == 2)
        args.push_back("-b0");
    return tool("solvixcon", args);
}

// The data version is fixed at 3 here, so this serves only jobs written with that version.
// TablesHoldTheStoredValues also runs a version 2 job and therefore builds its names with
// make_result_filename itself.
std::string result_path(const std::string &job, const char *key)
{
    std::string path;
    make_result_filename(path, job, key, 3);
    return path;
}

// A compact node-result file read by its layout: node list, freedom flags
// and the written slots.
struct StoredResults {
    // nodes, flags and the inner vectors of slots run in parallel: entry i of each belongs to the
    // same node.
    std::vector<std::int32_t> nodes;
    std::vector<std::array<bool, 6>> flags;
    std::vector<std::vector<std::array<float, 6>>> slots;   // by load case, then node
};

// The file is a 43-byte header, n node numbers of 4 bytes, 6 n flag bytes, then 24 n bytes for
// each written slot. With 5 nodes and 2 slots that is 43 + 50 + 240 = 333 bytes. A file too short
// for its own counts gives an empty result, which the callers notice as a missing node or a wrong
// slot count.
StoredResults stored_results(const std::string &path)
{
    const std::vector<unsigned char> b = read_file_bytes(path);
    StoredResults s;
    // The last header field read here is the four bytes from offset 39, so 43 bytes must be
    // present before either count is fetched.
    if (b.size() < 43)
        return s;
    const std::size_t n = static_cast<std::size_t>(get_le_int32(b.data() + 23));
    const std::size_t written = static_cast<std::size_t>(get_le_int32(b.data() + 39));
    // This one check covers the node list, the flags and the slots, so the loops below index
    // without further tests. Extra bytes at the end are accepted.
    if (b.size() < 43 + 10 * n + 24 * n * written)
        return s;
    for (std::size_t i = 0; i < n; ++i) {
        s.nodes.push_back(get_le_int32(b.data() + 43 + 4 * i));
        std::array<bool, 6> f{};
        for (std::size_t d = 0; d < 6; ++d)
            f[d] = b[43 + 4 * n + 6 * i + d] != 0;
        s.flags.push_back(f);
    }
    for (std::size_t k = 0; k < written; ++k) {
        std::vector<std::array<float, 6>> slot(n);
        // The slots start at 43 + 10 n and each takes 24 n bytes. For n = 5, the second slot (k =
        // 1), third node (i = 2) and rx (d = 3), the offset is 43 + 50 + 24 * 7 + 12 = 273.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t d = 0; d < 6; ++d)
                slot[i][d] = get_le_float(b.data() + 43 + 10 * n + 24 * (n * k + i) + 4 * d);
        s.slots.push_back(slot);
    }
    return s;
}

// Displacement d (0 ux ... 5 rz) of node in load case 1.
double stored_value(const StoredResults &s, int node, int d)
{
    for (std::size_t i = 0; i < s.nodes.size(); ++i)
        if (s.nodes[i] == node && !s.slots.empty())
            return s.slots[0][i][static_cast<std::size_t>(d)];
    // ADD_FAILURE marks the test as failed without leaving it, so the caller goes on to check its
    // other nodes. The 0.0 is only a filler.
    ADD_FAILURE() << "node " << node << " has no result";
    return 0.0;
}

// ---------------------------------------------------------------- the models

struct Expected {
    // Node numbers count from 1, while freedom counts from 0 and is passed on as d of
    // stored_value.
    int node, freedom;
    double value;
};

// One run of make_example_job and what must come out of it. The arguments and the expected values
// are written separately, so a changed length, force or mesh has to be changed in both. Whatever
// args leaves out is computed here with the tool's own default.
struct ModelCase {
    const char *name;
    std::vector<std::string> args;   // after the folder
    std::vector<Expected> values;
    // It is multiplied by the size of the expected value, so an expected 0 would demand an exact
    // 0. List only values that differ from zero.
    double tolerance;                // relative to each expected value
    // The support reactions must sum to the negative of this, component by component.
    std::array<double, 3> load;      // total applied force
};

// GoogleTest prints the parameter of a failing case through this operator. Without it the struct
// would appear as raw bytes.
std::ostream &operator<<(std::ostream &os, const ModelCase &c)
{
    return os << c.name;
}

double shear_modulus(double E, double nu)
{
    return E / (2.0 * (1.0 + nu));
}

// With no arguments the tool builds its default model, so the defaults of BeamSection, the length
// of 2 and the force of 1000 must stay equal to what the tool uses. The tip is node 11, and the
// force and the deflection are both along y (freedom 1).
ModelCase default_cantilever()
{
    const BeamSection s;
    return {"cantilever", {}, {{11, 1, cantilever_tip_deflection(s, 2.0, 1000.0)}}, 1e-4, {0.0, 1000.0, 0.0}};
}

// Simply supported Timoshenko beam, force at mid-span: P L^3/(48 E I) + P L/(4 k G A).
ModelCase simple_beam()
{
    // Only E and nu differ from the default section, and both are also passed to the tool. Iz, ky
    // and A stay at the defaults on both sides.
    BeamSection s;
    s.E = 7e10;
    s.nu = 0.33;
    const double L = 3.0, P = -500.0;
    const double w = P * L * L * L / (48.0 * s.E * s.Iz) + P * L / (4.0 * s.ky * shear_modulus(s.E, s.nu) * s.A);
    // Eight elements have nodes 1 to 9, so mid-span is node 8 / 2 + 1 = 5. P is negative and so is
    // w, which is why the check takes the absolute value for its tolerance.
    return {"simple_beam",
            {"cantilever", "--support", "simple", "--elements", "8", "--length", "3", "--force", "-500", "--E", "7e10",
             "--nu", "0.33"},
            {{5, 1, w}},
            1e-4,
            {0.0, P, 0.0}};
}

// Uniform tension of a roller-supported strip: the exact linear field,
// u = P x/(E H t), v = -nu P (y - H/2)/(E H t) about the node held in y.
ModelCase strip_tension()
{
    const int nx = 10, ny = 4;
    const double L = 5.0, H = 0.5, t = 0.02, P = 2000.0, E = 7e10, nu = 0.25;
    // 2000 / (7e10 * 0.5 * 0.02) gives a strain of 2.857e-6, so the loaded end moves by 5 times
    // that, 1.429e-5.
    const double strain = P / (E * H * t);
    // Nodes count from 1 and run along x first, then up in y. Each row has nx + 1 = 11 nodes, so
    // the top right corner is node(10, 4) = 4 * 11 + 10 + 1 = 55.
    auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    ModelCase c{"strip_tension",
                {"strip", "--nx", "10", "--ny", "4", "--length", "5", "--height", "0.5", "--t", "0.02", "--force",
                 "2000", "--E", "7e10", "--nu", "0.25"},
                {},
                1e-4,
                {P, 0.0, 0.0}};
    // Every node of the loaded edge must show the same ux. A wrong split of the force over the
    // edge nodes would bend the edge and fail here even if the mean were right.
    for (int j = 0; j <= ny; ++j)
        c.values.push_back({node(nx, j), 0, strain * L});
    // The contraction is measured from mid-height, so the top corner moves down and the bottom
    // corner moves up by the same 0.25 * 2.857e-6 * 0.25 = 1.786e-7.
    c.values.push_back({node(nx, ny), 1, -nu * strain * H / 2});
    c.values.push_back({node(nx, 0), 1, nu * strain * H / 2});
    return c;
}

// A clamped strip with a transverse end force as a Timoshenko cantilever
// (shear factor 5/6 of the rectangle); the bilinear elements come within
// about 1 % at this mesh.
ModelCase strip_bending()
{
    // Only the mesh, load and support are passed to the tool. L, H, t, P, E and nu repeat its
    // defaults and must follow them.
    const int nx = 200, ny = 4;
    const double L = 10.0, H = 1.0, t = 0.1, P = 1000.0, E = 2.1e11, nu = 0.3;
    const double I = t * H * H * H / 12.0, A = H * t;
    // Bending gives 1.905e-4 and shear adds about 1.5e-6, under 1 %. The tolerance of 2 % is wider
    // than the shear share, so this case mainly checks bending.
    const double w = P * L * L * L / (3.0 * E * I) + P * L / (5.0 / 6.0 * shear_modulus(E, nu) * A);
    // The node at mid-height of the free end is 2 * 201 + 200 + 1 = 603. Taking ny / 2 as its row
    // needs an even ny.
    return {"strip_bending",
            {"strip", "--load", "bending", "--support", "clamped", "--nx", "200", "--ny", "4"},
            {{(ny / 2) * (nx + 1) + nx + 1, 1, w}},
            0.02,
            {0.0, P, 0.0}};
}

// Uniaxial stress in a roller-supported block: u = P x/(E A), lateral
// contraction nu times the strain.
ModelCase block_tension()
{
    const int nx = 4, ny = 2, nz = 3;
    const double lx = 2.0, ly = 0.5, lz = 0.6, P = 3000.0, E = 2.1e11, nu = 0.3;
    const double strain = P / (E * ly * lz);
    // Nodes count from 1, along x first, then y, then z. The far corner node(4, 2, 3) is (3 * 3 +
    // 2) * 5 + 4 + 1 = 60, the full count of 5 * 3 * 4 nodes.
    auto node = [&](int i, int k, int l) { return (l * (ny + 1) + k) * (nx + 1) + i + 1; };
    ModelCase c{"block_tension",
                {"block", "--nx", "4", "--ny", "2", "--nz", "3", "--lx", "2", "--ly", "0.5", "--lz", "0.6", "--force",
                 "3000"},
                {},
                1e-4,
                {P, 0.0, 0.0}};
    // All 12 nodes of the loaded face must move by the same amount, strain times lx = 9.52e-8.
    for (int l = 0; l <= nz; ++l)
        for (int k = 0; k <= ny; ++k)
            c.values.push_back({node(nx, k, l), 0, strain * lx});
    // Unlike the strip, the block contracts towards its faces y = 0 and z = 0, so the opposite
    // faces move by the whole nu * strain * width and not by half of it. For y that is 0.3 *
    // 4.762e-8 * 0.5 = 7.14e-9.
    c.values.push_back({node(nx, ny, 0), 1, -nu * strain * ly});
    c.values.push_back({node(nx, 0, nz), 2, -nu * strain * lz});
    return c;
}

// A clamped slender block with a transverse end force as a Timoshenko
// cantilever.
ModelCase block_bending()
{
    // ny and nz are not passed to the tool, so 2 and 2 must match its defaults. I = 1/12 and A = 1
    // are those of a 1 x 1 section.
    const int nx = 20, ny = 2, nz = 2;
    const double L = 10.0, P = 1000.0, E = 2.1e11, nu = 0.3, I = 1.0 / 12.0, A = 1.0;
    const double w = P * L * L * L / (3.0 * E * I) + P * L / (5.0 / 6.0 * shear_modulus(E, nu) * A);
    auto node = [&](int i, int k, int l) { return (l * (ny + 1) + k) * (nx + 1) + i + 1; };
    // The middle node of the end face is node(20, 1, 1) = (1 * 3 + 1) * 21 + 20 + 1 = 105. The
    // force acts along z, hence freedom 2 and the third load component.
    return {"block_bending",
            {"block", "--load", "bending", "--support", "clamped", "--nx", "20", "--lx", "10"},
            {{node(nx, ny / 2, nz / 2), 2, w}},
            0.02,
            {0.0, 0.0, P}};
}

// Bending stiffness per unit width of a thin plate. E = 2.1e11, nu = 0.3 and t = 0.02 give
// 1.538e5, and half the thickness gives an eighth of that.
double plate_rigidity(double E, double nu, double t)
{
    return E * t * t * t / (12.0 * (1.0 - nu * nu));
}

// Centre deflection of a simply supported a x b plate under uniform
// pressure (Navier's series).
double navier_centre_deflection(double q, double a, double b, double D)
{
    double sum = 0.0;
    // Only odd m and n contribute to uniform pressure, so both loops step by 2. The terms shrink
    // so fast that stopping at 399 costs nothing at the 1 % tolerance of the plate case.
    for (int m = 1; m < 400; m += 2)
        for (int n = 1; n < 400; n += 2) {
            // m = n = 1 gives (2 / 2) % 2 = 1 and a plus, m = 1 with n = 3 gives 2 % 2 = 0 and a
            // minus, and m = n = 3 gives a plus again.
            const double sign = ((m + n) / 2) % 2 == 1 ? 1.0 : -1.0;   // sin(m pi/2) sin(n pi/2)
            const double k = static_cast<double>(m * m) / (a * a) + static_cast<double>(n * n) / (b * b);
            sum += sign / (m * n * k * k);
        }
    // For a unit square the first term alone is 16 / (pi^6 * 4) = 0.00416 q / D, and the further
    // terms bring it to the known 0.00406.
    return 16.0 * q / (std::pow(kPi, 6) * D) * sum;
}

ModelCase simple_plate()
{
    const double a = 1.5, b = 1.0, t = 0.02, q = 2000.0;
    const double w = navier_centre_deflection(q, a, b, plate_rigidity(2.1e11, 0.3, t));
    // The mesh has 25 nodes per row and 17 rows, so the centre is 8 * 25 + 12 + 1 = 213. Both mesh
    // counts must stay even for a node to lie there.
    return {"simple_plate",
            {"plate", "--nx", "24", "--ny", "16", "--a", "1.5", "--b", "1", "--t", "0.02", "--q", "2000"},
            {{8 * 25 + 12 + 1, 2, w}},
            0.01,
            {0.0, 0.0, q * a * b}};
}

// Centre deflection of a clamped square plate: 0.00126532 q a^4 / D.
ModelCase clamped_plate()
{
    const double q = 1000.0, t = 0.01;
    // The side is 1, so a^4 drops out of the formula and the total load equals q. Thickness and
    // pressure are not passed and must match the tool's defaults. The centre is node 8 * 17 + 8 +
    // 1 = 145, and the expected value is about 6.58e-5.
    return {"clamped_plate",
            {"plate", "--support", "clamped", "--nx", "16", "--ny", "16"},
            {{8 * 17 + 8 + 1, 2, 0.00126532 * q / plate_rigidity(2.1e11, 0.3, t)}},
            0.01,
            {0.0, 0.0, q}};
}

// The example of scripts/run-example: the cantilever solved with its stress
// recovery, its tip deflection and clamped-end moment printed beside the
// hand values by show_example_result.
TEST(ExampleJob, RunsWithStressesAndShowsTheRootMoment)
{
    TempFolder folder;
    const ProgramRun made = tool("make_example_job", {folder.path});
    ASSERT_EQ(made.status, 0) << made.err;
    // The first line printed by make_example_job is the path of the job without an extension, the
    // form the other tools take as their argument.
    const std::string job = made.out.substr(0, made.out.find('\n'));
    const ProgramRun run = tool("solvixcon", {"-j", job, "-a1", "-nw"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const ProgramRun shown = tool("show_example_result", {job});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // P L = 1000 N x 2 m, to float32
    EXPECT_NE(shown.out.find("moment Mz at the clamped end from STR1:  2.000000e+03 N m\n"), std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("hand value P L:                          2.000000e+03 N m\n"), std::string::npos)
        << shown.out;
}

// GoogleTest builds a new fixture for each parameter, so every model gets a folder of its own and
// no job name can clash with an earlier case.
struct ExampleModels : ::testing::TestWithParam<ModelCase> {
    TempFolder folder;
};

TEST_P(ExampleModels, SolvedAsTheClosedForm)
{
    const ModelCase &c = GetParam();
    std::vector<std::string> args = {folder.path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun made = tool("make_example_job", args);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string job = made.out.substr(0, made.out.find('\n'));
    ASSERT_TRUE(std::filesystem::exists(job + ".trv")) << job;
    const ProgramRun run = solvixcon(job);
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const StoredResults u = stored_results(result_path(job, "DEFPLOT"));
    for (const Expected &e : c.values)
        EXPECT_NEAR(stored_value(u, e.node, e.freedom), e.value, c.tolerance * std::fabs(e.value))
            << "node " << e.node << " freedom " << e.freedom;
    // the supports take the whole load: the node forces sum to the given total
    const StoredResults r = stored_results(result_path(job, "SUP_REAC"));
    // This must stop the test, because the loop below reads slot 0. It also catches a reaction
    // file that stored_results could not read.
    ASSERT_EQ(r.slots.size(), 1u);
    // The tolerance refers to the whole load, because single components may be zero. For
    // simple_beam the y forces must sum to 500 within 0.05 and the x forces to 0 within the same
    // 0.05.
    const double scale = std::hypot(c.load[0], c.load[1], c.load[2]);
    for (std::size_t d = 0; d < 3; ++d) {
        double sum = 0.0;
        for (const auto &v : r.slots[0])
            sum += v[d];
        EXPECT_NEAR(sum, -c.load[d], 1e-4 * scale) << "force " << d;
    }
}

// The name of each model becomes part of its test name, so it must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, ExampleModels,
                         ::testing::Values(default_cantilever(), simple_beam(), strip_tension(), strip_bending(),
                                           block_tension(), block_bending(), simple_plate(), clamped_plate()),
                         [](const ::testing::TestParamInfo<ModelCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- bad arguments

struct BadArguments {
    std::vector<std::string> args;   // after the folder
    // Only a part of the error text, searched for anywhere in the error output.
    const char *message;
};

std::ostream &operator<<(std::ostream &os, const BadArguments &c)
{
    for (const std::string &a : c.args)
        os << a << ' ';
    return os;
}

struct MakeExampleJobArguments : ::testing::TestWithParam<BadArguments> {
    TempFolder folder;
};

TEST_P(MakeExampleJobArguments, RefusedWithMessageAndUsage)
{
    const BadArguments &c = GetParam();
    // The folder does not exist yet. Finding it still absent at the end shows that the arguments
    // were refused before anything was created.
    const std::string where = folder.path + "/jobs";
    std::vector<std::string> args = {where};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun r = tool("make_example_job", args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: make_example_job"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(std::filesystem::exists(where));
}

// Cases that begin with an option leave the model out and so apply to the default one. "1e999" is
// well formed but overflows a double. Five elements have no node at mid-span to carry the force of
// the simple beam. A 200 x 200 x 200 block has 8000000 elements and 201^3 = 8120601 nodes, over
// the limit by either count.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeExampleJobArguments,
    ::testing::Values(BadArguments{{"shell"}, "'shell' is no model"},
                      BadArguments{{"plate", "--depth", "2"}, "the plate model has no option --depth"},
                      BadArguments{{"strip", "--elements", "4"}, "the strip model has no option --elements"},
                      BadArguments{{"plate", "--nx"}, "option --nx lacks its value"},
                      BadArguments{{"plate", "nx", "4"}, "'nx' is not an option"},
                      BadArguments{{"--length", "abc"}, "option --length: 'abc' is not a finite number"},
                      BadArguments{{"block", "--force", "nan"}, "option --force: 'nan' is not a finite number"},
                      BadArguments{{"block", "--force", "1e999"}, "option --force: '1e999' is not a finite number"},
                      BadArguments{{"strip", "--t", "0"}, "option --t: '0' is not above 0"},
                      BadArguments{{"strip", "--height", "-1"}, "option --height: '-1' is not above 0"},
                      BadArguments{{"plate", "--nx", "0"}, "option --nx: '0' is not a count"},
                      BadArguments{{"plate", "--ny", "2.5"}, "option --ny: '2.5' is not a count"},
                      BadArguments{{"plate", "--support", "hinged"},
                                   "option --support: 'hinged' is none of its choices"},
                      BadArguments{{"strip", "--load", "torsion"}, "option --load: 'torsion' is none of its choices"},
                      BadArguments{{"cantilever", "--support", "simple", "--elements", "5"}, "even number of elements"},
                      BadArguments{{"block", "--nx", "200", "--ny", "200", "--nz", "200"}, "more than 2000000"},
                      BadArguments{{"plate", "--name", "a/b"}, "option --name: 'a/b' is not a job name"}));

struct MakeExampleJob : ::testing::Test {
    TempFolder folder;
};

TEST_F(MakeExampleJob, WithoutFolderOrWithHelp)
{
    const ProgramRun none = tool("make_example_job", {});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("the first argument is the folder of the job"), std::string::npos) << none.err;
    // Help that was asked for goes to the normal output with status 0, while a missing folder is
    // an error with status 2.
    const ProgramRun help = tool("make_example_job", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: make_example_job"), std::string::npos);
    for (const char *model : {"cantilever:", "strip:", "block:", "plate:"})
        EXPECT_NE(help.out.find(model), std::string::npos) << model;
}

TEST_F(MakeExampleJob, LeavesAnExistingJobAlone)
{
    const ProgramRun first = tool("make_example_job", {folder.path, "plate", "--nx", "2", "--ny", "2"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string job = folder.path + "/plate";
    // A 3 x 3 mesh would need other coordinates than the 2 x 2 one, so unchanged bytes show that
    // the refused second call did not overwrite the job.
    const std::vector<unsigned char> coordinates = read_file_bytes(job + "/input/cr");
    ASSERT_FALSE(coordinates.empty());
    const ProgramRun again = tool("make_example_job", {folder.path, "plate", "--nx", "3", "--ny", "3"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
    EXPECT_EQ(read_file_bytes(job + "/input/cr"), coordinates);
    // A different name lets a second plate stand in the same folder. Its output must be exactly
    // the path and a line end, as the other tests take the job path from there.
    const ProgramRun named = tool("make_example_job", {folder.path, "plate", "--nx", "3", "--name", "finer"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, folder.path + "/finer\n");
}

// ---------------------------------------------------------------- list_results

// The tables of list_results: by key the column heads and, per load case,
// node -> six values (none where it shows "-").
using ListedRow = std::array<std::optional<double>, 6>;
struct Listing {
    std::map<std::string, std::vector<std::string>> heads;
    std::map<std::string, std::vector<std::map<int, ListedRow>>> cases;
    std::map<std::string, bool> absent;
};

// Reads line by line and keeps the current table in key. A heading such as "DEFPLOT:" selects the
// table, "load" opens a new load case in it, "node" gives the column heads, and any other line is
// a row of the newest load case.
Listing parse_listing(const std::string &text)
{
    Listing l;
    std::istringstream in(text);
    std::string line, key;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first))
            continue;
        if (first == "DEFPLOT:" || first == "SUP_REAC:" || first == "PRD_REAC:") {
            key = first.substr(0, first.size() - 1);
            l.absent[key] = line.find(": none (") != std::string::npos;
            continue;
        }
        // Text above the first table, such as the line on the last run, belongs to no key and is
        // passed over.
        if (key.empty())
            continue;
        if (first == "load") {
            l.cases[key].emplace_back();
        } else if (first == "node") {
            // heads are "name [unit]": six of them, one or two words each
            std::vector<std::string> heads;
            // A word starting with "[" is joined to the head before it, so "ux [m]" becomes one
            // head, while a bare "ux" stays as it is.
            std::string word;
            while (words >> word) {
                if (word.front() == '[' && !heads.empty())
                    heads.back() += " " + word;
                else
                    heads.push_back(word);
            }
            l.heads[key] = heads;
        } else if (!l.cases[key].empty()) {
            ListedRow row;
            // "-" leaves the value empty. A row with too few columns yields an empty token, on
            // which std::stod throws, and GoogleTest reports that as a failure.
            for (auto &v : row) {
                std::string token;
                words >> token;
                if (token != "-")
                    v = std::stod(token);
            }
            // Rows are keyed by node, so a node listed twice would overwrite itself and show up as
            // a table smaller than the stored node list.
            l.cases[key].back()[std::stoi(first)] = row;
        }
    }
    return l;
}

struct ListCase {
    std::int32_t data_version;
    std::int32_t unit_system;
    // Unit names as the listing prints them between brackets; an empty string means that no
    // bracket is expected.
    const char *length, *angle, *force, *moment;
};

std::ostream &operator<<(std::ostream &os, const ListCase &c)
{
    return os << "version " << c.data_version << " units " << c.unit_system;
}

struct ListResults : ::testing::TestWithParam<ListCase> {
    TempFolder folder;
    // folder must be declared before job, because members are initialised in order of declaration
    // and job is built from folder.path.
    std::string job = folder.path + "/job";
};

// A cantilever of four elements with two load cases, the tip force and a
// prescribed uz of the tip in the first, a zero force and another
// prescribed uz in the second: all three files, two slots each.
StaticJob listed_job(std::int32_t unit_system)
{
    StaticJob j = cantilever_3DBEAM_job(4, 1.0, 100.0, {}, true);
    // Load cases count from 1, so entry 0 of presd and li is only a filler. Four elements give
    // nodes 1 to 5, which makes node 5 the tip, and freedom 2 is uz.
    j.model.presd[1] = {NodeValueRecord{}, prescribed(5, 2, 0.002)};
    j.model.presd[2] = {NodeValueRecord{}, prescribed(5, 2, -0.001)};
    j.model.li = {LoadIndices{}, load_flags({0, 1}), load_flags({0, 1})};
    // static_glv works from the model, so it has to come after the changes to presd and li. The
    // unit system is set after it, as this assignment replaces the whole of glv.
    j.glv = static_glv(j.model, 2, 3);
    j.glv[20] = unit_system;
    return j;
}

TEST_P(ListResults, TablesHoldTheStoredValues)
{
    const ListCase &c = GetParam();
    write_static_job(job, listed_job(c.unit_system), c.data_version);
    const ProgramRun run = solvixcon(job, c.data_version);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const ProgramRun listed = tool("list_results", {job});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("last run: finished"), std::string::npos) << listed.out;
    const Listing l = parse_listing(listed.out);
    // a unit system outside 1 to 9 names no units: bare heads
    auto unit = [](const char *name) { return name[0] ? std::string(" [") + name + "]" : std::string(); };
    const std::string len = unit(c.length), force = unit(c.force), moment = unit(c.moment), angle = unit(c.angle);
    const std::vector<std::string> deflection_heads = {"ux" + len,   "uy" + len,   "uz" + len,
                                                       "rx" + angle, "ry" + angle, "rz" + angle};
    const std::vector<std::string> reaction_heads = {"Fx" + force,  "Fy" + force,  "Fz" + force,
                                                     "Mx" + moment, "My" + moment, "Mz" + moment};
    for (const char *key : {"DEFPLOT", "SUP_REAC", "PRD_REAC"}) {
        SCOPED_TRACE(key);
        std::string path;
        // Names are built with the version of the job under test, which result_path cannot do.
        make_result_filename(path, job, key, c.data_version);
        const StoredResults s = stored_results(path);
        ASSERT_EQ(s.slots.size(), 2u);
        EXPECT_FALSE(l.absent.at(key));
        EXPECT_EQ(l.heads.at(key), std::string(key) == "DEFPLOT" ? deflection_heads : reaction_heads);
        ASSERT_EQ(l.cases.at(key).size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const auto &table = l.cases.at(key)[k];
            // Equal sizes together with finding every stored node below show that the table has no
            // row too many.
            ASSERT_EQ(table.size(), s.nodes.size()) << "load case " << k + 1;
            for (std::size_t i = 0; i < s.nodes.size(); ++i) {
                const auto row = table.find(s.nodes[i]);
                ASSERT_NE(row, table.end()) << "node " << s.nodes[i];
                for (std::size_t d = 0; d < 6; ++d) {
                    // A value must be printed exactly where the freedom flag is set and "-"
                    // everywhere else. Stopping here also keeps the next lines from reading an
                    // empty optional.
                    ASSERT_EQ(row->second[d].has_value(), s.flags[i][d]) << "node " << s.nodes[i] << " " << d;
                    if (s.flags[i][d]) {
                        // 5e-7 is the largest relative rounding error of a number printed with
                        // seven significant digits, half a unit in the last place of 1.000000. A
                        // stored 0 must be listed as exactly 0.
                        const double stored = s.slots[k][i][d];
                        EXPECT_NEAR(*row->second[d], stored, 5e-7 * std::fabs(stored))
                            << "load case " << k + 1 << " node " << s.nodes[i] << " " << d;
                    }
                }
            }
        }
    }
    // the prescribed uz of the tip is listed as such in both load cases (to
    // the penalty's accuracy)
    EXPECT_NEAR(*l.cases.at("DEFPLOT")[0].at(5)[2], 0.002, 1e-4 * 0.002);
    EXPECT_NEAR(*l.cases.at("DEFPLOT")[1].at(5)[2], -0.001, 1e-4 * 0.001);
}

// The second case is the one with data version 2, so it alone goes through the "-b0" branch of
// solvixcon.
INSTANTIATE_TEST_SUITE_P(Units, ListResults,
                         ::testing::Values(ListCase{3, 3, "m", "rad", "N", "Nm"},
                                           ListCase{2, 1, "mm", "rad", "N", "Nmm"},
                                           ListCase{3, 6, "m", "rad", "kN", "kNm"}, ListCase{3, 0, "", "", "", ""}));

struct ListResultsJob : ::testing::Test {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

TEST_F(ListResultsJob, AbsentReactionsAndAFailedLastRun)
{
    // This job is written without the prescribed displacements that listed_job adds, so the
    // listing has to report PRD_REAC as absent.
    write_static_job(job, cantilever_3DBEAM_job(2, 1.0, 10.0));
    ASSERT_EQ(solvixcon(job).status, 0);
    const ProgramRun listed = tool("list_results", {job});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const Listing l = parse_listing(listed.out);
    EXPECT_FALSE(l.absent.at("DEFPLOT"));
    EXPECT_FALSE(l.absent.at("SUP_REAC"));
    EXPECT_TRUE(l.absent.at("PRD_REAC"));
    // parse_listing creates an entry in cases as soon as a load line or a row follows a heading,
    // so a count of 0 shows that nothing was listed under this one.
    EXPECT_EQ(l.cases.count("PRD_REAC"), 0u);
    EXPECT_EQ(listed.out.find("earlier run"), std::string::npos);
    // a run that stopped leaves its message in the job file; the listing
    // shows it above the results of the run before
    const std::string trv = job + ".trv";
    // The failed state is written straight into the job file instead of making a run fail. The
    // result files of the good run stay in place, so the listing must still end with status 0 and
    // add its warning.
    ASSERT_EQ(set_profile_string("runcontrol", "state", "error", trv.c_str()), 1);
    ASSERT_EQ(set_profile_string("runcontrol", "error", "stiffness matrix not positive definite", trv.c_str()), 1);
    const ProgramRun after = tool("list_results", {job});
    EXPECT_EQ(after.status, 0);
    EXPECT_NE(after.out.find("last run: error: stiffness matrix not positive definite"), std::string::npos)
        << after.out;
    EXPECT_NE(after.out.find("may be those of an earlier run"), std::string::npos);
}

struct ListFailure {
    // The name serves twice: it selects the preparation in StopsWithTheMessage and, with its
    // spaces replaced, names the test. A new name needs its own branch there, or the job is solved
    // and listed without any failure.
    const char *name;
    const char *message;
};

std::ostream &operator<<(std::ostream &os, const ListFailure &c)
{
    return os << c.name;
}

struct ListResultsFailure : ::testing::TestWithParam<ListFailure> {
    TempFolder folder;
    std::string job = folder.path + "/job";
};

TEST_P(ListResultsFailure, StopsWithTheMessage)
{
    const std::string which = GetParam().name;
    // "no job" writes nothing and "not solved" stops after writing the job. The remaining cases
    // solve it first and then damage one result file.
    if (which != "no job") {
        write_static_job(job, listed_job(3));
        if (which != "not solved") {
            ASSERT_EQ(solvixcon(job).status, 0);
        }
    }
    // Sixty bytes keep the 43-byte header whole but only 17 bytes of what follows, so the counts
    // promise more data than the file holds.
    if (which == "cut deflections")
        truncate_file(result_path(job, "DEFPLOT"), 60);
    else if (which == "reactions of another kind")
        set_header_content_type(result_path(job, "SUP_REAC"), 2005);
    else if (which == "node number 0") {
        // the first listed node of PRD_REAC (its only one) numbered 0
        std::vector<unsigned char> b = read_file_bytes(result_path(job, "PRD_REAC"));
        ASSERT_GT(b.size(), 47u);
        // Bytes 43 to 46 are the first entry of the node list, directly after the header.
        for (int i = 43; i < 47; ++i)
            b[static_cast<std::size_t>(i)] = 0;
        write_file_bytes(result_path(job, "PRD_REAC"), std::string(b.begin(), b.end()));
    } else if (which == "huge node count") {
        std::vector<unsigned char> b = read_file_bytes(result_path(job, "DEFPLOT"));
        ASSERT_GT(b.size(), 27u);
        // Bytes 23 to 26 hold the node count in little-endian order, so this makes it 0x7FFFFFFF =
        // 2147483647, the largest int32. The tool must reject a count the file cannot hold with
        // the same message as for a cut file.
        b[23] = 0xFF, b[24] = 0xFF, b[25] = 0xFF, b[26] = 0x7F;
        write_file_bytes(result_path(job, "DEFPLOT"), std::string(b.begin(), b.end()));
    }
    const ProgramRun r = tool("list_results", {job});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListResultsFailure,
    ::testing::Values(ListFailure{"no job", "Job not found (no '.trv-file')"},
                      ListFailure{"not solved", "is missing (run the analysis first)"},
                      ListFailure{"cut deflections", "Error reading deflections file"},
                      ListFailure{"huge node count", "Error reading deflections file"},
                      ListFailure{"reactions of another kind", "wrong content type in file"},
                      ListFailure{"node number 0", "Error reading reactions file"}),
    [](const ::testing::TestParamInfo<ListFailure> &info) {
        // GoogleTest allows no spaces in test names, so "node number 0" becomes "node_number_0".
        std::string name = info.param.name;
        for (char &ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(ListResultsCommandLine, Usage)
{
    // Asking for help counts as wrong usage in this tool: "-h" ends with status 2 and prints to
    // the error output, unlike "--help" of make_example_job. The first element spells out its type
    // so that the plain braces after it are read as the same kind of vector.
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, {"a", "b"}, {"-h"}}) {
        const ProgramRun r = tool("list_results", args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: list_results <job>"), std::string::npos);
    }
}

}  // namespace
