// The model files the plug-in writes, byte for byte: the expected bytes are
// built here from the layouts (FileHeader, counts, records), never taken
// from the writers; and the plug-in's own reads of single nodes, group
// headers, keyword tables and GLV entries.
#include "plugin_fixture.h"

#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "common/file_names.h"
#include "platform/file_open.h"
#include "plugin/frame/model_files.h"
#include "support/job_writer.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;
using Node = std::vector<double>;

constexpr double U = 1e20;   // a value of a node without coordinates

// Gives 23 bytes: the 11 of the magic without a terminating NUL, then version 3, the content type
// and the end word at 4 bytes each.
Bytes header(std::int32_t content)
{
    Bytes b(kFileHeaderMagic, kFileHeaderMagic + 11);
    const Bytes rest = FileBody(3).i32(3).i32(content).i32(kFileHeaderEndWord).bytes();
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

Bytes with_header(std::int32_t content, const FileBody &body)
{
    Bytes b = header(content);
    b.insert(b.end(), body.bytes().begin(), body.bytes().end());
    return b;
}

// CR: d, the node count, then each node's d values.
Bytes cr(std::int32_t d, const std::vector<Node> &nodes)
{
    // Each node has to bring exactly d values; the count comes from the list, not from GLV. One
    // node with d = 3 makes 23 + 8 + 24 = 55 bytes.
    FileBody b(3);
    b.i32(d).i32(static_cast<std::int32_t>(nodes.size()));
    for (const Node &n : nodes)
        for (double v : n)
            b.f64(v);
    return with_header(content_type::CR, b);
}

// E<g>: counted type name, count, values per record, topology, freedoms,
// reserved, records.
Bytes group(const std::string &type, std::int32_t v, std::int32_t topology, std::int32_t freedoms,
            const std::vector<std::vector<std::int32_t>> &records, std::int32_t count = -1)
{
    FileBody b(3);
    // The name carries its length in front, so its size varies with the type; v is written as
    // given and has to match the length of each record.
    b.str(type).i32(count < 0 ? static_cast<std::int32_t>(records.size()) : count).i32(v).i32(topology).i32(freedoms).i32(0);
    for (const auto &r : records)
        for (std::int32_t x : r)
            b.i32(x);
    return with_header(content_type::E, b);
}

struct Keyword {
    std::string type, keyword;
    std::int32_t position;
};

Bytes idx(std::int32_t content, const std::vector<Keyword> &entries)
{
    FileBody b(3);
    b.i32(static_cast<std::int32_t>(entries.size()));
    // Two fixed fields of 10 bytes and the position make 24 bytes per entry, whatever the length
    // of the words.
    for (const Keyword &e : entries)
        b.chars(e.type, 10).chars(e.keyword, 10).i32(e.position);
    return with_header(content, b);
}

// GLV with entry k = 1000 + k unless given.
Bytes glv(const std::map<int, std::int32_t> &given)
{
    // Every index gets its own value, so a write to a wrong index shows: glv({{1, 77}}) is 77,
    // 1002, 1003 and so on up to 1100.
    FileBody b(3);
    for (int k = 1; k <= 100; ++k) {
        const auto it = given.find(k);
        b.i32(it == given.end() ? 1000 + k : it->second);
    }
    return with_header(content_type::GLV, b);
}

std::vector<KeywordEntry> entries_of(const std::vector<Keyword> &list)
{
    // One entry more than the list, as the plug-in's tables count from 1; entry 0 stays zero.
    std::vector<KeywordEntry> out(list.size() + 1, KeywordEntry{});
    for (std::size_t i = 0; i < list.size(); ++i) {
        // At most 9 characters are copied into an entry that is already zero, so the text stays
        // terminated.
        std::strncpy(out[i + 1].eltype, list[i].type.c_str(), 9);
        std::strncpy(out[i + 1].keyword, list[i].keyword.c_str(), 9);
        out[i + 1].position = list[i].position;
    }
    return out;
}

} // namespace

class ModelFiles : public PluginHost {
public:
    // Public, like the helpers below, because the lambdas of the case table reach them through a
    // ModelFiles reference; in a test's derived class protected members could not be used that
    // way.
    std::string job;

protected:
    void SetUp() override
    {
        PluginHost::SetUp();
        job = tmp + "/jobs/frame";
        fs::create_directories(job + "/input");
        start();
    }

public:
    std::string path(const std::string &key) const
    {
        std::string p;
        make_input_filename(p, job, key, 3);
        return p;
    }

