#include "tools/physgen/physgen.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/allocstack.h"
#include "ne/math/hull.h"
#include "ne/math/sphere.h"

#include <cstdio>
#include <cstring>

const SVec4 g_planePhysGenSolid = {0.0f, 0.0f, 1.0f, 1e30f};
const SVec4 g_planePhysGenEmpty = {0.0f, 0.0f, 1.0f, -1e30f};

namespace {

// Points of a hull closer than this merge.
constexpr float kflHullMerge = 0.01f;
constexpr uint64_t kkeyNone = ~uint64_t(0);

void InitRecord(physshapek kind, SPhysShapeData &data)
{
    std::memset(static_cast<void *>(&data), 0, sizeof(data));
    data.grfShape = uint32_t(kind) << 28;
    data.iBspRoot = -1;
    data.iMaterialFixed = -1;
    data.iDamagePart = -1;
    data.key = kkeyNone;
    data.grfCategory = 1;
    data.grfResponse = 1;
}

void SetBox(const SAabb &box, SPhysShapeData &data)
{
    data.aflBoxMin[0] = box.min.x;
    data.aflBoxMin[1] = box.min.y;
    data.aflBoxMin[2] = box.min.z;
    data.aflBoxMax[0] = box.max.x;
    data.aflBoxMax[1] = box.max.y;
    data.aflBoxMax[2] = box.max.z;
}

// Box and bounding sphere from the vertices.
void SetBoundsFromVertices(SPhysGenShape &shape)
{
    std::vector<SVec4> aryPoint;
    SAabb box = g_aabbEmpty;
    for (const SPhysVertex &v : shape.aryVert) {
        aryPoint.push_back({v.x, v.y, v.z, 1.0f});
        SAabb::AddPoint(box, aryPoint.back());
    }
    SetBox(box, shape.data);
    SSphere sphere;
    SphereFromPoints(&sphere, int(aryPoint.size()), aryPoint.data());
    shape.data.sphere = sphere;
}

// A BSP whose nodes chain the planes [iFirst, iFirst + c): front empty, back the next plane.
int16_t AppendChain(std::vector<SPhysBspNode> &aryNode, int iFirst, int c)
{
    const int iNodeFirst = int(aryNode.size());
    for (int k = 0; k < c; ++k) {
        const int16_t iBack = k + 1 < c ? int16_t(iNodeFirst + k + 1) : int16_t(-1);
        aryNode.push_back({uint16_t(iFirst + k), iBack, -1});
    }
    return int16_t(iNodeFirst);
}

} // namespace

SPhysGenShape &SPhysGenShape::operator=(const SPhysGenShape &other)
{
    data = other.data;
    aryVert = other.aryVert;
    aryLoop = other.aryLoop;
    aryPlane = other.aryPlane;
    aryFace = other.aryFace;
    aryNode = other.aryNode;
    Bind();
    return *this;
}

void SPhysGenShape::Bind()
{
    data.avert = aryVert.empty() ? nullptr : aryVert.data();
    data.aloop = aryLoop.empty() ? nullptr : aryLoop.data();
    data.aplaneFace = aryPlane.empty() ? nullptr : aryPlane.data();
    data.aplaneBsp = data.aplaneFace;
    data.aface = aryFace.empty() ? nullptr : aryFace.data();
    data.anodeBsp = aryNode.empty() ? nullptr : aryNode.data();
}

