#include "ne/input/hapticsmgr.h"

#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvinputdevices.h"
#include "extern/qvapp/Src/qvservices.h"

namespace {

constexpr int32_t kModeAlwaysActive = 1;

CHapticsManager s_hapticsmgr;

// The main player's pad while a gamepad is its active device, else null.
qv::Input::QvGamepad *PMainGamepad()
{
    qv::IQvInput *pinput = qv::GetInput();
    if (!pinput)
        return nullptr;
    const int32_t player = pinput->MainPlayer();
    qv::Input::QvGamepad *ppad = pinput->PDeviceOfPlayer(player);
    return ppad && pinput->FIsOnGamepad(player) ? ppad : nullptr;
}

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
    if (qv::Input::QvGamepad *ppad = PMainGamepad()) {
        std::vector<qv::SQvDeviceRecord> arec;
        ppad->GetAudioDevices(&arec);
        SHapticsPadInfo padinfo;
        for (const qv::SQvDeviceRecord &rec : arec)
            padinfo.m_adevprops.push_back({rec.setupClass, rec.friendlyName, rec.instanceId});
        int32_t anFormat[2] = {};
        if (ppad->GetAudioHapticsInfo(anFormat)) {
            padinfo.m_fValid = true;
            padinfo.m_nFormat = anFormat[0];
            padinfo.m_cChannel = anFormat[1];
            m_padinfo = std::move(padinfo);
        }
    }
    std::lock_guard<std::mutex> lockFlags(m_mutexFlags);
    m_fUpdatePending = false;
    m_fAudioHapticsActive = false;
}

void CHapticsManager::Tick()
{
    if (qv::IQvInput *pinput = qv::GetInput()) {
        const int32_t player = pinput->MainPlayer();
        if (pinput->FActiveKindChanged(player) || pinput->FPadKindChanged(player))
            Refresh();
    }
    bool fActive;
    {
        std::lock_guard<std::mutex> lockFlags(m_mutexFlags);
        if (!m_fUpdatePending)
            return;
        m_fUpdatePending = false;
        fActive = m_fAudioHapticsActive;
    }
    if (qv::Input::QvGamepad *ppad = PMainGamepad())
        ppad->SetAudioHaptics(fActive);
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
