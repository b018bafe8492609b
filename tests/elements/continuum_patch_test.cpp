// Patch tests of the plane, axisymmetric and solid elements through
// form_lin_stiffness: on meshes of distorted elements a linear displacement
// field prescribed on the boundary is reproduced exactly at the inner nodes
// (constant strain is represented and the inner nodes are in equilibrium).
// 3DSOL8 keeps its incompatible modes only on parallelepipeds, where it
// passes; on distorted hexahedra it fails, which is why the distortion rule
// exists.
#include <gtest/gtest.h>

#include <string>

#include "continuum_mesh.h"

namespace {

// A general linear field with every gradient component non-zero.
Point3 linear_field(const Point3 &p)
{
    const double x = p[0], y = p[1], z = p[2];
    return {1e-3 * (1.0 + 2.0 * x - 3.0 * y + 1.5 * z), 1e-3 * (-0.5 + 1.2 * x + 0.7 * y - 2.2 * z),
            1e-3 * (0.3 - 0.9 * x + 1.1 * y + 0.4 * z)};
}

struct PatchCase {
    const char *name;
    std::int32_t code;
    int nf;
    ContinuumMesh mesh;
    int thickness_values;   // geometric values per element (uniform thickness), 0 none
};

// The largest deviation of the patch test of c; the distortion rule is off
// ("-nd") so that 3DSOL8 keeps its incompatible modes.
double run_patch(const PatchCase &c, double nu = 0.3, const Field &field = linear_field)
{
    ElementTestModel model(c.mesh.d);
    solver_options.distortion_rule = 0;
    int mat;
    if (c.code == ET_2DPSO4) {
        // isotropic plane stress written as Q11, Q22, Q12, Q66
        const double E = 1000.0;
        mat = model.material(E / (1 - nu * nu), E / (1 - nu * nu));
        model.MP[mat * 6 - 4] = nu * E / (1 - nu * nu);
        model.MP[mat * 6 - 3] = E / (2 * (1 + nu));
    } else {
        mat = model.material(1000.0, nu);
    }
    int geo = 0;
    if (c.thickness_values > 0) {
        std::vector<double> t(static_cast<std::size_t>(c.thickness_values), 0.25);
        model.idx2.push_back(static_cast<std::int32_t>(model.GP.size()));
        model.GP.insert(model.GP.end(), t.begin(), t.end());
        geo = static_cast<int>(model.idx2.size()) - 1;
        model.install();
    }
    const std::vector<std::int64_t> ids = install_mesh(model, c.mesh, c.code, mat, geo);
    model.install();
    const DenseSystem K = assemble_all(c.mesh, ids, c.nf);
    return patch_error(c.mesh, K, c.nf, field);
}

// A shear and stretch of the whole mesh: every cell of a structured grid
// becomes a parallelepiped.
Point3 affine(const Point3 &p)
{
    return {1.3 * p[0] + 0.4 * p[1] + 0.2 * p[2], 0.1 * p[0] + 0.9 * p[1] + 0.3 * p[2], -0.2 * p[0] + 1.1 * p[2]};
}

}  // namespace

TEST(ContinuumPatch, DistortedMeshesReproduceALinearField)
{
    const PatchCase cases[] = {
        {"2DPS3", ET_2DPS3, 2, plane_mesh(3, 3, 3, 2.0, 1.5, 0.25), 3},
        {"2DPN3", ET_2DPN3, 2, plane_mesh(3, 3, 3, 2.0, 1.5, 0.25), 0},
        {"2DPS4", ET_2DPS4, 2, plane_mesh(4, 3, 3, 2.0, 1.5, 0.25), 4},
        {"2DPN4", ET_2DPN4, 2, plane_mesh(4, 3, 3, 2.0, 1.5, 0.25), 0},
        {"2DPSO4 isotropic", ET_2DPSO4, 2, plane_mesh(4, 3, 3, 2.0, 1.5, 0.25), 4},
        {"2DPS8", ET_2DPS8, 2, plane_mesh(8, 3, 3, 2.0, 1.5, 0.25), 8},
        {"3DSOL4", ET_3DSOL4, 3, solid_mesh(4, 3, 0.2), 0},
        {"3DSOL6", ET_3DSOL6, 3, solid_mesh(6, 3, 0.2), 0},
        {"3DSOL8T", ET_3DSOL8T, 3, solid_mesh(8, 3, 0.2), 0},
        {"3DSOL8 on parallelepipeds", ET_3DSOL8, 3, solid_mesh(8, 3, 0.0, affine), 0},
        {"3DSOL15", ET_3DSOL15, 3, solid_mesh(15, 3, 0.2), 0},
        {"3DSOL20", ET_3DSOL20, 3, solid_mesh(20, 3, 0.2), 0},
    };
    for (const PatchCase &c : cases)
        EXPECT_LT(run_patch(c), 1e-9) << c.name;
}

