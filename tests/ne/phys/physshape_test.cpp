#include "ne/math/physhit.h"
#include "ne/phys/physset.h"
#include "physfixture.h"

#include <gtest/gtest.h>

namespace {

using phystest::VecNear;

// A set of shapes, each on its own bone matrix (current matrices, then the previous ones).
struct SSetFixture
{
    std::vector<SPhysGenShape> aryShapeData;
    std::vector<SXform> aryMatrix;
    std::vector<SPhysShape> aryShape;
    CPhysSet set;

    void Build(const std::vector<const SPhysLocalXform *> &aryLocal = {})
    {
        const size_t c = aryShapeData.size();
        aryMatrix.resize(2 * c, g_xformIdentity);
        aryShape.resize(c);
        for (size_t i = 0; i < c; ++i) {
            aryShape[i].Init(&aryShapeData[i].data, i < aryLocal.size() ? aryLocal[i] : nullptr, &set,
                             &aryMatrix[i], uint8_t(c));
            aryShape[i].fActive = 1;
        }
        set.m_ashape = aryShape.data();
        set.m_cShape = int32_t(c);
    }
};

TEST(PhysShape, LocalTransformIsComposedUnderTheBoneMatrix)
{
    SSetFixture fx;
    fx.aryShapeData.resize(2);
    PhysGenBox({-1, -1, -1, 1}, {1, 1, 1, 1}, fx.aryShapeData[0]);
    PhysGenBox({-1, -1, -1, 1}, {1, 1, 1, 1}, fx.aryShapeData[1]);
    // Local: a quarter turn about z and a step of 2 along x.
    const SPhysLocalXform local = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {2, 0, 0}};
    fx.Build({&local, nullptr});
    SXform bone = g_xformIdentity;
    bone.row[0] = {2, 0, 0, 0}; // scaled along x
    bone.row[3] = {10, 20, 30, 1};
    fx.aryMatrix[0] = bone;
    fx.aryMatrix[1] = bone;
    fx.aryMatrix[2] = phystest::Translation(-5, 0, 0); // shape 0's previous matrix

    SXform m;
    fx.aryShape[0].GetWorldMatrix(m);
    EXPECT_TRUE(VecNear(m.row[0], {0, 1, 0, 0}, 1e-6f, 4));
    EXPECT_TRUE(VecNear(m.row[1], {-2, 0, 0, 0}, 1e-6f, 4));
    EXPECT_TRUE(VecNear(m.row[3], {14, 20, 30, 1}, 1e-6f, 4));
    // Without a local transform the bone matrix is used unchanged.
    fx.aryShape[1].GetWorldMatrix(m);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(VecNear(m.row[i], bone.row[i], 0.0f, 4));
    fx.aryShape[0].GetPrevWorldMatrix(m);
    EXPECT_TRUE(VecNear(m.row[3], {-3, 0, 0, 1}, 1e-6f, 4));
}

