// Eigenvalue, buckling-factor, mode inertia force, imposed length and
// rotational acceleration files.
#include "result_job_fixture.h"

#include <cmath>
#include <cstring>

#include "common/bigendian.h"
#include "common/little_endian.h"
#include "common/memory.h"
#include "solver/frame/small_result_files.h"
#include "solver/frame/work_files.h"

namespace {

// A FileHeader of data version 3 and the content type, then body.
std::vector<unsigned char> headed(std::int32_t content_type, const std::vector<unsigned char> &body)
{
    // The header takes 23 bytes: an 11-byte mark, then three little-endian int32 values at offsets
    // 11, 15 and 19. The body therefore starts at 23, and every body offset in the tests below
    // counts from there.
    std::vector<unsigned char> b(23 + body.size());
    std::memcpy(b.data(), "###TRAVO###", 11);
    put_le_int32(&b[11], 3);
    put_le_int32(&b[15], content_type);
    put_le_int32(&b[19], 0x5D44DA3A);
    std::copy(body.begin(), body.end(), b.begin() + 23);
    return b;
}

void append_int(std::vector<unsigned char> &b, std::int32_t v)
{
    // Grow first, then write: the index b.size() - 4 is taken after the resize, so it points at
    // the four new bytes and not at the previous value.
    b.resize(b.size() + 4);
    put_le_int32(&b[b.size() - 4], v);
}

void append_double(std::vector<unsigned char> &b, double v)
{
    b.resize(b.size() + 8);
    put_le_double(&b[b.size() - 8], v);
}

// Element 0 is a placeholder. Writers get the base pointer and start at index 1, so the first
// stored eigenvalue is 4.0 and the 0.0 never reaches the file.
const std::vector<double> kEigen = {0.0, 4.0, 9.5, 16.25, 100.0, 1e6};   // [1..5]

using SmallResultFiles = ResultJob;

TEST_F(SmallResultFiles, EigenvaluesHeaded)
{
    // The arguments run version, then count: version 3, five values. The file then holds header
    // 23, count 4 and 5 x 8 bytes of values, 67 bytes in all.
    ASSERT_EQ(WriteDynEigvals(job(), 3, 5, kEigen.data()), 0);
    EXPECT_EQ(size_of("results/eigval"), 23u + 4 + 8 * 5);
    EXPECT_EQ(get_le_int32(&bytes_of("results/eigval")[15]), 2014);
    // Asking for fewer values than are stored is allowed: 3 of 5 come back, again in [1..3]. The
    // caller owns the array and releases it with private_free.
    double *v = ReadDynEigvals(job(), 3, 3);
    EXPECT_EQ(std::vector<double>(v + 1, v + 4), std::vector<double>(kEigen.begin() + 1, kEigen.begin() + 4));
    private_free(v);
    // This entry point takes the count before the version, the reverse of ReadDynEigvals. Both are
    // plain integers, so the compiler does not notice a swap.
    v = read_dyn_eigvals(job(), 5, 3);
    EXPECT_EQ(v[5], 1e6);
    private_free(v);
    // Six values are requested and the file's count says five, so the reader stops on the count
    // instead of returning a short array.
    EXPECT_EQ(stop_message([&] { ReadDynEigvals(job(), 3, 6); }),
              "Wrong NumEigvals value in file '" + file("results/eigval") + "' 'ReadDynEigvals'");
    auto b = bytes_of("results/eigval");
    // One byte less cuts into the fifth double. The stored count still allows the request for
    // five, so the failure has to come from reading the values.
    b.resize(b.size() - 1);
    write_bytes("results/eigval", b);
    EXPECT_EQ(stop_message([&] { ReadDynEigvals(job(), 3, 5); }),
              "Error reading file '" + file("results/eigval") + "' 'ReadDynEigvals'");
    // a stored count and a request that no file could hold: refused before allocating
    put_le_int32(&b[23], 0x7FFFFFFF);
    write_bytes("results/eigval", b);
    EXPECT_EQ(stop_message([&] { ReadDynEigvals(job(), 3, 0x7FFFFFFF); }),
              "Error reading file '" + file("results/eigval") + "' 'ReadDynEigvals'");
}

TEST_F(SmallResultFiles, EigenvaluesVersionTwoStream)
{
    // In version 2 the file has no header and no count. How many values it holds can only follow
    // from its size.
    run_context.data_version = 2;
    EXPECT_EQ(read_dyn_eigvals(job(), 3, 2), nullptr);   // no file: no eigenvalues
    ASSERT_EQ(WriteDynEigvals(job(), 2, 5, kEigen.data()), 0);
    const auto b = bytes_of("results/eigval");
    ASSERT_EQ(b.size(), 40u);   // headerless: five big-endian doubles
    // Offset 8 is the second double, which is kEigen[2]: index 0 is left out of this form too.
    EXPECT_EQ(get_be_double(&b[8]), 9.5);
    // Three is a partial read and five takes the whole file. Both entry points must give the same
    // 1-based values, although their count and version arguments are in opposite order.
    for (std::int32_t count : {3, 5}) {
        double *front = read_dyn_eigvals(job(), count, 2);
        double *direct = ReadDynEigvals(job(), 2, count);
        ASSERT_NE(front, nullptr);
        for (std::int32_t i = 1; i <= count; ++i) {
            EXPECT_EQ(front[i], kEigen[static_cast<std::size_t>(i)]);
            EXPECT_EQ(direct[i], kEigen[static_cast<std::size_t>(i)]);
        }
        private_free(front);
        private_free(direct);
    }
    // 40 bytes make five doubles, so a request for six stops. The message names ReadDynEigvals
    // although the call went through read_dyn_eigvals.
    EXPECT_EQ(stop_message([&] { read_dyn_eigvals(job(), 6, 2); }),
              "Wrong NumEigvals value in file '" + file("results/eigval") + "' 'ReadDynEigvals'");
}

TEST_F(SmallResultFiles, BucklingFactorsPerKind)
{
    // Index 0 is unused here as well; the count of 2 passed below covers 2.5 and 7.0.
    const double factors[] = {0.0, 2.5, 7.0};
    struct Case {
        std::int32_t kind, loadcase;
        const char *relative;
        std::int32_t content_type;
    };
    // The kind selects the folder, the file name and the content type together. Kinds 0 and 1
    // share a load case folder and differ only in the suffix _i, so a mix-up would overwrite the
    // other file.
    const Case cases[] = {{0, 3, "nlresults/loadcase3/lambda_krit_i", 2015},
                          {1, 3, "nlresults/loadcase3/lambda_krit", 2016},
                          {2, 1, "linbresults/loadcase1/lambda_krit", 2017}};
    for (const Case &c : cases) {
        ASSERT_EQ(WriteLambdaBuck(job(), 3, c.kind, c.loadcase, 2, factors), 0);
        const auto b = bytes_of(c.relative);
        ASSERT_EQ(b.size(), 23u + 4 + 16) << c.relative;
        EXPECT_EQ(get_le_int32(&b[15]), c.content_type);
        EXPECT_EQ(get_le_int32(&b[23]), 2);
        // The second factor sits behind header, count and first factor: 23 + 4 + 8 = 35.
        EXPECT_EQ(get_le_double(&b[35]), 7.0);
    }
    // Kind 3 maps to no file, so the path in the message is empty.
    EXPECT_EQ(stop_message([&] { WriteLambdaBuck(job(), 3, 3, 1, 2, factors); }),
              "Error writing file '' 'WriteLambdaBuck'");
}

TEST_F(SmallResultFiles, ModeInertiaForces)
{
    // Six values per node and an unused block for node 0, hence 6 x 5 for four nodes. Node 2,
    // component 1 is at 6 x 2 + 1 = 13.
    std::vector<double> forces(6 * 5, 0.0);   // nodes 1..4 at [6i .. 6i + 5]
    forces[6 * 2 + 1] = 3.0;
    forces[6 * 3 + 4] = -0.0;                 // -0.0 is no value
    forces[6 * 4 + 5] = -8.0;
    // The return value is the number of nodes written. Nodes 2 and 4 have a nonzero component;
    // node 1 is all zero, and node 3 holds only -0.0, which compares equal to zero, so both are
    // left out.
    EXPECT_EQ(WriteMassInertiaNodeforces(job(), 3, 3, 4, forces.data()), 2);
    const auto b = bytes_of("results/mif3");
    // Two int32 values follow the header, then one record of 52 bytes per written node: the node
    // number (4) and all six components (48). That gives 23 + 8 + 104 = 135 bytes.
    ASSERT_EQ(b.size(), 23u + 8 + 2 * 52);
    EXPECT_EQ(get_le_int32(&b[15]), 1011);
    EXPECT_EQ(get_le_int32(&b[23]), 2);
    EXPECT_EQ(get_le_int32(&b[27]), 4);
    EXPECT_EQ(get_le_int32(&b[31]), 2);
    EXPECT_EQ(get_le_double(&b[35 + 8]), 3.0);
    // The second record starts at 31 + 52 = 83. Its components start at 87, so component 5 is at
    // 87 + 40.
    EXPECT_EQ(get_le_int32(&b[83]), 4);
    EXPECT_EQ(get_le_double(&b[87 + 40]), -8.0);

    std::vector<double> zeros(6 * 5, 0.0);
    // Without any nonzero force a file is still written, with header and two zeros. The second
    // integer is 0 here although four nodes were passed, so it is not simply the node count
    // argument.
    EXPECT_EQ(WriteMassInertiaNodeforces(job(), 3, 1, 4, zeros.data()), 0);
    const auto z = bytes_of("results/mif1");
    ASSERT_EQ(z.size(), 31u);
    EXPECT_EQ(get_le_int32(&z[23]), 0);
    EXPECT_EQ(get_le_int32(&z[27]), 0);
}

TEST_F(SmallResultFiles, ImposedLengthChanges)
{
    // The body is a record count followed by 16-byte records: group, element, and the length
    // change as a double.
    std::vector<unsigned char> body;
    append_int(body, 2);
    append_int(body, 4);
    append_int(body, 17);
    append_double(body, 0.125);
    append_int(body, 5);
    append_int(body, 1);
    append_double(body, -2.0);
    write_bytes("input/idl2", headed(1025, body));
    // The start value -1 is no possible count, so the check for 2 proves that the reader set it.
    std::int32_t n = -1;
    InitialDeltaLength *r = ReadInitialDeltaLength(job(), 3, 2, &n);
    ASSERT_EQ(n, 2);
    // Records are returned from index 1, in file order.
    EXPECT_EQ(r[1].group, 4);
    EXPECT_EQ(r[1].element, 17);
    EXPECT_EQ(r[1].delta_length, 0.125);
    EXPECT_EQ(r[2].delta_length, -2.0);
    private_free(r);

    std::vector<unsigned char> empty;
    append_int(empty, 0);
    write_bytes("input/idl1", headed(1025, empty));
    r = ReadInitialDeltaLength(job(), 3, 1, &n);
    EXPECT_EQ(n, 0);
    // A count of zero gives an allocated result, not a null pointer, and the caller releases it
    // like any other.
    EXPECT_NE(r, nullptr);
    private_free(r);

    // The count now promises 3 x 16 bytes while only 32 follow, so the reader has to stop at the
    // missing record.
    put_le_int32(&body[0], 3);   // a third record that is not there
    write_bytes("input/idl2", headed(1025, body));
    EXPECT_EQ(stop_message([&] { ReadInitialDeltaLength(job(), 3, 2, &n); }),
              "Error reading file '" + file("input/idl2") + "' 'ReadInitialDeltaLength'");

    // a length change that is not finite
    put_le_int32(&body[0], 2);
    for (double bad : {std::nan(""), -HUGE_VAL}) {
        std::vector<unsigned char> damaged = body;
        // Offset 28 skips the count (4), the first record (16) and the second record's group and
        // element (8). The damage hits the length change of record 2, the number the message must
        // give.
        put_le_double(&damaged[4 + 16 + 8], bad);
        write_bytes("input/idl2", headed(1025, damaged));
        EXPECT_EQ(stop_message([&] { ReadInitialDeltaLength(job(), 3, 2, &n); }),
                  "non-finite value at record 2 in file '" + file("input/idl2") + "' 'ReadInitialDeltaLength'");
    }
}

TEST_F(SmallResultFiles, RotationalAcceleration)
{
    // Six doubles without a count in front, so a complete body is exactly 48 bytes.
    std::vector<unsigned char> body;
    for (double v : {0.0, 0.0, 2.0, 1.0, -1.0, 0.5})
        append_double(body, v);
    write_bytes("input/ra4", headed(1026, body));
    double ra[6] = {};
    EXPECT_EQ(ReadRotAccel(job(), 3, 4, ra), 0);
    EXPECT_EQ(ra[2], 2.0);
    EXPECT_EQ(ra[5], 0.5);

    // 40 bytes leave five doubles; the sixth is missing.
    body.resize(40);
    write_bytes("input/ra4", headed(1026, body));
    EXPECT_EQ(stop_message([&] { ReadRotAccel(job(), 3, 4, ra); }),
              "Error reading file '" + file("input/ra4") + "' 'ReadRotAccel'");
    // The body is still too short here, yet the content type is what gets reported: the header is
    // checked before any value is read.
    write_bytes("input/ra4", headed(1025, body));
    EXPECT_EQ(stop_message([&] { ReadRotAccel(job(), 3, 4, ra); }),
              "wrong content type in file '" + file("input/ra4") + "' 'ReadAndCheckFileHeader'");
    // values that are not finite stop: they would scale every element load
    body.clear();
    // Only the second value is NaN, so checking just the first or the last value would not be
    // enough.
    for (double v : {0.0, std::nan(""), 2.0, 1.0, -1.0, 0.5})
        append_double(body, v);
    write_bytes("input/ra4", headed(1026, body));
    EXPECT_EQ(stop_message([&] { ReadRotAccel(job(), 3, 4, ra); }),
              "non-finite value in file '" + file("input/ra4") + "' 'ReadRotAccel'");
}

} // namespace