// The solids of revolution reproduce a uniform expansion u = A r, v = B z + C
// (the linear fields that are in equilibrium without body forces), on meshes
// away from the axis and on meshes with nodes on it.
TEST(ContinuumPatch, AxisymmetricElementsReproduceAUniformExpansion)
{
    const Field expansion = [](const Point3 &p) { return Point3{2e-3 * p[0], -1e-3 * p[1] + 5e-4, 0.0}; };
    const PatchCase cases[] = {
        {"AXSOL3 off the axis", ET_AXSOL3, 2, plane_mesh(3, 3, 3, 1.0, 1.5, 0.25, 1.0), 0},
        {"AXSOL4 off the axis", ET_AXSOL4, 2, plane_mesh(4, 3, 3, 1.0, 1.5, 0.25, 1.0), 0},
        {"AXSOL3 on the axis", ET_AXSOL3, 2, plane_mesh(3, 3, 3, 1.0, 1.5, 0.25), 0},
        {"AXSOL4 on the axis", ET_AXSOL4, 2, plane_mesh(4, 3, 3, 1.0, 1.5, 0.25), 0},
    };
    for (const PatchCase &c : cases)
        EXPECT_LT(run_patch(c, 0.3, expansion), 1e-9) << c.name;
}

// nu = 0 is a valid material: the solid factors are formed without dividing
// by nu, so the patch test holds with it as with any other ratio.
TEST(ContinuumPatch, ZeroPoissonRatioIsValidForTheSolids)
{
    const PatchCase cases[] = {
        {"3DSOL4", ET_3DSOL4, 3, solid_mesh(4, 2, 0.2), 0},
        {"3DSOL8T", ET_3DSOL8T, 3, solid_mesh(8, 2, 0.2), 0},
        {"3DSOL20", ET_3DSOL20, 3, solid_mesh(20, 2, 0.2), 0},
    };
    for (const PatchCase &c : cases)
        EXPECT_LT(run_patch(c, 0.0), 1e-9) << c.name;
}

// The incompatible modes taken with the Jacobian of each point do not pass
// the patch test on distorted hexahedra: a check that the test can fail.
TEST(ContinuumPatch, IncompatibleModesFailOnDistortedHexahedra)
{
    const PatchCase c{"3DSOL8 distorted", ET_3DSOL8, 3, solid_mesh(8, 3, 0.2), 0};
    EXPECT_GT(run_patch(c), 1e-6);
}

namespace {

// Rank of a dense matrix by elimination with full pivoting; pivots below
// rel x the largest entry count as zero.
int matrix_rank(DenseSystem A, double rel)
{
    double largest = 0.0;
    for (int i = 1; i <= A.n; ++i)
        for (int j = 1; j <= A.n; ++j)
            largest = std::fmax(largest, std::fabs(A(i, j)));
    std::vector<char> row_used(A.n + 1, 0), col_used(A.n + 1, 0);
    int rank = 0;
    for (;;) {
        int pr = 0, pc = 0;
        double best = rel * largest;
        for (int i = 1; i <= A.n; ++i)
            for (int j = 1; j <= A.n; ++j)
                if (!row_used[i] && !col_used[j] && std::fabs(A(i, j)) > best) {
                    best = std::fabs(A(i, j));
                    pr = i;
                    pc = j;
                }
        if (pr == 0)
            return rank;
        row_used[pr] = col_used[pc] = 1;
        ++rank;
        for (int i = 1; i <= A.n; ++i)
            if (!row_used[i]) {
                const double f = A(i, pc) / A(pr, pc);
                for (int j = 1; j <= A.n; ++j)
                    A(i, j) -= f * A(pr, j);
            }
    }
}

}  // namespace

