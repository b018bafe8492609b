// tests/analyses/programs/heat_boundary.cpp — the pre-program of the
// transient heat tests: started as {"abc", "-j", job}, it reads the current
// time t from <job>/thincr/ctime and writes the prescribed temperatures of
// load case 1 for the time t + dt into <job>/input/tprd1 (data version 3,
// little-endian after the file header), from the control file
// <job>/progs/boundary.txt:
//   line 1:   dt
//   further:  node amplitude half_period   T = amplitude sin(pi t / half_period),
//                                          or the amplitude when half_period is 0
// A line "damage" makes it write a file that ends inside its first record.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void put_i32(std::string &out, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff));
}

void put_f64(std::string &out, double v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || std::string(argv[1]) != "-j")
        return 2;
    const std::string job = argv[2];
    double t = 0.0;
    {
        std::ifstream ctime(job + "/thincr/ctime");
        if (!(ctime >> t))
            return 3;
    }
    std::ifstream control(job + "/progs/boundary.txt");
    double dt = 0.0;
    if (!(control >> dt))
        return 4;
    struct Entry {
        int node;
        double amplitude, half_period;
    };
    std::vector<Entry> entries;
    bool damage = false;
    std::string line;
    std::getline(control, line);
    while (std::getline(control, line)) {
        if (line == "damage") {
            damage = true;
            continue;
        }
        std::istringstream in(line);
        Entry e{};
        if (in >> e.node >> e.amplitude >> e.half_period)
            entries.push_back(e);
    }
    const double time = t + dt;
    const double pi = 3.14159265358979323846;
    std::string bytes = "###TRAVO###";
    put_i32(bytes, 3);
    put_i32(bytes, 1022);
    put_i32(bytes, 0x5D44DA3A);
    put_i32(bytes, static_cast<std::int32_t>(entries.size()));
    int highest = 0;
    for (const Entry &e : entries)
        highest = e.node > highest ? e.node : highest;
    put_i32(bytes, highest);
    for (const Entry &e : entries) {
        put_i32(bytes, e.node);
        put_f64(bytes, e.half_period == 0.0 ? e.amplitude : e.amplitude * std::sin(pi * time / e.half_period));
    }
    if (damage)
        bytes.resize(23 + 8 + 6);
    std::ofstream(job + "/input/tprd1", std::ios::binary) << bytes;
    return 0;
}
