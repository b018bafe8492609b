// Element type table, packed matrices, centring, value resolution and the
// two stiffness dispatchers.
#include "solver/elements/element_types.h"
#include "solver/elements/stiffness_dispatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "element_test_model.h"

// A type code is used directly as an index into eltype_table, so a row inserted or moved without
// its ET_ constant would hand callers another type's data. The checks on code, letters, thermal
// flags and name run over the whole table; the freedom count is checked for a chosen list only.
TEST(EltypeTable, RowsAreIndexedByCodeWithConsistentFields)
{
    // The product rule tested below does not hold for the whole table, hence this list. SPR2 has 3
    // element freedoms with no structural flag set, and 3DOB has 12 although 4 nodes times 6 flags
    // would give 24.
    int served[] = {ET_2DBEAM, ET_3DBEAM, ET_2DTRUSS, ET_3DTRUSS, ET_3DSPTRAN, ET_3DSPROT, ET_2DPS3, ET_2DPS4,
                    ET_2DPS8, ET_3DSH3, ET_3DSH4, ET_3DSOL4, ET_3DSOL6, ET_3DSOL8, ET_3DSOL8T, ET_3DSOL15,
                    ET_3DSOL20, ET_AXSOL3, ET_AXSOL4, ET_2DPN3, ET_2DPN4, ET_2DPSO4};
    for (int i = 0; i < kEltypeCount; ++i) {
        const EltypeRow &r = eltype_table[i];
        EXPECT_EQ(r.code, i);
        EXPECT_EQ(std::strlen(r.letters), 7u) << r.name;
        EXPECT_EQ(r.thermal_flags[0], 1) << r.name;
        for (int f = 1; f < 6; ++f)
            EXPECT_EQ(r.thermal_flags[f], 0) << r.name;
        // The round trip from name to code also rules out duplicate names: the lookup gives one
        // code per name, so the second of two equal rows would fail.
        EXPECT_EQ(eltype_code_from_name(r.name), i);
    }
    for (int code : served) {
        const EltypeRow &r = eltype_table[code];
        int flags = 0;
        for (int f = 0; f < 6; ++f)
            flags += r.structural_flags[f];
        // Element freedoms are nodes times the flags set: 4 * 6 = 24 for 3DSH4, 2 * 3 = 6 for
        // 3DSPROT.
        EXPECT_EQ(r.element_freedoms, eltype_node_count(code) * flags) << r.name;
    }
    EXPECT_EQ(eltype_table[ET_3DBEAM].node_layout, 2002);
    EXPECT_EQ(eltype_layout_step(ET_2DBEAM), 2);
    EXPECT_EQ(eltype_node_count(ET_3DSOL20), 20);
    // The 22 matches a record's words between code and group: material, geometry and 20 node
    // entries. A type with layout step 2 needs more than its node count suggests; 2DBEAM has 2
    // nodes but 6 values.
    EXPECT_EQ(eltype_table[ET_3DSOL20].values_per_element, 22);
    const std::uint8_t rot[6] = {0, 0, 0, 1, 1, 1};
    EXPECT_EQ(std::memcmp(eltype_table[ET_3DSPROT].structural_flags, rot, 6), 0);
    const std::uint8_t beam2[6] = {1, 1, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(eltype_table[ET_2DBEAM].structural_flags, beam2, 6), 0);
    EXPECT_STREQ(eltype_table[ET_2DSG3].letters, "NNNNNNN");
}

