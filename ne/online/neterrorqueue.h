#pragma once

#include <atomic>
#include <cstdint>

// Collects the error codes of the online services and reports each once: as a telemetry event,
// in place of the platform's error dialog. Repeats within 120 s are dropped, and so are the
// program's own codes 0x8C000001 to 0x8C000004. Reporters may be on any thread; the queue is
// worked through on the main thread.
class CNetErrorQueue
{
public:
    static constexpr int s_cSlot = 8;
    static constexpr int s_cRecent = 4;

    // Any thread; the source file and line are not used.
    void Report(uint32_t code, const char *pszFile = nullptr, int line = 0);
    // Once per frame, after the other online updates and before the system dialogs.
    void Update();

    struct SSlot
    {
        std::atomic<uint32_t> code{0};
        std::atomic<int32_t> state{0}; // 0 free, 1 being written, 2 waiting, 3 shown
    };
    struct SRecent
    {
        uint32_t code;
        int32_t tick;
    };

    std::atomic<int32_t> m_iWrite{0};
    int32_t m_iRead = 0;
    SSlot m_aslot[s_cSlot];
    SRecent m_arecent[s_cRecent] = {};
    int32_t m_cRecent = 0;

private:
    bool FRecent(uint32_t code) const;
};

CNetErrorQueue *PNetErrorQueue();
