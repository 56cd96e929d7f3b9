#include "ne/sound/listener.h"

#include "ne/object/so.h"
#include "ne/sound/soundmanager.h"

#include <algorithm>

extern const uint32_t g_cbCListener = sizeof(CListener);

namespace {

// Main thread: the sequence number the next listener takes.
int32_t s_seqListenerNext = 0;

} // namespace

CListener::CListener(CXo *pxo, const SVec4 &pos, float weight, int32_t priority)
    : m_pos(pos), m_weight(weight), m_priority(priority), m_seq(s_seqListenerNext++)
{
    TakeObjectRef(&m_pbasicObject, pxo);
    g_soundmanager.m_aplistener.push_back(this);
}

CListener::~CListener()
{
    auto &apl = g_soundmanager.m_aplistener;
    const auto it = std::find(apl.begin(), apl.end(), this);
    if (it != apl.end()) {
        *it = apl.back();
        apl.pop_back();
    }
    DropObjectRef(&m_pbasicObject);
}

CXo *CListener::PXo() const
{
    return static_cast<CXo *>(m_pbasicObject);
}

SVec4 CListener::WorldPoint() const
{
    const CXo *pxo = PXo();
    return pxo ? pxo->TransformPosToWorld(m_pos) : WithW(m_pos, 1.0f);
}

SVec4 CListener::CentreVelocity() const
{
    const CXo *pxo = PXo();
    return pxo ? WithW(pxo->GetVelCenterWorld(), 0.0f) : g_vecZero;
}
