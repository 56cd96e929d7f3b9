// The polled waitables: a global list tested once per frame.

#include "ne/converse/conversestate.h"
#include "ne/core/frameclock.h"
#include "ne/mission/task.h"
#include "ne/script/splicethread.h"
#include "ne/script/splicewaitable.h"
#include "ne/sound/rumblesound.h"

namespace {

// The polled list and the walk's position, which an unlink of the waitable it names moves on.
// Main thread.
CSpliceWaitableListed *s_pwaitHead = nullptr;
CSpliceWaitableListed *s_pwaitTail = nullptr;
CSpliceWaitableListed *s_pwaitWalkNext = nullptr;
int s_cwaitListed = 0;

void LinkAtTail(CSpliceWaitableListed *pwait)
{
    pwait->m_pNext = nullptr;
    pwait->m_pPrev = s_pwaitTail;
    (s_pwaitTail ? s_pwaitTail->m_pNext : s_pwaitHead) = pwait;
    s_pwaitTail = pwait;
    pwait->m_fListed = true;
    ++s_cwaitListed;
}

void Unlink(CSpliceWaitableListed *pwait)
{
    if (s_pwaitWalkNext == pwait)
        s_pwaitWalkNext = pwait->m_pNext;
    (pwait->m_pPrev ? pwait->m_pPrev->m_pNext : s_pwaitHead) = pwait->m_pNext;
    (pwait->m_pNext ? pwait->m_pNext->m_pPrev : s_pwaitTail) = pwait->m_pPrev;
    pwait->m_pNext = pwait->m_pPrev = nullptr;
    pwait->m_fListed = false;
    --s_cwaitListed;
}

float DtOfClock(int32_t clk)
{
    if (clk < kSpliceWaitClockGame || clk > kSpliceWaitClock2)
        return 0.0f;
    return g_frameclock.m_aclk[clk].m_dt;
}

} // namespace

CSpliceWaitableListed::CSpliceWaitableListed(int32_t clk) : m_cRef(1), m_clk(clk)
{
    LinkAtTail(this);
}

CSpliceWaitableListed::~CSpliceWaitableListed()
{
    m_referrers.DetachReferrers(this);
    if (m_fListed)
        Unlink(this);
}

bool CSpliceWaitableListed::WaitOn(CSpliceThread *pthread)
{
    CSpliceWaitable::WaitOn(pthread);
    if (!m_fListed) {
        LinkAtTail(this);
        AddRef();
    }
    return false;
}

void CSpliceWaitableListed::Release()
{
    if (--m_cRef == 0) {
        m_liveTag = 0;
        delete this;
    }
}

void CSpliceWaitableListed::Unlist()
{
    if (!m_fListed)
        return;
    Unlink(this);
    Release();
}

CSpliceWaitableWeak::CSpliceWaitableWeak(CTask *ptask)
    : CSpliceWaitableListed(kSpliceWaitClock2), m_ptask(ptask)
{
    if (m_ptask)
        m_ptask->referrers.Add(&m_ptask);
}

CSpliceWaitableWeak::~CSpliceWaitableWeak()
{
    if (m_ptask)
        m_ptask->referrers.Remove(&m_ptask);
}

bool CSpliceWaitableWeak::FPoll()
{
    return !m_ptask || m_ptask->m_state == ktaskstateDone || m_ptask->m_state == ktaskstateFailed;
}

bool CSpliceWaitableFlag::FPoll()
{
    return g_conversestate.m_nWatched == -1;
}

CSpliceWaitableObject::CSpliceWaitableObject(CSound *psound, float secPosition)
    : CSpliceWaitableListed(kSpliceWaitClockGame), m_psound(psound), m_secPosition(secPosition)
{
    if (!m_psound)
        return;
    ++m_psound->m_cref;
    if (m_secPosition >= 0.0f)
        m_psound->EnablePlayPosition();
}

CSpliceWaitableObject::~CSpliceWaitableObject()
{
    ReleaseSound(m_psound);
}

bool CSpliceWaitableObject::FPoll()
{
    return !m_psound || !FIsSoundActive(m_psound) ||
           (m_secPosition >= 0.0f && m_psound->GetPlaySeconds() >= m_secPosition);
}

CSpliceWaitableMulti::CSpliceWaitableMulti(const int32_t *aid, int32_t cid, uint8_t mode, bool fAbortOthers)
    : CSpliceWaitableListed(kSpliceWaitClock2), m_mode(mode), m_fAbortOthers(fAbortOthers)
{
    for (int32_t i = 0; i < cid; ++i)
        m_aryid.Append(aid[i]);
}

bool CSpliceWaitableMulti::FPoll()
{
    for (int32_t id : m_aryid) {
        const bool fLive = FSpliceThreadIdLive(id);
        if (m_mode == kmodeAllEnded ? fLive : !fLive)
            return m_mode != kmodeAllEnded;
    }
    return m_mode == kmodeAllEnded || m_aryid.C() == 0;
}

int32_t CSpliceWaitableMulti::OnCompleted()
{
    if (m_fAbortOthers) {
        for (int32_t i = 0; i < m_aryid.C(); ++i) {
            if (m_aryid[i] == -1)
                continue;
            if (CSpliceThread *pthread = PSpliceThreadFromId(m_aryid[i]))
                pthread->Abort();
        }
    }
    return CSpliceWaitableListed::OnCompleted();
}

void PollSpliceWaitablesTick()
{
    s_pwaitWalkNext = s_pwaitHead;
    while (CSpliceWaitableListed *pwait = s_pwaitWalkNext) {
        s_pwaitWalkNext = pwait->m_pNext;
        if (DtOfClock(pwait->m_clk) <= 0.0f || !pwait->FPoll())
            continue;
        pwait->AddRef();
        pwait->Complete(kSpliceOutcomeRunNow);
        pwait->Release();
    }
    s_pwaitWalkNext = nullptr;
}

int CSpliceWaitablesListed()
{
    return s_cwaitListed;
}
