// solver/frame/options.cpp — the 56 option passes.
//
// The passes are a table in their fixed order: option word, form and what
// the value does.  Forms: alone (the argument equals the word), joined (the
// number follows the word in the same argument, read like "%ld": leading
// blanks skipped, trailing text ignored) and next (the following argument is
// the value).  A consumed argument is emptied and matches no later pass, so
// a text that merely begins like a joined option is taken by that option's
// pass, even when it was meant as the value of a later "next" option.
//
// Integers are read into 64 bits (saturated at the 64-bit limits) and every
// check includes the 32-bit range, so that "-a4294967297" is refused rather
// than narrowed to 1.  Reals that are not finite count as "not a number".
#include "solver/frame/options.h"

#include "solver/frame/analysis_types.h"
#include "solver/frame/messages.h"
#include "solver/frame/run_context.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

enum class Form {
    alone,         // the argument equals the word
    joined,        // the word begins the argument, the number follows
    joined_digit,  // as joined, and the character after the word is a digit
    next_int,      // the next argument is an integer value
    next_real,     // the next argument is a real value
    next_text,     // the next argument is a text value
};

// The value handed to a pass's effect.
struct Value {
    bool number = false;      // an integer or finite real could be read
    std::int64_t i = 0;       // integer value, saturated at the int64 limits
    double d = 0.0;           // real value
    std::string text;         // text value (next_text)
};

struct OptionPass {
    const char *word;         // option word, case-sensitive
    Form form;
    const char *missing;      // next forms: message when the value is missing or empty
    void (*apply)(const Value &);
};

// The "-j" value of the parse in progress.
std::string *job_value_out = nullptr;

// "%ld": blanks skipped, optional sign, at least one digit; the rest ignored.
Value read_integer(const char *s)
{
    Value v;
    while (*s && std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*s)))
        return v;
    // Accumulate as a negative number, whose range includes INT64_MIN.
    std::int64_t acc = 0;
    bool overflow = false;
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
        int digit = *s - '0';
        if (acc < (INT64_MIN + digit) / 10)
            overflow = true;
        else
            acc = acc * 10 - digit;
    }
    v.number = true;
    if (overflow)
        v.i = negative ? INT64_MIN : INT64_MAX;
    else if (!negative)
        v.i = acc == INT64_MIN ? INT64_MAX : -acc;
    else
        v.i = acc;
    return v;
}

// "%lf": blanks skipped, a real number; the rest ignored.
Value read_real(const char *s)
{
    Value v;
    char *end = nullptr;
    errno = 0;
    double d = std::strtod(s, &end);
    if (end == s || !std::isfinite(d))
        return v;
    v.number = true;
    v.d = d;
    return v;
}

// True when the value is a number in lo..hi (hi at most INT32_MAX).
bool in_range(const Value &v, std::int64_t lo, std::int64_t hi)
{
    return v.number && v.i >= lo && v.i <= hi;
}

constexpr std::int64_t kMaxInt32 = INT32_MAX;

std::int32_t narrow(const Value &v)
{
    return static_cast<std::int32_t>(v.i);
}

SolverOptions &o = solver_options;

