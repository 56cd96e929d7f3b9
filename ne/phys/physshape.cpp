#include "ne/phys/physshape.h"

#include "ne/character/step.h"
#include "ne/damage/attackid.h"
#include "ne/environ/terrain.h"
#include "ne/math/ellipsoid.h"
#include "ne/object/so.h"
#include "ne/phys/physset.h"

#include <cstring>

SAabb SPhysShapeData::LocalBox() const
{
    return {{aflBoxMin[0], aflBoxMin[1], aflBoxMin[2], 0.0f},
            {aflBoxMax[0], aflBoxMax[1], aflBoxMax[2], 0.0f}};
}

SPhysBspTree SPhysShapeData::BspTree() const
{
    SPhysBspTree tree;
    tree.anode = anodeBsp;
    tree.aplane = aplaneBsp;
    tree.iRoot = iBspRoot;
    tree.cNode = cBspNode;
    tree.iPlaneBase = cPlane;
    return tree;
}

void SPhysShapeData::LoopRange(int iFace, int &iFirst, int &iEnd) const
{
    iFirst = aface[iFace].iLoopFirst;
    iEnd = iFace + 1 < cFace ? aface[iFace + 1].iLoopFirst : cLoop;
}

void SPhysShapeData::GetLocalMatrix(const SXform &m, SXform &out) const
{
    if (Kind() == PHYSSHAPEK_Sphere) {
        const float r = sphere.w;
        out.row[0] = m.row[0] * r;
        out.row[1] = m.row[1] * r;
        out.row[2] = m.row[2] * r;
        out.row[3] = WithW(SXform::TransformPoint(sphere, m), 1.0f);
        return;
    }
    // Vertices 0, 1, 2 end the half-axes, vertex 3 is the centre.
    const SVec4 o = SXform::TransformPoint(Vertex(3), m);
    for (int i = 0; i < 3; ++i)
        out.row[i] = WithW(SXform::TransformPoint(Vertex(i), m) - o, 0.0f);
    out.row[3] = WithW(o, 1.0f);
}

void ComposeLocalXform(SXform &out, const SPhysLocalXform &local, const SXform &bone)
{
    SXform result;
    for (int k = 0; k < 3; ++k) {
        const float *r = local.aflRow[k];
        result.row[k] = WithW(bone.row[0] * r[0] + bone.row[1] * r[1] + bone.row[2] * r[2], 0.0f);
    }
    const float *t = local.aflTranslation;
    result.row[3] = WithW(bone.row[0] * t[0] + bone.row[1] * t[1] + bone.row[2] * t[2] + bone.row[3], 1.0f);
    out = result;
}

void SPhysShape::Init(const SPhysShapeData *pdataIn, const SPhysLocalXform *plocalIn, CPhysSet *psetIn,
                      const SXform *pmatIn, uint8_t cMatrixIn)
{
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    idAttack = -1;
    pdata = pdataIn;
    plocal = plocalIn;
    pset = psetIn;
    pmat = pmatIn;
    cMatrix = cMatrixIn;
    fDisabled = (pdataIn->grfShape & SPhysShapeData::s_fShapeDisabled) ? 1 : 0;
}

void SPhysShape::GetWorldMatrix(SXform &out) const
{
    if (plocal)
        ComposeLocalXform(out, *plocal, *pmat);
    else
        out = *pmat;
}

void SPhysShape::GetPrevWorldMatrix(SXform &out) const
{
    const SXform &matPrev = pmat[cMatrix];
    if (plocal)
        ComposeLocalXform(out, *plocal, matPrev);
    else
        out = matPrev;
}

void SPhysShape::GetPredictedWorldMatrix(SXform &out, float dt) const
{
    const CSo *psoOwner = pset ? pset->m_psoOwner : nullptr;
    if (!psoOwner) {
        GetWorldMatrix(out);
        return;
    }
    // The shape rides its bone: the owner predicts that bone's world matrix (a bone beyond the
    // owner's skeleton stands for the object itself).
    SXform matBone;
    psoOwner->GetBoneMatWorldPredicted(matBone, dt, int(pdata->grfShape & SPhysShapeData::s_maskShapeBone));
    if (plocal)
        ComposeLocalXform(out, *plocal, matBone);
    else
        out = matBone;
}

void SPhysShape::GetWorldBox(SAabb &out) const
{
    SXform m;
    GetWorldMatrix(m);
    SAabb::Transform(pdata->LocalBox(), m, out);
}

