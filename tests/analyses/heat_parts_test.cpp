// The heat element matrices and capacities by direct calls on a small
// element model: the conduction dispatch (the 2DPN4 square, the 2DPN3
// triangle, equal forms of equal elements, "-orthoaxi", the stops of the
// element data), the lumped capacity against areas, volumes and ring
// volumes, and the penalties of prescribed temperatures.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "elements/element_test_model.h"
#include "solver/analyses/thermal_capacity.h"
#include "solver/analyses/thermal_conduction.h"
#include "solver/analyses/thermal_load_vectors.h"
#include "solver/elements/element_types.h"
#include "support/solver_scope.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A material with conductivity k (value 5), density rho (3) and specific
// heat c (6); the values 1 and 2 are kr and kz for "-orthoaxi".
int heat_material(ElementTestModel &m, double k, double rho = 1.0, double c = 1.0, double kr = 0.0, double kz = 0.0)
{
    const int id = m.material(kr, kz, rho);
    m.MP[m.MP.size() - 2] = k;
    m.MP[m.MP.size() - 1] = c;
    m.install();
    return id;
}

std::vector<double> matrix_of(const packed_element_matrix &ke)
{
    return std::vector<double>(ke.values() + 1, ke.values() + packed_size(ke.n));
}

double lumped_sum(const LumpedCapacity &c)
{
    return std::accumulate(c.begin() + 1, c.end(), 0.0);
}

} // namespace

TEST(HeatConduction, SquareAndTriangleMatrices)
{
    SolverScope scope;
    ElementTestModel m(2);
    const int mat = heat_material(m, 1.0);
    const int t1 = m.geometry({1.0, 1.0, 1.0, 1.0});
    const int n1 = m.node(1, 1), n2 = m.node(0, 1), n3 = m.node(0, 0), n4 = m.node(1, 0);
    const std::int64_t pn4 = m.element({ET_2DPN4, mat, 0, n1, n2, n3, n4, 1, 1});
    const std::int64_t ps4 = m.element({ET_2DPS4, mat, t1, n1, n2, n3, n4, 1, 2});
    const std::int64_t reversed = m.element({ET_2DPN4, mat, 0, n4, n3, n2, n1, 1, 3});
    const packed_element_matrix K = form_conduction(pn4);
    // 2/3 on the diagonal, -1/6 between neighbours, -1/3 between opposite nodes
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            const double expected = i == j ? 2.0 / 3.0 : (std::abs(i - j) == 2 ? -1.0 / 3.0 : -1.0 / 6.0);
            EXPECT_NEAR(K(i, j), expected, 1e-15) << i << " " << j;
        }
    EXPECT_EQ(matrix_of(form_conduction(ps4)), matrix_of(K));
    const packed_element_matrix R = form_conduction(reversed);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            EXPECT_NEAR(R(5 - i, 5 - j), K(i, j), 1e-15);

    // the stored rule constants carry 15 digits: the exact matrix times
    // twice their weight sum 0.49999999999999806
    const int a = m.node(0, 0), b = m.node(1, 0), c = m.node(0, 1);
    const std::int64_t pn3 = m.element({ET_2DPN3, mat, 0, a, b, c, 1, 4});
    const std::int64_t ps3 = m.element({ET_2DPS3, mat, t1, a, b, c, 1, 5});
    const std::vector<double> expected = {0.9999999999999961,  -0.49999999999999806, -0.49999999999999806,
                                          0.49999999999999806, 0.0,                  0.49999999999999806};
    const std::vector<double> tri = matrix_of(form_conduction(pn3));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(tri[i], expected[i], 4e-16) << i;
    EXPECT_EQ(matrix_of(form_conduction(ps3)), tri);
}

// Every conduction matrix leaves a uniform field without flow: its rows add
// up to 0.  3DSOL8 and 3DSOL8T share one routine.
TEST(HeatConduction, SolidsConserveAndShareTheHexahedron)
{
    SolverScope scope;
    ElementTestModel m(3);
    const int mat = heat_material(m, 2.5);
    int n[9];
    const double corners[8][3] = {{1.1, 1, 1}, {0, 1.2, 1}, {0, 0, 1.1}, {1, 0, 0.9},
                                  {1, 1, 0},   {0.1, 1, 0}, {0, 0, 0},   {1, 0.2, 0}};
    for (int i = 0; i < 8; ++i)
        n[i + 1] = m.node(corners[i][0], corners[i][1], corners[i][2]);
    const std::int64_t hexa = m.element({ET_3DSOL8, mat, 0, n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], 1, 1});
    const std::int64_t hexa_t = m.element({ET_3DSOL8T, mat, 0, n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], 1, 2});
    const std::int64_t wedge = m.element({ET_3DSOL6, mat, 0, n[7], n[8], n[6], n[3], n[4], n[2], 1, 3});
    const std::int64_t tetra = m.element({ET_3DSOL4, mat, 0, n[7], n[8], n[6], n[3], 1, 4});
    EXPECT_EQ(matrix_of(form_conduction(hexa)), matrix_of(form_conduction(hexa_t)));
    for (const std::int64_t el : {hexa, wedge, tetra}) {
        const packed_element_matrix K = form_conduction(el);
        for (int i = 1; i <= K.n; ++i) {
            double row = 0.0, diagonal = K(i, i);
            for (int j = 1; j <= K.n; ++j)
                row += K(i, j);
            EXPECT_GT(diagonal, 0.0);
            EXPECT_NEAR(row, 0.0, 1e-13 * diagonal) << "element " << el << " row " << i;
        }
    }
}

