#include "ne/skill/skillmanager.h"

#include "ne/reflect/classrec.h"
#include "ne/script/oft.h"
#include "ne/script/statelistener.h"

#include <algorithm>

extern const uint32_t g_cbCSkillManager = sizeof(CSkillManager);

namespace {

constexpr int32_t kcidSkillManager = 566;

CSkillManager *s_pmgrHead = nullptr;
CSkillManager *s_pmgrTail = nullptr;
CSkillManagerWalk *s_pwalkHead = nullptr; // the live walks, newest first

} // namespace

CSkillManager::CSkillManager()
{
    m_pPrev = s_pmgrTail;
    if (s_pmgrTail)
        s_pmgrTail->m_pNext = this;
    else
        s_pmgrHead = this;
    s_pmgrTail = this;
}

CSkillManager::~CSkillManager()
{
    // A walk about to read past this manager reads its successor instead.
    for (CSkillManagerWalk *pwalk = s_pwalkHead; pwalk; pwalk = pwalk->m_pwalkNext) {
        if (pwalk->m_ppNext == &m_pNext)
            pwalk->m_ppNext = m_pPrev ? &m_pPrev->m_pNext : &s_pmgrHead;
    }
    (m_pPrev ? m_pPrev->m_pNext : s_pmgrHead) = m_pNext;
    (m_pNext ? m_pNext->m_pPrev : s_pmgrTail) = m_pPrev;
    m_pNext = m_pPrev = nullptr;
    while (m_cOptions > 0)
        COft::Release(m_apoftOptions[--m_cOptions]);
}

const SClassRecord *CSkillManager::PDescriptor() const
{
    return &g_aclassrec[kcidSkillManager];
}

int32_t CSkillManager::ClassId() const
{
    return kcidSkillManager;
}

void CSkillManager::OptionsPush(COft *poft)
{
    COft **ppoftEnd = m_apoftOptions + m_cOptions;
    if (!poft || m_cOptions >= s_cOptionsMax || std::find(m_apoftOptions, ppoftEnd, poft) != ppoftEnd)
        return;
    COft::AddRef(poft);
    m_apoftOptions[m_cOptions++] = poft;
}

void CSkillManager::OptionsPop(COft *poft)
{
    COft **ppoftEnd = m_apoftOptions + m_cOptions;
    COft **ppoft = std::find(m_apoftOptions, ppoftEnd, poft);
    if (!poft || ppoft == ppoftEnd)
        return;
    std::copy(ppoft + 1, ppoftEnd, ppoft);
    m_apoftOptions[--m_cOptions] = nullptr;
    COft::Release(poft);
}

CSkillManagerWalk::CSkillManagerWalk() : m_ppNext(&s_pmgrHead), m_pwalkNext(s_pwalkHead)
{
    s_pwalkHead = this;
}

CSkillManagerWalk::~CSkillManagerWalk()
{
    CSkillManagerWalk **ppwalk = &s_pwalkHead;
    while (*ppwalk && *ppwalk != this)
        ppwalk = &(*ppwalk)->m_pwalkNext;
    if (*ppwalk)
        *ppwalk = m_pwalkNext;
}

CSkillManager *CSkillManagerWalk::PNext()
{
    CSkillManager *pmgr = *m_ppNext;
    if (pmgr)
        m_ppNext = &pmgr->m_pNext;
    return pmgr;
}

CStateListener g_listenerHeroSkills;
