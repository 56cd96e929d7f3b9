#include "ne/story/storycomponent.h"

#include "ne/core/listcursor.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"

#include <algorithm>
#include <vector>

extern const uint32_t g_cbCStoryComponent = sizeof(CStoryComponent);

// The two global lists of story components: head and tail, and the running walks over each.
struct SStoryList
{
    CStoryComponent *m_pcompHead = nullptr;
    CStoryComponent *m_pcompTail = nullptr;
    CListCursorChain m_curchain;

    using PmNext = CStoryComponent *CStoryComponent::*;

    template <PmNext pmNext, PmNext pmPrev> void InsertAfter(CStoryComponent *pcomp, CStoryComponent *pcompAfter)
    {
        pcomp->*pmPrev = pcompAfter;
        pcomp->*pmNext = pcompAfter ? pcompAfter->*pmNext : m_pcompHead;
        if (pcomp->*pmNext)
            pcomp->*pmNext->*pmPrev = pcomp;
        else
            m_pcompTail = pcomp;
        if (pcompAfter)
            pcompAfter->*pmNext = pcomp;
        else
            m_pcompHead = pcomp;
    }

    template <PmNext pmNext, PmNext pmPrev> void Unlink(CStoryComponent *pcomp)
    {
        CStoryComponent **ppNextWordBefore = pcomp->*pmPrev ? &(pcomp->*pmPrev->*pmNext) : &m_pcompHead;
        CStoryComponent **ppPrevWordAfter = pcomp->*pmNext ? &(pcomp->*pmNext->*pmPrev) : &m_pcompTail;
        m_curchain.OnUnlink(&(pcomp->*pmNext), ppNextWordBefore, &(pcomp->*pmPrev), ppPrevWordAfter);
        *ppNextWordBefore = pcomp->*pmNext;
        *ppPrevWordAfter = pcomp->*pmPrev;
        pcomp->*pmNext = nullptr;
        pcomp->*pmPrev = nullptr;
    }

    bool FHolds(const CStoryComponent *pcomp, PmNext pmNext) const
    {
        return pcomp->*pmNext || m_pcompTail == pcomp;
    }

    static constexpr PmNext s_pmQueueNext = &CStoryComponent::m_pcompQueueNext;
    static constexpr PmNext s_pmQueuePrev = &CStoryComponent::m_pcompQueuePrev;
    static constexpr PmNext s_pmActiveNext = &CStoryComponent::m_pcompActiveNext;
    static constexpr PmNext s_pmActivePrev = &CStoryComponent::m_pcompActivePrev;

    static SStoryList s_listDirty;
    static SStoryList s_listActive;
};

SStoryList SStoryList::s_listDirty;
SStoryList SStoryList::s_listActive;

namespace {

constexpr auto kpmQueueNext = SStoryList::s_pmQueueNext;
constexpr auto kpmQueuePrev = SStoryList::s_pmQueuePrev;
constexpr auto kpmActiveNext = SStoryList::s_pmActiveNext;
constexpr auto kpmActivePrev = SStoryList::s_pmActivePrev;

CStoryComponent *PStoryComponent(CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidStoryComponent) ? static_cast<CStoryComponent *>(plo) : nullptr;
}

// Leavers run first, then components becoming PostActive, then those entering the story.
int OrderKey(int32_t state)
{
    return state == STORYSTATE_None ? 0 : state == STORYSTATE_PostActive ? 1 : 2;
}

} // namespace

CStoryComponent::~CStoryComponent()
{
    UnlinkQueue();
    UnlinkActive();
}

bool CStoryComponent::FQueued() const
{
    return SStoryList::s_listDirty.FHolds(this, kpmQueueNext);
}

bool CStoryComponent::FOnActiveList() const
{
    return SStoryList::s_listActive.FHolds(this, kpmActiveNext);
}

void CStoryComponent::UnlinkQueue()
{
    if (FQueued())
        SStoryList::s_listDirty.Unlink<kpmQueueNext, kpmQueuePrev>(this);
}

void CStoryComponent::UnlinkActive()
{
    if (FOnActiveList())
        SStoryList::s_listActive.Unlink<kpmActiveNext, kpmActivePrev>(this);
}

void CStoryComponent::MarkStateDirty()
{
    SStoryList &list = SStoryList::s_listDirty;
    if (!FQueued()) {
        list.InsertAfter<kpmQueueNext, kpmQueuePrev>(this, list.m_pcompTail);
    } else {
        // Queued again: right behind a queued story parent, so the parent resolves first, else
        // at the head.
        list.Unlink<kpmQueueNext, kpmQueuePrev>(this);
        CStoryComponent *pcompParent = PStoryComponent(PParent());
        list.InsertAfter<kpmQueueNext, kpmQueuePrev>(this, pcompParent && pcompParent->FQueued() ? pcompParent : nullptr);
    }
    for (CLo *plo = m_lolistChild.m_ploFirst; plo; plo = plo->m_linkSibling.m_ploNext) {
        if (CStoryComponent *pcompChild = PStoryComponent(plo))
            pcompChild->MarkStateDirty();
    }
}