TEST(PhysShape, WorldSphereScalesTheRadiusAndBoxesCoverTheShape)
{
    SSetFixture fx;
    fx.aryShapeData.resize(2);
    PhysGenSphere({1, 0, 0, 1}, 1.5f, fx.aryShapeData[0]);
    PhysGenBox({-1, -1, -1, 1}, {1, 1, 1, 1}, fx.aryShapeData[1]);
    fx.Build();
    SXform m;
    SXform::FromAxisAngle(m, {0, 0, 1, 0}, 0.5f);
    for (int i = 0; i < 3; ++i)
        m.row[i] = m.row[i] * 3.0f;
    m.row[3] = {5, 6, 7, 1};
    fx.aryMatrix[0] = m;
    fx.aryMatrix[1] = m;

    SSphere s;
    fx.aryShape[0].GetWorldSphere(s);
    EXPECT_NEAR(s.w, 4.5f, 1e-4f);
    EXPECT_TRUE(VecNear(s, SXform::TransformPoint({1, 0, 0, 1}, m), 1e-4f));

    // The box of the box is never smaller than the box of its corners.
    SAabb box;
    fx.aryShape[1].GetWorldBox(box);
    SVec4 aCorner[8];
    SAabb::TransformCorners({{-1, -1, -1, 0}, {1, 1, 1, 0}}, m, aCorner);
    for (const SVec4 &p : aCorner) {
        EXPECT_LE(box.min.x, p.x + 1e-4f);
        EXPECT_GE(box.max.y, p.y - 1e-4f);
    }
    // Under its own matrix a mesh's box is its vertex box; a sphere's is its sphere's box.
    fx.aryShape[1].GetBoxUnderMatrix(m, box);
    EXPECT_TRUE(VecNear(box.min, {-1, -1, -1, 0}, 1e-4f));
    EXPECT_TRUE(VecNear(box.max, {1, 1, 1, 0}, 1e-4f));
    fx.aryShape[0].GetBoxUnderMatrix(m, box);
    EXPECT_TRUE(VecNear(box.min, {-0.5f, -1.5f, -1.5f, 0}, 1e-4f));
    EXPECT_TRUE(VecNear(box.max, {2.5f, 1.5f, 1.5f, 0}, 1e-4f));

    fx.aryShape[0].GetSphereBox(false, 10.0f, box); // no character: no margin
    EXPECT_TRUE(VecNear(box.min, WithW(s, 0) - SVec4{4.5f, 4.5f, 4.5f, 0}, 1e-4f));
}

TEST(PhysShape, SetBoundsCoverEnabledShapesOnly)
{
    SSetFixture fx;
    fx.aryShapeData.resize(2);
    PhysGenSphere({0, 0, 0, 1}, 1.0f, fx.aryShapeData[0]);
    PhysGenSphere({10, 0, 0, 1}, 1.0f, fx.aryShapeData[1]);
    fx.aryShapeData[1].data.grfShape |= SPhysShapeData::s_fShapeDisabled;
    fx.Build();
    EXPECT_EQ(fx.aryShape[1].fDisabled, 1);
    EXPECT_EQ(fx.aryShape[0].idAttack, -1);

    SAabb box;
    fx.set.GetBounds(box);
    EXPECT_TRUE(VecNear(box.max, {1, 1, 1, 0}, 1e-5f));
    fx.aryShape[0].fDisabled = 1;
    fx.set.GetBounds(box);
    EXPECT_EQ(box.min.x, g_aabbEmpty.min.x);
    EXPECT_EQ(box.max.x, g_aabbEmpty.max.x);
    fx.set.GetBoxUnderMatrix(g_xformIdentity, box);
    EXPECT_EQ(box.min.x, g_aabbEmpty.min.x);
}

TEST(PhysShape, MaterialsComeFromTheFixedIdTheFacesOrTheTerrain)
{
    SSetFixture fx;
    fx.aryShapeData.resize(2);
    PhysGenBox({-1, -1, -1, 1}, {1, 1, 1, 1}, fx.aryShapeData[0]);
    for (SPhysShapeFace &face : fx.aryShapeData[0].aryFace)
        face.iMaterial = 9;
    fx.aryShapeData[0].aryFace[3].bSurface = 0;
    PhysGenTerrain({{0, 0, -10, 0}, {100, 100, 10, 0}}, 1, fx.aryShapeData[1]);
    fx.Build();
    const SPhysShape &mesh = fx.aryShape[0];
    EXPECT_EQ(GetShapeMaterial(mesh, 2, {}), 9);
    EXPECT_EQ(GetShapeMaterial(mesh, -1, {}), 0);
    EXPECT_EQ(mesh.GetSubShapeMaterial(-1), 0);
    EXPECT_EQ(mesh.GetSubShapeMaterial(2), 1);
    EXPECT_EQ(mesh.GetSubShapeMaterial(3), 0);
    EXPECT_TRUE(VecNear(mesh.GetSubShapePlane(2), fx.aryShapeData[0].aryPlane[2], 0.0f, 4));
    fx.aryShapeData[0].data.iMaterialFixed = 4;
    EXPECT_EQ(GetShapeMaterial(mesh, -1, {}), 4); // the fixed material even without a face

    const SPhysShape &terrain = fx.aryShape[1];
    EXPECT_EQ(terrain.GetSubShapeMaterial(-1), 1);
    EXPECT_EQ(terrain.GetSubShapeMaterial(12345), 1);
    SPhysGenHeightField field;
    PhysGenHeightField(
        0, 0, 3, 3, [](float, float) { return 0.0f; }, field);
    field.aryMaterial.assign(9, uint8_t(5 << 2));
    field.arySurfaceMaterial = {0, 0, 0, 0, 0, 17};
    field.Bind();
    phystest::CActiveTerrain active(field);
    const int32_t id = active.m_terrain.CellIdAt({10, 5, 0, 1});
    EXPECT_EQ(GetShapeMaterial(terrain, id, {10, 5, 0, 1}), 17);
    EXPECT_TRUE(VecNear(terrain.GetSubShapePlane(id), {0, 0, 1, 0}, 1e-6f, 4));
}