bool PhysGenConvexMesh(int cPoint, const SVec4 *aPoint, SPhysGenShape &out)
{
    CAllocStackFrame frame;
    SConvexHull hull;
    if (!hull.Build(cPoint, aPoint, VecSplat(kflHullMerge)))
        return false;
    const int cFace = hull.aFaces.C();
    if (cFace > SPhysBspTree::s_cDepthMax)
        return false;

    out = SPhysGenShape();
    InitRecord(PHYSSHAPEK_Mesh, out.data);
    for (const SVec4 &v : hull.aVerts)
        out.aryVert.push_back({v.x, v.y, v.z});
    for (int iFace = 0; iFace < cFace; ++iFace) {
        const SConvexHull::SFace &face = hull.aFaces[iFace];
        out.aryFace.push_back({uint16_t(out.aryLoop.size()), uint16_t(face.cEntry), 1, 0});
        out.aryPlane.push_back(face.plane);
        // Entry 0 ends no edge; generated hulls mark it, with the face across the closing edge.
        for (int k = 0; k < face.cEntry; ++k) {
            const SConvexHull::SEdge &edge = face.pEdge[k];
            const uint16_t w =
                k == 0 ? uint16_t(kfLoopMark | face.pEdge[face.cEntry - 1].iFace) : uint16_t(edge.iFace);
            out.aryLoop.push_back({uint16_t(edge.iVert), w});
        }
    }
    out.aryPlane.push_back(g_planePhysGenSolid);
    out.aryPlane.push_back(g_planePhysGenEmpty);
    out.data.iBspRoot = AppendChain(out.aryNode, 0, cFace);

    out.data.cVert = uint16_t(out.aryVert.size());
    out.data.cLoop = uint16_t(out.aryLoop.size());
    out.data.cFace = uint16_t(cFace);
    out.data.cPlane = uint16_t(out.aryPlane.size());
    out.data.cBspNode = uint16_t(out.aryNode.size());
    SetBoundsFromVertices(out);
    out.Bind();
    return true;
}

bool PhysGenBox(const SVec4 &min, const SVec4 &max, SPhysGenShape &out)
{
    SVec4 aCorner[8];
    for (int i = 0; i < 8; ++i)
        aCorner[i] = {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z, 1.0f};
    return PhysGenConvexMesh(8, aCorner, out);
}

bool PhysGenJoin(const SPhysGenShape &a, const SPhysGenShape &b, const SVec4 &planeSplit, SPhysGenShape &out)
{
    const int cFaceA = a.data.cFace, cFaceB = b.data.cFace;
    if (cFaceA + cFaceB + 3 > 0x7fff || cFaceA + 1 > SPhysBspTree::s_cDepthMax ||
        cFaceB + 1 > SPhysBspTree::s_cDepthMax)
        return false;
    out = SPhysGenShape();
    InitRecord(PHYSSHAPEK_Mesh, out.data);
    out.aryVert = a.aryVert;
    out.aryVert.insert(out.aryVert.end(), b.aryVert.begin(), b.aryVert.end());
    out.aryLoop = a.aryLoop;
    for (SPhysLoopEntry entry : b.aryLoop) {
        entry.iVert = uint16_t(entry.iVert + a.aryVert.size());
        if (entry.wNeighbour != kwLoopEnd)
            entry.wNeighbour =
                uint16_t((entry.wNeighbour & kfLoopMark) | ((entry.wNeighbour & kmaskLoopFace) + cFaceA));
        out.aryLoop.push_back(entry);
    }
    out.aryFace = a.aryFace;
    for (SPhysShapeFace face : b.aryFace) {
        face.iLoopFirst = uint16_t(face.iLoopFirst + a.aryLoop.size());
        out.aryFace.push_back(face);
    }
    out.aryPlane.assign(a.aryPlane.begin(), a.aryPlane.begin() + cFaceA);
    out.aryPlane.insert(out.aryPlane.end(), b.aryPlane.begin(), b.aryPlane.begin() + cFaceB);
    const int iPlaneSplit = int(out.aryPlane.size());
    out.aryPlane.push_back(planeSplit);
    out.aryPlane.push_back(g_planePhysGenSolid);
    out.aryPlane.push_back(g_planePhysGenEmpty);

    out.aryNode.push_back({uint16_t(iPlaneSplit), 1, int16_t(1 + cFaceA)});
    AppendChain(out.aryNode, 0, cFaceA);
    AppendChain(out.aryNode, cFaceA, cFaceB);
    out.data.iBspRoot = 0;

    out.data.cVert = uint16_t(out.aryVert.size());
    out.data.cLoop = uint16_t(out.aryLoop.size());
    out.data.cFace = uint16_t(cFaceA + cFaceB);
    out.data.cPlane = uint16_t(out.aryPlane.size());
    out.data.cBspNode = uint16_t(out.aryNode.size());
    SetBoundsFromVertices(out);
    out.Bind();
    return true;
}