void CStoryComponent::OnAdd()
{
    CSo::OnAdd();
    if (m_state == STORYSTATE_None)
        MarkStateDirty();
}

void CStoryComponent::OnRemove()
{
    CSo::OnRemove();
    m_stateEvaluated = STORYSTATE_None;
    if (m_state == STORYSTATE_None)
        return;
    const int32_t stateOld = m_state;
    m_fChanging = 1;
    m_state = STORYSTATE_None;
    OnStateChanged(stateOld, STORYSTATE_None);
    m_fChanging = 0;
}

void CStoryComponent::Despawn()
{
    CSo::Despawn();
    UnlinkQueue();
}

int32_t CStoryComponent::GetChildState(const CStoryComponent *) const
{
    return m_stateEvaluated;
}

int32_t CStoryComponent::EvaluateState() const
{
    if (m_fForcedOff)
        return STORYSTATE_None;
    if (const CStoryComponent *pcompParent = PStoryComponent(PParent()))
        return pcompParent->GetChildState(this);
    if (m_iFirstTask < 0)
        return FAdded() ? STORYSTATE_Active : STORYSTATE_None;
    // The task rules need the component's task owner, which is not built yet: the state stays.
    return m_state;
}

void CStoryComponent::ResolveStates()
{
    std::vector<CStoryComponent *> apcomp;
    SStoryList &list = SStoryList::s_listDirty;
    for (CStoryComponent *pcomp = list.m_pcompHead; pcomp; pcomp = pcomp->*kpmQueueNext) {
        pcomp->m_stateEvaluated = pcomp->EvaluateState();
        pcomp->m_iQueue = int32_t(apcomp.size());
        apcomp.push_back(pcomp);
    }
    while (list.m_pcompHead)
        list.Unlink<kpmQueueNext, kpmQueuePrev>(list.m_pcompHead);
    std::stable_sort(apcomp.begin(), apcomp.end(), [](const CStoryComponent *pcompA, const CStoryComponent *pcompB) {
        return OrderKey(pcompA->m_stateEvaluated) < OrderKey(pcompB->m_stateEvaluated);
    });
    for (CStoryComponent *pcomp : apcomp) {
        const int32_t stateOld = pcomp->m_state;
        if (pcomp->m_stateEvaluated != stateOld) {
            pcomp->m_fChanging = 1;
            pcomp->m_state = pcomp->m_stateEvaluated;
            pcomp->OnStateChanged(stateOld, pcomp->m_state);
            pcomp->m_fChanging = 0;
        }
        pcomp->m_iQueue = -1;
    }
}

void CStoryComponent::OnStateChanged(int32_t stateOld, int32_t stateNew)
{
    if (stateOld == STORYSTATE_None && !FOnActiveList())
        SStoryList::s_listActive.InsertAfter<kpmActiveNext, kpmActivePrev>(this, SStoryList::s_listActive.m_pcompTail);
    if (stateNew == STORYSTATE_None) {
        UnlinkActive();
        RequestRemove();
    } else {
        RequestAdd();
    }
}

void CStoryComponent::UpdateAll()
{
    ResolveStates();
    SStoryList &list = SStoryList::s_listActive;
    SListCursor cur;
    list.m_curchain.Push(&cur, &list.m_pcompHead, false);
    while (CStoryComponent *pcomp = PCursorNext<CStoryComponent>(cur)) {
        cur.pvWord = &(pcomp->*kpmActiveNext);
        if (pcomp->m_state == STORYSTATE_PreActive)
            pcomp->UpdatePreActive();
        else if (pcomp->m_state == STORYSTATE_Active)
            pcomp->UpdateActive(false);
        else if (pcomp->m_state == STORYSTATE_PostActive)
            pcomp->UpdateActive(true);
    }
    list.m_curchain.Pop(&cur);
}

void CStoryComponent::ResetLists()
{
    for (SStoryList *plist : {&SStoryList::s_listDirty, &SStoryList::s_listActive}) {
        while (CStoryComponent *pcomp = plist->m_pcompHead) {
            if (plist == &SStoryList::s_listDirty)
                plist->Unlink<kpmQueueNext, kpmQueuePrev>(pcomp);
            else
                plist->Unlink<kpmActiveNext, kpmActivePrev>(pcomp);
        }
    }
}
