#include "ne/math/planetests.h"

#include "ne/math/physhit.h"
#include "ne/math/xform.h"

bool FPointInsidePlanes(int cPlane, const SVec4 *aPlane, const SVec4 &point)
{
    for (int i = 0; i < cPlane; ++i) {
        const float dist = Dot3(aPlane[i], point) - aPlane[i].w;
        if (!(dist <= 0.0f)) // NaN lands here too
            return false;
    }
    return true;
}

int PlaneTreeLookup(const SPlaneTreeNode *pnodeRoot, const SVec4 &point)
{
    const SPlaneTreeNode *pnode = pnodeRoot;
    for (;;) {
        const float v = pnode->a * point.x + pnode->b * point.y;
        const int16_t child = v >= pnode->c ? pnode->hi : pnode->lo;
        if (child < 0)
            return child;
        pnode += child;
    }
}

SVec4 TransformPlane(const SVec4 &plane, const SVec4 *aRowIT, const SVec4 &translation)
{
    SVec4 n = aRowIT[0] * plane.x + aRowIT[1] * plane.y + aRowIT[2] * plane.z;
    n.w = plane.w + Dot3(n, translation);
    const float lenSq = LengthSq(n);
    if (lenSq > g_flNormalizeMinSq)
        n = n * RecipSqrtEst(lenSq);
    return n;
}

void TransformContacts(const SXform &xf, int cRecord, SContactRecord *aRecord)
{
    if (cRecord <= 0)
        return;
    SVec4 aRowIT[3];
    SXform::InverseTranspose3(aRowIT, xf);
    const SVec4 &translation = xf.row[3];
    for (int i = 0; i < cRecord; ++i) {
        SContactRecord &rec = aRecord[i];
        rec.posA = WithW(SXform::TransformPoint(rec.posA, xf), 1.0f);
        rec.posB = WithW(SXform::TransformPoint(rec.posB, xf), 1.0f);
        rec.planeA = TransformPlane(rec.planeA, aRowIT, translation);
        rec.planeB = TransformPlane(rec.planeB, aRowIT, translation);
    }
}

void SXform::TransformPoints(const SXform &m, int cHit, SPhysHit *aHit)
{
    if (cHit <= 0)
        return;
    SVec4 aRowIT[3];
    SXform::InverseTranspose3(aRowIT, m);
    for (int i = 0; i < cHit; ++i) {
        SPhysHit &hit = aHit[i];
        hit.posEntry = WithW(TransformPoint(hit.posEntry, m), 1.0f);
        hit.posExit = WithW(TransformPoint(hit.posExit, m), 1.0f);
        hit.planeEntry = TransformPlane(hit.planeEntry, aRowIT, m.row[3]);
        hit.planeExit = TransformPlane(hit.planeExit, aRowIT, m.row[3]);
    }
}