// Every row as the type table lists it: name, values per element, nodes,
// layout step, element freedoms, size value, structural flags ux..rz and
// the seven letters, row index = code.
TEST(EltypeTable, EveryRowHoldsItsFields)
{
    // The size value has to be listed, as it does not follow from the freedoms: 3DSOL8 and 3DSH4
    // both have 24, with 300 (24 * 25 / 2) against 333. New rows go in at the position of their
    // code.
    static const char *const rows[kEltypeCount] = {
        "AXSH3 5 3 1 9 63 110001 NNYYNYY",
        "AXSOL3 5 3 1 6 36 110000 NNYYYYN",
        "AXSOL4 6 4 1 8 53 110000 NNYYYYN",
        "AXSOL6 8 6 1 12 99 110000 NNYYYYN",
        "AXSOL8 10 8 1 16 161 110000 NNYYYYN",
        "3DSOL6 8 6 1 18 189 111000 NYNYNYN",
        "3DSOL8 10 8 1 24 300 111000 NYNYNYN",
        "SURF3 5 3 1 3 6 100000 NYNNYNY",
        "SURF4 6 4 1 4 10 100000 NYNNYNY",
        "BOUND2 4 2 1 2 3 100000 YNYNYNY",
        "HCB3 5 3 1 3 9 100000 YNYNYNY",
        "2DBEAM 6 2 2 6 36 110001 YNNYNYY",
        "2DTRUSS 4 2 1 4 23 110000 YNYYNYY",
        "2DPN3 5 3 1 6 36 110000 YNNYNYN",
        "2DPN4 6 4 1 8 53 110000 YNNYNYN",
        "2DPN6 8 6 1 12 99 110000 YNNYNYN",
        "2DPN8 10 8 1 16 161 110000 YNNYNYN",
        "PSH4 6 4 1 8 53 110000 YNNYNYY",
        "2DPS3 5 3 1 6 36 110000 YNNYYYY",
        "2DPS4 6 4 1 8 36 110000 YNNYYYY",
        "2DPS6 8 6 1 12 99 110000 YNNYYYY",
        "2DPS8 10 8 1 16 161 110000 YNNYYYY",
        "3DSH3 5 3 1 18 198 111111 NYNYNYY",
        "3DSH4 6 4 1 24 333 111111 NYNYNYY",
        "SPR2 3 1 1 3 9 000000 YNNYNNY",
        "SPR3 3 1 1 6 27 000000 NYNYNNY",
        "2BH3 5 3 1 9 63 001110 NYNYNYY",
        "2BH4 6 4 1 12 99 001110 NYNYNYY",
        "3BH3 5 3 1 18 198 111111 NYNYNYY",
        "3BH4 6 4 1 24 333 111111 NYNYNYY",
        "3DBEAM 7 2 2 12 99 111111 NYNYNYY",
        "3DOB 7 4 1 12 109 111111 NYNYNYY",
        "3DTRUSS 4 2 1 6 36 111000 NYNYNYY",
        "3MH3 5 3 1 9 63 111000 NYNYNYY",
        "3MH4 6 4 1 12 99 111000 NYNYNYY",
        "3MI3 5 3 1 9 63 111000 NYNYNYY",
        "3MI4 6 4 1 12 99 111000 NYNYNYY",
        "3MI6 8 6 1 18 198 111000 NYNYNYY",
        "3MI8 10 8 1 24 333 111000 NYNYNYY",
        "2DPSO4 6 4 1 8 36 110000 YNNYYYY",
        "3DSOL8T 10 8 1 24 300 111000 NYNYNYN",
        "2DSG3 5 3 1 6 36 110000 NNNNNNN",
        "3DSOL4 6 4 1 12 78 111000 NYNYNYN",
        "3DSOL20 22 20 1 60 1830 111000 NYNYNYN",
        "3DSOL15 17 15 1 45 1035 111000 NYNYNYN",
        "3DSPTRAN 4 2 1 6 36 111000 NYNYNYY",
        "3DSPROT 4 2 1 6 36 000111 NYNYNYY",
    };
    for (int i = 0; i < kEltypeCount; ++i) {
        const EltypeRow &r = eltype_table[i];
        char flags[7];
        for (int f = 0; f < 6; ++f)
            flags[f] = static_cast<char>('0' + r.structural_flags[f]);
        flags[6] = 0;
        // Each row is compared as one string, so a failure prints all its fields side by side.
        // snprintf cuts off an overlong row, which then shows up as a mismatch instead of writing
        // past the buffer.
        char got[96];
        std::snprintf(got, sizeof got, "%s %d %d %d %d %d %s %s", r.name, r.values_per_element,
                      eltype_node_count(i), eltype_layout_step(i), r.element_freedoms, r.size_value, flags, r.letters);
        EXPECT_STREQ(got, rows[i]) << "code " << i;
    }
}

TEST(EltypeTable, LookupByNameIsExactAndSkipsAuxiliaryTypes)
{
    EXPECT_EQ(eltype_code_from_name("3DBEAM"), ET_3DBEAM);
    EXPECT_EQ(eltype_code_from_name("3dbeam"), -1);
    EXPECT_EQ(eltype_code_from_name("3DBEAM "), -1);
    EXPECT_EQ(eltype_code_from_name(nullptr), -1);
    // The lookup answers -1 for these names just as for a misspelt one, so a caller that must
    // accept them has to ask is_auxiliary_group_type as well.
    for (const char *aux : {"HLINE2", "HSURF3", "HSURF4", "HSURF6", "HSURF8", "DUMMY"}) {
        EXPECT_EQ(eltype_code_from_name(aux), -1) << aux;
        EXPECT_EQ(is_auxiliary_group_type(aux), 1) << aux;
    }
    EXPECT_EQ(is_auxiliary_group_type("3DTRUSS"), 0);
}