TEST(PhysShape, AttackIdIsTakenOnceWhenFirstNeeded)
{
    SSetFixture fx;
    fx.aryShapeData.resize(2);
    PhysGenSphere({0, 0, 0, 1}, 1.0f, fx.aryShapeData[0]);
    PhysGenSphere({0, 0, 0, 1}, 1.0f, fx.aryShapeData[1]);
    fx.Build();
    const int32_t id = fx.aryShape[0].GetAttackId();
    EXPECT_NE(id, -1);
    EXPECT_EQ(fx.aryShape[0].GetAttackId(), id);
    EXPECT_NE(fx.aryShape[1].GetAttackId(), id);
}

TEST(PhysShape, SetCastKeepsTheNearestActiveAcceptedShape)
{
    SSetFixture fx;
    fx.aryShapeData.resize(3);
    PhysGenSphere({3, 0, 0, 1}, 1.0f, fx.aryShapeData[0]);
    PhysGenBox({5, -1, -1, 1}, {6, 1, 1, 1}, fx.aryShapeData[1]);
    PhysGenSphere({8, 0, 0, 1}, 1.0f, fx.aryShapeData[2]);
    fx.Build();
    SVec4 pos, plane;
    const SPhysShape *pshape = nullptr;
    int32_t index = -2;
    float u = 0;
    ASSERT_TRUE(fx.set.CastRay({0, 0, 0, 1}, {10, 0, 0, 1}, nullptr, &pos, &plane, &pshape, &index, &u));
    EXPECT_EQ(pshape, &fx.aryShape[0]);
    EXPECT_NEAR(u, 0.2f, 1e-4f);
    EXPECT_TRUE(VecNear(pos, {2, 0, 0, 1}, 1e-4f));

    // The filter turns the sphere away; the box is hit on its face.
    SPhysShapeFilter filter = {[](void *pv, const SPhysShape *pshapeAsked) { return pshapeAsked != pv; },
                               &fx.aryShape[0]};
    ASSERT_TRUE(fx.set.CastRay({0, 0, 0, 1}, {10, 0, 0, 1}, &filter, nullptr, &plane, &pshape, &index, &u));
    EXPECT_EQ(pshape, &fx.aryShape[1]);
    EXPECT_NEAR(u, 0.5f, 1e-4f);
    EXPECT_GE(index, 0);
    EXPECT_TRUE(VecNear(plane, {-1, 0, 0, -5}, 1e-4f, 4));

    for (SPhysShape &shape : fx.aryShape)
        shape.fActive = 0;
    EXPECT_FALSE(fx.set.CastRay({0, 0, 0, 1}, {10, 0, 0, 1}, nullptr, &pos, &plane, &pshape, &index, &u));
    EXPECT_EQ(u, 2.0f);
    EXPECT_EQ(pshape, nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(VecNear(pos, {20, 0, 0, 1}, 1e-4f));
}

} // namespace
