#include "ne/camera/cmintegrated.h"

#include "ne/camera/view.h"
#include "ne/core/ptrset.h"

namespace {

// Where the camera sits relative to its target while nothing else places it.
constexpr float kflBehind = 300.0f;
constexpr float kflAbove = 150.0f;

} // namespace

CCmIntegrated::~CCmIntegrated()
{
    SetTrackedRef(&m_ploTarget, nullptr);
}

void CCmIntegrated::Activate()
{
    RegisterListener();
}

void CCmIntegrated::Deactivate(CCm *)
{
    UnregisterListener();
    if (m_pview)
        m_pview->ClearScreenOffsets();
    m_cutk = 1;
    m_dirsrc = 0;
    m_aflSpring[0] = 6.0f;
    m_aflSpring[1] = 1.0f;
    m_dtCut = 1.0f;
    m_dirStored = {};
}

void CCmIntegrated::SetTarget(CLo *plo)
{
    SetTrackedRef(&m_ploTarget, plo);
}

void CCmIntegrated::SetTimedEntry(int32_t cutk, int32_t dirsrc, const SVec4 *pdir, float dt)
{
    m_cutk = cutk;
    m_dirsrc = dirsrc;
    m_dirStored = pdir ? *pdir : SVec4{};
    m_dtCut = dt;
}

void CCmIntegrated::SetSpringEntry(int32_t dirsrc, float frequency, float damping, const SVec4 *pdir)
{
    m_cutk = 1;
    m_dirsrc = dirsrc;
    m_aflSpring[0] = frequency;
    m_aflSpring[1] = damping;
    m_dirStored = pdir ? *pdir : SVec4{};
}

void CCmIntegrated::Apply()
{
    const CXo *pxo = PXo(static_cast<CLo *>(m_ploTarget));
    if (!FIsActiveMode() || !pxo)
        return;
    SXform xformTarget;
    pxo->GetMatWorld(xformTarget);
    const SVec4 pos = xformTarget.row[3];
    const SVec4 &fwd = xformTarget.row[0];
    const SVec4 posEye = {pos.x - kflBehind * fwd.x, pos.y - kflBehind * fwd.y, pos.z + kflAbove, 1.0f};
    m_pview->SetLookAt(posEye, pos, 0.0f, 0.0f, 0.0f);
}