    void put(const std::string &key, const Bytes &bytes) const
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the operation opens it. An existing file is replaced.
        std::ofstream(path(key), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
    }

    std::optional<Bytes> file(const std::string &key) const
    {
        // A missing file is kept apart from an empty one, so a case can demand that an operation
        // creates nothing.
        if (!fs::exists(path(key)))
            return std::nullopt;
        const std::string t = text_file(path(key));
        return Bytes(t.begin(), t.end());
    }

    // Keeps the prefix and takes message boxes too, so an unexpected box also fails a comparison.
    std::vector<std::string> alerts() const
    {
        std::vector<std::string> out;
        for (const std::string &l : lines())
            if (l.rfind("alert ", 0) == 0 || l.rfind("box ", 0) == 0)
                out.push_back(l);
        return out;
    }
};

TEST_F(ModelFiles, BytesOfEveryWriteAndRead)
{
    const Node p1 = {1.25, -2.5, 3.0}, p2 = {4.0, 5.5, -6.75}, p5 = {7.5, 8.0, 9.25}, p9 = {-1.0, -2.0, -3.0};
    const std::vector<Node> six(6, p1);
    const std::vector<Keyword> one = {{"2DBEAM", "STEEL", 0}};
    struct Case {
        const char *name;
        // May be nullptr, which leaves the job without input files.
        std::function<void(ModelFiles &)> before;   // the job's files before the action
        // Cases that also check the values read return -99 when these differ, a number that no
        // case expects as its result.
        std::function<int(ModelFiles &)> action;    // the operation and what it gives
        int result;
        const char *key;                            // the file looked at afterwards
        std::optional<Bytes> expected;              // its bytes; none: no such file
        std::vector<std::string> alerts;            // "%s": the file's path
    };
    // The expected bytes are built with the table, before any case runs. The lambdas that capture
    // by reference use the nodes and lists above and must not outlive this test.
    const Case cases[] = {
        {"node 5 into a 2-node CR: nodes 3 and 4 undefined, count 5",
         [&](ModelFiles &f) { f.put("CR", cr(3, {p1, p2})); },
         [&](ModelFiles &f) { return WriteOneCoor(f.job, 3, 3, 2, 5, {7.5, 8.0, 9.25}); }, 0, "CR",
         cr(3, {p1, p2, {U, U, U}, {U, U, U}, p5}), {}},
        {"a gap node reads as undefined",
         [&](ModelFiles &f) {
             // ReadOneCoor needs the node count from GLV beside the coordinates: node 3 lies
             // within the count of 5 and is found undefined in CR, which gives 2.
             f.put("CR", cr(3, {p1, p2, {U, U, U}, {U, U, U}, p5}));
             f.put("GLV", glv({{1, 5}}));
         },
         [](ModelFiles &f) {
             NodeTriple p{};
             const int r = ReadOneCoor(f.job, 3, 3, p, 3);
             return p == NodeTriple{U, U, U} ? r : -99;
         },
         2, "CR", cr(3, {p1, p2, {U, U, U}, {U, U, U}, p5}), {}},
        {"node 3 into a missing CR with GLV[1] = 5: every other node undefined, count 5", nullptr,
         [](ModelFiles &f) { return WriteOneCoor(f.job, 3, 3, 5, 3, {7.5, 8.0, 9.25}); }, 0, "CR",
         cr(3, {{U, U, U}, {U, U, U}, p5, {U, U, U}, {U, U, U}}), {}},
        {"node 1 with GLV[1] = 0 creates CR anew over an old file",
         [&](ModelFiles &f) { f.put("CR", cr(3, {p1, p2, p1, p2})); },
         [](ModelFiles &f) { return WriteOneCoor(f.job, 3, 3, 0, 1, {-1.0, -2.0, -3.0}); }, 0, "CR", cr(3, {p9}), {}},
        {"rewriting node 2 of 5 (d = 2) changes its 16 bytes only",
         [](ModelFiles &f) { f.put("CR", cr(2, std::vector<Node>(5, {0.0, 0.0}))); },
         [](ModelFiles &f) { return WriteOneCoor(f.job, 3, 2, 5, 2, {1.1, 3.3, 99.0}); }, 0, "CR",
         cr(2, {{0.0, 0.0}, {1.1, 3.3}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}}), {}},
        {"node 7 when GLV[1] is 6: undefined without an alert",
         [&](ModelFiles &f) {
             // CR holds six nodes and GLV[1] says 6, so node 7 lies beyond both; it counts as
             // undefined, with the same 2, and is not reported as an error.
             f.put("CR", cr(3, six));
             f.put("GLV", glv({{1, 6}}));
         },
         [](ModelFiles &f) {
             NodeTriple p{};
             return ReadOneCoor(f.job, 3, 7, p, 3);
         },
         2, "CR", cr(3, six), {}},
        {"node 0 (d = 3) is refused before anything moves", [&](ModelFiles &f) { f.put("CR", cr(3, {p1, p2})); },
         [](ModelFiles &f) { return WriteOneCoor(f.job, 3, 3, 2, 0, {0.0, 0.0, 0.0}); }, -1, "CR", cr(3, {p1, p2}),
         {"alert Error 5 writing file '%s'"}},
        {"an old count of -1 (a failed GLV read) is refused", [&](ModelFiles &f) { f.put("CR", cr(3, {p1, p2})); },
         [](ModelFiles &f) { return WriteOneCoor(f.job, 3, 3, -1, 3, {0.0, 0.0, 0.0}); }, -1, "CR", cr(3, {p1, p2}),
         {"alert Error 6 writing file '%s'"}},
        {"node 0 into a job without CR makes no file", nullptr,
         [](ModelFiles &f) { return WriteOneCoor(f.job, 3, 3, 0, 0, {0.0, 0.0, 0.0}); }, -1, "CR", std::nullopt,
         {"alert Error 5 writing file '%s'"}},
        {"a 3-value CR read with 2 values per node",
         [&](ModelFiles &f) {
             // Here the 2 comes with an alert: the file's d of 3 contradicts the 2 asked for,
             // although node 1 exists.
             f.put("CR", cr(3, {p1}));
             f.put("GLV", glv({{1, 1}}));
         },
         [](ModelFiles &f) {
             NodeTriple p{};
             return ReadOneCoor(f.job, 3, 1, p, 2);
         },
         2, "CR", cr(3, {p1}), {"alert Wrong dimension value in file '%s'"}},
        {"element 1 creates the group file anew",
         [](ModelFiles &f) { f.put("E1", group("3DBEAM", 7, 2002, 6, {{1, 1, 1, 0, 2, 0, 3}, {1, 1, 2, 0, 3, 0, 4}})); },
         [](ModelFiles &f) { return WriteOneElement(f.job, 3, 1, "2DBEAM", 1, 6, 2002, 3, 0, 1, 2, {0, 10, 11}); }, 0,
         "E1", group("2DBEAM", 6, 2002, 3, {{1, 2, 10, 0, 11, 0}}), {}},
        {"element 2 of a 2DBEAM group: material, geometric, node, 0, node, 0",
         [](ModelFiles &f) { f.put("E1", group("2DBEAM", 6, 2002, 3, {{1, 2, 10, 0, 11, 0}})); },
         [](ModelFiles &f) { return WriteOneElement(f.job, 3, 1, "2DBEAM", 2, 6, 2002, 3, 0, 3, 1, {0, 11, 12}); }, 0,
         "E1", group("2DBEAM", 6, 2002, 3, {{1, 2, 10, 0, 11, 0}, {3, 1, 11, 0, 12, 0}}), {}},
        {"a 3DBEAM record ends with its orientation node", nullptr,
         [](ModelFiles &f) { return WriteOneElement(f.job, 3, 4, "3DBEAM", 1, 7, 2002, 6, 0, 2, 2, {0, 5, 6, 9}); }, 0,
         "E4", group("3DBEAM", 7, 2002, 6, {{2, 2, 5, 0, 6, 0, 9}}), {}},
        {"the placeholder group: 68 bytes", nullptr, [](ModelFiles &f) { return write_dummy_group(f.job, 2, 3); }, 0,
         "E2", group("DUMMY", 4, 2001, 0, {{0, 0, 1, 2}}), {}},
        {"write_idx with a count of 0 leaves the table as it was",
         [&](ModelFiles &f) { f.put("IDX1", idx(content_type::IDX1, one)); },
         [](ModelFiles &f) { return write_idx(entries_of({{"X", "Y", 1}, {"Z", "W", 2}}), f.job, "IDX1", 0, 3); }, 0,
         "IDX1", idx(content_type::IDX1, one), {}},
        {"write_idx of two entries, NUL-padded, positions -1", nullptr,
         [](ModelFiles &f) {
             return write_idx(entries_of({{"3DBEAM", "STEEL", -1}, {"3DBEAM", "IPE200", -1}}), f.job, "IDX2", 2, 3);
         },
         0, "IDX2", idx(content_type::IDX2, {{"3DBEAM", "STEEL", -1}, {"3DBEAM", "IPE200", -1}}), {}},
        {"write_idx of another table", nullptr,
         [](ModelFiles &f) { return write_idx(entries_of({{"A", "B", -1}}), f.job, "IDX3", 1, 3); }, -1, "IDX3",
         std::nullopt, {"alert unexpected error"}},
        {"read_idx_add with count 0 and extra 1: two zero entries, no file opened", nullptr,
         [](ModelFiles &f) {
             // Entry 0, no entries of the file and one extra make 2 rows; comparing raw memory
             // covers each byte of both.
             const std::vector<KeywordEntry> rows = read_idx_add(f.job, "IDX1", 0, 3, 1);
             const std::string zero(sizeof(KeywordEntry) * 2, '\0');
             return rows.size() == 2 && std::memcmp(rows.data(), zero.data(), zero.size()) == 0 ? 0 : -99;
         },
         0, "IDX1", std::nullopt, {}},
        {"read_idx_add with count 1 and extra 2: the file's entry, then zeros",
         [&](ModelFiles &f) { f.put("IDX1", idx(content_type::IDX1, one)); },
         [](ModelFiles &f) {
             // 1 + 1 + 2 = 4 rows: rows[1] comes from the file, rows[2] and rows[3] are the zero
             // extras.
             const std::vector<KeywordEntry> rows = read_idx_add(f.job, "IDX1", 1, 3, 2);
             return rows.size() == 4 && std::string(rows[1].eltype) == "2DBEAM" &&
                            std::string(rows[1].keyword) == "STEEL" && rows[2].eltype[0] == 0 && rows[3].position == 0
                        ? 0
                        : -99;
         },
         0, "IDX1", idx(content_type::IDX1, one), {}},
        {"write_gl1 changes only index 1", [](ModelFiles &f) { f.put("GLV", glv({})); },
         [](ModelFiles &f) { return write_gl1(f.job, 77, 3); }, 0, "GLV", glv({{1, 77}}), {}},
        {"write_gl52 changes only index 52", [](ModelFiles &f) { f.put("GLV", glv({})); },
         [](ModelFiles &f) { return write_gl52(f.job, 3, 3); }, 0, "GLV", glv({{52, 3}}), {}},
        {"write_gl1 without GLV writes nothing", nullptr, [](ModelFiles &f) { return write_gl1(f.job, 5, 3); }, -1,
         "GLV", std::nullopt, {"alert can't open %s\\n(Error:2)"}},
        {"read_gl1 of a missing GLV", nullptr, [](ModelFiles &f) { return read_gl1(f.job, 3); }, -1, "GLV",
         std::nullopt, {"alert can't open %s\\n(Error:2)"}},
        {"read_gl1 of a GLV a solver run holds", [](ModelFiles &f) { f.put("GLV", glv({{1, 8}})); },
         [](ModelFiles &f) {
             // Stands for the solver's hold on the file. It has to stay open across read_gl1,
             // which then fails with EWOULDBLOCK instead of waiting.
             const int held = platform_open_exclusive(f.path("GLV").c_str(), FileAccess::read, FileCreation::open_existing);
             const int r = read_gl1(f.job, 3);
             platform_close(held);
             return r;
         },
         -1, "GLV", glv({{1, 8}}), {"alert can't open %s\\n(Error:" + std::to_string(EWOULDBLOCK) + ")"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one job, so its input directory is emptied first; a file left by the case
        // before could make a failed creation look like a success.
        fs::remove_all(job + "/input");
        fs::create_directories(job + "/input");
        if (c.before)
            c.before(*this);
        // Cleared between the preparation and the action, so only the action's own messages are
        // compared.
        cadhost_clear_transcript();
        EXPECT_EQ(c.action(*this), c.result);
        // Checked for failing operations as well, where it shows that the file kept its old bytes
        // or was never made.
        EXPECT_EQ(file(c.key), c.expected);
        std::vector<std::string> expected_alerts;
        // Copied by value because the placeholder is replaced in place; messages without %s go
        // through as they are.
        for (std::string a : c.alerts) {
            const std::size_t at = a.find("%s");
            if (at != std::string::npos)
                a.replace(at, 2, path(c.key));
            expected_alerts.push_back(a);
        }
        // The whole list is compared, so one alert too many fails as well as a missing one.
        EXPECT_EQ(alerts(), expected_alerts);
    }
    // 23 for the header, 4 + 5 for the counted name, 5 * 4 for the numbers and 4 * 4 for the
    // record.
    EXPECT_EQ(group("DUMMY", 4, 2001, 0, {{0, 0, 1, 2}}).size(), 68u);
}

TEST_F(ModelFiles, WholeFilesAndGroupHeaders)
{
    // The whole coordinate table, its first d values per node.
    const std::vector<NodeTriple> points = {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}};
    // points[0] is the unused entry; with d = 2 the 3 and the 6 are left out and the file holds 1,
    // 2, 4, 5.
    EXPECT_EQ(write_orig_coor_vector(points, 2, 2, job, 3), 0);
    EXPECT_EQ(file("CR"), cr(2, {{1, 2}, {4, 5}}));
    // A whole group and its header.
    std::vector<ElementRow> rows(3, ElementRow{});
    // Entry 0 of a row never reaches the file: v = 6 values are taken from entry 1 on, two indices
    // and four nodes.
    rows[1] = {0, 1, 1, 11, 12, 13, 14};
    rows[2] = {0, 2, 1, 13, 14, 15, 16};
    EXPECT_EQ(write_group(rows, job, 3, "3DSH4", 2, 6, 4001, 24, 0, 3), 0);
    EXPECT_EQ(file("E3"), group("3DSH4", 6, 4001, 24, {{1, 1, 11, 12, 13, 14}, {2, 1, 13, 14, 15, 16}}));
    std::string type;
    // reserved starts at -1 since the file holds 0 there; starting from 0 it would not show
    // whether it was read.
    std::int32_t m = 0, v = 0, topology = 0, freedoms = 0, reserved = -1;
    EXPECT_EQ(read_group_header(job, 3, type, m, v, topology, freedoms, reserved, 3), 0);
    EXPECT_EQ(type, "3DSH4");
    EXPECT_EQ(std::vector<std::int32_t>({m, v, topology, freedoms, reserved}),
              std::vector<std::int32_t>({2, 6, 4001, 24, 0}));
    // Groups the solver could not read back are not written.
    EXPECT_EQ(write_group(rows, job, 5, "3DSH4", 2, 26, 4001, 24, 0, 3), -1);
    // Three slots hold only two elements, as slot 0 does not count; a count of 3 would need a
    // fourth.
    EXPECT_EQ(write_group(rows, job, 5, "3DSH4", 3, 6, 4001, 24, 0, 3), -1);   // fewer rows than elements
    // v = 6 asks for four nodes behind the two indices, and the list has two after its unused
    // entry.
    EXPECT_EQ(WriteOneElement(job, 3, 5, "3DSH4", 1, 6, 4001, 24, 0, 1, 1, {0, 1, 2}), -1);   // too few nodes
    EXPECT_FALSE(file("E5"));
    EXPECT_EQ(count_prefix("alert Error writing file '" + path("E5") + "'"), 3u);
    // A missing group header.
    EXPECT_EQ(read_group_header(job, 6, type, m, v, topology, freedoms, reserved, 3), -1);
    EXPECT_TRUE(has_line("alert can't open " + path("E6") + "\\n(Error:2)"));
}

TEST_F(ModelFiles, NamesAndPositions)
{
    std::string out;
    make_addmesh_filename(out, job, "nodes.txt", 3);
    EXPECT_EQ(out, job + "/addmesh/nodes.txt");
    make_addmesh_filename(out, job, "", 2);
    EXPECT_EQ(out, job + "/addmesh");
    // out still holds the path from the call before, so the empty result shows that a refused
    // version clears it.
    make_addmesh_filename(out, job, "nodes.txt", 4);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(has_line("alert Wrong data-version"));
    put("CR", cr(3, {{1, 2, 3}}));
    HandleGuard h(HandleOpenFile(path("CR"), FileAccess::read, FileCreation::open_existing));
    // 31 is the first coordinate, behind the 23 header bytes, d and the node count; 8 further on
    // is the second, and 31 + 24 = 55 is the end.
    EXPECT_EQ(seek_handle(h.fd, 31, SEEK_SET), 31);
    EXPECT_EQ(seek_handle(h.fd, 8, SEEK_CUR), 39);
    EXPECT_EQ(seek_handle(h.fd, 0, SEEK_END), 55);
    EXPECT_EQ(seek_handle(h.fd, -100, SEEK_SET), -1);
}
