#include "ne/camera/cm.h"

#include "ne/camera/cameradriver.h"
#include "ne/camera/cmanimated.h"
#include "ne/camera/cmfollow.h"
#include "ne/camera/cmmanual.h"
#include "ne/camera/view.h"
#include "ne/script/splicecallback.h"
#include "ne/world/worldmgr.h"

namespace {

// The name hash of the scene's camera driver object.
constexpr uint64_t kNameSceneCameraDriver = 0x0f070fa38599bc23ull;
constexpr uint32_t kgrfqSceneCameraDriver = 272;

// Camera type selection.
constexpr int kcamtypeManualIgnoresJolts = 5;
constexpr int kcamtypeFixed = 6;
constexpr int kcamtypeFollow = 7;

} // namespace

void CCmListener::Run()
{
    m_pcm->Apply();
}

CBasic *CCmListener::POwner()
{
    return m_pcm;
}

CCm::~CCm()
{
    DetachFromView();
    UnregisterListener();
}

void CCm::Despawn()
{
    DetachFromView();
    CXoSolve::Despawn();
    UnregisterListener();
}

void CCm::AttachToView(CView *pview)
{
    DetachFromView();
    m_pview = pview;
    if (pview)
        pview->AddCameraMode(this);
}

void CCm::DetachFromView()
{
    if (!m_pview)
        return;
    // The view stays known during the deactivation, which may cut it.
    CView *pview = m_pview;
    pview->RemoveCameraMode(this);
    m_pview = nullptr;
}

bool CCm::FIsActiveMode() const
{
    return m_pview && m_pview->m_pcmActive == this;
}

void CCm::RequestViewCut() const
{
    if (m_pview)
        m_pview->RequestReset(1, g_vecZero);
}

void CCm::Trigger()
{
    if (!m_pview && g_worldmgr.m_pviewFirst)
        AttachToView(g_worldmgr.m_pviewFirst);
    PRunSpliceCallback(this, EVID_OnTrigger);
}

void CCm::AttachToViewIfPending()
{
    if (!FAdded() || m_pview)
        return;
    RegisterListener();
    if (g_worldmgr.m_pviewFirst)
        AttachToView(g_worldmgr.m_pviewFirst);
    PRunSpliceCallback(this, EVID_OnTrigger);
}

void CCm::Untrigger()
{
    if (!m_pview)
        return;
    DetachFromView();
    PRunSpliceCallback(this, EVID_OnUntrigger);
}

void CCm::DetachSelfFromView()
{
    if (!m_pview)
        return;
    DetachFromView();
    UnregisterListener();
    PRunSpliceCallback(this, EVID_OnUntrigger);
}

void CCm::DetachCameraFromView(CCameraDriver *pdriver)
{
    CCmAnimated *pcm = pdriver->PCamera();
    if (pcm) {
        if (pcm->m_pview) {
            pcm->DetachFromView();
            PRunSpliceCallback(pcm, EVID_OnUntrigger);
        }
        pcm->m_iChannelFov = -1;
    }
    pdriver->StopAnimation();
}

bool FIsCurrentViewCameraOfType(int type)
{
    CView *pview = g_worldmgr.PCurrentView();
    if (!pview)
        return false;
    CCmManual *pcmManual = pview->PCmManual();
    CCmFixed *pcmFixed = pview->PCmFixed();
    CCmFollow *pcmFollow = pview->PCmFollow();
    pcmManual->m_fIgnoreJolts = type == kcamtypeManualIgnoresJolts;
    if (type == kcamtypeFixed) {
        pcmFixed->AttachToView(pview);
        pcmFollow->DetachFromView();
        pcmManual->DetachFromView();
    } else if (type == kcamtypeFollow) {
        pcmFixed->DetachFromView();
        pcmFollow->AttachToView(pview);
        pcmManual->DetachFromView();
    } else if (type >= 1 && type <= 5) {
        pcmFixed->DetachFromView();
        pcmFollow->DetachFromView();
        pcmManual->SetSubmode(type - 1);
        pcmManual->DetachFromView();
        pcmManual->AttachToView(pview);
    } else {
        pcmFixed->DetachFromView();
        pcmFollow->DetachFromView();
        pcmManual->DetachFromView();
    }
    return true;
}

CCameraDriver *PFindSceneCameraDriver()
{
    CLo *plo = g_worldmgr.PFindObjectByName(kgrfqSceneCameraDriver, kNameSceneCameraDriver, nullptr, nullptr);
    if (!plo || plo->ClassId() < kcidCameraDriver || plo->ClassId() > kcidCameraDriverLast)
        return nullptr;
    return static_cast<CCameraDriver *>(plo);
}
