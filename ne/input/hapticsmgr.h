#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The controller haptics manager: links the sound engine's haptics output sink to the main
// player's pad. Start, Tick and Refresh run on the main thread; the sink reads and writes the
// shared members below from the sound engine's threads. m_mutexPadInfo guards m_padinfo,
// m_mutexFlags guards the two flags; when both are taken, m_mutexPadInfo comes first.

// One device of the pad's device container, as far as the sink reads it.
struct SHapticsDeviceProps
{
    std::u16string setupClass; // "AudioEndpoint" for the pad's audio endpoint
    std::u16string displayName;
    std::u16string instanceId;
};

// What the main player's pad reports for audio haptics.
struct SHapticsPadInfo
{
    bool m_fValid = false;
    int32_t m_nFormat = 0;  // the pad's haptics format value
    int32_t m_cChannel = 0; // haptic channels
    std::vector<SHapticsDeviceProps> m_adevprops;
};

class CHapticsManager
{
public:
    virtual ~CHapticsManager() = default;
    // Start-up: stores the mode and reads the pad information.
    virtual void Start(int32_t mode);
    // Per frame, right after the platform application's update.
    virtual void Tick();
    // Mode 1, or the sink plays the haptic signal on a pad.
    virtual bool FIsActive();
    // Reads the main player's pad information afresh and raises the change flag.
    void Refresh();

    std::atomic<uint8_t> m_fChanged{0}; // set by Refresh, exchanged for 0 by the sink
    int32_t m_mode = 0;
    std::mutex m_mutexPadInfo;
    SHapticsPadInfo m_padinfo;
    std::mutex m_mutexFlags;
    bool m_fUpdatePending = false;      // the sink has a new state for the pad
    bool m_fAudioHapticsActive = false; // the sink plays on the pad's audio endpoint
};

// The one manager.
CHapticsManager *PHapticsManager();