// The passes in their fixed order.
const OptionPass kPasses[] = {
    {"-j", Form::next_text, "Wrong job option", [](const Value &v) { *job_value_out = v.text; }},
    {"-a", Form::joined, nullptr,
     [](const Value &v) {
         if (!v.number)
             stop_with_error("Wrong analysis type option");
         if (!in_range(v, INT32_MIN, kMaxInt32) || check_analysis_type(narrow(v)) != 0)
             stop_with_error("Wrong analysis type");
         o.analysis_type = narrow(v);
     }},
    {"-b", Form::joined, nullptr,
     [](const Value &v) {
         if (!in_range(v, 0, kMaxInt32))
             stop_with_error("Wrong starting points option");
         o.starting_points = narrow(v);
     }},
    {"-nc", Form::alone, nullptr, [](const Value &) { o.check_input = 0; }},
    {"-ss", Form::alone, nullptr, [](const Value &) { o.stop_after_size = 1; }},
    {"-v", Form::alone, nullptr,
     [](const Value &) {
         std::printf("Version: %s\n", kRevision);
         std::fflush(stdout);
         std::exit(-1);
     }},
    {"-debug", Form::alone, nullptr, [](const Value &) { o.debug = 1; }},
    {"-lock", Form::alone, nullptr, [](const Value &) { o.lock = 1; }},
    {"-sp", Form::alone, nullptr, [](const Value &) { o.partition_input = 1; }},
    {"-m", Form::joined, nullptr,
     [](const Value &v) {
         if (!v.number || v.i < 1)
             stop_with_error("Wrong memory option");
         if (v.i > 1000)
             stop_with_error("Wrong memory option, size must be in MB !!");
         o.memory_mb = narrow(v);
     }},
    {"-nd", Form::alone, nullptr, [](const Value &) { o.distortion_rule = 0; }},
    {"-ns", Form::alone, nullptr, [](const Value &) { o.stresses = 0; }},
    {"-nw", Form::alone, nullptr, [](const Value &) { o.wait_for_enter = 0; }},
    {"-elst", Form::alone, nullptr, [](const Value &) { o.centring = 0; }},
    {"-nbuff", Form::joined, nullptr,
     [](const Value &v) {
         // The block size itself is checked against the machine's memory
         // when the block is committed.
         if (!in_range(v, 1, kMaxInt32))
             stop_with_error("Wrong nbuff option");
         o.nbuff = 1;
         o.nbuff_mb = narrow(v);
     }},
    {"-ndc", Form::alone, nullptr, [](const Value &) { o.diag_report = 0; }},
    {"-pd", Form::alone, nullptr, [](const Value &) { o.pd = 1; }},
    {"-orthoaxi", Form::alone, nullptr, [](const Value &) { o.orthoaxi = 1; }},
    {"-fast1", Form::alone, nullptr, [](const Value &) { o.fast1 = 1; }},
    {"-s", Form::joined_digit, nullptr,
     [](const Value &v) {
         if (!v.number)
             stop_with_error("Wrong solver flag option");
         if (!in_range(v, INT32_MIN, kMaxInt32) || check_solver_flag(narrow(v)) != 0)
             stop_with_error("Wrong solver flag");
         o.solver_flag = narrow(v);
     }},
    {"-ji", Form::alone, nullptr, [](const Value &) { run_context.inline_job = 1; }},
    {"-log", Form::next_text, "Wrong Logfile option",
     [](const Value &v) {
         // The field holds 999 characters; a longer name is refused rather
         // than cut to the name of some other file.
         if (v.text.size() > 999)
             stop_with_error("Wrong Logfile option");
         o.log = v.text;
     }},
    {"-ndp", Form::alone, nullptr, [](const Value &) { o.displacements = 0; }},
    {"-nocon", Form::alone, nullptr, [](const Value &) {}},   // the entry's own scan decides
    {"-deflog", Form::next_text, "Wrong deflog option",
     [](const Value &v) {
         if (v.text.size() > 999)
             stop_with_error("Wrong deflog option");
         o.deflog = v.text;
     }},
    {"-nrtol", Form::next_real, "Wrong nrtol option",
     [](const Value &v) {
         if (!v.number || v.d > 1e19)
             stop_with_error("Wrong nrtol flag option");
         o.nrtol = v.d;
     }},
    {"-lc", Form::next_int, "Wrong lc option",
     [](const Value &v) {
         if (!in_range(v, 0, kMaxInt32))
             stop_with_error("Wrong lc flag option");
         o.lc = narrow(v);
     }},
    {"-stype", Form::next_int, "Wrong stype option",
     [](const Value &v) {
         if (!in_range(v, 0, 3))
             stop_with_error("Wrong stype flag option");
         o.stype = narrow(v);
     }},
    {"-nev", Form::next_int, "Wrong nev option",
     [](const Value &v) {
         if (!in_range(v, 1, kMaxInt32))
             stop_with_error("Wrong nev flag option");
         o.nev = narrow(v);
     }},
    {"-prf", Form::next_int, "Wrong prf option",
     [](const Value &v) {
         if (!in_range(v, 1, kMaxInt32))
             stop_with_error("Wrong prf option");
         o.prf = narrow(v);
     }},
    {"-cdm", Form::next_int, "Wrong cdm option",
     [](const Value &v) {
         if (!in_range(v, 0, kMaxInt32))
             stop_with_error("Wrong cdm flag option");
         o.cdm = narrow(v);
     }},
    {"-precond", Form::next_int, "Wrong precond option",
     [](const Value &v) {
         if (!in_range(v, 1, 10))
             stop_with_error("Wrong precond option");
         o.PrecondType = narrow(v);
     }},
    {"-scale", Form::next_int, "Wrong scale option",
     [](const Value &v) {
         if (!in_range(v, 1, 2))
             stop_with_error("Wrong scale option");
         o.MatrixScaleType = narrow(v);
     }},
    {"-premem", Form::next_real, "Wrong premem option",
     [](const Value &v) {
         if (!v.number || !(v.d > 0.0))
             stop_with_error("Wrong premem option");
         o.MemFactorPrecond = v.d;
     }},
    {"-cgtol", Form::next_real, "Wrong cgtol option",
     [](const Value &v) {
         if (!v.number || !(v.d > 0.0))
             stop_with_error("Wrong cgtol option");
         o.CGtol = v.d;
     }},
    {"-icinits", Form::next_real, "Wrong icinits option",
     [](const Value &v) {
         if (!v.number || v.d < 0.0)
             stop_with_error("Wrong icinits option");
         o.PrecondInitS = v.d;
     }},
    {"-droptol", Form::next_real, "Wrong droptol option",
     [](const Value &v) {
         if (!v.number || !(v.d > 0.0))
             stop_with_error("Wrong droptol option");
         o.PrecondDroptol = v.d;
     }},
    {"-postcond", Form::next_int, "Wrong postcond option",
     [](const Value &v) {
         if (!in_range(v, 1, 10))
             stop_with_error("Wrong postcond option");
         o.PostcondType = narrow(v);
     }},
    {"-postmem", Form::next_real, "Wrong postmem option",
     [](const Value &v) {
         if (!v.number || v.d < 0.0)
             stop_with_error("Wrong postmem option");
         // A given 0 means "the inverse of the preconditioner's factor",
         // taken at once from the value the "-premem" pass left.
         o.MemFactorPostcond = v.d == 0.0 ? 1.0 / o.MemFactorPrecond : v.d;
     }},
    {"-predist", Form::next_int, "Wrong predist option",
     [](const Value &v) {
         if (!in_range(v, 1, kMaxInt32))
             stop_with_error("Wrong predist option");
         o.PrecondDistribType = narrow(v);
     }},
    {"-cocoeff", Form::alone, nullptr, [](const Value &) { o.cocoeff = 1; }},
    {"-optbw", Form::next_int, "Wrong optbw option",
     [](const Value &v) {
         if (!in_range(v, 0, 3))
             stop_with_error("Wrong optbw option");
         o.optbw = narrow(v);
     }},
    {"-singlep", Form::alone, nullptr, [](const Value &) { o.threads = 0; }},
    {"-thav", Form::alone, nullptr, [](const Value &) { o.thav = 1; }},
    {"-rotm", Form::alone, nullptr, [](const Value &) { o.rotm = 1; }},
    {"-progress", Form::next_int, "Wrong progress option",
     [](const Value &v) {
         if (!in_range(v, 1, kMaxInt32))
             stop_with_error("Wrong progress option");
         o.progress = 1;
         o.progress_window = v.i;
     }},
    {"-progrpercent", Form::next_real, "Wrong progrpercent option",
     [](const Value &v) {
         if (!v.number || v.d > 1e19)
             stop_with_error("Wrong progrpercent option");
         o.progrpercent = v.d;
     }},
    {"-progrstart", Form::next_real, "Wrong progrstart option",
     [](const Value &v) {
         if (!v.number || v.d > 1e19)
             stop_with_error("Wrong progrstart option");
         run_context.progress_total = v.d;
     }},
    {"-physmb", Form::next_real, "Wrong physmb option",
     [](const Value &v) {
         if (!v.number || !(v.d > 100.0))
             stop_with_error("Wrong physmb option");
         o.physmb = v.d;
     }},
    {"-nospringiter", Form::alone, nullptr, [](const Value &) { o.nospringiter = 1; }},
    {"-inclev", Form::alone, nullptr, [](const Value &) { o.inclev = 1; }},
    {"-silentex", Form::alone, nullptr, [](const Value &) { o.silentex = 1; }},
    {"-cmif", Form::alone, nullptr, [](const Value &) { o.cmif = 1; }},
    {"-gef", Form::alone, nullptr, [](const Value &) { o.gef = 1; }},
    {"-tses", Form::alone, nullptr, [](const Value &) { o.tses = 1; }},
    {"-spinsoft", Form::alone, nullptr, [](const Value &) { o.spinsoft = 1; }},
};

