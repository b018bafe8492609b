// Whole solvixcon runs of structures that can move without straining (a
// mechanism): every solver, the sparse Cholesky solver too, stops on them
// alike, with the pivot line of the free motion, and writes no deflections.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "run_program.h"
#include "support/job_writer.h"
#include "support/solvixcon_runs.h"
#include "support/static_models.h"

namespace {

// A strip of nx 2DPS4 squares of side 1 and thickness 0.1 along x, pulled
// in x at its far end; supports as given per node (x, y of the node).
StaticJob strip_2DPS4_job(int nx, const std::function<std::vector<int>(int, int)> &held)
{
    StaticJob j;
    TestModel &m = j.model;
    m.dim = 2;
    m.idx1 = {KeywordEntry{}, frame_keyword("2DPS4", "M1", 0)};
    m.idx2 = {KeywordEntry{}, frame_keyword("2DPS4", "G1", 0)};
    m.mp = {2.1e11, 0.3, 0.0, 0.0, 0.0, 0.0};
    m.gp = {0.1, 0.1, 0.1, 0.1};
    auto node = [nx](int i, int k) { return k * (nx + 1) + i + 1; };
    m.coords.assign(2 * static_cast<std::size_t>(nx + 1) + 1, NodeTriple{0.0, 0.0, 0.0});
    for (int k = 0; k <= 1; ++k)
        for (int i = 0; i <= nx; ++i)
            m.coords[static_cast<std::size_t>(node(i, k))] = {static_cast<double>(i), static_cast<double>(k), 0.0};
    ModelGroup g;
    g.eltype = "2DPS4";
    g.values_per_element = 6;
    g.layout = 4001;
    for (int i = 0; i < nx; ++i)
        g.elements.push_back({1, 1, node(i + 1, 1), node(i, 1), node(i, 0), node(i + 1, 0)});
    m.groups.push_back(g);
    m.sup = {SuppressionRecord{}};
    for (int k = 0; k <= 1; ++k)
        for (int i = 0; i <= nx; ++i) {
            const std::vector<int> d = held(i, k);
            if (d.empty())
                continue;
            SuppressionRecord r = support(node(i, k), {});
            for (int dir : d)
                r.flag[dir] = 1;
            m.sup.push_back(r);
        }
    m.li = {LoadIndices{}, load_flags({0})};
    m.f[1] = {NodeValueRecord{}, node_values(node(nx, 0), {1000.0}), node_values(node(nx, 1), {1000.0})};
    j.glv = static_glv(m, 1, 2);
    return j;
}

// The supports of a solid block replaced by nodes held in x, y and z.
StaticJob block_held_at(std::vector<int> nodes)
{
    StaticJob j = solid_3DSOL8_job(2, 2, 2);
    j.model.sup = {SuppressionRecord{}};
    for (int n : nodes)
        j.model.sup.push_back(support(n, {0, 1, 2}));
    const GLV glv = static_glv(j.model, 1, 3);
    j.glv[27] = glv[27];
    return j;
}

struct MechanismCase {
    const char *name;
    std::function<StaticJob()> make;
};

void PrintTo(const MechanismCase &c, std::ostream *os)
{
    *os << c.name;
}

const MechanismCase kMechanisms[] = {
    // a 3 x 3 x 3 node block: node 1 is the corner at the origin
    {"block_held_at_one_node", [] { return block_held_at({1}); }},
    // the nodes on the z axis: the block turns about it
    {"block_held_along_one_edge", [] { return block_held_at({1, 10, 19}); }},
    {"strip_held_only_in_ux",
     [] { return strip_2DPS4_job(6, [](int i, int) { return i == 0 ? std::vector<int>{0} : std::vector<int>{}; }); }},
    {"strip_without_supports", [] { return strip_2DPS4_job(3, [](int, int) { return std::vector<int>{}; }); }},
    {"cantilever_held_in_translations_only",
     [] {
         StaticJob j = cantilever_3DBEAM_job(4, 2.0, 1000.0);
         j.model.sup = {SuppressionRecord{}, support(1, {0, 1, 2})};
         return j;
     }},
    {"plate_held_only_across_its_plane",
     [] {
         StaticJob j = plate_3DSH4_job(4);
         for (std::size_t i = 1; i < j.model.sup.size(); ++i)
             j.model.sup[i].flag[0] = j.model.sup[i].flag[1] = 0;
         return j;
     }},
    {"truss_with_free_transverse_freedoms", [] { return singular_truss_job(); }},
};

class MechanismRun : public ::testing::TestWithParam<MechanismCase> {};

// The pivot line of the run's stop, as the job file records it.
std::string recorded_error(const std::string &job)
{
    const std::string text = read_file_text(job + ".trv");
    const std::size_t at = text.find("error=");
    if (at == std::string::npos)
        return "";
    return text.substr(at + 6, text.find("\r\n", at) - at - 6);
}

TEST_P(MechanismRun, EverySolverStopsAtTheSameFreedom)
{
    const MechanismCase &c = GetParam();
    TempFolder folder;
    const std::regex pivot_line("stiffness matrix not positive definite, freedom ([0-9]+) value: -?[0-9.]+");
    // the sparse solver's message holds both of its console lines
    const std::regex sparse_line("stiffness matrix not positive definite, freedom ([0-9]+) R\\[ii\\]: -?[0-9.]+ "
                                 "\\(freedom [0-9]+ of [0-9]+ at original node [0-9]+\\)");
    const std::regex node_line("\\(freedom [0-9]+ of [0-9]+ at original node [0-9]+\\)\n");
    std::string freedom, node;
    for (const char *solver : {"-s0", "-s1", "-s2", "-s100"}) {
        SCOPED_TRACE(solver);
        const std::string job = folder.path + "/job" + solver;
        write_static_job(job, c.make());
        const ProgramRun r = solvixcon(job, {"-a1", "-ns", solver});
        EXPECT_EQ(r.status, 255) << r.out;
        const std::string error = recorded_error(job);
        std::smatch m;
        std::smatch n;
        if (!std::regex_match(error, m, std::string(solver) == "-s100" ? sparse_line : pivot_line) ||
            !std::regex_search(r.out, n, node_line)) {
            ADD_FAILURE() << "status " << r.status << ", error '" << error << "'\n" << r.out.substr(r.out.size() > 600 ? r.out.size() - 600 : 0);
            continue;
        }
        if (freedom.empty()) {
            freedom = m[1];
            node = n[0];
        }
        EXPECT_EQ(m[1], freedom);
        EXPECT_EQ(n[0], node);
        std::string defplot;
        make_result_filename(defplot, job, "DEFPLOT", 3);
        EXPECT_FALSE(std::filesystem::exists(defplot));
    }
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, MechanismRun, ::testing::ValuesIn(kMechanisms),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