// Fully integrated elements have no zero-energy modes besides the rigid
// motions: on one curved-edged element of each type the rigid motions are
// force-free (3 in the plane, the axial translation alone for the solids of
// revolution, 6 in space) and the matrix rank is the freedom count less
// their number, which fails for any reduced rule.
TEST(ContinuumPatch, OnlyTheRigidMotionsCostNoEnergy)
{
    const auto bend2 = [](const Point3 &p) {
        return Point3{p[0] + 0.12 * p[1] * (1 - p[1]) + 0.1 * p[0] * p[1], p[1] + 0.15 * p[0] * (1 - p[0]), 0.0};
    };
    const auto bend3 = [](const Point3 &p) {
        return Point3{p[0] + 0.12 * p[1] * (1 - p[2]), p[1] + 0.1 * p[2] * p[0], p[2] + 0.15 * p[0] * (1 - p[1])};
    };
    struct Case {
        const char *name;
        std::int32_t code;
        int nf;
        ContinuumMesh mesh;
        int thickness_values, rigid;
        bool axisymmetric;
    };
    auto mapped = [](ContinuumMesh m, const Field &f) {
        for (std::size_t k = 1; k < m.xyz.size(); ++k)
            m.xyz[k] = f(m.xyz[k]);
        return m;
    };
    auto shift = [](const Point3 &p) { return Point3{p[0] + 1.0, p[1], p[2]}; };
    const Case cases[] = {
        {"2DPS3", ET_2DPS3, 2, mapped(plane_mesh(3, 1, 1, 1.0, 1.0, 0.0), bend2), 3, 3, false},
        {"2DPN3", ET_2DPN3, 2, mapped(plane_mesh(3, 1, 1, 1.0, 1.0, 0.0), bend2), 0, 3, false},
        {"2DPS4", ET_2DPS4, 2, mapped(plane_mesh(4, 1, 1, 1.0, 1.0, 0.0), bend2), 4, 3, false},
        {"2DPN4", ET_2DPN4, 2, mapped(plane_mesh(4, 1, 1, 1.0, 1.0, 0.0), bend2), 0, 3, false},
        {"2DPSO4", ET_2DPSO4, 2, mapped(plane_mesh(4, 1, 1, 1.0, 1.0, 0.0), bend2), 4, 3, false},
        {"2DPS8", ET_2DPS8, 2, mapped(plane_mesh(8, 1, 1, 1.0, 1.0, 0.0), bend2), 8, 3, false},
        {"AXSOL3", ET_AXSOL3, 2, mapped(mapped(plane_mesh(3, 1, 1, 1.0, 1.0, 0.0), bend2), shift), 0, 1, true},
        {"AXSOL4", ET_AXSOL4, 2, mapped(mapped(plane_mesh(4, 1, 1, 1.0, 1.0, 0.0), bend2), shift), 0, 1, true},
        {"3DSOL4", ET_3DSOL4, 3, mapped(solid_mesh(4, 1, 0.0), bend3), 0, 6, false},
        {"3DSOL6", ET_3DSOL6, 3, mapped(solid_mesh(6, 1, 0.0), bend3), 0, 6, false},
        {"3DSOL8", ET_3DSOL8, 3, mapped(solid_mesh(8, 1, 0.0), bend3), 0, 6, false},
        {"3DSOL8T", ET_3DSOL8T, 3, mapped(solid_mesh(8, 1, 0.0), bend3), 0, 6, false},
        {"3DSOL15", ET_3DSOL15, 3, mapped(solid_mesh(15, 1, 0.0), bend3), 0, 6, false},
        {"3DSOL20", ET_3DSOL20, 3, mapped(solid_mesh(20, 1, 0.0), bend3), 0, 6, false},
    };
    for (const Case &c : cases) {
        // the first element of the mesh alone
        ContinuumMesh one = c.mesh;
        one.elements.resize(1);
        ElementTestModel model(one.d);
        solver_options.distortion_rule = 0;
        const int mat = model.material(1000.0, 0.3);
        int geo = 0;
        if (c.thickness_values > 0)
            geo = model.geometry({});
        model.GP.assign(static_cast<std::size_t>(c.thickness_values), 0.25);
        if (c.code == ET_2DPSO4)   // Q11, Q22, Q12, Q66
            model.MP = {900.0, 200.0, 60.0, 150.0, 0.0, 0.0};
        const std::vector<std::int64_t> ids = install_mesh(model, one, c.code, mat, geo);
        model.install();
        const packed_element_matrix ke = form_lin_stiffness(ids[0]);
        const DenseSystem K = unpack(ke);
        const int n = K.n;
        double largest = 0.0;
        for (int s = 1; s < packed_size(n); ++s)
            largest = std::fmax(largest, std::fabs(ke.values()[s]));
        // rigid motions at the element's nodes, in element order
        std::vector<std::vector<double>> modes;
        const std::vector<int> &nodes = one.elements[0];
        for (int m = 0; m < (c.nf == 2 ? 3 : 6); ++m) {
            if (c.axisymmetric && m != 1)
                continue;   // only the axial translation
            std::vector<double> r{0.0};
            for (int k : nodes) {
                const Point3 &p = one.xyz[k];
                Point3 u{};
                if (m < c.nf)
                    u[m] = 1.0;
                else if (c.nf == 2)
                    u = {-p[1], p[0], 0.0};
                else if (m == 3)
                    u = {0.0, -p[2], p[1]};
                else if (m == 4)
                    u = {p[2], 0.0, -p[0]};
                else
                    u = {-p[1], p[0], 0.0};
                for (int f = 0; f < c.nf; ++f)
                    r.push_back(u[f]);
            }
            modes.push_back(r);
        }
        ASSERT_EQ(static_cast<int>(modes.size()), c.rigid) << c.name;
        for (const auto &r : modes) {
            const std::vector<double> f = dense_multiply(K, r);
            for (int i = 1; i <= n; ++i)
                EXPECT_NEAR(f[i], 0.0, 1e-12 * largest) << c.name << " freedom " << i;
        }
        EXPECT_EQ(matrix_rank(K, 1e-10), n - c.rigid) << c.name;
    }
}
