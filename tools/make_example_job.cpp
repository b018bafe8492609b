// tools/make_example_job.cpp — writes a static example job through the job
// writer: one of the models of example_models.h with its sizes, load and
// supports from the command line.
//
// Usage: make_example_job <folder> [<model>] [--<option> <value> ...]
// Writes <folder>/<name> (the model's name unless --name is given): its job
// file (data version 3, CR LF lines), global variables and model files, and
// prints the job name.  Without a model it writes the cantilever of
// scripts/run-example.  An existing job of that name is left alone (the
// tool stops), so that no other model's files stand beside the new one.
// Bad arguments print the message and the usage text to standard error and
// exit with 2; a failed write or an existing job exits with 1.
#include "common/error_routine.h"
#include "example_models.h"
#include "solver/frame/messages.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Models larger than this are refused: node numbers stay far inside int32
// and the tool's own tables inside a few GB.
constexpr std::int64_t kMostNodes = 2000000;
// Bounds each count on its own, before counts are multiplied. With three counts at the limit a
// block would have 100001 cubed, about 1e15 nodes, which still fits the 64-bit product given to
// check_size; without this bound nx + 1 could overflow int before the size test runs.
constexpr int kMostDivisions = 100000;

// Tests a number must pass. The value positive adds a test in set_number, while finite asks no
// more than parse_number checks already; the integer path is chosen by the pointer whole, not by
// count.
enum class Check { count, positive, finite };

// Ties an option to a variable of main through a pointer, so a const NumberOption can still be
// used to set its target. The variable must outlive the table.
struct NumberOption {
    const char *name;   // without "--"
    double *real;       // one of real and whole is set
    int *whole;
    Check check;
    const char *text;
};

// The usage text takes its default from choices.front(), but a run without the option uses what
// *value already holds. The initial strings in main must therefore equal the first choice, and
// choices must not be empty.
struct ChoiceOption {
    const char *name;
    std::vector<std::string> choices;   // the first is the default
    std::string *value;
    const char *text;
};

// One row of the table that serves both the usage text and the parsing. Copying a row copies the
// pointers, so the copies still reach the same variables.
struct Model {
    const char *name;
    const char *text;
    std::vector<NumberOption> numbers;
    std::vector<ChoiceOption> choices;
};

// Thrown for bad input anywhere between the first argument and the size test; main catches it in
// one place. It has no std::exception base, so only a handler naming this type sees the message.
struct BadArguments {
    std::string message;
};

// The default is not stored apart: it is the value the target holds when the text is made, so a
// changed initial value in an example struct shows up here by itself. %g keeps six significant
// digits, for example 2.1e+11.
std::string default_text(const NumberOption &o)
{
    char buffer[64];
    if (o.whole)
        std::snprintf(buffer, sizeof buffer, "%d", *o.whole);
    else
        std::snprintf(buffer, sizeof buffer, "%g", *o.real);
    return buffer;
}

void print_usage(std::FILE *out, const std::vector<Model> &models)
{
    std::fprintf(out,
                 "usage: make_example_job <folder> [<model>] [--<option> <value> ...]\n"
                 "Writes the static job <folder>/<model> (data version 3, units N and m, one load case)\n"
                 "and prints its name; without <model> the cantilever.  Run it with\n"
                 "  solvixcon -j <job> -a1 -nw   (-ns for the block and the plate, whose stresses\n"
                 "  are not recovered yet)   and list the results with   list_results <job>\n"
                 "Options of every model:\n"
                 "  --name     <job>     job name inside <folder> (default: the model's name)\n");
    for (const Model &m : models) {
        std::fprintf(out, "%s: %s\n", m.name, m.text);
        // The name column is 8 wide, which the longest name, elements, fills exactly; a longer one
        // would push its row out of line.
        for (const NumberOption &o : m.numbers)
            std::fprintf(out, "  --%-8s %-9s %s (default %s)\n", o.name, o.whole ? "<count>" : "<number>", o.text,
                         default_text(o).c_str());
        for (const ChoiceOption &o : m.choices) {
            std::string list;
            // Joins the choices with bars, as in clamped|simple; the empty list marks the first
            // one, which gets no bar in front.
            for (const std::string &c : o.choices)
                list += (list.empty() ? "" : "|") + c;
            std::fprintf(out, "  --%-8s %s\n  %20s%s (default %s)\n", o.name, list.c_str(), "", o.text,
                         o.choices.front().c_str());
        }
    }
}