static_assert(sizeof kPasses / sizeof kPasses[0] == 56, "the solver knows 56 options");

bool begins_with(const std::string &arg, const char *word)
{
    return arg.compare(0, std::char_traits<char>::length(word), word) == 0;
}

// One pass of an option over args[1..]; consumed arguments are emptied.
void run_pass(const OptionPass &pass, std::vector<std::string> &args)
{
    const std::size_t n = args.size();
    const std::size_t len = std::char_traits<char>::length(pass.word);
    for (std::size_t i = 1; i < n; ++i) {
        std::string &arg = args[i];
        if (arg.empty())
            continue;
        switch (pass.form) {
        case Form::alone:
            if (arg == pass.word) {
                arg.clear();
                pass.apply(Value{});
            }
            break;
        case Form::joined:
        case Form::joined_digit:
            if (!begins_with(arg, pass.word))
                break;
            if (pass.form == Form::joined_digit &&
                (arg.size() <= len || !std::isdigit(static_cast<unsigned char>(arg[len]))))
                break;
            {
                Value v = read_integer(arg.c_str() + len);
                arg.clear();
                pass.apply(v);
            }
            break;
        case Form::next_int:
        case Form::next_real:
        case Form::next_text:
            if (arg != pass.word)
                break;
            if (i + 1 >= n || args[i + 1].empty())
                stop_with_error(pass.missing);
            {
                std::string &value = args[i + 1];
                Value v;
                if (pass.form == Form::next_int)
                    v = read_integer(value.c_str());
                else if (pass.form == Form::next_real)
                    v = read_real(value.c_str());
                else
                    v.text = value;
                arg.clear();
                value.clear();
                pass.apply(v);
                ++i;
            }
            break;
        }
    }
}

}  // namespace

