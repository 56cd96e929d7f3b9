#include "ne/world/worldmgr.h"

#include "ne/camera/view.h"
#include "ne/world/bootsequence.h"
#include "ne/world/worldprocess.h"

CWorldManager::CWorldManager()
{
    m_apwproc.m_memk = MEMK_StreamMisc;
    for (CAry<SWorldUpdater *> &aryList : m_aapupdList)
        aryList.m_memk = MEMK_ObjectData;
}

CWorldManager::~CWorldManager()
{
    for (CWorldProcess *pwproc : m_apwproc)
        delete pwproc;
    m_apwproc.Free();
    m_pwprocCur = nullptr;
    delete m_pviewCur;
    m_pviewCur = nullptr;
}

void CWorldManager::Init()
{
    // The world pack request, the palette block and the signal subscriptions come with the
    // pack pager, the skinning jobs and the profile; none exists yet.
}

void CWorldManager::StartBootSequence()
{
    FCanStartProcess(new CBootSequence);
}

CWorldManager g_worldmgr;

SDefinitionList *CWorldManager::PDefinitionListOfType(int32_t cid)
{
    return cid >= 0 && cid < kcClassRecord ? &m_adeflist[cid] : nullptr;
}
