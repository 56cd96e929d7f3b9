#include "ne/natives/event.h"

#include "ne/natives/nativeblock.h"

void CEvent::Signal(uint64_t oidSignal)
{
    m_oidSignal = oidSignal;
    if (m_fSignaled)
        return;
    m_fSignaled = true;
    SetResult(&oidSignal, VarkFromSpliceType(kSpliceTypeOid));
    if (m_fAutoReset) {
        m_fSignaled = false;
        m_oidSignal = ~uint64_t(0);
    }
    int32_t outcome = kSpliceOutcomeGameClockRuns;
    if (m_fResumeImmediate)
        outcome = kSpliceOutcomeRunNow;
    else if (m_clockk == kclockkEventCamera)
        outcome = kSpliceOutcomeClock2Runs;
    else if (m_clockk == kclockkEventRealTime)
        outcome = kSpliceOutcomeNextTick;
    Complete(outcome);
}

void CEvent::Reset()
{
    m_fSignaled = false;
    m_oidSignal = ~uint64_t(0);
}

void CEvent::SetClockKind(int32_t clockk)
{
    if (uint32_t(clockk) <= uint32_t(kclockkEventGameNoPhotoModeOverride))
        m_clockk = clockk;
}

// The member natives. signal (oidsignal: OID = nil): the id at 0.
void EventSignalNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    if (!(grfSupplied & 1u))
        NativeBlock::Put<uint64_t>(pb, ~uint64_t(0));
    static_cast<CEvent *>(pbasic)->Signal(NativeBlock::Val<uint64_t>(pb));
}

void EventResetNative(CBasic *pbasic, void *, uint32_t)
{
    static_cast<CEvent *>(pbasic)->Reset();
}