// "-orthoaxi" switches AXSOL4 to material values 1 and 2; a 2DPS4 element
// of the same run still reads value 5.
TEST(HeatConduction, OrthotropicAxisymmetricQuadrilateral)
{
    SolverScope scope;
    ElementTestModel m(2);
    const int iso = heat_material(m, 2.0);
    const int ortho = heat_material(m, 999.0, 1.0, 1.0, 2.0, 2.0);
    const int t1 = m.geometry({1.0, 1.0, 1.0, 1.0});
    const int n1 = m.node(3, 1), n2 = m.node(2, 1), n3 = m.node(2, 0), n4 = m.node(3, 0);
    const std::int64_t a_iso = m.element({ET_AXSOL4, iso, 0, n1, n2, n3, n4, 1, 1});
    const std::int64_t a_ortho = m.element({ET_AXSOL4, ortho, 0, n1, n2, n3, n4, 1, 2});
    const std::int64_t plane = m.element({ET_2DPS4, iso, t1, n1, n2, n3, n4, 1, 3});
    const std::vector<double> isotropic = matrix_of(form_conduction(a_iso));
    const std::vector<double> plane_before = matrix_of(form_conduction(plane));
    solver_options.orthoaxi = 1;
    const std::vector<double> orthotropic = matrix_of(form_conduction(a_ortho));
    for (std::size_t i = 0; i < isotropic.size(); ++i)
        EXPECT_NEAR(orthotropic[i], isotropic[i], 1e-13 * std::fabs(isotropic[0])) << i;
    EXPECT_EQ(matrix_of(form_conduction(plane)), plane_before);
}

TEST(HeatConduction, StopsOfTheElementData)
{
    SolverScope scope;
    ElementTestModel m(2);
    const int mat = heat_material(m, 1.0);
    const int short_row = m.geometry({1.0, 1.0, 1.0});
    const int n1 = m.node(1, 1), n2 = m.node(0, 1), n3 = m.node(0, 0), n4 = m.node(1, 0);
    const struct {
        std::vector<std::int32_t> record;
        const char *stop;
    } cases[] = {
        {{ET_2DPN4, 0, 0, n1, n2, n3, n4, 3, 7}, "Element 7 of group 3 has no material values ('form_conduction')"},
        {{ET_2DPS4, mat, 0, n1, n2, n3, n4, 3, 8}, "Element 8 of group 3 has no geometric values ('form_conduction')"},
        {{ET_2DPS4, mat, short_row, n1, n2, n3, n4, 3, 9},
         "Element 9 of group 3 has no geometric values ('form_conduction')"},
        {{ET_BOUND2, 0, short_row, n1, n2, 4, 1}, "Element 1 of group 4 has no geometric values ('form_conduction')"},
        {{ET_2DBEAM, mat, 1, n1, 0, n2, 0, 5, 1}, "not implemented element type for thermal analysis found"},
        {{ET_2DPS8, mat, 1, n1, n2, n3, n4, n1, n2, n3, n4, 6, 1},
         "not implemented element type for thermal analysis found"},
    };
    for (const auto &c : cases) {
        const std::int64_t el = add_element_record(c.record.data(), static_cast<std::int32_t>(c.record.size()));
        EXPECT_EQ(STOP_MESSAGE(form_conduction(el)), c.stop);
    }
    const std::int64_t coincident = m.element({ET_BOUND2, 0, m.geometry({1, 1, 1, 1}), n1, n1, 4, 2});
    EXPECT_EQ(STOP_MESSAGE(form_conduction(coincident)), "Boundary element with zero length!!");
    const std::int64_t bare = m.element({ET_2DPN4, 0, 0, n1, n2, n3, n4, 3, 10});
    LumpedCapacity lumped;
    EXPECT_EQ(STOP_MESSAGE(form_capacity(bare, 1.0, lumped)),
              "Element 10 of group 3 has no material values ('form_capacity')");
}

