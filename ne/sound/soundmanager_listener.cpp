// The listener: where the player hears from.

#include "extern/standin/soundengine/soundengine.h"
#include "ne/camera/view.h"
#include "ne/core/frameclock.h"
#include "ne/sound/listener.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundmodes.h"
#include "ne/sound/soundspace.h"
#include "ne/world/worldmgr.h"

#include <cmath>

namespace {

constexpr int kSoundModeListenerFrozen = 9;
constexpr float kflListenerFollow = 0.8f;     // share of the way to its target per frame
constexpr float kflMotionStepMin = 0.0001f;   // seconds; shorter steps give no motion
constexpr float kflListenerMovedDist = 40.0f; // units

} // namespace

void CSoundManager::UpdateListener()
{
    if (CSoundModeHolds(kSoundModeListenerFrozen) > 0)
        return;

    SXform xformCamera = g_xformIdentity;
    SVec4 posCamera = g_vecOrigin, vecCamera = g_vecZero;
    SVec4 posFocus = g_vecOrigin, vecFocus = g_vecZero;
    float w = 0.0f;
    if (const CView *pview = g_worldmgr.PCurrentView()) {
        xformCamera = pview->m_xformWorldCopy;
        posCamera = xformCamera.row[3];
        const float dt = g_frameclock.m_aclk[CLOCKK_Game].m_dt;
        if (dt > kflMotionStepMin)
            vecCamera = WithW(pview->m_vel * (1.0f / dt), 0.0f);
        // The camera's followed target, or the camera itself when it follows none.
        pview->GetListenerState(&posFocus, &vecFocus, &w);
    } else {
        posFocus = posCamera;
        vecFocus = vecCamera;
    }
    // A placed listener overrides the camera's focus: the highest priority, the newest of equal
    // ones.
    const CListener *plistenerBest = nullptr;
    for (const CListener *plistener : m_aplistener) {
        if (!plistenerBest || plistener->m_priority > plistenerBest->m_priority ||
            (plistener->m_priority == plistenerBest->m_priority && plistener->m_seq > plistenerBest->m_seq))
            plistenerBest = plistener;
    }
    if (plistenerBest) {
        posFocus = plistenerBest->WorldPoint();
        vecFocus = plistenerBest->CentreVelocity();
        w = plistenerBest->m_weight;
    }

    const SVec4 posTarget = WithW(posCamera + (posFocus - posCamera) * w, 1.0f);
    const SVec4 pos = WithW(m_posListener + (posTarget - m_posListener) * kflListenerFollow, 1.0f);
    const SVec4 vecMotion = WithW(vecCamera + (vecFocus - vecCamera) * w, 0.0f);

    SXform xformRot = xformCamera;
    xformRot.row[3] = g_vecOrigin;
    SXform xformInv;
    SXform::Inverse(xformInv, xformRot);
    xformInv.row[3] = WithW(SXform::TransformDir(WithW(-pos, 0.0f), xformInv), 1.0f);
    bool fFinite = FFiniteSound3(pos) && FFiniteSound3(vecMotion);
    for (int i = 0; i < 4; ++i)
        fFinite = fFinite && FFiniteSound3(xformInv.row[i]) && FFiniteSound3(xformCamera.row[i]);
    if (!fFinite)
        return; // a broken camera keeps last frame's listener

    m_vecListenerFront = WithW(xformCamera.row[0], 0.0f);
    m_vecListenerSide = WithW(xformCamera.row[1], 0.0f);
    m_vecListenerTop = WithW(xformCamera.row[2], 0.0f);
    m_posListener = pos;
    m_xformListenerInv = xformInv;
    m_vecListenerMotion = vecMotion;

    m_fListenerMoved = Length(WithW(pos - m_posListenerMark, 0.0f)) > kflListenerMovedDist;
    if (m_fListenerMoved)
        m_posListenerMark = pos;
}

void CSoundManager::SendListenerTransform() const
{
    sndeng::SSoundTransform transform;
    ConvertSoundDir(m_vecListenerFront, transform.front);
    ConvertSoundDir(m_vecListenerTop, transform.top);
    ConvertSoundPos(m_posListener, transform.pos);
    for (uint64_t gameobj : {kgameobjListener, kgameobjPadListener, kgameobjHaptics})
        sndeng::SetPosition(gameobj, transform);
    // The aux delay's listener keeps a fixed orientation.
    ConvertSoundDir(g_vecXAxis, transform.front);
    ConvertSoundDir(g_vecZAxis, transform.top);
    sndeng::SetPosition(kgameobjAuxQuadDelay, transform);
}
