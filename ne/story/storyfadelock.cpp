#include "ne/story/storyfadelock.h"

#include "ne/cine/screenfade.h"
#include "ne/world/worldmgr.h"

namespace {

constexpr uint32_t kbitLockUi = 0x04;
constexpr float kLevelDark = 1.0f - 1.0f / 255.0f; // a fade above this covers the screen

} // namespace

CStoryFadeLock g_storyfadelock;

void CStoryFadeLock::AcquireValueHold()
{
    if (m_cLetterbox++ != 0 || m_fLetterboxApplied)
        return;
    g_worldmgr.PushLockBit(kbitLockUi, g_screenfade.level > kLevelDark ? 1 : 0);
    m_fLetterboxApplied = true;
}

void CStoryFadeLock::ReleaseValueHold(int32_t index)
{
    if (m_cLetterbox == 0 || --m_cLetterbox != 0)
        return;
    m_iLetterboxTransition = index;
    m_fReleasePending = true;
}

void CStoryFadeLock::AcquirePlainHold()
{
    if (m_cPlain++ == 0 && !m_fPlainApplied)
        m_fPlainApplied = true;
}

void CStoryFadeLock::ReleasePlainHold()
{
    if (m_cPlain == 0 || --m_cPlain != 0)
        return;
    m_fReleasePending = true;
}

void CStoryFadeLock::Reset()
{
    if (m_fLetterboxApplied) {
        g_worldmgr.PopLockBit(kbitLockUi, 0);
        m_fLetterboxApplied = false;
        m_cLetterbox = 0;
    }
    if (m_fFadeApplied) {
        CScreenFade::FadeBack(&g_screenfade, 0.0f);
        m_fFadeApplied = false;
        m_cFade = 0;
    }
    if (m_fPlainApplied) {
        m_fPlainApplied = false;
        m_cPlain = 0;
    }
    m_fReleasePending = false;
}
