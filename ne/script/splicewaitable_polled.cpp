// The polled waitables: a global list tested once per frame.

#include "ne/converse/conversestate.h"
#include "ne/core/frameclock.h"
#include "ne/core/walklist.h"
#include "ne/mission/task.h"
#include "ne/script/splicethread.h"
#include "ne/script/splicewaitable.h"
#include "ne/sound/rumblesound.h"

namespace {

// The polled list, in the order the waitables joined it; its walk survives removals. Main
// thread.
TWalkList<CSpliceWaitableListed, &CSpliceWaitableListed::m_pNext, &CSpliceWaitableListed::m_pPrev>
    s_listPolled;
int s_cwaitListed = 0;

void LinkAtTail(CSpliceWaitableListed *pwait)
{
    s_listPolled.Append(pwait);
    pwait->m_fListed = true;
    ++s_cwaitListed;
}

void Unlink(CSpliceWaitableListed *pwait)
{
    s_listPolled.Unlink(pwait);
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
    ++m_psound->refcount;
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
    s_listPolled.Walk([](CSpliceWaitableListed *pwait) {
        if (DtOfClock(pwait->m_clk) <= 0.0f || !pwait->FPoll())
            return;
        pwait->AddRef();
        pwait->Complete(kSpliceOutcomeRunNow);
        pwait->Release();
    });
}

int CSpliceWaitablesListed()
{
    return s_cwaitListed;
}
