#include "tools/physgen/physgen.h"

namespace {

const char *const s_apszFault[PHYSGENFAULTK_Max] = {
    "bsp-child",   "bsp-plane",      "bsp-root",      "bsp-cycle",      "bsp-deep",         "loop-range",
    "loop-vertex", "neighbour-face", "face-material", "fixed-material", "ellipsoid-vertex",
};

// A valid mesh to corrupt when the shape is not one.
void EnsureMesh(SPhysGenShape &shape)
{
    if (shape.data.Kind() == PHYSSHAPEK_Mesh && shape.data.iBspRoot >= 0 && shape.data.cFace > 0)
        return;
    PhysGenBox({-1.0f, -1.0f, -1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, shape);
}

} // namespace

const char *PszPhysGenFault(PHYSGENFAULTK fault)
{
    return fault >= 0 && fault < PHYSGENFAULTK_Max ? s_apszFault[fault] : nullptr;
}

bool PhysGenCorrupt(PHYSGENFAULTK fault, SPhysGenShape &shape)
{
    if (fault < 0 || fault >= PHYSGENFAULTK_Max)
        return false;
    if (fault == PHYSGENFAULTK_EllipsoidVertex) {
        PhysGenEllipsoid({0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, shape);
        shape.aryVert.pop_back();
        shape.data.cVert = 3;
        shape.Bind();
        return true;
    }
    EnsureMesh(shape);
    SPhysShapeData &data = shape.data;
    switch (fault) {
    case PHYSGENFAULTK_BspChild:
        shape.aryNode.back().iBack = int16_t(data.cBspNode);
        break;
    case PHYSGENFAULTK_BspPlane:
        shape.aryNode.back().iPlane = data.cPlane;
        break;
    case PHYSGENFAULTK_BspRoot:
        data.iBspRoot = int16_t(data.cBspNode);
        break;
    case PHYSGENFAULTK_BspCycle:
        shape.aryNode.back().iBack = data.iBspRoot;
        break;
    case PHYSGENFAULTK_BspDeep: {
        // A chain of 256 nodes over the first face plane.
        shape.aryNode.clear();
        for (int k = 0; k < SPhysBspTree::s_cDepthMax + 1; ++k)
            shape.aryNode.push_back({0, k < SPhysBspTree::s_cDepthMax ? int16_t(k + 1) : int16_t(-1), -1});
        data.iBspRoot = 0;
        data.cBspNode = uint16_t(shape.aryNode.size());
        break;
    }
    case PHYSGENFAULTK_LoopRange:
        shape.aryFace.back().iLoopFirst = uint16_t(data.cLoop + 1);
        break;
    case PHYSGENFAULTK_LoopVertex:
        shape.aryLoop.back().iVert = data.cVert;
        break;
    case PHYSGENFAULTK_NeighbourFace:
        shape.aryLoop.back().wNeighbour = data.cFace;
        break;
    case PHYSGENFAULTK_FaceMaterial:
        shape.aryFace.back().iMaterial = int8_t(kcSurfaceMaterial);
        break;
    case PHYSGENFAULTK_FixedMaterial:
        data.iMaterialFixed = int16_t(kcSurfaceMaterial);
        break;
    default:
        break;
    }
    shape.Bind();
    return true;
}
