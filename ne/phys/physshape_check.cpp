#include "extern/qvapp/Src/qvlog.h"
#include "ne/phys/physshape.h"

namespace {

bool FMaterialInTable(int iMaterial)
{
    return iMaterial >= 0 && iMaterial < kcSurfaceMaterial;
}

// What is wrong with a mesh's arrays, or null.
const char *PszCheckMesh(const SPhysShapeData &data)
{
    if ((data.cVert && !data.avert) || (data.cLoop && !data.aloop) ||
        (data.cFace && (!data.aface || !data.aplaneFace)))
        return "an array with a count has no data";
    for (int iFace = 0; iFace < data.cFace; ++iFace) {
        const SPhysShapeFace &face = data.aface[iFace];
        int iFirst, iEnd;
        data.LoopRange(iFace, iFirst, iEnd);
        if (iFirst > iEnd || iEnd > data.cLoop)
            return "a face's edge loop lies outside the loop array";
        if (!FMaterialInTable(face.iMaterial))
            return "a face's material id lies outside the material table";
    }
    for (int i = 0; i < data.cLoop; ++i) {
        const SPhysLoopEntry &entry = data.aloop[i];
        if (entry.iVert >= data.cVert)
            return "a loop entry's vertex lies outside the vertex array";
        if (entry.wNeighbour != kwLoopEnd && (entry.wNeighbour & kmaskLoopFace) >= data.cFace)
            return "a loop entry's neighbour face lies outside the face table";
    }
    if (data.iBspRoot >= 0) {
        if (data.cPlane < 2)
            return "the BSP has no room for its two sentinel planes";
        if (const char *psz = data.BspTree().PszCheck(data.cPlane))
            return psz;
    }
    return nullptr;
}

} // namespace

bool SPhysShapeData::FCheck() const
{
    const char *pszFault = nullptr;
    if (iMaterialFixed != -1 && !FMaterialInTable(iMaterialFixed))
        pszFault = "the fixed material id lies outside the material table";
    else if (Kind() == PHYSSHAPEK_Ellipsoid && (cVert < 4 || !avert))
        pszFault = "an ellipsoid needs four vertices";
    else if (Kind() == PHYSSHAPEK_Mesh || Kind() > PHYSSHAPEK_Terrain)
        pszFault = PszCheckMesh(*this);
    if (!pszFault)
        return true;
    qv::LogChannel("Phys", "SPhysShapeData::FCheck: shape data refused: %s\n", pszFault);
    return false;
}
