// tests/platform/cadhost/host_drawing.h — small drawings for the host's
// tests: entity lists, a plus-sign block with one attribute, and a fixture
// that starts every test on a fresh host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cadhost/cadhost_test.h"

inline DataList line_list(const std::wstring &layer, double x1, double y1, double x2, double y2)
{
    return {data_text(0, L"LINE"), data_text(8, layer), data_point3(10, x1, y1, 0), data_point3(11, x2, y2, 0)};
}

inline DataList circle_list(const std::wstring &layer, double x, double y, double r)
{
    return {data_text(0, L"CIRCLE"), data_text(8, layer), data_point3(10, x, y, 0), data_real(40, r)};
}

// Block name with the lines (-5,0)-(5,0) and (0,-5)-(0,5) on layer "0" and
// the attribute definition NODENR; RTKWORD when defined.
inline int define_plus_block(const std::wstring &name)
{
    host_ent_make({data_text(0, L"BLOCK"), data_text(2, name), data_point3(10, 0, 0, 0), data_short(70, 2)});
    host_ent_make(line_list(L"0", -5, 0, 5, 0));
    host_ent_make(line_list(L"0", 0, -5, 0, 5));
    host_ent_make({data_text(0, L"ATTDEF"), data_text(8, L"0"), data_point3(10, 5, 5, 0), data_real(40, 10),
                   data_text(1, L""), data_text(3, L""), data_text(2, L"NODENR"), data_short(70, 0)});
    return host_ent_make({data_text(0, L"ENDBLK")});
}

inline DataList insert_list(const std::wstring &block, double x, double y, double scale, bool attributes)
{
    DataList l = {data_text(0, L"INSERT"), data_text(8, L"NODES"), data_text(2, block), data_point3(10, x, y, 0),
                  data_real(41, scale), data_real(42, scale), data_real(43, scale)};
    if (attributes)
        l.push_back(data_short(66, 1));
    return l;
}

inline DataList attrib_list(const std::wstring &value, double x, double y)
{
    return {data_text(0, L"ATTRIB"), data_text(8, L"NUMBERS"), data_point3(10, x, y, 0), data_real(40, 1.0),
            data_text(1, value), data_text(2, L"NODENR"), data_short(70, 0)};
}

// Inserts block at (x, y) with scale and one attribute; the INSERT's id.
inline EntityName make_node_insert(const std::wstring &block, double x, double y, double scale,
                                   const std::wstring &number)
{
    host_ent_make(insert_list(block, x, y, scale, true));
    host_ent_make(attrib_list(number, x + 5 * scale, y + 5 * scale));
    host_ent_make({data_text(0, L"SEQEND")});
    return static_cast<EntityName>(cadhost_drawing().entities.size()) - 2;
}

// The ids of a selection, or {} when it failed.
inline std::vector<EntityName> selected(const wchar_t *mode, const std::vector<HostPoint> &points,
                                        const DataList *filter)
{
    SelectionName set = 0;
    if (host_ssget(mode, points, filter, set) != RTNORM)
        return {};
    long n = 0;
    host_sslength(set, n);
    std::vector<EntityName> ids;
    for (long i = 0; i < n; ++i) {
        EntityName e = 0;
        host_ssname(set, i, e);
        ids.push_back(e);
    }
    host_ssfree(set);
    return ids;
}

inline bool transcript_has(const std::string &line)
{
    for (const std::string &l : cadhost_transcript())
        if (l == line)
            return true;
    return false;
}

// A script answer for the next prompt: kind, its words, and a guard.
inline void push_answer(const std::string &kind, const std::vector<std::wstring> &words = {},
                        const std::wstring &guard = L"")
{
    ScriptAnswer a;
    a.kind = kind;
    a.words = words;
    a.guard = guard;
    cadhost_push_answer(a);
}

class FreshHost : public ::testing::Test {
protected:
    void SetUp() override { cadhost_reset(); }
    void TearDown() override { cadhost_reset(); }
};