void PhysGenSphere(const SVec4 &centre, float radius, SPhysGenShape &out)
{
    out = SPhysGenShape();
    InitRecord(PHYSSHAPEK_Sphere, out.data);
    out.data.sphere = {centre.x, centre.y, centre.z, radius};
    const SVec4 r = {radius, radius, radius, 0.0f};
    SetBox({WithW(centre, 0.0f) - r, WithW(centre, 0.0f) + r}, out.data);
    out.Bind();
}

void PhysGenEllipsoid(const SVec4 &centre, const SVec4 &axisX, const SVec4 &axisY, const SVec4 &axisZ,
                      SPhysGenShape &out)
{
    out = SPhysGenShape();
    InitRecord(PHYSSHAPEK_Ellipsoid, out.data);
    for (const SVec4 &axis : {axisX, axisY, axisZ})
        out.aryVert.push_back({centre.x + axis.x, centre.y + axis.y, centre.z + axis.z});
    out.aryVert.push_back({centre.x, centre.y, centre.z});
    out.data.cVert = 4;
    const SVec4 extent = {Length(SVec4{axisX.x, axisY.x, axisZ.x, 0.0f}),
                          Length(SVec4{axisX.y, axisY.y, axisZ.y, 0.0f}),
                          Length(SVec4{axisX.z, axisY.z, axisZ.z, 0.0f}), 0.0f};
    SetBox({WithW(centre, 0.0f) - extent, WithW(centre, 0.0f) + extent}, out.data);
    const float r = Length(axisX) > Length(axisY) ? Length(axisX) : Length(axisY);
    out.data.sphere = {centre.x, centre.y, centre.z, r > Length(axisZ) ? r : Length(axisZ)};
    out.Bind();
}

void PhysGenTerrain(const SAabb &box, uint32_t grfCategory, SPhysGenShape &out)
{
    out = SPhysGenShape();
    InitRecord(PHYSSHAPEK_Terrain, out.data);
    SetBox(box, out.data);
    out.data.grfCategory = grfCategory;
    out.Bind();
}

SPhysGenHeightField &SPhysGenHeightField::operator=(const SPhysGenHeightField &other)
{
    aryHeight = other.aryHeight;
    aryMaterial = other.aryMaterial;
    arySurfaceMaterial = other.arySurfaceMaterial;
    samples = other.samples;
    Bind();
    return *this;
}

void SPhysGenHeightField::Bind()
{
    samples.aflHeight = aryHeight.empty() ? nullptr : aryHeight.data();
    samples.abMaterial = aryMaterial.empty() ? nullptr : aryMaterial.data();
    samples.aiSurfaceMaterial = arySurfaceMaterial.empty() ? nullptr : arySurfaceMaterial.data();
    samples.cTerrainMaterial = int32_t(arySurfaceMaterial.size());
}

void PhysGenHeightField(int32_t xMin, int32_t yMin, int32_t cx, int32_t cy,
                        float (*pfnHeight)(float x, float y), SPhysGenHeightField &out)
{
    out = SPhysGenHeightField();
    out.samples.xMin = xMin;
    out.samples.yMin = yMin;
    out.samples.cx = cx;
    out.samples.cy = cy;
    for (int iy = 0; iy < cy; ++iy) {
        for (int ix = 0; ix < cx; ++ix) {
            const float x = float(xMin + ix) * kflTerrainCell;
            const float y = float(yMin + iy) * kflTerrainCell;
            out.aryHeight.push_back(pfnHeight(x, y));
            out.aryMaterial.push_back(uint8_t(2)); // surface class 2: no raise
        }
    }
    out.Bind();
}
