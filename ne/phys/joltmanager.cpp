#include "ne/phys/joltmanager.h"

#include "ne/core/listcursor.h"
#include "ne/core/memk.h"
#include "ne/math/xform.h"
#include "ne/object/so.h"
#include "ne/phys/jolt.h"
#include "ne/script/basic.h"

#include <algorithm>
#include <new>

namespace {

constexpr int kcJoltSlotInitial = 16;
constexpr int kcJoltSlotGrow = 16;
constexpr float kdtFadeOnTargetDying = 0.2f; // seconds
constexpr float kflReachMin = 1e-4f;
constexpr float kflPivotDistance = 200.0f; // the shake turns about the camera-local point (0, 0, -200)

// Every running walk over a jolt list; main thread.
CListCursorChain s_curchainJolt;

float SmoothFalloff(float x)
{
    return 1.0f - 3.0f * x * x + 2.0f * x * x * x;
}

} // namespace

CJoltManager::CJoltManager()
    : m_slotheap(MEMK_Phys, kcJoltSlotInitial, kcJoltSlotGrow, CSlotHeap::s_cBlockUnbounded, "CJolt", 0,
                 alignof(CJolt), sizeof(CJolt))
{
}

CJoltManager::~CJoltManager()
{
    Clear();
    DropObjectRef(&m_pjoltobjCamera);
}

CJolt *CJoltManager::PjoltAdd()
{
    void *pv = m_slotheap.PvAlloc();
    if (!pv)
        return nullptr;
    CJolt *pjolt = new (pv) CJolt;
    pjolt->Reset(IdNext());
    pjolt->m_pjoltPrev = m_pjoltTail;
    (m_pjoltTail ? m_pjoltTail->m_pjoltNext : m_pjoltHead) = pjolt;
    m_pjoltTail = pjolt;
    return pjolt;
}

void CJoltManager::Remove(CJolt *pjolt)
{
    CJolt **ppNextWordBefore = pjolt->m_pjoltPrev ? &pjolt->m_pjoltPrev->m_pjoltNext : &m_pjoltHead;
    CJolt **ppPrevWordAfter = pjolt->m_pjoltNext ? &pjolt->m_pjoltNext->m_pjoltPrev : &m_pjoltTail;
    s_curchainJolt.OnUnlink(&pjolt->m_pjoltNext, ppNextWordBefore, &pjolt->m_pjoltPrev, ppPrevWordAfter);
    *ppNextWordBefore = pjolt->m_pjoltNext;
    *ppPrevWordAfter = pjolt->m_pjoltPrev;
    pjolt->SetTarget(nullptr);
    pjolt->~CJolt();
    m_slotheap.Free(pjolt);
}

void CJoltManager::Clear()
{
    while (m_pjoltHead)
        Remove(m_pjoltHead);
}

int CJoltManager::CJolts() const
{
    int c = 0;
    for (const CJolt *pjolt = m_pjoltHead; pjolt; pjolt = pjolt->m_pjoltNext)
        ++c;
    return c;
}

void CJoltManager::EvalCameraJolts(const SXform &matCamera, SXform *pxformOut)
{
    const SVec4 posCamera = WithW(matCamera.row[3], 0.0f);
    SVec4 sumTrans = {}, sumRot = {};

    SListCursor cur;
    s_curchainJolt.Push(&cur, &m_pjoltHead, false);
    while (CJolt *pjolt = PCursorNext<CJolt>(cur)) {
        cur.pvWord = &pjolt->m_pjoltNext;
        if (!pjolt->FContinuous() && pjolt->m_cKey > 0 &&
            pjolt->ElapsedSeconds() >= pjolt->m_akey[pjolt->m_cKey - 1].t) {
            Remove(pjolt);
            continue;
        }
        if (pjolt->FContinuous() && pjolt->m_pxoTarget && pjolt->m_pxoTarget->FDestroying())
            pjolt->FadeOut(kdtFadeOnTargetDying); // still heard this once
        const float dist = Length(WithW(pjolt->WorldPoint(), 0.0f) - posCamera);
        const float distNear = pjolt->m_reach.x;
        const float distFar = pjolt->m_reach.y;
        if (!(dist < distFar))
            continue;
        const float e = pjolt->EvalEnvelope();
        if (!(e > 0.0f))
            continue;
        float x;
        if (distFar - distNear >= kflReachMin)
            x = (dist - distNear) / (distFar - distNear);
        else
            x = dist <= distNear ? 0.0f : 1.0f;
        x = std::clamp(x, 0.0f, 1.0f);
        const float w = e * SmoothFalloff(x);
        if (!(w > 0.0f))
            continue;
        SVec4 vecTrans, vecRot;
        pjolt->EvalMotion(matCamera, &vecTrans, &vecRot);
        sumTrans += vecTrans * w;
        sumRot += vecRot * w;
    }
    s_curchainJolt.Pop(&cur);

    SXform &out = *pxformOut;
    SXform::FromEuler(out, WithW(sumRot, 0.0f));
    for (int i = 0; i < 3; ++i)
        out.row[i].w = 0.0f;
    const SVec4 &up = out.row[2];
    out.row[3] = {kflPivotDistance * up.x + sumTrans.x, kflPivotDistance * up.y + sumTrans.y,
                  kflPivotDistance * up.z + sumTrans.z - kflPivotDistance, 1.0f};
}