// The lumped values add up to rho c (area x thickness, volume, or the ring
// volume) / dt; a rectangle and a triangle of constant thickness share
// them equally; boundary elements and zero density add nothing.
TEST(HeatCapacity, LumpedValuesAgainstTheirMeasure)
{
    SolverScope scope;
    ElementTestModel m(2);
    const int mat = heat_material(m, 1.0, 2.0, 3.0);
    const int empty = heat_material(m, 1.0, 0.0, 3.0);
    const int t = m.geometry({0.5, 0.5, 0.5, 0.5});
    const int n1 = m.node(2, 1), n2 = m.node(0, 1), n3 = m.node(0, 0), n4 = m.node(2, 0);
    LumpedCapacity c;

    const std::int64_t rect = m.element({ET_2DPS4, mat, t, n1, n2, n3, n4, 1, 1});
    packed_element_matrix C = form_capacity(rect, 0.5, c);
    ASSERT_EQ(c.size(), 5u);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_NEAR(c[static_cast<std::size_t>(k)], 3.0, 1e-14);   // 2 x 3 x 2 x 0.5 / 0.5 / 4
        EXPECT_EQ(C(k, k), c[static_cast<std::size_t>(k)]);
        for (int j = k + 1; j <= 4; ++j)
            EXPECT_EQ(C(k, j), 0.0);
    }
    form_capacity(rect, 0.25, c);
    EXPECT_NEAR(lumped_sum(c), 24.0, 1e-13);   // half the step, twice the values

    const int q = m.node(0.3, 1.7);
    const std::int64_t tri = m.element({ET_2DPS3, mat, t, n3, n4, q, 1, 2});
    form_capacity(tri, 1.0, c);
    const double area = 0.5 * 2.0 * 1.7;
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(c[static_cast<std::size_t>(k)], 6.0 * area * 0.5 / 3.0, 1e-13);

    // a ring touching the axis: r from 0 to 2, z from 0 to 1
    const std::int64_t ring = m.element({ET_AXSOL4, mat, 0, n1, n2, n3, n4, 1, 3});
    form_capacity(ring, 1.0, c);
    EXPECT_NEAR(lumped_sum(c), 6.0 * kPi * 2.0 * 2.0 * 1.0, 1e-12);
    for (int k = 1; k <= 4; ++k)
        EXPECT_GT(c[static_cast<std::size_t>(k)], 0.0);
    // partly at r < 0: only the points at positive radius count
    const int p1 = m.node(1, 1), p2 = m.node(-1, 1), p3 = m.node(-1, 0), p4 = m.node(1, 0);
    const std::int64_t across = m.element({ET_AXSOL4, mat, 0, p1, p2, p3, p4, 1, 4});
    form_capacity(across, 1.0, c);
    EXPECT_NEAR(lumped_sum(c), 6.0 * 2.0 * 0.5 * 2.0 * kPi * 0.577350269189626, 1e-12);

    for (const std::int64_t el : {m.element({ET_BOUND2, 0, m.geometry({1, 1, 1, 1}), n1, n2, 2, 1}),
                                  m.element({ET_2DPS4, empty, t, n1, n2, n3, n4, 1, 5})}) {
        C = form_capacity(el, 1.0, c);
        for (std::size_t k = 1; k < c.size(); ++k)
            EXPECT_EQ(c[k], 0.0);
        for (std::int64_t s = 1; s < packed_size(C.n); ++s)
            EXPECT_EQ(C.values()[s], 0.0);
    }
}

TEST(HeatCapacity, SolidVolumes)
{
    SolverScope scope;
    ElementTestModel m(3);
    const int mat = heat_material(m, 1.0, 2.0, 0.5);
    const double corners[8][3] = {{2, 1, 3}, {0, 1, 3}, {0, 0, 3}, {2, 0, 3}, {2, 1, 0}, {0, 1, 0}, {0, 0, 0}, {2, 0, 0}};
    int n[9];
    for (int i = 0; i < 8; ++i)
        n[i + 1] = m.node(corners[i][0], corners[i][1], corners[i][2]);
    LumpedCapacity c;
    form_capacity(m.element({ET_3DSOL8, mat, 0, n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], 1, 1}), 1.0, c);
    EXPECT_NEAR(lumped_sum(c), 6.0, 1e-13);   // rho c V = 1 x 6
    form_capacity(m.element({ET_3DSOL6, mat, 0, n[7], n[8], n[6], n[3], n[4], n[2], 1, 2}), 1.0, c);
    EXPECT_NEAR(lumped_sum(c), 3.0, 1e-13);
    form_capacity(m.element({ET_3DSOL4, mat, 0, n[7], n[8], n[6], n[3], 1, 3}), 1.0, c);
    EXPECT_NEAR(lumped_sum(c), 1.0, 1e-8);   // the weights carry 9 digits
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(c[static_cast<std::size_t>(k)], 0.25, 1e-8);
}

// The diagonal of a prescribed freedom becomes 100000 times itself, or
// 100000 where it is 1e-10 or less; freedoms outside the block stay.
TEST(HeatPenalties, DiagonalsOfTheBlock)
{
    ThermalPrescribedList list(4);
    list[0].equation = 3;
    list[1].equation = 2;
    list[2].equation = 5;
    list[3].equation = 9;
    double block[5] = {2.0, 0.0, -3.0, 7.0, 1e-11};
    const std::int64_t offsets[5] = {0, 0, 2, 3, 4};   // diagonals of columns 2 .. 5
    apply_prescribed_penalties(list, block, offsets, 2, 5);
    EXPECT_EQ(block[0], 200000.0);
    EXPECT_EQ(block[2], -3.0);
    EXPECT_EQ(block[3], 7.0);
    EXPECT_EQ(block[4], 100000.0);
    EXPECT_EQ(list[1].penalty, 200000.0);
    EXPECT_EQ(list[2].penalty, 100000.0);
    EXPECT_EQ(list[3].penalty, 0.0);
}
