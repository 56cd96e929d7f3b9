#include "ne/phys/joltobject.h"

#include "ne/phys/jolt.h"
#include "ne/phys/joltmanager.h"
#include "ne/world/worldmgr.h"

namespace {

constexpr float kdtStopFade = 0.2f; // seconds

} // namespace

int32_t CJoltObject::JoltTrigger(CSo *psoOwner, uint64_t anidJolt, int32_t, float ualpha, float, float)
{
    if (!psoOwner || anidJolt == ~uint64_t(0) || !(ualpha > 0.0f))
        return -1;
    // No animation table holds jolt animations yet, so the owner has none to play.
    return -1;
}

int32_t CJoltObject::AddJoltOnObject(int32_t joltk, uint8_t grf, CXo *pxo, const SVec4 &pos, float dtDuration,
                                     float strength, float rotZ, float rotY, float rotX, float reachA,
                                     float reachB, float omegaMin, float omegaMax)
{
    CJolt *pjolt = g_worldmgr.m_joltmanager.PjoltAdd();
    if (!pjolt)
        return -1;
    pjolt->InitJolt(joltk, grf, pxo, pos, dtDuration, strength, rotZ, rotY, rotX, reachA, reachB, omegaMin,
                    omegaMax);
    return pjolt->m_id;
}

int32_t CJoltObject::AddEnvelopeJolt(int32_t joltk, const SVec4 &vecTrans, const SVec4 &vecRot,
                                     float dtDuration, const float *aflTime, int cTime, const float *aflValue,
                                     int cValue, const float *aflSlopeIn, int cSlopeIn,
                                     const float *aflSlopeOut, int cSlopeOut)
{
    CJolt *pjolt = g_worldmgr.m_joltmanager.PjoltAdd();
    if (!pjolt)
        return -1;
    pjolt->InitEnvelopeJolt(joltk, vecTrans, vecRot, dtDuration, aflTime, cTime, aflValue, cValue, aflSlopeIn,
                            cSlopeIn, aflSlopeOut, cSlopeOut);
    return pjolt->m_id;
}

void CJoltObject::StopJoltById(int32_t id)
{
    if (id == -1)
        return;
    for (CJolt *pjolt = g_worldmgr.m_joltmanager.m_pjoltHead; pjolt; pjolt = pjolt->m_pjoltNext) {
        if (pjolt->m_id == id) {
            pjolt->FadeOut(kdtStopFade);
            return;
        }
    }
}

void CJoltObject::StopAllJolts()
{
    g_worldmgr.m_joltmanager.Clear();
}

bool CJoltObject::FAnyJolts()
{
    return g_worldmgr.m_joltmanager.m_pjoltHead != nullptr;
}

void CJoltObject::EvalCameraJolts(const SXform &matCamera, SXform *pxformOut)
{
    g_worldmgr.m_joltmanager.EvalCameraJolts(matCamera, pxformOut);
}
