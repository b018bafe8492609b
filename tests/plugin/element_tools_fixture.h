// tests/plugin/element_tools_fixture.h — the node-tools fixture for the
// element commands: a job with its analysis kind, node blocks on a grid,
// the answers that pick them, and the job's groups and keyword tables read
// back.  The element-type choice of an earlier test is forgotten, as after
// loading.
#pragma once

#include "node_tools_fixture.h"

#include <cstring>

#include "common/file_names.h"
#include "plugin/frame/model_files.h"
#include "plugin/tools/eltype_dialogs.h"

class ElementTools : public NodeTools {
protected:
    static constexpr int kColumns = 10;   // of the node grid

    void SetUp() override
    {
        NodeTools::SetUp();
        remembered_button_id = 0;
    }

    // Selects the job "frame" of the analysis kind, dimension, groups and
    // keyword counts.
    void select_element_job(std::int32_t kind, std::int32_t dimension, std::int32_t groups = 0,
                            std::int32_t materials = 0, std::int32_t geometrics = 0)
    {
        select_job(0, dimension, groups);
        set_glv({{9, kind}, {71, materials}, {72, geometrics}});
    }

    void set_glv(const std::vector<std::pair<int, std::int32_t>> &values) const
    {
        std::int32_t glv[101] = {};
        ASSERT_EQ(ReadGlobalVariables(job, 3, glv), 0);
        for (const auto &[index, value] : values)
            glv[index] = value;
        ASSERT_EQ(WriteGlobalVariables(job, 3, glv), 0);
    }

    // Node k of the grid lies at ((k - 1) % 10, (k - 1) / 10).
    static double grid_x(int k) { return (k - 1) % kColumns; }
    static double grid_y(int k) { return (k - 1) / kColumns; }

    static void grid_nodes(const std::vector<int> &numbers)
    {
        for (int k : numbers)
            node_insert(std::to_string(k), grid_x(k), grid_y(k));
    }

    static void grid_nodes(int first, int last)
    {
        for (int k = first; k <= last; ++k)
            node_insert(std::to_string(k), grid_x(k), grid_y(k));
    }

    // The answers that pick grid nodes.
    static void pick(const std::vector<int> &nodes)
    {
        for (int k : nodes) {
            char p[64];
            std::snprintf(p, sizeof p, "%g,%g", grid_x(k), grid_y(k));
            answer("point", {p});
        }
    }

    std::string input_path(const std::string &key) const
    {
        std::string p;
        make_input_filename(p, job, key, 3);
        return p;
    }

    std::vector<ElementRow> group(std::int32_t g, GroupHeader &h) const { return ReadGroup(job, 3, g, h); }

    // A keyword row.
    static KeywordEntry keyword(const char *type, const char *word)
    {
        KeywordEntry e{};
        std::strncpy(e.eltype, type, sizeof e.eltype - 1);
        std::strncpy(e.keyword, word, sizeof e.keyword - 1);
        e.position = -1;
        return e;
    }

    void write_keywords(const char *table, const std::vector<KeywordEntry> &rows) const
    {
        std::vector<KeywordEntry> entries = {KeywordEntry{}};
        entries.insert(entries.end(), rows.begin(), rows.end());
        ASSERT_EQ(write_idx(entries, job, table, static_cast<std::int32_t>(rows.size()), 3), 0);
    }

    std::vector<KeywordEntry> keywords(const char *table, std::int32_t count) const
    {
        return ReadIDX(job, 3, table, count);
    }

    // Group g of n 2-node elements (i, i + 1) with the keyword numbers of
    // each element given by numbers(i).
    template <class Numbers>
    void truss_group(std::int32_t g, std::int32_t n, Numbers numbers) const
    {
        std::vector<ElementRow> rows(static_cast<std::size_t>(n) + 1, ElementRow{});
        for (std::int32_t i = 1; i <= n; ++i) {
            const auto [material, geometric] = numbers(i);
            rows[static_cast<std::size_t>(i)] = ElementRow{0, material, geometric, i, i + 1};
        }
        ASSERT_EQ(write_group(rows, job, g, "2DTRUSS", n, 4, 2001, 4, 0, 3), 0);
    }

    static std::vector<std::string> alerts()
    {
        std::vector<std::string> out;
        for (const std::string &l : cadhost_transcript())
            if (l.rfind("alert ", 0) == 0)
                out.push_back(l.substr(6));
        return out;
    }
};
