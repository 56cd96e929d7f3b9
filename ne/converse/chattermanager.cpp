#include "ne/converse/chattermanager.h"

#include "ne/converse/chatterrequest.h"
#include "ne/core/random.h"
#include "ne/reflect/classfactory.h"

#include <cfloat>

extern const uint32_t g_cbCChatterManager = sizeof(CChatterManager);

void *PvCreateCChatterManager(void *pvArena)
{
    return PvCreateBasic<CChatterManager>(pvArena);
}
void DestroyCChatterManager(void *pv)
{
    DeleteVirtualObject(pv);
}

CChatterManager *CChatterManager::s_pchattermgr = nullptr;

CChatterManager::SKind::SKind() : m_dxMax(FLT_MAX) {}

CChatterManager::SKind::~SKind()
{
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pengineSpeakers));
}

CChatterManager::CChatterManager()
{
    for (int32_t chatk = 0; chatk < kcchatk; ++chatk)
        m_akind[chatk].m_chatk = chatk;
}

CChatterManager::~CChatterManager()
{
    if (s_pchattermgr == this)
        s_pchattermgr = nullptr;
}

void CChatterManager::OnAdd()
{
    CLo::OnAdd();
    m_enabled = 0;
    s_pchattermgr = this;
}

void CChatterManager::OnRemove()
{
    if (s_pchattermgr == this)
        s_pchattermgr = nullptr;
    m_enabled = -1;
    CLo::OnRemove();
}

CChatterRequest *CChatterManager::PRequestChatter(int32_t chatk, CStep *pstepSpeaker)
{
    CChatterManager *pchattermgr = s_pchattermgr;
    if (!pchattermgr || pchattermgr->m_enabled != 0)
        return nullptr;
    auto *prequest = new CChatterRequest(chatk, pstepSpeaker);
    if (!prequest)
        return nullptr;
    ++prequest->refcount; // the caller's
    pchattermgr->QueueRequest(chatk, prequest);
    return prequest;
}

void CChatterManager::QueueRequest(int32_t chatk, CChatterRequest *prequest)
{
    // A number that names no kind has no state to accept the request in.
    if (chatk < 0 || chatk >= kcchatk) {
        prequest->Finish(-1);
        return;
    }
    SKind &kind = m_akind[chatk];
    switch (kind.m_state) {
    case 0:
        prequest->Finish(kchatrejkOnCooldown);
        return;
    case 4:
        prequest->Finish(kchatrejkPlaying);
        return;
    case 5:
        prequest->Finish(kchatrejkCompleted);
        return;
    case 1:
    case 2:
    case 3:
        if (kind.m_uProbability < 1.0f && RandomFloat01() > kind.m_uProbability) {
            prequest->Finish(kchatrejkProbability);
            return;
        }
        prequest->m_state = CChatterRequest::kstateQueued;
        kind.m_aryprequest.Append(prequest);
        return;
    default:
        prequest->Finish(-1);
        return;
    }
}