void SPhysShape::GetBoxUnderMatrix(const SXform &f, SAabb &out) const
{
    SXform m, fInverse, g;
    GetWorldMatrix(m);
    SXform::Inverse(fInverse, f);
    SXform::MultiplyAffine(g, m, fInverse);
    switch (pdata->Kind()) {
    case PHYSSHAPEK_Terrain:
        SAabb::Transform(pdata->LocalBox(), g, out);
        return;
    case PHYSSHAPEK_Sphere:
    case PHYSSHAPEK_Ellipsoid: {
        SXform frame;
        pdata->GetLocalMatrix(g, frame);
        SEllipsoid ell;
        SEllipsoid::Init(ell, frame);
        out = SEllipsoid::GetBounds(ell);
        return;
    }
    default:
        out = g_aabbEmpty;
        for (int i = 0; i < pdata->cVert; ++i)
            SAabb::AddPoint(out, SXform::TransformPoint(pdata->Vertex(i), g));
        return;
    }
}

void SPhysShape::GetWorldSphere(SSphere &out) const
{
    SXform m;
    GetWorldMatrix(m);
    SXform::TransformPointScaled(out, pdata->sphere, m);
}

void SPhysShape::GetSphereBox(bool fPrev, float margin, SAabb &out) const
{
    SXform m;
    if (fPrev)
        GetPrevWorldMatrix(m);
    else
        GetWorldMatrix(m);
    SSphere s;
    SXform::TransformPointScaled(s, pdata->sphere, m);
    const SVec4 r = {s.w, s.w, s.w, 0.0f};
    out.min = WithW(s, 0.0f) - r;
    out.max = WithW(s, 0.0f) + r;

    const CSo *psoOwner = pset ? pset->m_psoOwner : nullptr;
    if (!psoOwner || !FClassIdIsA(psoOwner->ClassId(), kcidStep) || CStep::PMotionShape(psoOwner) != this)
        return;
    SAabb boxMove;
    if (!CStep::GetMovementBox(psoOwner, m, boxMove))
        return;
    SAabb::Union(out, boxMove, out);
    SAabb::Grow(out, {margin, margin, margin, 0.0f});
}

int32_t SPhysShape::GetAttackId()
{
    if (idAttack == -1)
        idAttack = DamageAttackIdNew();
    return idAttack;
}

SVec4 SPhysShape::GetSubShapePlane(int index) const
{
    if (pdata->Kind() == PHYSSHAPEK_Terrain)
        return g_pterrain ? g_pterrain->GetTrianglePlane(index, pdata->grfCategory) : g_vecZero;
    return pdata->aplaneFace[index];
}

uint8_t SPhysShape::GetSubShapeMaterial(int index) const
{
    if (pdata->Kind() == PHYSSHAPEK_Terrain)
        return 1;
    if (index == -1)
        return 0;
    return pdata->aface[index].bSurface;
}

int32_t GetShapeMaterial(const SPhysShape &shape, int index, const SVec4 &point)
{
    const SPhysShapeData &data = *shape.pdata;
    if (data.iMaterialFixed != -1)
        return data.iMaterialFixed;
    if (index == -1)
        return 0;
    if (data.Kind() == PHYSSHAPEK_Terrain)
        return g_pterrain ? g_pterrain->GetSurfaceMaterial(index, point) : 0;
    return data.aface[index].iMaterial;
}

uint32_t PhysPairResponse(uint32_t c1, uint32_t r1, uint32_t c2, uint32_t r2)
{
    uint32_t grf = 0;
    const bool fOneMeetsTwo = (c1 & r2 & 3) != 0;
    const bool fTwoMeetsOne = (r1 & c2 & 3) != 0;
    if (fOneMeetsTwo && fTwoMeetsOne)
        grf |= 0x1;
    if ((c2 & 0x80) && (r1 & 0x40) && fOneMeetsTwo)
        grf |= 0x2;
    if ((c1 & 0x80) && (r2 & 0x40) && fTwoMeetsOne)
        grf |= 0x4;
    const bool fOneWantsTwo = (c1 & 0x4) && ((c2 & 0x1) || ((c2 & 0x2) && (r2 & 0x4)));
    const bool fTwoWantsOne = (c2 & 0x4) && ((c1 & 0x1) || ((c1 & 0x2) && (r1 & 0x4)));
    if (fOneWantsTwo || fTwoWantsOne)
        grf |= 0x8;
    return grf;
}