double parse_number(const std::string &option, const std::string &text)
{
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // An empty text needs its own test: strtod returns 0 for it and end already points at the
    // closing zero. The test on *end refuses trailing text such as 12abc, and isfinite refuses inf
    // and nan, which strtod accepts as words.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        throw BadArguments{"option --" + option + ": '" + text + "' is not a finite number"};
    return v;
}

// Writes the target only after all tests have passed, so a refused value leaves the variable as it
// was.
void set_number(const NumberOption &o, const std::string &text)
{
    if (o.whole) {
        errno = 0;
        char *end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        // The whole text must be a decimal integer: 3.5 stops at the point and 1e3 at the e, and
        // both are refused. The range test also makes the cast to int below lossless.
        if (text.empty() || *end != '\0' || errno == ERANGE || v < 1 || v > kMostDivisions)
            throw BadArguments{"option --" + std::string(o.name) + ": '" + text + "' is not a count from 1 to " +
                               std::to_string(kMostDivisions)};
        *o.whole = static_cast<int>(v);
        return;
    }
    const double v = parse_number(o.name, text);
    if (o.check == Check::positive && !(v > 0.0))
        throw BadArguments{"option --" + std::string(o.name) + ": '" + text + "' is not above 0"};
    *o.real = v;
}

// Sets the options of model from args (pairs of "--name" and value).
void parse_options(Model &model, const std::vector<std::string> &args, std::string &job_name)
{
    // Takes arguments two at a time. The value is not examined for leading dashes, so --force
    // -1000 works, and an option given twice keeps its last value.
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string &arg = args[i];
        // rfind with position 0 can match only at the start, so this is a prefix test.
        if (arg.rfind("--", 0) != 0)
            throw BadArguments{"'" + arg + "' is not an option (options begin with --)"};
        const std::string name = arg.substr(2);
        if (i + 1 >= args.size())
            throw BadArguments{"option " + arg + " lacks its value"};
        const std::string &value = args[i + 1];
        // Handled before the model's own tables because it applies to every model; a model option
        // called name would never be reached.
        if (name == "name") {
            // The name is appended to the folder with a slash, so a slash, a single dot or a
            // double dot would lead to some other place than a new entry directly inside it.
            if (value.empty() || value.find('/') != std::string::npos || value == "." || value == "..")
                throw BadArguments{"option --name: '" + value + "' is not a job name (a name without '/')"};
            job_name = value;
            continue;
        }
        // Names are unique across both tables of a model, so at most one entry sets this.
        bool known = false;
        for (const NumberOption &o : model.numbers)
            if (name == o.name) {
                set_number(o, value);
                known = true;
            }
        for (const ChoiceOption &o : model.choices)
            if (name == o.name) {
                bool valid = false;
                for (const std::string &c : o.choices)
                    valid = valid || c == value;
                if (!valid)
                    throw BadArguments{"option --" + name + ": '" + value + "' is none of its choices"};
                *o.value = value;
                known = true;
            }
        if (!known)
            throw BadArguments{"the " + std::string(model.name) + " model has no option " + arg};
    }
}

// Called before the example is built, so an oversized mesh is refused before its tables are
// allocated. A block of 124 x 124 x 124 elements has 125 cubed = 1953125 nodes and passes; 125 x
// 125 x 125 gives 126 cubed = 2000376 and is refused.
void check_size(std::int64_t nodes)
{
    if (nodes > kMostNodes)
        throw BadArguments{"the model would have " + std::to_string(nodes) + " nodes, more than " +
                           std::to_string(kMostNodes)};
}

}  // namespace

