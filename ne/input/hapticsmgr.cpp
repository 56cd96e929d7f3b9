#include "ne/input/hapticsmgr.h"

namespace {

constexpr int32_t kModeAlwaysActive = 1;

CHapticsManager s_hapticsmgr;

} // namespace

void CHapticsManager::Start(int32_t mode)
{
    m_mode = mode;
    Refresh();
}

void CHapticsManager::Refresh()
{
    std::lock_guard<std::mutex> lockPadInfo(m_mutexPadInfo);
    m_padinfo.m_fValid = false;
    m_fChanged.exchange(1);
    // The platform input service is not built yet, so the main player has no pad object to ask:
    // the pad information stays invalid.
    std::lock_guard<std::mutex> lockFlags(m_mutexFlags);
    m_fUpdatePending = false;
    m_fAudioHapticsActive = false;
}

void CHapticsManager::Tick()
{
    // A device change of the main player is reported by the platform input service, which is not
    // built yet; only the sink's pending state is taken.
    {
        std::lock_guard<std::mutex> lockFlags(m_mutexFlags);
        if (!m_fUpdatePending)
            return;
        m_fUpdatePending = false;
    }
    // Without the platform input service there is no pad object to switch.
}

bool CHapticsManager::FIsActive()
{
    if (m_mode == kModeAlwaysActive)
        return true;
    std::lock_guard<std::mutex> lockFlags(m_mutexFlags);
    return m_fAudioHapticsActive;
}

CHapticsManager *PHapticsManager()
{
    return &s_hapticsmgr;
}