// The expected slot is simply counted, independently of the index formula. For n = 3 the pairs 11,
// 12, 13, 22, 23, 33 take slots 1 to 6.
TEST(PackedElementMatrix, IndexWalksTheUpperTriangleRowByRow)
{
    for (int n = 1; n <= 13; ++n) {
        std::int64_t slot = 0;
        for (int i = 1; i <= n; ++i)
            for (int j = i; j <= n; ++j) {
                ++slot;
                ASSERT_EQ(packed_index(i, j, n), slot) << n << " " << i << " " << j;
                // Swapped indices must reach the same slot, since only one triangle of the
                // symmetric matrix is stored.
                ASSERT_EQ(packed_index(j, i, n), slot);
            }
        // Slot 0 stays unused, so the array is one longer than the triangle: 7 for n = 3, 79 for n
        // = 12. Loops over the entries run from 1 to below packed_size.
        EXPECT_EQ(packed_size(n), slot + 1);
    }
    packed_element_matrix ke = new_packed_element_matrix(12);
    ASSERT_NE(ke.values(), nullptr);
    for (int i = 0; i < packed_size(12); ++i)
        EXPECT_EQ(ke.values()[i], 0.0);
}

TEST(CentreCoordinates, SubtractsTheMeanUnlessElstIsGiven)
{
    // No nodes are needed here; the object resets solver_options on construction and destruction,
    // which keeps the centring switch set below from leaking into other tests.
    ElementTestModel model(3);
    // Entry 0 is padding for the 1-based arrays and stays out of the mean. The means are 102, 1
    // and 5, so x becomes -2, 0, 2 and z becomes all 0.
    double x[4] = {0, 100.0, 102.0, 104.0}, y[4] = {0, -1.0, 1.0, 3.0}, z[4] = {0, 5.0, 5.0, 5.0};
    EXPECT_EQ(centre_coordinates(x, y, z, 3), 0);
    EXPECT_DOUBLE_EQ(x[1], -2.0);
    EXPECT_DOUBLE_EQ(x[3], 2.0);
    EXPECT_DOUBLE_EQ(y[2], 0.0);
    EXPECT_DOUBLE_EQ(z[1], 0.0);
    double u[3] = {0, 7.0, 9.0}, v[3] = {0, 1.0, 2.0};
    solver_options.centring = 0;
    // With centring 0 the arrays must come back unchanged, and a null z is accepted for plane
    // coordinates.
    centre_coordinates(u, v, nullptr, 2);
    EXPECT_EQ(u[1], 7.0);
    EXPECT_EQ(v[2], 2.0);
}

TEST(StiffnessDispatch, TypesWithoutRoutineStop)
{
    ElementTestModel model(3);
    const int n1 = model.node(0, 0, 0), n2 = model.node(1, 0, 0);
    const int mat = model.material(1.0, 0.3), geo = model.geometry({1.0, 1.0, 1.0, 1.0, 1.0, 1.0});
    for (std::int32_t code : {ET_AXSH3, ET_AXSOL6, ET_2DPN6, ET_SPR2, ET_3DOB, ET_HCB3}) {
        // All codes share a record with four node entries, whatever their real node count (three
        // for HCB3, six for AXSOL6). The expected message therefore has to come from the type
        // code, before the nodes matter.
        const std::int64_t e = model.element({code, mat, geo, n1, n2, n1, n2, 1, 1});
        EXPECT_EQ(stop_message([&] { form_lin_stiffness(e); }), "not implemented element type found")
            << eltype_table[code].name;
    }
    // Being served by the linear dispatcher is not enough: 3DTRUSS has a linear routine, yet it
    // must stop here. The zeros between the nodes fit the layout step 2 of 3DBEAM.
    for (std::int32_t code : {ET_3DSOL8, ET_3DBEAM, ET_3DTRUSS}) {
        const std::int64_t e = model.element({code, mat, geo, n1, 0, n2, 0, n1, 1, 2});
        EXPECT_EQ(stop_message([&] { form_geoNL_stiffness(e, 3); }),
                  "not implemented element type found for nonlinear analysis")
            << eltype_table[code].name;
    }
}