int main(int argc, char **argv)
{
    // These four structs supply the defaults and receive the options. They are declared before the
    // table, which stores addresses of their members.
    BeamExample beam;
    StripExample strip;
    BlockExample block;
    PlateExample plate;
    std::string beam_support = "clamped", strip_load = "tension", strip_support = "roller",
                block_load = "tension", block_support = "roller", plate_support = "simple";
    // A new model needs a row here, a branch in the chain that builds the job, and its name in the
    // message for an unknown model.
    std::vector<Model> models = {
        {"cantilever",
         "beam of 3DBEAM elements along x (A 4e-3, Iz 8e-6, Iy 5e-6, It 1e-5, shear factors 0.8)",
         {{"elements", nullptr, &beam.elements, Check::count, "number of elements"},
          {"length", &beam.length, nullptr, Check::positive, "length"},
          {"force", &beam.force, nullptr, Check::finite, "force in y"},
          {"E", &beam.section.E, nullptr, Check::positive, "Young's modulus"},
          {"nu", &beam.section.nu, nullptr, Check::finite, "Poisson's ratio"}},
         {{"support", {"clamped", "simple"}, &beam_support,
           "clamped at x = 0, force at the free end; or simply supported, force at mid-span"}}},
        {"strip",
         "plane-stress strip of 2DPS4 elements, x from 0 to length, y from 0 to height",
         {{"nx", nullptr, &strip.nx, Check::count, "elements along x"},
          {"ny", nullptr, &strip.ny, Check::count, "elements along y"},
          {"length", &strip.length, nullptr, Check::positive, "length"},
          {"height", &strip.height, nullptr, Check::positive, "height"},
          {"t", &strip.thickness, nullptr, Check::positive, "thickness"},
          {"force", &strip.force, nullptr, Check::finite, "total force on the edge x = length"},
          {"E", &strip.material.E, nullptr, Check::positive, "Young's modulus"},
          {"nu", &strip.material.nu, nullptr, Check::finite, "Poisson's ratio"}},
         {{"load", {"tension", "bending"}, &strip_load, "force along x, or along y"},
          {"support", {"roller", "clamped"}, &strip_support,
           "edge x = 0 held in x (one node in y), or held in x and y"}}},
        {"block",
         "block of 3DSOL8 elements, x from 0 to lx, y from 0 to ly, z from 0 to lz",
         {{"nx", nullptr, &block.nx, Check::count, "elements along x"},
          {"ny", nullptr, &block.ny, Check::count, "elements along y"},
          {"nz", nullptr, &block.nz, Check::count, "elements along z"},
          {"lx", &block.lx, nullptr, Check::positive, "size along x"},
          {"ly", &block.ly, nullptr, Check::positive, "size along y"},
          {"lz", &block.lz, nullptr, Check::positive, "size along z"},
          {"force", &block.force, nullptr, Check::finite, "total force on the face x = lx"},
          {"E", &block.material.E, nullptr, Check::positive, "Young's modulus"},
          {"nu", &block.material.nu, nullptr, Check::finite, "Poisson's ratio"}},
         {{"load", {"tension", "bending"}, &block_load, "force along x, or along z"},
          {"support", {"roller", "clamped"}, &block_support,
           "face x = 0 held in x (and the rigid motions), or held in x, y and z"}}},
        {"plate",
         "plate of 3DSH4 shells in the x-y plane, a along x, b along y, pressure in z",
         {{"nx", nullptr, &plate.nx, Check::count, "elements along x"},
          {"ny", nullptr, &plate.ny, Check::count, "elements along y"},
          {"a", &plate.a, nullptr, Check::positive, "size along x"},
          {"b", &plate.b, nullptr, Check::positive, "size along y"},
          {"t", &plate.thickness, nullptr, Check::positive, "thickness"},
          {"q", &plate.pressure, nullptr, Check::finite, "pressure in z, as node forces"},
          {"E", &plate.material.E, nullptr, Check::positive, "Young's modulus"},
          {"nu", &plate.material.nu, nullptr, Check::finite, "Poisson's ratio"}},
         {{"support", {"simple", "clamped"}, &plate_support,
           "all edges held in x, y, z and the drilling rotation rz, or in all six freedoms"}}},
    };

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        print_usage(stdout, models);
        return 0;
    }
    StaticJob job;
    std::string folder, job_name;
    try {
        // A leading dash is refused so that a forgotten folder does not turn the first option into
        // a folder name.
        if (args.empty() || args[0].empty() || args[0].rfind("-", 0) == 0)
            throw BadArguments{"the first argument is the folder of the job"};
        folder = args[0];
        std::size_t first_option = 1;
        std::string model_name = "cantilever";
        // The model may be left out: in "out --force 5" the options start at index 1, in "out
        // strip --nx 4" at index 2.
        if (args.size() > 1 && args[1].rfind("--", 0) != 0) {
            model_name = args[1];
            first_option = 2;
        }
        // Points into models, which must not grow or be reassigned while this pointer is in use.
        Model *model = nullptr;
        for (Model &m : models)
            if (model_name == m.name)
                model = &m;
        if (!model)
            throw BadArguments{"'" + model_name + "' is no model (cantilever, strip, block or plate)"};
        // Set before the options are parsed, so that --name can replace it.
        job_name = model_name;
        parse_options(*model, std::vector<std::string>(args.begin() + static_cast<long>(first_option), args.end()),
                      job_name);
        if (model_name == "cantilever") {
            beam.simply_supported = beam_support == "simple";
            // The load needs a node at mid-span: with 4 elements the middle is the node between
            // the second and third, with 5 it falls inside the third.
            if (beam.simply_supported && beam.elements % 2 != 0)
                throw BadArguments{"a simply supported beam needs an even number of elements (its load is at "
                                   "mid-span)"};
            check_size(static_cast<std::int64_t>(beam.elements) + 2);
            job = beam_example(beam);
        } else if (model_name == "strip") {
            strip.bending = strip_load == "bending";
            strip.clamped = strip_support == "clamped";
            check_size(static_cast<std::int64_t>(strip.nx + 1) * (strip.ny + 1));
            job = strip_example(strip);
        } else if (model_name == "block") {
            block.bending = block_load == "bending";
            block.clamped = block_support == "clamped";
            // The cast on the first factor makes the whole product 64-bit; casting only the result
            // would come after an int overflow.
            check_size(static_cast<std::int64_t>(block.nx + 1) * (block.ny + 1) * (block.nz + 1));
            job = block_example(block);
        } else {
            // Only plate can arrive here, since names outside the table were refused above.
            plate.clamped = plate_support == "clamped";
            check_size(static_cast<std::int64_t>(plate.nx + 1) * (plate.ny + 1));
            job = plate_example(plate);
        }
    } catch (const BadArguments &bad) {
        std::fprintf(stderr, "make_example_job: %s\n\n", bad.message.c_str());
        print_usage(stderr, models);
        return 2;
    }

    const std::string path = folder + "/" + job_name;
    std::error_code ec;
    // A job is written whole into a fresh place: files of another model
    // (another mesh, an earlier run's results) never stand beside it.
    if (std::filesystem::exists(path, ec) || std::filesystem::exists(path + ".trv", ec)) {
        std::fprintf(stderr, "make_example_job: the job %s exists already: remove it (the folder and %s.trv) "
                             "or choose another --name\n",
                     path.c_str(), path.c_str());
        return 1;
    }
    // Creates missing parent folders too, and a folder that is already there is no error. The call
    // clears ec on success, so the test below concerns this step alone.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    set_error_routine(solver_error_routine);
    // Must follow the building of the example, which assigns the whole job and would overwrite an
    // earlier setting.
    job.glv[9] = 1;   // analysis kind: static, as a modelling tool marks such a job
    try {
        write_static_job(path, job);
    } catch (const SolverStop &stop) {
        std::fprintf(stderr, "%s\n", stop.message.c_str());
        return 1;
    }
    // On success the path is the only thing this tool itself prints to standard output, so a
    // script can capture it as the job name; its error messages go to standard error.
    std::printf("%s\n", path.c_str());
    return 0;
}