std::int32_t default_solver_memory()
{
    // Compared as a double first, so that a huge physmb never overflows.
    double m = std::trunc(0.3 * solver_options.physmb);
    if (m > 100.0)
        return 100;
    if (m <= 0.0)
        return 5;   // only 0 can occur: physmb is above 100 or the default 512
    return static_cast<std::int32_t>(m);
}

int check_solver_flag(std::int32_t flag)
{
    switch (flag) {
    case 0: case 1: case 2: case 10: case 100: case 1000:
        return 0;
    default:
        return -1;
    }
}

void parse_options(int argc, const char *const *argv, std::string &job_value)
{
    // -- defaults --
    solver_options = SolverOptions{};
    run_context.inline_job = 0;
    solver_options.log.clear();
    solver_options.deflog.clear();
    job_value.clear();
    job_value_out = &job_value;

    // -- the passes, on copies of the arguments --
    std::vector<std::string> args;
    if (argc > 1) {
        args.reserve(static_cast<std::size_t>(argc));
        for (int i = 0; i < argc; ++i)
            args.emplace_back(argv[i] ? argv[i] : "");
        for (const OptionPass &pass : kPasses)
            run_pass(pass, args);
    }
    job_value_out = nullptr;

    // -- memory default: "-m" not given --
    if (solver_options.memory_mb == 0)
        solver_options.memory_mb = default_solver_memory();

    // -- left-overs (the log is not open yet: console only) --
    for (std::size_t i = 1; i < args.size(); ++i)
        if (!args[i].empty())
            print_messagef("Unknown option: %s\n", args[i].c_str());

    std::printf("PhysicalMemoryInMB: %.1f\n\n", solver_options.physmb);
    std::fflush(stdout);
}