// An element that reads property values and has none stops naming group and
// element (rather than handing a null or dangling pointer to its kernel).
TEST(StiffnessDispatch, MissingPropertyValuesStopNamingGroupAndElement)
{
    ElementTestModel model(3);
    const int n1 = model.node(0, 0, 0), n2 = model.node(2, 0, 0);
    const int mat = model.material(210000.0, 0.3);
    const int geo = model.geometry({3.0});
    // These entries bypass the helpers to plant bad positions, and their numbers follow from the
    // push order. MP holds 6 values, so material 3 starts at 3 with three left, and material 4
    // starts at 1 with five left where six are needed.
    model.idx1.push_back(-1);                            // material 2: no values entered
    model.idx1.push_back(static_cast<int>(model.MP.size()) - 3);   // material 3: runs past MP
    model.idx2.push_back(-1);                            // geometry 2
    model.idx1.push_back(static_cast<int>(model.MP.size()) - 5);   // material 4: one value short
    // The direct pushes changed the counts and may have moved the vectors' storage, so the
    // pointers in element_model must be set again before use.
    model.install();
    struct Case {
        const char *name;
        int mat, geo;
        const char *message;
    } cases[] = {
        {"material 0", 0, geo, "Element 7 of group 4 has no material values ('form_lin_stiffness')"},
        {"material -3", -3, geo, "Element 7 of group 4 has no material values ('form_lin_stiffness')"},
        {"material beyond IDX1", 9, geo, "Element 7 of group 4 has no material values ('form_lin_stiffness')"},
        {"negative position", 2, geo, "Element 7 of group 4 has no material values ('form_lin_stiffness')"},
        {"values past MP", 3, geo, "Element 7 of group 4 has no material values ('form_lin_stiffness')"},
        {"five values left", 4, geo, "Element 7 of group 4 has no material values ('form_lin_stiffness')"},
        {"geometry 0", mat, 0, "Element 7 of group 4 has no geometric values ('form_lin_stiffness')"},
        {"geometry negative position", mat, 2, "Element 7 of group 4 has no geometric values ('form_lin_stiffness')"},
        {"geometry beyond IDX2", mat, 5, "Element 7 of group 4 has no geometric values ('form_lin_stiffness')"},
    };
    for (const Case &c : cases) {
        // Just one of the two properties is bad in each case, so the message shows which check
        // fired. The last two words are the group and element it has to name.
        const std::int64_t e = model.element({ET_3DTRUSS, c.mat, c.geo, n1, n2, 4, 7});
        EXPECT_EQ(stop_message([&] { form_lin_stiffness(e); }), c.message) << c.name;
    }
    // A 3DBEAM asks for six geometric values; a truss property of one is too short.
    const int n3 = model.node(0, 1, 0);
    // GP still holds a single value at this point; the spring property is added afterwards, so
    // that its values cannot follow the truss value when the beam asks for six.
    const std::int64_t beam = model.element({ET_3DBEAM, mat, geo, n1, 0, n2, 0, n3, 4, 8});
    EXPECT_EQ(stop_message([&] { form_lin_stiffness(beam); }),
              "Element 8 of group 4 has no geometric values ('form_lin_stiffness')");
    // Springs read no material: material 0 is accepted.
    const int spring = model.geometry({1.0, 5.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::int64_t e = model.element({ET_3DSPTRAN, 0, spring, n1, n2, 4, 9});
    packed_element_matrix ke = form_lin_stiffness(e);
    // The 5.0 is the second value of the spring property and arrives unchanged on the first
    // diagonal term.
    EXPECT_DOUBLE_EQ(ke(1, 1), 5.0);
}

TEST(StiffnessDispatch, NodesWithoutCoordinatesStop)
{
    ElementTestModel model(3);
    const int n1 = model.node(0, 0, 0), n2 = model.node(1e20, 1e20, 1e20);
    // One unset coordinate is enough to reject a node, and 1e19 must already count as unset, so a
    // test for exactly 1e20 would not do.
    const int only_y = model.node(1, 1e19, 0), only_z = model.node(1, 0, 1e20);
    const int mat = model.material(1.0, 0.3), geo = model.geometry({1.0});
    // The model has nodes 1 to 4, which makes 5 the first number past the end; 0 and -1 cover the
    // lower side.
    for (int other : {0, -1, 5, n2, only_y, only_z}) {
        const std::int64_t e = model.element({ET_3DTRUSS, mat, geo, n1, other, 2, 5});
        EXPECT_EQ(stop_message([&] { form_lin_stiffness(e); }),
                  "Element 5 of group 2 refers to node " + std::to_string(other) +
                      " without coordinates ('lin_TRUSS_stiffness')");
    }
    // This second model takes over the global element_model while the first is still alive, so the
    // first must not be used again below without another install().
    ElementTestModel plane(2);
    const int p1 = plane.node(0, 0), p2 = plane.node(1, 0);
    const int pm = plane.material(1.0, 0.3), pg = plane.geometry({1.0});
    // Both nodes have valid coordinates, which leaves the two coordinates per node as the reason
    // for the stop.
    const std::int64_t e = plane.element({ET_3DTRUSS, pm, pg, p1, p2, 1, 1});
    EXPECT_EQ(stop_message([&] { form_lin_stiffness(e); }),
              "Element 1 of group 1 needs three coordinates per node ('lin_TRUSS_stiffness')");
}
